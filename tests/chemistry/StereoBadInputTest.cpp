// Every stereo and layout operation on degenerate molecules: empty results, no crash, no hang.

#include "DrawingBuilder.h"

#include "chemistry/Molecule.h"
#include "chemistry/StereoGeometry.h"
#include "chemistry/TetrahedralCentre.h"
#include "chemistry/WedgeBookkeeping.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

using namespace corvane;
using corvane::testing::Drawing;

namespace {

/// Runs every operation; returns nothing but must stay finite and quiet.
void exerciseEverything(Molecule& molecule)
{
    // A mean over no bonds can turn into 0/0, and isfinite catches the NaN. The modes run from -1
    // to 5, one beyond each end of the 0 to 4 asked of the empty molecule below.
    for (int mode = -1; mode <= 5; ++mode) {
        const double length = molecule.averageBondLength(mode);
        EXPECT_TRUE(std::isfinite(length));
        EXPECT_GE(length, 0.0);
    }
    EXPECT_TRUE(std::isfinite(molecule.medianBondLength(20)));
    // A NaN fails these checks as well, since comparing it with 0 gives false.
    const LayoutRect rect = molecule.boundingRect();
    EXPECT_GE(rect.width, 0.0f);
    EXPECT_GE(rect.height, 0.0f);

    // These are copies, so the loops keep their lists while the calls change the molecule. Vertex
    // numbers index atoms, so it must hold one entry for each vertex, hollow ones included.
    const std::vector<AtomPtr> atoms = molecule.atoms();
    const std::vector<BondPtr> bonds = molecule.bonds();
    for (std::size_t vertex = 0; vertex < molecule.atomCount(); ++vertex) {
        // One centre is made from the vertex, the other through the atom. The second is questioned
        // and reordered; the first is stored, so later vertices and the calls after the loop meet
        // a molecule that already carries centres.
        const TetrahedralCentre perceived(vertex, molecule);
        TetrahedralCentre record = molecule.computeTetrahedralCentre(atoms[vertex]);
        record.preferredWedgeBond(molecule, 0);
        record.preferredWedgeBond(molecule, 1);
        for (const auto& edge : outEdgeRange(molecule, vertex))
            record.wedgeCodeForBond(graphEdge(molecule, edge), molecule);
        // An isolated atom has no neighbour to serve as second ligand, so reordering must cope
        // with a missing one.
        record.reorderFrom(record.ligand2());
        molecule.setTetrahedralCentre(perceived);
        isWedgeStereoCentre(vertex, molecule);
        anyNeighbourIsWedgeStereoCentre(vertex, molecule);
        anyNeighbourChiral(vertex, molecule);
        // For vertices 0 to 2 the same atom is passed both first and again among the three that
        // follow, which has to be survived too.
        if (atoms.size() >= 4)
            molecule.addTetrahedralCentre(atoms[vertex], atoms[0], atoms[1], atoms[2], 1);
    }
    for (const BondPtr& bond : bonds) {
        molecule.wedgeAtom(bond, 0);
        molecule.wedgeAtom(bond, 1);
    }
    for (const auto& edge : edgeRange(molecule)) {
        wedgeEnd(edge, molecule, 1);
        const DoubleBondArrangement arrangement = molecule.perceiveDoubleBondStereo(edge);
        // An arrangement is complete or absent, with no partly filled list in between.
        EXPECT_TRUE(arrangement.atoms.empty() || arrangement.atoms.size() == 4u);
        molecule.enforceDoubleBondGeometry(edge);
    }
    molecule.collectEdgeAtoms(0);
    molecule.collectEdgeAtoms(1);
    molecule.stereoCentreHydrogens();
    molecule.inspectWedgedBonds();
    molecule.wedgedBondCount();
    molecule.hasStereoGroups();
    for (int kind = 0; kind <= 4; ++kind)
        molecule.nextStereoGroup(kind);
    molecule.placeStereoHydrogens(0);
    molecule.placeStereoHydrogens(1);
    // These vertex numbers are fixed and do not exist in the smaller molecules.
    molecule.doubleBondGeometry(0, 1, 2, 3);
    molecule.rotate(33.0);
    molecule.orientByBondAngles();
    molecule.hasAnyDefinedPosition();
    molecule.flipAllWedges();
    // Runs up to atomCount itself, one past the last vertex; on an empty molecule that is a single
    // call with 0. Clearing comes last so that the calls above still find stereo data to work on.
    for (std::size_t vertex = 0; vertex <= molecule.atomCount(); ++vertex)
        molecule.clearAtomStereo(vertex);
    for (int mode = 0; mode <= 2; ++mode)
        molecule.clearStereoGroups(mode);
}

/// A centre with six neighbours, a self-loop and parallel bonds, every bond wedged.
Drawing oddValences()
{
    Drawing drawing;
    AtomPtr centre = drawing.atom(6, 0, 0);
    // Neighbours alternate between carbon and hydrogen. The outward bonds get codes 2, 3, 4, 5, 2,
    // 3 and the parallel inward ones 5, 4, 3, 2, 5, 4, so the centre is the first atom of one bond
    // in a pair and the second of the other.
    for (int index = 0; index < 6; ++index) {
        AtomPtr neighbour = drawing.atom(index % 2 ? 1 : 6, static_cast<float>(index), 1.0f);
        drawing.bond(centre, neighbour, Bond::Single, 2 + index % 4);
        drawing.bond(neighbour, centre, Bond::Double, 5 - index % 4);
    }
    drawing.bond(centre, centre, Bond::Double, 5);
    return drawing;
}

/// Vertices that hold no atom and edges that hold no bond, as a malformed record may leave.
Drawing hollowGraph()
{
    Drawing drawing;
    AtomPtr centre = drawing.atom(6, 0, 0);
    AtomPtr partner = drawing.atom(6, 1, 0);
    drawing.bond(centre, partner, Bond::Double, 5);
    auto& graph = drawing.molecule->graph();
    // Goes to the graph directly to put null pointers in. The hollow vertex is number 2 and closes
    // a triangle with 0 and 1; the hydrogen added afterwards is number 3, so code that skipped
    // nulls while counting would get its number wrong.
    const auto hollow = boost::add_vertex(AtomPtr(), graph);
    boost::add_edge(0, hollow, BondPtr(), graph);
    boost::add_edge(hollow, 1, BondPtr(), graph);
    drawing.bond(centre, drawing.atom(1), Bond::Single, 4);
    return drawing;
}

/// A long chain with a wedge on every other bond and hydrogens on every carbon.
Drawing bigChain(int length)
{
    Drawing drawing;
    AtomPtr previous = drawing.atom(6, 0, 0);
    for (int index = 1; index < length; ++index) {
        // The zigzag steps 1.3 across and 0.75 up or down, so chain bonds are about 1.5 long. Step
        // 1 is single and wedged, step 3 double and wedged, step 6 double and plain.
        AtomPtr next = drawing.atom(6, static_cast<float>(index) * 1.3f, index % 2 ? 0.75f : 0.0f);
        drawing.bond(previous, next, index % 3 ? Bond::Single : Bond::Double,
                     index % 2 ? Bond::SolidNarrowAtSource : 0);
        // The hydrogen gets no position while the side carbon does, so placed and unplaced atoms
        // mix along the chain.
        drawing.bond(next, drawing.atom(1));
        drawing.bond(next, drawing.atom(6, static_cast<float>(index) * 1.3f, -1.0f));
        previous = next;
    }
    return drawing;
}

} // namespace

