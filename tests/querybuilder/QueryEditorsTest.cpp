/*
 * Checks the criterion editors from outside: a QueryItem is built, an editor is opened on its
 * address, child widgets found by object name are driven with keys and clicks, and the item is
 * read back after saveQuery(). The item belongs to the test and must outlive its editor. Between
 * saves the item keeps its old content, so each check of saved values follows a saveQuery() call.
 * Values are compared as text, since numbers and dates are also stored as strings.
 */
#include "QueryBuilderTestSupport.h"

#include "querybuilder/CategoryQueryWidget.h"
#include "querybuilder/DateQueryWidget.h"
#include "querybuilder/NumberQueryWidget.h"
#include "querybuilder/QueryEditor.h"
#include "querybuilder/TextQueryWidget.h"
#include "querydocs/Query.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDate>
#include <QDateEdit>
#include <QLineEdit>
#include <QListView>
#include <QMetaMethod>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QTest>
#include <QTextCursor>

#include <memory>

using namespace CorvaneQuery;
using namespace QueryDisplay;
using querybuildertest::chooseOperator;
using querybuildertest::criterion;
using querybuildertest::typeInto;
using widgettest::child;

namespace {

// Besides converting, this fails the test for a value that is not stored as a QString; toString()
// alone would hide a number or a QDate.
QStringList texts(const QVariantList& values)
{
    QStringList result;
    for (const QVariant& value : values) {
        EXPECT_EQ(value.typeId(), QMetaType::QString);
        result.append(value.toString());
    }
    return result;
}

// Uses isHidden() and not isVisible(), because several editors here are never put on screen. A
// child of an unshown editor is never visible, but it is hidden only if the editor hid it.
bool shown(QWidget* editor, const char* name)
{
    return !child<QWidget>(editor, name)->isHidden();
}

/// Clicks the check box of a row of the text editor's choice list.
void clickChoice(QWidget* editor, int row)
{
    auto* view = child<QListView>(editor, "checkableListView");
    const QRect rect = view->visualRect(view->model()->index(row, 0));
    // Item views take mouse events on their viewport. The point 10 pixels from the row's left edge
    // falls on the check box, not on the text.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                      QPoint(rect.left() + 10, rect.center().y()));
}

} // namespace

TEST(QueryEditorFactoryTest, OneEditorPerFieldType)
{
    const QueryEditorFactory factory(true, "molfile", {6, 0});
    EXPECT_TRUE(factory.smartsEnabled());
    EXPECT_EQ(factory.structureQueryOutput(), "molfile");
    EXPECT_EQ(factory.supportedOperators(), (std::vector<int>{6, 0}));
    struct Case
    {
        FieldType type;
        const char* className; // empty: no editor
    };
    const Case cases[] = {{NUMBER, "QueryDisplay::NumberQueryWidget"},
                          {TEXT, "QueryDisplay::TextQueryWidget"},
                          {DATE, "QueryDisplay::DateQueryWidget"},
                          {CATEGORY, "QueryDisplay::CategoryQueryWidget"},
                          {STRUCTURE, "QueryDisplay::StructureQueryWidget"},
                          {PREDEFINED, "QueryDisplay::StructureQueryWidget"},
                          {COMPOSITE, ""}};
    for (const Case& each : cases) {
        SCOPED_TRACE(each.type);
        QueryItem item = criterion(each.type, "Field");
        // The editor keeps the address of item, so item is declared first and destroyed last. The
        // editor comes without a parent, which leaves its deletion to the unique_ptr.
        const std::unique_ptr<QueryEditor> editor(factory.createQueryEditor(&item));
        if (*each.className == '\0') {
            EXPECT_EQ(editor, nullptr);
            continue;
        }
        ASSERT_NE(editor, nullptr);
        // Comparing the class name as text lets the table name the structure editor without
        // including its header. STRUCTURE and PREDEFINED share that one class.
        EXPECT_STREQ(editor->metaObject()->className(), each.className);
        EXPECT_EQ(editor->parent(), nullptr);
        EXPECT_EQ(editor->criterion(), &item);
        EXPECT_EQ(editor->palette().color(QPalette::Window), QColor(235, 235, 235));
    }
    EXPECT_EQ(factory.createQueryEditor(nullptr), nullptr);
}

