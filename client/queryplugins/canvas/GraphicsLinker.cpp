/*
 * Draws a query linker between two atom items as a zigzag with a text beside it, and handles its
 * hit shape, hover highlight and dragging. No end points are stored: painting, shape and highlight
 * derive them afresh from the two atoms, whose centres are in the parent's coordinates. Painting
 * and shape map them into the item, while the highlight is a sibling item and uses them unmapped.
 * A drag moves the atoms of the selected linkers, and the drawing follows from them.
 */
#include "canvas/GraphicsLinker.h"

#include "canvas/BondDrawing.h"
#include "canvas/CanvasGeometry.h"
#include "canvas/DiagramNotifier.h"
#include "canvas/GraphicsAtom.h"
#include "canvas/GraphicsBond.h"
#include "canvas/GraphicsMolecule.h"
#include "canvas/ItemHitGrid.h"

#include <QFontMetrics>
#include <QGraphicsPathItem>
#include <QGraphicsSceneMouseEvent>
#include <QPainter>
#include <QPolygonF>

#include <algorithm>

namespace {

// Both the height of a tooth and half the width of the hit shape, so the strip, 12 wide, reaches
// the tips on either side.
constexpr double toothHeight = 6.0;
constexpr double labelOffset = 17.0;

// The linker is movable, so its own position may differ from the parent's origin. With the item at
// (10, 0) and no transform, the parent's point (30, 5) becomes (20, 5), which keeps the drawing on
// the atoms.
QLineF inItem(const QGraphicsItem* item, const QLineF& line)
{
    return QLineF(item->mapFromParent(line.p1()), item->mapFromParent(line.p2()));
}

} // namespace

GraphicsLinker* createLinkerItem(GraphicsAtom* first, GraphicsAtom* second, QGraphicsItem* parent)
{
    if (!first || !second)
        return nullptr;
    auto* linker = new GraphicsLinker(parent);
    linker->setAtoms(first, second);
    return linker;
}

GraphicsLinker::GraphicsLinker(QGraphicsItem* parent) : QGraphicsItem(parent)
{
    setFlag(ItemIsMovable, true);
    setFlag(ItemIsSelectable, true);
    // Qt reports position changes to itemChange only with this flag; without it noteHitItemChange
    // would not hear of moves.
    setFlag(ItemSendsGeometryChanges, true);
    m_options = LinkerEditable;
    setAcceptHoverEvents(true);
    setZValue(10);
}

GraphicsLinker::~GraphicsLinker() = default;

void GraphicsLinker::setAtoms(GraphicsAtom* first, GraphicsAtom* second)
{
    // Must come before the atoms change, because boundingRect is computed from them and Qt needs
    // the old area.
    prepareGeometryChange();
    noteHitGeometry(this);
    m_firstAtom = first;
    m_secondAtom = second;
}

void GraphicsLinker::setOption(std::uint32_t bits, bool on)
{
    // Other bits stay as they are: from 0x2, switching 0x4 on gives 0x6, and then switching 0x2
    // off gives 0x4.
    m_options = on ? (m_options | bits) : (m_options & ~bits);
}

std::string GraphicsLinker::lengthText() const
{
    // The cast gives null for a missing condition as well as for one of another kind, so both end
    // in an empty text. A range from 2 to 5 gives "2-5".
    const auto* range =
        dynamic_cast<const Conditions::InclusiveRange<int>*>(m_lengthCondition.get());
    if (!range)
        return {};
    return std::to_string(range->lower()) + "-" + std::to_string(range->upper());
}

GraphicsMolecule* GraphicsLinker::parentMolecule() const
{
    return dynamic_cast<GraphicsMolecule*>(parentItem());
}

bool GraphicsLinker::showsLengthText() const
{
    if (!m_lengthCondition)
        return false;
    if (m_options & LinkerAlwaysShowsLength)
        return true;
    return inQueryMode(this);
}

QRectF GraphicsLinker::boundingRect() const
{
    if (!m_firstAtom || !m_secondAtom)
        return {};
    // The second atom may lie left of or above the first, which would give a negative width or
    // height without normalized.
    return QRectF(mapFromParent(m_firstAtom->centre()), mapFromParent(m_secondAtom->centre()))
        .normalized()
        .adjusted(-5, -5, 5, 5);
}

QPainterPath GraphicsLinker::shape() const
{
    QPainterPath path;
    const QLineF line = inItem(this, bondLineBetween(m_firstAtom, m_secondAtom));
    if (line.isNull() || !m_firstAtom || !m_secondAtom)
        return path;
    const QPointF n = toothHeight * unitNormal(line);
    path.addPolygon(QPolygonF({line.p1() + n, line.p2() + n, line.p2() - n, line.p1() - n}));
    path.closeSubpath();
    return path;
}

