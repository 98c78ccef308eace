#pragma once

// Which end of a wedged bond is the stereo centre, and questions about wedge stereo centres.

#include "chemistry/Molecule.h"

#include <unordered_set>
#include <utility>

namespace corvane {

/// True for the wedge codes 2 to 5; every other code is drawn as a plain bond.
bool isWedgeCode(int wedge);

/// The narrow (selector 1) or wide (selector 0) end of a wedge code on an edge stored as
/// (source, target); found false for a plain code or any other selector.
std::pair<Molecule::VertexIndex, bool> wedgeEndOf(int wedge, Molecule::VertexIndex source,
                                                  Molecule::VertexIndex target, int selector);

/// The vertex at the narrow end (selector 1) or the wide end (selector 0) of a wedged edge;
/// found false for an empty or unwedged bond, a descriptor of no edge of the molecule or any other
/// selector. The ends are those of the stored edge, so an out-edge descriptor may be passed.
std::pair<Molecule::VertexIndex, bool> wedgeEnd(const Molecule::Edge& edge,
                                                const Molecule& molecule, int selector);

/// True when the vertex's atom is the narrow end of some wedged bond.
bool isWedgeStereoCentre(Molecule::VertexIndex vertex, const Molecule& molecule);
/// The atoms at the narrow end of some wedged bond, from one pass over the bonds: what
/// isWedgeStereoCentre asks of one vertex, for a pass over every vertex.
std::unordered_set<const Atom*> wedgeStereoCentreAtoms(const Molecule& molecule);
/// True when a neighbour of the vertex is a wedge stereo centre.
bool anyNeighbourIsWedgeStereoCentre(Molecule::VertexIndex vertex, const Molecule& molecule);
/// True when a neighbour of the vertex carries the CIP label R or S.
bool anyNeighbourChiral(Molecule::VertexIndex vertex, const Molecule& molecule);

} // namespace corvane
