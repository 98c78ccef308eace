/*
 * Checks how a bond item turns its model bond, its atoms and the molecule's settings into lines,
 * wedges, colours and text. Each test places atoms at fixed coordinates, joins them, refreshes the
 * items and then changes one aspect of the bond. Results are read in two ways: as geometry from
 * calls such as bondLines(), or by painting the item onto a recording device and inspecting the
 * strokes, polygons and texts it kept. Most expected numbers follow from the 34 unit bond length
 * used for the atoms. The last test instead compares a reused item with a newly made one.
 */
#include "CanvasTestSupport.h"

#include "canvas/CanvasGeometry.h"
#include "canvas/ItemHelpers.h"

#include <QGraphicsPathItem>
#include <QPainter>
#include <QSignalSpy>

#include <boost/make_shared.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

using canvastest::addAtomAt;
using canvastest::addBondBetween;
using corvane::Bond;

class GraphicsBondTest : public ::testing::Test
{
protected:
    GraphicsMolecule* molecule() const { return diagram.molecule(); }

    /// A hexagon of carbons (radius 34) whose bonds are ring bonds; bond 0 joins atoms 0 and 1.
    QList<GraphicsBond*> hexagon(QPointF centre)
    {
        QList<GraphicsAtom*> atoms;
        // The side of a regular hexagon equals its radius, so each bond is 34 long. Qt measures
        // polar angles anticlockwise with y pointing down, so for a centre of (0, 0) atom 0 lies
        // at (0, -34), the top of the ring.
        for (int i = 0; i < 6; ++i)
            atoms.append(
                addAtomAt(molecule(), 6, centre + QLineF::fromPolar(34, 90 + 60 * i).p2()));
        QList<GraphicsBond*> bonds;
        for (int i = 0; i < 6; ++i) {
            // The modulo closes the ring: for i = 5 the bond runs from atom 5 back to atom 0.
            bonds.append(addBondBetween(atoms[i], atoms[(i + 1) % 6], Bond::Single));
            bonds.back()->bond()->setInRing(true);
        }
        canvastest::refreshItems(molecule());
        return bonds;
    }

    // GoogleTest builds a new fixture for each test, so settings, view options and atoms changed
    // in one test do not reach the next.
    canvastest::Diagram diagram;
};

// Measures from the midpoint of the segment, not the shortest distance to it; that is enough to
// tell which of two parallel lines lies nearer the ring centre.
double distanceToPoint(const QLineF& line, QPointF point)
{
    return vectorLength(line.center(), point);
}

TEST_F(GraphicsBondTest, RingDoubleBondLiesInsideTheRing)
{
    const QPointF centre(0, 0);
    const QList<GraphicsBond*> bonds = hexagon(centre);
    bonds[0]->bond()->setType(Bond::Double);
    const QList<QLineF> lines = bonds[0]->bondLines();
    ASSERT_EQ(lines.size(), 2);
    // The first line stays on the bond axis; only the second is moved 6 units inwards and
    // shortened to 68 percent.
    EXPECT_EQ(lines[0], bonds[0]->drawnLine());
    EXPECT_LT(distanceToPoint(lines[1], centre), distanceToPoint(lines[0], centre));
    EXPECT_NEAR(lines[1].length(), lines[0].length() * 0.68, 1e-6);
    const QPointF offset = lines[1].center() - lines[0].center();
    EXPECT_NEAR(std::hypot(offset.x(), offset.y()), 6.0, 1e-4);
    const auto side = chooseDoubleBondSide(bonds[0]);
    EXPECT_EQ(side[1], bonds[0]->beginAtom());
    EXPECT_EQ(side[2], bonds[0]->endAtom());
}

TEST_F(GraphicsBondTest, TerminalAndEitherDoubleBondsAreCentred)
{
    GraphicsAtom* carbon = addAtomAt(molecule(), 6, {0, 0});
    GraphicsAtom* oxygen = addAtomAt(molecule(), 8, {34, 0});
    // The methyl gives the carbon a second neighbour, so the bond has a substituent on one side
    // and the test shows that no side is preferred even then.
    GraphicsAtom* methyl = addAtomAt(molecule(), 6, {-17, 29});
    GraphicsBond* carbonyl = addBondBetween(carbon, oxygen, Bond::Double);
    addBondBetween(carbon, methyl, Bond::Single);
    canvastest::refreshItems(molecule());
    EXPECT_TRUE(doubleBondSideCandidates(carbonyl).isEmpty());
    const QLineF drawn = carbonyl->drawnLine();
    const QList<QLineF> lines = carbonyl->bondLines();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_NEAR(lines[0].length(), drawn.length() * 0.9, 1e-6);
    EXPECT_NEAR(QLineF(lines[0].center(), lines[1].center()).length(), 6.0, 1e-4);
    EXPECT_NEAR(QLineF(lines[0].center(), drawn.center()).length(), 3.0, 1e-4);

    carbonyl->bond()->setDoubleBondStereo(corvane::EZStereoChemistry(3));
    // The settings are edited in a local copy, so the flag takes effect only once setSettings
    // hands the copy back.
    ChemicalDiagramSettings settings = molecule()->settings();
    settings.setFlag(CrossEitherDoubleBonds, true);
    molecule()->setSettings(settings);
    const QList<QLineF> crossed = carbonyl->bondLines();
    ASSERT_EQ(crossed.size(), 2);
    // Parallel lines would give NoIntersection; a bounded intersection means the two segments
    // cross within their own lengths.
    EXPECT_EQ(crossed[0].intersects(crossed[1]), QLineF::BoundedIntersection);
}

