/*
 * Checks the functions that keep a list of constraints and its and/or operators in step. The
 * operators stand between neighbouring items, so a list of n items has n - 1 of them, and item i
 * is joined to the one before it by operator i - 1. FourItems builds the common starting list
 * through appendConstraint, and the tests then remove, look up, clear and evaluate it.
 */
#include "query/ConstraintList.h"

#include <boost/make_shared.hpp>

#include <gtest/gtest.h>

using namespace chemistry;

namespace {

using Item = boost::shared_ptr<int>;

// Converts the operators to ints so that they can be compared with, and printed as, a plain
// vector.
std::vector<int> operatorValues(const LogicCombination& logic)
{
    return {logic.operators().begin(), logic.operators().end()};
}

/// Four items joined by Or, LowPrecedenceAnd, Or (the first operator passed is not stored).
struct FourItems
{
    FourItems()
    {
        // The first entry differs from HighPrecedenceAnd, so a lookup for item 0 reveals whether
        // the passed operator was kept or the fixed answer was given.
        const AndOrOperatorType ops[] = {LowPrecedenceAnd, Or, LowPrecedenceAnd, Or};
        for (int index = 0; index < 4; ++index) {
            held.push_back(boost::make_shared<int>(index));
            appendConstraint(items, logic, ops[index], held.back());
        }
    }
    // Keeps the items alive and addressable after they leave the list, so tests can ask about a
    // removed one.
    std::vector<Item> held;
    std::vector<Item> items;
    LogicCombination logic;
};

} // namespace

TEST(ConstraintListTest, AppendingStoresOneOperatorFewerThanItems)
{
    FourItems list;
    EXPECT_EQ(list.items, list.held);
    EXPECT_EQ(operatorValues(list.logic), (std::vector<int>{Or, LowPrecedenceAnd, Or}));
    EXPECT_EQ(operatorBefore(list.items, list.logic, list.held[0]), HighPrecedenceAnd);
    EXPECT_EQ(operatorBefore(list.items, list.logic, list.held[2]), LowPrecedenceAnd);

    // A null item is ignored together with its operator. Storing the operator alone would break
    // the n - 1 rule.
    appendConstraint(list.items, list.logic, Or, Item());
    EXPECT_EQ(list.items.size(), 4u);
    EXPECT_EQ(list.logic.operators().size(), 3u);
}

// Item 0 has no operator before it, so the one after it goes instead: from Or, And, Or, removing
// item 0 or item 1 leaves And, Or, and removing item 2 leaves Or, Or.
TEST(ConstraintListTest, RemovingAnItemRemovesTheOperatorBeforeIt)
{
    const struct
    {
        int removed;
        std::vector<int> operators;
    } cases[] = {
        {0, {LowPrecedenceAnd, Or}},
        {1, {LowPrecedenceAnd, Or}},
        {2, {Or, Or}},
        {3, {Or, LowPrecedenceAnd}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.removed);
        FourItems list;
        EXPECT_TRUE(removeConstraint(list.items, list.logic, list.held[c.removed]));
        EXPECT_EQ(list.items.size(), 3u);
        EXPECT_EQ(operatorValues(list.logic), c.operators);
        EXPECT_FALSE(operatorBefore(list.items, list.logic, list.held[c.removed]).has_value());
    }
}

TEST(ConstraintListTest, ItemsNotHeldChangeNothing)
{
    FourItems list;
    // Holds the value 0 just like the first item, so the lookup must compare pointers and not the
    // values behind them.
    const auto stranger = boost::make_shared<int>(0);
    EXPECT_FALSE(removeConstraint(list.items, list.logic, stranger));
    EXPECT_EQ(list.items.size(), 4u);
    EXPECT_EQ(operatorValues(list.logic), (std::vector<int>{Or, LowPrecedenceAnd, Or}));
    EXPECT_FALSE(operatorBefore(list.items, list.logic, stranger).has_value());

    clearConstraints(list.items, list.logic);
    EXPECT_TRUE(list.items.empty());
    EXPECT_TRUE(list.logic.operators().empty());
}

// One operator serves two items. Item 2 would need a second, so the result is empty and no default
// is invented.
TEST(ConstraintListTest, ShortOperatorListGivesNoOperatorForTheItemsPastIt)
{
    FourItems list;
    LogicCombination shortLogic;
    shortLogic.addOperator(Or);
    EXPECT_EQ(operatorBefore(list.items, shortLogic, list.held[0]), HighPrecedenceAnd);
    EXPECT_EQ(operatorBefore(list.items, shortLogic, list.held[1]), Or);
    EXPECT_FALSE(operatorBefore(list.items, shortLogic, list.held[2]).has_value());
}

// Or binds tighter than LowPrecedenceAnd. The last row shows it: (F | F) & (T | T) is false, while
// plain left-to-right evaluation, ((F | F) & T) | T, would give true.
TEST(ConstraintListTest, MatchingFollowsTheOperators)
{
    // Items 0..3 joined by Or, LowPrecedenceAnd, Or: (0 | 1) & (2 | 3).
    const struct
    {
        std::vector<bool> results;
        bool expected;
    } cases[] = {
        {{true, false, false, true}, true},
        {{false, true, true, false}, true},
        {{true, true, false, false}, false},
        {{false, false, true, true}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.results));
        FourItems list;
        const auto test = [&](const Item& item) {
            return c.results[*item];
        };
        EXPECT_EQ(matchesConstraintList(list.items, list.logic, test), c.expected);
    }

    std::vector<Item> none;
    LogicCombination empty;
    // The predicate rejects everything, so the true result comes from the list being empty.
    EXPECT_TRUE(matchesConstraintList(none, empty, [](const Item&) { return false; }));
}
