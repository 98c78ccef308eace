/*
 * Draws the bond between two atom items as single, double, triple or wedged lines, and handles its
 * highlight outline, hovering and dragging. The bond stores no end points: bounds, shape and drawn
 * lines are computed from the two atom items whenever asked for, so a change of ends or a moved
 * atom has to be announced to the scene. Painting starts in paint, which hands over to the wedge
 * or the line drawing and adds the cut mark last. Atom centres are in the parent's coordinates and
 * are mapped into the item's own before drawing, while the highlight outline is a sibling item and
 * uses them directly.
 */
#include "canvas/GraphicsBond.h"

#include "canvas/CanvasGeometry.h"
#include "canvas/DiagramNotifier.h"
#include "canvas/GraphicsAtom.h"
#include "canvas/GraphicsMolecule.h"
#include "canvas/ItemHelpers.h"
#include "canvas/ItemHitGrid.h"

#include <QGraphicsPathItem>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QLinearGradient>
#include <QPainter>

#include <QPolygonF>
#include <boost/make_shared.hpp>

#include <limits>
#include <vector>

namespace {

constexpr double doubleBondSpacing = 6.0;
constexpr double tripleBondSpacing = 8.0;
constexpr double wedgeHalfWidth = 4.0;

QLineF segment(const QLineF& line, double from, double to)
{
    return QLineF(line.pointAt(from), line.pointAt(to));
}

// Comparing an indeterminate tribool with true stays indeterminate, which converts to false. Only
// a definite true passes, so a bond with unknown ring membership counts as outside a ring.
bool isTrue(boost::logic::tribool value)
{
    return bool(value == true);
}

/// How the double-bond side choice reads scene items.
struct ItemRowReading
{
    static bool shownBond(const GraphicsBond* bond) { return bond->isVisible(); }
    static bool shownAtom(const GraphicsAtom* atom) { return atom->isVisible(); }
    static QPointF point(const GraphicsAtom* atom) { return atom->pos(); }
    static bool aromatic(const GraphicsBond* bond) { return bond->isAromatic(); }
    static bool inRing(const GraphicsBond* bond)
    {
        return bond->bond() && isTrue(bond->bond()->inRing());
    }
};

} // namespace

GraphicsBond::GraphicsBond(GraphicsAtom* begin, GraphicsAtom* end, QGraphicsItem* parent)
    : QGraphicsItem(parent), m_beginAtom(begin), m_endAtom(end)
{
    if (const GraphicsMolecule* molecule = parentMolecule())
        m_state.lineWidth = molecule->settings().lineWidth();
    setFlag(ItemIsMovable, true);
    setFlag(ItemIsSelectable, true);
    setFlag(ItemSendsGeometryChanges, true);
    setAcceptHoverEvents(true);
    setZValue(1);
    // Each end learns of the bond here. A missing end is allowed and does not hide the bond at
    // this point, whereas updateVisibility hides a bond that lacks an end.
    for (GraphicsAtom* atom : {m_beginAtom, m_endAtom})
        if (atom)
            atom->addBond(this);
    if ((m_beginAtom && !m_beginAtom->isVisible()) || (m_endAtom && !m_endAtom->isVisible()))
        hide();
}

GraphicsBond::~GraphicsBond() = default;

// Returns the begin atom for anything that isn't the begin atom, including null or an atom that is
// not on this bond, so the caller must pass one of the two ends.
GraphicsAtom* GraphicsBond::otherAtom(const GraphicsAtom* atom) const
{
    return atom == m_beginAtom ? m_endAtom : m_beginAtom;
}

// A null atom is ignored, so this cannot clear an end; detachAtoms does that. The geometry change
// is announced before the pointer is replaced, because boundingRect reads the ends, and the former
// atom drops the bond only when it is a different one.
void GraphicsBond::setBeginAtom(GraphicsAtom* atom)
{
    if (!atom)
        return;
    prepareGeometryChange();
    noteHitGeometry(this);
    atom->addBond(this);
    if (m_beginAtom && m_beginAtom != atom)
        m_beginAtom->removeBond(this);
    m_beginAtom = atom;
}

void GraphicsBond::setEndAtom(GraphicsAtom* atom)
{
    if (!atom)
        return;
    prepareGeometryChange();
    noteHitGeometry(this);
    atom->addBond(this);
    if (m_endAtom && m_endAtom != atom)
        m_endAtom->removeBond(this);
    m_endAtom = atom;
}

