/*
 * Shows a tree of SMARTS patterns with check boxes, narrows it by typed text and draws the pattern
 * of the selected row. The widget's constructor reads the folder, hands the hierarchy to the tree
 * model, puts the filter proxy over that and the view over the proxy. A tick in the view enters
 * through the proxy's setData, which writes it to the tree model, spreads it to the visible rows
 * below and then recomputes the groups. Check states live in the tree model, so hidden rows keep
 * theirs. Proxy indexes have to be mapped before the tree model can use them, and the other way
 * round.
 */
#include "querybuilder/SmartsHierarchySelectionWidget.h"

#include "querybuilder/SmartsHierarchyFile.h"
#include "querybuilder/SmartsHierarchyTreeAdapter.h"

#include "canvas/ChemicalDiagramWidget.h"
#include "canvas/GraphicsAtom.h"
#include "canvas/GraphicsBond.h"
#include "canvas/GraphicsMolecule.h"
#include "query/SubstructureSearchQuery.h"
#include "sketcher/SketcherClipboard.h"

#include <boost/make_shared.hpp>

#include <QFont>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTreeView>

#include <optional>
#include <utility>
#include <vector>

namespace {

using Item = SmartsHierarchyTreeItem;

// Works for indexes of the proxy and of the tree model alike. An invalid index gives an empty
// variant, which converts to 0, that is Group.
Item::Type typeOf(const QModelIndex& index)
{
    return index.data(Qt::UserRole).value<Item::Type>();
}

Qt::CheckState checkStateOf(const QModelIndex& index)
{
    return Qt::CheckState(index.data(Qt::CheckStateRole).toInt());
}

} // namespace

SmartsHierarchyFilterProxyAdapter::SmartsHierarchyFilterProxyAdapter(QObject* parent)
    : QSortFilterProxyModel(parent)
{
    setRecursiveFilteringEnabled(true);
}

SmartsHierarchyTreeAdapter* SmartsHierarchyFilterProxyAdapter::treeModel() const
{
    return qobject_cast<SmartsHierarchyTreeAdapter*>(sourceModel());
}

void SmartsHierarchyFilterProxyAdapter::setSourceModel(QAbstractItemModel* model)
{
    QSortFilterProxyModel::setSourceModel(model);
    if (model)
        connect(model, &QAbstractItemModel::rowsInserted, this,
                &SmartsHierarchyFilterProxyAdapter::updateAllParentCheckStates);
}

bool SmartsHierarchyFilterProxyAdapter::filterAcceptsRow(int sourceRow,
                                                         const QModelIndex& sourceParent) const
{
    SmartsHierarchyTreeAdapter* model = treeModel();
    if (!model)
        return false;
    const QModelIndex sourceIndex = model->index(sourceRow, 0, sourceParent);
    if (!sourceIndex.isValid())
        return false;
    const Item* item = model->itemFromIndex(sourceIndex);
    // A text row is judged by its entry's path, so the letters of the pattern itself do not count
    // as a match and the row shows together with its entry.
    if (item->type() == Item::SmartsString && item->parent())
        item = item->parent();
    // The path holds the names above the row too: typing the plain name of a group shows
    // everything below that group.
    return item->path().contains(filterRegularExpression());
}

QVariant SmartsHierarchyFilterProxyAdapter::data(const QModelIndex& index, int role) const
{
    if (role != Qt::FontRole)
        return QSortFilterProxyModel::data(index, role);
    if (filterRegularExpression().pattern().isEmpty() || typeOf(index) == Item::SmartsString ||
        !index.isValid())
        return QVariant();
    // Tests the row's own text, not its path: a row that is in view through its group or its
    // members stays in the normal font.
    if (!index.data(Qt::DisplayRole).toString().contains(filterRegularExpression()))
        return QVariant();
    QFont bold;
    bold.setBold(true);
    return bold;
}

bool SmartsHierarchyFilterProxyAdapter::setData(const QModelIndex& index, const QVariant& value,
                                                int role)
{
    SmartsHierarchyTreeAdapter* model = treeModel();
    const QModelIndex sourceIndex = mapToSource(index);
    if (!model || !index.isValid() || !sourceIndex.isValid())
        return false;
    if (role != Qt::CheckStateRole)
        return model->setData(sourceIndex, value, role);
    // The tree model comes first because propagateCheckToChildren reads the new state back through
    // the index.
    if (!model->setData(sourceIndex, value, role))
        return false;
    const bool childrenUpdated = propagateCheckToChildren(index);
    // The groups are recomputed even after a failed propagation, so they match what was written.
    // Example: a group of three entries, one of them hidden and unchecked, is ticked; the two
    // visible entries become checked, and the group ends as partially checked.
    return updateParentCheckStates(index) && childrenUpdated;
}

