// SMIRKS writing, splitting and reading back through the SMARTS reader.

#include "molfiles/Smirks.h"
#include "molfiles/GenericReaction.h"

#include "molfiles/RxnReader.h"

#include "chemistry/Annotations.h"
#include "smarts/SmartsReader.h"
#include "smarts/SmartsWriter.h"

#include <GraphMol/ChemReactions/Reaction.h>
#include <GraphMol/ChemReactions/ReactionParser.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

// A pattern that does not parse records a failure and gives an empty query, so the calling test
// carries on with a query of no atoms instead of dereferencing a null pointer.
SubstructureSearchQuery component(const std::string& smarts)
{
    const auto query = parseSmartsQuery(smarts);
    EXPECT_TRUE(query) << smarts;
    return query ? *query : SubstructureSearchQuery();
}

// One entry per atom in vertex order, with 0 for an atom that has no map number. Comparing two
// such lists therefore also compares the atom counts, not just the mapped atoms.
std::vector<unsigned int> mapNumbers(const SubstructureSearchQuery& query)
{
    std::vector<unsigned int> numbers;
    for (const auto vertex : corvane::vertexRange(query)) {
        const QueryAtomPtr& atom = corvane::graphVertex(query, vertex);
        numbers.push_back(corvane::hasReactionMapId(*atom) ? corvane::reactionMapId(*atom).value
                                                           : 0);
    }
    return numbers;
}

} // namespace

