/*
 * Tests the dialog for editing source columns, which is built from headers, a flat list of cells
 * and the columns stored so far. The selection in the table decides which columns the controls
 * write to and which property editor is shown; columns() returns the outcome. A property editor is
 * replaced when the selection changes, so tests ask for it again after selecting. Warnings go to a
 * WarningRecorder where a test presses OK, so their texts can be checked.
 */
#include "WidgetTestSupport.h"

#include "querydocs/widgets/NumberPropertyWidget.h"
#include "querydocs/widgets/SourceColumnEditor.h"
#include "querydocs/widgets/TextPropertyWidget.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include <limits>

using namespace QueryDataSource;
using namespace widgettest;

namespace {

using Column = DataSource::ColumnInfo;

QStringList itemTexts(const QComboBox* box)
{
    QStringList texts;
    for (int i = 0; i < box->count(); ++i)
        texts.append(box->itemText(i));
    return texts;
}

// Selects the given table columns, as a user would with the mouse.
void selectColumns(SourceColumnEditor& editor, const QList<int>& tableColumns)
{
    // Uses the selection model, because selecting with the Columns flag widens one cell to its
    // whole column, and repeated Select calls add up. The index is taken from row 0, so the table
    // needs at least one row.
    auto* table = child<QTableWidget>(&editor, "tableWidget");
    table->clearSelection();
    for (int each : tableColumns)
        table->selectionModel()->select(table->model()->index(0, each),
                                        QItemSelectionModel::Select | QItemSelectionModel::Columns);
}

} // namespace

TEST(SourceColumnEditorTest, GuessesTheTypeOfNewColumnsFromTheirCells)
{
    struct Case
    {
        const char* name;
        QVariantList cells;
        CorvaneQuery::FieldType type;
    };
    // Six numbers in ten cells make a text column and seven make a number column, so the share
    // needed lies above 0.6 and no higher than 0.7.
    const QVariantList sevenOfTen = {1, 2, 3, 4, 5, 6, 7.5, "a", "b", "c"};
    const QVariantList sixOfTen = {1, 2, 3, 4, 5, 6, "x", "a", "b", "c"};
    const QList<Case> cases = {
        {"two numbers of three", {"1", "2.5", "x", ""}, CorvaneQuery::TEXT},
        {"only empty cells", {"", QVariant(), ""}, CorvaneQuery::NUMBER},
        {"seven of ten", sevenOfTen, CorvaneQuery::NUMBER},
        {"six of ten", sixOfTen, CorvaneQuery::TEXT},
        {"spaces and exponents", {" 1 ", "-2e3", "0.5"}, CorvaneQuery::NUMBER},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        // The last argument, the stored columns, is empty, so the type has to be guessed. With a
        // single header each cell is a row of its own.
        SourceColumnEditor editor({QStringLiteral("value")}, each.cells, {});
        const QList<Column> columns = editor.columns();
        ASSERT_EQ(columns.size(), 1);
        EXPECT_EQ(columns[0].type, each.type);
        EXPECT_EQ(columns[0].name, u"value");
    }
}

TEST(SourceColumnEditorTest, KeepsSourceColumnsOfTheHeadersInFieldOrder)
{
    Column stored = column("B", CorvaneQuery::DATE);
    stored.details.dateInputFormat = QStringLiteral("%Y%m%d");
    const Column gone = column("gone", CorvaneQuery::TEXT);
    // Cells are laid out row by row: 1, x, 2, then 3, y, 4, and the 5 is left over. B stays a DATE
    // column although its cells are numbers, and "gone" is dropped because no header carries its
    // name.
    SourceColumnEditor editor({"B", "a", "C"}, {"1", "x", "2", "3", "y", "4", "5"}, {stored, gone});

    const QList<Column> columns = editor.columns();
    QStringList fields;
    for (const Column& each : columns)
        fields.append(each.field);
    // Capitals sort before small letters, so "a" comes last.
    EXPECT_EQ(fields, (QStringList{"B", "C", "a"}));
    EXPECT_EQ(columns[0], stored) << "a source column keeps its type and properties";
    EXPECT_EQ(columns[1].type, CorvaneQuery::NUMBER);
    EXPECT_EQ(columns[2].type, CorvaneQuery::TEXT);

    auto* table = child<QTableWidget>(&editor, "tableWidget");
    EXPECT_EQ(table->rowCount(), 2) << "the seventh cell makes no row";
    // The table keeps the order of the headers, so C is its column 2 while it is entry 1 in
    // columns(). An index from one must not be used for the other.
    EXPECT_EQ(table->item(1, 2)->text(), u"4");
}

