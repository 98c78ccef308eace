#pragma once

// The stereo perception of a drawing, kept until the drawing changes. A drawing is read as a new
// molecule each time, so the toolkit would perceive it anew each time; a keeper compares the new
// molecule with the one it perceived last and hands that one back while the two hold the very
// same atoms and bonds, joined alike, each with every value it had right after the perception.

#include "chemistry/Atom.h"
#include "chemistry/Bond.h"
#include "chemistry/Molecule.h"

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace detail {
/// Perceptions that keepers ran because nothing they kept served; tests count them.
std::uint64_t keptStereoPerceptionsMade();
/// Makes every keeper perceive again at its next call, so that a test can compare what was kept
/// with a fresh perception of the same objects.
void forgetKeptStereoPerceptions();
} // namespace detail

class KeptStereoPerception
{
public:
    using Perception = std::function<void(corvane::Molecule&)>;

    /// `fresh` perceived: the kept molecule when it stands for the same drawing as `fresh` (what
    /// the perception would make of `fresh` it has made of it already), else `fresh` itself after
    /// `perceive` ran on it, which is then kept. Callers read the result and leave it unchanged.
    corvane::MoleculePtr perceived(const corvane::MoleculePtr& fresh, const Perception& perceive);
    /// Drops what is kept.
    void clear();

private:
    bool standsForTheSameDrawing(const corvane::Molecule& fresh) const;

    corvane::MoleculePtr m_molecule;
    /// The values of the kept molecule's atoms (vertex order) and bonds (edge order) with the
    /// vertices each bond joins, right after the perception.
    std::vector<corvane::Atom> m_atoms;
    std::vector<std::pair<corvane::Bond, std::pair<std::size_t, std::size_t>>> m_bonds;
    std::uint64_t m_generation = 0;
};
