/*
 * Flattens a molecule into plain values that can be compared with ==. Atoms are written first and
 * bonds second, and a bond's source and target are positions in the atom list.
 */
#include "molfiles/DrawingValues.h"

#include "chemistry/Atom.h"
#include "chemistry/Bond.h"
#include "chemistry/MoleculeGraph.h"

#include <bit>

bool drawingValuesOf(const corvane::Molecule& molecule, DrawingValues& values)
{
    const auto& graph = molecule.graph();
    values.atoms.reserve(molecule.atomCount());
    for (const std::size_t vertex : corvane::vertexRange(graph)) {
        const corvane::AtomPtr& atom = graph[vertex];
        // Stopping here, rather than skipping the atom, keeps list positions equal to vertex
        // indices. The values collected so far remain in the output, so it is usable only after a
        // true result.
        if (!atom)
            return false;
        // The fields are filled by position and must follow the order declared in AtomValues.
        // Comparing floats by bits makes a NaN equal to an identical NaN and tells 0.0 from -0.0.
        values.atoms.push_back(
            {int(atom->elementType()), atom->massNumber(), atom->name(), atom->formalCharge(),
             std::bit_cast<std::uint32_t>(atom->position().x()),
             std::bit_cast<std::uint32_t>(atom->position().y()),
             std::bit_cast<std::uint32_t>(atom->position3D().x()),
             std::bit_cast<std::uint32_t>(atom->position3D().y()),
             std::bit_cast<std::uint32_t>(atom->position3D().z()), int(atom->cipLabel()),
             atom->id(), int(atom->stereoGroup().kind), int(atom->stereoGroup().number),
             std::bit_cast<std::uint64_t>(atom->partialCharge()), atom->entries()});
    }
    values.bonds.reserve(molecule.bondCount());
    for (const auto& edge : corvane::edgeRange(graph)) {
        const corvane::BondPtr& bond = graph[edge];
        if (!bond)
            return false;
        values.bonds.push_back({std::size_t(boost::source(edge, graph)),
                                std::size_t(boost::target(edge, graph)), int(bond->type()),
                                bond->wedge(), int(bond->inRing().value), bond->id(),
                                int(bond->doubleBondStereo()), bond->entries()});
    }
    return true;
}
