/*
 * Lets the user describe the columns of a tabular preview: the table holds the cells, and the
 * fields beneath it show and change the records of whichever columns are selected. The constructor
 * copies the given records into a map keyed by field, matches them to the preview headers and
 * guesses a type for new ones. From then on a table selection fills the form, while an edit writes
 * through shared pointers straight into the selected records. Changing a type also replaces the
 * property editor and rebuilds the ID column choices. Callers read the result back after the
 * dialog is accepted.
 */
#include "querydocs/widgets/SourceColumnEditor.h"

#include "querydocs/CommonColumnInfo.h"
#include "querydocs/Query.h"
#include "querydocs/widgets/DatePropertyWidget.h"
#include "querydocs/widgets/NumberPropertyWidget.h"
#include "querydocs/widgets/StructurePropertyWidget.h"
#include "querydocs/widgets/TextPropertyWidget.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QSet>
#include <QSignalBlocker>
#include <QSpacerItem>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <type_traits>
#include <vector>

using namespace QueryDataSource;

namespace {

// The form struct below is no QObject, so its texts are translated through the dialog class and
// share that class's context.
QString tr(const char* text)
{
    return SourceColumnEditor::tr(text);
}

// Left untranslated because idColumn() compares the box text with it to tell "no ID column" from a
// field name.
const QString noIdColumn = QStringLiteral("<None>");

bool isNumber(const QString& text)
{
    bool ok = false;
    QLocale::c().toDouble(text.trimmed(), &ok);
    return ok;
}

// Invalid and null values both become empty text, which the type guess and the check on accepting
// then pass over as blanks.
QString cellText(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return {};
    return value.toString();
}

} // namespace

// The widgets and layouts of the dialog. The pointers are null until setupUi() runs and own
// nothing: Qt's parent and layout ownership deletes the objects along with the dialog.
struct SourceColumnEditorForm
{
    QVBoxLayout* verticalLayout = nullptr;
    QTableWidget* tableWidget = nullptr;
    QGroupBox* groupBoxProperties = nullptr;
    QHBoxLayout* horizontalLayout = nullptr;
    QVBoxLayout* verticalLayout_2 = nullptr;
    QGridLayout* gridLayout = nullptr;
    QComboBox* comboBoxType = nullptr;
    QLineEdit* lineEditAlias = nullptr;
    QLineEdit* lineEditGroup = nullptr;
    QLineEdit* lineEditAssay = nullptr;
    QCheckBox* checkBoxHidden = nullptr;
    QHBoxLayout* horizontalLayout_2 = nullptr;
    QComboBox* idComboBox = nullptr;
    QDialogButtonBox* buttonBox = nullptr;

    // Returns the widget it was given, so creation, naming and assignment fit in one expression.
    // Layouts pass through here too, and they have no setToolTip(), hence the compile-time test
    // for QWidget.
    template <typename Widget>
    static Widget* named(Widget* widget, const char* name, const char* toolTip = nullptr)
    {
        widget->setObjectName(QString::fromLatin1(name));
        if constexpr (std::is_base_of_v<QWidget, Widget>)
            if (toolTip)
                widget->setToolTip(tr(toolTip));
        return widget;
    }

