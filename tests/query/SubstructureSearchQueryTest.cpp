/*
 * Checks the query graph by building small queries in memory and reading them back. Each test
 * starts from empty queries, adds atoms and then bonds by vertex index or atom pointer, and checks
 * the returned indices, flags and counts. The later tests cover the sections cached from the
 * graph, the constraints on the whole query with the operators joining them, and which queries and
 * atoms count as sketchable. The ring helper serves the sketchability table.
 */
#include "query/SubstructureSearchQuery.h"
#include "chemistry/MoleculeGraph.h"
#include "query/LinkerConstraints.h"
#include "query/StereoConstraints.h"

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include <vector>

using corvane::Bond;
using corvane::ElementType;

namespace {

constexpr auto C = static_cast<ElementType>(6);
constexpr auto H = corvane::Hydrogen;

/// A ring of carbon atoms with the given bond types; aromatic atoms carry an aromaticity
/// constraint of the value given for each atom (-1: none).
SubstructureSearchQuery ring(const std::vector<int>& aromaticity, Bond::Type bondType)
{
    SubstructureSearchQuery query;
    for (const int value : aromaticity) {
        auto atom = boost::make_shared<QueryAtom>(C);
        // Zero is a real constraint value, so the test is for non-negative rather than non-zero;
        // {0, -1, -1, -1, -1, -1} constrains the first atom alone.
        if (value >= 0)
            atom->addConstraint(boost::make_shared<AtomAromaticityConstraint>(value));
        query.addAtom(atom);
    }
    // Bonds name vertices by index, so all atoms must exist first. The modulo closes the ring:
    // with six atoms, i = 5 gives the bond 5-0.
    for (std::size_t i = 0; i < aromaticity.size(); ++i)
        query.addBondOfType(i, (i + 1) % aromaticity.size(), bondType);
    return query;
}

} // namespace

TEST(SubstructureSearchQueryTest, AddingAtomsAndBonds)
{
    SubstructureSearchQuery query;
    EXPECT_EQ(query.addAtom(boost::make_shared<QueryAtom>(C)), 0u);
    EXPECT_EQ(query.addAtomOfElement(C), 1u);
    EXPECT_EQ(query.addAtomCopy(QueryAtom(H)), 2u);
    // A refused null atom returns 0, which is also the first atom's index, so only the unchanged
    // vertex count shows that nothing was added.
    EXPECT_EQ(query.addAtom(nullptr), 0u);
    EXPECT_EQ(corvane::vertexCount(query), 3u);

    const auto [edge, added] = query.addBondOfType(0, 1, Bond::Double);
    EXPECT_TRUE(added);
    EXPECT_EQ(corvane::graphEdge(query, edge)->bondTypes(), std::vector<Bond::Type>{Bond::Double});
    EXPECT_EQ(oppositeVertex(query.graph(), edge, 0), 1u);
    EXPECT_EQ(oppositeVertex(query.graph(), edge, 1), 0u);

    const auto a = corvane::graphVertex(query, 1);
    const auto b = corvane::graphVertex(query, 2);
    EXPECT_TRUE(query.addBondBetween(a, b, boost::make_shared<QueryBond>()).second);
    // Vertex 1 is now bonded to 0 and 2, but 0 is carbon, so only 2 is listed.
    EXPECT_EQ(hydrogenNeighbourVertices(query, 1), std::vector<std::size_t>{2});

    SubstructureSearchQuery other;
    other.addAtomOfElement(C);
    // This atom has index 0 in its own query, yet it must not be taken for vertex 0 of the first
    // one.
    const auto foreign = corvane::graphVertex(other, 0);
    const auto refused = query.addBondBetween(a, foreign, boost::make_shared<QueryBond>());
    EXPECT_FALSE(refused.second);
    EXPECT_EQ(refused.first.get_property(), nullptr);
    EXPECT_FALSE(query.addBondBetween(a, b, nullptr).second);
    // The bonds 0-1 and 1-2; neither refused call left an edge behind.
    EXPECT_EQ(corvane::edgeCount(query), 2u);

    EXPECT_EQ(query.indexOfAtom(b), std::make_pair(std::size_t{2}, true));
    // A miss also reports index 0, so callers must read the flag before using the index.
    EXPECT_EQ(query.indexOfAtom(foreign), std::make_pair(std::size_t{0}, false));
    query.name() = "ring";
    EXPECT_EQ(query.name(), "ring");
}

