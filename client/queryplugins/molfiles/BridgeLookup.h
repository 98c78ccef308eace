#pragma once

// The finders of a bridge's pairs and of its molecule's graph as hash lookups, built once for a
// pass over every pair or bond: each finder alone is a scan, so a pass of them grows with the
// square of the molecule. A lookup is made for one pass and discarded; it is valid while the
// pass changes neither the pairs nor the graph.

#include "molfiles/OEMoleculeBridge.h"

#include <cstddef>
#include <unordered_map>
#include <utility>

class BridgeLookup
{
public:
    /// Over the bridge's pairs and the graph of `molecule` (the bridge's own when none is given).
    explicit BridgeLookup(const OEMoleculeBridge& bridge,
                          const corvane::Molecule* molecule = nullptr);

    /// As OEMoleculeBridge::toolkitAtomFor: the first pair's.
    toolkit::ToolkitAtom* toolkitAtomFor(const corvane::AtomPtr& atom) const;
    /// As OEMoleculeBridge::atomForToolkitAtom: the first pair's.
    corvane::AtomPtr atomFor(const toolkit::ToolkitAtom* toolkitAtom) const;
    /// As Molecule::indexOfAtom: the first vertex.
    std::pair<std::size_t, bool> vertexOf(const corvane::AtomPtr& atom) const;
    /// As Molecule::bondSourceAtom: the source of the first edge.
    corvane::AtomPtr bondSourceAtom(const corvane::BondPtr& bond) const;
    /// The molecule whose graph the lookup holds; null for a bridge without one.
    const corvane::Molecule* molecule() const { return m_molecule; }

private:
    const corvane::Molecule* m_molecule = nullptr;
    std::unordered_map<const corvane::Atom*, toolkit::ToolkitAtom*> m_toolkitAtoms;
    std::unordered_map<const toolkit::ToolkitAtom*, corvane::AtomPtr> m_atoms;
    std::unordered_map<const corvane::Atom*, std::size_t> m_vertices;
    std::unordered_map<const corvane::Bond*, corvane::AtomPtr> m_bondSources;
};
