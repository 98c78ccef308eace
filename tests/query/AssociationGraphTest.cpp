/*
 * Checks the search for common substructures of two molecules or two queries, which works as a
 * clique search on an association graph. A node pairs an atom of the first input with a compatible
 * atom of the second, and an edge joins two nodes that can belong to the same match. Atom and bond
 * predicates decide what is compatible, GraphMatcher grows cliques over the finished graph, and
 * the match lists the pairs with a fragment number for each. Some tests use the find functions,
 * others build the graph themselves to inspect its nodes, storage and step counts.
 */
#include "MoleculeFromSmiles.h"

#include "chemistry/RingPerception.h"
#include "query/AssociationGraph.h"
#include "query/AtomConstraints.h"
#include "query/QueryAtom.h"
#include "query/QueryBond.h"
#include "query/SubstructureSearchQuery.h"

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

using corvane::Bond;
using corvane::ElementType;
using corvane::Molecule;
using corvane::MoleculePtr;
using matchingtest::moleculeFromSmiles;

namespace {

using Pairs = std::vector<std::pair<std::size_t, std::size_t>>;

/// A query of element atoms (0: no constraint) and bonds (0: no constraint).
SubstructureSearchQuery makeQuery(const std::vector<int>& elements,
                                  const std::vector<std::pair<int, int>>& bonds,
                                  const std::vector<int>& bondTypes = {})
{
    // Bond types missing at the end of the list become single, while an explicit 0 gives a bond
    // without constraint. With three bonds and the types {0}, the first bond is open and the other
    // two are single.
    SubstructureSearchQuery query;
    for (const int element : elements)
        query.addAtom(element == 0 ? boost::make_shared<QueryAtom>()
                                   : boost::make_shared<QueryAtom>(ElementType(element)));
    for (std::size_t k = 0; k < bonds.size(); ++k) {
        const int type = k < bondTypes.size() ? bondTypes[k] : int(Bond::Single);
        query.addBond(std::size_t(bonds[k].first), std::size_t(bonds[k].second),
                      type == 0 ? boost::make_shared<QueryBond>()
                                : boost::make_shared<QueryBond>(Bond::Type(type)));
    }
    return query;
}

SubstructureSearchQuery unconstrainedChain(int length)
{
    // The zeros are passed for each bond because an empty type list would make them single. A
    // length of 90 gives 89 bonds, a length of 1 gives none.
    std::vector<std::pair<int, int>> bonds;
    for (int i = 1; i < length; ++i)
        bonds.emplace_back(i - 1, i);
    return makeQuery(std::vector<int>(std::size_t(length), 0), bonds,
                     std::vector<int>(bonds.size(), 0));
}

Pairs commonPairs(const std::string& first, const std::string& second,
                  const GraphMatchOptions& options = GraphMatchOptions())
{
    // A null match and a match without pairs both come out as an empty list here, so tests that
    // must tell them apart call findCommonSubstructure directly.
    const auto match =
        findCommonSubstructure(options, moleculeFromSmiles(first), moleculeFromSmiles(second));
    return match ? match->pairs : Pairs{};
}

boost::shared_ptr<const MoleculeAssociationGraph>
moleculeGraph(const Molecule& first, const Molecule& second,
              const GeneralPurposeAtomPredicate& atoms = GeneralPurposeAtomPredicate(),
              const GeneralPurposeBondPredicate& bonds = GeneralPurposeBondPredicate(),
              bool nonBondedEdges = false)
{
    return boost::make_shared<const MoleculeAssociationGraph>(first, second, atoms, bonds,
                                                              nonBondedEdges);
}

// ---- the clique search --------------------------------------------------------------------

TEST(AssociationGraphTest, ChainsOfThreeCarbonsMatchInTraversalOrder)
{
    const auto first = moleculeFromSmiles("CCC");
    const auto second = moleculeFromSmiles("CCC");
    // The reversed map 0-2, 1-1, 2-0 would be just as large, so the exact pairs below also pin
    // which of the equal solutions is returned.
    const auto match = findCommonSubstructure(GraphMatchOptions(), first, second);
    ASSERT_TRUE(match);
    EXPECT_EQ(match->pairs, (Pairs{{0, 0}, {1, 1}, {2, 2}}));
    EXPECT_EQ(match->fragmentNumbers, (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(&match->firstGraph(), first.get());

    const auto subgraph = match->subgraph();
    EXPECT_EQ(subgraph->vertices, (std::vector<std::size_t>{0, 1, 2}));
    EXPECT_EQ(subgraph->edges.size(), 2u);
}

TEST(AssociationGraphTest, TooFewCompatibleAtomsGiveNothingWithoutGrowing)
{
    // Ethane can give at most two pairs, and the defaults ask for three: two ethanes match
    // nothing, while the two propanes of the test above do match.
    const auto ethane = moleculeFromSmiles("CC");
    const auto propane = moleculeFromSmiles("CCC");
    for (const auto& other : {ethane, propane, moleculeFromSmiles("CCCCCC")}) {
        EXPECT_TRUE(findCommonSubstructure(GraphMatchOptions(), ethane, other)->pairs.empty());
    }

    GraphMatcher<Molecule> matcher(moleculeGraph(*ethane, *propane));
    EXPECT_TRUE(matcher.search()->pairs.empty());
    // Zero steps show that the matcher weighs the possible size against the minimum before it
    // grows a clique.
    EXPECT_EQ(matcher.stepCount(), 0u);
}

TEST(AssociationGraphTest, BadInputGivesEmptyResults)
{
    // A null molecule gives a null match, but an empty molecule gives a match without pairs, so
    // callers have to check the pointer before they read the pairs.
    const auto empty = boost::make_shared<Molecule>();
    const auto propane = moleculeFromSmiles("CCC");
    EXPECT_FALSE(findCommonSubstructure(GraphMatchOptions(), nullptr, propane));
    EXPECT_FALSE(findCommonSubstructure(GraphMatchOptions(), propane, nullptr));
    EXPECT_TRUE(findCommonSubstructure(GraphMatchOptions(), empty, propane)->pairs.empty());
    EXPECT_TRUE(findCommonSubstructure(GraphMatchOptions(), empty, empty)->pairs.empty());
    EXPECT_TRUE(commonPairs("C", "C").empty());

    GraphMatchOptions single;
    single.minTotalSize = 1;
    single.minCliqueSize = 1;
    EXPECT_EQ(commonPairs("C", "C", single), (Pairs{{0, 0}}));

    GraphMatchOptions none;
    none.fragmentCount = 0;
    EXPECT_TRUE(commonPairs("CCC", "CCC", none).empty());

    const SubstructureSearchQuery emptyQuery;
    const QueryAtomSameElementTypesPredicate atoms;
    const QueryBondSameBondTypesPredicate bonds;
    EXPECT_TRUE(
        findCommonQuerySubstructure(emptyQuery, emptyQuery, atoms, bonds, 1, 1)->pairs.empty());
}

TEST(AssociationGraphTest, IdenticalAndSymmetricMoleculesMatchWhole)
{
    struct Case
    {
        const char* smiles;
        std::size_t atoms;
    };
    // Symmetry leaves many equally good maps, twelve for benzene alone, so the cases check the
    // size and the properties of a match and not its exact pairs.
    for (const Case& c :
         {Case{"c1ccccc1", 6}, Case{"C1CCCCC1", 6}, Case{"C12C3C4C1C5C2C3C45", 8},
          Case{"CC(C)(C)C", 5}, Case{"c1ccc2ccccc2c1", 10}, Case{"CC(=O)Oc1ccccc1C(=O)O", 13}}) {
        SCOPED_TRACE(c.smiles);
        const Pairs pairs = commonPairs(c.smiles, c.smiles);
        ASSERT_EQ(pairs.size(), c.atoms);
        // A valid common substructure: distinct partners on both sides, bonded exactly alike.
        const auto first = moleculeFromSmiles(c.smiles);
        std::set<std::size_t> seconds;
        for (const auto& [a, b] : pairs)
            seconds.insert(b);
        EXPECT_EQ(seconds.size(), pairs.size());
        // Both inputs come from the same SMILES and share one numbering, so the first molecule can
        // answer for either side. Unbonded pairs are checked as well: a ring closed on one side
        // only would fail.
        for (const auto& [a1, b1] : pairs)
            for (const auto& [a2, b2] : pairs)
                EXPECT_EQ(corvane::findEdge(*first, a1, a2).second,
                          corvane::findEdge(*first, b1, b2).second);
    }
}

TEST(AssociationGraphTest, DefaultPredicatesExcludeHydrogensAndDifferentDegrees)
{
    // The explicit hydrogens take the indices 0 and 2, the carbons 1 and 3.
    const auto first = moleculeFromSmiles("[H]C([H])C");
    const auto second = moleculeFromSmiles("[H]C([H])C");
    corvane::perceiveRings(*first, false);
    corvane::perceiveRings(*second, false);
    GeneralPurposeAtomPredicate atoms;
    atoms.setCompareDegree(true);
    // The degree includes explicit hydrogens: carbon 1 has three neighbours and carbon 3 has one.
    // Counted by heavy atoms alone both would have degree one, and four nodes would result.
    const auto graph = moleculeGraph(*first, *second, atoms);
    // Only the carbons pair, each with the carbon of its own degree.
    ASSERT_EQ(graph->nodeCount(), 2u);
    EXPECT_EQ(graph->firstVertex(0), 1u);
    EXPECT_EQ(graph->secondVertex(0), 1u);
    EXPECT_EQ(graph->firstVertex(1), 3u);
    EXPECT_EQ(graph->secondVertex(1), 3u);
    EXPECT_EQ(graph->firstGraphCoverage(), 2);

    // With hydrogens: each hydrogen pairs with both hydrogens, the carbons as before.
    atoms.setExcludeHydrogens(false);
    EXPECT_EQ(moleculeGraph(*first, *second, atoms)->nodeCount(), 2u + 2u * 2u);
}

TEST(AssociationGraphTest, PredicatesAreConfigurable)
{
    struct Case
    {
        const char* name;
        const char* first;
        const char* second;
        std::uint32_t flags;
        std::size_t expected;
    };
    // Each variant sets or clears one flag of the defaults. Reading the defaults into a constexpr
    // needs GraphMatchOptions to be constructible at compile time.
    constexpr std::uint32_t defaults = GraphMatchOptions().predicateFlags;
    constexpr std::uint32_t halogens = defaults | GraphMatchOptions::ExcludeHalogens;
    constexpr std::uint32_t ringChemistry = defaults | GraphMatchOptions::CompareRingChemistry;
    constexpr std::uint32_t noTypes = defaults & ~GraphMatchOptions::CompareBondTypes;
    constexpr std::uint32_t anyDegree = defaults & ~GraphMatchOptions::CompareDegree;
    // Zero can hide a remainder below the minimum size: without halogens one carbon pair is left
    // of four, which is too few. With bond types on, cyclohexane shares with the diene just a path
    // of three single bonds, so four atoms remain of six. Isobutane has the degrees 1, 3, 1, 1 and
    // butane 1, 2, 2, 1, so with degrees compared only end atoms pair, and these share no bond.
    for (const Case& c : {
             Case{"halogens pair by default", "ClC(Cl)Cl", "ClC(Cl)Cl", defaults, 4},
             Case{"halogens excluded", "ClC(Cl)Cl", "ClC(Cl)Cl", halogens, 0},
             Case{"single against aromatic", "CCCC", "cccc", defaults, 0},
             Case{"aromatic 5 against 20", "c1ccccc1", "C1:C:C:C:C:C:1", defaults, 6},
             Case{"bond types off", "C1CCCCC1", "C1=CCCC=C1", noTypes, 6},
             Case{"bond types on", "C1CCCCC1", "C1=CCCC=C1", defaults, 4},
             Case{"ring chemistry alike", "C1CCCCC1", "C1CCCCC1", ringChemistry, 6},
             Case{"ring chemistry differs", "C1CCCCC1", "C1CCNCC1", ringChemistry, 0},
             Case{"ring chemistry ignored", "C1CCCCC1", "C1CCNCC1", defaults, 5},
             Case{"ring atom against chain atom", "C1CCC1", "CC(C)(C)C", anyDegree, 0},
             Case{"degree ignored", "CC(C)C", "CCCC", anyDegree, 3},
             Case{"degree compared", "CC(C)C", "CCCC", defaults, 0},
         }) {
        SCOPED_TRACE(c.name);
        GraphMatchOptions options;
        options.predicateFlags = c.flags;
        EXPECT_EQ(commonPairs(c.first, c.second, options).size(), c.expected);
    }
}

TEST(AssociationGraphTest, BondPredicate)
{
    const auto bond = [](int type, boost::logic::tribool inRing) {
        auto made = boost::make_shared<Bond>(Bond::Type(type));
        made->setInRing(inRing);
        return made;
    };
    const boost::logic::tribool unknown = boost::logic::indeterminate;
    // Cyclicity is compared by default but counts only when bond types are not: this predicate
    // pairs a single ring bond with a single chain bond, and the next one refuses ring against
    // chain.
    GeneralPurposeBondPredicate types;
    GeneralPurposeBondPredicate cyclicity;
    cyclicity.setCompareBondTypes(false);
    GeneralPurposeBondPredicate anything;
    anything.setCompareBondTypes(false);
    anything.setCompareCyclicity(false);
    struct Case
    {
        const char* name;
        const GeneralPurposeBondPredicate& predicate;
        corvane::BondPtr x;
        corvane::BondPtr y;
        bool expected;
    };
    // An undetermined ring flag does not rule a pair out. A null bond does, even when nothing is
    // compared.
    for (const Case& c : {
             Case{"single against aromatic", types, bond(1, true), bond(5, true), false},
             Case{"aromatic kinds alike", types, bond(5, true), bond(20, true), true},
             Case{"equal types, ring against chain", types, bond(1, true), bond(1, false), true},
             Case{"different types", types, bond(1, false), bond(2, false), false},
             Case{"ring against chain", cyclicity, bond(1, true), bond(2, false), false},
             Case{"ring flag undetermined", cyclicity, bond(1, unknown), bond(2, false), true},
             Case{"both in rings", cyclicity, bond(1, true), bond(3, true), true},
             Case{"nothing compared", anything, bond(1, true), bond(2, false), true},
             Case{"empty bond", anything, bond(1, true), nullptr, false},
         }) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.predicate(c.x, c.y), c.expected);
    }
}

TEST(AssociationGraphTest, RingSettingsNeedRingMemberships)
{
    GeneralPurposeAtomPredicate predicate;
    // The try block is written out because the message is checked as well as the type, which
    // EXPECT_THROW does not do.
    try {
        predicate.setCompareCyclicity(true);
        FAIL() << "no error";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "GeneralPurposeAtomPredicate::setCompareCyclicity requires "
                                   "ring membership to have been set");
    }
    EXPECT_THROW(predicate.setCompareRingChemistry(true), std::runtime_error);
    // A refused call must leave the setting off.
    EXPECT_FALSE(predicate.comparesCyclicity());

