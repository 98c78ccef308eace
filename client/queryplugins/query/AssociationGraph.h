#pragma once

// Common substructures of two graphs of one kind (two queries or two molecules) through their
// association graph: one node per compatible pair of atoms, edges between pairs that agree on
// bonding, and cliques grown along bonded pairs. The best clique is the common substructure.

#include "chemistry/Molecule.h"
#include "query/SubstructureSearchQuery.h"

#include <boost/shared_ptr.hpp>

#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

namespace corvane {
class RingMembership;
}

/// Atom compatibility of the query-graph matching.
class QueryAtomPredicateBase
{
public:
    virtual bool operator()(const QueryAtom& first, const QueryAtom& second) const = 0;

protected:
    ~QueryAtomPredicateBase() = default;
};

/// Bond compatibility of the query-graph matching.
class QueryBondPredicateBase
{
public:
    virtual bool operator()(const QueryBond& first, const QueryBond& second) const = 0;

protected:
    ~QueryBondPredicateBase() = default;
};

/// The plain (match mode 0) element lists of the two atoms hold the same elements with the same
/// multiplicities.
class QueryAtomSameElementTypesPredicate final : public QueryAtomPredicateBase
{
public:
    bool operator()(const QueryAtom& first, const QueryAtom& second) const override;
};

/// The bond-type lists of the two bonds hold the same codes (5, 20 and 21 are distinct here).
class QueryBondSameBondTypesPredicate final : public QueryBondPredicateBase
{
public:
    bool operator()(const QueryBond& first, const QueryBond& second) const override;
};

/// Atom compatibility of the molecule-graph matching: equal element types, then the configured
/// exclusions and comparisons.
class GeneralPurposeAtomPredicate
{
public:
    GeneralPurposeAtomPredicate() = default;

    void setExcludeHydrogens(bool on) { m_excludeHydrogens = on; }
    void setExcludeHalogens(bool on) { m_excludeHalogens = on; }
    void setCompareDegree(bool on) { m_compareDegree = on; }
    /// The rings of the first and of the second molecule; both must outlive the predicate's use.
    void setRingMemberships(const corvane::RingMembership& first,
                            const corvane::RingMembership& second);
    /// Throw std::runtime_error when the ring memberships are not set.
    void setCompareCyclicity(bool on);
    void setCompareRingChemistry(bool on);

    bool excludesHydrogens() const { return m_excludeHydrogens != 0; }
    bool excludesHalogens() const { return m_excludeHalogens != 0; }
    bool comparesDegree() const { return m_compareDegree != 0; }
    bool comparesRingChemistry() const { return m_compareRingChemistry != 0; }
    bool comparesCyclicity() const { return m_compareCyclicity != 0; }

    bool operator()(std::size_t firstVertex, const corvane::Molecule& firstMolecule,
                    std::size_t secondVertex, const corvane::Molecule& secondMolecule) const;

private:
    std::uint8_t m_excludeHydrogens = 1;
    std::uint8_t m_excludeHalogens = 0;
    std::uint8_t m_compareDegree = 0;
    std::uint8_t m_compareRingChemistry = 0;
    std::uint8_t m_compareCyclicity = 0;
    const corvane::RingMembership* m_firstRings = nullptr;
    const corvane::RingMembership* m_secondRings = nullptr;
};

/// Bond compatibility of the molecule-graph matching.
class GeneralPurposeBondPredicate
{
public:
    GeneralPurposeBondPredicate() = default;

    void setCompareCyclicity(bool on) { m_compareCyclicity = on; }
    void setCompareBondTypes(bool on) { m_compareBondTypes = on; }
    bool comparesCyclicity() const { return m_compareCyclicity != 0; }
    bool comparesBondTypes() const { return m_compareBondTypes != 0; }

    /// False when either bond is empty.
    bool operator()(const corvane::BondPtr& first, const corvane::BondPtr& second) const;

private:
    std::uint8_t m_compareCyclicity = 1;
    std::uint8_t m_compareBondTypes = 1;
};

/// Settings of the molecule-graph matching.
struct GraphMatchOptions
{
    static constexpr std::uint32_t CompareDegree = 1;
    static constexpr std::uint32_t ExcludeHydrogens = 2;
    static constexpr std::uint32_t ExcludeHalogens = 4;
    static constexpr std::uint32_t CompareRingChemistry = 8;
    static constexpr std::uint32_t CompareAtomCyclicity = 16;
    static constexpr std::uint32_t CompareBondCyclicity = 32;
    static constexpr std::uint32_t CompareBondTypes = 64;

    GraphMatchOptions() = default;

    std::int32_t maxTotalSize = 10000000;
    std::int32_t minTotalSize = 3;
    std::int32_t minCliqueSize = 3;
    std::int32_t fragmentCount = 1;
    std::uint32_t predicateFlags = CompareDegree | ExcludeHydrogens | CompareAtomCyclicity |
                                   CompareBondCyclicity | CompareBondTypes;
};

