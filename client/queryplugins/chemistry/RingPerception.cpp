/*
 * Finds small rings in a molecule's bond graph and records them on the molecule. A depth-first
 * pass collects the vertices that lie on cycles and counts the closing edges. Rounds of
 * level-by-level path growth from one start vertex then join pairs of paths into rings. Accepted
 * rings feed back into the shared state: they shrink the set of vertices still to be served, and
 * they block later rings that would contain them. The two functions at the end each run a fresh
 * search, one to build the ring membership and the other to set bond flags.
 */
#include "chemistry/RingPerception.h"

#include "chemistry/Atom.h"
#include "chemistry/Bond.h"
#include "chemistry/Molecule.h"
#include "chemistry/RingData.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace corvane {

namespace {

// Stands both for "not on pathStack" and for "no parent" at the root of a search.
constexpr std::size_t npos = std::numeric_limits<std::size_t>::max();
/// Path growth stops at a level holding more paths than this.
constexpr std::size_t maxPathsPerLevel = 100;

bool containsSorted(const std::vector<std::size_t>& sorted, std::size_t vertex)
{
    return std::binary_search(sorted.begin(), sorted.end(), vertex);
}

} // namespace

// Resets all working state first, so one finder can serve several graphs. The helpers reach the
// adjacency through a stored pointer, so it must outlive this call. Its vertex numbers are used as
// unchecked indices and must be below the neighbour list count.
std::vector<RingFinder::Ring> RingFinder::findRings(const Adjacency& adjacency)
{
    const std::size_t count = adjacency.neighbours.size();
    m_adjacency = &adjacency;
    visited.assign(count, false);
    pathStack.clear();
    m_stackPosition.assign(count, npos);
    cycleVertices.clear();
    m_isCycleVertex.assign(count, false);
    backEdgeCount = 0;
    rings.clear();
    m_ringVertexSets.clear();
    m_ringsOfVertex.assign(count, {});
    remaining.clear();
    m_seenStamp.assign(count, 0);
    m_stamp = 0;
    if (count == 0)
        return {};

    // Every connected part gets its own search, started at its smallest vertex.
    for (std::size_t vertex = 0; vertex < count; ++vertex)
        if (!visited[vertex])
            markCycles(vertex);
    if (cycleVertices.empty())
        return {};
    for (std::size_t vertex : cycleVertices)
        m_isCycleVertex[vertex] = true;

    remaining = cycleVertices;
    // The back edge count limits the rounds, not the rings: two triangles sharing only the start
    // vertex are both accepted in one round. Every ring accepted in a round contains its start, so
    // a successful round removes at least that vertex from remaining.
    for (unsigned int iteration = 0; iteration < backEdgeCount; ++iteration) {
        if (remaining.empty()) {
            remaining = uncoveredCycleVertices();
            if (remaining.empty())
                break;
        }
        const std::size_t start = *remaining.begin();
        // Nothing accepted leaves the state as it was, so every later iteration would repeat
        // this one.
        if (expandPaths({Ring{start}}) == 0)
            break;
    }
    return rings;
}

// An edge to a vertex still on pathStack closes a cycle made of the stack from that vertex to the
// top. With 0, 1, 2, 3 on the stack, an edge from 3 to 1 marks 1, 2 and 3.
void RingFinder::markCycles(std::size_t root)
{
    struct Frame
    {
        std::size_t vertex;
        std::size_t parent;
        std::size_t nextNeighbour;
    };
    const auto& neighbours = m_adjacency->neighbours;

    auto enter = [&](std::size_t vertex) {
        visited[vertex] = true;
        m_stackPosition[vertex] = pathStack.size();
        pathStack.push_back(vertex);
    };

    std::vector<Frame> frames;
    enter(root);
    frames.push_back({root, npos, 0});
    while (!frames.empty()) {
        // The push_back below can invalidate this reference, so the vertex is copied and the
        // neighbour counter advanced before frames grows.
        Frame& frame = frames.back();
        const std::size_t vertex = frame.vertex;
        if (frame.nextNeighbour == neighbours[vertex].size()) {
            // Once off the stack, a vertex no longer counts as an ancestor. The same closing edge,
            // met again from its upper end, is therefore not counted twice.
            m_stackPosition[vertex] = npos;
            pathStack.pop_back();
            frames.pop_back();
            continue;
        }
        const std::size_t neighbour = neighbours[vertex][frame.nextNeighbour++];
        // The vertex the search came from is skipped along all its edges.
        if (neighbour == frame.parent)
            continue;
        if (!visited[neighbour]) {
            enter(neighbour);
            frames.push_back({neighbour, vertex, 0});
        } else if (m_stackPosition[neighbour] != npos) {
            for (std::size_t position = m_stackPosition[neighbour]; position < pathStack.size();
                 ++position)
                cycleVertices.insert(pathStack[position]);
            ++backEdgeCount;
        }
    }
}

