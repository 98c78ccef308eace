/*
 * Computes positions, clipped lines, bounding rects and colours for canvas drawing, and moves
 * graphics items to computed places. Free positions around an atom come from gathering its
 * neighbours' centres and looking for the widest angular gap between them. The clipping functions
 * share one edge test, and the side test relies on the sign of a dot product. Nothing is stored
 * between calls; the functions that change something do so on the point or items passed in.
 */
#include "canvas/CanvasGeometry.h"

#include "canvas/ChemicalDiagramWidget.h"
#include "canvas/GraphicsAtom.h"
#include "canvas/GraphicsBond.h"
#include "canvas/ItemHelpers.h"

#include <QAbstractGraphicsShapeItem>
#include <QGraphicsScene>
#include <QPen>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace {

/// The four edges of a rect: top, right, bottom, left.
std::array<QLineF, 4> rectEdges(const QRectF& rect)
{
    return {QLineF(rect.topLeft(), rect.topRight()), QLineF(rect.topRight(), rect.bottomRight()),
            QLineF(rect.bottomRight(), rect.bottomLeft()),
            QLineF(rect.bottomLeft(), rect.topLeft())};
}

/// Where the line meets the rect's edges: the first edge met, or the last with `lastWins`.
bool edgeIntersection(const QLineF& line, const QRectF& rect, bool lastWins, QPointF& point)
{
    // Edges are tried in rectEdges order, not by distance along the line. The point keeps the
    // caller's value when no edge is met.
    bool found = false;
    for (const QLineF& edge : rectEdges(rect)) {
        QPointF crossing;
        if (line.intersects(edge, &crossing) != QLineF::BoundedIntersection)
            continue;
        point = crossing;
        found = true;
        if (!lastWins)
            break;
    }
    return found;
}

float signedOffset(const QPointF& z, const QPointF& origin, const QPointF& normal)
{
    // A dot product with a normal of any length: the sign tells the side, but the size is not a
    // distance.
    return (float(z.y()) - float(origin.y())) * float(normal.y()) +
           (float(z.x()) - float(origin.x())) * float(normal.x());
}

} // namespace

QPointF graphicsAtomsCentroid(const QList<GraphicsAtom*>& atoms)
{
    if (atoms.isEmpty())
        return {};
    QPointF sum;
    for (const GraphicsAtom* atom : atoms)
        sum += atom->centre();
    return sum / double(atoms.size());
}

void rotateGraphicsAtoms(const QList<GraphicsAtom*>& atoms, double degrees)
{
    QList<GraphicsAtom*> visible;
    for (GraphicsAtom* atom : atoms)
        if (atom->isVisible())
            visible.append(atom);
    // Taken before any atom moves, so the pivot stays fixed during the loop. Hidden atoms turn
    // with the rest without influencing it; with none visible it is (0, 0).
    const QPointF pivot = graphicsAtomsCentroid(visible);
    const double angle = std::numbers::pi * degrees / 180.0;
    for (GraphicsAtom* atom : atoms) {
        QPointF centre = atom->centre();
        rotatePoint(centre, angle, pivot);
        atom->setCentre(centre);
    }
}

