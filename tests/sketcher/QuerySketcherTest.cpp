// The query sketcher as a person uses it: its toolbar, clean-up, context menus and the help text
// under the pointer; SMARTS export with its report, paste of SMILES and SMARTS, images.

#include "../../bench/sketcher/PasteShapes.h"
#include "QuerySketcherTestSupport.h"
#include "SketcherToolTestSupport.h"

#include "canvas/ChemicalDiagramWidget.h"
#include "canvas/GraphicsAtom.h"
#include "canvas/GraphicsBond.h"
#include "canvas/GraphicsLinker.h"
#include "canvas/GraphicsMolecule.h"
#include "canvas/LayoutWork.h"
#include "query/AtomConstraints.h"
#include "query/Conditions.h"
#include "sketcher/ChemistrySketcherButtons.h"
#include "sketcher/ChemistrySketcherSelectTool.h"
#include "sketcher/ConstraintEditing.h"
#include "sketcher/ConstraintTexts.h"
#include "utilsqt/ToolButtonWithMenu.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QGraphicsTextItem>
#include <QKeyEvent>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <boost/make_shared.hpp>

#include <gtest/gtest.h>

#include <string>

using namespace querysketchertest;

namespace {

// Looks a descendant up by object name and type together, so a widget of the right name but
// another class counts as missing. The check is an EXPECT, which does not stop the test: a failed
// look-up names the child and then returns null, which the callers dereference at once. Renaming a
// widget in the sketcher therefore has to be followed here.
template <typename T> T* child(const QObject* parent, const char* name)
{
    T* found = parent->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

// Gives the entries in menu order; a separator would show up as an empty string unless it had been
// given a text.
QStringList actionTexts(const QMenu* menu)
{
    QStringList texts;
    for (const QAction* action : menu->actions())
        texts.append(action->text());
    return texts;
}

} // namespace

TEST_F(QuerySketcherSession, FreshSketcherHasItsToolbarTheSelectToolAndNoCutButtons)
{
    EXPECT_EQ(sketcher->objectName(), QStringLiteral("QuerySketcherWidget"));
    EXPECT_EQ(view->objectName(), QStringLiteral("diagramWidget_"));
    EXPECT_EQ(view->parentWidget(), sketcher.get());
    EXPECT_TRUE(boost::dynamic_pointer_cast<ChemistrySketcherSelectTool>(view->tool()));
    // isHidden() reads whether the widget itself was hidden, while isVisible() also depends on its
    // parents being shown, so these checks hold whether or not the window is on screen.
    for (const char* name : {"cutButton_", "selectFragButton_", "cutResetButton_"})
        EXPECT_TRUE(child<QWidget>(sketcher.get(), name)->isHidden()) << name;
    for (const char* name : {"select_button_", "draw_button_", "erase_button_", "wedge_button_",
                             "linker_button_", "template_button_", "flip_button_",
                             "edit_constraints_button_", "clean_button_", "reset_button_"})
        EXPECT_FALSE(child<QWidget>(sketcher.get(), name)->isHidden()) << name;

    auto* templates = child<ChemistrySketcherTemplateButton>(sketcher.get(), "template_button_");
    EXPECT_EQ(templates->menu()->actions().size(), 4) << "four ring templates";
    auto* constraints =
        child<UtilsQt::ToolButtonWithMenu>(sketcher.get(), "edit_constraints_button_");
    // Comparing whole lists pins the order as well as the wording. The bond dialog test below
    // triggers an entry of this menu by its index, so moving entries breaks that test too.
    EXPECT_EQ(actionTexts(constraints->menu()),
              QStringList({"Edit Atom Constraints...", "Edit Bond Constraints...",
                           "Edit Bond Path Constraints..."}));

    // The options are a bit set. Testing the flags one at a time lets a failure print the flag
    // that is wrong.
    const std::uint32_t options = view->options();
    for (const std::uint32_t on :
         {QueryMode, ExternalContextMenu, AtomContextMenu, BondContextMenu, LinkerContextMenu})
        EXPECT_TRUE(options & on) << on;
    for (const std::uint32_t off : {OwnContextMenu, MarkValenceErrors})
        EXPECT_FALSE(options & off) << off;

    // One switch governs both ways to a bond path, the toolbar button and the menu action. It is
    // turned back off so that the second half shows both return, and so that the screenshot has
    // the full toolbar.
    sketcher->setLinkerToolsHidden(true);
    EXPECT_TRUE(sketcher->isRestricted());
    EXPECT_TRUE(child<QToolButton>(sketcher.get(), "linker_button_")->isHidden());
    EXPECT_FALSE(sketcher->bondPathAction()->isVisible());
    sketcher->setLinkerToolsHidden(false);
    EXPECT_FALSE(child<QToolButton>(sketcher.get(), "linker_button_")->isHidden());
    EXPECT_TRUE(sketcher->bondPathAction()->isVisible());
    saveScreenshot(QStringLiteral("query-sketcher-empty.png"));
}

TEST_F(QuerySketcherSession, PastedTextIsShownAsAMoleculeOrAsItsQuery)
{
    // Text that reads as plain SMILES becomes the query of its molecule (elements only, aromatic
    // bonds); SMARTS-only text keeps its parsed constraints.
    const struct
    {
        const char* text;
        const char* exported;
    } cases[] = {
        {"c1ccccc1", "[#6]:1:[#6]:[#6]:[#6]:[#6]:[#6]:1"},
        {"CC(=O)O", "[#6]-[#6](=[#8])-[#8]"},
        {"[C;H1]C", "[C;H]C"},
        {"c1ccncc1", "[#6]:1:[#6]:[#6]:[#7]:[#6]:[#6]:1"},
        {"[#6]~[#7]", "[#6]~[#7]"},
        {"C[N+](C)(C)C", "[#6]-[#7+](-[#6])(-[#6])-[#6]"},
    };
    // The rows share one sketcher and nothing is cleared between them. Since the whole export is
    // compared, a paste that added to the drawing instead of replacing it would fail from the
    // second row on.
    for (const auto& row : cases) {
        SCOPED_TRACE(row.text);
        const int before = view->historySize();
        ShownBox box;
        {
            // The recorder has to exist before the keys are sent, and the inner scope ends it
            // before its findings are read.
            auto driver = recordMessageBox(box);
            pasteWithKeys(QString::fromLatin1(row.text));
        }
        EXPECT_FALSE(box.shown) << box.text.toStdString();
        EXPECT_GT(view->historySize(), before);
        EXPECT_EQ(exportedSmarts(), row.exported);
        EXPECT_FALSE(view->pasteHandled());
    }
    saveScreenshot(QStringLiteral("query-sketcher-pasted-ammonium.png"));
}

TEST_F(QuerySketcherSession, UnreadablePasteIsQuotedAndLeavesTheDrawing)
{
    ASSERT_TRUE(sketcher->setQueryFromText("CCO"));
    const std::string drawn = exportedSmarts();
    // The branch opened by "(C" is not closed, which makes the text unreadable at any length. 598
    // + 2 characters give 600, well past the length that is quoted whole.
    const std::string longText = std::string(598, 'C') + "(C";
    ASSERT_EQ(longText.size(), 600u);
    const struct
    {
        std::string text;
        std::string quoted;
    } cases[] = {
        {"C(C", "C(C"},
        {"[C", "[C"},
        {std::string(498, 'C') + "(C", std::string(498, 'C') + "(C"},
        {longText, longText.substr(0, 497) + "..."},
    };
    // The last two rows stand on either side of the quoting limit. 498 + 2 = 500 characters are
    // quoted in full, while the text of 600 is cut to its first 497 characters plus "...", which
    // is 500 again.
    for (const auto& row : cases) {
        SCOPED_TRACE(row.text.size());
        const int before = view->historySize();
        ShownBox box;
        {
            auto driver = recordMessageBox(box);
            pasteWithKeys(QString::fromStdString(row.text));
        }
        ASSERT_TRUE(box.shown);
        EXPECT_EQ(box.title, QStringLiteral("Paste Failed"));
        // As plain text the quote appears character for character; a format that allows markup
        // could swallow parts of a pasted string.
        EXPECT_EQ(box.format, Qt::PlainText);
        // The quote comes in lines of at most 72 characters, so that the box shows all of it.
        std::string lines;
        // Rebuilds the expected wrapping, with a line break before every piece but the first. A
        // quote of 500 characters makes six lines of 72 and a last one of 68; "C(C" stays on one
        // line.
        for (std::size_t start = 0; start < row.quoted.size(); start += 72)
            lines += (start ? "\n" : "") + row.quoted.substr(start, 72);
        EXPECT_EQ(box.text.toStdString(), "The SMILES/SMARTS string:\n\n" + lines +
                                              "\n\ncould not be converted to a search query");
        // All rows are compared with the same first drawing, so a failed paste may neither change
        // the structure nor add an undo step.
        EXPECT_EQ(exportedSmarts(), drawn);
        EXPECT_EQ(view->historySize(), before);
    }

    ShownBox box;
    {
        auto driver = recordMessageBox(box);
        EXPECT_FALSE(sketcher->setQueryFromText(""));
        // Lets the event loop run for a moment, so that a box opened from a queued call would be
        // caught as well.
        QTest::qWait(100);
    }
    EXPECT_FALSE(box.shown) << "an empty text is refused silently";
}

TEST_F(QuerySketcherSession, ControlVWithoutClipboardTextGoesOnToTheBaseHandler)
{
    QGuiApplication::clipboard()->setText(QString());
    QKeyEvent empty(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier);
    QApplication::sendEvent(sketcher.get(), &empty);
    // A key event starts out accepted, and QWidget's own key handler ignores keys it has no use
    // for. Finding it not accepted therefore shows that the sketcher passed the event on instead
    // of swallowing it.
    EXPECT_FALSE(empty.isAccepted());

    QGuiApplication::clipboard()->setText(QStringLiteral("C1CC1"));
    QKeyEvent filled(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier);
    // sendEvent delivers before it returns and leaves ownership with the caller, so the event can
    // live on the stack and both its state and the drawing can be checked straight away.
    QApplication::sendEvent(sketcher.get(), &filled);
    EXPECT_TRUE(filled.isAccepted());
    EXPECT_EQ(exportedSmarts(), "[#6]-1-[#6]-[#6]-1");

    // Ctrl+C is the counter-check with the clipboard still filled: the sketcher's handler must
    // react to the V key, not to the Ctrl modifier or to there being text.
    QKeyEvent other(QEvent::KeyPress, Qt::Key_C, Qt::ControlModifier);
    QApplication::sendEvent(sketcher.get(), &other);
    EXPECT_FALSE(other.isAccepted());
}

TEST(QuerySketcherPaste, ControlVPastesTheTextOnceInOneUndoStep)
{
    // SMILES shown as a molecule, and SMARTS shown as its query.
    for (const QString text : {QStringLiteral("c1ccccc1CN"), QStringLiteral("[#6;R]-[#7;H2]")}) {
        SCOPED_TRACE(text.toStdString());
        // The work of the paste slot, which pastes once, beside that of the keys.
        std::size_t work[2] = {0, 0};
        std::string pasted[2];
        // The flag doubles as the array index: 0 holds the run through the slot, 1 the run through
        // the keys. Each run opens a sketcher of its own, so both start from the same state and
        // their work can be compared.
        for (const bool keys : {false, true}) {
            QuerySketcherDriver driver;
            driver.open();
            ASSERT_TRUE(driver.sketcher->setQueryFromText("CCO"));
            const std::string before = driver.exportedSmarts();
            QGuiApplication::clipboard()->setText(text);
            // The counters are shared by the whole program, so they are cleared after the starting
            // molecule is in place; otherwise its layout would be counted with the paste.
            layoutWork() = {};
            if (keys)
                driver.pasteWithKeys(text);
            else
                driver.sketcher->pasteFromClipboard();
            work[keys] = layoutWork().centreComputations;
            pasted[keys] = driver.exportedSmarts();
            // A paste carried out twice could still export the right text, but a single undo would
            // then lead back to the first of the two and not to the starting molecule.
            driver.view->undo();
            EXPECT_EQ(driver.exportedSmarts(), before) << "one undo takes the paste away";
            driver.close();
        }
        EXPECT_EQ(pasted[1], pasted[0]);
        // Allows a tenth more work, in whole numbers: 100 centres by the slot permit 110 by the
        // keys. A second layout would come to about 200.
        EXPECT_LE(work[1], work[0] + work[0] / 10) << "Ctrl+V lays the structure out once";
    }
}

// Ctrl+V of every paste shape at n and 4n atoms: the centres and distances its layout works out
// grow with the drawing, not with its square.
TEST(QuerySketcherPaste, EveryShapeIsLaidOutInWorkLinearInItsSize)
{
    // Measures one paste in a fresh sketcher. The counters are cleared after opening and copied
    // before closing, so neither step is counted. The check for atoms matters because a refused
    // paste would do next to no work and pass as a fast one.
    const auto pasteWork = [](const std::string& text) {
        QuerySketcherDriver driver;
        driver.open();
        layoutWork() = {};
        driver.pasteWithKeys(QString::fromStdString(text));
        const LayoutWork work = layoutWork();
        EXPECT_FALSE(driver.view->graphicsMolecule()->atoms().isEmpty()) << text;
        driver.close();
        return work;
    };
    // The two sizes compared are 60 and 4 * 60 = 240.
    constexpr std::size_t small = 60;
    for (const benchdata::Shape shape : benchdata::shapes) {
        SCOPED_TRACE(benchdata::shapeName(shape));
        const LayoutWork few = pasteWork(benchdata::shapeText(shape, small));
        const LayoutWork many = pasteWork(benchdata::shapeText(shape, 4 * small));
        // If nothing were counted, both sides of the comparisons below could be 0 and they would
        // pass without testing anything.
        ASSERT_GT(few.centreComputations, 0u);
        // Linear is 4x; the square of the drawing would be 16x.
        EXPECT_LE(many.centreComputations, 5 * few.centreComputations)
            << "centres worked out at " << small << " atoms: " << few.centreComputations;
        // The nearest-centre look-ups of shown hydrogens measure a few more centres each in a
        // longer drawing (4.7x to 5.4x here).
        EXPECT_LE(many.distanceChecks, 6 * few.distanceChecks)
            << "distances measured at " << small << " atoms: " << few.distanceChecks;
    }
}

TEST_F(QuerySketcherSession, LinkerOnlyQueryKeepsTheSmartsOfItsAtomsAndBonds)
{
    ASSERT_TRUE(sketcher->setQueryFromText("CC.CO"));
    // The test relies on the atoms coming in the order of the text: 0 and 1 are the first
    // fragment, 2 and 3 the second. The drag from 1 to 2 thus joins the fragments by a linker and
    // not by a bond.
    const QList<GraphicsAtom*> atoms = heavyAtoms();
    ASSERT_EQ(atoms.size(), 4);
    QTest::mouseClick(child<QToolButton>(sketcher.get(), "linker_button_"), Qt::LeftButton);
    sketchertest::drag(*view, sketchertest::viewPointOf(*view, atoms[1]),
                       sketchertest::viewPointOf(*view, atoms[2]));
    ASSERT_EQ(view->graphicsMolecule()->linkers().size(), 1);

    const char expectedReport[] = "This query cannot be represented as a SMARTS pattern\n"
                                  "due to the following constraints:\n\n"
                                  "bond path length constraint\n";
    std::string report;
    // The text comes back as the result and the complaints through the argument. Both can be
    // filled at once: here the linker is reported and the remaining atoms and bonds are still
    // written.
    const std::string text = sketcher->smarts(report);
    EXPECT_EQ(report, expectedReport);
    EXPECT_EQ(text, "[#6]-[#6].[#6]-[#8]");

    // A known text on the clipboard makes it visible whether the copy wrote anything. In this test
    // it must be replaced; in the next one it must stay.
    QGuiApplication::clipboard()->setText(QStringLiteral("untouched"));
    ShownBox box;
    {
        auto driver = recordMessageBox(box);
        chooseBackgroundMenuEntry(QStringLiteral("Copy SMARTS"));
    }
    ASSERT_TRUE(box.shown);
    EXPECT_EQ(box.title, QStringLiteral("Copy SMARTS"));
    EXPECT_EQ(box.text.toStdString(), expectedReport);
    // The box informs but does not block: the SMARTS without the linker is copied although the
    // report says the query cannot be represented in full.
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), text);
    saveScreenshot(QStringLiteral("query-sketcher-linker.png"));
}

