// Sessions of a chemist at the keyboard and mouse: labels typed and retyped on hovered atoms in
// the molecule and query sketchers and under the ring tool, Escape during a drag inside a dialog,
// and the right button with the reaction-arrow tool.
#include "QuerySketcherTestSupport.h"
#include "SketcherToolTestSupport.h"

#include "canvas/ChemicalDiagramWidget.h"
#include "canvas/GraphicsAtom.h"
#include "canvas/GraphicsBond.h"
#include "canvas/GraphicsMolecule.h"
#include "chemistry/Atom.h"
#include "molfiles/GenericReaction.h"
#include "molfiles/ToolkitConversion.h"
#include "sketcher/ChemicalDiagramGenericReactionController.h"
#include "sketcher/ChemistrySketcherButtons.h"
#include "sketcher/ChemistrySketcherTemplateTool.h"
#include "sketcher/ChemistrySketcherWidget.h"
#include "sketcher/GenericReactionSketcherWidget.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QDialog>
#include <QLineF>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

using namespace sketchertest;

namespace {

// Drawn and expected molecules are written with the same flags; with different ones, equal
// molecules could give different strings.
constexpr unsigned smilesFlags = 0x01 | 0x20 | 0x40;

// Looks a child widget up by object name and type. A miss is recorded as a failure but doesn't end
// the test, and the null pointer goes back to the caller.
template <typename T> T* childOf(QWidget& parent, const char* name)
{
    T* found = parent.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

/// The right-hand atom of a bond drawn with the draw tool from (150, 150), 60 pixels long.
GraphicsAtom* drawOneBond(QWidget& sketcher, ChemicalDiagramWidget& view, const char* drawButton)
{
    if (auto* button = childOf<QAbstractButton>(sketcher, drawButton))
        QTest::mouseClick(button, Qt::LeftButton);
    drag(view, QPoint(150, 150), QPoint(210, 150));
    // Lets queued events run before the atoms are counted, so the count sees the finished bond.
    QApplication::processEvents();
    EXPECT_EQ(heavyAtomCount(view), 2);
    GraphicsAtom* right = nullptr;
    // The end is chosen by its position in the view, not by its index, so the result doesn't
    // depend on the order in which the scene lists its atoms. With ends near x = 150 and x = 210
    // the second one is returned.
    for (int i = 0; i < heavyAtomCount(view); ++i) {
        GraphicsAtom* atom = heavyAtomAt(view, i);
        if (!right || viewPointOf(view, atom).x() > viewPointOf(view, right).x())
            right = atom;
    }
    return right;
}

// A shown molecule sketcher with its canvas. Each instance starts with an empty drawing, so cases
// that build their own host can't see each other's atoms or undo steps.
struct MoleculeSketcherHost
{
    MoleculeSketcherHost()
    {
        sketcher = std::make_unique<ChemistrySketcherWidget>();
        sketcher->resize(560, 440);
        sketcher->show();
        // EXPECT is used because the ASSERT macros contain a return statement that a constructor
        // can't have. The window has to be exposed and activated before keys and mouse events are
        // sent to it.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(sketcher.get()));
        sketcher->activateWindow();
        view = sketcher->diagramWidget();
    }

    std::string smiles() const
    {
        // A null molecule becomes an empty string, so a comparison fails with a readable message
        // instead of the test crashing.
        const corvane::MoleculePtr drawn = sketcher->molecule();
        return drawn ? moleculeToSmiles(drawn, smilesFlags) : std::string();
    }

    // Owns the sketcher; the view pointer below is borrowed from it and is usable only while this
    // host lives.
    std::unique_ptr<ChemistrySketcherWidget> sketcher;
    ChemicalDiagramWidget* view = nullptr;
};

// Sends the expected SMILES through the same reader and writer as the drawn molecule, so a test
// can write "CO" without caring which atom the writer puts first.
std::string canonical(const std::string& smiles)
{
    return moleculeToSmiles(moleculeFromSmiles(smiles), smilesFlags);
}

} // namespace

// Types one label, waits for it to be stored, then types another on the same atom. The second must
// replace the first: after "N" and "Cl" the label is "Cl" and not "NCl", and the molecule is CCl.
TEST(LabelTypingSession, RetypedLabelReplacesTheWholeLabelEveryTime)
{
    struct Case
    {
        const char* first;
        const char* second;
        const char* smiles;
    } cases[] = {
        {"O", "S", "CS"},
        {"C", "N", "CN"},
        {"N", "Cl", "CCl"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.first) + " then " + c.second);
        MoleculeSketcherHost host;
        GraphicsAtom* end = drawOneBond(*host.sketcher, *host.view, "draw_button_");
        ASSERT_NE(end, nullptr);
        retype(*host.view, end, QString::fromLatin1(c.first));
        retype(*host.view, end, QString::fromLatin1(c.second));
        EXPECT_EQ(end->labelText(), QString::fromLatin1(c.second));
        EXPECT_EQ(host.smiles(), canonical(c.smiles));
        EXPECT_FALSE(saveScreenshot(*host.sketcher,
                                    QStringLiteral("retyped-label-%1-%2.png")
                                        .arg(QLatin1String(c.first), QLatin1String(c.second)))
                         .isEmpty());
    }
}

