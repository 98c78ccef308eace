/*
 * Checks the arrow geometry, the controller that reads a drawing as a reaction, and the two tools
 * that act through that controller. The geometry tests compare polygon points with worked
 * coordinates. The fixture joins a shown view to a controller; its tests lay out a SMIRKS, then
 * edit through the controller, key presses or mouse events. Sides are not stored by the tests but
 * asked of the controller again, since they depend on where the arrow stands. Results are read
 * from the query atoms' map numbers, the arrow's position and history, and the count of
 * reactionChanged signals.
 */
#include "SketcherToolTestSupport.h"

#include "canvas/ChemicalDiagramWidget.h"
#include "canvas/GraphicsAtom.h"
#include "canvas/GraphicsMolecule.h"
#include "chemistry/Annotations.h"
#include "chemistry/Atom.h"
#include "molfiles/GenericReaction.h"
#include "query/QueryGraphOperations.h"
#include "query/SubstructureSearchQuery.h"
#include "sketcher/ChemicalDiagramGenericReactionController.h"
#include "sketcher/ChemistrySketcherAtomMapTool.h"
#include "sketcher/ChemistrySketcherReactionArrowTool.h"
#include "sketcher/ReactionArrow.h"
#include "sketcher/SketcherClipboard.h"
#include "sketcher/SketcherSelection.h"

#include <QGraphicsLineItem>
#include <QGraphicsPolygonItem>
#include <QGraphicsScene>
#include <QSignalSpy>
#include <QTest>

#include <boost/make_shared.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>
#include <string>

using namespace sketchertest;

namespace {

// Compares x and y separately, so the tolerance bounds each coordinate and not the distance
// between the points.
void expectNear(const QPointF& actual, const QPointF& expected, double tolerance = 1e-4)
{
    EXPECT_NEAR(actual.x(), expected.x(), tolerance);
    EXPECT_NEAR(actual.y(), expected.y(), tolerance);
}

// Reads the map from the query atom; 0 means unmapped, so tests can compare plain integers without
// checking for presence.
int mapNumber(const GraphicsAtom* atom)
{
    const corvane::OptionalUnsigned id = corvane::reactionMapId(*atom->queryAtom());
    return id.present ? int(id.value) : 0;
}

} // namespace

TEST(ReactionArrowGeometry, PolygonHasShaftAndHeadAtTheGivenFraction)
{
    // The fraction is the shaft's half width relative to the head's. Values from 0 to 1 are drawn
    // as given, both ends included; 1.5 and -0.1 lie outside and are drawn as 0.4.
    struct Case
    {
        double length;
        float fraction;
        double drawnFraction;
    };
    for (const Case& c : {Case{6.0, 0.2f, 0.2}, Case{25.3, 0.2f, 0.2}, Case{12.0, 1.0f, 1.0},
                          Case{12.0, 0.0f, 0.0}, Case{12.0, 1.5f, 0.4}, Case{12.0, -0.1f, 0.4}}) {
        SCOPED_TRACE(testing::Message() << "length " << c.length << " fraction " << c.fraction);
        const ReactionArrow arrow = reactionArrowGeometry({0, 0}, {c.length, 0});
        // Head length and half width are both a sixth of the arrow: length 12 gives 2, and
        // fraction 0.2 then gives a shaft half width of 0.4.
        const double h = c.length / 6.0;
        EXPECT_DOUBLE_EQ(arrow.headLength, h);
        EXPECT_DOUBLE_EQ(arrow.headHalfWidth, h);
        EXPECT_EQ(arrow.style, 0);
        const QPolygonF polygon = reactionArrowPath(arrow, c.fraction);
        ASSERT_EQ(polygon.size(), 7);
        const double s = c.drawnFraction * h;
        // The outline starts where the shaft meets the head, goes round the head with the tip at
        // index 2, and ends with the two tail corners at 5 and 6. With fraction 1.0 the shaft is
        // as wide as the head, so points 0 and 1 coincide, as do 3 and 4.
        const QPointF expected[] = {{c.length - h, -s},
                                    {c.length - h, -h},
                                    {c.length, 0},
                                    {c.length - h, h},
                                    {c.length - h, s},
                                    {0, s},
                                    {0, -s}};
        for (int i = 0; i < 7; ++i) {
            SCOPED_TRACE(i);
            expectNear(polygon.at(i), expected[i]);
        }
    }
}

