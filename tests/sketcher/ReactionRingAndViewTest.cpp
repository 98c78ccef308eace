// Ring templates and the view in the sketchers, used as a chemist uses them: the ring follows the
// pointer at the drawing's bond length, after a paste and after Clean; it fuses only onto the
// drawn atoms its own atoms land on, never giving an atom more bonds than its element allows and
// never joining two structures; the view stays where it is when the first edit on a pasted
// reaction reaches past its edge, and no hover mark stays behind.

#include "ReactionSketcherTestSupport.h"
#include "SketcherSessionSupport.h"
#include "SketcherToolTestSupport.h"

#include "canvas/ChemicalDiagramWidget.h"
#include "canvas/GraphicsAtom.h"
#include "canvas/GraphicsBond.h"
#include "canvas/GraphicsMolecule.h"
#include "canvas/ItemHelpers.h"
#include "chemistry/Atom.h"
#include "molfiles/GenericReaction.h"
#include "sketcher/ChemistrySketcherTemplateTool.h"
#include "sketcher/GenericReactionSketcherWidget.h"

#include <GraphMol/ChemReactions/Reaction.h>
#include <GraphMol/ChemReactions/ReactionParser.h>
#include <GraphMol/Depictor/RDDepictor.h>
#include <GraphMol/FileParsers/FileParsers.h>
#include <GraphMol/RWMol.h>
#include <GraphMol/SmilesParse/SmilesParse.h>

#include <QApplication>
#include <QGraphicsEllipseItem>
#include <QMenu>
#include <QPen>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

using namespace reactiontest;
using namespace sketchertest;

namespace {

/// A molfile of pyridine drawn at 0.6 of RDKit's bond length, which the molecule sketcher
/// shows at that scale.
std::string compressedPyridine()
{
    std::unique_ptr<RDKit::RWMol> molecule(RDKit::SmilesToMol("c1ccncc1"));
    RDDepict::compute2DCoords(*molecule);
    RDKit::Conformer& conformer = molecule->getConformer();
    for (unsigned int atom = 0; atom < molecule->getNumAtoms(); ++atom)
        conformer.setAtomPos(atom, conformer.getAtomPos(atom) * (0.6 / 1.5));
    return RDKit::MolToMolBlock(*molecule);
}
const char* const acetateAndMethylamine = "CC(=O)O.NC>>CC(=O)NC";

/// The median length on the screen of the bonds between heavy atoms.
double shownBondLength(const ChemicalDiagramWidget& view, const QList<GraphicsBond*>& bonds)
{
    std::vector<double> lengths;
    for (const GraphicsBond* bond : bonds)
        if (!isHydrogenAtomItem(bond->beginAtom()) && !isHydrogenAtomItem(bond->endAtom()))
            lengths.push_back(
                QLineF(view.mapFromScene(bond->beginAtom()->sceneBoundingRect().center()),
                       view.mapFromScene(bond->endAtom()->sceneBoundingRect().center()))
                    .length());
    if (lengths.empty())
        return 0;
    std::sort(lengths.begin(), lengths.end());
    return lengths[lengths.size() / 2];
}

/// The template tool of the ring menu's entry (0 cyclopentane, 1 cyclohexane), chosen from the
/// template button's menu.
boost::shared_ptr<ChemistrySketcherTemplateTool> chooseRing(const Sketch& sketch, int entry)
{
    QMenu* menu = sketch.buttonMenu("template");
    EXPECT_TRUE(menu && entry < menu->actions().size());
    if (!menu || entry >= menu->actions().size())
        return {};
    menu->actions().at(entry)->trigger();
    QApplication::processEvents();
    return boost::dynamic_pointer_cast<ChemistrySketcherTemplateTool>(sketch.view->tool());
}

/// The pointer brought onto the drawing and moved to the point.
void pointAt(ChemicalDiagramWidget& view, QPoint at)
{
    hover(view, at + QPoint(4, 4));
    QTest::mouseMove(view.viewport(), at);
    QApplication::processEvents();
}

/// The view point that puts the preview atom of that index onto the drawn atom.
QPoint pointPuttingOn(const ChemicalDiagramWidget& view, const GraphicsMolecule& preview, int index,
                      const GraphicsAtom* atom)
{
    const QPointF shift = atom->sceneBoundingRect().center() -
                          preview.atoms().at(index)->sceneBoundingRect().center();
    return view.mapFromScene(preview.sceneBoundingRect().center() + shift);
}

GraphicsAtom* carbonWithNeighbours(const ChemicalDiagramWidget& view, int heavyNeighbours)
{
    for (GraphicsAtom* atom : view.graphicsMolecule()->atoms()) {
        if (!atom->atom() || atom->atom()->elementType() != 6 || !atom->isVisible())
            continue;
        int heavy = 0;
        for (const GraphicsAtom* neighbour : atom->neighbours())
            heavy += isHydrogenAtomItem(neighbour) ? 0 : 1;
        if (heavy == heavyNeighbours)
            return atom;
    }
    return nullptr;
}

/// Reactant and product counts of the drawn reaction, as RDKit reads its SMIRKS.
std::pair<unsigned, unsigned> rdkitSides(const std::string& smirks)
{
    std::unique_ptr<RDKit::ChemicalReaction> read(RDKit::RxnSmartsToChemicalReaction(smirks));
    return read ? std::pair(read->getNumReactantTemplates(), read->getNumProductTemplates())
                : std::pair(0u, 0u);
}

bool shownRingOf(const GraphicsAtom* atom, const QColor& colour)
{
    const QGraphicsEllipseItem* ring = const_cast<GraphicsAtom*>(atom)->highlightItem();
    return ring->isVisible() && ring->pen().color() == colour;
}

} // namespace

