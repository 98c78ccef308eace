/*
 * Checks that a list of comparison keywords becomes query operators one for one, whatever the
 * case, and that one unknown term leaves no result.
 */
#include "python/ComparisonTerms.h"

#include <gtest/gtest.h>

namespace {

using CorvaneQuery::QueryOperator;
using Operators = QList<QueryOperator>;

TEST(ComparisonTerms, KeywordsInAnyCaseKeepOrderAndRepeats)
{
    const auto operators =
        VarnexPython::operatorsOfCompTerms({"eq", "IsIn", "NOTIN", "like", "EQ", "isin"});
    ASSERT_TRUE(operators.has_value());
    EXPECT_EQ(*operators, (Operators{CorvaneQuery::EQ, CorvaneQuery::IN, CorvaneQuery::NOTIN,
                                     CorvaneQuery::LIKE, CorvaneQuery::EQ, CorvaneQuery::IN}));
    // An empty list is valid input: it gives an empty list, not a missing value.
    EXPECT_EQ(VarnexPython::operatorsOfCompTerms({}), Operators{});
}

TEST(ComparisonTerms, AnyOtherTextGivesNothing)
{
    // Operator names of the query XML that are no comparison terms, near misses and blanks.
    for (const char* term : {"BETWEEN", "IN", "NEQ", "EQ ", " EQ", "IS IN", "", "ÉQ"}) {
        SCOPED_TRACE(term);
        // The valid EQ in front shows that a bad term rejects the whole list instead of being
        // skipped.
        EXPECT_FALSE(VarnexPython::operatorsOfCompTerms({"EQ", QString::fromUtf8(term)}));
    }
}

} // namespace
