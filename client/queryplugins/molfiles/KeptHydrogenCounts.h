#pragma once

// The toolkit's hydrogen counts of a molecule, kept by the values of its atoms and bonds. A
// drawing is read as a new molecule each time it is shown, and the toolkit would convert the
// whole of it again to count its hydrogens; a molecule whose atoms and bonds hold, in the same
// order and joined alike, every value they held when counted takes the counts worked out then.

#include "molfiles/OEMoleculeBridge.h"

#include <cstdint>

namespace detail {
/// Toolkit conversions made for hydrogen counts because nothing kept served; tests count them.
std::uint64_t keptHydrogenCountsMade();
/// Drops every kept count, so that a test can compare with a fresh conversion.
void forgetKeptHydrogenCounts();
} // namespace detail

/// What bridge.completeHydrogens() does, with the toolkit's counts taken from what is kept for a
/// molecule of the same values. A bridge that holds a toolkit molecule or is limited to parts
/// completes its hydrogens as it does without.
HydrogenEdit completeHydrogensKeepingCounts(OEMoleculeBridge& bridge);
