// A chemist presses a key or a button while a drag is still held: the gesture ends first, as
// Escape ends it, and the edit then acts on the drawing as it was before the press. Also the
// undo steps of pastes and of a label committed during a drag, in all three sketchers.
#include "QuerySketcherTestSupport.h"
#include "SketcherSessionSupport.h"
#include "SketcherToolTestSupport.h"

#include "canvas/ChemicalDiagramWidget.h"
#include "canvas/GraphicsAtom.h"
#include "canvas/GraphicsBond.h"
#include "canvas/GraphicsLinker.h"
#include "canvas/GraphicsMolecule.h"
#include "chemistry/Atom.h"
#include "sketcher/ChemistrySketcherAtomMapTool.h"
#include "sketcher/ChemistrySketcherDrawTool.h"
#include "sketcher/ChemistrySketcherEraseTool.h"
#include "sketcher/ChemistrySketcherLinkerTool.h"
#include "sketcher/ChemistrySketcherRGroupTool.h"
#include "sketcher/ChemistrySketcherSelectTool.h"
#include "sketcher/ChemistrySketcherTemplateTool.h"
#include "sketcher/ChemistrySketcherWidget.h"
#include "sketcher/GenericReactionSketcherWidget.h"
#include "sketcher/QuerySketcherWidget.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QDataStream>
#include <QGraphicsEllipseItem>
#include <QGraphicsLineItem>
#include <QGraphicsPathItem>
#include <QGraphicsScene>
#include <QGuiApplication>
#include <QMenu>
#include <QPen>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace sketchertest;

namespace {

// The centre is rounded to whole scene units, so a tiny floating point difference between two
// layouts does not make their states differ: (10.4, -3.6) becomes "10,-4".
std::string roundedPoint(const GraphicsAtom* atom)
{
    return std::to_string(qRound(atom->centre().x())) + "," +
           std::to_string(qRound(atom->centre().y()));
}

/// Every atom with its element, label, place and visibility, every bond and linker by its
/// atoms' places, each list sorted; and any line or lasso item left outside the drawing.
std::string drawingState(const ChemicalDiagramWidget& view)
{
    const GraphicsMolecule* scene = view.graphicsMolecule();
    if (!scene)
        return "no molecule";
    // An item that holds no chemistry atom is written with element -1 instead of being followed
    // through a null pointer. A hidden atom ends in "h", so hiding or showing an atom changes the
    // state even when nothing moves.
    std::vector<std::string> atoms;
    for (const GraphicsAtom* atom : scene->atoms())
        atoms.push_back(std::to_string(atom->atom() ? atom->atom()->elementType() : -1) + ":" +
                        atom->labelText().toStdString() + "@" + roundedPoint(atom) +
                        (atom->isVisible() ? "" : "h"));
    // The two ends are put in string order first, so a bond reads the same whichever atom it was
    // drawn from. The bond order is not part of the text: turning a single bond into a double one
    // leaves this state unchanged.
    std::vector<std::string> bonds;
    for (const GraphicsBond* bond : scene->bonds()) {
        std::string first = roundedPoint(bond->beginAtom());
        std::string second = roundedPoint(bond->endAtom());
        if (second < first)
            std::swap(first, second);
        bonds.push_back(first + "-" + second);
    }
    // A linker adds its label only, not the places of its atoms. A linker that moves is seen
    // through its atoms' entries above.
    for (const GraphicsLinker* linker : scene->linkers())
        bonds.push_back("linker " + linker->label().toStdString());
    // Sorting takes the scene's item order out of the comparison. Two drawings with the same atoms
    // and bonds give the same text even if an undo or a paste listed them in another order.
    std::sort(atoms.begin(), atoms.end());
    std::sort(bonds.begin(), bonds.end());
    std::string state;
    for (const std::string& part : atoms)
        state += part + " ";
    state += "|";
    for (const std::string& part : bonds)
        state += " " + part;
    // Only visible top-level items count. Lines and paths that belong to an atom, a bond or
    // another item have a parent and are passed over. A rubber-band line or lasso left behind adds
    // " | stray item", which makes the state unequal to that of a drawing without it.
    for (const QGraphicsItem* item : view.scene()->items())
        if (item->isVisible() && !item->parentItem() && item != scene &&
            (item->type() == QGraphicsLineItem::Type || item->type() == QGraphicsPathItem::Type))
            state += " | stray item";
    return state;
}

/// Two pastes and an undo: the first paste is shown, with a redo to the second one waiting.
void prepare(const Sketch& sketch)
{
    if (sketch.kind == Kind::Reaction) {
        sketch.paste("CCCC>>CCCCO");
        sketch.paste("CC>>CO");
    } else {
        sketch.paste("CCCC");
        sketch.paste("CCO");
    }
    // keys() holds Ctrl unless another modifier is passed. One undo after two pastes leaves a step
    // on both sides of the present one, so Ctrl+Z and Ctrl+Y both have something to do in the
    // tests that start here.
    sketch.keys(Qt::Key_Z);
    // The clipboard gets a structure that neither paste used, so a later Ctrl+V cannot be mistaken
    // for a redo or for no change.
    QGuiApplication::clipboard()->setText(
        QString::fromLatin1(sketch.kind == Kind::Reaction ? "CN>>CO" : "c1ccccc1"));
}

// One row of the tool table. The callbacks take the sketch as an argument because the same row is
// run on two separate sketches, the reference and the one with the drag.
struct ToolCase
{
    const char* name;
    Kind kind;
    // Runs after prepare(), so the tool is set on a drawing that already has its atoms and its
    // undo history.
    std::function<void(const Sketch&)> install;
    /// Where the press lands.
    std::function<QPoint(const Sketch&)> press;
    /// The press itself is a whole edit (erase, R group): the edit follows it.
    bool editsAtPress;
};

// The edit that interrupts the drag. It is played on the reference without a drag and on the other
// sketch with the button held, so it must depend on nothing but the sketch it is given.
struct ActionCase
{
    const char* name;
    std::function<void(const Sketch&)> act;
};

// The place is worked out from the sketch's present layout. It has to be asked for before an edit
// that moves or removes that atom.
QPoint onFirstAtom(const Sketch& sketch)
{
    return viewPointOf(*sketch.view, sketch.firstAtom());
}

// A fixed viewport point near the top left corner, away from the pasted structure, for gestures
// that start on empty space. The unused parameter keeps the signature that ToolCase::press
// expects.
QPoint emptyCorner(const Sketch&)
{
    return QPoint(12, 12);
}

// Returns a callable and installs nothing yet, since the tables are built before there is a sketch
// to install on.
template <class Tool> std::function<void(const Sketch&)> plainTool()
{
    return [](const Sketch& sketch) {
        installTool<Tool>(sketch.view);
    };
}

} // namespace

