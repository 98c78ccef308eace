/*
 * Keeps undo steps in one list that grows at its end and loses entries at its front. The state
 * before an edit is pushed, directly or by way of the pending entry; the state after it is stored
 * only when the first undo appends it, and m_liveStateUnsaved tells whether that is still due.
 * After that, undo and redo only move the index. m_ownBytes has to follow entries as they come and
 * go, since the budget check relies on it.
 */
#include "canvas/DiagramHistory.h"

#include <algorithm>
#include <utility>

DiagramHistory::Entry DiagramHistory::entryOf(const SceneSnapshotRecords& records)
{
    Entry entry;
    entry.held = true;
    entry.compact = m_store.store(records);
    entry.sideState = takeSideState();
    return entry;
}

DiagramHistory::Entry DiagramHistory::entryOf(const QByteArray& snapshot)
{
    // Bytes the writer would write again from their records are held as those records; any
    // others (a damaged or foreign snapshot) as they came, so that they are given back unchanged.
    SceneSnapshotRecords records;
    if (decodeSceneSnapshot(snapshot, records) && encodedSceneSnapshot(records) == snapshot)
        return entryOf(records);
    Entry entry;
    entry.held = true;
    entry.raw = true;
    entry.bytes = snapshot;
    entry.sideState = takeSideState();
    return entry;
}

qsizetype DiagramHistory::ownBytes(const Entry& entry) const
{
    if (!entry.held)
        return 0;
    return entry.raw ? entry.bytes.size() : CompactSnapshotStore::ownBytes(entry.compact);
}

void DiagramHistory::release(Entry& entry)
{
    // Counted off before the reset loses the size. The empty entry left behind counts zero bytes,
    // so releasing it again changes nothing.
    m_ownBytes -= ownBytes(entry);
    if (entry.held && !entry.raw)
        m_store.release(entry.compact);
    entry = Entry();
}

SceneSnapshotRecords DiagramHistory::recordsOf(const Entry& entry) const
{
    if (!entry.raw)
        return m_store.records(entry.compact);
    SceneSnapshotRecords records;
    decodeSceneSnapshot(entry.bytes, records);
    return records;
}

QByteArray DiagramHistory::bytesOf(const Entry& entry) const
{
    return entry.raw ? entry.bytes : encodedSceneSnapshot(m_store.records(entry.compact));
}

void DiagramHistory::setPending(Entry entry)
{
    release(m_pending);
    m_ownBytes += ownBytes(entry);
    m_pending = std::move(entry);
}

void DiagramHistory::storePending(const SceneSnapshotRecords& records)
{
    setPending(entryOf(records));
}

void DiagramHistory::storePending(const QByteArray& snapshot)
{
    setPending(snapshot.isEmpty() ? Entry() : entryOf(snapshot));
}

void DiagramHistory::clearPending()
{
    release(m_pending);
}

void DiagramHistory::pushPending()
{
    if (!hasPending())
        return;
    // The pending entry's bytes are counted already: they move with it.
    Entry entry = std::exchange(m_pending, {});
    // Taken off here because appendEntry adds them again.
    m_ownBytes -= ownBytes(entry);
    append(std::move(entry));
}

void DiagramHistory::push(const SceneSnapshotRecords& records)
{
    append(entryOf(records));
}

void DiagramHistory::push(const QByteArray& snapshot)
{
    append(entryOf(snapshot));
}

void DiagramHistory::append(Entry entry)
{
    // Right after a redo to the last entry, the edit starts from the diagram that entry holds.
    entry.repeatsPrevious = !m_liveStateUnsaved && !m_entries.isEmpty() && m_index == size() - 1;
    appendEntry(std::move(entry));
    m_liveStateUnsaved = true;
    // Set before the budget check, which drops only entries below the index. Undone entries stay:
    // a push onto A, B, C at index 0 gives A, B, C, D at index 3.
    m_index = size() - 1;
    keepWithinBudget();
    if (m_stepTaken)
        m_stepTaken();
}

void DiagramHistory::appendEntry(Entry entry)
{
    m_ownBytes += ownBytes(entry);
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
    // Stopping at the index leaves at least one entry; an empty history has index -1 and skips the
    // loop.
    while (storedBytes() > m_byteBudget && dropped < m_index) {
        release(m_entries[dropped]);
        ++dropped;
    }
    if (dropped == 0)
        return;
    m_entries.remove(0, dropped);
    // Keeps the index on the same entry: 3 becomes 1 when two are dropped.
    m_index -= int(dropped);
    // The entry it repeated is gone: it is the oldest diagram now.
    m_entries.first().repeatsPrevious = false;
}

int DiagramHistory::undoStep(const std::function<Entry()>& live)
{
    if (m_entries.isEmpty())
        return -1;
    if (m_liveStateUnsaved) {
        // The index stays, as it already marks the state before the last edit: after pushes of A
        // and B with C shown, the list becomes A, B, C and index 1 gives B.
        appendEntry(live());
        m_liveStateUnsaved = false;
        keepWithinBudget();
    } else {
        --m_index;
        // Leaving an entry that repeats the one below it: that one shows the same diagram.
        if (m_index >= 0 && m_entries.at(m_index + 1).repeatsPrevious)
            --m_index;
    }
    // An undo at the oldest entry gives that entry again.
    m_index = std::max(m_index, 0);
    return m_index;
}

int DiagramHistory::redoStep()
{
    if (m_liveStateUnsaved || m_entries.isEmpty())
        return -1;
    m_index = std::min(size() - 1, m_index + 1);
    // With A, B, a repeat of B, and C, redo from index 1 passes the repeat at 2 and gives C at 3.
    // The size check keeps the index within the list.
    if (m_entries.at(m_index).repeatsPrevious && m_index < size() - 1)
        ++m_index;
    return m_index;
}

std::optional<SceneSnapshotRecords>
DiagramHistory::undoRecords(const std::function<SceneSnapshotRecords()>& liveRecords)
{
    // The callback runs only when the shown diagram is not stored yet.
    const int step = undoStep([&] { return entryOf(liveRecords()); });
    if (step < 0)
        return std::nullopt;
    return recordsOf(m_entries.at(step));
}

std::optional<QByteArray> DiagramHistory::undo(const std::function<QByteArray()>& liveState)
{
    const int step = undoStep([&] { return entryOf(liveState()); });
    if (step < 0)
        return std::nullopt;
    return bytesOf(m_entries.at(step));
}

std::optional<SceneSnapshotRecords> DiagramHistory::redoRecords()
{
    const int step = redoStep();
    if (step < 0)
        return std::nullopt;
    return recordsOf(m_entries.at(step));
}

std::optional<QByteArray> DiagramHistory::redo()
{
    const int step = redoStep();
    if (step < 0)
        return std::nullopt;
    return bytesOf(m_entries.at(step));
}
