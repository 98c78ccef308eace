#include "querybuilder/CategoryQueryWidget.h"

#include <QComboBox>
#include <QDebug>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QSpacerItem>
#include <QVBoxLayout>

namespace QueryDisplay {

CategoryQueryWidget::CategoryQueryWidget(CorvaneQuery::QueryItem* criterion, QWidget* parent)
    : QueryEditor(criterion, parent)
{
    setUpForm(QStringLiteral("CategoryQueryWidget"), 549, 93);
    m_horizontalLayout_2 = new QHBoxLayout(this);
    m_horizontalLayout_2->setObjectName(QStringLiteral("horizontalLayout_2"));
    m_verticalLayout_2 = new QVBoxLayout();
    m_verticalLayout_2->setObjectName(QStringLiteral("verticalLayout_2"));
    m_horizontalLayout = new QHBoxLayout();
    m_horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    m_propertyEdit = new QLineEdit(this);
    m_propertyEdit->setObjectName(QStringLiteral("propertyEdit"));
    m_propertyEdit->setReadOnly(true);
    m_horizontalLayout->addWidget(m_propertyEdit);
    m_operatorComboBox = createOperatorBox();
    m_horizontalLayout->addWidget(m_operatorComboBox);
    m_verticalLayout_2->addLayout(m_horizontalLayout);
    m_verticalLayout_2->addItem(
        new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    m_horizontalLayout_2->addLayout(m_verticalLayout_2);
    m_verticalLayout = new QVBoxLayout();
    m_verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    m_listWidget = new QListWidget(this);
    m_listWidget->setObjectName(QStringLiteral("listWidget"));
    m_listWidget->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_verticalLayout->addWidget(m_listWidget);
    m_horizontalLayout_2->addLayout(m_verticalLayout);
}

void CategoryQueryWidget::saveQuery()
{
    qDebug() << "Saving category";
}

} // namespace QueryDisplay