// Runs 13 tools against 5 actions, 65 pairs, with two fresh sketches for each. The reference gets
// the action with no drag; the other gets it between the moves of a held drag. Both must end with
// the same drawing and the same growth of the history, so the expected result is never written out
// by hand.
TEST(GestureInterruption, AnEditPressedMidDragEndsTheDragFirst)
{
    const auto cyclohexane = [](const Sketch& sketch) {
        installTool<ChemistrySketcherTemplateTool>(sketch.view)
            ->setTemplate(ChemistrySketcherTemplateTool::Cyclohexane);
    };
    // The cast is unchecked, so this callback may be used only in rows of Kind::Reaction, whose
    // widget is a GenericReactionSketcherWidget. The tool also needs the controller of that same
    // widget, which is why it is looked up at install time.
    const auto atomMap = [](const Sketch& sketch) {
        auto* sketcher = static_cast<GenericReactionSketcherWidget*>(sketch.widget.get());
        installTool<ChemistrySketcherAtomMapTool>(sketch.view, &sketcher->controller());
    };
    const auto linker = [](const Sketch& sketch) {
        installTool<ChemistrySketcherLinkerTool>(sketch.view, true);
    };
    const ToolCase tools[] = {
        {"molecule draw", Kind::Molecule, plainTool<ChemistrySketcherDrawTool>(), onFirstAtom,
         false},
        {"molecule select move", Kind::Molecule, plainTool<ChemistrySketcherSelectTool>(),
         onFirstAtom, false},
        {"molecule lasso", Kind::Molecule, plainTool<ChemistrySketcherSelectTool>(), emptyCorner,
         false},
        {"molecule template", Kind::Molecule, cyclohexane, emptyCorner, false},
        {"molecule erase", Kind::Molecule, plainTool<ChemistrySketcherEraseTool>(), onFirstAtom,
         true},
        {"query draw", Kind::Query, plainTool<ChemistrySketcherDrawTool>(), onFirstAtom, false},
        {"query linker", Kind::Query, linker, onFirstAtom, false},
        {"query select move", Kind::Query, plainTool<ChemistrySketcherSelectTool>(), onFirstAtom,
         false},
        {"query lasso", Kind::Query, plainTool<ChemistrySketcherSelectTool>(), emptyCorner, false},
        {"query template", Kind::Query, cyclohexane, emptyCorner, false},
        {"query erase", Kind::Query, plainTool<ChemistrySketcherEraseTool>(), onFirstAtom, true},
        {"query R group", Kind::Query, plainTool<ChemistrySketcherRGroupTool>(), onFirstAtom, true},
        {"reaction atom map", Kind::Reaction, atomMap, onFirstAtom, false},
    };
    // The first entry has a second use: its runs are the ones that save a screenshot, so moving
    // another action to the front changes what the pictures show.
    const ActionCase actions[] = {
        {"Ctrl+Z",
         [](const Sketch& sketch) {
             sketch.keys(Qt::Key_Z);
         }},
        {"Ctrl+Y",
         [](const Sketch& sketch) {
             sketch.keys(Qt::Key_Y);
         }},
        {"Ctrl+V",
         [](const Sketch& sketch) {
             sketch.keys(Qt::Key_V);
         }},
        {"Delete",
         [](const Sketch& sketch) {
             sketch.keys(Qt::Key_Delete, Qt::NoModifier);
         }},
        {"Reset",
         [](const Sketch& sketch) {
             sketch.reset();
         }},
    };
    for (const ToolCase& tool : tools) {
        for (const ActionCase& action : actions) {
            SCOPED_TRACE(std::string(tool.name) + ", " + action.name);
            // What the action does to the drawing as it was before the press.
            Sketch reference(tool.kind);
            prepare(reference);
            tool.install(reference);
            // Taken before the click below, because an erase there removes the very atom the point
            // is computed from.
            const QPoint press = tool.press(reference);
            // Read before the click, so that for a tool that edits at the press the growth covers
            // both the press and the action.
            const int referenceBefore = reference.view->historySize();
            // For an erase or an R group the press is already a finished edit, which the
            // interruption must not take back, so the reference makes it too. For the other tools
            // the drag should leave nothing behind and the reference skips the press.
            if (tool.editsAtPress)
                click(*reference.view, press);
            action.act(reference);
            const int referenceGrowth = reference.view->historySize() - referenceBefore;

            Sketch sketch(tool.kind);
            prepare(sketch);
            tool.install(sketch);
            // Both sketches must have the same layout. With different press points the two results
            // could differ for reasons that have nothing to do with the interruption.
            ASSERT_EQ(tool.press(sketch), press);
            const int before = sketch.view->historySize();
            QWidget* viewport = sketch.view->viewport();
            hover(*sketch.view, press);
            QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, press);
            // Moves to 15, 30 and 45 pixels right of the press, so the gesture is well under way
            // when the action arrives.
            for (int step = 1; step <= 3; ++step)
                QTest::mouseMove(viewport, press + QPoint(15 * step, 0));
            // The button is still down here. The moves and the release that follow belong to a
            // gesture that has ended, and must neither take it up again nor add a step; a tool
            // that kept its drag state would change the drawing after the action.
            action.act(sketch);
            QTest::mouseMove(viewport, press + QPoint(60, 10));
            QTest::mouseMove(viewport, press + QPoint(70, 20));
            QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, press + QPoint(70, 20));
            QApplication::processEvents();

            EXPECT_EQ(drawingState(*sketch.view), drawingState(*reference.view));
            const int growth = sketch.view->historySize() - before;
            EXPECT_EQ(growth, referenceGrowth);
            // The comparison with the reference would also pass if both sides took too many steps,
            // so the number is bounded as well: one for the action, and one more if the press was
            // an edit.
            EXPECT_LE(growth, tool.editsAtPress ? 2 : 1);
            // Compares addresses to pick the first action, which gives one picture for each tool
            // instead of one for each of the 65 pairs.
            if (&action == &actions[0])
                saveScreenshot(*sketch.widget,
                               QStringLiteral("gesture-interrupted-%1.png")
                                   .arg(QString::fromLatin1(tool.name).replace(' ', '-')));
        }
    }
}

