/*
 * Drives the select tool with simulated mouse, wheel and key events and checks the selection, the
 * atom positions, the undo history and the resulting SMILES. Most gestures run the same way:
 * hover, press, several moves, release, with view points worked out from the current atom
 * positions. Whatever shows only during a drag, such as the blue candidate ring or the lasso path,
 * is read before the release. History sizes are compared with a value taken just before the
 * gestures under test. Atom items are looked up again after an undo instead of relying on the
 * earlier pointers.
 */
#include "SketcherToolTestSupport.h"

#include "canvas/ChemicalDiagramSettings.h"
#include "canvas/ChemicalDiagramWidget.h"
#include "canvas/GraphicsAtom.h"
#include "canvas/GraphicsBond.h"
#include "canvas/GraphicsMolecule.h"
#include "molfiles/ToolkitConversion.h"
#include "sketcher/ChemistrySketcherSelectTool.h"
#include "sketcher/SketcherSelection.h"

#include <QApplication>
#include <QGraphicsEllipseItem>
#include <QGraphicsPathItem>
#include <QGraphicsScene>
#include <QLineF>
#include <QPen>
#include <QPointer>
#include <QTest>
#include <QWheelEvent>

#include <boost/make_shared.hpp>

#include <gtest/gtest.h>

#include <cmath>

using namespace sketchertest;

