/*
 * Checks how hydrogens are counted, listed, added and removed around a vertex, along with the bond
 * order sum, the aromatic test and the formal charge. Many molecules are small stars whose centre
 * is vertex 0 and whose neighbours are numbered from 1 in the order given, so expected results can
 * be stated as vertex numbers. Deuterium and tritium are elements apart here: counting includes
 * them in one mode, while listing and removal pass them over. Removals are checked against atom
 * pointers taken beforehand, because a vertex number may name another atom afterwards.
 */
#include "chemistry/Hydrogens.h"

#include "TestMolecules.h"

#include "chemistry/Atom.h"
#include "chemistry/Bond.h"
#include "chemistry/MolecularFragment.h"
#include "chemistry/Molecule.h"

#include <gtest/gtest.h>

using namespace corvane;
using testmolecules::build;

namespace {

/// A central atom (vertex 0) with one neighbour per symbol, each bonded by the given type.
MoleculePtr star(const std::string& centre, const std::vector<std::string>& neighbours,
                 const std::vector<int>& types)
{
    std::vector<std::string> symbols{centre};
    std::vector<testmolecules::BondSpec> bonds;
    for (std::size_t index = 0; index < neighbours.size(); ++index) {
        symbols.push_back(neighbours[index]);
        // The neighbour at index gets vertex index + 1, because the centre takes vertex 0. at()
        // throws when types is shorter than neighbours, instead of reading past its end.
        bonds.push_back({0, index + 1, types.at(index)});
    }
    return build(symbols, bonds);
}

std::vector<std::size_t> verticesOf(const Molecule& molecule, const std::vector<AtomPtr>& atoms)
{
    std::vector<std::size_t> vertices;
    // Takes the index and drops the found flag of the pair, so the atoms must belong to the
    // molecule.
    for (const AtomPtr& atom : atoms)
        vertices.push_back(molecule.indexOfAtom(atom).first);
    return vertices;
}

} // namespace