// Walks the history from end to end: empty, first paste, second paste, back past the start, then
// forward past the end. The states are captured on the way up and compared on the way back, so the
// test does not depend on how a structure is laid out.
TEST(UndoHistoryEnds, APasteIsOneStepAndRedoWorksAfterUndoingPastTheStart)
{
    for (const Kind kind : {Kind::Molecule, Kind::Query}) {
        SCOPED_TRACE(kind == Kind::Molecule ? "molecule sketcher" : "query sketcher");
        Sketch sketch(kind);
        // Read from the new sketch, since drawingState() gives different text for a view without a
        // molecule and for a molecule without atoms.
        const std::string empty = drawingState(*sketch.view);
        sketch.paste("CCCC");
        const std::string butane = drawingState(*sketch.view);
        ASSERT_NE(butane, empty);
        EXPECT_EQ(sketch.view->historySize(), 1) << "one paste, one step";
        sketch.paste("CCO");
        const std::string ethanol = drawingState(*sketch.view);
        EXPECT_EQ(sketch.view->historySize(), 2);

        sketch.keys(Qt::Key_Z);
        EXPECT_EQ(drawingState(*sketch.view), butane) << "one undo takes the whole paste back";
        sketch.keys(Qt::Key_Z);
        EXPECT_EQ(drawingState(*sketch.view), empty);
        // Two steps were made, so this third undo has nothing to take back. It must also leave the
        // position in the history alone: if it moved one further back, the next redo would not
        // bring up the first paste.
        sketch.keys(Qt::Key_Z);
        EXPECT_EQ(drawingState(*sketch.view), empty) << "past the start";
        sketch.keys(Qt::Key_Y);
        EXPECT_EQ(drawingState(*sketch.view), butane) << "the first redo after it";
        sketch.keys(Qt::Key_Y);
        EXPECT_EQ(drawingState(*sketch.view), ethanol);
        // The same at the other end: a redo with nothing waiting must leave the second paste as it
        // is.
        sketch.keys(Qt::Key_Y);
        EXPECT_EQ(drawingState(*sketch.view), ethanol) << "past the end";
        saveScreenshot(*sketch.widget, kind == Kind::Molecule
                                           ? QStringLiteral("undo-ends-molecule.png")
                                           : QStringLiteral("undo-ends-query.png"));
    }
}