namespace {

// Shows propane in a view of its own with the select tool active. Each test gets a fresh fixture,
// so selection and history do not carry over from one test to the next.
struct SelectSession : ::testing::Test
{
    void SetUp() override
    {
        view = shownView();
        view->setMolecule(moleculeFromSmiles("CCC"));
        tool = boost::make_shared<ChemistrySketcherSelectTool>(view.get());
        view->setTool(tool);
    }
    // Keeps the order of the drawing's atom list. For the fixture's CCC the tests rely on index 1
    // being the middle carbon and 0 and 2 the ends.
    QList<GraphicsAtom*> heavyAtoms() const
    {
        QList<GraphicsAtom*> atoms;
        for (GraphicsAtom* atom : view->graphicsMolecule()->atoms())
            if (atom->atom() && atom->atom()->atomicNumber() != 1)
                atoms.append(atom);
        return atoms;
    }
    /// A closed lasso along the polygon.
    void lasso(const QList<QPoint>& corners, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QWidget* viewport = view->viewport();
        hover(*view, corners.front());
        QTest::mousePress(viewport, Qt::LeftButton, modifiers, corners.front());
        // The index runs one past the last corner and wraps round, so the final edge returns to
        // the start. Each edge takes four moves: from (0, 0) to (40, 0) they go to x = 10, 20, 30
        // and 40.
        for (int i = 1; i <= corners.size(); ++i) {
            const QPoint from = corners[i - 1];
            const QPoint to = corners[i % corners.size()];
            for (int step = 1; step <= 4; ++step)
                QTest::mouseMove(viewport, from + (to - from) * step / 4);
        }
        QTest::mouseRelease(viewport, Qt::LeftButton, modifiers, corners.front());
    }
    /// A box around the atoms, starting at a corner on empty space.
    QList<QPoint> cornersAround(const QList<GraphicsAtom*>& atoms) const
    {
        // The box starts out null, and uniting a null rectangle with another gives the other. The
        // atoms need a size of 1x1 because a 0x0 rectangle is null too and would be ignored.
        QRect box;
        for (const GraphicsAtom* atom : atoms)
            box |= QRect(viewPointOf(*view, atom), QSize(1, 1));
        // One atom at (100, 100) gives corners from (85, 85) to (115, 115).
        box.adjust(-15, -15, 15, 15);
        QList<QPoint> corners{box.topLeft(), box.topRight(), box.bottomRight(), box.bottomLeft()};
        // The press starts the lasso only on empty space.
        for (int turn = 0; turn < 4 && !view->items(corners.front()).isEmpty(); ++turn)
            corners.append(corners.takeFirst());
        // If all four corners are covered, four turns have brought the list back to its first
        // order and its front is still on an item. Callers therefore check the front before they
        // press.
        return corners;
    }
    void lassoAround(const QList<GraphicsAtom*>& atoms,
                     Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        const QList<QPoint> corners = cornersAround(atoms);
        // A press on an item would start a move instead of a lasso. The assertion leaves only this
        // helper; the calling test goes on.
        ASSERT_TRUE(view->items(corners.front()).isEmpty());
        lasso(corners, modifiers);
    }
    // The points are copies, so they can serve as a record of the positions before a gesture.
    QList<QPointF> centres(const QList<GraphicsAtom*>& atoms) const
    {
        QList<QPointF> found;
        for (const GraphicsAtom* atom : atoms)
            found.append(atom->centre());
        return found;
    }
    // Counts path items without a parent, which is how the lasso shows up in the scene. Path items
    // that belong to another item are left out.
    int lassoItemCount() const
    {
        int count = 0;
        for (QGraphicsItem* item : view->scene()->items())
            count += !item->parentItem() && qgraphicsitem_cast<QGraphicsPathItem*>(item) ? 1 : 0;
        return count;
    }
    // Qt gives wheel angles in eighths of a degree, so 120 is the usual notch of 15 degrees. The
    // event goes straight to the viewport at a fixed point, with no button or modifier.
    void wheel(int delta)
    {
        const QPointF at(200, 150);
        QWheelEvent event(at, view->viewport()->mapToGlobal(at), QPoint(), QPoint(0, delta),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(view->viewport(), &event);
    }

    // Declared before the tool, so the fixture's reference to the tool is dropped before the view
    // is destroyed.
    std::unique_ptr<ChemicalDiagramWidget> view;
    boost::shared_ptr<ChemistrySketcherSelectTool> tool;
};

TEST_F(SelectSession, LassoSelectsAtomsAndTheBondsBetweenThem)
{
    const QList<GraphicsAtom*> atoms = heavyAtoms();
    ASSERT_EQ(atoms.size(), 3);
    // The third carbon stays outside, so the bond to it must not be selected although its other
    // end is.
    lassoAround({atoms[0], atoms[1]});
    EXPECT_TRUE(atoms[0]->isSelected());
    EXPECT_TRUE(atoms[1]->isSelected());
    EXPECT_FALSE(atoms[2]->isSelected());
    EXPECT_EQ(selectedBondItems(view.get()), QList<GraphicsBond*>{atoms[0]->bondTo(atoms[1])});

    // Ctrl keeps the earlier selection.
    lassoAround({atoms[2]}, Qt::ControlModifier);

    EXPECT_EQ(selectedAtomItems(view.get()).size(), 3);
    EXPECT_TRUE(atoms[0]->isSelected());
    // Without Ctrl the new lasso replaces the selection: of the three selected atoms only the one
    // inside remains.
    lassoAround({atoms[2]});
    EXPECT_EQ(selectedAtomItems(view.get()), QList<GraphicsAtom*>{atoms[2]});
    EXPECT_EQ(tool->state(), ChemistrySketcherSelectTool::Idle);
}

// The drag starts on one selected atom and must carry the others along rigidly, with one history
// entry for the whole gesture.
TEST_F(SelectSession, MovingTheSelectionIsOneUndoStep)
{
    const QList<GraphicsAtom*> atoms = heavyAtoms();
    lassoAround(atoms);
    ASSERT_EQ(selectedAtomItems(view.get()).size(), 3);
    QList<QPointF> before;
    for (const GraphicsAtom* atom : atoms)
        before.append(atom->centre());
    // Read after the lasso, so the comparison below counts only what the drags add.
    const int history = view->historySize();
    drag(*view, viewPointOf(*view, atoms[1]), viewPointOf(*view, atoms[1]) + QPoint(40, 30));
    EXPECT_EQ(view->historySize(), history + 1);
    // The first atom's shift is the yardstick for the rest. The drag covers 50 view pixels (40
    // across, 30 down); the limit of 20 merely shows a real move, and the loop then checks that
    // the drawing kept its shape.
    const QPointF shift = atoms[0]->centre() - before[0];
    EXPECT_GT(QLineF(QPointF(), shift).length(), 20);
    for (int i = 0; i < atoms.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(atoms[i]->centre().x() - before[i].x(), shift.x(), 0.5);
        EXPECT_NEAR(atoms[i]->centre().y() - before[i].y(), shift.y(), 0.5);
    }
    hover(*view, QPoint(5, 5));
    EXPECT_FALSE(saveScreenshot(*view, QStringLiteral("select-tool-moved.png")).isEmpty());

    // Pulling one end atom away stretches its bond; undo brings the shape back.
    view->scene()->clearSelection();
    // With the selection cleared, the drag takes only the atom under the pointer. Were all atoms
    // still selected, the bond would move without changing its length.
    const double length = QLineF(atoms[1]->centre(), atoms[2]->centre()).length();
    drag(*view, viewPointOf(*view, atoms[2]), viewPointOf(*view, atoms[2]) + QPoint(30, 0));
    EXPECT_EQ(view->historySize(), history + 2);
    EXPECT_GT(QLineF(atoms[1]->centre(), atoms[2]->centre()).length(), length + 10);
    view->undo();
    const QList<GraphicsAtom*> restored = heavyAtoms();
    ASSERT_EQ(restored.size(), 3);
    EXPECT_NEAR(QLineF(restored[1]->centre(), restored[2]->centre()).length(), length, 0.5);
}

// Escape comes while the button is still down, so each half of the test also sends the remaining
// move and release. Those must have no effect, as a person lets go of the button only after
// pressing the key.
TEST_F(SelectSession, EscapeCancelsAMoveAndALassoInProgress)
{
    const QList<GraphicsAtom*> atoms = heavyAtoms();
    ASSERT_EQ(atoms.size(), 3);
    lassoAround({atoms[0], atoms[1]});
    const QList<GraphicsAtom*> selected = selectedAtomItems(view.get());
    ASSERT_EQ(selected.size(), 2);
    const QList<QPointF> before = centres(atoms);
    const int history = view->historySize();
    QWidget* viewport = view->viewport();

    // The selection is being dragged onto the third atom when Escape is pressed.
    const QPoint from = viewPointOf(*view, atoms[1]);
    const QPoint onto = viewPointOf(*view, atoms[2]);
    hover(*view, from);
    QTest::mousePress(viewport, Qt::LeftButton, {}, from);
    // Stops at four fifths of the way, so the move is still in progress and short of the third
    // atom when Escape is pressed.
    for (int step = 1; step <= 4; ++step)
        QTest::mouseMove(viewport, from + (onto - from) * step / 5);
    // Without this check the comparison after Escape would also pass for a drag that never
    // started.
    ASSERT_GT(QLineF(atoms[0]->centre(), before[0]).length(), 10) << "the drag moves the atoms";
    QTest::keyClick(view.get(), Qt::Key_Escape);
    EXPECT_EQ(tool->state(), ChemistrySketcherSelectTool::Idle);
    for (int i = 0; i < atoms.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(QLineF(atoms[i]->centre(), before[i]).length(), 0.0, 1e-6) << "back at once";
    }
    // The release falls right on the third atom, where a move that was still active would end in a
    // merge.
    QTest::mouseMove(viewport, onto);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, onto);
    EXPECT_EQ(heavyAtomCount(*view), 3) << "nothing merged on release";
    EXPECT_EQ(centres(heavyAtoms()), before);
    EXPECT_EQ(view->historySize(), history) << "nothing to undo";
    EXPECT_EQ(selectedAtomItems(view.get()), selected);
    hover(*view, QPoint(5, 5));
    // Drop targets are ringed in blue.
    for (GraphicsAtom* atom : heavyAtoms())
        EXPECT_FALSE(atom->highlightItem()->isVisible() &&
                     atom->highlightItem()->pen().color() == QColor(Qt::blue));
    EXPECT_FALSE(saveScreenshot(*view, QStringLiteral("select-tool-escape-move.png")).isEmpty());

