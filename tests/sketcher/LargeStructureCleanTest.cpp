// Long structures pasted and cleaned as a chemist does it: a 199-atom linear peptide and large
// natural products are drawn with no more atoms on top of each other than RDKit's own depiction
// of them after the paste and none after Clean, and neither the paste's layout nor Clean changes
// what the sketcher writes. (layout_overlap_bench gives the figures beside RDKit's.)

#include "../../bench/canvas/NciDrawings.h"
#include "../../bench/sketcher/PasteShapes.h"
#include "../LargeStructures.h"
#include "../LayoutOverlaps.h"

#include "SketcherSessionSupport.h"
#include "SketcherToolTestSupport.h"

#include "canvas/ChemicalDiagramWidget.h"
#include "canvas/GraphicsAtom.h"
#include "canvas/GraphicsBond.h"
#include "canvas/GraphicsMolecule.h"
#include "canvas/LayoutWork.h"
#include "chemistry/Atom.h"
#include "molfiles/KeptStereoPerception.h"
#include "query/SubstructureSearchQuery.h"
#include "sketcher/QuerySketcherWidget.h"
#include "toolkit/ToolkitMolecule.h"

#include <GraphMol/Depictor/RDDepictor.h>
#include <GraphMol/ROMol.h>
#include <GraphMol/SmilesParse/SmilesParse.h>
#include <GraphMol/Substruct/SubstructMatch.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <map>
#include <memory>
#include <string>

using namespace sketchertest;
using varnextest::OverlapFigures;

namespace {

/// The shown heavy atoms and the bonds between them, in scene molecule coordinates.
varnextest::DrawnGraph drawnGraphOf(const ChemicalDiagramWidget& view)
{
    varnextest::DrawnGraph graph;
    std::map<const GraphicsAtom*, std::size_t> index;
    for (const GraphicsAtom* atom : view.graphicsMolecule()->atoms()) {
        if (!atom->isVisible() || !atom->atom() || atom->atom()->elementType() == corvane::Hydrogen)
            continue;
        index[atom] = graph.atoms.size();
        graph.atoms.push_back({atom->centre().x(), atom->centre().y()});
    }
    for (const GraphicsBond* bond : view.graphicsMolecule()->bonds()) {
        const auto first = index.find(bond->beginAtom());
        const auto second = index.find(bond->endAtom());
        if (first != index.end() && second != index.end())
            graph.bonds.emplace_back(first->second, second->second);
    }
    return graph;
}

OverlapFigures rdkitFigures(const std::string& smiles)
{
    std::unique_ptr<RDKit::ROMol> molecule(RDKit::SmilesToMol(smiles));
    if (!molecule)
        return {};
    RDDepict::compute2DCoords(*molecule);
    return varnextest::overlapFigures(varnextest::drawnGraphOf(*molecule));
}

std::string figureText(const OverlapFigures& figures)
{
    return std::to_string(figures.closePairs) + " close / " + std::to_string(figures.stackedPairs) +
           " stacked / " + std::to_string(figures.crossings) + " crossings";
}

/// Each count of the drawing at most RDKit's.
void expectNoMoreCrowded(const OverlapFigures& shown, const OverlapFigures& rdkit, const char* when)
{
    SCOPED_TRACE(std::string(when) + ": ours " + figureText(shown) + ", RDKit's " +
                 figureText(rdkit));
    EXPECT_LE(shown.closePairs, rdkit.closePairs);
    EXPECT_LE(shown.stackedPairs, rdkit.stackedPairs);
    EXPECT_LE(shown.crossings, rdkit.crossings);
}

/// What no layout may change: the written text and, in the query sketcher, the drawn query's
/// atoms, bonds, substructure constraints and each atom's annotations, in order.
std::string keptState(const Sketch& sketch)
{
    std::string state = sketch.written();
    if (sketch.kind != Kind::Query)
        return state;
    const auto query = static_cast<QuerySketcherWidget&>(*sketch.widget).query();
    if (!query)
        return state;
    state += "\n" + std::to_string(corvane::vertexCount(*query)) + " atoms, " +
             std::to_string(corvane::edgeCount(*query)) + " bonds, " +
             std::to_string(query->substructureConstraints().size()) + " constraints";
    for (std::size_t vertex = 0; vertex < corvane::vertexCount(*query); ++vertex)
        for (const auto& [key, value] : corvane::graphVertex(*query, vertex)->entries())
            state += "\n" + std::to_string(vertex) + " " + key + "=" + value;
    return state;
}

} // namespace

