#include "molfiles/KeptHydrogenCounts.h"

#include "chemistry/MoleculeGraph.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <deque>
#include <string>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

using corvane::AtomPtr;
using corvane::Molecule;

namespace {

std::atomic<std::uint64_t> conversionsMade{0};

/// The values of an atom the conversion reads without stereo: element, isotope, charges, the
/// annotations (map number, radicals) and the stereo group; floats by their bits.
struct AtomValues
{
    bool present = false;
    int elementType = 0;
    int massNumber = 0;
    int formalCharge = 0;
    std::uint64_t partialCharge = 0;
    int groupKind = 0;
    int groupNumber = 0;
    std::vector<corvane::Annotations::Entry> entries;

    bool operator==(const AtomValues&) const = default;
};

struct BondValues
{
    bool present = false;
    std::size_t source = 0;
    std::size_t target = 0;
    int type = 0;

    bool operator==(const BondValues&) const = default;
};

struct Values
{
    std::vector<AtomValues> atoms;
    std::vector<BondValues> bonds;

    bool operator==(const Values&) const = default;
};

Values valuesOf(const Molecule& molecule)
{
    Values values;
    const auto& graph = molecule.graph();
    values.atoms.reserve(molecule.atomCount());
    for (const std::size_t vertex : corvane::vertexRange(graph)) {
        AtomValues& atom = values.atoms.emplace_back();
        if (const AtomPtr& held = graph[vertex]) {
            atom = {true,
                    int(held->elementType()),
                    held->massNumber(),
                    held->formalCharge(),
                    std::bit_cast<std::uint64_t>(held->partialCharge()),
                    int(held->stereoGroup().kind),
                    int(held->stereoGroup().number),
                    held->entries()};
        }
    }
    for (const auto& edge : corvane::edgeRange(graph)) {
        BondValues& bond = values.bonds.emplace_back();
        if (const corvane::BondPtr& held = graph[edge])
            bond = {true, std::size_t(boost::source(edge, graph)),
                    std::size_t(boost::target(edge, graph)), int(held->type())};
    }
    return values;
}

/// A molecule's values and the toolkit's count of each atom it converted, by vertex.
struct Kept
{
    Values values;
    std::vector<std::pair<std::size_t, int>> counts;
};

/// The last few molecules counted, the latest first: a drawing and its layout read it with
/// different bond types.
constexpr std::size_t keptBound = 4;
thread_local std::deque<Kept> kept;

} // namespace

std::uint64_t detail::keptHydrogenCountsMade()
{
    return conversionsMade.load(std::memory_order_relaxed);
}

void detail::forgetKeptHydrogenCounts()
{
    kept.clear();
}

HydrogenEdit completeHydrogensKeepingCounts(OEMoleculeBridge& bridge)
{
    Molecule* molecule = bridge.molecule();
    if (!molecule || bridge.toolkitMolecule() || bridge.isLimited())
        return bridge.completeHydrogens();
    const std::vector<AtomPtr> atoms = molecule->atoms();
    Values values = valuesOf(*molecule);
    const auto found = std::find_if(
        kept.begin(), kept.end(), [&values](const Kept& entry) { return entry.values == values; });
    if (found != kept.end()) {
        std::rotate(kept.begin(), found, found + 1);
        std::vector<std::pair<AtomPtr, int>> counts;
        counts.reserve(kept.front().counts.size());
        for (const auto& [vertex, count] : kept.front().counts)
            counts.emplace_back(atoms[vertex], count);
        return bridge.completeHydrogensTo(counts);
    }
    conversionsMade.fetch_add(1, std::memory_order_relaxed);
    const std::vector<std::pair<AtomPtr, int>> counts = bridge.toolkitHydrogenCounts();
    std::unordered_map<const corvane::Atom*, std::size_t> vertexOf;
    vertexOf.reserve(atoms.size());
    for (std::size_t vertex = 0; vertex < atoms.size(); ++vertex)
        vertexOf.emplace(atoms[vertex].get(), vertex);
    Kept entry{std::move(values), {}};
    entry.counts.reserve(counts.size());
    bool everyAtomFound = true;
    for (const auto& [atom, count] : counts) {
        const auto vertex = vertexOf.find(atom.get());
        if (vertex == vertexOf.end()) {
            everyAtomFound = false;
            break;
        }
        entry.counts.emplace_back(vertex->second, count);
    }
    if (everyAtomFound) {
        kept.push_front(std::move(entry));
        if (kept.size() > keptBound)
            kept.pop_back();
    }
    return bridge.completeHydrogensTo(counts);
}
