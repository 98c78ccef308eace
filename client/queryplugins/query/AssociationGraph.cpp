/*
 * Finds common substructures of two graphs as cliques in their association graph. A node pairs one
 * atom of each graph; two nodes are compatible when their atoms are bonded in both graphs by
 * matching bonds, or in neither. The AssociationGraph constructor builds nodes, bit rows and
 * neighbour lists; CliqueSearch grows along the lists and checks against the rows; GraphMatcher
 * turns the cliques into vertex pairs. Nodes must be numbered in groups of equal first vertex,
 * since the coverage count, the pair loop and the search bounds rely on it.
 */
#include "query/AssociationGraph.h"

#include "chemistry/Atom.h"
#include "chemistry/Bond.h"
#include "chemistry/RingData.h"
#include "chemistry/RingPerception.h"
#include "query/QueryAtom.h"

#include <algorithm>
#include <bit>
#include <stdexcept>
#include <type_traits>
#include <utility>

using corvane::Molecule;

namespace {

// Takes copies, so sorting leaves the callers' lists alone. Repeats count: {6, 7, 7} equals {7, 6,
// 7} but not {6, 7}.
template <class T> bool sameMultiset(std::vector<T> first, std::vector<T> second)
{
    std::sort(first.begin(), first.end());
    std::sort(second.begin(), second.end());
    return first == second;
}

bool isHalogen(corvane::ElementType type)
{
    return std::ranges::find(halogenElements(), type) != halogenElements().end();
}

// Atom and bond tests of the two instances, reached through the graphs' payloads.
bool atomsCompatible(const QueryAtomPredicateBase& predicate, const SubstructureSearchQuery& first,
                     std::size_t a, const SubstructureSearchQuery& second, std::size_t b)
{
    // A vertex without an atom object matches nothing, and the predicate may rely on two existing
    // atoms.
    const QueryAtomPtr& x = corvane::graphVertex(first, a);
    const QueryAtomPtr& y = corvane::graphVertex(second, b);
    return x && y && predicate(*x, *y);
}

bool atomsCompatible(const GeneralPurposeAtomPredicate& predicate, const Molecule& first,
                     std::size_t a, const Molecule& second, std::size_t b)
{
    return predicate(a, first, b, second);
}

bool bondsCompatible(const QueryBondPredicateBase& predicate, const QueryBondPtr& x,
                     const QueryBondPtr& y)
{
    return x && y && predicate(*x, *y);
}

bool bondsCompatible(const GeneralPurposeBondPredicate& predicate, const corvane::BondPtr& x,
                     const corvane::BondPtr& y)
{
    return predicate(x, y);
}

// Bit 70 is bit 6 of word 1 (70 / 64 = 1, 70 % 64 = 6). The index is not checked against the size.
bool testBit(const std::vector<std::uint64_t>& bits, std::size_t index)
{
    return (bits[index / 64] >> (index % 64) & 1U) != 0;
}

void setBit(std::vector<std::uint64_t>& bits, std::size_t index)
{
    bits[index / 64] |= std::uint64_t(1) << (index % 64);
}

} // namespace

bool QueryAtomSameElementTypesPredicate::operator()(const QueryAtom& first,
                                                    const QueryAtom& second) const
{
    return sameMultiset(elementTypeList(first, 0), elementTypeList(second, 0));
}

bool QueryBondSameBondTypesPredicate::operator()(const QueryBond& first,
                                                 const QueryBond& second) const
{
    return sameMultiset(first.bondTypes(), second.bondTypes());
}

// Keeps only the addresses, so both memberships must outlive this predicate and its copies,
// including the one held by an association graph.
void GeneralPurposeAtomPredicate::setRingMemberships(const corvane::RingMembership& first,
                                                     const corvane::RingMembership& second)
{
    m_firstRings = &first;
    m_secondRings = &second;
}

// Throws without ring memberships even when the option is being switched off, so
// setRingMemberships has to come first in every case.
void GeneralPurposeAtomPredicate::setCompareCyclicity(bool on)
{
    if (!m_firstRings || !m_secondRings)
        throw std::runtime_error("GeneralPurposeAtomPredicate::setCompareCyclicity requires ring "
                                 "membership to have been set");
    m_compareCyclicity = on;
}

