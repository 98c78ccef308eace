/*
 * Checks the sketchers' free routines directly, mostly without tools or mouse input. Most tests
 * share a fixture that builds a fresh view with three carbons, add the bonds they need, call one
 * routine and then look at the scene's atoms and bonds. They cover merging and collision of atoms,
 * selection, aromatic query bonds, wedges and hidden hydrogens, and hydrogen counts. Unique labels
 * and the query sketcher's settings need no scene and are tested on their own.
 */
#include "SketcherToolTestSupport.h"

#include "canvas/CanvasGeometry.h"
#include "canvas/GraphicsAtom.h"
#include "canvas/GraphicsBond.h"
#include "canvas/GraphicsMolecule.h"
#include "chemistry/Bond.h"
#include "query/QueryBond.h"
#include "sketcher/ChemistrySketcherDrawTool.h"
#include "sketcher/SketcherSelection.h"
#include "sketcher/SketcherToolBase.h"

#include <QLineF>

#include <boost/make_shared.hpp>

#include <gtest/gtest.h>

#include <cmath>

using namespace sketchertest;

namespace {

// Mode 2 always adds a number and fills gaps, so R1 and R3 give R2. Mode 0 returns the bare base
// while it is free and numbers it from 1 afterwards. Modes 1 and 3 put the number in angle
// brackets. Names are compared with their case: "l1" doesn't block "L1".
TEST(UniqueLabel, LowestFreeNumber)
{
    const struct
    {
        QSet<QString> names;
        QString base;
        unsigned mode;
        QString expected;
    } cases[] = {
        {{"R1", "R3"}, "R", 2, "R2"},    {{}, "R", 2, "R1"},     {{"R1", "R2"}, "R", 2, "R3"},
        {{"x1"}, "R", 0, "R"},           {{"R"}, "R", 0, "R1"},  {{}, "R", 3, "R<1>"},
        {{"R", "R<1>"}, "R", 1, "R<2>"}, {{"l1"}, "L", 2, "L1"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.expected.toStdString());
        EXPECT_EQ(uniqueLabel(row.names, row.base, row.mode), row.expected);
    }
}

/// Atoms a, b and x on a shown view's scene; bonds added by each test.
struct SceneFixture : ::testing::Test
{
    void SetUp() override
    {
        view = shownView();
        scene = view->graphicsMolecule();
        // The spacing matters: a and b are 5 apart and count as colliding, while x at 40 is clear
        // of both.
        a = addCarbon(QPointF(0, 0));
        b = addCarbon(QPointF(5, 0));
        x = addCarbon(QPointF(40, 0));
    }
    GraphicsAtom* addCarbon(QPointF at)
    {
        return scene->addAtom(boost::make_shared<corvane::Atom>(6), at, 1);
    }
    GraphicsBond* bond(GraphicsAtom* from, GraphicsAtom* to, corvane::Bond::Type type)
    {
        return scene->addBond(from, to, boost::make_shared<corvane::Bond>(type));
    }

