#include "toolkit/SmallestRings.h"

#include <GraphMol/MolOps.h>
#include <GraphMol/RingInfo.h>

#include <algorithm>
#include <cstdint>
#include <deque>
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

struct KeptRings
{
    RingGraph graph;
    RDKit::RingInfo rings;
};

/// Most recently used first.
thread_local std::deque<KeptRings> kept;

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
    RingGraph graph = ringGraphOf(mol);
    const auto found = std::find_if(kept.begin(), kept.end(), [&graph](const KeptRings& entry) {
        return entry.graph == graph;
    });
    if (found != kept.end()) {
        *rings = found->rings;
        std::rotate(kept.begin(), found, found + 1);
        return;
    }
    RDKit::MolOps::findSSSR(mol);
    kept.push_front({std::move(graph), *rings});
    if (kept.size() > keptRingGraphs)
        kept.pop_back();
}

} // namespace toolkit::detail