// With no direction to point in, the head size must be 0 and the outline must stay on the tail
// point. A division by the zero length would show up here as NaN, which fails the near
// comparisons.
TEST(ReactionArrowGeometry, ZeroLengthArrowCollapsesToItsTail)
{
    const ReactionArrow arrow = reactionArrowGeometry({3, 4}, {3, 4});
    EXPECT_EQ(arrow.headLength, 0.0);
    EXPECT_EQ(arrow.headHalfWidth, 0.0);
    for (const QPointF& point : reactionArrowPath(arrow, 0.2f))
        expectNear(point, {3, 4});
}

TEST(ReactionArrowGeometry, ArrowItemFollowsTheDiagramBondLengthAndCentres)
{
    const auto view = shownView();
    ChemicalDiagramSettings settings = querySketcherSettings();
    // The arrow is the bond length divided by 1.5, so 38 gives about 25.33. A bond length of 0
    // falls back to an arrow of length 1 instead of an invisible one.
    struct Case
    {
        double bondLength;
        double arrowLength;
    };
    for (const Case& c : {Case{38.0, 38.0 / 1.5}, Case{0.0, 1.0}}) {
        SCOPED_TRACE(c.bondLength);
        settings.setBondLength(c.bondLength);
        view->setSettings(settings);
        QGraphicsItem* item = createArrowItem(view.get());
        auto* polygon = qgraphicsitem_cast<QGraphicsPolygonItem*>(item);
        ASSERT_NE(polygon, nullptr);
        EXPECT_EQ(item->scene(), view->scene());
        EXPECT_EQ(item->pos(), QPointF(0, 0));
        EXPECT_EQ(polygon->brush().color(), QColor(Qt::black));
        // Index 2 is the tip and index 5 a tail corner. The corner's y is the shaft half width,
        // 0.2 of a sixth of the length: about 0.84 for the 25.33 arrow.
        expectNear(polygon->polygon().at(2), {c.arrowLength, 0});
        expectNear(polygon->polygon().at(5), {0, 0.2 * c.arrowLength / 6.0});

        // The item's origin goes to the left edge of its centred bounds: half a pen off.
        centreItemHorizontallyAt(item, {100, 50});
        EXPECT_NEAR(item->sceneBoundingRect().center().x(), 100.0, 0.5 + 1e-9);
        EXPECT_EQ(item->pos().y(), 50.0);
        EXPECT_NEAR(item->pos().x(), 100.0 - item->boundingRect().width() / 2.0, 1.0);
        // Deleting the item also takes it out of the scene, so the next case starts without this
        // arrow.
        delete item;
    }
    // Without a view there is no scene to put an arrow in, and the result is null.
    EXPECT_EQ(createArrowItem(nullptr), nullptr);
}

namespace {

// Gives each test a fresh view in query mode with a controller attached to it. The controller is
// declared after the view, so it is destroyed first, while its diagram still exists.
struct ReactionControllerFixture : ::testing::Test
{
    void SetUp() override
    {
        view = shownView();
        view->setOption(QueryMode, true);
        view->setSettings(querySketcherSettings());
        controller.setDiagram(view.get());
    }

    // Runs the event loop for 20 ms so that queued updates are handled before a test reads
    // positions.
    void settle() { QTest::qWait(20); }

    /// Shows the SMIRKS as a pasted reaction would be shown.
    void show(const std::string& smirks)
    {
        // A failed read ends only this helper, not the calling test, which then goes on with
        // whatever diagram was there before.
        const std::shared_ptr<GenericReaction> read = reactionFromSmirks(smirks);
        ASSERT_TRUE(read) << smirks;
        controller.setReaction(*read);
        controller.setAtomVisibility(false);
        controller.clean();
        settle();
    }

