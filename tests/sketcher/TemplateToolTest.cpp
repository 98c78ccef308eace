/*
 * Drives ring placement through simulated mouse and wheel input and checks the drawing that
 * results. A pointer move shows a preview centred on the pointer, the landing search decides which
 * drawn atoms it covers, and a click merges the ring into the molecule. Tests that need an exact
 * landing therefore aim in two moves: one to measure the preview, one to correct the pointer. The
 * later tests compare the local landing search with the exhaustive one and use shared work
 * counters, reset just before a click, to show that its cost does not grow with the drawing.
 * Scaffold display and the menu buttons are checked separately.
 */
#include "SketcherSessionSupport.h"
#include "SketcherToolTestSupport.h"

#include "canvas/ChemicalDiagramWidget.h"
#include "canvas/GraphicsAtom.h"
#include "canvas/GraphicsBond.h"
#include "canvas/GraphicsLinker.h"
#include "canvas/GraphicsMolecule.h"
#include "canvas/LayoutWork.h"
#include "chemistry/Atom.h"
#include "chemistry/Bond.h"
#include "molfiles/ToolkitConversion.h"
#include "query/QueryAtom.h"
#include "sketcher/ChemistrySketcherButtons.h"
#include "sketcher/ChemistrySketcherTemplateTool.h"
#include "sketcher/RGroupCouplingScaffold.h"
#include "sketcher/TemplateLanding.h"

#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

#include <boost/make_shared.hpp>

#include <bit>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>

namespace {

using sketchertest::heavyAtomCount;
using sketchertest::heavyBonds;
using sketchertest::saveScreenshot;

// A null item or an item without a model atom gives false, so bond ends can be passed unchecked.
// An atomic number other than 1 counts as heavy.
bool isHeavy(const GraphicsAtom* atom)
{
    return atom && atom->atom() && atom->atom()->atomicNumber() != 1;
}

int highlightedCount(const ChemicalDiagramWidget& view)
{
    int count = 0;
    // An atom may have no highlight item, or keep a hidden one. Only a visible item adds one.
    for (GraphicsAtom* atom : view.graphicsMolecule()->atoms())
        count += atom->highlightItem() && atom->highlightItem()->isVisible();
    return count;
}

// Gives a test its own shown view. The pointer field keeps the pixel found by movePreviewAtomOnto,
// so that the following click goes exactly where the preview was left.
class TemplateToolTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        view = std::make_unique<ChemicalDiagramWidget>();
        view->resize(500, 400);
        view->show();
        // Mouse events need a window that is really on screen. A fatal failure here makes
        // googletest skip the test body.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    }

    // The view shares ownership of the tool with the returned pointer, so a test that wants the
    // old tool gone has to release its own copy as well.
    boost::shared_ptr<ChemistrySketcherTemplateTool> install(int kind)
    {
        auto tool = boost::make_shared<ChemistrySketcherTemplateTool>(view.get());
        tool->setTemplate(kind);
        view->setTool(tool);
        return tool;
    }

    /// Moves the pointer so that the preview's first atom lands on the scene point.
    void movePreviewAtomOnto(ChemistrySketcherTemplateTool& tool, const QPointF& scenePoint)
    {
        // The first move only brings the preview into place, so that the distance from its centre
        // to its first atom can be measured at the current rotation.
        QTest::mouseMove(view->viewport(), view->mapFromScene(scenePoint));
        GraphicsMolecule* preview = tool.preview();
        const QPointF previewCentre = preview->sceneBoundingRect().center();
        const QPointF atomCentre = preview->atoms().first()->sceneBoundingRect().center();
        // If the first atom lies 40 units left of the preview's centre, the pointer goes 40 units
        // right of the target. Mapping to the viewport rounds to whole pixels, so the atom may
        // still miss by a fraction and the tool has to close that gap.
        pointer = view->mapFromScene(scenePoint + (previewCentre - atomCentre));
        QTest::mouseMove(view->viewport(), pointer);
    }

