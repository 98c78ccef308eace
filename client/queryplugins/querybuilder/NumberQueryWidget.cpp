#include "querybuilder/NumberQueryWidget.h"

#include <QComboBox>
#include <QDoubleValidator>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

namespace QueryDisplay {

using namespace CorvaneQuery;

NumberQueryWidget::NumberQueryWidget(QueryItem* criterion, QWidget* parent)
    : QueryEditor(criterion, parent)
{
    setUpForm(QStringLiteral("NumberQueryWidget"), 400, 47);
    m_operatorComboBox = setUpSingleRow([this](QHBoxLayout* row) {
        m_valueEdit = new QLineEdit(this);
        m_valueEdit->setObjectName(QStringLiteral("valueEdit"));
        m_valueEdit->setValidator(new QDoubleValidator(this));
        row->addWidget(m_valueEdit);
        m_andLabel = new QLabel(tr("and"), this);
        m_andLabel->setObjectName(QStringLiteral("andLabel"));
        row->addWidget(m_andLabel);
        m_rangeEdit = new QLineEdit(this);
        m_rangeEdit->setObjectName(QStringLiteral("rangeEdit"));
        m_rangeEdit->setValidator(new QDoubleValidator(this));
        row->addWidget(m_rangeEdit);
    });

    fillOperatorBox(m_operatorComboBox, numberOperatorChoices());
    showFieldsFor(currentOperator(m_operatorComboBox));
    const QVariantList values = criterion->values();
    m_valueEdit->setText(values.isEmpty() ? QStringLiteral("0.0") : values.at(0).toString());
    if (values.size() >= 2)
        m_rangeEdit->setText(values.at(1).toString());
    connect(m_operatorComboBox, &QComboBox::currentIndexChanged, this,
            &NumberQueryWidget::compChanged);
}

void NumberQueryWidget::showFieldsFor(QueryOperator queryOperator)
{
    const bool range = queryOperator == BETWEEN;
    m_andLabel->setVisible(range);
    m_rangeEdit->setVisible(range);
    m_valueEdit->setVisible(queryOperator != EXISTS && queryOperator != NOT_EXISTS);
}

void NumberQueryWidget::compChanged(int index)
{
    showFieldsFor(operatorOfEntry(m_operatorComboBox, index));
}

void NumberQueryWidget::saveQuery()
{
    criterion()->setQueryOperator(currentOperator(m_operatorComboBox));
    QVariantList values{m_valueEdit->text()};
    if (!m_rangeEdit->isHidden())
        values.append(m_rangeEdit->text());
    criterion()->setValues(values);
}

} // namespace QueryDisplay