// An atom is first given a valid label, then one that can't be read as elements. The refusal must
// leave the query, the shown label and the atom's element as they were, so all three are compared
// with their state before the bad text.
TEST(LabelTypingSession, QueryLabelThatNamesNoElementIsRefused)
{
    for (const char* typed : {"Ch", "Zz9+", "Rb,Qq"}) {
        SCOPED_TRACE(typed);
        querysketchertest::QuerySketcherDriver driver;
        driver.open();
        GraphicsAtom* end = drawOneBond(*driver.sketcher, *driver.view, "draw_button_");
        ASSERT_NE(end, nullptr);
        retype(*driver.view, end, QStringLiteral("N"));
        const std::string before = driver.exportedSmarts();
        const QString labelBefore = end->labelText();
        // Makes sure that the "N" was really stored. Without it, the comparison below could pass
        // on an atom that had never changed.
        ASSERT_EQ(before, "[#6]-[#7]");

        retype(*driver.view, end, QString::fromLatin1(typed));
        EXPECT_EQ(driver.exportedSmarts(), before) << "the query keeps its constraints";
        EXPECT_EQ(end->labelText(), labelBefore) << "the label shows what is stored";
        EXPECT_EQ(end->atom()->atomicNumber(), 7);
        // The comma is taken out of the file name, so "Rb,Qq" is saved as
        // query-label-refused-RbQq.png.
        driver.saveScreenshot(QStringLiteral("query-label-refused-%1.png")
                                  .arg(QString::fromLatin1(typed).remove(QLatin1Char(','))));
        driver.close();
    }
}

TEST(LabelTypingSession, LetterTypedOverADrawnAtomWithTheRingToolGoesToThatAtom)
{
    MoleculeSketcherHost host;
    GraphicsAtom* end = drawOneBond(*host.sketcher, *host.view, "draw_button_");
    ASSERT_NE(end, nullptr);
    auto* templates = childOf<ChemistrySketcherTemplateButton>(*host.sketcher, "template_button_");
    ASSERT_TRUE(templates && templates->menu());
    // The template is picked by its place in the menu, so a change to the order of the entries
    // changes which ring this test uses.
    templates->menu()->actions().at(3)->trigger();
    // The cast checks that triggering the menu entry really made the template tool the active one;
    // its preview is needed below.
    auto tool = boost::dynamic_pointer_cast<ChemistrySketcherTemplateTool>(host.view->tool());
    ASSERT_TRUE(tool);

    // The pointer jumps onto the atom from a place where, one step earlier, a ring atom of the
    // floating template lay under the atom.
    ChemicalDiagramWidget& view = *host.view;
    const QPoint target = viewPointOf(view, end);
    // An empty spot far from the drawn bond, where the floating template can be measured without
    // touching an atom.
    const QPoint away(60, 300);
    hover(view, away);
    QTest::mouseMove(view.viewport(), away);
    GraphicsMolecule* preview = tool->preview();
    ASSERT_NE(preview, nullptr);
    ASSERT_FALSE(preview->atoms().isEmpty());
    // The distance from the pointer to one of the ring's atoms. If that atom lies at (70, 280)
    // while the pointer is at (60, 300), the offset is (10, -20), and moving the pointer to the
    // target minus this offset brings the ring atom onto the target.
    const QPoint ringAtomOffset = viewPointOf(view, preview->atoms().front()) - away;
    QTest::mouseMove(view.viewport(), target - ringAtomOffset);
    // Now the pointer itself is on the drawn atom and the ring atom has moved off by the offset.
    // The letter must follow the present pointer position and not the overlap of the step before.
    QTest::mouseMove(view.viewport(), target);
    // A lower-case letter is enough: the atom must become nitrogen, atomic number 7.
    QTest::keyClick(&view, 'n');
    waitForCommit();

    EXPECT_EQ(end->atom()->atomicNumber(), 7);
    EXPECT_EQ(host.smiles(), canonical("CN"));
    for (const GraphicsAtom* ringAtom : tool->preview()->atoms())
        EXPECT_NE(ringAtom->atom()->atomicNumber(), 7) << "the floating ring stays as it was";
    EXPECT_FALSE(
        saveScreenshot(*host.sketcher, QStringLiteral("ring-tool-typed-label.png")).isEmpty());
}

