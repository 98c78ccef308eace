// The layout passes cost work linear in the drawing: the nearest-centre look-ups of shown
// hydrogen placement agree with a scan of every centre, and the distances and centres one
// paste's layout works out grow with the drawing, not with its square.

#include "CanvasTestSupport.h"

#include "canvas/AtomCentreGrid.h"
#include "canvas/ChemicalDiagramWidget.h"
#include "canvas/GraphicsAtom.h"
#include "canvas/GraphicsMolecule.h"
#include "canvas/LayoutWork.h"
#include "chemistry/Atom.h"
#include "molfiles/ToolkitConversion.h"

#include <QLineF>

#include <boost/make_shared.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

/// The nearest centre by a scan of every item, as the placement measured it before the grid.
double scannedNearest(const QList<GraphicsAtom*>& items, QPointF point,
                      const GraphicsAtom* excluded)
{
    double nearest = std::numeric_limits<double>::infinity();
    for (const GraphicsAtom* item : items)
        if (item != excluded)
            nearest = std::min(nearest, QLineF(point, item->centre()).length());
    return nearest;
}

struct GridCase
{
    const char* name;
    int atoms;
    /// Side of the square the centres are spread over.
    double spread;
    /// Centres rounded to a multiple of this, so that several share a point (0 for none).
    double snap;
};

TEST(AtomCentreGrid, NearestDistanceIsTheScannedOneAfterEveryMove)
{
    const GridCase cases[] = {
        {"one atom", 1, 10.0, 0.0},
        {"sparse drawing", 60, 2000.0, 0.0},
        {"dense drawing", 300, 400.0, 0.0},
        {"atoms on shared points", 120, 200.0, 34.0},
        {"negative and positive cells", 80, 150.0, 0.0},
    };
    std::mt19937 random(67);
    for (const GridCase& test : cases) {
        SCOPED_TRACE(test.name);
        GraphicsMolecule molecule(nullptr);
        std::uniform_real_distribution<double> coordinate(-test.spread / 2, test.spread / 2);
        const auto randomPoint = [&] {
            QPointF point(coordinate(random), coordinate(random));
            if (test.snap > 0)
                point = QPointF(std::round(point.x() / test.snap) * test.snap,
                                std::round(point.y() / test.snap) * test.snap);
            return point;
        };
        AtomCentreGrid grid(34.0);
        for (int i = 0; i < test.atoms; ++i) {
            GraphicsAtom* item =
                molecule.addAtom(boost::make_shared<corvane::Atom>(6), randomPoint(), 1);
            grid.place(item, item->centre());
        }
        const QList<GraphicsAtom*> items = molecule.atoms();
        std::uniform_int_distribution<int> pick(0, int(items.size()) - 1);
        for (int round = 0; round < 3; ++round) {
            for (int probe = 0; probe < 200; ++probe) {
                // Points inside the drawing, and beyond it on every side.
                const QPointF point = randomPoint() * (probe % 4 == 0 ? 3.0 : 1.0);
                const GraphicsAtom* excluded = probe % 2 ? items[pick(random)] : nullptr;
                ASSERT_EQ(grid.nearestDistance(point, excluded),
                          scannedNearest(items, point, excluded))
                    << "round " << round << ", point " << point.x() << ", " << point.y();
            }
            // Items moved, as placed hydrogens are, and their centres kept again.
            for (int moved = 0; moved < std::max(1, test.atoms / 4); ++moved) {
                GraphicsAtom* item = items[pick(random)];
                item->setCentre(randomPoint());
                grid.place(item, item->centre());
            }
        }
    }
}

TEST(AtomCentreGrid, EmptyOrOnlyExcludedGivesNoNearestCentre)
{
    GraphicsMolecule molecule(nullptr);
    AtomCentreGrid grid(34.0);
    EXPECT_EQ(grid.nearestDistance(QPointF(5, 5), nullptr),
              std::numeric_limits<double>::infinity());
    GraphicsAtom* only = molecule.addAtom(boost::make_shared<corvane::Atom>(6), QPointF(1, 2), 1);
    grid.place(only, only->centre());
    EXPECT_EQ(grid.nearestDistance(QPointF(5, 5), only), std::numeric_limits<double>::infinity());
    EXPECT_EQ(grid.nearestDistance(QPointF(5, 5), nullptr),
              QLineF(QPointF(5, 5), only->centre()).length());
}

std::string repeated(const std::string& unit, int count)
{
    std::string made;
    for (int i = 0; i < count; ++i)
        made += unit;
    return made;
}

/// A SMILES text of a shape with about the given number of heavy atoms.
struct Shape
{
    const char* name;
    std::string (*text)(int atoms);
};

struct PasteWork
{
    std::size_t distanceChecks = 0;
    std::size_t centreComputations = 0;
};

/// The work of pasting the text into a view that shows the hydrogens of heteroatoms and stereo
/// centres, each of which is placed among the shown atoms.
PasteWork pasteWork(const std::string& text)
{
    ChemicalDiagramWidget view;
    view.setOption(MoleculePaste, true);
    ChemicalDiagramSettings settings = view.settings();
    settings.setFlag(ShowCarbonHydrogens | ShowHeteroHydrogens, true);
    view.setSettings(settings);
    const corvane::MoleculePtr molecule = moleculeFromSmiles(text);
    EXPECT_TRUE(molecule) << text;
    layoutWork() = {};
    view.setStructure(molecule);
    int shownHydrogens = 0;
    for (const GraphicsAtom* atom : view.graphicsMolecule()->atoms())
        shownHydrogens += atom->isVisible() && atom->atom()->elementType() == 1 ? 1 : 0;
    EXPECT_GT(shownHydrogens, 0) << "the drawing shows hydrogens to place";
    return {layoutWork().distanceChecks, layoutWork().centreComputations};
}

TEST(LayoutGrowth, PasteWithShownHydrogensIsLinear)
{
    // Stereo centres and heteroatoms whose hydrogens are shown, in chains and ring chains.
    const Shape shapes[] = {
        {"stereo polyol",
         [](int atoms) {
             return "C" + repeated("[C@H](O)", atoms / 2);
         }},
        {"amine chain",
         [](int atoms) {
             return repeated("CCN", atoms / 3);
         }},
        {"aniline ring chain",
         [](int atoms) {
             return repeated("c1cc(N)c(cc1)", atoms / 7);
         }},
    };
    constexpr int small = 60;
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(shape.name);
        const PasteWork few = pasteWork(shape.text(small));
        const PasteWork many = pasteWork(shape.text(4 * small));
        ASSERT_GT(few.distanceChecks, 0u);
        ASSERT_GT(few.centreComputations, 0u);
        // Linear is 4x; the square of the drawing would be 16x.
        EXPECT_LE(many.distanceChecks, 5 * few.distanceChecks);
        EXPECT_LE(many.centreComputations, 5 * few.centreComputations);
    }
}

} // namespace
