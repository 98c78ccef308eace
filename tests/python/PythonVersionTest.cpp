/*
 * Checks that an interpreter's version text is accepted only for the Python release the module was
 * built for, and that a refusal names both versions.
 */
#include "python/PythonVersion.h"

#include <gtest/gtest.h>

using VarnexPython::interpreterVersionMatches;
using VarnexPython::versionMismatchMessage;

TEST(PythonVersionTest, AcceptsOnlyTheReleaseBuiltFor)
{
    struct Case
    {
        const char* version;
        bool matches;
    };
    // A shared prefix is not enough: "3.110" starts with "3.11" but the further digit makes it
    // another minor release, while in "3.11+" and "3.11.2" the number ends there.
    const Case cases[] = {
        {"3.11.2 (main, Apr 28 2025, 14:11:48) [GCC 12.2.0]", true},
        {"3.11", true},
        {"3.11+", true},
        {"3.110", false},
        {"3.111.0", false},
        {"3.12.4 (main, Jun  6 2024, 18:26:44) [GCC 12.2.0]", false},
        {"3.1", false},
        {"2.11.0", false},
        {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        EXPECT_EQ(interpreterVersionMatches(c.version, "3.11"), c.matches);
    }
}

TEST(PythonVersionTest, MismatchMessageNamesBothVersions)
{
    EXPECT_EQ(versionMismatchMessage("3.11", "3.12.4 (main) [GCC 12.2.0]"),
              "Python version mismatch: module was compiled for Python 3.11, but the interpreter "
              "version is incompatible: 3.12.4 (main) [GCC 12.2.0].");
}
