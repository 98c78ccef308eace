#pragma once

// What the drivers of the canvas's snapshot values share: the snapshot fixtures the scene wrote,
// and the offscreen application that Qt's font readers and writers need.

#include <string>
#include <vector>

namespace fuzz {

/// The snapshot files of the canvas test fixtures, sorted by their bytes; fails when there are
/// none.
std::vector<std::string> fixtureSnapshots();

/// Starts the offscreen Gui application (fonts made without one have no family, which Qt cannot
/// write); it lives until the driver exits.
void startGuiApplication(const char* name);

} // namespace fuzz
