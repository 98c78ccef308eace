#include "smarts/SmartsTraversal.h"
#include "smarts/SmartsVisitors.h"
#include "smarts/SmartsWriter.h"

#include "query/CombinedAtomConstraints.h"
#include "query/StereoConstraints.h"
#include "query/SubstructureConstraint.h"
#include "query/SubstructureSearchQuery.h"

#include <algorithm>
#include <map>
#include <span>
#include <utility>

constexpr int maximumRefinementRounds = 10;
/// Deepest branch nesting kept in input order; deeper trees are written with their deepest
/// branches last, far below the reader's limit on nesting.
constexpr int maximumInputOrderNesting = 100;
/// Highest ring number the two-digit "%nn" form writes.
constexpr std::uint32_t largestTwoDigitRingNumber = 99;

/// Number of distinct values; `scratch` is reused between calls.
static std::size_t distinctCount(const std::vector<std::uint32_t>& values,
                                 std::vector<std::uint32_t>& scratch)
{
    scratch.assign(values.begin(), values.end());
    std::sort(scratch.begin(), scratch.end());
    return static_cast<std::size_t>(std::unique(scratch.begin(), scratch.end()) - scratch.begin());
}

std::vector<WalkBond> QueryWalk::sortedBonds(std::size_t vertex) const
{
    std::vector<WalkBond> bonds;
    const auto& graph = m_query.graph();
    for (const auto& edge : corvane::outEdgeRange(m_query, vertex)) {
        const std::size_t other = oppositeVertex(graph, edge, vertex);
        if (m_folded.count(other) != 0)
            continue;
        bonds.push_back({{boost::source(edge, graph), boost::target(edge, graph), edge}, other});
    }
    if (!m_inputOrder)
        std::stable_sort(bonds.begin(), bonds.end(), [this](const WalkBond& a, const WalkBond& b) {
            return m_rankPosition[a.other] < m_rankPosition[b.other];
        });
    return bonds;
}

// Depth-first walk without recursion, so that long chains cannot exhaust the stack.
SmartsFragment QueryWalk::walkFrom(std::size_t start)
{
    SmartsFragment fragment;
    std::uint32_t ringCounter = 0;
    fragment.push_back({});
    fragment.back().vertex = start;
    m_entryIndex[start] = 0;

    std::vector<Frame> frames;
    frames.push_back({0, sortedBonds(start), 0});
    while (!frames.empty()) {
        Frame& frame = frames.back();
        if (frame.next == frame.bonds.size()) {
            frames.pop_back();
            continue;
        }
        const WalkBond bond = frame.bonds[frame.next++];
        SmartsAtomEntry& current = fragment[frame.entry];
        if (current.incomingBond && current.incomingBond->edge == bond.ref.edge)
            continue;
        const std::size_t otherEntry = m_entryIndex[bond.other];
        if (otherEntry != noEntry) {
            if (current.hasRingClosureOn(bond.ref.edge))
                continue;
            ++ringCounter;
            fragment[otherEntry].ringClosures.push_back({ringCounter, bond.ref});
            fragment[frame.entry].ringClosures.push_back({ringCounter, bond.ref});
            continue;
        }
        SmartsAtomEntry child;
        child.incomingBond = bond.ref;
        child.vertex = bond.other;
        fragment.push_back(std::move(child));
        const std::size_t childIndex = fragment.size() - 1;
        m_entryIndex[bond.other] = childIndex;
        frames.push_back({childIndex, sortedBonds(bond.other), 0});
    }
    placeBranches(fragment);
    orderRingClosures(fragment);
    return fragment;
}