    std::unique_ptr<ChemicalDiagramWidget> view;
    GraphicsMolecule* scene = nullptr;
    GraphicsAtom* a = nullptr;
    GraphicsAtom* b = nullptr;
    GraphicsAtom* x = nullptr;
};

TEST_F(SceneFixture, MergeKeepsOneBondToACommonNeighbour)
{
    // Merging an atom into itself must change nothing; removing the source here would also remove
    // the target.
    mergeAtomInto(nullptr, a, a, scene);
    EXPECT_EQ(scene->atoms().size(), 3);

    // Both single: the moved bond stays.
    bond(a, x, corvane::Bond::Single);
    GraphicsBond* moved = bond(b, x, corvane::Bond::Single);
    // Both atoms are bonded to x, so moving b's bond to a would leave two bonds between a and x.
    // One is dropped, and the survivor now begins at a.
    mergeAtomInto(nullptr, b, a, scene);
    ASSERT_EQ(scene->atoms().size(), 2);
    EXPECT_EQ(scene->bonds(), QList<GraphicsBond*>{moved});
    EXPECT_EQ(moved->beginAtom(), a);
}

TEST_F(SceneFixture, MergePrefersTheTargetsAromaticBond)
{
    // The opposite outcome to two single bonds: the target's aromatic bond wins over the single
    // bond that would be moved.
    GraphicsBond* kept = bond(a, x, corvane::Bond::Aromatic);
    bond(b, x, corvane::Bond::Single);
    mergeAtomInto(nullptr, b, a, scene);
    EXPECT_EQ(scene->bonds(), QList<GraphicsBond*>{kept});
}

TEST_F(SceneFixture, MergingBondedAtomsDropsTheirBond)
{
    // After the merge this bond would join a to itself, so it is dropped, while the bond from b to
    // x becomes one from a to x.
    bond(a, b, corvane::Bond::Single);
    bond(b, x, corvane::Bond::Single);
    mergeAtomInto(nullptr, b, a, scene);
    ASSERT_EQ(scene->bonds().size(), 1);
    EXPECT_EQ(scene->bonds().front()->otherAtom(a), x);
    EXPECT_EQ(commonBond(a, x), scene->bonds().front());
    EXPECT_EQ(commonBond(a, nullptr), nullptr);
}

TEST_F(SceneFixture, CollidingAtomsOfLeavesOutTheListAndDuplicates)
{
    EXPECT_EQ(collidingAtomsOf({a}, scene, 1), QList<GraphicsAtom*>{b});
    // The two atoms collide only with each other, and atoms already in the list aren't reported.
    EXPECT_EQ(collidingAtomsOf({a, b}, scene, 1), QList<GraphicsAtom*>());
    // A disabled atom no longer counts as a collision, although it hasn't moved.
    b->setEnabled(false);
    EXPECT_EQ(collidingAtomsOf({a}, scene, 1), QList<GraphicsAtom*>());
}

TEST_F(SceneFixture, SelectedItemsFollowTheScene)
{
    EXPECT_TRUE(selectedAtomItems(nullptr).isEmpty());
    EXPECT_TRUE(selectedBondItems(view.get()).isEmpty());
    GraphicsBond* ax = bond(a, x, corvane::Bond::Single);
    for (QGraphicsItem* item : {static_cast<QGraphicsItem*>(x), static_cast<QGraphicsItem*>(ax),
                                static_cast<QGraphicsItem*>(a)}) {
        // Qt ignores setSelected on an item without the selectable flag, so the flag has to be set
        // first.
        item->setFlag(QGraphicsItem::ItemIsSelectable, true);
        item->setSelected(true);
    }
    // The atoms were selected x first, yet a is expected first: the result doesn't follow the
    // order of selection.
    EXPECT_EQ(selectedAtomItems(view.get()), (QList<GraphicsAtom*>{a, x}));
    EXPECT_EQ(selectedBondItems(view.get()), QList<GraphicsBond*>{ax});
    EXPECT_TRUE(selectedLinkerItems(view.get()).isEmpty());
}

TEST_F(SceneFixture, AromaticDrawnBondsGetAromaticQueryBonds)
{
    GraphicsBond* single = bond(a, x, corvane::Bond::Single);
    GraphicsBond* loose = bond(b, x, corvane::Bond::Double);
    // A query bond that allows two types, single or double. It must survive the update, whereas
    // the bond without such a choice becomes aromatic.
    auto either = boost::make_shared<BondTypeConstraint>(corvane::Bond::Single);
    either->addBondType(corvane::Bond::Double);
    loose->setQueryBond(boost::make_shared<QueryBond>());
    loose->queryBond()->addConstraintWithOperator(chemistry::HighPrecedenceAnd, either);
    single->bond()->setType(corvane::Bond::AromaticSingle);
    loose->bond()->setType(corvane::Bond::AromaticDouble);
    // Changing the drawn types above doesn't by itself settle the query bonds; this call is what
    // brings them into line.
    updateAromaticQueryBonds(scene);
    EXPECT_EQ(single->queryBond()->bondTypes(),
              (std::vector<corvane::Bond::Type>{corvane::Bond::Aromatic}));
    EXPECT_EQ(loose->queryBond()->bondTypes(),
              (std::vector<corvane::Bond::Type>{corvane::Bond::Single, corvane::Bond::Double}));
}

TEST_F(SceneFixture, WedgeStereoCentreIsTheNarrowEnd)
{
    GraphicsBond* ax = bond(a, x, corvane::Bond::Single);
    const struct
    {
        int wedge;
        bool first;
        bool second;
    } cases[] = {
        {0, false, false}, {2, false, true}, {3, false, true}, {4, true, false}, {5, true, false}};
    // The bond begins at a and ends at x. Wedge values 4 and 5 make the beginning the stereo
    // centre, 2 and 3 the end, and 0 neither, so at most one atom of a bond qualifies through it.
    for (const auto& row : cases) {
        SCOPED_TRACE(row.wedge);
        ax->bond()->setWedge(row.wedge);
        EXPECT_EQ(isWedgeStereoCentre(a), row.first);
        EXPECT_EQ(isWedgeStereoCentre(x), row.second);
    }
}

TEST_F(SceneFixture, HiddenHydrogenOppositeTheWedgeIsTurnedTowardsIt)
{
    GraphicsAtom* centre = addCarbon(QPointF(100, 100));
    GraphicsAtom* partner = addCarbon(QPointF(134, 100));
    // The hydrogen starts 34 to the left of the centre and the partner lies 34 to the right,
    // exactly opposite, with the other two carbons above and below.
    GraphicsAtom* hydrogen =
        scene->addAtom(boost::make_shared<corvane::Atom>(1), QPointF(66, 100), 1);
    bond(centre, hydrogen, corvane::Bond::Single);
    bond(centre, addCarbon(QPointF(100, 66)), corvane::Bond::Single);
    bond(centre, addCarbon(QPointF(100, 134)), corvane::Bond::Single);
    GraphicsBond* wedged = bond(centre, partner, corvane::Bond::Single);

    // No wedge yet: nothing to place.
    EXPECT_FALSE(placeStereoHydrogen(hydrogen, 1));
    wedged->bond()->setWedge(corvane::Bond::SolidNarrowAtSource);
    EXPECT_TRUE(isHydrogenOnStereoCentre(hydrogen));

    // A visible hydrogen stays in mode 1.
    hydrogen->setVisible(true);
    EXPECT_FALSE(placeStereoHydrogen(hydrogen, 1));
    hydrogen->setVisible(false);
    EXPECT_TRUE(placeStereoHydrogens(scene, 1));
    const QPointF at = itemSceneCentre(centre);
    const QLineF toPartner(at, itemSceneCentre(partner));
    const QLineF toHydrogen(at, itemSceneCentre(hydrogen));
    EXPECT_NEAR(toHydrogen.length(), toPartner.length(), 0.01);
    // The hydrogen ends up 0.7 radians from the wedged bond, about 40.1 degrees, instead of the
    // 180 it started at, and as far from the centre as the partner.
    EXPECT_NEAR(toPartner.angleTo(toHydrogen), 0.7 * 180 / M_PI, 0.01);

    // Three bonds at the centre: left alone.
    scene->removeBond(wedged);
    partner->setVisible(false);
    EXPECT_FALSE(placeStereoHydrogen(hydrogen, 1));
}

TEST_F(SceneFixture, RaisingTheOrderTakesHydrogensAway)
{
    GraphicsBond* ab = bond(a, x, corvane::Bond::Single);
    const auto hydrogensOf = [](const GraphicsAtom* atom) {
        return atom->neighboursOfElement(1).size();
    };
    // Each carbon has one single bond, so 4 - 1 = 3 hydrogens are filled in. Once the bond is
    // double, 4 - 2 = 2 remain, and cycleBondType has to remove the surplus at both ends itself.
    syncHydrogens(a);
    syncHydrogens(x);
    EXPECT_EQ(hydrogensOf(a), 3);
    EXPECT_EQ(hydrogensOf(x), 3);
    cycleBondType(ab, false);
    EXPECT_EQ(ab->bond()->type(), corvane::Bond::Double);
    EXPECT_EQ(hydrogensOf(a), 2);
    EXPECT_EQ(hydrogensOf(x), 2);
}

TEST(QuerySketcherSettings, DiffersFromTheDefaults)
{
    const ChemicalDiagramSettings settings = querySketcherSettings();
    // The flags are a bit set, so each is tested by masking and the other bits are left open.
    EXPECT_FALSE(settings.flags() & ShowStereo);
    EXPECT_TRUE(settings.flags() & CrossEitherDoubleBonds);
    EXPECT_DOUBLE_EQ(settings.bondLength(), 38);
    EXPECT_DOUBLE_EQ(settings.lineWidth(), 1.8);
    EXPECT_EQ(settings.labelFont().pixelSize(), 15);
    EXPECT_EQ(matchUnspecifiedCisTransKey, QStringLiteral("MatchUnspecifiedCisTrans"));
}

} // namespace
