/*
 * Checks the property editors for text and structure columns, which edit several column records at
 * once through shared pointers. Each test builds records, opens an editor on them, works its
 * controls and reads the same records back. Two rules run through the tests: construction writes
 * nothing, even when the records disagree, and a user's change is written to every record.
 * Predefined values are the exception, since they reach the records only when the set button is
 * clicked.
 */
#include "WidgetTestSupport.h"

#include "querydocs/widgets/StructurePropertyWidget.h"
#include "querydocs/widgets/TextPropertyWidget.h"

#include <QCheckBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

using namespace QueryDataSource;
using namespace widgettest;

namespace {

using Column = DataSource::ColumnInfo;

// Names the columns c0, c1 and so on, so that each record stays distinct.
QList<Column> textColumns(int count)
{
    QList<Column> columns;
    for (int i = 0; i < count; ++i)
        columns.append(column(QStringLiteral("c%1").arg(i), CorvaneQuery::TEXT));
    return columns;
}

// Copies the records by value. Holding the shared pointers instead would compare each record with
// itself and hide any write by the editor.
QList<Column> snapshot(const ColumnInfoPtrs& columns)
{
    QList<Column> result;
    for (const auto& each : columns)
        result.append(*each);
    return result;
}

} // namespace

/// Text editor on shared records; the controls are found by their object names.
class TextPropertyTest : public ::testing::Test
{
protected:
    void open(const QList<Column>& columns)
    {
        // The editor gets the same record objects the test keeps, so its writes show up in records
        // at once.
        records = sharedColumns(columns);
        editor = std::make_unique<TextPropertyWidget>(records);
        category = child<QCheckBox>(editor.get(), "categoryCheckBox");
        images = child<QCheckBox>(editor.get(), "imageCheckBox");
        values = child<QPlainTextEdit>(editor.get(), "predefinedValuesEditor");
        setValues = child<QPushButton>(editor.get(), "editPredefinedValuesButton");
    }

    ColumnInfoPtrs records;
    std::unique_ptr<TextPropertyWidget> editor;
    // These pointers belong to the editor's widget tree and are valid only until open is called
    // again or the fixture ends.
    QCheckBox* category = nullptr;
    QCheckBox* images = nullptr;
    QPlainTextEdit* values = nullptr;
    QPushButton* setValues = nullptr;
};

TEST_F(TextPropertyTest, ShowsDefaultsAndWritesNothingUntilAControlChanges)
{
    open(textColumns(1));
    const QList<Column> before = snapshot(records);
    EXPECT_TRUE(child<QRadioButton>(editor.get(), "rbCS")->isChecked());
    EXPECT_EQ(category->checkState(), Qt::Unchecked);
    EXPECT_EQ(images->checkState(), Qt::Unchecked);
    EXPECT_TRUE(values->toPlainText().isEmpty());
    EXPECT_FALSE(setValues->isEnabled());
    EXPECT_EQ(snapshot(records), before);
}

TEST_F(TextPropertyTest, TextComparisonWritesEveryColumn)
{
    QList<Column> columns = textColumns(2);
    // With differing functions the editor falls back to rbCS for display, while the records keep
    // "upper" and "lower" until a click.
    columns[0].details.function = QStringLiteral("upper");
    columns[1].details.function = QStringLiteral("lower");
    open(columns);
    EXPECT_TRUE(child<QRadioButton>(editor.get(), "rbCS")->isChecked()) << "differing functions";
    EXPECT_EQ(records[0]->details.function, u"upper") << "nothing written at construction";

    child<QRadioButton>(editor.get(), "rbLower")->click();
    EXPECT_EQ(records[0]->details.function, u"lower");
    EXPECT_EQ(records[1]->details.function, u"lower");
    child<QRadioButton>(editor.get(), "rbCS")->click();
    EXPECT_EQ(records[0]->details.function, u"CS");
    EXPECT_EQ(records[1]->details.function, u"CS");
}

TEST_F(TextPropertyTest, PartlyCheckedCategoryBecomesCheckedOnClick)
{
    QList<Column> columns = textColumns(2);
    // Flags set on one record out of two make both boxes partly checked.
    columns[0].details.category = true;
    columns[0].details.image = true;
    open(columns);
    static_cast<PropertyEditor*>(editor.get())
        ->setPreviewTextData({QStringLiteral("A"), QStringLiteral("b")});
    ASSERT_EQ(category->checkState(), Qt::PartiallyChecked);

    // Category and images exclude each other: checking one clears the other in both records. As no
    // values are stored, the editor is filled from the preview texts.
    category->click();
    EXPECT_EQ(category->checkState(), Qt::Checked);
    EXPECT_EQ(images->checkState(), Qt::Unchecked);
    EXPECT_EQ(values->toPlainText(), u"A\nb");
    EXPECT_TRUE(setValues->isEnabled());
    for (const auto& record : records) {
        EXPECT_TRUE(record->details.category == true);
        EXPECT_TRUE(record->details.image == false);
    }

    category->click();
    EXPECT_EQ(category->checkState(), Qt::Unchecked);
    EXPECT_TRUE(records[0]->details.category == false);
    EXPECT_TRUE(records[1]->details.category == false);

    category->click(); // a tri-state box passes through partly checked, which means checked
    EXPECT_EQ(category->checkState(), Qt::Checked);
    EXPECT_TRUE(records[1]->details.category == true);
}