void GraphicsBond::setOption(std::uint32_t bits, bool on)
{
    m_state.options = on ? (m_state.options | bits) : (m_state.options & ~bits);
}

// Null when the parent is not a molecule item, so callers test the result before they read
// settings or notify.
GraphicsMolecule* GraphicsBond::parentMolecule() const
{
    return dynamic_cast<GraphicsMolecule*>(parentItem());
}

bool GraphicsBond::showsQuery() const
{
    if (!m_queryBond)
        return false;
    return inQueryMode(this);
}

bool GraphicsBond::isAromatic() const
{
    if (showsQuery())
        return hasAromaticBondType(*m_queryBond);
    return m_bond && m_bond->isAromaticType();
}

QLineF GraphicsBond::centreLine() const
{
    if (!m_beginAtom || !m_endAtom)
        return {};
    return QLineF(m_beginAtom->centre(), m_endAtom->centre());
}

// The line from bondLineBetween is in the parent's coordinates and is mapped into the item's own
// for painting. A null line is returned unmapped.
QLineF GraphicsBond::drawnLine() const
{
    const QLineF line = bondLineBetween(m_beginAtom, m_endAtom);
    if (line.isNull())
        return line;
    return QLineF(mapFromParent(line.p1()), mapFromParent(line.p2()));
}

QList<QLineF> GraphicsBond::bondLines() const
{
    if (!m_bond)
        return {};
    // In query mode the display order derived from the query bond replaces the model's type. Any
    // order that is neither double nor triple gives a single line.
    int order = m_bond->type();
    if (showsQuery())
        order = queryBondDisplayOrder(*m_queryBond, *m_bond);
    if (order == corvane::Bond::Double || order == corvane::Bond::AromaticDouble)
        return doubleBondLines(doubleBondSpacing);
    const QLineF line = drawnLine();
    if (order == corvane::Bond::Triple) {
        const QPointF offset = tripleBondSpacing / 2.0 * unitNormal(line);
        return {line, line.translated(offset), line.translated(-offset)};
    }
    return {line};
}

// With a complete side row and no either stereo, the second line goes to the side where side[0]
// lies. For a bond from (0,0) to (50,0) with normal (0,1) and side[0] at (-10,20), the probe is 6
// along the normal and on the same side, so the second line is shifted to y = 6. With both labels
// empty it is cut to x = 8 through 42 (0.16 and 0.84 of the length); a labelled end keeps its full
// reach, subject to outsideLabels.
QList<QLineF> GraphicsBond::doubleBondLines(double spacing) const
{
    const QLineF line = drawnLine();
    const QPointF normal = unitNormal(line);
    const std::array<GraphicsAtom*, 4> side = chooseDoubleBondSide(this);
    const bool complete = side[0] && side[1] && side[2] && side[3];
    const bool either = m_bond->doubleBondStereo() == 3;
    QList<QLineF> lines;
    if (complete && !either) {
        const QPointF probe = side[1]->centre() + spacing * normal;
        const bool sameSide = onSameSideOfLineF(probe, side[0]->centre(),
                                                QLineF(side[1]->centre(), side[2]->centre()));
        const QLineF second = line.translated(sameSide ? spacing * normal : -spacing * normal);
        const double from = m_beginAtom->labelText().isEmpty() ? 0.16 : 0.0;
        const double to = m_endAtom->labelText().isEmpty() ? 0.84 : 1.0;
        return {line, outsideLabels(segment(second, from, to))};
    }
    // Without a side, the two lines straddle the axis, 3 to each side, and lose 5% at both ends: a
    // 50 long bond gets lines from 2.5 to 47.5.
    const QPointF half = spacing / 2.0 * normal;
    const QLineF first = segment(line.translated(half), 0.05, 0.95);
    const QLineF second = segment(line.translated(-half), 0.05, 0.95);
    lines = {first, second};
    const GraphicsMolecule* molecule = parentMolecule();
    // Swapping the far ends of the two parallel lines makes them cross.
    if (either && molecule && (molecule->settings().flags() & CrossEitherDoubleBonds))
        lines = {QLineF(second.p1(), first.p2()), QLineF(first.p1(), second.p2())};
    return lines;
}

