#pragma once

// A substructure query: a graph of shared query atoms and query bonds laid out like the molecule
// graph, a name, the substructure constraints over several query atoms joined by a logic
// combination, and a cache of the query's contiguous sections.

#include "chemistry/Bond.h"
#include "chemistry/Elements.h"
#include "chemistry/MoleculeGraph.h"
#include "query/LogicCombination.h"
#include "query/QueryAtom.h"
#include "query/QueryBond.h"

#include <boost/serialization/split_member.hpp>
#include <boost/serialization/version.hpp>
#include <boost/shared_ptr.hpp>

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace corvane {
class AtomBondMap;
class ByteStreamReader;
class ByteStreamWriter;
class MolecularFragment;
class Molecule;
} // namespace corvane

class ContiguousSection;
class SubstructureConstraint;
class SubstructureSearchQuery;

using SubstructureConstraintPtr = boost::shared_ptr<SubstructureConstraint>;
using ContiguousSectionPtr = boost::shared_ptr<ContiguousSection>;
using SubstructureSearchQueryPtr = boost::shared_ptr<SubstructureSearchQuery>;
using QueryGraph = corvane::PayloadGraph<QueryAtomPtr, QueryBondPtr>;

class SubstructureSearchQuery
{
public:
    using Graph = QueryGraph;
    using VertexIndex = std::size_t;
    using Edge = Graph::edge_descriptor;
    using SubstructureConstraintList = std::vector<SubstructureConstraintPtr>;
    using const_iterator = SubstructureConstraintList::const_iterator;

    static constexpr int recordVersion = 1;

    SubstructureSearchQuery();
    /// The query of the whole molecule under the options (buildQueryFromMolecule); the atom and
    /// bond map is discarded.
    SubstructureSearchQuery(const corvane::Molecule& molecule, QueryBuildOptions options);
    /// The query of the fragment's part of its parent (a lone hydrogen also takes option 0x20),
    /// filling the map; empty without a parent.
    SubstructureSearchQuery(const corvane::MolecularFragment& fragment, corvane::AtomBondMap& map,
                            QueryBuildOptions options);
    /// Shares the query atoms, bonds and substructure constraints; the section cache is not
    /// copied (its edge descriptors belong to the source graph).
    SubstructureSearchQuery(const SubstructureSearchQuery& other);
    SubstructureSearchQuery& operator=(const SubstructureSearchQuery& other);
    virtual ~SubstructureSearchQuery();

    const Graph& graph() const { return m_graph; }

    /// Appends a vertex holding the atom and returns its index; 0 and nothing added for a null
    /// pointer.
    VertexIndex addAtom(const QueryAtomPtr& atom);
    /// Adds a copy of the atom (constraints shared).
    VertexIndex addAtomCopy(const QueryAtom& atom);
    VertexIndex addAtomOfElement(corvane::ElementType elementType);
    /// u and v must be vertices of the query and the bond set.
    std::pair<Edge, bool> addBond(VertexIndex u, VertexIndex v, const QueryBondPtr& bond);
    std::pair<Edge, bool> addBondCopy(VertexIndex u, VertexIndex v, const QueryBond& bond);
    std::pair<Edge, bool> addBondOfType(VertexIndex u, VertexIndex v, corvane::Bond::Type type);
    /// Adds the bond between the vertices of a and b; false and nothing added when a pointer is
    /// null or an atom is not in this query.
    std::pair<Edge, bool> addBondBetween(const QueryAtomPtr& a, const QueryAtomPtr& b,
                                         const QueryBondPtr& bond);
    /// (vertex index, found) by pointer identity; (0, false) when absent.
    std::pair<VertexIndex, bool> indexOfAtom(const QueryAtomPtr& atom) const;

    /// Appends the constraint, joined by operator 1 when the list is not empty; an empty pointer
    /// is ignored.
    void addSubstructureConstraint(const SubstructureConstraintPtr& constraint);
    void addSubstructureConstraintWithOperator(chemistry::AndOrOperatorType op,
                                               const SubstructureConstraintPtr& constraint);
    const_iterator substructureConstraintsBegin() const
    {
        return m_substructureConstraints.begin();
    }
    const_iterator substructureConstraintsEnd() const { return m_substructureConstraints.end(); }
    const SubstructureConstraintList& substructureConstraints() const
    {
        return m_substructureConstraints;
    }
    /// Empty when the constraint is not held; 1 for the first; else the operator before it.
    std::optional<chemistry::AndOrOperatorType>
    operatorBefore(const SubstructureConstraintPtr& constraint) const;
    const chemistry::LogicCombination& logicCombination() const { return m_logic; }

    std::string& name() { return m_name; }
    const std::string& name() const { return m_name; }

    /// The cached contiguous sections, computed by findContiguousSections when the cache is empty.
    std::vector<ContiguousSectionPtr> contiguousSections() const;
    /// The same sections without a copy; the reference is valid until the query changes.
    const std::vector<ContiguousSectionPtr>& cachedSections() const;

    /// Byte-stream record. Reading appends to what the query holds (read into a new query);
    /// throws std::runtime_error for a record that names a vertex it did not read.
    void write(corvane::ByteStreamWriter& writer) const;
    void read(corvane::ByteStreamReader& reader);

private:
    friend class boost::serialization::access;
    template <class Archive> void save(Archive& archive, const unsigned int version) const;
    template <class Archive> void load(Archive& archive, const unsigned int version);
    BOOST_SERIALIZATION_SPLIT_MEMBER()

    Graph m_graph;
    std::string m_name;
    mutable std::vector<ContiguousSectionPtr> m_sectionCache;
    SubstructureConstraintList m_substructureConstraints;
    chemistry::LogicCombination m_logic;
};

/// The edge's target when the vertex is its source, otherwise its source.
std::size_t oppositeVertex(const QueryGraph& graph, const QueryGraph::edge_descriptor& edge,
                           std::size_t vertex);

/// Neighbours of the vertex, in out-edge order, that are single-element hydrogen query atoms.
std::vector<std::size_t> hydrogenNeighbourVertices(const SubstructureSearchQuery& query,
                                                   std::size_t vertex);

/// Substructure constraints of class T, in list order.
template <class T>
std::vector<boost::shared_ptr<T>> findSubstructureConstraints(const SubstructureSearchQuery& query)
{
    std::vector<boost::shared_ptr<T>> found;
    for (const auto& constraint : query.substructureConstraints())
        if (auto typed = boost::dynamic_pointer_cast<T>(constraint))
            found.push_back(typed);
    return found;
}

/// True when the query uses nothing beyond what a drawn plain structure expresses.
bool isSketchableQuery(const SubstructureSearchQuery& query);
/// True when an aromatic query atom has fewer than two aromatic neighbours.
bool hasIsolatedAromaticAtom(const SubstructureSearchQuery& query);
bool isSketchableQueryAtom(const QueryAtom& atom);
bool isSketchableQueryBond(const QueryBond& bond);

BOOST_CLASS_VERSION(SubstructureSearchQuery, 2)