QPointF freeDirectionPoint(const QPointF& centre, double distance, const QList<QPointF>& neighbours)
{
    if (neighbours.isEmpty())
        return centre + QPointF(distance, 0.0);
    if (neighbours.size() == 1) {
        QLineF line(centre, neighbours.front());
        line.setLength(distance);
        // The new point makes a 135 degree angle with the single neighbour: one at angle 0 puts it
        // at 135, up and to the left.
        line.setAngle(line.angle() + 135.0);
        return line.p2();
    }
    QList<QLineF> lines;
    for (const QPointF& neighbour : neighbours)
        lines.append(QLineF(centre, neighbour));
    std::stable_sort(lines.begin(), lines.end(),
                     [](const QLineF& a, const QLineF& b) { return a.angle() < b.angle(); });
    // Repeating the first line closes the circle, so the gap from the last neighbour back to the
    // first is measured too.
    lines.append(lines.front());
    int best = 0;
    double widest = 0.0;
    for (int i = 0; i + 1 < lines.size(); ++i) {
        const double gap = lines[i].angleTo(lines[i + 1]);
        if (gap > widest) {
            widest = gap;
            best = i;
        }
    }
    const QLineF& first = lines[best];
    const double bisector = (first.angle() + lines[best + 1].angle()) / 2.0;
    QLineF along = QLineF::fromPolar(distance, bisector).translated(centre);
    QLineF opposite = QLineF::fromPolar(distance, bisector - 180.0).translated(centre);
    // Averaging the angles points the wrong way when the gap wraps past 0. For neighbours at 0 and
    // 90 the widest gap runs from 90 round to 0 and the average is 45; the opposite, 225, is
    // right. The direction inside the gap is the one with the longer counter-clockwise turn back
    // to the gap's first line.
    return opposite.angleTo(first) > along.angleTo(first) ? opposite.p2() : along.p2();
}

QPointF freePositionAroundAtom(const GraphicsAtom* atom, double distance)
{
    QList<GraphicsAtom*> ringPartners;
    for (GraphicsBond* bond : atom->bonds())
        if (bond->bond() && bool(bond->bond()->inRing()))
            ringPartners.append(bond->otherAtom(atom));
    QList<QPointF> points;
    // The ring neighbours' centroid counts as one more neighbour, which steers the free direction
    // away from the ring's inside.
    if (!ringPartners.isEmpty())
        points.append(graphicsAtomsCentroid(ringPartners));
    for (const GraphicsAtom* neighbour : atom->neighbours())
        if (neighbour && neighbour->isVisible())
            points.append(neighbour->centre());
    return freeDirectionPoint(atom->centre(), distance, points);
}

bool isTerminalAnyAtom(const GraphicsAtom* atom)
{
    if (!atom || !isAnyElementAtomItem(atom))
        return false;
    const QList<GraphicsAtom*> neighbours = atom->neighbours();
    // The neighbour may be null, hence the check before its label is read. Two bonded any-atoms
    // with equal labels both give false.
    return atom->bonds().size() == 1 && neighbours.size() == 1 && neighbours.front() &&
           neighbours.front()->labelText() != atom->labelText();
}

double vectorLength(const QPointF& p, const QPointF& q)
{
    return std::hypot(p.x() - q.x(), p.y() - q.y());
}

double rotatePoint(QPointF& point, double angle, const QPointF& centre)
{
    const QPointF d = point - centre;
    // The sine signs suit y growing downwards: (1, 0) turned by pi/2 about the origin becomes (0,
    // -1), above it.
    point = QPointF(centre.x() + std::cos(angle) * d.x() + std::sin(angle) * d.y(),
                    centre.y() - std::sin(angle) * d.x() + std::cos(angle) * d.y());
    return point.x();
}

bool onSameSideOfLine(const QPointF& p, const QPointF& a, const QPointF& b, const QPointF& q)
{
    return onSameSideOfLineF(p, q, QLineF(a, b));
}

bool onSameSideOfLineF(const QPointF& p, const QPointF& q, const QLineF& line)
{
    const QLineF normal = line.normalVector();
    const QPointF n(normal.dx(), normal.dy());
    // For a line from (0, 0) to (10, 0), points (2, 3) and (8, 5) give -30 and -50, whose product
    // is positive. A point on the line, or a line without length, gives 0 and so false.
    return signedOffset(q, line.p1(), n) * signedOffset(p, line.p1(), n) > 0.0f;
}

QPointF unitNormal(const QLineF& line)
{
    const QLineF normal = line.normalVector();
    const float dx = float(normal.dx());
    const float dy = float(normal.dy());
    const float length = std::sqrt(dx * dx + dy * dy);
    // A line without length yields a vector of about zero instead of a division by zero, so an
    // offset along it moves nothing.
    if (std::fabs(length) < 1e-5f || std::fabs(length - 1.0f) < 1e-5f)
        return {dx, dy};
    return {dx / length, dy / length};
}

