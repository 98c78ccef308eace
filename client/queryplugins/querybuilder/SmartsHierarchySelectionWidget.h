#pragma once

// The selection of predefined SMARTS patterns: a search line over the check-box tree of the
// hierarchy folder's entries, with its filter, and a picture of the selected entry's pattern.
// Qt Widgets over this folder's hierarchy model, with the canvas's diagram view for the picture.

#include "querybuilder/SmartsHierarchyTreeItem.h"

#include <QSortFilterProxyModel>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QWidget>

#include <memory>

class ChemicalDiagramWidget;
class QItemSelection;
class QLineEdit;
class QTreeView;
class SmartsHierarchyTreeAdapter;

/// The hierarchy seen through the search line: a row shows when its path (an entry's path for
/// a SMARTS text row) matches, or when one of its descendants does. Checking a row checks its
/// visible descendants; groups show the states of all their members.
class SmartsHierarchyFilterProxyAdapter : public QSortFilterProxyModel
{
    Q_OBJECT

public:
    explicit SmartsHierarchyFilterProxyAdapter(QObject* parent = nullptr);

    void setSourceModel(QAbstractItemModel* model) override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    bool removeRows(int row, int count, const QModelIndex& parent = QModelIndex()) override;

    /// Recomputes the groups below the index and above it from their members, hidden ones
    /// included: checked or unchecked when all members are, partially checked otherwise.
    bool updateParentCheckStates(const QModelIndex& index);
    /// Gives the index's state to its visible descendants, down to the entries.
    bool propagateCheckToChildren(const QModelIndex& index);
    /// Recomputes every group from its members.
    void updateAllParentCheckStates();

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    SmartsHierarchyTreeAdapter* treeModel() const;
    /// One group of the tree model from its members; true when nothing failed.
    bool updateGroupState(const QModelIndex& sourceGroup);
    /// Every group at or below the tree model's index, members first.
    bool updateGroupStates(const QModelIndex& sourceTop);
};

/// A search line, a check-box tree of the predefined SMARTS patterns of the hierarchy folder
/// and a picture of the selected entry's pattern.
class SmartsHierarchySelectionWidget : public QWidget
{
    Q_OBJECT

public:
    explicit SmartsHierarchySelectionWidget(QWidget* parent = nullptr);
    ~SmartsHierarchySelectionWidget() override;

    /// Reads every hierarchy file of the folder (of the settings when empty).
    void loadHierarchyFolder(const QString& folder);
    /// True when the file held a hierarchy, which then replaces the one read before.
    bool loadHierarchyFile(const QString& path);

    /// 1 when a hierarchy was read, else 0.
    int hierarchyCount() const;
    /// The names of the checked entries, filtered out or not, depth first.
    QStringList checkedSmartsNames() const;
    /// Checks the entries named in the values at even positions (names joined by ", ") and
    /// selects the first one named.
    void setCheckedSmarts(const QVariantList& values);

    SmartsHierarchyTreeAdapter* treeModel() const { return m_treeModel; }
    SmartsHierarchyFilterProxyAdapter* proxyModel() const { return m_proxy; }

private:
    void filterTextEdited(const QString& text);
    void showSelectedSmarts(const QItemSelection& selected, const QItemSelection& deselected);
    void expandGroups(const QModelIndex& parent);

    QLineEdit* m_lineEdit = nullptr;
    QTreeView* m_treeView = nullptr;
    ChemicalDiagramWidget* m_diagramWidget = nullptr;
    std::unique_ptr<SmartsHierarchyTreeItem> m_hierarchy;
    SmartsHierarchyTreeAdapter* m_treeModel = nullptr;
    SmartsHierarchyFilterProxyAdapter* m_proxy = nullptr;
};
