/*
 * Lets a writer test state its input as an object tree instead of SMARTS text. The leaf builders
 * return shared pointers that go, each paired with an operator, into the member lists of combined,
 * atomOf and bondOf. What combined returns is itself a constraint, so it can be a member of
 * another list and groups can nest. Enumerated values and modes are taken as plain integers and
 * passed on unchecked, so the caller must pick meaningful ones.
 */
#pragma once

// Small builders of constraints, query atoms and query bonds for the SMARTS writer tests.

#include "query/AtomConstraints.h"
#include "query/BondConstraints.h"
#include "query/CombinedAtomConstraints.h"
#include "query/Conditions.h"
#include "query/QueryAtom.h"
#include "query/QueryBond.h"
#include "query/SubstructureSearchQuery.h"

#include <boost/make_shared.hpp>

#include <initializer_list>
#include <utility>
#include <vector>

namespace fixtures {

using chemistry::AndOrOperatorType;
// In SMARTS the high-precedence AND binds tighter than OR and the low-precedence AND looser:
// a;b,c&d means a AND (b OR (c AND d)).
constexpr AndOrOperatorType And = chemistry::HighPrecedenceAnd;
constexpr AndOrOperatorType Or = chemistry::Or;
constexpr AndOrOperatorType LowAnd = chemistry::LowPrecedenceAnd;

// Returns the concrete type, not AtomConstraintPtr, so a test can still call the element
// constraint's own methods before adding it to an atom.
inline boost::shared_ptr<ElementTypeConstraint> element(std::initializer_list<int> elements,
                                                        int matchMode = 0)
{
    std::vector<corvane::ElementType> types;
    for (const int e : elements)
        types.push_back(static_cast<corvane::ElementType>(e));
    auto constraint = boost::make_shared<ElementTypeConstraint>(types);
    constraint->setMatchMode(matchMode);
    return constraint;
}

inline AtomConstraintPtr totalHydrogens(IntConditionPtr condition)
{
    auto constraint = boost::make_shared<HydrogenCountConstraint>(std::move(condition));
    // Only this mode tells the constraint from the one of implicitHydrogens, which sets 1.
    constraint->setCountMode(2);
    return constraint;
}

inline AtomConstraintPtr implicitHydrogens(IntConditionPtr condition)
{
    auto constraint = boost::make_shared<HydrogenCountConstraint>(std::move(condition));
    constraint->setCountMode(1);
    return constraint;
}

inline AtomConstraintPtr charge(IntConditionPtr condition)
{
    return boost::make_shared<FormalChargeConstraint>(std::move(condition));
}

inline AtomConstraintPtr aromatic()
{
    // The argument is a mode, not a truth value: 0 asks for aromatic, 1 for aliphatic.
    return boost::make_shared<AtomAromaticityConstraint>(0);
}

inline AtomConstraintPtr aliphatic()
{
    return boost::make_shared<AtomAromaticityConstraint>(1);
}

inline AtomConstraintPtr bondCount(IntConditionPtr condition, int kind, int ringOnly = 0)
{
    auto constraint = boost::make_shared<BondCountConstraint>(std::move(condition));
    constraint->setCountMode(kind);
    constraint->setRingBondsOnly(ringOnly);
    return constraint;
}

using Member = std::pair<AndOrOperatorType, AtomConstraintPtr>;

inline boost::shared_ptr<CombinedAtomConstraint> combined(std::vector<Member> members,
                                                          int matchMode = 0)
{
    auto constraint = boost::make_shared<CombinedAtomConstraint>();
    // Members are added in list order, each with the operator that stands before it.
    for (const auto& [op, member] : members)
        constraint->addConstraintWithOperator(op, member);
    constraint->setMatchMode(matchMode);
    return constraint;
}

/// A query atom of the constraints; the operator of the first is ignored.
inline QueryAtomPtr atomOf(std::vector<Member> members)
{
    auto atom = boost::make_shared<QueryAtom>();
    for (const auto& [op, member] : members)
        atom->addConstraintWithOperator(op, member);
    return atom;
}

inline QueryAtomPtr atomOf(const AtomConstraintPtr& constraint)
{
    // The And only fills the pair, as the operator of a first member is ignored.
    return atomOf({{And, constraint}});
}

inline boost::shared_ptr<BondTypeConstraint> bondTypes(std::initializer_list<int> types,
                                                       int matchMode = 0)
{
    auto constraint = boost::make_shared<BondTypeConstraint>();
    for (const int t : types)
        constraint->addBondType(static_cast<corvane::Bond::Type>(t));
    constraint->setMatchMode(matchMode);
    return constraint;
}

using BondMember = std::pair<AndOrOperatorType, BondConstraintPtr>;

inline QueryBondPtr bondOf(std::vector<BondMember> members)
{
    // An empty list gives a bond to which no constraint was added.
    auto bond = boost::make_shared<QueryBond>();
    for (const auto& [op, member] : members)
        bond->addConstraintWithOperator(op, member);
    return bond;
}

} // namespace fixtures