TEST(StereoBadInput, EveryOperationCopesWithDegenerateMolecules)
{
    struct Case
    {
        std::string name;
        // Called inside the loop, so a failure while building is reported under the name of the
        // case.
        std::function<Drawing()> build;
    };
    const std::vector<Case> cases{
        {"no atoms",
         [] {
             return Drawing();
         }},
        {"isolated atom without position",
         [] {
             Drawing d;
             d.atom(6);
             return d;
         }},
        {"isolated atoms with positions",
         [] {
             Drawing d;
             d.atom(6, 1, 1);
             // Two atoms on one point give a rectangle of zero width and height, which the checks
             // allow.
             d.atom(1, 1, 1);
             return d;
         }},
        {"wedges without positions",
         [] {
             Drawing d;
             AtomPtr c = d.atom(6);
             for (int i = 0; i < 3; ++i)
                 d.bond(c, d.atom(6), Bond::Double, 5);
             d.bond(c, d.atom(1));
             return d;
         }},
        {"all atoms on one point",
         [] {
             Drawing d;
             AtomPtr c = d.atom(6, 2, 2);
             // Bonds of length zero have no direction, so dividing by their length would give NaN.
             for (int i = 0; i < 3; ++i)
                 d.bond(c, d.atom(6, 2, 2), Bond::Double, i == 0 ? 5 : 0);
             d.bond(c, d.atom(1, 2, 2));
             return d;
         }},
        {"odd valences", oddValences},
        {"hollow vertices and edges", hollowGraph},
        {"two thousand atoms",
         [] {
             // The start atom plus 3 atoms for each of 699 steps gives 2098.
             return bigChain(700);
         }},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        Drawing drawing = test.build();
        exerciseEverything(*drawing.molecule);
    }
}