/// Nodes, product-graph edges and pair compatibility of an association graph. Node indices
/// follow the order of creation (first-graph vertex, then second-graph vertex). Compatibility
/// is kept as one bit row per node and the edges as per-node neighbour lists in increasing node
/// order, so the storage stays near N²/8 bytes.
class ProductGraph
{
public:
    /// Above this many nodes no edges are built and no pair is compatible.
    static constexpr std::size_t maxNodesWithEdges = 8000;

    std::size_t nodeCount() const { return m_nodes.size(); }
    std::size_t firstVertex(std::size_t node) const { return m_nodes[node].first; }
    std::size_t secondVertex(std::size_t node) const { return m_nodes[node].second; }
    /// Product-graph neighbours of the node in increasing order.
    std::span<const std::uint32_t> neighbours(std::size_t node) const
    {
        return m_neighbours.empty() ? std::span<const std::uint32_t>{}
                                    : std::span<const std::uint32_t>(m_neighbours[node]);
    }
    std::size_t edgeCount() const { return m_edgeCount; }
    /// True when the two nodes form a pair of kind 1 or 2.
    bool compatible(std::size_t i, std::size_t j) const
    {
        return !m_compatibility.empty() &&
               (m_compatibility[i * m_rowWords + j / 64] >> (j % 64) & 1U) != 0;
    }
    bool hasCompatibilityRows() const { return !m_compatibility.empty(); }
    /// Words of one compatibility row (64 nodes a word).
    std::size_t rowWords() const { return m_rowWords; }
    /// The node's compatibility row; only while hasCompatibilityRows().
    const std::uint64_t* compatibilityRow(std::size_t node) const
    {
        return m_compatibility.data() + node * m_rowWords;
    }
    /// Number of distinct first-graph vertices that occur in some node.
    int firstGraphCoverage() const { return m_firstGraphCoverage; }
    bool buildsNonBondedEdges() const { return m_nonBondedEdges != 0; }
    /// Bytes held by the node, edge and compatibility storage.
    std::size_t storageBytes() const;

protected:
    explicit ProductGraph(bool nonBondedEdges) : m_nonBondedEdges(nonBondedEdges) {}
    ~ProductGraph() = default;

    void addNode(std::size_t first, std::size_t second);
    void finishNodes();
    /// Allocates the rows and neighbour lists; false above maxNodesWithEdges.
    bool prepareEdges();
    /// Records a pair of kind 1 or 2 (i < j).
    void addPair(std::size_t i, std::size_t j, int kind);

private:
    std::vector<std::pair<std::uint32_t, std::uint32_t>> m_nodes;
    std::vector<std::vector<std::uint32_t>> m_neighbours;
    std::vector<std::uint64_t> m_compatibility;
    std::size_t m_rowWords = 0;
    std::size_t m_edgeCount = 0;
    int m_firstGraphCoverage = 0;
    std::uint8_t m_nonBondedEdges = 0;
};

/// The association graph of two graphs of one kind. The query-graph instance is
/// AssociationGraph<SubstructureSearchQuery, const QueryAtomPredicateBase&,
/// const QueryBondPredicateBase&> (the predicates must outlive it); the molecule-graph instance
/// is AssociationGraph<corvane::Molecule, GeneralPurposeAtomPredicate,
/// GeneralPurposeBondPredicate>. Both graphs must outlive it.
template <class Graph, class AtomPredicate, class BondPredicate>
class AssociationGraph : public ProductGraph
{
public:
    AssociationGraph(const Graph& first, const Graph& second, AtomPredicate atomPredicate,
                     BondPredicate bondPredicate, bool nonBondedEdges);

    const Graph& firstGraph() const { return m_first; }
    const Graph& secondGraph() const { return m_second; }
    /// Kind of two nodes computed from the graphs: 0 not compatible, 1 bonded in both graphs
    /// with accepted bonds, 2 bonded in neither.
    int pairKind(std::size_t i, std::size_t j) const;

private:
    const Graph& m_first;
    const Graph& m_second;
    AtomPredicate m_atomPredicate;
    BondPredicate m_bondPredicate;
};

using QueryAssociationGraph =
    AssociationGraph<SubstructureSearchQuery, const QueryAtomPredicateBase&,
                     const QueryBondPredicateBase&>;
using MoleculeAssociationGraph =
    AssociationGraph<corvane::Molecule, GeneralPurposeAtomPredicate, GeneralPurposeBondPredicate>;

/// Vertices and edges of one graph.
template <class Graph> class Subgraph
{
public:
    using Edge = typename Graph::Edge;

    explicit Subgraph(const Graph& graph) : m_graph(graph) {}
    virtual ~Subgraph() = default;

    const Graph& graph() const { return m_graph; }

    std::vector<std::size_t> vertices;
    std::vector<Edge> edges;

private:
    const Graph& m_graph;
};