void GraphicsLinker::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    const GraphicsMolecule* molecule = parentMolecule();
    const QLineF parentLine = bondLineBetween(m_firstAtom, m_secondAtom);
    if (parentLine.isNull())
        return;
    const QColor colour =
        isSelected() && molecule ? molecule->settings().selectionColour() : m_colour;
    const double width = molecule ? molecule->settings().lineWidth() : 2.0;
    painter->setPen(QPen(QBrush(colour), width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter->setBrush(Qt::NoBrush);
    painter->drawPath(linkerZigzagPath(inItem(this, parentLine)));
    QString text;
    if (showsLengthText()) {
        // The font is set before the label is drawn because drawLinkerLengthLabel measures the
        // text with the painter's font.
        painter->setFont(QFont());
        text = QString::fromStdString(lengthText());
    } else {
        if (molecule)
            painter->setFont(molecule->settings().smallFont());
        text = m_label;
    }
    drawLinkerLengthLabel(painter, this, text);
}

QPainterPath linkerZigzagPath(const QLineF& line)
{
    // The step between zigzag points, as a fraction of the line. From length 40 up it equals 3
    // units, so the teeth keep their size: at length 100 b is 0.03 and the zigzag spans 24 units.
    // Shorter lines are capped at 0.075, which leaves a fifth of the line straight at each end.
    const double b = std::min(0.075, 3.0 / line.length());
    const QPointF n = unitNormal(line);
    const auto at = [&line](double t) {
        return line.pointAt(t);
    };
    QPainterPath path(line.p1());
    const QPointF points[] = {at(0.5 - 4 * b), at(0.5 - 3 * b) + toothHeight * n,
                              at(0.5 - 2 * b), at(0.5 - b) - toothHeight * n,
                              at(0.5),         at(0.5 + b) + toothHeight * n,
                              at(0.5 + 2 * b), at(0.5 + 3 * b) - toothHeight * n,
                              at(0.5 + 4 * b), line.p2()};
    for (const QPointF& p : points)
        path.lineTo(p);
    return path;
}

QPainterPath linkerHighlightPath(const GraphicsLinker* linker)
{
    return bondHighlightPath(bondLineBetween(linker->firstAtom(), linker->secondAtom()));
}

void drawLinkerLengthLabel(QPainter* painter, const GraphicsLinker* linker, const QString& text)
{
    if (!linker->firstAtom() || !linker->secondAtom())
        return;
    const QFontMetrics metrics(painter->font());
    const double height = metrics.height();
    const double width = metrics.horizontalAdvance(text);
    const QLineF middle(linker->mapFromParent(linker->firstAtom()->centre()),
                        linker->mapFromParent(linker->secondAtom()->centre()));
    const QPointF point = middle.center() + labelOffset * unitNormal(middle);
    QRectF rect(0, 0, width, height);
    rect.moveCenter(point);
    painter->setRenderHint(QPainter::TextAntialiasing, true);
    painter->drawText(rect, Qt::AlignCenter, text);
}

QGraphicsPathItem* GraphicsLinker::highlightItem()
{
    if (!m_highlightItem) {
        // Made on first use as a child of the linker's parent, which owns it, so its path stays in
        // the parent's coordinates. Its Z value of 2 puts it beneath the linker's 10.
        m_highlightItem = new QGraphicsPathItem(linkerHighlightPath(this), parentItem());
        QPen pen(Qt::red, 2);
        pen.setCapStyle(Qt::RoundCap);
        m_highlightItem->setPen(pen);
        m_highlightItem->setZValue(2);
    }
    return m_highlightItem;
}

void GraphicsLinker::setHighlighted(bool on)
{
    QGraphicsPathItem* item = highlightItem();
    // The atoms may have moved since the outline was made, so the path is rebuilt on every call.
    item->setPath(linkerHighlightPath(this));
    item->setVisible(on);
    if (const GraphicsMolecule* molecule = sceneMoleculeOf(this))
        emit molecule->notifier()->linkerHighlighted(this, on);
}

void GraphicsLinker::hoverEnterEvent(QGraphicsSceneHoverEvent* event)
{
    // The constructor sets only LinkerEditable, so hovering highlights nothing until setOption
    // adds this bit.
    if (isVisible() && (m_options & LinkerHoverHighlights))
        setHighlighted(true);
    QGraphicsItem::hoverEnterEvent(event);
}

void GraphicsLinker::hoverLeaveEvent(QGraphicsSceneHoverEvent* event)
{
    if (m_options & LinkerHoverHighlights)
        setHighlighted(false);
    QGraphicsItem::hoverLeaveEvent(event);
}

void GraphicsLinker::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    setFocus(Qt::MouseFocusReason);
    QGraphicsItem::mousePressEvent(event);
}

void GraphicsLinker::mouseMoveEvent(QGraphicsSceneMouseEvent* event)
{
    if (flags() & ItemIsMovable) {
        // Atoms are gathered in a set first, so one shared by two selected linkers moves once, not
        // twice.
        moveAtomsOfSelectedItems<GraphicsLinker>(scene(), event->pos() - event->lastPos());
        // The outline is no child of the linker and would stay behind. One that was never needed
        // is not created here.
        if (m_highlightItem)
            m_highlightItem->setPath(linkerHighlightPath(this));
    }
    QGraphicsItem::mouseMoveEvent(event);
}

void GraphicsLinker::mouseReleaseEvent(QGraphicsSceneMouseEvent* event)
{
    QGraphicsItem::mouseReleaseEvent(event);
}

QVariant GraphicsLinker::itemChange(GraphicsItemChange change, const QVariant& value)
{
    noteHitItemChange(this, change);
    return QGraphicsItem::itemChange(change, value);
}