// Expects both ends to be set and the line in the item's coordinates. With a start label covering
// -10 to 10 on both axes, the line (8,6) to (42,6) starts inside it; coming from (42,6) the right
// edge is hit at (10,6), so the line becomes (10,6) to (42,6).
QLineF GraphicsBond::outsideLabels(QLineF line) const
{
    // The offset line of a ring double bond would otherwise cut the corner of a label.
    for (const GraphicsAtom* atom : {m_beginAtom, m_endAtom}) {
        if (atom->labelText().isEmpty())
            continue;
        QRectF label = boundingRectInParent(atom);
        // Only the centre is mapped and the size is kept, which holds as long as the bond item is
        // neither rotated nor scaled against its parent.
        label.moveCenter(mapFromParent(label.center()));
        const bool atStart = atom == m_beginAtom;
        const QPointF inner = atStart ? line.p1() : line.p2();
        if (!label.contains(inner))
            continue;
        // Runs from the far end towards the label, so the nearest crossing is where the line first
        // enters it. If no edge is crossed, as when both ends lie inside the label, crossing stays
        // at the inner point and the line is unchanged.
        const QLineF fromOutside = atStart ? QLineF(line.p2(), line.p1()) : line;
        QPointF crossing = inner;
        double nearest = fromOutside.length();
        for (const QLineF& edge : {QLineF(label.topLeft(), label.topRight()),
                                   QLineF(label.topRight(), label.bottomRight()),
                                   QLineF(label.bottomRight(), label.bottomLeft()),
                                   QLineF(label.bottomLeft(), label.topLeft())}) {
            QPointF point;
            if (fromOutside.intersects(edge, &point) == QLineF::BoundedIntersection &&
                QLineF(fromOutside.p1(), point).length() < nearest) {
                nearest = QLineF(fromOutside.p1(), point).length();
                crossing = point;
            }
        }
        line = atStart ? QLineF(crossing, line.p2()) : QLineF(line.p1(), crossing);
    }
    return line;
}

// Built from the same rows that chooseDoubleBondSide picks from, so the candidates listed here are
// the ones the choice is made among.
QList<DoubleBondSideCandidate> doubleBondSideCandidates(const GraphicsBond* bond)
{
    const auto rows = doubleBondSideRows<ItemRowReading>(bond, bond->beginAtom(), bond->endAtom());
    return QList<DoubleBondSideCandidate>(rows.begin(), rows.end());
}

std::array<GraphicsAtom*, 4> chooseDoubleBondSide(const GraphicsBond* bond)
{
    return chooseDoubleBondRow<ItemRowReading>(
        doubleBondSideRows<ItemRowReading>(bond, bond->beginAtom(), bond->endAtom()));
}

QRectF GraphicsBond::boundingRect() const
{
    if (!m_beginAtom || !m_endAtom)
        return {};
    // Normalised before the margin is added: a bond running from x = 50 to x = 0 would have a
    // width of -50, and the margin would shrink that rectangle instead of growing it.
    const QRectF rect =
        QRectF(mapFromParent(m_beginAtom->centre()), mapFromParent(m_endAtom->centre()))
            .normalized();
    return rect.adjusted(-5, -5, 5, 5);
}

QPainterPath GraphicsBond::shape() const
{
    QPainterPath path;
    if (!m_beginAtom || !m_endAtom)
        return path;
    const QLineF centres = centreLine();
    const QLineF line(mapFromParent(centres.p1()), mapFromParent(centres.p2()));
    const QPointF n = 6.0 * unitNormal(line);
    path.addPolygon(QPolygonF({line.p1() + n, line.p2() + n, line.p2() - n, line.p1() - n}));
    path.closeSubpath();
    return path;
}

void GraphicsBond::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    if (!m_bond || !m_beginAtom || !m_endAtom)
        return;
    if (showsQuery())
        m_state.penStyle = queryBondPenStyle(*m_queryBond, *m_bond);
    QPen pen(QBrush(Qt::black), m_state.lineWidth, Qt::PenStyle(m_state.penStyle), Qt::RoundCap,
             Qt::RoundJoin);
    painter->setPen(pen);
    // A wedge replaces the line drawing entirely, so bondLines and the query's cyclicity text are
    // not used for a wedged bond.
    if (m_bond->wedge() != 0)
        drawWedged(painter);
    else
        drawLines(painter, pen);
    if (m_state.drawingStyle != standardDrawingStyle)
        drawCutMark(painter);
}

