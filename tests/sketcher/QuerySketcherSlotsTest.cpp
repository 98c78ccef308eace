// The query sketcher's constraint slots reached as a person reaches them: right clicks on the
// drawing open the real menus, which are walked with keys; dialogs and message boxes are
// answered while they are open.

#include "ConstraintEditingTestSupport.h"
#include "SketcherToolTestSupport.h"

#include "canvas/ChemicalDiagramWidget.h"
#include "canvas/GraphicsAtom.h"
#include "canvas/GraphicsBond.h"
#include "canvas/GraphicsLinker.h"
#include "canvas/GraphicsMolecule.h"
#include "canvas/ItemHelpers.h"
#include "query/AtomConstraints.h"
#include "query/BondConstraints.h"
#include "query/LinkerConstraints.h"
#include "query/QueryAtom.h"
#include "query/QueryBond.h"
#include "sketcher/ConstraintEditing.h"
#include "sketcher/QuerySketcherWidget.h"
#include "smarts/SmartsReader.h"
#include "smarts/SmartsWriter.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QCursor>
#include <QMenu>
#include <QMessageBox>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>

#include <boost/make_shared.hpp>

#include <gtest/gtest.h>

using editingtest::editDialog;
using editingtest::PopupDriver;
using editingtest::ShownMessage;

namespace {

// Each test gets its own sketcher in a real window. A test loads a query, selects some items,
// right-clicks another through chooseFromMenuAt, then reads the result from the drawing's items or
// from smarts(). The edits apply to the clicked item together with the selection, so tests set up
// both.
class QuerySketcherSlotsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        sketcher = std::make_unique<QuerySketcherWidget>();
        sketcher->resize(640, 420);
        sketcher->show();
        // The menu code maps viewport points to screen positions, so the window has to be on
        // screen before a test starts. A failed assertion in SetUp makes GoogleTest skip the test
        // body.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(sketcher.get()));
    }

    ChemicalDiagramWidget* view() const { return sketcher->diagramWidget(); }

    // Loads the text the way pasted text is loaded, which shows plain SMILES as a molecule. Tests
    // that need the constraints of the parsed SMARTS call setQuery on the view and lay it out
    // themselves.
    void show(const std::string& smarts)
    {
        ASSERT_TRUE(sketcher->setQueryFromText(smarts)) << smarts;
        QApplication::processEvents();
    }

    // Leaves out hydrogens and items without an atom, so hydrogens drawn as items of their own do
    // not shift the indices. Tests rely on the order following the text: in "CCCO", index 3 is the
    // oxygen.
    QList<GraphicsAtom*> heavyAtoms() const
    {
        QList<GraphicsAtom*> atoms;
        for (GraphicsAtom* atom : view()->graphicsMolecule()->atoms())
            if (atom->atom() && atom->atom()->atomicNumber() != 1)
                atoms.append(atom);
        return atoms;
    }

    // Writes the query the view holds now. Tests take this text before an edit and compare it
    // after undo, which catches a change to any part of the pattern, not just the edited atoms.
    std::string smarts() const
    {
        SmartsWriter writer(0);
        return writer.querySmarts(*view()->query(0));
    }

    /// Right-clicks the point with the pointer there; the menu that opens is walked along the
    /// path.
    void chooseFromMenuAt(QPoint at, const QStringList& path)
    {
        // The driver has to exist before the event is sent, because the menu opens and is walked
        // while sendEvent is still running. That is also why the path can be captured by reference
        // and ran() can be checked straight afterwards.
        PopupDriver driver([&path](QMenu* menu) { editingtest::chooseMenuPath(menu, path); });
        const QPoint global = view()->viewport()->mapToGlobal(at);
        // The system cursor and the hover event are both moved to the point, so code that asks for
        // either position finds the same item under the pointer.
        QCursor::setPos(global);
        sketchertest::hover(*view(), at);
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, global);
        QApplication::sendEvent(view()->viewport(), &event);
        EXPECT_TRUE(driver.ran()) << "no menu opened";
        // The clicked item counts as context only while its menu is handled. If one of these
        // pointers stayed set, the next slot called directly would edit that item as well as the
        // selection.
        EXPECT_EQ(sketcher->contextAtom(), nullptr);
        EXPECT_EQ(sketcher->contextBond(), nullptr);
        EXPECT_EQ(sketcher->contextLinker(), nullptr);
    }

    std::unique_ptr<QuerySketcherWidget> sketcher;
};