// The ring under the pointer has the bond length the drawing shows, whatever scale a paste or
// Clean gave it.
TEST(RingTemplateSize, TheRingTakesTheDrawingsBondLength)
{
    struct Case
    {
        Kind kind;
        std::string text;
        bool clean;
    };
    const Case cases[] = {
        {Kind::Molecule, compressedPyridine(), false},
        {Kind::Molecule, compressedPyridine(), true},
        {Kind::Query, "c1ccccc1CCN", true},
        {Kind::Reaction, acetateAndMethylamine, false},
        {Kind::Reaction, acetateAndMethylamine, true},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(std::string(kindName(row.kind)) + (row.clean ? ", cleaned" : ", pasted"));
        Sketch sketch(row.kind);
        sketch.paste(row.text.c_str());
        if (row.clean)
            sketch.clean();
        const double drawn = shownBondLength(*sketch.view, heavyBonds(*sketch.view));
        ASSERT_GT(drawn, 5.0);
        const auto tool = chooseRing(sketch, 1);
        ASSERT_TRUE(tool && tool->preview());
        pointAt(*sketch.view, QPoint(60, 60));
        EXPECT_NEAR(shownBondLength(*sketch.view, tool->preview()->bonds()), drawn, 0.03 * drawn);
    }
}

struct RingFusion : ::testing::Test
{
    void SetUp() override { sketch = std::make_unique<Sketch>(Kind::Reaction); }

    /// Moves the ring from the corner so that one of its atoms lies on the drawn atom, the rest
    /// of the ring away from the atom's neighbours; the view point where it is.
    QPoint ringAtomOn(const GraphicsAtom* atom)
    {
        pointAt(*sketch->view, QPoint(20, 20));
        QPointF away;
        for (const GraphicsAtom* neighbour : atom->neighbours())
            if (!isHydrogenAtomItem(neighbour))
                away +=
                    atom->sceneBoundingRect().center() - neighbour->sceneBoundingRect().center();
        const QList<GraphicsAtom*> ring = tool->preview()->atoms();
        const QPointF middle = tool->preview()->sceneBoundingRect().center();
        const auto facing = [&](const GraphicsAtom* corner) {
            const QPointF out = corner->sceneBoundingRect().center() - middle;
            return out.x() * away.x() + out.y() * away.y();
        };
        // The ring atom facing most away, with the pointer still on the drawing.
        std::vector<int> order;
        for (int i = 0; i < ring.size(); ++i)
            if (!isHydrogenAtomItem(ring[i]))
                order.push_back(i);
        std::stable_sort(order.begin(), order.end(),
                         [&](int a, int b) { return facing(ring[a]) < facing(ring[b]); });
        const QRect inside = sketch->view->viewport()->rect().adjusted(10, 10, -10, -10);
        QPoint at;
        for (const int index : order) {
            at = pointPuttingOn(*sketch->view, *tool->preview(), index, atom);
            if (inside.contains(at))
                break;
        }
        pointAt(*sketch->view, at);
        return at;
    }

