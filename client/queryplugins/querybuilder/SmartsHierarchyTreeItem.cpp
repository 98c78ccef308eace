/*
 * Keeps a tree in which a parent owns its children and a child points back at its parent without
 * owning it. appendChild sets both links, and row and path rely on the back link. An entry made by
 * makeSmart carries its pattern twice, as its own text and as the name of the row below it.
 */
#include "querybuilder/SmartsHierarchyTreeItem.h"

#include <QStringList>

#include <algorithm>

SmartsHierarchyTreeItem::SmartsHierarchyTreeItem(const QString& name, Type type,
                                                 const QString& smarts)
    : m_name(name), m_type(type), m_smarts(smarts)
{
}

SmartsHierarchyTreeItem::~SmartsHierarchyTreeItem()
{
    // Takes deep trees apart without recursion: descendants are moved into one list first.
    std::vector<std::unique_ptr<SmartsHierarchyTreeItem>> pending = std::move(m_children);
    while (!pending.empty()) {
        std::unique_ptr<SmartsHierarchyTreeItem> item = std::move(pending.back());
        pending.pop_back();
        for (auto& grandChild : item->m_children)
            pending.push_back(std::move(grandChild));
        // The moved-out pointers are null; left in the list, they would be dereferenced by the
        // item's own destructor.
        item->m_children.clear();
    }
}

std::unique_ptr<SmartsHierarchyTreeItem> SmartsHierarchyTreeItem::makeSmart(const QString& name,
                                                                            const QString& smarts)
{
    auto entry = std::make_unique<SmartsHierarchyTreeItem>(name, Smart, smarts);
    entry->appendChild(std::make_unique<SmartsHierarchyTreeItem>(smarts, SmartsString));
    return entry;
}

SmartsHierarchyTreeItem* SmartsHierarchyTreeItem::child(int row) const
{
    if (row < 0 || row >= childCount())
        return nullptr;
    return m_children[std::size_t(row)].get();
}

void SmartsHierarchyTreeItem::appendChild(std::unique_ptr<SmartsHierarchyTreeItem> child)
{
    // Needs a child that is not null.
    child->m_parent = this;
    m_children.push_back(std::move(child));
}

bool SmartsHierarchyTreeItem::removeChildren(int row, int count)
{
    if (row < 0 || count < 1 || row > childCount() - count)
        return false;
    m_children.erase(m_children.begin() + row, m_children.begin() + row + count);
    return true;
}

int SmartsHierarchyTreeItem::row() const
{
    if (!m_parent)
        return 0;
    const auto& siblings = m_parent->m_children;
    // Searched anew on each call, so the position stays right after siblings are removed; the cost
    // grows with their number.
    const auto found = std::find_if(siblings.begin(), siblings.end(),
                                    [this](const auto& sibling) { return sibling.get() == this; });
    return int(found - siblings.begin());
}

QString SmartsHierarchyTreeItem::path() const
{
    QStringList names;
    // Climbs to the top, so the names arrive in reverse and are put in front: Phenyl under Rings
    // under root gives root\Rings\Phenyl.
    for (const SmartsHierarchyTreeItem* item = this; item; item = item->m_parent)
        names.prepend(item->m_name);
    return names.join(QLatin1Char('\\'));
}

QString SmartsHierarchyTreeItem::smartsText() const
{
    switch (m_type) {
    case Smart:
        // An entry without a text row gives an empty pattern.
        return m_children.empty() ? QString() : m_children.front()->m_name;
    case SmartsString:
        return m_name;
    case Group:
        break;
    }
    return QString();
}
