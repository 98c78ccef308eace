#include "toolkit/SmallestRings.h"
#include "toolkit/ToolkitMolecule.h"

#include <GraphMol/MolOps.h>
#include <GraphMol/RingInfo.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <deque>
#include <optional>
#include <utility>
#include <vector>

namespace toolkit::detail {

namespace {

/// What RDKit's ring search reads of a molecule: its atom count and, in bond order, the atoms
/// of each bond.
struct RingGraph
{
    unsigned int atomCount = 0;
    std::vector<std::pair<unsigned int, unsigned int>> bonds;

    bool operator==(const RingGraph&) const = default;
};

RingGraph ringGraphOf(const RDKit::ROMol& mol)
{
    RingGraph graph;
    graph.atomCount = mol.getNumAtoms();
    graph.bonds.reserve(mol.getNumBonds());
    for (const RDKit::Bond* bond : mol.bonds())
        graph.bonds.emplace_back(bond->getBeginAtomIdx(), bond->getEndAtomIdx());
    return graph;
}

/// Everything the search leaves on the molecule: the rings, and the rings beyond the smallest set
/// that symmetrizeSSSR (run by the depiction) adds back, which the search sets only when it
/// finds some.
struct KeptRings
{
    RingGraph graph;
    RDKit::RingInfo rings;
    std::optional<RDKit::VECT_INT_VECT> extraRings;
};

/// Most recently used first.
thread_local std::deque<KeptRings> kept;
std::atomic<std::uint64_t> ringPerceptions{0};

} // namespace

void forgetKeptRings()
{
    kept.clear();
}

void findSmallestRings(const RDKit::ROMol& mol)
{
    RDKit::RingInfo* rings = mol.getRingInfo();
    if (rings->isInitialized())
        return;
    ringPerceptions.fetch_add(1, std::memory_order_relaxed);
    RingGraph graph = ringGraphOf(mol);
    const auto found = std::find_if(kept.begin(), kept.end(), [&graph](const KeptRings& entry) {
        return entry.graph == graph;
    });
    if (found != kept.end()) {
        *rings = found->rings;
        if (found->extraRings)
            mol.setProp(RDKit::common_properties::extraRings, *found->extraRings, true);
        std::rotate(kept.begin(), found, found + 1);
        return;
    }
    // The search leaves extra rings already there alone when it finds none: set aside, they show
    // whether this search found some, and go back when it did not.
    RDKit::VECT_INT_VECT earlier;
    const bool hadExtraRings = mol.getPropIfPresent(RDKit::common_properties::extraRings, earlier);
    if (hadExtraRings)
        mol.clearProp(RDKit::common_properties::extraRings);
    RDKit::MolOps::findSSSR(mol);
    std::optional<RDKit::VECT_INT_VECT> extraRings;
    RDKit::VECT_INT_VECT extras;
    if (mol.getPropIfPresent(RDKit::common_properties::extraRings, extras))
        extraRings = std::move(extras);
    else if (hadExtraRings)
        mol.setProp(RDKit::common_properties::extraRings, earlier, true);
    kept.push_front({std::move(graph), *rings, std::move(extraRings)});
    if (kept.size() > keptRingGraphs)
        kept.pop_back();
}

} // namespace toolkit::detail

namespace toolkit {

std::uint64_t ringPerceptionCount()
{
    return detail::ringPerceptions.load(std::memory_order_relaxed);
}

} // namespace toolkit
