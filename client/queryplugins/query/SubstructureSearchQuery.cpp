/*
 * Builds and edits a query graph whose vertices and edges hold shared query atoms and bonds, and
 * answers questions about it. The add functions lead to addAtom and addBond, which empty the
 * section cache before they change the graph; cachedSections fills it again on the next request.
 * The constraints and the operators that join them sit in two members that have to grow together,
 * which is why both go to one append helper. The free functions at the end decide whether a query
 * is plain enough to be sketched.
 */
#include "query/SubstructureSearchQuery.h"

#include "query/ConstraintList.h"
#include "query/LinkerConstraints.h"
#include "query/SubstructureConstraint.h"

#include <boost/make_shared.hpp>

#include <algorithm>

using chemistry::AndOrOperatorType;

SubstructureSearchQuery::SubstructureSearchQuery() = default;

SubstructureSearchQuery::SubstructureSearchQuery(const SubstructureSearchQuery& other)
    : m_graph(other.m_graph), m_name(other.m_name),
      m_substructureConstraints(other.m_substructureConstraints), m_logic(other.m_logic)
{
}

SubstructureSearchQuery& SubstructureSearchQuery::operator=(const SubstructureSearchQuery& other)
{
    // Without this test a self-assignment would needlessly throw away the section cache.
    if (this != &other) {
        m_graph = other.m_graph;
        m_name = other.m_name;
        // cachedSections takes a non-empty cache as current, so sections of the old graph must not
        // outlive it.
        m_sectionCache.clear();
        m_substructureConstraints = other.m_substructureConstraints;
        m_logic = other.m_logic;
    }
    return *this;
}

SubstructureSearchQuery::~SubstructureSearchQuery() = default;

SubstructureSearchQuery::VertexIndex SubstructureSearchQuery::addAtom(const QueryAtomPtr& atom)
{
    // The result 0 is also the index of the first atom added, so a caller that must tell the two
    // apart has to test the pointer itself.
    if (!atom)
        return 0;
    m_sectionCache.clear();
    return boost::add_vertex(atom, m_graph);
}

SubstructureSearchQuery::VertexIndex SubstructureSearchQuery::addAtomCopy(const QueryAtom& atom)
{
    return addAtom(boost::make_shared<QueryAtom>(atom));
}

SubstructureSearchQuery::VertexIndex
SubstructureSearchQuery::addAtomOfElement(corvane::ElementType elementType)
{
    return addAtomCopy(QueryAtom(elementType));
}

std::pair<SubstructureSearchQuery::Edge, bool>
SubstructureSearchQuery::addBond(VertexIndex u, VertexIndex v, const QueryBondPtr& bond)
{
    m_sectionCache.clear();
    return boost::add_edge(u, v, bond, m_graph);
}

std::pair<SubstructureSearchQuery::Edge, bool>
SubstructureSearchQuery::addBondCopy(VertexIndex u, VertexIndex v, const QueryBond& bond)
{
    return addBond(u, v, boost::make_shared<QueryBond>(bond));
}

std::pair<SubstructureSearchQuery::Edge, bool>
SubstructureSearchQuery::addBondOfType(VertexIndex u, VertexIndex v, corvane::Bond::Type type)
{
    return addBondCopy(u, v, QueryBond(type));
}

std::pair<SubstructureSearchQuery::Edge, bool>
SubstructureSearchQuery::addBondBetween(const QueryAtomPtr& a, const QueryAtomPtr& b,
                                        const QueryBondPtr& bond)
{
    // Both atoms are looked up before anything changes, so a failed call leaves the graph and its
    // section cache as they were.
    if (a && b && bond) {
        const auto [u, foundU] = indexOfAtom(a);
        const auto [v, foundV] = indexOfAtom(b);
        if (foundU && foundV)
            return addBond(u, v, bond);
    }
    return {Edge(), false};
}

std::pair<SubstructureSearchQuery::VertexIndex, bool>
SubstructureSearchQuery::indexOfAtom(const QueryAtomPtr& atom) const
{
    const std::size_t count = boost::num_vertices(m_graph);
    // Compares pointers, not contents: an equal copy of an atom is not found. If one pointer sits
    // at several vertices, the lowest index is returned. The cost grows with the number of atoms.
    for (std::size_t vertex = 0; vertex < count; ++vertex)
        if (m_graph[vertex] == atom)
            return {vertex, true};
    return {0, false};
}

void SubstructureSearchQuery::addSubstructureConstraint(const SubstructureConstraintPtr& constraint)
{
    addSubstructureConstraintWithOperator(chemistry::HighPrecedenceAnd, constraint);
}