    // Empty memberships are enough: what counts is that they were set before the two setters run,
    // not what they hold.
    const corvane::RingMembership rings;
    predicate.setRingMemberships(rings, rings);
    predicate.setCompareCyclicity(true);
    predicate.setCompareRingChemistry(true);
    EXPECT_TRUE(predicate.comparesCyclicity());
    EXPECT_TRUE(predicate.comparesRingChemistry());
}

TEST(AssociationGraphTest, TwoFragmentsShareNoVertex)
{
    GraphMatchOptions options;
    options.fragmentCount = 2;
    // Chains of 5 and 6 atoms face chains of 6 and 5, so two fragments can cover all 11 atoms,
    // each chain matched with the one of its own length.
    const auto first = moleculeFromSmiles("CCCCC.CCCCCC");
    const auto second = moleculeFromSmiles("CCCCCC.CCCCC");
    const auto match = findCommonSubstructure(options, first, second);
    ASSERT_EQ(match->pairs.size(), 11u);
    std::set<std::size_t> firsts, seconds;
    std::set<int> fragments;
    for (std::size_t k = 0; k < match->pairs.size(); ++k) {
        firsts.insert(match->pairs[k].first);
        seconds.insert(match->pairs[k].second);
        fragments.insert(match->fragmentNumbers[k]);
        // Fragment numbers never fall along the list, which keeps the pairs of one fragment
        // together.
        if (k > 0) {
            EXPECT_LE(match->fragmentNumbers[k - 1], match->fragmentNumbers[k]);
        }
    }
    EXPECT_EQ(firsts.size(), 11u);
    EXPECT_EQ(seconds.size(), 11u);
    EXPECT_EQ(fragments, (std::set<int>{0, 1}));
    // Bonds of the subgraph stay within one fragment: 4 + 5.
    EXPECT_EQ(match->subgraph()->edges.size(), 9u);

    // A single fragment has to be connected, so it covers the longer chain alone.
    options.fragmentCount = 1;
    EXPECT_EQ(findCommonSubstructure(options, first, second)->pairs.size(), 6u);
}

