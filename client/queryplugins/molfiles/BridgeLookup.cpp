/*
 * Copies a bridge's atom pairs and a molecule's graph into hash maps, so that the finders below
 * answer without scanning. The constructor does all the work, and the finders only read. Keys are
 * raw addresses, so an object is found by identity and not by its values. A null argument and an
 * unknown one give the same empty result.
 */
#include "molfiles/BridgeLookup.h"

#include "chemistry/MoleculeGraph.h"
#include "molfiles/ToolkitWork.h"

BridgeLookup::BridgeLookup(const OEMoleculeBridge& bridge, const corvane::Molecule* molecule)
{
    for (const auto& [atom, toolkitAtom] : bridge.atomPairs()) {
        // emplace leaves an existing key alone, which is what makes the first pair win when an
        // atom occurs twice. The same holds for the vertex and bond maps below.
        if (atom)
            m_toolkitAtoms.emplace(atom.get(), toolkitAtom);
        if (toolkitAtom)
            m_atoms.emplace(toolkitAtom, atom);
    }
    if (!molecule)
        molecule = bridge.molecule();
    m_molecule = molecule;
    // Without a molecule the pair lookups still work, while vertexOf and bondSourceAtom find
    // nothing.
    if (!molecule)
        return;
    toolkitWork().verticesIndexed += molecule->atomCount();
    for (const std::size_t vertex : corvane::vertexRange(*molecule))
        if (const corvane::AtomPtr& atom = corvane::graphVertex(*molecule, vertex))
            m_vertices.emplace(atom.get(), vertex);
    for (const auto& edge : corvane::edgeRange(*molecule))
        if (const corvane::BondPtr& bond = corvane::graphEdge(*molecule, edge))
            m_bondSources.emplace(
                bond.get(),
                corvane::graphVertex(*molecule, boost::source(edge, molecule->graph())));
}

toolkit::ToolkitAtom* BridgeLookup::toolkitAtomFor(const corvane::AtomPtr& atom) const
{
    const auto found = atom ? m_toolkitAtoms.find(atom.get()) : m_toolkitAtoms.end();
    return found == m_toolkitAtoms.end() ? nullptr : found->second;
}

corvane::AtomPtr BridgeLookup::atomFor(const toolkit::ToolkitAtom* toolkitAtom) const
{
    const auto found = toolkitAtom ? m_atoms.find(toolkitAtom) : m_atoms.end();
    return found == m_atoms.end() ? corvane::AtomPtr() : found->second;
}

std::pair<std::size_t, bool> BridgeLookup::vertexOf(const corvane::AtomPtr& atom) const
{
    const auto found = atom ? m_vertices.find(atom.get()) : m_vertices.end();
    // Vertex 0 is a valid index, so the flag and not the number tells a miss from a hit.
    return found == m_vertices.end() ? std::pair<std::size_t, bool>(0, false)
                                     : std::pair<std::size_t, bool>(found->second, true);
}

corvane::AtomPtr BridgeLookup::bondSourceAtom(const corvane::BondPtr& bond) const
{
    const auto found = bond ? m_bondSources.find(bond.get()) : m_bondSources.end();
    return found == m_bondSources.end() ? corvane::AtomPtr() : found->second;
}
