/*
 * Lets the user pair two atoms by dragging a dotted line from one to the other. The press stores
 * the start atom and one reaction built from the scene; moves and the release test pairs against
 * that same reaction, and the release hands an allowed pair to the controller, which does the
 * mapping. Every gesture ends in cancelMapping, which clears the highlights, the line and the atom
 * pointers, so no item pointer outlives its drag.
 */
#include "sketcher/ChemistrySketcherAtomMapTool.h"

#include "canvas/GraphicsAtom.h"
#include "canvas/GraphicsBond.h"
#include "canvas/GraphicsLinker.h"
#include "canvas/GraphicsMolecule.h"
#include "molfiles/GenericReaction.h"
#include "sketcher/ChemicalDiagramGenericReactionController.h"

#include <QGraphicsLineItem>
#include <QGraphicsScene>
#include <QIcon>
#include <QKeyEvent>
#include <QMouseEvent>

namespace {

// False without a reaction or when either item has no query atom. Both items must be non-null, as
// they are dereferenced unchecked.
bool mappable(const GenericReaction* reaction, const GraphicsAtom* first,
              const GraphicsAtom* second)
{
    return reaction && first->queryAtom() && second->queryAtom() &&
           reaction->canMapAtoms(first->queryAtom().get(), second->queryAtom().get());
}

} // namespace

// The diagram is read from the controller once, here; with a null controller the tool has no view
// and its handlers do nothing.
ChemistrySketcherAtomMapTool::ChemistrySketcherAtomMapTool(
    ChemicalDiagramGenericReactionController* controller)
    : SketcherToolBase(controller ? controller->diagram() : nullptr), m_controller(controller),
      m_linePen(QBrush(Qt::blue), 3, Qt::DotLine)
{
}

ChemistrySketcherAtomMapTool::~ChemistrySketcherAtomMapTool()
{
    delete m_line;
}

void prepareItemsForReactionTool(GraphicsMolecule* molecule, bool atomHoverRing, bool atomsMovable)
{
    if (!molecule)
        return;
    for (GraphicsAtom* atom : molecule->atoms()) {
        atom->setItemFlag(KeysEditLabel | HoverEditsLabel, false);
        atom->setItemFlag(HoverHighlights, atomHoverRing);
        atom->setFlag(QGraphicsItem::ItemIsSelectable, false);
        // The flag is only ever cleared: with atomsMovable it keeps the value it had, so an atom
        // that was fixed before stays fixed.
        if (!atomsMovable)
            atom->setFlag(QGraphicsItem::ItemIsMovable, false);
        atom->setTextInteractionFlags(Qt::NoTextInteraction);
    }
    for (GraphicsBond* bond : molecule->bonds()) {
        bond->setOption(BondHoverHighlights, false);
        bond->setFlag(QGraphicsItem::ItemIsSelectable, false);
    }
    for (GraphicsLinker* linker : molecule->linkers()) {
        linker->setFlag(QGraphicsItem::ItemIsSelectable, false);
        linker->setOption(LinkerHoverHighlights, false);
    }
}

void ChemistrySketcherAtomMapTool::activate()
{
    prepareItemsForReactionTool(view() ? view()->graphicsMolecule() : nullptr, true, false);
}

QCursor ChemistrySketcherAtomMapTool::cursor()
{
    const QPixmap pixmap = QIcon(QStringLiteral(":resources/mappingcursor.svg"))
                               .pixmap(QSize(21, 21), QIcon::Normal, QIcon::Off);
    return QCursor(pixmap, 0, 0);
}

void ChemistrySketcherAtomMapTool::mousePressEvent(QMouseEvent* event)
{
    // Runs before the button test, so a press of any button ends a drag still in progress.
    cancelMapping();
    if (!view() || event->button() != Qt::LeftButton)
        return;
    GraphicsAtom* atom = view()->atomAt(event->position().toPoint());
    if (!atom)
        return;
    m_dragging = true;
    m_startAtom = atom;
    // Built once per drag, since the controller assembles a new reaction from the scene at each
    // call and moves arrive often.
    m_reaction = m_controller ? m_controller->reaction() : nullptr;
}

void ChemistrySketcherAtomMapTool::mouseMoveEvent(QMouseEvent* event)
{
    GraphicsMolecule* molecule = view() ? view()->graphicsMolecule() : nullptr;
    if (!m_dragging || !molecule || !m_startAtom)
        return;
    const QPointF start = molecule->mapToScene(m_startAtom->centre());
    QPointF end;
    const QPoint point = event->position().toPoint();
    if (GraphicsAtom* atom = view()->atomAt(point)) {
        // Nothing changes while the pointer stays on the same atom, so the pair is tested once on
        // entering it, not at each move.
        if (atom == m_startAtom || atom == m_targetAtom)
            return;
        if (m_targetAtom)
            m_targetAtom->setHighlighted(false);
        m_targetAtom = atom;
        // The refused atom is still remembered as target. It gets no highlight, and the line keeps
        // its last end or, if none was drawn yet, stays absent.
        if (!mappable(m_reaction.get(), m_startAtom, m_targetAtom))
            return;
        m_targetAtom->setHighlighted(true, 0);
        end = molecule->mapToScene(m_targetAtom->centre());
    } else {
        if (m_targetAtom)
            m_targetAtom->setHighlighted(false);
        m_targetAtom = nullptr;
        end = view()->mapToScene(point);
    }
    // One line item serves the whole drag: the first move with a valid end creates it, later ones
    // only change its ends.
    if (m_line) {
        m_line->setLine(QLineF(start, end));
    } else if (view()->scene()) {
        m_line = new QGraphicsLineItem(QLineF(start, end));
        m_line->setPen(m_linePen);
        view()->scene()->addItem(m_line);
    }
}

void ChemistrySketcherAtomMapTool::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && m_dragging)
        cancelMapping();
}

void ChemistrySketcherAtomMapTool::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_dragging || !view() || !view()->graphicsMolecule() || !m_startAtom)
        return;
    GraphicsAtom* atom = view()->atomAt(event->position().toPoint());
    // The target is taken from the release point and tested again, so a fast drag maps even if no
    // move event reached the atom. Releasing on the start atom or on empty space maps nothing.
    if (atom && atom != m_startAtom) {
        m_targetAtom = atom;
        if (m_controller && mappable(m_reaction.get(), m_startAtom, m_targetAtom))
            m_controller->mapAtoms(m_startAtom, m_targetAtom);
    }
    // Comes after mapAtoms, because it sets both atom pointers to null.
    cancelMapping();
}

void ChemistrySketcherAtomMapTool::cancelMapping()
{
    m_dragging = false;
    if (m_startAtom)
        m_startAtom->setHighlighted(false);
    if (m_targetAtom)
        m_targetAtom->setHighlighted(false);
    m_startAtom = nullptr;
    m_targetAtom = nullptr;
    // Deleting a graphics item also takes it out of its scene; the pointer must then be nulled, or
    // the next move would write to a dead item and the destructor would delete it twice.
    delete m_line;
    m_line = nullptr;
}
