#pragma once

// The item model over a SMARTS hierarchy, with checkable group and entry rows. Qt Core's item
// model over SmartsHierarchyTreeItem; no widgets.

#include "querybuilder/SmartsHierarchyTreeItem.h"

#include <QAbstractItemModel>
#include <QModelIndexList>

#include <memory>

/// The item model over a SMARTS hierarchy: an invisible root group "root" whose one child, once
/// a hierarchy is added, is the hierarchy's top group. Group and entry rows are checkable.
class SmartsHierarchyTreeAdapter : public QAbstractItemModel
{
    Q_OBJECT

public:
    explicit SmartsHierarchyTreeAdapter(QObject* parent = nullptr);
    ~SmartsHierarchyTreeAdapter() override;

    /// Appends a hierarchy under the root without announcing rows (before a view is attached).
    void addTopLevelItem(std::unique_ptr<SmartsHierarchyTreeItem> item);
    SmartsHierarchyTreeItem* rootItem() const { return m_root.get(); }
    /// The item of the index; the root item for an invalid index.
    SmartsHierarchyTreeItem* itemFromIndex(const QModelIndex& index) const;

    QModelIndex index(int row, int column,
                      const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& index) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    /// Check states only, and not on SMARTS text rows; parents and children are left alone.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    /// Also removes parents left without children, upwards.
    bool removeRows(int row, int count, const QModelIndex& parent = QModelIndex()) override;

    /// The first entry below the parent, depth first, whose display text equals the name.
    QModelIndex findSmart(const QString& name, const QModelIndex& parent = QModelIndex()) const;
    /// Every checked entry, depth first; nothing below an entry is searched.
    QModelIndexList checkedSmartsIndexes() const;

private:
    QModelIndex indexOfItem(SmartsHierarchyTreeItem* item) const;

    std::unique_ptr<SmartsHierarchyTreeItem> m_root;
};