// Ctrl+Z pressed straight after a click on Clean or Reset reaches the drawing, wherever the key
// goes: the click leaves the keyboard focus where it was.
TEST(UndoHistoryEnds, CtrlZRightAfterCleanOrResetTakesItBack)
{
    for (const Kind kind : {Kind::Molecule, Kind::Query, Kind::Reaction}) {
        for (const bool clean : {true, false}) {
            SCOPED_TRACE(std::string(kind == Kind::Molecule ? "molecule sketcher"
                                     : kind == Kind::Query  ? "query sketcher"
                                                            : "reaction sketcher") +
                         (clean ? ", Clean" : ", Reset"));
            Sketch sketch(kind);
            // The focus widget asked for further down is null unless a window of the application
            // is active, so the test waits for activation before it goes on.
            sketch.widget->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(sketch.widget.get()));
            sketch.paste(kind == Kind::Reaction ? "CC(=O)O.NC>>CC(=O)NC" : "CC(C)C1CCC(O)CC1");
            // The drawing, and in the reaction sketcher the arrow's place.
            const auto shown = [&sketch] {
                std::string state = drawingState(*sketch.view);
                if (sketch.kind == Kind::Reaction) {
                    const QGraphicsItem* arrow =
                        static_cast<GenericReactionSketcherWidget&>(*sketch.widget)
                            .controller()
                            .arrowItem();
                    state += arrow ? " arrow@" + std::to_string(qRound(arrow->pos().x())) + "," +
                                         std::to_string(qRound(arrow->pos().y()))
                                   : std::string(" no arrow");
                }
                return state;
            };
            if (kind == Kind::Reaction) {
                // A shown reaction is laid out already: the arrow clicked past the product (it
                // keeps the sides and takes the click's height) gives Clean something to change.
                auto& sketcher = static_cast<GenericReactionSketcherWidget&>(*sketch.widget);
                // The point is in scene coordinates, 40 units right of the top right corner of the
                // drawn reaction.
                sketcher.controller().addArrowSymbol(
                    sketch.view->graphicsMolecule()->sceneBoundingRect().topRight() +
                    QPointF(40, 0));
            }
            // The baseline is read after this click, so whatever the click itself does to the
            // drawing is already in it and is not blamed on the button or on the undo.
            QTest::mouseClick(sketch.view->viewport(), Qt::LeftButton, Qt::NoModifier,
                              QPoint(12, 12));
            const std::string drawn = shown();
            // The buttons are found by object name, and the reaction sketcher spells its names
            // differently from the other two. Renaming a button in a widget makes the lookup
            // return null and stops the test at the next check.
            const char* name = clean ? (kind == Kind::Reaction ? "cleanButton_" : "clean_button_")
                                     : (kind == Kind::Reaction ? "resetButton_" : "reset_button_");
            auto* button = sketch.widget->findChild<QAbstractButton*>(QString::fromLatin1(name));
            ASSERT_NE(button, nullptr);
            QTest::mouseClick(button, Qt::LeftButton);
            QApplication::processEvents();
            // The button has to change something. Otherwise Ctrl+Z would take back the step before
            // it, and the last comparison would fail for a misleading reason.
            ASSERT_NE(shown(), drawn);
            // The key goes to the widget that has the focus, not straight to the view. Sending it
            // to the view would hide a button that had taken the focus on its click.
            QWidget* focused = QApplication::focusWidget();
            ASSERT_NE(focused, nullptr);
            QTest::keyClick(focused, Qt::Key_Z, Qt::ControlModifier);
            QApplication::processEvents();
            EXPECT_EQ(shown(), drawn);
        }
    }
}

