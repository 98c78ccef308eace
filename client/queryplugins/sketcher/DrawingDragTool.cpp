/*
 * Supplies the steps from which a drawing tool builds a press, drag and release gesture between
 * two atoms. addStartAtom makes the first atom, moveEndAtom creates and then moves the second, and
 * existingAtomUnder with keptAtom swaps either for an atom already in the drawing. The steps share
 * m_startAtom and m_endAtom, which the hit tests leave out so that the drag never finds its own
 * atoms. Derived tools provide the temporary item through virtual methods, and cancelGesture takes
 * everything back while m_dragging is set.
 */
#include "sketcher/DrawingDragTool.h"
#include "sketcher/ToolGestures.h"

#include "canvas/GraphicsAtom.h"
#include "canvas/GraphicsMolecule.h"
#include "chemistry/Atom.h"

#include <QCoreApplication>
#include <QGraphicsScene>
#include <QKeyEvent>
#include <QMouseEvent>

void DrawingDragTool::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape)
        cancelGesture();
}

void DrawingDragTool::cancelGesture()
{
    if (!m_dragging)
        return;
    m_dragging = false;
    m_edit.reset();
    ChemicalDiagramWidget* diagram = view();
    if (GraphicsMolecule* scene = diagram ? diagram->graphicsMolecule() : nullptr) {
        // The temporary item goes first because it joins the two atoms removed next.
        removeTemporaryItem();
        scene->removeAtom(m_endAtom);
        scene->removeAtom(m_startAtom);
        // The item under the press grabbed the mouse; the rest of the drag goes nowhere.
        endSceneDrag(diagram->scene());
        diagram->viewport()->update();
    }
    // Runs even when there is no view or molecule, so no pointer to an atom of the cancelled drag
    // remains.
    resetDrag();
}

void DrawingDragTool::resetDrag()
{
    m_startAtom = nullptr;
    m_endAtom = nullptr;
}

GraphicsAtom* DrawingDragTool::otherAtomAt(const QPointF& viewPoint) const
{
    const ChemicalDiagramWidget* diagram = view();
    if (!diagram)
        return nullptr;
    for (GraphicsAtom* atom : diagram->atomsAt(viewPoint.toPoint()))
        if (atom != m_startAtom && atom != m_endAtom && atom->isEnabled())
            return atom;
    return nullptr;
}

QPointF DrawingDragTool::viewPointOf(const GraphicsAtom* atom) const
{
    // Goes from item to scene to viewport coordinates, the system otherAtomAt expects; centre() is
    // in the molecule's coordinates and would not fit there.
    return view()->viewportTransform().map(atom->mapToScene(atom->boundingRect().center()));
}

GraphicsAtom* DrawingDragTool::existingAtomUnder(const GraphicsAtom* toolAtom) const
{
    if (!toolAtom)
        return nullptr;
    if (GraphicsAtom* under = otherAtomAt(viewPointOf(toolAtom)))
        return under;
    // Just off an existing atom, the tool atom still lands on it.
    return atomNearPoint(view()->graphicsMolecule(), toolAtom->centre(), {m_startAtom, m_endAtom});
}

GraphicsAtom* DrawingDragTool::addStartAtom(GraphicsAtom* under, const QPoint& viewportPoint)
{
    ChemicalDiagramWidget* diagram = view();
    GraphicsMolecule* scene = diagram ? diagram->graphicsMolecule() : nullptr;
    if (!scene)
        return nullptr;
    // The press point passes through the scene into the molecule's coordinates, in which atoms are
    // placed.
    QPointF position = scene->mapFromScene(diagram->mapToScene(viewportPoint));
    int element = 6;
    int charge = 0;
    const bool onAtom = under && under->isEnabled() && under->atom();
    // Pressing on a nitrogen with charge +1 gives element 7, charge 1 and that atom's exact
    // centre; elsewhere the defaults, carbon without charge, stay.
    if (onAtom) {
        position = under->centre();
        element = under->atom()->elementType();
        charge = under->atom()->formalCharge();
    }
    GraphicsAtom* start = addAtomAt(element, position);
    if (!start)
        return nullptr;
    start->setCharge(charge);
    start->setTextInteractionFlags(Qt::NoTextInteraction);
    start->setItemFlag(HoverEditsLabel, false);
    start->setLabelOption(onAtom ? 0 : 1);
    return start;
}

void DrawingDragTool::moveEndAtom(const QPointF& point, const QPointF& pointer)
{
    if (m_endAtom)
        m_endAtom->setCentre(point);
    else
        m_endAtom = addAtomAt(6, point);
    if (!m_endAtom)
        return;
    m_endAtom->setHighlighted(true, 0);
    // Called only once the end atom exists, as the temporary item needs both ends. Repeated moves
    // rely on it adding nothing when the item is there.
    ensureTemporaryItem();
    m_endAtom->setLabelOption(otherAtomAt(pointer) ? 0 : 1);
}

void DrawingDragTool::settleClickedStartAtom(GraphicsAtom* existing)
{
    if (!m_startAtom)
        return;
    // The press only made a copy of the existing atom, so the copy is dropped and nothing is
    // committed.
    if (existing) {
        view()->graphicsMolecule()->removeAtom(m_startAtom);
        return;
    }
    // The lone atom is a step of its own, apart from the gesture before it.
    if (m_edit)
        m_edit->commit();
    m_startAtom->setItemFlag(KeysEditLabel | HoverEditsLabel, true);
    m_startAtom->setHighlighted(true);
    m_startAtom->setEditing(true);
}

GraphicsAtom* DrawingDragTool::keptAtom(GraphicsAtom* toolAtom, GraphicsAtom* existing)
{
    if (!existing)
        return toolAtom;
    // The tool atom is gone after this, so callers must go on with the returned atom.
    if (toolAtom)
        view()->graphicsMolecule()->removeAtom(toolAtom);
    return existing;
}

void DrawingDragTool::replayPointer(const QMouseEvent* release)
{
    ChemicalDiagramWidget* diagram = view();
    if (!diagram || !release)
        return;
    // With no buttons set the move counts as hovering rather than dragging. sendEvent delivers it
    // before returning, so an event on the stack is enough.
    QMouseEvent move(QEvent::MouseMove, release->position(), release->globalPosition(),
                     Qt::NoButton, Qt::NoButton, release->modifiers());
    QCoreApplication::sendEvent(diagram->viewport(), &move);
}

void DrawingDragTool::settleEnds(GraphicsAtom* first, GraphicsAtom* second)
{
    for (GraphicsAtom* atom : {first, second})
        if (atom) {
            atom->setHighlighted(false);
            atom->setLabelOption(2);
        }
    // Only the start atom had hover editing turned off, in addStartAtom, so only the first end
    // needs it back.
    if (first)
        first->setItemFlag(HoverEditsLabel, true);
}
