/*
 * Answers which drawn atom a point, a drawn bond or a dropped atom refers to, joins a dropped atom
 * to its target, and ends a running drag. The point and segment look-ups first narrow the scene to
 * atoms filed near a rectangle, then leave the exact distance test to their variants over a given
 * list, which other code can call with its own candidates. dropTargetOf and mergeDroppedAtom share
 * one rule about which atom survives a join, so the two must change together.
 */
#include "sketcher/ToolGestures.h"

#include "canvas/GraphicsAtom.h"
#include "canvas/GraphicsMolecule.h"
#include "canvas/ItemHelpers.h"
#include "canvas/ItemHitGrid.h"
#include "sketcher/SketcherToolBase.h"

#include <QCoreApplication>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QLineF>

#include <algorithm>

GraphicsAtom* atomNearPoint(const GraphicsMolecule* scene, const QPointF& point,
                            const QList<const GraphicsAtom*>& leftOut)
{
    if (!scene)
        return nullptr;
    const double reach = atomMergeFraction * scene->settings().bondLength();
    // The rectangle only preselects, since its corners lie farther away than the reach. With a
    // reach of 15, an atom off by (14, 14) is inside it but about 19.8 away, and the distance test
    // below drops it.
    const QList<GraphicsAtom*> atoms =
        atomsFiledNear(*scene, QRectF(point, point).adjusted(-reach, -reach, reach, reach));
    return atomNearPointAmong(atoms, point, reach, leftOut);
}

GraphicsAtom* atomNearPointAmong(std::span<GraphicsAtom* const> atoms, const QPointF& point,
                                 double reach, const QList<const GraphicsAtom*>& leftOut)
{
    // Starting at the reach makes one comparison serve as both limit and best so far. It is
    // strict: an atom exactly at the reach is not found, and of equally near atoms the first in
    // the list wins.
    double nearest = reach;
    GraphicsAtom* found = nullptr;
    for (GraphicsAtom* atom : atoms) {
        if (leftOut.contains(atom) || !atom->isEnabled() || !atom->isVisible())
            continue;
        const double distance = QLineF(atom->centre(), point).length();
        if (distance < nearest) {
            nearest = distance;
            found = atom;
        }
    }
    return found;
}

GraphicsAtom* atomOnSegment(const GraphicsMolecule* scene, const QPointF& from, const QPointF& to,
                            const QList<const GraphicsAtom*>& leftOut)
{
    if (!scene)
        return nullptr;
    const double reach = atomMergeFraction * scene->settings().bondLength();
    // Only an atom whose centre lies within reach of the segment's bounds can be on it.
    const QRectF near = QRectF(from, to).normalized().adjusted(-reach, -reach, reach, reach);
    return atomOnSegmentAmong(atomsFiledNear(*scene, near), from, to, reach, leftOut);
}

GraphicsAtom* atomOnSegmentAmong(std::span<GraphicsAtom* const> atoms, const QPointF& from,
                                 const QPointF& to, double reach,
                                 const QList<const GraphicsAtom*>& leftOut)
{
    const QLineF segment(from, to);
    const double length = segment.length();
    // A segment without length has no direction, and the division below would be by zero.
    if (length <= 0)
        return nullptr;
    const QPointF along = (to - from) / length;
    GraphicsAtom* found = nullptr;
    double nearest = 0;
    for (GraphicsAtom* atom : atoms) {
        if (leftOut.contains(atom) || !atom->isEnabled() || !atom->isVisible() ||
            isHydrogenAtomItem(atom))
            continue;
        // Atoms at the ends are the ends' own: the bond starts or lands on them.
        if (QLineF(from, atom->centre()).length() < reach ||
            QLineF(to, atom->centre()).length() < reach)
            continue;
        const QPointF offset = atom->centre() - from;
        // With a unit direction the dot product is the distance along the segment. From (0, 0) to
        // (100, 0) with a reach of 15, an atom at (40, 9) gives t = 40 and lies 9 off the line, so
        // it counts. An atom beyond an end is clamped to that end, which it is already known not
        // to be near, so it drops out.
        const double t = std::clamp(QPointF::dotProduct(offset, along), 0.0, length);
        if (QLineF(from + along * t, atom->centre()).length() >= reach)
            continue;
        // The smallest t wins, not the smallest distance to the line: the bond meets that atom
        // first.
        if (!found || t < nearest) {
            found = atom;
            nearest = t;
        }
    }
    return found;
}

