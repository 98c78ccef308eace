#include "../chemistry/DrawingBuilder.h"

#include "chemistry/MolecularFragment.h"
#include "chemistry/RingPerception.h"
#include "query/AtomConstraints.h"
#include "query/CombinedAtomConstraints.h"
#include "query/LinkerConstraints.h"
#include "query/MoleculeInvariants.h"
#include "query/QueryAtom.h"
#include "query/QueryBond.h"
#include "query/StereoConstraints.h"
#include "query/SubstructureSearchQuery.h"
#include "query/SubstructureSearcher.h"

#include <boost/make_shared.hpp>
#include <boost/weak_ptr.hpp>
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using Conditions::makeEqualTo;
using Conditions::makeGreaterThan;
using Conditions::makeGreaterThanOrEqualTo;
using corvane::AtomPtr;
using corvane::Bond;
using corvane::ElementType;
using corvane::Molecule;
using corvane::MoleculePtr;
using corvane::testing::Drawing;

namespace {

using Pairs = std::vector<std::pair<std::size_t, std::size_t>>;

constexpr int anyElement = 0;
constexpr int anyBond = 0;

/// Builds a query atom by atom; element 0 is an atom without constraints (any atom).
struct QueryBuilder
{
    SubstructureSearcher::QueryPtr query = boost::make_shared<SubstructureSearchQuery>();

    std::size_t atom(int element = 6, bool optional = false)
    {
        auto made = element == anyElement ? boost::make_shared<QueryAtom>()
                                          : boost::make_shared<QueryAtom>(ElementType(element));
        made->setOptional(optional);
        return query->addAtom(made);
    }
    void bond(std::size_t u, std::size_t v, int type = Bond::Single)
    {
        auto made = type == anyBond ? boost::make_shared<QueryBond>()
                                    : boost::make_shared<QueryBond>(Bond::Type(type));
        query->addBond(u, v, made);
    }
    void ring(const std::vector<std::size_t>& atoms, int type)
    {
        for (std::size_t i = 0; i < atoms.size(); ++i)
            bond(atoms[i], atoms[(i + 1) % atoms.size()], type);
    }
};

MoleculePtr chain(int length, int element = 6)
{
    Drawing d;
    AtomPtr previous;
    for (int i = 0; i < length; ++i) {
        const AtomPtr next = d.atom(element);
        if (previous)
            d.bond(previous, next);
        previous = next;
    }
    return d.molecule;
}

MoleculePtr ring(int size, int bondType = Bond::Single)
{
    Drawing d;
    std::vector<AtomPtr> atoms;
    for (int i = 0; i < size; ++i)
        atoms.push_back(d.atom(6));
    for (int i = 0; i < size; ++i)
        d.bond(atoms[i], atoms[(i + 1) % size], bondType);
    return d.molecule;
}

/// A match as (query vertex, molecule vertex) pairs; nullVertex for an unplaced atom.
Pairs pairsOf(const SubstructureMatch& match, const SubstructureSearchQuery& query,
              const Molecule& molecule)
{
    Pairs pairs;
    for (const auto& [queryAtom, atom] : match.atomPairs()) {
        pairs.emplace_back(query.indexOfAtom(queryAtom).first,
                           atom ? molecule.indexOfAtom(atom).first : nullVertex);
    }
    return pairs;
}

std::vector<Pairs> searchPairs(SubstructureSearcher& searcher, const Molecule& molecule,
                               const SubstructureSearcher::QueryPtr& query,
                               const AtomMapping& seed = {})
{
    std::vector<Pairs> all;
    for (const auto& match : searcher.search(molecule, query, seed))
        all.push_back(pairsOf(*match, *query, molecule));
    return all;
}

std::vector<Pairs> searchPairs(const Molecule& molecule,
                               const SubstructureSearcher::QueryPtr& query,
                               const AtomMapping& seed = {})
{
    SubstructureSearcher searcher;
    return searchPairs(searcher, molecule, query, seed);
}

QueryBuilder ethaneQuery()
{
    QueryBuilder q;
    q.atom();
    q.atom();
    q.bond(0, 1);
    return q;
}

/// Ethane with an optional oxygen on its second carbon.
QueryBuilder optionalOxygenQuery()
{
    QueryBuilder q = ethaneQuery();
    q.atom(8, true);
    q.bond(1, 2);
    return q;
}

/// Ethane and a lone atom apart from it.
QueryBuilder twoPartQuery()
{
    QueryBuilder q = ethaneQuery();
    q.atom();
    return q;
}

/// C-C-C-O.
MoleculePtr propanolMolecule()
{
    Drawing d;
    const AtomPtr a = d.atom(6), b = d.atom(6), c = d.atom(6), o = d.atom(8);
    d.bond(a, b);
    d.bond(b, c);
    d.bond(c, o);
    return d.molecule;
}

QueryBuilder benzeneQuery()
{
    QueryBuilder q;
    std::vector<std::size_t> atoms;
    for (int i = 0; i < 6; ++i)
        atoms.push_back(q.atom());
    q.ring(atoms, Bond::Aromatic);
    return q;
}

} // namespace

TEST(SubstructureSearcherTest, MatchesComeInSearchOrder)
{
    const auto ethane = chain(2);
    EXPECT_EQ(searchPairs(*ethane, ethaneQuery().query),
              (std::vector<Pairs>{{{0, 0}, {1, 1}}, {{0, 1}, {1, 0}}}));

    // Benzene: the ring closes through 0-5 first, so the atoms are placed 0, 1, 5, 4, 3, 2.
    const auto benzene = ring(6, Bond::Aromatic);
    const auto query = benzeneQuery().query;
    const auto all = searchPairs(*benzene, query);
    ASSERT_EQ(all.size(), 12U);
    EXPECT_EQ(all[0], (Pairs{{0, 0}, {1, 1}, {5, 5}, {4, 4}, {3, 3}, {2, 2}}));
    EXPECT_EQ(all[1], (Pairs{{0, 0}, {1, 5}, {5, 1}, {4, 2}, {3, 3}, {2, 4}}));
    for (std::size_t i = 0; i < all.size(); ++i)
        EXPECT_EQ(all[i][0].second, i / 2) << "query atom 0 is tried on atoms in order";

    // Matches carry the query bonds with the molecule bonds that joined their images.
    SubstructureSearcher searcher;
    const auto matches = searcher.search(*benzene, query);
    for (const auto& [queryBond, bond] : matches.front()->bondPairs()) {
        ASSERT_TRUE(bond);
        EXPECT_TRUE(queryBond->matches(benzene->edgeOfBond(bond).first, *benzene));
    }
    EXPECT_EQ(matches.front()->bondPairs().size(), 6U);
}