// A result of 1 after an edit shows both that the constraint was set and that no duplicate was
// added beside it; 0 shows the atom was left alone.
template <class Constraint> std::size_t countOf(const GraphicsAtom* atom)
{
    return findAtomConstraints<Constraint>(*atom->queryAtom()).size();
}

TEST_F(QuerySketcherSlotsTest, ChargeFromTheMenuOfAnUnselectedAtomChangesItAndTheSelection)
{
    show("CCCO");
    const QList<GraphicsAtom*> atoms = heavyAtoms();
    ASSERT_EQ(atoms.size(), 4);
    atoms[0]->setSelected(true);
    // The spy is made after loading and selecting, so it counts only the edit. One snapshot is one
    // undo step, however many atoms change.
    QSignalSpy snapshots(view(), &ChemicalDiagramWidget::snapshotTaken);
    chooseFromMenuAt(sketchertest::viewPointOf(*view(), atoms[3]), {"Charge", "+1"});
    EXPECT_EQ(snapshots.count(), 1);
    // Atom 0 is selected and atom 3 is clicked, so exactly these two get a charge constraint; the
    // two atoms between them stay unconstrained.
    const std::size_t expected[] = {1, 0, 0, 1};
    for (int index = 0; index < 4; ++index) {
        SCOPED_TRACE(index);
        EXPECT_EQ(countOf<FormalChargeConstraint>(atoms[index]), expected[index]);
    }
}

TEST_F(QuerySketcherSlotsTest, AnyHalogenIsOneStepSharingOneElementList)
{
    // The parsed query is set directly so that the ring atoms keep the aromaticity constraints
    // that "c" stands for, which are checked below. The layout then places the atoms so they can
    // be clicked.
    view()->setQuery(parseSmartsQuery("c1ccccc1"), 0);
    view()->layoutStructure();
    const std::string before = smarts();
    const QList<GraphicsAtom*> atoms = heavyAtoms();
    ASSERT_EQ(atoms.size(), 6);
    atoms[0]->setSelected(true);
    atoms[2]->setSelected(true);
    QSignalSpy snapshots(view(), &ChemicalDiagramWidget::snapshotTaken);
    chooseFromMenuAt(sketchertest::viewPointOf(*view(), atoms[4]), {"Elements", "Any Halogen"});
    EXPECT_EQ(snapshots.count(), 1);
    const auto first = findAtomConstraints<ElementTypeConstraint>(*atoms[0]->queryAtom());
    ASSERT_EQ(first.size(), 1u);
    std::vector<int> listed;
    for (const corvane::ElementType element : first.front()->elementTypes())
        listed.push_back(int(element));
    // These are the atomic numbers of fluorine, chlorine, bromine and iodine. The comparison
    // covers the order too.
    EXPECT_EQ(listed, (std::vector<int>{9, 17, 35, 53}));
    for (const int index : {0, 2, 4}) {
        SCOPED_TRACE(index);
        // Setting the element list also drops the aromaticity constraint of an edited atom. Atom 1
        // was neither selected nor clicked and keeps its own, as checked after the loop.
        EXPECT_EQ(countOf<AtomAromaticityConstraint>(atoms[index]), 0u);
        // This compares pointers, not contents: the three atoms must hold the very same constraint
        // object, not equal copies.
        EXPECT_EQ(findAtomConstraints<ElementTypeConstraint>(*atoms[index]->queryAtom()).front(),
                  first.front());
        // A drawn atom shows one element only, here the first of the list, fluorine.
        EXPECT_EQ(atoms[index]->atom()->atomicNumber(), 9);
    }
    EXPECT_EQ(countOf<AtomAromaticityConstraint>(atoms[1]), 1u);
    sketchertest::saveScreenshot(*view(), QStringLiteral("query-sketcher-any-halogen.png"));
    view()->undo();
    EXPECT_EQ(smarts(), before);
}

