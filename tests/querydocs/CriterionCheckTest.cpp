/*
 * Checks how typed text becomes a number and when a criterion is complete enough to run. Both rest
 * on optionals: numberFromText() returns nothing for text it refuses, and criterionProblem()
 * returns nothing for a criterion that can run, or else a reason and the field concerned.
 * Composite criteria are judged by their alternatives, and criteriaProblem() does the same for a
 * whole list.
 */
#include "querydocs/CriterionCheck.h"

#include <gtest/gtest.h>

using namespace CorvaneQuery;

namespace {

// Every criterion gets the same field, so a different field in a reported problem must come from a
// sub-item.
QueryItem criterion(FieldType type, QueryOperator queryOperator, const QVariantList& values)
{
    QueryItem item(type);
    item.setField(QStringLiteral("AMW"));
    item.setQueryOperator(queryOperator);
    item.setValues(values);
    return item;
}

} // namespace

TEST(CriterionCheckTest, NumbersReadOnlyInCNotationWithoutGroupSeparators)
{
    struct Case
    {
        const char* text;
        std::optional<double> number;
    };
    // Blanks around a number are accepted but not inside it. A comma is refused both in "3,5" and
    // in "1,000", so neither is misread as another number. "1e400" is beyond the range of a double
    // and is refused like "inf".
    const Case cases[] = {
        {"3.5", 3.5},  {" -2 ", -2.0}, {"1e3", 1000.0}, {"0.0", 0.0}, {"3,5", {}},
        {"1,000", {}}, {"3.5.1", {}},  {"", {}},        {"abc", {}},  {"1e", {}},
        {"-", {}},     {"inf", {}},    {"1e400", {}},   {"12 3", {}},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.text);
        // The optionals are compared, so "0.0" must give a present zero and not be mistaken for a
        // failure.
        EXPECT_EQ(numberFromText(QString::fromLatin1(each.text)), each.number);
    }
    EXPECT_TRUE(numberTextProblem(QStringLiteral("2.5")).isEmpty());
    EXPECT_TRUE(numberTextProblem(QStringLiteral("3,5")).startsWith("\"3,5\" is not a number"));
    EXPECT_TRUE(numberTextProblem(QStringLiteral("3,5")).contains("point"));
}

TEST(CriterionCheckTest, IncompleteCriteriaSayWhy)
{
    struct Case
    {
        const char* name;
        QueryItem item;
        const char* reason; // empty: the criterion can run
    };
    // One empty entry in the list still counts as nothing chosen.
    QueryItem predefined = criterion(PREDEFINED, IN, {QString()});
    QueryItem composite = criterion(NUMBER, GT, {"3"});
    composite.addSubItem(QStringLiteral("SMILES"), STRUCTURE, {});
    // Must be copied before the next line changes the operator. With the operator it gets from
    // addSubItem() the structure needs no value and passes, but with IN it is reported as not
    // drawn.
    const QueryItem dropped = *composite.subItemAt(1); // a structure to test for, as dropped
    composite.subItemAt(1)->setQueryOperator(IN);
    // Equal bounds are allowed and only reversed ones are refused. A lower bound of "0.0" counts
    // as given, so the missing upper bound is what gets reported. The date 2021-02-30 has the
    // right form but doesn't exist, and is refused with the same words as a wrong notation.
    const Case cases[] = {
        {"greater than", criterion(NUMBER, GT, {"3.5"}), ""},
        {"group separator", criterion(NUMBER, GT, {"3,5"}), "\"3,5\" is not a number"},
        {"empty value", criterion(NUMBER, LT, {""}), "the value is empty"},
        {"no value", criterion(NUMBER, EQ, {}), "no value is given"},
        {"exists ignores the field", criterion(NUMBER, EXISTS, {"3,5"}), ""},
        {"between", criterion(NUMBER, BETWEEN, {"200", "400"}), ""},
        {"between equal", criterion(NUMBER, BETWEEN, {"200", "200"}), ""},
        {"between reversed", criterion(NUMBER, BETWEEN, {"400", "200"}),
         "the lower bound 400 is above the upper bound 200"},
        {"between without upper", criterion(NUMBER, BETWEEN, {"0.0", ""}),
         "the upper bound is empty"},
        {"between with one value", criterion(NUMBER, BETWEEN, {"1"}), "the upper bound is empty"},
        {"in list", criterion(NUMBER, IN, {"1", "x"}), "\"x\" is not a number"},
        {"structure", criterion(STRUCTURE, IN, {"c1ccccc1"}), ""},
        {"empty structure", criterion(STRUCTURE, IN, {""}), "no structure is drawn"},
        {"structure without values", criterion(STRUCTURE, EQ, {}), "no structure is drawn"},
        {"structure as dropped", dropped, ""},
        {"library without entries", predefined, "no library entry is chosen"},
        {"text equal to nothing typed", criterion(TEXT, EQ, {""}), "no value is given"},
        {"text like blanks", criterion(TEXT, LIKE, {"  "}), "no value is given"},
        {"text not equal to nothing typed", criterion(TEXT, NEQ, {""}), "no value is given"},
        {"text like", criterion(TEXT, LIKE, {"asp%"}), ""},
        {"text in an empty list", criterion(TEXT, IN, {}), "no value is given"},
        {"text not in an empty list", criterion(TEXT, NOTIN, {}), "no value is given"},
        {"text equal to nothing ticked", criterion(TEXT, EQ, {}), "no value is given"},
        {"text missing", criterion(TEXT, NOT_EXISTS, {}), ""},
        {"text as dropped", criterion(TEXT, EXISTS, {}), ""},
        {"date", criterion(DATE, LT, {"2020-01-31"}), ""},
        {"date as dropped", criterion(DATE, EXISTS, {}), ""},
        {"date without value", criterion(DATE, GT, {}), "no value is given"},
        {"date empty", criterion(DATE, EQ, {" "}), "the date is empty"},
        {"date that is none", criterion(DATE, EQ, {"2021-02-30"}),
         "\"2021-02-30\" is not a date written as yyyy-MM-dd"},
        {"date in another notation", criterion(DATE, LT, {"31/01/2020"}), "\"31/01/2020\" is not"},
        {"dates between", criterion(DATE, BETWEEN, {"2020-01-01", "2020-12-31"}), ""},
        {"dates between reversed", criterion(DATE, BETWEEN, {"2020-12-31", "2020-01-01"}),
         "the first date 2020-12-31 is after the second date 2020-01-01"},
        {"dates between with one", criterion(DATE, BETWEEN, {"2020-01-01"}),
         "the second date is empty"},
        {"composite", composite, "no structure is drawn"},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        const std::optional<CriterionProblem> problem = criterionProblem(each.item);
        // Tests the first character, which is the terminating zero when the reason is empty.
        if (!*each.reason) {
            EXPECT_FALSE(problem);
            continue;
        }
        // Stops the test here, since the next line would otherwise read an empty optional.
        ASSERT_TRUE(problem);
        // The expected text is only the beginning of the reason, so any further advice after it
        // can change freely.
        EXPECT_TRUE(problem->reason.startsWith(QString::fromLatin1(each.reason)))
            << problem->reason.toStdString();
    }
    // The first criterion and the composite's first alternative are both complete, so the problem
    // found is that of the structure, reported under its own field and not under AMW.
    const auto problem = criteriaProblem({criterion(NUMBER, GT, {"1"}), composite});
    ASSERT_TRUE(problem);
    EXPECT_EQ(problem->field, "SMILES");
}
