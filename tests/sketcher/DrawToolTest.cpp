/*
 * Drives the draw tool with simulated mouse and key events on a shown view, then reads the scene
 * back: atoms, bonds, bond types, wedge codes and undo history. Each fixture test gets a new view
 * with the draw tool set, so nothing drawn carries over between tests. Atoms are looked up by
 * their position among the non-hydrogen ones. Two tests call the bond-cycling function directly on
 * a bond state set by hand, and the last one works on the scene without mouse input.
 */
#include "SketcherToolTestSupport.h"

#include "canvas/GraphicsAtom.h"
#include "canvas/GraphicsBond.h"
#include "canvas/GraphicsMolecule.h"
#include "chemistry/Bond.h"
#include "query/QueryBond.h"
#include "sketcher/ChemistrySketcherDrawTool.h"

#include <QLineF>
#include <QTest>

#include <boost/make_shared.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace sketchertest;

namespace {

struct DrawSession : ::testing::Test
{
    void SetUp() override
    {
        view = shownView();
        tool = boost::make_shared<ChemistrySketcherDrawTool>(view.get());
        view->setTool(tool);
    }
    GraphicsMolecule* scene() const { return view->graphicsMolecule(); }
    GraphicsBond* onlyBond() const
    {
        const QList<GraphicsBond*> bonds = heavyBonds(*view);
        EXPECT_EQ(bonds.size(), 1);
        return bonds.value(0);
    }
    GraphicsAtom* heavyAtom(int index) const
    {
        // Hydrogens and entries without an atom do not advance the counter, because seen++ is
        // reached only after both tests pass. For C, H, C index 1 returns the second carbon; an
        // index past the end gives null.
        int seen = 0;
        for (GraphicsAtom* atom : scene()->atoms())
            if (atom->atom() && atom->atom()->atomicNumber() != 1 && seen++ == index)
                return atom;
        return nullptr;
    }
    /// Draws one bond from empty space towards the angle (degrees, y up as on screen).
    void drawBondAt(QPoint from, double degrees, double length = 60)
    {
        // The sine is negated because view coordinates grow downwards. From (200, 150) at 90
        // degrees and length 60 the pointer ends at (200, 90). Rounding to whole pixels shifts
        // other angles slightly: 8 degrees becomes the offset (59, -8).
        const double radians = degrees * M_PI / 180.0;
        const QPoint to = from + QPoint(int(std::lround(length * std::cos(radians))),
                                        int(std::lround(-length * std::sin(radians))));
        drag(*view, from, to);
    }

