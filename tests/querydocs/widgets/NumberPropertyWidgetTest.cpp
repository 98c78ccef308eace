/*
 * Drives the number property editor through its child controls and checks what ends up in the
 * column records. The fixture's open() turns plain columns into shared records, hands them to a
 * new widget and looks up the controls by object name. A test then edits a control and reads the
 * records straight back, with no save step in between. Tests with several columns check that one
 * edit reaches each record, and those with stored values check that opening the editor leaves them
 * as they were.
 */
#include "WidgetTestSupport.h"

#include "querydocs/Units.h"
#include "querydocs/widgets/NumberPropertyWidget.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QTest>

#include <QLabel>
#include <QLocale>

#include <cmath>
#include <limits>

using namespace QueryDataSource;
using namespace widgettest;

namespace {

using Column = DataSource::ColumnInfo;

// Names the columns n0, n1 and so on, so a test can put "n0" in the list of available columns and
// see that the edited column is missing from the choices.
QList<Column> numberColumns(int count)
{
    QList<Column> columns;
    for (int i = 0; i < count; ++i)
        columns.append(column(QStringLiteral("n%1").arg(i), CorvaneQuery::NUMBER));
    return columns;
}

QStringList itemTexts(const QComboBox* box)
{
    QStringList texts;
    for (int i = 0; i < box->count(); ++i)
        texts.append(box->itemText(i));
    return texts;
}

} // namespace

class NumberPropertyTest : public ::testing::Test
{
protected:
    // May be called once per case: it replaces the records and the editor, and the old widget is
    // destroyed with its controls. That is why the control pointers are looked up again here; a
    // pointer kept from an earlier call would dangle.
    void open(const QList<Column>& columns, const QStringList& available = {})
    {
        records = sharedColumns(columns);
        editor = std::make_unique<NumberPropertyWidget>(records);
        editor->setAvailableColumns(available);
        measurement = child<QComboBox>(editor.get(), "cbMeasurement");
        units = child<QComboBox>(editor.get(), "cbUnits");
        display = child<QComboBox>(editor.get(), "cbDisplay");
        precision = child<QSpinBox>(editor.get(), "spinBoxPrecision");
        factor = child<QCheckBox>(editor.get(), "checkBoxFactor");
        error = child<QLineEdit>(editor.get(), "errorEditValue");
        errorColumn = child<QComboBox>(editor.get(), "columnsComboBox");
        qualifierColumn = child<QComboBox>(editor.get(), "qualifierColumnComboBox");
        minimum = child<QLineEdit>(editor.get(), "minEditValue");
        maximum = child<QLineEdit>(editor.get(), "maxEditValue");
    }

    // Types as a user would, through the field's validator.
    static void type(QLineEdit* edit, const QString& text)
    {
        // With the old text selected, the first key typed replaces it. An empty text has no keys
        // to type, so Delete removes the selection instead.
        edit->selectAll();
        if (text.isEmpty())
            QTest::keyClick(edit, Qt::Key_Delete);
        else
            QTest::keyClicks(edit, text);
    }

    // The editor works on these same records, so an edit can be read here at once.
    ColumnInfoPtrs records;
    std::unique_ptr<NumberPropertyWidget> editor;
    // This and the pointers below belong to the editor and are valid until the next open().
    QComboBox* measurement = nullptr;
    QComboBox* units = nullptr;
    QComboBox* display = nullptr;
    QSpinBox* precision = nullptr;
    QCheckBox* factor = nullptr;
    QLineEdit* error = nullptr;
    QComboBox* errorColumn = nullptr;
    QComboBox* qualifierColumn = nullptr;
    QLineEdit* minimum = nullptr;
    QLineEdit* maximum = nullptr;
};

