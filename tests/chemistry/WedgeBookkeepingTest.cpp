/*
 * Tests what wedge codes say about the two ends of a bond, and how wedges, stereo groups and
 * stereo centres are flipped, numbered, collected and cleared. Codes 2 and 3 put the narrow end at
 * the bond's target, 4 and 5 at its source, and the other codes tested name no end. An atom at a
 * narrow end counts as a wedge stereo centre, and most other answers build on that. The tests draw
 * small molecules through Drawing, which hands back the atoms and bonds it adds so that
 * expectations can name them. Where a call takes an end, 1 asks for the narrow one and 0 for the
 * wide one.
 */
#include "DrawingBuilder.h"

#include "chemistry/Molecule.h"
#include "chemistry/WedgeBookkeeping.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace corvane;
using corvane::testing::Drawing;

TEST(WedgeBookkeeping, EndsOfAWedgedBond)
{
    struct Case
    {
        int wedge;
        bool wedged;
        bool narrowAtTarget;
    };
    // Codes other than 2 to 5 are treated alike: as plain bonds.
    const std::vector<Case> cases{{0, false, false}, {2, true, true},   {3, true, true},
                                  {4, true, false},  {5, true, false},  {1, false, false},
                                  {6, false, false}, {-3, false, false}};
    for (const Case& test : cases) {
        SCOPED_TRACE("wedge code " + std::to_string(test.wedge));
        Drawing drawing;
        AtomPtr a = drawing.atom(6, 0, 0);
        AtomPtr b = drawing.atom(6, 1, 0);
        BondPtr bond = drawing.bond(a, b, Bond::Single, test.wedge);
        const Molecule& molecule = *drawing.molecule;
        // Both stay null for a code that names no end, which is also what wedgeAtom() must return
        // then. For code 4 narrow is a and wide is b.
        const AtomPtr narrow = test.wedged ? (test.narrowAtTarget ? b : a) : AtomPtr();
        const AtomPtr wide = test.wedged ? (test.narrowAtTarget ? a : b) : AtomPtr();

        EXPECT_EQ(molecule.wedgeAtom(bond, 1), narrow);
        EXPECT_EQ(molecule.wedgeAtom(bond, 0), wide);
        // An end other than 0 or 1 gives no atom here, and in wedgeEnd() below -1 gives a result
        // marked as not found.
        EXPECT_EQ(molecule.wedgeAtom(bond, 2), AtomPtr());
        // The vertex in the pair means something only when the flag is true, so it is looked up
        // only under that condition.
        const auto [end, found] = wedgeEnd(drawing.edge(bond), molecule, 1);
        EXPECT_EQ(found, test.wedged);
        if (found) {
            EXPECT_EQ(graphVertex(molecule, end), narrow);
        }
        // An out-edge taken at the target names the same stored ends.
        const auto outEdge = *outEdgeRange(molecule, drawing.index(b)).begin();
        // b is the target and has just this bond, so its first out-edge is the same bond seen from
        // the other side. The answer must come from the stored direction: for code 4 the wide end
        // is still b.
        const auto [outEnd, outFound] = wedgeEnd(outEdge, molecule, 0);
        EXPECT_EQ(outFound, test.wedged);
        if (outFound) {
            EXPECT_EQ(graphVertex(molecule, outEnd), wide);
        }
        EXPECT_FALSE(wedgeEnd(drawing.edge(bond), molecule, -1).second);

        // For a plain bond narrow is null and equals neither atom, so both calls must return
        // false.
        EXPECT_EQ(isWedgeStereoCentre(drawing.index(a), molecule), narrow == a);
        EXPECT_EQ(isWedgeStereoCentre(drawing.index(b), molecule), narrow == b);
        EXPECT_EQ(molecule.collectEdgeAtoms(1),
                  test.wedged ? std::vector<AtomPtr>{narrow} : std::vector<AtomPtr>{});
        // The count takes in every non-zero code, so 1, 6 and -3 count as one wedged bond although
        // they name no end.
        EXPECT_EQ(molecule.wedgedBondCount(), test.wedge != 0 ? 1u : 0u);
    }
    Drawing other;
    // The bond has a valid wedge code but belongs to another molecule, so an empty molecule must
    // find no atom for it. A null bond and a default-constructed edge are likewise answered
    // without a result.
    BondPtr foreign = other.bond(other.atom(6), other.atom(6), Bond::Single, 3);
    EXPECT_EQ(Molecule().wedgeAtom(foreign, 1), AtomPtr());
    EXPECT_EQ(Molecule().wedgeAtom(BondPtr(), 1), AtomPtr());
    EXPECT_FALSE(wedgeEnd(Molecule::Edge(), *other.molecule, 1).second);
}

