/*
 * Reads what a search tests of a molecule's atoms and bonds into flat lists. The constructor
 * visits the vertices in order and appends the ring sizes and out-edges of each to lists shared by
 * the whole molecule, keeping begin offsets per vertex, so a vertex's values are one slice. of()
 * hands out the set kept with the molecule when it can be used, and otherwise builds one and gives
 * it to the molecule to keep. tallyBonds() and appendRingSizes() work on the molecule itself and
 * also supply the constructor.
 */
#include "query/MoleculeInvariants.h"

#include "chemistry/Atom.h"
#include "chemistry/Bond.h"
#include "chemistry/Hydrogens.h"
#include "chemistry/Molecule.h"
#include "chemistry/MoleculeGraph.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <typeinfo>

BondTallies tallyBonds(std::size_t vertex, const corvane::Molecule& molecule, bool ringBondsOnly)
{
    const auto& graph = corvane::graphOf(molecule);
    BondTallies tallies;
    for (const auto& edge : corvane::outEdgeRange(molecule, vertex)) {
        const auto& bond = graph[edge];
        // An indeterminate ring state counts as a ring bond; bool() because tribool's && would
        // evaluate a missing bond.
        if (ringBondsOnly && bond && bool(!bond->inRing()))
            continue;
        const auto& neighbour = graph[boost::target(edge, graph)];
        // A neighbour without an atom object counts as heavy, and a hydrogen behind an edge
        // without a bond object as plain.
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
    // Sizes are added behind what the list already holds; the constructor relies on this to gather
    // the sizes of many atoms in one list. The rings are looked up by the atom's id, not by its
    // vertex.
    const auto& atom = corvane::graphVertex(molecule, vertex);
    if (!atom)
        return;
    const auto& membership = molecule.ringMembership();
    const auto& rings = membership.rings();
    for (const auto& member : membership.membersWithId(static_cast<unsigned int>(atom->id()))) {
        const std::size_t size = rings[member.ring].size();
        // Capped, because a plain cast would wrap: a ring of 65536 atoms would be stored as size
        // 0.
        sizes.push_back(static_cast<std::uint16_t>(std::min<std::size_t>(size, 0xffff)));
    }
}

namespace {

// Atomic because builds may run in several threads; relaxed order is enough, since the count
// guards no other data.
std::atomic<std::size_t> invariantBuilds{0};

BondInvariants bondInvariantsOf(const corvane::BondPtr& bond)
{
    BondInvariants values;
    if (bond) {
        values.type = bond->type();
        values.wedge = bond->wedge();
        values.doubleBondStereo = bond->doubleBondStereo();
        values.inRing = bond->inRing();
        values.hasBond = true;
    }
    return values;
}

} // namespace

// The change source is taken in the initializer list, before the body reads any value, so the
// values are not tied to a state later than the one they were read from.
MoleculeInvariants::MoleculeInvariants(const corvane::Molecule& molecule)
    : m_source(molecule.changeSource())
{
    invariantBuilds.fetch_add(1, std::memory_order_relaxed);
    const auto& graph = corvane::graphOf(molecule);
    const std::size_t count = corvane::vertexCount(molecule);
    m_vertices.resize(count);
    m_atoms.resize(count);
    // An edge shows up in the out-edge lists of both its ends, hence twice the edge count.
    m_outEdges.reserve(2 * corvane::edgeCount(molecule));
    auto objects = std::make_shared<MoleculeObjects>();
    objects->atoms.reserve(count);
    objects->bonds.reserve(2 * corvane::edgeCount(molecule));
    for (std::size_t vertex = 0; vertex < count; ++vertex) {
        VertexValues& key = m_vertices[vertex];
        AtomValues& values = m_atoms[vertex];
        const auto& atom = corvane::graphVertex(molecule, vertex);
        key.hasAtom = atom != nullptr;
        // A null atom is stored as well, so that the position in this list stays the vertex
        // number.
        objects->atoms.push_back(atom);
        if (atom) {
            key.elementType = atom->elementType();
            values.formalCharge = atom->formalCharge();
        }
        // outEdges() takes this as the length of the vertex's slice, so it has to equal the number
        // of entries appended in the loop below.
        key.degree = static_cast<std::uint32_t>(corvane::vertexDegree(molecule, vertex));
        values.hydrogenCount =
            corvane::hydrogenNeighbourCount(vertex, molecule, corvane::protiumOnlyMode);
        key.aromaticBond = corvane::hasAromaticBond(vertex, molecule);
        values.allTallies = tallyBonds(vertex, molecule, false);
        values.ringTallies = tallyBonds(vertex, molecule, true);
        key.heavyDegree = static_cast<std::uint32_t>(values.allTallies.heavy);
        // The offset is taken before the sizes are appended and the count after: with 4 sizes
        // already held and an atom in two rings, the offset is 4, the list grows to 6 and the
        // count is 2.
        values.ringSizesBegin = static_cast<std::uint32_t>(m_ringSizes.size());
        appendRingSizes(vertex, molecule, m_ringSizes);
        values.ringCount = static_cast<std::uint32_t>(m_ringSizes.size() - values.ringSizesBegin);

        const auto begin = m_outEdges.size();
        // The search for an earlier entry below also starts here, so it stays within this vertex's
        // own entries.
        key.outEdgesBegin = static_cast<std::uint32_t>(begin);
        for (const auto& edge : corvane::outEdgeRange(molecule, vertex)) {
            OutEdge entry;
            entry.neighbour = static_cast<std::uint32_t>(boost::target(edge, graph));
            // A second edge to the same neighbour stands for the first, as findEdge does.
            const auto first = std::find_if(
                m_outEdges.begin() + static_cast<std::ptrdiff_t>(begin), m_outEdges.end(),
                [&](const OutEdge& earlier) { return earlier.neighbour == entry.neighbour; });
            // Either branch adds one bond object, and one entry follows after it. The two lists
            // thus stay in step, which lets entryIndex() of an out-edge serve as the index of its
            // bond object.
            if (first != m_outEdges.end()) {
                entry.bond = first->bond;
                entry.edgeProperty = first->edgeProperty;
                objects->bonds.push_back(objects->bonds[entryIndex(*first)]);
            } else {
                entry.bond = bondInvariantsOf(graph[edge]);
                entry.edgeProperty = edge.get_property();
                objects->bonds.push_back(graph[edge]);
            }
            m_outEdges.push_back(entry);
        }
    }

    // Stored once it is complete, because m_objects gives const access only.
    m_objects = std::move(objects);

    for (const VertexValues& key : m_vertices) {
        // Inserting at the lower bound keeps the list sorted without duplicates, as the binary
        // search in atomCountOf() requires: element types 6, 1, 6 end as (1, 1), (6, 2). Vertices
        // without an atom are counted under the default element type.
        auto found = std::lower_bound(
            m_elementCounts.begin(), m_elementCounts.end(), key.elementType,
            [](const auto& entry, corvane::ElementType type) { return entry.first < type; });
        if (found == m_elementCounts.end() || found->first != key.elementType)
            found = m_elementCounts.insert(found, {key.elementType, 0});
        ++found->second;
    }
}

bool MoleculeInvariants::describes(const corvane::Molecule& molecule) const
{
    return molecule.isDescribedBy(m_source);
}

std::size_t MoleculeInvariants::buildCount()
{
    return invariantBuilds.load(std::memory_order_relaxed);
}

std::uint32_t MoleculeInvariants::atomCountOf(corvane::ElementType elementType) const
{
    const auto found = std::lower_bound(
        m_elementCounts.begin(), m_elementCounts.end(), elementType,
        [](const auto& entry, corvane::ElementType type) { return entry.first < type; });
    return found != m_elementCounts.end() && found->first == elementType ? found->second : 0;
}

namespace {

/// Starts fetching the first `limit` bytes of the list, one cache line at a time.
template <class Value> void prefetchList(const std::vector<Value>& values, std::size_t limit)
{
    constexpr std::size_t line = 64;
    const auto* bytes = reinterpret_cast<const char*>(values.data());
    // Bounded by the list's own size, so no address past its end is formed; an empty list fetches
    // nothing.
    const std::size_t size = std::min(values.size() * sizeof(Value), limit);
    for (std::size_t offset = 0; offset < size; offset += line)
        __builtin_prefetch(bytes + offset);
}

} // namespace

void MoleculeInvariants::startFetching() const
{
    // A search looks at the atoms and their bonds in the graph's order, not the lists' order:
    // without this, each one would wait for its own line. Large molecules get their first
    // atoms' lines only.
    constexpr std::size_t limit = 4096;
    // The limit comes to 64 lines of each of these two lists; the element counts get one line.
    prefetchList(m_vertices, limit);
    prefetchList(m_outEdges, limit);
    prefetchList(m_elementCounts, 64);
}

std::shared_ptr<const MoleculeInvariants> MoleculeInvariants::of(const corvane::Molecule& molecule)
{
    // Its vertex count is read after the kept values' lock, which would wait for it.
    __builtin_prefetch(&corvane::graphOf(molecule));
    auto kept = molecule.derivedValues();
    // The molecule keeps values through a base class, so the exact class is checked before the
    // cast; the class is final, so no derived one is missed.
    if (kept && typeid(*kept) == typeid(MoleculeInvariants)) {
        auto invariants = std::static_pointer_cast<const MoleculeInvariants>(std::move(kept));
        // Callers index the lists by the molecule's vertices, so a set made for another vertex
        // count is not used and a new one is built.
        if (invariants->vertexCount() == corvane::vertexCount(molecule)) {
            invariants->startFetching();
            return invariants;
        }
    }
    auto made = std::make_shared<const MoleculeInvariants>(molecule);
    // The source passed on is the one taken before the build, not the molecule's state at this
    // moment.
    molecule.keepDerivedValues(made, made->m_source);
    return made;
}