TEST_F(QuerySketcherSession, UnwritableAtomConstraintGivesNoSmartsAndTheFullReport)
{
    ASSERT_TRUE(sketcher->setQueryFromText("CCN"));
    // A ring count below 2 has no SMARTS form; the editing API sets it as the dialog would.
    applyAtomConstraintToAtoms(
        {heavyAtoms().first()}, view,
        boost::make_shared<RingCountConstraint>(Conditions::makeLessThan(2)));
    std::string report;
    // Unlike a linker, which is left out of the text, this constraint leaves no usable SMARTS at
    // all, and the empty result is what tells the caller so.
    EXPECT_EQ(sketcher->smarts(report), "");
    const std::string prefix = "This query cannot be represented as a SMARTS pattern\n"
                               "due to the following constraints:\n\n";
    // Stops the test on a mismatch, which also guards back() below, as that must not be called on
    // an empty string. The lines after the heading are only required to exist and to end in a line
    // break; their wording is not fixed here.
    ASSERT_EQ(report.substr(0, prefix.size()), prefix);
    EXPECT_GT(report.size(), prefix.size());
    EXPECT_EQ(report.back(), '\n');

    QGuiApplication::clipboard()->setText(QStringLiteral("untouched"));
    ShownBox box;
    {
        auto driver = recordMessageBox(box);
        sketcher->copySmarts();
    }
    ASSERT_TRUE(box.shown);
    EXPECT_EQ(box.title, QStringLiteral("Unable to Create SMARTS"));
    EXPECT_EQ(box.text.toStdString(), report);
    // With no SMARTS to offer, the copy must leave the user's clipboard as it was and not replace
    // it with an empty text.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("untouched"));
}