TEST(QueryEditorBase, PressesInsideAnEditorStayThere)
{
    // A press on an editor's own surface must not reach the view behind it.
    QueryItem item = criterion(NUMBER, "cLogP");
    NumberQueryWidget editor(&item);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    // A new event counts as accepted. Ignoring it first means the check below passes only if the
    // editor accepts the press itself.
    press.ignore();
    QApplication::sendEvent(&editor, &press);
    EXPECT_TRUE(press.isAccepted());

    const QMetaObject& base = QueryEditor::staticMetaObject;
    // Methods from the offset up to the count are those QueryEditor declares itself, without the
    // inherited ones. Adding a signal, slot or invokable method to that class changes this count.
    ASSERT_EQ(base.methodCount() - base.methodOffset(), 1);
    EXPECT_EQ(base.method(base.methodOffset()).methodSignature(), "saveQuery()");
}

TEST(NumberQueryWidgetTest, OperatorFieldsAndSavedTexts)
{
    QueryItem item = criterion(NUMBER, "Molecular Weight");
    NumberQueryWidget editor(&item);
    editor.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor));
    EXPECT_EQ(child<QLineEdit>(&editor, "propertyEdit")->text(), "Molecular Weight");
    EXPECT_EQ(child<QLineEdit>(&editor, "valueEdit")->text(), "0.0");
    // criterion() falls back to EXISTS, which shows no value field. The hidden field still holds
    // its default, and the save below writes that "0.0".
    EXPECT_FALSE(shown(&editor, "valueEdit")); // EXISTS
    editor.saveQuery();
    EXPECT_EQ(item.queryOperator(), EXISTS);
    EXPECT_EQ(texts(item.values()), QStringList{"0.0"});

    chooseOperator(&editor, "BETWEEN");
    EXPECT_TRUE(shown(&editor, "andLabel"));
    typeInto(child<QLineEdit>(&editor, "valueEdit"), "1");
    typeInto(child<QLineEdit>(&editor, "rangeEdit"), "5");
    // A text that is no number stays as typed, and the field says it cannot run.
    typeInto(child<QLineEdit>(&editor, "rangeEdit"), "abc");
    EXPECT_EQ(child<QLineEdit>(&editor, "rangeEdit")->text(), "abc");
    // The bad text is reported in two ways: a dynamic property on the field itself and a message
    // from the editor that quotes the text.
    EXPECT_TRUE(child<QLineEdit>(&editor, "rangeEdit")->property("invalid").toBool());
    EXPECT_EQ(editor.fieldProblem(), "\"abc\" is not a number");
    typeInto(child<QLineEdit>(&editor, "rangeEdit"), "5");
    EXPECT_EQ(item.queryOperator(), EXISTS); // nothing written while editing
    widgettest::saveScreenshot(&editor, "number_editor_between.png");
    editor.saveQuery();
    EXPECT_EQ(item.queryOperator(), BETWEEN);
    EXPECT_EQ(texts(item.values()), (QStringList{"1", "5"}));

    chooseOperator(&editor, ">");
    EXPECT_FALSE(shown(&editor, "rangeEdit"));
    editor.saveQuery();
    EXPECT_EQ(item.queryOperator(), GT);
    // The 5 typed for BETWEEN is not saved, because GT takes one value. The 1 in valueEdit
    // survives the change of operator.
    EXPECT_EQ(texts(item.values()), QStringList{"1"});

    // The way back: the stored operator selects the box entry, and the second stored value goes to
    // rangeEdit.
    QueryItem stored = criterion(NUMBER, "TPSA", BETWEEN, {"20", "140"});
    NumberQueryWidget reopened(&stored);
    EXPECT_EQ(child<QComboBox>(&reopened, "operatorComboBox")->currentText(), "BETWEEN");
    EXPECT_EQ(child<QLineEdit>(&reopened, "rangeEdit")->text(), "140");
}

TEST(TextQueryWidgetTest, ChoicesInListModeSaveCheckedRowsInChoiceOrder)
{
    // The stored values are deliberately in another order than the choices. After Cardio is added,
    // the save gives Oncology, Infection, Cardio, which is the order of the choices and not of the
    // values or the clicks.
    QueryItem item = criterion(TEXT, "Project", IN, {"Infection", "Oncology"},
                               {"Oncology", "CNS", "Infection", "Cardio"});
    TextQueryWidget editor(&item);
    editor.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor));
    EXPECT_TRUE(shown(&editor, "checkableListView"));
    EXPECT_TRUE(shown(&editor, "checkableListViewFilter"));
    EXPECT_FALSE(shown(&editor, "singleEdit"));
    EXPECT_FALSE(shown(&editor, "multipleEdit"));

    clickChoice(&editor, 3); // Cardio
    // A filtered-out checked row still counts.
    QTest::keyClicks(child<QLineEdit>(&editor, "searchEdit"), "o");
    // Oncology, Infection and Cardio contain an "o" and CNS does not, so three of the four rows
    // remain.
    EXPECT_EQ(child<QListView>(&editor, "checkableListView")->model()->rowCount(), 3);
    widgettest::saveScreenshot(&editor, "text_editor_choices.png");
    editor.saveQuery();
    EXPECT_EQ(item.queryOperator(), IN);
    EXPECT_EQ(texts(item.values()), (QStringList{"Oncology", "Infection", "Cardio"}));
}

