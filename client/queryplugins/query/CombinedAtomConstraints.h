#pragma once

// Atom constraints built from other query objects: a parenthesised group of atom constraints
// joined by AND/OR, and a whole query that must be found anchored at the tested atom.

#include "query/AtomConstraints.h"
#include "query/LogicCombination.h"

#include <boost/serialization/split_member.hpp>
#include <boost/serialization/version.hpp>
#include <boost/shared_ptr.hpp>

#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

namespace corvane {
class Atom;
}

class SubstructureMatch;
class SubstructureSearcher;
class SubstructureSearchQuery;

class CombinedAtomConstraint final : public AtomConstraint
{
public:
    using ConstraintList = std::vector<AtomConstraintPtr>;
    using const_iterator = ConstraintList::const_iterator;

    static constexpr int code = 8;
    static constexpr int recordVersion = 1;

    CombinedAtomConstraint() = default;

    /// Shares the children with the copy.
    CombinedAtomConstraint* clone() const override { return new CombinedAtomConstraint(*this); }
    void accept(corvane::Visitor& visitor) const override;
    /// The children joined by the combination; inverted in match mode 1.
    bool matches(std::size_t vertex, const corvane::Molecule& molecule) const override;
    bool matchesUsing(std::size_t vertex, const corvane::Molecule& molecule,
                      const MoleculeInvariants& invariants) const override;
    void read(corvane::ByteStreamReader& reader) override;
    void write(corvane::ByteStreamWriter& writer) const override;
    int typeCode() const override { return code; }
    /// The greatest of its own stamp and its children's.
    std::uint64_t editStamp() const override;

    /// Appends the child, joined by operator 1 when the list is not empty; an empty pointer is
    /// ignored.
    void addConstraint(const AtomConstraintPtr& constraint);
    /// Appends the child joined by the given operator (operator ignored for the first child).
    void addConstraintWithOperator(chemistry::AndOrOperatorType op,
                                   const AtomConstraintPtr& constraint);
    /// Removes the child (pointer identity) and the operator before it.
    bool removeConstraint(const AtomConstraintPtr& constraint);
    std::optional<chemistry::AndOrOperatorType>
    operatorBefore(const AtomConstraintPtr& constraint) const;

    const_iterator constraintsBegin() const { return m_children.begin(); }
    const_iterator constraintsEnd() const { return m_children.end(); }
    const ConstraintList& constraints() const { return m_children; }
    std::size_t constraintCount() const { return m_children.size(); }
    bool hasNoConstraints() const { return m_children.empty(); }
    chemistry::LogicCombination logicCombination() const { return m_logic; }

    void setMatchMode(int mode)
    {
        m_matchMode = mode;
        noteEdit();
    }
    int matchMode() const { return m_matchMode; }

private:
    friend class boost::serialization::access;
    template <class Archive> void save(Archive& archive, const unsigned int version) const;
    template <class Archive> void load(Archive& archive, const unsigned int version);
    BOOST_SERIALIZATION_SPLIT_MEMBER()

    ConstraintList m_children;
    mutable chemistry::LogicCombination m_logic; // caches fill during matching
    int m_matchMode = 0;
};

/// Holds a query that must be found with its first atom on the tested atom. Testing changes the
/// object (searcher state, last match): one constraint serves one search at a time.
class RecursiveAtomConstraint final : public AtomConstraint
{
public:
    static constexpr int code = 14;
    static constexpr int recordVersion = 1;

    RecursiveAtomConstraint();
    explicit RecursiveAtomConstraint(boost::shared_ptr<SubstructureSearchQuery> query);
    /// Copies the searcher with its state; the query and the last match are shared.
    RecursiveAtomConstraint(const RecursiveAtomConstraint& other);
    RecursiveAtomConstraint& operator=(const RecursiveAtomConstraint& other);
    ~RecursiveAtomConstraint() override;

    RecursiveAtomConstraint* clone() const override { return new RecursiveAtomConstraint(*this); }
    void accept(corvane::Visitor& visitor) const override;
    /// True without a query or for an empty one; else an anchored search for one match, negated
    /// in match mode 1.
    bool matches(std::size_t vertex, const corvane::Molecule& molecule) const override;
    bool matchesUsing(std::size_t vertex, const corvane::Molecule& molecule,
                      const MoleculeInvariants& invariants) const override;
    void read(corvane::ByteStreamReader& reader) override;
    void write(corvane::ByteStreamWriter& writer) const override;
    int typeCode() const override { return code; }
    /// The query it holds can change in place, unseen: a new stamp each time.
    std::uint64_t editStamp() const override { return nextEditStamp(); }

    boost::shared_ptr<SubstructureSearchQuery> query() const { return m_query; }
    void setMatchMode(int mode) { m_matchMode = mode; }
    int matchMode() const { return m_matchMode; }
    /// Handed to the searcher as its ignore-hydrogens flag.
    void setMatchOption(bool option) { m_matchOption = option; }
    bool matchOption() const { return m_matchOption; }
    /// Atoms of the latest successful plain match, the tested atom first; empty in match mode 1.
    std::vector<boost::shared_ptr<corvane::Atom>> lastMatchAtoms() const;

private:
    friend class boost::serialization::access;
    template <class Archive> void save(Archive& archive, const unsigned int version) const;
    template <class Archive> void load(Archive& archive, const unsigned int version);
    BOOST_SERIALIZATION_SPLIT_MEMBER()

    /// The anchored search, in the invariants when given and in the atom and bond objects
    /// otherwise (as the enclosing search reads the molecule).
    bool anchoredSearchHolds(std::size_t vertex, const corvane::Molecule& molecule,
                             const MoleculeInvariants* invariants) const;

    std::unique_ptr<SubstructureSearcher> m_searcher; // owned; copied with the constraint
    boost::shared_ptr<SubstructureSearchQuery> m_query;
    int m_matchMode = 0;
    bool m_matchOption = false;
    mutable boost::shared_ptr<SubstructureMatch> m_lastMatch;
};

BOOST_CLASS_VERSION(CombinedAtomConstraint, 0)
BOOST_CLASS_VERSION(RecursiveAtomConstraint, 1)
VARNEX_COMPOSITE_ATOM_CONSTRAINT_CLASSES(VARNEX_CONSTRAINT_EXPORT_KEY)
