/*
 * Checks how commonColumnInfo reduces a list of columns to one. Members on which the columns agree
 * are kept and differing ones fall back to their blank value, while type and predefined values
 * come from the first column. The builders below vary one value per column and leave the rest at
 * their defaults, so a result can be traced to that value. The typesDiffer pointer may be null, as
 * in the tests that don't look at it.
 */
#include "querydocs/CommonColumnInfo.h"

#include "DataSourcePrinters.h"

#include <gtest/gtest.h>

#include <boost/optional/optional_io.hpp>

#include <cmath>
#include <limits>

using QueryDataSource::commonColumnInfo;
using QueryDataSource::sameTribool;
using QueryDataSource::ValueRange;
using ColumnInfo = QueryDataSource::DataSource::ColumnInfo;
using Columns = std::vector<std::shared_ptr<ColumnInfo>>;

namespace {

// Keeps the order of the groups, which matters to the cases: a difference is placed last in one
// and in the middle of another.
Columns columnsWithGroups(const std::vector<const char*>& groups)
{
    Columns columns;
    for (const char* group : groups) {
        auto column = std::make_shared<ColumnInfo>();
        column->group = group;
        columns.push_back(column);
    }
    return columns;
}

// Puts the same value into a member of the column itself and into one of its details, so one table
// of cases covers both places where tri-states are merged.
Columns columnsWithHidden(const std::vector<boost::logic::tribool>& values)
{
    Columns columns;
    for (boost::logic::tribool value : values) {
        auto column = std::make_shared<ColumnInfo>();
        column->hidden = value;
        column->details.factor = value;
        columns.push_back(column);
    }
    return columns;
}

// An entry of boost::none leaves the units of its column unset.
Columns columnsWithUnits(const std::vector<boost::optional<int>>& values)
{
    Columns columns;
    for (const auto& value : values) {
        auto column = std::make_shared<ColumnInfo>();
        column->details.units = value;
        columns.push_back(column);
    }
    return columns;
}

} // namespace

TEST(CommonColumnInfo, OneColumnIsCopiedWithoutFieldAndName)
{
    auto column = std::make_shared<ColumnInfo>();
    column->type = CorvaneQuery::TEXT;
    column->field = "f";
    column->name = "n";
    column->group = "g";
    // This and the values around it differ from the defaults, so a member lost in the copy would
    // show.
    column->hidden = true;
    column->details.units = 4;
    column->details.valueRange = ValueRange{1, 2, false};
    column->details.prePopulatedValues = {"a"};
    bool typesDiffer = false;
    const ColumnInfo common = commonColumnInfo({column}, &typesDiffer);
    ColumnInfo expected = *column;
    expected.field.clear();
    expected.name.clear();
    EXPECT_EQ(common, expected);
    EXPECT_FALSE(typesDiffer);
}

// A list of null pointers counts as empty. Starting the flag once at true and once at false shows
// that it is neither reset nor set when there is nothing to compare.
TEST(CommonColumnInfo, EmptyListGivesTheDefaultAndLeavesTheFlag)
{
    bool typesDiffer = true;
    EXPECT_EQ(commonColumnInfo({}, &typesDiffer), ColumnInfo{});
    EXPECT_TRUE(typesDiffer);
    typesDiffer = false;
    EXPECT_EQ(commonColumnInfo({nullptr, nullptr}, &typesDiffer), ColumnInfo{});
    EXPECT_FALSE(typesDiffer);
}

TEST(CommonColumnInfo, TextsSurviveOnlyWhenAllAgree)
{
    // In {"A", "B", "A"} the first and last agree, yet the result is empty. An empty text counts
    // as a value of its own, so {"", "A"} is a difference too.
    const std::pair<std::vector<const char*>, const char*> cases[] = {
        {{"A", "A", "B"}, ""}, {{"A", "B", "A"}, ""}, {{"A", "A", "A"}, "A"}, {{"", "A"}, ""}};
    for (const auto& [groups, expected] : cases) {
        SCOPED_TRACE(expected);
        EXPECT_EQ(commonColumnInfo(columnsWithGroups(groups), nullptr).group, expected);
    }
}

