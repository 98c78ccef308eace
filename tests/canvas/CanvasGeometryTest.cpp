/*
 * Checks the canvas geometry helpers against answers worked out by hand. The first two tests use
 * plain points, lines, rectangles and colours; the third builds atom and bond items in a diagram,
 * because its helpers read centres, labels and bonds. Scene y grows downwards, so a
 * counter-clockwise turn of 90 degrees takes +x to -y.
 */
#include "CanvasTestSupport.h"

#include "canvas/CanvasGeometry.h"

#include <boost/make_shared.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

QPointF polar(double radius, double degrees)
{
    return QLineF::fromPolar(radius, degrees).p2();
}

void expectNear(const QPointF& actual, const QPointF& expected)
{
    EXPECT_NEAR(actual.x(), expected.x(), 1e-6);
    EXPECT_NEAR(actual.y(), expected.y(), 1e-6);
}

TEST(CanvasGeometryTest, FreeDirectionPointFindsTheWidestGap)
{
    const QPointF c(10, 20);
    // Each expected angle is the middle of the widest gap, wrapping past 360: for 10, 100 and 200
    // the gaps are 90, 100 and 170, giving 200 + 85 = 285. Two neighbours both at 30 leave a gap
    // of 360 and give 210. A lone neighbour is a case of its own: 135 degrees away, not 180.
    struct Case
    {
        QList<double> neighbourAngles;
        double expected;
    } cases[] = {{{0}, 135}, {{0, 90}, 225}, {{10, 100, 200}, 285}, {{30, 30}, 210}};
    expectNear(freeDirectionPoint(c, 5, {}), c + QPointF(5, 0));
    for (const Case& k : cases) {
        SCOPED_TRACE(k.expected);
        QList<QPointF> neighbours;
        for (double angle : k.neighbourAngles)
            neighbours.append(c + polar(3, angle));
        expectNear(freeDirectionPoint(c, 5, neighbours), c + polar(5, k.expected));
    }
}

TEST(CanvasGeometryTest, PlaneHelpers)
{
    QPointF p(1, 0);
    // The angle is in radians and the point is turned in place, so p itself is checked next.
    EXPECT_NEAR(rotatePoint(p, std::numbers::pi / 2, {0, 0}), 0.0, 1e-12);
    expectNear(p, {0, -1});

    // Overlapping rectangles give a null line; apart, the line between the centres (5, 5) and (35,
    // 5) is cut at x = 10 and x = 30.
    EXPECT_TRUE(clipLineToRects(QRectF(0, 0, 10, 10), QRectF(5, 5, 10, 10)).isNull());
    const QLineF gap = clipLineToRects(QRectF(0, 0, 10, 10), QRectF(30, 0, 10, 10));
    expectNear(gap.p1(), {10, 5});
    expectNear(gap.p2(), {30, 5});
    EXPECT_TRUE(clipLineToRect({5, 5}, QRectF(0, 0, 10, 10)).isNull());
    expectNear(clipLineToRect({-20, 5}, QRectF(0, 0, 10, 10)).p2(), {0, 5});

    EXPECT_FALSE(onSameSideOfLine({5, 0}, {0, 0}, {10, 0}, {3, 4}));
    EXPECT_TRUE(onSameSideOfLine({5, 1}, {0, 0}, {10, 0}, {3, 4}));
    EXPECT_FALSE(onSameSideOfLine({5, -1}, {0, 0}, {10, 0}, {3, 4}));

    // Half of 255 is 127.5; the fraction is dropped.
    EXPECT_EQ(blendColours(0.5, Qt::black, Qt::white), QColor(127, 127, 127));
    EXPECT_EQ(blendColours(0.0, QColor(10, 20, 30), Qt::white), QColor(10, 20, 30));
    EXPECT_EQ(pointsBoundingRect({{1, 5}, {-2, 3}, {4, -1}}), QRectF(-2, -1, 6, 6));
    EXPECT_TRUE(pointsBoundingRect({}).isNull());
    expectNear(unitNormal(QLineF(0, 0, 10, 0)), {0, -1});
}

TEST(CanvasGeometryTest, AtomItemHelpers)
{
    canvastest::Diagram diagram;
    GraphicsMolecule* molecule = diagram.molecule();
    GraphicsAtom* a = canvastest::addAtomAt(molecule, 6, {10, 0});
    GraphicsAtom* b = canvastest::addAtomAt(molecule, 6, {20, 0});
    a->hide();
    b->hide();
    // Degrees here, about the origin: a turn about the pair's own centroid would leave it at (15,
    // 0).
    rotateGraphicsAtoms({a, b}, 90);
    expectNear(a->centre(), {0, -10});
    expectNear(b->centre(), {0, -20});
    expectNear(graphicsAtomsCentroid({a, b}), {0, -15});
    expectNear(graphicsAtomsCentroid({}), {0, 0});

    const auto anyAtom = [&](QPointF point) {
        return canvastest::addQueryAtomAt(molecule, boost::make_shared<QueryAtom>(), point);
    };
    GraphicsAtom* first = anyAtom({100, 0});
    GraphicsAtom* second = anyAtom({134, 0});
    canvastest::addBondBetween(first, second, corvane::Bond::Single);
    first->updateLabel();
    second->updateLabel();
    EXPECT_FALSE(isTerminalAnyAtom(first)) << "two any-atoms bonded only to each other";
    GraphicsAtom* carbon = canvastest::addAtomAt(molecule, 6, {168, 0});
    GraphicsAtom* terminal = anyAtom({202, 0});
    canvastest::addBondBetween(carbon, terminal, corvane::Bond::Single);
    terminal->setPlainText(QStringLiteral("A"));
    EXPECT_TRUE(isTerminalAnyAtom(terminal));
    canvastest::addBondBetween(terminal, second, corvane::Bond::Single);
    EXPECT_FALSE(isTerminalAnyAtom(terminal)) << "two bonds";
    EXPECT_FALSE(isTerminalAnyAtom(nullptr));
    EXPECT_EQ(diagramWidgetForItem(terminal), diagram.view.get());
    EXPECT_EQ(diagramWidgetForItem(nullptr), nullptr);
}

} // namespace