    void turnWheel(int delta)
    {
        const QPointF centre(view->viewport()->rect().center());
        // The delta is passed as the angle, in eighths of a degree, so 120 stands for one ordinary
        // notch of 15 degrees. The pixel delta stays empty, as with a plain mouse wheel.
        QWheelEvent event(centre, view->viewport()->mapToGlobal(centre), QPoint(), QPoint(0, delta),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(view->viewport(), &event);
    }

    std::unique_ptr<ChemicalDiagramWidget> view;
    QPoint pointer;
};

TEST(CouplingScaffold, TwoBondedCarbonsWithSitesR1AndR2)
{
    const auto scaffold = couplingScaffold();
    ASSERT_TRUE(scaffold && scaffold->core);
    ASSERT_EQ(scaffold->core->atoms().size(), 2u);
    const auto atoms = scaffold->core->atoms();
    EXPECT_TRUE(scaffold->core->bondBetween(atoms[0], atoms[1]));
    // R2's atom has the larger model y, which the display test relies on when it expects R2 above
    // R1.
    EXPECT_FLOAT_EQ(atoms[1]->position().y() - atoms[0]->position().y(), 2.0F);
    ASSERT_EQ(scaffold->sites.size(), 2u);
    const char* names[] = {"R1", "R2"};
    for (int index = 0; index < 2; ++index) {
        SCOPED_TRACE(names[index]);
        const ScaffoldAttachmentSite& site = scaffold->sites[std::size_t(index)];
        // Site numbers count from 0 while labels count from 1, so site 0 is R1 and site 1 is R2.
        EXPECT_EQ(site.id.number, index);
        EXPECT_EQ(site.id.labelText, names[index]);
        EXPECT_EQ(site.code, RGroupScaffold::addedSiteCode);
        ASSERT_EQ(site.fragment->atoms().size(), 1u);
        EXPECT_EQ(site.fragment->atoms()[0], atoms[std::size_t(index)]);
    }
}

TEST_F(TemplateToolTest, ShownScaffoldLabelsItsAttachmentAtomsInBlue)
{
    auto scaffold = couplingScaffold();
    // A site without atoms or bonds is skipped.
    scaffold->addAttachmentSite("R3", {});
    showRGroupScaffold(view.get(), *scaffold);
    const QList<GraphicsAtom*> atoms = view->graphicsMolecule()->atoms();
    ASSERT_EQ(atoms.size(), 2);
    EXPECT_EQ(view->graphicsMolecule()->bonds().size(), 1);
    // The items are found through the scaffold's own sites instead of by list position, so the
    // label checks do not depend on the order in which the view lists its atoms.
    GraphicsAtom* first =
        view->graphicsMolecule()->atomItem(scaffold->sites[0].fragment->atoms()[0]);
    GraphicsAtom* second =
        view->graphicsMolecule()->atomItem(scaffold->sites[1].fragment->atoms()[0]);
    ASSERT_TRUE(first && second);
    // Model y points up, scene y down: R2 sits above R1.
    EXPECT_LT(second->centre().y(), first->centre().y());
    // Equal x values mean that the bond is drawn upright, without a turn when the scaffold is
    // shown.
    EXPECT_NEAR(second->centre().x(), first->centre().x(), 1e-6);
    const std::pair<GraphicsAtom*, QString> expected[] = {{first, "R1"}, {second, "R2"}};
    for (const auto& [item, label] : expected) {
        SCOPED_TRACE(label.toStdString());
        ASSERT_TRUE(item->queryAtom());
        EXPECT_EQ(item->queryAtom()->label(), label.toStdString());
        EXPECT_EQ(item->labelColour(), QColor(Qt::blue));
        EXPECT_FALSE(item->itemFlags() & ValenceErrorLabel);
    }
    EXPECT_FALSE(saveScreenshot(*view, "coupling-scaffold.png").isEmpty());
}

TEST_F(TemplateToolTest, ClickOnEmptySpaceAddsAFreeBenzeneRing)
{
    auto tool = install(ChemistrySketcherTemplateTool::Benzene);
    // While the tool is installed the wheel turns the preview, so zooming by wheel has to be off.
    EXPECT_FALSE(view->options() & WheelZoom);
    ASSERT_TRUE(tool->preview());
    // The preview exists as soon as the tool is installed, but stays hidden until the pointer
    // moves over the view.
    EXPECT_FALSE(tool->preview()->isVisible());
    const int historyBefore = view->historySize();
    QTest::mouseMove(view->viewport(), QPoint(250, 200));
    EXPECT_TRUE(tool->preview()->isVisible());
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(250, 200));

