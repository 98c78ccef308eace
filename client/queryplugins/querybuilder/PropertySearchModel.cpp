/*
 * Keeps a data source's groups and properties as a tree of owned nodes and serves it to views as a
 * one-column item model. Loading appends nodes, applyFilter sets their filteredOut flags, and
 * refreshVisibleRows turns those flags into the visible rows from which index, parent and rowCount
 * answer. A change to the nodes or to filteredOut therefore needs refreshVisibleRows before the
 * model reset ends. Check flags sit on the nodes, hidden ones included, while a group's shown
 * state is worked out from its children on request. Lookups by name walk the whole tree, whatever
 * the filter hides.
 */
#include "querybuilder/PropertySearchModel.h"

#include "querydocs/Query.h"

#include <QDataStream>
#include <QDebug>
#include <QMap>
#include <QMimeData>
#include <QSet>
#include <QVariant>
#include <QXmlStreamReader>

#include <algorithm>
#include <functional>
#include <optional>

namespace CorvaneQuery {

const QString PropertySearchModel::dragMimeType =
    QStringLiteral("application/x-qabstractitemmodeldatalist");

namespace {

// Plain integers, so that data() returns the state as a number and setData can compare it with
// value.toInt().
constexpr int uncheckedState = Qt::Unchecked;
constexpr int partiallyCheckedState = Qt::PartiallyChecked;
constexpr int checkedState = Qt::Checked;

// Visits a node before its children and never visits the starting node, which keeps the nameless
// root out of the results.
void forEachNode(const PropertyTreeNode& node, const std::function<void(PropertyTreeNode&)>& visit)
{
    for (const auto& child : node.children) {
        visit(*child);
        forEachNode(*child, visit);
    }
}

void forEachLeaf(const PropertyTreeNode& node, const std::function<void(PropertyTreeNode&)>& visit)
{
    forEachNode(node, [&visit](PropertyTreeNode& each) {
        if (!each.isGroup)
            visit(each);
    });
}

// Searches a child's whole subtree before its next sibling, so with duplicate names the first in
// document order wins. Groups of that name are passed over.
const PropertyTreeNode* firstLeafNamed(const PropertyTreeNode& node, const QString& name)
{
    for (const auto& child : node.children) {
        if (!child->isGroup && child->name == name)
            return child.get();
        if (const PropertyTreeNode* found = firstLeafNamed(*child, name))
            return found;
    }
    return nullptr;
}

// The root has depth 0 and its children depth 1.
int depthOf(const PropertyTreeNode& node)
{
    int depth = 0;
    for (const PropertyTreeNode* up = node.parent; up; up = up->parent)
        ++depth;
    return depth;
}

// Nodes are held by pointer, so their addresses stay put when the vector grows; parent links and
// the pointers stored in model indexes rely on that.
PropertyTreeNode* appendNode(PropertyTreeNode& parent)
{
    auto node = std::make_unique<PropertyTreeNode>();
    node->parent = &parent;
    parent.children.push_back(std::move(node));
    return parent.children.back().get();
}

void clearFilter(PropertyTreeNode& node)
{
    node.filteredOut = false;
    for (const auto& child : node.children)
        clearFilter(*child);
}

/// Decides the node's filteredOut from its parent's and returns it.
bool applyFilter(PropertyTreeNode& node, bool parentFilteredOut, const QString& findText,
                 bool showSelectedOnly)
{
    // An empty search text is contained in every name, so it matches every node, the nameless root
    // included.
    const bool matches = node.name.contains(findText, Qt::CaseInsensitive);
    const bool uncheckedLeaf = showSelectedOnly && !node.isGroup && !node.checked;
    // Below a matching ancestor parentFilteredOut is false, so a node there needs no match of its
    // own; an unchecked property is still hidden when only selected ones are wanted.
    if ((parentFilteredOut && !matches) || uncheckedLeaf) {
        node.filteredOut = true;
        bool childVisible = false;
        // The call stands on the right of |=, which does not short-circuit, so each child gets its
        // flag even after a visible one was found.
        for (const auto& child : node.children)
            childVisible |= !applyFilter(*child, true, findText, showSelectedOnly);
        // A group that does not match itself comes back when something below it is visible, since
        // its children could not be reached otherwise.
        node.filteredOut = !childVisible;
        return node.filteredOut;
    }
    node.filteredOut = false;
    // With no check condition a match shows the whole subtree, so old flags are just wiped.
    if (!showSelectedOnly) {
        clearFilter(node);
        return false;
    }
    bool childVisible = false;
    for (const auto& child : node.children)
        childVisible |= !applyFilter(*child, false, findText, showSelectedOnly);
    // Even a matching group is hidden when no checked property remains under it; an empty group
    // goes too.
    if (node.isGroup)
        node.filteredOut = !childVisible;
    return node.filteredOut;
}

// Works out a group's state from all its children, hidden ones included; its own flag counts only
// while it has none. One checked and one unchecked child give partially checked, and a partial
// child makes each group above it partial.
int derivedCheckState(const PropertyTreeNode& node)
{
    if (!node.isGroup || node.children.empty())
        return node.checked ? checkedState : uncheckedState;
    bool anyChecked = false;
    bool anyUnchecked = false;
    for (const auto& child : node.children) {
        const int state = derivedCheckState(*child);
        if (state == partiallyCheckedState)
            return partiallyCheckedState;
        (state == checkedState ? anyChecked : anyUnchecked) = true;
        if (anyChecked && anyUnchecked)
            return partiallyCheckedState;
    }
    return anyChecked ? checkedState : uncheckedState;
}

/// A group passes the flag on to its visible children, so checking under a filter checks only
/// what is shown.
void setCheckFlag(PropertyTreeNode& node, bool checked)
{
    // Stored on groups as well, though derivedCheckState reads it there only when the group is
    // empty.
    node.checked = checked;
    if (!node.isGroup)
        return;
    for (const auto& child : node.children)
        if (!child->filteredOut)
            setCheckFlag(*child, checked);
}

} // namespace

PropertySearchModel::PropertySearchModel(QObject* parent)
    : QAbstractItemModel(parent), m_root(std::make_unique<PropertyTreeNode>())
{
}

PropertySearchModel::~PropertySearchModel() = default;

// Reads the text in one pass, with current as the innermost open node, or null at the top level. A
// group takes its name from an attribute at its start tag, a property from the text before its end
// tag.
void PropertySearchModel::loadPropertyDetailsXml(const QString& xml)
{
    beginResetModel();
    PropertyTreeNode* current = nullptr;
    // Set while inside a hidden property. That property got no node, so its end tag must neither
    // name current nor step up from it.
    bool skipping = false;
    QString text;
    QString fault;
    QXmlStreamReader reader(xml);
    while (!reader.atEnd() && fault.isEmpty()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement: {
            const QStringView element = reader.qualifiedName();
            const bool isGroup = element == u"outline";
            if (!isGroup && element != u"property")
                break;
            const QXmlStreamAttributes attributes = reader.attributes();
            if (!isGroup) {
                // Drops white space between elements and the text of earlier properties, which
                // would otherwise end up in this name.
                text.clear();
                if (attributes.value(QLatin1String("hidden")) == u"yes") {
                    skipping = true;
                    break;
                }
            }
            PropertyTreeNode& parent = current ? *current : *m_root;
            // A parent at depth 255 still takes a child at level 256, while one at depth 256 ends
            // the reading. The limit also bounds the recursion of the functions that walk the
            // tree.
            if (depthOf(parent) >= maximumDepth) {
                fault = QStringLiteral("nested deeper than %1 levels").arg(maximumDepth);
                break;
            }
            current = appendNode(parent);
            current->isGroup = isGroup;
            if (isGroup) {
                current->name = attributes.value(QLatin1String("name")).toString();
                skipping = false;
            } else {
                current->typeText = attributes.value(QLatin1String("type")).toString();
                const QString choices =
                    attributes.value(QLatin1String("prePopulatedValues")).toString();
                // Choices are separated by tabs. Splitting an empty string would yield one empty
                // choice, so without the attribute the list is left empty.
                if (!choices.isEmpty())
                    current->valueChoices = choices.split(QLatin1Char('\t'));
            }
            break;
        }
        case QXmlStreamReader::Characters:
        case QXmlStreamReader::EntityReference:
            text += reader.text();
            break;
        case QXmlStreamReader::EndElement:
            if (reader.qualifiedName() == u"property") {
                if (current && !skipping) {
                    // The name is complete only here, as text may arrive in several pieces; a
                    // property cut off by a fault keeps an empty name.
                    current->name = text;
                    current = current->parent;
                }
            } else if (current) {
                current = current->parent;
            }
            skipping = false;
            break;
        default:
            break;
        }
    }
    // A nesting fault found above takes precedence over the reader's own error.
    if (fault.isEmpty() && reader.hasError())
        fault = reader.errorString();
    if (!fault.isEmpty())
        qWarning().noquote() << QStringLiteral("Property details unreadable at line %1, column %2 "
                                               "(%3); the properties read before it are kept.")
                                    .arg(reader.lineNumber())
                                    .arg(reader.columnNumber())
                                    .arg(fault);
    // Has to run before the reset ends, because views then ask for rows at once. New nodes start
    // with filteredOut clear and so are visible until the next setFilter.
    refreshVisibleRows();
    endResetModel();
}

