/*
 * Selects items by click or lasso, drags and rotates the selection, and merges atoms dropped on
 * others. A press on an enabled item leads from PressedOnItem to Moving at the first move, and a
 * left press elsewhere leads to DrawingLasso; release or Escape returns to Idle. The view itself
 * moves the selected items, while this tool keeps hydrogens with their atoms, marks drop targets
 * and decides about the undo step. Positions and selection saved at the press serve the hydrogens,
 * the test for a real move and the cancelling.
 */
#include "sketcher/ChemistrySketcherSelectTool.h"

#include "canvas/CanvasGeometry.h"
#include "canvas/GraphicsAtom.h"
#include "canvas/GraphicsBond.h"
#include "canvas/GraphicsLinker.h"
#include "canvas/GraphicsMolecule.h"
#include "canvas/ItemHelpers.h"
#include "sketcher/ChemistrySketcherDrawTool.h"
#include "sketcher/ToolGestures.h"

#include <QGraphicsPathItem>
#include <QGraphicsScene>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPen>
#include <QWheelEvent>

#include <algorithm>

namespace {

// An atom moves if it is selected, if one of its bonds is, since a moving bond takes both ends
// along, or if it is a hidden hydrogen next to a selected atom.
bool isMovedWithSelection(const GraphicsAtom* atom)
{
    if (atom->isSelected())
        return true;
    for (const GraphicsBond* bond : atom->bonds())
        if (bond->isSelected())
            return true;
    if (isHydrogenAtomItem(atom) && !atom->isVisible())
        for (const GraphicsAtom* neighbour : atom->neighbours())
            if (neighbour->isSelected())
                return true;
    return false;
}

/// A hydrogen with one bond, which the view's drag moves only when it or its bond is selected.
bool followsItsAtom(const GraphicsAtom* atom, const QList<GraphicsAtom*>& moved)
{
    // The bond count is tested before front() is used, which needs a list that is not empty. A
    // selected hydrogen or bond is left to the view's drag; shifting it here too would interfere.
    if (!isPlainHydrogenAtomItem(atom) || atom->bonds().size() != 1 || atom->isSelected() ||
        atom->bonds().front()->isSelected())
        return false;
    return moved.contains(atom->bonds().front()->otherAtom(atom));
}

GraphicsMolecule* sceneMolecule(const ChemicalDiagramWidget* view)
{
    return view ? view->graphicsMolecule() : nullptr;
}

} // namespace

ChemistrySketcherSelectTool::ChemistrySketcherSelectTool(ChemicalDiagramWidget* view)
    : SketcherToolBase(view)
{
}

ChemistrySketcherSelectTool::~ChemistrySketcherSelectTool()
{
    deleteLasso();
}

void ChemistrySketcherSelectTool::activate()
{
    GraphicsMolecule* scene = sceneMolecule(view());
    if (!scene)
        return;
    // The view's own drag acts on movable, selectable items, and the lasso skips what is not
    // selectable.
    const auto makeMovable = [](QGraphicsItem* item) {
        item->setFlag(QGraphicsItem::ItemIsMovable, true);
        item->setFlag(QGraphicsItem::ItemIsSelectable, true);
    };
    for (GraphicsAtom* atom : scene->atoms()) {
        atom->setItemFlag(HoverEditsLabel | HoverHighlights | KeysEditLabel | Deletable, true);
        makeMovable(atom);
    }
    for (GraphicsBond* bond : scene->bonds()) {
        bond->setOption(BondHoverHighlights | BondEditable, true);
        makeMovable(bond);
    }
    for (GraphicsLinker* linker : scene->linkers()) {
        linker->setOption(0x1 | 0x2, true);
        makeMovable(linker);
    }
}

QCursor ChemistrySketcherSelectTool::cursor()
{
    return QCursor(Qt::ArrowCursor);
}

