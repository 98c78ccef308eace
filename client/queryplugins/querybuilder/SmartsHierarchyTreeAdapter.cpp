/*
 * Serves a tree of items through Qt's model interface, with the item's address as the internal
 * pointer of its index. An invalid index stands for the root item, so the root has no row of its
 * own and a tree added to it starts at the top level. setData changes one item and tells the
 * views; spreading a state to other rows is left to the caller. The two searches share one walk
 * that runs from top to bottom and skips what lies below an entry.
 */
#include "querybuilder/SmartsHierarchyTreeAdapter.h"

#include <vector>

namespace {

/// Depth-first walk below `start` (not included) that does not descend into entries; stops
/// when `visit` returns true and gives that item.
template <typename Visit>
SmartsHierarchyTreeItem* walkEntries(SmartsHierarchyTreeItem* start, Visit visit)
{
    std::vector<SmartsHierarchyTreeItem*> pending;
    // Pushed from last to first, so that child 0 is popped first and the visit runs from top to
    // bottom.
    for (int row = start->childCount() - 1; row >= 0; --row)
        pending.push_back(start->child(row));
    while (!pending.empty()) {
        SmartsHierarchyTreeItem* item = pending.back();
        pending.pop_back();
        if (visit(item))
            return item;
        // An entry's children are text rows, which no search here looks for.
        if (item->type() == SmartsHierarchyTreeItem::Smart)
            continue;
        for (int row = item->childCount() - 1; row >= 0; --row)
            pending.push_back(item->child(row));
    }
    return nullptr;
}

} // namespace

SmartsHierarchyTreeAdapter::SmartsHierarchyTreeAdapter(QObject* parent)
    : QAbstractItemModel(parent), m_root(std::make_unique<SmartsHierarchyTreeItem>(
                                      QStringLiteral("root"), SmartsHierarchyTreeItem::Group))
{
    qRegisterMetaType<SmartsHierarchyTreeItem::Type>("SmartsHierarchyTreeItem::Type");
    qRegisterMetaType<Qt::CheckState>("Qt::CheckState");
}

SmartsHierarchyTreeAdapter::~SmartsHierarchyTreeAdapter() = default;

void SmartsHierarchyTreeAdapter::addTopLevelItem(std::unique_ptr<SmartsHierarchyTreeItem> item)
{
    if (item)
        m_root->appendChild(std::move(item));
}

SmartsHierarchyTreeItem* SmartsHierarchyTreeAdapter::itemFromIndex(const QModelIndex& index) const
{
    if (!index.isValid())
        return m_root.get();
    // Holds for indexes made by this model; an index of a proxy has to be mapped first.
    return static_cast<SmartsHierarchyTreeItem*>(index.internalPointer());
}

QModelIndex SmartsHierarchyTreeAdapter::index(int row, int column, const QModelIndex& parent) const
{
    // hasIndex refuses rows and columns outside rowCount and columnCount, so column 0 is the one
    // column that gets an index.
    if (!hasIndex(row, column, parent))
        return QModelIndex();
    SmartsHierarchyTreeItem* child = itemFromIndex(parent)->child(row);
    return child ? createIndex(row, column, child) : QModelIndex();
}

QModelIndex SmartsHierarchyTreeAdapter::parent(const QModelIndex& index) const
{
    if (!index.isValid())
        return QModelIndex();
    SmartsHierarchyTreeItem* parentItem = itemFromIndex(index)->parent();
    // The root has no index, so its children report an invalid parent, which Qt reads as top
    // level.
    if (!parentItem || parentItem == m_root.get())
        return QModelIndex();
    return createIndex(parentItem->row(), 0, parentItem);
}

int SmartsHierarchyTreeAdapter::rowCount(const QModelIndex& parent) const
{
    if (parent.column() > 0)
        return 0;
    return itemFromIndex(parent)->childCount();
}

int SmartsHierarchyTreeAdapter::columnCount(const QModelIndex&) const
{
    return 1;
}

QVariant SmartsHierarchyTreeAdapter::headerData(int, Qt::Orientation, int) const
{
    return QVariant();
}

QVariant SmartsHierarchyTreeAdapter::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.column() != 0)
        return QVariant();
    const SmartsHierarchyTreeItem* item = itemFromIndex(index);
    const bool checkable = item->type() != SmartsHierarchyTreeItem::SmartsString;
    switch (role) {
    case Qt::DisplayRole:
        return item->name();
    case Qt::ToolTipRole:
        return item->type() == SmartsHierarchyTreeItem::Smart ? QVariant(item->smarts())
                                                              : QVariant();
    case Qt::CheckStateRole:
        // Without a value for this role the view draws no check box, which keeps text rows plain.
        return checkable ? QVariant(item->checkState()) : QVariant();
    case Qt::UserRole:
        return QVariant::fromValue(item->type());
    default:
        return QVariant();
    }
}

Qt::ItemFlags SmartsHierarchyTreeAdapter::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags result = QAbstractItemModel::flags(index);
    if (itemFromIndex(index)->type() != SmartsHierarchyTreeItem::SmartsString)
        result |= Qt::ItemIsUserCheckable;
    return result;
}

bool SmartsHierarchyTreeAdapter::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || index.column() != 0 || role != Qt::CheckStateRole)
        return false;
    SmartsHierarchyTreeItem* item = itemFromIndex(index);
    if (item->type() == SmartsHierarchyTreeItem::SmartsString)
        return false;
    item->setCheckState(int(value.value<Qt::CheckState>()));
    emit dataChanged(index, index, {Qt::CheckStateRole});
    return true;
}

bool SmartsHierarchyTreeAdapter::removeRows(int row, int count, const QModelIndex& parent)
{
    SmartsHierarchyTreeItem* parentItem = itemFromIndex(parent);
    // Comparing with childCount() - count, rather than adding row and count, keeps a huge count
    // from overflowing. With three children, row 2 and count 2 are refused, as 2 > 1.
    if (row < 0 || count < 1 || row > parentItem->childCount() - count)
        return false;
    beginRemoveRows(parent, row, row + count - 1);
    parentItem->removeChildren(row, count);
    endRemoveRows();
    // A parent left empty goes too, and the call repeats upwards: removing the one entry of a
    // group removes the group. The root, whose index is invalid, ends the climb and stays.
    if (parent.isValid() && parentItem->childCount() == 0)
        return removeRows(parent.row(), 1, parent.parent());
    return true;
}

QModelIndex SmartsHierarchyTreeAdapter::findSmart(const QString& name,
                                                  const QModelIndex& parent) const
{
    // Compares the whole name with regard to case. Of several entries with one name, the first
    // from the top is found.
    SmartsHierarchyTreeItem* found = walkEntries(itemFromIndex(parent), [&name](auto* item) {
        return item->type() == SmartsHierarchyTreeItem::Smart && item->name() == name;
    });
    return found ? indexOfItem(found) : QModelIndex();
}

QModelIndexList SmartsHierarchyTreeAdapter::checkedSmartsIndexes() const
{
    QModelIndexList checked;
    walkEntries(m_root.get(), [&](SmartsHierarchyTreeItem* item) {
        if (item->type() == SmartsHierarchyTreeItem::Smart && item->checkState() == Qt::Checked)
            checked.append(indexOfItem(item));
        // A true here would end the walk at the first checked entry.
        return false;
    });
    return checked;
}

QModelIndex SmartsHierarchyTreeAdapter::indexOfItem(SmartsHierarchyTreeItem* item) const
{
    if (!item || item == m_root.get())
        return QModelIndex();
    return createIndex(item->row(), 0, item);
}
