/*
 * Turns two points into the closed outline of an arrow and adds it to a diagram's scene as a
 * filled item. The geometry step sizes the head from the arrow's length, the head triangle
 * supplies the corners of its base, and the outline hangs the shaft on that base.
 */
#include "sketcher/ReactionArrow.h"

#include "canvas/ChemicalDiagramSettings.h"
#include "canvas/ChemicalDiagramWidget.h"

#include <QBrush>
#include <QGraphicsPolygonItem>
#include <QGraphicsScene>
#include <QLineF>
#include <QPen>

namespace {

constexpr float defaultShaftFraction = 0.4f;
constexpr float itemShaftFraction = 0.2f;

} // namespace

ReactionArrow reactionArrowGeometry(const QPointF& start, const QPointF& end)
{
    ReactionArrow arrow;
    arrow.start = start;
    arrow.end = end;
    // An arrow 12 long gets a head 2 long and, as the half-width is also 2, 4 across its base.
    const double head = QLineF(start, end).length() / 6.0;
    arrow.headLength = head;
    arrow.headHalfWidth = head;
    arrow.style = 0;
    return arrow;
}

void arrowSetStyle(ReactionArrow& arrow, int style)
{
    arrow.style = style;
}

WedgeTriangle arrowHeadTriangle(const ReactionArrow& arrow)
{
    const QLineF line(arrow.start, arrow.end);
    // pointAt takes a fraction of the line, hence the division: length 12 and head 2 give 10/12,
    // the point 2 before the tip.
    const double length = line.length();
    // A zero-length arrow has its head's base at the tip.
    const QPointF wideCentre =
        length > 0.0 ? line.pointAt((length - arrow.headLength) / length) : arrow.end;
    return WedgeTriangle(arrow.end, wideCentre, arrow.headHalfWidth);
}

QPolygonF reactionArrowPath(const ReactionArrow& arrow, float shaftFraction)
{
    if (shaftFraction < 0.0f || shaftFraction > 1.0f)
        shaftFraction = defaultShaftFraction;
    const WedgeTriangle head = arrowHeadTriangle(arrow);
    const QLineF base(head.corner1, head.corner2);
    // The shaft edges lie evenly about the middle of the base: a fraction of 0.2 puts them at 0.4
    // and 0.6 of it.
    const QPointF e = base.pointAt(0.5 - shaftFraction / 2.0);
    const QPointF g = base.pointAt(0.5 + shaftFraction / 2.0);
    // Shifting both edge points by this offset puts their midpoint on the start, so the shaft
    // keeps its width down to the tail.
    const QPointF offset = arrow.start - (e + g) / 2.0;
    return QPolygonF({e, head.corner1, arrow.end, head.corner2, g, g + offset, e + offset});
}

QGraphicsItem* createArrowItem(ChemicalDiagramWidget* diagram)
{
    if (!diagram || !diagram->scene())
        return nullptr;
    double length = diagram->settings().bondLength() / 1.5;
    if (length == 0.0)
        length = 1.0;
    ReactionArrow arrow = reactionArrowGeometry(QPointF(0.0, 0.0), QPointF(length, 0.0));
    arrowSetStyle(arrow, 0);
    return diagram->scene()->addPolygon(reactionArrowPath(arrow, itemShaftFraction),
                                        QPen(Qt::black), QBrush(Qt::black));
}

void centreItemHorizontallyAt(QGraphicsItem* item, const QPointF& scenePoint)
{
    if (!item)
        return;
    // The last line keeps the y set here but replaces x with the left edge of the centred rect: 20
    // wide about x = 100 gives 90.
    item->setPos(scenePoint);
    QRectF bounds = item->boundingRect();
    const QPointF inParent =
        item->parentItem() ? item->parentItem()->mapFromScene(scenePoint) : scenePoint;
    bounds.moveCenter(inParent);
    item->setPos(bounds.left(), item->pos().y());
}
