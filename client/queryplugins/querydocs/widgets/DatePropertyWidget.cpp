/*
 * Connects the date pattern picker to the columns being edited, starting it from their common
 * format and passing later choices to them through forEachColumn.
 */
#include "querydocs/widgets/DatePropertyWidget.h"

#include "querydocs/widgets/DateFormatWidget.h"

#include <QGroupBox>
#include <QVBoxLayout>

namespace QueryDataSource {

struct DatePropertyForm
{
    QGroupBox* groupBoxFormat = nullptr;
    DateFormatWidget* dateFormatWidget = nullptr;

    void setupUi(QWidget* form)
    {
        form->setWindowTitle(DatePropertyWidget::tr("Form"));
        form->resize(184, 73);
        auto* layout = new QVBoxLayout(form);
        groupBoxFormat = new QGroupBox(DatePropertyWidget::tr("Display format"), form);
        groupBoxFormat->setObjectName(QStringLiteral("groupBoxFormat"));
        auto* inner = new QVBoxLayout(groupBoxFormat);
        // Built without a day function, so its samples use the local day.
        dateFormatWidget = new DateFormatWidget(groupBoxFormat);
        dateFormatWidget->setObjectName(QStringLiteral("dateFormatWidget"));
        inner->addWidget(dateFormatWidget);
        layout->addWidget(groupBoxFormat);
    }
};

DatePropertyWidget::DatePropertyWidget(const ColumnInfoPtrs& columns, QWidget* parent)
    : PropertyEditor(columns, parent), m_form(std::make_unique<DatePropertyForm>())
{
    m_form->setupUi(this);
    const QString format = commonValues().details.dateInputFormat;
    // With no common format the picker stays on the first entry it selected itself, and the
    // columns are not changed.
    if (!format.isEmpty())
        m_form->dateFormatWidget->setDateFormat(format);
    // Connected only after the initial format is set. setDateFormat can emit dateFormatChanged, so
    // an earlier connection would write to the columns just by opening the editor.
    connect(m_form->dateFormatWidget, &DateFormatWidget::dateFormatChanged, this,
            [this](const QString& changed) {
                // The pattern is captured by reference, so the callback must run before this slot
                // returns.
                forEachColumn([&changed](DataSource::ColumnInfo& column) {
                    column.details.dateInputFormat = changed;
                });
            });
}

DatePropertyWidget::~DatePropertyWidget() = default;

// The picker belongs to the group box; callers must not delete it or keep it beyond this widget's
// life.
DateFormatWidget* DatePropertyWidget::dateFormatWidget() const
{
    return m_form->dateFormatWidget;
}

} // namespace QueryDataSource