GraphicsAtom* dropTargetOf(const GraphicsMolecule* scene, const GraphicsAtom* atom,
                           const QList<GraphicsAtom*>& moved)
{
    // The cast only lets contains() compare addresses; the atom is not changed through it.
    if (!scene || !atom || !scene->atoms().contains(const_cast<GraphicsAtom*>(atom)))
        return nullptr;
    // An atom that moves along is no target, also when it overlaps: the atoms that stay are.
    QList<GraphicsAtom*> staying = scene->collidingAtoms(atom, false, Qt::IntersectsItemShape);
    staying.removeIf([&moved](GraphicsAtom* other) { return moved.contains(other); });
    if (staying.isEmpty())
        return nullptr;
    const auto heavy = std::find_if(staying.cbegin(), staying.cend(), [](GraphicsAtom* other) {
        return !isPlainHydrogenAtomItem(other);
    });
    GraphicsAtom* target = heavy != staying.cend() ? *heavy : staying.front();
    // The same choice as in mergeDroppedAtom: the target stays unless it alone is a hydrogen. The
    // kept atom is therefore a hydrogen only when both are.
    const bool targetStays = !isHydrogenAtomItem(target) || isHydrogenAtomItem(atom);
    const GraphicsAtom* kept = targetStays ? target : atom;
    if (!isHydrogenAtomItem(kept))
        return target;
    // Both are hydrogens: the one that stays is bonded to the neighbours of both.
    QList<GraphicsAtom*> neighbours = target->neighbours();
    for (GraphicsAtom* neighbour : atom->neighbours())
        if (!neighbours.contains(neighbour))
            neighbours.append(neighbour);
    // The two become one atom, so a bond between them does not count. Hydrogens on two different
    // carbons leave two neighbours and give null; two on the same carbon leave one and may join.
    neighbours.removeAll(const_cast<GraphicsAtom*>(atom));
    neighbours.removeAll(target);
    return neighbours.size() <= 1 ? target : nullptr;
}

GraphicsAtom* mergeDroppedAtom(ChemistrySketcherTool* tool, GraphicsAtom* atom,
                               GraphicsAtom* target, GraphicsMolecule* scene)
{
    // The atom passed first to mergeAtomInto is the one given up, so callers must go on with the
    // returned atom.
    if (isHydrogenAtomItem(target) && !isHydrogenAtomItem(atom)) {
        mergeAtomInto(tool, target, atom, scene);
        return atom;
    }
    mergeAtomInto(tool, atom, target, scene);
    return target;
}

void endSceneDrag(QGraphicsScene* scene)
{
    QGraphicsItem* grabber = scene ? scene->mouseGrabberItem() : nullptr;
    if (!grabber)
        return;
    // A release that the items take as the end of a drag, not as a click: its point differs
    // from the press point, so the selection stays as it is.
    QGraphicsSceneMouseEvent release(QEvent::GraphicsSceneMouseRelease);
    const QPointF at = grabber->scenePos();
    release.setButton(Qt::LeftButton);
    // No button is left down, which is what makes the scene drop the grab it took on the press.
    release.setButtons(Qt::NoButton);
    release.setButtonDownScenePos(Qt::LeftButton, at);
    release.setScenePos(at + QPointF(1, 1));
    release.setPos(grabber->mapFromScene(release.scenePos()));
    release.setButtonDownPos(Qt::LeftButton, grabber->mapFromScene(at));
    QCoreApplication::sendEvent(scene, &release);
    // sendEvent returns only after the release is handled, so the grab may already be gone or
    // belong to another item; only a grab still held by the same item is ended here.
    if (scene->mouseGrabberItem() == grabber)
        grabber->ungrabMouse();
}