/// A common substructure: (first-graph vertex, second-graph vertex) pairs grouped by fragment
/// and, within a fragment, in increasing node order. Empty pairs: nothing in common.
template <class Graph> class GraphMatch
{
public:
    GraphMatch(const Graph& first, const Graph& second) : m_first(first), m_second(second) {}

    const Graph& firstGraph() const { return m_first; }
    const Graph& secondGraph() const { return m_second; }

    /// The first graph's matched vertices in pair order and, in its edge-list order, the edges
    /// whose two ends are matched in the same fragment.
    boost::shared_ptr<Subgraph<Graph>> subgraph() const;

    std::vector<std::pair<std::size_t, std::size_t>> pairs;
    /// Fragment number (from 0) of each pair.
    std::vector<int> fragmentNumbers;

private:
    const Graph& m_first;
    const Graph& m_second;
};

/// State and limits of one clique search over a product graph.
class CliqueSearch
{
public:
    static constexpr std::uint32_t defaultStepLimit = 10000000;

    void setMaxTotalSize(int size) { m_maxTotalSize = size; }
    void setMinTotalSize(int size) { m_minTotalSize = size; }
    void setMinCliqueSize(int size) { m_minCliqueSize = size; }
    void setFragmentCount(int count) { m_fragmentCount = count; }
    void setStepLimit(std::uint32_t limit) { m_stepLimit = limit; }
    std::uint64_t stepCount() const { return m_stepCount; }

protected:
    explicit CliqueSearch(const ProductGraph& graph) : m_graph(graph) {}
    ~CliqueSearch() = default;

    /// Runs the search once; the accepted cliques (node indices in increasing order) when their
    /// total size is within the limits, otherwise none.
    std::vector<std::vector<std::uint32_t>> findCliques();

private:
    void grow(std::uint32_t node);
    /// Appends to m_candidates the neighbours of the node that can extend the current clique.
    void collectCandidates(std::uint32_t node);
    std::size_t acceptedTotal() const;

    const ProductGraph& m_graph;
    std::vector<std::vector<std::uint32_t>> m_acceptedCliques;
    std::vector<std::uint32_t> m_bestClique;
    std::vector<std::uint32_t> m_currentClique;
    std::vector<std::uint64_t> m_excluded;
    std::vector<std::uint8_t> m_usedFirst;
    std::vector<std::uint8_t> m_usedSecond;
    std::uint64_t m_stepCount = 0;
    std::uint32_t m_stepLimit = defaultStepLimit;
    bool m_done = false;
    bool m_stop = false;
    int m_maxTotalSize = 10000000;
    int m_minTotalSize = 3;
    int m_minCliqueSize = 3;
    std::vector<std::uint32_t> m_branchStack;
    long long m_remaining = 0;
    long long m_fragmentBound = 0;
    int m_fragmentCount = 1;
    /// Candidate lists of the active growth steps, one range per step (stack discipline).
    std::vector<std::uint32_t> m_candidates;
    /// Per clique depth, the intersection of the compatibility rows of the clique's nodes.
    std::vector<std::uint64_t> m_masks;
};

/// One clique search over the association graph of two graphs; used once.
template <class Graph> class GraphMatcher : public CliqueSearch
{
public:
    template <class AtomPredicate, class BondPredicate>
    explicit GraphMatcher(
        const boost::shared_ptr<const AssociationGraph<Graph, AtomPredicate, BondPredicate>>& graph)
        : CliqueSearch(*graph), m_graph(graph), m_first(graph->firstGraph()),
          m_second(graph->secondGraph())
    {
    }

    /// The common substructure found.
    boost::shared_ptr<GraphMatch<Graph>> search();

private:
    boost::shared_ptr<const ProductGraph> m_graph;
    const Graph& m_first;
    const Graph& m_second;
};

/// Common substructure of two queries; the predicates must outlive the call.
boost::shared_ptr<GraphMatch<SubstructureSearchQuery>> findCommonQuerySubstructure(
    const SubstructureSearchQuery& first, const SubstructureSearchQuery& second,
    const QueryAtomPredicateBase& atomPredicate, const QueryBondPredicateBase& bondPredicate,
    int minTotalSize, int minCliqueSize);

/// Common substructure of two molecules (their rings are perceived first); empty when either
/// pointer is empty.
boost::shared_ptr<GraphMatch<corvane::Molecule>>
findCommonSubstructure(const GraphMatchOptions& options, const corvane::MoleculePtr& first,
                       const corvane::MoleculePtr& second);

extern template class AssociationGraph<SubstructureSearchQuery, const QueryAtomPredicateBase&,
                                       const QueryBondPredicateBase&>;
extern template class AssociationGraph<corvane::Molecule, GeneralPurposeAtomPredicate,
                                       GeneralPurposeBondPredicate>;
extern template class GraphMatch<SubstructureSearchQuery>;
extern template class GraphMatch<corvane::Molecule>;
extern template class GraphMatcher<SubstructureSearchQuery>;
extern template class GraphMatcher<corvane::Molecule>;