// The label typed on one atom waits for its commit while the next bond is already being drawn:
// the label and the bond are two steps.
TEST(UndoHistoryEnds, ALabelWaitingDuringADragIsAStepOfItsOwn)
{
    for (const Kind kind : {Kind::Molecule, Kind::Query}) {
        SCOPED_TRACE(kind == Kind::Molecule ? "molecule sketcher" : "query sketcher");
        Sketch sketch(kind);
        sketch.paste("CC");
        installTool<ChemistrySketcherDrawTool>(sketch.view);
        const int before = sketch.view->historySize();
        const std::string ethane = drawingState(*sketch.view);
        GraphicsAtom* atom = sketch.firstAtom();
        // The pointer first goes to an empty corner, so that coming to the atom is a real entry
        // onto it. The atom under the pointer is the one that takes the typed letter.
        hover(*sketch.view, QPoint(5, 5));
        hover(*sketch.view, viewPointOf(*sketch.view, atom));
        QTest::keyClick(sketch.view, 'n');
        ASSERT_TRUE(atom->labelCommitWaiting());

        // Empty space away from the atom, so the drag makes a bond of its own with two new atoms
        // instead of extending the pasted chain.
        const QPoint from(60, 60);
        hover(*sketch.view, from);
        QTest::mousePress(sketch.view->viewport(), Qt::LeftButton, {}, from);
        QTest::mouseMove(sketch.view->viewport(), from + QPoint(20, 0));
        // Waits 100 ms longer than the commit delay with the button still held, so the label's
        // commit falls due in the middle of the drag and not after the release.
        QTest::qWait(GraphicsAtom::editCommitDelayMs + 100);
        QTest::mouseMove(sketch.view->viewport(), from + QPoint(45, 0));
        QTest::mouseRelease(sketch.view->viewport(), Qt::LeftButton, {}, from + QPoint(45, 0));
        QApplication::processEvents();
        // The two pasted carbons plus the two ends of the new bond. This and the next check stop
        // the test if either edit failed, since the step count would then mean nothing.
        ASSERT_EQ(heavyAtomCount(*sketch.view), 4);
        ASSERT_EQ(sketch.firstAtom()->atom()->atomicNumber(), 7);
        EXPECT_EQ(sketch.view->historySize() - before, 2);

        // The first undo must remove the bond alone. If label and bond shared a step, the nitrogen
        // would go back to carbon here as well.
        sketch.keys(Qt::Key_Z);
        EXPECT_EQ(heavyAtomCount(*sketch.view), 2) << "the bond goes";
        EXPECT_EQ(sketch.firstAtom()->atom()->atomicNumber(), 7) << "the label stays";
        sketch.keys(Qt::Key_Z);
        EXPECT_EQ(drawingState(*sketch.view), ethane);
    }
}

// Places a ring, leaves the floating template over it so that its marks show, then switches tools.
// The marks are looked for twice, as scene items and as coloured pixels in the exported image,
// because a mark painted by something other than an ellipse item would escape the first search.
TEST(TemplateSession, NoMarkStaysAfterARingAndAToolSwitch)
{
    // Marks are the red hover rings and the blue rings of the atoms a ring would fuse onto.
    const auto markRings = [](const ChemicalDiagramWidget& view) {
        // The pen colour must match pure red or pure blue exactly, and hidden rings are not
        // counted. A change of the mark colours in the canvas has to be followed here.
        int count = 0;
        for (const QGraphicsItem* item : view.scene()->items())
            if (const auto* ring = qgraphicsitem_cast<const QGraphicsEllipseItem*>(item);
                ring && ring->isVisible() &&
                (ring->pen().color() == QColor(Qt::red) || ring->pen().color() == QColor(Qt::blue)))
                ++count;
        return count;
    };
    // Counts strongly red or blue pixels: the larger of red and blue above 180, the smallest
    // channel and green below 90. Pure red (255, 0, 0) counts. Black fails the first condition,
    // and white and a pale red such as (255, 128, 128) fail the second, so bonds and background
    // stay out.
    const auto markPixels = [](const QImage& image) {
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor colour = image.pixelColor(x, y);
                const int darkest = std::min({colour.red(), colour.green(), colour.blue()});
                count += std::max(colour.red(), colour.blue()) > 180 && darkest < 90 &&
                         colour.green() < 90;
            }
        return count;
    };
    struct Case
    {
        const char* name;
        Kind kind;
        std::function<void(const Sketch&)> next;
    } cases[] = {
        {"molecule, then draw", Kind::Molecule, plainTool<ChemistrySketcherDrawTool>()},
        {"molecule, then select", Kind::Molecule, plainTool<ChemistrySketcherSelectTool>()},
        {"query, then draw", Kind::Query, plainTool<ChemistrySketcherDrawTool>()},
        {"query, then select", Kind::Query, plainTool<ChemistrySketcherSelectTool>()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Sketch sketch(c.kind);
        sketch.paste("CCCC");
        installTool<ChemistrySketcherTemplateTool>(sketch.view)
            ->setTemplate(ChemistrySketcherTemplateTool::Cyclohexane);
        const QPoint spot(120, 120);
        hover(*sketch.view, spot);
        QTest::mouseMove(sketch.view->viewport(), spot);
        click(*sketch.view, spot);
        // The ring still floats over the placed one, marking its atoms.
        QTest::mouseMove(sketch.view->viewport(), spot + QPoint(2, 2));
        QApplication::processEvents();
        // Four atoms from the pasted chain and six from the ring: the ring was placed once and
        // shares no atom with the chain.
        ASSERT_EQ(heavyAtomCount(*sketch.view), 10);
        // Marks must be there before the switch, or finding none afterwards would prove nothing.
        ASSERT_GT(markRings(*sketch.view), 0) << "the floating ring marks what it covers";

        c.next(sketch);
        QApplication::processEvents();
        EXPECT_EQ(markRings(*sketch.view), 0);
        EXPECT_EQ(markPixels(sketch.view->toImage(1000)), 0) << "no mark in the copied image";
        saveScreenshot(
            *sketch.widget,
            QStringLiteral("template-then-tool-%1.png")
                .arg(QString::fromLatin1(c.name).remove(QLatin1Char(',')).replace(' ', '-')));
    }
}

