#pragma once

// Private to the toolkit layer: a quick 2D layout for molecules too large for RDKit's depictor,
// whose collision passes grow far faster than the atom count.

#include <GraphMol/RWMol.h>

namespace toolkit::detail {

/// Rings as regular polygons (fused ring systems from RDKit's depictor, each on its own), chains
/// as zig-zags, cis and trans double bonds outside rings as held, fragments side by side; no
/// collision removal. Replaces the conformers with one 2D conformer; bond length 1.5 as RDKit's.
/// Needs ring information (RDKit::MolOps::findSSSR) and hybridisation; false on failure.
bool layOutLargeMolecule(RDKit::RWMol& mol);

} // namespace toolkit::detail