TEST(ToolKeySession, EscapeCancelsTheDragAndLeavesTheDialogOpen)
{
    QDialog dialog;
    // The dialog is the sketcher's parent and deletes it, so there is no delete here.
    auto* sketcher = new ChemistrySketcherWidget(&dialog);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(sketcher);
    dialog.resize(560, 440);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    dialog.activateWindow();
    ChemicalDiagramWidget& view = *sketcher->diagramWidget();
    GraphicsAtom* end = drawOneBond(*sketcher, view, "draw_button_");
    ASSERT_NE(end, nullptr);
    // The drawing and the length of the undo history are recorded before the drag; a cancelled
    // drag has to restore the first and add nothing to the second.
    const std::string drawn = moleculeToSmiles(sketcher->molecule(), smilesFlags);
    const int historySize = view.historySize();

    // A new bond is being dragged from the right-hand atom when Escape is pressed.
    QWidget* viewport = view.viewport();
    const QPoint from = viewPointOf(view, end);
    hover(view, from);
    // Press, moves and release are sent one by one, unlike in the drag helper, because Escape has
    // to arrive while the button is still down.
    QTest::mousePress(viewport, Qt::LeftButton, {}, from);
    for (int step = 1; step <= 4; ++step)
        QTest::mouseMove(viewport, from + QPoint(0, 15 * step));
    EXPECT_GT(heavyAtomCount(view), 2) << "the drag shows its bond";
    view.setFocus();
    QTest::keyClick(&view, Qt::Key_Escape);
    // A QDialog that receives Escape rejects itself and is hidden. It stays visible only if the
    // canvas consumes the key and doesn't pass it on to its parent.
    EXPECT_TRUE(dialog.isVisible()) << "Escape stays in the canvas";
    EXPECT_EQ(dialog.result(), 0);
    EXPECT_EQ(heavyAtomCount(view), 2) << "the dragged bond is gone at once";
    // The hand is still moving when the key is pressed, so a further move and the release follow.
    // Neither may bring the bond back or store it.
    QTest::mouseMove(viewport, from + QPoint(0, 70));
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, from + QPoint(0, 70));
    QApplication::processEvents();

    EXPECT_EQ(moleculeToSmiles(sketcher->molecule(), smilesFlags), drawn);
    EXPECT_EQ(view.historySize(), historySize) << "nothing to undo";
    // With no drag to cancel, the key must still not reach the dialog.
    QTest::keyClick(&view, Qt::Key_Escape);
    EXPECT_TRUE(dialog.isVisible()) << "also without a drag";
    EXPECT_FALSE(saveScreenshot(dialog, QStringLiteral("escape-cancels-drag.png")).isEmpty());

    // The next drag draws normally.
    drag(view, from, from + QPoint(0, 60));
    // The two atoms of the first bond and one new end. A drag state left over from the cancelled
    // one would show up here.
    EXPECT_EQ(heavyAtomCount(view), 3);
}

