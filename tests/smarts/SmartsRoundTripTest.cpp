// Reading and writing together: write(read(text)) is stable after one step, and the writer
// reports nothing for what the reader builds.

#include "QueryDescription.h"

#include "smarts/SmartsReader.h"
#include "smarts/SmartsWriter.h"

#include "query/SubstructureSearchQuery.h"

#include <gtest/gtest.h>

#include <algorithm>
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

/// Deepest nesting of parentheses in the text.
int deepestBranch(const std::string& text)
{
    int depth = 0;
    int deepest = 0;
    for (const char c : text) {
        if (c == '(')
            deepest = std::max(deepest, ++depth);
        else if (c == ')')
            --depth;
    }
    return deepest;
}

/// The "&"-joined parts of a one-atom query's description, sorted.
std::vector<std::string> conjunctionParts(const SubstructureSearchQuery& query)
{
    std::vector<std::string> parts;
    std::string text = description::query(query);
    for (std::size_t at = 0; at <= text.size();) {
        const std::size_t end = std::min(text.find('&', at), text.size());
        parts.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    std::sort(parts.begin(), parts.end());
    return parts;
}

std::string repeated(const std::string& unit, int times)
{
    std::string text;
    for (int i = 0; i < times; ++i)
        text += unit;
    return text;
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
        // The last branch of an atom with ring closures stays a branch on every write.
        "[#7;v3;!$(N1N=N[#6]=,:[#6]-[#6](=[#8,#7&v3,#16&v2])1)]",
        "C1CCC(=O)1",
        "C1CC(=O)C1(N)C",
        "N1N=NC=CC1=[#8,#7v3,#16v2]",
        "[se]1cccc1",
        "c1cc[te]c1",
        "[C+&+]",
        "[P+S+]",
        // Two element primitives and an aromaticity: nothing merges into a symbol.
        "[#15A#33;D3]([#8,#16,#34;D4])~[#8,#16,#34;X1]",
        "[#6a#17]",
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

// The first write is already the text that every later write gives: a centre with two hydrogens
// folds the same one each time.
TEST(SmartsRoundTrip, FirstWriteIsTheFixedPoint)
{
    const std::vector<std::pair<std::string, std::string>> cases = {
        // An element number with its aromaticity is the organic symbol at once.
        {"[#6A]", "C"},
        {"[#7A]", "N"},
        {"[#16A]", "S"},
        {"[#6a]", "c"},
        {"[#8a]", "o"},
        {"C[#6A]C", "CCC"},
        {"[#6a]1ccccc1", "c1ccccc1"},
        {"[#7A;H1]", "[N;H]"},
        {"[#6a,#7a]", "[c,n]"},
        {"[#17A]", "[ClA]"},
        {"[A;#8]", "[A;#8]"},
        {"[C@@H](F)(Cl)[H]", "F[C@H](Cl)[H]"},
        {"[H][C@H](F)Cl", "[H][C@H](F)Cl"},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        const std::string once = writeRead(text);
        EXPECT_EQ(once, expected);
        const std::string twice = writeRead(once);
        EXPECT_EQ(twice, once);
        EXPECT_EQ(writeRead(twice), once);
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

// Primitives written side by side keep their meaning: two charges of +1 do not become "++",
// a mass number after a count does not become the count's digits.
TEST(SmartsRoundTrip, SideBySidePrimitivesReadBackAsTheSameQuery)
{
    const std::vector<std::string> cases = {
        "[C+&+]", "[P+S+]", "[N-N-]", "[C++&+]", "[C-&-2]", "[C+2;+]", "[O-;-]",
    };
    for (const std::string& text : cases) {
        SCOPED_TRACE(text);
        const auto query = parseSmartsQuery(text);
        ASSERT_TRUE(query);
        SmartsWriter writer;
        const std::string written = writer.querySmarts(*query);
        const auto again = parseSmartsQuery(written);
        ASSERT_TRUE(again) << written;
        // The writer puts the primitives in its standard order; the conjunction stays the same.
        EXPECT_EQ(conjunctionParts(*again), conjunctionParts(*query)) << written;
        EXPECT_EQ(writeRead(written), written);
    }
}

TEST(SmartsRoundTrip, AromaticSeleniumAndTelluriumStayAromatic)
{
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"[se]", "[se]"},   {"[te]", "[te]"},       {"[Se]", "[Se]"},
        {"[!se]", "[!se]"}, {"[se;H0]", "[se;H0]"}, {"c1cc[se]c1", "c1cc[se]c1"},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(writeRead(text), expected);
    }
}

// A long chain of fused rings with branches one deep: the text written nests no deeper than the
// structure needs, so it reads back at every length.
TEST(SmartsRoundTrip, LongTextsReadBackWithShallowBranches)
{
    const std::string unit = "[#6]-2-[#6]-c:1:c(:c:c:c:c:1)-[#6](-c:3:c:c:c:c:c-2:3)=[#6]-[#6]";
    for (const int times : {1, 480, 505, -505}) {
        SCOPED_TRACE(times);
        // Negative: the text as a recursive SMARTS, which is written in input order.
        const std::string text =
            times > 0 ? repeated(unit, times) : "[$(" + repeated(unit, -times) + ")]";
        const auto query = parseSmartsQuery(text);
        ASSERT_TRUE(query);
        SmartsWriter writer;
        const std::string written = writer.querySmarts(*query);
        ASSERT_FALSE(written.empty());
        EXPECT_LE(deepestBranch(written), 2);
        const auto again = parseSmartsQuery(written);
        ASSERT_TRUE(again) << "written text does not read back";
        EXPECT_EQ(corvane::vertexCount(*again), corvane::vertexCount(*query));
        EXPECT_EQ(corvane::edgeCount(*again), corvane::edgeCount(*query));
        EXPECT_EQ(writer.querySmarts(*again), written);
    }
}
