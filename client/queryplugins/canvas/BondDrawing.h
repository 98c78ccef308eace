#pragma once

// Drawing rules of bonds shared by the scene bond items and the read-only depiction: wedge
// triangles and hashes, the double-bond side, query bond line counts and pen styles, bond
// texts, the highlight outline and the cut mark.

#include "chemistry/Bond.h"
#include "query/QueryBond.h"

#include <QColor>
#include <QLineF>
#include <QList>
#include <QPainterPath>
#include <QPointF>
#include <QVector2D>

#include <vector>

class GraphicsAtom;
class QGraphicsItem;
class QPainter;

struct WedgeTriangle
{
    WedgeTriangle() = default;
    /// From the narrow end, the centre of the wide end and the half-width of the wide end.
    WedgeTriangle(const QPointF& narrowEnd, const QPointF& wideCentre, double halfWidth);

    QVector2D sideVector1() const;
    QVector2D sideVector2() const;

    QPointF narrowEnd{0.0, 0.0};
    QPointF corner1{0.0, 0.0};
    QPointF corner2{0.0, 0.0};
};

/// Three bonds in a row: a bond at the double bond's first atom, the double bond, a bond at
/// its second atom; atoms: outer first, first, second, outer second.
template <class Bond, class Atom> struct BasicDoubleBondSideCandidate
{
    const Bond* atFirst = nullptr;
    const Bond* bond = nullptr;
    const Bond* atSecond = nullptr;
    Atom* atoms[4] = {nullptr, nullptr, nullptr, nullptr};

    bool isComplete() const { return atoms[0] && atoms[1] && atoms[2] && atoms[3]; }
};

/// What the side choice weighs about one candidate. Points: outer first, first, second, outer
/// second.
struct DoubleBondSideWeighing
{
    QPointF points[4];
    bool aromatic = false;
    bool ring = false;
    /// Smallest distance between the outer atoms' further neighbours (the largest double when
    /// there is no such pair).
    double distance = 0.0;
};

/// Index of the chosen candidate, -1 when none passes: outer atoms on one side of the double
/// bond, aromatic rows and ring rows first, among aromatic rows the most open one.
int chooseDoubleBondCandidate(const std::vector<DoubleBondSideWeighing>& candidates);

/// Lines for a shown query bond.
int queryBondDisplayOrder(const QueryBond& queryBond, const corvane::Bond& bond);
/// Qt pen style for a shown query bond: 1 solid, 2 dashed, 3 dotted.
int queryBondPenStyle(const QueryBond& queryBond, const corvane::Bond& bond);

/// The line between two atom items in their parent's coordinates, cut at labels.
QLineF bondLineBetween(const GraphicsAtom* first, const GraphicsAtom* second);
/// Two half circles of radius 5 about the line's ends, open towards each other.
QPainterPath bondHighlightPath(const QLineF& line);
/// Text at the middle of a line given in the item's parent coordinates.
void drawBondLabelText(QPainter* painter, const QGraphicsItem* item, const QLineF& line,
                       const QString& text, bool boxed, bool pushedOff);

void drawSolidWedge(QPainter* painter, const WedgeTriangle& wedge);
void drawWedgeHashes(QPainter* painter, const WedgeTriangle& wedge);
void drawTwoColourWedgeHashes(QPainter* painter, const QColor& secondColour,
                              const WedgeTriangle& wedge);
void drawWedge(QPainter* painter, const WedgeTriangle& wedge, bool hashed);
/// Wave from one side of a bond to the other between two short lines across it.
QPainterPath cutMarkWave(const QLineF& a, const QLineF& b);