bool SmartsHierarchyFilterProxyAdapter::removeRows(int row, int count, const QModelIndex& parent)
{
    SmartsHierarchyTreeAdapter* model = treeModel();
    if (!model)
        return false;
    const QModelIndex sourceParent = mapToSource(parent);
    const QModelIndex first = mapToSource(index(row, 0, parent));
    if (!first.isValid() || !model->removeRows(first.row(), count, sourceParent))
        return false;
    // Removal can bring the remaining members into agreement: take the unchecked entry out of a
    // group with one checked and one unchecked entry, and the group becomes checked.
    updateAllParentCheckStates();
    return true;
}

bool SmartsHierarchyFilterProxyAdapter::updateParentCheckStates(const QModelIndex& index)
{
    SmartsHierarchyTreeAdapter* model = treeModel();
    if (!model)
        return false;
    // The groups below a checked group that the filter trims follow their entries, then the
    // groups above it.
    const QModelIndex sourceIndex = mapToSource(index);
    if (!updateGroupStates(sourceIndex))
        return false;
    for (QModelIndex parent = sourceIndex.parent(); parent.isValid(); parent = parent.parent())
        if (!updateGroupState(parent))
            return false;
    return true;
}

bool SmartsHierarchyFilterProxyAdapter::updateGroupState(const QModelIndex& sourceGroup)
{
    SmartsHierarchyTreeAdapter* model = treeModel();
    const SmartsHierarchyTreeItem* group = model->itemFromIndex(sourceGroup);
    // Rows that are not groups, and groups without members, keep the state they have.
    if (!group || group->type() != Item::Group || group->childCount() == 0)
        return true;
    // Every member counts, also those the filter hides: a group is ticked only when all of
    // them are.
    std::optional<Qt::CheckState> common;
    // Once two members differ the result stays partial: after checked and unchecked, a further
    // checked member differs from partially checked and gives that again.
    for (int row = 0; row < group->childCount(); ++row) {
        const Qt::CheckState state = Qt::CheckState(group->child(row)->checkState());
        if (!common)
            common = state;
        else if (*common != state)
            common = Qt::PartiallyChecked;
    }
    // An equal state is not written, which spares the views a needless dataChanged.
    if (checkStateOf(sourceGroup) == *common)
        return true;
    // Goes to the tree model and not through this class's setData, which would push the state down
    // to the members again.
    return model->setData(sourceGroup, *common, Qt::CheckStateRole);
}

bool SmartsHierarchyFilterProxyAdapter::updateGroupStates(const QModelIndex& sourceTop)
{
    SmartsHierarchyTreeAdapter* model = treeModel();
    // Depth first, each group after its members.
    std::vector<std::pair<QModelIndex, bool>> pending{{sourceTop, false}};
    // A group is popped twice: the first time it goes back marked as done, with its members above
    // it on the stack; the second time it is computed. For a group A with a subgroup B and an
    // entry, the order is B, the entry, which is skipped, then A.
    while (!pending.empty()) {
        auto [current, membersDone] = pending.back();
        pending.pop_back();
        if (current.isValid() && typeOf(current) != Item::Group)
            continue;
        if (membersDone) {
            // The invalid index stands for the invisible root: its members are walked, but it has
            // no row to write a state to.
            if (current.isValid() && !updateGroupState(current))
                return false;
            continue;
        }
        pending.push_back({current, true});
        for (int row = model->rowCount(current) - 1; row >= 0; --row)
            pending.push_back({model->index(row, 0, current), false});
    }
    return true;
}