TEST(ToolKeySession, RightButtonWithTheArrowToolOpensTheMenuAndKeepsTheReaction)
{
    GenericReactionSketcherWidget sketcher;
    sketcher.resize(780, 360);
    sketcher.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sketcher));
    ChemicalDiagramWidget& view = *sketcher.diagramWidget();
    QGuiApplication::clipboard()->setText(QStringLiteral("CC(=O)O.NC>>CC(=O)NC"));
    // The shortcut is sent to the canvas, which has to have the focus for the paste to be handled
    // as it is for a user.
    view.setFocus();
    QTest::keyClick(&view, Qt::Key_V, Qt::ControlModifier);
    QTest::qWait(30);
    // Reads the reaction back as text. The clipboard is cleared first, so a copy that does nothing
    // yields an empty string and not the text pasted earlier or copied by the previous call.
    const auto smirks = [&] {
        QGuiApplication::clipboard()->clear();
        // The method is called by its name at run time, so renaming it still compiles and shows up
        // only as empty text here.
        QMetaObject::invokeMethod(&sketcher, "copySmirksToClipboard");
        return QGuiApplication::clipboard()->text();
    };
    const QString before = smirks();
    // The dot in the pasted text separates two reactants, which gives the right presses a gap to
    // land in.
    ASSERT_EQ(sketcher.controller().reaction()->reactants().size(), 2u);
    const QPointF arrowAt = sketcher.controller().arrowItem()->pos();
    const int historySize = view.historySize();

    QTest::mouseClick(childOf<QAbstractButton>(sketcher, "reactionArrowButton_"), Qt::LeftButton);
    // Right presses between the reactants and right of everything.
    for (const QPoint at : {QPoint(40, 300), QPoint(760, 300)}) {
        SCOPED_TRACE(at.x());
        // The closing is scheduled before the press because an open menu can run its own event
        // loop and hold up the lines after it. The timer fires after 50 ms, well within the 120 ms
        // waited below, so no popup is left open for the next position.
        QTimer::singleShot(50, [] {
            if (QWidget* popup = QApplication::activePopupWidget())
                popup->close();
        });
        QTest::mouseMove(view.viewport(), at);
        QTest::mousePress(view.viewport(), Qt::RightButton, {}, at);
        QTest::mouseRelease(view.viewport(), Qt::RightButton, {}, at);
        QTest::qWait(120);
        // Arrow position, reaction text and history are compared separately: an arrow that moved
        // without a change to the text, or an undo step without a visible change, would escape the
        // other checks.
        EXPECT_EQ(sketcher.controller().arrowItem()->pos(), arrowAt);
        EXPECT_EQ(smirks(), before);
        EXPECT_EQ(view.historySize(), historySize);
    }
    EXPECT_FALSE(saveScreenshot(sketcher, QStringLiteral("arrow-tool-right-button.png")).isEmpty());

    // The left button still places the arrow.
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, QPoint(760, 300));
    QTest::qWait(30);
    EXPECT_NE(sketcher.controller().arrowItem()->pos(), arrowAt);
}