    // A lasso around the third atom is being drawn when Escape is pressed.
    const QList<QPoint> corners = cornersAround({atoms[2]});
    ASSERT_TRUE(view->items(corners.front()).isEmpty());
    hover(*view, corners.front());
    QTest::mousePress(viewport, Qt::LeftButton, {}, corners.front());
    // Only the three other corners are visited, so the lasso is still open when Escape is pressed.
    for (const QPoint& corner : corners.mid(1))
        QTest::mouseMove(viewport, corner);
    // Proves that the lasso is there and that the count finds it; otherwise the zero after Escape
    // would mean nothing.
    ASSERT_EQ(lassoItemCount(), 1);
    QTest::keyClick(view.get(), Qt::Key_Escape);
    EXPECT_EQ(lassoItemCount(), 0) << "the lasso goes at once";
    EXPECT_EQ(selectedAtomItems(view.get()), selected) << "the selection from before the press";
    QTest::mouseMove(viewport, corners.front());
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, corners.front());
    EXPECT_EQ(selectedAtomItems(view.get()), selected);
    EXPECT_EQ(view->historySize(), history);
    EXPECT_FALSE(saveScreenshot(*view, QStringLiteral("select-tool-escape-lasso.png")).isEmpty());

    // The next drag moves the selection as usual, in one undo step.
    drag(*view, from, from + QPoint(0, 40));
    // The starting point from the first gesture is still good because the cancelled move put the
    // atoms back. One added entry also shows that neither cancelled gesture left anything in the
    // history.
    EXPECT_GT(QLineF(atoms[0]->centre(), before[0]).length(), 20);
    EXPECT_EQ(view->historySize(), history + 1);
}