TEST(AssociationGraphTest, SizeAndStepLimitsHold)
{
    const auto first = moleculeFromSmiles("CCCCCC");
    const auto second = moleculeFromSmiles("CCCCCC");
    GraphMatchOptions options;
    // The limit rejects the six-atom match whole; no part of five pairs is returned in its place.
    options.maxTotalSize = 5;
    EXPECT_TRUE(findCommonSubstructure(options, first, second)->pairs.empty());
    options.maxTotalSize = 6;
    EXPECT_EQ(findCommonSubstructure(options, first, second)->pairs.size(), 6u);
    // The maximum of six still applies, so no size satisfies both limits.
    options.minTotalSize = 7;
    EXPECT_TRUE(findCommonSubstructure(options, first, second)->pairs.empty());

    corvane::perceiveRings(*first, false);
    const auto graph = moleculeGraph(*first, *second);
    {
        // Each block uses a fresh matcher, since the step limit and the count belong to the
        // matcher; the graph is const and shared.
        GraphMatcher<Molecule> matcher(graph);
        matcher.setStepLimit(1);
        EXPECT_TRUE(matcher.search()->pairs.empty());
    }
    {
        // A limit that cuts the first growth short leaves a smaller clique.
        GraphMatcher<Molecule> matcher(graph);
        matcher.setStepLimit(4);
        // Three pairs just reach the minimum size, so the interrupted search still has a result.
        EXPECT_EQ(matcher.search()->pairs.size(), 3u);
        EXPECT_GE(matcher.stepCount(), 4u);
    }
    {
        GraphMatcher<Molecule> matcher(graph);
        EXPECT_EQ(matcher.search()->pairs.size(), 6u);
        // Six pairs cover the whole chain and cannot be bettered, so the low count guards against
        // a search that goes on through equal solutions.
        EXPECT_LT(matcher.stepCount(), 10u);
    }
}