TEST(SubstructureSearcherTest, MatchLimitStopsTheSearch)
{
    const auto benzene = ring(6, Bond::Aromatic);
    const auto query = benzeneQuery().query;
    const auto all = searchPairs(*benzene, query);
    for (const auto& [limit, expected] :
         std::vector<std::pair<int, std::size_t>>{{1, 1}, {5, 5}, {12, 12}, {13, 12}, {0, 12}}) {
        SCOPED_TRACE(limit);
        SubstructureSearcher searcher;
        searcher.setMaxMatches(limit);
        const auto found = searchPairs(searcher, *benzene, query);
        ASSERT_EQ(found.size(), expected);
        EXPECT_TRUE(std::equal(found.begin(), found.end(), all.begin()));
    }
    EXPECT_EQ(SubstructureSearcher().maxMatches(), 1000000U);
}

TEST(SubstructureSearcherTest, SeedsRestrictTheirQueryAtoms)
{
    const auto ethane = chain(2);
    const auto query = ethaneQuery().query;
    struct Case
    {
        const char* name;
        AtomMapping seed;
        std::vector<Pairs> expected;
    };
    const std::vector<Pairs> both{{{0, 0}, {1, 1}}, {{0, 1}, {1, 0}}};
    for (const Case& c : {
             Case{"start atom", {{0, 1}}, {{{0, 1}, {1, 0}}}},
             Case{"neighbour atom", {{1, 1}}, {{{0, 0}, {1, 1}}}},
             Case{"null vertex restricts nothing", {{0, nullVertex}}, both},
             Case{"only the first pair counts", {{0, 1}, {0, 0}}, {{{0, 1}, {1, 0}}}},
             Case{"first pair null", {{0, nullVertex}, {0, 0}}, both},
             Case{"query vertex beyond the query", {{7, 0}}, both},
             Case{"molecule vertex beyond the molecule", {{0, 9}}, {}},
         }) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(searchPairs(*ethane, query, c.seed), c.expected);
    }
}

TEST(SubstructureSearcherTest, IgnoringHydrogensSkipsOnlyElementOne)
{
    // H - C - D, searched with a query of two atoms without constraints.
    Drawing d;
    const auto h = d.atom(corvane::Hydrogen), c = d.atom(6), deuterium = d.atom(corvane::Deuterium);
    d.bond(h, c);
    d.bond(c, deuterium);
    QueryBuilder q;
    q.atom(anyElement);
    q.atom(anyElement);
    q.bond(0, 1, anyBond);
    SubstructureSearcher searcher;
    EXPECT_EQ(searchPairs(searcher, *d.molecule, q.query).size(), 4U);
    searcher.setFlag(true);
    EXPECT_EQ(searchPairs(searcher, *d.molecule, q.query),
              (std::vector<Pairs>{{{0, 1}, {1, 2}}, {{0, 2}, {1, 1}}}));

    // Nested recursive searches receive the flag before the search starts.
    auto recursive = boost::make_shared<RecursiveAtomConstraint>(q.query);
    QueryBuilder outer;
    outer.atom(anyElement);
    corvane::graphVertex(*outer.query, 0)->addConstraint(recursive);
    searcher.search(*d.molecule, outer.query);
    EXPECT_TRUE(recursive->matchOption());
    searcher.setFlag(false);
    searcher.search(*d.molecule, outer.query);
    EXPECT_FALSE(recursive->matchOption());
}

TEST(SubstructureSearcherTest, OptionalAtomsArePlacedThenLeftOut)
{
    const auto ethane = chain(2);
    QueryBuilder q;
    q.atom();
    q.atom(6, true);
    q.bond(0, 1);
    SubstructureSearcher searcher;
    const auto matches = searcher.search(*ethane, q.query);
    EXPECT_EQ(searchPairs(*ethane, q.query), (std::vector<Pairs>{{{0, 0}, {1, 1}},
                                                                 {{0, 0}, {1, nullVertex}},
                                                                 {{0, 1}, {1, 0}},
                                                                 {{0, 1}, {1, nullVertex}}}));
    ASSERT_EQ(matches.size(), 4U);
    EXPECT_FALSE(matches[1]->atomPairs()[1].second);
    ASSERT_EQ(matches[1]->bondPairs().size(), 1U);
    EXPECT_FALSE(matches[1]->bondPairs()[0].second);
    EXPECT_EQ(matchedAtomsOf(*matches[1]).size(), 2U);
    const auto fragment = fragmentOfMatch(ethane, *matches[1]);
    EXPECT_EQ(fragment->atomCount(), 1U);
    EXPECT_EQ(fragment->bondCount(), 0U);

    // A part made only of optional atoms (vertex 0 apart) is never placed, so nothing matches.
    QueryBuilder lonely;
    lonely.atom();
    lonely.atom(6, true);
    EXPECT_TRUE(searchPairs(*ethane, lonely.query).empty());
    // The start atom of a section is placed even when it is optional.
    QueryBuilder optionalStart;
    optionalStart.atom(6, true);
    EXPECT_EQ(searchPairs(*ethane, optionalStart.query).size(), 2U);
}

TEST(SubstructureSearcherTest, QueryShapes)
{
    // Two unconnected query atoms never share a molecule atom.
    QueryBuilder apart;
    apart.atom();
    apart.atom();
    EXPECT_EQ(searchPairs(*chain(2), apart.query),
              (std::vector<Pairs>{{{0, 0}, {1, 1}}, {{0, 1}, {1, 0}}}));

    // A ring-closing query bond needs the molecule bond between the images.
    QueryBuilder triangle;
    triangle.atom();
    triangle.atom();
    triangle.atom();
    triangle.ring({0, 1, 2}, Bond::Single);
    EXPECT_TRUE(searchPairs(*chain(3), triangle.query).empty());
    EXPECT_EQ(searchPairs(*ring(3), triangle.query).size(), 6U);
    EXPECT_TRUE(searchPairs(*ring(3, Bond::Double), triangle.query).empty());

    // Element constraints select the images.
    Drawing d;
    const auto c = d.atom(6), n = d.atom(7), o = d.atom(8);
    d.bond(c, n);
    d.bond(n, o);
    QueryBuilder no;
    no.atom(8);
    no.atom(7);
    no.bond(0, 1);
    EXPECT_EQ(searchPairs(*d.molecule, no.query), (std::vector<Pairs>{{{0, 2}, {1, 1}}}));
}