TEST(HydrogenPerception, BondOrderSumAndAromaticBonds)
{
    struct Case
    {
        const char* name;
        std::vector<int> types;
        int valence;
        bool aromatic;
    };
    // An aromatic bond of type 5 counts 1.5 and the sum is cut to a whole number: three give 4.5
    // and so 4, one gives 1. Type 20 counts 1 and type 21 counts 2, so {1, 5, 21} is 1 + 1.5 + 2 =
    // 4.5, again 4. The cut must come after summing, since cutting bond by bond would give 3 for
    // {5, 5, 5}.
    const std::vector<Case> cases = {
        {"no bonds", {}, 0, false},
        {"single, aromatic and aromatic double", {1, 5, 21}, 4, true},
        {"three aromatic (4.5)", {5, 5, 5}, 4, true},
        {"two aromatic and single", {5, 5, 1}, 4, true},
        {"aromatic single counts one", {20, 20}, 2, true},
        {"type 0 adds nothing", {0, 1}, 1, false},
        {"unknown types add nothing", {6, 19, 22, -1}, 0, false},
        {"triple and quadruple", {3, 4}, 7, false},
        {"double", {2, 2}, 4, false},
        {"one aromatic", {5}, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto molecule = star("C", std::vector<std::string>(c.types.size(), "C"), c.types);
        EXPECT_EQ(atomValence(0, *molecule), c.valence);
        EXPECT_EQ(hasAromaticBond(0, *molecule), c.aromatic);
    }
}

TEST(HydrogenPerception, HydrogenCountsByIsotopeAndMode)
{
    struct Case
    {
        const char* name;
        std::vector<std::string> neighbours;
        int protiumCount;    // mode 1
        int anyIsotopeCount; // mode 0
    };
    // In the H, D, T, C row mode 1 counts just the H, while mode 0 adds both heavier isotopes and
    // gives 3.
    const std::vector<Case> cases = {
        {"no neighbours", {}, 0, 0},
        {"methane", {"H", "H", "H", "H"}, 4, 4},
        {"deuterium and tritium", {"H", "D", "T", "C"}, 1, 3},
        {"heavy atoms only", {"C", "O"}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto molecule = star("C", c.neighbours, std::vector<int>(c.neighbours.size(), 1));
        const AtomPtr centre = graphVertex(*molecule, 0);
        EXPECT_EQ(hydrogenNeighbourCount(0, *molecule, 1), c.protiumCount);
        EXPECT_EQ(hydrogenNeighbourCount(0, *molecule, 0), c.anyIsotopeCount);
        EXPECT_EQ(hydrogenNeighbourCount(0, *molecule, 7), c.anyIsotopeCount);
        EXPECT_EQ(molecule->hydrogenNeighbourCountOf(centre, 1), c.protiumCount);
        EXPECT_EQ(molecule->hydrogenNeighbours(centre, -1).size(),
                  static_cast<std::size_t>(c.protiumCount));
        EXPECT_EQ(unpositionedHydrogenCount(0, *molecule), c.protiumCount);
    }
}

TEST(HydrogenPerception, ParallelEdgesCountOnceEach)
{
    const auto molecule = build({"C", "H"}, {{0, 1, 1}, {0, 1, 2}});
    // Counting goes by edge, not by neighbour: the two parallel bonds report the same hydrogen
    // twice, and their orders add up to 1 + 2 = 3.
    EXPECT_EQ(hydrogenNeighbourCount(0, *molecule, 1), 2);
    EXPECT_EQ(atomValence(0, *molecule), 3);
    EXPECT_EQ(molecule->hydrogenNeighbours(graphVertex(*molecule, 0), 0).size(), 2u);
}

TEST(HydrogenPerception, UnpositionedHydrogensIgnorePlacedOnesAndDeuterium)
{
    const auto molecule = star("C", {"H", "H", "D", "H"}, {1, 1, 1, 1});
    graphVertex(*molecule, 1)->setPosition(XYCoordinate(1.0f, 0.0f));
    // With x unset the position as a whole is undefined, so vertex 4 still counts. Together with
    // vertex 2 that makes 2; vertex 1 is placed and vertex 3 is deuterium.
    graphVertex(*molecule, 4)->setPosition(XYCoordinate(unsetCoordinate, 2.0f));
    EXPECT_EQ(unpositionedHydrogenCount(0, *molecule), 2);
}

TEST(HydrogenPerception, HydrogenNeighboursHonourMax)
{
    struct Case
    {
        int max;
        std::vector<std::size_t> vertices;
    };
    const auto molecule = star("C", {"H", "D", "H", "O", "H"}, {1, 1, 1, 1, 1});
    const AtomPtr centre = graphVertex(*molecule, 0);
    // Here 0 and -1 both mean no limit, unlike removal below, where 0 removes nothing.
    for (const Case& c : std::vector<Case>{
             {0, {1, 3, 5}}, {-1, {1, 3, 5}}, {1, {1}}, {2, {1, 3}}, {99, {1, 3, 5}}}) {
        SCOPED_TRACE(c.max);
        EXPECT_EQ(verticesOf(*molecule, molecule->hydrogenNeighbours(centre, c.max)), c.vertices);
    }
    EXPECT_TRUE(molecule->hydrogenNeighbours(boost::make_shared<Atom>(Hydrogen), -1).empty());
}

TEST(HydrogenPerception, RemovingHydrogenNeighbours)
{
    struct Case
    {
        unsigned int max;
        std::size_t removed;
        std::vector<std::string> remaining;
    };
    // Centre C with H, D, H, H: deuterium is never removed as hydrogen.
    for (const Case& c : std::vector<Case>{
             {0, 0, {"C", "H", "D", "H", "H"}}, {2, 2, {"C", "D", "H"}}, {99, 3, {"C", "D"}}}) {
        SCOPED_TRACE(c.max);
        const auto molecule = star("C", {"H", "D", "H", "H"}, {1, 1, 1, 1});
        // Taken before the removal, while vertices 1, 3 and 4 still name the hydrogens. With max 2
        // the ones at 1 and 3 go, in ascending order, and the one at 4 stays.
        const std::vector<AtomPtr> expectedOrder = {
            graphVertex(*molecule, 1), graphVertex(*molecule, 3), graphVertex(*molecule, 4)};
        const auto removed = molecule->removeHydrogenNeighbours(graphVertex(*molecule, 0), c.max);
        ASSERT_EQ(removed.size(), c.removed);
        for (std::size_t index = 0; index < removed.size(); ++index)
            EXPECT_EQ(removed[index], expectedOrder[index]);
        std::vector<std::string> symbols;
        for (const AtomPtr& atom : molecule->atoms())
            symbols.push_back(atom->symbol());
        EXPECT_EQ(symbols, c.remaining);
        // A removed hydrogen must take its bond along, so the star keeps one bond per remaining
        // neighbour.
        EXPECT_EQ(molecule->bondCount(), c.remaining.size() - 1);
    }
    const auto molecule = star("C", {"H"}, {1});
    EXPECT_TRUE(molecule->removeHydrogenNeighbours(boost::make_shared<Atom>(Hydrogen), 99).empty());
    EXPECT_EQ(molecule->atomCount(), 2u);
}

TEST(HydrogenPerception, RemoveHydrogenAtTakesTheFirstHydrogen)
{
    const auto molecule = star("C", {"D", "O", "H", "H"}, {1, 1, 1, 1});
    const AtomPtr firstHydrogen = graphVertex(*molecule, 3);
    EXPECT_EQ(molecule->removeHydrogenAt(0), firstHydrogen);
    EXPECT_EQ(molecule->atomCount(), 4u);
    EXPECT_EQ(hydrogenNeighbourCount(0, *molecule, 1), 1);

    const auto noHydrogen = star("C", {"D", "T", "O"}, {1, 1, 1});
    EXPECT_FALSE(noHydrogen->removeHydrogenAt(0));
    // A vertex number out of range yields a null pointer, as does a centre without protium.
    EXPECT_FALSE(noHydrogen->removeHydrogenAt(17));
    EXPECT_EQ(noHydrogen->atomCount(), 4u);
}

TEST(HydrogenPerception, AddHydrogenToAppendsSourceBondedHydrogen)
{
    const auto molecule = build({"C", "O", "N"}, {{0, 1}, {1, 2}});
    const AtomPtr hydrogen = molecule->addHydrogenTo(1);
    ASSERT_TRUE(hydrogen);
    EXPECT_EQ(hydrogen->elementType(), Hydrogen);
    EXPECT_EQ(hydrogen->formalCharge(), 0);
    EXPECT_TRUE(hydrogen->position().isUndefined());
    // The new atom and bond go to the end, so existing numbers stay valid: after atoms 0 to 2 it
    // is vertex 3 with id 3, and after two bonds the new one has id 2.
    EXPECT_EQ(molecule->indexOfAtom(hydrogen), std::make_pair(std::size_t{3}, true));
    EXPECT_EQ(hydrogen->id(), 3);
    const BondPtr bond = molecule->bondBetween(hydrogen, graphVertex(*molecule, 1));
    ASSERT_TRUE(bond);
    EXPECT_EQ(bond->type(), Bond::Single);
    EXPECT_EQ(bond->id(), 2);
    EXPECT_EQ(molecule->bondSourceAtom(bond), hydrogen);
    EXPECT_EQ(molecule->bondTargetAtom(bond), graphVertex(*molecule, 1));
    EXPECT_EQ(hydrogenNeighbourCount(1, *molecule, 1), 1);

    // With four atoms the last vertex is 3; 4 is one past the end, so nothing is added.
    EXPECT_FALSE(molecule->addHydrogenTo(4));
    EXPECT_EQ(molecule->atomCount(), 4u);
    Molecule empty;
    EXPECT_FALSE(empty.addHydrogenTo(0));
    EXPECT_EQ(empty.atomCount(), 0u);
}

TEST(HydrogenPerception, LoneHydrogenFragments)
{
    const auto molecule = build({"H", "C", "C", "D"}, {{0, 1}, {1, 2}, {2, 3}});
    const auto bonds = molecule->bonds();
    struct Case
    {
        const char* name;
        std::vector<std::size_t> atoms;
        std::size_t bondCount;
        bool lone;
    };
    // The fragment must hold exactly one atom, a protium, and at most one bond; a second bond
    // disqualifies it even though the atom is unchanged.
    const std::vector<Case> cases = {
        {"hydrogen alone", {0}, 0, true},
        {"hydrogen and one bond", {0}, 1, true},
        {"hydrogen and two bonds", {0}, 2, false},
        {"deuterium alone", {3}, 0, false},
        {"carbon alone", {1}, 0, false},
        {"two atoms", {0, 1}, 0, false},
        {"empty", {}, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MolecularFragment fragment(molecule);
        for (std::size_t vertex : c.atoms)
            fragment.addAtom(graphVertex(*molecule, vertex));
        for (std::size_t index = 0; index < c.bondCount; ++index)
            fragment.addBond(bonds[index]);
        EXPECT_EQ(fragment.isLoneHydrogen(), c.lone);
    }
}

TEST(HydrogenPerception, BadVerticesAndOddAtomsGiveEmptyAnswers)
{
    Molecule empty;
    EXPECT_EQ(hydrogenNeighbourCount(0, empty, 1), 0);
    EXPECT_EQ(unpositionedHydrogenCount(0, empty), 0);
    EXPECT_EQ(atomValence(0, empty), 0);
    EXPECT_FALSE(hasAromaticBond(0, empty));
    EXPECT_EQ(formalChargeAt(empty, 0), 0);
    EXPECT_EQ(empty.hydrogenNeighbourCountOf(AtomPtr(), 1), 0);
    EXPECT_FALSE(empty.removeHydrogenAt(0));

    const auto charged = build({"N", "H"}, {{0, 1}});
    graphVertex(*charged, 0)->setFormalCharge(5);
    EXPECT_EQ(formalChargeAt(*charged, 0), 5);
    EXPECT_EQ(formalChargeAt(*charged, 1), 0);
    EXPECT_EQ(atomValence(1, *charged), 1);
}

TEST(HydrogenPerception, LargeMoleculeEdits)
{
    Molecule molecule;
    testmolecules::addChain(molecule, 3000);
    // Hydrogens are appended behind the chain, so vertices 0 to 2999 keep naming chain atoms while
    // the loop runs.
    for (std::size_t vertex = 0; vertex < 3000; ++vertex)
        molecule.addHydrogenTo(vertex);
    EXPECT_EQ(molecule.atomCount(), 6000u);
    EXPECT_EQ(hydrogenNeighbourCount(1500, molecule, 1), 1);
    // Vertex 1500 lies inside the chain: two chain bonds and one to its hydrogen make 3.
    EXPECT_EQ(atomValence(1500, molecule), 3);
    const auto removed = molecule.removeHydrogenNeighbours(graphVertex(molecule, 0), 99);
    EXPECT_EQ(removed.size(), 1u);
    EXPECT_EQ(molecule.atomCount(), 5999u);
}