// ---- the product graph --------------------------------------------------------------------

void expectStorageMatchesKinds(const MoleculeAssociationGraph& graph)
{
    // Works the neighbour lists out again from pairKind and compares them with the stored ones.
    // The helper returns void because the ASSERT macros leave it with a plain return; a failure
    // ends the helper and not the calling test.
    const std::size_t n = graph.nodeCount();
    std::size_t edges = 0;
    for (std::size_t i = 0; i < n; ++i) {
        std::vector<std::uint32_t> expected;
        for (std::size_t j = 0; j < n; ++j) {
            const int kind = graph.pairKind(i, j);
            ASSERT_EQ(graph.compatible(i, j), kind != 0) << i << " " << j;
            // Kind 1 is stored in either mode, kind 2 only when the graph was built with
            // non-bonded edges, although compatible reports both. Since j rises, the stored
            // neighbours must be in ascending order too.
            if (kind == 1 || (kind == 2 && graph.buildsNonBondedEdges()))
                expected.push_back(std::uint32_t(j));
        }
        const auto neighbours = graph.neighbours(i);
        ASSERT_EQ(std::vector<std::uint32_t>(neighbours.begin(), neighbours.end()), expected);
        edges += expected.size();
    }
    // Each edge was counted from both of its ends.
    EXPECT_EQ(graph.edgeCount() * 2, edges);
}