    void setupUi(QDialog* dialog)
    {
        if (dialog->objectName().isEmpty())
            dialog->setObjectName(QStringLiteral("SourceColumnEditor"));
        dialog->resize(662, 388);
        dialog->setWindowTitle(tr("Edit Properties"));

        verticalLayout = named(new QVBoxLayout(dialog), "verticalLayout");
        tableWidget = named(new QTableWidget(dialog), "tableWidget");
        // The cells are a preview to look at; changes are made to the column records, not to the
        // values.
        tableWidget->setEditTriggers(QAbstractItemView::NoEditTriggers);
        // A click must select a whole column, because tableSelectionChanged() asks the selection
        // model for fully selected columns.
        tableWidget->setSelectionBehavior(QAbstractItemView::SelectColumns);
        verticalLayout->addWidget(tableWidget);

        groupBoxProperties =
            named(new QGroupBox(tr("Column Properties"), dialog), "groupBoxProperties");
        horizontalLayout = named(new QHBoxLayout(groupBoxProperties), "horizontalLayout");
        // This layout and the grid start without a parent; the addLayout() calls further down hand
        // them to their enclosing layouts.
        verticalLayout_2 = named(new QVBoxLayout(), "verticalLayout_2");
        gridLayout = named(new QGridLayout(), "gridLayout");
        // Adds one labelled line to the grid, with the label in column 0 and the field in column
        // 2. The buddy link lets a shortcut in the label text move the focus to the field.
        const auto row = [this](int at, const char* labelName, const char* text, QWidget* field) {
            auto* label = named(new QLabel(tr(text), groupBoxProperties), labelName);
            label->setBuddy(field);
            gridLayout->addWidget(label, at, 0);
            gridLayout->addWidget(field, at, 2);
        };
        comboBoxType = named(new QComboBox(groupBoxProperties), "comboBoxType",
                             "Select the data type for this column");
        lineEditAlias = named(new QLineEdit(groupBoxProperties), "lineEditAlias",
                              "Specify the display name for this column");
        lineEditGroup = named(new QLineEdit(groupBoxProperties), "lineEditGroup",
                              "Specify the display group for this column");
        lineEditAssay = named(new QLineEdit(groupBoxProperties), "lineEditAssay",
                              "Specify the endpoint group for this column");
        row(0, "labelType", "Data type:", comboBoxType);
        row(1, "labelAlias", "Display name:", lineEditAlias);
        row(2, "labelGroup", "Display group:", lineEditGroup);
        row(3, "labelAssay", "Endpoint group:", lineEditAssay);
        checkBoxHidden = named(new QCheckBox(tr("Hidden"), groupBoxProperties), "checkBoxHidden",
                               "Hide the column when creating queries");
        gridLayout->addWidget(checkBoxHidden, 4, 0);
        verticalLayout_2->addLayout(gridLayout);
        verticalLayout_2->addItem(
            new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
        // The fields take index 0 of this layout and the stretching spacer index 1.
        // showPropertyEditor() inserts at index 1, which puts the editor between the two, so keep
        // this order.
        horizontalLayout->addLayout(verticalLayout_2);
        horizontalLayout->addItem(
            new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
        verticalLayout->addWidget(groupBoxProperties);

        horizontalLayout_2 = named(new QHBoxLayout(), "horizontalLayout_2");
        auto* idLabel = named(new QLabel(tr("ID column:"), dialog), "label_3");
        idComboBox = named(new QComboBox(dialog), "idComboBox",
                           "Select a text column to use as the ID for the dataset");
        idLabel->setBuddy(idComboBox);
        horizontalLayout_2->addWidget(idLabel);
        horizontalLayout_2->addWidget(idComboBox);
        horizontalLayout_2->addItem(
            new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
        verticalLayout->addLayout(horizontalLayout_2);

        buttonBox = named(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel,
                                               Qt::Horizontal, dialog),
                          "buttonBox");
        verticalLayout->addWidget(buttonBox);
    }
};

namespace {

// Gives each editor class a plain function of the same signature, so that the table below can
// store it. The editor is created without a parent and gets one when it is put into a layout.
template <class Editor> PropertyEditor* makePropertyEditor(const ColumnInfoPtrs& columns)
{
    return new Editor(columns);
}

// Stands in the table in place of a null pointer, so createPropertyEditor() can call any row's
// function without testing it. The whole-table check also compares against it to recognise types
// without an editor.
PropertyEditor* noPropertyEditor(const ColumnInfoPtrs&)
{
    return nullptr;
}

/// How the column editor offers and edits one field type. Rows are made with every member given.
struct ColumnTypeRow
{
    // With this constructor and no default values, a row that leaves out a member does not
    // compile.
    constexpr ColumnTypeRow(CorvaneQuery::FieldType type,
                            PropertyEditor* (*makeEditor)(const ColumnInfoPtrs&),
                            int typeBoxPosition)
        : type(type), makeEditor(makeEditor), typeBoxPosition(typeBoxPosition)
    {
    }

    // Repeats the row's own index, which lets the compile-time check notice rows that are out of
    // order.
    CorvaneQuery::FieldType type;
    /// noPropertyEditor for a type that columns do not take.
    PropertyEditor* (*makeEditor)(const ColumnInfoPtrs&);
    /// Where the type box offers it; -1 when it does not.
    int typeBoxPosition;
};

// One row per field type, in the order of their stored numbers.
constexpr std::array<ColumnTypeRow, CorvaneQuery::fieldTypeCount> columnTypeRows = {{
    {CorvaneQuery::NUMBER, makePropertyEditor<NumberPropertyWidget>, 0},
    {CorvaneQuery::TEXT, makePropertyEditor<TextPropertyWidget>, 2},
    {CorvaneQuery::STRUCTURE, makePropertyEditor<StructurePropertyWidget>, 1},
    {CorvaneQuery::CATEGORY, noPropertyEditor, -1},
    {CorvaneQuery::DATE, makePropertyEditor<DatePropertyWidget>, 3},
    {CorvaneQuery::COMPOSITE, noPropertyEditor, -1},
    {CorvaneQuery::PREDEFINED, noPropertyEditor, -1},
}};

/// The types with a property editor are offered, each at a position of its own from 0.
constexpr bool columnTypeRowsAreWhole()
{
    // Counts the rows with a type box position; the last loop needs the final count, so it cannot
    // be merged into the first.
    int offered = 0;
    for (int i = 0; i < CorvaneQuery::fieldTypeCount; ++i) {
        const ColumnTypeRow& row = columnTypeRows[i];
        // Rejects a row out of enumeration order, a null function, and a row where editor and
        // position disagree. CATEGORY passes because it has noPropertyEditor and -1; with position
        // 4 it would fail.
        if (row.type != i || row.makeEditor == nullptr ||
            (row.makeEditor == noPropertyEditor) != (row.typeBoxPosition < 0))
            return false;
        if (row.typeBoxPosition < 0)
            continue;
        ++offered;
        // Comparing with the earlier rows is enough to find a position used twice, since each pair
        // is met once.
        for (int j = 0; j < i; ++j)
            if (columnTypeRows[j].typeBoxPosition == row.typeBoxPosition)
                return false;
    }
    // Distinct positions that are all below the count must fill the range without gaps. Four types
    // are offered here, so the positions can only be 0, 1, 2 and 3.
    for (const ColumnTypeRow& row : columnTypeRows)
        if (row.typeBoxPosition >= offered)
            return false;
    return true;
}

// createPropertyEditor() indexes the table by type and fillTypeBox() indexes by position, both
// relying on this check instead of searching or testing at run time.
static_assert(columnTypeRowsAreWhole(),
              "column-type rows must follow the enumeration, and the types with a property editor "
              "take the type box positions from 0, one each");

} // namespace

// The type arrives as a plain int, for example from the type box's item data, so it is
// range-checked before it indexes the table. With seven rows, -1 and 7 both give null, as does a
// listed type such as CATEGORY.
PropertyEditor* createPropertyEditor(int fieldType, const ColumnInfoPtrs& columns)
{
    if (fieldType < 0 || fieldType >= CorvaneQuery::fieldTypeCount)
        return nullptr;
    return columnTypeRows[fieldType].makeEditor(columns);
}

// The order of the steps matters. Given records must be loaded before the table is built, so that
// only unknown headers have their type guessed. The guesses must be done before the ID box lists
// the TEXT columns, and the type box must be filled before the first column is selected, because
// showing a selection looks its type up there.
SourceColumnEditor::SourceColumnEditor(const QStringList& headers, const QVariantList& cells,
                                       const QList<DataSource::ColumnInfo>& columns,
                                       QWidget* parent)
    : QDialog(parent), m_form(std::make_unique<SourceColumnEditorForm>())
{
    m_form->setupUi(this);
    // OK goes through acceptChecked(), which can refuse to close the dialog or warn first; Cancel
    // closes it directly.
    connect(m_form->buttonBox, &QDialogButtonBox::accepted, this,
            &SourceColumnEditor::acceptChecked);
    connect(m_form->buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);

    loadColumns(columns);
    buildTable(headers, cells);
    updateIdColumnBox();
    fillTypeBox();
    if (m_form->tableWidget->columnCount() > 0)
        m_form->tableWidget->selectColumn(0);
    connectEdits();
}

// Defined here, where the form struct is complete, because the unique_ptr in the header sees just
// a forward declaration.
SourceColumnEditor::~SourceColumnEditor() = default;

// Makes a new record for each column, so edits do not reach the caller's list until it fetches
// columns(). If two entries share a field, the later one replaces the earlier.
void SourceColumnEditor::loadColumns(const QList<DataSource::ColumnInfo>& columns)
{
    for (const DataSource::ColumnInfo& column : columns)
        m_columnsByField.insert(column.field, std::make_shared<DataSource::ColumnInfo>(column));
}

void SourceColumnEditor::buildTable(const QStringList& headers, const QVariantList& cells)
{
    QTableWidget* table = m_form->tableWidget;
    table->setColumnCount(int(headers.size()));
    // Without headers there is nothing to divide the cells by below. The loaded records then stay
    // as they are, so columns() still returns them.
    if (headers.isEmpty())
        return;

    // Remembers which headers had no record. Their type can be guessed only once the table has its
    // items, further down.
    QSet<QString> newFields;
    for (const QString& header : headers) {
        if (m_columnsByField.contains(header))
            continue;
        auto column = std::make_shared<DataSource::ColumnInfo>();
        column->field = header;
        column->name = header;
        // A provisional type; guessColumnType() replaces it after the cells are in place.
        column->type = CorvaneQuery::TEXT;
        column->hidden = false;
        m_columnsByField.insert(header, column);
        newFields.insert(header);
    }
    // Each header has a record by now, so a surplus means that some records belong to fields the
    // preview lacks. With headers A and B and loaded records A and C, the map holds three entries
    // and C is dropped.
    if (m_columnsByField.size() > headers.size()) {
        for (auto it = m_columnsByField.begin(); it != m_columnsByField.end();) {
            // erase() returns the next iterator, so the loop advances by itself only when the
            // entry is kept.
            if (headers.contains(it.key()))
                ++it;
            else
                it = m_columnsByField.erase(it);
        }
    }

    // Header labels also when there are no rows, so the columns can be told apart.
    table->setHorizontalHeaderLabels(headers);
    const qsizetype columnCount = headers.size();
    // Integer division leaves out an incomplete last row: 7 cells under 3 headers give 2 rows, and
    // the seventh cell is not shown.
    const qsizetype rowCount = cells.size() / columnCount;
    table->setRowCount(int(rowCount));
    // The cells lie row after row, so with 3 columns row 1, column 2 is read from index 1 * 3 + 2
    // = 5. The table takes ownership of the items.
    for (qsizetype row = 0; row < rowCount; ++row)
        for (qsizetype column = 0; column < columnCount; ++column)
            table->setItem(int(row), int(column),
                           new QTableWidgetItem(cellText(cells.at(row * columnCount + column))));

    // Types that came with a given record are kept, since the user may have set them earlier;
    // guessing is for new fields alone.
    for (int column = 0; column < int(columnCount); ++column)
        if (newFields.contains(headers.at(column)))
            guessColumnType(column);

    // The constructor's selectColumn(0) relies on this connection to fill the form for the first
    // time.
    connect(table, &QTableWidget::itemSelectionChanged, this,
            &SourceColumnEditor::tableSelectionChanged);
}

// Returns the texts from firstRow downwards. Rows without an item are skipped, so positions in the
// list need not match table rows.
QStringList SourceColumnEditor::columnTexts(int tableColumn, int firstRow) const
{
    QStringList texts;
    const QTableWidget* table = m_form->tableWidget;
    for (int row = firstRow; row < table->rowCount(); ++row)
        if (const QTableWidgetItem* item = table->item(row, tableColumn))
            texts.append(item->text());
    return texts;
}

// Chooses NUMBER when at least 70 percent of the non-empty cells parse as numbers, otherwise TEXT.
// With 10 filled cells, 7 numbers give 0.7 and NUMBER, while 6 give TEXT. A column with no filled
// cell becomes NUMBER. A cell of blanks counts as filled but not as a number.
void SourceColumnEditor::guessColumnType(int tableColumn)
{
    const QTableWidgetItem* header = m_form->tableWidget->horizontalHeaderItem(tableColumn);
    const ColumnInfoPtr column = header ? m_columnsByField.value(header->text()) : nullptr;
    if (!column)
        return;
    int nonEmpty = 0;
    int numbers = 0;
    for (const QString& text : columnTexts(tableColumn)) {
        if (text.isEmpty())
            continue;
        ++nonEmpty;
        if (isNumber(text))
            ++numbers;
    }
    // The test for filled cells comes first, which keeps the division from running with zero.
    const bool text = nonEmpty > 0 && double(numbers) / double(nonEmpty) < 0.7;
    column->type = text ? CorvaneQuery::TEXT : CorvaneQuery::NUMBER;
}

// Rebuilds the list from the records that are TEXT now and restores the previous choice by its
// text. If that column has since changed to another type, the choice falls back to "<None>".
// Entries are field names, not display names, in the map's sorted order.
void SourceColumnEditor::updateIdColumnBox()
{
    QComboBox* box = m_form->idComboBox;
    const QString current = box->currentText();
    box->clear();
    box->addItem(noIdColumn);
    for (const ColumnInfoPtr& column : std::as_const(m_columnsByField))
        if (column->type == CorvaneQuery::TEXT)
            box->addItem(column->field);
    // Matching is exact and case-sensitive because the map keys are too: "Id" and "ID" are
    // different columns.
    const int index = box->findText(current, Qt::MatchExactly | Qt::MatchCaseSensitive);
    box->setCurrentIndex(index >= 0 ? index : 0);
}

// Places each offered type at its position rather than in enumeration order, so the box reads
// NUMBER, STRUCTURE, TEXT, DATE.
void SourceColumnEditor::fillTypeBox()
{
    std::vector<CorvaneQuery::FieldType> offered(CorvaneQuery::fieldTypeCount);
    int count = 0;
    for (const ColumnTypeRow& row : columnTypeRows)
        if (row.typeBoxPosition >= 0) {
            offered[row.typeBoxPosition] = row.type;
            ++count;
        }
    // The first item added to an empty box becomes current and emits a change. As the connection
    // is made afterwards, that change cannot write a type into any record. Each item also carries
    // its type as an int, which typeChangedSlot() reads.
    for (int position = 0; position < count; ++position)
        m_form->comboBoxType->addItem(CorvaneQuery::fieldTypeToString(offered[position]),
                                      int(offered[position]));
    // The records take the new type before the slot shows the editor for it.
    connect(m_form->comboBoxType, &QComboBox::currentIndexChanged, this, [this](int index) {
        // An index of -1 means that no type is chosen, so the records keep what they have.
        if (index < 0)
            return;
        const CorvaneQuery::FieldType type =
            CorvaneQuery::fieldTypeFromString(m_form->comboBoxType->itemText(index));
        changeSelected([type](DataSource::ColumnInfo& column) { column.type = type; });
        typeChangedSlot(index);
    });
}

// Applies one change to every selected record. The pointers are shared with the map, so the change
// is stored at once and no separate save step exists.
template <typename Change> void SourceColumnEditor::changeSelected(Change change)
{
    for (const ColumnInfoPtr& column : selectedColumnInfos())
        change(*column);
}

// The line edits use textEdited, which fires for typing but not for setText(), so filling the form
// does not write back. With several columns selected, one edit goes to all of them.
void SourceColumnEditor::connectEdits()
{
    connect(m_form->lineEditAlias, &QLineEdit::textEdited, this, [this](const QString& text) {
        changeSelected([&text](DataSource::ColumnInfo& column) { column.name = text; });
    });
    connect(m_form->lineEditGroup, &QLineEdit::textEdited, this, [this](const QString& text) {
        changeSelected([&text](DataSource::ColumnInfo& column) { column.group = text; });
    });
    connect(m_form->lineEditAssay, &QLineEdit::textEdited, this, [this](const QString& text) {
        changeSelected([&text](DataSource::ColumnInfo& column) { column.details.assayId = text; });
    });
    connect(m_form->checkBoxHidden, &QCheckBox::stateChanged, this, [this](int state) {
        // The partial state has no single value to store. Moving on to Checked runs this handler a
        // second time, and that call sets hidden to true in the selected records.
        if (state == Qt::PartiallyChecked) {
            m_form->checkBoxHidden->setCheckState(Qt::Checked); // writes through its own signal
            return;
        }
        const bool hidden = state == Qt::Checked;
        changeSelected([hidden](DataSource::ColumnInfo& column) { column.hidden = hidden; });
    });
}

// Uses value(), which gives a null pointer for an unknown field and adds nothing to the map; such
// fields are left out of the result.
ColumnInfoPtrs SourceColumnEditor::selectedColumnInfos() const
{
    ColumnInfoPtrs records;
    for (const QString& field : m_selectedFields)
        if (const ColumnInfoPtr column = m_columnsByField.value(field))
            records.push_back(column);
    return records;
}

// Rebuilds the list of selected fields from the header texts, which are the map's keys. When the
// selection becomes empty the form keeps its last contents, but edits then find no records to
// change.
void SourceColumnEditor::tableSelectionChanged()
{
    m_selectedFields.clear();
    const QModelIndexList selected = m_form->tableWidget->selectionModel()->selectedColumns();
    for (const QModelIndex& index : selected)
        if (const QTableWidgetItem* header =
                m_form->tableWidget->horizontalHeaderItem(index.column()))
            m_selectedFields.append(header->text());
    if (!m_selectedFields.isEmpty())
        showSelection(selectedColumnInfos());
}

// Fills the form from the records. The blockers matter most for the type box and the check box,
// whose signals also fire when code changes them: without them, merely selecting columns would run
// the edit handlers. They are released when the function returns.
void SourceColumnEditor::showSelection(const ColumnInfoPtrs& records)
{
    const QSignalBlocker aliasBlocker(m_form->lineEditAlias);
    const QSignalBlocker groupBlocker(m_form->lineEditGroup);
    const QSignalBlocker assayBlocker(m_form->lineEditAssay);
    const QSignalBlocker typeBlocker(m_form->comboBoxType);
    const QSignalBlocker hiddenBlocker(m_form->checkBoxHidden);

    // A type that the box does not offer leaves its current entry as it was.
    const auto selectType = [this](CorvaneQuery::FieldType type) {
        const int index = m_form->comboBoxType->findText(CorvaneQuery::fieldTypeToString(type),
                                                         Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (index >= 0)
            m_form->comboBoxType->setCurrentIndex(index);
    };

    if (records.size() == 1) {
        const DataSource::ColumnInfo& column = *records.front();
        selectType(column.type);
        m_form->lineEditAlias->setEnabled(true);
        m_form->lineEditAlias->setText(column.name);
        m_form->lineEditGroup->setText(column.group);
        m_form->lineEditAssay->setText(column.details.assayId);
        showTribool(m_form->checkBoxHidden, column.hidden);
        showPropertyEditor(column.type, records, false);
        return;
    }

    // Several records are merged into one for display. When their types differ the box is emptied,
    // so no single type appears to hold for all of them.
    bool typesDiffer = false;
    const DataSource::ColumnInfo common = commonColumnInfo(records, &typesDiffer);
    if (typesDiffer)
        m_form->comboBoxType->setCurrentIndex(-1);
    else
        selectType(common.type);
    // A display name belongs to one column, and typing here would give every selected column the
    // same name.
    m_form->lineEditAlias->setEnabled(false);
    m_form->lineEditGroup->setText(common.group);
    m_form->lineEditAssay->setText(common.details.assayId);
    showTribool(m_form->checkBoxHidden, common.hidden);
    showPropertyEditor(common.type, records, typesDiffer);
}

// Swaps the editor beside the form for one that fits the type and the given records. With
// differing types the old editor is removed and none takes its place.
void SourceColumnEditor::showPropertyEditor(int type, const ColumnInfoPtrs& records,
                                            bool typesDiffer)
{
    if (m_propertyEditor) {
        m_form->horizontalLayout->removeWidget(m_propertyEditor);
        // Deletion waits for the event loop, so the old editor is hidden now; clearing the pointer
        // keeps the rest of the dialog from using it meanwhile.
        m_propertyEditor->hide();
        m_propertyEditor->deleteLater();
        m_propertyEditor = nullptr;
    }
    if (typesDiffer)
        return;
    PropertyEditor* editor = createPropertyEditor(type, records);
    if (!editor)
        return;
    m_form->horizontalLayout->insertWidget(1, editor, 0); // takes ownership
    m_propertyEditor = editor;

    editor->setAvailableColumns(m_columnsByField.keys());

    // Collects sample values from the columns of all given records, found by header text. The
    // break means that, if a header occurs twice, its first column supplies the samples.
    QStringList previewTexts;
    const QTableWidget* table = m_form->tableWidget;
    for (const ColumnInfoPtr& record : records) {
        for (int column = 0; column < table->columnCount(); ++column) {
            const QTableWidgetItem* header = table->horizontalHeaderItem(column);
            if (!header || header->text() != record->field)
                continue;
            previewTexts += columnTexts(column, 1); // the first preview row is left out
            break;
        }
    }
    // Done after all columns are joined, so a value found in two of them is offered once. Cells
    // "x", "b", "a", "b" give "a" and "b", as the first row does not count.
    previewTexts.removeDuplicates();
    previewTexts.sort(Qt::CaseSensitive);
    editor->setPreviewTextData(previewTexts);
}

// Expects the records to have the new type already, as the handler in fillTypeBox() sees to;
// calling it alone changes the editor but stores no type. The ID box is rebuilt because a column
// may have become TEXT or stopped being so.
void SourceColumnEditor::typeChangedSlot(int index)
{
    if (m_selectedFields.isEmpty())
        return;
    showPropertyEditor(m_form->comboBoxType->itemData(index).toInt(), selectedColumnInfos(), false);
    updateIdColumnBox();
}

void SourceColumnEditor::setIdColumn(const QString& id)
{
    if (id.isEmpty()) {
        m_form->idComboBox->setCurrentIndex(0);
        return;
    }
    // The box holds TEXT columns only, so the id of a column of another type is not found and the
    // current choice stays.
    const int index = m_form->idComboBox->findText(id, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index >= 0)
        m_form->idComboBox->setCurrentIndex(index);
}

// Returns copies, so later edits in the dialog do not alter a list already handed out.
QList<DataSource::ColumnInfo> SourceColumnEditor::columns() const
{
    QList<DataSource::ColumnInfo> result;
    for (const ColumnInfoPtr& column : m_columnsByField)
        result.append(*column);
    return result;
}

QString SourceColumnEditor::idColumn() const
{
    const QString current = m_form->idComboBox->currentText();
    return current == noIdColumn ? QString() : current;
}

// NUMBER columns whose preview holds text are accepted, but the user is told about them.
void SourceColumnEditor::acceptChecked()
{
    // What an editor shows but could not save is never dropped silently.
    if (m_propertyEditor && !m_propertyEditor->pendingProblem().isEmpty()) {
        if (m_warn)
            m_warn(this, tr("Column Properties"), m_propertyEditor->pendingProblem());
        // The dialog stays open even when no warning handler is set.
        return;
    }
    QStringList findings;
    const QTableWidget* table = m_form->tableWidget;
    for (int column = 0; column < table->columnCount(); ++column) {
        const QTableWidgetItem* header = table->horizontalHeaderItem(column);
        const ColumnInfoPtr record = header ? m_columnsByField.value(header->text()) : nullptr;
        if (!record || record->type != CorvaneQuery::NUMBER)
            continue;
        // Reads from the first row, unlike the samples given to the property editor, so that every
        // shown value is checked.
        const QStringList texts = columnTexts(column);
        // The first offending value is enough as an example for the message. Empty cells are no
        // finding.
        const auto text = std::find_if(texts.begin(), texts.end(), [](const QString& each) {
            return !each.isEmpty() && !isNumber(each);
        });
        // Both texts go into one arg() call, so a field name that itself contains "%2" is not
        // taken for a placeholder.
        if (text != texts.end())
            findings.append(tr("'%1' (for example '%2')").arg(record->field, *text));
    }
    if (!findings.isEmpty() && m_warn)
        m_warn(this, tr("Non-numeric Values"),
               tr("These NUMBER columns hold preview values that are not numbers: %1. Such values "
                  "are not found by number searches.")
                   .arg(findings.join(QStringLiteral(", "))));
    accept();
}
