/*
 * Draws linkers between two atoms, either by dragging or by turning a clicked bond into one. A
 * press opens an undo edit and notes either the pressed bond or a start atom. Moves apply to the
 * start atom alone and place the end atom at a snapped point, with a temporary linker showing the
 * result. The release settles both ends on the atoms to keep, swaps the temporary linker for a
 * finished, labelled one and removes a pressed bond. Without permission for new atoms, bond clicks
 * are the one way to create a linker.
 */
#include "sketcher/ChemistrySketcherLinkerTool.h"

#include "canvas/GraphicsAtom.h"
#include "canvas/GraphicsBond.h"
#include "canvas/GraphicsLinker.h"
#include "canvas/GraphicsMolecule.h"

#include <QLineF>
#include <QMouseEvent>
#include <QSet>

namespace {

/// A short drag ends this many bond lengths from the press, a long one twice as far.
constexpr double linkerUnitInBondLengths = 1.6;
// Sixteen directions make a full turn.
constexpr double linkerSnapAngle = 22.5;

// Shared by activate(), for linkers already drawn, and addFinishedLinker(), for new ones, so both
// behave alike while the tool is active.
void makeEditableLinker(GraphicsLinker* linker)
{
    linker->setOption(LinkerHoverHighlights, true);
    linker->setFlag(QGraphicsItem::ItemIsMovable, true);
    linker->setFlag(QGraphicsItem::ItemIsSelectable, true);
}

} // namespace

ChemistrySketcherLinkerTool::ChemistrySketcherLinkerTool(ChemicalDiagramWidget* view,
                                                         bool allowNewAtoms)
    : DrawingDragTool(view), m_allowNewAtoms(allowNewAtoms)
{
}

void ChemistrySketcherLinkerTool::activate()
{
    GraphicsMolecule* scene = view() ? view()->graphicsMolecule() : nullptr;
    if (!scene)
        return;
    for (GraphicsAtom* atom : scene->atoms()) {
        // Atoms are marked on hover just when a linker may start at them.
        atom->setItemFlag(HoverHighlights, m_allowNewAtoms);
        atom->setItemFlag(HoverEditsLabel, false);
        atom->setFlag(QGraphicsItem::ItemIsMovable, false);
        atom->setFlag(QGraphicsItem::ItemIsSelectable, false);
    }
    for (GraphicsBond* bond : scene->bonds()) {
        // Such bonds are not offered for replacement, in line with the test in mousePressEvent();
        // their flags stay as the previous tool left them.
        if (bondTouchesTerminalAnyAtom(bond))
            continue;
        bond->setOption(BondHoverHighlights, true);
        bond->setFlag(QGraphicsItem::ItemIsMovable, false);
        bond->setFlag(QGraphicsItem::ItemIsSelectable, false);
    }
    for (GraphicsLinker* linker : scene->linkers())
        makeEditableLinker(linker);
}

QCursor ChemistrySketcherLinkerTool::cursor()
{
    return bondCursor();
}

void ChemistrySketcherLinkerTool::resetDrag()
{
    DrawingDragTool::resetDrag();
    m_temporaryLinker = nullptr;
    m_pressedBond = nullptr;
}

void ChemistrySketcherLinkerTool::ensureTemporaryItem()
{
    // Created once per drag and attached to both drag atoms, so the two must exist before this is
    // called.
    if (!m_temporaryLinker)
        m_temporaryLinker = view()->graphicsMolecule()->addLinker(m_startAtom, m_endAtom);
}

void ChemistrySketcherLinkerTool::removeTemporaryItem()
{
    view()->graphicsMolecule()->removeLinker(m_temporaryLinker);
    m_temporaryLinker = nullptr;
}

QPointF ChemistrySketcherLinkerTool::snappedLinkerEnd(const QPointF& pressPosition,
                                                      const QPointF& pointer) const
{
    if (!view())
        return pointer;
    if (const GraphicsAtom* other = otherAtomAt(pointer))
        return viewPointOf(other);
    const QTransform toView = view()->viewportTransform();
    // The unit is measured through the viewport transform because press and pointer are viewport
    // points; it grows and shrinks with the zoom.
    const double unit =
        QLineF(toView.map(QPointF(0, 0)),
               toView.map(QPointF(linkerUnitInBondLengths * view()->settings().bondLength(), 0)))
            .length();
    QLineF line(pressPosition, pointer);
    // Adding 0.5 before the cut to int rounds to the nearest step: 50 degrees gives 2.72, so 2
    // steps and 45 degrees; 355 gives 16 steps, or 360, the same direction as 0.
    const double angle = int(line.angle() / linkerSnapAngle + 0.5) * linkerSnapAngle;
    // With a unit of 48 pixels, a drag of 90 gives a linker of 48 and a drag of 100, being over
    // 96, gives one of 96.
    const double length = line.length() > 2 * unit ? 2 * unit : unit;
    line.setAngle(angle);
    line.setLength(length);
    return line.p2();
}