TEST(SubstructureSearcherTest, BadInputGivesEmptyResults)
{
    const auto benzene = ring(6, Bond::Aromatic);
    EXPECT_TRUE(searchPairs(*benzene, QueryBuilder().query).empty());
    EXPECT_TRUE(searchPairs(*benzene, SubstructureSearcher::QueryPtr()).empty());
    EXPECT_TRUE(searchPairs(Molecule(), ethaneQuery().query).empty());
    // More query atoms than molecule atoms, even when some are optional.
    QueryBuilder large = benzeneQuery();
    large.atom(6, true);
    large.bond(0, 6);
    EXPECT_TRUE(searchPairs(*benzene, large.query).empty());

    // A 20-atom chain in a 500-atom chain: every start in both directions.
    QueryBuilder longChain;
    for (int i = 0; i < 20; ++i) {
        longChain.atom();
        if (i > 0)
            longChain.bond(static_cast<std::size_t>(i - 1), static_cast<std::size_t>(i));
    }
    EXPECT_EQ(searchPairs(*chain(500), longChain.query).size(), 2U * (500 - 20 + 1));

    // No limit on a symmetric molecule: a ring of 12 has 24 placements of a 12-ring query.
    QueryBuilder twelve;
    std::vector<std::size_t> atoms;
    for (int i = 0; i < 12; ++i)
        atoms.push_back(twelve.atom(anyElement));
    twelve.ring(atoms, anyBond);
    SubstructureSearcher unlimited;
    unlimited.setMaxMatches(0);
    EXPECT_EQ(searchPairs(unlimited, *ring(12), twelve.query).size(), 24U);
}

TEST(SubstructureSearcherTest, SearchesAreIndependent)
{
    SubstructureSearcher searcher;
    const auto benzene = ring(6, Bond::Aromatic);
    const auto first = searcher.search(*benzene, benzeneQuery().query);
    const auto second = searcher.search(*chain(2), ethaneQuery().query);
    EXPECT_EQ(first.size(), 12U);
    EXPECT_EQ(second.size(), 2U);
    EXPECT_EQ(searcher.matches().size(), 2U);
    // A copy carries the state and searches on its own.
    SubstructureSearcher copy = searcher;
    EXPECT_EQ(copy.matches().size(), 2U);
    EXPECT_EQ(copy.search(*benzene, benzeneQuery().query).size(), 12U);
    EXPECT_EQ(searcher.matches().size(), 2U);
}

namespace {

/// Every object of every match, by address: what two searches agree on when they found the same.
using MatchObjects = std::vector<std::vector<const void*>>;

MatchObjects objectsOf(const std::vector<SubstructureMatchPtr>& matches)
{
    MatchObjects all;
    for (const auto& match : matches) {
        std::vector<const void*> objects;
        for (const auto& [queryAtom, atom] : match->atomPairs()) {
            objects.push_back(queryAtom.get());
            objects.push_back(atom.get());
        }
        objects.push_back(nullptr); // between the atom and the bond pairs
        for (const auto& [queryBond, bond] : match->bondPairs()) {
            objects.push_back(queryBond.get());
            objects.push_back(bond.get());
        }
        all.push_back(std::move(objects));
    }
    return all;
}

} // namespace

// A searcher fills the matches of earlier searches that nobody holds any more again: every
// search gives what a new searcher gives, matches still held keep what they held, and a match
// left spare holds no atom or bond of the molecule it was found in.
TEST(SubstructureSearcherTest, ReusedMatchesEqualThoseOfANewSearcher)
{
    const QueryBuilder withOptional = optionalOxygenQuery();
    const QueryBuilder twoParts = twoPartQuery();
    const auto benzene = ring(6, Bond::Aromatic);
    const auto cyclohexane = ring(6);
    const auto propanol = propanolMolecule();
    struct Step
    {
        const char* name;
        MoleculePtr molecule;
        SubstructureSearcher::QueryPtr query;
        bool hold;
    };
    // Longer and shorter matches than the spare ones, other queries, optional atoms left out,
    // the same query in another molecule, and results held across later searches.
    const std::vector<Step> steps = {
        {"benzene ring in benzene", benzene, benzeneQuery().query, false},
        {"ethane in benzene", benzene, ethaneQuery().query, false},
        {"ethane in cyclohexane", cyclohexane, ethaneQuery().query, true},
        {"optional oxygen in propanol", propanol, withOptional.query, false},
        {"benzene ring in benzene again", benzene, benzeneQuery().query, true},
        {"two parts in propanol", propanol, twoParts.query, false},
        {"optional oxygen in cyclohexane", cyclohexane, withOptional.query, false},
        {"ethane in a chain", chain(5), ethaneQuery().query, false},
        {"optional oxygen in propanol again", propanol, withOptional.query, false},
    };
    SubstructureSearcher searcher;
    std::vector<std::pair<std::vector<SubstructureMatchPtr>, MatchObjects>> held;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        const auto matches = searcher.search(*step.molecule, step.query);
        SubstructureSearcher fresh;
        EXPECT_EQ(objectsOf(matches), objectsOf(fresh.search(*step.molecule, step.query)));
        EXPECT_EQ(objectsOf(searcher.matches()), objectsOf(matches));
        if (step.hold)
            held.emplace_back(matches, objectsOf(matches));
        // A copy of the searcher shares its spare matches; each fills only its own.
        SubstructureSearcher copy = searcher;
        EXPECT_EQ(objectsOf(copy.search(*propanol, withOptional.query)),
                  objectsOf(fresh.search(*propanol, withOptional.query)));
        EXPECT_EQ(objectsOf(searcher.matches()), objectsOf(matches));
    }
    for (const auto& [matches, objects] : held)
        EXPECT_EQ(objectsOf(matches), objects);

    // A molecule gone with its matches is not kept alive by the spare ones.
    auto gone = ring(6, Bond::Aromatic);
    const boost::weak_ptr<corvane::Atom> goneAtom = gone->atoms()[0];
    const boost::weak_ptr<Bond> goneBond = gone->bonds()[0];
    EXPECT_EQ(searcher.search(*gone, benzeneQuery().query).size(), 12U);
    gone.reset();
    EXPECT_EQ(searcher.search(*propanol, ethaneQuery().query).size(), 4U);
    EXPECT_TRUE(goneAtom.expired());
    EXPECT_TRUE(goneBond.expired());
}

