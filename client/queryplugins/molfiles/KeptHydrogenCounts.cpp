/*
 * Completes a molecule's hydrogens while sparing repeated toolkit conversions. The molecule's
 * values are looked up among the entries the calling thread keeps; a hit turns stored vertex
 * numbers back into the new molecule's atoms and hands the counts to the bridge, a miss asks the
 * toolkit, applies its counts and stores them for next time. A molecule whose values cannot be
 * read is completed by the bridge alone.
 */
#include "molfiles/KeptHydrogenCounts.h"

#include "molfiles/DrawingValues.h"

#include <algorithm>
#include <atomic>
#include <deque>
#include <unordered_map>
#include <utility>
#include <vector>

using corvane::AtomPtr;
using corvane::Molecule;

namespace {

std::atomic<std::uint64_t> conversionsMade{0};

/// A molecule's values and the toolkit's count of each atom it converted, by vertex.
struct Kept
{
    DrawingValues values;
    // Vertices instead of atom pointers, because the next molecule with the same values has atom
    // objects of its own.
    std::vector<std::pair<std::size_t, int>> counts;
};

/// The last few molecules counted, the latest first: a drawing and its layout read it with
/// different bond types.
constexpr std::size_t keptBound = 4;
// One list per thread, so no lock is needed; forgetKeptHydrogenCounts() clears the calling
// thread's list only.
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
    // Every value, also those the conversion does not read: a drawing shown again holds them all.
    DrawingValues values;
    if (!drawingValuesOf(*molecule, values)) {
        conversionsMade.fetch_add(1, std::memory_order_relaxed);
        return bridge.completeHydrogens();
    }
    const std::vector<AtomPtr> atoms = molecule->atoms();
    const auto found = std::find_if(
        kept.begin(), kept.end(), [&values](const Kept& entry) { return entry.values == values; });
    if (found != kept.end()) {
        // Moves the entry to the front and keeps the others in order: with A, B, C, D kept, a hit
        // on C leaves C, A, B, D, and D is dropped next.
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
    // An atom outside the molecule has no vertex to store its count under, so nothing is kept, yet
    // the counts still go to the bridge below.
    if (everyAtomFound) {
        kept.push_front(std::move(entry));
        if (kept.size() > keptBound)
            kept.pop_back();
    }
    return bridge.completeHydrogensTo(counts);
}