TEST(StereoBadInput, EmptyResultsOnAnEmptyMolecule)
{
    Molecule molecule;
    for (int mode = 0; mode <= 4; ++mode)
        EXPECT_EQ(molecule.averageBondLength(mode), 0.0);
    EXPECT_EQ(molecule.boundingRect(), LayoutRect());
    EXPECT_FALSE(molecule.hasAnyDefinedPosition());
    EXPECT_FALSE(molecule.orientByBondAngles());
    EXPECT_TRUE(molecule.placeStereoHydrogens(1).empty());
    EXPECT_TRUE(molecule.collectEdgeAtoms(1).empty());
    EXPECT_TRUE(molecule.stereoCentreHydrogens().empty());
    EXPECT_TRUE(molecule.inspectWedgedBonds());
    EXPECT_EQ(molecule.wedgedBondCount(), 0u);
    // Vertex 0 does not exist here, nor does vertex 3 below; the calls must answer all the same.
    EXPECT_EQ(molecule.doubleBondGeometry(0, 0, 0, 0), 2);
    EXPECT_FALSE(isWedgeStereoCentre(0, molecule));
    EXPECT_FALSE(anyNeighbourChiral(3, molecule));
    // A null atom gives a record without parity, and that record then offers a null bond.
    const TetrahedralCentre record = molecule.computeTetrahedralCentre(AtomPtr());
    EXPECT_FALSE(record.hasParity());
    EXPECT_EQ(record.preferredWedgeBond(molecule, 1), BondPtr());
    EXPECT_FALSE(molecule.addTetrahedralCentre(AtomPtr(), {}, {}, {}, 0));
}

TEST(StereoBadInput, OddValenceCentreKeepsItsRecordsConsistent)
{
    Drawing drawing = oddValences();
    Molecule& molecule = *drawing.molecule;
    const AtomPtr centre = molecule.atoms()[0];
    const TetrahedralCentre record = molecule.computeTetrahedralCentre(centre);
    EXPECT_EQ(record.parity(), 0); // far more than four bonds
    // The parity is given up, but a ligand is still recorded.
    EXPECT_TRUE(record.ligand1());
    // Placement needs exactly three heavy neighbours.
    for (const AtomPtr& placed : molecule.placeStereoHydrogens(0))
        EXPECT_FALSE(placed);
}
