// Counts lines are checked against the lines a molfile, SD or RXN text really holds before the
// toolkit (which allocates what the counts ask for) sees the text.

#include "toolkit/MolfileCounts.h"
#include "toolkit/ToolkitMolecule.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace {

// One atom and no bonds, in counts fields three columns wide. The cases below overwrite these
// fields with text of equal width, so the later columns stay in place.
const std::string v2000Water = "water\n  test\n\n"
                               "  1  0  0  0  0  0  0  0  0  0999 V2000\n"
                               "    0.0000    0.0000    0.0000 O   0  0  0  0  0  0  0  0  0  0\n"
                               "M  END\n";

// The fixed-width line of a V3000 block holds zeros; the counts that matter are in the COUNTS
// line, here 3 atoms and 2 bonds, matched by the lines that follow.
const std::string v3000Ethanol = "ethanol\n\n\n  0  0  0     0  0            999 V3000\n"
                                 "M  V30 BEGIN CTAB\nM  V30 COUNTS 3 2 0 0 0\n"
                                 "M  V30 BEGIN ATOM\nM  V30 1 C 0 0 0 0\nM  V30 2 C 1.5 0 0 0\n"
                                 "M  V30 3 O 3 0 0 0\nM  V30 END ATOM\nM  V30 BEGIN BOND\n"
                                 "M  V30 1 1 1 2\nM  V30 2 1 2 3\nM  V30 END BOND\n"
                                 "M  V30 END CTAB\nM  END\n";

// Changes the first occurrence only. When the text is not found the expectation names it and
// string::replace then throws, so a case can't run unedited by mistake.
std::string replaced(std::string text, const std::string& from, const std::string& to)
{
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return text.replace(at, from.size(), to);
}

} // namespace

// Checks the verdict on each text, then that the reader refuses the texts that don't fit and
// leaves its molecule without atoms.
TEST(MolfileCounts, CountsBeyondTheTextAreRefusedBeforeTheToolkitAllocates)
{
    // A short block whose counts ask for 147483647 atoms.
    const std::string hostile = "\n\n\n  0  0  0     0  0            999 V3000\n"
                                "M  V30 BEGIN CTAB\nM  V30 COUNTS 147483647 0 0 0 0\nM  END\n";
    struct Case
    {
        const char* name;
        std::string text;
        bool fits;
    };
    // Four lines, after which the reaction's counts line comes. In "  1  1" it announces two
    // molecules, and two $MOL blocks follow; "999999" reads as two fields of 999 with a single
    // block behind them.
    const std::string rxnHead = "$RXN\n\n      test\n\n";
    // The refused cases spoil one kind of count each: 20 bonds where 2 bond lines stand, a
    // negative number, a number of twenty digits that no 64-bit integer holds, a field that is not
    // a number. The SD case has a good first record, so every record has to be checked, not just
    // the first.
    for (const Case& c : std::vector<Case>{
             {"V2000 record", v2000Water, true},
             {"V3000 record", v3000Ethanol, true},
             {"two SD records", v2000Water + "$$$$\n" + v2000Water + "$$$$\n", true},
             {"reaction", rxnHead + "  1  1\n$MOL\n" + v2000Water + "$MOL\n" + v2000Water, true},
             {"V3000 reaction",
              "$RXN V3000\n\n\n\nM  V30 COUNTS 1 0\nM  V30 BEGIN REACTANT\n" +
                  v3000Ethanol.substr(v3000Ethanol.find("M  V30 BEGIN CTAB")) +
                  "M  V30 END REACTANT\nM  END\n",
              true},
             {"hostile V3000 counts", hostile, false},
             {"V3000 bonds beyond the text", replaced(v3000Ethanol, "COUNTS 3 2", "COUNTS 3 20"),
              false},
             {"negative V3000 count", replaced(v3000Ethanol, "COUNTS 3 2", "COUNTS -3 2"), false},
             {"V3000 count past 64 bits",
              replaced(v3000Ethanol, "COUNTS 3 2", "COUNTS 99999999999999999999 2"), false},
             {"V3000 S-groups beyond the text",
              replaced(v3000Ethanol, "COUNTS 3 2 0", "COUNTS 3 2 900"), false},
             {"V2000 atoms beyond the text", replaced(v2000Water, "  1  0  0", "999  0  0"), false},
             {"V2000 count not a number", replaced(v2000Water, "  1  0  0", " x1  0  0"), false},
             {"second SD record", v2000Water + "$$$$\n" + replaced(v2000Water, "  1  0", "  1 99"),
              false},
             {"reaction molecule",
              rxnHead + "  1  0\n$MOL\n" + replaced(v2000Water, "  1  0", "  9  0"), false},
             {"reaction counts", rxnHead + "999999\n$MOL\n" + v2000Water, false},
             {"V3000 reaction counts", "$RXN V3000\n\n\n\nM  V30 COUNTS 5000 0\nM  END\n", false},
         }) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(toolkit::molfileCountsFit(c.text), c.fits);
        // Reaction texts are left out, as readMolfile is asked for a single molecule here. rfind
        // with position 0 tests only the start of the text.
        if (!c.fits && c.text.rfind("$RXN", 0) != 0) {
            toolkit::ToolkitMolecule molecule;
            EXPECT_FALSE(molecule.readMolfile(c.text));
            EXPECT_EQ(molecule.atomCount(), 0u);
        }
    }
    // The unedited block still reads in full, so the refusals above come from the edited counts.
    toolkit::ToolkitMolecule molecule;
    EXPECT_TRUE(molecule.readMolfile(v3000Ethanol));
    EXPECT_EQ(molecule.atomCount(), 3u);
}

// Tests the file as one text of many records, then each record by itself.
TEST(MolfileCounts, EveryRecordOfARealFileFits)
{
    std::ifstream input("/usr/share/RDKit/Data/NCI/first_200.props.sdf");
    ASSERT_TRUE(input);
    std::stringstream buffer;
    buffer << input.rdbuf();
    const std::string text = buffer.str();
    EXPECT_TRUE(toolkit::molfileCountsFit(text));
    std::size_t start = 0;
    int records = 0;
    // A record runs up to its separator, and the next one starts 5 characters on, the length of
    // "$$$$" and its line break. Text after the last separator is not visited.
    for (std::size_t end; (end = text.find("$$$$\n", start)) != std::string::npos;
         start = end + 5) {
        const std::string record = text.substr(start, end - start);
        EXPECT_TRUE(toolkit::molfileCountsFit(record)) << record;
        ++records;
    }
    // Without this count a file with no separators would pass the loop unchecked.
    EXPECT_EQ(records, 200);
}

// The smaller of the count asked for and the lines left is given: 3 for a huge count over 3 lines,
// 2 for a count of 2 over 30. A negative count must give 0, as converting it to an unsigned size
// would make it enormous.
TEST(MolfileCounts, ReservableCountIsBoundedByTheLinesLeft)
{
    EXPECT_EQ(toolkit::reservableCount(147483647, 3), 3u);
    EXPECT_EQ(toolkit::reservableCount(2, 30), 2u);
    EXPECT_EQ(toolkit::reservableCount(-5, 30), 0u);
}