TEST_F(NumberPropertyTest, ShowsDefaultsAndWritesNothingUntilAControlChanges)
{
    const QList<Column> columns = numberColumns(1);
    open(columns, {QStringLiteral("n0"), QStringLiteral("other")});
    EXPECT_EQ(display->currentText(), u"Default");
    EXPECT_EQ(measurement->currentText(), u"Other");
    EXPECT_EQ(units->currentText(), u"Other");
    EXPECT_EQ(precision->value(), -1);
    EXPECT_EQ(factor->checkState(), Qt::Unchecked);
    EXPECT_TRUE(error->text().isEmpty());
    EXPECT_TRUE(minimum->text().isEmpty());
    EXPECT_TRUE(maximum->text().isEmpty());
    EXPECT_EQ(errorColumn->currentText(), u"<None>");
    EXPECT_EQ(qualifierColumn->currentText(), u"<None>");
    EXPECT_EQ(itemTexts(measurement).size(), 16);
    // Filling the controls also changes their values, and those changes must not be taken for
    // edits, or opening the editor would alter the column. The untouched input list serves as the
    // reference.
    EXPECT_EQ(records[0]->details, columns[0].details);
}

TEST_F(NumberPropertyTest, ShowsTheKindOfTheStoredUnit)
{
    struct Case
    {
        int unit;
        const char* kind;
        const char* shownUnit;
    };
    // Unit 49 belongs to the Ratio kind but is missing from its unit list, so the box falls back
    // to the entry "Ratio". Unit 99 fits no listed kind and shows as "Other" in both boxes.
    const QList<Case> cases = {
        {42, "Temperature", "C"},
        {2, "Concentration (Molar)", "log(uM)"},
        {49, "Ratio", "Ratio"}, // "tenths" is never offered
        {99, "Other", "Other"},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.unit);
        QList<Column> columns = numberColumns(1);
        columns[0].details.units = each.unit;
        open(columns);
        EXPECT_EQ(measurement->currentText(), QString::fromUtf8(each.kind));
        EXPECT_EQ(units->currentText(), QString::fromUtf8(each.shownUnit));
        // The shown unit can differ from the stored one, as for 49, so the displayed entry must
        // not be written back on opening.
        EXPECT_EQ(records[0]->details.units, boost::optional<qint32>(each.unit)) << "kept";
    }
}

TEST_F(NumberPropertyTest, ChoosingAKindWritesItsFirstUnitToEveryColumn)
{
    open(numberColumns(3));
    // The index is the position of the kind in the measurement box: position 3, Ratio, must store
    // 6, and position 15, Temperature, must store 42.
    const QList<int> firstUnits = {0, 5, 24, 6, 9, 13, 31, 26, 27, 28, 32, 33, 34, 35, 37, 42};
    // Setting a combo box to the index it already has emits no change signal. The editor opens on
    // "Other" while 15 is Temperature, so the first step is a real change, and counting down makes
    // the later ones real as well.
    for (int kind = 15; kind >= 0; --kind) {
        SCOPED_TRACE(kind);
        measurement->setCurrentIndex(kind);
        for (const auto& record : records)
            EXPECT_EQ(record->details.units, boost::optional<qint32>(firstUnits[kind]));
    }

    // Position and stored number do not run in parallel within a kind: Ratio starts at 6, yet its
    // entry at position 2, "log(Ratio)", is stored as 7 and not as 6 + 2 = 8.
    measurement->setCurrentIndex(3);
    EXPECT_EQ(itemTexts(units), (QStringList{"Ratio", "%", "log(Ratio)", "ppm", "ppb", "ppt"}));
    units->setCurrentIndex(2);
    for (const auto& record : records)
        EXPECT_EQ(record->details.units, boost::optional<qint32>(7));
}

TEST_F(NumberPropertyTest, NotationDrivesPrecision)
{
    open(numberColumns(2));
    EXPECT_FALSE(precision->isEnabled());
    display->setCurrentText(QStringLiteral("Decimal"));
    EXPECT_TRUE(precision->isEnabled());
    for (const auto& record : records) {
        EXPECT_EQ(record->details.display, u"Decimal");
        // Choosing Decimal stores a precision of 1 in both columns although nobody touched the
        // spin box, which showed -1 until then.
        EXPECT_EQ(record->details.precision, boost::optional<qint32>(1));
    }
    precision->setValue(4);
    EXPECT_EQ(records[1]->details.precision, boost::optional<qint32>(4));

    display->setCurrentText(QStringLiteral("Default"));
    EXPECT_FALSE(precision->isEnabled());
    for (const auto& record : records) {
        EXPECT_EQ(record->details.display, u"Default");
        // Going back to Default drops the 4 entered above and stores -1. An empty optional would
        // fail this comparison, so the precision is not cleared.
        EXPECT_EQ(record->details.precision, boost::optional<qint32>(-1)) << "stored as set";
    }
}

