// What lies under the pointer, found among the items filed near it: the same items in the same
// order as the scene's scan over every item after each change a person makes, and a bond drag's
// frames test about as many items at 4n atoms as at n.

#include "SketcherSessionSupport.h"
#include "SketcherToolTestSupport.h"

#include "canvas/ChemicalDiagramWidget.h"
#include "canvas/GraphicsAtom.h"
#include "canvas/GraphicsMolecule.h"
#include "canvas/ItemHitGrid.h"
#include "canvas/LayoutWork.h"

#include <QApplication>
#include <QGraphicsScene>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace sketchertest;

namespace {

struct DragWork
{
    /// Items tested and candidates taken by the look-ups of each frame.
    std::size_t press = 0;
    std::size_t move = 0;
    std::size_t release = 0;
    /// Atom centres the move worked out: a walk over every atom, or the scene's scan, which
    /// asks every bond for its bounds, works out centres of all of them.
    std::size_t moveCentres = 0;
};

std::size_t lookUpWork()
{
    return hitWork().itemsTested + hitWork().candidates;
}

/// Items tested by the press, by one move in the middle and by the release of a bond dragged
/// out of the first heavy atom of that many copies of one structure.
DragWork workOfDrag(Kind kind, int copies)
{
    Sketch sketch(kind);
    const QPoint from = readyToDrawFromFirstAtom(sketch, copies);
    QWidget* viewport = sketch.view->viewport();
    DragWork work;
    hitWork() = {};
    QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, from);
    work.press = lookUpWork();
    QTest::mouseMove(viewport, from + QPoint(10, 12));
    hitWork() = {};
    layoutWork() = {};
    QTest::mouseMove(viewport, from + QPoint(20, 24));
    work.move = lookUpWork();
    work.moveCentres = layoutWork().centreComputations;
    hitWork() = {};
    QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, from + QPoint(30, 30));
    work.release = lookUpWork();
    QApplication::processEvents();
    EXPECT_EQ(hitLookupFault(*sketch.view), "");
    return work;
}

TEST(HitLookupWork, ABondDragTestsAsManyItemsAtFourTimesTheAtoms)
{
    for (const Kind kind : {Kind::Molecule, Kind::Query}) {
        SCOPED_TRACE(kindName(kind));
        const DragWork small = workOfDrag(kind, 3);
        const DragWork large = workOfDrag(kind, 12);
        // A scan tests every item, so 4n atoms would test four times as many; the look-ups
        // near the pointer meet the items of its neighbourhood, which differs a little.
        EXPECT_GT(small.move, 0u);
        EXPECT_LE(large.press, 2 * small.press + 8);
        EXPECT_LE(large.move, 2 * small.move + 8);
        EXPECT_LE(large.release, 2 * small.release + 8);
        EXPECT_LE(large.moveCentres, 2 * small.moveCentres + 8);
    }
}

struct Action
{
    const char* name;
    std::function<void(Sketch&)> perform;
};

GraphicsAtom* nthHeavyAtom(Sketch& sketch, int index)
{
    return heavyAtomAt(*sketch.view, index);
}