TEST(LargeStructureClean, CleanLeavesNoAtomsOnTopOfEachOtherAndWritesTheSameText)
{
    for (const Kind kind : {Kind::Molecule, Kind::Query}) {
        Sketch sketch(kind);
        for (const auto& [name, smiles] : varnextest::largeNaturalStructures()) {
            SCOPED_TRACE(std::string(kindName(kind)) + ", " + name);
            const OverlapFigures rdkit = rdkitFigures(smiles);
            sketch.paste(smiles.c_str());
            const std::string pasted = sketch.written();
            ASSERT_FALSE(pasted.empty());
            const OverlapFigures shown = varnextest::overlapFigures(drawnGraphOf(*sketch.view));
            EXPECT_LE(shown.stackedPairs, rdkit.stackedPairs);
            // RDKit's depiction folds the long chain onto itself; the paste draws it apart.
            if (name == "alanine peptide")
                EXPECT_EQ(shown.closePairs, 0) << "RDKit's has " << rdkit.closePairs;
            sketch.clean();
            EXPECT_EQ(sketch.written(), pasted);
            const OverlapFigures cleaned = varnextest::overlapFigures(drawnGraphOf(*sketch.view));
            EXPECT_EQ(cleaned.stackedPairs, 0);
            if (name == "alanine peptide")
                EXPECT_EQ(cleaned.closePairs, 0) << "no residue on another after Clean";
            sketch.clean();
            EXPECT_EQ(sketch.written(), pasted) << "a second Clean";
            if (name == "alanine peptide" || name == "paclitaxel")
                saveScreenshot(*sketch.widget,
                               QString::fromStdString("large-clean-" + name.substr(0, 5) + "-" +
                                                      std::string(kindName(kind)).substr(0, 5) +
                                                      ".png"));
        }
    }
}

// Macrocycles, a taxane and a long peptide are drawn no more crowded than RDKit draws them, on
// each of the counts, after the paste and after Clean in both sketchers, and Clean leaves no
// atoms on top of each other; Clean writes the same text and leaves the query as it was, and
// the query sketcher's SMARTS finds the pasted molecule with stereo on.
TEST(LargeStructureClean, PasteAndCleanDrawNoMoreCrowdedThanRDKit)
{
    for (const Kind kind : {Kind::Molecule, Kind::Query}) {
        Sketch sketch(kind);
        for (const auto& [name, smiles] : varnextest::largeNaturalStructures()) {
            SCOPED_TRACE(std::string(kindName(kind)) + ", " + name);
            const OverlapFigures rdkit = rdkitFigures(smiles);
            sketch.paste(smiles.c_str());
            const std::string pasted = sketch.written();
            ASSERT_FALSE(pasted.empty());
            expectNoMoreCrowded(varnextest::overlapFigures(drawnGraphOf(*sketch.view)), rdkit,
                                "after the paste");
            const std::string kept = keptState(sketch);
            sketch.clean();
            const OverlapFigures cleaned = varnextest::overlapFigures(drawnGraphOf(*sketch.view));
            expectNoMoreCrowded(cleaned, rdkit, "after Clean");
            EXPECT_EQ(cleaned.stackedPairs, 0);
            EXPECT_EQ(sketch.written(), pasted);
            EXPECT_EQ(keptState(sketch), kept);
            if (kind != Kind::Query)
                continue;
            // RDKit reads no "or unspecified" bond directions; without them the pattern is wider.
            std::string readable = pasted;
            for (const std::string& mark : {std::string(";/?"), std::string(";\\?")})
                for (std::size_t at = readable.find(mark); at != std::string::npos;
                     at = readable.find(mark))
                    readable.erase(at, mark.size());
            std::unique_ptr<RDKit::ROMol> pattern(RDKit::SmartsToMol(readable));
            std::unique_ptr<RDKit::ROMol> molecule(RDKit::SmilesToMol(smiles));
            ASSERT_TRUE(pattern) << readable;
            ASSERT_TRUE(molecule);
            RDKit::SubstructMatchParameters parameters;
            parameters.useChirality = true;
            parameters.maxMatches = 1;
            EXPECT_FALSE(RDKit::SubstructMatch(*molecule, *pattern, parameters).empty())
                << readable;
        }
    }
}