TEST_F(NumberPropertyTest, ErrorValueYieldsToAnErrorColumn)
{
    QList<Column> columns = numberColumns(1);
    // 0.25, like the 1.5 typed below, has an exact float value, so text and number can be compared
    // without a tolerance.
    columns[0].details.error = 0.25f;
    open(columns, {QStringLiteral("n0"), QStringLiteral("err"), QStringLiteral("qual")});
    EXPECT_EQ(error->text(), u"0.25");
    EXPECT_EQ(itemTexts(errorColumn), (QStringList{"<None>", "err", "qual"}))
        << "the edited column is never offered";

    type(error, QStringLiteral("1.5"));
    EXPECT_EQ(records[0]->details.error, boost::optional<float>(1.5f));
    type(error, QString());
    EXPECT_FALSE(records[0]->details.error);

    errorColumn->setCurrentText(QStringLiteral("err"));
    EXPECT_EQ(records[0]->details.errorColumn, u"err");
    type(error, QStringLiteral("2"));
    EXPECT_FALSE(records[0]->details.error) << "an error column supplies the errors";
    // "<None>" is a label and not a column name; choosing it stores an empty name. The 2 typed
    // while "err" was chosen is not picked up by this change either.
    errorColumn->setCurrentText(QStringLiteral("<None>"));
    EXPECT_TRUE(records[0]->details.errorColumn.isEmpty());
    EXPECT_FALSE(records[0]->details.error) << "not restored until the field is edited";

    qualifierColumn->setCurrentText(QStringLiteral("qual"));
    EXPECT_EQ(records[0]->details.qualifierColumn, u"qual");
}

TEST_F(NumberPropertyTest, StoredColumnsArePreselectedForColumnsOfOneType)
{
    QList<Column> columns = numberColumns(2);
    for (Column& each : columns) {
        each.details.errorColumn = QStringLiteral("err");
        each.details.qualifierColumn = QStringLiteral("missing");
    }
    // "err" is among the available columns and gets preselected. "missing" is not, so its box
    // shows "<None>" while the record keeps the name. Both edited columns, n0 and n1, are left out
    // of the choices.
    open(columns, {QStringLiteral("n0"), QStringLiteral("n1"), QStringLiteral("err")});
    EXPECT_EQ(itemTexts(errorColumn), (QStringList{"<None>", "err"}));
    EXPECT_EQ(errorColumn->currentText(), u"err");
    EXPECT_EQ(qualifierColumn->currentText(), u"<None>");
    EXPECT_EQ(records[0]->details.qualifierColumn, u"missing") << "nothing written";
}

TEST_F(NumberPropertyTest, RangeBoundsAreKeptAsEnteredAndBadEntriesIgnored)
{
    struct Case
    {
        const char* name;
        boost::optional<ValueRange> before;
        bool typeMaximum;
        QString text;
        boost::optional<ValueRange> after;
    };
    // The third value tells whether an end is open: false for 0 to 5, true as soon as one bound is
    // infinite.
    const ValueRange zeroToFive{0.0f, 5.0f, false};
    constexpr float endless = std::numeric_limits<float>::infinity();
    // An empty field is an open end; bounds out of order are refused, never swapped.
    const QList<Case> cases = {
        {"maximum without range", boost::none, true, "5", ValueRange{-endless, 5.0f, true}},
        {"negative maximum", boost::none, true, "-5", ValueRange{-endless, -5.0f, true}},
        {"minimum above maximum", zeroToFive, false, "10", zeroToFive},
        {"cleared", zeroToFive, false, "", ValueRange{-endless, 5.0f, true}},
        {"lone minus", zeroToFive, true, "-", zeroToFive},
        {"incomplete exponent", boost::none, false, "1e", boost::none},
        {"not a number", zeroToFive, false, "abc", zeroToFive},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        QList<Column> columns = numberColumns(1);
        columns[0].details.valueRange = each.before;
        open(columns);
        QLineEdit* edit = each.typeMaximum ? maximum : minimum;
        // setText() emits textChanged but not textEdited, and a validator does not stop it, so
        // even "abc" reaches the field. Emitting the signal by hand then delivers the whole entry
        // in one step, without the states in between that typing would cause.
        edit->setText(each.text);
        emit edit->textEdited(each.text); // whole entries, as the validator lets them through
        EXPECT_EQ(records[0]->details.valueRange, each.after);
    }

    open(numberColumns(1));
    maximum->setText(QStringLiteral("1e39")); // beyond the float range
    emit maximum->textEdited(maximum->text());
    // 1e39 exceeds the largest float, about 3.4e38, so the bound becomes infinite and the range
    // counts as unbounded. The assertion comes first because the next lines dereference the
    // optional.
    ASSERT_TRUE(records[0]->details.valueRange);
    EXPECT_TRUE(records[0]->details.valueRange->unbounded);
    EXPECT_TRUE(std::isinf(records[0]->details.valueRange->maximum));
}

