#pragma once

// Bookkeeping of a constraint list and the LogicCombination that joins its items: a list of n
// items carries n-1 operators, operator k joining item k and item k+1.

#include "query/LogicCombination.h"

#include <boost/container/small_vector.hpp>
#include <boost/shared_ptr.hpp>

#include <algorithm>
#include <cstddef>
#include <optional>
#include <span>
#include <type_traits>
#include <vector>

namespace chemistry {

/// Appends the item, joined by op when the list is not empty; an empty pointer is ignored.
template <class T>
void appendConstraint(std::vector<boost::shared_ptr<T>>& items, LogicCombination& logic,
                      AndOrOperatorType op, const std::type_identity_t<boost::shared_ptr<T>>& item)
{
    if (!item)
        return;
    logic.itemAppended(items.size(), op);
    items.push_back(item);
}

/// Removes the item (pointer identity) and the operator before it (the first operator for the
/// first item); false when the item is not held.
template <class T>
bool removeConstraint(std::vector<boost::shared_ptr<T>>& items, LogicCombination& logic,
                      const std::type_identity_t<boost::shared_ptr<T>>& item)
{
    const auto found = std::find(items.begin(), items.end(), item);
    if (found == items.end())
        return false;
    logic.itemRemoved(static_cast<std::size_t>(found - items.begin()));
    items.erase(found);
    return true;
}

template <class T>
void clearConstraints(std::vector<boost::shared_ptr<T>>& items, LogicCombination& logic)
{
    items.clear();
    logic.clear();
}

/// The operator before the item at the position in a list joined by the operators: 1 for the
/// first item, empty when no operator is held for it.
inline std::optional<AndOrOperatorType>
operatorBeforePosition(const std::vector<AndOrOperatorType>& operators, std::size_t position)
{
    if (position == 0)
        return HighPrecedenceAnd;
    if (operators.size() < position)
        return std::nullopt;
    return operators[position - 1];
}

/// Empty when the item is not held (or its operator is missing); 1 for the first item; else the
/// operator before it.
template <class T>
std::optional<AndOrOperatorType>
operatorBefore(const std::vector<boost::shared_ptr<T>>& items, const LogicCombination& logic,
               const std::type_identity_t<boost::shared_ptr<T>>& item)
{
    const auto found = std::find(items.begin(), items.end(), item);
    if (found == items.end())
        return std::nullopt;
    return operatorBeforePosition(logic.operators(),
                                  static_cast<std::size_t>(found - items.begin()));
}

/// Combined result of test(item) over the items; an empty list matches. Lists without an OR or
/// made of ORs alone stop at the first deciding item.
template <class T, class Test>
bool matchesConstraintList(const std::vector<boost::shared_ptr<T>>& items, LogicCombination& logic,
                           Test test)
{
    if (items.empty())
        return true;
    switch (logic.kind()) {
    case LogicCombination::NoOr:
        return std::all_of(items.begin(), items.end(), test);
    case LogicCombination::OrOnly:
        return std::any_of(items.begin(), items.end(), test);
    default: {
        // On the stack for short lists: this runs for every atom a mixed AND/OR atom is tried on.
        boost::container::small_vector<bool, 16> results;
        results.reserve(items.size());
        for (const auto& item : items)
            results.push_back(test(item));
        return logic.evaluate(std::span<const bool>(results.data(), results.size()));
    }
    }
}

} // namespace chemistry