TEST_F(GraphicsBondTest, BondsStopAtLabels)
{
    GraphicsAtom* oxygen = addAtomAt(molecule(), 8, {0, 0});
    GraphicsAtom* nitrogen = addAtomAt(molecule(), 7, {34, 0});
    GraphicsAtom* carbon = addAtomAt(molecule(), 6, {60, 30});
    GraphicsBond* on = addBondBetween(oxygen, nitrogen, Bond::Single);
    GraphicsBond* nc = addBondBetween(nitrogen, carbon, Bond::Single);
    canvastest::refreshItems(molecule());
    const QLineF line = bondLineBetween(oxygen, nitrogen);
    const QRectF oxygenRect = boundingRectInParent(oxygen);
    const QRectF nitrogenRect = boundingRectInParent(nitrogen);
    // The bond is horizontal, so the x values alone show that it runs from the right edge of one
    // label to the left edge of the other.
    EXPECT_NEAR(line.p1().x(), oxygenRect.right(), 1e-6);
    EXPECT_NEAR(line.p2().x(), nitrogenRect.left(), 1e-6);
    const QLineF toCarbon = bondLineBetween(nitrogen, carbon);
    // The carbon end is not cut back: the line reaches the atom's centre.
    EXPECT_EQ(toCarbon.p2(), carbon->centre());
    // QRectF::contains counts points on the edge as inside, so the rectangle is shrunk by 0.01 to
    // let the line start exactly on the label's border.
    EXPECT_FALSE(nitrogenRect.adjusted(0.01, 0.01, -0.01, -0.01).contains(toCarbon.p1()));

    canvastest::RecordingDevice device;
    canvastest::recordPaint(on, device);
    const auto& pieces = device.engine.lines;
    ASSERT_EQ(pieces.size(), 4);
    // The strokes run from oxygen to nitrogen, red first and then blue, so the colour changes
    // along the bond.
    EXPECT_EQ(pieces[0].pen.color(), QColor(212, 0, 0));
    EXPECT_EQ(pieces[1].pen.color(), QColor(212, 0, 0));
    EXPECT_EQ(pieces[2].pen.color(), QColor(0, 40, 169));
    EXPECT_EQ(pieces[3].pen.capStyle(), Qt::RoundCap);
    EXPECT_EQ(pieces[1].pen.capStyle(), Qt::FlatCap);

    on->setSelected(true);
    canvastest::RecordingDevice selected;
    canvastest::recordPaint(on, selected);
    // Selection replaces the atom colours, so the four strokes become a single one in the
    // selection colour.
    ASSERT_EQ(selected.engine.lines.size(), 1);
    EXPECT_EQ(selected.engine.lines[0].pen.color(), molecule()->settings().selectionColour());
    (void)nc;
}

