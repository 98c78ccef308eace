#pragma once

// Where a template's ring lands on the drawing if it is placed now: the drawn atoms its atoms
// fuse into, those that cannot take it, and the shift that snaps it onto the drawing. One pass
// over the drawn atoms' bounds picks those near the ring; only they are tested for overlaps and
// distances.

#include <QList>
#include <QPointF>

#include <cstddef>
#include <map>

class GraphicsAtom;
class GraphicsMolecule;

struct RingLanding
{
    /// Preview atom -> the drawn atom it fuses into.
    std::map<const GraphicsAtom*, GraphicsAtom*> targets;
    /// Drawn atoms a ring atom lands on that cannot take it: atoms of a second structure, and
    /// atoms whose element allows no more bonds. The ring is not placed while there are any.
    QList<GraphicsAtom*> blocked;
    /// The shift, in the drawing's coordinates, that puts the ring exactly onto the drawing.
    QPointF offset;
};

/// Which drawn atoms a landing tests: those near the ring, or every one (what the drawing's own
/// look-ups test, for comparison).
enum class LandingSearch
{
    NearTheRing,
    EveryAtom,
};

/// The landing of the preview's heavy atoms on the scene molecule.
RingLanding ringLandingOf(const GraphicsMolecule& preview, const GraphicsMolecule& scene,
                          LandingSearch search = LandingSearch::NearTheRing);

/// Work done by landings, counted so that tests can tell work that follows the ring from work
/// that follows the drawing. GUI thread only.
struct LandingWork
{
    /// Drawn atoms tested against a ring atom: shape overlaps and centre distances.
    std::size_t atomsTested = 0;
};

/// The process's counts; a test sets them to zero before the work it measures.
LandingWork& landingWork();
