#pragma once

// Shortest simple paths between two vertices of a molecule or query graph.
//
// enumeratePaths keeps the interface of a depth-first path search (a state record, a depth and a
// limit passed by reference) but finds the path by breadth-first search, so its cost is linear in
// the graph size. Its result is the path that a depth-first search in out-edge order would keep:
// the first of the shortest paths in out-edge order. Bond and fragment-boundary operations are
// members of Molecule and MolecularFragment (Paths.cpp).

#include "chemistry/Molecule.h"
#include "chemistry/MoleculeGraph.h"

#include <cstddef>
#include <optional>
#include <set>
#include <vector>

namespace corvane {

/// Limit passed to enumeratePaths when any length is acceptable; left unchanged when no path
/// exists.
inline constexpr int noPathLimit = 99999;

/// State of one path search. Molecule and query graphs share the edge descriptor type.
struct PathSearchState
{
    using Edge = MoleculeGraph::edge_descriptor;

    /// Vertices the path must not enter (the start vertex itself is always allowed).
    std::set<std::size_t> visited;
    /// Edges the path must not use, compared by their payload slot.
    std::set<Edge> excludedEdges;
    /// Prefix put before the path found when it is copied to bestPath.
    std::vector<std::size_t> currentPath;
    /// Best path found: currentPath, then start to target inclusive; empty when none was found.
    std::vector<std::size_t> bestPath;
};

/// Length in bonds of the shortest path from start to target that enters no vertex of blocked
/// (other than start) and uses no edge of excluded, by breadth-first search. An edge from v to n
/// counts as excluded when the first out-edge of v towards n is. Empty when there is no such
/// path, when start equals target or when either is not a vertex of the graph.
template <class G>
std::optional<int> shortestPathLength(const G& graph, std::size_t start, std::size_t target,
                                      const std::set<std::size_t>& blocked = {},
                                      const std::set<PathSearchState::Edge>& excluded = {});

/// Shortest simple path from start to target avoiding state.visited and state.excludedEdges.
/// A path of n bonds counts when depth + n is below limit; then limit := depth + n and
/// bestPath := currentPath + the path (start to target). Otherwise limit and bestPath are left
/// as they were. depth, visited and currentPath are unchanged on return. Callers pass depth 0
/// and limit noPathLimit; same start and target give no path.
template <class G>
void enumeratePaths(PathSearchState& state, std::size_t start, std::size_t target, int& depth,
                    int& limit, const G& graph);

// ---------------------------------------------------------------------------------------------

namespace detail {

/// Breadth-first distances (in bonds) to target over the allowed moves, computed until start is
/// reached; -1 for vertices not reached. Every vertex closer to target than start has its final
/// distance. Empty when start is not reached.
template <class G>
std::vector<int> distancesToTarget(const G& graph, std::size_t start, std::size_t target,
                                   const std::set<std::size_t>& blocked,
                                   const std::set<PathSearchState::Edge>& excluded)
{
    const std::size_t count = vertexCount(graph);
    if (start >= count || target >= count || start == target || blocked.count(target) > 0)
        return {};

    // A move from v to n is refused when the first out-edge of v towards n is excluded.
    auto moveAllowed = [&](std::size_t from, std::size_t to) {
        if (excluded.empty())
            return true;
        const auto [edge, found] = findEdge(graph, from, to);
        return !found || excluded.count(edge) == 0;
    };

    std::vector<int> distance(count, -1);
    std::vector<std::size_t> queue;
    queue.reserve(count);
    distance[target] = 0;
    queue.push_back(target);
    for (std::size_t head = 0; head < queue.size(); ++head) {
        const std::size_t vertex = queue[head];
        for (std::size_t neighbour : adjacentVertexRange(graph, vertex)) {
            if (distance[neighbour] >= 0)
                continue;
            if (neighbour != start && blocked.count(neighbour) > 0)
                continue;
            if (!moveAllowed(neighbour, vertex))
                continue;
            distance[neighbour] = distance[vertex] + 1;
            if (neighbour == start)
                return distance;
            queue.push_back(neighbour);
        }
    }
    return {};
}

} // namespace detail

template <class G>
std::optional<int> shortestPathLength(const G& graph, std::size_t start, std::size_t target,
                                      const std::set<std::size_t>& blocked,
                                      const std::set<PathSearchState::Edge>& excluded)
{
    const std::vector<int> distance =
        detail::distancesToTarget(graph, start, target, blocked, excluded);
    if (distance.empty())
        return std::nullopt;
    return distance[start];
}

template <class G>
void enumeratePaths(PathSearchState& state, std::size_t start, std::size_t target, int& depth,
                    int& limit, const G& graph)
{
    if (depth + 1 >= limit)
        return;
    const std::vector<int> distance =
        detail::distancesToTarget(graph, start, target, state.visited, state.excludedEdges);
    if (distance.empty() || depth + distance[start] >= limit)
        return;

    // Follow, from each vertex, the first out-edge that leads one step closer to the target.
    std::vector<std::size_t> path = state.currentPath;
    std::size_t vertex = start;
    path.push_back(vertex);
    while (vertex != target) {
        const int closer = distance[vertex] - 1;
        for (std::size_t neighbour : adjacentVertexRange(graph, vertex)) {
            if (distance[neighbour] != closer)
                continue;
            if (!state.excludedEdges.empty()) {
                const auto [edge, found] = findEdge(graph, vertex, neighbour);
                if (found && state.excludedEdges.count(edge) > 0)
                    continue;
            }
            vertex = neighbour;
            break;
        }
        path.push_back(vertex);
    }
    limit = depth + distance[start];
    state.bestPath = std::move(path);
}

} // namespace corvane