TEST_F(QuerySketcherSession, ConstraintsDroppedForOneReasonAreReportedOnce)
{
    ASSERT_TRUE(sketcher->setQueryFromText("CCN"));
    const QList<GraphicsAtom*> atoms = heavyAtoms();
    // "Not deuterium" on two atoms: SMARTS cannot negate an isotope.
    auto notDeuterium = boost::make_shared<ElementTypeConstraint>(corvane::Deuterium);
    notDeuterium->setMatchMode(1);
    // Both ends of the chain, the first carbon and the nitrogen, get the constraint, so the same
    // reason for dropping it arises twice in one export.
    applyAtomConstraintToAtoms({atoms[0], atoms[2]}, view, notDeuterium);
    std::string report;
    const std::string text = sketcher->smarts(report);
    EXPECT_FALSE(text.empty());
    // The whole report is compared, so a second "Could not negate isotope" line for the second
    // atom would fail. The wording also differs from that of a query that cannot be represented:
    // here the SMARTS remains valid but is less strict.
    EXPECT_EQ(report, "Some constraints have been dropped from the\nSMARTS pattern:\n\n"
                      "Could not negate isotope\n");

    ShownBox box;
    {
        auto driver = recordMessageBox(box);
        sketcher->copySmarts();
    }
    EXPECT_EQ(box.title, QStringLiteral("Copy SMARTS"));
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), text);
}

