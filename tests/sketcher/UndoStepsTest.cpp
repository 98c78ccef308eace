// One gesture, one undo step: how far each gesture grows the history and what one Ctrl+Z and then
// one Ctrl+Y show afterwards, in the query sketcher. The clicks that push nothing (an R group, an
// any-atom) leave an empty history, so Ctrl+Z then keeps their result.
#include "QuerySketcherTestSupport.h"
#include "SketcherToolTestSupport.h"

#include "canvas/ChemicalDiagramWidget.h"
#include "canvas/GraphicsAtom.h"
#include "canvas/GraphicsLinker.h"
#include "canvas/GraphicsMolecule.h"
#include "molfiles/ToolkitConversion.h"
#include "query/AtomConstraints.h"
#include "query/Conditions.h"
#include "sketcher/ChemistrySketcherAnyAtomTool.h"
#include "sketcher/ChemistrySketcherButtons.h"
#include "sketcher/ChemistrySketcherDrawTool.h"
#include "sketcher/ChemistrySketcherEraseTool.h"
#include "sketcher/ChemistrySketcherLinkerTool.h"
#include "sketcher/ChemistrySketcherRGroupTool.h"
#include "sketcher/ChemistrySketcherSelectTool.h"
#include "sketcher/ChemistrySketcherTemplateTool.h"
#include "sketcher/ConstraintEditing.h"
#include "sketcher/SketcherClipboard.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QWheelEvent>

#include <boost/make_shared.hpp>

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace sketchertest;
using querysketchertest::QuerySketcherDriver;

namespace {

/// The drawing's SMARTS, the labels and rounded centres of its heavy atoms and its linkers.
std::string drawingState(const QuerySketcherDriver& driver)
{
    // Gestures such as a move or a flip may leave the SMARTS as it was, so the centres are part of
    // the state. They are rounded to whole units, so 12.0 and 12.3 count as the same place after
    // an undo. The selection is not included.
    std::string state = driver.exportedSmarts(true);
    for (const GraphicsAtom* atom : driver.heavyAtoms())
        state += " " + atom->labelText().toStdString() + "@" +
                 std::to_string(qRound(atom->centre().x())) + "," +
                 std::to_string(qRound(atom->centre().y()));
    for (const GraphicsLinker* linker : driver.view->graphicsMolecule()->linkers())
        state += " " + linker->label().toStdString();
    return state;
}

/// Empty space of the view, away from the drawing and the help text at the bottom.
const QPoint emptySpot(40, 40);

/// A lasso along the rectangle, from its top-left corner.
void lasso(ChemicalDiagramWidget& view, const QRect& box)
{
    QWidget* viewport = view.viewport();
    QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, box.topLeft());
    // The path ends at the corner where it began, so the outline is closed before the button is
    // released.
    for (const QPoint corner : {box.topRight(), box.bottomRight(), box.bottomLeft(), box.topLeft()})
        QTest::mouseMove(viewport, corner);
    QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, box.topLeft());
}

/// A lasso along the edge of the view: the whole drawing becomes selected.
void lassoAll(ChemicalDiagramWidget& view)
{
    // Six pixels inside the edge keep every point of the path within the viewport. An atom outside
    // the visible part would not be enclosed.
    lasso(view, view.viewport()->rect().adjusted(6, 6, -6, -6));
}

/// Ctrl+X with the view focused.
void cutKey(ChemicalDiagramWidget& view)
{
    view.setFocus();
    QTest::keyClick(&view, Qt::Key_X, Qt::ControlModifier);
}

/// One notch of the wheel away from the user over the middle of the view.
void wheelNotch(ChemicalDiagramWidget& view)
{
    // QRectF gives the true middle, while the centre of an integer QRect is rounded.
    const QPointF at = QRectF(view.viewport()->rect()).center();
    // Qt counts the wheel in eighths of a degree, so 120 is 15 degrees, one notch of a common
    // mouse; a positive value is a turn away from the user.
    QWheelEvent event(at, view.viewport()->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    // sendEvent delivers the event before it returns, so the event may live on the stack.
    QApplication::sendEvent(view.viewport(), &event);
}

// One row of the table: a gesture run on a fresh sketcher, and what it must do to the history and
// the drawing.
struct GestureCase
{
    const char* name;
    // An ASSERT inside a gesture returns from the gesture only; the test still goes on with its
    // checks for that row.
    std::function<void(QuerySketcherDriver&)> gesture;
    // Steps the gesture adds, 0 or 1. It also decides what Ctrl+Z must show: the drawing before
    // the gesture for 1, the drawing after it for 0.
    int historyGrowth;
    // Whether drawingState() must differ after the gesture. This is separate from the history: the
    // R-group click changes the drawing and adds no step.
    bool changesDrawing = true;
};

} // namespace

