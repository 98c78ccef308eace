#pragma once

// Private to the toolkit layer: RDKit's legacy CIP ranks of an RDKit molecule's atoms, found in
// time close to linear in the molecule.

#include <GraphMol/ROMol.h>

#include <cstdint>
#include <vector>

namespace toolkit::detail {

/// The ranks RDKit's Chirality::assignAtomCIPRanks gives, left on the atoms as its _CIPRank
/// property the same way. RDKit refines every atom's entry once per round, and a chain needs a
/// round per atom from its ends to its middle; here a round only revisits the atoms next to one
/// whose class changed in the round before. The molecule's property cache must be current.
std::vector<unsigned int> assignLegacyCipRanks(const RDKit::ROMol& mol);

/// Neighbour entries read and atoms placed by assignLegacyCipRanks in this process.
std::uint64_t legacyCipRankWork();
/// Calls of assignLegacyCipRanks in this process.
std::uint64_t legacyCipRankings();

} // namespace toolkit::detail