TEST_F(NumberPropertyTest, TypedRangeIsSavedAsTyped)
{
    // Typed key by key, in a locale whose group separator is a comma.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    constexpr float endless = std::numeric_limits<float>::infinity();
    struct Case
    {
        const char* minimum;
        const char* maximum;
        boost::optional<ValueRange> saved;
        bool refused;
    };
    // The minimum is typed first, so every key of the maximum is judged against it. For 100 to 500
    // the maximum passes through 5 and 50, both below 100, before 500 makes the range valid; those
    // refused states must neither stick nor leave the message showing.
    const Case cases[] = {
        {"2", "50", ValueRange{2.0f, 50.0f, false}, false},
        {"0.5", "", ValueRange{0.5f, endless, true}, false},
        {"150.5", "", ValueRange{150.5f, endless, true}, false},
        {"100", "500", ValueRange{100.0f, 500.0f, false}, false},
        {"", "7", ValueRange{-endless, 7.0f, true}, false},
        // A refused range leaves the column as it was, also what was typed on the way ("10"
        // alone, "3" for a moment).
        {"10", "5", boost::none, true},
        {"3,5", "", boost::none, true},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(std::string(each.minimum) + " to " + each.maximum);
        open(numberColumns(1));
        for (const auto& [edit, text] :
             {std::pair{minimum, each.minimum}, std::pair{maximum, each.maximum}}) {
            edit->setFocus();
            QTest::keyClicks(edit, QString::fromLatin1(text));
            QTest::keyClick(edit, Qt::Key_Tab); // leaving the field rewrites nothing
        }
        // Refused entries also stay in their fields as typed, while the column keeps having no
        // range.
        EXPECT_EQ(minimum->text(), each.minimum);
        EXPECT_EQ(maximum->text(), each.maximum);
        EXPECT_EQ(records[0]->details.valueRange, each.saved);
        // The label and pendingProblem() must agree: both report a refused range or both are
        // quiet. isHidden() is asked because isVisible() would also depend on the editor itself
        // being shown.
        auto* message = child<QLabel>(editor.get(), "rangeMessageLabel");
        EXPECT_EQ(message->isHidden(), !each.refused);
        EXPECT_EQ(editor->pendingProblem().isEmpty(), !each.refused);
        if (std::string(each.minimum) == "10")
            saveScreenshot(editor.get(), "number_property_range_refused.png");
    }
    // The default locale holds for the whole process; left at US English, it would also apply to
    // the reopened editor below and to later tests.
    QLocale::setDefault(QLocale::c());

    // Reopened, the range shows as saved: an open end stays empty.
    QList<Column> columns = numberColumns(1);
    columns[0].details.valueRange = ValueRange{0.5f, endless, true};
    open(columns);
    EXPECT_EQ(minimum->text(), "0.5");
    EXPECT_EQ(maximum->text(), "");
}

TEST_F(NumberPropertyTest, PartlyCheckedFactorBecomesCheckedForAllColumns)
{
    QList<Column> columns = numberColumns(3);
    columns[0].details.factor = true;
    open(columns);
    ASSERT_EQ(factor->checkState(), Qt::PartiallyChecked);
    // One column out of three has the factor set, hence the partial state. A click on a partly
    // checked Qt box leads to checked, the next one to unchecked, so the mixed state is gone after
    // the first click.
    factor->click();
    EXPECT_EQ(factor->checkState(), Qt::Checked);
    for (const auto& record : records)
        EXPECT_TRUE(record->details.factor == true);
    factor->click();
    for (const auto& record : records)
        EXPECT_TRUE(record->details.factor == false);
}