bool SmartsHierarchyFilterProxyAdapter::propagateCheckToChildren(const QModelIndex& index)
{
    SmartsHierarchyTreeAdapter* model = treeModel();
    if (!model)
        return false;
    const Qt::CheckState state = checkStateOf(index);
    // The walk follows the proxy's rows, so entries hidden by the filter keep their state. The
    // filter looks at names alone, hence writing check states hides no row and the stored indexes
    // stay usable.
    std::vector<QModelIndex> pending{index};
    while (!pending.empty()) {
        const QModelIndex parent = pending.back();
        pending.pop_back();
        std::vector<QModelIndex> children;
        for (int row = 0; row < rowCount(parent); ++row) {
            const QModelIndex child = this->index(row, 0, parent);
            // The rows below an entry show SMARTS text and have no check state; the tree model
            // would refuse the write and the whole propagation would report failure.
            if (typeOf(child) == Item::SmartsString)
                break;
            if (!model->setData(mapToSource(child), state, Qt::CheckStateRole))
                return false;
            children.push_back(child);
        }
        pending.insert(pending.end(), children.rbegin(), children.rend());
    }
    return true;
}

void SmartsHierarchyFilterProxyAdapter::updateAllParentCheckStates()
{
    if (treeModel())
        updateGroupStates(QModelIndex());
}

SmartsHierarchySelectionWidget::SmartsHierarchySelectionWidget(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("SmartsHierarchySelectionWidgetBase"));
    setWindowTitle(tr("Form"));
    resize(524, 242);
    // The children sit at fixed places: a page that holds the widget keeps room for all of them.
    setMinimumSize(524, 242);
    m_lineEdit = new QLineEdit(this);
    m_lineEdit->setObjectName(QStringLiteral("lineEdit"));
    m_lineEdit->setGeometry(10, 10, 251, 20);
    m_lineEdit->setInputMask(QString());
    m_lineEdit->setPlaceholderText(tr("Type to search..."));
    m_lineEdit->setClearButtonEnabled(true);
    m_treeView = new QTreeView(this);
    m_treeView->setObjectName(QStringLiteral("treeView"));
    m_treeView->setGeometry(10, 41, 251, 191);
    m_treeView->setEditTriggers(QAbstractItemView::SelectedClicked);
    m_treeView->setSelectionBehavior(QAbstractItemView::SelectItems);
    m_treeView->setAutoExpandDelay(500);
    m_treeView->setIndentation(14);
    m_diagramWidget = new ChemicalDiagramWidget(this);
    m_diagramWidget->setObjectName(QStringLiteral("diagramWidget_"));
    m_diagramWidget->setGeometry(270, 10, 241, 221);
    m_diagramWidget->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    connect(m_lineEdit, &QLineEdit::textEdited, this,
            &SmartsHierarchySelectionWidget::filterTextEdited);

    loadHierarchyFolder(QString());

    m_treeModel = new SmartsHierarchyTreeAdapter(this);
    // The item is added without a signal, so it has to be in place before the proxy and the view
    // are attached. With no usable file the tree stays empty.
    if (m_hierarchy)
        m_treeModel->addTopLevelItem(std::move(m_hierarchy));
    m_proxy = new SmartsHierarchyFilterProxyAdapter(this);
    m_proxy->setSourceModel(m_treeModel);
    m_treeView->setModel(m_proxy);
    m_treeView->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_treeView->header()->hide();
    // setModel gives the view a new selection model, so the connection has to follow it.
    connect(m_treeView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &SmartsHierarchySelectionWidget::showSelectedSmarts);
}

SmartsHierarchySelectionWidget::~SmartsHierarchySelectionWidget() = default;

void SmartsHierarchySelectionWidget::loadHierarchyFolder(const QString& folder)
{
    // The last usable file in listing order wins: with a.json and b.json both good, b.json stays;
    // if b.json cannot be used, a.json does.
    for (const QString& path : smartsHierarchyFiles(folder))
        loadHierarchyFile(path);
}

bool SmartsHierarchySelectionWidget::loadHierarchyFile(const QString& path)
{
    std::unique_ptr<SmartsHierarchyTreeItem> hierarchy = readSmartsHierarchyFile(path);
    if (!hierarchy)
        return false;
    m_hierarchy = std::move(hierarchy);
    return true;
}

int SmartsHierarchySelectionWidget::hierarchyCount() const
{
    return m_treeModel->rowCount();
}

QStringList SmartsHierarchySelectionWidget::checkedSmartsNames() const
{
    QStringList names;
    for (const QModelIndex& index : m_treeModel->checkedSmartsIndexes())
        names.append(index.data(Qt::DisplayRole).toString());
    return names;
}