TEST(WedgeBookkeeping, FlipWedgeExchangesSolidAndHashed)
{
    // A flip stays within its pair, 2 with 3 and 4 with 5, so the narrow end does not move. Codes
    // outside the pairs come back unchanged.
    const std::vector<std::pair<int, int>> flips{{0, 0}, {2, 3}, {3, 2}, {4, 5},
                                                 {5, 4}, {1, 1}, {7, 7}};
    Drawing drawing;
    std::vector<BondPtr> bonds;
    for (const auto& [before, after] : flips) {
        SCOPED_TRACE("wedge code " + std::to_string(before));
        Bond bond(Bond::Single);
        bond.setWedge(before);
        bond.flipWedge();
        EXPECT_EQ(bond.wedge(), after);
        // The drawn bond gets the code from before the flip, because flipAllWedges() does its own
        // flipping below.
        bonds.push_back(drawing.bond(drawing.atom(6), drawing.atom(6), Bond::Single, before));
    }
    drawing.molecule->flipAllWedges();
    for (std::size_t index = 0; index < flips.size(); ++index)
        EXPECT_EQ(bonds[index]->wedge(), flips[index].second);
}

TEST(WedgeBookkeeping, NextStereoGroupTakesTheSmallestFreeNumber)
{
    // Each kind is numbered separately. Kind 2 holds 1 and 3, so the gap at 2 is next; kind 3
    // holds only 2, so 1 is next; kind 1 is unused and starts at 1. Kind 0 gets {0, 0}, never a
    // number.
    Drawing drawing;
    drawing.atom(6)->setStereoGroup({2, 1});
    drawing.atom(6)->setStereoGroup({2, 3});
    drawing.atom(6)->setStereoGroup({3, 2});
    drawing.atom(6);
    const Molecule& molecule = *drawing.molecule;
    EXPECT_EQ(molecule.nextStereoGroup(2), StereoGroup(2, 2));
    EXPECT_EQ(molecule.nextStereoGroup(3), StereoGroup(3, 1));
    EXPECT_EQ(molecule.nextStereoGroup(1), StereoGroup(1, 1));
    EXPECT_EQ(molecule.nextStereoGroup(0), StereoGroup(0, 0));
    EXPECT_EQ(Molecule().nextStereoGroup(2), StereoGroup(2, 1));
    EXPECT_TRUE(molecule.hasStereoGroups());
    EXPECT_FALSE(Molecule().hasStereoGroups());

    // Numbers are bytes: when 1 to 255 are all taken no group is free.
    Drawing full;
    // Only kind 2 is filled, so kind 3 still starts at 1 afterwards.
    for (int number = 1; number <= 255; ++number)
        full.atom(6)->setStereoGroup({2, static_cast<std::uint8_t>(number)});
    EXPECT_EQ(full.molecule->nextStereoGroup(2), StereoGroup(0, 0));
    EXPECT_EQ(full.molecule->nextStereoGroup(3), StereoGroup(3, 1));
    EXPECT_EQ(full.molecule->nextStereoGroup(256), StereoGroup(0, 0));
}