TEST(PasteSession, ALargeStructureIsBroughtIntoView)
{
    // Six ring atoms, then a tail of 295 carbons: 301 heavy atoms, the number checked after the
    // paste.
    const std::string chain = "C1CCCCC1" + std::string(295, 'C');
    for (const Kind kind : {Kind::Molecule, Kind::Query}) {
        SCOPED_TRACE(kind == Kind::Molecule ? "molecule sketcher" : "query sketcher");
        Sketch sketch(kind);
        sketch.paste(chain.c_str());
        ASSERT_EQ(heavyAtomCount(*sketch.view), 301);
        // The part of the scene that the viewport shows, brought to scene coordinates so that it
        // can be compared with the atoms' rectangles.
        const QRectF visible =
            sketch.view->mapToScene(sketch.view->viewport()->rect()).boundingRect();
        // Starts as a null rectangle, which a union ignores, so the result covers the visible
        // atoms only. Hidden atoms are left out because they may lie outside the view without the
        // user missing anything.
        QRectF drawn;
        for (const GraphicsAtom* atom : sketch.view->graphicsMolecule()->atoms())
            if (atom->isVisible())
                drawn |= atom->sceneBoundingRect();
        EXPECT_TRUE(visible.contains(drawn))
            << "visible " << visible.x() << "," << visible.y() << " " << visible.width() << "x"
            << visible.height() << "; drawn " << drawn.x() << "," << drawn.y() << " "
            << drawn.width() << "x" << drawn.height();
        saveScreenshot(*sketch.widget, kind == Kind::Molecule
                                           ? QStringLiteral("large-paste-molecule.png")
                                           : QStringLiteral("large-paste-query.png"));
    }
}

// After an undo that keeps items, every atom holds what the same snapshot gives when it is
// read into a new drawing under the bond length of its step (the paste's), also the values the
// snapshot leaves out.
TEST(UndoHistoryEnds, AnUndoGivesEveryAtomWhatAFreshReadGives)
{
    for (const Kind kind : {Kind::Molecule, Kind::Query}) {
        SCOPED_TRACE(kind == Kind::Molecule ? "molecule sketcher" : "query sketcher");
        Sketch sketch(kind);
        sketch.paste("CCOC");
        // Set directly on the atoms, not through an edit, so that the values differ from those of
        // a new atom. If the snapshot does not carry the charge, a fresh read gives the default,
        // and an atom kept by the undo with 0.25 still in it shows up as a mismatch.
        for (GraphicsAtom* atom : sketch.view->graphicsMolecule()->atoms())
            atom->atom()->setPartialCharge(0.25);
        installTool<ChemistrySketcherDrawTool>(sketch.view);
        // Taken before the drag, so it describes the drawing that the undo has to bring back.
        const QByteArray before = sketch.view->graphicsMolecule()->snapshot(0);
        const double bondLength = sketch.view->graphicsMolecule()->bondLength();
        // Draws a bond 45 pixels down from the first atom, which gives the undo a step to take
        // back.
        drag(*sketch.view, viewPointOf(*sketch.view, sketch.firstAtom()),
             viewPointOf(*sketch.view, sketch.firstAtom()) + QPoint(0, 45));
        sketch.keys(Qt::Key_Z);

        auto fresh = std::make_unique<GraphicsMolecule>();
        // Must come before readSnapshot(), so that the snapshot is read under the same bond length
        // as in the view.
        fresh->setBondLength(bondLength);
        QDataStream stream(before);
        ASSERT_TRUE(fresh->readSnapshot(stream));
        const QList<GraphicsAtom*> shown = sketch.view->graphicsMolecule()->atoms();
        const QList<GraphicsAtom*> read = fresh->atoms();
        ASSERT_EQ(shown.size(), read.size());
        // The atoms are paired by their place in the lists, so the undo must also bring them back
        // in the order a fresh read gives. Values are compared exactly, coordinates included, with
        // no tolerance for rounding.
        for (qsizetype i = 0; i < shown.size(); ++i) {
            SCOPED_TRACE(i);
            const corvane::Atom& a = *shown[i]->atom();
            const corvane::Atom& b = *read[i]->atom();
            EXPECT_EQ(a.elementType(), b.elementType());
            EXPECT_EQ(a.formalCharge(), b.formalCharge());
            EXPECT_EQ(a.massNumber(), b.massNumber());
            EXPECT_EQ(a.name(), b.name());
            EXPECT_EQ(a.id(), b.id());
            EXPECT_EQ(a.partialCharge(), b.partialCharge());
            EXPECT_EQ(a.position().x(), b.position().x());
            EXPECT_EQ(a.position().y(), b.position().y());
        }
    }
}