// Every tree child of an atom but the last one written is put in parentheses. The child whose
// subtree needs the most nested parentheses goes last (the others keep the walk's order), so the
// nesting grows with the branching of the tree, not with its size, and the text reads back
// whatever the query's size. Ring closures join an atom to one of its ancestors, so reordering
// the children keeps every closure valid; the numbers are given later, in text order.
void QueryWalk::placeBranches(SmartsFragment& fragment)
{
    const std::size_t count = fragment.size();
    // The children of entry e, in walk order, are childList[childStart[e] .. childStart[e + 1]).
    std::vector<std::size_t> parent(count, noEntry);
    std::vector<std::size_t> childStart(count + 1, 0);
    for (std::size_t index = 1; index < count; ++index) {
        const QueryEdgeRef& bond = *fragment[index].incomingBond;
        const std::size_t other = bond.source == fragment[index].vertex ? bond.target : bond.source;
        parent[index] = m_entryIndex[other];
        ++childStart[parent[index] + 1];
    }
    for (std::size_t index = 0; index < count; ++index)
        childStart[index + 1] += childStart[index];
    std::vector<std::size_t> childList(count > 0 ? count - 1 : 0);
    {
        std::vector<std::size_t> filled(childStart.begin(), childStart.end() - 1);
        for (std::size_t index = 1; index < count; ++index)
            childList[filled[parent[index]]++] = index;
    }
    const auto childrenOf = [&](std::size_t index) {
        return std::span<std::size_t>(childList.data() + childStart[index],
                                      childList.data() + childStart[index + 1]);
    };

    // Nesting of each subtree; children come after their parent in walk order, so one backward
    // pass sees them first. With `reorder`, the deepest child moves to the end.
    std::vector<int> nesting(count, 0);
    const auto computeNesting = [&](bool reorder) {
        for (std::size_t index = count; index-- > 0;) {
            const std::span<std::size_t> kids = childrenOf(index);
            if (kids.empty())
                continue;
            if (reorder) {
                std::size_t deepest = kids.size() - 1;
                for (std::size_t k = kids.size() - 1; k-- > 0;)
                    if (nesting[kids[k]] > nesting[kids[deepest]])
                        deepest = k;
                std::rotate(kids.begin() + deepest, kids.begin() + deepest + 1, kids.end());
            }
            int depth = nesting[kids.back()];
            for (std::size_t k = 0; k + 1 < kids.size(); ++k)
                depth = std::max(depth, nesting[kids[k]] + 1);
            nesting[index] = depth;
        }
    };
    // In input order the atoms keep the walk's order as long as the text stays readable.
    computeNesting(!m_inputOrder);
    if (m_inputOrder && nesting[0] > maximumInputOrderNesting)
        computeNesting(true);

    // Text order: depth-first over the reordered children, with an explicit stack.
    std::vector<std::size_t> order;
    order.reserve(count);
    std::vector<std::size_t> subtreeEnd(count, 0);          // position of the subtree's last entry
    std::vector<std::pair<std::size_t, std::size_t>> stack; // entry, next child
    stack.reserve(count);
    stack.push_back({0, 0});
    order.push_back(0);
    while (!stack.empty()) {
        auto& [entry, next] = stack.back();
        const std::span<std::size_t> kids = childrenOf(entry);
        if (next == kids.size()) {
            subtreeEnd[entry] = order.size() - 1;
            stack.pop_back();
            continue;
        }
        const std::size_t child = kids[next++];
        order.push_back(child);
        stack.push_back({child, 0});
    }

    SmartsFragment ordered;
    ordered.reserve(count);
    for (const std::size_t index : order)
        ordered.push_back(std::move(fragment[index]));
    std::vector<std::size_t> position(count, 0);
    for (std::size_t p = 0; p < count; ++p)
        position[order[p]] = p;
    for (std::size_t index = 0; index < count; ++index) {
        const std::span<std::size_t> kids = childrenOf(index);
        for (std::size_t k = 0; k + 1 < kids.size(); ++k) {
            ++ordered[position[kids[k]]].openBranches;
            ++ordered[subtreeEnd[kids[k]]].closeBranches;
        }
    }
    for (SmartsAtomEntry& entry : ordered)
        m_entryIndex[entry.vertex] = static_cast<std::size_t>(&entry - ordered.data());
    fragment = std::move(ordered);
}