TEST_F(QuerySketcherSession, HelpTextShowsTheConstraintsOfTheItemUnderThePointer)
{
    // Gives both kinds of item something to describe: an atom with a hydrogen count or an element
    // list, and a bond with a choice of two types.
    ASSERT_TRUE(sketcher->setQueryFromText("[C;H1]-,=[N,O]"));
    const QList<GraphicsAtom*> atoms = heavyAtoms();
    ASSERT_EQ(atoms.size(), 2);
    GraphicsBond* bond = atoms[0]->bondTo(atoms[1]);
    ASSERT_NE(bond, nullptr);

    // The pointer really moves there: the help text follows it after queued scene changes too.
    const QPoint atomPoint = sketchertest::viewPointOf(*view, atoms[0]);
    QCursor::setPos(view->viewport()->mapToGlobal(atomPoint));
    sketchertest::hover(*view, atomPoint);
    QGraphicsTextItem* help = sketcher->helpTextItem();
    ASSERT_NE(help, nullptr);
    EXPECT_TRUE(help->isVisible());
    // The expected text comes from the function that describes the atom's query, so this checks
    // which item is described and not the wording. The check for a non-empty text rules out a
    // match of two empty strings.
    EXPECT_EQ(help->toPlainText(), atomConstraintHelpText(*atoms[0]->queryAtom()));
    EXPECT_FALSE(help->toPlainText().isEmpty());
    saveScreenshot(QStringLiteral("query-sketcher-help-text.png"));

    sketchertest::hover(*view, sketchertest::viewPointOf(*view, bond));
    EXPECT_TRUE(help->isVisible());
    EXPECT_EQ(help->toPlainText(), bondConstraintHelpText(*bond->queryBond()));

    // A point close to the corner of the view, away from the two atoms and their bond, serves as
    // empty space.
    sketchertest::hover(*view, QPoint(6, 6));
    EXPECT_FALSE(help->isVisible()) << "leaving the bond hides the text";

    // An edit with the pointer over a bond shows that bond's constraints; over empty space the
    // text is emptied.
    QCursor::setPos(view->viewport()->mapToGlobal(sketchertest::viewPointOf(*view, bond)));
    view->takeSnapshot(2);
    view->structureEdited();
    // The help text is refreshed by queued scene changes, so the event loop has to run before the
    // text is read.
    QTest::qWait(50);
    EXPECT_EQ(help->toPlainText(), bondConstraintHelpText(*bond->queryBond()));
    QCursor::setPos(view->viewport()->mapToGlobal(QPoint(6, 6)));
    view->structureEdited();
    QTest::qWait(50);
    EXPECT_EQ(help->toPlainText(), QString());
}

