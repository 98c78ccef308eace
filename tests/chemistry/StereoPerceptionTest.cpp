/*
 * Checks the round trip between wedge bonds and tetrahedral centre records, which hold four
 * ordered ligands and a parity of 0, 1 or 2. Perception puts the wedge partner first and the other
 * neighbours after it clockwise by bearing, and takes the parity from the kind of wedge.
 * Reordering the ligands flips the parity on every odd permutation, so records made from different
 * wedges can be compared once they share an order. The opposite direction picks a bond for the
 * wedge and derives its code, and the final test joins both directions for many layouts.
 */
#include "DrawingBuilder.h"

#include "chemistry/Molecule.h"
#include "chemistry/StereoGeometry.h"
#include "chemistry/TetrahedralCentre.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

using namespace corvane;
using corvane::testing::Drawing;

namespace {

constexpr double pi = std::numbers::pi;

// Holds what is compared between two centres. Ligands are compared as pointers, so the very same
// atoms must sit in the same places. The centre atom is left out, and a default Record stands for
// no ligands and no parity.
struct Record
{
    std::array<AtomPtr, 4> ligands;
    int parity = 0;
    bool operator==(const Record&) const = default;
};

Record recordOf(const TetrahedralCentre& centre)
{
    return {{centre.ligand1(), centre.ligand2(), centre.ligand3(), centre.ligand4()},
            centre.parity()};
}

// Fills a record without consulting a molecule, so tests can use ligands that are unbonded,
// missing or in an arbitrary order.
TetrahedralCentre makeCentre(const AtomPtr& centre, const std::array<AtomPtr, 4>& ligands,
                             int parity)
{
    TetrahedralCentre record(centre);
    record.setLigands(ligands[0], ligands[1], ligands[2], ligands[3]);
    record.setParity(parity);
    return record;
}

/// A carbon at the origin with neighbours at the given bearings (degrees), bonded centre first.
struct Star
{
    Drawing drawing;
    AtomPtr centre;
    std::vector<AtomPtr> neighbours;
    std::vector<BondPtr> bonds;

    // bonds[i] joins the centre to neighbours[i] with the centre as source, so wedge codes 4 and
    // 5, narrow at the source, belong to the centre. Elements beyond the end of the list default
    // to carbon.
    explicit Star(const std::vector<double>& bearings, const std::vector<int>& elements = {})
    {
        centre = drawing.atom(6, 0.0f, 0.0f);
        for (std::size_t index = 0; index < bearings.size(); ++index) {
            const double angle = bearings[index] * pi / 180.0;
            const int element = index < elements.size() ? elements[index] : 6;
            neighbours.push_back(drawing.atom(element, static_cast<float>(std::sin(angle)),
                                              static_cast<float>(std::cos(angle))));
            bonds.push_back(drawing.bond(centre, neighbours.back()));
        }
    }
};

} // namespace

TEST(StereoPerception, BearingOf)
{
    struct Case
    {
        float x, y;
        double expected;
    };
    // Bearings run clockwise from the positive y axis. Straight up gives 6.28318 rather than 0, so
    // such a neighbour sorts last, while a point a hair to the right gives 1e-7 and sorts first.
    // The zero vector is treated like straight up, and a negative zero must not send the result to
    // another quadrant.
    const std::vector<Case> cases{
        {0, 1, 6.28318}, {1, 0, pi / 2},      {0, -1, pi},          {-1, 0, 3 * pi / 2},
        {1, 1, pi / 4},  {1, -1, 3 * pi / 4}, {-1, -1, 5 * pi / 4}, {-1, 1, 7 * pi / 4},
        {0, 0, 6.28318}, {-0.0f, -1, pi},     {2, -0.0f, pi / 2},   {1e-7f, 1, 1e-7},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(std::to_string(test.x) + ", " + std::to_string(test.y));
        EXPECT_NEAR(bearingOf(test.x, test.y), test.expected, 1e-5);
    }
    // The table's tolerance of 1e-5 cannot tell 6.28318 from 2 pi, which differ by about 5.3e-6,
    // so the exact value needs a check of its own.
    EXPECT_EQ(bearingOf(0, 1), 6.28318); // the constant, not 2 pi
}

