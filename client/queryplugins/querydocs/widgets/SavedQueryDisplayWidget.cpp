/*
 * Builds a three-level tree of folders, queries and notes, and turns clicks into signals that
 * carry a query path. The path is stored as user data on query rows alone, so reading it from a
 * folder, notes or placeholder row yields an empty string; both the click signal and
 * selectedQueryPath rely on this. Folders are appended one call at a time, so a caller that
 * reloads the list calls clear first.
 */
#include "querydocs/widgets/SavedQueryDisplayWidget.h"

#include <QCoreApplication>
#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpacerItem>
#include <QTreeWidget>
#include <QTreeWidgetItem>
#include <QVBoxLayout>

namespace {

// Equals the qualified class name, which is the context tr uses inside the class, so the form's
// texts and the class's own share one set of translations.
const char* const translationContext = "CorvaneQuery::SavedQueryDisplayWidget";

QString translate(const char* text)
{
    return QCoreApplication::translate(translationContext, text);
}

void setItalic(QTreeWidgetItem* item)
{
    QFont font = item->font(0);
    font.setItalic(true);
    item->setFont(0, font);
}

} // namespace

// The pointers do not own anything: the widgets and layouts belong to the form through Qt's
// parent-child tree.
struct SavedQueryDisplayForm
{
    QVBoxLayout* verticalLayout = nullptr;
    QLabel* label = nullptr;
    QTreeWidget* queryTree = nullptr;
    QHBoxLayout* horizontalLayout = nullptr;
    QSpacerItem* horizontalSpacer = nullptr;
    QPushButton* manageButton = nullptr;

    void setupUi(QWidget* form)
    {
        // A name that was set before setupUi runs is kept.
        if (form->objectName().isEmpty())
            form->setObjectName(QStringLiteral("CorvaneQuery__SavedQueryDisplayWidget"));
        form->resize(400, 300);
        verticalLayout = new QVBoxLayout(form);
        verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
        verticalLayout->setContentsMargins(0, 0, 0, 0);
        label = new QLabel(form);
        label->setObjectName(QStringLiteral("label"));
        verticalLayout->addWidget(label);
        queryTree = new QTreeWidget(form);
        queryTree->setObjectName(QStringLiteral("queryTree"));
        queryTree->setColumnCount(1);
        queryTree->headerItem()->setText(0, QStringLiteral("1"));
        queryTree->setHeaderHidden(true);
        verticalLayout->addWidget(queryTree);
        horizontalLayout = new QHBoxLayout();
        horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
        horizontalSpacer = new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
        horizontalLayout->addItem(horizontalSpacer);
        manageButton = new QPushButton(form);
        manageButton->setObjectName(QStringLiteral("manageButton"));
        horizontalLayout->addWidget(manageButton);
        verticalLayout->addLayout(horizontalLayout);
        retranslateUi(form);
    }

    void retranslateUi(QWidget* form)
    {
        form->setWindowTitle(translate("Form"));
        label->setText(translate("Saved queries:"));
        manageButton->setToolTip(translate("Change the default query file locations"));
        manageButton->setText(translate("Manage Query Files..."));
    }
};

namespace CorvaneQuery {

SavedQueryDisplayWidget::SavedQueryDisplayWidget(QWidget* parent)
    : QWidget(parent), m_form(std::make_unique<SavedQueryDisplayForm>())
{
    m_form->setupUi(this);
    // itemClicked answers the mouse only. Moving the selection with the keyboard emits no signal
    // here, though selectedQueryPath sees the new row.
    connect(m_form->queryTree, &QTreeWidget::itemClicked, this,
            &SavedQueryDisplayWidget::querySelected);
    connect(m_form->manageButton, &QPushButton::clicked, this,
            &SavedQueryDisplayWidget::manageFilesSlot);
}

SavedQueryDisplayWidget::~SavedQueryDisplayWidget() = default;

void SavedQueryDisplayWidget::addQueryDirectory(const QString& folderName,
                                                const QList<SavedQueryInfo>& entries)
{
    auto* folderItem = new QTreeWidgetItem(m_form->queryTree, {folderName});
    for (const SavedQueryInfo& entry : entries) {
        auto* queryItem = new QTreeWidgetItem(folderItem, {entry.name});
        // Rows that get no such data are recognised by its absence, so a path must not be set on
        // folder or notes rows.
        queryItem->setData(0, Qt::UserRole, entry.path);
        if (entry.notes.isEmpty()) {
            auto* notesItem = new QTreeWidgetItem(queryItem, {tr("No notes for query")});
            setItalic(notesItem);
        } else {
            new QTreeWidgetItem(queryItem, {entry.notes});
        }
    }
    // The placeholder gives an empty folder a visible child, set in italics to tell it from a
    // query.
    if (entries.isEmpty()) {
        auto* emptyItem = new QTreeWidgetItem(folderItem, {tr("No queries found")});
        setItalic(emptyItem);
    }
    // Only the folder is opened, and only once it is in the tree; query rows stay closed, so their
    // notes appear when the user expands them.
    folderItem->setExpanded(true);
    QFont font = folderItem->font(0);
    font.setBold(true);
    folderItem->setFont(0, font);
}

void SavedQueryDisplayWidget::clear()
{
    m_form->queryTree->clear();
}

QString SavedQueryDisplayWidget::selectedQueryPath() const
{
    const QList<QTreeWidgetItem*> selected = m_form->queryTree->selectedItems();
    if (selected.isEmpty())
        return {};
    // A row without a path returns an invalid QVariant, which converts to an empty string.
    return selected.first()->data(0, Qt::UserRole).toString();
}

void SavedQueryDisplayWidget::querySelected(QTreeWidgetItem* queryItem, int)
{
    if (queryItem)
        emit querySelectedSignal(queryItem->data(0, Qt::UserRole).toString());
}

void SavedQueryDisplayWidget::manageFilesSlot()
{
    emit manageFilesSignal();
}

} // namespace CorvaneQuery
