/*
 * Runs a perception on a drawn molecule, or skips it and writes back what an earlier run on an
 * equal drawing produced. The values before the run, the edges drawn aromatic and the lone-pair
 * atoms together serve as the key, compared in full with the few entries each thread keeps.
 * Results are stored by vertex and edge number, so a hit depends on the graph being walked in the
 * same order as when they were read.
 */
#include "canvas/KeptShownPerception.h"

#include "chemistry/Atom.h"
#include "chemistry/Bond.h"
#include "chemistry/MoleculeGraph.h"
#include "molfiles/DrawingValues.h"

#include <algorithm>
#include <atomic>
#include <deque>
#include <unordered_map>
#include <utility>

namespace {

std::atomic<std::uint64_t> perceptionsMade{0};

struct Drawing
{
    DrawingValues values;
    std::vector<std::size_t> aromaticEdges;
    std::vector<std::size_t> lonePairs;

    bool operator==(const Drawing&) const = default;
};

/// What the perception of a drawing wrote, by vertex and edge.
struct Kept
{
    Drawing before;
    std::vector<AtomValues> atomsAfter;
    std::vector<BondValues> bondsAfter;
};

/// The last drawings perceived, the latest first.
constexpr std::size_t keptBound = 2;
thread_local std::deque<Kept> kept;

// Sets the state directly, since going through bool would turn the indeterminate state into true.
boost::logic::tribool triboolOf(int value)
{
    boost::logic::tribool result(boost::logic::indeterminate);
    result.value = static_cast<decltype(result.value)>(value);
    return result;
}

} // namespace

std::uint64_t detail::keptShownPerceptionsMade()
{
    return perceptionsMade.load(std::memory_order_relaxed);
}

// Empties the calling thread's entries; those of other threads stay.
void detail::forgetKeptShownPerceptions()
{
    kept.clear();
}

void perceiveShownDrawing(corvane::Molecule& drawn,
                          const std::vector<corvane::BondPtr>& drawnAromatic,
                          const std::set<std::size_t>& lonePairs,
                          const std::function<void()>& perceive)
{
    Drawing before;
    // Without readable values there is no key, so the perception simply runs and nothing is kept.
    if (!drawingValuesOf(drawn, before.values)) {
        ++perceptionsMade;
        perceive();
        return;
    }
    const auto& graph = drawn.graph();
    std::unordered_map<const corvane::Bond*, std::size_t> edgeOf;
    edgeOf.reserve(drawn.bondCount());
    std::size_t index = 0;
    for (const auto& edge : corvane::edgeRange(graph))
        edgeOf.emplace(graph[edge].get(), index++);
    for (const corvane::BondPtr& bond : drawnAromatic) {
        const auto found = edgeOf.find(bond.get());
        // A bond that is not in the molecule gets the number one past the last edge: with 6 edges,
        // 0 to 5 are real and 6 means outside.
        before.aromaticEdges.push_back(found == edgeOf.end() ? edgeOf.size() : found->second);
    }
    before.lonePairs.assign(lonePairs.begin(), lonePairs.end());

    const auto found = std::find_if(
        kept.begin(), kept.end(), [&before](const Kept& entry) { return entry.before == before; });
    if (found != kept.end()) {
        // Moves the hit to the front and leaves the others in order, so the entry dropped when the
        // bound is passed is the one used longest ago.
        std::rotate(kept.begin(), found, found + 1);
        const Kept& served = kept.front();
        for (const std::size_t vertex : corvane::vertexRange(graph)) {
            const auto label =
                static_cast<corvane::RSStereoChemistry>(served.atomsAfter[vertex].cipLabel);
            if (graph[vertex]->cipLabel() != label)
                graph[vertex]->setCipLabel(label);
        }
        index = 0;
        for (const auto& edge : corvane::edgeRange(graph)) {
            const BondValues& after = served.bondsAfter[index++];
            corvane::Bond& bond = *graph[edge];
            bond.setType(static_cast<corvane::Bond::Type>(after.type));
            bond.setWedge(after.wedge);
            bond.setInRing(triboolOf(after.inRing));
            bond.setDoubleBondStereo(
                static_cast<corvane::EZStereoChemistry>(after.doubleBondStereo));
        }
        return;
    }
    ++perceptionsMade;
    perceive();
    DrawingValues after;
    // Values are matched by number, so a result with atoms or bonds added or removed could not be
    // written back.
    if (!drawingValuesOf(drawn, after) || after.atoms.size() != before.values.atoms.size() ||
        after.bonds.size() != before.values.bonds.size())
        return;
    // Kept only when what the perception wrote is what a hit writes back.
    DrawingValues written = after;
    // Puts the fields a hit restores back to their old values; if anything still differs, a hit
    // would lose that change, so the result is not kept.
    for (std::size_t vertex = 0; vertex < written.atoms.size(); ++vertex)
        written.atoms[vertex].cipLabel = before.values.atoms[vertex].cipLabel;
    for (std::size_t edge = 0; edge < written.bonds.size(); ++edge) {
        BondValues& bond = written.bonds[edge];
        const BondValues& was = before.values.bonds[edge];
        bond.type = was.type;
        bond.wedge = was.wedge;
        bond.inRing = was.inRing;
        bond.doubleBondStereo = was.doubleBondStereo;
    }
    if (!(written == before.values))
        return;
    kept.push_front({std::move(before), std::move(after.atoms), std::move(after.bonds)});
    if (kept.size() > keptBound)
        kept.pop_back();
}
