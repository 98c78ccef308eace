/*
 * Puts CriteriaList through its edits and lookups, comparing both the resulting list and what
 * observers are told. A position is an index plus a subindex, where subindex -1 means the
 * criterion as a whole and 0 or more one of its alternatives. The fixture starts each test with
 * three criteria, the middle one composite, and an observer that records each change as text. The
 * summary functions turn lists into strings, so a case can state its whole outcome.
 */
#include "querydocs/CriteriaList.h"
#include "QueryPrinters.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace CorvaneQuery;

namespace {

// With the defaults, a criterion just asks for the field to exist and reads as "cLogP:EXISTS:" in
// a summary.
QueryItem number(const QString& field, QueryOperator queryOperator = EXISTS,
                 const QVariantList& values = {})
{
    QueryItem item(NUMBER);
    item.setField(field);
    item.setQueryOperator(queryOperator);
    item.setValues(values);
    return item;
}

/// "field:OPERATOR:values" per criterion, alternatives in brackets.
std::string summary(const QueryItem& item)
{
    if (item.fieldType() == COMPOSITE) {
        // The bracket also marks the start: while the text is one character long, no " OR " is put
        // in front of the next alternative.
        std::string text = "[";
        for (const QueryItem& alternative : item.subItems())
            text += (text.size() > 1 ? " OR " : "") + summary(alternative);
        return text + "]";
    }
    QStringList values;
    for (const QVariant& value : item.values())
        values.append(value.toString());
    // Both colons are written even without values, hence the trailing one in "LogD:EXISTS:".
    return (item.field() + ':' + operatorToString(item.queryOperator()) + ':' + values.join(','))
        .toStdString();
}

std::vector<std::string> summary(const CriteriaList& list)
{
    std::vector<std::string> lines;
    for (const QueryItem& item : list.items())
        lines.push_back(summary(item));
    return lines;
}

std::string changeText(const CriteriaChange& change)
{
    // Indexed by the enum value, so the names must stay in the order in which the kinds are
    // declared.
    static const char* const kinds[] = {"Replaced",         "Inserted",           "Removed",
                                        "AlternativeAdded", "AlternativeRemoved", "Stored"};
    return std::string(kinds[change.kind]) + " " + std::to_string(change.index) + " " +
           std::to_string(change.subindex);
}

/// A list of cLogP, then TPSA OR Project, then Weight, with every change recorded.
class CriteriaListTest : public ::testing::Test
{
protected:
    void SetUp() override { reset(); }

    /// The list as it starts, with no change recorded yet.
    void reset()
    {
        // A fresh list also drops the observer of an earlier reset. If that one stayed, each
        // change would be recorded more than once.
        list = CriteriaList();
        // Adding a sub-item turns the plain TPSA criterion into a composite one, with TPSA as
        // alternative 0 and Project as alternative 1.
        QueryItem either = number("TPSA");
        either.addSubItem("Project", TEXT, {"CNS"});
        list.setItems({number("cLogP"), either, number("Weight")});
        // Added after setItems(), so filling the list is not recorded as a change.
        list.addObserver(
            [this](const CriteriaChange& change) { changes.push_back(changeText(change)); });
        changes.clear();
    }

    CriteriaList list;
    std::vector<std::string> changes;
};

} // namespace