TEST_F(QuerySketcherSlotsTest, HydrogenCountOtherOnThreeAtomsIsOneUndoStep)
{
    show("CCCC");
    const std::string before = smarts();
    const QList<GraphicsAtom*> atoms = heavyAtoms();
    atoms[0]->setSelected(true);
    atoms[1]->setSelected(true);
    QSignalSpy snapshots(view(), &ChemicalDiagramWidget::snapshotTaken);
    // The handler is set up before the menu is opened, since the dialog appears while the menu
    // choice is still being handled. The last argument is true where the entered values must take
    // effect; the test that only reads the choices passes false.
    const auto dialog = editDialog(
        [](QWidget* shown) {
            auto* combo = shown->findChild<QComboBox*>(QStringLiteral("operatorComboBox_"));
            combo->setCurrentIndex(combo->findText(QStringLiteral("Equal to")));
            auto* spin = shown->findChild<QSpinBox*>(QStringLiteral("valueSpinBox_"));
            // Selecting the old value first makes the typed digit replace it instead of being
            // added to it.
            spin->selectAll();
            QTest::keyClicks(spin, QStringLiteral("2"));
        },
        true);
    chooseFromMenuAt(sketchertest::viewPointOf(*view(), atoms[2]), {"Hydrogen Count", "Other..."});
    ASSERT_TRUE(dialog->ran());
    EXPECT_EQ(snapshots.count(), 1);
    for (const int index : {0, 1, 2})
        EXPECT_EQ(countOf<HydrogenCountConstraint>(atoms[index]), 1u) << index;
    EXPECT_EQ(countOf<HydrogenCountConstraint>(atoms[3]), 0u);
    view()->undo();
    EXPECT_EQ(smarts(), before);
}

TEST_F(QuerySketcherSlotsTest, BondEditWhoseLayoutDeletesTheClickedHydrogenBondIsSafe)
{
    view()->setQuery(parseSmartsQuery("[#1]C(C)(C)C"), 0);
    view()->layoutStructure();
    GraphicsBond* hydrogenBond = nullptr;
    GraphicsBond* carbonBond = nullptr;
    // Hidden hydrogen bonds are passed over because the bond found here has to be right-clicked.
    // Where several bonds qualify, the last one is kept.
    for (GraphicsBond* bond : view()->graphicsMolecule()->bonds()) {
        const bool toHydrogen = bond->beginAtom()->atom()->atomicNumber() == 1 ||
                                bond->endAtom()->atom()->atomicNumber() == 1;
        if (toHydrogen && bond->isVisible())
            hydrogenBond = bond;
        else if (!toHydrogen)
            carbonBond = bond;
    }
    ASSERT_NE(hydrogenBond, nullptr);
    ASSERT_NE(carbonBond, nullptr);
    // The carbon bond is selected and the hydrogen bond is clicked, so one dialog changes both.
    carbonBond->setSelected(true);
    const int bondsBefore = int(view()->graphicsMolecule()->bonds().size());
    const auto dialog = editDialog(
        [](QWidget* shown) { editingtest::checkBondTypes(shown, {"doubleCheckBox_"}); }, true);
    chooseFromMenuAt(sketchertest::viewPointOf(*view(), hydrogenBond), {"Bond Types", "Other..."});
    ASSERT_TRUE(dialog->ran());
    // Both bonds became double, so the layout took the hydrogen off the crowded carbon (and one
    // off the methyl group) while the clicked bond's menu was still open.
    EXPECT_FALSE(isBondItemOfView(view(), hydrogenBond));
    // With both bonds double, the central carbon would have 2 + 2 + 1 + 1 = 6 bonds; without the
    // hydrogen it has 2 + 1 + 1 = 4. The methyl carbon would have 2 + 3 = 5 and gets back to 4 by
    // losing one hydrogen. That makes two bonds fewer.
    EXPECT_EQ(int(view()->graphicsMolecule()->bonds().size()), bondsBefore - 2);
    // The layout may delete bond items, so carbonBond is read only once the view is known to hold
    // it still. hydrogenBond must not be dereferenced from here on.
    ASSERT_TRUE(isBondItemOfView(view(), carbonBond));
    EXPECT_EQ(carbonBond->bond()->type(), corvane::Bond::Double);
    // The sketcher goes on working on the rebuilt drawing.
    sketcher->onMatchUnspecifiedUpDownBond(true);
    // No menu was open for this call, so the slot found the bond through the selection, which
    // outlived the rebuild.
    EXPECT_TRUE(carbonBond->annotations().boolValue(matchUnspecifiedChiralityKey));
}