    EXPECT_EQ(heavyAtomCount(*view), 6);
    const QList<GraphicsBond*> bonds = heavyBonds(*view);
    ASSERT_EQ(bonds.size(), 6);
    // Perception after the edit may give the Kekulé types 20 and 21, which count as aromatic.
    for (const GraphicsBond* bond : bonds)
        EXPECT_TRUE(bond->bond()->isAromaticType()) << bond->bond()->type();
    // The whole ring makes one history entry, not one for each atom or bond, so a single undo can
    // take it back.
    EXPECT_EQ(view->historySize(), historyBefore + 1);
    EXPECT_EQ(moleculeToSmiles(view->molecule(), 0x01 | 0x20 | 0x40), "c1ccccc1");
}

TEST_F(TemplateToolTest, RingDroppedOnOneAtomFusesThereExactly)
{
    view->setMolecule(moleculeFromSmiles("CC"));
    auto tool = install(ChemistrySketcherTemplateTool::Cyclohexane);
    // The atom list also holds hydrogens, so the target is chosen by element: the first carbon
    // found.
    GraphicsAtom* target = nullptr;
    for (GraphicsAtom* atom : view->graphicsMolecule()->atoms())
        if (atom->atom()->atomicNumber() == 6 && !target)
            target = atom;
    ASSERT_TRUE(target);
    const QPointF targetCentre = target->sceneBoundingRect().center();
    movePreviewAtomOnto(*tool, targetCentre);
    // A highlight before the click shows that the tool has already recognised the covered atom.
    EXPECT_GE(highlightedCount(*view), 1);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, pointer);

    // Ethane plus five new ring atoms: the covered atom is shared, not doubled.
    EXPECT_EQ(heavyAtomCount(*view), 7);
    EXPECT_EQ(moleculeToSmiles(view->molecule(), 0x01 | 0x20 | 0x40), "CC1CCCCC1");
    // Counts heavy atoms at the target's old position. One match proves two things: no second
    // carbon lies on top of it, and the ring was shifted onto the atom instead of the atom being
    // pulled to the ring.
    int onTarget = 0;
    for (GraphicsAtom* atom : view->graphicsMolecule()->atoms())
        onTarget += isHeavy(atom) &&
                    QLineF(atom->sceneBoundingRect().center(), targetCentre).length() < 1e-6;
    EXPECT_EQ(onTarget, 1);
    // The shared carbon keeps one hydrogen, the other ring atoms two each.
    EXPECT_EQ(target->neighboursOfElement(1).size(), 1);
    // The methyl group keeps 3 hydrogens, the shared carbon 1 and the five new ring carbons 2
    // each: 14 hydrogens beside 7 heavy atoms, 21 atoms in total.
    EXPECT_EQ(view->graphicsMolecule()->atoms().size() - heavyAtomCount(*view), 3 + 1 + 5 * 2);
    EXPECT_FALSE(saveScreenshot(*view, "template-fused-ring.png").isEmpty());
}