TEST(SubstructureSearchQueryTest, SectionCacheFollowsAtomsAndBonds)
{
    SubstructureSearchQuery query;
    query.addAtomOfElement(C);
    query.addAtomOfElement(C);
    query.addBondOfType(0, 1, Bond::Single);
    // Holding the result keeps the old section alive, so a rebuilt section cannot reuse its
    // address and pass for the cached one.
    const auto first = query.contiguousSections();
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(query.contiguousSections().front(), first.front()); // cached

    // A constraint on the whole query changes neither atoms nor bonds, so the cached sections
    // stay.
    query.addSubstructureConstraint(boost::make_shared<LinkerConstraint>());
    EXPECT_EQ(query.contiguousSections().front(), first.front());

    // The lone third atom leaves the bond 0-1 as it was, yet the first section is still a new
    // object: the cache is dropped whole.
    query.addAtomOfElement(C);
    const auto afterAtom = query.contiguousSections();
    EXPECT_NE(afterAtom.front(), first.front());
    // This bond joins the third atom to the others, leaving one section with the bonds 0-1 and
    // 1-2.
    query.addBondOfType(1, 2, Bond::Single);
    EXPECT_NE(query.contiguousSections().front(), afterAtom.front());

    // A copy recomputes its own sections over its own graph.
    const SubstructureSearchQuery copy(query);
    const auto copied = copy.contiguousSections();
    ASSERT_EQ(copied.size(), 1u);
    EXPECT_NE(copied.front(), query.contiguousSections().front());
    EXPECT_EQ(copied.front()->edges().size(), 2u);
}

TEST(SubstructureSearchQueryTest, SubstructureConstraintsAndOperators)
{
    SubstructureSearchQuery query;
    const auto first = boost::make_shared<LinkerConstraint>();
    const auto second = boost::make_shared<TetrahedralStereoConstraint>();
    const auto third = boost::make_shared<DoubleBondStereoConstraint>();
    query.addSubstructureConstraint(first);
    query.addSubstructureConstraint(second);
    query.addSubstructureConstraintWithOperator(chemistry::Or, third);
    // The first constraint has an operator too, although nothing stands before it.
    EXPECT_EQ(query.operatorBefore(first), chemistry::HighPrecedenceAnd);
    EXPECT_EQ(query.operatorBefore(second), chemistry::HighPrecedenceAnd);
    EXPECT_EQ(query.operatorBefore(third), chemistry::Or);
    // Lookup goes by object: a new linker constraint is not found although one of the same type is
    // held.
    EXPECT_FALSE(query.operatorBefore(boost::make_shared<LinkerConstraint>()).has_value());
    EXPECT_EQ(
        std::distance(query.substructureConstraintsBegin(), query.substructureConstraintsEnd()), 3);

    EXPECT_EQ(findSubstructureConstraints<LinkerConstraint>(query).size(), 1u);
    EXPECT_EQ(findSubstructureConstraints<TetrahedralStereoConstraint>(query).front(), second);
    EXPECT_EQ(findSubstructureConstraints<DoubleBondStereoConstraint>(query).size(), 1u);
}

TEST(SubstructureSearchQueryTest, Sketchability)
{
    const auto singleOr = [](Bond::Type second) {
        SubstructureSearchQuery query;
        query.addAtomOfElement(C);
        query.addAtomOfElement(C);
        // The bond's own type constraint is widened instead of a second one being added. This
        // relies on the constructor putting a BondTypeConstraint first in the list.
        auto bond = boost::make_shared<QueryBond>(Bond::Single);
        boost::dynamic_pointer_cast<BondTypeConstraint>(bond->constraints().front())
            ->addBondType(second);
        query.addBond(0, 1, bond);
        return query;
    };
    SubstructureSearchQuery chain;
    chain.addAtomOfElement(C);
    chain.addAtomOfElement(C);
    chain.addBondOfType(0, 1, Bond::Single);

    // The linker goes on a copy, so the plain chain in the table stays without constraints.
    SubstructureSearchQuery withLinker = chain;
    withLinker.addSubstructureConstraint(boost::make_shared<LinkerConstraint>());

    SubstructureSearchQuery anyElement;
    anyElement.addAtom(boost::make_shared<QueryAtom>());

    struct Case
    {
        const char* name;
        SubstructureSearchQuery query;
        bool sketchable;
    };
    // Both rings have six aromatic bonds and differ only in how many atoms carry the constraint:
    // one of six fails, six of six pass. Of the two-type bonds, single or aromatic passes while
    // single or double does not.
    const std::vector<Case> cases{
        {"plain chain", chain, true},
        {"benzene with one isolated aromatic atom", ring({0, -1, -1, -1, -1, -1}, Bond::Aromatic),
         false},
        {"aromatic ring", ring({0, 0, 0, 0, 0, 0}, Bond::Aromatic), true},
        {"single or double", singleOr(Bond::Double), false},
        {"single or aromatic", singleOr(Bond::Aromatic), true},
        {"linker", withLinker, false},
        {"atom without constraints", anyElement, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(isSketchableQuery(c.query), c.sketchable);
    }

    QueryAtom orAtom(C);
    orAtom.addConstraintWithOperator(chemistry::Or, boost::make_shared<ElementTypeConstraint>(H));
    EXPECT_FALSE(isSketchableQueryAtom(orAtom));
    QueryAtom notCarbon;
    // An element constraint is present here as on a sketchable carbon; match mode 1 is what must
    // make the check refuse it.
    auto negated = boost::make_shared<ElementTypeConstraint>(C);
    negated->setMatchMode(1);
    notCarbon.addConstraint(negated);
    EXPECT_FALSE(isSketchableQueryAtom(notCarbon));
}
