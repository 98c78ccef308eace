/*
 * Loads seed texts from the snapshot folder under VARNEX_FUZZ_DATA and brings up one offscreen Qt
 * application for the process.
 */
#include "FuzzCanvasSupport.h"

#include "FuzzSeeds.h"

#include <QGuiApplication>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fuzz {

std::vector<std::string> fixtureSnapshots()
{
    std::vector<std::string> snapshots;
    const std::filesystem::path folder =
        std::filesystem::path(VARNEX_FUZZ_DATA) / "canvas/data/snapshots";
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        std::ifstream file(entry.path(), std::ios::binary);
        std::ostringstream bytes;
        bytes << file.rdbuf();
        snapshots.push_back(bytes.str());
    }
    // Directory order is unspecified and inputs pick seeds by position, so unsorted fixtures could
    // give different inputs for the same seed and index.
    std::sort(snapshots.begin(), snapshots.end());
    if (snapshots.empty())
        fail("no snapshot fixtures in " + folder.string());
    return snapshots;
}

void startGuiApplication(const char* name)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // QGuiApplication keeps using the argument count and array it was given, so these are static
    // and outlive the call. A second call creates nothing and its name is ignored.
    static std::string storedName = name;
    static int arguments = 1;
    static char* applicationArguments[] = {storedName.data(), nullptr};
    // Kept to the end of the process: Qt must not be torn down among the static destructors.
    static QGuiApplication* application = new QGuiApplication(arguments, applicationArguments);
    (void)application;
}

} // namespace fuzz
