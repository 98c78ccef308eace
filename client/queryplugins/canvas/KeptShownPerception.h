#pragma once

// The perception of a query shown on the canvas, kept by the values of the drawing it read. A
// query shown again (a criterion's editor opened again on the same text) is read into new atoms
// and bonds; while those hold, in the same order and joined alike, every value the drawing had
// when the toolkit last perceived it, they take the values the perception wrote then.

#include "chemistry/Molecule.h"

#include <cstdint>
#include <functional>
#include <set>
#include <vector>

namespace detail {
/// Perceptions run because nothing kept served; tests count them.
std::uint64_t keptShownPerceptionsMade();
/// Drops what is kept, so that a test can compare with a fresh perception.
void forgetKeptShownPerceptions();
} // namespace detail

/// Runs `perceive` on the drawn molecule, or writes what it wrote on a drawing of the same
/// values, with the same bonds drawn aromatic and the same lone-pair atoms, onto the molecule's
/// atoms and bonds. Only a perception that changes nothing but CIP labels and bond types, wedges,
/// ring flags and double-bond stereo is kept.
void perceiveShownDrawing(corvane::Molecule& drawn,
                          const std::vector<corvane::BondPtr>& drawnAromatic,
                          const std::set<std::size_t>& lonePairs,
                          const std::function<void()>& perceive);