// Relies on paint having checked the bond and both ends.
void GraphicsBond::drawWedged(QPainter* painter)
{
    const int code = m_bond->wedge();
    QLineF line = drawnLine();
    const bool hashed =
        code == corvane::Bond::HashedNarrowAtTarget || code == corvane::Bond::HashedNarrowAtSource;
    const bool narrowAtFirst =
        code == corvane::Bond::HashedNarrowAtSource || code == corvane::Bond::SolidNarrowAtSource;
    // From here on p1 is the narrow end, which the triangle, the gradient and the narrow atom's
    // colour all depend on.
    if (!narrowAtFirst)
        line = QLineF(line.p2(), line.p1());
    const WedgeTriangle wedge(line.p1(), line.p2(), wedgeHalfWidth);
    if (m_state.drawingStyle == standardDrawingStyle) {
        // The begin atom's colour applies unless the end atom has element type 6, in which case
        // the end's colour is taken. The selection colour overrides both.
        QColor colour = m_beginAtom->labelColour();
        if (m_endAtom->atom() && m_endAtom->atom()->elementType() == 6)
            colour = m_endAtom->labelColour();
        const GraphicsMolecule* molecule = parentMolecule();
        if (isSelected() && molecule)
            colour = molecule->settings().selectionColour();
        QPen pen = painter->pen();
        pen.setColor(colour);
        painter->setPen(pen);
        painter->setBrush(QBrush(colour));
        drawWedge(painter, wedge, hashed);
    } else {
        const GraphicsAtom* narrowAtom = narrowAtFirst ? m_beginAtom : m_endAtom;
        const QColor narrowColour = narrowAtom->labelColour();
        const QColor wideColour = otherAtom(narrowAtom)->labelColour();
        if (hashed) {
            painter->setPen(QPen(QBrush(narrowColour), 1.0));
            drawTwoColourWedgeHashes(painter, wideColour, wedge);
        } else {
            // The narrow atom's colour fills the first 40% of the wedge and then blends into the
            // wide atom's colour, reached at the wide end.
            QLinearGradient gradient(line.p1(), line.p2());
            gradient.setColorAt(0.4, narrowColour);
            gradient.setColorAt(1.0, wideColour);
            painter->setBrush(gradient);
            painter->setPen(Qt::NoPen);
            drawSolidWedge(painter, wedge);
        }
    }
    if (m_state.annotations.boolValue(matchUnspecifiedChiralityKey)) {
        // The label text takes a line in the parent's coordinates, as centreLine supplies in
        // drawLines, so the drawn line is mapped back.
        const QLineF parentLine(mapToParent(line.p1()), mapToParent(line.p2()));
        drawBondLabelText(painter, this, parentLine, QStringLiteral("?"), false, true);
    }
}

void GraphicsBond::drawLines(QPainter* painter, QPen& pen)
{
    const QColor first = m_beginAtom->labelColour();
    const QColor second = m_endAtom->labelColour();
    const GraphicsMolecule* molecule = parentMolecule();
    const bool selected = isSelected();
    for (const QLineF& line : bondLines()) {
        // A line is drawn in one piece when both atoms share a colour, when the bond is selected,
        // or when the pen is not solid. Selection colour comes first, then black for a pen that
        // isn't solid, then the shared colour.
        if (first == second || selected || m_state.penStyle != Qt::SolidLine) {
            QColor colour = first;
            if (selected && molecule)
                colour = molecule->settings().selectionColour();
            else if (m_state.penStyle != Qt::SolidLine)
                colour = Qt::black;
            pen.setColor(colour);
            painter->setPen(pen);
            painter->drawLine(line);
            continue;
        }
        // Each half takes the colour of its atom. Flat caps at the middle keep one colour from
        // bulging into the other, and the first half runs on to 0.51 so that no gap shows: on a 50
        // long line it ends at 25.5 while the second starts at 25. Round caps are left to the
        // outer pieces.
        const struct
        {
            double from, to;
            const QColor& colour;
            Qt::PenCapStyle cap;
        } pieces[] = {{0.0, 0.25, first, Qt::RoundCap},
                      {0.25, 0.51, first, Qt::FlatCap},
                      {0.5, 0.75, second, Qt::FlatCap},
                      {0.75, 1.0, second, Qt::RoundCap}};
        for (const auto& piece : pieces) {
            pen.setColor(piece.colour);
            pen.setCapStyle(piece.cap);
            painter->setPen(pen);
            painter->drawLine(segment(line, piece.from, piece.to));
        }
        pen.setCapStyle(Qt::RoundCap);
    }
    if (showsQuery()) {
        const QString text = QString::fromStdString(bondCyclicityLabel(*m_queryBond));
        if (!text.isEmpty())
            drawBondLabelText(painter, this, centreLine(), text, true, false);
    }
}

