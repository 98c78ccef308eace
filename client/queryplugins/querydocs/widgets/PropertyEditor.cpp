/*
 * Supplies the defaults a simple editor can keep: it ignores the field names and preview texts it
 * is offered and reports no problem.
 */
#include "querydocs/widgets/PropertyEditor.h"

#include "querydocs/CommonColumnInfo.h"

#include <QCheckBox>

namespace QueryDataSource {

PropertyEditor::PropertyEditor(const ColumnInfoPtrs& columns, QWidget* parent)
    : QWidget(parent), m_columns(columns)
{
}

PropertyEditor::~PropertyEditor() = default;

void PropertyEditor::setAvailableColumns(const QStringList&) {}

void PropertyEditor::setPreviewTextData(const QStringList&) {}

QString PropertyEditor::pendingProblem() const
{
    return {};
}

DataSource::ColumnInfo PropertyEditor::commonValues(bool* typesDiffer) const
{
    return commonColumnInfo(m_columns, typesDiffer);
}

void showTribool(QCheckBox* box, boost::logic::tribool value)
{
    // Must be tested first: an indeterminate tribool converts to false, so the other branch would
    // show it as unchecked.
    if (boost::logic::indeterminate(value))
        box->setCheckState(Qt::PartiallyChecked);
    else
        box->setCheckState(value ? Qt::Checked : Qt::Unchecked);
}

} // namespace QueryDataSource
