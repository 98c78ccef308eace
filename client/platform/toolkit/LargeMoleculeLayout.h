#pragma once

// Private to the toolkit layer: a quick 2D layout for molecules too large for RDKit's depictor,
// whose collision passes grow far faster than the atom count.

#include <GraphMol/RWMol.h>

#include <cstddef>
#include <cstdint>

namespace toolkit::detail {

/// Rings as regular polygons (fused ring systems from RDKit's depictor, each on its own), chains
/// as zig-zags, cis and trans double bonds outside rings as held, fragments side by side; no
/// collision removal. Replaces the conformers with one 2D conformer; bond length 1.5 as RDKit's.
/// Needs ring information (RDKit::MolOps::findSSSR) and hybridisation; false on failure.
bool layOutLargeMolecule(RDKit::RWMol& mol);

/// How crowded the first conformer is: heavy-atom pairs closer than a tenth of RDKit's bond
/// length count 100, those closer than half of it 4, and pairs of heavy-atom bonds without a
/// shared atom that cross 1; 0 without a conformer. Linear in the atoms for a drawing of even
/// density.
std::size_t layoutCrowding(const RDKit::ROMol& mol);

/// The atom and bond pairs layoutCrowding has measured in this process.
std::uint64_t crowdingChecks();

} // namespace toolkit::detail
