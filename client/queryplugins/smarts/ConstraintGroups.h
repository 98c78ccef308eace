#pragma once

// Precedence structure of a flat constraint list: runs joined by the high-precedence AND form a
// group, and each later group carries the OR or low-precedence AND that joins it to the one
// before. Also the class filters shared by the SMARTS reader, the writer and the help texts.

#include "query/AtomConstraints.h"
#include "query/BondConstraints.h"
#include "query/ConstraintList.h"
#include "query/LogicCombination.h"

#include <boost/shared_ptr.hpp>

#include <algorithm>
#include <cstddef>
#include <optional>
#include <type_traits>
#include <typeinfo>
#include <vector>

class CombinedAtomConstraint;
class QueryAtom;
class QueryBond;

/// One AND-group of atom or bond constraints.
template <class Constraint> struct BasicConstraintGroup
{
    std::vector<boost::shared_ptr<Constraint>> constraints;
    chemistry::AndOrOperatorType leadingOperator = chemistry::HighPrecedenceAnd;
};

using ConstraintGroup = BasicConstraintGroup<AtomConstraint>;
using BondConstraintGroup = BasicConstraintGroup<BondConstraint>;
using ConstraintGrouping = std::vector<ConstraintGroup>;
using BondConstraintGrouping = std::vector<BondConstraintGroup>;

void groupAtomConstraints(const QueryAtom& atom, ConstraintGrouping& grouping);
void groupCombinedAtomConstraints(const CombinedAtomConstraint& combined,
                                  ConstraintGrouping& grouping);
void groupBondConstraints(const QueryBond& bond, BondConstraintGrouping& grouping);

/// The operator before the first occurrence (pointer identity) of the constraint in a list
/// whose operators are given: 1 for the first entry, empty when absent or not stored.
template <class Constraint>
std::optional<chemistry::AndOrOperatorType>
operatorBeforeInList(const std::vector<boost::shared_ptr<Constraint>>& list,
                     const std::vector<chemistry::AndOrOperatorType>& operators,
                     const boost::shared_ptr<Constraint>& constraint)
{
    const auto found = std::find(list.begin(), list.end(), constraint);
    if (found == list.end())
        return std::nullopt;
    return chemistry::operatorBeforePosition(operators,
                                             static_cast<std::size_t>(found - list.begin()));
}

/// Builds the grouping of a list; operatorBefore(c) answers the operator before c.
template <class Constraint, class OperatorBefore>
void groupConstraintList(const std::vector<boost::shared_ptr<Constraint>>& list,
                         OperatorBefore&& operatorBefore,
                         std::vector<BasicConstraintGroup<Constraint>>& grouping)
{
    grouping.clear();
    grouping.emplace_back();
    for (const auto& constraint : list) {
        const std::optional<chemistry::AndOrOperatorType> op = operatorBefore(constraint);
        if (!op)
            continue;
        if (*op != chemistry::HighPrecedenceAnd) {
            grouping.emplace_back();
            grouping.back().leadingOperator = *op;
        }
        grouping.back().constraints.push_back(constraint);
    }
}

template <class X, class Constraint>
boost::shared_ptr<X> constraintPointerAs(const boost::shared_ptr<Constraint>& constraint)
{
    if (constraintAs<X>(constraint.get()))
        return boost::static_pointer_cast<X>(constraint);
    return {};
}

/// Number of members of class X.
template <class X, class Constraint>
std::size_t countConstraints(const std::vector<boost::shared_ptr<Constraint>>& list)
{
    std::size_t count = 0;
    for (const auto& member : list)
        if (constraintAs<X>(member.get()))
            ++count;
    return count;
}

/// The members of class X, in list order, sharing ownership.
template <class X, class Constraint>
std::vector<boost::shared_ptr<X>>
selectConstraints(const std::vector<boost::shared_ptr<Constraint>>& list)
{
    std::vector<boost::shared_ptr<X>> selected;
    for (const auto& member : list)
        if (constraintAs<X>(member.get()))
            selected.push_back(boost::static_pointer_cast<X>(member));
    return selected;
}

/// Removes the members of class X from the list (the others keep their order) and returns them
/// in their former order.
template <class X, class Constraint>
std::vector<boost::shared_ptr<X>>
extractConstraints(std::vector<boost::shared_ptr<Constraint>>& list)
{
    std::vector<boost::shared_ptr<X>> extracted;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (constraintAs<X>(list[i].get())) {
            extracted.push_back(boost::static_pointer_cast<X>(std::move(list[i])));
        } else {
            if (kept != i)
                list[kept] = std::move(list[i]);
            ++kept;
        }
    }
    list.resize(kept);
    return extracted;
}

/// Mass number, any atom, element types, combined, hydrogen counts, bond counts, the other
/// classes in their order, formal charges, recursive constraints; each block keeps its order.
void orderAtomConstraints(std::vector<AtomConstraintPtr>& list);