void GeneralPurposeAtomPredicate::setCompareRingChemistry(bool on)
{
    if (!m_firstRings || !m_secondRings)
        throw std::runtime_error("GeneralPurposeAtomPredicate::setCompareRingChemistry requires "
                                 "ring membership to have been set");
    m_compareRingChemistry = on;
}

// Runs from the cheap tests to the costly one and stops at the first mismatch.
bool GeneralPurposeAtomPredicate::operator()(std::size_t firstVertex, const Molecule& firstMolecule,
                                             std::size_t secondVertex,
                                             const Molecule& secondMolecule) const
{
    const corvane::AtomPtr& a = corvane::graphVertex(firstMolecule, firstVertex);
    const corvane::AtomPtr& b = corvane::graphVertex(secondMolecule, secondVertex);
    if (!a || !b || a->elementType() != b->elementType())
        return false;
    // The types are equal from here on, so testing one atom for the exclusions covers both.
    const corvane::ElementType type = a->elementType();
    if (m_excludeHydrogens && type == corvane::ElementType(1))
        return false;
    if (m_excludeHalogens && isHalogen(type))
        return false;
    if (m_compareDegree && corvane::vertexDegree(firstMolecule, firstVertex) !=
                               corvane::vertexDegree(secondMolecule, secondVertex))
        return false;
    if (m_firstRings && m_secondRings) {
        if (m_compareCyclicity && m_firstRings->isInRing(a) != m_secondRings->isInRing(b))
            return false;
        // The ring comparison is the last test, so its result is the final answer.
        if (m_compareRingChemistry)
            return corvane::RingMembership::ringsMatch(a, *m_firstRings, b, *m_secondRings);
    }
    return true;
}