    QList<GraphicsAtom*> atomsOf(bool reactantSide, int element) const
    {
        // The reaction is rebuilt from the current drawing on each call, so the lists follow the
        // arrow when it moves. An atom that is not a reactant counts as product side; there is no
        // third answer.
        const std::shared_ptr<GenericReaction> reaction = controller.reaction();
        QList<GraphicsAtom*> found;
        for (GraphicsAtom* atom : view->graphicsMolecule()->atoms()) {
            const bool isReactant = reaction->isReactantAtom(atom->queryAtom().get());
            if (isReactant == reactantSide && atom->atom()->atomicNumber() == element)
                found.append(atom);
        }
        return found;
    }

    /// Carbonyl-like carbon: a carbon with an oxygen neighbour.
    GraphicsAtom* carbonOnOxygen(bool reactantSide) const
    {
        // Returns the first match. In the amide example used below, just one carbon on each side
        // has an oxygen neighbour, so the order of the atoms does not matter there. Null means
        // there is no such carbon.
        for (GraphicsAtom* atom : atomsOf(reactantSide, 6))
            if (!atom->neighboursOfElement(8).isEmpty())
                return atom;
        return nullptr;
    }

    std::unique_ptr<ChemicalDiagramWidget> view;
    ChemicalDiagramGenericReactionController controller;
};

} // namespace

TEST_F(ReactionControllerFixture, ShownReactionRunsLeftToRightWithArrowAndPlusSigns)
{
    show("CC(=O)O.NCC>>CC(=O)NCC");
    ASSERT_NE(controller.arrowItem(), nullptr);
    const std::shared_ptr<GenericReaction> reaction = controller.reaction();
    ASSERT_EQ(reaction->reactants().size(), 2u);
    ASSERT_EQ(reaction->products().size(), 1u);

    // The components are compared by the x of their centres, which is also what the controller
    // splits on. Strict comparisons show that nothing shares a position: acid, amine, arrow,
    // amide.
    const double acid = controller.componentCentre(reaction->reactants()[0]).x();
    const double amine = controller.componentCentre(reaction->reactants()[1]).x();
    const double amide = controller.componentCentre(reaction->products()[0]).x();
    const double arrow = controller.arrowItem()->sceneBoundingRect().center().x();
    EXPECT_LT(acid, amine);
    EXPECT_LT(amine, arrow);
    EXPECT_LT(arrow, amide);
    EXPECT_EQ(queryAtomList(reaction->reactants()[0]).size(), 4u);
    EXPECT_EQ(queryAtomList(reaction->products()[0]).size(), 6u);

    // Three components need just one plus sign, since the arrow already separates the amine from
    // the amide.
    ASSERT_EQ(controller.plusSigns().size(), 1);
    const double plus = controller.plusSigns().front()->sceneBoundingRect().center().x();
    EXPECT_GT(plus, acid);
    EXPECT_LT(plus, amine);
    const auto* text = dynamic_cast<QGraphicsTextItem*>(controller.plusSigns().front());
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->toPlainText(), QStringLiteral("+"));
    EXPECT_TRUE(text->font().bold());
    saveScreenshot(*view, QStringLiteral("reaction_controller_shown.png"));
}

TEST_F(ReactionControllerFixture, ArrowPositionDecidesTheSplit)
{
    show("CC(=O)O.NCC>>CC(=O)NCC");
    const std::shared_ptr<GenericReaction> before = controller.reaction();
    const QPointF amineCentre = controller.componentCentre(before->reactants()[1]);

    // A component whose centre lies exactly at the arrow's x is a product.
    controller.setArrowPosition(amineCentre, false);
    // Only the acid now lies left of the arrow; the amine at the arrow's x and the amide right of
    // it make two products.
    std::shared_ptr<GenericReaction> after = controller.reaction();
    EXPECT_EQ(after->reactants().size(), 1u);
    EXPECT_EQ(after->products().size(), 2u);

    // A hidden arrow counts as no arrow. With nothing to split at, all three components become
    // reactants.
    controller.arrowItem()->hide();
    after = controller.reaction();
    EXPECT_EQ(after->reactants().size(), 3u);
    EXPECT_TRUE(after->products().empty());
}