// The label's delayed commit falls into the middle of a drag that has already begun elsewhere.
// Storing the label must not disturb the drag: the new bond has to follow the pointer, stay joined
// to the next drag and leave the oxygen on the first bond.
TEST(ToolKeySession, ReactionDragRightAfterALabelEditDrawsWhereThePointerGoes)
{
    GenericReactionSketcherWidget sketcher;
    sketcher.resize(1000, 600);
    sketcher.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sketcher));
    ChemicalDiagramWidget& view = *sketcher.diagramWidget();
    GraphicsAtom* end = drawOneBond(sketcher, view, "drawButton_");
    ASSERT_NE(end, nullptr);

    // The label is typed and the pointer goes straight on to draw the next bond.
    hover(view, viewPointOf(view, end));
    typeAsKeyboard(view, QStringLiteral("O"));
    // A person's drag lasts longer than the label's commit delay.
    const QPoint from(700, 400);
    const QPoint to(740, 400);
    hover(view, from);
    QTest::mousePress(view.viewport(), Qt::LeftButton, {}, from);
    // One move of 10 pixels gets the drag going before the wait, so the commit happens with the
    // button down and a bond under way.
    QTest::mouseMove(view.viewport(), from + QPoint(10, 0));
    waitForCommit();
    // The remaining moves go through x = 720, 730 and 740, because from + (40, 0) * step / 4 adds
    // 20, 30 and 40 pixels.
    for (int step = 2; step <= 4; ++step)
        QTest::mouseMove(view.viewport(), from + (to - from) * step / 4);
    QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, to);
    QApplication::processEvents();
    // Two atoms of the labelled bond and two of the new one. A drag that had joined the first bond
    // would give fewer.
    ASSERT_EQ(heavyAtomCount(view), 4);
    GraphicsBond* drawn = nullptr;
    // Finds the bond that belongs to the second drag: it neither ends at the labelled atom nor
    // begins at a neighbour of it.
    for (GraphicsBond* bond : heavyBonds(view))
        if (bond->beginAtom() != end && bond->endAtom() != end && !bond->beginAtom()->bondTo(end))
            drawn = bond;
    ASSERT_NE(drawn, nullptr);
    const QLineF line(viewPointOf(view, drawn->beginAtom()), viewPointOf(view, drawn->endAtom()));
    // The bond may be stored in either direction, at 0 or 180 degrees. Adding 180 and taking the
    // remainder by 180 turns both into 0, as 180 + 180 = 360 leaves nothing over.
    EXPECT_NEAR(std::fmod(line.angle() + 180.0, 180.0), 0.0, 1.0) << "a horizontal bond";

    // The next drag from the bond's end continues the chain.
    drag(view, to, to + QPoint(0, 50));
    // Only one atom is added, so the drag started from the existing end and not from a new atom on
    // top of it.
    EXPECT_EQ(heavyAtomCount(view), 5);
    EXPECT_EQ(end->atom()->atomicNumber(), 8);
    EXPECT_FALSE(
        saveScreenshot(sketcher, QStringLiteral("reaction-drag-after-label.png")).isEmpty());
}

// Ctrl+Z with the pointer resting on an atom: the atom under the pointer takes the next letter
// typed, as it did before the undo.
TEST(LabelTypingSession, LetterTypedRightAfterAnUndoGoesToTheAtomUnderThePointer)
{
    MoleculeSketcherHost host;
    ChemicalDiagramWidget& view = *host.view;
    GraphicsAtom* end = drawOneBond(*host.sketcher, view, "draw_button_");
    ASSERT_NE(end, nullptr);
    retype(view, end, QStringLiteral("O"));
    ASSERT_EQ(host.smiles(), canonical("CO"));

    const QPoint left(150, 150);
    // The pointer first leaves for an empty corner, so that its arrival on the left atom counts as
    // a new hover.
    hover(view, QPoint(5, 5));
    hover(view, left);
    // The system cursor is placed on the atom too, so code that asks for the cursor position gets
    // the same point as code that follows mouse events.
    QCursor::setPos(view.viewport()->mapToGlobal(left));
    QTest::keyClick(&view, Qt::Key_Z, Qt::ControlModifier);
    QApplication::processEvents();
    // The undo takes back the oxygen label and not the bond: two carbons are left.
    ASSERT_EQ(host.smiles(), canonical("CC"));
    typeAsKeyboard(view, QStringLiteral("N"));
    // The pointer leaves before the commit delay is over. The pending letter must still go to the
    // atom it was typed on.
    hover(view, QPoint(5, 5));
    waitForCommit();

    EXPECT_EQ(host.smiles(), canonical("CN"));
    // The SMILES is CN whichever end became nitrogen, so the atom at the left position is checked
    // itself. It is looked up again by position, and no pointer taken before the undo is used.
    const GraphicsAtom* underPointer = view.atomAt(left);
    ASSERT_NE(underPointer, nullptr);
    EXPECT_EQ(underPointer->atom()->atomicNumber(), 7);
    EXPECT_FALSE(
        saveScreenshot(*host.sketcher, QStringLiteral("label-typed-after-undo.png")).isEmpty());
}