TEST_F(SelectSession, DroppingATerminalAtomOnAnotherMergesThem)
{
    const QList<GraphicsAtom*> atoms = heavyAtoms();
    // Joining the two ends of propane lays the second bond over the first. One of the two has to
    // go, which turns three atoms and two bonds into two atoms and one bond.
    drag(*view, viewPointOf(*view, atoms[2]), viewPointOf(*view, atoms[0]));
    EXPECT_EQ(heavyAtomCount(*view), 2);
    EXPECT_EQ(heavyBonds(*view).size(), 1);
}

// A lassoed pair whose bond is drawn short, so that its atoms overlap each other, moved until its
// second atom lies on a carbon of the other ethane: that carbon shows the candidate ring, and
// the release joins the two, as a single dropped atom would be joined.
TEST(SelectToolDrop, AGroupAtomLyingOnAnAtomThatStaysMergesIntoItThoughItOverlapsItsPartner)
{
    auto view = shownView();
    view->setMolecule(moleculeFromSmiles("CC.CC"));
    view->setTool(boost::make_shared<ChemistrySketcherSelectTool>(view.get()));
    QList<GraphicsAtom*> atoms;
    // Indices 0 and 1 are the pair that will be moved, 2 and 3 the ethane that stays; the bonds
    // are checked below.
    for (int i = 0; i < 4; ++i)
        atoms.append(heavyAtomAt(*view, i));
    ASSERT_FALSE(atoms.contains(nullptr));
    ASSERT_TRUE(atoms[0]->bondTo(atoms[1]) && atoms[2]->bondTo(atoms[3]));
    const QPointF origin = atoms[0]->centre();
    // The pair as far apart as its atoms still overlap.
    double apart = 16;
    // The distance is lowered before each placing, so the tries run 15, 14, 13 and so on, and the
    // first overlap ends them. Reaching 4 ends the loop as well and fails the assertion.
    do
        atoms[1]->setCentre(origin + QPointF(--apart, 0));
    while (apart > 4 && !atoms[1]->collidesWithItem(atoms[0], Qt::IntersectsItemShape));
    ASSERT_GT(apart, 4) << "the pair overlaps";
    // The second ethane lies on the same horizontal line, to the right, so the pair can approach
    // it with its second atom in front.
    atoms[2]->setCentre(origin + QPointF(100, 0));
    atoms[3]->setCentre(origin + QPointF(134, 0));
    view->viewport()->update();

    // A tight box around both atoms keeps the lasso away from the other ethane, so exactly the
    // pair is selected.
    QRect box(viewPointOf(*view, atoms[0]), QSize(1, 1));
    box |= QRect(viewPointOf(*view, atoms[1]), QSize(1, 1));
    box.adjust(-12, -12, 12, 12);
    QWidget* viewport = view->viewport();
    hover(*view, box.topLeft());
    QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, box.topLeft());
    for (const QPoint corner : {box.topRight(), box.bottomRight(), box.bottomLeft(), box.topLeft()})
        QTest::mouseMove(viewport, corner);
    QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, box.topLeft());
    ASSERT_EQ(selectedAtomItems(view.get()).size(), 2);

    // The second atom goes to 5 px short of the far carbon; its partner stays clear of it.
    const QPoint from = viewPointOf(*view, atoms[1]);
    const QPoint to = viewPointOf(*view, atoms[2]) - QPoint(5, 0);
    hover(*view, from);
    QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, from);
    for (int step = 1; step <= 6; ++step)
        QTest::mouseMove(viewport, from + (to - from) * step / 6);
    // Read while the button is down, as the ring belongs to the drag. It has to appear on the atom
    // that stays, not on the overlapping partner that moves along.
    const QGraphicsEllipseItem* ring = atoms[2]->highlightItem();
    EXPECT_TRUE(ring->isVisible() && ring->pen().color() == QColor(Qt::blue))
        << "the carbon that stays shows the candidate ring";
    EXPECT_FALSE(saveScreenshot(*view, QStringLiteral("select-tool-group-drop.png")).isEmpty());
    const int history = view->historySize();
    QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, to);

    // The move and the merge it ends in share one history entry, so a single undo takes back both.
    EXPECT_EQ(view->historySize(), history + 1);
    // The item that was dropped is the one that goes. The pointer is only compared here, not
    // followed.
    EXPECT_FALSE(view->graphicsMolecule()->atoms().contains(atoms[1]));
    // Of the atoms 0-1 and 2-3, atom 1 is absorbed by 2, which leaves the chain 0-2-3.
    EXPECT_EQ(moleculeToSmiles(view->molecule(), 125), "CCC");
    const QList<GraphicsAtom*> left = view->graphicsMolecule()->atoms();
    // A quarter of a bond length separates a merged drawing from one whose atoms merely lie on
    // each other. Hidden atoms do not count.
    const double near = 0.25 * view->graphicsMolecule()->settings().bondLength();
    for (int i = 0; i < left.size(); ++i)
        for (int j = i + 1; j < left.size(); ++j)
            if (left[i]->isVisible() && left[j]->isVisible())
                EXPECT_GE(QLineF(left[i]->centre(), left[j]->centre()).length(), near)
                    << "no two atoms on top of each other";
    hover(*view, QPoint(5, 5));
    EXPECT_FALSE(saveScreenshot(*view, QStringLiteral("select-tool-group-dropped.png")).isEmpty());
}