TEST(AssociationGraphTest, CompactStorageHoldsEveryPairKind)
{
    const auto first = moleculeFromSmiles("CC(=O)Nc1ccc(O)cc1CC(N)C(=O)O");
    const auto second = moleculeFromSmiles("OC(=O)C(N)Cc1ccccc1NC(C)=O");
    corvane::perceiveRings(*first, false);
    corvane::perceiveRings(*second, false);
    GeneralPurposeAtomPredicate atoms;
    for (const bool nonBonded : {false, true}) {
        SCOPED_TRACE(nonBonded);
        const auto graph =
            moleculeGraph(*first, *second, atoms, GeneralPurposeBondPredicate(), nonBonded);
        ASSERT_GT(graph->nodeCount(), 50u);
        expectStorageMatchesKinds(*graph);
    }
}

TEST(AssociationGraphTest, AboveEightThousandNodesThereAreNoEdges)
{
    // Unconstrained atoms pair freely, so 90 times 90 atoms give 8100 nodes, just past the limit.
    const SubstructureSearchQuery first = unconstrainedChain(90);
    const SubstructureSearchQuery second = unconstrainedChain(90);
    const QueryAtomSameElementTypesPredicate atoms;
    const QueryBondSameBondTypesPredicate bonds;
    const auto graph =
        boost::make_shared<const QueryAssociationGraph>(first, second, atoms, bonds, false);
    EXPECT_EQ(graph->nodeCount(), 8100u);
    EXPECT_EQ(graph->edgeCount(), 0u);
    EXPECT_FALSE(graph->hasCompatibilityRows());
    // Nodes are numbered row by row, so node 91 is the pair of atoms 1 and 1 (90 + 1), bonded to
    // the atoms of node 0 in both chains. pairKind still answers 1 for them, while compatible
    // depends on the rows that were not stored.
    EXPECT_FALSE(graph->compatible(0, 91));
    EXPECT_EQ(graph->pairKind(0, 91), 1);

    // Without edges no clique grows past its first node, so one pair is the whole result, and the
    // minimum of one lets it through.
    const auto match = findCommonQuerySubstructure(first, second, atoms, bonds, 1, 1);
    EXPECT_EQ(match->pairs, (Pairs{{0, 0}}));

    // At the limit the whole chain is found.
    const SubstructureSearchQuery shorter = unconstrainedChain(80);
    // 80 times 90 atoms give 7200 nodes, which still get their edges.
    const auto full = findCommonQuerySubstructure(shorter, first, atoms, bonds, 1, 1);
    EXPECT_EQ(full->pairs.size(), 80u);
}