namespace {

boost::shared_ptr<SubstructureSearchQuery> oneAtomQuery(const AtomConstraintPtr& constraint)
{
    auto queryAtom = boost::make_shared<QueryAtom>();
    queryAtom->addConstraint(constraint);
    auto query = boost::make_shared<SubstructureSearchQuery>();
    query->addAtom(queryAtom);
    return query;
}

AtomConstraintPtr elementConstraint(int element)
{
    return boost::make_shared<ElementTypeConstraint>(
        std::vector<ElementType>{static_cast<ElementType>(element)});
}

} // namespace

// The plain search keeps what it reads from the molecule for later searches; every change of
// the molecule, its atoms, bonds or rings must show in the next search.
TEST(SubstructureSearcherTest, SearchesSeeEveryChangeOfTheMolecule)
{
    struct Case
    {
        std::string name;
        std::function<MoleculePtr()> make;
        AtomConstraintPtr constraint;
        std::function<void(Molecule&)> change;
        std::size_t before;
        std::size_t after;
    };
    const auto withHydrogen = [] {
        auto molecule = chain(2);
        molecule->addHydrogenTo(0);
        return molecule;
    };
    const auto chainOutOfRing = [] {
        auto molecule = chain(3);
        for (const auto& bond : molecule->bonds())
            bond->setInRing(false);
        return molecule;
    };
    const std::vector<Case> cases = {
        {"element", [] { return chain(3); }, elementConstraint(8),
         [](Molecule& m) { m.atoms()[1]->setElementType(ElementType(8)); }, 0, 1},
        {"isotope", [] { return chain(3, 1); }, elementConstraint(1002),
         [](Molecule& m) { m.atoms()[2]->setIsotope(corvane::Isotope(ElementType(1), 2)); }, 0, 1},
        {"charge", [] { return chain(3); },
         boost::make_shared<FormalChargeConstraint>(makeEqualTo(1)),
         [](Molecule& m) { m.atoms()[0]->setFormalCharge(1); }, 0, 1},
        {"atom assigned", [] { return chain(3); }, elementConstraint(7),
         [](Molecule& m) { *m.atoms()[2] = corvane::Atom(ElementType(7)); }, 0, 1},
        {"atom replaced in the graph", [] { return chain(3); }, elementConstraint(7),
         [](Molecule& m) { m.graph()[1] = boost::make_shared<corvane::Atom>(ElementType(7)); }, 0,
         1},
        {"atom removed and another added", [] { return chain(3); }, elementConstraint(7),
         [](Molecule& m) {
             m.removeAtomAt(2);
             const auto added = m.addAtom(boost::make_shared<corvane::Atom>(ElementType(7)));
             m.addBondOfType(1, added, Bond::Single);
         },
         0, 1},
        {"hydrogen added", [] { return chain(2); },
         boost::make_shared<HydrogenCountConstraint>(makeEqualTo(1)),
         [](Molecule& m) { m.addHydrogenTo(1); }, 0, 1},
        {"hydrogen removed", withHydrogen,
         boost::make_shared<HydrogenCountConstraint>(makeEqualTo(1)),
         [](Molecule& m) { m.removeHydrogenAt(0); }, 1, 0},
        {"bond type", [] { return chain(3); }, boost::make_shared<AtomAromaticityConstraint>(0),
         [](Molecule& m) { m.bonds()[0]->setType(Bond::Aromatic); }, 0, 2},
        {"bond wedge", withHydrogen,
         [] {
             auto count = boost::make_shared<BondCountConstraint>(makeEqualTo(2));
             count->setCountMode(1);
             return count;
         }(),
         [](Molecule& m) { m.bonds()[1]->setWedge(Bond::SolidNarrowAtSource); }, 1, 0},
        {"bond in ring", chainOutOfRing,
         [] {
             auto count = boost::make_shared<BondCountConstraint>(makeGreaterThanOrEqualTo(1));
             count->setRingBondsOnly(1);
             return count;
         }(),
         [](Molecule& m) { m.bonds()[0]->setInRing(true); }, 0, 2},
        {"rings perceived", [] { return ring(5); },
         boost::make_shared<RingCountConstraint>(makeGreaterThan(0)),
         [](Molecule& m) { corvane::perceiveRings(m, true); }, 0, 5},
        {"rings dropped",
         [] {
             auto molecule = ring(5);
             corvane::perceiveRings(*molecule, true);
             return molecule;
         },
         boost::make_shared<RingCountConstraint>(makeGreaterThan(0)),
         [](Molecule& m) { m.setRingMembership(corvane::RingMembership()); }, 5, 0},
    };
    SubstructureSearcher searcher;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const MoleculePtr molecule = c.make();
        const auto query = oneAtomQuery(c.constraint);
        EXPECT_EQ(searcher.search(*molecule, query).size(), c.before);
        EXPECT_EQ(searcher.search(*molecule, query).size(), c.before);
        c.change(*molecule);
        EXPECT_EQ(searcher.search(*molecule, query).size(), c.after);
        EXPECT_EQ(searcher.search(*molecule, MoleculeInvariants(*molecule), query).size(), c.after);
    }
}