TEST_F(QuerySketcherSession, DismissedContextMenusLeaveNoContextItem)
{
    ASSERT_TRUE(sketcher->setQueryFromText("CC.CO"));
    const QList<GraphicsAtom*> atoms = heavyAtoms();
    GraphicsLinker* linker = view->graphicsMolecule()->addLinker(atoms[1], atoms[2]);
    ASSERT_NE(linker, nullptr);
    GraphicsBond* bond = atoms[0]->bondTo(atoms[1]);
    ASSERT_NE(bond, nullptr);

    bool contextSeen = false;
    // Runs while the menu is open and has to look at the context items before sending Escape,
    // because they are expected to be null once the menu has closed.
    const auto dismiss = [&](QMenu* menu) {
        contextSeen =
            sketcher->contextAtom() || sketcher->contextBond() || sketcher->contextLinker();
        QTest::keyClick(menu, Qt::Key_Escape);
    };
    // The linker's middle is found in its own coordinates and taken through the scene to the view,
    // since the click needs a view position.
    const QPoint linkerMiddle =
        view->mapFromScene(linker->mapToScene(linker->boundingRect().center()));
    for (const QPoint at : {sketchertest::viewPointOf(*view, atoms[0]),
                            sketchertest::viewPointOf(*view, bond), linkerMiddle}) {
        // Cleared for each item; otherwise the true left by the atom's menu would hide a missing
        // context for the bond or the linker.
        contextSeen = false;
        {
            // Has to be in place before the click: the menu is handled while rightClick runs, and
            // the next line already expects the driver to have done its work.
            editingtest::PopupDriver driver(dismiss);
            rightClick(at);
            EXPECT_TRUE(driver.ran());
        }
        EXPECT_TRUE(contextSeen) << "the clicked item is the context item while its menu runs";
        EXPECT_EQ(sketcher->contextAtom(), nullptr);
        EXPECT_EQ(sketcher->contextBond(), nullptr);
        EXPECT_EQ(sketcher->contextLinker(), nullptr);
    }
    // The atom's hover highlighting is back on.
    EXPECT_TRUE(atoms[0]->itemFlags() & HoverHighlights);
}

