/*
 * Answers questions about one vertex of a molecule graph by walking its neighbours or out-edges,
 * and adds or removes explicit hydrogen atoms there. The free functions put the vertex index
 * through one range check first, so an index past the last atom yields 0 or false. The Molecule
 * members that take an atom pointer turn it into an index with indexOfAtom, and an atom that is
 * not found gives 0 or an empty list. Edits go through the molecule's own add and remove calls
 * instead of touching m_graph directly.
 */
#include "chemistry/Hydrogens.h"

#include "chemistry/Atom.h"
#include "chemistry/Bond.h"
#include "chemistry/MolecularFragment.h"

#include <boost/make_shared.hpp>

namespace corvane {

namespace {

bool isAnyHydrogenIsotope(const AtomPtr& atom)
{
    if (!atom)
        return false;
    const ElementType type = atom->elementType();
    return type == Hydrogen || type == Deuterium || type == Tritium;
}

/// Bond order weighed for the bond-order sum; aromatic bonds count one and a half.
double bondOrderWeight(const BondPtr& bond)
{
    if (!bond)
        return 0.0;
    // Types 20 and 21, which hasAromaticBond also accepts, do not get 1.5 here; they fall through
    // to bondOrder.
    if (bond->type() == Bond::Aromatic)
        return 1.5;
    return bondOrder(bond->type());
}

bool isVertexOf(const Molecule& molecule, std::size_t vertex)
{
    return vertex < molecule.atomCount();
}

} // namespace

int hydrogenNeighbourCount(std::size_t vertex, const Molecule& molecule, int mode)
{
    if (!isVertexOf(molecule, vertex))
        return 0;
    int count = 0;
    for (std::size_t neighbour : adjacentVertexRange(molecule, vertex)) {
        const AtomPtr& atom = graphVertex(molecule, neighbour);
        // With one hydrogen and one deuterium neighbour, protiumOnlyMode gives 1 and any other
        // mode gives 2.
        if (mode == protiumOnlyMode ? isHydrogenAtom(atom) : isAnyHydrogenIsotope(atom))
            ++count;
    }
    return count;
}

int unpositionedHydrogenCount(std::size_t vertex, const Molecule& molecule)
{
    if (!isVertexOf(molecule, vertex))
        return 0;
    int count = 0;
    for (std::size_t neighbour : adjacentVertexRange(molecule, vertex)) {
        const AtomPtr& atom = graphVertex(molecule, neighbour);
        if (isHydrogenAtom(atom) && atom->position().isUndefined())
            ++count;
    }
    return count;
}

int atomValence(std::size_t vertex, const Molecule& molecule)
{
    if (!isVertexOf(molecule, vertex) || vertexDegree(molecule, vertex) == 0)
        return 0;
    double sum = 0.0;
    for (const auto& edge : outEdgeRange(molecule, vertex))
        sum += bondOrderWeight(graphEdge(molecule, edge));
    // The cast truncates, so the small addend keeps a sum just below a whole number from losing a
    // full unit. Two aromatic bonds give 3.0 and return 3; three give 4.5 and return 4.
    return static_cast<int>(sum + 1e-7);
}

bool hasAromaticBond(std::size_t vertex, const Molecule& molecule)
{
    if (!isVertexOf(molecule, vertex))
        return false;
    for (const auto& edge : outEdgeRange(molecule, vertex)) {
        const BondPtr& bond = graphEdge(molecule, edge);
        if (bond && bond->isAromaticType())
            return true;
    }
    return false;
}

int formalChargeAt(const Molecule& molecule, std::size_t vertex)
{
    if (!isVertexOf(molecule, vertex))
        return 0;
    const AtomPtr& atom = graphVertex(molecule, vertex);
    return atom ? atom->formalCharge() : 0;
}

int Molecule::hydrogenNeighbourCountOf(const AtomPtr& atom, int mode) const
{
    const auto [vertex, found] = indexOfAtom(atom);
    return found ? hydrogenNeighbourCount(vertex, *this, mode) : 0;
}

std::vector<AtomPtr> Molecule::hydrogenNeighbours(const AtomPtr& atom, int max) const
{
    std::vector<AtomPtr> result;
    const auto [vertex, found] = indexOfAtom(atom);
    if (!found)
        return result;
    for (std::size_t neighbour : adjacentVertexRange(m_graph, vertex)) {
        // Zero or a negative max means no limit.
        if (max > 0 && result.size() >= static_cast<std::size_t>(max))
            break;
        if (isHydrogenAtom(m_graph[neighbour]))
            result.push_back(m_graph[neighbour]);
    }
    return result;
}

AtomPtr Molecule::addHydrogenTo(VertexIndex vertex)
{
    if (vertex >= atomCount())
        return {};
    auto hydrogen = boost::make_shared<Atom>(Hydrogen);
    const VertexIndex hydrogenVertex = addAtom(hydrogen);
    // The bond is made from vertex indices, so the hydrogen has to be in the graph before this
    // call.
    addBondOfType(hydrogenVertex, vertex, Bond::Single);
    return hydrogen;
}

std::vector<AtomPtr> Molecule::removeHydrogenNeighbours(const AtomPtr& atom, unsigned int max)
{
    std::vector<AtomPtr> collected;
    const auto [vertex, found] = indexOfAtom(atom);
    if (!found)
        return collected;
    // Collects first and removes after the walk, because removing a vertex would disturb the
    // adjacency range being iterated. Here max is a strict cap: 0 removes nothing, unlike in
    // hydrogenNeighbours.
    for (std::size_t neighbour : adjacentVertexRange(m_graph, vertex)) {
        if (collected.size() >= max)
            break;
        if (isHydrogenAtom(m_graph[neighbour]))
            collected.push_back(m_graph[neighbour]);
    }
    // Each removal renumbers later vertices, so every atom is looked up again.
    for (const AtomPtr& hydrogen : collected)
        removeAtom(hydrogen);
    return collected;
}

AtomPtr Molecule::removeHydrogenAt(VertexIndex vertex)
{
    if (vertex >= atomCount())
        return {};
    for (std::size_t neighbour : adjacentVertexRange(m_graph, vertex)) {
        if (isHydrogenAtom(m_graph[neighbour])) {
            // This copy of the pointer keeps the atom alive for the caller once the graph has
            // dropped it. Returning straight after the removal avoids stepping a range that is no
            // longer valid.
            AtomPtr hydrogen = m_graph[neighbour];
            removeAtomAt(neighbour);
            return hydrogen;
        }
    }
    return {};
}

bool MolecularFragment::isLoneHydrogen() const
{
    // The size test comes first so that front() is not called on an empty list.
    return m_atoms.size() == 1 && m_bonds.size() < 2 && isHydrogenAtom(m_atoms.front());
}

} // namespace corvane
