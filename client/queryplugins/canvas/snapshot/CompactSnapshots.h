#pragma once

// Snapshot records held compactly, many snapshots side by side: records are packed into binary
// fields, in chunks of a few records each, and every chunk is kept once however many snapshots
// hold it (a step that changes one record adds one chunk), and so is every font, annotation and
// settings block the records carry. An archive text that more records than one write (the query
// texts of a molecule drawing) is kept whole, once; any other is held as UTF-8, all but its last
// line kept once and the last line (an object's position and id, which differ from atom to
// atom) inside its record. Reading a held snapshot back gives records equal to the stored ones
// field for field, so they encode to the same bytes.

#include "canvas/snapshot/SceneSnapshotRecords.h"

#include <QByteArray>
#include <QHash>
#include <QPointF>

#include <cstdint>
#include <string>
#include <vector>

/// One snapshot held by a CompactSnapshotStore: the store's ids of its chunks of atom, bond and
/// linker records.
struct CompactSnapshot
{
    std::vector<std::uint32_t> atoms;
    std::vector<std::uint32_t> bonds;
    std::vector<std::uint32_t> linkers;
    std::uint32_t atomCount = 0;
    std::uint32_t bondCount = 0;
    /// The settings block's reference (0 for none).
    std::uint32_t settings = 0;
    QPointF position;
};

class CompactSnapshotStore
{
public:
    /// About what the store spends per kept chunk or text beside its bytes (the array's
    /// header, its hash entry and its slot); counted in heldBytes.
    static constexpr qsizetype itemOverhead = 64;

    /// Keeps the records; the snapshot holds them until it is released.
    CompactSnapshot store(const SceneSnapshotRecords& records);
    /// The records of a held snapshot, as they were stored.
    SceneSnapshotRecords records(const CompactSnapshot& snapshot) const;
    /// Lets the snapshot go: what no other held snapshot shares is freed. The snapshot is then
    /// empty.
    void release(CompactSnapshot& snapshot);

    /// The bytes of the records and texts kept for the held snapshots, each counted once with
    /// its overhead.
    qsizetype heldBytes() const
    {
        return m_records.heldBytes + m_headers.heldBytes + m_texts.heldBytes + m_blocks.heldBytes;
    }
    /// The bytes a held snapshot takes of its own beside what the store keeps: its chunk ids.
    static qsizetype ownBytes(const CompactSnapshot& snapshot);
    /// The chunks and texts kept.
    qsizetype heldItems() const
    {
        return m_records.liveItems + m_headers.liveItems + m_texts.liveItems + m_blocks.liveItems;
    }

private:
    /// Values kept once each, with the number of holders.
    template <class Key> struct Pool
    {
        struct Item
        {
            Key value;
            std::uint32_t holders = 0;
        };
        std::vector<Item> items;
        std::vector<std::uint32_t> freeSlots;
        QHash<Key, std::uint32_t> ids;
        qsizetype heldBytes = 0;
        qsizetype liveItems = 0;

        /// The id of the value, kept now if it was not; one holder more.
        std::uint32_t hold(const Key& value);
        /// One holder less; the value when that was the last (it is no longer kept).
        Key release(std::uint32_t id);
        const Key& at(std::uint32_t id) const { return items[id].value; }
    };

    class Packer;
    class Unpacker;
    class Releaser;

    /// Lets go of the texts and blocks the packed records of a chunk name.
    void releaseFields(const QByteArray& packed);

    /// A chunk of the last records stored: its id, its packed records (held here, so that a slot
    /// that still shares them is known to hold this very chunk) and the records it holds.
    struct StoredChunk
    {
        std::uint32_t id = 0;
        QByteArray packed;
        qsizetype begin = 0;
        qsizetype end = 0;
    };
    /// Records stored lately, with their chunks and the records that write each shared text: the
    /// next records mostly repeat the last ones (the state before an edit is the state after the
    /// one before) or, after an undo, the ones before them, and the chunks of the records that
    /// repeat are taken again without being packed.
    struct LastStored
    {
        SceneSnapshotRecords records;
        std::vector<StoredChunk> atoms;
        std::vector<StoredChunk> bonds;
        std::vector<StoredChunk> linkers;
        QHash<QString, int> writers;
    };
    /// True when the chunk is still kept as it was stored.
    bool stillKept(const StoredChunk& chunk) const;

    /// Chunks of packed records, each record led by a byte of its kind.
    Pool<QByteArray> m_records;
    /// Archive header lines, as UTF-8.
    Pool<QByteArray> m_headers;
    /// Whole texts: query archives, linker labels and conditions (texts shared by many records).
    Pool<QString> m_texts;
    /// Fonts, annotations and settings blocks: given out as they are kept.
    Pool<QByteArray> m_blocks;

    /// The last records stored and the ones before them, the newest last.
    std::vector<LastStored> m_recent;
};

/// The records the stores of this thread have packed, for tests that count the work of an
/// operation: a store packs the records it does not find among the last ones stored.
std::uint64_t compactRecordsPacked();