// The same for the bond values that query bonds test: a query of two atoms joined by a bond
// with one constraint, searched in a three-atom chain.
TEST(SubstructureSearcherTest, SearchesSeeEveryChangeOfABond)
{
    struct Case
    {
        std::string name;
        BondConstraintPtr constraint;
        std::function<void(Molecule&)> change;
        std::size_t before;
        std::size_t after;
    };
    const auto first = [](Molecule& m) {
        return m.bonds()[0];
    };
    const std::vector<Case> cases = {
        {"type", boost::make_shared<BondTypeConstraint>(Bond::Double),
         [&](Molecule& m) { first(m)->setType(Bond::Double); }, 0, 2},
        {"in ring", boost::make_shared<BondCyclicityConstraint>(0),
         [&](Molecule& m) { first(m)->setInRing(true); }, 0, 2},
        {"wedge", boost::make_shared<BondWedgeTypeConstraint>(Bond::SolidNarrowAtTarget),
         [&](Molecule& m) { first(m)->setWedge(Bond::SolidNarrowAtTarget); }, 0, 2},
        {"E/Z", boost::make_shared<BondStereoCIPConstraint>(corvane::StereoE, 0x200),
         [&](Molecule& m) { first(m)->setDoubleBondStereo(corvane::StereoE); }, 0, 2},
        {"bond replaced in the graph", boost::make_shared<BondTypeConstraint>(Bond::Double),
         [](Molecule& m) {
             const auto [edge, found] = corvane::findEdge(m, 0, 1);
             ASSERT_TRUE(found);
             m.graph()[edge] = boost::make_shared<Bond>(Bond::Double);
         },
         0, 2},
    };
    SubstructureSearcher searcher;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const MoleculePtr molecule = chain(3);
        for (const auto& bond : molecule->bonds())
            bond->setInRing(false);
        QueryBuilder q;
        q.atom(anyElement);
        q.atom(anyElement);
        auto queryBond = boost::make_shared<QueryBond>();
        queryBond->addConstraintWithOperator(chemistry::HighPrecedenceAnd, c.constraint);
        q.query->addBond(0, 1, queryBond);
        EXPECT_EQ(searcher.search(*molecule, q.query).size(), c.before);
        EXPECT_EQ(searcher.search(*molecule, q.query).size(), c.before);
        c.change(*molecule);
        EXPECT_EQ(searcher.search(*molecule, q.query).size(), c.after);
        EXPECT_EQ(searcher.search(*molecule, MoleculeInvariants(*molecule), q.query).size(),
                  c.after);
    }
}

// A second edge between two atoms stands for the first in every test, as findEdge gives it:
// the search in invariants reports what the search in the atom and bond objects reports.
TEST(SubstructureSearcherTest, ParallelEdgesMatchAsTheirFirstEdge)
{
    const MoleculePtr molecule = chain(3);
    molecule->addBondOfType(1, 0, Bond::Double);
    molecule->addBondOfType(1, 2, Bond::Triple);
    // Invariants of another vertex count are not used: the search reads the objects.
    const MoleculeInvariants unused{Molecule()};
    for (const int type : {int(Bond::Single), int(Bond::Double), int(Bond::Triple)}) {
        SCOPED_TRACE(type);
        QueryBuilder q;
        q.atom();
        q.atom();
        q.atom();
        q.bond(0, 1, type);
        q.bond(1, 2);
        SubstructureSearcher objects;
        SubstructureSearcher kept;
        const auto expected = objects.search(*molecule, unused, q.query);
        const auto found = kept.search(*molecule, q.query);
        ASSERT_EQ(found.size(), expected.size());
        // Each end of the chain reaches its neighbour along two edges, and that one its other
        // neighbour along two.
        EXPECT_EQ(found.size(), type == Bond::Single ? 8u : 0u);
        for (std::size_t m = 0; m < found.size(); ++m) {
            EXPECT_EQ(found[m]->atomPairs(), expected[m]->atomPairs()) << "match " << m;
            EXPECT_EQ(found[m]->bondPairs(), expected[m]->bondPairs()) << "match " << m;
        }
    }
}

TEST(SubstructureSearcherTest, KeptInvariantsServeSearchesUntilAChange)
{
    const auto molecule = chain(3);
    const auto first = MoleculeInvariants::of(*molecule);
    EXPECT_EQ(MoleculeInvariants::of(*molecule), first);
    SubstructureSearcher searcher;
    searcher.search(*molecule, oneAtomQuery(elementConstraint(6)));
    EXPECT_EQ(MoleculeInvariants::of(*molecule), first);
    // A copy shares the atoms but not the graph, whose edges the invariants name.
    const Molecule copy = *molecule;
    EXPECT_NE(MoleculeInvariants::of(copy), first);
    molecule->atoms()[0]->setFormalCharge(-1);
    EXPECT_EQ(MoleculeInvariants::of(*molecule)->formalCharge(0), -1);
}

namespace {

/// Atom and bond vertex pairs of each match, checked to be the molecule's own objects.
std::vector<std::pair<Pairs, Pairs>> ownMatches(const std::vector<SubstructureMatchPtr>& matches,
                                                const Molecule& molecule)
{
    std::vector<std::pair<Pairs, Pairs>> all;
    for (const auto& match : matches) {
        Pairs atoms;
        for (const auto& pair : match->atomPairs()) {
            const auto [vertex, found] = molecule.indexOfAtom(pair.second);
            EXPECT_TRUE(found) << "an atom that is not the molecule's";
            atoms.emplace_back(atoms.size(), vertex);
        }
        Pairs bonds;
        for (const auto& pair : match->bondPairs()) {
            const auto [edge, found] = molecule.edgeOfBond(pair.second);
            EXPECT_TRUE(found) << "a bond that is not the molecule's";
            bonds.emplace_back(boost::source(edge, molecule.graph()),
                               boost::target(edge, molecule.graph()));
        }
        all.emplace_back(std::move(atoms), std::move(bonds));
    }
    return all;
}

/// CC=CC.
MoleculePtr butene()
{
    Drawing d;
    const AtomPtr a = d.atom(6), b = d.atom(6), c = d.atom(6), e = d.atom(6);
    d.bond(a, b);
    d.bond(b, c, Bond::Double);
    d.bond(c, e);
    return d.molecule;
}

} // namespace

// A copied or assigned molecule starts without the original's kept invariants, which name the
// original's edges: searched after the original is destroyed or changed, its matches hold its
// own atoms and bonds, as a search in invariants made fresh from it does.
TEST(SubstructureSearcherTest, CopiesAndAssignedMoleculesMatchTheirOwnBonds)
{
    const std::vector<std::pair<std::string, std::function<MoleculePtr(const Molecule&)>>> copies =
        {
            {"copy constructor",
             [](const Molecule& m) {
                 return MoleculePtr(new Molecule(m));
             }},
            {"make_shared",
             [](const Molecule& m) {
                 return boost::make_shared<Molecule>(m);
             }},
            {"assignment",
             [](const Molecule& m) {
                 // The target keeps invariants of its own before it is assigned to.
                 auto target = chain(5);
                 SubstructureSearcher().search(*target, ethaneQuery().query);
                 *target = m;
                 return target;
             }},
        };
    const std::vector<std::pair<std::string, std::function<void(MoleculePtr&)>>> changes = {
        {"original destroyed",
         [](MoleculePtr& m) {
             m.reset();
         }},
        {"original's double bond replaced",
         [](MoleculePtr& m) {
             const auto [edge, found] = corvane::findEdge(*m, 1, 2);
             ASSERT_TRUE(found);
             m->graph()[edge] = boost::make_shared<Bond>(Bond::Double);
         }},
        {"original's first atom removed",
         [](MoleculePtr& m) {
             m->removeAtomAt(0);
         }},
    };
    QueryBuilder q;
    q.atom();
    q.atom();
    q.bond(0, 1, Bond::Double);
    for (const auto& [copyName, copyOf] : copies) {
        for (const auto& [changeName, change] : changes) {
            SCOPED_TRACE(copyName + ", " + changeName);
            MoleculePtr original = butene();
            SubstructureSearcher searcher;
            ASSERT_EQ(searcher.search(*original, q.query).size(), 2u);
            const MoleculePtr copy = copyOf(*original);
            change(original);
            const auto kept = ownMatches(searcher.search(*copy, q.query), *copy);
            const auto fresh =
                ownMatches(searcher.search(*copy, MoleculeInvariants(*copy), q.query), *copy);
            EXPECT_EQ(kept.size(), 2u);
            EXPECT_EQ(kept, fresh);
            EXPECT_EQ(ownMatches(searcher.search(*copy, q.query), *copy), fresh);
        }
    }
}

