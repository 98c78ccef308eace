// Reading and writing together: write(read(text)) is stable after one step, and the writer
// reports nothing for what the reader builds.

#include "smarts/SmartsReader.h"
#include "smarts/SmartsWriter.h"

#include "query/SubstructureSearchQuery.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

std::string writeRead(const std::string& text, std::vector<int>* codes = nullptr)
{
    const auto query = parseSmartsQuery(text);
    if (!query)
        return "<unreadable>";
    SmartsWriter writer;
    const std::string written = writer.querySmarts(*query);
    if (codes)
        *codes = writer.droppedConstraints();
    return written;
}

} // namespace

TEST(SmartsRoundTrip, StableAfterOneStep)
{
    const std::vector<std::string> cases = {
        "C",
        "c1ccccc1",
        "[#6,#7;H1]",
        "[CX3](=O)[OX2H1]",
        "[!#6;a]",
        "[a;$(C#N)]",
        "[Cl]",
        "[Br,I]",
        "C=O",
        "[NX3;H2,H1;!$(NC=O)]",
        "[C;R2]",
        "[c;r5]",
        "[N+;!H0]",
        "[O-,S-]",
        "[CH2h1]",
        "[2H]",
        "[13C]",
        "C1CCC1.N",
        "[C@H](F)(Cl)Br",
        "F[C@@](Cl)(Br)I",
        "[C@](F)(Cl)(Br)I",
        "[C@@]1(F)(Cl)CC1",
        "F/C=C/F",
        "F/C=C\\F",
        "C(/F)=C/F",
        "[$([OH]),$([O-])]",
        "[!$(C=O);#6]",
        "*~*",
        "[R]",
        "[x2]",
        "[D3]",
        "[v4]",
        "[#7;!R]",
        "C!@C",
        "C@C",
        "[#6]-,=[#7]",
    };
    for (const std::string& text : cases) {
        SCOPED_TRACE(text);
        std::vector<int> codes;
        const std::string once = writeRead(text, &codes);
        ASSERT_NE(once, "<unreadable>");
        ASSERT_FALSE(once.empty());
        EXPECT_TRUE(codes.empty()) << "dropped " << codes.size();
        EXPECT_EQ(writeRead(once), once);
    }
}

// Texts whose plain writing would not read back: a second mass number would join the first,
// a chirality mark on "[H]" would read as one on an atom with a hydrogen; atoms with several
// ring closures keep their order.
TEST(SmartsRoundTrip, WrittenFormsReadBack)
{
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"[12C13]", "[12&13C]"},
        {"[999C9]", "[999&9C]"},
        {"[13C;12]", ""},
        {"C[#1@](O)(O)N", "C[#1@](O)(O)N"},
        {"[2H][#1@@](F)(Cl)Br", ""},
        {"[#118]", ""},
        {"c:1:c:c:2:c(:c:c:1):n:c:1:c:c:c:c:c:1:c:2-N", ""},
        {"C1CC2CCC3CCC1C23", ""},
        {"C12C3C4C1C5C2C3C45", ""},
        {"C(=O)1CCCCC1", "O=C1CCCCC1"},
        {"C1CCCC(C1)2CC2", ""},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        std::vector<int> codes;
        const std::string once = writeRead(text, &codes);
        ASSERT_NE(once, "<unreadable>");
        EXPECT_TRUE(codes.empty()) << once;
        if (!expected.empty()) {
            EXPECT_EQ(once, expected);
        }
        EXPECT_EQ(writeRead(once), once);
    }
}

TEST(SmartsRoundTrip, EitherDirectionSurvivesReversal)
{
    // "either" (/ or \) on both reference bonds stays either after a round trip.
    const std::string once = writeRead("F/,\\C=C/,\\F");
    EXPECT_NE(once.find("/,\\"), std::string::npos) << once;
    EXPECT_EQ(writeRead(once), once);
}

TEST(SmartsRoundTrip, ManyOpenRingsReadBack)
{
    std::string text = "C";
    for (int i = 1; i <= 105; ++i)
        text += "%(" + std::to_string(i) + ")";
    text += "C";
    for (int i = 1; i <= 105; ++i)
        text += "C%(" + std::to_string(i) + ")";
    const std::string once = writeRead(text);
    ASSERT_NE(once, "<unreadable>");
    EXPECT_NE(once.find("%(100)"), std::string::npos);
    EXPECT_EQ(writeRead(once), once);
}