TEST_F(TemplateToolTest, RingDroppedOnABondFusesAlongIt)
{
    auto tool = install(ChemistrySketcherTemplateTool::Benzene);
    QTest::mouseMove(view->viewport(), QPoint(200, 200));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(200, 200));
    ASSERT_EQ(heavyBonds(*view).size(), 6);

    // The preview has the placed ring's orientation: find a shift that puts one preview bond
    // exactly on a scene bond with the rest of the ring outside.
    QTest::mouseMove(view->viewport(), QPoint(200, 200));
    // Measured in scene units from a placed bond, since the distances compared below are scene
    // distances too.
    const double bondLength =
        QLineF(heavyBonds(*view)[0]->beginAtom()->sceneBoundingRect().center(),
               heavyBonds(*view)[0]->endAtom()->sceneBoundingRect().center())
            .length();
    std::optional<QPointF> shift;
    for (GraphicsBond* previewBond : tool->preview()->bonds()) {
        if (!isHeavy(previewBond->beginAtom()) || !isHeavy(previewBond->endAtom()))
            continue;
        const QPointF a = previewBond->beginAtom()->sceneBoundingRect().center();
        const QPointF b = previewBond->endAtom()->sceneBoundingRect().center();
        // The preview still covers the placed ring, so each of its bonds is parallel to two scene
        // bonds: the one beneath it and the one across the ring. In a regular hexagon the first
        // lies at distance 0 and the second at about 1.73 bond lengths, so the limit of 1.5 keeps
        // only the opposite bond.
        for (GraphicsBond* sceneBond : heavyBonds(*view)) {
            const QPointF x = sceneBond->beginAtom()->sceneBoundingRect().center();
            const QPointF y = sceneBond->endAtom()->sceneBoundingRect().center();
            // Begin and end atoms have no fixed order, so the scene bond is tried in both
            // directions. Only the matching direction gives nearly equal vectors, and its start
            // yields the shift.
            for (const auto& [from, to] : {std::pair(x, y), std::pair(y, x)})
                if (QLineF(b - a, to - from).length() < 0.5 &&
                    QLineF(a, from).length() > 1.5 * bondLength)
                    shift = from - a;
        }
        if (shift)
            break;
    }
    ASSERT_TRUE(shift);
    // The preview is centred on the pointer, so moving the pointer from that centre by the shift
    // moves every ring atom by the same amount.
    pointer = view->mapFromScene(tool->preview()->sceneBoundingRect().center() + *shift);
    QTest::mouseMove(view->viewport(), pointer);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, pointer);

    // Naphthalene: the shared bond is not doubled.
    EXPECT_EQ(heavyAtomCount(*view), 10);
    // Two rings of 6 bonds sharing one give 11. Likewise, 12 ring atoms with 2 shared give the 10
    // counted above.
    EXPECT_EQ(heavyBonds(*view).size(), 11);
    EXPECT_EQ(moleculeToSmiles(view->molecule(), 0x01 | 0x20 | 0x40), "c1ccc2ccccc2c1");
    EXPECT_FALSE(saveScreenshot(*view, "template-fused-bond.png").isEmpty());
}

TEST_F(TemplateToolTest, WheelTurnsByTheTemplateStepAndLeaveClearsHighlights)
{
    struct Case
    {
        int kind;
        double step;
    };
    // The step depends on the ring: eight steps of 7.5 turn a hexagon by 60 degrees and eight of
    // 9.0 a pentagon by 72, in both cases onto itself. Kind 99 covers a number without a named
    // template here.
    const Case cases[] = {{ChemistrySketcherTemplateTool::Benzene, 7.5},
                          {ChemistrySketcherTemplateTool::Cyclopentane, 9.0},
                          {ChemistrySketcherTemplateTool::Cycloheptane, 12.85714286},
                          {ChemistrySketcherTemplateTool::VariableRing, 22.5},
                          {99, 6.5}};
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.kind);
        auto tool = install(testCase.kind);
        EXPECT_DOUBLE_EQ(tool->rotationStep(), testCase.step);
        QTest::mouseMove(view->viewport(), QPoint(200, 150));
        const QPointF centre = tool->preview()->sceneBoundingRect().center();
        // A positive wheel delta turns the preview by a negative angle. For benzene the rotation
        // goes from 0 to -7.5, then back through 0 to 7.5 with the two opposite notches.
        turnWheel(120);
        EXPECT_NEAR(tool->preview()->rotation(), -testCase.step, 1e-9);
        turnWheel(-120);
        turnWheel(-120);
        EXPECT_NEAR(tool->preview()->rotation(), testCase.step, 1e-9);
        // The ring must turn about its own centre. Another pivot would make it drift away from the
        // pointer with each notch.
        EXPECT_NEAR(QLineF(tool->preview()->sceneBoundingRect().center(), centre).length(), 0.0,
                    1e-6);
    }
    // Moving and turning previews must leave the molecule itself empty, whichever template was
    // installed.
    EXPECT_EQ(view->graphicsMolecule()->atoms().size(), 0);

    view->setMolecule(moleculeFromSmiles("CC"));
    auto tool = install(ChemistrySketcherTemplateTool::Benzene);
    movePreviewAtomOnto(*tool,
                        view->graphicsMolecule()->atoms().first()->sceneBoundingRect().center());
    EXPECT_GE(highlightedCount(*view), 1);
    // The event is sent by hand, because a simulated move inside the viewport does not produce a
    // leave event for the view.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(view.get(), &leave);
    EXPECT_FALSE(tool->preview()->isVisible());
    EXPECT_EQ(highlightedCount(*view), 0);

    // Replacing the tool takes its preview out of the scene and gives the wheel back to zoom.
    GraphicsMolecule* preview = tool->preview();
    // Dropping the test's reference leaves the old tool to the view, so that setTool can release
    // it. From then on the preview pointer is compared by address only, since its object may be
    // gone.
    tool.reset();
    auto next = boost::make_shared<ChemistrySketcherTemplateTool>(view.get());
    view->setTool(next);
    EXPECT_FALSE(view->scene()->items().contains(preview));
    // The new tool records the zoom option it finds when installed. True means that the old tool
    // had already restored it.
    EXPECT_TRUE(next->wheelZoomAtInstallation());
}