void PropertySearchModel::setFilter(const QString& findText, bool showSelectedOnly)
{
    beginResetModel();
    // The root counts as having a hidden parent, so each branch must earn its place by a match.
    // For the text "dat", a group "Dates" shows all its properties, while a group "People" shows
    // "Update" but not "Author".
    applyFilter(*m_root, true, findText, showSelectedOnly);
    refreshVisibleRows();
    endResetModel();
}

QStringList PropertySearchModel::propertyNames() const
{
    QStringList names;
    forEachNode(*m_root, [&names](PropertyTreeNode& node) { names.append(node.name); });
    return names;
}

void PropertySearchModel::setCheckedProperties(const QStringList& names)
{
    // Names that no property bears are ignored, and properties sharing a listed name are all
    // checked.
    const QSet<QString> wanted(names.cbegin(), names.cend());
    // A reset makes attached views forget their expanded rows; PropertySearchWidget opens them
    // again after the call.
    beginResetModel();
    forEachLeaf(*m_root,
                [&wanted](PropertyTreeNode& leaf) { leaf.checked = wanted.contains(leaf.name); });
    endResetModel();
}

void PropertySearchModel::checkProperty(const QString& name)
{
    beginResetModel();
    forEachLeaf(*m_root, [&name](PropertyTreeNode& leaf) {
        // The comparison is exact, case included, unlike the search text. Properties checked
        // earlier stay checked.
        if (leaf.name == name)
            leaf.checked = true;
    });
    endResetModel();
}