TEST(Smirks, SplitsAtTheOneArrow)
{
    using Sides = std::pair<std::string, std::string>;
    struct Case
    {
        std::string text;
        Sides sides;
    };
    // Whitespace is dropped inside the text as well as at its ends. "A>>>B" is cut at the first
    // ">>", which leaves ">B" on the right. A text with no ">>" or with two of them gives two
    // empty sides, the same answer for "A>B>C", "A>>B>>C" and "ABC".
    const Case cases[] = {
        {"A>>B", {"A", "B"}},   {" [C:1] . O \n>>\t[C:1]O\r", {"[C:1].O", "[C:1]O"}},
        {"A>>>B", {"A", ">B"}}, {">>C", {"", "C"}},
        {"C>>", {"C", ""}},     {"A>B>C", {"", ""}},
        {"A>>B>>C", {"", ""}},  {"ABC", {"", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(splitSmirks(c.text), c.sides);
    }
    // Empty components are kept: two dots in a row give an empty middle entry, and an empty side
    // gives a list of one empty string, not an empty list.
    EXPECT_EQ(reactantsSmartsFromSmirks("A..B>>C"), (std::vector<std::string>{"A", "", "B"}));
    EXPECT_EQ(reactantsSmartsFromSmirks(">>C"), (std::vector<std::string>{""}));
    // Two dots make three pieces: one dot sits in the recursive SMARTS, the other ends the text
    // and leaves an empty last piece.
    EXPECT_EQ(productsSmartsFromSmirks("A>>[C;$(C.O)]."),
              (std::vector<std::string>{"[C;$(C", "O)]", ""}))
        << "dots inside brackets cut too";
}

TEST(Smirks, WrittenReactionsReadBackWithTheirMaps)
{
    GenericReaction reaction;
    // Maps 1 to 5 each occur once on either side, and the acid's unmapped O has no counterpart in
    // the product, so the lists hold zeros as well as numbers.
    reaction.addReactant(component("[CH3:1][C:2](=[O:3])O"));
    reaction.addReactant(component("[OH:4][CH2:5]C"));
    reaction.addProduct(component("[CH3:1][C:2](=[O:3])[O:4][CH2:5]C"));
    SmartsWriter writer(0);
    const std::string smirks = reactionSmirks(reaction, writer);
    ASSERT_FALSE(smirks.empty());
    // Exactly one arrow and no blanks: splitSmirks gives empty sides for a second ">>", so the
    // splits below depend on this.
    EXPECT_EQ(std::count(smirks.begin(), smirks.end(), '>'), 2);
    EXPECT_EQ(smirks.find(' '), std::string::npos);

    const std::vector<std::string> reactants = reactantsSmartsFromSmirks(smirks);
    const std::vector<std::string> products = productsSmartsFromSmirks(smirks);
    ASSERT_EQ(reactants.size(), 2u);
    ASSERT_EQ(products.size(), 1u);
    // A component has the same text inside the SMIRKS as when it is written alone, even with a
    // writer that has already been used.
    EXPECT_EQ(reactants[0], writer.querySmarts(reaction.reactants()[0]));
    GenericReaction back;
    for (const std::string& text : reactants)
        back.addReactant(component(text));
    back.addProduct(component(products[0]));
    // Indexes 0 and 1 are the two reactants and 2 is the single product.
    for (std::size_t index = 0; index < 3; ++index) {
        SCOPED_TRACE(index);
        const SubstructureSearchQuery& original =
            index < 2 ? reaction.reactants()[index] : reaction.products()[0];
        const SubstructureSearchQuery& read =
            index < 2 ? back.reactants()[index] : back.products()[0];
        std::vector<unsigned int> expected = mapNumbers(original);
        std::vector<unsigned int> got = mapNumbers(read);
        // Atoms read back are not required to keep the original vertex order, so the numbers are
        // compared as sorted lists.
        std::sort(expected.begin(), expected.end());
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, expected);
    }
    // A fresh writer carries nothing over from the first pass. Writing what was read must
    // reproduce the text exactly, which the sorted map numbers alone would not show.
    SmartsWriter again(0);
    EXPECT_EQ(reactionSmirks(back, again), smirks);
}

TEST(Smirks, EmptyWhenASideIsMissingOrCannotBeWritten)
{
    GenericReaction noProducts;
    noProducts.addReactant(component("CC"));
    SmartsWriter writer(0);
    EXPECT_EQ(reactionSmirks(noProducts, writer), "");
    GenericReaction noReactants;
    noReactants.addProduct(component("CC"));
    EXPECT_EQ(reactionSmirks(noReactants, writer), "");

    GenericReaction bad;
    bad.addReactant(component("CC"));
    // A default query has no atoms. One such component empties the whole result; leaving it out
    // would describe a different reaction with one reactant fewer.
    bad.addReactant(SubstructureSearchQuery());
    bad.addProduct(component("CC"));
    EXPECT_EQ(reactionSmirks(bad, writer), "") << "a reactant without atoms has no SMARTS";
}

// RXN atoms whose symbol names no element ("*", and "R" as template files write R groups) are
// written as any atom, so such reactions have a SMIRKS.
TEST(Smirks, RxnAtomsOfNoElementAreWrittenAsAnyAtom)
{
    const std::unique_ptr<RDKit::ChemicalReaction> reference(
        RDKit::RxnSmartsToChemicalReaction("[*:1]C>>[*:1]O"));
    ASSERT_TRUE(reference);
    for (const bool v3000 : {false, true}) {
        const std::string block = RDKit::ChemicalReactionToRxnBlock(*reference, false, v3000);
        // The same block with the symbol of an R group in place of RDKit's "*".
        std::string withR = block;
        // The blanks on both sides confine the match to a star standing alone, as in the symbol
        // column. One character replaces another, so the fixed columns of the V2000 block do not
        // shift.
        for (std::size_t at = withR.find(" * "); at != std::string::npos;
             at = withR.find(" * ", at + 1))
            withR[at + 1] = 'R';
        // If nothing were replaced, the second text would equal the first and the "R" case would
        // go untested.
        ASSERT_NE(withR, block);
        for (const std::string& text : {block, withR}) {
            SCOPED_TRACE((v3000 ? "V3000\n" : "V2000\n") + text);
            RxnReader reader;
            std::istringstream input(text);
            const RxnReadResult result = reader.readRxn(input);
            ASSERT_TRUE(result.reaction) << reader.errorMessage();
            SmartsWriter writer(0);
            const std::string smirks = reactionSmirks(*result.reaction, writer);
            // All four texts must give this one SMIRKS: the star and "R" both become an any atom
            // that keeps its map number, and C and O are written by atomic number.
            EXPECT_EQ(smirks, "[*:1][#6]>>[*:1][#8]");
            EXPECT_FALSE(writer.hasDroppedConstraints());
        }
    }
}