/// A hydroxy oxygen let go at a distance from its own carbon, on the line towards where it was, or
/// from the far carbon, on the side away from the oxygen's carbon.
struct DropCase
{
    const char* name;
    int target;      // 1: the oxygen's own carbon, 0: the carbon not bonded to it
    double distance; // view pixels between the pointer and the target's centre
    // Expected both of the ring before the release and of the atom after it.
    bool merges;
    const char* smiles;
};

// The ring is a promise to the person: where it shows, letting go merges, and where it does not,
// the atom stays where it was dropped. The cases test this on either side of the distance at which
// the label stops overlapping the target.
TEST(SelectToolDrop, AnAtomMergesOnlyIntoTheAtomShowingTheCandidateRing)
{
    const DropCase cases[] = {
        {"on its own carbon", 1, 0, true, "CC"},
        {"its label overlapping its own carbon", 1, 16, true, "CC"},
        {"its label clear of its own carbon", 1, 24, false, "CCO"},
        {"its label overlapping the other carbon", 0, 16, true, "CC"},
        {"its label clear of the other carbon", 0, 24, false, "CCO"},
    };
    for (const DropCase& drop : cases) {
        SCOPED_TRACE(drop.name);
        auto view = shownView();
        view->setMolecule(moleculeFromSmiles("CCO"));
        view->setTool(boost::make_shared<ChemistrySketcherSelectTool>(view.get()));
        GraphicsAtom* oxygen = heavyAtomAt(*view, 2);
        GraphicsAtom* target = heavyAtomAt(*view, drop.target);
        ASSERT_TRUE(oxygen && target);
        ASSERT_EQ(oxygen->atom()->atomicNumber(), 8);
        const QPointF from = viewPointOf(*view, oxygen);
        const QPointF centre = viewPointOf(*view, target);
        // Only gives the direction from the target. For carbon 0 it is carbon 1 mirrored through
        // the target: with the target at (100, 100) and carbon 1 at (130, 100) it is (70, 100), so
        // the oxygen label does not meet carbon 1.
        const QPointF side =
            drop.target == 1 ? from : 2 * centre - viewPointOf(*view, heavyAtomAt(*view, 1));
        // Goes the wanted distance from the target towards that side. In the example above, 16
        // gives (84, 100); a distance of 0 gives the target's centre itself.
        const QPoint to =
            (centre + (side - centre) * (drop.distance / QLineF(centre, side).length())).toPoint();

        QWidget* viewport = view->viewport();
        hover(*view, from.toPoint());
        QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, from.toPoint());
        for (int step = 1; step <= 6; ++step)
            QTest::mouseMove(viewport, (from + (QPointF(to) - from) * step / 6.0).toPoint());
        const QGraphicsEllipseItem* ring = target->highlightItem();
        const bool ringShown = ring->isVisible() && ring->pen().color() == QColor(Qt::blue);
        if (drop.distance == 16 && drop.target == 1)
            EXPECT_FALSE(saveScreenshot(*view, QStringLiteral("select-tool-drop-on-neighbour.png"))
                             .isEmpty());
        // A merged item is deleted, and a hydrogen the layout adds may take its address.
        const QPointer<GraphicsAtom> dropped(oxygen);
        QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, to);

        // Once the item is deleted the QPointer yields null, which is not in the list, so the atom
        // counts as merged.
        const bool merged = !view->graphicsMolecule()->atoms().contains(dropped.data());
        EXPECT_EQ(merged, drop.merges);
        // Compares the ring with what really happened, so the two must agree even in a case whose
        // expected outcome is not met.
        EXPECT_EQ(ringShown, merged);
        EXPECT_EQ(moleculeToSmiles(view->molecule(), 125), drop.smiles);
        // The oxygen was grabbed at its centre and should now lie under the pointer, with 1.5
        // pixels allowed for rounding. It is looked at only if it was not merged, since its item
        // is gone otherwise.
        if (!merged)
            EXPECT_LT(QLineF(QPointF(viewPointOf(*view, oxygen)), QPointF(to)).length(), 1.5);
    }
}