// The item is created at the first lasso move, so a plain click on empty space adds nothing to the
// scene. Once added, it belongs to the scene.
QGraphicsPathItem* ChemistrySketcherSelectTool::lassoItem()
{
    if (!m_lasso && view() && view()->scene()) {
        m_lasso = new QGraphicsPathItem;
        m_lasso->setPen(QPen(Qt::red, 1, Qt::DotLine));
        m_lasso->setBrush(Qt::NoBrush);
        view()->scene()->addItem(m_lasso);
    }
    return m_lasso;
}

void ChemistrySketcherSelectTool::deleteLasso()
{
    // The scene deletes its items first when the view goes.
    if (m_lasso && view() && view()->scene() && m_lasso->scene() == view()->scene())
        delete m_lasso;
    // Clearing the pointer makes lassoItem() start the next lasso with a fresh, empty path.
    m_lasso = nullptr;
}

QList<GraphicsAtom*> ChemistrySketcherSelectTool::atomsToMove() const
{
    QList<GraphicsAtom*> moving;
    if (const GraphicsMolecule* scene = sceneMolecule(view()))
        for (GraphicsAtom* atom : scene->atoms())
            if (isMovedWithSelection(atom))
                moving.append(atom);
    return moving;
}

void ChemistrySketcherSelectTool::updateWheelZoom()
{
    ChemicalDiagramWidget* diagram = view();
    const GraphicsMolecule* scene = sceneMolecule(diagram);
    if (!diagram)
        return;
    // With atoms selected the wheel rotates them, so zooming is switched off; without a selection
    // the setting found when the tool was installed comes back.
    const bool selected = scene && !scene->selectedAtoms(true).isEmpty();
    diagram->setOption(WheelZoom, selected ? false : wheelZoomAtInstallation());
}

void ChemistrySketcherSelectTool::mousePressEvent(QMouseEvent* event)
{
    ChemicalDiagramWidget* diagram = view();
    if (!diagram)
        return;
    // Each press starts from a clean state, including the cancelled mark that made the release
    // after an Escape do nothing.
    m_movedAtoms.clear();
    m_followingHydrogens.clear();
    m_move.reset();
    m_turnedWhileHeld = false;
    deleteLasso();
    m_cancelled = false;
    // The selection is saved before this press is allowed to change it, so that cancelGesture()
    // can bring it back.
    m_selectionAtPress = diagram->scene()->selectedItems();
    m_positionsAtPress.clear();
    if (const GraphicsMolecule* scene = diagram->graphicsMolecule())
        for (QGraphicsItem* child : scene->childItems())
            m_positionsAtPress.insert(child, child->pos());
    const QPoint point = event->position().toPoint();
    GraphicsAtom* atom = diagram->atomAt(point);
    if (atom && atom->isEnabled()) {
        // An atom in text editing would take the drag as a text selection. The release turns
        // editing on again where the atom allows it.
        atom->setTextInteractionFlags(Qt::NoTextInteraction);
        atom->setFocus();
    }
    GraphicsBond* bond = diagram->bondAt(point);
    GraphicsLinker* linker = diagram->linkerAt(point);
    // A disabled item counts as empty space, so a left press on it starts a lasso.
    if ((atom && atom->isEnabled()) || (bond && bond->isEnabled()) ||
        (linker && linker->isEnabled())) {
        // The view moves the items before the tool sees the first move: keep the state now.
        m_move.emplace(diagram);
        m_state = PressedOnItem;
    } else if (event->button() == Qt::LeftButton)
        m_state = DrawingLasso;
    // With Ctrl held the press adds to the selection and does not replace it.
    diagram->setOption(ReplaceSelectionOnPress, !(event->modifiers() & Qt::ControlModifier));
}