// A centre with four neighbours and two wedged bonds, of which only one has its narrow end at the
// centre. This lets the tests tell the centre's own wedge, which clearing removes, from a wedge
// that belongs to a neighbour and has to stay.
class StereoClearing : public ::testing::Test
{
protected:
    // centre -> out (wedge narrow at centre), in -> centre with the narrow end at "in".
    void SetUp() override
    {
        centre = drawing.atom(6, 0, 0);
        out = drawing.atom(6, 1, 0);
        in = drawing.atom(6, -1, 0);
        third = drawing.atom(8, 0, 1);
        fourth = drawing.atom(7, 0, -1);
        fromCentre = drawing.bond(centre, out, Bond::Single, Bond::SolidNarrowAtSource);
        // The centre is the source of this bond as well, but the code puts the narrow end at the
        // target, so the wedge belongs to the neighbour.
        atNeighbour = drawing.bond(centre, in, Bond::Single, Bond::HashedNarrowAtTarget);
        drawing.bond(third, centre);
        drawing.bond(fourth, centre);
        centre->setCipLabel(CipR);
        // The label, the stereo centre and the wedge are three separate marks on one atom, and the
        // tests check each of them after clearing.
        ASSERT_TRUE(drawing.molecule->addTetrahedralCentre(centre, in, third, fourth, 1));
    }

    Drawing drawing;
    AtomPtr centre, out, in, third, fourth;
    BondPtr fromCentre, atNeighbour;
};

TEST_F(StereoClearing, ClearAtomStereoKeepsWedgesOfNeighbours)
{
    // Removes the label, the stereo centre and the wedge whose narrow end is here. The other
    // wedged bond also touches this atom but keeps its code.
    drawing.molecule->clearAtomStereo(drawing.index(centre));
    EXPECT_EQ(centre->cipLabel(), NoCipLabel);
    EXPECT_FALSE(drawing.molecule->hasStereoCentre(centre));
    EXPECT_EQ(fromCentre->wedge(), 0);
    EXPECT_EQ(atNeighbour->wedge(), Bond::HashedNarrowAtTarget);

    drawing.molecule->clearAtomStereo(99); // no such vertex
    EXPECT_EQ(atNeighbour->wedge(), Bond::HashedNarrowAtTarget);
}

TEST_F(StereoClearing, ClearStereoGroupsByMode)
{
    struct Case
    {
        int mode;
        StereoGroup labelledAfter;
        bool stereoCleared;
    };
    // Mode 2 keeps the group of a labelled atom, mode 1 drops it together with the atom's stereo
    // marks, and mode 0 drops the group alone. The unlabelled atom loses its group in all three.
    const std::vector<Case> cases{{2, {2, 1}, false}, {1, {0, 0}, true}, {0, {0, 0}, false}};
    for (const Case& test : cases) {
        SCOPED_TRACE("mode " + std::to_string(test.mode));
        // Clearing alters the molecule, so each mode needs a new one. SetUp() is called by hand
        // and also points the atom and bond members at the new drawing.
        drawing = Drawing();
        SetUp();
        centre->setStereoGroup({2, 1}); // labelled R
        out->setStereoGroup({3, 1});    // unlabelled
        drawing.molecule->clearStereoGroups(test.mode);
        EXPECT_EQ(centre->stereoGroup(), test.labelledAfter);
        EXPECT_EQ(out->stereoGroup(), StereoGroup());
        EXPECT_EQ(centre->cipLabel(), test.stereoCleared ? NoCipLabel : CipR);
        EXPECT_EQ(drawing.molecule->hasStereoCentre(centre), !test.stereoCleared);
        EXPECT_EQ(fromCentre->wedge(), test.stereoCleared ? 0 : Bond::SolidNarrowAtSource);
        EXPECT_EQ(atNeighbour->wedge(), Bond::HashedNarrowAtTarget);
    }
}