TEST_F(SelectSession, WheelTurnsTheSelectionInsteadOfZooming)
{
    const QList<GraphicsAtom*> atoms = heavyAtoms();
    // The horizontal scale of the view, which changes with zooming but not with turning the atoms.
    const double scaleBefore = view->transform().m11();
    lassoAround(atoms);
    EXPECT_TRUE(view->alignmentReference().text().empty());
    const QLineF before(atoms[0]->centre(), atoms[2]->centre());
    wheel(120);
    const QLineF after(atoms[0]->centre(), atoms[2]->centre());
    // One notch turns the selection by 6 degrees. The line between the end atoms gives the angle
    // whatever point the turn is made about.
    EXPECT_NEAR(before.angleTo(after), 6.0, 0.5);
    EXPECT_DOUBLE_EQ(view->transform().m11(), scaleBefore);
    // The whole drawing turned: a later clean-up keeps the new orientation.
    EXPECT_FALSE(view->alignmentReference().text().empty());

    // Nothing selected: the view zooms again.
    view->scene()->clearSelection();
    wheel(120);
    EXPECT_GT(view->transform().m11(), scaleBefore);
}

TEST_F(SelectSession, EachWheelNotchIsAnUndoStep)
{
    const QList<GraphicsAtom*> atoms = heavyAtoms();
    const QLineF before(atoms[0]->centre(), atoms[2]->centre());
    // Turned from the start, in (-180, 180].
    const auto angle = [this, before] {
        const QList<GraphicsAtom*> now = heavyAtoms();
        // angleTo returns 0 up to 360, so a drawing back at its start could read 359.9. The
        // remainder makes that -0.1, which the comparison with 0 accepts. The atoms are looked up
        // on each call because undo comes between the calls.
        return std::remainder(before.angleTo(QLineF(now[0]->centre(), now[2]->centre())), 360.0);
    };
    lassoAround(atoms);
    const int history = view->historySize();
    wheel(120);
    wheel(120);
    // Two notches give 12 degrees in two entries, so the first undo must return to 6 degrees and
    // not to the start.
    EXPECT_EQ(view->historySize(), history + 2);
    EXPECT_NEAR(angle(), 12.0, 0.5);
    view->undo();
    EXPECT_NEAR(angle(), 6.0, 0.5);
    view->undo();
    EXPECT_NEAR(angle(), 0.0, 0.5);

    // A turn while an atom is held is pushed at the release, as the one step of that gesture.
    const int undone = view->historySize();
    const QPoint held = viewPointOf(*view, heavyAtoms()[1]);
    QTest::mousePress(view->viewport(), Qt::LeftButton, {}, held);
    wheel(120);
    // The turn shows at once although its history entry waits for the release.
    EXPECT_NEAR(angle(), 6.0, 0.5);
    EXPECT_EQ(view->historySize(), undone) << "nothing pushed while held";
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, held);
    EXPECT_EQ(view->historySize(), undone + 1);
    view->undo();
    EXPECT_NEAR(angle(), 0.0, 0.5);
}

