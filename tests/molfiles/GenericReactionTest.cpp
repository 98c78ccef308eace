// Reaction components, manual mapping, the clean-up of map numbers and automatic mapping.

#include "molfiles/GenericReaction.h"

#include "chemistry/Annotations.h"
#include "smarts/SmartsReader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A text that does not parse is recorded as a failure and gives an empty query, so the test goes
// on without dereferencing null and its later checks still report.
SubstructureSearchQuery component(const std::string& smarts)
{
    const auto query = parseSmartsQuery(smarts);
    EXPECT_TRUE(query) << smarts;
    return query ? *query : SubstructureSearchQuery();
}

// The tests address atoms by position, so order matters here: the expected lists have the atoms of
// the reactants first and those of the products after them. With {"CO"} on both sides, positions 0
// and 1 are the reactant's C and O, 2 and 3 the product's.
GenericReaction reaction(const std::vector<std::string>& reactants,
                         const std::vector<std::string>& products)
{
    GenericReaction result;
    for (const std::string& text : reactants)
        result.addReactant(component(text));
    for (const std::string& text : products)
        result.addProduct(component(text));
    return result;
}

/// Map numbers of all atoms in reaction order, 0 for none.
std::vector<unsigned int> numbers(const GenericReaction& reaction)
{
    std::vector<unsigned int> result;
    for (const QueryAtomPtr& atom : reaction.atoms())
        result.push_back(corvane::hasReactionMapId(*atom) ? corvane::reactionMapId(*atom).value
                                                          : 0);
    return result;
}

} // namespace

TEST(GenericReaction, ComponentsShareTheirAtomsWithTheAddedQueries)
{
    const SubstructureSearchQuery ethanol = component("CCO");
    GenericReaction twice;
    twice.addReactant(ethanol);
    twice.addReactant(ethanol);
    twice.addProduct(component("CC=O"));
    ASSERT_EQ(twice.components().size(), 3u);
    EXPECT_EQ(twice.reactantAtoms().size(), 6u);
    // Vertex 2 is ethanol's oxygen. Both reactants hold that same object, so the 5 shows at
    // positions 2 and 5, while the three product atoms at 6 to 8 stay at 0.
    corvane::setReactionMapId(*corvane::graphVertex(twice.reactants()[0], 2), 5);
    EXPECT_EQ(numbers(twice), (std::vector<unsigned int>{0, 0, 5, 0, 0, 5, 0, 0, 0}))
        << "one atom object in both components";
    EXPECT_TRUE(corvane::hasReactionMapId(*corvane::graphVertex(ethanol, 2)));
    EXPECT_TRUE(twice.isReactantAtom(corvane::graphVertex(ethanol, 0).get()));
    EXPECT_FALSE(twice.isProductAtom(corvane::graphVertex(ethanol, 0).get()));
    // This carbon comes from a parse of its own: membership goes by the atom object, not by an
    // equal element.
    EXPECT_FALSE(twice.containsAtom(component("C").graph()[0].get()));
}

TEST(GenericReaction, MappingPairsOnlyCompatibleReactantAndProductAtoms)
{
    GenericReaction r = reaction({"CO"}, {"CO"});
    // The vector holds shared pointers, which keep the raw pointers taken from it below valid for
    // the whole test.
    const auto atoms = r.atoms();
    const QueryAtom* c = atoms[0].get();
    const QueryAtom* o = atoms[1].get();
    const QueryAtom* productC = atoms[2].get();
    const QueryAtom* productO = atoms[3].get();

    EXPECT_FALSE(r.mapAtoms(c, o)) << "two reactant atoms";
    EXPECT_FALSE(r.mapAtoms(c, productO)) << "different elements";
    // A refused pair must leave no number behind on either atom.
    EXPECT_EQ(numbers(r), (std::vector<unsigned int>{0, 0, 0, 0}));

    EXPECT_TRUE(r.mapAtoms(productO, o)) << "product-reactant order";
    EXPECT_TRUE(r.mapAtoms(c, productC));
    // Numbers follow the order of the calls: the oxygens were paired first and have 1, the carbons
    // have 2.
    EXPECT_EQ(numbers(r), (std::vector<unsigned int>{2, 1, 2, 1}));
    ASSERT_EQ(r.mapPartners(o).size(), 1u);
    EXPECT_EQ(r.mapPartners(o)[0].get(), productO);
    EXPECT_EQ(r.nextFreeMapNumber(), 3u);

    // Remapping frees the old partner's number, which is then given again.
    GenericReaction two = reaction({"C"}, {"C.C"});
    // One reactant carbon at position 0 and the two carbons of a single product, written with a
    // dot, at 1 and 2.
    const auto all = two.atoms();
    ASSERT_TRUE(two.mapAtoms(all[0].get(), all[1].get()));
    ASSERT_TRUE(two.mapAtoms(all[0].get(), all[2].get()));
    EXPECT_EQ(numbers(two), (std::vector<unsigned int>{1, 0, 1}));

    EXPECT_FALSE(two.unmapAtom(component("C").graph()[0].get()));
    // Unmapping the product atom also clears its reactant partner, so no number is left on one
    // atom alone.
    EXPECT_TRUE(two.unmapAtom(all[2].get()));
    EXPECT_EQ(numbers(two), (std::vector<unsigned int>{0, 0, 0}));
}

