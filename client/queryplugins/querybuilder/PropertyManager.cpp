/*
 * Passes name and selection requests on to the search widget that the derived form reports as
 * current, and answers with empty lists when there is none. The show-selected-only switch instead
 * goes out as a signal, to which createSearchWidget connects each widget it makes.
 */
#include "querybuilder/PropertyManager.h"

#include "querybuilder/PropertySearchWidget.h"

namespace CorvaneQuery {

PropertyManager::PropertyManager(QWidget* parent) : QWidget(parent) {}

void PropertyManager::finishConstruction()
{
    m_showSelectedOnly = false;
    emit changeShowSelections(false);
    m_expandByDefault = true;
}

PropertySearchWidget* PropertyManager::createSearchWidget(PropertySearchModel* model)
{
    auto* widget = new PropertySearchWidget(model, this);
    widget->setDragEnabled(true);
    // Must precede selectProperty, which reads the widget's copy of this flag when it restores the
    // expansion.
    widget->setExpandByDefault(m_expandByDefault);
    // An empty name checks only properties without a name; the call also resets the model and,
    // with expanding on, opens the whole tree.
    widget->selectProperty(QString());
    connect(this, &PropertyManager::changeShowSelections, widget,
            &PropertySearchWidget::showSelections);
    return widget;
}

QStringList PropertyManager::propertyNames() const
{
    const PropertySearchWidget* widget = currentSearchWidget();
    return widget ? widget->propertyNames() : QStringList();
}

void PropertyManager::setSelectedProperties(const QStringList& names)
{
    if (PropertySearchWidget* widget = currentSearchWidget())
        widget->setSelectedProperties(names);
}

QStringList PropertyManager::selectedProperties() const
{
    const PropertySearchWidget* widget = currentSearchWidget();
    return widget ? widget->checkedProperties() : QStringList();
}

void PropertyManager::setShowSelections(bool showSelectedOnly)
{
    m_showSelectedOnly = showSelectedOnly;
    emit changeShowSelections(showSelectedOnly);
}

} // namespace CorvaneQuery