    /// The leftmost shown carbon with that many heavy neighbours.
    GraphicsAtom* leftmostCarbon(int heavyNeighbours)
    {
        GraphicsAtom* found = nullptr;
        for (GraphicsAtom* atom : sketch->view->graphicsMolecule()->atoms()) {
            if (!atom->atom() || atom->atom()->elementType() != 6 || !atom->isVisible())
                continue;
            int heavy = 0;
            for (const GraphicsAtom* neighbour : atom->neighbours())
                heavy += isHydrogenAtomItem(neighbour) ? 0 : 1;
            if (heavy == heavyNeighbours && (!found || atom->centre().x() < found->centre().x()))
                found = atom;
        }
        return found;
    }

    std::unique_ptr<Sketch> sketch;
    boost::shared_ptr<ChemistrySketcherTemplateTool> tool;
};

// A ring with one atom on the acetate's methyl carbon fuses there alone: the amine stays a
// reactant of its own, and RDKit reads the reaction with a cyclohexyl acetate.
TEST_F(RingFusion, ARingFusesOntoTheAtomItsAtomLandsOn)
{
    sketch->paste(acetateAndMethylamine);
    GraphicsAtom* methyl = leftmostCarbon(1);
    ASSERT_NE(methyl, nullptr);
    tool = chooseRing(*sketch, 1);
    ASSERT_TRUE(tool && tool->preview());
    const QPoint at = ringAtomOn(methyl);
    EXPECT_TRUE(shownRingOf(methyl, Qt::blue)) << "the atom the ring fuses onto is marked";
    click(*sketch->view, at);
    QApplication::processEvents();
    const std::string written = sketch->written();
    EXPECT_EQ(rdkitSides(written), std::pair(2u, 1u)) << written;
    const std::unique_ptr<RDKit::ChemicalReaction> read(
        RDKit::RxnSmartsToChemicalReaction(written));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->getReactants()[0]->getNumAtoms() + read->getReactants()[1]->getNumAtoms(),
              4u + 5u + 2u)
        << "one ring atom is the methyl carbon: " << written;
    saveScreenshot(*sketch->widget, QStringLiteral("reaction-ring-on-methyl.png"));
}

// A ring atom that lands on the carboxyl carbon, which has all its bonds, or on an atom of a
// second structure is no place for the ring: those atoms are marked red, and the click adds
// nothing and takes no undo step.
TEST_F(RingFusion, NoRingJoinsTwoStructuresOrOverloadsAnAtom)
{
    sketch->paste(acetateAndMethylamine);
    GraphicsAtom* carboxyl = leftmostCarbon(3);
    ASSERT_NE(carboxyl, nullptr);
    for (int ring : {0, 1}) {
        SCOPED_TRACE(ring == 0 ? "cyclopentane on the carboxyl carbon"
                               : "cyclohexane on the carboxyl carbon");
        tool = chooseRing(*sketch, ring);
        ASSERT_TRUE(tool && tool->preview());
        const std::string before = sketch->written();
        const int steps = sketch->view->historySize();
        const QPoint at = ringAtomOn(carboxyl);
        EXPECT_TRUE(shownRingOf(carboxyl, Qt::red));
        click(*sketch->view, at);
        QApplication::processEvents();
        EXPECT_EQ(sketch->written(), before);
        EXPECT_EQ(sketch->view->historySize(), steps);
    }

    // Two lone carbons where two ring atoms one apart fall.
    sketch->reset();
    tool = chooseRing(*sketch, 1);
    ASSERT_TRUE(tool && tool->preview());
    const QPoint middle(300, 160);
    pointAt(*sketch->view, middle);
    const QPointF ringCentre = tool->preview()->sceneBoundingRect().center();
    const QList<GraphicsAtom*> corners = tool->preview()->atoms();
    const QPointF first = corners.at(0)->sceneBoundingRect().center();
    const QPointF second = corners.at(2)->sceneBoundingRect().center();
    sketch->clickTool("draw");
    for (const QPointF& scenePoint : {first, second}) {
        const QPoint point = sketch->view->mapFromScene(scenePoint);
        hover(*sketch->view, point);
        click(*sketch->view, point);
        waitForCommit();
    }
    ASSERT_EQ(heavyAtomCount(*sketch->view), 2);
    tool = chooseRing(*sketch, 1);
    pointAt(*sketch->view, QPoint(20, 20));
    const QPoint at = sketch->view->mapFromScene(ringCentre);
    pointAt(*sketch->view, at);
    const auto marked = [&](const QColor& colour) {
        int count = 0;
        for (const GraphicsAtom* atom : sketch->view->graphicsMolecule()->atoms())
            count += shownRingOf(atom, colour) ? 1 : 0;
        return count;
    };
    EXPECT_EQ(marked(Qt::blue), 1);
    EXPECT_EQ(marked(Qt::red), 1);
    const int steps = sketch->view->historySize();
    click(*sketch->view, at);
    QApplication::processEvents();
    EXPECT_EQ(heavyAtomCount(*sketch->view), 2) << "the two carbons stay two structures";
    EXPECT_EQ(sketch->view->historySize(), steps);
    saveScreenshot(*sketch->widget, QStringLiteral("reaction-ring-refused.png"));
}

