#pragma once

// Text-archive body of a payload graph, in the layout molecules and query graphs share: an
// unused int, the vertex count, the edge count, the vertex payloads, then the source, target and
// payload of each edge. Old bodies wrap the counts in empty property preambles and store each
// edge's source and target ahead of its payload, the first pair before an edge preamble.

#include <string>

namespace corvane {

/// Stands in for a property class whose archive preamble old graph bodies carry, with no data.
/// One class per graph type: an archive reads a class preamble once per class.
template <class T, class Graph> struct ArchivedGraphProperty
{
    template <class Archive> void serialize(Archive&, const unsigned int) {}
};

/// A stored count; throws Error("<context>: negative <what>") when it is negative.
template <class Error, class Archive>
int loadArchivedCount(Archive& archive, const char* context, const char* what)
{
    int count = 0;
    archive& count;
    if (count < 0)
        throw Error(std::string(context) + ": negative " + what);
    return count;
}

/// Reads a current body into graph: loadVertices(archive, count, graph) reads and adds the
/// vertices, addEdge(source, target, payload, graph) checks and adds one edge.
template <class Error, class Archive, class Graph, class LoadVertices, class AddEdge>
void loadGraphBody(Archive& archive, Graph& graph, const char* context, LoadVertices loadVertices,
                   AddEdge addEdge)
{
    int unused = 0;
    archive& unused;
    const int vertexCount = loadArchivedCount<Error>(archive, context, "atom count");
    const int edgeCount = loadArchivedCount<Error>(archive, context, "bond count");
    loadVertices(archive, vertexCount, graph);
    for (int index = 0; index < edgeCount; ++index) {
        int source = 0;
        int target = 0;
        typename Graph::edge_bundled payload;
        archive& source;
        archive& target;
        archive& payload;
        addEdge(source, target, payload, graph);
    }
}

/// Reads an old body into graph, with the callbacks of loadGraphBody.
template <class Error, class Archive, class Graph, class LoadVertices, class AddEdge>
void loadOldGraphBody(Archive& archive, Graph& graph, const char* context,
                      LoadVertices loadVertices, AddEdge addEdge)
{
    ArchivedGraphProperty<int, Graph> graphProperty;
    ArchivedGraphProperty<double, Graph> vertexProperty;
    ArchivedGraphProperty<float, Graph> vertexIndexProperty;
    ArchivedGraphProperty<unsigned int, Graph> edgeProperty;
    archive& graphProperty;
    const int vertexCount = loadArchivedCount<Error>(archive, context, "atom count");
    const int edgeCount = loadArchivedCount<Error>(archive, context, "bond count");
    archive& vertexProperty;
    archive& vertexIndexProperty;
    loadVertices(archive, vertexCount, graph);
    int source = 0;
    int target = 0;
    archive& source;
    archive& target;
    archive& edgeProperty;
    for (int index = 0; index < edgeCount; ++index) {
        typename Graph::edge_bundled payload;
        archive& payload;
        addEdge(source, target, payload, graph);
        if (index + 1 < edgeCount) {
            archive& source;
            archive& target;
        }
    }
}

} // namespace corvane
