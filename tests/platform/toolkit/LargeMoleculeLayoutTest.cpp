// The quick layout of molecules above RDKit's layout size, and of smaller ones RDKit folds onto
// themselves: bond lengths, zig-zag chains, regular rings, no atoms on top of each other, and
// stereo that reads back from the drawing.

#include "toolkit/LargeMoleculeLayout.h"
#include "../../../bench/sketcher/PasteShapes.h"
#include "../../LargeStructures.h"
#include "../../LayoutOverlaps.h"
#include "toolkit/ToolkitMolecule.h"

#include <GraphMol/Depictor/RDDepictor.h>
#include <GraphMol/SmilesParse/SmilesParse.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <memory>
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

/// The heavy atoms of the toolkit molecule's drawing and the bonds between them.
varnextest::DrawnGraph drawnGraphOf(const ToolkitMolecule& molecule)
{
    varnextest::DrawnGraph graph;
    std::map<const ToolkitAtom*, std::size_t> index;
    for (const ToolkitAtom* atom : molecule.atoms()) {
        if (atom->isHydrogen())
            continue;
        index[atom] = graph.atoms.size();
        graph.atoms.push_back({atom->coordinates().x, atom->coordinates().y});
    }
    for (const ToolkitBond* bond : molecule.bonds()) {
        const auto first = index.find(bond->begin());
        const auto second = index.find(bond->end());
        if (first != index.end() && second != index.end())
            graph.bonds.emplace_back(first->second, second->second);
    }
    return graph;
}

varnextest::OverlapFigures rdkitFigures(const std::string& smiles)
{
    std::unique_ptr<RDKit::ROMol> molecule(RDKit::SmilesToMol(smiles));
    if (!molecule)
        return {};
    RDDepict::compute2DCoords(*molecule);
    return varnextest::overlapFigures(varnextest::drawnGraphOf(*molecule));
}