// Matches found in kept invariants take their atoms and bonds when first read: whenever that is,
// they hold what a search reading the molecule's objects found, also after the molecule's atoms
// and bonds were replaced, after the searcher searched again, after the molecule is gone, in
// copies, and read from several threads at once.
TEST(SubstructureSearcherTest, MatchesReadLaterHoldWhatTheMoleculeHeldWhenFound)
{
    const QueryBuilder withOptional = optionalOxygenQuery();
    const QueryBuilder twoParts = twoPartQuery();
    QueryBuilder doubleBond;
    doubleBond.atom();
    doubleBond.atom();
    doubleBond.bond(0, 1, Bond::Double);
    const auto propanol = propanolMolecule;
    const auto parallelEdges = [] {
        auto molecule = chain(3);
        molecule->addBondOfType(1, 0, Bond::Double);
        molecule->addBondOfType(2, 1, Bond::Triple);
        return molecule;
    };
    struct Case
    {
        const char* name;
        std::function<MoleculePtr()> make;
        SubstructureSearcher::QueryPtr query;
    };
    const std::vector<Case> cases = {
        {"ring closures", [] { return ring(6, Bond::Aromatic); }, benzeneQuery().query},
        {"optional oxygen placed and left out", propanol, withOptional.query},
        {"two parts", propanol, twoParts.query},
        {"parallel edges", parallelEdges, ethaneQuery().query},
        {"double bond", butene, doubleBond.query},
    };
    const MoleculeInvariants stale{Molecule()};
    const auto replaceObjects = [](Molecule& m) {
        auto& graph = m.graph();
        for (std::size_t v = 0; v < corvane::vertexCount(m); ++v)
            graph[v] = boost::make_shared<corvane::Atom>(*graph[v]);
        for (const auto& edge : boost::make_iterator_range(boost::edges(graph)))
            graph[edge] = boost::make_shared<Bond>(*graph[edge]);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MoleculePtr molecule = c.make();
        // Invariants that do not describe the molecule: this search reads its objects.
        auto read = SubstructureSearcher().search(*molecule, stale, c.query);
        const MatchObjects expected = objectsOf(read);
        ASSERT_FALSE(expected.empty());
        const boost::weak_ptr<corvane::Atom> firstAtom = read.front()->atomPairs().front().second;

        auto searcher = std::make_unique<SubstructureSearcher>();
        auto found = searcher->search(*molecule, c.query);
        auto copied = boost::make_shared<SubstructureMatch>(*found.front());
        auto assigned = boost::make_shared<SubstructureMatch>();
        assigned->addAtomPair(nullptr, nullptr);
        *assigned = *found.back();
        auto held = searcher->search(*molecule, c.query);
        replaceObjects(*molecule);
        EXPECT_EQ(searcher->search(*molecule, ethaneQuery().query).size(),
                  SubstructureSearcher().search(*molecule, stale, ethaneQuery().query).size());
        EXPECT_EQ(objectsOf(found), expected);
        EXPECT_EQ(objectsOf({copied}), MatchObjects{expected.front()});
        EXPECT_EQ(objectsOf({assigned}), MatchObjects{expected.back()});

        // Unread matches keep the atoms they name alive when the molecule is gone.
        molecule.reset();
        EXPECT_FALSE(firstAtom.expired());
        std::vector<std::thread> readers;
        std::atomic<int> waiting{4};
        std::vector<MatchObjects> inThread(4);
        for (int t = 0; t < 4; ++t) {
            readers.emplace_back([&, t] {
                --waiting;
                while (waiting.load() > 0)
                    std::this_thread::yield();
                inThread[t] = objectsOf(held);
            });
        }
        for (auto& reader : readers)
            reader.join();
        for (int t = 0; t < 4; ++t)
            EXPECT_EQ(inThread[t], expected) << "thread " << t;
        EXPECT_FALSE(firstAtom.expired());
        for (auto* matches : {&read, &found, &held})
            matches->clear();
        copied.reset();
        assigned.reset();
        searcher.reset();
        EXPECT_TRUE(firstAtom.expired());
    }
}