void SubstructureSearchQuery::addSubstructureConstraintWithOperator(
    AndOrOperatorType op, const SubstructureConstraintPtr& constraint)
{
    chemistry::appendConstraint(m_substructureConstraints, m_logic, op, constraint);
}

std::optional<AndOrOperatorType>
SubstructureSearchQuery::operatorBefore(const SubstructureConstraintPtr& constraint) const
{
    return chemistry::operatorBefore(m_substructureConstraints, m_logic, constraint);
}

std::vector<ContiguousSectionPtr> SubstructureSearchQuery::contiguousSections() const
{
    return cachedSections();
}

const std::vector<ContiguousSectionPtr>& SubstructureSearchQuery::cachedSections() const
{
    // An empty cache stands for "not computed", so a query that has no sections is worked out
    // again on each call. The cache is mutable, which lets this const method fill it.
    if (m_sectionCache.empty())
        m_sectionCache = findContiguousSections(*this);
    return m_sectionCache;
}

std::size_t oppositeVertex(const QueryGraph& graph, const QueryGraph::edge_descriptor& edge,
                           std::size_t vertex)
{
    const std::size_t source = boost::source(edge, graph);
    return source == vertex ? boost::target(edge, graph) : source;
}

std::vector<std::size_t> hydrogenNeighbourVertices(const SubstructureSearchQuery& query,
                                                   std::size_t vertex)
{
    std::vector<std::size_t> found;
    for (const std::size_t neighbour : corvane::adjacentVertexRange(query, vertex)) {
        const auto& atom = corvane::graphVertex(query, neighbour);
        if (atom && atom->isSingleElement(corvane::Hydrogen))
            found.push_back(neighbour);
    }
    return found;
}

bool hasIsolatedAromaticAtom(const SubstructureSearchQuery& query)
{
    for (const std::size_t vertex : corvane::vertexRange(query)) {
        const auto& atom = corvane::graphVertex(query, vertex);
        if (!atom || !isAromaticQueryAtom(*atom))
            continue;
        int aromaticNeighbours = 0;
        for (const std::size_t neighbour : corvane::adjacentVertexRange(query, vertex)) {
            const auto& other = corvane::graphVertex(query, neighbour);
            if (other && isAromaticQueryAtom(*other))
                ++aromaticNeighbours;
        }
        // An atom inside an aromatic ring has at least two aromatic neighbours. In a six-membered
        // aromatic ring each atom counts 2 and passes; a single aromatic atom on a chain counts 0
        // and makes the result true. Neighbours without a query atom are not counted.
        if (aromaticNeighbours < 2)
            return true;
    }
    return false;
}

bool isSketchableQueryAtom(const QueryAtom& atom)
{
    if (atom.constraintCount() == 0 || atom.logicCombination().containsOr())
        return false;
    // Exactly one element constraint is accepted: with none the element is open, and two would
    // have to be combined.
    const auto elements = findAtomConstraints<ElementTypeConstraint>(atom);
    if (elements.size() != 1)
        return false;
    const auto& element = *elements.front();
    if (element.isUnrestricted() || element.elementTypes().size() != 1 || element.matchMode() == 1)
        return false;
    return findAtomConstraints<FormalChargeConstraint>(atom).size() <= 1;
}

bool isSketchableQueryBond(const QueryBond& bond)
{
    if (bond.constraintCount() == 0 || bond.logicCombination().containsOr())
        return false;
    const auto types = findBondConstraints<BondTypeConstraint>(bond);
    if (types.size() != 1)
        return false;
    // A single listed type passes whatever it is. Two listed types pass when neither is double,
    // triple or quadruple, so a pair that contains Double fails. None, or three and more, fail.
    const auto listed = types.front()->bondTypes();
    if (listed.size() == 1)
        return true;
    if (listed.size() != 2)
        return false;
    return std::none_of(listed.begin(), listed.end(), [](corvane::Bond::Type type) {
        return type == corvane::Bond::Double || type == corvane::Bond::Triple ||
               type == corvane::Bond::Quadruple;
    });
}

bool isSketchableQuery(const SubstructureSearchQuery& query)
{
    // The tests run from the graph as a whole to atoms, bonds and linkers, and the first failure
    // decides. A vertex or edge with a null pointer also makes the query unsketchable.
    if (hasIsolatedAromaticAtom(query))
        return false;
    for (const std::size_t vertex : corvane::vertexRange(query)) {
        const auto& atom = corvane::graphVertex(query, vertex);
        if (!atom || !isSketchableQueryAtom(*atom))
            return false;
    }
    for (const auto& edge : corvane::edgeRange(query)) {
        const auto& bond = corvane::graphEdge(query, edge);
        if (!bond || !isSketchableQueryBond(*bond))
            return false;
    }
    return findSubstructureConstraints<LinkerConstraint>(query).empty();
}