QStringList PropertySearchModel::checkedProperties() const
{
    QStringList names;
    forEachLeaf(*m_root, [&names](PropertyTreeNode& leaf) {
        if (leaf.checked)
            names.append(leaf.name);
    });
    return names;
}

QStringList PropertySearchModel::propertyValueList(const QString& name)
{
    const PropertyTreeNode* leaf = firstLeafNamed(*m_root, name);
    QStringList choices = leaf ? leaf->valueChoices : QStringList();
    beginResetModel();
    endResetModel();
    return choices;
}

void PropertySearchModel::attachValueChoices(QList<QueryItem>& criteria)
{
    for (QueryItem& criterion : criteria) {
        const QStringList choices = propertyValueList(criterion.field());
        if (!choices.isEmpty())
            criterion.setChoices(choices);
        if (!criterion.subItems().isEmpty()) {
            // A copy, so the alternatives changed by the recursive call have to be set back on the
            // criterion.
            QList<QueryItem> alternatives = criterion.subItems();
            attachValueChoices(alternatives);
            criterion.setSubItems(alternatives);
        }
    }
}

QStringList PropertySearchModel::loadQueryProperties(Query& query) const
{
    QStringList missing;
    // An OR block is judged by its alternatives: those on properties the source has stay (one
    // left is the block no more), the others are named.
    const std::function<std::optional<QueryItem>(const QueryItem&)> available =
        [&](const QueryItem& criterion) -> std::optional<QueryItem> {
        // A composite without alternatives is judged by its own field, like a plain criterion.
        if (criterion.fieldType() != COMPOSITE || criterion.subItems().isEmpty()) {
            if (firstLeafNamed(*m_root, criterion.field()))
                return criterion;
            missing.append(criterion.field().isEmpty() ? tr("(a criterion without a property name)")
                                                       : criterion.field());
            return std::nullopt;
        }
        QList<QueryItem> alternatives;
        for (const QueryItem& alternative : criterion.subItems())
            if (std::optional<QueryItem> kept = available(alternative))
                alternatives.append(*kept);
        // Nothing is added to missing for the block itself, since its alternatives were named as
        // they were dropped.
        if (alternatives.isEmpty())
            return std::nullopt;
        // Only a block that shrank to one alternative is replaced by it: two alternatives with one
        // unknown give a single criterion, three with one unknown stay a block of two. A block
        // that had one from the start remains a block.
        if (alternatives.size() == 1 && criterion.subItems().size() > 1)
            return alternatives.first();
        QueryItem block = criterion;
        block.setSubItems(alternatives);
        return block;
    };
    QList<QueryItem> kept;
    for (const QueryItem& criterion : query.criteria())
        if (std::optional<QueryItem> shown = available(criterion))
            kept.append(*shown);
    query.setCriteria(kept);
    return missing;
}

// Renumbers the rows without the hidden nodes: of children A, B and C with B hidden, A gets row 0
// and C row 1. Hidden nodes' own children are numbered as well.
void PropertySearchModel::refreshVisibleRows()
{
    const std::function<void(PropertyTreeNode&)> refresh = [&refresh](PropertyTreeNode& node) {
        node.visibleChildren.clear();
        for (const auto& child : node.children) {
            child->visibleRow = 0;
            if (!child->filteredOut) {
                child->visibleRow = int(node.visibleChildren.size());
                node.visibleChildren.push_back(child.get());
            }
            refresh(*child);
        }
    };
    refresh(*m_root);
}