TEST_F(TemplateToolTest, ClearedSceneTakesThePreviewWithoutHarm)
{
    auto tool = install(ChemistrySketcherTemplateTool::Cyclopentane);
    // Clearing the scene also removes the preview, which the tool does not own alone. A move and a
    // click must then do nothing, and choosing a template again must build a new preview in the
    // scene.
    view->clear(1);
    QTest::mouseMove(view->viewport(), QPoint(100, 100));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(100, 100));
    EXPECT_EQ(view->graphicsMolecule()->atoms().size(), 0);
    tool->setTemplate(ChemistrySketcherTemplateTool::Benzene);
    ASSERT_TRUE(tool->preview());
    EXPECT_TRUE(view->scene()->items().contains(tool->preview()));
}

TEST_F(TemplateToolTest, VariableRingBringsItsLinker)
{
    auto tool = install(ChemistrySketcherTemplateTool::VariableRing);
    ASSERT_EQ(tool->preview()->linkers().size(), 1);
    QTest::mouseMove(view->viewport(), QPoint(250, 200));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(250, 200));
    const QList<GraphicsLinker*> linkers = view->graphicsMolecule()->linkers();
    ASSERT_EQ(linkers.size(), 1);
    EXPECT_TRUE(linkers[0]->lengthCondition());
    // The drawing was empty before, so equal counts mean that the preview's atoms were all added,
    // and none twice.
    EXPECT_EQ(view->graphicsMolecule()->atoms().size(), tool->preview()->atoms().size());
}

using sketchertest::Kind;
using sketchertest::Sketch;

ChemistrySketcherTemplateTool* templateToolOf(const Sketch& sketch)
{
    // The result is null when another kind of tool is active, and the view keeps ownership.
    // Callers that dereference it must have chosen the template tool first.
    return dynamic_cast<ChemistrySketcherTemplateTool*>(sketch.view->tool().get());
}

/// Moves the pointer so that the preview's first atom lands on the point of the drawing;
/// returns the pointer.
QPoint pointPreviewAtomAt(const Sketch& sketch, const QPointF& drawingPoint)
{
    ChemicalDiagramWidget& view = *sketch.view;
    // The point is given in the molecule item's own coordinates, so it is mapped to the scene
    // first. It thus stays valid after zooming or fitting the view.
    const QPointF scenePoint = view.graphicsMolecule()->mapToScene(drawingPoint);
    QTest::mouseMove(view.viewport(), view.mapFromScene(scenePoint));
    const GraphicsMolecule* preview = templateToolOf(sketch)->preview();
    const QPointF previewCentre = preview->sceneBoundingRect().center();
    const QPointF atomCentre = preview->atoms().first()->sceneBoundingRect().center();
    const QPoint pointer = view.mapFromScene(scenePoint + (previewCentre - atomCentre));
    QTest::mouseMove(view.viewport(), pointer);
    return pointer;
}

