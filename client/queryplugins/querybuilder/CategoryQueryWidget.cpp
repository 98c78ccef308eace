/*
 * Lays out the form of a category criterion through QueryEditor's shared row set-up, adding an
 * empty list whose entries cannot be edited in place, and logs a line when asked to save.
 */
#include "querybuilder/CategoryQueryWidget.h"

#include <QBoxLayout>
#include <QDebug>
#include <QListWidget>

namespace QueryDisplay {

CategoryQueryWidget::CategoryQueryWidget(CorvaneQuery::QueryItem* criterion, QWidget* parent)
    : QueryEditor(criterion, parent)
{
    // The form only: no operators and no name are shown yet.
    setUpOperatorRow(
        QStringLiteral("CategoryQueryWidget"), {549, 93}, InputPlace::BesideTheRow, {},
        [this](QBoxLayout* inputs) {
            // The editor is the list's parent, so Qt deletes both together.
            m_listWidget = new QListWidget(this);
            m_listWidget->setObjectName(QStringLiteral("listWidget"));
            m_listWidget->setEditTriggers(QAbstractItemView::NoEditTriggers);
            inputs->addWidget(m_listWidget);
        },
        false);
}

void CategoryQueryWidget::saveQuery()
{
    qDebug() << "Saving category";
}

} // namespace QueryDisplay