/// Atoms pair when their labels are equal; a predicate of the caller's own.
class SameLabel final : public QueryAtomPredicateBase
{
public:
    bool operator()(const QueryAtom& first, const QueryAtom& second) const override
    {
        return first.label() == second.label();
    }
};

TEST(AssociationGraphTest, LongCliquesGrowWithoutTrouble)
{
    // Each atom pairs only with its twin: 3000 nodes and one clique as deep as the chain.
    constexpr int length = 3000;
    // Labels are unique within a query, so 3000 nodes arise where equal labels would give nine
    // million. A search that recursed once for each added pair would need 3000 nested calls here.
    SubstructureSearchQuery first, second;
    for (SubstructureSearchQuery* query : {&first, &second})
        for (int i = 0; i < length; ++i) {
            auto atom = boost::make_shared<QueryAtom>();
            atom->setLabel(std::to_string(i));
            query->addAtom(atom);
            // Atom 0 has no predecessor, and its i - 1 would wrap to a huge index.
            if (i > 0)
                query->addBond(std::size_t(i - 1), std::size_t(i),
                               boost::make_shared<QueryBond>(Bond::Single));
        }
    const SameLabel atoms;
    const QueryBondSameBondTypesPredicate bonds;
    const auto match = findCommonQuerySubstructure(first, second, atoms, bonds, 3, 3);
    ASSERT_EQ(match->pairs.size(), std::size_t(length));
    EXPECT_EQ(match->pairs.back(),
              std::make_pair(std::size_t(length - 1), std::size_t(length - 1)));
}