TEST_F(ReactionControllerFixture, ReactantsOnlyGetNoArrowAndPlusSignsBetweenThem)
{
    const std::shared_ptr<GenericReaction> read = reactionFromSmirks("CCO.CN>>CC");
    ASSERT_TRUE(read);
    GenericReaction reactantsOnly;
    for (const SubstructureSearchQuery& component : read->reactants())
        reactantsOnly.addReactant(component);
    // The product joins as a third reactant, giving three components and no product side. Three
    // components in a row need two plus signs between them.
    reactantsOnly.addReactant(read->products()[0]);
    controller.setReaction(reactantsOnly);
    settle();

    EXPECT_EQ(controller.arrowItem(), nullptr);
    const std::shared_ptr<GenericReaction> reaction = controller.reaction();
    EXPECT_EQ(reaction->reactants().size(), 3u);
    EXPECT_TRUE(reaction->products().empty());
    EXPECT_EQ(controller.plusSigns().size(), 2);
}

TEST_F(ReactionControllerFixture, MapsOneReactantAndOneProductAtomAndRefusesTwoReactants)
{
    show("CC(=O)O.NCC>>CC(=O)NCC");
    QSignalSpy changed(&controller, &ChemicalDiagramGenericReactionController::reactionChanged);
    GraphicsAtom* reactantCarbon = carbonOnOxygen(true);
    GraphicsAtom* productCarbon = carbonOnOxygen(false);
    ASSERT_TRUE(reactantCarbon && productCarbon);

    // One mapping touches two atoms but must be a single history step and a single signal, so that
    // one undo takes back the pair.
    const int historyBefore = view->historySize();
    controller.mapAtoms(reactantCarbon, productCarbon);
    EXPECT_EQ(mapNumber(reactantCarbon), 1);
    EXPECT_EQ(mapNumber(productCarbon), 1);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(view->historySize(), historyBefore + 1);

    const QList<GraphicsAtom*> reactantNitrogen = atomsOf(true, 7);
    ASSERT_EQ(reactantNitrogen.size(), 1);
    // Both atoms are reactants, so the call is refused as a whole: the carbon keeps map 1, the
    // nitrogen stays at 0 and no signal is sent.
    controller.mapAtoms(reactantCarbon, reactantNitrogen.front());
    EXPECT_EQ(mapNumber(reactantCarbon), 1);
    EXPECT_EQ(mapNumber(reactantNitrogen.front()), 0);
    EXPECT_EQ(changed.count(), 1);

    // Clearing removes both numbers with one further signal, which brings the count to 2.
    controller.clearAtomMappings();
    EXPECT_EQ(mapNumber(reactantCarbon), 0);
    EXPECT_EQ(mapNumber(productCarbon), 0);
    EXPECT_EQ(changed.count(), 2);
}

TEST_F(ReactionControllerFixture, AutomaticMappingPairsEveryProductAtom)
{
    show("CC(=O)O.NCC>>CC(=O)NCC");
    controller.autoMap();
    // Maps each number to the reactant and product elements that carry it. A side that lacks the
    // number stays 0, so a number found on one side only fails the equality check below.
    std::map<int, std::pair<int, int>> elementsByNumber;
    for (bool reactantSide : {true, false})
        for (int element : {6, 7, 8})
            for (GraphicsAtom* atom : atomsOf(reactantSide, element))
                if (const int number = mapNumber(atom)) {
                    auto& pair = elementsByNumber[number];
                    (reactantSide ? pair.first : pair.second) = element;
                }
    // The amide's six heavy atoms each come from one reactant atom of the same element.
    ASSERT_EQ(elementsByNumber.size(), 6u);
    for (const auto& [number, elements] : elementsByNumber) {
        SCOPED_TRACE(number);
        EXPECT_EQ(elements.first, elements.second);
    }
}

