#pragma once

// One node of a SMARTS hierarchy: a group, a named SMARTS entry, or the row that shows an entry's
// text. Plain data over Qt Core.

#include <QMetaType>
#include <QObject>
#include <QString>

#include <memory>
#include <vector>

/// One node of a SMARTS hierarchy: a group, a named SMARTS entry, or the row under an entry
/// that shows the entry's SMARTS text. Owns its children.
class SmartsHierarchyTreeItem
{
    Q_GADGET

public:
    enum Type : int
    {
        Group = 0,
        Smart = 1,
        SmartsString = 2,
    };
    Q_ENUM(Type)

    SmartsHierarchyTreeItem(const QString& name, Type type, const QString& smarts = QString());
    ~SmartsHierarchyTreeItem();
    SmartsHierarchyTreeItem(const SmartsHierarchyTreeItem&) = delete;
    SmartsHierarchyTreeItem& operator=(const SmartsHierarchyTreeItem&) = delete;

    /// A `Smart` item named `name` with its SMARTS text row as only child.
    static std::unique_ptr<SmartsHierarchyTreeItem> makeSmart(const QString& name,
                                                              const QString& smarts);

    const QString& name() const { return m_name; }
    Type type() const { return m_type; }
    const QString& smarts() const { return m_smarts; }
    int checkState() const { return m_checkState; }
    void setCheckState(int state) { m_checkState = state; }

    SmartsHierarchyTreeItem* parent() const { return m_parent; }
    int childCount() const { return int(m_children.size()); }
    /// Null when out of range.
    SmartsHierarchyTreeItem* child(int row) const;

    /// Takes ownership and sets the child's parent.
    void appendChild(std::unique_ptr<SmartsHierarchyTreeItem> child);
    /// False for a negative row, a count below 1 or rows beyond the last child.
    bool removeChildren(int row, int count);
    /// Position among the parent's children; 0 without parent.
    int row() const;
    /// The names from the top, joined by backslashes.
    QString path() const;
    /// An entry's pattern (its first child's name), a text row's own name, empty for a group.
    QString smartsText() const;

private:
    QString m_name;
    Type m_type = Group;
    SmartsHierarchyTreeItem* m_parent = nullptr;
    std::vector<std::unique_ptr<SmartsHierarchyTreeItem>> m_children;
    int m_checkState = 0;
    QString m_smarts;
};

Q_DECLARE_METATYPE(SmartsHierarchyTreeItem::Type)
