#pragma once

// Linker and bond-path-length constraints between two query atoms, the contiguous sections of a
// query that the substructure search follows, and the predefined variable-ring query.

#include "query/Conditions.h"
#include "query/SubstructureConstraint.h"

#include "chemistry/Molecule.h"

#include <boost/serialization/base_object.hpp>
#include <boost/serialization/export.hpp>
#include <boost/serialization/shared_ptr.hpp>
#include <boost/serialization/string.hpp>
#include <boost/shared_ptr.hpp>

#include <string>
#include <vector>

class SubstructureSearchQuery;

/// Shared members of the two length constraints: the query atoms at both ends and the test of
/// the length in bonds. An empty condition (read from a record without one) accepts every
/// length.
class PathLengthConstraintBase : public SubstructureConstraint
{
public:
    QueryAtomId atomId1() const { return m_atomId1; }
    QueryAtomId atomId2() const { return m_atomId2; }
    Conditions::IntConditionPtr condition() const { return m_condition; }

    std::vector<QueryAtomId> atomIds() const override { return {m_atomId1, m_atomId2}; }
    void remapAtomIds(const std::map<QueryAtomId, QueryAtomId>& idMap) override;

protected:
    PathLengthConstraintBase();
    PathLengthConstraintBase(QueryAtomId id1, QueryAtomId id2,
                             Conditions::IntConditionPtr condition)
        : m_atomId1(id1), m_atomId2(id2), m_condition(std::move(condition))
    {
    }

    /// The record fields both kinds share: the ids as u16 (throws std::out_of_range above
    /// 65535), then the condition in its pointer form.
    void readEnds(corvane::ByteStreamReader& reader);
    void writeEnds(corvane::ByteStreamWriter& writer) const;
    /// The condition's verdict on the length; true without a condition.
    bool lengthAccepted(int length) const;

    template <class Archive> void serializeEnds(Archive& archive)
    {
        serializeAtomId(archive, m_atomId1);
        serializeAtomId(archive, m_atomId2);
        archive& m_condition;
    }

    QueryAtomId m_atomId1 = 0;
    QueryAtomId m_atomId2 = 0;
    Conditions::IntConditionPtr m_condition;
};

/// A drawn variable-length linker: the path between the two ends avoids every other mapped atom
/// and, with cyclicity 2, every ring bond. The default condition is the range 0..999999.
class LinkerConstraint final : public PathLengthConstraintBase
{
public:
    static constexpr int code = 4;
    /// cyclicity value that keeps the path off ring bonds; any other value allows them.
    static constexpr int noRingBonds = 2;

    LinkerConstraint() = default;
    LinkerConstraint(QueryAtomId id1, QueryAtomId id2, Conditions::IntConditionPtr condition)
        : PathLengthConstraintBase(id1, id2, std::move(condition))
    {
    }

    int cyclicity() const { return m_cyclicity; }
    void setCyclicity(int cyclicity) { m_cyclicity = cyclicity; }
    const std::string& label() const { return m_label; }
    void setLabel(const std::string& label) { m_label = label; }

    LinkerConstraint* clone() const override { return new LinkerConstraint(*this); }
    bool matches(const AtomMapping& atomPairs, const corvane::Molecule& molecule) const override;
    /// Record: u8 version 1, ids, condition, cyclicity as a byte, label as a string.
    void read(corvane::ByteStreamReader& reader) override;
    void write(corvane::ByteStreamWriter& writer) const override;
    int typeCode() const override { return code; }
    bool readsWholeMapping() const override { return true; }

private:
    friend class boost::serialization::access;
    template <class Archive> void serialize(Archive& archive, const unsigned int version)
    {
        corvane::refuseNewerClassVersion<LinkerConstraint, Archive>(version, "LinkerConstraint");
        archive& boost::serialization::base_object<SubstructureConstraint>(*this);
        serializeEnds(archive);
        if (version >= 1) {
            archive& m_label;
        }
    }

    int m_cyclicity = 0;
    std::string m_label;
};

/// The plain shortest bond distance between the two ends through the whole molecule.
class BondPathLengthConstraint final : public PathLengthConstraintBase
{
public:
    static constexpr int code = 1;

    BondPathLengthConstraint() = default;

    BondPathLengthConstraint* clone() const override { return new BondPathLengthConstraint(*this); }
    bool matches(const AtomMapping& atomPairs, const corvane::Molecule& molecule) const override;
    /// Record: u8 version 1, ids, condition.
    void read(corvane::ByteStreamReader& reader) override;
    void write(corvane::ByteStreamWriter& writer) const override;
    int typeCode() const override { return code; }

private:
    friend class boost::serialization::access;
    template <class Archive> void serialize(Archive& archive, const unsigned int version)
    {
        corvane::refuseNewerClassVersion<BondPathLengthConstraint, Archive>(
            version, "BondPathLengthConstraint");
        archive& boost::serialization::base_object<SubstructureConstraint>(*this);
        serializeEnds(archive);
    }
};

/// Length in bonds of the shortest path from start to target that enters no blocked vertex
/// (blocked[v] != 0; start and target are always allowed) and, with avoidRingBonds, uses no
/// bond whose ring flag is true; 0 when start equals target, noPathLength when there is none.
/// blocked may be empty (nothing blocked).
int linkerPathLength(const corvane::Molecule& molecule, std::size_t start, std::size_t target,
                     const std::vector<unsigned char>& blocked, bool avoidRingBonds);

/// Length measured when no path exists.
inline constexpr int noPathLength = 99999;

/// One connected piece of a query: its start vertex and the order in which the search follows
/// its bonds (every bond has an end that is the start or an end of an earlier bond).
class ContiguousSection
{
public:
    using Edge = corvane::MoleculeGraph::edge_descriptor;

    ContiguousSection(std::size_t startAtom, std::vector<Edge> edges)
        : m_startAtom(startAtom), m_edges(std::move(edges))
    {
    }

    std::size_t startAtom() const { return m_startAtom; }
    const std::vector<Edge>& edges() const { return m_edges; }

private:
    std::size_t m_startAtom;
    std::vector<Edge> m_edges;
};

using ContiguousSectionPtr = boost::shared_ptr<ContiguousSection>;

/// The sections of the query in the order found; empty for a query without atoms. A connected
/// part made only of optional atoms (vertex 0 apart) gets none.
std::vector<ContiguousSectionPtr> findContiguousSections(const SubstructureSearchQuery& query);

/// A chain of n carbons joined by single bonds, named "VariableRingWithLinker", whose ends are
/// joined by a linker of 1 to m-n+1 bonds (rings of n to m atoms); empty unless 1 < n < m.
boost::shared_ptr<SubstructureSearchQuery> makeVariableRingWithLinkerQuery(int n, int m);

BOOST_CLASS_VERSION(LinkerConstraint, 1)
BOOST_CLASS_VERSION(BondPathLengthConstraint, 0)
BOOST_CLASS_EXPORT_KEY2(LinkerConstraint, "LinkerConstraint")
BOOST_CLASS_EXPORT_KEY2(BondPathLengthConstraint, "BondPathLengthConstraint")
