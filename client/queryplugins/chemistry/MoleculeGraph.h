#pragma once

// Graph layout shared by molecules and query graphs, and the operations that serve both.
//
// Vertices are indices 0..n-1 in insertion order, each holding a shared payload; edges are kept
// in one list in insertion order and are entered in the out-edge lists of both their vertices.
// Vertex indices passed to these operations must be below the vertex count.

#include <boost/graph/adjacency_list.hpp>
#include <boost/range/iterator_range.hpp>

#include <cstddef>
#include <utility>

namespace corvane {

template <class VertexPayload, class EdgePayload>
using PayloadGraph =
    boost::adjacency_list<boost::vecS, boost::vecS, boost::undirectedS, VertexPayload, EdgePayload>;

/// The graph itself, or the graph held by a molecule or query (anything with graph()).
template <class V, class E> const PayloadGraph<V, E>& graphOf(const PayloadGraph<V, E>& graph)
{
    return graph;
}

template <class Holder>
requires requires(const Holder& holder)
{
    holder.graph();
}
const auto& graphOf(const Holder& holder)
{
    return holder.graph();
}

template <class G> std::size_t vertexCount(const G& graph)
{
    return boost::num_vertices(graphOf(graph));
}

template <class G> auto vertexRange(const G& graph)
{
    return boost::make_iterator_range(boost::vertices(graphOf(graph)));
}

template <class G> const auto& graphVertex(const G& graph, std::size_t vertex)
{
    return graphOf(graph)[vertex];
}

template <class G> std::size_t vertexDegree(const G& graph, std::size_t vertex)
{
    return boost::out_degree(vertex, graphOf(graph));
}

/// Out-edges of the vertex; each descriptor's source is the vertex.
template <class G> auto outEdgeRange(const G& graph, std::size_t vertex)
{
    return boost::make_iterator_range(boost::out_edges(vertex, graphOf(graph)));
}

/// Neighbour indices in out-edge order.
template <class G> auto adjacentVertexRange(const G& graph, std::size_t vertex)
{
    return boost::make_iterator_range(boost::adjacent_vertices(vertex, graphOf(graph)));
}

template <class G> std::size_t edgeCount(const G& graph)
{
    return boost::num_edges(graphOf(graph));
}

/// The edge list in insertion order.
template <class G> auto edgeRange(const G& graph)
{
    return boost::make_iterator_range(boost::edges(graphOf(graph)));
}

template <class G, class Edge> const auto& graphEdge(const G& graph, const Edge& edge)
{
    return graphOf(graph)[edge];
}

template <class G, class Edge> const auto& edgeSourceAtom(const G& graph, const Edge& edge)
{
    const auto& g = graphOf(graph);
    return g[boost::source(edge, g)];
}

template <class G, class Edge> const auto& edgeTargetAtom(const G& graph, const Edge& edge)
{
    const auto& g = graphOf(graph);
    return g[boost::target(edge, g)];
}

/// The first entry of u's out-edge list whose other vertex is v; found false (and a null payload
/// reference in the descriptor) when there is none.
template <class G> auto findEdge(const G& graph, std::size_t u, std::size_t v)
{
    return boost::edge(u, v, graphOf(graph));
}

} // namespace corvane