TEST(WedgeBookkeeping, HydrogensAtStereoEnds)
{
    Drawing drawing;
    AtomPtr centre = drawing.atom(6, 0, 0);
    AtomPtr partner = drawing.atom(6, 1, 0);
    AtomPtr hydrogen = drawing.atom(1, -1, 0);
    AtomPtr deuterium = drawing.atom(1002, 0, 1);
    AtomPtr otherHydrogen = drawing.atom(1, 2, 0);
    // The bond runs from partner to centre with its narrow end at the target, so centre is the
    // stereo end and partner the wide one.
    drawing.bond(partner, centre, Bond::Single, Bond::HashedNarrowAtTarget);
    drawing.bond(centre, hydrogen);
    drawing.bond(centre, deuterium);
    drawing.bond(partner, otherHydrogen); // at the wide end: not a stereo hydrogen
    const Molecule& molecule = *drawing.molecule;
    // The deuterium sits on the same stereo centre but is element 1002, not 1, and is left out.
    EXPECT_EQ(molecule.stereoCentreHydrogens(), (std::set<AtomPtr>{hydrogen}));
    EXPECT_FALSE(molecule.inspectWedgedBonds());

    EXPECT_TRUE(anyNeighbourIsWedgeStereoCentre(drawing.index(hydrogen), molecule));
    EXPECT_FALSE(anyNeighbourIsWedgeStereoCentre(drawing.index(otherHydrogen), molecule));
    // This query goes by the neighbour's CIP label, not by its wedge: it is false while the centre
    // has only a wedge, true with CipS, and false again with CipUnspecified.
    EXPECT_FALSE(anyNeighbourChiral(drawing.index(hydrogen), molecule));
    centre->setCipLabel(CipS);
    EXPECT_TRUE(anyNeighbourChiral(drawing.index(hydrogen), molecule));
    centre->setCipLabel(CipUnspecified);
    EXPECT_FALSE(anyNeighbourChiral(drawing.index(hydrogen), molecule));
}

TEST(WedgeBookkeeping, InspectWedgedBonds)
{
    struct Case
    {
        std::string name;
        bool wedgeToHydrogen;
        bool hydrogenOnStereoEnd;
        bool expected;
    };
    // The result is false only when a wedged bond between heavier atoms has a hydrogen on its
    // narrow end. In the first row the hydrogen is the far end of the wedge itself, which does not
    // count.
    const std::vector<Case> cases{
        {"wedged bond to hydrogen is passed over", true, false, true},
        {"wedged C-C with a hydrogen on the stereo end", false, true, false},
        {"wedged C-C without hydrogens", false, false, true},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        Drawing drawing;
        AtomPtr centre = drawing.atom(6, 0, 0);
        AtomPtr partner = drawing.atom(test.wedgeToHydrogen ? 1 : 6, 1, 0);
        drawing.bond(centre, partner, Bond::Single, Bond::SolidNarrowAtSource);
        if (test.hydrogenOnStereoEnd)
            drawing.bond(centre, drawing.atom(1, -1, 0));
        EXPECT_EQ(drawing.molecule->inspectWedgedBonds(), test.expected);
    }
}

TEST(WedgeBookkeeping, CollectEdgeAtomsListsACentreOncePerWedge)
{
    Drawing drawing;
    AtomPtr centre = drawing.atom(6, 0, 0);
    AtomPtr first = drawing.atom(6, 1, 0);
    AtomPtr second = drawing.atom(6, -1, 0);
    // The centre is the source of this bond and the target of the next, and both codes put the
    // narrow end at it. It is therefore listed twice, while the wide ends come out in the order
    // the bonds were added.
    drawing.bond(centre, first, Bond::Single, Bond::SolidNarrowAtSource);
    drawing.bond(second, centre, Bond::Single, Bond::HashedNarrowAtTarget);
    EXPECT_EQ(drawing.molecule->collectEdgeAtoms(1), (std::vector<AtomPtr>{centre, centre}));
    EXPECT_EQ(drawing.molecule->collectEdgeAtoms(0), (std::vector<AtomPtr>{first, second}));
    EXPECT_EQ(drawing.molecule->wedgedBondCount(), 2u);
}