TEST_F(GraphicsBondTest, QueryBondsShowTheirConstraints)
{
    diagram.view->setOption(QueryMode, true);
    // Builds a query bond with a single type constraint that accepts the given types.
    const auto typed = [](std::vector<Bond::Type> types, int mode = 0) {
        auto constraint = boost::make_shared<BondTypeConstraint>();
        for (Bond::Type type : types)
            constraint->addBondType(type);
        constraint->setMatchMode(mode);
        auto bond = boost::make_shared<QueryBond>();
        bond->addConstraintWithOperator(chemistry::AndOrOperatorType(1), constraint);
        return bond;
    };
    struct Case
    {
        const char* name;
        QueryBondPtr query;
        // The model type differs from the query on purpose in some rows. With Triple and Double
        // listed, a Single model bond still draws three lines; with no constraint at all, the
        // count follows the model's Triple.
        Bond::Type modelType;
        int lines;
        Qt::PenStyle style;
    } cases[] = {
        {"single or double", typed({Bond::Single, Bond::Double}), Bond::Single, 2, Qt::DotLine},
        {"double", typed({Bond::Double}), Bond::Double, 2, Qt::SolidLine},
        {"aromatic only", typed({Bond::Aromatic}), Bond::Single, 1, Qt::DashLine},
        {"no type", boost::make_shared<QueryBond>(), Bond::Triple, 3, Qt::DotLine},
        {"triple listed", typed({Bond::Triple, Bond::Double}), Bond::Single, 3, Qt::DotLine},
    };
    GraphicsAtom* a = addAtomAt(molecule(), 6, {0, 0});
    GraphicsAtom* b = addAtomAt(molecule(), 6, {34, 0});
    GraphicsBond* bond = addBondBetween(a, b, Bond::Single);
    canvastest::refreshItems(molecule());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One bond item serves all rows, so both the query and the model type are set again in
        // each round.
        bond->setQueryBond(c.query);
        bond->bond()->setType(c.modelType);
        EXPECT_EQ(bond->bondLines().size(), c.lines);
        canvastest::RecordingDevice device;
        canvastest::recordPaint(bond, device);
        // front() on an empty list is undefined, so the test stops here if nothing was drawn.
        ASSERT_FALSE(device.engine.lines.isEmpty());
        EXPECT_EQ(device.engine.lines.front().pen.style(), c.style);
        EXPECT_EQ(device.engine.lines.front().pen.color(), QColor(Qt::black));
    }
    auto ring = typed({Bond::Single});
    ring->setBondCyclicity(0);
    bond->setQueryBond(ring);
    canvastest::RecordingDevice device;
    canvastest::recordPaint(bond, device);
    ASSERT_EQ(device.engine.texts.size(), 1);
    EXPECT_EQ(device.engine.texts.front().text, QStringLiteral("r"));
}

TEST_F(GraphicsBondTest, WedgesPointAndColourByTheirCode)
{
    for (const double side : {10.0, 20.0, 30.0}) {
        SCOPED_TRACE(side);
        const double half = 4.0;
        // The triangle is given by its height, so this picks the height whose slanted edge equals
        // side: for 10 it is sqrt(100 - 16), about 9.17.
        const double length = std::sqrt(side * side - half * half);
        canvastest::RecordingDevice device;
        QPainter painter(&device);
        drawWedgeHashes(&painter, WedgeTriangle({0, 0}, {length, 0}, half));
        painter.end();
        // The counts fit side / 6 rounded down, but at least 3: 10 gives 1 and is raised to 3, 20
        // gives 3, 30 gives 5.
        EXPECT_EQ(device.engine.lines.size(), side == 30.0 ? 5 : 3);
        // Hashes are drawn from the tip to the base, so the last one spans the full width of 8.
        EXPECT_NEAR(device.engine.lines.back().line.length(), 2 * half, 1e-4);
    }

    GraphicsAtom* oxygen = addAtomAt(molecule(), 8, {0, 0});
    GraphicsAtom* carbon = addAtomAt(molecule(), 6, {34, 0});
    GraphicsAtom* nitrogen = addAtomAt(molecule(), 7, {0, 34});
    GraphicsAtom* other = addAtomAt(molecule(), 6, {68, 0});
    GraphicsBond* oc = addBondBetween(oxygen, carbon, Bond::Single);
    GraphicsBond* co = addBondBetween(carbon, other, Bond::Single);
    GraphicsBond* no = addBondBetween(nitrogen, oxygen, Bond::Single);
    canvastest::refreshItems(molecule());
    struct Case
    {
        GraphicsBond* bond;
        int code;
        // The wedges with a carbon end are black, even when the other end is oxygen; the one from
        // nitrogen to oxygen takes nitrogen's blue.
        QColor colour;
        bool narrowAtFirst;
    } cases[] = {{oc, 5, Qt::black, true},
                 {oc, 3, Qt::black, false},
                 {no, 5, QColor(0, 40, 169), true},
                 {co, 3, Qt::black, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        c.bond->bond()->setWedge(c.code);
        canvastest::RecordingDevice device;
        canvastest::recordPaint(c.bond, device);
        ASSERT_EQ(device.engine.polygons.size(), 1);
        const canvastest::DrawnPolygon& polygon = device.engine.polygons.front();
        EXPECT_EQ(polygon.brush.color(), c.colour);
        const QLineF drawn = c.bond->drawnLine();
        // The polygon's first vertex is its tip, which sits at the start of the drawn line for
        // code 5 and at its end for code 3.
        EXPECT_EQ(polygon.polygon.front(), c.narrowAtFirst ? drawn.p1() : drawn.p2());
    }
}

TEST_F(GraphicsBondTest, UnspecifiedChiralityMarkAndHover)
{
    GraphicsAtom* a = addAtomAt(molecule(), 6, {0, 0});
    GraphicsAtom* b = addAtomAt(molecule(), 6, {34, 0});
    GraphicsBond* bond = addBondBetween(a, b, Bond::Single);
    canvastest::refreshItems(molecule());
    bond->bond()->setWedge(4);
    bond->annotations().setValue(matchUnspecifiedChiralityKey, true);
    canvastest::RecordingDevice device;
    canvastest::recordPaint(bond, device);
    ASSERT_EQ(device.engine.texts.size(), 1);
    EXPECT_EQ(device.engine.texts.front().text, QStringLiteral("?"));
    // The bond lies on y = 0, so y is the mark's offset from it; either side is accepted.
    EXPECT_GE(std::fabs(device.engine.texts.front().position.y()), 5.0);
    // Strokes no longer than 1 unit are left out, so that only real hashes are counted.
    const auto hashes = std::count_if(device.engine.lines.begin(), device.engine.lines.end(),
                                      [](const auto& drawn) { return drawn.line.length() > 1.0; });
    EXPECT_EQ(hashes, 5) << "sides of 34 get hashes 6 apart";

    // The spy counts only signals sent after it is connected, so it must exist before the
    // highlight is switched on.
    QSignalSpy highlighted(diagram.view.get(), &ChemicalDiagramWidget::bondHighlighted);
    bond->setHighlighted(true);
    EXPECT_TRUE(bond->highlightItem()->isVisible());
    EXPECT_EQ(bond->highlightItem()->parentItem(), molecule());
    EXPECT_EQ(highlighted.count(), 1);
    const QRectF outline = bond->highlightItem()->path().boundingRect();
    // The atoms sit at x = 0 and x = 34, and the outline reaches 5 units past each.
    EXPECT_NEAR(outline.left(), -5.0, 1e-6);
    EXPECT_NEAR(outline.right(), 39.0, 1e-6);
}

} // namespace