TEST(TextQueryWidgetTest, EqualsKeepsOneChoiceChecked)
{
    QueryItem item = criterion(TEXT, "Project", EQ, {"CNS"}, {"Oncology", "CNS", "Infection"});
    TextQueryWidget editor(&item);
    editor.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor));
    // Under EQ, checking row 0 also unchecks CNS in row 1, so a single value is saved.
    clickChoice(&editor, 0);
    editor.saveQuery();
    EXPECT_EQ(texts(item.values()), QStringList{"Oncology"});

    chooseOperator(&editor, "NOT IN"); // several may be checked now
    // The check on row 0 outlasts the change of operator, and row 2 now joins it instead of
    // replacing it.
    clickChoice(&editor, 2);
    editor.saveQuery();
    EXPECT_EQ(item.queryOperator(), NOTIN);
    EXPECT_EQ(texts(item.values()), (QStringList{"Oncology", "Infection"}));

    // LIKE takes a free pattern, so the single line replaces the list although the criterion has
    // choices.
    chooseOperator(&editor, "LIKE");
    EXPECT_TRUE(shown(&editor, "singleEdit"));
    EXPECT_FALSE(shown(&editor, "checkableListView"));
}

TEST(TextQueryWidgetTest, WithoutChoicesOneLineOrOneValuePerLine)
{
    QueryItem item = criterion(TEXT, "Compound ID", IN, {"VX-1", "VX-2"});
    TextQueryWidget editor(&item);
    editor.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor));
    auto* lines = child<QPlainTextEdit>(&editor, "multipleEdit");
    // Every stored value is followed by a line break, so typing at the end starts on a fresh line
    // and does not extend VX-2.
    EXPECT_EQ(lines->toPlainText(), "VX-1\nVX-2\n");
    EXPECT_FALSE(shown(&editor, "singleEdit"));
    lines->setFocus();
    lines->moveCursor(QTextCursor::End);
    // On saving, the blanks around VX-7 are trimmed and the empty lines are left out.
    for (const char* line : {"  VX-7  ", "", ""}) {
        QTest::keyClicks(lines, line);
        QTest::keyClick(lines, Qt::Key_Return);
    }
    editor.saveQuery();
    EXPECT_EQ(texts(item.values()), (QStringList{"VX-1", "VX-2", "VX-7"}));

    // The lines are not carried over to the single field, which is why the save below yields one
    // empty text.
    chooseOperator(&editor, "=");
    EXPECT_TRUE(shown(&editor, "singleEdit"));
    EXPECT_FALSE(shown(&editor, "multipleEdit"));
    editor.saveQuery();
    EXPECT_EQ(item.queryOperator(), EQ);
    EXPECT_EQ(texts(item.values()), QStringList{""}); // one value, also when empty

    // A stored LIKE opens on the single line too, even though two choices are present.
    QueryItem like = criterion(TEXT, "Notes", LIKE, {"%amide%"}, {"a", "b"});
    TextQueryWidget likeEditor(&like);
    EXPECT_FALSE(likeEditor.findChild<QLineEdit*>("singleEdit")->isHidden());
    EXPECT_EQ(likeEditor.findChild<QLineEdit*>("singleEdit")->text(), "%amide%");
}