void ChemistrySketcherSelectTool::mouseMoveEvent(QMouseEvent* event)
{
    ChemicalDiagramWidget* diagram = view();
    GraphicsMolecule* scene = sceneMolecule(diagram);
    if (!scene)
        return;
    switch (m_state) {
    case PressedOnItem:
        // The list is drawn up at the first move, when the selection made by the press is in
        // force, and then stays fixed for the whole drag.
        m_movedAtoms = atomsToMove();
        for (GraphicsAtom* atom : scene->atoms())
            if (followsItsAtom(atom, m_movedAtoms))
                m_followingHydrogens.append(atom);
        m_state = Moving;
        moveFollowingHydrogens();
        break;
    case Moving: {
        moveFollowingHydrogens();
        QList<GraphicsAtom*> candidates = collidingAtomsOf(m_movedAtoms, scene, 1);
        // Hydrogens that travel along overlap their own atoms easily and must not be offered as
        // targets.
        candidates.removeIf(
            [this](GraphicsAtom* candidate) { return m_followingHydrogens.contains(candidate); });
        // A hydrogen that only moved hydrogens it cannot join overlap is no candidate.
        candidates.removeIf([&](GraphicsAtom* candidate) {
            if (!isHydrogenAtomItem(candidate))
                return false;
            return std::none_of(
                m_movedAtoms.cbegin(), m_movedAtoms.cend(), [&](GraphicsAtom* atom) {
                    return candidate->collidesWithItem(atom, Qt::IntersectsItemShape) &&
                           (!isHydrogenAtomItem(atom) || dropTargetOf(scene, atom, m_movedAtoms));
                });
        });
        // The mark is set or cleared on all atoms that stay put, so a target loses it as soon as
        // the drag leaves it.
        for (GraphicsAtom* atom : scene->atoms())
            if (!m_movedAtoms.contains(atom) && !m_followingHydrogens.contains(atom))
                atom->setHighlighted(candidates.contains(atom), 1);
        break;
    }
    case DrawingLasso: {
        QGraphicsPathItem* lasso = lassoItem();
        if (!lasso)
            break;
        const QPointF point = diagram->mapToScene(event->position().toPoint());
        QPainterPath path = lasso->path();
        // A painter path without a start begins at the origin, so without this moveTo the lasso
        // would get a line from (0, 0).
        if (path.elementCount() == 0)
            path.moveTo(point);
        path.lineTo(point);
        lasso->setPath(path);
        lasso->show();
        break;
    }
    case Idle:
        break;
    }
}

QList<GraphicsAtom*> ChemistrySketcherSelectTool::movingAtoms() const
{
    return m_movedAtoms + m_followingHydrogens;
}

void ChemistrySketcherSelectTool::moveFollowingHydrogens()
{
    // The place is worked out from the press positions and not from the last move, so nothing adds
    // up over many moves. A hydrogen pressed at (10, 0) on an atom at (0, 0) goes to (15, 3) when
    // the atom reaches (5, 3).
    for (GraphicsAtom* hydrogen : m_followingHydrogens) {
        const GraphicsAtom* bearer = hydrogen->bonds().front()->otherAtom(hydrogen);
        const auto hydrogenAt = m_positionsAtPress.constFind(hydrogen);
        const auto bearerAt = m_positionsAtPress.constFind(const_cast<GraphicsAtom*>(bearer));
        // An atom that was not there at the press has no saved position, and the hydrogen then
        // stays where it is.
        if (hydrogenAt != m_positionsAtPress.cend() && bearerAt != m_positionsAtPress.cend())
            hydrogen->setPos(hydrogenAt.value() + bearer->pos() - bearerAt.value());
    }
}