TEST(SourceColumnEditorTest, MixedTypesShowNoEditorUntilATypeIsChosen)
{
    SourceColumnEditor editor({"n", "t"}, {1, "x", 2, "y"}, {});
    auto* type = child<QComboBox>(&editor, "comboBoxType");
    EXPECT_EQ(itemTexts(type), (QStringList{"NUMBER", "STRUCTURE", "TEXT", "DATE"}));
    EXPECT_NE(qobject_cast<NumberPropertyWidget*>(editor.propertyEditor()), nullptr)
        << "column 0 is shown at start";

    // One number and one text column together have no common type: the type box goes to -1 and no
    // property editor is shown.
    selectColumns(editor, {0, 1});
    EXPECT_EQ(type->currentIndex(), -1);
    EXPECT_EQ(editor.propertyEditor(), nullptr);
    EXPECT_FALSE(child<QLineEdit>(&editor, "lineEditAlias")->isEnabled());
    EXPECT_EQ(child<QLineEdit>(&editor, "lineEditAlias")->text(), u"n")
        << "the name of the last single column stays";

    // The choice is written to both selected columns. That gives them a common type again, so an
    // editor appears, and both now qualify as id column.
    type->setCurrentText(QStringLiteral("TEXT"));
    for (const Column& each : editor.columns())
        EXPECT_EQ(each.type, CorvaneQuery::TEXT);
    EXPECT_NE(qobject_cast<TextPropertyWidget*>(editor.propertyEditor()), nullptr);
    EXPECT_EQ(itemTexts(child<QComboBox>(&editor, "idComboBox")),
              (QStringList{"<None>", "n", "t"}));
}

TEST(SourceColumnEditorTest, IdColumnFollowsTypeChanges)
{
    SourceColumnEditor editor({"id", "v"}, {"a", 1, "b", 2}, {});
    auto* ids = child<QComboBox>(&editor, "idComboBox");
    // The column "v" is guessed as a number and is therefore not offered as id.
    EXPECT_EQ(itemTexts(ids), (QStringList{"<None>", "id"}));
    editor.setIdColumn(QStringLiteral("id"));
    EXPECT_EQ(editor.idColumn(), u"id");
    editor.setIdColumn(QStringLiteral("unknown"));
    EXPECT_EQ(editor.idColumn(), u"id") << "an unknown id changes nothing";

    // Column 0, "id", is selected from the start, so this changes the id column itself. As a
    // number it drops out of the choices and the id falls back to none.
    child<QComboBox>(&editor, "comboBoxType")->setCurrentText(QStringLiteral("NUMBER"));
    EXPECT_EQ(itemTexts(ids), QStringList{"<None>"});
    EXPECT_TRUE(editor.idColumn().isEmpty());

    // Unlike an unknown name, an empty one is accepted and stands for "<None>".
    editor.setIdColumn(QString());
    EXPECT_EQ(ids->currentIndex(), 0);
}

TEST(SourceColumnEditorTest, EditsReachEverySelectedColumn)
{
    Column hidden = column("a", CorvaneQuery::TEXT);
    hidden.hidden = true;
    SourceColumnEditor editor({"a", "b"}, {"x", "y"}, {hidden, column("b", CorvaneQuery::TEXT)});
    auto* box = child<QCheckBox>(&editor, "checkBoxHidden");
    EXPECT_EQ(box->checkState(), Qt::Checked);
    // Emitting the signal directly runs the dialog's handler without any typing. At this point
    // column a alone is selected, so b keeps its name.
    child<QLineEdit>(&editor, "lineEditAlias")->textEdited(QStringLiteral("Alpha"));

    selectColumns(editor, {0, 1});
    // One selected column is hidden and the other is not. The first click must settle that for
    // both, and the second must clear both.
    ASSERT_EQ(box->checkState(), Qt::PartiallyChecked);
    box->click();
    EXPECT_EQ(box->checkState(), Qt::Checked);
    for (const Column& each : editor.columns())
        EXPECT_TRUE(each.hidden == true);
    box->click();
    for (const Column& each : editor.columns())
        EXPECT_TRUE(each.hidden == false);

    child<QLineEdit>(&editor, "lineEditGroup")->textEdited(QStringLiteral("G"));
    child<QLineEdit>(&editor, "lineEditAssay")->textEdited(QStringLiteral("E"));
    // The property editor writes into the same records.
    child<QCheckBox>(editor.propertyEditor(), "imageCheckBox")->click();
    // The name was edited with one column selected; group, assay and image were edited with two.
    // The loop below therefore finds those three in both columns, while the names still differ.
    const QList<Column> columns = editor.columns();
    EXPECT_EQ(columns[0].name, u"Alpha");
    EXPECT_EQ(columns[1].name, u"b");
    for (const Column& each : columns) {
        EXPECT_EQ(each.group, u"G");
        EXPECT_EQ(each.details.assayId, u"E");
        EXPECT_TRUE(each.details.image == true);
    }
}