TEST_F(QuerySketcherSlotsTest, HiddenLinkerToolsRestrictTheEditors)
{
    sketcher->setLinkerToolsHidden(true);
    show("CC");
    QStringList choices;
    const auto dialog = editDialog(
        [&choices](QWidget* shown) {
            const auto* combo = shown->findChild<QComboBox*>(QStringLiteral("operatorComboBox_"));
            for (int index = 0; index < combo->count(); ++index)
                choices.append(combo->itemText(index));
        },
        false);
    chooseFromMenuAt(sketchertest::viewPointOf(*view(), heavyAtoms()[0]), {"Charge", "Other..."});
    ASSERT_TRUE(dialog->ran());
    // With the linker tools hidden, only the equality operators are offered and the range
    // comparisons are left out.
    EXPECT_EQ(choices, (QStringList{"Any", "Equal to", "Not equal to"}));

    QSignalSpy snapshots(view(), &ChemicalDiagramWidget::snapshotTaken);
    heavyAtoms()[0]->setSelected(true);
    // An atom is selected, yet the slot must do nothing while the linker tools are hidden. No
    // driver is waiting to answer a dialog here, so the call has to return by itself.
    sketcher->onEditHeavyAtoms();
    EXPECT_EQ(snapshots.count(), 0);
}

TEST_F(QuerySketcherSlotsTest, EditorsOfTheToolbarReportAnEmptySelection)
{
    show("CC");
    sketcher->setParentlessMessageBoxes(true);
    const struct
    {
        const char* entry;
        const char* title;
        const char* text;
    } cases[] = {
        {"Edit Atom Constraints...", "No Atoms Selected",
         "Please select the atoms you wish to edit."},
        {"Edit Bond Constraints...", "No Bonds Selected",
         "Please select the bonds you wish to edit"},
        {"Edit Bond Path Constraints...", "No Bond Paths Selected",
         "Please select the bond paths you wish to edit"},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.entry);
        QAction* action = nullptr;
        // The action is found by its text and triggered, so the test covers the link from the menu
        // entry to its slot as well as the message.
        for (QAction* candidate : sketcher->findChildren<QAction*>())
            if (candidate->text() == QLatin1String(each.entry))
                action = candidate;
        ASSERT_NE(action, nullptr);
        ShownMessage shown;
        bool parentless = false;
        // The message box is modal and trigger() returns only after it is closed, so the driver
        // must be in place first. What the test needs from the box is copied out while it is open.
        editingtest::ModalDriver driver([&](QWidget* modal) {
            parentless = modal->parentWidget() == nullptr;
            auto* box = qobject_cast<QMessageBox*>(modal);
            ASSERT_NE(box, nullptr);
            shown = {box->windowTitle(), box->text()};
            QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
        });
        action->trigger();
        ASSERT_TRUE(driver.ran());
        EXPECT_EQ(shown.title, each.title);
        EXPECT_EQ(shown.text, each.text);
        EXPECT_TRUE(parentless);
    }
}