TEST(StereoPerception, SetLigandOrderTable)
{
    // The atoms have neither positions nor bonds: the result depends on the permutation alone.
    Drawing drawing;
    const AtomPtr centre = drawing.atom(6), l1 = drawing.atom(6), l2 = drawing.atom(6),
                  l3 = drawing.atom(6), l4 = drawing.atom(6), stranger = drawing.atom(6);
    const AtomPtr none;
    struct Case
    {
        std::string name;
        std::array<AtomPtr, 4> ligands;
        int parity;
        std::array<AtomPtr, 3> order;
        Record expected;
    };
    // The arguments name ligands 2 to 4 and the ligand left over becomes ligand1. Exchanging l2
    // and l3 is one swap, so parity 1 becomes 2. A three-cycle equals two swaps and keeps it; a
    // four-cycle equals three and flips it. Parity 0 stays 0 although the ligands still move. An
    // empty slot takes part like a ligand. When an argument matches no ligand or repeats one, the
    // record stays entirely as it was.
    const std::vector<Case> cases{
        {"swap of two", {l1, l2, l3, l4}, 1, {l3, l2, l4}, {{l1, l3, l2, l4}, 2}},
        {"three-cycle", {l1, l2, l3, l4}, 1, {l3, l4, l2}, {{l1, l3, l4, l2}, 1}},
        {"four-cycle", {l1, l2, l3, l4}, 1, {l1, l2, l3}, {{l4, l1, l2, l3}, 2}},
        {"four-cycle from parity 2", {l1, l2, l3, l4}, 2, {l1, l2, l3}, {{l4, l1, l2, l3}, 1}},
        {"identity", {l1, l2, l3, l4}, 1, {l2, l3, l4}, {{l1, l2, l3, l4}, 1}},
        {"even with ligand1 moved", {l1, l2, l3, l4}, 1, {l2, l1, l3}, {{l4, l2, l1, l3}, 1}},
        {"no parity stays none", {l1, l2, l3, l4}, 0, {l3, l2, l4}, {{l1, l3, l2, l4}, 0}},
        {"empty slot matches empty",
         {l1, l2, l3, none},
         1,
         {l3, l2, none},
         {{l1, l3, l2, none}, 2}},
        {"not a ligand", {l1, l2, l3, l4}, 1, {l3, stranger, l2}, {{l1, l2, l3, l4}, 1}},
        {"empty argument without empty slot",
         {l1, l2, l3, l4},
         1,
         {l3, none, l2},
         {{l1, l2, l3, l4}, 1}},
        {"repeated ligand would drop one",
         {l1, l2, l3, l4},
         1,
         {l1, l1, l2},
         {{l1, l2, l3, l4}, 1}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        TetrahedralCentre record = makeCentre(centre, test.ligands, test.parity);
        record.setLigandOrder(test.order[0], test.order[1], test.order[2]);
        EXPECT_EQ(recordOf(record), test.expected);
        EXPECT_EQ(record.centre(), centre);
    }
}

TEST(StereoPerception, PerceptionFromWedges)
{
    struct Case
    {
        std::string name;
        std::vector<double> bearings;
        std::vector<int> wedges;          // per bond, centre is the source
        std::vector<int> expectedLigands; // neighbour indices, -1 for empty
        int expectedParity;
    };
    // With a wedge, the partner comes first and the rest follow clockwise: a wedge at bearing 90
    // among 0, 90, 180 and 270 gives neighbours 1, 2, 3, 0. Code 5 at the centre gives parity 1
    // and code 4 gives 2, provided there are three or four neighbours. Without a wedge of the
    // centre's own, slot 1 stays empty and the first three neighbours follow in bonding order,
    // unsorted, which the bearings 90, 0, 270, 180 make visible.
    const std::vector<Case> cases{
        {"four neighbours without a wedge: edge-list order",
         {90, 0, 270, 180},
         {0, 0, 0, 0},
         {-1, 0, 1, 2},
         0},
        {"five neighbours with a wedge: no parity, fifth dropped",
         {0, 72, 144, 216, 288},
         {5, 0, 0, 0, 0},
         {0, 1, 2, 3},
         0},
        {"three neighbours, hashed wedge at the source",
         {0, 120, 240},
         {4, 0, 0},
         {0, 1, 2, -1},
         2},
        {"solid wedge at the source", {0, 90, 180, 270}, {0, 5, 0, 0}, {1, 2, 3, 0}, 1},
        {"only the first wedge counts", {0, 90, 180, 270}, {0, 0, 4, 5}, {2, 3, 0, 1}, 2},
        {"sorted by bearing: partner at +x", {0, 90, 180}, {0, 5, 0}, {1, 2, 0, -1}, 1},
        {"sorted by bearing: partner at +y", {0, 90, 180}, {5, 0, 0}, {0, 1, 2, -1}, 1},
        {"a wedge with its narrow end at the neighbour",
         {0, 90, 180, 270},
         {2, 0, 0, 0},
         {-1, 0, 1, 2},
         0},
        {"two neighbours", {0, 180}, {5, 0}, {0, 1, -1, -1}, 0},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        Star star(test.bearings);
        for (std::size_t index = 0; index < test.wedges.size(); ++index)
            star.bonds[index]->setWedge(test.wedges[index]);
        const TetrahedralCentre record =
            star.drawing.molecule->computeTetrahedralCentre(star.centre);
        // Slots marked -1 keep their default null pointer, so a slot that should be empty is
        // checked just as strictly as a filled one.
        Record expected;
        for (std::size_t slot = 0; slot < 4; ++slot)
            if (test.expectedLigands[slot] >= 0)
                expected.ligands[slot] = star.neighbours[test.expectedLigands[slot]];
        expected.parity = test.expectedParity;
        EXPECT_EQ(record.centre(), star.centre);
        EXPECT_EQ(recordOf(record), expected);
    }
}

TEST(StereoPerception, WedgeAtTheTargetEnd)
{
    // Neighbour -> centre with the narrow end at the target: the centre's own wedge.
    for (const auto& [code, parity] : {std::pair{2, 2}, std::pair{3, 1}}) {
        SCOPED_TRACE("wedge code " + std::to_string(code));
        Drawing drawing;
        AtomPtr centre = drawing.atom(6, 0, 0);
        AtomPtr partner = drawing.atom(6, 0, 1);
        AtomPtr east = drawing.atom(6, 1, 0);
        AtomPtr south = drawing.atom(6, 0, -1);
        AtomPtr west = drawing.atom(6, -1, 0);
        drawing.bond(partner, centre, Bond::Single, code);
        // West is bonded before east and the bond directions are mixed, so the expected order
        // east, south, west can come only from the bearings.
        drawing.bond(centre, west);
        drawing.bond(south, centre);
        drawing.bond(centre, east);
        const TetrahedralCentre record = drawing.molecule->computeTetrahedralCentre(centre);
        EXPECT_EQ(recordOf(record), (Record{{partner, east, south, west}, parity}));
        EXPECT_TRUE(record.isValidFor(*drawing.molecule));
    }
}

TEST(StereoPerception, ThreeNeighbourPerceptionIsNotStored)
{
    Star star({0, 120, 240});
    star.bonds[0]->setWedge(Bond::HashedNarrowAtSource);
    const TetrahedralCentre record = star.drawing.molecule->computeTetrahedralCentre(star.centre);
    EXPECT_EQ(record.parity(), 2);
    EXPECT_FALSE(record.ligand4());
    // Perception leaves ligand4 empty when there are three neighbours, and such a record is
    // refused even though it has a parity. A three-neighbour centre can still be stored with its
    // gap in ligand1, as the round trip below does.
    EXPECT_FALSE(record.isValidFor(*star.drawing.molecule));
    EXPECT_FALSE(star.drawing.molecule->setTetrahedralCentre(record));
    EXPECT_TRUE(star.drawing.molecule->stereoCentres().empty());
}

TEST(StereoPerception, ComputeForAnAtomOutsideTheMolecule)
{
    Star star({0, 120, 240});
    const AtomPtr stranger = boost::make_shared<Atom>(ElementType(6));
    const TetrahedralCentre record = star.drawing.molecule->computeTetrahedralCentre(stranger);
    // The atom that was asked for is kept as the centre even though it has no bonds in this
    // molecule; ligands and parity stay at their defaults.
    EXPECT_EQ(record.centre(), stranger);
    EXPECT_EQ(recordOf(record), Record());
    // The star has four atoms, so number 7 refers to none, and here even the centre is null.
    EXPECT_EQ(recordOf(TetrahedralCentre(7, *star.drawing.molecule)), Record());
    EXPECT_FALSE(TetrahedralCentre(7, *star.drawing.molecule).centre());
}

TEST(StereoPerception, MovingTheWedgeKeepsTheConfiguration)
{
    // A solid wedge up north equals a hashed wedge east (four neighbours), and a solid wedge on
    // any of three neighbours is the same configuration.
    struct Case
    {
        std::string name;
        std::vector<double> bearings;
        std::pair<int, int> firstWedge;  // (bond, code)
        std::pair<int, int> secondWedge; // the same configuration drawn another way
    };
    // In the first row, solid on bond 0 gives neighbours 0, 1, 2, 3 with parity 1, and hashed on
    // bond 1 gives 1, 2, 3, 0 with parity 2. Bringing the second into the first order is a
    // four-cycle, which is odd and turns 2 into 1. With three neighbours the change is a
    // three-cycle, which is even, so the kind of wedge has to stay the same.
    const std::vector<Case> cases{
        {"four neighbours", {0, 90, 180, 270}, {0, 5}, {1, 4}},
        {"four neighbours, opposite bond", {0, 90, 180, 270}, {0, 5}, {2, 5}},
        {"three neighbours", {0, 120, 240}, {0, 5}, {1, 5}},
        {"three neighbours, hashed", {0, 120, 240}, {2, 4}, {1, 4}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        Star first(test.bearings);
        first.bonds[test.firstWedge.first]->setWedge(test.firstWedge.second);
        const TetrahedralCentre a = first.drawing.molecule->computeTetrahedralCentre(first.centre);
        // Same atoms, wedge moved.
        first.bonds[test.firstWedge.first]->setWedge(0);
        first.bonds[test.secondWedge.first]->setWedge(test.secondWedge.second);
        TetrahedralCentre b = first.drawing.molecule->computeTetrahedralCentre(first.centre);
        // Two records without parity could agree after reordering and prove nothing about the
        // configuration.
        ASSERT_NE(a.parity(), 0);
        b.setLigandOrder(a.ligand2(), a.ligand3(), a.ligand4());
        EXPECT_EQ(recordOf(b), recordOf(a));
    }
}

TEST(StereoPerception, ExplicitCentres)
{
    Star star({0, 90, 180, 270});
    Molecule& molecule = *star.drawing.molecule;
    const auto& n = star.neighbours;
    const AtomPtr stranger = star.drawing.atom(8, 5, 5);

    // Three neighbours are named and the fourth, n[0], is found by elimination and becomes
    // ligand1.
    const TetrahedralCentre record(molecule, star.centre, n[1], n[2], n[3], 1);
    EXPECT_EQ(recordOf(record), (Record{{n[0], n[1], n[2], n[3]}, 1}));
    const TetrahedralCentre notNeighbours(molecule, star.centre, n[1], stranger, n[3], 2);
    // The last neighbour that is none of a, b, c becomes ligand1.
    EXPECT_EQ(recordOf(notNeighbours), (Record{{n[2], {}, {}, {}}, 0}));
    // Naming a neighbour twice is handled like naming an atom that is not bonded: no parity and no
    // ligand2.
    const TetrahedralCentre repeated(molecule, star.centre, n[1], n[1], n[3], 2);
    EXPECT_EQ(repeated.parity(), 0);
    EXPECT_FALSE(repeated.ligand2());

    // The return value tells whether the stored set changed. Storing returns true, and so does a
    // record without parity that erases an existing one. The last call finds nothing left to erase
    // and returns false.
    EXPECT_TRUE(molecule.addTetrahedralCentre(star.centre, n[1], n[2], n[3], 2));
    EXPECT_EQ(recordOf(molecule.tetrahedralCentreAt(star.centre)),
              (Record{{n[0], n[1], n[2], n[3]}, 2}));
    // Not all neighbours: a record without stereo, which erases the stored one.
    EXPECT_TRUE(molecule.addTetrahedralCentre(star.centre, n[1], stranger, n[3], 1));
    EXPECT_FALSE(molecule.hasStereoCentre(star.centre));
    EXPECT_TRUE(molecule.addTetrahedralCentre(star.centre, n[1], n[2], n[3], 1));
    EXPECT_TRUE(molecule.addTetrahedralCentre(star.centre, n[1], n[2], n[3], 0));
    EXPECT_FALSE(molecule.addTetrahedralCentre(star.centre, n[1], n[2], n[3], 0));
    EXPECT_TRUE(molecule.stereoCentres().empty());
}

TEST(StereoPerception, ReorderFrom)
{
    Star star({0, 90, 180, 270});
    const auto& n = star.neighbours;
    TetrahedralCentre record = makeCentre(star.centre, {n[0], n[1], n[2], n[3]}, 1);
    // Starting from n[2] the clockwise order is n2, n3, n0, n1. That is two swaps away from the
    // old order, so the parity stays 1.
    record.reorderFrom(n[2]);
    EXPECT_EQ(recordOf(record), (Record{{n[2], n[3], n[0], n[1]}, 1}));
    record.reorderFrom(n[3]); // 4-cycle back by one: odd
    EXPECT_EQ(recordOf(record), (Record{{n[3], n[0], n[1], n[2]}, 2}));
    const Record before = recordOf(record);
    // An atom that is not a ligand, or a null pointer, gives no starting point, so the record must
    // stay untouched.
    record.reorderFrom(star.drawing.atom(6, 3, 3));
    record.reorderFrom(AtomPtr());
    EXPECT_EQ(recordOf(record), before);

    // An empty ligand has no bearing and stays last.
    TetrahedralCentre implicit = makeCentre(star.centre, {AtomPtr(), n[0], n[1], n[2]}, 1);
    implicit.reorderFrom(n[1]);
    EXPECT_EQ(recordOf(implicit), (Record{{n[1], n[2], n[0], {}}, 2}));
}

TEST(StereoPerception, WedgeCodeForBond)
{
    struct Case
    {
        std::string name;
        bool centreIsSource;
        int parity;
        int expected;
    };
    // The ligands already run clockwise from l1, so the parity carries over directly: 1 means
    // solid and 2 means hashed. Which end of the bond the centre occupies then decides between the
    // codes 4 and 5 at the source and 2 and 3 at the target.
    const std::vector<Case> cases{
        {"centre at the source, parity 1", true, 1, 5},
        {"centre at the source, parity 2", true, 2, 4},
        {"centre at the target, parity 1", false, 1, 3},
        {"centre at the target, parity 2", false, 2, 2},
        {"no parity", true, 0, 0},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        Drawing drawing;
        AtomPtr centre = drawing.atom(6, 0, 0);
        AtomPtr l1 = drawing.atom(6, 0, 1);
        AtomPtr l2 = drawing.atom(6, 1, 0);
        AtomPtr l3 = drawing.atom(6, 0, -1);
        AtomPtr l4 = drawing.atom(6, -1, 0);
        const BondPtr bond =
            test.centreIsSource ? drawing.bond(centre, l1) : drawing.bond(l1, centre);
        drawing.bond(centre, l2);
        drawing.bond(centre, l3);
        drawing.bond(centre, l4);
        const TetrahedralCentre record = makeCentre(centre, {l1, l2, l3, l4}, test.parity);
        EXPECT_EQ(record.wedgeCodeForBond(bond, *drawing.molecule), test.expected);
    }

    // With five neighbours and four ligand places, the bond to the fifth touches the centre but
    // leads to no ligand, so it cannot express the parity.
    Star star({0, 72, 144, 216, 288});
    const auto& n = star.neighbours;
    const TetrahedralCentre record = makeCentre(star.centre, {n[0], n[1], n[2], n[3]}, 1);
    EXPECT_EQ(record.wedgeCodeForBond(star.bonds[4], *star.drawing.molecule), 0); // no ligand
    // Both ends of this bond are ligands, yet it does not touch the centre and so gets no wedge.
    const BondPtr away = star.drawing.bond(n[0], n[1]);
    EXPECT_EQ(record.wedgeCodeForBond(away, *star.drawing.molecule), 0);
    EXPECT_EQ(record.wedgeCodeForBond(BondPtr(), *star.drawing.molecule), 0);
}

// Each test gets a fresh fixture and must call build first. After that, bonds[0] leads to the
// hydrogen and bonds[i + 1] to carbons[i], which the expected values below rely on.
class WedgeChoice : public ::testing::Test
{
protected:
    // Centre with a hydrogen and three carbons, all over acyclic single bonds; the carbons carry
    // the given numbers of hydrogens.
    void build(const std::array<int, 3>& hydrogens)
    {
        centre = drawing.atom(6, 0, 0);
        hydrogen = drawing.atom(1, 0, 1);
        bonds.push_back(drawing.bond(centre, hydrogen));
        for (int index = 0; index < 3; ++index) {
            const double angle = (90.0 + 90.0 * index) * pi / 180.0;
            carbons[index] = drawing.atom(6, static_cast<float>(std::sin(angle)),
                                          static_cast<float>(std::cos(angle)));
            bonds.push_back(drawing.bond(centre, carbons[index]));
            for (int h = 0; h < hydrogens[index]; ++h)
                drawing.bond(carbons[index], drawing.atom(1));
        }
        // The ring flag is the first thing compared between candidates and an undetermined one is
        // skipped, so it is set explicitly to give each test a known start.
        for (const BondPtr& bond : bonds)
            bond->setInRing(false);
        // The hydrogen is not named and so becomes ligand1, ahead of the carbons. A failed
        // assertion leaves only build, not the test that called it.
        ASSERT_TRUE(
            drawing.molecule->addTetrahedralCentre(centre, carbons[0], carbons[1], carbons[2], 1));
    }
    TetrahedralCentre record() const { return drawing.molecule->tetrahedralCentreAt(centre); }

    Drawing drawing;
    AtomPtr centre, hydrogen;
    std::array<AtomPtr, 3> carbons;
    std::vector<BondPtr> bonds; // to the hydrogen, then to the carbons
};

TEST_F(WedgeChoice, HydrogenWithFlagOneHeaviestOrMostHydrogensOtherwise)
{
    build({1, 3, 2});
    // Flag 1 prefers the hydrogen. With flag 0 heavier atoms come first, and as the three carbons
    // tie, the one with three hydrogens, carbons[1], wins.
    EXPECT_EQ(record().preferredWedgeBond(*drawing.molecule, 1), bonds[0]);
    EXPECT_EQ(record().preferredWedgeBond(*drawing.molecule, 0), bonds[2]);
}

TEST_F(WedgeChoice, EarliestCandidateAmongEquals)
{
    build({2, 2, 2});
    // The hydrogen loses by element and the carbons tie in everything, so the first of them in
    // ligand order is taken.
    EXPECT_EQ(record().preferredWedgeBond(*drawing.molecule, 0), bonds[1]);
}

TEST_F(WedgeChoice, RingBondsAndBondTypes)
{
    build({1, 3, 2});
    // A ring bond loses to an acyclic one before hydrogens are counted, so the choice passes from
    // the carbon with three hydrogens to the one with two.
    bonds[2]->setInRing(true);
    EXPECT_EQ(record().preferredWedgeBond(*drawing.molecule, 0), bonds[3]);
    // An undetermined ring flag is compared from the bond type on.
    bonds[2]->setInRing(boost::logic::indeterminate);
    EXPECT_EQ(record().preferredWedgeBond(*drawing.molecule, 0), bonds[2]);
    // The bond type ranks above both the flag and the hydrogen count: the double bond wins
    // although its carbon has a single hydrogen, even with flag 1. Once the hydrogen's bond is
    // double as well, the types tie and flag 1 decides again.
    bonds[1]->setType(Bond::Double);
    EXPECT_EQ(record().preferredWedgeBond(*drawing.molecule, 0), bonds[1]);
    EXPECT_EQ(record().preferredWedgeBond(*drawing.molecule, 1), bonds[1]);
    bonds[0]->setType(Bond::Double);
    EXPECT_EQ(record().preferredWedgeBond(*drawing.molecule, 1), bonds[0]);
}

TEST_F(WedgeChoice, HeavierElementWithFlagZero)
{
    build({1, 3, 2});
    // Oxygen wins with one hydrogen against a carbon with three, so the element is compared before
    // the hydrogen count.
    carbons[0]->setElementType(ElementType(8));
    EXPECT_EQ(record().preferredWedgeBond(*drawing.molecule, 0), bonds[1]);
    EXPECT_EQ(record().preferredWedgeBond(*drawing.molecule, 1), bonds[0]);
}

TEST_F(WedgeChoice, MissingBondsGiveNoBond)
{
    build({1, 3, 2});
    EXPECT_EQ(record().preferredWedgeBond(Molecule(), 0), BondPtr());
    // A centre with only two bonded ligands.
    TetrahedralCentre partial =
        makeCentre(centre, {AtomPtr(), carbons[0], carbons[1], AtomPtr()}, 1);
    EXPECT_EQ(partial.preferredWedgeBond(*drawing.molecule, 0), BondPtr());
    // A ligand4 that is not bonded is no candidate.
    const AtomPtr loose = drawing.atom(17, 5, 5);
    // Chlorine is the heaviest ligand but has no bond to the centre, so it drops out. Three bonded
    // ligands remain, which is enough, and carbons[1] wins by its hydrogen count.
    TetrahedralCentre unbonded = makeCentre(centre, {hydrogen, carbons[0], carbons[1], loose}, 1);
    EXPECT_EQ(unbonded.preferredWedgeBond(*drawing.molecule, 0), bonds[2]);
}

TEST(StereoPerception, WedgeRoundTrip)
{
    // Build a centre, put its wedge on the preferred bond and perceive it again: the result is
    // the record seen from the wedge partner, and reordered back it is the record itself.
    struct Case
    {
        std::string name;
        std::vector<double> bearings;
        std::vector<int> elements;
        bool centreIsTarget;
    };
    const std::vector<Case> cases{
        {"four neighbours", {10, 100, 200, 290}, {6, 8, 7, 1}, false},
        {"four neighbours, centre as target", {10, 100, 200, 290}, {6, 8, 7, 1}, true},
        {"four neighbours, hydrogen first", {300, 30, 150, 220}, {1, 6, 6, 9}, false},
        {"three neighbours", {0, 120, 240}, {6, 8, 7}, false},
        {"three neighbours, centre as target", {30, 170, 250}, {7, 6, 8}, true},
    };
    for (const Case& test : cases) {
        for (int parity : {1, 2}) {
            for (int flag : {0, 1}) {
                SCOPED_TRACE(test.name + ", parity " + std::to_string(parity) + ", flag " +
                             std::to_string(flag));
                Drawing drawing;
                AtomPtr centre = drawing.atom(6, 0.0f, 0.0f);
                std::vector<AtomPtr> n;
                for (std::size_t index = 0; index < test.bearings.size(); ++index) {
                    const double angle = test.bearings[index] * pi / 180.0;
                    n.push_back(drawing.atom(test.elements[index],
                                             static_cast<float>(std::sin(angle)),
                                             static_cast<float>(std::cos(angle))));
                    if (test.centreIsTarget)
                        drawing.bond(n.back(), centre);
                    else
                        drawing.bond(centre, n.back());
                }
                Molecule& molecule = *drawing.molecule;
                const std::size_t count = n.size();
                // The last three neighbours are named. With four, n[0] is left over and becomes
                // ligand1; with three, all of them are named and ligand1 stays empty.
                ASSERT_TRUE(molecule.addTetrahedralCentre(centre, n[count - 3], n[count - 2],
                                                          n[count - 1], parity));
                const TetrahedralCentre record = molecule.tetrahedralCentreAt(centre);
                const BondPtr bond = record.preferredWedgeBond(molecule, flag);
                ASSERT_TRUE(bond);
                const int code = record.wedgeCodeForBond(bond, molecule);
                ASSERT_NE(code, 0);
                // Codes 4 and 5 have the narrow end at the source and 2 and 3 at the target, so
                // this confirms that the narrow end lies at the centre.
                EXPECT_EQ(code >= 4, !test.centreIsTarget);
                bond->setWedge(code);

                // Take the first layout with parity 1 and flag 1. The hydrogen n[3] is chosen, and
                // seen from it the order n3, n0, n1, n2 is odd, so the bond gets the hashed code
                // 4. Perception returns that order with parity 2, and restoring n0, n1, n2, n3
                // flips it back to 1.
                TetrahedralCentre perceived = molecule.computeTetrahedralCentre(centre);
                TetrahedralCentre expected = record;
                expected.reorderFrom(molecule.wedgeAtom(bond, 0));
                EXPECT_EQ(recordOf(perceived), recordOf(expected));
                perceived.setLigandOrder(record.ligand2(), record.ligand3(), record.ligand4());
                EXPECT_EQ(recordOf(perceived), recordOf(record));
            }
        }
    }
}