// An edge is covered when one accepted ring holds both its ends, even if they are not consecutive
// there. A bond linking two separate rings also joins two cycle vertices, so its ends are returned
// although no ring can cover it.
std::set<std::size_t> RingFinder::uncoveredCycleVertices() const
{
    std::set<std::size_t> result;
    for (const auto& [source, target] : m_adjacency->edges) {
        if (!m_isCycleVertex[source] || !m_isCycleVertex[target])
            continue;
        const auto& ringsOfSource = m_ringsOfVertex[source];
        const bool covered =
            std::any_of(ringsOfSource.begin(), ringsOfSource.end(), [&](std::size_t ring) {
                return containsSorted(m_ringVertexSets[ring], target);
            });
        if (!covered) {
            result.insert(source);
            result.insert(target);
        }
    }
    return result;
}

std::size_t RingFinder::expandPaths(std::vector<Ring> paths)
{
    const auto& neighbours = m_adjacency->neighbours;
    // Two paths meet halfway round a ring, so half the cycle vertices is far enough. For a lone
    // six-membered ring the limit is 3: paths of 3 vertices may still grow to 4, where both
    // directions reach the opposite vertex.
    const double maxLength = 0.5 * static_cast<double>(cycleVertices.size());

    // Each level grows every path by one vertex; the first level that closes a ring ends it.
    while (true) {
        // All paths of a level have equal length, so the first one speaks for all. An oversized
        // level has already been tested for rings when it was grown; it is only not extended
        // further.
        if (paths.empty() || static_cast<double>(paths.front().size()) > maxLength ||
            paths.size() > maxPathsPerLevel)
            return 0;

        std::vector<Ring> grown;
        for (const Ring& path : paths) {
            for (std::size_t next : neighbours[path.back()]) {
                if (!m_isCycleVertex[next])
                    continue;
                // Only the direct step back is barred here. Paths may still revisit older
                // vertices, which the repeated-vertex test on the candidate catches.
                if (path.size() >= 2 && next == path[path.size() - 2])
                    continue;
                Ring extended = path;
                extended.push_back(next);
                grown.push_back(std::move(extended));
            }
        }
        if (grown.empty())
            return 0;

        // Only pairs whose ends meet or are bonded close a ring; index paths by end vertex so
        // the pairs are found without testing all of them, then take them in (A, B) order.
        std::vector<std::vector<std::size_t>> pathsEndingAt(neighbours.size());
        for (std::size_t index = 0; index < grown.size(); ++index)
            pathsEndingAt[grown[index].back()].push_back(index);

        std::size_t best = 10000;
        std::vector<Ring> candidates;
        std::set<std::size_t> usedEnds;
        std::vector<std::size_t> partners;
        for (std::size_t first = 0; first < grown.size(); ++first) {
            const Ring& a = grown[first];
            const std::size_t end = a.back();
            partners.clear();
            auto collect = [&](std::size_t vertex) {
                const auto& list = pathsEndingAt[vertex];
                // Indices were added in ascending order, so each list is sorted and upper_bound
                // yields only later paths. Each pair is thus considered once.
                partners.insert(partners.end(), std::upper_bound(list.begin(), list.end(), first),
                                list.end());
            };
            collect(end);
            for (std::size_t neighbour : neighbours[end])
                if (neighbour != end)
                    collect(neighbour);
            std::sort(partners.begin(), partners.end());
            // Parallel edges list a neighbour twice, which would collect the same partners again.
            partners.erase(std::unique(partners.begin(), partners.end()), partners.end());

            for (std::size_t second : partners) {
                const Ring& b = grown[second];
                // Both first steps would end up in the candidate, so a shared one always means a
                // repeated vertex.
                if (a.size() > 2 && a[1] == b[1])
                    continue;
                // Runs out along a and back along b, leaving out b's copy of the start. In a
                // five-membered ring, 0-1-2 and 0-4-3 have bonded ends and give 0, 1, 2, 3, 4.
                Ring candidate = a;
                // Meeting ends share the last vertex; bonded ends keep both.
                const std::size_t from = b.back() == end ? b.size() - 2 : b.size() - 1;
                for (std::size_t position = from; position >= 1; --position)
                    candidate.push_back(b[position]);
                // Two vertices joined by parallel edges are no ring.
                if (candidate.size() < 3 || hasRepeatedVertex(candidate))
                    continue;
                const std::size_t size = candidate.size();
                if (size < best) {
                    candidates.clear();
                    usedEnds.clear();
                }
                best = std::min(best, size);
                // The last vertex is b[1], the neighbour of the start by which the ring returns.
                // Of equally short candidates, only the first for each such neighbour is kept.
                if (size == best && usedEnds.insert(candidate.back()).second)
                    candidates.push_back(std::move(candidate));
            }
        }

        // Candidates that addRing turns down do not end the search; if none is accepted, the grown
        // paths go on to the next level.
        std::size_t accepted = 0;
        for (const Ring& candidate : candidates)
            if (addRing(candidate))
                ++accepted;
        if (accepted > 0)
            return accepted;
        paths = std::move(grown);
    }
}