// A renewed bond item holds what a new item of its bond holds, whatever state it was in before;
// the line width follows the molecule's settings of the moment.
TEST_F(GraphicsBondTest, ARenewedItemStartsAsANewItem)
{
    const canvastest::ItemChange<GraphicsBond> cases[] = {
        {"annotations",
         [](GraphicsBond* b) {
             b->annotations().setValue(QStringLiteral("MatchUnspecifiedChirality"), true);
         }},
        {"tool flag and drawing style",
         [](GraphicsBond* b) {
             b->setToolFlag(1);
             b->setDrawingStyle(1);
         }},
        {"options",
         [](GraphicsBond* b) {
             b->setOption(BondHoverHighlights | BondErasable, true);
         }},
        {"line width",
         [](GraphicsBond*) {
         }},
        {"pen style and highlight line",
         [](GraphicsBond* b) {
             b->setPenStyle(Qt::DotLine);
             b->setHighlighted(true);
         }},
    };
    const ChemicalDiagramSettings settings = molecule()->settings();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GraphicsAtom* first = addAtomAt(molecule(), 6, {0, 0});
        GraphicsAtom* second = addAtomAt(molecule(), 8, {30, 0});
        ChemicalDiagramSettings wider = settings;
        // The item is created under a wider line setting, which is put back before the case's
        // change runs. This is why the "line width" case needs no change of its own.
        wider.setLineWidth(settings.lineWidth() + 1.5);
        molecule()->setSettings(wider);
        GraphicsBond* item = addBondBetween(first, second, Bond::Single);
        molecule()->setSettings(settings);
        c.change(item);
        auto bond = boost::make_shared<corvane::Bond>(Bond::Double);
        // The reference item uses the same bond and atoms that renew receives later, so any
        // remaining difference comes from the old item's state.
        GraphicsBond* fresh = molecule()->addBond(first, second, bond);
        ASSERT_FALSE(item->resettableState() == fresh->resettableState())
            << "the case sets a field";

        // The link is undone on both sides, in the atoms and in the item, before renew attaches
        // the item again.
        first->removeBond(item);
        second->removeBond(item);
        item->detachAtoms();
        item->renew(bond, first, second);
        EXPECT_TRUE(item->resettableState() == fresh->resettableState());
        // Only the presence of a query bond is compared here, not its contents.
        EXPECT_EQ(item->queryBond() != nullptr, fresh->queryBond() != nullptr);
        // The next round places its atoms at the same coordinates, so this pair is removed first.
        molecule()->removeAtom(first);
        molecule()->removeAtom(second);
    }
}
