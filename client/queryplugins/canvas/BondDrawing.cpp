/*
 * Works out the shapes and styles bonds are drawn with, and paints some of them on a QPainter the
 * caller supplies. bondLineBetween cuts a bond at the atom labels, while the highlight, bond text
 * and cut mark are built from lines passed in. Solid and hashed wedges are both drawn from the
 * corners of a WedgeTriangle. The double-bond side and query bond styles are plain decisions that
 * paint nothing.
 */
#include "canvas/BondDrawing.h"

#include "canvas/CanvasGeometry.h"
#include "canvas/GraphicsAtom.h"

#include <QFontMetrics>
#include <QGraphicsItem>
#include <QPainter>
#include <QPolygonF>
#include <QTextOption>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr double highlightRadius = 5.0;

// The sine is negated because y grows downwards: 90 degrees gives (0, -1), straight up, as in
// QLineF and arcTo.
QPointF unitVectorAt(double degrees)
{
    const double radians = degrees * M_PI / 180.0;
    return {std::cos(radians), -std::sin(radians)};
}

int hashCount(const WedgeTriangle& wedge)
{
    return wedgeHashCount(wedge.sideVector1().length());
}

void drawHashes(QPainter* painter, const WedgeTriangle& wedge, const QColor* secondColour)
{
    const int count = hashCount(wedge);
    // Leaves before the divisions by count; a side shorter than about 2 gets no hashes.
    if (count == 0)
        return;
    const QVector2D u = wedge.sideVector1() / float(count);
    const QVector2D v = wedge.sideVector2() / float(count);
    if (u.isNull() || v.isNull())
        return;
    painter->drawPoint(wedge.narrowEnd);
    // An odd line goes to the first colour: of 5 lines, 1 to 3 keep the current pen, 4 and 5 take
    // the second colour, which stays set on the painter.
    const int firstColourLines = (count + 1) / 2;
    for (int j = 1; j <= count; ++j) {
        if (secondColour && j == firstColourLines + 1)
            painter->setPen(QPen(QBrush(*secondColour), 1.0));
        painter->drawLine(wedge.narrowEnd + (u * float(j)).toPointF(),
                          wedge.narrowEnd + (v * float(j)).toPointF());
    }
}

} // namespace

WedgeTriangle::WedgeTriangle(const QPointF& narrow, const QPointF& wideCentre, double halfWidth)
    : narrowEnd(narrow)
{
    const float nx = -(float(wideCentre.y()) - float(narrow.y()));
    const float ny = float(wideCentre.x()) - float(narrow.x());
    const float length = std::sqrt(nx * nx + ny * ny);
    QPointF n(nx, ny);
    // Coinciding ends are not divided by zero; the corners then collapse onto the wide centre.
    // From (0, 0) to (10, 0) with half-width 3, the corners are (10, 3) and (10, -3).
    if (!(std::fabs(length) < 1e-5f || std::fabs(length - 1.0f) < 1e-5f))
        n = QPointF(nx / length, ny / length);
    corner1 = wideCentre + halfWidth * n;
    corner2 = wideCentre - halfWidth * n;
}

QVector2D WedgeTriangle::sideVector1() const
{
    return QVector2D(corner1 - narrowEnd);
}

QVector2D WedgeTriangle::sideVector2() const
{
    return QVector2D(corner2 - narrowEnd);
}

int wedgeHashCount(double sideLength)
{
    double spacing = 6.0;
    int count = int(std::floor(sideLength / spacing));
    // A side of 16 holds 2 hashes at spacing 6 and reaches 3 at 5.2, after four reductions. The
    // bound stops very short sides near spacing 2 with fewer than three.
    for (int reductions = 0; count < 3 && reductions < 20; ++reductions) {
        spacing -= 0.2;
        count = int(std::floor(sideLength / spacing));
    }
    return count;
}

int chooseDoubleBondCandidate(const std::vector<DoubleBondSideWeighing>& candidates)
{
    int chosen = -1;
    bool chosenAromatic = false;
    bool chosenRing = false;
    double smallest = std::numeric_limits<double>::max();
    for (int i = 0; i < int(candidates.size()); ++i) {
        const DoubleBondSideWeighing& c = candidates[i];
        if (!onSameSideOfLine(c.points[0], c.points[1], c.points[2], c.points[3]))
            continue;
        // Aromatic rows at distances 40, 25 and 30 give index 1; a tie keeps the earlier row. The
        // index counts skipped candidates too, since chooseDoubleBondRow applies it to a parallel
        // list.
        const bool take = chosen < 0 || (c.aromatic && !chosenAromatic) ||
                          (c.ring && !chosenRing) || (c.aromatic && c.distance < smallest);
        if (!take)
            continue;
        chosen = i;
        chosenAromatic = c.aromatic;
        chosenRing = c.ring;
        smallest = std::min(smallest, c.distance);
    }
    return chosen;
}

int queryBondDisplayOrder(const QueryBond& queryBond, const corvane::Bond& bond)
{
    const bool demoted = isAromaticOnlyQueryBond(queryBond) && !bond.isAromaticType();
    if (hasAromaticBondType(queryBond))
        return demoted ? 1 : bond.type();
    const std::vector<corvane::Bond::Type> types = queryBond.bondTypes();
    const auto lists = [&types](corvane::Bond::Type type) {
        return std::find(types.begin(), types.end(), type) != types.end();
    };
    // Triple outranks double, even for a demoted bond: single with double gives 2, double with
    // triple gives 3, and neither listed gives 1.
    if (lists(corvane::Bond::Triple))
        return 3;
    return demoted || !lists(corvane::Bond::Double) ? 1 : 2;
}

