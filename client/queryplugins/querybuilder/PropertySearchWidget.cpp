/*
 * Puts a search box above a property tree and connects both to a PropertySearchModel. Typing
 * filters the model, and selection calls are passed on to it; without a model they do nothing or
 * return empty lists. Filtering and checking reset the model, which closes the tree's rows, so
 * these methods afterwards either expand everything or, with expanding off, may reopen rows by the
 * names noted before the reset.
 */
#include "querybuilder/PropertySearchWidget.h"

#include "querybuilder/PropertySearchModel.h"

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTreeView>
#include <QVBoxLayout>

namespace CorvaneQuery {

// Holds plain pointers to the child widgets and layouts. Qt's parent links own them, so destroying
// this struct deletes none of them.
struct PropertySearchForm
{
    QVBoxLayout* verticalLayout = nullptr;
    QHBoxLayout* horizontalLayout = nullptr;
    QLabel* label_2 = nullptr;
    QLineEdit* searchEdit = nullptr;
    QTreeView* propertyTree = nullptr;

    void setupUi(QWidget* form)
    {
        if (form->objectName().isEmpty())
            form->setObjectName(QStringLiteral("CorvaneQuery__PropertySearchWidget"));
        form->resize(331, 251);
        form->setAutoFillBackground(true);
        verticalLayout = new QVBoxLayout(form);
        verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
        verticalLayout->setContentsMargins(0, 0, 0, 0);
        // Created without a parent; addLayout below hands it over to verticalLayout.
        horizontalLayout = new QHBoxLayout();
        horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
        label_2 = new QLabel(form);
        label_2->setObjectName(QStringLiteral("label_2"));
        horizontalLayout->addWidget(label_2);
        searchEdit = new QLineEdit(form);
        searchEdit->setObjectName(QStringLiteral("searchEdit"));
        horizontalLayout->addWidget(searchEdit);
        verticalLayout->addLayout(horizontalLayout);
        propertyTree = new QTreeView(form);
        propertyTree->setObjectName(QStringLiteral("propertyTree"));
        propertyTree->setFrameShape(QFrame::NoFrame);
        propertyTree->setEditTriggers(QAbstractItemView::NoEditTriggers);
        propertyTree->setDragEnabled(true);
        propertyTree->setDragDropMode(QAbstractItemView::DragOnly);
        propertyTree->setSelectionMode(QAbstractItemView::MultiSelection);
        propertyTree->setHeaderHidden(true);
        propertyTree->header()->setDefaultSectionSize(0);
        verticalLayout->addWidget(propertyTree);
        // Comes last because it writes to the label and search box created above.
        retranslateUi(form);
    }