// Writes a landing as text so that two can be compared exactly. Blocked atoms appear as addresses,
// and the offset as the raw bits of its doubles, so even a difference in the last bit shows. The
// order of targets and blocked atoms counts as well.
std::string landingText(const RingLanding& landing)
{
    std::ostringstream text;
    for (const auto& [atom, target] : landing.targets)
        text << atom << ">" << target << " ";
    text << "| blocked";
    for (const GraphicsAtom* atom : landing.blocked)
        text << " " << atom;
    text << " | offset " << std::bit_cast<std::uint64_t>(landing.offset.x()) << " "
         << std::bit_cast<std::uint64_t>(landing.offset.y());
    return text.str();
}

// Rings, hetero atoms with hydrogens on their labels, charges and a crowded quaternary carbon.
const char* landingDrawing = "c1ccc2[nH]ccc2c1C[C@H](N)C(=O)O.[NH4+].CC(C)(C)C(=O)[O-].O=C1CCCC1";

TEST(TemplateLanding, TestingTheAtomsNearTheRingLandsItAsTestingEveryAtomDoes)
{
    for (const Kind kind : {Kind::Molecule, Kind::Query}) {
        SCOPED_TRACE(sketchertest::kindName(kind));
        Sketch sketch(kind);
        sketch.paste(landingDrawing);
        QApplication::processEvents();
        GraphicsMolecule& scene = *sketch.view->graphicsMolecule();
        // A disabled atom is never a target; a hidden one is not seen.
        sketchertest::heavyAtomAt(*sketch.view, 3)->setEnabled(false);
        sketch.clickTool(SketcherTool::Template);
        ASSERT_NE(templateToolOf(sketch), nullptr);
        const double bondLength = scene.settings().bondLength();
        // Offsets are in bond lengths, from directly on the atom to (1.4, 1.4), almost two bond
        // lengths away. In a crowded drawing, a point far from its own atom may still be close to
        // another.
        const std::vector<QPointF> offsets{{0, 0},      {0.2, 0},    {0, 0.29}, {0.31, 0},
                                           {0.35, 0.2}, {-0.5, 0.1}, {0, -1},   {1.4, 1.4}};
        std::vector<QPointF> points;
        for (const GraphicsAtom* atom : scene.atoms())
            if (isHeavy(atom))
                for (const QPointF& offset : offsets)
                    points.push_back(atom->centre() + offset * bondLength);
        // Bond midpoints add the case where the preview's first atom lies equally far from two
        // drawn atoms.
        for (const GraphicsBond* bond : heavyBonds(*sketch.view))
            points.push_back((bond->beginAtom()->centre() + bond->endAtom()->centre()) / 2);
        int fused = 0;
        int blocked = 0;
        for (std::size_t i = 0; i < points.size(); ++i) {
            SCOPED_TRACE("point " + std::to_string(i));
            // Turned by a wheel notch now and then, as a person turns it.
            if (i % 5 == 0)
                templateToolOf(sketch)->preview()->setRotation(7.5 * double(i % 4));
            // Aiming follows the turn, because turning swings the first atom round the preview's
            // centre. Points 0, 5, 10 and 15 set 0, 7.5, 15 and 22.5 degrees, point 20 starts
            // again at 0, and the points between keep the last angle.
            pointPreviewAtomAt(sketch, points[i]);
            const GraphicsMolecule& preview = *templateToolOf(sketch)->preview();
            // The landing is only computed and no click follows, so all points are tested against
            // the same unchanged drawing.
            const RingLanding near = ringLandingOf(preview, scene);
            EXPECT_EQ(landingText(near),
                      landingText(ringLandingOf(preview, scene, LandingSearch::EveryAtom)));
            fused += !near.targets.empty();
            blocked += !near.blocked.isEmpty();
        }
        // The table reaches fusions and refusals, not only empty space.
        EXPECT_GT(fused, 20);
        EXPECT_GT(blocked, 5);
    }
}