TEST(UndoSteps, EachGestureIsOneStepOrNone)
{
    const GestureCase cases[] = {
        {"draw drag",
         [](QuerySketcherDriver& d) {
             installTool<ChemistrySketcherDrawTool>(d.view);
             drag(*d.view, emptySpot, emptySpot + QPoint(60, 0));
         },
         1},
        {"lone atom click",
         [](QuerySketcherDriver& d) {
             installTool<ChemistrySketcherDrawTool>(d.view);
             click(*d.view, emptySpot);
         },
         1},
        {"erase",
         [](QuerySketcherDriver& d) {
             installTool<ChemistrySketcherEraseTool>(d.view);
             // Heavy atom 2 is the oxygen of the CCO that each row starts from.
             click(*d.view, viewPointOf(*d.view, d.heavyAtoms().at(2)));
         },
         1},
        {"template",
         [](QuerySketcherDriver& d) {
             installTool<ChemistrySketcherTemplateTool>(d.view)->setTemplate(
                 ChemistrySketcherTemplateTool::Benzene);
             hover(*d.view, emptySpot + QPoint(30, 30));
             QTest::mouseMove(d.view->viewport(), emptySpot + QPoint(30, 30));
             click(*d.view, emptySpot + QPoint(30, 30));
         },
         1},
        {"constraint edit",
         [](QuerySketcherDriver& d) {
             // The constraint is applied by a direct call instead of through a menu, so this row
             // checks the step that the editing function itself pushes.
             applyAtomConstraintToAtoms(
                 {d.heavyAtoms().at(0)}, d.view,
                 boost::make_shared<FormalChargeConstraint>(Conditions::makeEqualTo(1)));
         },
         1},
        {"clean",
         [](QuerySketcherDriver& d) {
             // The button is found by its object name; under another name findChild would return
             // null and there would be nothing to click.
             QTest::mouseClick(d.sketcher->findChild<QPushButton*>(QStringLiteral("clean_button_")),
                               Qt::LeftButton);
         },
         1},
        {"paste",
         [](QuerySketcherDriver& d) {
             // The text must be on the clipboard before the menu entry is chosen, as the entry
             // takes no text of its own.
             QGuiApplication::clipboard()->setText(QStringLiteral("c1ccccc1N"));
             d.chooseBackgroundMenuEntry(QStringLiteral("Paste SMARTS"));
         },
         1},
        {"R-group click",
         [](QuerySketcherDriver& d) {
             installTool<ChemistrySketcherRGroupTool>(d.view);
             click(*d.view, viewPointOf(*d.view, d.heavyAtoms().at(0)));
         },
         0},
        {"any-atom click",
         [](QuerySketcherDriver& d) {
             installTool<ChemistrySketcherAnyAtomTool>(d.view);
             click(*d.view, viewPointOf(*d.view, d.heavyAtoms().at(0)));
         },
         0},
        {"select move",
         [](QuerySketcherDriver& d) {
             installTool<ChemistrySketcherSelectTool>(d.view);
             // Moving the oxygen leaves the bonds alone, so it is the rounded centre in the state
             // that shows the change.
             drag(*d.view, viewPointOf(*d.view, d.heavyAtoms().at(2)), emptySpot + QPoint(20, 20));
         },
         1},
        {"select double-click",
         [](QuerySketcherDriver& d) {
             installTool<ChemistrySketcherSelectTool>(d.view);
             // A person's double click: a click, then the second press and its release.
             const QPoint point = viewPointOf(*d.view, heavyBonds(*d.view).front());
             // The first click of the pair must add no step of its own, since the whole sequence
             // may grow the history by one only.
             QTest::mouseClick(d.view->viewport(), Qt::LeftButton, Qt::NoModifier, point);
             QTest::mouseDClick(d.view->viewport(), Qt::LeftButton, Qt::NoModifier, point);
             QTest::mouseRelease(d.view->viewport(), Qt::LeftButton, Qt::NoModifier, point);
         },
         1},
        {"select wheel rotate",
         [](QuerySketcherDriver& d) {
             installTool<ChemistrySketcherSelectTool>(d.view);
             lassoAll(*d.view);
             // Checked between lasso and wheel, so that the one step counted at the end is the
             // rotation's and not the selection's.
             ASSERT_EQ(d.view->historySize(), 0) << "selecting is no step";
             wheelNotch(*d.view);
         },
         1},
        {"typed label",
         [](QuerySketcherDriver& d) { retype(*d.view, d.heavyAtoms().at(1), QStringLiteral("N")); },
         1},
        {"linker drag",
         [](QuerySketcherDriver& d) {
             installTool<ChemistrySketcherLinkerTool>(d.view, true);
             drag(*d.view, viewPointOf(*d.view, d.heavyAtoms().at(0)),
                  viewPointOf(*d.view, d.heavyAtoms().at(2)));
         },
         1},
        {"flip",
         [](QuerySketcherDriver& d) {
             auto* flip = d.sketcher->findChild<ChemistrySketcherFlipButton*>(
                 QStringLiteral("flip_button_"));
             ASSERT_TRUE(flip && flip->menu());
             // The enum value serves as the index into the menu's actions, so the order of the
             // menu entries has to match the enum.
             flip->menu()->actions().at(FlipHorizontal)->trigger();
         },
         1},
        {"cut",
         [](QuerySketcherDriver& d) {
             installTool<ChemistrySketcherSelectTool>(d.view);
             // The oxygen and the carbon on it.
             const QRect box = QRect(viewPointOf(*d.view, d.heavyAtoms().at(1)), QSize(1, 1)) |
                               QRect(viewPointOf(*d.view, d.heavyAtoms().at(2)), QSize(1, 1));
             // The box spans the two atoms' centres with 15 pixels to spare on each side, so the
             // outline runs around them and not through them. If it took in the first carbon too,
             // three atoms would be selected and the next check would fail.
             lasso(*d.view, box.adjusted(-15, -15, 15, 15));
             ASSERT_EQ(d.view->graphicsMolecule()->selectedAtoms(true).size(), 2);
             ASSERT_EQ(d.view->historySize(), 0) << "selecting is no step";
             cutKey(*d.view);
             // Two of the three heavy atoms are cut, which leaves the first carbon.
             ASSERT_EQ(d.heavyAtoms().size(), 1);
         },
         1},
        {"cut with nothing selected",
         [](QuerySketcherDriver& d) {
             installTool<ChemistrySketcherSelectTool>(d.view);
             cutKey(*d.view);
         },
         0, false},
    };
    for (const GestureCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row gets its own sketcher, so history, tool and selection start afresh and the rows
        // do not depend on their order.
        QuerySketcherDriver driver;
        driver.open();
        driver.sketcher->setQuery(moleculeFromSmiles("CCO"), pastedQueryOptions());
        // Pulled out of shape, so that the clean-up shows.
        GraphicsAtom* oxygen = driver.heavyAtoms().at(2);
        // The atom is moved directly, without a gesture, and the history must still be empty
        // below. The state before the gesture is taken after this move, so undoing the clean-up
        // has to bring back the pulled shape.
        oxygen->setCentre(oxygen->centre() + QPointF(12, 20));
        QApplication::processEvents();
        // Several gestures draw on this spot or drop something near it. An item already lying
        // there would turn a click on empty space into an edit of that item.
        ASSERT_TRUE(driver.view->items(emptySpot).isEmpty());
        ASSERT_EQ(driver.view->historySize(), 0);
        const std::string before = drawingState(driver);

        c.gesture(driver);
        QApplication::processEvents();
        const std::string after = drawingState(driver);
        // Two truth values are compared, so a row that must change nothing fails if it does, and a
        // row that must change something fails if it does not.
        EXPECT_EQ(after != before, c.changesDrawing) << "whether the gesture changes the drawing";
        EXPECT_EQ(driver.view->historySize(), c.historyGrowth);

        // A gesture may have left the keyboard focus on a toolbar button, so the view takes it
        // back before the shortcuts are sent.
        driver.view->setFocus();
        QTest::keyClick(driver.view, Qt::Key_Z, Qt::ControlModifier);
        QApplication::processEvents();
        // With one step, Ctrl+Z must restore labels, places and linkers as they were. With none
        // there is nothing to undo, and the result of the gesture stays.
        EXPECT_EQ(drawingState(driver), c.historyGrowth == 1 ? before : after);
        driver.saveScreenshot(
            QStringLiteral("undo-step-%1.png").arg(QString::fromLatin1(c.name).replace(' ', '-')));

        QTest::keyClick(driver.view, Qt::Key_Y, Qt::ControlModifier);
        QApplication::processEvents();
        // This holds for both kinds of row: one undone step comes back, and where nothing was
        // undone there is nothing to redo.
        EXPECT_EQ(drawingState(driver), after) << "Ctrl+Y makes the gesture again";
        driver.close();
    }
}