TEST_F(SelectSession, DoubleClickOnABondRaisesItsOrder)
{
    GraphicsBond* bond = heavyBonds(*view).front();
    ASSERT_EQ(bond->bond()->type(), corvane::Bond::Single);
    // A person's double click ends with the button released.
    const QPoint point = viewPointOf(*view, bond);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, point);
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, Qt::NoModifier, point);
    // The bond is looked up again, so the check does not depend on the edit keeping the same item.
    EXPECT_EQ(heavyBonds(*view).front()->bond()->type(), corvane::Bond::Double);
}

// The select tool switches the view's wheel zoom off while something is selected. That option
// belongs to the view and outlives the tool, so replacing the tool must switch it on again.
TEST(SelectTool, ReplacedToolLeavesWheelZoomOn)
{
    auto view = shownView();
    view->setOption(WheelZoom, true);
    view->setMolecule(moleculeFromSmiles("CC"));
    auto tool = boost::make_shared<ChemistrySketcherSelectTool>(view.get());
    view->setTool(tool);
    for (GraphicsAtom* atom : view->graphicsMolecule()->atoms())
        atom->setSelected(true);
    tool->updateWheelZoom();
    EXPECT_FALSE(view->options() & WheelZoom);
    // Drops the test's own reference, so that it does not keep the old tool alive when the view
    // takes the new one.
    tool.reset();
    view->setTool(boost::make_shared<ChemistrySketcherSelectTool>(view.get()));
    EXPECT_TRUE(view->options() & WheelZoom);
}

} // namespace

/// An atom dragged with the select tool onto a shown hydrogen, in a drawing whose heteroatoms show
/// their hydrogens.
struct HydrogenDropCase
{
    const char* name;
    const char* drawn;
    // Left at -1 when a hydrogen is dragged, since hydrogenOf then decides which atom is held.
    int held;           // heavy atom index of the dragged atom
    int hydrogenOf;     // heavy atom index whose first shown hydrogen is dragged instead; -1: none
    int droppedOnHOf;   // heavy atom index whose first shown hydrogen the pointer lets go on
    const char* smiles; // written after the drop
};

