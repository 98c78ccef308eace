/*
 * Shows one tab per data source, with the tab text serving as the source's name and the tab
 * position as its index. Tab changes pass straight on as currentChanged, and names given to
 * selectItemSlot go to the page of the current tab.
 */
#include "querybuilder/PropertyTabWidget.h"

#include "querybuilder/PropertySearchWidget.h"

#include <QDebug>
#include <QTabWidget>
#include <QVBoxLayout>

namespace CorvaneQuery {

PropertyTabWidget::PropertyTabWidget(QWidget* parent) : PropertyManager(parent)
{
    setObjectName(QStringLiteral("CorvaneQuery__PropertyTabWidget"));
    m_layout = new QVBoxLayout(this);
    m_layout->setObjectName(QStringLiteral("verticalLayout"));
    m_tabWidget = new QTabWidget(this);
    m_tabWidget->setObjectName(QStringLiteral("tabWidget"));
    m_layout->addWidget(m_tabWidget);
    // Unlike a combo box's activated, this signal also covers changes made by code, so
    // setCurrentSource emits nothing itself.
    connect(m_tabWidget, &QTabWidget::currentChanged, this, &PropertyManager::currentChanged);
    finishConstruction();
}

QString PropertyTabWidget::currentSourceName() const
{
    const int current = m_tabWidget->currentIndex();
    return current < 0 ? QString() : m_tabWidget->tabText(current);
}

// Takes the first tab with exactly this text. If that tab is already current the result is true,
// but no currentChanged follows.
bool PropertyTabWidget::setCurrentSource(const QString& name)
{
    for (int tab = 0; tab < m_tabWidget->count(); ++tab) {
        if (m_tabWidget->tabText(tab) == name) {
            m_tabWidget->setCurrentIndex(tab);
            return true;
        }
    }
    return false;
}

int PropertyTabWidget::currentSourceIndex() const
{
    return m_tabWidget->currentIndex();
}

void PropertyTabWidget::addSource(const QString& name, PropertySearchModel* model)
{
    // The first tab added becomes current by itself, which already sends currentChanged with 0.
    m_tabWidget->addTab(createSearchWidget(model), name);
}

void PropertyTabWidget::selectItemSlot(QString name)
{
    qDebug() << "Item dropped";
    if (PropertySearchWidget* widget = currentSearchWidget())
        widget->selectProperty(name);
}

PropertySearchWidget* PropertyTabWidget::currentSearchWidget() const
{
    return qobject_cast<PropertySearchWidget*>(m_tabWidget->currentWidget());
}

} // namespace CorvaneQuery
