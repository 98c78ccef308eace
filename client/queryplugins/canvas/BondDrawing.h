#pragma once

// Drawing rules of bonds shared by the scene bond items and the read-only depiction: wedge
// triangles and hashes, the double-bond side, query bond line counts and pen styles, bond
// texts, the highlight outline and the cut mark.

#include "canvas/CanvasGeometry.h"
#include "chemistry/Bond.h"
#include "query/QueryBond.h"

#include <QColor>
#include <QLineF>
#include <QList>
#include <QPainterPath>
#include <QPointF>
#include <QVector2D>

#include <algorithm>
#include <array>
#include <limits>
#include <type_traits>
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

/// Every row through the double bond between first and second, over the bonds at first, then
/// at second, that Reading::shownBond keeps. Reading tells how one kind of atoms and bonds is
/// read: shownBond, shownAtom, point, aromatic and inRing.
template <class Reading, class Bond, class Atom>
std::vector<BasicDoubleBondSideCandidate<Bond, Atom>> doubleBondSideRows(const Bond* bond,
                                                                         Atom* first, Atom* second)
{
    std::vector<BasicDoubleBondSideCandidate<Bond, Atom>> rows;
    if (!first || !second)
        return rows;
    for (const Bond* atFirst : first->bonds()) {
        if (atFirst == bond || !Reading::shownBond(atFirst))
            continue;
        for (const Bond* atSecond : second->bonds()) {
            if (atSecond == bond || !Reading::shownBond(atSecond))
                continue;
            BasicDoubleBondSideCandidate<Bond, Atom> row;
            row.atFirst = atFirst;
            row.bond = bond;
            row.atSecond = atSecond;
            row.atoms[0] = atFirst->otherAtom(first);
            row.atoms[1] = first;
            row.atoms[2] = second;
            row.atoms[3] = atSecond->otherAtom(second);
            rows.push_back(row);
        }
    }
    return rows;
}

/// Smallest distance between a shown neighbour of `a` other than `notA` and a shown neighbour
/// of `d` other than `notD` (the largest double when there is no such pair).
template <class Reading, class Atom>
double outerNeighbourDistance(const Atom* a, const Atom* notA, const Atom* d, const Atom* notD)
{
    double smallest = std::numeric_limits<double>::max();
    const auto aNeighbours = a->neighbours();
    const auto dNeighbours = d->neighbours();
    for (const Atom* p : aNeighbours) {
        if (!p || p == notA || !Reading::shownAtom(p))
            continue;
        for (const Atom* q : dNeighbours)
            if (q && q != notD && Reading::shownAtom(q))
                smallest = std::min(smallest, vectorLength(Reading::point(p), Reading::point(q)));
    }
    return smallest;
}

/// The atoms of the chosen complete row (outer first, first, second, outer second) that places
/// the inner line of a double bond; four nulls when no row qualifies.
template <class Reading, class Rows> auto chooseDoubleBondRow(const Rows& rows)
{
    using Atom = std::remove_pointer_t<std::decay_t<decltype(rows.begin()->atoms[0])>>;
    std::vector<DoubleBondSideWeighing> weighings;
    std::vector<Atom* const*> complete;
    for (const auto& row : rows) {
        if (!row.isComplete())
            continue;
        DoubleBondSideWeighing weighing;
        for (int k = 0; k < 4; ++k)
            weighing.points[k] = Reading::point(row.atoms[k]);
        weighing.aromatic = Reading::aromatic(row.atFirst) && Reading::aromatic(row.bond) &&
                            Reading::aromatic(row.atSecond);
        weighing.ring = Reading::inRing(row.atFirst) && Reading::inRing(row.bond) &&
                        Reading::inRing(row.atSecond);
        weighing.distance = outerNeighbourDistance<Reading, Atom>(row.atoms[0], row.atoms[1],
                                                                  row.atoms[3], row.atoms[2]);
        weighings.push_back(weighing);
        complete.push_back(row.atoms);
    }
    const int chosen = chooseDoubleBondCandidate(weighings);
    if (chosen < 0)
        return std::array<Atom*, 4>{nullptr, nullptr, nullptr, nullptr};
    Atom* const* atoms = complete[std::size_t(chosen)];
    return std::array<Atom*, 4>{atoms[0], atoms[1], atoms[2], atoms[3]};
}

/// Hashes along a wedge side of that length: 6 apart, closer in steps of 0.2 (at most 20) until
/// there are three.
int wedgeHashCount(double sideLength);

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