TEST(SelectToolDrop, NoDropGivesAHydrogenASecondBondAndUndoRedoKeepsTheStereo)
{
    // Indices follow the SMILES, heavy atoms only. In alanine N is 0, the stereocentre 1 and the
    // methyl 2, so the methyl dropped on a hydrogen of N closes a three-membered ring. The lone
    // carbon after the six heavy atoms of alanine is 6. A hydrogen on a hydrogen must leave both
    // waters as they were.
    const HydrogenDropCase cases[] = {
        {"a carbon takes the place of a hydrogen of water", "CC.O", 1, -1, 2, "CCO"},
        {"the methyl of alanine takes the place of a hydrogen of its nitrogen", "N[C@@H](C)C(=O)O",
         2, -1, 0, "O=C(O)[C@@H]1CN1"},
        {"a lone carbon takes the place of a hydrogen on the nitrogen of alanine",
         "N[C@@H](C)C(=O)O.C", 6, -1, 0, "CN[C@@H](C)C(=O)O"},
        {"a hydrogen of one water dropped on a hydrogen of another", "O.O", -1, 0, 1, "O.O"},
    };
    for (const HydrogenDropCase& drop : cases) {
        SCOPED_TRACE(drop.name);
        auto view = shownView();
        ChemicalDiagramSettings settings = view->settings();
        // Without this flag the hydrogens on N and O need not be visible, and shownHydrogenOf
        // looks only for visible ones.
        settings.setFlag(ShowHeteroHydrogens, true);
        view->setSettings(settings);
        // The undo and redo at the end go through Ctrl+Z and Ctrl+Y on the view, which this option
        // turns on.
        view->setOption(UndoRedoKeys, true);
        view->setMolecule(moleculeFromSmiles(drop.drawn));
        view->setTool(boost::make_shared<ChemistrySketcherSelectTool>(view.get()));
        const auto shownHydrogenOf = [&](int index) -> GraphicsAtom* {
            for (GraphicsAtom* hydrogen : heavyAtomAt(*view, index)->neighboursOfElement(1))
                if (hydrogen->isVisible())
                    return hydrogen;
            return nullptr;
        };
        GraphicsAtom* held =
            drop.hydrogenOf >= 0 ? shownHydrogenOf(drop.hydrogenOf) : heavyAtomAt(*view, drop.held);
        GraphicsAtom* hydrogen = shownHydrogenOf(drop.droppedOnHOf);
        ASSERT_TRUE(held && hydrogen);
        const GraphicsAtom* parent = heavyAtomAt(*view, drop.droppedOnHOf);
        const QPointF from = viewPointOf(*view, held);
        // Just beyond the hydrogen, away from its own atom, so the hydrogen alone is under it.
        const QPointF on = viewPointOf(*view, hydrogen);
        // A fifth of the bond further out: with the parent at (100, 100) and the hydrogen at (120,
        // 100) the pointer lets go at (124, 100).
        const QPoint to = (on + (on - QPointF(viewPointOf(*view, parent))) * 0.2).toPoint();
        QWidget* viewport = view->viewport();
        hover(*view, from.toPoint());
        QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, from.toPoint());
        for (int step = 1; step <= 6; ++step)
            QTest::mouseMove(viewport, (from + (QPointF(to) - from) * step / 6.0).toPoint());
        const QGraphicsEllipseItem* ring = hydrogen->highlightItem();
        const bool ringShown = ring->isVisible() && ring->pen().color() == QColor(Qt::blue);
        // A dragged heavy atom may take the hydrogen's place and gets the ring; a dragged hydrogen
        // gets none.
        EXPECT_EQ(ringShown, drop.hydrogenOf < 0);
        if (drop.hydrogenOf < 0 && drop.held == 2)
            EXPECT_FALSE(saveScreenshot(*view, QStringLiteral("select-tool-drop-on-hydrogen.png"))
                             .isEmpty());
        QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, to);

        // Goes over all hydrogens, hidden ones included, since a second bond could also end up on
        // one that is not drawn.
        for (const GraphicsAtom* atom : view->graphicsMolecule()->atoms())
            if (atom->atom() && atom->atom()->atomicNumber() == 1)
                EXPECT_LE(atom->bonds().size(), 1);
        const std::string written = moleculeToSmiles(view->molecule(), 125);
        EXPECT_EQ(written, drop.smiles);
        QTest::keyClick(view.get(), Qt::Key_Z, Qt::ControlModifier);
        QTest::keyClick(view.get(), Qt::Key_Y, Qt::ControlModifier);
        // Compared with the text written before the undo, so redo has to bring back the stereo
        // marks as well as the bonds.
        EXPECT_EQ(moleculeToSmiles(view->molecule(), 125), written);
    }
}