int queryBondPenStyle(const QueryBond& queryBond, const corvane::Bond& bond)
{
    if (bond.wedge() != 0)
        return Qt::SolidLine;
    if (isAromaticOnlyQueryBond(queryBond) && !bond.isAromaticType())
        return Qt::DashLine;
    // The sizes are checked before front() is read. A lone constraint naming one type looks like
    // an ordinary bond; none, several or match mode 1 end up dotted.
    const auto typeConstraints = findBondConstraints<BondTypeConstraint>(queryBond);
    if (typeConstraints.size() == 1 && typeConstraints.front()->bondTypes().size() == 1 &&
        typeConstraints.front()->matchMode() != 1)
        return Qt::SolidLine;
    return Qt::DotLine;
}

QLineF bondLineBetween(const GraphicsAtom* first, const GraphicsAtom* second)
{
    if (!first || !second)
        return {};
    const bool firstLabelled = !first->labelText().isEmpty();
    const bool secondLabelled = !second->labelText().isEmpty();
    if (!firstLabelled && !secondLabelled)
        return QLineF(first->centre(), second->centre());
    if (!firstLabelled)
        return clipLineToRect(first->centre(), boundingRectInParent(second));
    // Clipping has to start from the unlabelled atom, so the result is turned round to keep p1 at
    // the first atom.
    if (!secondLabelled) {
        const QLineF line = clipLineToRect(second->centre(), boundingRectInParent(first));
        return line.isNull() ? line : QLineF(line.p2(), line.p1());
    }
    return clipLineToRects(boundingRectInParent(first), boundingRectInParent(second));
}

QPainterPath bondHighlightPath(const QLineF& line)
{
    const double start = line.angle() + 90.0;
    const QRectF startCircle(line.p1() - QPointF(highlightRadius, highlightRadius),
                             QSizeF(2 * highlightRadius, 2 * highlightRadius));
    const QRectF endCircle(line.p2() - QPointF(highlightRadius, highlightRadius),
                           QSizeF(2 * highlightRadius, 2 * highlightRadius));
    QPainterPath path(line.p1() + highlightRadius * unitVectorAt(start));
    path.arcTo(startCircle, start, 180.0);
    // Without this move arcTo would join the half circles with a straight line. From (0, 0) to
    // (20, 0), the first arc runs from (0, -5) round the left to (0, 5), the second from (20, 5)
    // round the right to (20, -5).
    path.moveTo(line.p2() + highlightRadius * unitVectorAt(start + 180.0));
    path.arcTo(endCircle, start + 180.0, 180.0);
    return path;
}

void drawBondLabelText(QPainter* painter, const QGraphicsItem* item, const QLineF& line,
                       const QString& text, bool boxed, bool pushedOff)
{
    painter->save();
    painter->setPen(QPen());
    painter->setFont(QFont());
    painter->setBrush(Qt::white);
    if (line.isNull()) {
        painter->restore();
        return;
    }
    QPointF point = item->mapFromParent(line.center());
    // The offset is 10 up to a length of 35 and grows from there: 20 at length 70. Its side
    // depends on the line's direction, as unitNormal points up for a line running right.
    if (pushedOff)
        point += std::max(10.0, line.length() / 3.5) * unitNormal(line);
    painter->setRenderHint(QPainter::TextAntialiasing, true);
    const QFontMetrics metrics(painter->font());
    const double width = metrics.horizontalAdvance(text);
    const double height = metrics.height();
    QRectF rect(QRect(0, 0, int(width + 5.0), int(height - 2.0)));
    rect.moveCenter(point);
    if (boxed) {
        painter->fillRect(rect, Qt::white);
        painter->drawRect(rect);
    }
    // Shifts the text alone, as the box is already painted.
    rect.translate(0, -1);
    painter->drawText(rect, Qt::AlignCenter, text);
    painter->restore();
}

void drawSolidWedge(QPainter* painter, const WedgeTriangle& wedge)
{
    const QPointF points[3] = {wedge.narrowEnd, wedge.corner1, wedge.corner2};
    painter->drawConvexPolygon(points, 3);
}

void drawWedgeHashes(QPainter* painter, const WedgeTriangle& wedge)
{
    drawHashes(painter, wedge, nullptr);
}

void drawTwoColourWedgeHashes(QPainter* painter, const QColor& secondColour,
                              const WedgeTriangle& wedge)
{
    drawHashes(painter, wedge, &secondColour);
}

void drawWedge(QPainter* painter, const WedgeTriangle& wedge, bool hashed)
{
    if (hashed)
        drawWedgeHashes(painter, wedge);
    else
        drawSolidWedge(painter, wedge);
}

QPainterPath cutMarkWave(const QLineF& a, const QLineF& b)
{
    // Both lines must run the same way; opposed ones would shrink the middle line towards a point.
    const QLineF middle((a.p1() + b.p1()) / 2.0, (a.p2() + b.p2()) / 2.0);
    QPainterPath path(middle.pointAt(0.0));
    const QLineF* sides[2] = {&b, &a};
    // Each segment spans a fifth of the middle line and ends on it, while its control points
    // alternate between b and a, which makes the wave swing.
    for (int segment = 0; segment < 5; ++segment) {
        const QLineF& side = *sides[segment % 2];
        const double base = segment * 0.2;
        path.cubicTo(side.pointAt(base + 0.0667), side.pointAt(base + 0.1334),
                     middle.pointAt(base + 0.2));
    }
    return path;
}
