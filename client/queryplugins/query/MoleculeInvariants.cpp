#include "query/MoleculeInvariants.h"

#include "chemistry/Atom.h"
#include "chemistry/Bond.h"
#include "chemistry/Hydrogens.h"
#include "chemistry/Molecule.h"
#include "chemistry/MoleculeGraph.h"

#include <algorithm>
#include <memory>
#include <typeinfo>

BondTallies tallyBonds(std::size_t vertex, const corvane::Molecule& molecule, bool ringBondsOnly)
{
    const auto& graph = corvane::graphOf(molecule);
    BondTallies tallies;
    for (const auto& edge : corvane::outEdgeRange(molecule, vertex)) {
        const auto& bond = graph[edge];
        // An indeterminate ring state counts as a ring bond.
        if (ringBondsOnly && bond && !bond->inRing())
            continue;
        const auto& neighbour = graph[boost::target(edge, graph)];
        if (!neighbour || neighbour->elementType() != corvane::Hydrogen)
            ++tallies.heavy;
        else if (bond && bond->wedge() != 0)
            ++tallies.wedgedHydrogens;
        else
            ++tallies.plainHydrogens;
    }
    return tallies;
}

void appendRingSizes(std::size_t vertex, const corvane::Molecule& molecule,
                     std::vector<std::uint16_t>& sizes)
{
    const auto& atom = corvane::graphVertex(molecule, vertex);
    if (!atom)
        return;
    const auto id = static_cast<unsigned int>(atom->id());
    for (const auto& ring : molecule.ringMembership().rings()) {
        if (ring.containsAtomId(id))
            sizes.push_back(static_cast<std::uint16_t>(std::min<std::size_t>(ring.size(), 0xffff)));
    }
}

MoleculeInvariants::MoleculeInvariants(const corvane::Molecule& molecule)
{
    const std::size_t count = corvane::vertexCount(molecule);
    m_atoms.resize(count);
    for (std::size_t vertex = 0; vertex < count; ++vertex) {
        AtomValues& values = m_atoms[vertex];
        const auto& atom = corvane::graphVertex(molecule, vertex);
        values.hasAtom = atom != nullptr;
        if (atom) {
            values.elementType = atom->elementType();
            values.formalCharge = atom->formalCharge();
        }
        values.degree = static_cast<std::uint32_t>(corvane::vertexDegree(molecule, vertex));
        values.hydrogenCount =
            corvane::hydrogenNeighbourCount(vertex, molecule, corvane::protiumOnlyMode);
        values.aromaticBond = corvane::hasAromaticBond(vertex, molecule);
        values.allTallies = tallyBonds(vertex, molecule, false);
        values.ringTallies = tallyBonds(vertex, molecule, true);
        values.heavyDegree = static_cast<std::uint32_t>(values.allTallies.heavy);
        values.ringSizesBegin = static_cast<std::uint32_t>(m_ringSizes.size());
        appendRingSizes(vertex, molecule, m_ringSizes);
        values.ringCount = static_cast<std::uint32_t>(m_ringSizes.size() - values.ringSizesBegin);
    }
}

const MoleculeInvariants& MoleculeInvariants::of(const corvane::Molecule& molecule)
{
    const corvane::MoleculeDerivedValues* kept = molecule.derivedValues();
    if (kept && typeid(*kept) == typeid(MoleculeInvariants)) {
        const auto& invariants = static_cast<const MoleculeInvariants&>(*kept);
        if (invariants.vertexCount() == corvane::vertexCount(molecule))
            return invariants;
    }
    auto made = std::make_shared<const MoleculeInvariants>(molecule);
    const MoleculeInvariants& invariants = *made;
    molecule.keepDerivedValues(std::move(made));
    return invariants;
}