std::string figureText(const varnextest::OverlapFigures& figures)
{
    return std::to_string(figures.closePairs) + " close / " + std::to_string(figures.stackedPairs) +
           " stacked / " + std::to_string(figures.crossings) + " crossings";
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

// Chains of rings joined at spiro atoms, one ring system too large for RDKit's depictor: each
// ring stands regular beside the last, with no atoms close or stacked and no bonds crossing.
TEST(LargeMoleculeLayout, ASpiroChainStandsRingBesideRing)
{
    const auto cyclohexanes = [](std::size_t rings) {
        std::string text = "C1CCC2(CC1)";
        for (std::size_t ring = 1; ring + 1 < rings; ++ring)
            text += ring % 2 ? "CCC1(CC2)" : "CCC2(CC1)";
        return text + (rings % 2 ? "CCCCC1" : "CCCCC2");
    };
    struct Case
    {
        const char* name;
        std::string smiles;
    };
    const std::vector<Case> cases = {
        {"960-atom cyclobutane spiro chain", benchdata::shapeText(benchdata::Shape::Spiro, 960)},
        {"1,001-atom cyclohexane spiro chain", cyclohexanes(200)},
        {"spiro chain between fused rings",
         "c1ccc2c(c1)CCC2" + cyclohexanes(170) + "c1ccc2ccccc2c1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ToolkitMolecule molecule;
        ASSERT_TRUE(molecule.readSmiles(c.smiles));
        ASSERT_GT(molecule.atomCount(), largestRDKitLayoutAtoms);
        EXPECT_TRUE(molecule.depict());
        for (const ToolkitBond* bond : molecule.bonds()) {
            EXPECT_NEAR(distance(bond->begin(), bond->end()), 1.5, 0.1)
                << "bond " << bond->begin()->index() << "-" << bond->end()->index();
        }
        const varnextest::OverlapFigures figures =
            varnextest::overlapFigures(drawnGraphOf(molecule));
        EXPECT_EQ(figures.closePairs, 0);
        EXPECT_EQ(figures.stackedPairs, 0);
        EXPECT_EQ(figures.crossings, 0);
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

// Structures RDKit draws crowded (macrocycles, a taxane, a long peptide, four-connected atoms
// bearing rings, metal complexes): the drawing is no more crowded than RDKit's own on any of
// the three counts, the stereo reads back, and the same molecule is drawn the same each time.
TEST(LargeMoleculeLayout, ACrowdedStructureIsDrawnNoMoreCrowdedThanByRDKitAndTheSameEachTime)
{
    std::vector<std::pair<std::string, std::string>> cases = varnextest::largeNaturalStructures();
    cases.insert(
        cases.end(),
        {{"tetraphenyl imine", "C1=CC=C(C=C1)C(N=C(C2=CC=CC=C2)C3=CC=CC=C3)C4=CC=CC=C4"},
         {"tris(ethylenediamine)cobalt", "C1CN[Co]23(N1)(NCCN2)NCCN3"},
         {"tris(oxalato)iron", "O=C1O[Fe]23(OC1=O)(OC(=O)C(=O)O2)OC(=O)C(=O)O3"},
         {"tetrakis(pyridine) manganese thiocyanate",
          "N#CS[Mn](SC#N)([N+]1=CC=CC=C1)([N+]2=CC=CC=C2)([N+]3=CC=CC=C3)[N+]4=CC=CC=C4"}});
    for (const auto& [name, smiles] : cases) {
        SCOPED_TRACE(name);
        ToolkitMolecule molecule;
        ASSERT_TRUE(molecule.readSmiles(smiles));
        molecule.depict();
        EXPECT_TRUE(molecule.hasCorrectAtomStereoDepiction());
        EXPECT_TRUE(molecule.hasCorrectBondStereoDepiction());
        const varnextest::OverlapFigures ours = varnextest::overlapFigures(drawnGraphOf(molecule));
        const varnextest::OverlapFigures rdkit = rdkitFigures(smiles);
        SCOPED_TRACE("ours " + figureText(ours) + ", RDKit's " + figureText(rdkit));
        EXPECT_LE(ours.closePairs, rdkit.closePairs);
        EXPECT_LE(ours.stackedPairs, rdkit.stackedPairs);
        EXPECT_LE(ours.crossings, rdkit.crossings);

        ToolkitMolecule again;
        ASSERT_TRUE(again.readSmiles(smiles));
        again.depict();
        const std::vector<ToolkitAtom*> first = molecule.atoms();
        const std::vector<ToolkitAtom*> second = again.atoms();
        ASSERT_EQ(first.size(), second.size());
        for (std::size_t i = 0; i < first.size(); ++i) {
            EXPECT_EQ(first[i]->coordinates().x, second[i]->coordinates().x) << "atom " << i;
            EXPECT_EQ(first[i]->coordinates().y, second[i]->coordinates().y) << "atom " << i;
        }
    }
}

// Over the 200 NCI structures of rdkit-data, the drawings hold no more close pairs, stacked
// pairs or crossings in all than RDKit's depiction of the same structures.
TEST(LargeMoleculeLayout, TheNciStructuresAreDrawnNoMoreCrowdedThanByRDKitInAll)
{
    std::ifstream file("/usr/share/RDKit/Data/NCI/first_200.tpsa.csv");
    ASSERT_TRUE(file) << "rdkit-data is installed";
    varnextest::OverlapFigures ours;
    varnextest::OverlapFigures rdkit;
    int drawn = 0;
    std::string line;
    while (std::getline(file, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        const std::string smiles = line.substr(0, line.find(','));
        std::unique_ptr<RDKit::ROMol> read;
        try {
            read.reset(RDKit::SmilesToMol(smiles));
        } catch (const std::exception&) {
        }
        ToolkitMolecule molecule;
        if (!read || !molecule.readSmiles(smiles))
            continue;
        molecule.depict();
        ours += varnextest::overlapFigures(drawnGraphOf(molecule));
        rdkit += rdkitFigures(smiles);
        ++drawn;
    }
    EXPECT_GT(drawn, 190);
    SCOPED_TRACE("ours " + figureText(ours) + ", RDKit's " + figureText(rdkit));
    EXPECT_LE(ours.closePairs, rdkit.closePairs);
    EXPECT_LE(ours.stackedPairs, rdkit.stackedPairs);
    EXPECT_LE(ours.crossings, rdkit.crossings);
}

namespace {

/// True when each segment has the ends of the other strictly on either side of it, by more than
/// a rounding error: atoms laid exactly on a bond of another do not make a crossing.
bool crossWithin(const varnextest::DrawingPoint& a, const varnextest::DrawingPoint& b,
                 const varnextest::DrawingPoint& c, const varnextest::DrawingPoint& d)
{
    const auto side = [](const varnextest::DrawingPoint& p, const varnextest::DrawingPoint& q,
                         const varnextest::DrawingPoint& r) {
        const double cross = (q.x - p.x) * (r.y - p.y) - (q.y - p.y) * (r.x - p.x);
        return cross > 1e-9 ? 1 : cross < -1e-9 ? -1 : 0;
    };
    return side(a, b, c) * side(a, b, d) < 0 && side(c, d, a) * side(c, d, b) < 0;
}

/// The crowding of the molecule's conformer counted pair by pair, as layoutCrowding weighs it.
std::size_t crowdingByEveryPair(const RDKit::ROMol& mol)
{
    const RDKit::Conformer& conformer = mol.getConformer();
    const auto point = [&conformer](unsigned int atom) {
        const RDGeom::Point3D& p = conformer.getAtomPos(atom);
        return varnextest::DrawingPoint{p.x, p.y};
    };
    std::size_t crowding = 0;
    for (const RDKit::Atom* a : mol.atoms())
        for (const RDKit::Atom* b : mol.atoms()) {
            if (b->getIdx() <= a->getIdx() || a->getAtomicNum() == 1 || b->getAtomicNum() == 1)
                continue;
            const double distance = varnextest::distanceOf(point(a->getIdx()), point(b->getIdx()));
            crowding += distance < 0.15 ? 100 : distance < 0.75 ? 4 : 0;
        }
    const auto heavy = [](const RDKit::Bond* bond) {
        return bond->getBeginAtom()->getAtomicNum() != 1 && bond->getEndAtom()->getAtomicNum() != 1;
    };
    for (const RDKit::Bond* a : mol.bonds())
        for (const RDKit::Bond* b : mol.bonds()) {
            if (b->getIdx() <= a->getIdx() || !heavy(a) || !heavy(b) ||
                a->getBeginAtomIdx() == b->getBeginAtomIdx() ||
                a->getBeginAtomIdx() == b->getEndAtomIdx() ||
                a->getEndAtomIdx() == b->getBeginAtomIdx() ||
                a->getEndAtomIdx() == b->getEndAtomIdx())
                continue;
            crowding += crossWithin(point(a->getBeginAtomIdx()), point(a->getEndAtomIdx()),
                                    point(b->getBeginAtomIdx()), point(b->getEndAtomIdx()))
                            ? 1
                            : 0;
        }
    return crowding;
}

/// RDKit's molecule of the text laid out by RDKit, or by the zig-zag layout.
std::unique_ptr<RDKit::RWMol> laidOut(const std::string& smiles, bool zigZag)
{
    std::unique_ptr<RDKit::RWMol> mol(RDKit::SmilesToMol(smiles));
    if (!mol)
        return mol;
    if (zigZag)
        EXPECT_TRUE(detail::layOutLargeMolecule(*mol));
    else
        RDDepict::compute2DCoords(*mol);
    return mol;
}

} // namespace

// The crowding count that chooses among layouts gives what a count over every pair of atoms and
// of bonds gives, on crowded and uncrowded drawings, and its work grows with the atoms.
TEST(LargeMoleculeLayout, CrowdingCountsWhatEveryPairGivesAndGrowsWithTheAtoms)
{
    for (const auto& [name, smiles] : varnextest::largeNaturalStructures())
        for (const bool zigZag : {false, true}) {
            SCOPED_TRACE(name + (zigZag ? ", zig-zag layout" : ", RDKit's layout"));
            const std::unique_ptr<RDKit::RWMol> mol = laidOut(smiles, zigZag);
            ASSERT_TRUE(mol);
            EXPECT_EQ(detail::layoutCrowding(*mol), crowdingByEveryPair(*mol));
        }
    const std::unique_ptr<RDKit::RWMol> folded = laidOut(varnextest::alaninePeptide(), false);
    EXPECT_GT(detail::layoutCrowding(*folded), 100u) << "RDKit folds the peptide onto itself";

    const auto checksFor = [](int residues) {
        const std::unique_ptr<RDKit::RWMol> mol =
            laidOut(varnextest::alaninePeptide(residues), true);
        const std::uint64_t before = detail::crowdingChecks();
        detail::layoutCrowding(*mol);
        return detail::crowdingChecks() - before;
    };
    const std::uint64_t small = checksFor(40);
    const std::uint64_t large = checksFor(160);
    EXPECT_GT(small, 0u);
    EXPECT_LE(large, 5 * small) << small << " checks at 40 residues, " << large << " at 160";
}