// The nested searches of a recursive constraint keep what they made of its query for the rest of
// the search that tests it, and only that long: a change of that query, or of the hydrogen
// setting, between two searches shows in the second, as in a search with a new constraint.
TEST(SubstructureSearcherTest, NestedSearchesSeeChangesOfTheirQueryBetweenSearches)
{
    // Propanol, a lone carbon and its hydrogen.
    const auto molecule = [] {
        Drawing d;
        const AtomPtr a = d.atom(6), b = d.atom(6), c = d.atom(6), o = d.atom(8);
        d.bond(a, b);
        d.bond(b, c);
        d.bond(c, o);
        d.atom(6);
        d.molecule->addHydrogenTo(4);
        return d.molecule;
    }();
    struct Case
    {
        const char* name;
        bool ignoreHydrogens;
        std::function<void(SubstructureSearchQuery& inner, SubstructureSearcher& outer)> change;
        std::size_t before;
        std::size_t after;
    };
    const std::vector<Case> cases = {
        {"an inner atom narrowed", false,
         [](SubstructureSearchQuery& inner, SubstructureSearcher&) {
             corvane::graphVertex(inner, 1)->addConstraint(elementConstraint(8));
         },
         4, 1},
        {"an inner atom made optional", true,
         [](SubstructureSearchQuery& inner, SubstructureSearcher&) {
             corvane::graphVertex(inner, 1)->setOptional(true);
         },
         3, 4},
        {"inner atoms added", false,
         [](SubstructureSearchQuery& inner, SubstructureSearcher&) {
             const auto second = inner.addAtom(boost::make_shared<QueryAtom>());
             const auto third = inner.addAtom(boost::make_shared<QueryAtom>());
             inner.addBond(1, second, boost::make_shared<QueryBond>());
             inner.addBond(second, third, boost::make_shared<QueryBond>());
         },
         4, 1},
        {"hydrogens ignored", false,
         [](SubstructureSearchQuery&, SubstructureSearcher& outer) { outer.setFlag(true); }, 4, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // [$(C-*)]: a carbon with a neighbour.
        QueryBuilder inner;
        inner.atom();
        inner.atom(anyElement);
        inner.bond(0, 1, anyBond);
        const auto outerQuery = [&] {
            return oneAtomQuery(boost::make_shared<RecursiveAtomConstraint>(inner.query));
        };
        const auto query = outerQuery();
        SubstructureSearcher searcher;
        searcher.setFlag(c.ignoreHydrogens);
        EXPECT_EQ(searcher.search(*molecule, query).size(), c.before);
        EXPECT_EQ(searcher.search(*molecule, query).size(), c.before);
        c.change(*inner.query, searcher);
        SubstructureSearcher fresh;
        fresh.setFlag(searcher.ignoresHydrogens());
        const auto expected = searchPairs(fresh, *molecule, outerQuery());
        EXPECT_EQ(expected.size(), c.after);
        EXPECT_EQ(searchPairs(searcher, *molecule, query), expected);
        // The constraint tested on its own, outside any search.
        const auto& constraint = query->graph()[0]->constraints().front();
        std::size_t holding = 0;
        for (std::size_t v = 0; v < corvane::vertexCount(*molecule); ++v)
            holding += constraint->matches(v, *molecule) ? 1 : 0;
        EXPECT_EQ(holding, searchPairs(fresh, *molecule, outerQuery()).size());
    }
}

// Invariants handed out live while held, and another molecule's change leaves them kept.
TEST(SubstructureSearcherTest, HeldInvariantsOutliveAnotherMoleculesChange)
{
    const auto molecule = chain(3);
    const auto query = ethaneQuery().query;
    const auto held = MoleculeInvariants::of(*molecule);
    const auto other = chain(2);
    other->atoms()[0]->setFormalCharge(1);
    SubstructureSearcher searcher;
    const auto fresh =
        ownMatches(searcher.search(*molecule, MoleculeInvariants(*molecule), query), *molecule);
    EXPECT_EQ(fresh.size(), 4u);
    EXPECT_EQ(ownMatches(searcher.search(*molecule, query), *molecule), fresh);
    EXPECT_EQ(MoleculeInvariants::of(*molecule), held);
    EXPECT_EQ(ownMatches(searcher.search(*molecule, *held, query), *molecule), fresh);
    EXPECT_EQ(held->degree(1), 2u);
}

// Two threads search one molecule, each with its own searcher and queries, while this thread
// edits another molecule, so that the kept invariants go stale and are made again and again:
// every search gives the matches of a search on its own.
TEST(SubstructureSearcherTest, TwoThreadsSearchOneMolecule)
{
    const MoleculePtr molecule = ring(6);
    const auto queries = [] {
        QueryBuilder hexagon;
        hexagon.ring({hexagon.atom(), hexagon.atom(), hexagon.atom(), hexagon.atom(),
                      hexagon.atom(), hexagon.atom()},
                     Bond::Single);
        return std::vector<SubstructureSearcher::QueryPtr>{
            ethaneQuery().query, hexagon.query,
            oneAtomQuery(boost::make_shared<RecursiveAtomConstraint>(ethaneQuery().query)),
            oneAtomQuery(elementConstraint(6))};
    };
    std::vector<std::vector<std::pair<Pairs, Pairs>>> expected;
    for (const auto& query : queries()) {
        expected.push_back(ownMatches(
            SubstructureSearcher().search(*molecule, MoleculeInvariants(*molecule), query),
            *molecule));
    }
    std::atomic<int> running{2};
    const auto search = [&](int& wrong) {
        SubstructureSearcher searcher;
        const auto own = queries();
        for (int round = 0; round < 200; ++round) {
            for (std::size_t i = 0; i < own.size(); ++i) {
                if (ownMatches(searcher.search(*molecule, own[i]), *molecule) != expected[i])
                    ++wrong;
            }
        }
        --running;
    };
    int wrongFirst = 0;
    int wrongSecond = 0;
    std::thread first(search, std::ref(wrongFirst));
    std::thread second(search, std::ref(wrongSecond));
    const auto other = chain(2);
    for (int charge = 0; running > 0; charge = 1 - charge)
        other->atoms()[0]->setFormalCharge(charge);
    first.join();
    second.join();
    EXPECT_EQ(wrongFirst, 0);
    EXPECT_EQ(wrongSecond, 0);
}

namespace {

/// Centre 0 with ligands 1..4 (N, O, S, F), stored as parity 1 for (F; N, O, S).
MoleculePtr stereoCentre()
{
    Drawing d;
    const auto centre = d.atom(6, 0, 0);
    std::vector<AtomPtr> ligands{d.atom(7, 0, 1), d.atom(8, 1, 0), d.atom(16, 0, -1),
                                 d.atom(9, -1, 0)};
    for (const auto& ligand : ligands)
        d.bond(centre, ligand);
    d.molecule->addTetrahedralCentre(centre, ligands[0], ligands[1], ligands[2], 1);
    return d.molecule;
}

/// The matches of the query without its substructure constraints that pass all of them.
std::vector<Pairs> filteredPairs(const Molecule& molecule, const QueryBuilder& withConstraints)
{
    const auto& plain = withConstraints.query;
    auto bare = boost::make_shared<SubstructureSearchQuery>();
    for (const std::size_t v : corvane::vertexRange(*plain))
        bare->addAtom(corvane::graphVertex(*plain, v));
    for (const auto& edge : corvane::edgeRange(*plain))
        bare->addBond(boost::source(edge, plain->graph()), boost::target(edge, plain->graph()),
                      corvane::graphEdge(*plain, edge));
    std::vector<Pairs> kept;
    for (const Pairs& pairs : searchPairs(molecule, bare)) {
        const AtomMapping mapping(pairs.begin(), pairs.end());
        bool holds = true;
        for (const auto& constraint : withConstraints.query->substructureConstraints())
            holds = holds && constraint->matches(mapping, molecule);
        if (holds)
            kept.push_back(pairs);
    }
    return kept;
}

} // namespace

TEST(SubstructureSearcherTest, SubstructureConstraintsHoldOnEveryMatch)
{
    const auto molecule = stereoCentre();
    QueryBuilder q;
    q.atom(6);
    for (int i = 0; i < 3; ++i) {
        q.atom(anyElement);
        q.bond(0, static_cast<std::size_t>(i + 1), anyBond);
    }
    q.query->addSubstructureConstraint(
        boost::make_shared<TetrahedralStereoConstraint>(0, 1, 2, 3, 1));
    const auto found = searchPairs(*molecule, q.query);
    EXPECT_EQ(found.size(), 12U) << "half of the 24 placements of three ligands";
    EXPECT_EQ(found, filteredPairs(*molecule, q));

    // Constraints joined by OR must still all hold: adding the mirror image leaves none.
    q.query->addSubstructureConstraintWithOperator(
        chemistry::AndOrOperatorType(2),
        boost::make_shared<TetrahedralStereoConstraint>(0, 1, 2, 3, 2));
    EXPECT_TRUE(searchPairs(*molecule, q.query).empty());

    // A linker is tested on the complete mapping: its path may not pass the image of atom 2,
    // which is placed after both ends.
    QueryBuilder linked;
    linked.atom();
    linked.atom();
    linked.atom(anyElement);
    linked.query->addSubstructureConstraint(
        boost::make_shared<LinkerConstraint>(0, 1, Conditions::makeEqualTo(2)));
    const auto hexane = ring(6);
    EXPECT_EQ(searchPairs(*hexane, linked.query), filteredPairs(*hexane, linked));
    // 6 placements of the ends two bonds apart each way, times 4 places for atom 2, less the
    // one place between the ends (then the way round is 4 bonds).
    EXPECT_EQ(searchPairs(*hexane, linked.query).size(), 12U * 3U);
}

TEST(VariableRingQueryTest, BuildsAChainWithALinker)
{
    const auto query = makeVariableRingWithLinkerQuery(5, 7);
    ASSERT_TRUE(query);
    EXPECT_EQ(query->name(), "VariableRingWithLinker");
    EXPECT_EQ(corvane::vertexCount(*query), 5U);
    EXPECT_EQ(corvane::edgeCount(*query), 4U);
    const auto linkers = findSubstructureConstraints<LinkerConstraint>(*query);
    ASSERT_EQ(linkers.size(), 1U);
    EXPECT_EQ(linkers[0]->atomIds(), (std::vector<QueryAtomId>{0, 4}));
    const auto range =
        boost::dynamic_pointer_cast<Conditions::InclusiveRange<int>>(linkers[0]->condition());
    ASSERT_TRUE(range);
    EXPECT_EQ(range->lower(), 1);
    EXPECT_EQ(range->upper(), 3);
    EXPECT_FALSE(makeVariableRingWithLinkerQuery(2, 2));
    EXPECT_FALSE(makeVariableRingWithLinkerQuery(1, 5));
    EXPECT_FALSE(makeVariableRingWithLinkerQuery(6, 5));

    // Rings of 5 to 7 carbons match; 4 and 8 do not, nor does an open chain.
    for (int size = 4; size <= 8; ++size) {
        SCOPED_TRACE(size);
        SubstructureSearcher searcher;
        searcher.setMaxMatches(1);
        EXPECT_EQ(searcher.search(*ring(size), query).size(), size >= 5 && size <= 7 ? 1U : 0U);
    }
    EXPECT_TRUE(SubstructureSearcher().search(*chain(7), query).empty());
}

namespace {

/// Each section as (start, [(source, target)...]).
std::vector<std::pair<std::size_t, Pairs>> sectionsOf(const SubstructureSearchQuery& query)
{
    std::vector<std::pair<std::size_t, Pairs>> out;
    for (const auto& section : findContiguousSections(query)) {
        Pairs edges;
        for (const auto& edge : section->edges())
            edges.emplace_back(boost::source(edge, query.graph()),
                               boost::target(edge, query.graph()));
        out.emplace_back(section->startAtom(), edges);
    }
    return out;
}

} // namespace

TEST(ContiguousSectionTest, SectionsFollowTheSpecifiedOrder)
{
    using Sections = std::vector<std::pair<std::size_t, Pairs>>;
    EXPECT_TRUE(sectionsOf(SubstructureSearchQuery()).empty());

    // A ring: the closing bond 5-0 is taken as soon as both ends are visited.
    EXPECT_EQ(sectionsOf(*benzeneQuery().query),
              (Sections{{0, {{0, 1}, {5, 0}, {4, 5}, {3, 4}, {2, 3}, {1, 2}}}}));

    // Two parts and an isolated atom: each part starts at its lowest vertex.
    QueryBuilder parts;
    for (int i = 0; i < 5; ++i)
        parts.atom();
    parts.bond(3, 4);
    parts.bond(0, 2);
    EXPECT_EQ(sectionsOf(*parts.query), (Sections{{0, {{0, 2}}}, {1, {}}, {3, {{3, 4}}}}));

    // A bond to an optional atom with one bond moves to the end; one with two bonds stays.
    QueryBuilder optional;
    optional.atom();
    optional.atom(6, true);
    optional.atom();
    optional.atom(6, true);
    optional.bond(0, 1);
    optional.bond(0, 2);
    optional.bond(2, 3);
    optional.bond(3, 0);
    EXPECT_EQ(sectionsOf(*optional.query), (Sections{{0, {{3, 0}, {2, 3}, {0, 2}, {0, 1}}}}));

    // A part made only of optional atoms gets no section, unless it holds vertex 0.
    QueryBuilder optionalPart;
    optionalPart.atom(6, true);
    optionalPart.atom(6, true);
    optionalPart.atom(6, true);
    optionalPart.bond(1, 2);
    EXPECT_EQ(sectionsOf(*optionalPart.query), (Sections{{0, {}}}));

    // The query caches its sections until an atom or bond is added.
    QueryBuilder cached = ethaneQuery();
    const auto before = cached.query->contiguousSections();
    EXPECT_EQ(cached.query->contiguousSections().front().get(), before.front().get());
    cached.atom();
    EXPECT_EQ(cached.query->contiguousSections().size(), 2U);
}
