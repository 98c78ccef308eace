#pragma once

// The check-box tree of one data source's properties, read from the host's property-details
// XML, filtered by a search text and the drag source of single properties; and the check of a
// loaded query's fields against it. Qt Core's item model and XML reader over querydocs.

#include <QAbstractItemModel>
#include <QModelIndexList>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace CorvaneQuery {

class Query;
class QueryItem;

/// One group or property of a data source's property tree; a node owns its children.
struct PropertyTreeNode
{
    PropertyTreeNode* parent = nullptr;
    std::vector<std::unique_ptr<PropertyTreeNode>> children;
    QString name;
    bool isGroup = true;
    QString typeText;
    QStringList valueChoices;
    bool checked = false;
    bool filteredOut = false;
    /// The children whose filteredOut is clear, in order, and this node's row among its parent's.
    std::vector<PropertyTreeNode*> visibleChildren;
    int visibleRow = 0;
};

/// A criterion's field name while a loaded query is checked against the tree.
struct QueryProperties
{
    QString name;
    bool found = false;
};

/// The properties of one data source as a check-box tree of groups and properties, filtered by a
/// search text; the drag source of single properties.
class PropertySearchModel : public QAbstractItemModel
{
    Q_OBJECT

public:
    /// Drag format of a property: row, column and the role map {0: name, 256: type, 257: choices}.
    static const QString dragMimeType;
    /// Roles: the property's field-type keyword, and (drag data only) its value choices.
    static constexpr int typeRole = Qt::UserRole;
    static constexpr int valueChoicesRole = Qt::UserRole + 1;
    /// Deepest group or property level that is read.
    static constexpr int maximumDepth = 256;

    explicit PropertySearchModel(QObject* parent = nullptr);
    ~PropertySearchModel() override;

    /// Appends the groups and properties of a property-details XML text to the tree. Malformed
    /// text, or nesting deeper than maximumDepth, keeps what was read before the fault and
    /// reports the fault to the warning log.
    void loadPropertyDetailsXml(const QString& xml);

    /// Hides the nodes whose name and ancestors' names lack the text (case ignored), and with
    /// showSelectedOnly also every unchecked property; groups stay while a child is visible.
    void setFilter(const QString& findText, bool showSelectedOnly);

    /// All group and property names below the root, depth first, hidden ones included.
    QStringList propertyNames() const;
    /// Checks exactly the properties named (hidden ones too); groups keep their own flags.
    void setCheckedProperties(const QStringList& names);
    /// Checks every property of that name.
    void checkProperty(const QString& name);
    QStringList checkedProperties() const;
    /// The value choices of the first property of that name; empty when there is none.
    QStringList propertyValueList(const QString& name);
    /// Gives each criterion, and each alternative of an OR block, the value choices of its
    /// field where the source has some; the others keep theirs.
    void attachValueChoices(QList<QueryItem>& criteria);
    /// Removes the criteria whose field names no property and returns their names, one per
    /// removed criterion. An OR block keeps the alternatives whose field the source has (a
    /// single one left stands alone) and names the others.
    QStringList loadQueryProperties(Query& query) const;

    void setDragEnabled(bool enabled) { m_dragEnabled = enabled; }
    bool dragEnabled() const { return m_dragEnabled; }

    /// The persistent indexes that attached views hold (expanded rows among them).
    QModelIndexList persistentIndexes() const { return persistentIndexList(); }

    const PropertyTreeNode& root() const { return *m_root; }

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;

private:
    PropertyTreeNode* nodeAt(const QModelIndex& index) const;
    QModelIndex indexOf(PropertyTreeNode* node) const;
    void refreshVisibleRows();

    std::unique_ptr<PropertyTreeNode> m_root;
    bool m_dragEnabled = false;
};

/// Reads property-details XML into the model; nothing without a model.
void loadPropertyDetailsXml(PropertySearchModel* model, const QString& xml);

} // namespace CorvaneQuery
