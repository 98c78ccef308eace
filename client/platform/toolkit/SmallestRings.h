#pragma once

// Private to the toolkit layer: RDKit's smallest set of smallest rings, found once for a graph
// that the toolkit's operations make RDKit images of again and again.

#include <GraphMol/ROMol.h>

namespace toolkit::detail {

/// The molecule's ring information as RDKit::MolOps::findSSSR leaves it (information already
/// there is kept). The rings depend on the atom count and the bonds' atoms in bond order alone;
/// the rings of the last few such graphs met on the calling thread are kept and copied into a
/// molecule of the same graph instead of being searched for again.
void findSmallestRings(const RDKit::ROMol& mol);

/// Drops the rings kept on the calling thread: the next search of every graph is a new one.
void forgetKeptRings();

/// How many graphs findSmallestRings keeps the rings of, per thread: a structure shown in a
/// sketcher is perceived in three forms, the sketcher's template pictures in three more, and
/// the layout of a structure too large for RDKit's lays out each ring system apart (some thirty
/// of a thousand-atom drawing), so that a Clean finds the rings of the one before it.
inline constexpr std::size_t keptRingGraphs = 64;

} // namespace toolkit::detail