TEST_F(QuerySketcherSession, CleanUpLaysOutTheQueryAndKeepsTheScaleWithoutBonds)
{
    ASSERT_TRUE(sketcher->setQueryFromText("C.N"));
    GraphicsMolecule* scene = view->graphicsMolecule();
    // Two lone atoms have no bond from which a scale could be measured, so a length set by hand
    // must come through the clean-up unchanged.
    scene->setBondLength(21.5);
    QTest::mouseClick(child<QPushButton>(sketcher.get(), "clean_button_"), Qt::LeftButton);
    EXPECT_DOUBLE_EQ(view->graphicsMolecule()->bondLength(), 21.5);

    ASSERT_TRUE(sketcher->setQueryFromText("[C;R]1CC[N,O]CC1"));
    const std::string before = exportedSmarts();
    const QList<GraphicsAtom*> atoms = heavyAtoms();
    // Squash the drawing; the clean-up gives every bond the settings' length again.
    for (GraphicsAtom* atom : atoms)
        atom->setCentre(atom->centre() * 0.3);
    // Read after the atoms have been moved, so that the difference of one belongs to the clean-up
    // alone.
    const int history = view->historySize();
    QTest::mouseClick(child<QPushButton>(sketcher.get(), "clean_button_"), Qt::LeftButton);
    EXPECT_EQ(view->historySize(), history + 1);
    for (GraphicsBond* bond : view->graphicsMolecule()->bonds()) {
        const QLineF line(bond->beginAtom()->centre(), bond->endAtom()->centre());
        // Squashing took each bond to 0.3 of its length, so being within 1.0 of the setting means
        // that the clean-up really moved the atoms.
        EXPECT_NEAR(line.length(), view->settings().bondLength(), 1.0);
    }
    EXPECT_EQ(exportedSmarts(), before);
    saveScreenshot(QStringLiteral("query-sketcher-clean.png"));

    view->undo();
    // SMARTS holds no coordinates, so this shows that undoing the clean-up keeps the query with
    // its constraints; it says nothing about where the atoms are.
    EXPECT_EQ(exportedSmarts(), before);
}