    void retranslateUi(QWidget* form)
    {
        const char* context = "CorvaneQuery::PropertySearchWidget";
        form->setWindowTitle(QCoreApplication::translate(context, "Form"));
        label_2->setText(QCoreApplication::translate(context, "Search:"));
        searchEdit->setPlaceholderText(
            QCoreApplication::translate(context, "Type here to search property list"));
    }
};

PropertySearchWidget::PropertySearchWidget(PropertySearchModel* model, QWidget* parent)
    : QWidget(parent), m_form(std::make_unique<PropertySearchForm>()), m_model(model)
{
    m_form->setupUi(this);
    // Replaces the MultiSelection set by setupUi. The model's mimeData packs a single index, so
    // one selected row matches the one property dragged.
    m_form->propertyTree->setSelectionMode(QAbstractItemView::SingleSelection);
    connect(m_form->searchEdit, &QLineEdit::textChanged, this, &PropertySearchWidget::findChanged);
    m_form->propertyTree->setModel(m_model);
    m_form->propertyTree->setDragEnabled(true);
    // Lets eventFilter see key presses before the search box handles them.
    m_form->searchEdit->installEventFilter(this);
}

bool PropertySearchWidget::eventFilter(QObject* watched, QEvent* event)
{
    // Escape in a search box that holds text clears the search; it never reaches the window.
    if (watched == m_form->searchEdit && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier &&
            !m_form->searchEdit->text().isEmpty()) {
            // Clearing emits textChanged, so findChanged runs and lifts the text filter. In an
            // empty box Escape is passed on, which leaves it to the box and the window.
            m_form->searchEdit->clear();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Defined here because unique_ptr needs the complete PropertySearchForm to delete it.
PropertySearchWidget::~PropertySearchWidget() = default;

QLineEdit* PropertySearchWidget::searchEdit() const
{
    return m_form->searchEdit;
}

QTreeView* PropertySearchWidget::propertyTree() const
{
    return m_form->propertyTree;
}

void PropertySearchWidget::findChanged(const QString& findText)
{
    if (!m_model)
        return;
    m_model->setFilter(findText, m_showSelectedOnly);
    // A search opens all groups, so that hits inside them can be seen even with expanding off.
    // Once the text is empty again, the flag alone decides.
    if (m_expandByDefault || !findText.isEmpty())
        m_form->propertyTree->expandAll();
    else
        m_form->propertyTree->collapseAll();
}

void PropertySearchWidget::showSelections(bool showSelectedOnly)
{
    m_showSelectedOnly = showSelectedOnly;
    if (!m_model)
        return;
    // Must be read before setFilter: its reset invalidates the persistent indexes from which the
    // names come.
    const QStringList openNames = expandedItemNames();
    m_model->setFilter(m_form->searchEdit->text(), m_showSelectedOnly);
    restoreExpansion(openNames);
}

void PropertySearchWidget::selectProperty(const QString& name)
{
    if (!m_model)
        return;
    // Noted first for the same reason as in showSelections, as checkProperty resets the model too.
    const QStringList openNames = expandedItemNames();
    m_model->checkProperty(name);
    restoreExpansion(openNames);
}

void PropertySearchWidget::setSelectedProperties(const QStringList& names)
{
    if (!m_model)
        return;
    m_model->setCheckedProperties(names);
    // Needed because setCheckedProperties resets the model and so closes the rows.
    if (m_expandByDefault)
        m_form->propertyTree->expandAll();
}

QStringList PropertySearchWidget::checkedProperties() const
{
    return m_model ? m_model->checkedProperties() : QStringList();
}

QStringList PropertySearchWidget::propertyNames() const
{
    return m_model ? m_model->propertyNames() : QStringList();
}

void PropertySearchWidget::setDragEnabled(bool enabled)
{
    if (m_model)
        m_model->setDragEnabled(enabled);
}

// Finds open rows through the persistent indexes the tree view holds for them, which avoids
// walking the model. Names are returned because they outlive a reset and indexes do not. Callers
// must have checked m_model.
QStringList PropertySearchWidget::expandedItemNames() const
{
    QStringList names;
    for (const QModelIndex& index : m_model->persistentIndexes())
        if (m_form->propertyTree->isExpanded(index))
            names.append(index.data(Qt::DisplayRole).toString());
    return names;
}

void PropertySearchWidget::expandItemsNamed(const QStringList& names)
{
    const QModelIndex start = m_model->index(0, 0);
    for (const QString& name : names) {
        // Without the recursive flag only top-level rows are compared. At most one hit is asked
        // for: the first row whose name starts with the text, case ignored.
        const QModelIndexList found =
            m_model->match(start, Qt::DisplayRole, name, 1, Qt::MatchStartsWith | Qt::MatchWrap);
        if (found.size() == 1)
            m_form->propertyTree->expand(found.first());
    }
}

// To be called after the reset, with names collected before it; they go unused when everything is
// expanded anyway.
void PropertySearchWidget::restoreExpansion(const QStringList& openNames)
{
    if (m_expandByDefault)
        m_form->propertyTree->expandAll();
    else
        expandItemsNamed(openNames);
}

} // namespace CorvaneQuery
