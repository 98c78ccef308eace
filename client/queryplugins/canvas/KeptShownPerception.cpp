#include "canvas/KeptShownPerception.h"

#include "chemistry/Atom.h"
#include "chemistry/Bond.h"
#include "chemistry/MoleculeGraph.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <deque>
#include <string>
#include <unordered_map>
#include <utility>

namespace {

std::atomic<std::uint64_t> perceptionsMade{0};

/// Every value an atom holds, floats by their bits.
struct AtomValues
{
    int elementType = 0;
    int massNumber = 0;
    std::string name;
    int formalCharge = 0;
    std::uint32_t x = 0, y = 0, x3 = 0, y3 = 0, z3 = 0;
    int cipLabel = 0;
    int id = 0;
    int groupKind = 0;
    int groupNumber = 0;
    std::uint64_t partialCharge = 0;
    std::vector<corvane::Annotations::Entry> entries;

    bool operator==(const AtomValues&) const = default;
};

/// Every value a bond holds, with the vertices it joins.
struct BondValues
{
    std::size_t source = 0;
    std::size_t target = 0;
    int type = 0;
    int wedge = 0;
    int inRing = 0;
    int id = 0;
    int doubleBondStereo = 0;
    std::vector<corvane::Annotations::Entry> entries;

    bool operator==(const BondValues&) const = default;
};

struct Drawing
{
    std::vector<AtomValues> atoms;
    std::vector<BondValues> bonds;
    std::vector<std::size_t> aromaticEdges;
    std::vector<std::size_t> lonePairs;

    bool operator==(const Drawing&) const = default;
};

/// The drawing's values; false when an atom or bond is missing.
bool valuesOf(const corvane::Molecule& molecule, Drawing& drawing)
{
    const auto& graph = molecule.graph();
    drawing.atoms.reserve(molecule.atomCount());
    for (const std::size_t vertex : corvane::vertexRange(graph)) {
        const corvane::AtomPtr& atom = graph[vertex];
        if (!atom)
            return false;
        drawing.atoms.push_back(
            {int(atom->elementType()), atom->massNumber(), atom->name(), atom->formalCharge(),
             std::bit_cast<std::uint32_t>(atom->position().x()),
             std::bit_cast<std::uint32_t>(atom->position().y()),
             std::bit_cast<std::uint32_t>(atom->position3D().x()),
             std::bit_cast<std::uint32_t>(atom->position3D().y()),
             std::bit_cast<std::uint32_t>(atom->position3D().z()), int(atom->cipLabel()),
             atom->id(), int(atom->stereoGroup().kind), int(atom->stereoGroup().number),
             std::bit_cast<std::uint64_t>(atom->partialCharge()), atom->entries()});
    }
    for (const auto& edge : corvane::edgeRange(graph)) {
        const corvane::BondPtr& bond = graph[edge];
        if (!bond)
            return false;
        drawing.bonds.push_back({std::size_t(boost::source(edge, graph)),
                                 std::size_t(boost::target(edge, graph)), int(bond->type()),
                                 bond->wedge(), int(bond->inRing().value), bond->id(),
                                 int(bond->doubleBondStereo()), bond->entries()});
    }
    return true;
}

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
    if (!valuesOf(drawn, before)) {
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
        before.aromaticEdges.push_back(found == edgeOf.end() ? edgeOf.size() : found->second);
    }
    before.lonePairs.assign(lonePairs.begin(), lonePairs.end());

    const auto found = std::find_if(
        kept.begin(), kept.end(), [&before](const Kept& entry) { return entry.before == before; });
    if (found != kept.end()) {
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
    Drawing after;
    if (!valuesOf(drawn, after) || after.atoms.size() != before.atoms.size() ||
        after.bonds.size() != before.bonds.size())
        return;
    // Kept only when what the perception wrote is what a hit writes back.
    Drawing written = after;
    for (std::size_t vertex = 0; vertex < written.atoms.size(); ++vertex)
        written.atoms[vertex].cipLabel = before.atoms[vertex].cipLabel;
    for (std::size_t edge = 0; edge < written.bonds.size(); ++edge) {
        BondValues& bond = written.bonds[edge];
        const BondValues& was = before.bonds[edge];
        bond.type = was.type;
        bond.wedge = was.wedge;
        bond.inRing = was.inRing;
        bond.doubleBondStereo = was.doubleBondStereo;
    }
    written.aromaticEdges = before.aromaticEdges;
    written.lonePairs = before.lonePairs;
    if (!(written == before))
        return;
    kept.push_front({std::move(before), std::move(after.atoms), std::move(after.bonds)});
    if (kept.size() > keptBound)
        kept.pop_back();
}