// The counts for one click. The defaulted comparison covers all four fields, so a difference in
// any of them fails the size test.
struct ClickWork
{
    std::size_t atomsTested = 0;
    std::size_t atomItemsMade = 0;
    std::size_t atomsAdded = 0;
    /// Rings given a new rect: each strokes its outline.
    std::size_t ringRectsSet = 0;
    bool operator==(const ClickWork&) const = default;
};

// Lets googletest print readable counts when two lists of work differ.
std::ostream& operator<<(std::ostream& out, const ClickWork& work)
{
    return out << work.atomsTested << " atoms tested, " << work.atomItemsMade << " items made, "
               << work.atomsAdded << " atoms added, " << work.ringRectsSet << " ring rects set";
}

/// One benzene click on empty space beside the drawing of the copies, and one fused onto the
/// first heavy atom, each with the work of its press and release. Once the tool has shown and
/// hidden its preview, every atom of the drawing has a ring.
std::vector<ClickWork> workOfClicks(Kind kind, int copies)
{
    Sketch sketch(kind);
    sketch.paste(sketchertest::copiesOfOneStructure(copies).c_str());
    QApplication::processEvents();
    sketch.clickTool(SketcherTool::Template);
    ChemicalDiagramWidget& view = *sketch.view;
    // Asks the view for its molecule item each time instead of keeping a pointer across the
    // clicks, which edit the drawing.
    const auto scene = [&view] {
        return view.graphicsMolecule();
    };
    // Zoomed out until the drawing leaves the view's corner free.
    view.fitToView();
    // Halving the fitted scale leaves a margin around the drawing, so the point at pixel (25, 25)
    // is empty space for both sizes of drawing.
    view.scale(0.5, 0.5);
    QApplication::processEvents();
    // The chain carbon beside the first ring takes a fused ring.
    const std::vector<QPointF> points{scene()->mapFromScene(view.mapToScene(QPoint(25, 25))),
                                      sketchertest::heavyAtomAt(view, 9)->centre()};
    std::vector<ClickWork> work;
    for (const QPointF& point : points) {
        const QPoint pointer = pointPreviewAtomAt(sketch, point);
        const qsizetype atomsBefore = scene()->atoms().size();
        // The counters are shared and keep adding up. They are reset after the pointer has moved,
        // so that hovering is left out and only the click and the events it queues are counted.
        landingWork() = {};
        layoutWork() = {};
        QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, pointer);
        QApplication::processEvents();
        // The difference is cast to an unsigned type, so it is meaningful only while a click does
        // not reduce the number of atoms.
        work.push_back({landingWork().atomsTested, layoutWork().atomItemsMade,
                        std::size_t(scene()->atoms().size() - atomsBefore),
                        layoutWork().ringRectsSet});
    }
    return work;
}

TEST(TemplateToolWork, AClickTestsAsManyAtomsWhateverTheSizeOfTheDrawing)
{
    for (const Kind kind : {Kind::Molecule, Kind::Query}) {
        SCOPED_TRACE(sketchertest::kindName(kind));
        // Twelve copies hold four times the atoms of three. Work proportional to the drawing would
        // make the two lists differ.
        const std::vector<ClickWork> small = workOfClicks(kind, 3);
        const std::vector<ClickWork> large = workOfClicks(kind, 12);
        ASSERT_EQ(small.size(), 2u);
        EXPECT_EQ(small, large);
        // The first click adds a free ring where no drawn atom is near, the second fuses one.
        EXPECT_EQ(small[0].atomsTested, 0u);
        // A free ring brings all its atoms, whereas the fused one shares at least one with the
        // drawing and so adds fewer.
        EXPECT_GT(small[0].atomsAdded, small[1].atomsAdded);
        EXPECT_GT(small[1].atomsAdded, 0u);
        EXPECT_GT(small[1].atomsTested, 0u);
    }
}