// A reaction of large components keeps its sides, its maps and its text through Clean, which
// lays each component out as the query sketcher does, and leaves no atoms on top of each other.
TEST(LargeStructureClean, ReactionCleanOfLargeComponentsKeepsTheReaction)
{
    std::string mapped = varnextest::paclitaxel;
    ASSERT_EQ(mapped.rfind("CC1=", 0), 0u);
    mapped.replace(0, 1, "[CH3:1]");
    const std::string smirks = mapped + ".O>>" + mapped + "." + varnextest::alaninePeptide(12);
    Sketch sketch(Kind::Reaction);
    sketch.paste(smirks.c_str());
    const std::string pasted = sketch.written();
    ASSERT_NE(pasted.find(":1]"), std::string::npos) << pasted;
    ASSERT_NE(pasted.find(">>"), std::string::npos) << pasted;
    for (int press = 1; press <= 2; ++press) {
        SCOPED_TRACE("Clean " + std::to_string(press));
        sketch.clean();
        EXPECT_EQ(sketch.written(), pasted);
        EXPECT_EQ(varnextest::overlapFigures(drawnGraphOf(*sketch.view)).stackedPairs, 0);
    }
    saveScreenshot(*sketch.widget, QStringLiteral("large-clean-reaction.png"));
}

// A spiro chain of rings pasted at n atoms, which RDKit lays out, and at 4n, above the size it
// lays out, in both sketchers: its rings stand apart, no atoms close, stacked or crossing, and
// the layout's centres and distances grow with the drawing.
TEST(LargeStructureClean, ASpiroChainAboveRDKitsLayoutSizeIsPastedApartInLinearWork)
{
    constexpr std::size_t small = 240;
    static_assert(4 * small > 800, "the larger chain is above RDKit's layout size");
    for (const Kind kind : {Kind::Molecule, Kind::Query}) {
        LayoutWork work[2];
        for (const std::size_t atoms : {small, 4 * small}) {
            SCOPED_TRACE(std::string(kindName(kind)) + ", " + std::to_string(atoms) + " atoms");
            Sketch sketch(kind);
            layoutWork() = {};
            sketch.paste(benchdata::shapeText(benchdata::Shape::Spiro, atoms).c_str());
            work[atoms != small] = layoutWork();
            ASSERT_FALSE(sketch.written().empty());
            const OverlapFigures shown = varnextest::overlapFigures(drawnGraphOf(*sketch.view));
            EXPECT_EQ(shown.closePairs, 0);
            EXPECT_EQ(shown.stackedPairs, 0);
            EXPECT_EQ(shown.crossings, 0);
        }
        SCOPED_TRACE(kindName(kind));
        ASSERT_GT(work[0].centreComputations, 0u);
        // Linear is 4x; the square of the drawing would be 16x.
        EXPECT_LE(work[1].centreComputations, 5 * work[0].centreComputations)
            << "centres worked out at " << small << " atoms: " << work[0].centreComputations;
        EXPECT_LE(work[1].distanceChecks, 6 * work[0].distanceChecks)
            << "distances measured at " << small << " atoms: " << work[0].distanceChecks;
    }
}