    // Declared before the tool, so it is destroyed after the fixture's reference to the tool,
    // which was given this view as a raw pointer.
    std::unique_ptr<ChemicalDiagramWidget> view;
    boost::shared_ptr<ChemistrySketcherDrawTool> tool;
};

TEST_F(DrawSession, ClickOnEmptySpacePlacesOneEditableCarbonAsOneStep)
{
    click(*view, QPoint(200, 150));
    ASSERT_EQ(heavyAtomCount(*view), 1);
    GraphicsAtom* atom = heavyAtom(0);
    EXPECT_EQ(atom->atom()->atomicNumber(), 6);
    EXPECT_TRUE(atom->isEditing());
    EXPECT_EQ(view->historySize(), 1);

    // A click on the existing atom adds nothing.
    click(*view, viewPointOf(*view, atom));
    EXPECT_EQ(heavyAtomCount(*view), 1);
    EXPECT_TRUE(heavyBonds(*view).isEmpty());
}

TEST_F(DrawSession, TypedLabelChangesTheElement)
{
    click(*view, QPoint(200, 150));
    ASSERT_EQ(heavyAtomCount(*view), 1);
    view->activateWindow();
    view->setFocus();
    QTest::keyClicks(view.get(), QStringLiteral("N"));
    // The typed label is committed after a delay, so the wait runs the event loop past it with 200
    // ms to spare. Reading the element sooner could still find carbon.
    QTest::qWait(GraphicsAtom::editCommitDelayMs + 200);
    ASSERT_EQ(heavyAtomCount(*view), 1);
    EXPECT_EQ(heavyAtom(0)->atom()->atomicNumber(), 7);
}

TEST_F(DrawSession, DraggedBondSnapsToTheNearestAngleAtStandardLength)
{
    // The expected angles are pinned row by row and are not a plain rounding to an even step: 8
    // goes to 0, 355 to 337.5 and 144 to 142.5.
    const struct
    {
        double pointer;
        double expected;
    } cases[] = {{355, 337.5}, {8, 0}, {97, 90}, {123, 120}, {144, 142.5}, {204, 202.5}};
    for (const auto& row : cases) {
        SCOPED_TRACE(row.pointer);
        // Every row presses at the same point, so the previous bond has to go first; otherwise the
        // drag could start at its atom and the count of two would not hold.
        view->clear();
        view->setTool(tool);
        drawBondAt(QPoint(200, 150), row.pointer);
        ASSERT_EQ(heavyAtomCount(*view), 2);
        GraphicsBond* bond = onlyBond();
        ASSERT_NE(bond, nullptr);
        // QLineF::angle() runs counter-clockwise with y upwards on screen, as drawBondAt does, so
        // the two angles compare directly. The pointer travels 60 but the bond must be 34 long:
        // the drag sets the direction, not the length.
        const QLineF line(bond->beginAtom()->centre(), bond->endAtom()->centre());
        EXPECT_NEAR(line.length(), 34.0, 0.01);
        EXPECT_NEAR(line.angle(), row.expected, 0.01);
        EXPECT_EQ(bond->bond()->type(), corvane::Bond::Single);
    }
}

TEST_F(DrawSession, DragFromAnAtomAndJoiningTwoAtoms)
{
    drawBondAt(QPoint(150, 150), 0);
    ASSERT_EQ(heavyAtomCount(*view), 2);
    GraphicsAtom* first = heavyAtom(0);
    GraphicsAtom* second = heavyAtom(1);
    // From the end atom upwards: one new carbon bonded to it.
    drawBondAt(viewPointOf(*view, second), 90);
    EXPECT_EQ(heavyAtomCount(*view), 3);
    EXPECT_EQ(heavyBonds(*view).size(), 2);
    // neighbours() includes hydrogens, so those are taken off, leaving the first atom and the new
    // one.
    EXPECT_EQ(second->neighbours().size() - second->neighboursOfElement(1).size(), 2);

    // Between the two bonded atoms: no second bond, no stray atoms.
    drag(*view, viewPointOf(*view, first), viewPointOf(*view, second));
    EXPECT_EQ(heavyAtomCount(*view), 3);
    EXPECT_EQ(heavyBonds(*view).size(), 2);

    // Closing the chain joins the first and third atoms.
    GraphicsAtom* third = heavyAtom(2);
    drag(*view, viewPointOf(*view, first), viewPointOf(*view, third));
    EXPECT_EQ(heavyAtomCount(*view), 3);
    EXPECT_EQ(heavyBonds(*view).size(), 3);
    EXPECT_NE(first->bondTo(third), nullptr);

    // A double bond in the ring and a nitrogen typed onto the lone atom beside it.
    click(*view, viewPointOf(*view, first->bondTo(second)));
    click(*view, QPoint(300, 100));
    view->activateWindow();
    view->setFocus();
    QTest::keyClicks(view.get(), QStringLiteral("N"));
    QTest::qWait(GraphicsAtom::editCommitDelayMs + 200);
    hover(*view, QPoint(5, 5));
    EXPECT_FALSE(saveScreenshot(*view, QStringLiteral("draw-tool-ring.png")).isEmpty());
}

TEST_F(DrawSession, ClicksCycleTheOrderAndUndoWalksBack)
{
    drawBondAt(QPoint(150, 150), 0);
    GraphicsBond* bond = onlyBond();
    ASSERT_NE(bond, nullptr);
    std::vector<int> seen;
    // The bond is fetched again after each click instead of relying on the earlier pointer. Type
    // and query type must change together, from single to 2, 3 and back to 1.
    for (int i = 0; i < 3; ++i) {
        click(*view, viewPointOf(*view, bond));
        seen.push_back(onlyBond()->bond()->type());
        EXPECT_EQ(representativeBondType(*onlyBond()->queryBond()), seen.back());
    }
    EXPECT_EQ(seen, (std::vector<int>{2, 3, 1}));
    EXPECT_EQ(view->historySize(), 4);
    EXPECT_EQ(saveScreenshot(*view, QStringLiteral("draw-tool-bond.png")).isEmpty(), false);

    // Undo: triple, double, single, then nothing drawn.
    for (int expected : {3, 2, 1}) {
        view->undo();
        ASSERT_EQ(heavyBonds(*view).size(), 1);
        EXPECT_EQ(heavyBonds(*view).front()->bond()->type(), expected);
    }
    view->undo();
    EXPECT_EQ(heavyAtomCount(*view), 0);
}

TEST_F(DrawSession, WedgeModeCyclesTheWedgeCode)
{
    drawBondAt(QPoint(150, 150), 0);
    tool = boost::make_shared<ChemistrySketcherDrawTool>(view.get());
    tool->setWedgeMode(true);
    view->setTool(tool);
    std::vector<int> seen;
    // Four codes make the round, so the fifth click is there to show the return to 5; 0, no wedge,
    // does not come back.
    for (int i = 0; i < 5; ++i) {
        click(*view, viewPointOf(*view, onlyBond()));
        seen.push_back(onlyBond()->bond()->wedge());
        EXPECT_EQ(onlyBond()->bond()->type(), corvane::Bond::Single);
    }
    EXPECT_EQ(seen, (std::vector<int>{5, 3, 2, 4, 5}));

    // A plain click on the wedged bond makes it single without wedge.
    tool = boost::make_shared<ChemistrySketcherDrawTool>(view.get());
    view->setTool(tool);
    click(*view, viewPointOf(*view, onlyBond()));
    EXPECT_EQ(onlyBond()->bond()->wedge(), 0);
    EXPECT_EQ(onlyBond()->bond()->type(), corvane::Bond::Single);
}

TEST_F(DrawSession, ClickOnAromaticBondNarrowsOnlyItsOwnConstraint)
{
    drawBondAt(QPoint(120, 150), 0);
    drawBondAt(viewPointOf(*view, heavyAtom(1)), 0);
    ASSERT_EQ(heavyBonds(*view).size(), 2);
    // Both query bonds share one constraint allowing aromatic or single.
    auto shared = boost::make_shared<BondTypeConstraint>(corvane::Bond::Aromatic);
    shared->addBondType(corvane::Bond::Single);
    for (GraphicsBond* bond : heavyBonds(*view)) {
        bond->bond()->setType(corvane::Bond::Aromatic);
        auto queryBond = boost::make_shared<QueryBond>();
        // Both query bonds are given the same constraint object, so narrowing it in place would
        // change the other bond too. The checks below want the clicked bond reduced to aromatic
        // while the other bond and the shared object keep both types.
        queryBond->addConstraintWithOperator(chemistry::HighPrecedenceAnd, shared);
        bond->setQueryBond(queryBond);
    }
    GraphicsBond* clicked = heavyBonds(*view).front();
    GraphicsBond* other = heavyBonds(*view).back();
    cycleBondType(clicked, false);

    EXPECT_EQ(clicked->bond()->type(), corvane::Bond::Aromatic);
    EXPECT_EQ(clicked->queryBond()->bondTypes(),
              (std::vector<corvane::Bond::Type>{corvane::Bond::Aromatic}));
    EXPECT_EQ(other->queryBond()->bondTypes(),
              (std::vector<corvane::Bond::Type>{corvane::Bond::Aromatic, corvane::Bond::Single}));
    EXPECT_EQ(shared->bondTypes().size(), 2u);
}

TEST_F(DrawSession, WedgeClickAtALabelledCentreSwapsHashedAndSolid)
{
    drawBondAt(QPoint(150, 150), 0);
    GraphicsBond* bond = onlyBond();
    const struct
    {
        int before;
        int after;
    } cases[] = {{5, 4}, {4, 5}, {3, 2}, {0, 0}};
    // One bond serves all rows, so its type, wedge and label are set again each time; after each
    // call the atom must no longer be chiral. Starting from a double bond gives the check for
    // single something to prove. Wedge 0 stays 0 here.
    for (const auto& row : cases) {
        SCOPED_TRACE(row.before);
        bond->bond()->setType(corvane::Bond::Double);
        bond->bond()->setWedge(row.before);
        bond->beginAtom()->atom()->setCipLabel(corvane::CipR);
        cycleBondType(bond, true);
        EXPECT_EQ(bond->bond()->wedge(), row.after);
        EXPECT_EQ(bond->bond()->type(), corvane::Bond::Single);
        EXPECT_FALSE(bond->beginAtom()->atom()->isChiral());
    }
}

TEST_F(DrawSession, DragBackOverTheStartStillBondsToTheEndAtom)
{
    click(*view, QPoint(150, 150));
    GraphicsAtom* start = heavyAtom(0);
    const QPoint from = viewPointOf(*view, start);
    QWidget* viewport = view->viewport();
    hover(*view, from);
    QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, from);
    QTest::mouseMove(viewport, from + QPoint(20, 0));
    QTest::mouseMove(viewport, from + QPoint(60, 0));
    // The pointer returns to the start before the release, yet a bond is expected: having dragged
    // out 60 pixels decides it, not the place of release.
    QTest::mouseMove(viewport, from);
    QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, from);
    EXPECT_EQ(heavyAtomCount(*view), 2);
    ASSERT_EQ(heavyBonds(*view).size(), 1);
    const GraphicsBond* bond = heavyBonds(*view).front();
    EXPECT_NEAR(QLineF(bond->beginAtom()->centre(), bond->endAtom()->centre()).length(), 34.0,
                0.01);
}

