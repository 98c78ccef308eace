/*
 * Changes the criteria of a query and tells the observers about each change. Every operation on an
 * existing position first checks it through find, then changes m_items, then calls notify, so an
 * observer already sees the new list. A failed check returns false before anything is changed or
 * told.
 */
#include "querydocs/CriteriaList.h"

#include <algorithm>

namespace CorvaneQuery {

const QueryItem* CriteriaList::find(int index, int subindex) const
{
    if (index < 0 || index >= m_items.size())
        return nullptr;
    const QueryItem& criterion = m_items.at(index);
    if (subindex < 0)
        return &criterion;
    if (subindex >= criterion.subItems().size())
        return nullptr;
    return &criterion.subItems().at(subindex);
}

void CriteriaList::setItems(const QList<QueryItem>& items)
{
    m_items = items;
    notify({CriteriaChange::Replaced});
}

void CriteriaList::insert(int index, const QueryItem& criterion)
{
    // Observers are told the clamped position: with 3 criteria, index 7 inserts at 3 and index -1
    // at 0.
    const int position = std::clamp(index, 0, size());
    m_items.insert(position, criterion);
    notify({CriteriaChange::Inserted, position});
}

bool CriteriaList::remove(int index)
{
    if (!find(index))
        return false;
    m_items.removeAt(index);
    notify({CriteriaChange::Removed, index});
    return true;
}

bool CriteriaList::addAlternative(int index, const QString& field, FieldType fieldType,
                                  const QStringList& choices)
{
    if (!find(index))
        return false;
    m_items[index].addSubItem(field, fieldType, choices);
    // The new alternative is the last one, so its subindex is read after the change: with two
    // alternatives now present it is 1.
    notify({CriteriaChange::AlternativeAdded, index, int(m_items.at(index).subItems().size()) - 1});
    return true;
}

bool CriteriaList::removeAlternative(int index, int subindex)
{
    if (!find(index, subindex))
        return false;
    m_items[index].removeSubItem(subindex);
    // The subindex is the position before the removal and may no longer exist in the criterion.
    notify({CriteriaChange::AlternativeRemoved, index, subindex});
    return true;
}

bool CriteriaList::store(int index, int subindex, const QueryItem& criterion)
{
    if (!find(index, subindex))
        return false;
    if (subindex < 0) {
        m_items[index] = criterion;
    } else {
        // The alternatives are edited in a copied list and set back as a whole.
        QList<QueryItem> alternatives = m_items.at(index).subItems();
        alternatives[subindex] = criterion;
        m_items[index].setSubItems(alternatives);
    }
    notify({CriteriaChange::Stored, index, subindex});
    return true;
}

int CriteriaList::addObserver(Observer observer)
{
    // Ids count up and are not reused, so an old id cannot remove a later observer.
    const int id = m_nextObserverId++;
    m_observers.emplace_back(id, std::move(observer));
    return id;
}

void CriteriaList::removeObserver(int id)
{
    std::erase_if(m_observers, [id](const auto& entry) { return entry.first == id; });
}

void CriteriaList::notify(const CriteriaChange& change) const
{
    // An observer may add or remove observers while it is told.
    const auto observers = m_observers;
    // The loop runs over the copy, so an observer removed meanwhile still hears this change and an
    // added one only the next. An observer that changes the list starts a nested notify, whose
    // change reaches the later observers before this one does.
    for (const auto& [id, observer] : observers)
        observer(change);
}

} // namespace CorvaneQuery