// Adds two linkers between two separate fragments, so that a test can click one and select the
// other.
class QuerySketcherLinkerSlotsTest : public QuerySketcherSlotsTest
{
protected:
    void SetUp() override
    {
        // The base class creates the sketcher that view() reads, so it has to run first.
        QuerySketcherSlotsTest::SetUp();
        view()->setQuery(parseSmartsQuery("CCN.OCC"), 0);
        view()->layoutStructure();
        const QList<GraphicsAtom*> atoms = heavyAtoms();
        ASSERT_EQ(atoms.size(), 6);
        // Atoms 0 to 2 are C, C, N and atoms 3 to 5 are O, C, C. The first linker runs from the
        // nitrogen to the last carbon, the second from the first carbon to the oxygen, so both
        // cross from one fragment to the other.
        first = view()->graphicsMolecule()->addLinker(atoms[2], atoms[5]);
        second = view()->graphicsMolecule()->addLinker(atoms[0], atoms[3]);
        ASSERT_TRUE(first && second);
        // Qt ignores setSelected on an item without this flag, and the tests select linkers in
        // code.
        for (GraphicsLinker* linker : {first, second})
            linker->setFlag(QGraphicsItem::ItemIsSelectable, true);
    }

    /// A point of the linker's line where nothing else would take the right click.
    QPoint pointOf(const GraphicsLinker* linker) const
    {
        // The atom centres are in the coordinates of the linker's parent item, so each point goes
        // through the scene before it becomes a viewport position.
        const QLineF line(linker->firstAtom()->centre(), linker->secondAtom()->centre());
        // Tries seven points from 20% to 80% of the way along, keeping clear of the atoms at both
        // ends. The linkers may cross bonds or each other, so a fixed midpoint could hit something
        // else.
        for (int step = 2; step <= 8; ++step) {
            const QPoint at =
                view()->mapFromScene(linker->parentItem()->mapToScene(line.pointAt(step / 10.0)));
            if (view()->linkerAt(at) == linker && !view()->atomAt(at) && !view()->bondAt(at))
                return at;
        }
        ADD_FAILURE() << "no free point on the linker";
        // The test has already been marked as failed here; the returned point is just (0, 0).
        return {};
    }

    GraphicsLinker* first = nullptr;
    GraphicsLinker* second = nullptr;
};

TEST_F(QuerySketcherLinkerSlotsTest, NoCyclicBondsFromTheMenuSetsCyclicityTwo)
{
    second->setSelected(true);
    QSignalSpy snapshots(view(), &ChemicalDiagramWidget::snapshotTaken);
    chooseFromMenuAt(pointOf(first), {"Cyclicity", "No Cyclic Bonds"});
    EXPECT_EQ(snapshots.count(), 1);
    EXPECT_EQ(first->cyclicity(), 2);
    EXPECT_EQ(second->cyclicity(), 2);

    // The context linker is gone, so a later slot acts on the selection only.
    second->setSelected(false);
    // Nothing is selected and the menu has closed, so the slot has no linker to work on: it must
    // show the message and leave the cyclicity at 2.
    ShownMessage shown;
    const auto box = editingtest::answerMessageBox(shown);
    sketcher->onSetAllowCyclicLinker(true);
    ASSERT_TRUE(box->ran());
    EXPECT_EQ(shown.title, "No Linkers Selected");
    EXPECT_EQ(shown.text, "Please select the linkers you wish to edit.");
    EXPECT_EQ(first->cyclicity(), 2);
}