void ChemistrySketcherSelectTool::selectInsideLasso(bool keepSelection)
{
    ChemicalDiagramWidget* diagram = view();
    GraphicsMolecule* scene = sceneMolecule(diagram);
    if (!scene || !m_lasso)
        return;
    if (!keepSelection)
        diagram->scene()->clearSelection();
    // The path was built from scene points on an item that is never moved, so it can be compared
    // directly with scene rectangles. An item counts as inside when the centre of its bounding
    // rectangle is.
    const QPainterPath path = m_lasso->path();
    QList<GraphicsAtom*> atoms;
    QList<GraphicsBond*> bonds;
    QList<GraphicsLinker*> linkers;
    for (QGraphicsItem* child : scene->childItems()) {
        if (!(child->flags() & QGraphicsItem::ItemIsSelectable) ||
            !path.contains(child->sceneBoundingRect().center()))
            continue;
        if (auto* atom = qgraphicsitem_cast<GraphicsAtom*>(child))
            atoms.append(atom);
        else if (auto* bond = qgraphicsitem_cast<GraphicsBond*>(child))
            bonds.append(bond);
        else if (auto* linker = qgraphicsitem_cast<GraphicsLinker*>(child))
            linkers.append(linker);
    }
    // Items are collected first and atoms selected before bonds, because a bond is taken only if
    // both its ends are selected by then. With Ctrl, an end selected earlier counts too.
    for (GraphicsAtom* atom : atoms)
        atom->setSelected(true);
    for (GraphicsBond* bond : bonds)
        if (bond->beginAtom() && bond->beginAtom()->isSelected() && bond->endAtom() &&
            bond->endAtom()->isSelected())
            bond->setSelected(true);
    for (GraphicsLinker* linker : linkers)
        linker->setSelected(true);
}

void ChemistrySketcherSelectTool::mouseReleaseEvent(QMouseEvent* event)
{
    ChemicalDiagramWidget* diagram = view();
    GraphicsMolecule* scene = sceneMolecule(diagram);
    // After Escape the gesture is already undone, and the release that still follows must not
    // merge or commit anything.
    if (!scene || m_cancelled)
        return;
    const QPoint point = event->position().toPoint();
    if (GraphicsAtom* atom = diagram->atomAt(point); atom && (atom->itemFlags() & KeysEditLabel)) {
        atom->setTextInteractionFlags(Qt::TextEditorInteraction);
        atom->setFocus();
    }
    // The lasso is used when no atoms were dragged, and its outline goes away once the selection
    // is made.
    if (m_movedAtoms.isEmpty() && m_lasso) {
        selectInsideLasso(event->modifiers() & Qt::ControlModifier);
        deleteLasso();
    }
    // Copies are kept because the loop below works through these atoms while it merges them, and
    // the members are cleared at the end.
    const QList<GraphicsAtom*> moved = m_movedAtoms;
    const QList<GraphicsAtom*> moving = movingAtoms();
    const auto dropTarget = [scene, &moving](const GraphicsAtom* atom) {
        return dropTargetOf(scene, atom, moving);
    };
    // A drag that brings the atoms back where they were changes nothing and takes no step.
    const bool displaced = std::any_of(moved.cbegin(), moved.cend(), [this](GraphicsAtom* atom) {
        const auto found = m_positionsAtPress.constFind(atom);
        return found == m_positionsAtPress.cend() || found.value() != atom->pos();
    });
    // A drop on another atom changes the structure even if the atom has not left its place, so it
    // needs a step too.
    const bool merging = std::any_of(moved.cbegin(), moved.cend(), dropTarget);
    // The edit holds the state from the press, so it can be committed before the merges and still
    // covers them. If none of the conditions holds, the edit is dropped below without a step.
    if ((displaced || merging || m_turnedWhileHeld) && m_move)
        m_move->commit();
    for (GraphicsAtom* atom : moved) {
        if (GraphicsAtom* target = dropTarget(atom)) {
            // The mark is taken off before the merge, while both atoms are still there as the drag
            // left them.
            target->setHighlighted(false, 1);
            mergeDroppedAtom(this, atom, target, scene);
        }
    }
    // With no atoms moved there is no structural edit to report; after a drag the glow alone is
    // brought up to date.
    if (!moved.isEmpty())
        diagram->structureEdited();
    else if (m_state == Moving && diagram->glowEnabled())
        scene->updateGlow();
    m_state = Idle;
    m_movedAtoms.clear();
    m_followingHydrogens.clear();
    m_move.reset();
}

