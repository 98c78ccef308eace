#pragma once

// Questions about one atom answered from its neighbourhood: hydrogen neighbours, bond-order sum,
// aromatic bonds and formal charge. Hydrogens are always explicit atoms of the graph; the
// molecule-level edits (addHydrogenTo, removeHydrogenNeighbours, ...) are Molecule members.
//
// Vertex indices that are not vertices of the molecule give 0 or false.

#include "chemistry/Molecule.h"

#include <cstddef>

namespace corvane {

/// Mode for hydrogenNeighbourCount: count element type 1 only. Any other mode also counts
/// deuterium and tritium.
inline constexpr int protiumOnlyMode = 1;

/// Number of out-edges of the vertex whose neighbour is hydrogen (mode 1), or hydrogen,
/// deuterium or tritium (any other mode). Parallel edges count once each.
int hydrogenNeighbourCount(std::size_t vertex, const Molecule& molecule, int mode);
/// Number of hydrogen neighbours (element type 1) whose 2D position is unset.
int unpositionedHydrogenCount(std::size_t vertex, const Molecule& molecule);
/// Bond-order sum: single and type 20 count 1, double and type 21 count 2, triple 3,
/// quadruple 4, aromatic 1.5, anything else 0; truncated after adding 1e-7.
int atomValence(std::size_t vertex, const Molecule& molecule);
/// True when a bond at the vertex has type 5, 20 or 21.
bool hasAromaticBond(std::size_t vertex, const Molecule& molecule);
/// Formal charge of the vertex's atom; 0 for a missing atom.
int formalChargeAt(const Molecule& molecule, std::size_t vertex);

} // namespace corvane