// ---- the query-graph instance -------------------------------------------------------------

TEST(AssociationGraphTest, QueryPredicatesCompareElementAndBondLists)
{
    // These predicates ask whether two constraints are the same, not whether one atom would
    // satisfy the other. An open atom therefore pairs with an open atom but not with carbon, and a
    // carbon-or-oxygen list pairs with the same list in another order but not with carbon alone.
    const QueryAtomSameElementTypesPredicate atoms;
    const QueryBondSameBondTypesPredicate bonds;
    const QueryAtom carbon(ElementType(6)), oxygen(ElementType(8)), any;
    QueryAtom carbonOrOxygen, oxygenOrCarbon;
    carbonOrOxygen.addConstraint(boost::make_shared<ElementTypeConstraint>(
        std::vector<ElementType>{ElementType(6), ElementType(8)}));
    oxygenOrCarbon.addConstraint(boost::make_shared<ElementTypeConstraint>(
        std::vector<ElementType>{ElementType(8), ElementType(6)}));
    EXPECT_TRUE(atoms(carbon, carbon));
    EXPECT_FALSE(atoms(carbon, oxygen));
    EXPECT_TRUE(atoms(any, any));
    EXPECT_FALSE(atoms(any, carbon));
    EXPECT_TRUE(atoms(carbonOrOxygen, oxygenOrCarbon));
    EXPECT_FALSE(atoms(carbonOrOxygen, carbon));

    EXPECT_TRUE(bonds(QueryBond(Bond::Single), QueryBond(Bond::Single)));
    EXPECT_FALSE(bonds(QueryBond(Bond::Aromatic), QueryBond(Bond::AromaticSingle)));
    EXPECT_TRUE(bonds(QueryBond(), QueryBond()));
}

TEST(AssociationGraphTest, QueryGraphsMapAtomsOfAReaction)
{
    // C-C-O against O-C-C: the map follows the elements.
    const SubstructureSearchQuery reactant = makeQuery({6, 6, 8}, {{0, 1}, {1, 2}});
    const SubstructureSearchQuery product = makeQuery({8, 6, 6}, {{0, 1}, {1, 2}});
    const QueryAtomSameElementTypesPredicate atoms;
    const QueryBondSameBondTypesPredicate bonds;
    // The oxygens must pair, 2 with 0. The carbons bonded to them follow, 1 with 1, which leaves 0
    // for 2.
    const auto match = findCommonQuerySubstructure(reactant, product, atoms, bonds, 1, 1);
    EXPECT_EQ(match->pairs, (Pairs{{0, 2}, {1, 1}, {2, 0}}));

    // Atoms without element constraints pair with every atom.
    const SubstructureSearchQuery open = makeQuery({0, 0}, {{0, 1}});
    // Two times three atoms give the six nodes. The bond between the two open atoms has no
    // counterpart among the three unbonded ones, so no two nodes can stand in one match.
    const SubstructureSearchQuery other = makeQuery({0, 0, 0}, {});
    const auto graph =
        boost::make_shared<const QueryAssociationGraph>(open, other, atoms, bonds, false);
    EXPECT_EQ(graph->nodeCount(), 6u);
    EXPECT_EQ(graph->edgeCount(), 0u);
}

} // namespace