TEST_F(QuerySketcherSession, CopiedImageIsAThousandPixelsWide)
{
    ASSERT_TRUE(sketcher->setQueryFromText("[$(C=O)]c1ccc[n,o]c1"));
    // Emptied first, so that an image found afterwards can only come from the menu entry. If none
    // is copied, the image is null and its width of 0 fails the check.
    QGuiApplication::clipboard()->clear();
    chooseBackgroundMenuEntry(QStringLiteral("Copy Image"));
    const QImage image = QGuiApplication::clipboard()->image();
    EXPECT_EQ(image.width(), 1000);
    EXPECT_GT(image.height(), 100);
    saveScreenshot(QStringLiteral("query-sketcher-recursive.png"));
}
TEST_F(QuerySketcherSession, PastedHydrogensThatArePartOfTheQueryStayInIt)
{
    // The display rule hides hydrogens with one neighbour; a deuterium, or a hydrogen bonded
    // only to hydrogen, is part of the query and stays drawn and exported. The hydrogen the
    // sketcher adds to a lone deuterium is not: "[2H]" is one atom.
    const struct
    {
        const char* text;
        const char* exported;
    } cases[] = {{"[2H]C", "[2H]-[#6]"}, {"[2H]", "[2H]"}, {"[H][H]", "[H]-[H]"}};
    for (const auto& row : cases) {
        SCOPED_TRACE(row.text);
        ASSERT_TRUE(sketcher->setQueryFromText(row.text));
        // Lets queued work run before the export, so that a hydrogen taken away a moment after
        // loading would be noticed.
        QTest::qWait(30);
        EXPECT_EQ(exportedSmarts(), row.exported);
    }
}

// Each row: a recursive SMARTS pasted, an edit, Ctrl+Z, Ctrl+Y, then a lasso round the whole
// drawing, Ctrl+C, and Ctrl+V in a second sketcher. Every step goes through a snapshot, which
// keeps a negated recursive SMARTS negated.
TEST_F(QuerySketcherSession, RecursiveSmartsSurvivesUndoRedoAndCopyIntoAnotherSketcher)
{
    struct Row
    {
        const char* text;
        const char* kept; ///< what the written SMARTS holds after every step
        const char* edit;
    };
    const Row rows[] = {
        {"[$(C=O),$(C#N)]CN", "$(C=O)", "charge"},
        {"[C;!$(C=O)]", "!$(C=O)", "bond"},
        {"[N;H2;D1;$(N-!@C);!$(N-C=[O,N,S])]", "!$(N-C=[O,N,S])", "bond"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        pasteWithKeys(QString::fromLatin1(row.text));
        const std::string pasted = exportedSmarts();
        // Looks for one part and not the whole text, as the writer may put the rest in another
        // form. Without that part in the pasted query the later steps would have nothing to keep,
        // so the test stops.
        ASSERT_NE(pasted.find(row.kept), std::string::npos) << pasted;
        const QList<GraphicsAtom*> atoms = heavyAtoms();
        ASSERT_FALSE(atoms.empty());
        if (std::string(row.edit) == "charge") {
            chooseAtomMenuPath(atoms.back(), {QStringLiteral("Charge"), QStringLiteral("+1")});
        } else {
            // Draws a new bond by dragging from the first atom to a point 60 pixels right and 30
            // down, then returns to the select tool, which the lasso below needs.
            QTest::mouseClick(child<QToolButton>(sketcher.get(), "draw_button_"), Qt::LeftButton);
            const QPoint from = sketchertest::viewPointOf(*view, atoms.front());
            sketchertest::drag(*view, from, from + QPoint(60, 30));
            QTest::mouseClick(child<QToolButton>(sketcher.get(), "select_button_"), Qt::LeftButton);
        }
        const std::string edited = exportedSmarts();
        // An edit that missed its target would make the undo and redo checks pass without proving
        // anything.
        ASSERT_NE(edited, pasted);
        EXPECT_NE(edited.find(row.kept), std::string::npos) << edited;

        view->setFocus();
        QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(exportedSmarts(), pasted);
        QTest::keyClick(view, Qt::Key_Y, Qt::ControlModifier);
        EXPECT_EQ(exportedSmarts(), edited);

        QWidget* viewport = view->viewport();
        const int right = viewport->width() - 4;
        const int bottom = viewport->height() - 4;
        // The corners lie 3 or 4 pixels inside the viewport, so the path stays within the view
        // while going round the drawing. The last point is one pixel below the first and closes
        // the loop.
        const QPoint corners[] = {{3, 3}, {right, 3}, {right, bottom}, {3, bottom}, {3, 4}};
        sketchertest::hover(*view, corners[0]);
        QTest::mousePress(viewport, Qt::LeftButton, {}, corners[0]);
        // Walks each side in quarters, as a real drag would. Multiplying before dividing makes
        // step 4 land exactly on the corner: the full difference times 4, divided by 4.
        for (int side = 1; side < 5; ++side)
            for (int step = 1; step <= 4; ++step)
                QTest::mouseMove(viewport, corners[side - 1] +
                                               (corners[side] - corners[side - 1]) * step / 4);
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, corners[4]);
        for (const GraphicsAtom* atom : heavyAtoms())
            EXPECT_TRUE(atom->isSelected());
        QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);

        // The second sketcher shares nothing with the first but the clipboard, so whatever it
        // exports, negation included, must have travelled in the copied data.
        QuerySketcherDriver other;
        other.open();
        QTest::mouseMove(other.view->viewport(), QPoint(200, 150));
        other.view->setFocus();
        QTest::keyClick(other.view, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(other.exportedSmarts(), edited);
        // The row's distance from the start of the array, 0 to 2, keeps the screenshots of the
        // rows from overwriting each other.
        other.saveScreenshot(QStringLiteral("query-sketcher-recursive-pasted-%1.png")
                                 .arg(static_cast<int>(&row - rows)));
        other.close();
    }
}