TEST(SourceColumnEditorTest, PropertyEditorFollowsTheSelection)
{
    Column category = column("c", CorvaneQuery::CATEGORY);
    SourceColumnEditor editor({"t", "c"}, {"first", "x", "b", "y", "a", "z", "b", "w"},
                              {column("t", CorvaneQuery::TEXT), category});
    // A QPointer becomes null when its object is deleted, which lets the test see the end of the
    // old editor without touching freed memory.
    QPointer<PropertyEditor> first = editor.propertyEditor();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->parentWidget(), child<QGroupBox>(&editor, "groupBoxProperties"));

    // Preview texts leave out the first row, drop duplicates and are sorted.
    child<QCheckBox>(first, "categoryCheckBox")->click();
    // Column t holds first, b, a, b from top to bottom.
    EXPECT_EQ(child<QPlainTextEdit>(first, "predefinedValuesEditor")->toPlainText(), u"a\nb");

    selectColumns(editor, {1});
    EXPECT_EQ(editor.propertyEditor(), nullptr) << "CATEGORY has no property editor";
    // The old editor disappears at once but is deleted later, when its deferred delete is handled.
    // No event loop runs here, so flushDeferredDeletes() has to do that before the pointer can
    // turn null.
    EXPECT_TRUE(first->isHidden());
    flushDeferredDeletes();
    EXPECT_TRUE(first.isNull());
}

TEST(SourceColumnEditorTest, AcceptingWarnsAboutTextInNumberColumns)
{
    // Read in pairs, n holds 1, 2, 3, 4, "n/a" and m holds 1, 2, 3, "four", 5. Four numbers in
    // five cells are enough for both to be guessed as number columns in spite of the text.
    SourceColumnEditor editor({"n", "m"}, {1, 1, 2, 2, 3, 3, 4, "four", "n/a", 5}, {});
    WarningRecorder recorder;
    editor.setWarningHandler(recorder.handler());
    child<QDialogButtonBox>(&editor, "buttonBox")->button(QDialogButtonBox::Ok)->click();
    EXPECT_EQ(editor.result(), QDialog::Accepted);
    // Both columns share one warning, with an offending cell as example for each, and it does not
    // keep the dialog from being accepted.
    ASSERT_EQ(recorder.warnings.size(), 1);
    EXPECT_EQ(recorder.warnings[0].title, u"Non-numeric Values");
    EXPECT_TRUE(recorder.warnings[0].text.contains(u"'n' (for example 'n/a')"));
    EXPECT_TRUE(recorder.warnings[0].text.contains(u"'m' (for example 'four')"));

    SourceColumnEditor clean({"n"}, {1, 2.5}, {});
    clean.setWarningHandler(recorder.handler());
    child<QDialogButtonBox>(&clean, "buttonBox")->button(QDialogButtonBox::Ok)->click();
    // The recorder is the one used above, so an unchanged count means that the second dialog gave
    // no warning.
    EXPECT_EQ(recorder.warnings.size(), 1);
}

