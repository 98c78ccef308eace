#pragma once

// The undo history of a diagram: whole-scene snapshots, the index undo and redo move from, the
// snapshot stored when an edit begins and whether the diagram shown is stored yet. Entries are
// appended; once their bytes pass the budget the oldest entries below the index go. Nothing here
// reads or writes a scene: the view makes the snapshots and restores the entries this gives back.
//
// Entries are held compactly, sharing every record and text they have in common; what an entry
// gives back is the records handed in, field for field (and so the same snapshot bytes). Bytes
// handed in that are not a snapshot as the writer writes it are kept as they are.

#include "canvas/snapshot/CompactSnapshots.h"
#include "canvas/snapshot/SceneSnapshotRecords.h"

#include <QByteArray>
#include <QList>
#include <QVariant>

#include <functional>
#include <optional>
#include <utility>

class DiagramHistory
{
public:
    /// Called after every push (never by an undo or a redo).
    void setStepTaken(std::function<void()> callback) { m_stepTaken = std::move(callback); }

    /// State of the history's owner that the snapshots do not hold (the reaction arrow), taken
    /// whenever a snapshot is handed in or made and kept with its entry.
    void setSideState(std::function<QVariant()> take) { m_takeSideState = std::move(take); }
    /// The side state kept with the entry at the index; null when none was taken.
    QVariant sideState(int index) const
    {
        return index >= 0 && index < size() ? m_entries.at(index).sideState : QVariant();
    }

    /// Keeps the diagram as it was before an edit, to be pushed when the edit ends.
    void storePending(const SceneSnapshotRecords& records);
    /// The same for snapshot bytes; empty bytes store nothing.
    void storePending(const QByteArray& snapshot);
    bool hasPending() const { return m_pending.held; }
    void clearPending();
    /// Pushes the stored snapshot; nothing happens when none is stored.
    void pushPending();
    /// Appends a step: the index moves to it and the diagram shown is no longer stored.
    void push(const SceneSnapshotRecords& records);
    void push(const QByteArray& snapshot);

    /// The entry to show for one undo step, or nothing when the history is empty. The first undo
    /// after a push stores the diagram shown, made by `liveRecords`, at the end of the list.
    std::optional<SceneSnapshotRecords>
    undoRecords(const std::function<SceneSnapshotRecords()>& liveRecords);
    /// The same as snapshot bytes.
    std::optional<QByteArray> undo(const std::function<QByteArray()>& liveState);
    /// The entry to show for one redo step, or nothing when no undo was made since the last push.
    std::optional<SceneSnapshotRecords> redoRecords();
    std::optional<QByteArray> redo();
    /// True when redo would give an entry.
    bool canRedo() const { return !m_liveStateUnsaved && !m_entries.isEmpty(); }

    int size() const { return int(m_entries.size()); }
    int index() const { return m_index; }

    /// The bytes the entries may hold together. When an entry takes them past it, the oldest
    /// entries go, never the one at the index nor a later one.
    static constexpr qsizetype defaultByteBudget = qsizetype(96) << 20;
    void setByteBudget(qsizetype bytes);
    qsizetype byteBudget() const { return m_byteBudget; }
    /// The bytes the entries and the stored snapshot hold: their own, and once each the records
    /// and texts they share.
    qsizetype storedBytes() const { return m_ownBytes + m_store.heldBytes(); }

private:
    struct Entry
    {
        bool held = false;
        /// Set for bytes that are kept as they came.
        bool raw = false;
        CompactSnapshot compact;
        QByteArray bytes;
        QVariant sideState;
        /// Stored by an edit made right after a redo to the previous, last entry: both hold the
        /// same diagram, and undo and redo step over the pair as over one entry.
        bool repeatsPrevious = false;
    };

    QVariant takeSideState() const { return m_takeSideState ? m_takeSideState() : QVariant(); }
    Entry entryOf(const SceneSnapshotRecords& records);
    Entry entryOf(const QByteArray& snapshot);
    qsizetype ownBytes(const Entry& entry) const;
    void release(Entry& entry);
    SceneSnapshotRecords recordsOf(const Entry& entry) const;
    QByteArray bytesOf(const Entry& entry) const;
    /// The index of the entry to show, or -1; `live` makes the entry of the diagram shown.
    int undoStep(const std::function<Entry()>& live);
    int redoStep();
    void setPending(Entry entry);
    void append(Entry entry);
    void appendEntry(Entry entry);
    /// Lets the oldest entries go while the entries hold more than the budget.
    void keepWithinBudget();

    QList<Entry> m_entries;
    int m_index = -1;
    bool m_liveStateUnsaved = true;
    Entry m_pending;
    std::function<void()> m_stepTaken;
    std::function<QVariant()> m_takeSideState;
    qsizetype m_byteBudget = defaultByteBudget;
    /// The entries' and the stored snapshot's own bytes; the store counts what they share.
    qsizetype m_ownBytes = 0;
    CompactSnapshotStore m_store;
};