TEST(CommonColumnInfo, TriStatesBecomeIndeterminateOnlyWhenDeterminateValuesDiffer)
{
    const auto indeterminate = boost::logic::indeterminate;
    // Indeterminate is skipped, so {true, indeterminate} gives true. A conflict is final: in
    // {true, false, true} the last value must not turn the result back to true.
    const std::pair<std::vector<boost::logic::tribool>, boost::logic::tribool> cases[] = {
        {{true, indeterminate}, true},
        {{true, indeterminate, false}, indeterminate},
        {{false, false}, false},
        {{indeterminate, true, false}, indeterminate},
        {{true, false, true}, indeterminate},
    };
    int index = 0;
    for (const auto& [values, expected] : cases) {
        SCOPED_TRACE(index++);
        const ColumnInfo common = commonColumnInfo(columnsWithHidden(values), nullptr);
        // Plain == won't do here, because comparing a tribool with indeterminate gives
        // indeterminate, which counts as false in a condition.
        EXPECT_TRUE(sameTribool(common.hidden, expected));
        EXPECT_TRUE(sameTribool(common.details.factor, expected));
    }
}

TEST(CommonColumnInfo, OptionalsSurviveOnlyWhenAllHaveTheSameValue)
{
    // Unlike an indeterminate tri-state, an unset optional does count: 3 with boost::none gives
    // none, in either order.
    const std::pair<std::vector<boost::optional<int>>, boost::optional<int>> cases[] = {
        {{3, 3}, 3},
        {{3, boost::none}, boost::none},
        {{boost::none, 3}, boost::none},
        {{3, 4, 3}, boost::none},
    };
    int index = 0;
    for (const auto& [values, expected] : cases) {
        SCOPED_TRACE(index++);
        EXPECT_EQ(commonColumnInfo(columnsWithUnits(values), nullptr).details.units, expected);
    }

    // NaN is unequal even to itself, so two columns with a NaN error don't agree, and neither do
    // their ranges from 0 to NaN.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const auto withError = [&](float error) {
        auto column = std::make_shared<ColumnInfo>();
        column->details.error = error;
        column->details.valueRange = ValueRange{0, error, false};
        return column;
    };
    const ColumnInfo nanCommon = commonColumnInfo({withError(nan), withError(nan)}, nullptr);
    EXPECT_FALSE(nanCommon.details.error);
    EXPECT_FALSE(nanCommon.details.valueRange);
    const ColumnInfo same = commonColumnInfo({withError(0.5f), withError(0.5f)}, nullptr);
    EXPECT_EQ(same.details.error, 0.5f);
    EXPECT_TRUE(same.details.valueRange);

    // Both ranges run from 0 to 0.5 and differ in this flag alone, which is enough to drop the
    // range.
    auto unbounded = withError(0.5f);
    unbounded->details.valueRange->unbounded = true;
    EXPECT_FALSE(commonColumnInfo({withError(0.5f), unbounded}, nullptr).details.valueRange);
}

TEST(CommonColumnInfo, TypeAndPredefinedValuesAreTheFirstColumns)
{
    auto first = std::make_shared<ColumnInfo>();
    first->details.prePopulatedValues = {"a"};
    auto second = std::make_shared<ColumnInfo>();
    second->type = CorvaneQuery::TEXT;
    second->details.prePopulatedValues = {"b", "c"};
    // Has the type of the first column again. The flag must stay true all the same, since the
    // second column differed.
    auto third = std::make_shared<ColumnInfo>();

    bool typesDiffer = false;
    const ColumnInfo common = commonColumnInfo({first, second, third}, &typesDiffer);
    EXPECT_TRUE(typesDiffer);
    EXPECT_EQ(common.type, CorvaneQuery::NUMBER);
    EXPECT_EQ(common.details.prePopulatedValues, QStringList{"a"});
}