QRectF pointsBoundingRect(const QList<QPointF>& points)
{
    if (points.isEmpty())
        return {};
    double left = points.front().x(), right = left;
    double top = points.front().y(), bottom = top;
    for (const QPointF& p : points) {
        left = std::min(left, p.x());
        right = std::max(right, p.x());
        top = std::min(top, p.y());
        bottom = std::max(bottom, p.y());
    }
    return QRectF(QPointF(left, top), QPointF(right, bottom));
}

QRectF pathsBoundingRect(const QList<QPainterPath>& paths)
{
    if (paths.isEmpty())
        return {};
    QRectF rect = paths.front().boundingRect();
    // QRectF::united ignores null rects, so an empty path does not stretch the result to the
    // origin.
    for (const QPainterPath& path : paths)
        rect = rect.united(path.boundingRect());
    return rect;
}

QLineF clipLineToRect(const QPointF& p, const QRectF& rect)
{
    if (rect.contains(p))
        return {};
    QLineF line(p, rect.center());
    // The centre is the fallback should no crossing be found. From (0, 0) to a rect spanning x 10
    // to 20 and y -5 to 5, the line ends at (10, 0).
    QPointF end = rect.center();
    edgeIntersection(line, rect, false, end);
    return QLineF(p, end);
}

QLineF clipLineToRects(const QRectF& a, const QRectF& b)
{
    if (a.intersects(b))
        return {};
    // Squares spanning x 0 to 10 and 30 to 40, both with y 0 to 10, give the line from (10, 5) to
    // (30, 5).
    const QLineF line(a.center(), b.center());
    QPointF start(0.0, 0.0);
    QPointF end(0.0, 0.0);
    edgeIntersection(line, a, true, start);
    edgeIntersection(line, b, true, end);
    return QLineF(start, end);
}

QColor blendColours(double t, const QColor& first, const QColor& second)
{
    // t runs from 0 (first colour) to 1 (second) and is not clamped; 0 and 255 at 0.5 give 127.
    const auto channel = [t](int a, int b) {
        return int((a / 255.0 * (1.0 - t) + b / 255.0 * t) * 255.0);
    };
    return QColor(channel(first.red(), second.red()), channel(first.green(), second.green()),
                  channel(first.blue(), second.blue()), 255);
}

ChemicalDiagramWidget* diagramWidgetForItem(const QGraphicsItem* item)
{
    if (!item || !item->scene())
        return nullptr;
    for (QGraphicsView* view : item->scene()->views())
        if (auto* widget = qobject_cast<ChemicalDiagramWidget*>(view))
            return widget;
    return nullptr;
}

QPointF itemSceneCentre(const QGraphicsItem* item)
{
    return item ? item->sceneBoundingRect().center() : QPointF();
}

void setItemCentre(QGraphicsItem* item, const QPointF& scenePoint)
{
    if (!item)
        return;
    const QPointF target = item->mapToParent(item->mapFromScene(scenePoint));
    QRectF rect = item->boundingRect();
    rect.moveCenter(target);
    // setPos places the item's origin, so the box is centred when its bounding rect starts at (0,
    // 0): a 20 by 10 box aimed at (50, 50) goes to (40, 45).
    item->setPos(rect.topLeft());
}

QRectF boundingRectInParent(const QGraphicsItem* item)
{
    QRectF rect = item->boundingRect();
    // Just the centre is mapped; the size stays that of the item's own coordinates, even if the
    // item is rotated or scaled.
    rect.moveCenter(item->mapToParent(rect.center()));
    return rect;
}

void setShapeItemPenColour(QAbstractGraphicsShapeItem* item, const QColor& colour)
{
    // pen() returns a copy, so the change takes effect through setPen; width and line style carry
    // over.
    QPen pen = item->pen();
    pen.setColor(colour);
    item->setPen(pen);
}
