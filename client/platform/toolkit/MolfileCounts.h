#pragma once

// Plausibility of the counts a molfile, SD or RXN text states, checked before any reader
// allocates for them.

#include <cstddef>
#include <string_view>

namespace toolkit {

/// True when every counts line of the text (the V2000 counts line of each molecule block, the
/// "M  V30 COUNTS" line of each V3000 connection table or reaction) states no more atoms, bonds,
/// S-groups, 3D constraints, reactants or products than there are lines after it to hold them,
/// and every stated count is a non-negative number. Molecule blocks are found at the start of
/// the text, after each "$$$$" record end and after each "$MOL" line of an RXN text.
bool molfileCountsFit(std::string_view text);

/// At most as many entries as the remaining lines can hold: the amount a reader may reserve for
/// a stated count.
inline std::size_t reservableCount(long long statedCount, std::size_t remainingLines)
{
    return statedCount <= 0 ? 0
           : static_cast<std::size_t>(statedCount) < remainingLines
               ? static_cast<std::size_t>(statedCount)
               : remainingLines;
}

} // namespace toolkit