TEST(SetDrawnBondType, ReplacesTypeConstraintsAndDropsStereoAnnotations)
{
    auto view = shownView();
    GraphicsMolecule* scene = view->graphicsMolecule();
    ASSERT_NE(scene, nullptr);
    GraphicsAtom* a = scene->addAtom(boost::make_shared<corvane::Atom>(6), QPointF(0, 0), 1);
    GraphicsAtom* b = scene->addAtom(boost::make_shared<corvane::Atom>(6), QPointF(34, 0), 1);
    GraphicsBond* bond =
        scene->addBond(a, b, boost::make_shared<corvane::Bond>(corvane::Bond::Double));
    ASSERT_NE(bond, nullptr);
    // Both are set to true and must then be absent altogether; a stored value of false would still
    // fail the contains() checks.
    bond->annotations().setValue(QStringLiteral("MatchUnspecifiedCisTrans"), true);
    bond->annotations().setValue(QStringLiteral("MatchUnspecifiedChirality"), true);
    setDrawnBondType(bond, corvane::Bond::Triple);
    EXPECT_EQ(bond->bond()->type(), corvane::Bond::Triple);
    EXPECT_EQ(bond->queryBond()->bondTypes(),
              (std::vector<corvane::Bond::Type>{corvane::Bond::Triple}));
    EXPECT_FALSE(bond->annotations().contains(QStringLiteral("MatchUnspecifiedCisTrans")));
    EXPECT_FALSE(bond->annotations().contains(QStringLiteral("MatchUnspecifiedChirality")));
}

} // namespace
