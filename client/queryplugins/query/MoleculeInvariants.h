#pragma once

// Per-atom values that atom constraints test, read once from a molecule so that many searches
// in it look at flat arrays instead of the atom and bond objects.

#include "chemistry/Elements.h"
#include "chemistry/ModelRevision.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace corvane {
class Molecule;
}

/// Neighbour counts of one atom that the bond-count tests combine: heavy (not hydrogen)
/// neighbours, and hydrogen neighbours through wedged and through plain bonds.
struct BondTallies
{
    int heavy = 0;
    int wedgedHydrogens = 0;
    int plainHydrogens = 0;
};

/// The tallies over the atom's bonds; with ringBondsOnly, over bonds not known to be chain bonds.
BondTallies tallyBonds(std::size_t vertex, const corvane::Molecule& molecule, bool ringBondsOnly);

/// The sizes of the perceived rings that hold the atom, in ring order; empty for an empty atom.
void appendRingSizes(std::size_t vertex, const corvane::Molecule& molecule,
                     std::vector<std::uint16_t>& sizes);

/// The values describe the molecule as it was when they were made: make them again after
/// changing the molecule (its atoms, bonds or ring perception), or use invariantsOf.
class MoleculeInvariants final : public corvane::MoleculeDerivedValues
{
public:
    explicit MoleculeInvariants(const corvane::Molecule& molecule);

    /// The invariants kept with the molecule, made now when it keeps none for its present state.
    /// The reference stays valid until the molecule changes or is searched again after a change.
    static const MoleculeInvariants& of(const corvane::Molecule& molecule);

    std::size_t vertexCount() const { return m_atoms.size(); }

    /// False for a vertex without an atom object.
    bool hasAtom(std::size_t vertex) const { return m_atoms[vertex].hasAtom; }
    /// 0 for an empty atom.
    corvane::ElementType elementType(std::size_t vertex) const
    {
        return m_atoms[vertex].elementType;
    }
    int formalCharge(std::size_t vertex) const { return m_atoms[vertex].formalCharge; }
    std::uint32_t degree(std::size_t vertex) const { return m_atoms[vertex].degree; }
    /// Neighbours that are not hydrogen (element type 1).
    std::uint32_t heavyDegree(std::size_t vertex) const { return m_atoms[vertex].heavyDegree; }
    /// Hydrogen (element type 1) neighbours.
    int hydrogenCount(std::size_t vertex) const { return m_atoms[vertex].hydrogenCount; }
    bool hasAromaticBond(std::size_t vertex) const { return m_atoms[vertex].aromaticBond; }
    const BondTallies& bondTallies(std::size_t vertex, bool ringBondsOnly) const
    {
        return ringBondsOnly ? m_atoms[vertex].ringTallies : m_atoms[vertex].allTallies;
    }
    std::span<const std::uint16_t> ringSizes(std::size_t vertex) const
    {
        const AtomValues& atom = m_atoms[vertex];
        return {m_ringSizes.data() + atom.ringSizesBegin, atom.ringCount};
    }

private:
    struct AtomValues
    {
        corvane::ElementType elementType{};
        int formalCharge = 0;
        int hydrogenCount = 0;
        std::uint32_t degree = 0;
        std::uint32_t heavyDegree = 0;
        std::uint32_t ringSizesBegin = 0;
        std::uint32_t ringCount = 0;
        BondTallies allTallies;
        BondTallies ringTallies;
        bool hasAtom = false;
        bool aromaticBond = false;
    };

    std::vector<AtomValues> m_atoms;
    std::vector<std::uint16_t> m_ringSizes;
};
