#pragma once

// The dialog that gives the columns of a previewed data source their types and display
// properties and picks the ID column, with the property editor for each field type. Qt Widgets
// over the column records of querydocs; it edits copies that the creation dialog takes back.

#include "querydocs/DataSource.h"
#include "querydocs/widgets/Messages.h"
#include "querydocs/widgets/PropertyEditor.h"

#include <QDialog>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QStringList>
#include <QVariantList>

#include <memory>

/// The property editor for columns of a field type; null for a type without one.
QueryDataSource::PropertyEditor*
createPropertyEditor(int fieldType, const QueryDataSource::ColumnInfoPtrs& columns);

struct SourceColumnEditorForm;

/// Dialog in which the columns of a previewed data source get their types and display properties
/// and one text column is chosen as the ID column. It edits copies of the columns.
class SourceColumnEditor : public QDialog
{
    Q_OBJECT

public:
    /// `cells` holds the preview row after row, as many cells per row as there are headers.
    SourceColumnEditor(const QStringList& headers, const QVariantList& cells,
                       const QList<QueryDataSource::DataSource::ColumnInfo>& columns,
                       QWidget* parent = nullptr);
    ~SourceColumnEditor() override;

    /// Selects the ID column; an empty id selects "<None>", an unknown one changes nothing.
    void setIdColumn(const QString& id);
    /// Every column record, sorted by field.
    QList<QueryDataSource::DataSource::ColumnInfo> columns() const;
    /// The chosen ID column; empty for "<None>".
    QString idColumn() const;

    /// The property editor shown for the selection, if any.
    QueryDataSource::PropertyEditor* propertyEditor() const { return m_propertyEditor; }
    /// Where the warning about non-numeric values in NUMBER columns goes.
    void setWarningHandler(const QueryDataSource::WarningHandler& handler) { m_warn = handler; }

public slots:
    void tableSelectionChanged();
    void typeChangedSlot(int index);

private:
    void loadColumns(const QList<QueryDataSource::DataSource::ColumnInfo>& columns);
    void buildTable(const QStringList& headers, const QVariantList& cells);
    void guessColumnType(int tableColumn);
    void updateIdColumnBox();
    void fillTypeBox();
    void connectEdits();
    QueryDataSource::ColumnInfoPtrs selectedColumnInfos() const;
    void showSelection(const QueryDataSource::ColumnInfoPtrs& records);
    void showPropertyEditor(int type, const QueryDataSource::ColumnInfoPtrs& records,
                            bool typesDiffer);
    QStringList columnTexts(int tableColumn, int firstRow = 0) const;
    template <typename Change> void changeSelected(Change change);
    void acceptChecked();

    std::unique_ptr<SourceColumnEditorForm> m_form;
    QMap<QString, QueryDataSource::ColumnInfoPtr> m_columnsByField;
    QStringList m_selectedFields{QString()};
    QPointer<QueryDataSource::PropertyEditor> m_propertyEditor;
    QueryDataSource::WarningHandler m_warn = QueryDataSource::showWarning;
};
