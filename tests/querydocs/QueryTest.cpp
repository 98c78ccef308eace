/*
 * Checks the query model: keywords and display words, the defaults of new objects, and how a
 * criterion becomes a composite and turns back. Adding an alternative to a plain criterion moves
 * its content into the first sub item; removing down to one alternative puts that one back in
 * place of the composite. Items are compared as a whole, and QueryPrinters.h makes the differences
 * readable.
 */
#include "querydocs/Query.h"
#include "QueryPrinters.h"

#include <gtest/gtest.h>

using namespace CorvaneQuery;

namespace {

std::string text(const QString& s)
{
    return s.toStdString();
}

} // namespace

TEST(QueryVocabulary, KeywordsRoundTripAndUnknownTextsReadAsZero)
{
    // EQ and NUMBER are also what unknown texts read as, so for these two the round trip would
    // pass even with an empty keyword. For the other numbers it proves that the keyword exists and
    // is distinct.
    for (qint32 n = 0; n <= 12; ++n) {
        const auto op = static_cast<QueryOperator>(n);
        SCOPED_TRACE(n);
        EXPECT_EQ(operatorFromString(operatorToString(op)), op);
    }
    for (qint32 n = 0; n <= 6; ++n) {
        const auto type = static_cast<FieldType>(n);
        SCOPED_TRACE(n);
        EXPECT_EQ(fieldTypeFromString(fieldTypeToString(type)), type);
    }
    EXPECT_EQ(text(operatorToString(NOT_EXISTS)), "NOT_EXISTS");
    EXPECT_EQ(text(fieldTypeToString(PREDEFINED)), "PREDEFINED");

    // Keywords must match exactly: neither the lower case "lt" nor " LT" with its leading space is
    // read as LT.
    EXPECT_EQ(operatorFromString("lt"), EQ);
    EXPECT_EQ(operatorFromString("NOT_EXISTS"), NOT_EXISTS);
    EXPECT_EQ(operatorFromString(""), EQ);
    EXPECT_EQ(operatorFromString(" LT"), EQ);
    EXPECT_EQ(fieldTypeFromString("text"), NUMBER);
    EXPECT_EQ(fieldTypeFromString("PREDEFINED"), PREDEFINED);

    // 13 and 7 are the first numbers past the valid operators and field types; they give an empty
    // text.
    EXPECT_TRUE(operatorToString(static_cast<QueryOperator>(13)).isEmpty());
    EXPECT_TRUE(operatorToString(static_cast<QueryOperator>(-1)).isEmpty());
    EXPECT_TRUE(fieldTypeToString(static_cast<FieldType>(7)).isEmpty());
    EXPECT_TRUE(operatorDisplayText(static_cast<QueryOperator>(13), TEXT).isEmpty());
}

