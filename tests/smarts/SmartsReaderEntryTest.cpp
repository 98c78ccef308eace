/*
 * Checks the entry points of the SMARTS reader on short texts: whole queries, single-atom
 * expressions, validity checks and the rewriting of hydrogen brackets. Queries are compared
 * through their description strings, so a table row pairs an input with the exact reading
 * expected. Refusal shows as an empty pointer or as false. The bracket rewriting is tested first
 * on listed cases and then against a regular-expression version on generated texts, while a
 * further table fixes how such brackets are read. The tests share no state and can run in any
 * order.
 */
#include "QueryDescription.h"

#include "smarts/SmartsReader.h"

#include <gtest/gtest.h>

#include <random>
#include <regex>
#include <string>

namespace {

// Turns a refusal into a marker text, so a failed read shows up as an ordinary string mismatch
// instead of a null dereference.
std::string readAs(const std::string& text)
{
    const auto query = parseSmartsQuery(text);
    return query ? description::query(*query) : "<empty pointer>";
}

TEST(SmartsReaderEntry, BlankTextGivesAQueryWithoutAtomsButNoAtomExpression)
{
    // A query pointer that is set therefore does not prove that the query has an atom; an atom
    // expression needs one, so the same texts are refused there.
    for (const char* text : {"", " ", "  \t\n\r "}) {
        SCOPED_TRACE(text);
        const auto query = parseSmartsQuery(text);
        ASSERT_TRUE(query);
        EXPECT_EQ(corvane::vertexCount(*query), 0u);
        EXPECT_FALSE(parseSmartsAtomExpression(text));
    }
}

TEST(SmartsReaderEntry, UnreadableTextGivesAnEmptyPointer)
{
    // Besides unclosed or stray brackets, the ring cases are worth knowing: "C11" would bond an
    // atom to itself, "C12CC12" and "C1C1" would bond one pair twice, and "C=1CC-1" gives two bond
    // types for one closure. A bad number inside $(...) refuses the whole text.
    for (const char* text :
         {"C(C", "C1CC", "C=", "[C", "C11", "C12CC12", "C=1CC-1", "F[C@](Cl)Br", "[C@](F)(Cl)Br",
          "[C@H2](F)F", "[C]]", "C)", "[[C]", "C((C))", "[C,]", "[$(C]", "[$()]", "C..C", ".C",
          "C.", "[]", "C1C1", "=C", "[C@]", "Q",
          // Atomic and mass numbers that atoms cannot hold.
          "[#0]", "[!#0]", "[#119]", "[#999999999]", "[1000C]", "[C1000]", "[999999999C9]",
          "[$(C[#119])]", "[C;!$([1000C]C)]", "[$(CC[$(C[#0])])]"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(parseSmartsQuery(text));
        EXPECT_FALSE(parseSmartsAtomExpression(text));
        EXPECT_FALSE(isValidSmartsAtomExpression(text));
    }
}

TEST(SmartsReaderEntry, TextIsReadUpToTheFirstWhiteSpaceAfterAnAtom)
{
    // Leading blanks are skipped, and whatever follows the first blank after an atom is not
    // parsed. In the second text the unbalanced "((" after the tab is therefore no error.
    EXPECT_EQ(readAs("CC O"), "C C | 0-1:type(1,5)");
    EXPECT_EQ(readAs("  CC\tanything ((  "), "C C | 0-1:type(1,5)");
    EXPECT_EQ(readAs("\n[N+]\n"), "N&charge=1");
}

TEST(SmartsReaderEntry, ExplicitHydrogenBracketsAreRewritten)
{
    // The star goes in only when the bracket holds nothing but an optional mass, H1 and an
    // optional + with optional digits. "[H11]", "[H1-]" and "[CH1]" miss that form and stay as
    // they are.
    const struct
    {
        const char* text;
        const char* rewritten;
    } cases[] = {
        {"[H1]", "[*H1]"},
        {"[H1+]", "[*H1+]"},
        {"[H1+2]", "[*H1+2]"},
        {"[2H1]", "[*2H1]"},
        {"[13H1+]", "[*13H1+]"},
        {"[2H1+3]", "[*2H1+3]"},
        {"[2H1+]", "[*2H1+]"},
        {"[H1+23]", "[*H1+23]"},
        {"C[H1]C[H1]", "C[*H1]C[*H1]"},
        {"[H1][2H1][H1+]", "[*H1][*2H1][*H1+]"},
        {"[[H1]", "[[*H1]"},
        {"[H11]", "[H11]"},
        {"[H1-]", "[H1-]"},
        {"[H]", "[H]"},
        {"[2H+]", "[2H+]"},
        {"[H1+-]", "[H1+-]"},
        {"[CH1]", "[CH1]"},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::string text = c.text;
        normalizeExplicitHydrogenBrackets(text);
        EXPECT_EQ(text, c.rewritten);
    }
}

// The rewrite as six regular expressions, each searched again from the start after every
// insertion.
std::string rewriteWithRegularExpressions(std::string text)
{
    for (const char* pattern : {R"(\[H1\])", R"(\[H1\+\])", R"(\[H1\+\d+\])", R"(\[\d+H1\])",
                                R"(\[\d+H1\+\])", R"(\[\d+H1\+\d+\])"}) {
        const std::regex expression(pattern);
        std::smatch match;
        // Ends because a rewritten bracket has a star after "[" and no longer fits the expression.
        // In "C[H1]" the match is at 1 and the star goes in at 2, giving "C[*H1]". The insertion
        // invalidates the iterators in match, so each round searches anew.
        while (std::regex_search(text, match, expression))
            text.insert(std::size_t(match.position(0)) + 1, 1, '*');
    }
    return text;
}

TEST(SmartsReaderEntry, RewriteAgreesWithTheRegularExpressions)
{
    // A fixed seed, used with plain remainders instead of library distributions, yields the same
    // texts on every platform, so a failure can be repeated.
    std::mt19937 random(20261215);
    // The characters "[", "H", "1" and "]" occur twice, which makes brackets that need rewriting
    // more frequent.
    const std::string alphabet = "[]H1+2*C[H1]";
    for (int i = 0; i < 5000; ++i) {
        std::string text;
        const int length = int(random() % 16);
        for (int k = 0; k < length; ++k)
            text += alphabet[random() % alphabet.size()];
        std::string rewritten = text;
        normalizeExplicitHydrogenBrackets(rewritten);
        ASSERT_EQ(rewritten, rewriteWithRegularExpressions(text)) << text;
    }
}

TEST(SmartsReaderEntry, ExplicitHydrogenCountOfOneReadsAsAnyAtomWithOneHydrogen)
{
    // The digit decides the meaning: "[2H1]" is any atom of mass 2 with one hydrogen, while "[2H]"
    // is a hydrogen atom of mass 2.
    const struct
    {
        const char* text;
        const char* query;
    } cases[] = {
        {"[H1]", "H=1"},
        {"[H1+]", "H=1&charge=1"},
        {"[H1+2]", "H=1&charge=2"},
        {"[2H1]", "mass=2&H=1"},
        {"[2H1+]", "mass=2&H=1&charge=1"},
        {"[2H1+2]", "mass=2&H=1&charge=2"},
        {"[H]", "elem(1)"},
        {"[H+]", "charge=1&elem(1)"},
        {"[2H]", "mass=2&elem(1)"},
        {"C[H1]", "C H=1 | 0-1:type(1,5)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(readAs(c.text), c.query);
    }
}

TEST(SmartsReaderEntry, AtomExpressionNeedsExactlyOneAtom)
{
    const auto withHydrogen = parseSmartsAtomExpression("[C;H1]");
    ASSERT_TRUE(withHydrogen);
    EXPECT_EQ(description::atom(*withHydrogen), "C;H=1");
    const auto carbon = parseSmartsAtomExpression(" C ");
    ASSERT_TRUE(carbon);
    EXPECT_EQ(description::atom(*carbon), "C");
    const auto mapped = parseSmartsAtomExpression("[N+:3]");
    ASSERT_TRUE(mapped);
    EXPECT_EQ(description::atom(*mapped), "N&charge=1 map=3");

    // Element 118 and mass 999 are the largest accepted here; 119 and 1000 are refused in the test
    // of unreadable texts.
    for (const char* text : {"[C;H1]", " C ", "[N+:3]", "[$(C[#118])]", "[!$([999C]);C]"})
        EXPECT_TRUE(isValidSmartsAtomExpression(text)) << text;

    // Extra atoms count whether they come as a chain, a component or a branch, so a chiral atom
    // with its neighbours is refused too.
    for (const char* text : {"CC", "C.C", "[C](C)", "[C@H](F)(Cl)Br", "", "C("}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(parseSmartsAtomExpression(text));
        EXPECT_FALSE(isValidSmartsAtomExpression(text));
    }
}

TEST(SmartsReaderEntry, ValidSmartsMeansReadableAsSmiles)
{
    for (const char* text : {"CCO", "c1ccccc1", "[13CH4]", "", "   ", " CCO ", "F/C=C/F",
                             "N[C@@H](C)C(=O)O", "[Na+].[Cl-]"}) {
        SCOPED_TRACE(text);
        EXPECT_TRUE(isValidSmarts(text));
    }
    // Several of these, such as "[#6]" and "C~C", are proper SMARTS. A false result thus means not
    // readable as SMILES, not unusable as a query.
    for (const char* text :
         {"[C,N]", "[#6]", "C~C", "[!C]", "[$(CO)]", "C(C", "[H1]", "a", "C1CC", "[C@H2](F)F"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(isValidSmarts(text));
    }
}

TEST(SmartsReaderEntry, SmartsOnlyTokensAreFoundAsPlainSubstrings)
{
    // No parsing is involved, so "C-0" and "$(C,N)" count without brackets. "[NH2]" and "[CH3]"
    // count as well although they are valid SMILES, so true does not imply that a SMILES reader
    // would refuse the text.
    for (const char* text : {"[NH2+0]", "C-0", "[C;H1]", "[C,N]", "[C&N]", "C/?C", "[CH0]", "[CH1]",
                             "[NH2]", "[CH3]", "[Na+0]", "$(C,N)"}) {
        SCOPED_TRACE(text);
        EXPECT_TRUE(hasSmartsOnlyFeatures(text));
    }
    for (const char* text : {"c1ccccc1O", "[NH4+]", "", "CCO", "[C-]", "[CH]", "[C+2]"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(hasSmartsOnlyFeatures(text));
    }
}

} // namespace
