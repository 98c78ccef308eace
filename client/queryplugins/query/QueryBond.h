#pragma once

// One edge of a substructure query: bond constraints joined by a logic combination.

#include "chemistry/Bond.h"
#include "chemistry/Molecule.h"
#include "query/BondConstraints.h"
#include "query/EditStamp.h"
#include "query/LogicCombination.h"

#include <boost/serialization/split_member.hpp>
#include <boost/serialization/version.hpp>
#include <boost/shared_ptr.hpp>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace corvane {
class ByteStreamReader;
class ByteStreamWriter;
} // namespace corvane

class QueryBond;

using QueryBondPtr = boost::shared_ptr<QueryBond>;

/// The option word of queries built from molecules (see QueryAtom.h).
using QueryBuildOptions = std::uint32_t;

class QueryBond
{
public:
    using ConstraintList = std::vector<BondConstraintPtr>;
    using const_iterator = ConstraintList::const_iterator;

    static constexpr int recordVersion = 1;

    QueryBond() = default;
    /// One BondTypeConstraint of the type.
    explicit QueryBond(corvane::Bond::Type type);
    /// Clones each constraint of the other bond; the copy joins them by AND only.
    QueryBond(const QueryBond& other);
    QueryBond& operator=(const QueryBond& other) = default;
    virtual ~QueryBond();

    /// Appends the constraint, joined by the operator when the list is not empty; an empty
    /// pointer is ignored.
    void addConstraintWithOperator(chemistry::AndOrOperatorType op,
                                   const BondConstraintPtr& constraint);
    /// Removes the constraint (pointer identity) and the operator before it.
    bool removeConstraint(const BondConstraintPtr& constraint);
    void clearConstraints();

    const_iterator constraintsBegin() const { return m_constraints.begin(); }
    const_iterator constraintsEnd() const { return m_constraints.end(); }
    const ConstraintList& constraints() const { return m_constraints; }
    std::size_t constraintCount() const { return m_constraints.size(); }
    bool hasNoConstraints() const { return m_constraints.empty(); }

    chemistry::LogicCombination logicCombination() const { return m_logic; }

    bool matches(const corvane::Molecule::Edge& edge, const corvane::Molecule& molecule) const;
    /// The same, with the constraints reading the bond's values from the molecule's invariants.
    bool matches(const corvane::Molecule::Edge& edge, const corvane::Molecule& molecule,
                 const BondInvariants& bond) const;

    /// Replaces the bond type constraints by one of the type.
    void setBondType(corvane::Bond::Type type);
    void setAromaticBondType();
    /// Replaces the cyclicity constraints by one of the value.
    void setBondCyclicity(int value);
    /// Bond types of the first BondTypeConstraint; empty when there is none.
    std::vector<corvane::Bond::Type> bondTypes() const;
    /// Moves with every change of the constraint list and of the constraints held (also those
    /// changed in place).
    std::uint64_t editStamp() const;

    void write(corvane::ByteStreamWriter& writer) const;
    /// Replaces the constraint list and the combination with the record's.
    void read(corvane::ByteStreamReader& reader);

private:
    friend class boost::serialization::access;
    template <class Archive> void save(Archive& archive, const unsigned int version) const;
    template <class Archive> void load(Archive& archive, const unsigned int version);
    BOOST_SERIALIZATION_SPLIT_MEMBER()

    ConstraintList m_constraints;
    mutable chemistry::LogicCombination m_logic; // caches fill during matching
    EditStamp m_edits;
};

/// Constraints of the bond whose class is T, in list order.
template <class T> std::vector<boost::shared_ptr<T>> findBondConstraints(const QueryBond& bond);

extern template std::vector<boost::shared_ptr<BondTypeConstraint>>
findBondConstraints<BondTypeConstraint>(const QueryBond&);
extern template std::vector<boost::shared_ptr<BondCyclicityConstraint>>
findBondConstraints<BondCyclicityConstraint>(const QueryBond&);

/// Removes every constraint of the bond whose dynamic class is the constraint's.
void removeBondConstraintsOfSameClass(const BondConstraint& constraint, QueryBond& bond);

bool isAromaticOnlyQueryBond(const QueryBond& bond);
/// The bond type drawn for the query bond.
corvane::Bond::Type representativeBondType(const QueryBond& bond);
bool hasAromaticBondType(const QueryBond& bond);
bool hasBondType(const QueryBond& bond, corvane::Bond::Type type);
/// "ch", "r" or empty.
std::string bondCyclicityLabel(const QueryBond& bond);

/// A new query bond for the molecule's bond with the constraints the options ask for.
QueryBondPtr makeQueryBondFromBond(const corvane::Bond& bond, QueryBuildOptions options);

BOOST_CLASS_VERSION(QueryBond, 1)