PropertyTreeNode* PropertySearchModel::nodeAt(const QModelIndex& index) const
{
    // An index of another model carries a pointer of unknown type that must not be cast. An
    // invalid index gives null too, not the root, so callers that accept the root handle it
    // themselves.
    if (!index.isValid() || index.model() != this)
        return nullptr;
    return static_cast<PropertyTreeNode*>(index.internalPointer());
}

QModelIndex PropertySearchModel::indexOf(PropertyTreeNode* node) const
{
    // The root is never a row itself; Qt's item models stand for it with an invalid index.
    if (!node || node == m_root.get())
        return {};
    return createIndex(node->visibleRow, 0, node);
}

QModelIndex PropertySearchModel::index(int row, int column, const QModelIndex& parent) const
{
    // Checks row and column against rowCount and columnCount, which keeps the access to
    // visibleChildren below in range.
    if (!hasIndex(row, column, parent))
        return {};
    const PropertyTreeNode* node = parent.isValid() ? nodeAt(parent) : m_root.get();
    if (!node)
        return {};
    return createIndex(row, column, node->visibleChildren[std::size_t(row)]);
}

QModelIndex PropertySearchModel::parent(const QModelIndex& child) const
{
    const PropertyTreeNode* node = nodeAt(child);
    if (!node || node->parent == m_root.get())
        return {};
    return indexOf(node->parent);
}

int PropertySearchModel::rowCount(const QModelIndex& parent) const
{
    // By Qt's convention only cells in column 0 have children.
    if (parent.column() > 0)
        return 0;
    const PropertyTreeNode* node = parent.isValid() ? nodeAt(parent) : m_root.get();
    return node ? int(node->visibleChildren.size()) : 0;
}

int PropertySearchModel::columnCount(const QModelIndex&) const
{
    return 1;
}

QVariant PropertySearchModel::data(const QModelIndex& index, int role) const
{
    const PropertyTreeNode* node = nodeAt(index);
    if (!node)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return node->name;
    case typeRole:
        return node->isGroup ? QVariant() : QVariant(node->typeText);
    case Qt::CheckStateRole:
        return derivedCheckState(*node);
    default:
        return {};
    }
}

bool PropertySearchModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    PropertyTreeNode* node = nodeAt(index);
    if (!node)
        return false;
    bool isNumber = false;
    const int state = value.toInt(&isNumber);
    if (role != Qt::CheckStateRole || !isNumber)
        return true;
    // Anything other than fully checked clears the flag, a partially checked value included.
    setCheckFlag(*node, state == checkedState);
    if (node->isGroup) {
        const int last = rowCount(index) - 1;
        if (last >= 0)
            emit dataChanged(this->index(0, 0, index), this->index(last, 0, index));
    } else {
        const QModelIndex parentCell = parent(index);
        emit dataChanged(parentCell, parentCell);
    }
    // The node itself and the groups above it show derived states that may have changed too.
    for (PropertyTreeNode* up = node; up && up != m_root.get(); up = up->parent)
        emit dataChanged(indexOf(up), indexOf(up));
    return true;
}

Qt::ItemFlags PropertySearchModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    const PropertyTreeNode* node = nodeAt(index);
    if (!node)
        return flags;
    flags |= Qt::ItemIsUserCheckable;
    // Groups can be ticked but neither edited nor dragged.
    if (!node->isGroup) {
        flags |= Qt::ItemIsEditable;
        if (m_dragEnabled)
            flags |= Qt::ItemIsDragEnabled;
    }
    return flags;
}

// Packs the first index alone, whatever else is selected. An unusable selection yields an empty
// object rather than null, and the caller takes ownership.
QMimeData* PropertySearchModel::mimeData(const QModelIndexList& indexes) const
{
    auto* mime = new QMimeData();
    if (indexes.isEmpty())
        return mime;
    const QModelIndex& first = indexes.first();
    const PropertyTreeNode* node = nodeAt(first);
    if (first.row() < 0 || first.column() < 0 || !node)
        return mime;
    const QMap<int, QVariant> roles{{Qt::DisplayRole, node->name},
                                    {typeRole, node->typeText},
                                    {valueChoicesRole, node->valueChoices}};
    QByteArray encoded;
    QDataStream stream(&encoded, QIODevice::WriteOnly);
    // Row, column and role map, in this order and with these integer widths, are the layout Qt's
    // own item views use for this format, so a reader must take them out in the same order.
    stream << qint32(first.row()) << qint32(first.column()) << roles;
    mime->setData(dragMimeType, encoded);
    return mime;
}

void loadPropertyDetailsXml(PropertySearchModel* model, const QString& xml)
{
    if (model)
        model->loadPropertyDetailsXml(xml);
}

} // namespace CorvaneQuery