TEST(AtomMenuSession, AfterAChoiceTheAtomIsNoLongerEditedAndShowsItsHoverRing)
{
    querysketchertest::QuerySketcherDriver driver;
    driver.open();
    driver.pasteWithKeys(QStringLiteral("CCO"));
    installTool<ChemistrySketcherDrawTool>(driver.view);
    GraphicsAtom* atom = driver.heavyAtoms().at(1);
    const QPoint at = viewPointOf(*driver.view, atom);
    hover(*driver.view, QPoint(5, 5));
    hover(*driver.view, at);
    // The cursor itself is put on the atom too, because the hover ring checked at the end is
    // expected only while the pointer is there once the menu has closed.
    QCursor::setPos(driver.view->viewport()->mapToGlobal(at));
    // Hovering alone has put the atom into editing. Without this state to leave, the later check
    // that editing has ended would pass trivially.
    ASSERT_TRUE(atom->isEditing());
    driver.chooseAtomMenuPath(atom, {QStringLiteral("Charge"), QStringLiteral("+1")});
    QApplication::processEvents();
    // Compares pointers only, without reading through them. If the choice had replaced the item,
    // the test stops here before the checks below use a dead pointer.
    ASSERT_TRUE(driver.view->graphicsMolecule()->atoms().contains(atom));
    EXPECT_NE(driver.exportedSmarts(true).find('+'), std::string::npos) << "the choice applies";
    EXPECT_FALSE(atom->isEditing());
    EXPECT_FALSE(atom->hasFocus());
    EXPECT_TRUE(atom->highlightItem()->isVisible()) << "the pointer is still on the atom";
    driver.saveScreenshot(QStringLiteral("atom-menu-choice-hover-ring.png"));
    driver.close();
}

namespace {

// Adds one for each atom of atomic number 7; items without a chemistry atom and a view without a
// molecule add nothing.
int nitrogenCount(const ChemicalDiagramWidget& view)
{
    int count = 0;
    if (const GraphicsMolecule* scene = view.graphicsMolecule())
        for (const GraphicsAtom* atom : scene->atoms())
            count += atom->atom() && atom->atom()->atomicNumber() == 7;
    return count;
}

// Returns the first nitrogen in the scene's list, or null if there is none. The structures used
// with it hold a single N, so the order of the list does not matter.
GraphicsAtom* nitrogenAtom(const ChemicalDiagramWidget& view)
{
    if (const GraphicsMolecule* scene = view.graphicsMolecule())
        for (GraphicsAtom* atom : scene->atoms())
            if (atom->atom() && atom->atom()->atomicNumber() == 7)
                return atom;
    return nullptr;
}

} // namespace

// 27 runs: three sketchers, three tools, three keys. The pointer was last over the N, so a key
// that reached its label would erase the N or turn it into a carbon. Either way the nitrogen count
// drops from 1 to 0, which is how the test notices.
TEST(GestureInterruption, AKeyPressedMidDragOverALabelLeavesTheLabelAlone)
{
    struct KeyCase
    {
        const char* name;
        int key;
    };
    const KeyCase keys[] = {
        {"Delete", Qt::Key_Delete}, {"Backspace", Qt::Key_Backspace}, {"c", Qt::Key_C}};
    for (const Kind kind : {Kind::Molecule, Kind::Query, Kind::Reaction}) {
        for (const char* toolName : {"template", "draw", "select"}) {
            for (const KeyCase& key : keys) {
                SCOPED_TRACE(std::string(kindName(kind)) + ", " + toolName + ", " + key.name);
                Sketch sketch(kind);
                sketch.paste(kind == Kind::Reaction ? "CCN>>CCO" : "CCN");
                // The template tool is chosen through its button's menu, and its first entry is
                // taken. The other two are plain buttons.
                if (std::string(toolName) == "template") {
                    QMenu* menu = sketch.buttonMenu("template");
                    ASSERT_TRUE(menu && !menu->actions().isEmpty());
                    menu->actions().front()->trigger();
                } else {
                    sketch.clickTool(toolName);
                }
                GraphicsAtom* nitrogen = nitrogenAtom(*sketch.view);
                ASSERT_NE(nitrogen, nullptr);
                const std::string before = drawingState(*sketch.view);
                const int stepsBefore = sketch.view->historySize();

                // The drag starts on the N and the key comes while the button is still down.
                QWidget* viewport = sketch.view->viewport();
                const QPoint at = viewPointOf(*sketch.view, nitrogen);
                // A drag of about 40 pixels, down and to the left. The key comes at the halfway
                // point, when the button is down and the gesture has begun.
                const QPoint by(-31, 26);
                hover(*sketch.view, at);
                QTest::mouseMove(viewport, at);
                QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, at);
                QTest::mouseMove(viewport, at + by / 2);
                QTest::keyClick(sketch.view, Qt::Key(key.key));
                QTest::mouseMove(viewport, at + by);
                QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, at + by);
                // Leaves the atom and then waits out the commit delay, so a label edit that the
                // key had started would be committed by now and be seen by the checks.
                hover(*sketch.view, QPoint(5, 5));
                waitForCommit();
                QApplication::processEvents();

                EXPECT_EQ(nitrogenCount(*sketch.view), 1) << sketch.written();
                // Whether the interrupted drag leaves a step of its own may depend on the tool, so
                // none or one is accepted. If there is one, a single undo must bring back the
                // whole drawing.
                const int growth = sketch.view->historySize() - stepsBefore;
                EXPECT_LE(growth, 1);
                if (growth > 0) {
                    sketch.keys(Qt::Key_Z);
                    EXPECT_EQ(drawingState(*sketch.view), before);
                }
                if (key.key == Qt::Key_Delete && std::string(toolName) == "template")
                    saveScreenshot(*sketch.widget,
                                   QStringLiteral("key-mid-drag-over-label-%1.png")
                                       .arg(QString::fromLatin1(kindName(kind)).split(' ')[0]));
            }
        }
    }
}

