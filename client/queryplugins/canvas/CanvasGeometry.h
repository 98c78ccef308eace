#pragma once

// Point, line, rect and colour helpers shared by the canvas items, the depiction and the
// editing tools. Scene coordinates: y grows downwards; angles are QLineF's (degrees,
// counter-clockwise on the screen, 0 pointing right).

#include <QColor>
#include <QLineF>
#include <QList>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>

class ChemicalDiagramWidget;
class GraphicsAtom;
class QAbstractGraphicsShapeItem;
class QGraphicsItem;

/// Mean of the atoms' centres; (0, 0) for an empty list.
QPointF graphicsAtomsCentroid(const QList<GraphicsAtom*>& atoms);
/// Turns the atom items about the centroid of the visible ones; model coordinates stay.
void rotateGraphicsAtoms(const QList<GraphicsAtom*>& atoms, double degrees);
/// The point at the distance from the centre in the direction farthest from the neighbours.
QPointF freeDirectionPoint(const QPointF& centre, double distance,
                           const QList<QPointF>& neighbours);
/// freeDirectionPoint around the atom, keeping out of its ring.
QPointF freePositionAroundAtom(const GraphicsAtom* atom, double distance);
/// A query any-atom with one bond to an atom whose label differs from its own.
bool isTerminalAnyAtom(const GraphicsAtom* atom);

double vectorLength(const QPointF& p, const QPointF& q);
/// Turns the point in place about the centre (radians, counter-clockwise on the screen);
/// returns the new x.
double rotatePoint(QPointF& point, double angle, const QPointF& centre);
/// p and q lie strictly on one side of the line from a to b.
bool onSameSideOfLine(const QPointF& p, const QPointF& a, const QPointF& b, const QPointF& q);
bool onSameSideOfLineF(const QPointF& p, const QPointF& q, const QLineF& line);
/// The unit normal (dy, -dx) of the line in single precision; a length within 1e-5 of 0 or 1
/// is left undivided.
QPointF unitNormal(const QLineF& line);

QRectF pointsBoundingRect(const QList<QPointF>& points);
QRectF pathsBoundingRect(const QList<QPainterPath>& paths);
/// The line from p towards the rect's centre, ending at the rect's border; null when p is
/// inside.
QLineF clipLineToRect(const QPointF& p, const QRectF& rect);
/// The part of the centre-to-centre line outside both rects; null when they intersect.
QLineF clipLineToRects(const QRectF& a, const QRectF& b);
/// Linear blend per channel, truncated; alpha 255.
QColor blendColours(double t, const QColor& first, const QColor& second);

/// The first view of the item's scene that is a diagram view; null when there is none.
ChemicalDiagramWidget* diagramWidgetForItem(const QGraphicsItem* item);
QPointF itemSceneCentre(const QGraphicsItem* item);
void setItemCentre(QGraphicsItem* item, const QPointF& scenePoint);
/// The item's bounding rect placed around its centre in the parent's coordinates.
QRectF boundingRectInParent(const QGraphicsItem* item);
void setShapeItemPenColour(QAbstractGraphicsShapeItem* item, const QColor& colour);