// The first edit on a pasted reaction, a bond drawn past the view's edge or a lone atom clicked
// near it, leaves the reaction where it was on the screen; once the pointer has gone, no hover
// mark stays on an atom (the new atom's own, whose label is being typed, aside).
TEST(ReactionView, TheFirstEditLeavesTheReactionWhereItIs)
{
    for (const bool bond : {true, false}) {
        SCOPED_TRACE(bond ? "a bond drawn leftwards from the leftmost atom"
                          : "a lone atom at the left edge");
        Sketch sketch(Kind::Reaction);
        sketch.paste(acetateAndMethylamine);
        ChemicalDiagramWidget& view = *sketch.view;
        GraphicsAtom* left = nullptr;
        for (GraphicsAtom* atom : view.graphicsMolecule()->atoms())
            if (atom->isVisible() && !isHydrogenAtomItem(atom) &&
                (!left || atom->centre().x() < left->centre().x()))
                left = atom;
        ASSERT_NE(left, nullptr);
        const auto onScreen = [&view](const QGraphicsItem* item) {
            return QPointF(view.mapFromScene(item->sceneBoundingRect().center()));
        };
        const QPointF before = onScreen(left);
        const QPointF arrowBefore = onScreen(
            static_cast<GenericReactionSketcherWidget&>(*sketch.widget).controller().arrowItem());
        sketch.clickTool("draw");
        if (bond) {
            const QPoint from = viewPointOf(view, left);
            drag(view, from, from + QPoint(-60, 0));
        } else {
            const QPoint corner(6, view.viewport()->height() / 2 + 60);
            ASSERT_EQ(view.atomAt(corner), nullptr);
            hover(view, corner);
            click(view, corner);
        }
        QApplication::processEvents();
        ASSERT_GT(heavyAtomCount(view), 5);
        EXPECT_LT(QLineF(onScreen(left), before).length(), 1.5);
        EXPECT_LT(QLineF(onScreen(static_cast<GenericReactionSketcherWidget&>(*sketch.widget)
                                      .controller()
                                      .arrowItem()),
                         arrowBefore)
                      .length(),
                  1.5);
        saveScreenshot(*sketch.widget, bond ? QStringLiteral("reaction-first-bond.png")
                                            : QStringLiteral("reaction-first-lone-atom.png"));
        // The hand moves on to the toolbar.
        QTest::mouseMove(sketch.widget.get(), QPoint(sketch.widget->width() / 2, 2));
        QApplication::processEvents();
        for (GraphicsAtom* atom : view.graphicsMolecule()->atoms())
            if (!atom->isEditing())
                EXPECT_FALSE(shownRingOf(atom, Qt::red)) << atom->labelText().toStdString();
    }
}

