// Hostile and damaged text: the reader answers with a query or an empty pointer, never a crash,
// and every query it returns is well formed.

#include "QueryDescription.h"

#include "query/CombinedAtomConstraints.h"
#include "smarts/SmartsReader.h"
#include "smiles/Codes.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

/// Structural soundness of a read query: payloads everywhere, one operator between each two
/// constraints, stereo constraints naming existing vertices. Recurses into recursive SMARTS.
void expectWellFormed(const SubstructureSearchQuery& query, const std::string& text, int depth = 0)
{
    // Bounds the recursion of this check itself. A failed ASSERT returns from the current call
    // only, and the outer calls carry on.
    ASSERT_LT(depth, 2000) << text;
    const std::size_t atoms = corvane::vertexCount(query);
    for (std::size_t v = 0; v < atoms; ++v) {
        const QueryAtomPtr& atom = corvane::graphVertex(query, v);
        ASSERT_TRUE(atom) << text;
        const std::size_t count = atom->constraintCount();
        // Operators stand between constraints, so three constraints need two. The zero case is
        // separate because count is unsigned and count - 1 would wrap around.
        EXPECT_EQ(atom->logicCombination().operators().size(), count == 0 ? 0 : count - 1) << text;
        for (const AtomConstraintPtr& constraint : atom->constraints()) {
            ASSERT_TRUE(constraint) << text;
            if (const auto recursive =
                    boost::dynamic_pointer_cast<RecursiveAtomConstraint>(constraint)) {
                ASSERT_TRUE(recursive->query()) << text;
                expectWellFormed(*recursive->query(), text, depth + 1);
            }
        }
    }
    for (const auto& edge : corvane::edgeRange(query)) {
        const QueryBondPtr& bond = corvane::graphEdge(query, edge);
        ASSERT_TRUE(bond) << text;
        // An atom may have no constraint, but a bond must have one; even the unwritten bond in
        // "CC" is read as a type constraint.
        EXPECT_GT(bond->constraintCount(), 0u) << text;
        EXPECT_EQ(bond->logicCombination().operators().size(), bond->constraintCount() - 1) << text;
        // No bond may join an atom to itself.
        EXPECT_NE(boost::source(edge, query.graph()), boost::target(edge, query.graph())) << text;
    }
    for (const SubstructureConstraintPtr& constraint : query.substructureConstraints()) {
        ASSERT_TRUE(constraint) << text;
        // The ids are used as vertex indices, so each must lie below the atom count of this same
        // query, not of an enclosing one.
        for (QueryAtomId id : constraint->atomIds())
            EXPECT_LT(id, atoms) << text;
    }
}

// Feeds one text to four entry points. The query alone is examined; for the other three it is
// enough that they return, so their results are dropped.
void readEverywhere(const std::string& text)
{
    if (const auto query = parseSmartsQuery(text))
        expectWellFormed(*query, text);
    parseSmartsAtomExpression(text);
    isValidSmarts(text);
    hasSmartsOnlyFeatures(text);
}

// Starting points for the mutations, chosen to cover different syntax: nested recursion, ring
// numbers of several digits, bond direction, chirality and hydrogen brackets. SeedsAreReadable
// makes sure they are valid before they are damaged.
const std::vector<std::string>& seeds()
{
    static const std::vector<std::string> texts = {
        "[CX3](=O)[OX2H1]",
        "[#6][CX3](=O)[#6]",
        "[NX3;H2,H1;!$(NC=O)]",
        "c1ccc2c(c1)cccc2",
        "[C@@H](F)(Cl)Br",
        "F/C=C/F",
        "C(\\F)=C/?F",
        "[$([OH]-c),$([OH]-C=O)]",
        "[!$([#6]=[#8]);!#1]",
        "C1CC[C@H]2CCCC[C@@H]2C1",
        "[n;R1]1ccccc1",
        "[Cl,Br,I;X1]",
        "[2H+].[13C@@H](F)(Cl)Br",
        "C%12CC%(150)C%12C%(150)",
        "[C;r5,r6;x2]~*@[N+0;h1]",
        "[H1][*H1+][2H1+3]",
        "O=C-,:[#7]!@[#6;a]",
        "[$([C;$(C=O)]N),$([N;!$(NC=O)])]",
    };
    return texts;
}

TEST(SmartsReaderRobustness, SeedsAreReadable)
{
    for (const std::string& text : seeds()) {
        SCOPED_TRACE(text);
        const auto query = parseSmartsQuery(text);
        ASSERT_TRUE(query);
        expectWellFormed(*query, text);
    }
}

