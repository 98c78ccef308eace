#pragma once

// Per-atom and per-bond values that constraints test, and the molecule's adjacency, read once
// from a molecule so that many searches in it look at flat arrays instead of the graph and the
// atom and bond objects.

#include "chemistry/Bond.h"
#include "chemistry/Elements.h"
#include "chemistry/ModelRevision.h"
#include "chemistry/StereoTypes.h"

#include <boost/logic/tribool.hpp>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <utility>
#include <vector>

namespace corvane {
class Atom;
class Molecule;
} // namespace corvane

/// Neighbour counts of one atom that the bond-count tests combine: heavy (not hydrogen)
/// neighbours, and hydrogen neighbours through wedged and through plain bonds.
struct BondTallies
{
    int heavy = 0;
    int wedgedHydrogens = 0;
    int plainHydrogens = 0;
};

/// What bond constraints test of one bond; hasBond is false for an edge without a bond object.
struct BondInvariants
{
    corvane::Bond::Type type = corvane::Bond::NoType;
    int wedge = 0;
    corvane::EZStereoChemistry doubleBondStereo{};
    boost::logic::tribool inRing = boost::logic::indeterminate;
    bool hasBond = false;
};

/// The tallies over the atom's bonds; with ringBondsOnly, over bonds not known to be chain bonds.
BondTallies tallyBonds(std::size_t vertex, const corvane::Molecule& molecule, bool ringBondsOnly);

/// The sizes of the perceived rings that hold the atom, in ring order; empty for an empty atom.
void appendRingSizes(std::size_t vertex, const corvane::Molecule& molecule,
                     std::vector<std::uint16_t>& sizes);

/// The atom objects of a molecule by vertex, and the bond object of each of its invariants'
/// out-edge entries (that of the entry's edge property), as they were when the invariants were
/// made: what a match found in the invariants holds once it is read.
struct MoleculeObjects
{
    std::vector<boost::shared_ptr<corvane::Atom>> atoms;
    std::vector<boost::shared_ptr<corvane::Bond>> bonds;
};

/// The values describe the molecule as it was when they were made: make them again after
/// changing the molecule (its atoms, bonds or ring perception), or use of().
class MoleculeInvariants final : public corvane::MoleculeDerivedValues
{
public:
    explicit MoleculeInvariants(const corvane::Molecule& molecule);

    /// True when the values were made from this molecule in its present state: neither it nor
    /// any of its atoms or bonds has changed since (and it has handed out no non-const graph or
    /// rings). Changes of other molecules do not matter.
    bool describes(const corvane::Molecule& molecule) const;

    /// The invariants kept with the molecule, made now (and kept) when it keeps none for its
    /// present state; changes of other molecules leave them kept. They live while the caller holds
    /// them, whatever changes meanwhile (and then describe the molecule as it was).
    static std::shared_ptr<const MoleculeInvariants> of(const corvane::Molecule& molecule);

    /// How many invariants have been made in this process (from any thread), so that tests can
    /// count the builds that some work causes.
    static std::size_t buildCount();

    /// One entry of a vertex's out-edge list, in the graph's out-edge order. Its bond values and
    /// edge are those of the first entry of the list that leads to the same neighbour, the edge
    /// that findEdge gives for the two vertices.
    struct OutEdge
    {
        std::uint32_t neighbour = 0;
        BondInvariants bond;
        /// The edge's payload reference, as in the graph's edge descriptors.
        const void* edgeProperty = nullptr;
    };

    std::size_t vertexCount() const { return m_vertices.size(); }

    /// False for a vertex without an atom object.
    bool hasAtom(std::size_t vertex) const { return m_vertices[vertex].hasAtom; }
    /// 0 for an empty atom.
    corvane::ElementType elementType(std::size_t vertex) const
    {
        return m_vertices[vertex].elementType;
    }
    int formalCharge(std::size_t vertex) const { return m_atoms[vertex].formalCharge; }
    std::uint32_t degree(std::size_t vertex) const { return m_vertices[vertex].degree; }
    /// Neighbours that are not hydrogen (element type 1).
    std::uint32_t heavyDegree(std::size_t vertex) const { return m_vertices[vertex].heavyDegree; }
    /// Atoms of the element type (0 counts empty atoms).
    std::uint32_t atomCountOf(corvane::ElementType elementType) const;
    /// Hydrogen (element type 1) neighbours.
    int hydrogenCount(std::size_t vertex) const { return m_atoms[vertex].hydrogenCount; }
    bool hasAromaticBond(std::size_t vertex) const { return m_vertices[vertex].aromaticBond; }
    const BondTallies& bondTallies(std::size_t vertex, bool ringBondsOnly) const
    {
        return ringBondsOnly ? m_atoms[vertex].ringTallies : m_atoms[vertex].allTallies;
    }
    std::span<const std::uint16_t> ringSizes(std::size_t vertex) const
    {
        const AtomValues& atom = m_atoms[vertex];
        return {m_ringSizes.data() + atom.ringSizesBegin, atom.ringCount};
    }

    std::span<const OutEdge> outEdges(std::size_t vertex) const
    {
        const VertexValues& key = m_vertices[vertex];
        return {m_outEdges.data() + key.outEdgesBegin, key.degree};
    }
    /// The position of an entry of outEdges() among all out-edges, the index of its bond in
    /// objects().
    std::uint32_t entryIndex(const OutEdge& edge) const
    {
        return static_cast<std::uint32_t>(&edge - m_outEdges.data());
    }
    /// Shared by copies of these invariants; never null.
    const std::shared_ptr<const MoleculeObjects>& objects() const { return m_objects; }

    /// The first out-edge of u that leads to v; null when there is none.
    const OutEdge* findOutEdge(std::size_t u, std::size_t v) const
    {
        for (const OutEdge& edge : outEdges(u)) {
            if (edge.neighbour == v)
                return &edge;
        }
        return nullptr;
    }

private:
    /// Starts fetching what a search reads of the molecule, while the searcher prepares.
    void startFetching() const;

    /// What every search step reads, packed apart from the rest.
    struct VertexValues
    {
        corvane::ElementType elementType{};
        std::uint32_t degree = 0;
        std::uint32_t heavyDegree = 0;
        /// The vertex's out-edges are m_outEdges[outEdgesBegin, outEdgesBegin + degree).
        std::uint32_t outEdgesBegin = 0;
        bool hasAtom = false;
        bool aromaticBond = false;
    };
    struct AtomValues
    {
        int formalCharge = 0;
        int hydrogenCount = 0;
        std::uint32_t ringSizesBegin = 0;
        std::uint32_t ringCount = 0;
        BondTallies allTallies;
        BondTallies ringTallies;
    };

    std::vector<VertexValues> m_vertices;
    std::vector<AtomValues> m_atoms;
    std::vector<std::uint16_t> m_ringSizes;
    std::vector<OutEdge> m_outEdges;
    /// (element type, atom count), by element type.
    std::vector<std::pair<corvane::ElementType, std::uint32_t>> m_elementCounts;
    std::shared_ptr<const MoleculeObjects> m_objects;
    /// What the values were made from, taken before they were made.
    corvane::ChangeSource m_source;
};