QString ChemistrySketcherLinkerTool::nextLabel(const GraphicsLinker* newLinker) const
{
    QSet<QString> names;
    if (GraphicsMolecule* scene = view() ? view()->graphicsMolecule() : nullptr)
        for (const GraphicsLinker* linker : scene->linkers())
            if (linker != newLinker)
                names.insert(linker->label());
    return uniqueLabel(names, QStringLiteral("L"), 2);
}

void ChemistrySketcherLinkerTool::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !view())
        return;
    ChemicalDiagramWidget* diagram = view();
    resetDrag();
    // The edit is opened before a start atom can be added, so that undo also takes back that atom.
    m_edit.emplace(diagram);
    const QPoint point = event->position().toPoint();
    if (diagram->linkerAt(point))
        return;
    GraphicsAtom* atom = diagram->atomAt(point);
    if (atom) {
        atom->setTextInteractionFlags(Qt::NoTextInteraction);
        if (!m_allowNewAtoms)
            return;
    }
    GraphicsBond* bond = diagram->bondAt(point);
    // An atom wins over a bond under the same point. A bond to a terminal any-atom is not
    // replaced; if new atoms are allowed, the press starts a linker there as on empty space.
    if (bond && !atom && !bondTouchesTerminalAnyAtom(bond)) {
        m_pressedBond = bond;
    } else if (m_allowNewAtoms) {
        m_startAtom = addStartAtom(atom, point);
        if (!m_startAtom)
            return;
    }
    m_pressPosition = event->position();
    m_dragging = true;
}

void ChemistrySketcherLinkerTool::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_dragging || m_pressedBond || !m_allowNewAtoms || !m_startAtom || !view())
        return;
    ChemicalDiagramWidget* diagram = view();
    GraphicsMolecule* scene = diagram->graphicsMolecule();
    if (!scene)
        return;
    const QPoint point = event->position().toPoint();
    // While the pointer is still on the start atom nothing is moved, so a slightly shaky click
    // remains a click without an end atom.
    if (diagram->atomAt(point) == m_startAtom)
        return;
    const QPointF viewEnd = snappedLinkerEnd(m_pressPosition, event->position());
    // The snapped end is a viewport point; it goes to scene coordinates first and then to those of
    // the molecule item, in which atoms are placed.
    const QPointF end = scene->mapFromScene(diagram->viewportTransform().inverted().map(viewEnd));
    moveEndAtom(end, event->position());
}

void ChemistrySketcherLinkerTool::mouseReleaseEvent(QMouseEvent*)
{
    if (!m_dragging)
        return;
    m_dragging = false;
    ChemicalDiagramWidget* diagram = view();
    GraphicsMolecule* scene = diagram ? diagram->graphicsMolecule() : nullptr;
    // Both are null after a press on empty space when new atoms are not allowed.
    if (!scene || (!m_startAtom && !m_pressedBond)) {
        resetDrag();
        return;
    }
    GraphicsAtom* firstEnd =
        m_pressedBond ? m_pressedBond->beginAtom() : existingAtomUnder(m_startAtom);
    // No end atom means the pointer never made a drag. A plain click ends here, while a click on a
    // bond goes on to be replaced.
    if (!m_endAtom) {
        settleClickedStartAtom(firstEnd);
        if (!m_pressedBond) {
            diagram->structureEdited();
            resetDrag();
            return;
        }
    }
    if (m_edit)
        m_edit->commit();
    // Past the branch above, a missing end atom implies a pressed bond, so the bond is never null
    // where its end atom is read.
    GraphicsAtom* secondEnd =
        (m_pressedBond || !m_endAtom) ? m_pressedBond->endAtom() : existingAtomUnder(m_endAtom);
    // The temporary linker hangs on the drag atoms and has to go before these are resolved to the
    // atoms that stay.
    removeTemporaryItem();
    GraphicsAtom* first = keptAtom(m_startAtom, firstEnd);
    GraphicsAtom* second = keptAtom(m_endAtom, secondEnd);
    // A drag that ends on its own start atom yields the same atom twice and draws no linker.
    if (first && second && first != second) {
        addFinishedLinker(first, second);
        if (m_pressedBond)
            scene->removeBond(m_pressedBond);
        diagram->structureEdited();
    }
    resetDrag();
    diagram->viewport()->update();
}

void ChemistrySketcherLinkerTool::addFinishedLinker(GraphicsAtom* first, GraphicsAtom* second)
{
    GraphicsLinker* linker = view()->graphicsMolecule()->addLinker(first, second);
    if (!linker)
        return;
    makeEditableLinker(linker);
    linker->setLabel(nextLabel(linker));
    settleEnds(first, second);
}
