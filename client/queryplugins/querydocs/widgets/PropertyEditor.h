#pragma once

// The base of the column property editors: it holds the edited columns, shared with the column
// editor, and writes each change of a control into all of them at once; and the tri-state check
// box display the editors share. Qt Widgets over the column records of querydocs.

#include "querydocs/DataSource.h"

#include <QStringList>
#include <QWidget>

#include <memory>
#include <vector>

class QCheckBox;

namespace QueryDataSource {

using ColumnInfoPtr = std::shared_ptr<DataSource::ColumnInfo>;
using ColumnInfoPtrs = std::vector<ColumnInfoPtr>;

/// Base of the editors of a column's display properties. An editor reads its columns once, at
/// construction, and writes every change of a control at once into all of them.
class PropertyEditor : public QWidget
{
    Q_OBJECT

public:
    explicit PropertyEditor(const ColumnInfoPtrs& columns, QWidget* parent = nullptr);
    ~PropertyEditor() override;

    /// The field names of all columns of the source.
    virtual void setAvailableColumns(const QStringList& fields);
    /// The distinct preview texts of the edited columns.
    virtual void setPreviewTextData(const QStringList& textValues);
    /// Why what the editor shows is not saved in the columns; empty when it is.
    virtual QString pendingProblem() const;

    const ColumnInfoPtrs& editedColumns() const { return m_columns; }

protected:
    /// The values that all edited columns share.
    DataSource::ColumnInfo commonValues(bool* typesDiffer = nullptr) const;

    /// Runs `change` on every edited column.
    template <typename Change> void forEachColumn(Change change) const
    {
        for (const ColumnInfoPtr& column : m_columns)
            if (column)
                change(*column);
    }

private:
    ColumnInfoPtrs m_columns;
};

/// Shows a tri-state value: indeterminate as partially checked.
void showTribool(QCheckBox* box, boost::logic::tribool value);

} // namespace QueryDataSource