TEST(SketcherButtons, FlipActionsFollowTheirKinds)
{
    // The bytes C2 B0 are the degree sign in UTF-8, which is why the text is built with fromUtf8.
    EXPECT_EQ(flipRotateActionText(RotateClockwise),
              QString::fromUtf8("Rotate 90\xC2\xB0 clockwise"));
    EXPECT_EQ(flipRotateIconPath(FlipVertical), QStringLiteral(":/resources/flip-vertical.svg"));

    QWidget parent;
    // The parent owns the button and deletes it at the end of the test.
    auto* button = new ChemistrySketcherFlipButton(&parent);
    EXPECT_TRUE(button->qt_metacast("ChemistrySketcherFlipButton"));
    EXPECT_TRUE(qobject_cast<UtilsQt::IconToolButton*>(button));
    button->setCheckable(true);
    int rotations = 0;
    QObject counter;
    addFlipRotateAction(button, FlipHorizontal, &counter, [] {});
    addFlipRotateAction(button, RotateClockwise, &counter, [&rotations] { ++rotations; });
    // An unknown kind still yields an action, but with empty text and a null icon.
    QAction* unknown = addFlipRotateAction(button, 7, &counter, [] {});
    // The button was made checkable above, so this shows that adding flip actions switches it off
    // again: a flip is done at once and leaves no mode active.
    EXPECT_FALSE(button->isCheckable());
    ASSERT_TRUE(unknown);
    EXPECT_TRUE(unknown->text().isEmpty());
    EXPECT_TRUE(unknown->icon().isNull());

    QAction* rotate = button->menu()->actions().at(1);
    EXPECT_EQ(rotate->text(), flipRotateActionText(RotateClockwise));
    // Triggering from the menu runs the action once and makes it the button's current one. The
    // click near the left edge then runs it again instead of opening the menu, which gives two
    // rotations.
    rotate->trigger();
    EXPECT_EQ(button->currentAction(), rotate);
    parent.show();
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(3, button->height() / 2));
    EXPECT_EQ(rotations, 2);
}

TEST(SketcherButtons, TemplateMenuShowsRingPictures)
{
    QWidget parent;
    auto* button = new ChemistrySketcherTemplateButton(&parent);
    EXPECT_EQ(button->menu()->width(), ChemistrySketcherTemplateButton::menuWidth);
    QList<int> chosen;
    QObject receiver;
    // The order of adding sets the menu positions: kind 1 is at index 0 and kind 4 at index 4.
    // Each handler captures its kind by value, because the loop variable is gone when the action
    // runs.
    for (int kind : {1, 0, 2, 3, 4, 12})
        addRingTemplateAction(button, kind, &receiver, [&chosen, kind] { chosen.append(kind); });
    EXPECT_TRUE(button->isCheckable());
    const QList<QAction*> actions = button->menu()->actions();
    ASSERT_EQ(actions.size(), 6);
    for (QAction* action : actions) {
        EXPECT_TRUE(action->text().isEmpty());
        EXPECT_FALSE(action->icon().isNull());
    }
    // The first action (cyclopentane) is the button's own until another is chosen.
    EXPECT_EQ(button->currentAction(), actions[0]);
    parent.show();
    // The click runs the default action and appends 1, then the trigger appends 4. Choosing a
    // template also leaves the button checked, since the tool stays active.
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(3, button->height() / 2));
    actions[4]->trigger();
    EXPECT_EQ(chosen, QList<int>({1, 4}));
    EXPECT_TRUE(button->isChecked());
    EXPECT_EQ(button->currentAction(), actions[4]);

    QPixmap sheet(6 * 40, 40);
    sheet.fill(Qt::lightGray);
    {
        // The inner scope ends the painter before the pixmap is saved. Each icon fills 36 pixels
        // of a 40 pixel cell, so the one at index 3 starts at x = 122.
        QPainter painter(&sheet);
        for (int index = 0; index < actions.size(); ++index)
            actions[index]->icon().paint(&painter, QRect(index * 40 + 2, 2, 36, 36));
    }
    const QString folder = QStringLiteral(VARNEX_TEST_OUTPUT_DIR);
    // mkpath also succeeds when the folder already exists, so repeated runs work.
    ASSERT_TRUE(QDir().mkpath(folder));
    EXPECT_TRUE(sheet.save(QDir(folder).filePath("template-menu-icons.png"), "PNG"));
}

} // namespace