// Each typing on an atom starts a new label, also after a commit while the pointer stays on the
// atom and on an atom just drawn, in both sketchers; capitals come with a Shift press of their own.
TEST(LabelTypingSession, EachTypingAfterACommitStartsANewLabel)
{
    // How the pointer came to be on the atom: by moving there after the bond was finished, by
    // ending the drag on it, or by clicking an empty spot and creating it.
    enum class Start
    {
        HoveredBondEnd,
        JustDrawnBondEnd,
        ClickedLoneAtom,
    };
    // One run of the test; element is the atomic number expected after the last of the typings, so
    // "N" then "Cl" ends at 17.
    struct Case
    {
        const char* name;
        bool query;
        Start start;
        std::vector<const char*> typings;
        int element;
    } cases[] = {
        {"molecule N then Cl", false, Start::HoveredBondEnd, {"N", "Cl"}, 17},
        {"query N then Cl", true, Start::HoveredBondEnd, {"N", "Cl"}, 17},
        {"molecule O then S then Br", false, Start::HoveredBondEnd, {"O", "S", "Br"}, 35},
        {"molecule Br on the drawn end", false, Start::JustDrawnBondEnd, {"Br"}, 35},
        {"query Br on the drawn end", true, Start::JustDrawnBondEnd, {"Br"}, 35},
        {"molecule Br on a clicked atom", false, Start::ClickedLoneAtom, {"Br"}, 35},
        {"query Br on a clicked atom", true, Start::ClickedLoneAtom, {"Br"}, 35},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MoleculeSketcherHost molecule;
        querysketchertest::QuerySketcherDriver query;
        // Both sketchers are constructed for each case, but the query one is opened only when the
        // case uses it, and closed again at the end of the loop.
        if (c.query)
            query.open();
        QWidget& sketcher = c.query ? static_cast<QWidget&>(*query.sketcher)
                                    : static_cast<QWidget&>(*molecule.sketcher);
        ChemicalDiagramWidget& view = c.query ? *query.view : *molecule.view;
        GraphicsAtom* atom = nullptr;
        if (c.start == Start::ClickedLoneAtom) {
            QTest::mouseClick(childOf<QAbstractButton>(sketcher, "draw_button_"), Qt::LeftButton);
            hover(view, QPoint(150, 150));
            click(view, QPoint(150, 150));
            atom = view.atomAt(QPoint(150, 150));
        } else if (c.start == Start::JustDrawnBondEnd) {
            // The drag ends with the pointer resting on the atom it draws.
            QTest::mouseClick(childOf<QAbstractButton>(sketcher, "draw_button_"), Qt::LeftButton);
            const QPoint from(150, 150);
            hover(view, from);
            QTest::mousePress(view.viewport(), Qt::LeftButton, {}, from);
            // The button stays down after these moves, so the atom found below is one that the
            // unfinished drag is showing.
            for (int step = 1; step <= 6; ++step)
                QTest::mouseMove(view.viewport(), from + QPoint(10 * step, 0));
            for (int i = 0; i < heavyAtomCount(view); ++i)
                if (!atom ||
                    viewPointOf(view, heavyAtomAt(view, i)).x() > viewPointOf(view, atom).x())
                    atom = heavyAtomAt(view, i);
            ASSERT_NE(atom, nullptr);
            // The drawn end need not lie exactly under the pointer, so the pointer is moved onto
            // it before the release. No hover follows, as the typing must work right after the
            // drag.
            const QPoint onEnd = viewPointOf(view, atom);
            QTest::mouseMove(view.viewport(), onEnd);
            QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, onEnd);
            QApplication::processEvents();
            // The atom was found during the drag. If the release had replaced it by another, this
            // pointer could not be used below.
            ASSERT_TRUE(view.graphicsMolecule()->atoms().contains(atom));
        } else {
            atom = drawOneBond(sketcher, view, "draw_button_");
        }
        ASSERT_NE(atom, nullptr);
        if (c.start == Start::HoveredBondEnd) {
            hover(view, QPoint(5, 5));
            hover(view, viewPointOf(view, atom));
        }
        // The pointer isn't moved between the typings. The second text must begin afresh after the
        // commit, so "O", "S", "Br" shows "Br" at the end and never "OSBr".
        for (const char* typed : c.typings) {
            typeAsKeyboard(view, QString::fromLatin1(typed));
            waitForCommit();
            EXPECT_EQ(atom->labelText(), QString::fromLatin1(typed));
        }
        EXPECT_EQ(atom->atom()->atomicNumber(), c.element);
        EXPECT_FALSE(
            saveScreenshot(sketcher, QStringLiteral("typed-after-commit-%1.png")
                                         .arg(QString::fromLatin1(c.name).replace(' ', '-')))
                .isEmpty());
        if (c.query)
            query.close();
    }
}