TEST(QueryVocabulary, DisplayWordsDependOnFieldType)
{
    struct Case
    {
        QueryOperator op;
        FieldType type;
        const char* words;
    };
    // Dates and structures replace only some of the words: LT reads "before" for a date, but GTE
    // keeps the general wording. MATCHES shows its bare keyword for each type tried here. The
    // number 42 is no field type and still gets the general words.
    const Case cases[] = {
        {LT, DATE, "before"},
        {GT, DATE, "later than"},
        {EQ, DATE, "on"},
        {EQ, NUMBER, "equals"},
        {IN, PREDEFINED, "matches"},
        {IN, STRUCTURE, "matches"},
        {IN, CATEGORY, "one of"},
        {NOTIN, STRUCTURE, "does not match"},
        {LIKE, TEXT, "is like"},
        {LIKE, STRUCTURE, "similar to"},
        {MATCHES, TEXT, "MATCHES"},
        {MATCHES, DATE, "MATCHES"},
        {MATCHES, STRUCTURE, "MATCHES"},
        {GTE, DATE, "greater than or equal to"},
        {NOT_EXISTS, COMPOSITE, "does not exist"},
        {EXISTS, static_cast<FieldType>(42), "exists"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(text(operatorToString(c.op)) + " " + std::to_string(c.type));
        EXPECT_EQ(text(operatorDisplayText(c.op, c.type)), c.words);
    }
}

TEST(QueryItem, NewItemsAndDocumentsHaveTheirDefaults)
{
    const QueryItem plain;
    EXPECT_EQ(plain.fieldType(), NUMBER);
    EXPECT_EQ(plain.queryOperator(), EQ);
    EXPECT_TRUE(plain.field().isEmpty());
    EXPECT_TRUE(plain.values().isEmpty() && plain.subItems().isEmpty() &&
                plain.choices().isEmpty());

    // Naming a type changes the starting operator: EXISTS here, but EQ for an item built without
    // arguments.
    const QueryItem typed(DATE);
    EXPECT_EQ(typed.fieldType(), DATE);
    EXPECT_EQ(typed.queryOperator(), EXISTS);

    const Query query;
    EXPECT_TRUE(query.aggregator().isEmpty());
    EXPECT_FALSE(query.searchTelvaraValues());
    EXPECT_TRUE(query.criteria().isEmpty() && query.options().isEmpty());
}

class CompositeItemTest : public ::testing::Test
{
protected:
    // Runs before each test on a new fixture object, so changes to the item do not carry over to
    // the next test.
    void SetUp() override
    {
        item.setFieldType(NUMBER);
        item.setQueryOperator(GT);
        item.setField("MW");
        item.setValues({QVariant(250)});
        item.setChoices({"100", "250"});
    }

    QueryItem item;
};

TEST_F(CompositeItemTest, FirstAlternativeTurnsAPlainCriterionIntoAComposite)
{
    // The copy must be taken before the call, because addSubItem changes the item itself; it is
    // then compared with the first alternative.
    const QueryItem former = item;
    item.addSubItem("LogP", TEXT, {"a", "b"});

    EXPECT_EQ(item.fieldType(), COMPOSITE);
    EXPECT_EQ(text(item.field()), "MW");
    EXPECT_EQ(item.queryOperator(), GT);
    EXPECT_EQ(item.choices(), former.choices());
    // The composite keeps the field, operator and choices of the former criterion but not its
    // values; 250 now lives only in the first sub item.
    EXPECT_TRUE(item.values().isEmpty());
    ASSERT_EQ(item.subItems().size(), 2);
    EXPECT_EQ(item.subItems()[0], former);

    // Setting no operator or values here is deliberate to the check: the new alternative must have
    // EXISTS, the default of a typed item, and no values.
    QueryItem expected(TEXT);
    expected.setField("LogP");
    expected.setChoices({"a", "b"});
    EXPECT_EQ(item.subItems()[1], expected);
}

TEST_F(CompositeItemTest, LaterAlternativesAppendOnly)
{
    item.addSubItem("LogP", TEXT, {});
    // Taken when the item is already a composite, to show that a further addition neither wraps it
    // again nor alters the first two alternatives.
    const QueryItem twoAlternatives = item;
    item.addSubItem("Name", CATEGORY, {"x"});

    ASSERT_EQ(item.subItems().size(), 3);
    EXPECT_EQ(item.subItems()[0], twoAlternatives.subItems()[0]);
    EXPECT_EQ(item.subItems()[1], twoAlternatives.subItems()[1]);
    EXPECT_EQ(text(item.subItems()[2].field()), "Name");
    EXPECT_EQ(item.subItems()[2].queryOperator(), EXISTS);
    EXPECT_EQ(item.fieldType(), COMPOSITE);
    EXPECT_EQ(text(item.field()), "MW");
    EXPECT_EQ(item.queryOperator(), GT);
}

TEST_F(CompositeItemTest, RemovingDownToOneAlternativeRestoresIt)
{
    item.addSubItem("LogP", TEXT, {"a", "b"});
    QueryItem second = item.subItems()[1];
    // The extra value makes the second alternative differ from what addSubItem created, so the
    // test shows that the surviving item is restored with its values too. The change is made on
    // copies and has to be stored back with setSubItems.
    second.setValues({QVariant("x")});
    QList<QueryItem> alternatives = item.subItems();
    alternatives[1] = second;
    item.setSubItems(alternatives);

    item.removeSubItem(0);
    EXPECT_EQ(item, second);
    EXPECT_TRUE(item.subItems().isEmpty());
}

TEST_F(CompositeItemTest, RemovingFromThreeKeepsACompositeOfTwo)
{
    item.addSubItem("LogP", TEXT, {});
    item.addSubItem("Name", CATEGORY, {});
    // Position 1 is "LogP", so "MW" and "Name" remain in their order. Two alternatives are left,
    // so nothing is restored.
    item.removeSubItem(1);
    EXPECT_EQ(item.fieldType(), COMPOSITE);
    ASSERT_EQ(item.subItems().size(), 2);
    EXPECT_EQ(text(item.subItems()[0].field()), "MW");
    EXPECT_EQ(text(item.subItems()[1].field()), "Name");
}

TEST_F(CompositeItemTest, RemovingTheLastAlternativeLeavesAnEmptyComposite)
{
    QueryItem composite(COMPOSITE);
    // Starting with a single alternative, the removal goes from one to none. There is no survivor
    // to restore, so the type stays COMPOSITE.
    composite.setSubItems({QueryItem(TEXT)});
    composite.removeSubItem(0);
    EXPECT_EQ(composite.fieldType(), COMPOSITE);
    EXPECT_TRUE(composite.subItems().isEmpty());
}

TEST_F(CompositeItemTest, OutOfRangePositionsAreIgnored)
{
    item.addSubItem("LogP", TEXT, {});
    item.addSubItem("Name", CATEGORY, {});
    const QueryItem before = item;
    // Three alternatives occupy positions 0 to 2, so 3 is the first one past the end and -1 lies
    // just before the start.
    for (qsizetype position : {qsizetype(-1), qsizetype(3), qsizetype(1000)}) {
        SCOPED_TRACE(position);
        item.removeSubItem(position);
        EXPECT_EQ(item, before);
    }
    QueryItem plain;
    // A plain item has no sub items, so even position 0 is out of range and the item must stay
    // equal to a new one.
    plain.removeSubItem(0);
    EXPECT_EQ(plain, QueryItem());
}