TEST_F(QuerySketcherSession, ControlVOnAClickedAtomPastesTheClipboardQuery)
{
    // A click gives the atom's label the keys; Ctrl+V still belongs to the sketcher.
    pasteWithKeys(QStringLiteral("[C;!$(C=O)]C"));
    const QList<GraphicsAtom*> atoms = heavyAtoms();
    ASSERT_FALSE(atoms.empty());
    const QPoint at = sketchertest::viewPointOf(*view, atoms.front());
    sketchertest::hover(*view, at);
    sketchertest::click(*view, at);
    // The situation under test exists only if the click really gave the atom the keyboard focus,
    // so the test stops otherwise.
    ASSERT_EQ(view->scene()->focusItem(), atoms.front());

    pasteWithKeys(QStringLiteral("[N;H2;$(N-C)]"));
    // The export holds the new query alone: the paste replaced the old drawing and did not end up
    // as text in the atom's label.
    EXPECT_EQ(exportedSmarts(), "[N;H2;$(N-C)]");
}

TEST_F(QuerySketcherSession, BondDialogsLeftAsTheyOpenedKeepAPastedBondTypeList)
{
    // The reader joins the two types of "-,=" by OR, which the type boxes cannot show.
    pasteWithKeys(QStringLiteral("C-,=;@N"));
    const std::string pasted = exportedSmarts();
    ASSERT_EQ(pasted, "C-,=;@N");
    // Looks the bond up afresh on each call, so no pointer from before a dialog is used after it,
    // when the drawing may have been rebuilt.
    const auto bondPoint = [this] {
        return sketchertest::viewPointOf(*view, sketchertest::heavyBonds(*view).front());
    };
    {
        // Two drivers wait at once, this one for the dialog and the next for the context menu that
        // leads to it. Both must exist before the right click. The callback takes a picture and
        // changes no field.
        auto driver = editingtest::editDialog(
            [](QWidget* dialog) {
                sketchertest::saveScreenshot(*dialog, QStringLiteral("bond-types-unshown.png"));
            },
            true);
        editingtest::PopupDriver menu([](QMenu* top) {
            editingtest::chooseMenuPath(top,
                                        {QStringLiteral("Bond Types"), QStringLiteral("Other...")});
        });
        rightClick(bondPoint());
        EXPECT_TRUE(menu.ran());
        EXPECT_TRUE(driver->ran());
    }
    // Writing the type boxes back unconditionally would lose the list "-,=", as they cannot show
    // it, so an untouched dialog has to leave the bond's types alone.
    EXPECT_EQ(exportedSmarts(), pasted);

    sketchertest::hover(*view, bondPoint());
    sketchertest::click(*view, bondPoint());
    // The toolbar's entry is reached without clicking an item, so the bond has to be selected
    // beforehand for the dialog to have something to edit.
    ASSERT_TRUE(sketchertest::heavyBonds(*view).front()->isSelected());
    {
        auto driver = editingtest::editDialog([](QWidget*) {}, true);
        auto* constraints =
            child<UtilsQt::ToolButtonWithMenu>(sketcher.get(), "edit_constraints_button_");
        // Index 1 is "Edit Bond Constraints...", the second of the three entries checked in the
        // first test.
        constraints->menu()->actions().at(1)->trigger();
        EXPECT_TRUE(driver->ran());
    }
    EXPECT_EQ(exportedSmarts(), pasted);
}
