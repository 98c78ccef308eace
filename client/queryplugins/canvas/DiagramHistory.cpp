#include "canvas/DiagramHistory.h"

#include <algorithm>
#include <utility>

void DiagramHistory::pushPending()
{
    if (hasPending())
        append(std::exchange(m_pending, {}));
}

void DiagramHistory::push(QByteArray snapshot)
{
    append({std::move(snapshot), takeSideState()});
}

void DiagramHistory::append(Entry entry)
{
    // Right after a redo to the last entry, the edit starts from the diagram that entry holds.
    entry.repeatsPrevious = !m_liveStateUnsaved && !m_entries.isEmpty() && m_index == size() - 1;
    appendEntry(std::move(entry));
    m_liveStateUnsaved = true;
    m_index = size() - 1;
    keepWithinBudget();
    if (m_stepTaken)
        m_stepTaken();
}

void DiagramHistory::appendEntry(Entry entry)
{
    m_storedBytes += entry.snapshot.size();
    m_entries.append(std::move(entry));
}

void DiagramHistory::setByteBudget(qsizetype bytes)
{
    m_byteBudget = std::max<qsizetype>(bytes, 0);
    keepWithinBudget();
}

void DiagramHistory::keepWithinBudget()
{
    qsizetype dropped = 0;
    while (m_storedBytes > m_byteBudget && dropped < m_index) {
        m_storedBytes -= m_entries.at(dropped).snapshot.size();
        ++dropped;
    }
    if (dropped == 0)
        return;
    m_entries.remove(0, dropped);
    m_index -= int(dropped);
    // The entry it repeated is gone: it is the oldest diagram now.
    m_entries.first().repeatsPrevious = false;
}

std::optional<QByteArray> DiagramHistory::undo(const std::function<QByteArray()>& liveState)
{
    if (m_entries.isEmpty())
        return std::nullopt;
    if (m_liveStateUnsaved) {
        appendEntry({liveState(), takeSideState()});
        m_liveStateUnsaved = false;
        keepWithinBudget();
    } else {
        --m_index;
        // Leaving an entry that repeats the one below it: that one shows the same diagram.
        if (m_index >= 0 && m_entries.at(m_index + 1).repeatsPrevious)
            --m_index;
    }
    m_index = std::max(m_index, 0);
    return m_entries.at(m_index).snapshot;
}

std::optional<QByteArray> DiagramHistory::redo()
{
    if (m_liveStateUnsaved || m_entries.isEmpty())
        return std::nullopt;
    m_index = std::min(size() - 1, m_index + 1);
    if (m_entries.at(m_index).repeatsPrevious && m_index < size() - 1)
        ++m_index;
    return m_entries.at(m_index).snapshot;
}