TEST(HitLookup, AfterEachChangeTheKeptLookUpFindsWhatTheScanFinds)
{
    const Action actions[] = {
        {"an atom moved by hand",
         [](Sketch& sketch) {
             GraphicsAtom* atom = nthHeavyAtom(sketch, 2);
             atom->setCentre(atom->centre() + QPointF(17, -9));
         }},
        {"a label typed longer",
         [](Sketch& sketch) {
             nthHeavyAtom(sketch, 1)->setPlainText("CH2OH");
         }},
        {"an atom hidden",
         [](Sketch& sketch) {
             nthHeavyAtom(sketch, 3)->hide();
         }},
        {"the drawing moved",
         [](Sketch& sketch) {
             sketch.view->graphicsMolecule()->moveBy(31, -12);
         }},
        {"the drawing rotated",
         [](Sketch& sketch) {
             sketch.view->graphicsMolecule()->setRotation(23);
         }},
        {"the view zoomed",
         [](Sketch& sketch) {
             sketch.view->scale(1.7, 1.7);
             QApplication::processEvents();
         }},
        {"an atom raised",
         [](Sketch& sketch) {
             nthHeavyAtom(sketch, 4)->setZValue(-3);
         }},
        {"an atom removed",
         [](Sketch& sketch) {
             sketch.view->graphicsMolecule()->removeAtom(nthHeavyAtom(sketch, 5));
         }},
        {"a second structure pasted",
         [](Sketch& sketch) {
             sketch.paste("c1ccccc1N");
             QApplication::processEvents();
         }},
        {"Clean",
         [](Sketch& sketch) {
             sketch.clean();
         }},
        {"undo",
         [](Sketch& sketch) {
             sketch.keys(Qt::Key_Z);
         }},
        {"redo",
         [](Sketch& sketch) {
             sketch.keys(Qt::Key_Y);
         }},
        {"a selection dragged",
         [](Sketch& sketch) {
             sketch.clickTool(SketcherTool::Select);
             sketch.keys(Qt::Key_A);
             const QPoint from = viewPointOf(*sketch.view, nthHeavyAtom(sketch, 0));
             QWidget* viewport = sketch.view->viewport();
             QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, from);
             QTest::mouseMove(viewport, from + QPoint(15, 25));
             QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, from + QPoint(40, 25));
         }},
        {"a template shown under the pointer",
         [](Sketch& sketch) {
             sketch.clickTool(SketcherTool::Template);
             hover(*sketch.view, viewPointOf(*sketch.view, nthHeavyAtom(sketch, 1)));
             hover(*sketch.view, viewPointOf(*sketch.view, nthHeavyAtom(sketch, 2)));
         }},
        {"a bond drawn",
         [](Sketch& sketch) {
             sketch.clickTool(SketcherTool::Draw);
             const QPoint from = viewPointOf(*sketch.view, nthHeavyAtom(sketch, 3));
             QWidget* viewport = sketch.view->viewport();
             QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, from);
             QTest::mouseMove(viewport, from + QPoint(20, -20));
             QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, from + QPoint(30, -30));
         }},
        {"an atom erased",
         [](Sketch& sketch) {
             sketch.clickTool(SketcherTool::Erase);
             QTest::mouseClick(sketch.view->viewport(), Qt::LeftButton, Qt::NoModifier,
                               viewPointOf(*sketch.view, nthHeavyAtom(sketch, 2)));
         }},
        {"a linker drawn, then one of its atoms moved",
         [](Sketch& sketch) {
             if (sketch.kind != Kind::Query)
                 return;
             sketch.clickTool(SketcherTool::Linker);
             GraphicsAtom* first = nthHeavyAtom(sketch, 0);
             const QPoint from = viewPointOf(*sketch.view, first);
             const QPoint to = viewPointOf(*sketch.view, nthHeavyAtom(sketch, 4));
             QWidget* viewport = sketch.view->viewport();
             QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, from);
             QTest::mouseMove(viewport, (from + to) / 2);
             QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, to);
             EXPECT_FALSE(sketch.view->graphicsMolecule()->linkers().isEmpty());
             first->setCentre(first->centre() + QPointF(-40, 25));
         }},
        // Last: under a rotated view the scene tests a polygon, which the kept look-up leaves to
        // the scan.
        {"the view rotated",
         [](Sketch& sketch) {
             sketch.view->rotate(12);
         }},
    };
    for (const Kind kind : {Kind::Molecule, Kind::Query}) {
        Sketch sketch(kind);
        sketch.paste("CC(=O)Oc1ccccc1C(=O)O");
        QApplication::processEvents();
        ASSERT_EQ(hitLookupFault(*sketch.view), "") << kindName(kind);
        for (const Action& action : actions) {
            action.perform(sketch);
            EXPECT_EQ(hitLookupFault(*sketch.view), "")
                << kindName(kind) << ", after " << action.name;
        }
    }
}

} // namespace
