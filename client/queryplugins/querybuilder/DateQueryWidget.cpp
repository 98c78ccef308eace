#include "querybuilder/DateQueryWidget.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QDate>
#include <QDateEdit>
#include <QLabel>

namespace QueryDisplay {

using namespace CorvaneQuery;

const QString DateQueryWidget::dateFormat = QStringLiteral("yyyy-MM-dd");

namespace {

/// A stored text that reads as a date moves the edit there; any other leaves it as it was.
void showStoredDate(QDateEdit* edit, const QVariant& value)
{
    const QDate date = QDate::fromString(value.toString(), DateQueryWidget::dateFormat);
    if (date.isValid())
        edit->setDate(date);
}

} // namespace

DateQueryWidget::DateQueryWidget(QueryItem* criterion, QWidget* parent)
    : QueryEditor(criterion, parent)
{
    setUpOperatorRow(QStringLiteral("DateQueryWidget"), {400, 52}, InputPlace::OnTheRow,
                     dateOperatorChoices(), [this](QBoxLayout* row) {
                         m_dateEdit = createDateEdit("dateEdit");
                         row->addWidget(m_dateEdit);
                         m_andLabel = new QLabel(tr("and"), this);
                         m_andLabel->setObjectName(QStringLiteral("andLabel"));
                         row->addWidget(m_andLabel);
                         m_secondDateEdit = createDateEdit("secondDateEdit");
                         row->addWidget(m_secondDateEdit);
                     });

    compChanged(operatorBox()->currentIndex());
    const QVariantList values = criterion->values();
    if (!values.isEmpty()) {
        showStoredDate(m_dateEdit, values.at(0));
        showStoredDate(m_secondDateEdit, values.at(0));
    }
    if (values.size() >= 2)
        showStoredDate(m_secondDateEdit, values.at(1));
    connect(operatorBox(), &QComboBox::currentIndexChanged, this, &DateQueryWidget::compChanged);
}

QDateEdit* DateQueryWidget::createDateEdit(const char* name)
{
    auto* edit = new QDateEdit(QDate::currentDate(), this);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setCalendarPopup(true);
    edit->setDisplayFormat(dateFormat);
    return edit;
}

void DateQueryWidget::compChanged(int index)
{
    const bool range = operatorOfEntry(operatorBox(), index) == BETWEEN;
    m_andLabel->setVisible(range);
    m_secondDateEdit->setVisible(range);
}

void DateQueryWidget::saveQuery()
{
    criterion()->setQueryOperator(currentOperator());
    QVariantList values{m_dateEdit->date().toString(dateFormat)};
    if (!m_secondDateEdit->isHidden())
        values.append(m_secondDateEdit->date().toString(dateFormat));
    criterion()->setValues(values);
}

void DateQueryWidget::commitField(QWidget* field)
{
    if (field == m_dateEdit || field == m_secondDateEdit)
        requestCommit();
}

} // namespace QueryDisplay
