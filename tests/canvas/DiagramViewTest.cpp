// The diagram view and the editing-tool interface, driven as a person uses them.

#include "CanvasTestSupport.h"
#include "DiagramViewTestSupport.h"

#include "canvas/ChemicalDiagramSettings.h"
#include "chemistry/Atom.h"

#include <QClipboard>
#include <QGraphicsScene>
#include <QGuiApplication>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>

#include <boost/make_shared.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <tuple>

namespace {

using viewtest::RecordingTool;
using viewtest::ShownView;

// Gives the centre of the item in viewport pixels, as the mouse functions of QTest expect. The
// result holds only for the current zoom and scroll position, so it is worked out again for each
// use after a change.
QPoint viewportPointOf(const ChemicalDiagramWidget& view, const QGraphicsItem* item)
{
    return view.mapFromScene(item->sceneBoundingRect().center());
}

TEST(DiagramViewTest, NewViewHasTheDefaultOptionsAndAnEmptyCentredMolecule)
{
    ChemicalDiagramWidget view;
    EXPECT_EQ(view.options(), 0x415Bu);
    EXPECT_FALSE(view.tool());
    EXPECT_FALSE(view.isInteractive());
    EXPECT_TRUE(view.isEmpty());
    EXPECT_EQ(view.scene()->sceneRect(), QRectF(-100, -100, 200, 200));
    EXPECT_EQ(view.scene()->backgroundBrush().color(), QColor(Qt::white));
    EXPECT_EQ(view.graphicsMolecule()->sceneBoundingRect().center(), QPointF(0, 0));

    // With no atoms there is no extent to fit, and the scene shrinks to 40 by 40 units around the
    // origin.
    view.fitToView();
    EXPECT_EQ(view.scene()->sceneRect(), QRectF(-20, -20, 40, 40));
    EXPECT_EQ(view.graphicsMolecule()->sceneBoundingRect().center(), QPointF(0, 0));
}

// Destroying a tool puts options back from three sources: WheelZoom as it was at installation,
// MarkToolAtoms as the view has it at that moment, and FitOnResize from the tool's saved copy,
// which stopped following the view when the tool was replaced.
TEST(ToolInterfaceTest, DestroyedToolRestoresTheOptionsItFound)
{
    struct Case
    {
        const char* name;
        bool wheelZoomAtInstallation;
        bool markToolAtomsBeforeDestruction;
    };
    for (const Case& c : {Case{"wheel zoom on", true, true}, Case{"wheel zoom off", false, false},
                          Case{"wheel zoom on, marks cleared", true, false}}) {
        SCOPED_TRACE(c.name);
        ChemicalDiagramWidget view;
        view.setOption(WheelZoom, c.wheelZoomAtInstallation);
        // The second argument names options that are off in the view while the tool is installed.
        // The local pointer keeps the tool alive after it is replaced, so the moment of its
        // destruction can be chosen below.
        auto tool = boost::make_shared<RecordingTool>(&view, WheelZoom | KeyZoom);
        view.setTool(tool);
        EXPECT_TRUE(view.isInteractive());
        EXPECT_EQ(view.viewport()->cursor().shape(), Qt::CrossCursor);
        EXPECT_FALSE(view.options() & WheelZoom);
        // Set to the opposite of the value given before destruction, so that an old copy of the
        // option cannot pass for the current one.
        view.setOption(MarkToolAtoms, !c.markToolAtomsBeforeDestruction);
        view.setOption(FitOnResize, true);
        EXPECT_TRUE(tool->savedOptions() & FitOnResize) << "the tool's copy follows the view";
        view.setTool(boost::make_shared<RecordingTool>(&view));
        EXPECT_FALSE(view.options() & WheelZoom) << "the replaced tool still lives";
        view.setOption(MarkToolAtoms, c.markToolAtomsBeforeDestruction);
        // Switched off only after the replacement, which the first tool's copy no longer sees; its
        // destruction therefore brings the option back on.
        view.setOption(FitOnResize, false);
        // Drops the last reference, so the destructor runs here and writes the options back to the
        // view.
        tool.reset();
        EXPECT_EQ(bool(view.options() & WheelZoom), c.wheelZoomAtInstallation);
        EXPECT_EQ(bool(view.options() & MarkToolAtoms), c.markToolAtomsBeforeDestruction);
        EXPECT_TRUE(view.options() & FitOnResize) << "the word of the moment it was replaced";
        EXPECT_FALSE(view.options() & KeyZoom);
    }
}

TEST(ToolInterfaceTest, ReplacingTheOnlyReferenceRestoresBeforeTheNewToolCopies)
{
    ChemicalDiagramWidget view;
    // The view holds the only reference to this tool, so installing the next one destroys it.
    view.setTool(boost::make_shared<RecordingTool>(&view, KeyZoom | WheelZoom));
    EXPECT_FALSE(view.options() & KeyZoom);
    auto second = boost::make_shared<RecordingTool>(&view);
    view.setTool(second);
    EXPECT_TRUE(view.options() & WheelZoom) << "on again, as at the first installation";
    EXPECT_FALSE(view.options() & KeyZoom) << "as the first tool left it";
    // Equal only if the first tool had restored its options before the second one took its copy.
    // In the other order the copy would lack WheelZoom.
    EXPECT_EQ(second->savedOptions(), view.options());
    EXPECT_EQ(view.options(), 0x415Bu & ~std::uint32_t(KeyZoom));

    view.setTool({});
    EXPECT_EQ(view.tool(), second) << "an empty tool is ignored";
}

TEST(ToolInterfaceTest, ViewOutlivedByItsToolLeavesTheToolHarmless)
{
    boost::shared_ptr<RecordingTool> tool;
    {
        // The inner scope destroys the view first while the outer pointer keeps the tool. The tool
        // must then have no view, and its own destructor has to cope with that.
        ChemicalDiagramWidget view;
        tool = boost::make_shared<RecordingTool>(&view);
        view.setTool(tool);
    }
    EXPECT_EQ(tool->view(), nullptr);
    tool.reset();
}

TEST(DiagramViewTest, EventsReachTheToolAroundTheViewsOwnHandling)
{
    ShownView shown;
    RecordingTool& tool = *shown.tool;
    const QPoint point(100, 100);
    // Empties the record, runs the action and returns a copy of what was recorded, so each check
    // sees only its own calls.
    auto callsOf = [&](const std::function<void()>& action) {
        tool.calls.clear();
        action();
        return tool.calls;
    };
    EXPECT_EQ(callsOf([&] { QTest::mousePress(shown.viewport(), Qt::LeftButton, {}, point); }),
              QStringList{"press"});
    // Moves and double clicks are checked with contains, as they may record other calls as well;
    // the remaining events must give exactly the listed calls.
    EXPECT_TRUE(callsOf([&] {
                    QTest::mouseMove(shown.viewport(), point + QPoint(5, 5));
                }).contains("move"));
    EXPECT_EQ(callsOf([&] { QTest::mouseRelease(shown.viewport(), Qt::LeftButton, {}, point); }),
              QStringList{"release"});
    EXPECT_TRUE(callsOf([&] {
                    QTest::mouseDClick(shown.viewport(), Qt::LeftButton, {}, point);
                }).contains("double"));
    EXPECT_EQ(callsOf([&] { QTest::keyClick(shown.view.get(), Qt::Key_A); }),
              (QStringList{"keyPress", "keyRelease"}));
    // Sent to the view itself and not to its viewport, unlike the mouse events above.
    EXPECT_EQ(callsOf([&] {
                  QEvent leave(QEvent::Leave);
                  QApplication::sendEvent(shown.view.get(), &leave);
              }),
              QStringList{"leave"});

    tool.calls.clear();
    // The option keeps both single and double presses from the tool.
    shown.view->setOption(IgnoreMousePresses, true);
    QTest::mousePress(shown.viewport(), Qt::LeftButton, {}, point);
    QTest::mouseDClick(shown.viewport(), Qt::LeftButton, {}, point);
    EXPECT_FALSE(tool.calls.contains(QStringLiteral("press")));
    EXPECT_FALSE(tool.calls.contains(QStringLiteral("double")));
}

TEST(DiagramViewTest, PressesSelectAsTheOptionsSay)
{
    ShownView shown;
    GraphicsMolecule* molecule = shown.view->graphicsMolecule();
    GraphicsAtom* first = canvastest::addAtomAt(molecule, 6, QPointF(-40, 0));
    GraphicsAtom* second = canvastest::addAtomAt(molecule, 8, QPointF(40, 0));
    shown.tool->activate();
    QTest::mouseClick(shown.viewport(), Qt::LeftButton, {}, viewportPointOf(*shown.view, first));
    ASSERT_TRUE(first->isSelected());
    QTest::mouseClick(shown.viewport(), Qt::LeftButton, {}, viewportPointOf(*shown.view, second));
    EXPECT_FALSE(first->isSelected()) << "a press replaces the selection";
    EXPECT_TRUE(second->isSelected());

    // The select tool clears the option while Ctrl is held; the view keeps the selection
    // through the press.
    shown.view->setOption(ReplaceSelectionOnPress, false);
    // Pressed without a release, so the selection is checked while the button is still down.
    QTest::mousePress(shown.viewport(), Qt::LeftButton, {}, viewportPointOf(*shown.view, first));
    EXPECT_TRUE(first->isSelected());
    EXPECT_TRUE(second->isSelected()) << "additive selection";
    QTest::mouseRelease(shown.viewport(), Qt::LeftButton, {}, viewportPointOf(*shown.view, first));
    EXPECT_EQ(shown.view->atomAt(viewportPointOf(*shown.view, first)), first);
    EXPECT_EQ(shown.view->atomsAt(viewportPointOf(*shown.view, second)),
              QList<GraphicsAtom*>{second});
    EXPECT_EQ(shown.view->bondAt(viewportPointOf(*shown.view, second)), nullptr);

    // The first atom is still selected from the step before; without clearing, the last check
    // could not tell whether the press was ignored.
    shown.view->scene()->clearSelection();
    shown.view->setOption(IgnoreMousePresses, true);
    QTest::mouseClick(shown.viewport(), Qt::LeftButton, {}, viewportPointOf(*shown.view, first));
    EXPECT_FALSE(first->isSelected()) << "the scene never saw the press";
}

TEST(DiagramViewTest, WheelAndKeysZoomByTheirFactors)
{
    ShownView shown;
    QSignalSpy scales(shown.view.get(), &ChemicalDiagramWidget::scaleChanged);
    const QPoint centre = shown.viewport()->rect().center();
    // The last point is the turn in eighths of a degree, where 120 is one notch of a common wheel.
    // The pixel delta stays empty.
    auto wheel = [&](QPoint delta) {
        QWheelEvent event(centre, shown.viewport()->mapToGlobal(centre), QPoint(), delta,
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(shown.viewport(), &event);
    };
    wheel(QPoint(0, 120));
    ASSERT_EQ(scales.count(), 1);
    EXPECT_DOUBLE_EQ(scales.at(0).at(0).toDouble(), 1.15);
    // A sideways turn still emits scaleChanged, with the scale unchanged.
    wheel(QPoint(120, 0));
    ASSERT_EQ(scales.count(), 2);
    EXPECT_DOUBLE_EQ(scales.at(1).at(0).toDouble(), 1.15) << "a horizontal turn keeps the scale";
    // Down multiplies by 0.85, which is not the inverse of 1.15: one notch up and one down end at
    // 0.9775, not at 1.
    wheel(QPoint(0, -120));
    EXPECT_DOUBLE_EQ(scales.at(2).at(0).toDouble(), 1.15 * 0.85);

    // Resetting the transform emits no scaleChanged, which is why the count is still 3 below.
    shown.view->resetTransform();
    shown.tool->calls.clear();
    shown.view->setOption(WheelZoom, false);
    wheel(QPoint(0, 120));
    EXPECT_EQ(scales.count(), 3);
    EXPECT_EQ(shown.view->transform().m11(), 1.0);
    // Switching WheelZoom off stops only the zoom; the tool is still called for the wheel event.
    EXPECT_EQ(shown.tool->calls, (QStringList{"wheel", "postWheel"}));

    // The keys do use inverse factors: minus gives 1 / 1.15 = 0.8696 and equal leads back to 1,
    // apart from rounding.
    QTest::keyClick(shown.view.get(), Qt::Key_Minus, Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(scales.last().at(0).toDouble(), 0.8695652173913044);
    QTest::keyClick(shown.view.get(), Qt::Key_Equal, Qt::ControlModifier);
    EXPECT_NEAR(scales.last().at(0).toDouble(), 1.0, 1e-12);
    shown.view->setOption(KeyZoom, false);
    QTest::keyClick(shown.view.get(), Qt::Key_Equal, Qt::ControlModifier);
    // Three signals from the wheel and two from the keys; the last key press adds none because
    // KeyZoom is off.
    EXPECT_EQ(scales.count(), 5);
}

TEST(DiagramViewTest, CutKeysRemoveTheSelectedAtomAndPlainKeysDoNot)
{
    // The row called Delete is sent with Shift held, the other common shortcut for cutting. Plain
    // X must neither remove the atom nor add a history entry.
    for (const auto& [name, key, modifiers, removes] :
         {std::tuple{"Ctrl+X", Qt::Key_X, Qt::KeyboardModifiers(Qt::ControlModifier), true},
          std::tuple{"Delete", Qt::Key_Delete, Qt::KeyboardModifiers(Qt::ShiftModifier), true},
          std::tuple{"X", Qt::Key_X, Qt::KeyboardModifiers(), false}}) {
        SCOPED_TRACE(name);
        // A new view for each row, so the atom count and the history start afresh.
        ShownView shown;
        GraphicsAtom* atom =
            canvastest::addAtomAt(shown.view->graphicsMolecule(), 8, QPointF(0, 0));
        atom->setItemFlag(Deletable, true);
        shown.tool->activate();
        atom->setSelected(true);
        QTest::keyClick(shown.view.get(), key, modifiers);
        EXPECT_EQ(viewtest::heavyAtomItemCount(*shown.view), removes ? 0 : 1);
        EXPECT_EQ(shown.view->historySize(), removes ? 1 : 0);
    }
}

TEST(DiagramViewTest, SettingsSignalStereoChangesAndEditsSignalOnceAfterTheEventLoop)
{
    ChemicalDiagramWidget view;
    QSignalSpy stereo(&view, &ChemicalDiagramWidget::stereoSettingsChanged);
    ChemicalDiagramSettings settings = view.settings();
    // Flips whatever the default is, so the first setSettings is a real change. The second passes
    // the same settings and must not signal again.
    settings.setFlag(ShowStereo, !(settings.flags() & ShowStereo));
    view.setSettings(settings);
    view.setSettings(settings);
    ASSERT_EQ(stereo.count(), 1);
    EXPECT_EQ(stereo.at(0).at(0).toBool(), bool(settings.flags() & ShowStereo));
    EXPECT_EQ(view.settings().flags(), settings.flags());

    view.setTool(boost::make_shared<RecordingTool>(&view));
    QSignalSpy changed(&view, &ChemicalDiagramWidget::structureChanged);
    canvastest::addAtomAt(view.graphicsMolecule(), 6, QPointF(0, 0));
    // Marks the change as pending in the view and in the tool's saved options and leaves the
    // signal to the event loop. Both marks must be gone once it is sent, or a tool restoring its
    // copy later would bring back a stale one.
    view.structureEdited();
    EXPECT_EQ(changed.count(), 0) << "the signal waits for the event loop";
    EXPECT_TRUE(view.tool()->savedOptions() & PendingChange);
    QTest::qWait(50);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_FALSE(view.options() & PendingChange);
    EXPECT_FALSE(view.tool()->savedOptions() & PendingChange);
    view.graphicsMolecule()->atoms().first()->setSelected(true);
    view.scale(2, 2);
    QTest::qWait(50);
    EXPECT_EQ(changed.count(), 1) << "selection and zoom are no edits";
}

TEST(DiagramViewTest, RightClicksGoWhereTheOptionsSay)
{
    ShownView shown;
    GraphicsAtom* atom = canvastest::addAtomAt(shown.view->graphicsMolecule(), 6, QPointF(0, 0));
    QSignalSpy atomMenus(shown.view.get(), &ChemicalDiagramWidget::atomContextMenuRequested);
    QSignalSpy otherMenus(shown.view.get(), &ChemicalDiagramWidget::contextMenuRequested);
    // Returns whether the event was accepted. Qt passes an ignored context menu event on to the
    // parent widget, so false means that the parent can still handle it.
    auto rightClick = [&](QPoint point) {
        QContextMenuEvent event(QContextMenuEvent::Mouse, point,
                                shown.viewport()->mapToGlobal(point));
        QApplication::sendEvent(shown.viewport(), &event);
        return event.isAccepted();
    };
    const QPoint onAtom = viewportPointOf(*shown.view, atom);
    const QPoint empty(5, 5);

    QStringList shownActions;
    {
        // The driver must exist before the click, because the popup is dealt with while the click
        // is still being delivered; ran() is checked as soon as rightClick returns.
        viewtest::PopupDriver driver([&](QWidget* popup) {
            for (QAction* action : popup->actions())
                if (action->isVisible() && !action->isSeparator())
                    shownActions.append(action->text());
        });
        rightClick(onAtom);
        EXPECT_TRUE(driver.ran()) << "with AtomContextMenu off the own menu opens";
    }
    EXPECT_EQ(shownActions,
              (QStringList{"Copy Image", "Save Image", "Copy SMILES", "Paste Molecule"}));

    // The same click on the atom now emits a signal with that atom and opens no menu of the view.
    shown.view->setOption(AtomContextMenu, true);
    EXPECT_FALSE(rightClick(onAtom));
    ASSERT_EQ(atomMenus.count(), 1);
    EXPECT_EQ(atomMenus.at(0).at(0).value<GraphicsAtom*>(), atom);

    shown.view->setOption(ExternalContextMenu, true);
    // AtomContextMenu is still on, but this point has no atom, so the general signal is emitted
    // instead.
    EXPECT_FALSE(rightClick(empty));
    EXPECT_EQ(otherMenus.count(), 1);

    shown.view->setOption(ExternalContextMenu | OwnContextMenu, false);
    EXPECT_FALSE(rightClick(empty)) << "ignored, so the parent gets it";

    shown.view->setOption(OwnContextMenu, true);
    // With MoleculePaste off, Copy SMILES goes from the menu together with Paste Molecule, and
    // only the image entries remain.
    shown.view->setOption(MoleculePaste, false);
    // The popup handler appends, so the entries of the first menu have to go before the second one
    // is recorded.
    shownActions.clear();
    {
        viewtest::PopupDriver driver([&](QWidget* popup) {
            for (QAction* action : popup->actions())
                if (action->isVisible() && !action->isSeparator())
                    shownActions.append(action->text());
        });
        rightClick(empty);
    }
    EXPECT_EQ(shownActions, (QStringList{"Copy Image", "Save Image"}));
}

// In rings of six and seven atoms the double bond is written without direction marks; from the
// ring of eight on the list expects them, as in C1=C\CCCCCC/1.
TEST(DiagramViewTest, CopiedSmilesMarkNoDoubleBondOfASmallRing)
{
    struct Case
    {
        const char* name;
        int ringSize;
        /// Atoms that get a methyl outside the ring, beside the double bond 0=1.
        bool substituted;
        const char* smiles;
    };
    const Case cases[] = {
        {"cyclohexene", 6, false, "C1=CCCCC1"},
        {"dimethylcycloheptene", 7, true, "CC1=C(C)CCCCC1"},
        {"cis-cyclooctene", 8, false, "C1=C\\CCCCCC/1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShownView shown;
        GraphicsMolecule* molecule = shown.view->graphicsMolecule();
        // A regular ring as the ring templates draw it, the double bond between atoms 0 and 1.
        QList<GraphicsAtom*> ring;
        // Neighbours on a circle of radius r are 2r sin(pi / n) apart. Solving for a bond of 40
        // units gives r = 40 for six atoms and about 46.1 for seven.
        const double radius = 40.0 / (2.0 * std::sin(M_PI / c.ringSize));
        for (int index = 0; index < c.ringSize; ++index) {
            const double angle = 2.0 * M_PI * index / c.ringSize;
            ring.append(canvastest::addAtomAt(
                molecule, 6, QPointF(radius * std::cos(angle), radius * std::sin(angle))));
        }
        // The remainder joins the last atom to atom 0 and closes the ring. Only the bond from atom
        // 0 to atom 1 is double.
        for (int index = 0; index < c.ringSize; ++index)
            canvastest::addBondBetween(ring[index], ring[(index + 1) % c.ringSize],
                                       index == 0 ? corvane::Bond::Double : corvane::Bond::Single);
        if (c.substituted)
            for (int index : {0, 1}) {
                // Stretches the atom's position to radius + 40, which puts the methyl 40 units
                // from its ring atom, straight away from the centre.
                const QPointF outward = ring[index]->pos() * (1.0 + 40.0 / radius);
                canvastest::addBondBetween(ring[index], canvastest::addAtomAt(molecule, 6, outward),
                                           corvane::Bond::Single);
            }
        canvastest::refreshItems(molecule);

        // Cleared so that text left by the case before cannot satisfy the check.
        QGuiApplication::clipboard()->clear();
        const QPoint empty(5, 5);
        // Chooses the entry by clicking the middle of its rectangle, as a person would, instead of
        // triggering the action directly. The handler is set up before the event that opens the
        // menu.
        viewtest::PopupDriver driver([](QWidget* popup) {
            auto* menu = qobject_cast<QMenu*>(popup);
            ASSERT_NE(menu, nullptr);
            for (QAction* action : menu->actions())
                if (action->text() == QStringLiteral("Copy SMILES"))
                    QTest::mouseClick(menu, Qt::LeftButton, {},
                                      menu->actionGeometry(action).center());
        });
        QContextMenuEvent event(QContextMenuEvent::Mouse, empty,
                                shown.viewport()->mapToGlobal(empty));
        QApplication::sendEvent(shown.viewport(), &event);
        EXPECT_TRUE(driver.ran());
        EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), c.smiles);
    }
}

TEST(DiagramViewTest, ImageFollowsTheDrawingsAspectRatio)
{
    ChemicalDiagramWidget view;
    GraphicsMolecule* molecule = view.graphicsMolecule();
    GraphicsAtom* left = canvastest::addAtomAt(molecule, 6, QPointF(-80, 0));
    GraphicsAtom* right = canvastest::addAtomAt(molecule, 6, QPointF(80, 0));
    canvastest::addBondBetween(left, right, corvane::Bond::Single);
    canvastest::refreshItems(molecule);
    const QRectF bounds = molecule->sceneBoundingRect();
    const QImage image = view.toImage(1000);
    EXPECT_EQ(image.width(), 1000);
    // The height follows from the width and the drawing's proportions, with the fraction cut off
    // by the conversion to int.
    EXPECT_EQ(image.height(), int(bounds.height() / bounds.width() * 1000));
    EXPECT_EQ(image.pixelColor(0, 0), QColor(Qt::white));
    // Looks at every fifth pixel of the middle row, 200 in all. The bond runs horizontally through
    // the centre, so more than 20 of them must be dark.
    int dark = 0;
    for (int x = 0; x < image.width(); x += 5)
        dark += image.pixelColor(x, image.height() / 2).value() < 128;
    EXPECT_GT(dark, 20) << "the bond is drawn across the middle";

    ChemicalDiagramWidget empty;
    EXPECT_TRUE(empty.toImage(1000).isNull()) << "no extent, no image";
}

} // namespace