namespace {

enum class Edge
{
    Right,
    Bottom,
    Left,
    Top
};

const char* edgeName(Edge edge)
{
    const char* const names[] = {"right", "bottom", "left", "top"};
    return names[static_cast<int>(edge)];
}

/// A point of empty canvas 7 pixels inside that edge of the viewport, off its middle.
QPoint nearEdge(const ChemicalDiagramWidget& view, Edge edge)
{
    const QSize room = view.viewport()->size();
    for (const int along : {50, 90, -50, -90, 130, -130}) {
        const QPoint at = edge == Edge::Right ? QPoint(room.width() - 7, room.height() / 2 + along)
                          : edge == Edge::Bottom
                              ? QPoint(room.width() / 2 + along, room.height() - 7)
                          : edge == Edge::Left ? QPoint(7, room.height() / 2 + along)
                                               : QPoint(room.width() / 2 + along, 7);
        if (!view.atomAt(at) && !view.bondAt(at))
            return at;
    }
    return {};
}

Edge opposite(Edge edge)
{
    return static_cast<Edge>((static_cast<int>(edge) + 2) % 4);
}

/// Where each drawn atom and bond shows in the viewport.
QList<QPointF> shownPlaces(const ChemicalDiagramWidget& view, const QList<QGraphicsItem*>& items)
{
    QList<QPointF> places;
    for (const QGraphicsItem* item : items)
        places.append(view.viewportTransform().map(item->sceneBoundingRect().center()));
    return places;
}

double largestMove(const QList<QPointF>& before, const QList<QPointF>& after)
{
    double largest = 0.0;
    for (qsizetype i = 0; i < before.size() && i < after.size(); ++i)
        largest = std::max(largest, QLineF(before[i], after[i]).length());
    return largest;
}

} // namespace

// A lone atom clicked near any edge of the view, in each sketcher, at the zoom a paste leaves
// and zoomed in, leaves every drawn atom and bond where it was on the screen: the click that
// brings scroll bars and the next one, at the opposite edge, with the bars there.
TEST(ReactionView, ALoneAtomClickedNearAnEdgeLeavesTheDrawingWhereItIs)
{
    for (const Kind kind : {Kind::Reaction, Kind::Query, Kind::Molecule})
        for (const bool zoomed : {false, true})
            for (const Edge edge : {Edge::Right, Edge::Bottom, Edge::Left, Edge::Top}) {
                SCOPED_TRACE(std::string(kindName(kind)) + (zoomed ? ", zoomed in, " : ", ") +
                             edgeName(edge) + " edge");
                Sketch sketch(kind);
                sketch.paste(kind == Kind::Reaction ? acetateAndMethylamine : "CC(=O)NCC");
                ChemicalDiagramWidget& view = *sketch.view;
                QApplication::processEvents();
                if (zoomed) {
                    QTest::keyClick(&view, Qt::Key_Equal, Qt::ControlModifier);
                    QApplication::processEvents();
                }
                QList<QGraphicsItem*> drawn;
                for (GraphicsAtom* atom : view.graphicsMolecule()->atoms())
                    if (atom->isVisible())
                        drawn.append(atom);
                for (GraphicsBond* bond : view.graphicsMolecule()->bonds())
                    if (bond->isVisible())
                        drawn.append(bond);
                ASSERT_GT(drawn.size(), 5);
                sketch.clickTool("draw");
                const int heavyBefore = heavyAtomCount(view);
                for (const Edge clicked : {edge, opposite(edge)}) {
                    SCOPED_TRACE(std::string("click at the ") + edgeName(clicked) + " edge");
                    const QPoint at = nearEdge(view, clicked);
                    ASSERT_FALSE(at.isNull()) << "no empty canvas by the edge";
                    const QList<QPointF> before = shownPlaces(view, drawn);
                    hover(view, at);
                    click(view, at);
                    QApplication::processEvents();
                    EXPECT_LT(largestMove(before, shownPlaces(view, drawn)), 0.5)
                        << "the drawing moved on the screen";
                    GraphicsAtom* added = view.atomAt(at);
                    ASSERT_NE(added, nullptr) << "the new atom is under the pointer";
                    drawn.append(added);
                }
                EXPECT_EQ(heavyAtomCount(view), heavyBefore + 2) << "two lone atoms more";
                saveScreenshot(*sketch.widget,
                               QStringLiteral("lone-atoms-at-%1-edges-%2%3.png")
                                   .arg(QLatin1String(edgeName(edge)),
                                        QString::fromLatin1(kindName(kind)).split(' ')[0],
                                        zoomed ? QStringLiteral("-zoomed") : QString()));
            }
}
