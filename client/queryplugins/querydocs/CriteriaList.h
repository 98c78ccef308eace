#pragma once

// The criteria of a query document as an observed list: inserting, removing and storing a
// criterion and adding or removing an alternative are each one operation that tells the
// observers what changed. Query documents only: Qt Core, no widgets.

#include "querydocs/Query.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <utility>
#include <vector>

namespace CorvaneQuery {

/// What one change of a CriteriaList did. index names the criterion it touched and subindex the
/// alternative inside it; both are -1 where the change has none.
struct CriteriaChange
{
    enum Kind
    {
        Replaced,           ///< the whole list
        Inserted,           ///< a new criterion at index
        Removed,            ///< the criterion that was at index
        AlternativeAdded,   ///< an alternative appended to criterion index
        AlternativeRemoved, ///< alternative subindex of criterion index
        Stored              ///< an edited criterion (or alternative) written back
    };
    Kind kind = Replaced;
    int index = -1;
    int subindex = -1;
};

/// The criteria of a query in display order, a COMPOSITE criterion holding its alternatives.
/// Every change goes through these operations and is told to the observers after it is made.
class CriteriaList
{
public:
    using Observer = std::function<void(const CriteriaChange&)>;

    const QList<QueryItem>& items() const { return m_items; }
    int size() const { return int(m_items.size()); }
    bool isEmpty() const { return m_items.isEmpty(); }
    /// The criterion at index or, with a subindex of 0 or more, its alternative; null when
    /// there is none.
    const QueryItem* find(int index, int subindex = -1) const;

    void setItems(const QList<QueryItem>& items);
    /// At index, or appended when index is past the end (a negative index inserts first).
    void insert(int index, const QueryItem& criterion);
    /// The operations below change nothing and return false when the positions name nothing.
    bool remove(int index);
    /// The property becomes an alternative: a plain criterion turns COMPOSITE with its former
    /// self as the first alternative.
    bool addAlternative(int index, const QString& field, FieldType fieldType,
                        const QStringList& choices);
    /// A COMPOSITE criterion left with one alternative becomes that alternative.
    bool removeAlternative(int index, int subindex);
    /// Writes an edited criterion, or with a subindex of 0 or more an alternative, back.
    bool store(int index, int subindex, const QueryItem& criterion);

    /// Called after every change until removed with the returned id.
    int addObserver(Observer observer);
    void removeObserver(int id);

private:
    void notify(const CriteriaChange& change) const;

    QList<QueryItem> m_items;
    std::vector<std::pair<int, Observer>> m_observers;
    int m_nextObserverId = 1;
};

} // namespace CorvaneQuery