TEST_F(CriteriaListTest, EachOperationChangesTheListOnceAndSaysWhat)
{
    struct Case
    {
        const char* name;
        std::function<bool(CriteriaList&)> change;
        std::vector<std::string> expected;
        std::string told;
    };
    // The position told is the real one: inserting at 9 into three criteria reports 3. An
    // alternative added to a plain criterion gets subindex 1, as the old criterion becomes 0.
    // Removing one of two alternatives reports the place it had, although the criterion is plain
    // afterwards.
    const std::vector<Case> cases = {
        {"insert first",
         [](CriteriaList& l) {
             l.insert(0, number("LogD"));
             return true;
         },
         {"LogD:EXISTS:", "cLogP:EXISTS:", "[TPSA:EXISTS: OR Project:EXISTS:]", "Weight:EXISTS:"},
         "Inserted 0 -1"},
        {"insert past the end appends",
         [](CriteriaList& l) {
             l.insert(9, number("LogD"));
             return true;
         },
         {"cLogP:EXISTS:", "[TPSA:EXISTS: OR Project:EXISTS:]", "Weight:EXISTS:", "LogD:EXISTS:"},
         "Inserted 3 -1"},
        {"remove",
         [](CriteriaList& l) { return l.remove(0); },
         {"[TPSA:EXISTS: OR Project:EXISTS:]", "Weight:EXISTS:"},
         "Removed 0 -1"},
        {"alternative onto a plain criterion",
         [](CriteriaList& l) { return l.addAlternative(2, "LogD", NUMBER, {}); },
         {"cLogP:EXISTS:", "[TPSA:EXISTS: OR Project:EXISTS:]", "[Weight:EXISTS: OR LogD:EXISTS:]"},
         "AlternativeAdded 2 1"},
        {"alternative onto a composite criterion",
         [](CriteriaList& l) { return l.addAlternative(1, "LogD", NUMBER, {}); },
         {"cLogP:EXISTS:", "[TPSA:EXISTS: OR Project:EXISTS: OR LogD:EXISTS:]", "Weight:EXISTS:"},
         "AlternativeAdded 1 2"},
        {"removing one of two alternatives leaves a plain criterion",
         [](CriteriaList& l) { return l.removeAlternative(1, 0); },
         {"cLogP:EXISTS:", "Project:EXISTS:", "Weight:EXISTS:"},
         "AlternativeRemoved 1 0"},
        {"store a criterion",
         [](CriteriaList& l) { return l.store(0, -1, number("cLogP", GT, {"3"})); },
         {"cLogP:GT:3", "[TPSA:EXISTS: OR Project:EXISTS:]", "Weight:EXISTS:"},
         "Stored 0 -1"},
        {"store an alternative",
         [](CriteriaList& l) { return l.store(1, 0, number("TPSA", LT, {"90"})); },
         {"cLogP:EXISTS:", "[TPSA:LT:90 OR Project:EXISTS:]", "Weight:EXISTS:"},
         "Stored 1 0"},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        // Each case starts from the same list, so the cases don't depend on their order.
        reset();
        EXPECT_TRUE(each.change(list));
        EXPECT_EQ(summary(list), each.expected);
        // Comparing with a list of one entry also fails when a change is told twice.
        EXPECT_EQ(changes, std::vector<std::string>{each.told});
    }
}

TEST_F(CriteriaListTest, PositionsThatNameNothingChangeNothing)
{
    const QList<QueryItem> before = list.items();
    // Valid indexes run from 0 to 2, so 3 is the first one past the end.
    EXPECT_FALSE(list.remove(3));
    EXPECT_FALSE(list.remove(-1));
    EXPECT_FALSE(list.addAlternative(3, "LogD", NUMBER, {}));
    EXPECT_FALSE(list.removeAlternative(0, 0)) << "a plain criterion has no alternatives";
    EXPECT_FALSE(list.removeAlternative(1, 2));
    EXPECT_FALSE(list.store(3, -1, number("LogD")));
    // Criterion 1 has the alternatives 0 and 1, so 2 is one too many; criterion 0 is plain, so
    // even subindex 0 names nothing there.
    EXPECT_FALSE(list.store(1, 2, number("LogD")));
    EXPECT_FALSE(list.store(0, 0, number("LogD")));
    EXPECT_EQ(list.items(), before);
    EXPECT_TRUE(changes.empty());

    EXPECT_EQ(list.find(1, 1)->field(), "Project");
    // Without a subindex, find() returns the composite criterion itself rather than one of its
    // alternatives.
    EXPECT_EQ(list.find(1)->fieldType(), COMPOSITE);
    EXPECT_EQ(list.find(1, 2), nullptr);
    EXPECT_EQ(list.find(3), nullptr);
}

TEST_F(CriteriaListTest, ListsHandedOutAreCopiesThatLaterChangesLeaveAlone)
{
    const QList<QueryItem> handedOut = list.items();
    // Changes a nested alternative, so the copy must not share its sub-items with the list either.
    list.store(1, 0, number("TPSA", LT, {"90"}));
    list.remove(0);
    EXPECT_EQ(handedOut.size(), 3);
    EXPECT_EQ(summary(handedOut[1]), "[TPSA:EXISTS: OR Project:EXISTS:]");

    QList<QueryItem> given = {number("cLogP")};
    list.setItems(given);
    given[0].setField("changed outside");
    EXPECT_EQ(list.find(0)->field(), "cLogP");
    // Replacing the whole list has no single position, so both numbers are -1.
    EXPECT_EQ(changes.back(), "Replaced -1 -1");
}

TEST_F(CriteriaListTest, ObserversMayLeaveWhileTheyAreTold)
{
    // Declared before the observer is added, because the lambda needs its own id and addObserver()
    // returns that only afterwards.
    int second = 0;
    int calls = 0;
    second = list.addObserver([&](const CriteriaChange&) {
        ++calls;
        list.removeObserver(second);
    });
    // Tells both observers, and the second one leaves during the call. The next removal reaches
    // the fixture's observer alone, giving one call against two recorded changes.
    list.remove(0);
    list.remove(0);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(changes.size(), 2u);
}