// The walk finds an atom's ring closures in bond-list order, which the text does not keep; they
// are written in an order the text alone fixes, so that a text read back is written the same:
// closings by the position of their opening atom, then openings by that of their closing atom.
void QueryWalk::orderRingClosures(SmartsFragment& fragment) const
{
    for (std::size_t index = 0; index < fragment.size(); ++index) {
        SmartsAtomEntry& entry = fragment[index];
        if (entry.ringClosures.size() < 2)
            continue;
        const auto partner = [&](const RingClosure& closure) {
            const std::size_t other =
                closure.bond.source == entry.vertex ? closure.bond.target : closure.bond.source;
            const std::size_t position = m_entryIndex[other];
            return std::make_pair(position > index, position);
        };
        std::sort(
            entry.ringClosures.begin(), entry.ringClosures.end(),
            [&](const RingClosure& a, const RingClosure& b) { return partner(a) < partner(b); });
    }
}

/// Numbers in order of first appearance. Numbers up to 99 are handed out once each; past 99 a
/// number freed by a closed ring is taken again, and only with 99 rings open at once do numbers
/// pass 99.
void renumberRingClosures(SmartsFragment& fragment)
{
    std::map<std::uint32_t, std::uint32_t> assigned; // walk number -> written number
    std::set<std::uint32_t> freed;
    std::uint32_t nextFresh = 1;
    for (SmartsAtomEntry& entry : fragment) {
        std::vector<std::uint32_t> closedHere;
        for (RingClosure& closure : entry.ringClosures) {
            const auto found = assigned.find(closure.number);
            if (found != assigned.end()) {
                closedHere.push_back(found->second);
                closure.number = found->second;
                assigned.erase(found);
                continue;
            }
            std::uint32_t number = 0;
            if (nextFresh > largestTwoDigitRingNumber && !freed.empty()) {
                number = *freed.begin();
                freed.erase(freed.begin());
            } else {
                number = nextFresh++;
            }
            assigned[closure.number] = number;
            closure.number = number;
        }
        freed.insert(closedHere.begin(), closedHere.end());
    }
}

std::string ringNumberText(std::uint32_t number)
{
    if (number < 10)
        return std::to_string(number);
    if (number <= largestTwoDigitRingNumber)
        return '%' + std::to_string(number);
    return "%(" + std::to_string(number) + ')';
}

std::vector<std::size_t> rankAtoms(const SubstructureSearchQuery& query)
{
    const std::size_t count = corvane::vertexCount(query);
    std::vector<std::uint32_t> invariants(count);
    for (std::size_t v = 0; v < count; ++v)
        invariants[v] = static_cast<std::uint32_t>(corvane::vertexDegree(query, v));
    std::vector<std::uint32_t> scratch;
    std::vector<std::uint32_t> refined(count, 0);
    std::size_t distinct = distinctCount(invariants, scratch);
    for (int round = 0; round < maximumRefinementRounds; ++round) {
        std::fill(refined.begin(), refined.end(), 0);
        for (std::size_t v = 0; v < count; ++v)
            for (const std::size_t neighbour : corvane::adjacentVertexRange(query, v))
                refined[v] += invariants[neighbour];
        invariants.swap(refined);
        const std::size_t refinedDistinct = distinctCount(invariants, scratch);
        if (refinedDistinct == distinct)
            break;
        distinct = refinedDistinct;
    }
    std::vector<std::size_t> ranking(count);
    for (std::size_t v = 0; v < count; ++v)
        ranking[v] = v;
    std::stable_sort(ranking.begin(), ranking.end(), [&invariants](std::size_t a, std::size_t b) {
        return invariants[a] < invariants[b];
    });
    return ranking;
}

void AtomSmartsVisitor::visit(const RecursiveAtomConstraint& constraint)
{
    text.clear();
    handled = false;
    SmartsWriter nested(
        SmartsWriter::InputOrder |
        ((flags & AtomSmartsFlags::KeepConstraintOrder) ? SmartsWriter::KeepConstraintOrder : 0));
    const auto query = constraint.query();
    std::string inner = query ? nested.querySmarts(*query) : std::string{};
    if (nested.hasUnrepresentableConstraints())
        return;
    if (inner.empty()) // a query without atoms matches every atom; "$()" would not read
        inner = "*";
    text = (constraint.matchMode() != 0 ? "!$(" : "$(") + inner + ')';
    handled = true;
}