TEST_F(TextPropertyTest, ImagesClearTheEditorButKeepStoredValuesUntilSet)
{
    QList<Column> columns = textColumns(1);
    columns[0].details.prePopulatedValues = {QStringLiteral("p"), QStringLiteral("q")};
    open(columns);
    EXPECT_EQ(values->toPlainText(), u"p\nq");

    images->click();
    // Only the display is emptied. The button becomes enabled because the shown text now differs
    // from the stored values, which stay until it is clicked.
    EXPECT_TRUE(values->toPlainText().isEmpty());
    EXPECT_TRUE(setValues->isEnabled());
    EXPECT_TRUE(records[0]->details.image == true);
    EXPECT_EQ(records[0]->details.prePopulatedValues, (QStringList{"p", "q"}));

    setValues->click();
    // Empty text still counts as one line, so the stored list holds one empty string and is not an
    // empty list.
    EXPECT_EQ(records[0]->details.prePopulatedValues, QStringList{QString()});
    EXPECT_FALSE(setValues->isEnabled());
}

TEST_F(TextPropertyTest, SetValuesStoresSortedLinesInEveryColumn)
{
    QList<Column> columns = textColumns(2);
    columns[0].details.prePopulatedValues = {QStringLiteral("x"), QStringLiteral("y")};
    columns[1].details.prePopulatedValues = {QStringLiteral("y")};
    open(columns);
    // The lists of all columns are joined and duplicates kept: x, y from the first and y from the
    // second.
    EXPECT_EQ(values->toPlainText(), u"x\ny\ny");
    EXPECT_FALSE(setValues->isEnabled());

    // Three lines, the middle one blank. The blank line is kept and sorts first, giving "", "a",
    // "b" in both columns.
    values->setPlainText(QStringLiteral("b\n\na"));
    EXPECT_TRUE(setValues->isEnabled());
    setValues->click();
    const QStringList expected = {QString(), QStringLiteral("a"), QStringLiteral("b")};
    EXPECT_EQ(records[0]->details.prePopulatedValues, expected);
    EXPECT_EQ(records[1]->details.prePopulatedValues, expected);
    EXPECT_FALSE(setValues->isEnabled());
}

TEST(StructurePropertyTest, ShowsMolfileOnlyForTheExactCommonFormat)
{
    // Formats of the selected columns, one column each, and whether rbMolfile must be checked.
    struct Case
    {
        QStringList formats;
        bool molfile;
    };
    // Matching is case-sensitive and needs all columns to agree; upper case, an empty format or a
    // mix with "smiles" all show rbSmiles.
    const QList<Case> cases = {
        {{"molfile"}, true}, {{"molfile", "molfile"}, true}, {{"MOLFILE"}, false},
        {{""}, false},       {{"molfile", "smiles"}, false},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.formats.join(u',').toStdString());
        QList<Column> columns;
        for (const QString& format : each.formats) {
            columns.append(column(QStringLiteral("s"), CorvaneQuery::STRUCTURE));
            columns.back().details.format = format;
        }
        const ColumnInfoPtrs records = sharedColumns(columns);
        StructurePropertyWidget editor(records);
        EXPECT_EQ(child<QRadioButton>(&editor, "rbMolfile")->isChecked(), each.molfile);
        EXPECT_EQ(child<QRadioButton>(&editor, "rbSmiles")->isChecked(), !each.molfile);
        // An empty or mixed format is shown as rbSmiles, but the records must not be changed to
        // match.
        EXPECT_EQ(snapshot(records), columns) << "nothing written at construction";
    }
}

TEST(StructurePropertyTest, TogglingWritesEveryColumn)
{
    const ColumnInfoPtrs records =
        sharedColumns({column("a", CorvaneQuery::STRUCTURE), column("b", CorvaneQuery::STRUCTURE)});
    StructurePropertyWidget editor(records);
    // Molfile is clicked first because rbSmiles is the fallback choice, and clicking a button
    // already checked toggles nothing and so would write nothing.
    child<QRadioButton>(&editor, "rbMolfile")->click();
    EXPECT_EQ(records[0]->details.format, u"molfile");
    EXPECT_EQ(records[1]->details.format, u"molfile");
    child<QRadioButton>(&editor, "rbSmiles")->click();
    EXPECT_EQ(records[0]->details.format, u"smiles");
    EXPECT_EQ(records[1]->details.format, u"smiles");
}