TEST(DateQueryWidgetTest, DroppedCriterionHoldsNoDateUntilOneIsChosen)
{
    const QDate today = QDate::currentDate();
    const auto text = [](const QDate& date) {
        return date.toString("yyyy-MM-dd");
    };
    struct Case
    {
        QVariantList stored;
        QueryOperator queryOperator;
        // Goes together with the saved text: where the label is expected, the one saved value is
        // empty.
        bool noDateShown;
        QStringList saved;
    };
    const Case cases[] = {
        {{}, EXISTS, true, {""}},         // just dropped: opens on BEFORE
        {{"2021-02-30"}, EQ, true, {""}}, // no such day
        {{"2020-01-15"}, GT, false, {"2020-01-15"}},
        {{"2020-01-15", "2021-06-30"}, BETWEEN, false, {"2020-01-15", "2021-06-30"}},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.saved.join(",").toStdString());
        QueryItem item = criterion(DATE, "Registration Date", each.queryOperator, each.stored);
        DateQueryWidget editor(&item);
        EXPECT_EQ(shown(&editor, "noDateLabel"), each.noDateShown);
        editor.saveQuery();
        // The date editor does not keep EXISTS: it opens on BEFORE, which is saved as LT. The
        // other operators come back unchanged.
        EXPECT_EQ(item.queryOperator(), each.queryOperator == EXISTS ? LT : each.queryOperator);
        EXPECT_EQ(texts(item.values()), each.saved);
    }

    // Today's date is only proposed: a date is chosen with the keys, typed, or picked in the
    // calendar, today's too.
    QueryItem item = criterion(DATE, "Registration Date");
    DateQueryWidget editor(&item);
    editor.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor));
    EXPECT_EQ(child<QComboBox>(&editor, "operatorComboBox")->currentText(), "BEFORE");
    EXPECT_FALSE(shown(&editor, "secondDateEdit"));
    chooseOperator(&editor, "BETWEEN");
    EXPECT_TRUE(shown(&editor, "secondDateEdit"));
    widgettest::saveScreenshot(&editor, "date_editor_no_date.png");
    auto* first = child<QDateEdit>(&editor, "dateEdit");
    first->setFocus();
    first->setSelectedSection(QDateTimeEdit::DaySection);
    // Stepping the day moves the proposed date from today to tomorrow and counts as choosing it.
    // The second date is still unchosen, so its value is saved empty and the label stays.
    QTest::keyClick(first, Qt::Key_Up);
    editor.saveQuery();
    EXPECT_EQ(texts(item.values()), (QStringList{text(today.addDays(1)), ""}));
    EXPECT_TRUE(shown(&editor, "noDateLabel"));
    auto* second = child<QDateEdit>(&editor, "secondDateEdit");
    // Selects today in the calendar before it opens, so that Return in the popup picks exactly
    // that day. The date in the field does not change by this, yet it must count as chosen.
    second->calendarWidget()->setSelectedDate(today);
    // The click lands 8 pixels from the right edge, on the arrow that opens the calendar.
    QTest::mouseClick(second, Qt::LeftButton, {},
                      QPoint(second->width() - 8, second->height() / 2));
    ASSERT_TRUE(second->calendarWidget()->isVisible());
    QTest::keyClick(second->calendarWidget()->findChild<QAbstractItemView*>(), Qt::Key_Return);
    editor.saveQuery();
    EXPECT_EQ(texts(item.values()), (QStringList{text(today.addDays(1)), text(today)}));
    EXPECT_FALSE(shown(&editor, "noDateLabel"));
    widgettest::saveScreenshot(&editor, "date_editor_between.png");

    // Typed into the field, a date reads as typed.
    QueryItem typed = criterion(DATE, "Registration Date");
    DateQueryWidget typedEditor(&typed);
    typedEditor.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&typedEditor));
    auto* field = child<QDateEdit>(&typedEditor, "dateEdit");
    field->setFocus();
    // The day comes last: with January already in place, 31 is in range whatever month the test
    // runs in.
    for (const auto& [section, keys] : {std::pair{QDateTimeEdit::YearSection, "2020"},
                                        {QDateTimeEdit::MonthSection, "01"},
                                        {QDateTimeEdit::DaySection, "31"}}) {
        field->setSelectedSection(section);
        QTest::keyClicks(field, keys);
    }
    typedEditor.saveQuery();
    EXPECT_EQ(texts(typed.values()), QStringList{"2020-01-31"});
}

TEST(CategoryQueryWidgetTest, SavingLeavesTheCriterionAsItWas)
{
    QueryItem item = criterion(CATEGORY, "hERG Flag");
    // A copy taken before the editor opens, so that both opening and saving are covered by the
    // comparison.
    const QueryItem before = item;
    CategoryQueryWidget editor(&item);
    editor.saveQuery();
    EXPECT_EQ(item, before);
    // This editor offers no operators and does not even show the field's name, so it has nothing
    // to write back.
    EXPECT_EQ(child<QComboBox>(&editor, "operatorComboBox")->count(), 0);
    EXPECT_TRUE(child<QLineEdit>(&editor, "propertyEdit")->text().isEmpty());
}
