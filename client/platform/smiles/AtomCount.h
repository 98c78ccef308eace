#pragma once

// The number of atoms a SMILES text describes, counted by the parser alone: every atom written,
// plus the hydrogens written inside brackets ("[CH3]" is four). Implicit hydrogens of the organic
// subset are not counted. For a text the parser refuses, the atoms read before the fault (a lower
// bound of what another reader may make of it).

#include "smiles/Parser.h"

#include <cstddef>
#include <string_view>

namespace smiles {

namespace detail {

struct AtomCounter : NullCallback
{
    std::size_t atoms = 0;
    void onAtom(int, bool) { ++atoms; }
    void onAtomStart() { ++atoms; }
    void onAtomPrimitive(int code, int value)
    {
        if (code == TotalHydrogens && value > 0)
            atoms += std::size_t(value);
    }
};

} // namespace detail

inline std::size_t smilesAtomCount(std::string_view text)
{
    detail::AtomCounter counter;
    try {
        parse(text, counter, Mode::Smiles);
    } catch (const SyntaxError&) {
    }
    return counter.atoms;
}

} // namespace smiles
