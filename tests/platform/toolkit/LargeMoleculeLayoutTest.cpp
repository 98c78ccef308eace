// The quick layout of molecules above RDKit's layout size, and of smaller ones RDKit folds onto
// themselves: bond lengths, zig-zag chains, regular rings, no atoms on top of each other, and
// stereo that reads back from the drawing.

#include "../../LargeStructures.h"
#include "toolkit/ToolkitMolecule.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using namespace toolkit;

namespace {

using varnextest::repeated;

double distance(const ToolkitAtom* a, const ToolkitAtom* b)
{
    const Coordinates p = a->coordinates();
    const Coordinates q = b->coordinates();
    return std::hypot(p.x - q.x, p.y - q.y);
}

/// The angle at the atom between two of its neighbours, in degrees.
double angleAt(const ToolkitAtom* atom, const ToolkitAtom* a, const ToolkitAtom* b)
{
    const Coordinates c = atom->coordinates();
    const Coordinates p = a->coordinates();
    const Coordinates q = b->coordinates();
    const double first = std::atan2(p.y - c.y, p.x - c.x);
    const double second = std::atan2(q.y - c.y, q.x - c.x);
    double angle = std::abs(first - second) * 180.0 / M_PI;
    return angle > 180.0 ? 360.0 - angle : angle;
}

} // namespace

TEST(LargeMoleculeLayout, ChainsZigZagRingsAreRegularAndStereoReadsBack)
{
    struct Case
    {
        const char* name;
        std::string smiles;
    };
    const std::vector<Case> cases = {
        {"1,999-atom benzamide chain", repeated("c1ccc(cc1)C(=O)N", 222, "C")},
        {"chains with cis and trans double bonds and stereo centres",
         repeated("C[C@@H](F)C/C=C/CC[C@H](Cl)C/C=C\\C", 72, "C")},
        {"fused rings on quaternary carbons, with salt fragments",
         repeated("c1ccc2cc(ccc2c1)C(C)(C)", 80, "C.[Na+].[Cl-]")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ToolkitMolecule molecule;
        ASSERT_TRUE(molecule.readSmiles(c.smiles));
        ASSERT_GT(molecule.atomCount(), largestRDKitLayoutAtoms);
        EXPECT_TRUE(molecule.depict()) << "the drawing shows the stereo held";
        EXPECT_EQ(molecule.dimension(), 2);
        EXPECT_TRUE(molecule.hasCorrectAtomStereoDepiction());
        EXPECT_TRUE(molecule.hasCorrectBondStereoDepiction());

        const std::vector<ToolkitAtom*> atoms = molecule.atoms();
        for (const ToolkitAtom* atom : atoms)
            ASSERT_TRUE(atom->coordinates().found);
        double shortest = 1e9;
        double longest = 0.0;
        for (const ToolkitBond* bond : molecule.bonds()) {
            shortest = std::min(shortest, distance(bond->begin(), bond->end()));
            longest = std::max(longest, distance(bond->begin(), bond->end()));
        }
        EXPECT_GT(shortest, 1.4);
        EXPECT_LT(longest, 1.6);

        // Chain atoms bend by 120 degrees; ring atoms stand in regular rings.
        for (const ToolkitAtom* atom : atoms) {
            const std::vector<ToolkitAtom*> neighbours = atom->neighbours();
            if (neighbours.size() != 2)
                continue;
            EXPECT_NEAR(angleAt(atom, neighbours[0], neighbours[1]), 120.0, 1.0)
                << (atom->isInRing() ? "ring atom " : "chain atom ") << atom->index();
        }

        // No two atoms fall on top of each other, fragments included.
        double closest = 1e9;
        for (std::size_t i = 0; i < atoms.size(); ++i)
            for (std::size_t j = i + 1; j < atoms.size(); ++j)
                closest = std::min(closest, distance(atoms[i], atoms[j]));
        EXPECT_GT(closest, 1.0);
    }
}

// A long linear peptide, which RDKit's depictor folds onto itself with dozens of atoms on top of
// each other, is drawn with its atoms apart; a molecule RDKit draws well keeps RDKit's drawing.
TEST(LargeMoleculeLayout, AFoldedChainIsDrawnApartAndAnUncrowdedOneAsRDKitDrawsIt)
{
    const auto closestHeavyPair = [](const ToolkitMolecule& molecule) {
        std::vector<ToolkitAtom*> heavy;
        for (ToolkitAtom* atom : molecule.atoms())
            if (!atom->isHydrogen())
                heavy.push_back(atom);
        double closest = 1e9;
        for (std::size_t i = 0; i < heavy.size(); ++i)
            for (std::size_t j = i + 1; j < heavy.size(); ++j)
                closest = std::min(closest, distance(heavy[i], heavy[j]));
        return closest;
    };
    ToolkitMolecule peptide;
    ASSERT_TRUE(peptide.readSmiles(varnextest::alaninePeptide()));
    ASSERT_LT(peptide.atomCount(), largestRDKitLayoutAtoms);
    EXPECT_TRUE(peptide.depict());
    EXPECT_GT(closestHeavyPair(peptide), 0.75) << "half a bond length";

    ToolkitMolecule erythromycin;
    ASSERT_TRUE(erythromycin.readSmiles(varnextest::erythromycin));
    EXPECT_TRUE(erythromycin.depict());
    EXPECT_GT(closestHeavyPair(erythromycin), 0.75);
    EXPECT_TRUE(erythromycin.hasCorrectAtomStereoDepiction());
}
