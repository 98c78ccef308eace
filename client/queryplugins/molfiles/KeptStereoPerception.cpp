/*
 * Runs a stereo perception on a drawing's molecule only when the result held from the last run no
 * longer fits. After a run, perceived() copies every atom and bond by value and remembers the
 * molecule; at the next call standsForTheSameDrawing() compares the new molecule with both the
 * remembered one and the copies. A process-wide generation number, raised by
 * forgetKeptStereoPerceptions(), makes the keepers' stored results stale at once without the
 * keepers being listed anywhere.
 */
#include "molfiles/KeptStereoPerception.h"

#include "chemistry/MoleculeGraph.h"

#include <atomic>
#include <bit>
#include <functional>
#include <tuple>
#include <utility>

using corvane::Atom;
using corvane::Bond;
using corvane::Molecule;

namespace {

std::atomic<std::uint64_t> perceptionsMade{0};
std::atomic<std::uint64_t> generation{1};

// Comparing bits makes a NaN equal to itself, so it cannot force a new perception each time, and
// tells 0.0 from -0.0, which == would not.
template <class Float> auto bitsOf(Float value)
{
    if constexpr (sizeof(Float) == 4)
        return std::bit_cast<std::uint32_t>(value);
    else
        return std::bit_cast<std::uint64_t>(value);
}

/// Every value the atom holds, floats by their bits.
auto valuesOf(const Atom& atom)
{
    // The tuple refers to the entries and the name instead of copying them, so it must not outlive
    // the atom; holdsTheSameValues() uses it within one expression.
    const auto& position = atom.position();
    const auto& position3D = atom.position3D();
    return std::make_tuple(std::cref(atom.entries()), atom.elementType(), atom.massNumber(),
                           std::cref(atom.name()), atom.formalCharge(), bitsOf(position.x()),
                           bitsOf(position.y()), bitsOf(position3D.x()), bitsOf(position3D.y()),
                           bitsOf(position3D.z()), atom.cipLabel(), atom.id(), atom.stereoGroup(),
                           bitsOf(atom.partialCharge()));
}

auto valuesOf(const Bond& bond)
{
    return std::make_tuple(std::cref(bond.entries()), bond.type(), bond.wedge(),
                           bond.inRing().value, bond.id(), bond.doubleBondStereo());
}

template <class T> bool holdsTheSameValues(const T& a, const T& b)
{
    return valuesOf(a) == valuesOf(b);
}

} // namespace

std::uint64_t detail::keptStereoPerceptionsMade()
{
    return perceptionsMade.load(std::memory_order_relaxed);
}

void detail::forgetKeptStereoPerceptions()
{
    generation.fetch_add(1, std::memory_order_relaxed);
}

corvane::MoleculePtr KeptStereoPerception::perceived(const corvane::MoleculePtr& fresh,
                                                     const Perception& perceive)
{
    if (!fresh)
        return fresh;
    if (m_molecule && m_generation == generation.load(std::memory_order_relaxed) &&
        standsForTheSameDrawing(*fresh))
        return m_molecule;
    // Emptied before the perception runs, and m_molecule is set again only at the end: if perceive
    // or a copy throws, the next call finds no molecule and starts afresh.
    clear();
    perceive(*fresh);
    perceptionsMade.fetch_add(1, std::memory_order_relaxed);
    // The values are read after the perception, which writes some of them (CIP labels,
    // double-bond stereo): a drawing left as the perception left it is perceived alike again.
    const Molecule& perceivedMolecule = *fresh;
    // Copies, not pointers: the next molecule may hold these very atom and bond objects, so a
    // later edit would show in both molecules and only the copies reveal it.
    m_atoms.reserve(perceivedMolecule.atomCount());
    for (const std::size_t vertex : corvane::vertexRange(perceivedMolecule))
        m_atoms.push_back(*corvane::graphVertex(perceivedMolecule, vertex));
    const auto& graph = perceivedMolecule.graph();
    m_bonds.reserve(perceivedMolecule.bondCount());
    for (const auto& edge : corvane::edgeRange(perceivedMolecule))
        m_bonds.emplace_back(*graph[edge], std::make_pair(std::size_t(boost::source(edge, graph)),
                                                          std::size_t(boost::target(edge, graph))));
    m_molecule = fresh;
    m_generation = generation.load(std::memory_order_relaxed);
    return m_molecule;
}

void KeptStereoPerception::clear()
{
    m_molecule.reset();
    m_atoms.clear();
    m_bonds.clear();
}

bool KeptStereoPerception::standsForTheSameDrawing(const Molecule& fresh) const
{
    const Molecule& kept = *m_molecule;
    // The kept molecule is also checked against the copies, which catches atoms or bonds added to
    // it or removed from it since the perception. Equal counts keep the indexing and the parallel
    // edge walk below within bounds.
    if (fresh.atomCount() != kept.atomCount() || fresh.bondCount() != kept.bondCount() ||
        fresh.atomCount() != m_atoms.size() || fresh.bondCount() != m_bonds.size())
        return false;
    for (const std::size_t vertex : corvane::vertexRange(fresh)) {
        const corvane::AtomPtr& atom = corvane::graphVertex(fresh, vertex);
        // The same objects are required, not just equal ones, since the caller is handed the kept
        // molecule in place of the new one.
        if (!atom || atom != corvane::graphVertex(kept, vertex) ||
            !holdsTheSameValues(*atom, m_atoms[vertex]))
            return false;
    }
    const auto& freshGraph = fresh.graph();
    const auto& keptGraph = kept.graph();
    auto keptEdge = boost::edges(keptGraph).first;
    std::size_t index = 0;
    for (const auto& edge : corvane::edgeRange(fresh)) {
        const corvane::BondPtr& bond = freshGraph[edge];
        const auto& [values, ends] = m_bonds[index++];
        if (!bond || bond != keptGraph[*keptEdge++] ||
            ends != std::make_pair(std::size_t(boost::source(edge, freshGraph)),
                                   std::size_t(boost::target(edge, freshGraph))) ||
            !holdsTheSameValues(*bond, values))
            return false;
    }
    return true;
}