// Raising the stamp makes all earlier marks stale at once, so the array needs no clearing between
// calls.
bool RingFinder::hasRepeatedVertex(const Ring& ring)
{
    ++m_stamp;
    for (std::size_t vertex : ring) {
        if (m_seenStamp[vertex] == m_stamp)
            return true;
        m_seenStamp[vertex] = m_stamp;
    }
    return false;
}

// Rejects a ring whose vertices include all those of an accepted one, which also covers the same
// set in another order. In two fused six-membered rings, the outer ring of 10 is refused once
// either small ring is in. A rejected ring changes neither the ring lists nor remaining.
bool RingFinder::addRing(const Ring& ring)
{
    if (hasRepeatedVertex(ring))
        return false;
    Ring vertexSet = ring;
    std::sort(vertexSet.begin(), vertexSet.end());
    for (const Ring& accepted : m_ringVertexSets)
        if (std::includes(vertexSet.begin(), vertexSet.end(), accepted.begin(), accepted.end()))
            return false;
    // The same index addresses rings and m_ringVertexSets, so both must grow together.
    const std::size_t index = rings.size();
    rings.push_back(ring);
    m_ringVertexSets.push_back(std::move(vertexSet));
    for (std::size_t vertex : ring) {
        m_ringsOfVertex[vertex].push_back(index);
        remaining.erase(vertex);
    }
    return true;
}

namespace {

/// The bond of the edge found between consecutive members, for every pair of the ring.
template <class Visit>
void forEachRingBond(const Molecule& molecule, const RingFinder::Ring& ring, Visit visit)
{
    for (std::size_t position = 0; position < ring.size(); ++position) {
        // The modulo closes the ring: in a ring of six, position 5 is paired with position 0.
        const std::size_t next = ring[(position + 1) % ring.size()];
        const auto [edge, found] = findEdge(molecule, ring[position], next);
        // A pair without an edge is passed on as an empty pointer, so visitors must test for null.
        visit(found ? graphEdge(molecule, edge) : BondPtr());
    }
}

} // namespace

void perceiveRings(Molecule& molecule, bool force)
{
    if (!force && std::as_const(molecule).ringMembership().isPerceived())
        return;

    RingMembership membership;
    membership.setPerceived(true);
    int counter = 1;
    for (const RingFinder::Ring& ring : RingFinder().findRings(molecule)) {
        std::vector<AtomPtr> members;
        std::vector<unsigned int> atomIds;
        for (std::size_t vertex : ring) {
            const AtomPtr& atom = graphVertex(molecule, vertex);
            members.push_back(atom);
            // A missing atom is entered as 0, which keeps the ids in step with the ring positions.
            atomIds.push_back(atom ? static_cast<unsigned int>(atom->id()) : 0u);
        }
        // A single missing or non-aromatic bond clears this for the whole ring.
        bool aromatic = true;
        forEachRingBond(molecule, ring, [&](const BondPtr& bond) {
            if (!bond || !bond->isAromaticType())
                aromatic = false;
        });

        RingData record;
        record.setId(counter++);
        record.setAtoms(std::move(atomIds));
        record.setFlag(aromatic);
        record.setCanonicalText(ringTextOfAtoms(members, aromatic));
        membership.addRing(record);
    }
    // Stored even when no ring was found, so that an acyclic molecule also counts as perceived.
    molecule.setRingMembership(membership);
}

void markRingBonds(Molecule& molecule)
{
    // All flags are cleared before any is set, because a bond shared by two rings would otherwise
    // depend on the order of the rings.
    for (const auto& edge : edgeRange(molecule))
        if (const BondPtr& bond = graphEdge(molecule, edge))
            bond->setInRing(false);
    for (const RingFinder::Ring& ring : RingFinder().findRings(molecule))
        forEachRingBond(molecule, ring, [](const BondPtr& bond) {
            if (bond)
                bond->setInRing(true);
        });
}

} // namespace corvane