TEST(GenericReaction, NormalizingKeepsSoundPairsNumberedDensely)
{
    struct Case
    {
        const char* name;
        std::vector<std::string> reactants;
        std::vector<std::string> products;
        std::vector<unsigned int> expected;
    };
    // A number survives only on exactly one reactant atom and one product atom that may be mapped
    // to each other. In the first row 9 has no product atom and is dropped, while 3 and 7 close up
    // to 1 and 2. In the last row the C and N sharing 1 lose it, and the oxygens' 2 moves down to
    // 1.
    const Case cases[] = {
        {"3, 7 and 9 become 1, 2 and none",
         {"[C:3][O:7][N:9]"},
         {"[C:3][O:7]N"},
         {1, 2, 0, 1, 2, 0}},
        {"a number on three atoms", {"[C:4][C:4]"}, {"[C:4][O:8]"}, {0, 0, 0, 0}},
        {"a number on two reactant atoms", {"[C:2].[C:2]"}, {"[C:5]"}, {0, 0, 0}},
        {"a pair of different elements", {"[C:1][O:2]"}, {"[N:1][O:2]"}, {0, 1, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GenericReaction r = reaction(c.reactants, c.products);
        r.normalizeAtomMaps();
        EXPECT_EQ(numbers(r), c.expected);
    }
}

TEST(GenericReaction, AutoMapMapsEachReactantOntoItsBestProduct)
{
    // With one side empty there is nothing to map onto, yet the 4 already present is still
    // cleared.
    GenericReaction noProducts = reaction({"[C:4]CO"}, {});
    noProducts.autoMap();
    EXPECT_EQ(numbers(noProducts), (std::vector<unsigned int>{0, 0, 0}));
    GenericReaction noReactants = reaction({}, {"[C:4]CO"});
    noReactants.autoMap();
    EXPECT_EQ(numbers(noReactants), (std::vector<unsigned int>{0, 0, 0}));

    // Two products of equal match size: the first one added.
    GenericReaction tie = reaction({"CO"}, {"CO", "CO"});
    tie.autoMap();
    EXPECT_EQ(numbers(tie), (std::vector<unsigned int>{1, 2, 1, 2, 0, 0}));

    // Both reactants choose the ester; the first keeps its atoms, the second maps what is left
    // and its oxygen then maps onto the water.
    GenericReaction ester = reaction({"CC(=O)O", "OCC"}, {"CC(=O)OCC", "O"});
    ester.autoMap();
    const auto atoms = ester.atoms();
    const std::vector<unsigned int> mapped = numbers(ester);
    for (std::size_t index = 0; index < atoms.size(); ++index)
        EXPECT_NE(mapped[index], 0u) << "atom " << index;
    ASSERT_EQ(ester.atomsByMapNumber().size(), 7u);
    for (const auto& [number, group] : ester.atomsByMapNumber()) {
        ASSERT_EQ(group.size(), 2u);
        EXPECT_TRUE(ester.canMapAtoms(group[0].get(), group[1].get()));
    }
    // The acid's atoms are positions 0 to 3. They are non-zero by the loop above, so a limit of 4
    // means they took the first four numbers, in whatever order.
    for (std::size_t acid = 0; acid < 4; ++acid)
        EXPECT_LE(mapped[acid], 4u) << "the first reactant is mapped first";
}

TEST(GenericReaction, CoordinatesOfEveryComponent)
{
    GenericReaction empty;
    // A reaction without components passes, as there is none that lacks coordinates.
    EXPECT_TRUE(empty.hasCoordinates());
    GenericReaction r = reaction({"CC"}, {"CC"});
    EXPECT_FALSE(r.hasCoordinates());
    // One placed atom in each component is enough: vertex 0 is left as it was parsed.
    for (SubstructureSearchQuery* part : r.components())
        corvane::graphVertex(*part, 1)->setPosition(corvane::XYCoordinate(1.0f, 2.0f));
    EXPECT_TRUE(r.hasCoordinates());
    r.addProduct(SubstructureSearchQuery());
    EXPECT_FALSE(r.hasCoordinates()) << "a component without atoms";
}
