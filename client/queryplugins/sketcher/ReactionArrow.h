#pragma once

// The reaction arrow of the reaction sketcher: a filled polygon of a thin shaft and a
// triangular head, the scene item built from it and the rule that centres such an item on a
// point.

#include "canvas/BondDrawing.h"

#include <QPointF>
#include <QPolygonF>

class ChemicalDiagramWidget;
class QGraphicsItem;

struct ReactionArrow
{
    QPointF start;
    QPointF end;
    /// Distance from the tip back to the head's base.
    double headLength = 0.0;
    double headHalfWidth = 0.0;
    /// 0: one head, at the end.
    int style = 0;
};

/// Head length and half-width one sixth of the arrow's length, style 0.
ReactionArrow reactionArrowGeometry(const QPointF& start, const QPointF& end);
void arrowSetStyle(ReactionArrow& arrow, int style);
/// Narrow end at the tip, wide end head length back from it.
WedgeTriangle arrowHeadTriangle(const ReactionArrow& arrow);
/// Seven points: the shaft's edge at the head, the head's first corner, the tip, the second
/// corner, the shaft's other edge at the head and back at the tail. The shaft is the fraction
/// of the head's base wide; a fraction outside 0..1 is drawn with 0.4.
QPolygonF reactionArrowPath(const ReactionArrow& arrow, float shaftFraction);

/// A black arrow item from (0, 0) to (bond length / 1.5, 0) added to the diagram's scene;
/// null without a scene. Its position is the arrow's tail, its local y = 0 the shaft's axis.
QGraphicsItem* createArrowItem(ChemicalDiagramWidget* diagram);
/// Centres the item's bounding rect horizontally on the scene point, its origin at the point's
/// height.
void centreItemHorizontallyAt(QGraphicsItem* item, const QPointF& scenePoint);