TEST(SourceColumnEditorTest, ARefusedRangeIsNeverStored)
{
    constexpr float endless = std::numeric_limits<float>::infinity();
    Column weight = column("MW", CorvaneQuery::NUMBER);
    weight.details.valueRange = ValueRange{100.0f, endless, true};
    SourceColumnEditor editor({"ID", "MW"}, {"CPD-1", 180.2, "CPD-2", 46.1}, {weight});
    WarningRecorder recorder;
    editor.setWarningHandler(recorder.handler());
    editor.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor));
    auto* table = child<QTableWidget>(&editor, "tableWidget");
    // Clicks the middle of a header section, which selects that column. Pending deletes are
    // handled right after, so the property editor of the previous column is gone before the next
    // lookup.
    const auto clickHeader = [table](int column) {
        QHeaderView* header = table->horizontalHeader();
        QTest::mouseClick(
            header->viewport(), Qt::LeftButton, {},
            QPoint(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                   header->height() / 2));
        flushDeferredDeletes();
    };
    // Looks the field up on every call, because a column change replaces the property editor and a
    // stored pointer would dangle.
    const auto field = [&editor](const char* name) {
        return child<QLineEdit>(editor.propertyEditor(), name);
    };
    // Searches by field name, as the order of columns() need not match that of the table.
    const auto stored = [&editor] {
        for (const Column& each : editor.columns())
            if (each.field == u"MW")
                return each.details.valueRange;
        return boost::optional<ValueRange>();
    };

    clickHeader(1);
    ASSERT_NE(qobject_cast<NumberPropertyWidget*>(editor.propertyEditor()), nullptr);
    // With the maximum still empty, 10 alone is a valid range from 10 upwards. The 5 that follows
    // makes the pair invalid, and the column must then return to the stored 100 upwards instead of
    // staying at 10. Ctrl+A makes the typed text replace the 100 already in the field.
    for (const auto& [name, text] : {std::pair{"minEditValue", "10"}, {"maxEditValue", "5"}}) {
        QLineEdit* edit = field(name);
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(edit, QString::fromLatin1(text));
    }
    EXPECT_FALSE(child<QLabel>(editor.propertyEditor(), "rangeMessageLabel")->isHidden());
    EXPECT_EQ(stored(), (ValueRange{100.0f, endless, true})) << "10 alone was typed on the way";

    // Another column and back: the column shows and keeps the range it had.
    clickHeader(0);
    clickHeader(1);
    // The refused entries went away with the old property editor; the new one is filled from the
    // record.
    EXPECT_EQ(field("minEditValue")->text(), u"100");
    EXPECT_EQ(field("maxEditValue")->text(), u"");
    EXPECT_EQ(stored(), (ValueRange{100.0f, endless, true}));
    // No refused range is pending any more, so OK goes through.
    child<QDialogButtonBox>(&editor, "buttonBox")->button(QDialogButtonBox::Ok)->click();
    EXPECT_EQ(editor.result(), QDialog::Accepted);
    EXPECT_EQ(stored(), (ValueRange{100.0f, endless, true}));

    // While the refused range shows, OK keeps the dialog open and says why.
    SourceColumnEditor refused({"MW"}, {180.2, 46.1}, {column("MW", CorvaneQuery::NUMBER)});
    refused.setWarningHandler(recorder.handler());
    // The single column is selected from the start, so its property editor exists without a click.
    auto* minimum = child<QLineEdit>(refused.propertyEditor(), "minEditValue");
    auto* maximum = child<QLineEdit>(refused.propertyEditor(), "maxEditValue");
    QTest::keyClicks(minimum, "10");
    QTest::keyClicks(maximum, "5");
    child<QDialogButtonBox>(&refused, "buttonBox")->button(QDialogButtonBox::Ok)->click();
    // A dialog's result stays at Rejected until it is accepted, so this shows that OK did not
    // accept it.
    EXPECT_NE(refused.result(), QDialog::Accepted);
    // Checked first because last() needs a non-empty list.
    ASSERT_FALSE(recorder.warnings.isEmpty());
    EXPECT_TRUE(recorder.warnings.last().text.contains(u"not saved"));
    EXPECT_FALSE(refused.columns().value(0).details.valueRange);
}

TEST(SourceColumnEditorTest, Screenshot)
{
    // Passed as a stored column with a unit; the other three get their types from the cells. The
    // missing value in the third row is an empty QVariant, which keeps the later cells in their
    // columns.
    Column potency = column("IC50", CorvaneQuery::NUMBER);
    potency.details.units = 3;
    SourceColumnEditor editor({"ID", "SMILES", "IC50", "Tested"},
                              {"CPD-1", "CCO", 12.5, "2024-01-05", "CPD-2", "c1ccccc1", 3.1,
                               "2024-02-11", "CPD-3", "CC(=O)O", QVariant(), "2024-03-02"},
                              {potency});
    editor.setIdColumn(QStringLiteral("ID"));
    // Position 2 is IC50 in the order of the headers.
    selectColumns(editor, {2});
    const QString path = saveScreenshot(&editor, QStringLiteral("SourceColumnEditor.png"));
    EXPECT_FALSE(path.isEmpty());
    EXPECT_TRUE(QFileInfo(path).size() > 0);
    EXPECT_EQ(editor.windowTitle(), u"Edit Properties");
    EXPECT_EQ(child<QTableWidget>(&editor, "tableWidget")->columnCount(), 4);
    EXPECT_NE(qobject_cast<NumberPropertyWidget*>(editor.propertyEditor()), nullptr);
    // A child counts as visible when its window is shown too, so the dialog is still open after
    // the screenshot and gets closed at the end.
    EXPECT_TRUE(editor.propertyEditor()->isVisible());
    EXPECT_EQ(child<QComboBox>(&editor, "idComboBox")->currentText(), u"ID");
    editor.close();
}