TEST_F(ReactionControllerFixture, ArrowUndoAndRedoStopAtTheHistoryEnds)
{
    QSignalSpy changed(&controller, &ChemicalDiagramGenericReactionController::reactionChanged);
    // With an empty history, undo must neither signal nor move the index from -1.
    QTest::keyClick(view.get(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(controller.historyIndex(), -1);

    show("CCO>>CC=O");
    const QPointF shownAt = controller.arrowItem()->pos();
    controller.addArrowSymbol(QPointF(300, 0));
    const QPointF movedAt = controller.arrowItem()->pos();
    // The comparisons below can tell the two positions apart only if the move really changed the
    // arrow.
    ASSERT_NE(shownAt, movedAt);
    const int last = int(controller.arrowHistory().size()) - 1;
    EXPECT_EQ(controller.historyIndex(), last);
    // The move's step keeps the arrow as it was before the move.
    EXPECT_EQ(controller.arrowHistory().back(), shownAt);

    // Drops the signals of showing and moving, so the count below covers the undo presses alone.
    changed.clear();
    // Presses Ctrl+Z last + 2 times, more than the steps available, to show that the index stops
    // at 0 and does not run below it.
    for (int i = 0; i <= last + 1; ++i)
        QTest::keyClick(view.get(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(controller.historyIndex(), 0);
    EXPECT_EQ(controller.arrowItem()->pos(), controller.arrowHistory().front());
    EXPECT_GE(changed.count(), last + 2);

    // The first undo stored the moved arrow with the diagram shown; redo ends there.
    for (int i = 0; i <= last + 1; ++i)
        QTest::keyClick(view.get(), Qt::Key_Y, Qt::ControlModifier);
    // The redo target is one past the old last index, because undo appended the moved arrow. From
    // 0 that is last + 1 steps, so the final Ctrl+Y of the loop has nothing left to redo.
    EXPECT_EQ(controller.historyIndex(), last + 1);
    EXPECT_EQ(controller.arrowHistory().back(), movedAt);
    EXPECT_EQ(controller.arrowItem()->pos(), movedAt);

    // Without Control the keys leave the arrow alone.
    const int index = controller.historyIndex();
    QTest::keyClick(view.get(), Qt::Key_Z);
    EXPECT_EQ(controller.historyIndex(), index);
}

TEST_F(ReactionControllerFixture, CleanOfAnEmptyDiagramPutsAnArrowOnTheOrigin)
{
    QSignalSpy changed(&controller, &ChemicalDiagramGenericReactionController::reactionChanged);
    controller.clean();
    ASSERT_NE(controller.arrowItem(), nullptr);
    EXPECT_NEAR(controller.arrowItem()->sceneBoundingRect().center().x(), 0.0, 0.5 + 1e-9);
    EXPECT_EQ(controller.arrowItem()->pos().y(), 0.0);
    // Creating and centring the arrow counts as one change: one signal and one history entry.
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(controller.arrowHistory().size(), 1);
}

TEST_F(ReactionControllerFixture, CleanKeepsTheSplitAndTheMaps)
{
    show("CC(=O)O.NCC>>CC(=O)NCC");
    // Both atoms are looked up again after Clean, so the check does not depend on atom items from
    // before it surviving.
    controller.mapAtoms(carbonOnOxygen(true), carbonOnOxygen(false));
    controller.clean();
    settle();
    const std::shared_ptr<GenericReaction> reaction = controller.reaction();
    EXPECT_EQ(reaction->reactants().size(), 2u);
    EXPECT_EQ(reaction->products().size(), 1u);
    EXPECT_EQ(mapNumber(carbonOnOxygen(true)), 1);
    EXPECT_EQ(mapNumber(carbonOnOxygen(false)), 1);
}

TEST_F(ReactionControllerFixture, AComponentWithTwoBondsBetweenTwoAtomsIsShownAndCleaned)
{
    const std::shared_ptr<GenericReaction> read = reactionFromSmirks("CCO>>CC=O");
    ASSERT_TRUE(read);
    // This is a reference into the reaction that was read, so the bond added here is part of what
    // setReaction receives below.
    SubstructureSearchQuery& reactant = *read->components().front();
    const std::size_t bonds = corvane::edgeCount(reactant);
    reactant.addBond(0, 1, boost::make_shared<QueryBond>());
    // Confirms that the graph kept a second, parallel edge between atoms 0 and 1 instead of
    // merging it; otherwise the rest would test an ordinary molecule.
    ASSERT_EQ(corvane::edgeCount(reactant), bonds + 1);
    EXPECT_NO_THROW({
        controller.setReaction(*read);
        controller.setAtomVisibility(false);
        controller.clean();
        settle();
    });
    const std::shared_ptr<GenericReaction> shown = controller.reaction();
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->reactants().size(), 1u);
    EXPECT_EQ(shown->products().size(), 1u);
    EXPECT_NE(controller.arrowItem(), nullptr);
}

// Each call must tolerate the missing diagram: no reaction is returned, no arrow is made, and
// nothing is signalled.
TEST(ReactionControllerUnattached, DoesNothingWithoutADiagram)
{
    ChemicalDiagramGenericReactionController controller;
    QSignalSpy changed(&controller, &ChemicalDiagramGenericReactionController::reactionChanged);
    EXPECT_EQ(controller.reaction(), nullptr);
    controller.autoMap();
    controller.clearAtomMappings();
    controller.addArrowSymbol(QPointF(1, 1));
    controller.clean();
    controller.updatePlusSigns();
    EXPECT_EQ(controller.arrowItem(), nullptr);
    EXPECT_EQ(changed.count(), 0);
}

TEST_F(ReactionControllerFixture, ArrowToolPreviewFollowsThePointerAndAPressPlacesTheArrow)
{
    show("CCO.CN>>CCNC");
    auto tool = boost::make_shared<ChemistrySketcherReactionArrowTool>(&controller);
    view->setTool(tool);
    QGraphicsItem* preview = tool->previewArrow();
    ASSERT_NE(preview, nullptr);
    // The preview takes the place of the pointer: the cursor is blank from the start, and the
    // preview stays hidden until the pointer moves over the diagram.
    EXPECT_FALSE(preview->isVisible());
    EXPECT_EQ(view->viewport()->cursor().shape(), Qt::BlankCursor);

    const std::shared_ptr<GenericReaction> reaction = controller.reaction();
    const QPoint second = view->mapFromScene(controller.componentCentre(reaction->reactants()[1]));
    const QPoint product = view->mapFromScene(controller.componentCentre(reaction->products()[0]));
    // Halfway between the last reactant and the product, where an arrow leaves the split at two
    // and one.
    const QPoint between = (second + product) / 2;
    const QPoint firstAndSecond =
        (view->mapFromScene(controller.componentCentre(reaction->reactants()[0])) + second) / 2;

    hover(*view, firstAndSecond);
    EXPECT_TRUE(preview->isVisible());
    // The preview is centred on the pointer horizontally, up to the half pen width by which its
    // bounds differ.
    EXPECT_NEAR(preview->sceneBoundingRect().center().x(), view->mapToScene(firstAndSecond).x(),
                0.5 + 1e-6);

    // The right button is the context menu's: it leaves the arrow where it is.
    QSignalSpy changed(&controller, &ChemicalDiagramGenericReactionController::reactionChanged);
    QTest::mousePress(view->viewport(), Qt::RightButton, Qt::NoModifier, firstAndSecond);
    QTest::mouseRelease(view->viewport(), Qt::RightButton, Qt::NoModifier, firstAndSecond);
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(controller.reaction()->reactants().size(), 2u);
    // A press between the two reactants moves the arrow, which keeps both on their side: it
    // goes between the second reactant and the product, at the height of the press.
    QTest::mousePress(view->viewport(), Qt::LeftButton, Qt::NoModifier, firstAndSecond);
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, Qt::NoModifier, firstAndSecond);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(controller.reaction()->reactants().size(), 2u);
    EXPECT_EQ(controller.reaction()->products().size(), 1u);
    EXPECT_GT(controller.arrowItem()->x(), view->mapToScene(second).x());
    EXPECT_LE(controller.arrowItem()->x(), view->mapToScene(product).x());
    EXPECT_NEAR(controller.arrowItem()->y(), view->mapToScene(firstAndSecond).y(), 1.0);
    EXPECT_TRUE(controller.plusSigns().size() == 1);

    // Zooming keeps the preview under the pointer.
    QWheelEvent wheel(QPointF(between), view->viewport()->mapToGlobal(QPointF(between)), QPoint(),
                      QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view->viewport(), &wheel);
    // The scene point under the pointer is computed again because the zoom changed the mapping
    // between viewport and scene.
    EXPECT_NEAR(preview->sceneBoundingRect().center().x(), view->mapToScene(between).x(), 1.0);

    // A click here after the zoom must leave the sides as they were.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, between);
    EXPECT_EQ(controller.reaction()->reactants().size(), 2u);
    EXPECT_EQ(controller.reaction()->products().size(), 1u);

    QEvent leave(QEvent::Leave);
    // The event goes to the view itself and not to its viewport, unlike the mouse and wheel events
    // above.
    QApplication::sendEvent(view.get(), &leave);
    EXPECT_FALSE(preview->isVisible());
}

TEST_F(ReactionControllerFixture, AtomMapToolMapsByDraggingAndRefusesWhatCannotMap)
{
    show("CC(=O)O.NCC>>CC(=O)NCC");
    auto tool = boost::make_shared<ChemistrySketcherAtomMapTool>(&controller);
    view->setTool(tool);
    GraphicsAtom* reactantCarbon = carbonOnOxygen(true);
    GraphicsAtom* productCarbon = carbonOnOxygen(false);
    const QList<GraphicsAtom*> productNitrogen = atomsOf(false, 7);
    // One nitrogen is expected among the products, the amide's; the drag below needs it as a
    // target whose element differs from the carbon's.
    ASSERT_TRUE(reactantCarbon && productCarbon && productNitrogen.size() == 1);
    QWidget* viewport = view->viewport();
    const QPoint start = viewPointOf(*view, reactantCarbon);

    // Over an atom of another element the line does not snap and nothing is highlighted.
    hover(*view, start);
    QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, start);
    EXPECT_TRUE(tool->isDragging());
    const QPoint nitrogen = viewPointOf(*view, productNitrogen.front());
    QTest::mouseMove(viewport, (start + nitrogen) / 2);
    ASSERT_NE(tool->line(), nullptr);
    // Remembers the line drawn to the halfway point. Over the nitrogen it must still be this line,
    // so it neither snaps to the atom nor follows the pointer there.
    const QLineF loose = tool->line()->line();
    QTest::mouseMove(viewport, nitrogen);
    EXPECT_EQ(tool->line()->line(), loose);
    QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, nitrogen);
    // Releasing on the nitrogen leaves both atoms unmapped and removes the line.
    EXPECT_EQ(mapNumber(productNitrogen.front()), 0);
    EXPECT_EQ(mapNumber(reactantCarbon), 0);
    EXPECT_EQ(tool->line(), nullptr);

    // Releasing on the start atom maps nothing.
    drag(*view, start, start + QPoint(1, 0));
    EXPECT_EQ(mapNumber(reactantCarbon), 0);
    EXPECT_FALSE(tool->isDragging());

    // A right press only cancels.
    QTest::mousePress(viewport, Qt::RightButton, Qt::NoModifier, start);
    EXPECT_FALSE(tool->isDragging());
    QTest::mouseRelease(viewport, Qt::RightButton, Qt::NoModifier, start);

    // Onto a compatible product atom: the line snaps to its centre and both get map 1.
    const QPoint target = viewPointOf(*view, productCarbon);
    hover(*view, start);
    QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, start);
    QTest::mouseMove(viewport, (start + target) / 2);
    QTest::mouseMove(viewport, target);
    ASSERT_NE(tool->line(), nullptr);
    // The line is in scene coordinates and the atom's centre in the molecule's, so the centre has
    // to be mapped before the two can be compared.
    expectNear(tool->line()->line().p2(),
               productCarbon->molecule()->mapToScene(productCarbon->centre()));
    EXPECT_TRUE(productCarbon->highlightItem()->isVisible());
    saveScreenshot(*view, QStringLiteral("reaction_map_tool_drag.png"));
    QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, target);
    EXPECT_EQ(mapNumber(reactantCarbon), 1);
    EXPECT_EQ(mapNumber(productCarbon), 1);
    EXPECT_EQ(tool->line(), nullptr);
    // The highlight belongs to the drag and must go with the line once the button is released,
    // while the maps stay.
    EXPECT_FALSE(productCarbon->highlightItem()->isVisible());
}