TEST_F(QuerySketcherLinkerSlotsTest, LengthDialogGivesEachLinkerItsOwnRange)
{
    second->setSelected(true);
    const auto dialog = editDialog(
        [](QWidget* shown) {
            auto* to = shown->findChild<QSpinBox*>(QStringLiteral("toSpinBox_"));
            auto* from = shown->findChild<QSpinBox*>(QStringLiteral("fromSpinBox_"));
            to->selectAll();
            QTest::keyClicks(to, QStringLiteral("4"));
            from->selectAll();
            QTest::keyClicks(from, QStringLiteral("2"));
        },
        true);
    chooseFromMenuAt(pointOf(first), {"Bond Path Length..."});
    ASSERT_TRUE(dialog->ran());
    for (const GraphicsLinker* linker : {first, second})
        EXPECT_EQ(linker->lengthText(), "2-4");
    // Both linkers read "2-4", but each must hold its own condition object, so the pointers
    // differ. A constraint passed in from outside is handled the other way: its one condition is
    // shared.
    EXPECT_NE(first->lengthCondition(), second->lengthCondition());
    sketchertest::saveScreenshot(*view(), QStringLiteral("query-sketcher-linker-length.png"));
}

TEST_F(QuerySketcherLinkerSlotsTest, BondPathEditorActsOnSelectedPathsOnly)
{
    // A right click on a linker earlier leaves nothing behind for the bond-path editor.
    chooseFromMenuAt(pointOf(first), {"Cyclicity", "No Cyclic Bonds"});
    // The linker was clicked but never selected, so the editor must report an empty selection.
    ShownMessage shown;
    const auto box = editingtest::answerMessageBox(shown);
    sketcher->onEditBondPaths();
    ASSERT_TRUE(box->ran());
    EXPECT_EQ(shown.title, "No Bond Paths Selected");

    first->setSelected(true);
    second->setSelected(true);
    const auto dialog = editDialog(
        [](QWidget* shown) {
            EXPECT_EQ(shown->windowTitle(), "Bond Path Constraints");
            auto* combo = shown->findChild<QComboBox*>(QStringLiteral("cyclicityComboBox_"));
            EXPECT_EQ(combo->currentText(), "No cyclic bonds") << "preset from the first path";
            combo->setCurrentIndex(combo->findText(QStringLiteral("Any")));
            auto* to = shown->findChild<QSpinBox*>(QStringLiteral("toSpinBox_"));
            // Only the upper end is typed. The lower end keeps its preset of 1, which gives the
            // "1-6" expected below.
            to->selectAll();
            QTest::keyClicks(to, QStringLiteral("6"));
        },
        true);
    // Made after the earlier menu edit, so that edit's snapshot is not counted.
    QSignalSpy snapshots(view(), &ChemicalDiagramWidget::snapshotTaken);
    sketcher->onEditBondPaths();
    ASSERT_TRUE(dialog->ran());
    EXPECT_EQ(snapshots.count(), 1);
    for (const GraphicsLinker* linker : {first, second}) {
        // 0 is what "Any" stores, replacing the 2 that "No Cyclic Bonds" had set on the first
        // linker.
        EXPECT_EQ(linker->cyclicity(), 0);
        EXPECT_EQ(linker->lengthText(), "1-6");
    }
}

TEST_F(QuerySketcherLinkerSlotsTest, LinkerConstraintSharesItsLengthCondition)
{
    first->setSelected(true);
    second->setSelected(true);
    const auto range = Conditions::makeInclusiveRange(3, 5);
    QSignalSpy snapshots(view(), &ChemicalDiagramWidget::snapshotTaken);
    // The atom ids 0 and 1 are not the ends of either linker (2 and 5, 0 and 3). The targets come
    // from the selection, and the test looks only at the length taken from the constraint.
    sketcher->onSubstructureConstraintSelected(boost::make_shared<LinkerConstraint>(0, 1, range));
    // Compares pointers: both linkers hold the range object itself, not a copy.
    EXPECT_EQ(first->lengthCondition(), range);
    EXPECT_EQ(second->lengthCondition(), range);
    EXPECT_EQ(snapshots.count(), 1);
}

} // namespace