// Blanks a white band across the middle of the bond and draws a wave along each side of it.
// Painter state is saved and restored, so the pens and brush set here do not leak out.
void GraphicsBond::drawCutMark(QPainter* painter) const
{
    painter->save();
    const QLineF line = drawnLine();
    const GraphicsMolecule* molecule = parentMolecule();
    const double currentWidth = molecule ? molecule->settings().lineWidth() : m_state.lineWidth;
    const QPointF gap = 4.0 * currentWidth * unitNormal(line);
    const QLineF a = line.translated(gap);
    const QLineF b = line.translated(-gap);
    painter->setPen(QPen(QBrush(Qt::white), 2.0 * m_state.lineWidth + 2.0, Qt::SolidLine,
                         Qt::RoundCap, Qt::RoundJoin));
    painter->drawLine(a.center(), b.center());
    const int length = int(a.length());
    // h and k place the waves at fixed distances from the middle: the outer edges at line width +
    // 2, the inner ones at line width. For width 1 and length 50, h = 44 * 0.5 / 50 = 0.44 and k =
    // 0.48, giving edges at 22 and 24 on one side and 26 and 28 on the other. A bond shorter than
    // 2 gets only the white band, which also avoids dividing by a zero length.
    if (length >= 2) {
        const double h = (length - (2.0 * m_state.lineWidth + 4.0)) * 0.5 / length;
        const double k = h + 2.0 / length;
        const QLineF edgeA(a.pointAt(1 - h), b.pointAt(1 - h));
        const QLineF edgeB(a.pointAt(1 - k), b.pointAt(1 - k));
        const QLineF edgeC(a.pointAt(k), b.pointAt(k));
        const QLineF edgeD(a.pointAt(h), b.pointAt(h));
        painter->setPen(QPen(QBrush(QColor::fromHsv(189, 161, 212, 255)), currentWidth,
                             Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter->setBrush(Qt::NoBrush);
        painter->drawPath(cutMarkWave(edgeA, edgeB));
        painter->drawPath(cutMarkWave(edgeC, edgeD));
    }
    painter->restore();
}

// Creates the outline hidden, on first use. It is a child of the bond's parent, not of the bond,
// so the centre line fits it unmapped, but hiding or moving the bond does not carry it along. The
// line is remembered with the path for refreshHighlightPath to compare.
QGraphicsPathItem* GraphicsBond::highlightItem()
{
    if (!m_highlightItem) {
        m_state.highlightLine = centreLine();
        m_highlightItem =
            new QGraphicsPathItem(bondHighlightPath(m_state.highlightLine), parentItem());
        QPen pen(Qt::red, 2);
        pen.setCapStyle(Qt::RoundCap);
        m_highlightItem->setPen(pen);
        m_highlightItem->setZValue(2);
        m_highlightItem->hide();
    }
    return m_highlightItem;
}

void GraphicsBond::deleteHighlightItem()
{
    delete m_highlightItem;
    m_highlightItem = nullptr;
}

void GraphicsBond::setHighlighted(bool on)
{
    // A bond that was never highlighted needs no outline to hide: layout un-highlights every
    // hidden bond after each edit.
    if (on || m_highlightItem) {
        QGraphicsPathItem* item = highlightItem();
        // Brought up to date before it is shown, since the atoms may have moved while the outline
        // was hidden. The notifier is told in either case, even if there is no outline to hide.
        refreshHighlightPath();
        item->setVisible(on);
    }
    if (const GraphicsMolecule* molecule = parentMolecule())
        emit molecule->notifier()->bondHighlighted(this, on);
}

void GraphicsBond::updateHighlight()
{
    if (m_highlightItem)
        refreshHighlightPath();
}

void GraphicsBond::refreshHighlightPath()
{
    // Stroking the outline is dear, and layout un-highlights every hidden bond after each edit.
    const QLineF line = centreLine();
    // Compares the coordinates exactly, whereas QLineF's own comparison tolerates small
    // differences. Callers make sure that the outline exists.
    if (line.x1() == m_state.highlightLine.x1() && line.y1() == m_state.highlightLine.y1() &&
        line.x2() == m_state.highlightLine.x2() && line.y2() == m_state.highlightLine.y2())
        return;
    m_state.highlightLine = line;
    m_highlightItem->setPath(bondHighlightPath(line));
}

void GraphicsBond::updateVisibility()
{
    setVisible(m_beginAtom && m_endAtom && m_beginAtom->isVisible() && m_endAtom->isVisible());
}

// Clears only the bond's own pointers; the atoms are not asked to remove it from their lists.
// Afterwards the bounds are empty and paint draws nothing.
void GraphicsBond::detachAtoms()
{
    prepareGeometryChange();
    noteHitGeometry(this);
    m_beginAtom = nullptr;
    m_endAtom = nullptr;
}

// Turns the item into the bond of another model object and pair of atoms while keeping its Qt
// objects. The former atoms are not told, so their lists must no longer count on this bond.
// m_hovered is left alone so that replayHover can highlight the renewed bond while the pointer is
// still over it.
void GraphicsBond::renew(const corvane::BondPtr& bond, GraphicsAtom* begin, GraphicsAtom* end)
{
    prepareGeometryChange();
    noteHitGeometry(this);
    if (scene() && scene()->mouseGrabberItem() == this)
        ungrabMouse();
    m_beginAtom = begin;
    m_endAtom = end;
    setSelected(false);
    if (m_highlightItem)
        m_highlightItem->hide();
    m_state = {};
    // The reset above wiped the line width, so it is read from the molecule's settings again, as
    // in the constructor.
    if (const GraphicsMolecule* molecule = parentMolecule())
        m_state.lineWidth = molecule->settings().lineWidth();
    setFlag(ItemIsMovable, true);
    setFlag(ItemIsSelectable, true);
    for (GraphicsAtom* atom : {m_beginAtom, m_endAtom})
        if (atom)
            atom->addBond(this);
    setVisible(!(m_beginAtom && !m_beginAtom->isVisible()) &&
               !(m_endAtom && !m_endAtom->isVisible()));
    m_bond = bond;
    // An aromatic type of either kind becomes the query type Aromatic, any other bond passes on
    // its own type, and a null bond gives Single.
    m_queryBond = boost::make_shared<QueryBond>(
        bond && bond->isAromaticType() ? corvane::Bond::Aromatic
                                       : (bond ? bond->type() : corvane::Bond::Single));
}

// Nothing has to be recomputed here, since the geometry is read from the atoms on demand; only the
// scene and the hit geometry need to hear of the change.
void GraphicsBond::atomMoved()
{
    prepareGeometryChange();
    noteHitGeometry(this);
}

void GraphicsBond::hoverEnterEvent(QGraphicsSceneHoverEvent* event)
{
    // Recorded even when highlighting is switched off or not possible, so that a later replayHover
    // can act on it.
    m_hovered = true;
    replayHover();
    QGraphicsItem::hoverEnterEvent(event);
}

void GraphicsBond::replayHover()
{
    if (m_hovered && isVisible() && (m_state.options & BondHoverHighlights))
        setHighlighted(true);
}

void GraphicsBond::hoverLeaveEvent(QGraphicsSceneHoverEvent* event)
{
    m_hovered = false;
    if (isVisible() && (m_state.options & BondHoverHighlights))
        setHighlighted(false);
    QGraphicsItem::hoverLeaveEvent(event);
}

void GraphicsBond::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    setFocus(Qt::MouseFocusReason);
    QGraphicsItem::mousePressEvent(event);
}

void GraphicsBond::mouseMoveEvent(QGraphicsSceneMouseEvent* event)
{
    if (flags() & ItemIsMovable) {
        moveAtomsOfSelectedItems<GraphicsBond>(scene(), event->pos() - event->lastPos());
        // The outline holds a path of its own and would stay at the old place, unlike the bond's
        // lines, which follow the atoms at the next paint.
        updateHighlight();
    }
    QGraphicsItem::mouseMoveEvent(event);
}

void GraphicsBond::mouseReleaseEvent(QGraphicsSceneMouseEvent* event)
{
    QGraphicsItem::mouseReleaseEvent(event);
}

QVariant GraphicsBond::itemChange(GraphicsItemChange change, const QVariant& value)
{
    noteHitItemChange(this, change);
    return QGraphicsItem::itemChange(change, value);
}