void SmartsHierarchySelectionWidget::setCheckedSmarts(const QVariantList& values)
{
    // Steps over the values at odd positions: from "A1, B1", x, "C1", y the entries A1, B1 and C1
    // are checked. Entries already checked stay so.
    for (qsizetype position = 0; position < values.size(); position += 2) {
        const QStringList names = values.at(position).toString().split(QStringLiteral(", "));
        for (const QString& name : names) {
            const QModelIndex entry = m_treeModel->findSmart(name);
            // Unknown names are skipped. The write goes past the proxy, so the groups are
            // recomputed once after the loop instead of after every entry.
            if (entry.isValid())
                m_treeModel->setData(entry, Qt::Checked, Qt::CheckStateRole);
        }
    }
    // The groups above follow their entries.
    m_proxy->updateAllParentCheckStates();
    if (values.isEmpty())
        return;
    const QString firstName = values.first().toString().split(QStringLiteral(", ")).first();
    const QModelIndex shown = m_proxy->mapFromSource(m_treeModel->findSmart(firstName));
    // The index is invalid when the name is unknown or the filter hides the entry; the selection
    // then stays as it was. Otherwise a newly selected row triggers showSelectedSmarts, which
    // draws the pattern.
    if (shown.isValid())
        m_treeView->selectionModel()->setCurrentIndex(shown, QItemSelectionModel::Select |
                                                                 QItemSelectionModel::Current);
}

void SmartsHierarchySelectionWidget::filterTextEdited(const QString& text)
{
    // The typed text is a regular expression, not plain text: "a.c" also finds "ABC".
    m_proxy->setFilterRegularExpression(
        QRegularExpression(text, QRegularExpression::CaseInsensitiveOption));
    m_proxy->updateAllParentCheckStates();
    for (int row = 0; row < m_proxy->rowCount(); ++row) {
        const QModelIndex top = m_proxy->index(row, 0);
        m_treeView->expand(top);
        expandGroups(top);
    }
}

void SmartsHierarchySelectionWidget::expandGroups(const QModelIndex& parent)
{
    std::vector<QModelIndex> pending{parent};
    while (!pending.empty()) {
        const QModelIndex current = pending.back();
        pending.pop_back();
        for (int row = 0; row < m_proxy->rowCount(current); ++row) {
            const QModelIndex child = m_proxy->index(row, 0, current);
            // Entries are left as they are, so a search does not open their SMARTS text rows.
            if (typeOf(child) != Item::Group)
                continue;
            m_treeView->expand(child);
            pending.push_back(child);
        }
    }
}

void SmartsHierarchySelectionWidget::showSelectedSmarts(const QItemSelection&,
                                                        const QItemSelection&)
{
    // The arguments hold just the change, so the full selection is read from the selection model;
    // with several rows selected the first one is drawn.
    const QModelIndexList selected = m_treeView->selectionModel()->selectedIndexes();
    if (selected.isEmpty() || !m_treeView->model())
        return;
    const QModelIndex sourceIndex = m_proxy->mapToSource(selected.first());
    if (!sourceIndex.isValid())
        return;
    m_treeView->setCurrentIndex(selected.first());
    const SmartsHierarchyTreeItem* item = m_treeModel->itemFromIndex(sourceIndex);
    if (item->type() == Item::Group)
        return;
    const StructureText read = readStructureText(item->smartsText().toStdString());
    // An unreadable pattern leaves the picture as it was. A pattern that reads as plain SMILES
    // is pictured from its molecule, so that aromatic rings are drawn aromatic rather than with
    // the single lines of SMARTS's implicit bonds.
    if (read.molecule) {
        m_diagramWidget->setQuery(
            boost::make_shared<SubstructureSearchQuery>(*read.molecule, pastedQueryOptions()),
            int(read.molecule->inspectWedgedBonds()));
        // Hydrogens the molecule carries are shown only where its drawing shows them.
        if (GraphicsMolecule* scene = m_diagramWidget->graphicsMolecule()) {
            for (GraphicsAtom* atom : scene->atoms())
                atom->setVisible(atom->isDisplayed());
            for (GraphicsBond* bond : scene->bonds())
                bond->updateVisibility();
        }
    } else if (read.query)
        m_diagramWidget->setQuery(read.query, 0);
}
