/*
 * Pins the operator lists offered for dates, numbers, structures and text, and the default
 * aggregation levels. Each list is turned into plain pairs and compared as a whole, so a changed
 * label, operator or position fails. Within a list, labels and operators must also be unique, so
 * that either one identifies its choice.
 */
#include "querydocs/OperatorChoices.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

using namespace CorvaneQuery;

namespace {

using Entries = std::vector<std::pair<std::string, QueryOperator>>;

// Converts to standard types, which GoogleTest can compare and print without extra code.
Entries entries(const QList<OperatorChoice>& choices)
{
    Entries result;
    for (const OperatorChoice& choice : choices)
        result.emplace_back(choice.label.toStdString(), choice.queryOperator);
    return result;
}

} // namespace

TEST(OperatorChoices, ListsHaveTheirLabelsAndOperatorsInOrder)
{
    // Each row holds the actual entries first and the expected ones second. One operator can carry
    // different labels: LIKE is "SIMILARITY" for structures but "LIKE" for text, and EQ is "ON"
    // for dates.
    const std::vector<std::pair<const char*, std::pair<Entries, Entries>>> lists = {
        {"date",
         {entries(dateOperatorChoices()),
          {{"BEFORE", LT}, {"SINCE", GT}, {"ON", EQ}, {"BETWEEN", BETWEEN}}}},
        {"number",
         {entries(numberOperatorChoices()),
          {{"EXISTS", EXISTS},
           {"=", EQ},
           {"!=", NEQ},
           {">", GT},
           {">=", GTE},
           {"<", LT},
           {"<=", LTE},
           {"BETWEEN", BETWEEN},
           {"MISSING", NOT_EXISTS}}}},
        {"structure",
         {entries(structureOperatorChoices()),
          {{"SUBSTRUCTURE", IN}, {"NO MATCH", NOTIN}, {"SIMILARITY", LIKE}, {"EXACT MATCH", EQ}}}},
        {"text",
         {entries(textOperatorChoices()),
          {{"EXISTS", EXISTS},
           {"=", EQ},
           {"!=", NEQ},
           {"LIKE", LIKE},
           {"IN", IN},
           {"NOT IN", NOTIN},
           {"MISSING", NOT_EXISTS}}}},
    };
    for (const auto& [name, list] : lists) {
        SCOPED_TRACE(name);
        EXPECT_EQ(list.first, list.second);
        std::set<std::string> labels;
        std::set<QueryOperator> operators;
        for (const auto& [label, op] : list.first) {
            // A repeated label or operator makes insert().second false.
            EXPECT_TRUE(labels.insert(label).second) << label;
            EXPECT_TRUE(operators.insert(op).second) << label;
        }
    }
}

TEST(OperatorChoices, DefaultAggregationLevels)
{
    const QList<AggregationLevel> levels = defaultAggregationLevels();
    // Asserting three levels keeps the loop index inside the three expected entries.
    ASSERT_EQ(levels.size(), 3);
    const std::pair<const char*, qint32> expected[] = {{"Concept", 1}, {"Salt", 2}, {"Lot", 3}};
    for (qsizetype i = 0; i < levels.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(levels[i].name.toStdString(), expected[i].first);
        EXPECT_EQ(levels[i].id, expected[i].second);
    }
}
