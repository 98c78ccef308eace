#pragma once

// What the drawing and select tools share about a gesture: which atom a press or a dropped atom
// means when it lies just off one, and how a drag is ended without its release.

#include <QList>
#include <QPointF>

#include <span>

class ChemistrySketcherTool;
class GraphicsAtom;
class GraphicsMolecule;
class QGraphicsScene;

/// Closer than this fraction of a bond length two atoms look like one: a new atom there is the
/// existing one.
constexpr double atomMergeFraction = 0.3;

/// The shown, enabled atom of the scene molecule whose centre is nearest the point (scene
/// molecule coordinates) and closer than the merge distance, leaving out the listed atoms; null
/// when there is none.
GraphicsAtom* atomNearPoint(const GraphicsMolecule* scene, const QPointF& point,
                            const QList<const GraphicsAtom*>& leftOut = {});
/// The same among the given atoms, in their order, closer than the reach.
GraphicsAtom* atomNearPointAmong(std::span<GraphicsAtom* const> atoms, const QPointF& point,
                                 double reach, const QList<const GraphicsAtom*>& leftOut = {});

/// The shown, enabled heavy atom nearest the start whose centre lies closer than the merge
/// distance to the segment between the two points (scene molecule coordinates) but not to either
/// end, leaving out the listed atoms: the atom a bond drawn there would pass through. Null when
/// there is none.
GraphicsAtom* atomOnSegment(const GraphicsMolecule* scene, const QPointF& from, const QPointF& to,
                            const QList<const GraphicsAtom*>& leftOut = {});
/// The same among the given atoms, in their order, with that reach.
GraphicsAtom* atomOnSegmentAmong(std::span<GraphicsAtom* const> atoms, const QPointF& from,
                                 const QPointF& to, double reach,
                                 const QList<const GraphicsAtom*>& leftOut = {});

/// The atom a moved atom joins when the pointer lets it go where it is now: a shown atom whose
/// shape its own shape overlaps and that does not move with it (a non-hydrogen one preferred),
/// bonded to it or not, unless the two joined would leave a hydrogen with more than one bond;
/// null when there is none. While the move lasts such an atom carries the candidate ring.
GraphicsAtom* dropTargetOf(const GraphicsMolecule* scene, const GraphicsAtom* atom,
                           const QList<GraphicsAtom*>& moved);

/// Joins a dropped atom and its drop target into one atom: the target, unless the target is a
/// hydrogen and the dropped atom is not, in which case the dropped atom takes the hydrogen's
/// place and bond. Gives the atom that stays.
GraphicsAtom* mergeDroppedAtom(ChemistrySketcherTool* tool, GraphicsAtom* atom,
                               GraphicsAtom* target, GraphicsMolecule* scene);

/// Ends the scene's own drag of a held item without the release: the grabber lets go and
/// forgets the positions it moved from, so the next drag starts from where the items are then.
void endSceneDrag(QGraphicsScene* scene);