void ChemistrySketcherSelectTool::mouseDoubleClickEvent(QMouseEvent* event)
{
    ChemicalDiagramWidget* diagram = view();
    GraphicsBond* bond = bondWithoutAtomAt(diagram, event->position().toPoint());
    // The step is recorded after these checks, so a double click that cannot change a bond leaves
    // no empty undo step.
    if (!bond || !(bond->options() & BondEditable) || !bond->bond())
        return;
    diagram->recordStep();
    // A bond that already has a wedge gets its wedge changed, a plain one its order, whatever mode
    // the drawing tool is in.
    cycleBondType(bond, bond->bond()->wedge() != 0);
    diagram->structureEdited();
}

void ChemistrySketcherSelectTool::wheelEvent(QWheelEvent* event)
{
    updateWheelZoom();
    ChemicalDiagramWidget* diagram = view();
    const GraphicsMolecule* scene = sceneMolecule(diagram);
    // Without selected atoms the wheel is left to the zoom that updateWheelZoom() has just
    // restored.
    if (!scene || scene->selectedAtoms(false).isEmpty())
        return;
    // Each notch is a step of its own; a turn while an item is held joins that gesture's step.
    if (m_move)
        m_turnedWhileHeld = true;
    else
        diagram->recordStep();
    // One wheel event turns the selection by 6 degrees whatever its size, so fifteen in one
    // direction make 90 degrees.
    rotateSelection(diagram, event->angleDelta().y() > 0 ? 6.0 : -6.0);
}

void ChemistrySketcherSelectTool::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape)
        cancelGesture();
}

void ChemistrySketcherSelectTool::cancelGesture()
{
    // Escape outside a gesture leaves selection and drawing alone.
    if (m_state == Idle)
        return;
    ChemicalDiagramWidget* diagram = view();
    if (GraphicsMolecule* scene = sceneMolecule(diagram)) {
        // The view's own drag moves the grabbed items on every further move.
        endSceneDrag(diagram->scene());
        const QList<QGraphicsItem*> children = scene->childItems();
        for (auto it = m_positionsAtPress.cbegin(); it != m_positionsAtPress.cend(); ++it)
            if (children.contains(it.key()) && it.key()->pos() != it.value())
                it.key()->setPos(it.value());
        // Drop targets lose their mark, moved atoms the hover ring left where they were.
        for (GraphicsAtom* atom : scene->atoms())
            atom->setHighlighted(false, m_movedAtoms.contains(atom) ? 0 : 1);
        // The selection goes back to that of the press, again with a check that the saved items
        // still exist in the scene.
        diagram->scene()->clearSelection();
        const QList<QGraphicsItem*> present = diagram->scene()->items();
        for (QGraphicsItem* item : m_selectionAtPress)
            if (present.contains(item))
                item->setSelected(true);
        diagram->viewport()->update();
    }
    deleteLasso();
    // Dropping the edit without a commit leaves no undo step for a gesture that was taken back.
    m_move.reset();
    m_state = Idle;
    m_movedAtoms.clear();
    m_followingHydrogens.clear();
    // The mouse button is still down, so this mark makes the coming release do nothing; the next
    // press clears it.
    m_cancelled = true;
}

void ChemistrySketcherSelectTool::keyReleaseEvent(QKeyEvent*)
{
    // Keys can change the selection, so the wheel's role is checked again after each one.
    updateWheelZoom();
}

void rotateSelection(ChemicalDiagramWidget* view, double degrees)
{
    GraphicsMolecule* scene = sceneMolecule(view);
    if (!scene)
        return;
    const QList<GraphicsAtom*> atoms = scene->selectedAtoms(false);
    if (atoms.isEmpty())
        return;
    rotateGraphicsAtoms(atoms, degrees);
    // When the whole drawing was turned, its new orientation becomes the alignment reference.
    // Turning a part leaves the reference as it was.
    if (atoms.size() == scene->atoms().size())
        if (const auto molecule = scene->molecule())
            view->setAlignmentReference(corvane::MoleculeText::fromMolecule(*molecule));
    // The glow depends on where the atoms are and is refreshed after they have turned.
    scene->updateGlow();
}
