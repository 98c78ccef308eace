#pragma once

// Ring perception: finds the rings of a molecule graph, stores them as the molecule's ring
// membership, and marks the ring flag of bonds.

#include "chemistry/MoleculeGraph.h"

#include <cstddef>
#include <set>
#include <utility>
#include <vector>

namespace corvane {

class Molecule;

/// Working state of one ring search. The search covers every connected part of the graph; its
/// depth-first pass uses an explicit stack, so large graphs do not exhaust the call stack.
class RingFinder
{
public:
    using Ring = std::vector<std::size_t>;

    /// Neighbour lists in out-edge order and the edge list (source, target) in insertion order.
    struct Adjacency
    {
        std::vector<std::vector<std::size_t>> neighbours;
        std::vector<std::pair<std::size_t, std::size_t>> edges;
    };

    template <class G> static Adjacency adjacencyOf(const G& graph);

    /// Rings as vertex lists in ring order, in the order accepted; empty for a graph without
    /// vertices or without cycles.
    template <class G> std::vector<Ring> findRings(const G& graph)
    {
        return findRings(adjacencyOf(graph));
    }
    std::vector<Ring> findRings(const Adjacency& adjacency);

private:
    void markCycles(std::size_t root);
    std::set<std::size_t> uncoveredCycleVertices() const;
    std::size_t expandPaths(std::vector<Ring> paths);
    bool addRing(const Ring& ring);
    bool hasRepeatedVertex(const Ring& ring);

    const Adjacency* m_adjacency = nullptr;
    std::vector<bool> visited;
    std::vector<std::size_t> pathStack;
    /// Position of each vertex on pathStack, or npos.
    std::vector<std::size_t> m_stackPosition;
    std::set<std::size_t> cycleVertices;
    std::vector<bool> m_isCycleVertex;
    unsigned int backEdgeCount = 0;
    std::vector<Ring> rings;
    /// Sorted vertex sets of the accepted rings, and the accepted rings of each vertex.
    std::vector<Ring> m_ringVertexSets;
    std::vector<std::vector<std::size_t>> m_ringsOfVertex;
    std::set<std::size_t> remaining;
    /// Scratch marks for the repeated-vertex test.
    std::vector<std::size_t> m_seenStamp;
    std::size_t m_stamp = 0;
};

/// When force is true or the molecule's rings are not perceived: replaces its ring membership
/// with the rings found (ids from 1, atom ids in ring order, aromatic when every ring bond has an
/// aromatic type, canonical element text), marked perceived.
void perceiveRings(Molecule& molecule, bool force);

/// Sets every bond's ring flag to false, then to true on every bond between consecutive members
/// of a ring found. The ring membership is not touched.
void markRingBonds(Molecule& molecule);

template <class G> RingFinder::Adjacency RingFinder::adjacencyOf(const G& graph)
{
    const auto& g = graphOf(graph);
    Adjacency adjacency;
    adjacency.neighbours.resize(vertexCount(graph));
    for (std::size_t vertex = 0; vertex < adjacency.neighbours.size(); ++vertex)
        for (std::size_t neighbour : adjacentVertexRange(graph, vertex))
            adjacency.neighbours[vertex].push_back(neighbour);
    adjacency.edges.reserve(edgeCount(graph));
    for (const auto& edge : edgeRange(graph))
        adjacency.edges.emplace_back(boost::source(edge, g), boost::target(edge, g));
    return adjacency;
}

} // namespace corvane