// Clean pressed on NCI structures and an all-trans polyene of n and 4n heavy atoms in both
// sketchers, first without a reference and then fitted onto the first: each Clean works out
// centres, measures distances, places items and relabels atoms in work that grows with the
// drawing, the second fits by the atoms' identity without searching what the two drawings have
// in common, neither changes what the sketcher writes, neither perceives the stereo of the
// layout's wedges, and in the query sketcher neither perceives the stereo that the text written
// before it perceived.
TEST(LargeStructureClean, OneCleanWorksInLinearWorkInBothSketchers)
{
    constexpr int small = 150;
    const auto drawing = [](const std::string& shape, int atoms) {
        return shape == "NCI structures"
                   ? benchdata::drawingSmiles(atoms)
                   : benchdata::shapeText(benchdata::Shape::Polyene, std::size_t(atoms));
    };
    // The work of one Clean for each atom item, hydrogens included.
    struct PerItem
    {
        double centres = 0, distances = 0, placed = 0, labels = 0, fitted = 0;
    };
    for (const Kind kind : {Kind::Molecule, Kind::Query}) {
        for (const std::string shape : {"NCI structures", "polyene"}) {
            // First and second Clean at n and at 4n atoms.
            PerItem work[2][2];
            for (const int atoms : {small, 4 * small}) {
                SCOPED_TRACE(std::string(kindName(kind)) + ", " + shape + ", " +
                             std::to_string(atoms) + " atoms");
                Sketch sketch(kind);
                sketch.paste(drawing(shape, atoms).c_str());
                const std::string pasted = keptState(sketch);
                ASSERT_FALSE(sketch.written().empty());
                const double items = double(sketch.view->graphicsMolecule()->atoms().size());
                for (const int press : {0, 1}) {
                    layoutWork() = {};
                    const std::uint64_t perceivedBefore = detail::keptStereoPerceptionsMade();
                    const std::uint64_t wedgesReadBefore = toolkit::wedgePerceptionCount();
                    sketch.clean();
                    const LayoutWork done = layoutWork();
                    EXPECT_EQ(toolkit::wedgePerceptionCount(), wedgesReadBefore)
                        << "Clean " << press + 1
                        << " reads the layout's coordinates and wedges, not the stereo they show";
                    if (kind == Kind::Query)
                        EXPECT_EQ(detail::keptStereoPerceptionsMade(), perceivedBefore)
                            << "Clean " << press + 1
                            << " takes the stereo the text written before it perceived";
                    EXPECT_EQ(keptState(sketch), pasted) << "Clean " << press + 1;
                    EXPECT_EQ(done.referenceSearches, 0u)
                        << "Clean " << press + 1
                        << ": the first has no reference, and the same atoms are fitted by "
                           "their identity";
                    if (press == 0)
                        EXPECT_EQ(done.atomsFitted, 0u);
                    else
                        EXPECT_GE(done.atomsFitted, std::size_t(atoms)) << "every atom is fitted";
                    work[press][atoms != small] = {
                        double(done.centreComputations) / items,
                        double(done.distanceChecks) / items, double(done.itemsPlaced) / items,
                        double(done.labelUpdates) / items, double(done.atomsFitted) / items};
                }
            }
            for (const int press : {0, 1}) {
                SCOPED_TRACE(std::string(kindName(kind)) + ", " + shape + ", Clean " +
                             std::to_string(press + 1));
                const PerItem& few = work[press][0];
                const PerItem& many = work[press][1];
                EXPECT_GT(few.centres, 0);
                EXPECT_GE(few.placed, 1) << "every atom item is placed";
                // Linear work is the same for each item at 4n atoms; quadratic work four times.
                const auto linear = [](double atN, double at4N) {
                    return at4N <= 1.3 * atN + 0.05;
                };
                EXPECT_PRED2(linear, few.centres, many.centres);
                EXPECT_PRED2(linear, few.distances, many.distances);
                EXPECT_PRED2(linear, few.placed, many.placed);
                EXPECT_PRED2(linear, few.labels, many.labels);
                EXPECT_PRED2(linear, few.fitted, many.fitted);
            }
        }
    }
}
