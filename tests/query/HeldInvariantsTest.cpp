// Invariants that a caller holds and hands to the search are used only while they describe the
// molecule as it is: after any change the search answers as a search in fresh invariants does.

#include "../ArchiveText.h"
#include "../chemistry/DrawingBuilder.h"

#include "query/MoleculeInvariants.h"
#include "query/QueryAtom.h"
#include "query/QueryBond.h"
#include "query/SubstructureSearchQuery.h"
#include "query/SubstructureSearcher.h"

#include <boost/archive/text_iarchive.hpp>
#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

using corvane::Bond;
using corvane::ElementType;
using corvane::Molecule;
using corvane::MoleculePtr;
using corvane::testing::Drawing;

namespace {

/// Four carbons in a chain with the given bond types.
MoleculePtr fourCarbons(int first, int second, int third)
{
    Drawing d;
    const auto a = d.atom(6), b = d.atom(6), c = d.atom(6), e = d.atom(6);
    d.bond(a, b, first);
    d.bond(b, c, second);
    d.bond(c, e, third);
    return d.molecule;
}

/// Two carbons joined by a double bond.
SubstructureSearcher::QueryPtr doubleBondQuery()
{
    auto query = boost::make_shared<SubstructureSearchQuery>();
    query->addAtom(boost::make_shared<QueryAtom>(ElementType(6)));
    query->addAtom(boost::make_shared<QueryAtom>(ElementType(6)));
    query->addBond(0, 1, boost::make_shared<QueryBond>(Bond::Double));
    return query;
}

/// Each match as the molecule's own vertex and edge-list positions of its atoms and bonds; a
/// pair that is not the molecule's own fails the test.
using MatchPlaces = std::vector<std::pair<std::vector<std::size_t>, std::vector<std::size_t>>>;

MatchPlaces places(const std::vector<SubstructureMatchPtr>& matches, const Molecule& molecule)
{
    const auto bonds = molecule.bonds();
    MatchPlaces all;
    for (const auto& match : matches) {
        std::vector<std::size_t> atoms;
        for (const auto& pair : match->atomPairs()) {
            const auto [vertex, found] = molecule.indexOfAtom(pair.second);
            EXPECT_TRUE(found) << "an atom that is not the molecule's";
            atoms.push_back(vertex);
        }
        std::vector<std::size_t> edges;
        for (const auto& pair : match->bondPairs()) {
            const auto at = std::find(bonds.begin(), bonds.end(), pair.second);
            EXPECT_NE(at, bonds.end()) << "a bond that is not the molecule's";
            edges.push_back(static_cast<std::size_t>(at - bonds.begin()));
        }
        all.emplace_back(std::move(atoms), std::move(edges));
    }
    return all;
}

} // namespace

// The invariants are held from before the change; the molecule keeps its vertex count through
// every change, so nothing but the invariants' own stamp tells them stale. The sanitizer tree
// catches a search that reads the edges of a graph that is gone.
TEST(HeldInvariantsTest, AreUsedOnlyWhileTheyDescribeTheMolecule)
{
    // Made before the invariants are held, so that only the molecule's own change is left.
    const MoleculePtr butadiene = fourCarbons(Bond::Double, Bond::Single, Bond::Double);
    const std::string archived =
        varnextest::saveText(*fourCarbons(Bond::Single, Bond::Single, Bond::Double));
    struct Case
    {
        const char* name;
        std::function<void(Molecule&)> change;
        std::size_t matchesAfter;
    };
    const std::vector<Case> cases = {
        {"nothing changed", [](Molecule&) {}, 2},
        {"another molecule of four atoms assigned", [&](Molecule& m) { m = *butadiene; }, 4},
        {"an archive read into it",
         [&](Molecule& m) {
             std::istringstream text(archived);
             boost::archive::text_iarchive archive(text);
             archive >> m;
         },
         2},
        {"a bond type set", [](Molecule& m) { m.bonds()[1]->setType(Bond::Single); }, 0},
        {"another bond type set", [](Molecule& m) { m.bonds()[0]->setType(Bond::Double); }, 4},
        {"an atom's element set", [](Molecule& m) { m.atoms()[1]->setElementType(ElementType(7)); },
         0},
        {"an atom removed and another added",
         [](Molecule& m) {
             m.removeAtomAt(0);
             m.addAtom(boost::make_shared<corvane::Atom>(ElementType(6)));
             m.addBondOfType(0, 3, Bond::Double);
         },
         4},
        {"a bond replaced through the graph",
         [](Molecule& m) {
             const auto [edge, found] = corvane::findEdge(m, 1, 2);
             ASSERT_TRUE(found);
             m.graph()[edge] = boost::make_shared<Bond>(Bond::Double);
         },
         2},
    };
    const auto query = doubleBondQuery();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const MoleculePtr molecule = fourCarbons(Bond::Single, Bond::Double, Bond::Single);
        SubstructureSearcher searcher;
        const std::uint64_t revision = corvane::modelRevision();
        // Held as kept with the molecule, and as made by the caller.
        const auto held = MoleculeInvariants::of(*molecule);
        const MoleculeInvariants made(*molecule);
        ASSERT_TRUE(held->describes(*molecule));
        ASSERT_TRUE(made.describes(*molecule));
        ASSERT_EQ(places(searcher.search(*molecule, *held, query), *molecule).size(), 2u);

        c.change(*molecule);
        ASSERT_EQ(molecule->atomCount(), 4u);
        const bool unchanged = std::string(c.name) == "nothing changed";
        EXPECT_EQ(held->describes(*molecule), unchanged);
        EXPECT_EQ(made.describes(*molecule), unchanged);
        if (c.name == std::string("another molecule of four atoms assigned")) {
            EXPECT_EQ(corvane::modelRevision(), revision) << "only the stamp tells the change";
        }

        const auto fresh =
            places(searcher.search(*molecule, MoleculeInvariants(*molecule), query), *molecule);
        EXPECT_EQ(fresh.size(), c.matchesAfter);
        EXPECT_EQ(places(searcher.search(*molecule, *held, query), *molecule), fresh);
        EXPECT_EQ(places(searcher.search(*molecule, made, query), *molecule), fresh);
        EXPECT_EQ(places(searcher.search(*molecule, query), *molecule), fresh);
    }
}

// Invariants of one molecule handed with another of the same size describe the other not.
TEST(HeldInvariantsTest, AnotherMoleculesInvariantsAreNotUsed)
{
    const MoleculePtr butene = fourCarbons(Bond::Single, Bond::Double, Bond::Single);
    const MoleculePtr butadiene = fourCarbons(Bond::Double, Bond::Single, Bond::Double);
    const Molecule copy = *butene;
    const auto query = doubleBondQuery();
    SubstructureSearcher searcher;
    for (const Molecule* other : {static_cast<const Molecule*>(butadiene.get()), &copy}) {
        const auto held = MoleculeInvariants::of(*other);
        EXPECT_FALSE(held->describes(*butene));
        EXPECT_EQ(places(searcher.search(*butene, *held, query), *butene),
                  places(searcher.search(*butene, MoleculeInvariants(*butene), query), *butene));
    }
}
