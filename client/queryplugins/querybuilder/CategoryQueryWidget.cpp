#include "querybuilder/CategoryQueryWidget.h"

#include <QComboBox>
#include <QDebug>
#include <QListWidget>
#include <QVBoxLayout>

namespace QueryDisplay {

CategoryQueryWidget::CategoryQueryWidget(CorvaneQuery::QueryItem* criterion, QWidget* parent)
    : QueryEditor(criterion, parent)
{
    setUpForm(QStringLiteral("CategoryQueryWidget"), 549, 93);
    QVBoxLayout* inputs = setUpTwoColumns(m_operatorComboBox, false);
    m_listWidget = new QListWidget(this);
    m_listWidget->setObjectName(QStringLiteral("listWidget"));
    m_listWidget->setEditTriggers(QAbstractItemView::NoEditTriggers);
    inputs->addWidget(m_listWidget);
}

void CategoryQueryWidget::saveQuery()
{
    qDebug() << "Saving category";
}

} // namespace QueryDisplay