// The type comparison decides alone when it is on; ring state is consulted only when it is off.
// With neither option, two existing bonds match.
bool GeneralPurposeBondPredicate::operator()(const corvane::BondPtr& first,
                                             const corvane::BondPtr& second) const
{
    if (!first || !second)
        return false;
    if (m_compareBondTypes) {
        // Two aromatic bonds match even if their type values differ; an aromatic and a
        // non-aromatic bond are left to the comparison of the types.
        if (first->isAromaticType() && second->isAromaticType())
            return true;
        return first->type() == second->type();
    }
    if (m_compareCyclicity) {
        // Ring state has three values. Only a definite yes against a definite no rejects the pair;
        // an undetermined state on either side lets it pass.
        const boost::logic::tribool x = first->inRing();
        const boost::logic::tribool y = second->inRing();
        if (!boost::logic::indeterminate(x) && !boost::logic::indeterminate(y) &&
            bool(x) != bool(y))
            return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------

std::size_t ProductGraph::storageBytes() const
{
    // Counts capacity and not size, so reserved but unused space is included.
    std::size_t bytes = m_nodes.capacity() * sizeof(m_nodes[0]) +
                        m_compatibility.capacity() * sizeof(std::uint64_t) +
                        m_neighbours.capacity() * sizeof(m_neighbours[0]);
    for (const auto& list : m_neighbours)
        bytes += list.capacity() * sizeof(std::uint32_t);
    return bytes;
}

void ProductGraph::addNode(std::size_t first, std::size_t second)
{
    // Vertex numbers are stored in 32 bits to keep the node list small.
    m_nodes.emplace_back(std::uint32_t(first), std::uint32_t(second));
}

// Counts the distinct first-graph vertices by counting group starts: nodes (0,1), (0,3), (2,1)
// give 2. Nodes out of order would be counted too often.
void ProductGraph::finishNodes()
{
    m_nodes.shrink_to_fit();
    m_firstGraphCoverage = 0;
    for (std::size_t i = 0; i < m_nodes.size(); ++i)
        if (i == 0 || m_nodes[i].first != m_nodes[i - 1].first)
            ++m_firstGraphCoverage;
}

// Returns false when there is nothing to connect or the graph is too large for a bit matrix, whose
// size grows with the square of the node count. The nodes remain in both cases.
bool ProductGraph::prepareEdges()
{
    if (m_nodes.empty() || m_nodes.size() > maxNodesWithEdges)
        return false;
    // Rounded up to whole words: 130 nodes need 3 words a row and 390 in all.
    m_rowWords = (m_nodes.size() + 63) / 64;
    m_compatibility.assign(m_nodes.size() * m_rowWords, 0);
    m_neighbours.resize(m_nodes.size());
    return true;
}

// Sets both directions, since rows are read from either node. Kind 1 is bonded in both graphs,
// kind 2 unbonded in both.
void ProductGraph::addPair(std::size_t i, std::size_t j, int kind)
{
    m_compatibility[i * m_rowWords + j / 64] |= std::uint64_t(1) << (j % 64);
    m_compatibility[j * m_rowWords + i / 64] |= std::uint64_t(1) << (i % 64);
    // The bit row says which nodes may share a clique, the neighbour list where growth may go.
    // Without non-bonded edges a kind 2 pair gets only the bits, so cliques grow along common
    // bonds and stay connected.
    if (kind == 1 || m_nonBondedEdges) {
        m_neighbours[i].push_back(std::uint32_t(j));
        m_neighbours[j].push_back(std::uint32_t(i));
        ++m_edgeCount;
    }
}

template <class Graph, class AtomPredicate, class BondPredicate>
AssociationGraph<Graph, AtomPredicate, BondPredicate>::AssociationGraph(const Graph& first,
                                                                        const Graph& second,
                                                                        AtomPredicate atomPredicate,
                                                                        BondPredicate bondPredicate,
                                                                        bool nonBondedEdges)
    : ProductGraph(nonBondedEdges), m_first(first), m_second(second),
      m_atomPredicate(atomPredicate), m_bondPredicate(bondPredicate)
{
    // The first graph's vertex is the outer loop, which gives the grouping that finishNodes and
    // the pair loop need.
    const std::size_t firstCount = corvane::vertexCount(first);
    const std::size_t secondCount = corvane::vertexCount(second);
    for (std::size_t a = 0; a < firstCount; ++a)
        for (std::size_t b = 0; b < secondCount; ++b)
            if (atomsCompatible(m_atomPredicate, first, a, second, b))
                addNode(a, b);
    finishNodes();
    if (!prepareEdges())
        return;

    // Bond lookups through per-vertex tables: firstBond[v] is the payload of the first out-edge
    // of the current node's first-graph vertex that leads to v (what findEdge returns), or null;
    // secondBond likewise for the second graph.
    using EdgePayload = std::remove_cvref_t<decltype(corvane::graphEdge(
        first, std::declval<typename Graph::Edge>()))>;
    std::vector<const EdgePayload*> firstBond(firstCount, nullptr);
    std::vector<const EdgePayload*> secondBond(secondCount, nullptr);
    // Clearing walks the same edges as setting, so it costs the vertex's degree and not the whole
    // table. An entry already set is kept, so the first of several parallel edges wins.
    const auto fill = [](const Graph& graph, std::size_t vertex,
                         std::vector<const EdgePayload*>& table, bool set) {
        const auto& g = corvane::graphOf(graph);
        for (const auto& edge : corvane::outEdgeRange(graph, vertex)) {
            const std::size_t other = boost::target(edge, g);
            if (!set)
                table[other] = nullptr;
            else if (!table[other])
                table[other] = &g[edge];
        }
    };

    const std::size_t n = nodeCount();
    std::size_t groupEnd = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t a1 = firstVertex(i);
        const std::size_t b1 = secondVertex(i);
        // Nodes of one group share their first vertex and so its bond table; it is rebuilt only at
        // a group start. The old entries go first, or bonds of the previous vertex would remain.
        if (i == groupEnd) {
            if (i > 0)
                fill(first, firstVertex(i - 1), firstBond, false);
            fill(first, a1, firstBond, true);
            while (groupEnd < n && firstVertex(groupEnd) == a1)
                ++groupEnd;
        }
        fill(second, b1, secondBond, true);
        // Starting at groupEnd skips the pairs with the same first vertex and visits each
        // remaining pair once. For nodes (0,0), (0,1), (1,0), (1,1), node 0 pairs only with node
        // 3, and node 1 with node 2.
        for (std::size_t j = groupEnd; j < n; ++j) {
            const std::size_t b2 = secondVertex(j);
            if (b2 == b1)
                continue;
            const EdgePayload* x = firstBond[firstVertex(j)];
            const EdgePayload* y = secondBond[b2];
            // A bond in just one of the graphs falls through both branches and leaves the pair
            // incompatible.
            if (x && y) {
                if (bondsCompatible(m_bondPredicate, *x, *y))
                    addPair(i, j, 1);
            } else if (!x && !y) {
                addPair(i, j, 2);
            }
        }
        fill(second, b1, secondBond, false);
    }
}

// Gives the classification of the constructor for a single pair, but looks the bonds up afresh, so
// it also works when no edges were prepared. 0 means incompatible.
template <class Graph, class AtomPredicate, class BondPredicate>
int AssociationGraph<Graph, AtomPredicate, BondPredicate>::pairKind(std::size_t i,
                                                                    std::size_t j) const
{
    const std::size_t a1 = firstVertex(i), b1 = secondVertex(i);
    const std::size_t a2 = firstVertex(j), b2 = secondVertex(j);
    if (a1 == a2 || b1 == b2)
        return 0;
    const auto x = corvane::findEdge(m_first, a1, a2);
    const auto y = corvane::findEdge(m_second, b1, b2);
    if (x.second && y.second)
        return bondsCompatible(m_bondPredicate, corvane::graphEdge(m_first, x.first),
                               corvane::graphEdge(m_second, y.first))
                   ? 1
                   : 0;
    return !x.second && !y.second ? 2 : 0;
}

// ---------------------------------------------------------------------------------------------

template <class Graph> boost::shared_ptr<Subgraph<Graph>> GraphMatch<Graph>::subgraph() const
{
    auto result = boost::shared_ptr<Subgraph<Graph>>(new Subgraph<Graph>(m_first));
    // -1 marks vertices outside the match.
    std::vector<int> fragmentOf(corvane::vertexCount(m_first), -1);
    for (std::size_t k = 0; k < pairs.size(); ++k) {
        result->vertices.push_back(pairs[k].first);
        // Pairs without a fragment number count as fragment 0.
        fragmentOf[pairs[k].first] = k < fragmentNumbers.size() ? fragmentNumbers[k] : 0;
    }
    const auto& g = corvane::graphOf(m_first);
    for (const auto& edge : corvane::edgeRange(m_first)) {
        // An edge is kept only when both ends lie in the same fragment, so bonds that join two
        // fragments are left out.
        const int source = fragmentOf[boost::source(edge, g)];
        if (source >= 0 && source == fragmentOf[boost::target(edge, g)])
            result->edges.push_back(edge);
    }
    return result;
}

std::size_t CliqueSearch::acceptedTotal() const
{
    std::size_t total = 0;
    for (const auto& clique : m_acceptedCliques)
        total += clique.size();
    return total;
}

// Appends to the shared candidate stack the neighbours of the node that can join the whole current
// clique; the clique must not be empty. The caller cuts the stack back.
void CliqueSearch::collectCandidates(std::uint32_t node)
{
    // The mask of the current depth, not the row of the given node, which may lie further up the
    // path.
    const std::uint64_t* mask = m_masks.data() + (m_currentClique.size() - 1) * m_graph.rowWords();
    for (const std::uint32_t next : m_graph.neighbours(node)) {
        if (testBit(m_excluded, next) || (mask[next / 64] >> (next % 64) & 1U) == 0)
            continue;
        // Compatible nodes already differ in both vertices, so within one clique this adds
        // nothing; it keeps out the vertices of fragments accepted earlier.
        if (m_usedFirst[m_graph.firstVertex(next)] || m_usedSecond[m_graph.secondVertex(next)])
            continue;
        m_candidates.push_back(next);
    }
}

// Depth-first step: enters the node, records a better clique, tries the candidates and undoes its
// own changes. Clique, used marks, candidates and branch stack are shared by all depths, so each
// call must leave them as it found them.
void CliqueSearch::grow(std::uint32_t node)
{
    if (m_stop)
        return;
    // Both early exits come before the node is entered, so there is nothing to undo. The best
    // clique found so far stays valid.
    if (++m_stepCount >= m_stepLimit)
        return;

    // Enter the node; the mask of the new depth is the previous one narrowed by its row.
    m_currentClique.push_back(node);
    m_usedFirst[m_graph.firstVertex(node)] = 1;
    m_usedSecond[m_graph.secondVertex(node)] = 1;
    const std::size_t words = m_graph.rowWords();
    const std::size_t depth = m_currentClique.size();
    // Resized before any pointer into the buffer is taken, because growing may move it.
    if (m_masks.size() < depth * words)
        m_masks.resize(depth * words);
    if (words > 0) {
        const std::uint64_t* row = m_graph.compatibilityRow(node);
        std::uint64_t* mask = m_masks.data() + (depth - 1) * words;
        // Each depth holds the AND of all rows on the path: rows 0110 and 1100 leave 0100, so only
        // node 2 fits both. Leaving a depth needs no repair, as the previous mask is intact.
        if (depth == 1) {
            std::copy(row, row + words, mask);
        } else {
            const std::uint64_t* previous = mask - words;
            for (std::size_t w = 0; w < words; ++w)
                mask[w] = previous[w] & row[w];
        }
    }

    // The lower limit is clamped at 0, since a negative value would turn into a huge unsigned one.
    // Only a strictly larger clique replaces the best, so the first of equal size stays.
    if (m_currentClique.size() >= std::size_t(std::max(m_minCliqueSize, 0)) &&
        m_currentClique.size() > m_bestClique.size()) {
        m_bestClique = m_currentClique;
        if (static_cast<long long>(m_bestClique.size()) >= m_remaining)
            m_stop = true;
    }

    // This call's candidates are the slice from begin to end of the shared stack; deeper calls
    // work above it.
    const std::size_t begin = m_candidates.size();
    if (words > 0)
        collectCandidates(node);
    const std::size_t end = m_candidates.size();
    const bool branches = end - begin >= 2;
    if (branches)
        m_branchStack.push_back(node);

    for (std::size_t k = begin; k < end; ++k) {
        // Copied out, because the recursive call may reallocate the stack.
        const std::uint32_t candidate = m_candidates[k];
        bool joinsEarlier = false;
        // A candidate compatible with an earlier one is not tried on its own: it can still join
        // the clique grown from that one, through the branch stack.
        for (std::size_t e = begin; e < k && !joinsEarlier; ++e)
            joinsEarlier = m_graph.compatible(m_candidates[e], candidate);
        if (!joinsEarlier)
            grow(candidate);
    }

    // A neighbour list covers one node only, so a path can end while nodes further up still have
    // neighbours that fit. One is enough here, as the deeper call reaches its own leaf and repeats
    // this.
    if (begin == end && words > 0) {
        // A leaf: extend from the oldest branching node of the path that still has candidates.
        for (std::size_t s = 0; s < m_branchStack.size(); ++s) {
            collectCandidates(m_branchStack[s]);
            if (m_candidates.size() > end) {
                // Read before the stack is cut, which discards it.
                const std::uint32_t first = m_candidates[end];
                m_candidates.resize(end);
                grow(first);
                break;
            }
        }
    }
    m_candidates.resize(begin);

    if (branches)
        m_branchStack.pop_back();
    m_currentClique.pop_back();
    m_usedFirst[m_graph.firstVertex(node)] = 0;
    m_usedSecond[m_graph.secondVertex(node)] = 0;
}

// Finds the fragments one after another, each the best clique among the vertices still free.
// Returns an empty list when the size limits cannot be met.
std::vector<std::vector<std::uint32_t>> CliqueSearch::findCliques()
{
    m_acceptedCliques.clear();
    m_bestClique.clear();
    m_currentClique.clear();
    m_branchStack.clear();
    m_candidates.clear();
    m_done = false;
    m_stop = false;

    // The coverage limits the total size, because each first-graph vertex is matched once at most.
    const int coverage = m_graph.firstGraphCoverage();
    if (coverage < m_minTotalSize || m_fragmentCount <= 0)
        return {};

    const std::size_t n = m_graph.nodeCount();
    std::size_t firstCount = 0, secondCount = 0;
    for (std::size_t i = 0; i < n; ++i) {
        // Highest vertex number plus one, so the used marks can be indexed directly by vertex.
        firstCount = std::max(firstCount, m_graph.firstVertex(i) + 1);
        secondCount = std::max(secondCount, m_graph.secondVertex(i) + 1);
    }
    m_usedFirst.assign(firstCount, 0);
    m_usedSecond.assign(secondCount, 0);
    m_excluded.assign((n + 63) / 64, 0);

    // Largest size the first fragment can have; a clique that reaches it ends the search for that
    // fragment.
    m_remaining = coverage;
    // Smallest size accepted for the first fragment, rounded down: a total of 10 in 3 fragments
    // asks for 3.
    m_fragmentBound = static_cast<long long>(double(m_minTotalSize) / double(m_fragmentCount));

    for (int fragment = 0; fragment < m_fragmentCount; ++fragment) {
        m_bestClique.clear();
        m_currentClique.clear();
        std::size_t previousFirst = n > 0 ? m_graph.firstVertex(0) : 0;
        const std::size_t total = acceptedTotal();
        for (std::uint32_t i = 0; i < n; ++i) {
            if (testBit(m_excluded, i))
                continue;
            // grow clears the marks of its node on the way out, so starting on a used vertex would
            // free it for later fragments.
            if (fragment > 0 &&
                (m_usedFirst[m_graph.firstVertex(i)] || m_usedSecond[m_graph.secondVertex(i)]))
                continue;
            grow(i);
            // The cliques through this node have had their turn, so later starts leave it out.
            setBit(m_excluded, i);
            if (m_stop)
                break;
            if (static_cast<long long>(total + m_bestClique.size()) >= m_maxTotalSize) {
                m_done = true;
                break;
            }
            // In the first fragment, passing a group takes one vertex out of play: with coverage
            // 5, the second group leaves at most 4, and a best clique of 4 ends the loop.
            if (m_graph.firstVertex(i) != previousFirst) {
                previousFirst = m_graph.firstVertex(i);
                --m_remaining;
                if (static_cast<long long>(m_bestClique.size()) >= m_remaining)
                    break;
            }
        }

        if (static_cast<long long>(m_bestClique.size()) < m_fragmentBound)
            break;
        // Sorted as a copy; by the node numbering this orders the pairs by first vertex.
        std::vector<std::uint32_t> accepted = m_bestClique;
        std::sort(accepted.begin(), accepted.end());
        m_acceptedCliques.push_back(std::move(accepted));
        // Nodes excluded only as finished starts are free again for the next fragment; accepted
        // ones stay barred.
        std::fill(m_excluded.begin(), m_excluded.end(), 0);
        for (const auto& clique : m_acceptedCliques)
            for (const std::uint32_t node : clique)
                setBit(m_excluded, node);
        if (m_done)
            break;

        // The stop flag concerned one fragment only and would block every grow call of the next.
        m_stop = false;
        const long long acceptedSize = static_cast<long long>(acceptedTotal());
        m_remaining = coverage - acceptedSize;
        if (fragment + 1 < m_fragmentCount) {
            // What is still missing, shared among the fragments left. With a minimum of 10, 3
            // fragments and 5 accepted, 5 / 2 gives 2 and the bound is 3, as 5 + 2 + 2 would fall
            // short. The condition above also prevents a division by zero.
            const long long share = static_cast<long long>(double(m_minTotalSize - acceptedSize) /
                                                           double(m_fragmentCount - fragment - 1));
            m_fragmentBound = std::max(std::max(share + 1, 0LL), m_minCliqueSize + 1LL);
        }
        // Marks of earlier fragments are still set, so only the newest one is added.
        for (const std::uint32_t node : m_bestClique) {
            m_usedFirst[m_graph.firstVertex(node)] = 1;
            m_usedSecond[m_graph.secondVertex(node)] = 1;
        }
    }

    // A total above the maximum also gives an empty result; cliques are not cut down to fit.
    const long long total = static_cast<long long>(acceptedTotal());
    if (m_acceptedCliques.empty() || total < m_minTotalSize || total > m_maxTotalSize)
        return {};
    return m_acceptedCliques;
}

// Turns node numbers back into vertex pairs, with the fragment number at the same index. Without a
// result the match is empty, not null.
template <class Graph> boost::shared_ptr<GraphMatch<Graph>> GraphMatcher<Graph>::search()
{
    auto match = boost::shared_ptr<GraphMatch<Graph>>(new GraphMatch<Graph>(m_first, m_second));
    const auto cliques = findCliques();
    for (std::size_t fragment = 0; fragment < cliques.size(); ++fragment)
        for (const std::uint32_t node : cliques[fragment]) {
            match->pairs.emplace_back(m_graph->firstVertex(node), m_graph->secondVertex(node));
            match->fragmentNumbers.push_back(int(fragment));
        }
    return match;
}

// ---------------------------------------------------------------------------------------------

boost::shared_ptr<GraphMatch<SubstructureSearchQuery>> findCommonQuerySubstructure(
    const SubstructureSearchQuery& first, const SubstructureSearchQuery& second,
    const QueryAtomPredicateBase& atomPredicate, const QueryBondPredicateBase& bondPredicate,
    int minTotalSize, int minCliqueSize)
{
    // The last argument leaves out non-bonded edges, so the match grows along common bonds.
    // Fragment count and maximum size keep the matcher's defaults.
    const auto graph = boost::shared_ptr<const QueryAssociationGraph>(
        new QueryAssociationGraph(first, second, atomPredicate, bondPredicate, false));
    GraphMatcher<SubstructureSearchQuery> matcher(graph);
    matcher.setMinTotalSize(minTotalSize);
    matcher.setMinCliqueSize(minCliqueSize);
    return matcher.search();
}

// Returns null only for a missing molecule; two molecules with nothing in common give an empty
// match.
boost::shared_ptr<GraphMatch<Molecule>> findCommonSubstructure(const GraphMatchOptions& options,
                                                               const corvane::MoleculePtr& first,
                                                               const corvane::MoleculePtr& second)
{
    if (!first || !second)
        return {};
    // Done whatever the flags say, because the atom predicate receives both ring memberships in
    // any case.
    corvane::perceiveRings(*first, false);
    corvane::perceiveRings(*second, false);

    const std::uint32_t flags = options.predicateFlags;
    GeneralPurposeAtomPredicate atomPredicate;
    // Must precede the two ring setters below, which throw without it even when their flag is off.
    atomPredicate.setRingMemberships(std::as_const(*first).ringMembership(),
                                     std::as_const(*second).ringMembership());
    atomPredicate.setCompareDegree(flags & GraphMatchOptions::CompareDegree);
    atomPredicate.setExcludeHydrogens(flags & GraphMatchOptions::ExcludeHydrogens);
    atomPredicate.setExcludeHalogens(flags & GraphMatchOptions::ExcludeHalogens);
    atomPredicate.setCompareRingChemistry(flags & GraphMatchOptions::CompareRingChemistry);
    atomPredicate.setCompareCyclicity(flags & GraphMatchOptions::CompareAtomCyclicity);
    GeneralPurposeBondPredicate bondPredicate;
    bondPredicate.setCompareBondTypes(flags & GraphMatchOptions::CompareBondTypes);
    bondPredicate.setCompareCyclicity(flags & GraphMatchOptions::CompareBondCyclicity);

    const auto graph = boost::shared_ptr<const MoleculeAssociationGraph>(
        new MoleculeAssociationGraph(*first, *second, atomPredicate, bondPredicate, false));
    GraphMatcher<Molecule> matcher(graph);
    matcher.setMaxTotalSize(options.maxTotalSize);
    matcher.setMinTotalSize(options.minTotalSize);
    matcher.setMinCliqueSize(options.minCliqueSize);
    matcher.setFragmentCount(options.fragmentCount);
    return matcher.search();
}

// The template members are defined in this source file, so other files can link only against the
// types instantiated here. A further graph or predicate type needs its own lines.
template class AssociationGraph<SubstructureSearchQuery, const QueryAtomPredicateBase&,
                                const QueryBondPredicateBase&>;
template class AssociationGraph<Molecule, GeneralPurposeAtomPredicate, GeneralPurposeBondPredicate>;
template class GraphMatch<SubstructureSearchQuery>;
template class GraphMatch<Molecule>;
template class GraphMatcher<SubstructureSearchQuery>;
template class GraphMatcher<Molecule>;
