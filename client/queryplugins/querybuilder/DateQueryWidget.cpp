#include "querybuilder/DateQueryWidget.h"

#include <QComboBox>
#include <QDate>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpacerItem>
#include <QVBoxLayout>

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
    setUpForm(QStringLiteral("DateQueryWidget"), 400, 52);
    m_verticalLayout = new QVBoxLayout(this);
    m_verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    m_horizontalLayout = new QHBoxLayout();
    m_horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    m_propertyEdit = createPropertyEdit();
    m_horizontalLayout->addWidget(m_propertyEdit);
    m_operatorComboBox = createOperatorBox();
    m_horizontalLayout->addWidget(m_operatorComboBox);
    m_dateEdit = createDateEdit("dateEdit");
    m_horizontalLayout->addWidget(m_dateEdit);
    m_andLabel = new QLabel(tr("and"), this);
    m_andLabel->setObjectName(QStringLiteral("andLabel"));
    m_horizontalLayout->addWidget(m_andLabel);
    m_secondDateEdit = createDateEdit("secondDateEdit");
    m_horizontalLayout->addWidget(m_secondDateEdit);
    m_horizontalLayout->addItem(
        new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_verticalLayout->addLayout(m_horizontalLayout);

    fillOperatorBox(m_operatorComboBox, dateOperatorChoices());
    compChanged(m_operatorComboBox->currentIndex());
    const QVariantList values = criterion->values();
    if (!values.isEmpty()) {
        showStoredDate(m_dateEdit, values.at(0));
        showStoredDate(m_secondDateEdit, values.at(0));
    }
    if (values.size() >= 2)
        showStoredDate(m_secondDateEdit, values.at(1));
    connect(m_operatorComboBox, &QComboBox::currentIndexChanged, this,
            &DateQueryWidget::compChanged);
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
    const bool range = operatorOfEntry(m_operatorComboBox, index) == BETWEEN;
    m_andLabel->setVisible(range);
    m_secondDateEdit->setVisible(range);
}

void DateQueryWidget::saveQuery()
{
    criterion()->setQueryOperator(currentOperator(m_operatorComboBox));
    QVariantList values{m_dateEdit->date().toString(dateFormat)};
    if (!m_secondDateEdit->isHidden())
        values.append(m_secondDateEdit->date().toString(dateFormat));
    criterion()->setValues(values);
}

} // namespace QueryDisplay