// Selecting must not touch the undo history, while cutting what was selected must add exactly one
// step. The written form is compared next to drawingState(), which leaves out such things as bond
// orders.
TEST(UndoHistoryEnds, ALassoTakesNoStepAndACutTakesOne)
{
    struct LassoCase
    {
        const char* name;
        /// The lasso's first corner lies on the N (the press lands on an item) or off the drawing.
        bool fromAtom;
    };
    const LassoCase lassos[] = {{"lasso from empty space", false}, {"lasso from an atom", true}};
    for (const Kind kind : {Kind::Molecule, Kind::Query, Kind::Reaction}) {
        for (const LassoCase& lasso : lassos) {
            SCOPED_TRACE(std::string(kindName(kind)) + ", " + lasso.name);
            Sketch sketch(kind);
            sketch.paste(kind == Kind::Reaction ? "CCN>>CCO" : "CCN");
            sketch.clickTool("select");
            GraphicsAtom* nitrogen = nitrogenAtom(*sketch.view);
            ASSERT_NE(nitrogen, nullptr);
            const std::string before = drawingState(*sketch.view);
            const std::string writtenBefore = sketch.written();
            const int stepsBefore = sketch.view->historySize();

            // A box around the N; the pointer comes back to its first corner and stays there.
            QWidget* viewport = sketch.view->viewport();
            const QPoint centre = viewPointOf(*sketch.view, nitrogen);
            // Half the side of the box, in pixels. It shrinks from 30 until the upper left corner
            // is clear of atoms and bonds, so that the press lands on empty space, but stops at 12
            // so that the box still surrounds the N.
            int reach = 30;
            while (reach > 12 && (sketch.view->atomAt(centre - QPoint(reach, reach)) ||
                                  sketch.view->bondAt(centre - QPoint(reach, reach))))
                --reach;
            // With the N at (200, 150) and a reach of 30, the lasso runs from (170, 120) to (230,
            // 180). Started on the atom, it runs from (200, 150) to (230, 180), with the N on its
            // first corner.
            const QPoint first = lasso.fromAtom ? centre : centre - QPoint(reach, reach);
            const QRect box(first, centre + QPoint(reach, reach));
            hover(*sketch.view, first);
            QTest::mouseMove(viewport, first);
            QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, first);
            // The path ends where it began, so the distance from press to release is zero although
            // the pointer has travelled. The gesture must still count as a lasso and not as a
            // click.
            for (const QPoint corner : {box.topRight(), box.bottomRight(), box.bottomLeft(), first})
                QTest::mouseMove(viewport, corner);
            QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, first);
            QApplication::processEvents();
            // The cut below acts on the selection, so without a selected N the rest of the test
            // would have nothing to show.
            ASSERT_TRUE(nitrogen->isSelected());
            EXPECT_EQ(sketch.view->historySize(), stepsBefore) << "the lasso changes nothing";
            EXPECT_EQ(drawingState(*sketch.view), before);

            sketch.keys(Qt::Key_X);
            waitForCommit();
            QApplication::processEvents();
            EXPECT_EQ(nitrogenCount(*sketch.view), 0) << sketch.written();
            EXPECT_EQ(sketch.view->historySize(), stepsBefore + 1) << "the cut is one step";
            if (lasso.fromAtom)
                saveScreenshot(*sketch.widget,
                               QStringLiteral("lasso-and-cut-%1.png")
                                   .arg(QString::fromLatin1(kindName(kind)).split(' ')[0]));
            sketch.keys(Qt::Key_Z);
            EXPECT_EQ(drawingState(*sketch.view), before);
            EXPECT_EQ(sketch.written(), writtenBefore);
        }
    }
}