TEST(SmartsReaderRobustness, MutatedAndTruncatedSmarts)
{
    std::mt19937 random(7);
    // Made of characters that mean something in SMARTS, so many damaged texts get well into the
    // parser before they fail.
    const std::string alphabet = "CcNnOoSsPFIBrl*Aa[]()=#$:~@/\\?!&,;.%+-0123456789HhDdXxRrv$";
    int read = 0;
    for (int round = 0; round < 6000; ++round) {
        std::string text = seeds()[random() % seeds().size()];
        const int edits = 1 + int(random() % 4);
        // One to four edits, ending early once the text is empty, because the remainder by
        // text.size() below would then divide by zero.
        for (int e = 0; e < edits && !text.empty(); ++e) {
            const std::size_t at = random() % text.size();
            switch (random() % 5) {
            case 0:
                text.erase(at, 1);
                break;
            case 1:
                text.insert(at, 1, alphabet[random() % alphabet.size()]);
                break;
            case 2:
                text[at] = alphabet[random() % alphabet.size()];
                break;
            case 3:
                // Cuts the text off at the position, down to an empty text when that is 0.
                text.resize(at);
                break;
            default:
                // Repeats up to five characters in place. In "C=O", position 1 and length 2 give
                // "C=O=O"; substr shortens a length that runs past the end.
                text.insert(at, text.substr(at, random() % 6));
                break;
            }
        }
        readEverywhere(text);
        // Parsed once more just for the count, as readEverywhere returns nothing.
        read += parseSmartsQuery(text) ? 1 : 0;
    }
    // Both outcomes occur, so the mutations reach the callback as well as the error paths.
    EXPECT_GT(read, 0);
    EXPECT_LT(read, 6000);
}

TEST(SmartsReaderRobustness, RandomBytes)
{
    std::mt19937 random(11);
    for (int round = 0; round < 3000; ++round) {
        // Lengths run from 0 to 39. The bytes filled in below include zero, which std::string can
        // hold inside the text, and values above 127, which are negative where char is signed.
        std::string text(random() % 40, '\0');
        for (char& c : text)
            c = char(random() % 256);
        readEverywhere(text);
    }
}

TEST(SmartsReaderRobustness, DeepNestingIsRefusedWithoutOverflow)
{
    // The branches are balanced and would be valid if shallower, as the 500 levels in the next
    // test show, so depth is the reason for refusal.
    std::string branches = "C";
    for (int i = 0; i < 10000; ++i)
        branches += "(C";
    branches += std::string(10000, ')');
    EXPECT_FALSE(parseSmartsQuery(branches));

    std::string recursive;
    for (int i = 0; i < 10000; ++i)
        recursive += "[$(";
    recursive += "C";
    for (int i = 0; i < 10000; ++i)
        recursive += ")]";
    EXPECT_FALSE(parseSmartsQuery(recursive));
    // Repeats the deep nesting inside a chiral atom, whose groups take an additional path through
    // the reader.
    EXPECT_FALSE(parseSmartsQuery("[C@H&$(" + recursive + ")](F)(Cl)Br"));
    // These openings are never closed and would be refused at any depth; what counts is that the
    // reader returns instead of exhausting the stack.
    EXPECT_FALSE(parseSmartsQuery(std::string(10000, '[')));
    EXPECT_FALSE(parseSmartsQuery(std::string(10000, '(')));
}

TEST(SmartsReaderRobustness, NestingWithinTheLimitIsRead)
{
    std::string branches = "C";
    // Each step adds one branch with one atom, so the first C and 500 branches make 501 vertices.
    for (int i = 0; i < 500; ++i)
        branches += "(C";
    branches += std::string(500, ')');
    const auto chain = parseSmartsQuery(branches);
    ASSERT_TRUE(chain);
    EXPECT_EQ(corvane::vertexCount(*chain), 501u);

    // Recursive SMARTS nested as deeply as the parser allows, inside a chiral atom: its groups
    // are compared through their archive texts, which nest as deeply.
    std::string recursive = "C";
    // Starts at 1 because the chiral atom below adds the last level. With a limit of 3, two rounds
    // give "[$([$(C)])]" and the surrounding $(...) makes the third.
    for (int i = 1; i < smiles::maxRecursionDepth; ++i)
        recursive = "[$(" + recursive + ")]";
    const auto nested = parseSmartsQuery("[C@H&$(" + recursive + ")](F)(Cl)Br");
    ASSERT_TRUE(nested);
    expectWellFormed(*nested, "nested");
    // The one constraint belongs to the outer chiral centre.
    EXPECT_EQ(nested->substructureConstraints().size(), 1u);
}

TEST(SmartsReaderRobustness, LongChainsAndManyRings)
{
    // Length without nesting must not count towards the depth limit, so a chain far longer than
    // the allowed nesting is still read.
    const auto chain = parseSmartsQuery(std::string(20000, 'C'));
    ASSERT_TRUE(chain);
    EXPECT_EQ(corvane::vertexCount(*chain), 20000u);

    std::string rings;
    // Opens ring numbers 100 to 599, one on each of the first 500 atoms. The second loop closes
    // them in the same order, which bonds atom i to atom i + 500.
    for (int i = 0; i < 500; ++i)
        rings += "C%(" + std::to_string(i + 100) + ")";
    for (int i = 0; i < 500; ++i)
        rings += "C%(" + std::to_string(i + 100) + ")";
    const auto ringQuery = parseSmartsQuery(rings);
    ASSERT_TRUE(ringQuery);
    // The 1000 atoms in a row have 999 chain bonds, and the ring closures add 500, for 1499 in
    // all.
    EXPECT_EQ(corvane::edgeCount(*ringQuery), 999u + 500u);
}

} // namespace
