#include "canvas/snapshot/CompactSnapshots.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <utility>

namespace {

enum RecordKind : char
{
    AtomKind = 'a',
    BondKind = 'b',
    LinkerKind = 'l'
};

// The fields of each kind of record, in the order they are packed: one list serves the packer,
// the unpacker and the release.
template <class Fields, class Atom> void atomFields(Fields& fields, Atom& atom)
{
    fields.bits(atom.hasAtom, atom.hasQueryAtom, atom.selected, atom.visible, atom.enabled,
                atom.toolFlag);
    fields.archive(atom.atomArchive);
    fields.sharedArchive(atom.queryAtomArchive);
    fields.point(atom.centre);
    fields.signedNumber(atom.itemFlags);
    fields.block(atom.font);
}

template <class Fields, class Bond> void bondFields(Fields& fields, Bond& bond)
{
    fields.bits(bond.hasQueryBond, bond.enabled, bond.toolFlag);
    fields.signedNumber(bond.firstAtom);
    fields.signedNumber(bond.secondAtom);
    fields.archive(bond.bondArchive);
    fields.sharedArchive(bond.queryBondArchive);
    fields.block(bond.annotations);
    fields.signedNumber(bond.style);
}

template <class Fields, class Linker> void linkerFields(Fields& fields, Linker& linker)
{
    fields.text(linker.label);
    fields.signedNumber(linker.firstAtom);
    fields.signedNumber(linker.secondAtom);
    fields.sharedArchive(linker.conditionArchive);
    fields.signedNumber(linker.cyclicity);
}

qsizetype valueBytes(const QByteArray& value)
{
    return value.size();
}

qsizetype valueBytes(const QString& value)
{
    return 2 * value.size();
}

std::uint32_t zigzag(qint32 value)
{
    return (std::uint32_t(value) << 1) ^ std::uint32_t(value >> 31);
}

qint32 unzigzag(std::uint32_t value)
{
    return qint32((value >> 1) ^ (~(value & 1) + 1));
}

/// True when the text survives UTF-8 as it is: it has no surrogate, paired or lone (a pair
/// would, but such texts are rare enough to be kept whole), no byte order mark and no
/// noncharacter.
bool plainUtf8(const QString& text)
{
    for (const QChar c : text)
        if (c.isSurrogate() || c.isNonCharacter() || c.unicode() == 0xfeff)
            return false;
    return true;
}

/// An empty text that is not null (QString() is).
QString emptyText()
{
    return QString(0, QChar());
}

/// True when the value has data of its own (not raw data nor none), which sharing keeps alive.
template <class Value> bool ownsData(const Value& value)
{
    // data_ptr() only gives the pointer: nothing is detached.
    return const_cast<Value&>(value).data_ptr().d_ptr() != nullptr;
}

/// True when the two hold the same characters, the same data first.
template <class Text> bool sameData(const Text& a, const Text& b)
{
    if (a.size() != b.size())
        return false;
    return (ownsData(a) && a.isSharedWith(b) && a.constData() == b.constData()) || a == b;
}

/// The fields of one record as the packer reads them, in its order: records of the same fields
/// pack into the same bytes.
class FieldValues
{
public:
    template <class... Flags> void bits(const Flags&... flags)
    {
        std::uint32_t value = 0;
        int bit = 0;
        ((value |= std::uint32_t(flags ? 1 : 0) << bit++), ...);
        number(value);
    }
    void signedNumber(qint32 value) { number(std::uint32_t(value)); }
    void point(const QPointF& point)
    {
        number(std::bit_cast<std::uint64_t>(point.x()));
        number(std::bit_cast<std::uint64_t>(point.y()));
    }
    void text(const QString& text) { add(m_texts, m_textCount, &text); }
    void sharedArchive(const QString& text) { this->text(text); }
    void archive(const QString& text) { this->text(text); }
    void block(const QByteArray& block) { add(m_blocks, m_blockCount, &block); }

    bool operator==(const FieldValues& other) const
    {
        if (m_overflow || other.m_overflow || m_numberCount != other.m_numberCount ||
            m_textCount != other.m_textCount || m_blockCount != other.m_blockCount)
            return false;
        for (int i = 0; i < m_numberCount; ++i)
            if (m_numbers[std::size_t(i)] != other.m_numbers[std::size_t(i)])
                return false;
        for (int i = 0; i < m_textCount; ++i) {
            const QString& a = *m_texts[std::size_t(i)];
            const QString& b = *other.m_texts[std::size_t(i)];
            // A null text packs as none, an empty one as a text.
            if (a.isNull() != b.isNull() || !sameData(a, b))
                return false;
        }
        for (int i = 0; i < m_blockCount; ++i) {
            const QByteArray& a = *m_blocks[std::size_t(i)];
            const QByteArray& b = *other.m_blocks[std::size_t(i)];
            // An empty block packs as none.
            if (!(a.isEmpty() && b.isEmpty()) && !sameData(a, b))
                return false;
        }
        return true;
    }

private:
    template <class T, std::size_t N> void add(std::array<T, N>& values, int& count, T value)
    {
        if (std::size_t(count) == N) {
            m_overflow = true;
            return;
        }
        values[std::size_t(count++)] = value;
    }
    void number(std::uint64_t value) { add(m_numbers, m_numberCount, value); }

    std::array<std::uint64_t, 8> m_numbers{};
    std::array<const QString*, 4> m_texts{};
    std::array<const QByteArray*, 4> m_blocks{};
    int m_numberCount = 0;
    int m_textCount = 0;
    int m_blockCount = 0;
    bool m_overflow = false;
};

thread_local std::uint64_t recordsPackedCount = 0;

/// A chunk of the last records found again among the records now: its index among the last
/// chunks and where its records begin now.
struct FoundChunk
{
    std::size_t chunk = 0;
    qsizetype begin = 0;
};

/// The most places by which a run of records is looked for beside where the one before it was
/// found, and where the change in their number puts it: an edit adds or removes a few records.
constexpr qsizetype shiftsTried = 4;

/// The chunks of the last records whose records all come again now, in order and apart: each is
/// looked for where the one found before it puts it, a few places about that, and where the
/// change in the number of records puts it (an edit early and one at the end).
template <class Record, class Chunk, class FieldsOf, class Kept>
std::vector<FoundChunk> foundChunks(const QList<Record>& before, const std::vector<Chunk>& chunks,
                                    const QList<Record>& now, FieldsOf fieldsOf, Kept kept)
{
    const auto same = [&fieldsOf](const Record& a, const Record& b) {
        FieldValues first;
        FieldValues second;
        fieldsOf(first, a);
        fieldsOf(second, b);
        return first == second;
    };
    std::vector<FoundChunk> found;
    const qsizetype overall = now.size() - before.size();
    qsizetype shift = 0;
    qsizetype free = 0;
    for (std::size_t j = 0; j < chunks.size(); ++j) {
        const Chunk& chunk = chunks[j];
        const auto fits = [&](qsizetype by) {
            if (chunk.begin + by < free || chunk.end + by > now.size() || chunk.end > before.size())
                return false;
            for (qsizetype k = chunk.begin; k < chunk.end; ++k)
                if (!same(before[k], now[k + by]))
                    return false;
            return true;
        };
        std::array<qsizetype, 2 + 2 * shiftsTried> shifts{shift, overall};
        for (qsizetype d = 1; d <= shiftsTried; ++d) {
            shifts[std::size_t(2 * d)] = shift - d;
            shifts[std::size_t(2 * d + 1)] = shift + d;
        }
        for (const qsizetype by : shifts)
            if (fits(by) && kept(chunk)) {
                found.push_back({j, chunk.begin + by});
                free = chunk.end + by;
                shift = by;
                break;
            }
    }
    return found;
}

/// Counts the text's writers up or down; a text no record writes is left out, as a fresh count
/// leaves it.
void countWriter(QHash<QString, int>& writers, const QString& text, int by)
{
    if (text.isNull())
        return;
    const auto found = writers.find(text);
    if (found == writers.end()) {
        if (by > 0)
            writers.insert(text, by);
    } else if ((*found += by) <= 0) {
        writers.erase(found);
    }
}

/// The shared text of each kind of record: the one the packer holds whole when many write it.
const QString& sharedTextOf(const SnapshotAtomRecord& atom)
{
    return atom.queryAtomArchive;
}
const QString& sharedTextOf(const SnapshotBondRecord& bond)
{
    return bond.queryBondArchive;
}
const QString& sharedTextOf(const SnapshotLinkerRecord& linker)
{
    return linker.conditionArchive;
}

/// The writers of the records now from those of the records before: the records outside the
/// chunks found again are counted out and in.
template <class Record, class Chunk>
void updateWriters(QHash<QString, int>& writers, const QList<Record>& before,
                   const std::vector<Chunk>& chunks, const QList<Record>& now,
                   const std::vector<FoundChunk>& found)
{
    std::vector<bool> wasFound(std::size_t(before.size()), false);
    std::vector<bool> isFound(std::size_t(now.size()), false);
    for (const FoundChunk& f : found) {
        const Chunk& chunk = chunks[f.chunk];
        for (qsizetype k = chunk.begin; k < chunk.end; ++k) {
            wasFound[std::size_t(k)] = true;
            isFound[std::size_t(f.begin + k - chunk.begin)] = true;
        }
    }
    for (qsizetype i = 0; i < before.size(); ++i)
        if (!wasFound[std::size_t(i)])
            countWriter(writers, sharedTextOf(before[i]), -1);
    for (qsizetype i = 0; i < now.size(); ++i)
        if (!isFound[std::size_t(i)])
            countWriter(writers, sharedTextOf(now[i]), 1);
}

} // namespace

template <class Key> std::uint32_t CompactSnapshotStore::Pool<Key>::hold(const Key& value)
{
    if (const auto found = ids.constFind(value); found != ids.constEnd()) {
        ++items[*found].holders;
        return *found;
    }
    std::uint32_t id = 0;
    if (!freeSlots.empty()) {
        id = freeSlots.back();
        freeSlots.pop_back();
    } else {
        id = std::uint32_t(items.size());
        items.emplace_back();
    }
    items[id] = {value, 1};
    ids.insert(value, id);
    heldBytes += valueBytes(value) + itemOverhead;
    ++liveItems;
    return id;
}

template <class Key> Key CompactSnapshotStore::Pool<Key>::release(std::uint32_t id)
{
    Item& item = items[id];
    if (--item.holders != 0)
        return Key();
    Key value = std::exchange(item.value, Key());
    ids.remove(value);
    freeSlots.push_back(id);
    heldBytes -= valueBytes(value) + itemOverhead;
    --liveItems;
    return value;
}

/// Writes one record's fields; the texts and blocks it names are held as they are written.
class CompactSnapshotStore::Packer
{
public:
    /// `writers` counts the records of the snapshot that write each text.
    Packer(CompactSnapshotStore& store, const QHash<QString, int>& writers)
        : m_store(store), m_writers(writers)
    {
    }

    /// Starts a record behind the ones packed since the last chunk ended.
    void begin(char kind)
    {
        m_recordStart = m_bytes.size();
        m_bytes.push_back(kind);
    }
    /// True when the record just packed ends its chunk. Where chunks end depends on the records
    /// alone (a hash of each), so that a record inserted or removed changes only its own chunk
    /// and the rest of a snapshot keeps the chunks of the snapshot before.
    bool endsChunk()
    {
        std::uint32_t hash = 2166136261u;
        for (std::size_t i = m_recordStart; i < m_bytes.size(); ++i)
            hash = (hash ^ std::uint8_t(m_bytes[i])) * 16777619u;
        ++m_recordsInChunk;
        return (hash >> 24) % recordsPerChunk == 0 || m_recordsInChunk == maximumChunkRecords;
    }
    const std::string& bytes() const { return m_bytes; }
    bool empty() const { return m_bytes.empty(); }
    void clear()
    {
        m_bytes.clear();
        m_recordsInChunk = 0;
    }

    void number(std::uint32_t value)
    {
        while (value >= 0x80) {
            m_bytes.push_back(char(value | 0x80));
            value >>= 7;
        }
        m_bytes.push_back(char(value));
    }
    /// The flags, first in the lowest bit.
    template <class... Flags> void bits(const Flags&... flags)
    {
        std::uint32_t value = 0;
        int bit = 0;
        ((value |= std::uint32_t(flags ? 1 : 0) << bit++), ...);
        number(value);
    }
    void signedNumber(qint32 value) { number(zigzag(value)); }
    void point(const QPointF& point)
    {
        const double values[2] = {point.x(), point.y()};
        m_bytes.append(reinterpret_cast<const char*>(values), sizeof values);
    }
    /// 0 for a null text, else the text's reference.
    void text(const QString& text) { number(text.isNull() ? 0 : m_store.m_texts.hold(text) + 1); }
    /// 0 for an empty block, else its reference.
    void block(const QByteArray& block)
    {
        number(block.isEmpty() ? 0 : m_store.m_blocks.hold(block) + 1);
    }
    /// An archive text that is held whole when more records than one write it or it is held
    /// already (the query texts of a molecule drawing are a few, each written by many atoms;
    /// those of a query drawing hold their atom's position and differ).
    void sharedArchive(const QString& text)
    {
        archive(text, !text.isNull() &&
                          (m_writers.value(text) > 1 || m_store.m_texts.ids.contains(text)));
    }
    /// An archive text, held whole when `shared`, else with all but its last line held once and
    /// the last line (where an object's position and id are) written here: 0 for a null text,
    /// 2·id + 1 for a text held whole, 2·id + 2 for the lines before the last followed by the
    /// last.
    void archive(const QString& text, bool shared = false)
    {
        if (text.isNull()) {
            number(0);
            return;
        }
        if (shared || !plainUtf8(text)) {
            number(2 * m_store.m_texts.hold(text) + 1);
            return;
        }
        const QByteArray utf8 = text.toUtf8();
        const qsizetype split = utf8.size() < 2 ? 0 : utf8.lastIndexOf('\n', utf8.size() - 2) + 1;
        number(2 * m_store.m_headers.hold(utf8.first(split)) + 2);
        number(std::uint32_t(utf8.size() - split));
        m_bytes.append(utf8.constData() + split, std::size_t(utf8.size() - split));
    }

private:
    /// About the records a chunk holds, and the most it holds.
    static constexpr std::uint32_t recordsPerChunk = 8;
    static constexpr int maximumChunkRecords = 32;

    CompactSnapshotStore& m_store;
    const QHash<QString, int>& m_writers;
    std::string m_bytes;
    std::size_t m_recordStart = 0;
    int m_recordsInChunk = 0;
};

/// Reads one packed record's fields back.
class CompactSnapshotStore::Unpacker
{
public:
    Unpacker(const CompactSnapshotStore& store, const QByteArray& bytes)
        : m_at(bytes.constData()), m_store(store), m_end(bytes.constData() + bytes.size())
    {
    }

    bool atEnd() const { return m_at >= m_end; }
    char kind() { return *m_at++; }
    std::uint32_t number()
    {
        std::uint32_t value = 0;
        for (int shift = 0; m_at < m_end; shift += 7) {
            const auto byte = std::uint8_t(*m_at++);
            value |= std::uint32_t(byte & 0x7f) << shift;
            if ((byte & 0x80) == 0)
                break;
        }
        return value;
    }
    template <class... Flags> void bits(Flags&... flags)
    {
        const std::uint32_t value = number();
        int bit = 0;
        ((flags = (value >> bit++) & 1), ...);
    }
    void signedNumber(qint32& value) { value = unzigzag(number()); }
    void point(QPointF& point)
    {
        double values[2];
        std::memcpy(values, m_at, sizeof values);
        m_at += sizeof values;
        point = {values[0], values[1]};
    }
    void text(QString& text)
    {
        const std::uint32_t reference = number();
        text = reference == 0 ? QString() : m_store.m_texts.at(reference - 1);
    }
    void block(QByteArray& block)
    {
        const std::uint32_t reference = number();
        block = reference == 0 ? QByteArray() : m_store.m_blocks.at(reference - 1);
    }
    void sharedArchive(QString& text) { archive(text); }
    void archive(QString& text)
    {
        const std::uint32_t reference = number();
        if (reference == 0) {
            text = QString();
        } else if (reference % 2 == 1) {
            text = m_store.m_texts.at((reference - 1) / 2);
        } else {
            const QByteArray& lines = m_store.m_headers.at((reference - 2) / 2);
            const std::uint32_t lastSize = number();
            m_text.assign(lines.constData(), std::size_t(lines.size()));
            m_text.append(m_at, lastSize);
            m_at += lastSize;
            text = m_text.empty() ? emptyText()
                                  : QString::fromUtf8(m_text.data(), qsizetype(m_text.size()));
        }
    }

protected:
    const char* m_at;

private:
    const CompactSnapshotStore& m_store;
    const char* m_end;
    std::string m_text;
};

/// Reads one packed record's references and lets them go.
class CompactSnapshotStore::Releaser : public Unpacker
{
public:
    Releaser(CompactSnapshotStore& store, const QByteArray& bytes)
        : Unpacker(store, bytes), m_owner(store)
    {
    }

    void text(QString&)
    {
        if (const std::uint32_t reference = number(); reference != 0)
            m_owner.m_texts.release(reference - 1);
    }
    void block(QByteArray&)
    {
        if (const std::uint32_t reference = number(); reference != 0)
            m_owner.m_blocks.release(reference - 1);
    }
    void sharedArchive(QString& text) { archive(text); }
    void archive(QString&)
    {
        const std::uint32_t reference = number();
        if (reference == 0)
            return;
        if (reference % 2 == 1) {
            m_owner.m_texts.release((reference - 1) / 2);
            return;
        }
        m_owner.m_headers.release((reference - 2) / 2);
        m_at += number();
    }

private:
    CompactSnapshotStore& m_owner;
};

bool CompactSnapshotStore::stillKept(const StoredChunk& chunk) const
{
    // The chunk's bytes are held with it: a slot that shares them holds that very chunk.
    return chunk.id < m_records.items.size() && m_records.items[chunk.id].holders > 0 &&
           ownsData(chunk.packed) && m_records.items[chunk.id].value.isSharedWith(chunk.packed);
}

CompactSnapshot CompactSnapshotStore::store(const SceneSnapshotRecords& records)
{
    CompactSnapshot snapshot;
    LastStored next;
    next.records = records;
    const auto atomsOf = [](auto& fields, const auto& atom) {
        atomFields(fields, atom);
    };
    const auto bondsOf = [](auto& fields, const auto& bond) {
        bondFields(fields, bond);
    };
    const auto linkersOf = [](auto& fields, const auto& linker) {
        linkerFields(fields, linker);
    };
    // The chunks found again of the lately stored records that share the most with these, and
    // the writers of each shared text: those of those records, counted again only for the records
    // outside the chunks.
    const auto kept = [this](const StoredChunk& chunk) {
        return stillKept(chunk);
    };
    const LastStored* last = nullptr;
    std::vector<FoundChunk> atomChunks;
    std::vector<FoundChunk> bondChunks;
    std::vector<FoundChunk> linkerChunks;
    qsizetype mostFound = -1;
    for (const LastStored& recent : m_recent) {
        std::vector<FoundChunk> atoms =
            foundChunks(recent.records.atoms, recent.atoms, records.atoms, atomsOf, kept);
        std::vector<FoundChunk> bonds =
            foundChunks(recent.records.bonds, recent.bonds, records.bonds, bondsOf, kept);
        std::vector<FoundChunk> linkers =
            foundChunks(recent.records.linkers, recent.linkers, records.linkers, linkersOf, kept);
        const qsizetype found = qsizetype(atoms.size() + bonds.size() + linkers.size());
        if (found <= mostFound)
            continue;
        mostFound = found;
        last = &recent;
        atomChunks = std::move(atoms);
        bondChunks = std::move(bonds);
        linkerChunks = std::move(linkers);
    }
    if (last) {
        next.writers = last->writers;
        updateWriters(next.writers, last->records.atoms, last->atoms, records.atoms, atomChunks);
        updateWriters(next.writers, last->records.bonds, last->bonds, records.bonds, bondChunks);
        updateWriters(next.writers, last->records.linkers, last->linkers, records.linkers,
                      linkerChunks);
    } else {
        for (const SnapshotAtomRecord& atom : records.atoms)
            countWriter(next.writers, atom.queryAtomArchive, 1);
        for (const SnapshotBondRecord& bond : records.bonds)
            countWriter(next.writers, bond.queryBondArchive, 1);
        for (const SnapshotLinkerRecord& linker : records.linkers)
            countWriter(next.writers, linker.conditionArchive, 1);
    }
    Packer packer(*this, next.writers);
    qsizetype chunkBegin = 0;
    // A chunk kept already: the fields the packer held for it once more are let go again.
    const auto keepChunk = [this, &packer, &chunkBegin](std::vector<std::uint32_t>& chunks,
                                                        std::vector<StoredChunk>& stored,
                                                        qsizetype end) {
        const std::string& bytes = packer.bytes();
        const QByteArray packed = QByteArray::fromRawData(bytes.data(), qsizetype(bytes.size()));
        std::uint32_t id = 0;
        if (const auto found = m_records.ids.constFind(packed); found != m_records.ids.constEnd()) {
            id = *found;
            ++m_records.items[id].holders;
            releaseFields(packed);
        } else {
            id = m_records.hold(QByteArray(bytes.data(), qsizetype(bytes.size())));
        }
        chunks.push_back(id);
        stored.push_back({id, m_records.items[id].value, chunkBegin, end});
        chunkBegin = end;
        packer.clear();
    };
    // The records of one kind: the chunks found again are taken as they are; the records between
    // are packed, and where their chunks end depends on the records alone, as when every record
    // is packed: a chunk found again is taken where a packed chunk ended right before it, and
    // otherwise its records are packed too.
    const auto storeKind =
        [&](const auto& now, char kind, const auto& fieldsOf,
            const std::vector<StoredChunk>* lastChunks, const std::vector<FoundChunk>& found,
            std::vector<std::uint32_t>& chunks, std::vector<StoredChunk>& stored) {
            chunkBegin = 0;
            qsizetype i = 0;
            for (std::size_t f = 0;; ++f) {
                const qsizetype stop = f < found.size() ? found[f].begin : now.size();
                for (; i < stop; ++i) {
                    ++recordsPackedCount;
                    packer.begin(kind);
                    fieldsOf(packer, now[i]);
                    if (packer.endsChunk())
                        keepChunk(chunks, stored, i + 1);
                }
                if (f == found.size()) {
                    if (!packer.empty())
                        keepChunk(chunks, stored, now.size());
                    return;
                }
                if (!packer.empty())
                    continue;
                const StoredChunk& chunk = (*lastChunks)[found[f].chunk];
                const qsizetype end = found[f].begin + (chunk.end - chunk.begin);
                ++m_records.items[chunk.id].holders;
                chunks.push_back(chunk.id);
                stored.push_back({chunk.id, chunk.packed, found[f].begin, end});
                i = chunkBegin = end;
            }
        };
    storeKind(records.atoms, AtomKind, atomsOf, last ? &last->atoms : nullptr, atomChunks,
              snapshot.atoms, next.atoms);
    storeKind(records.bonds, BondKind, bondsOf, last ? &last->bonds : nullptr, bondChunks,
              snapshot.bonds, next.bonds);
    storeKind(records.linkers, LinkerKind, linkersOf, last ? &last->linkers : nullptr, linkerChunks,
              snapshot.linkers, next.linkers);
    snapshot.atomCount = std::uint32_t(records.atoms.size());
    snapshot.bondCount = std::uint32_t(records.bonds.size());
    snapshot.settings = records.settings.isEmpty() ? 0 : m_blocks.hold(records.settings) + 1;
    snapshot.position = records.position;
    constexpr std::size_t recentKept = 2;
    if (m_recent.size() == recentKept)
        m_recent.erase(m_recent.begin());
    m_recent.push_back(std::move(next));
    return snapshot;
}

SceneSnapshotRecords CompactSnapshotStore::records(const CompactSnapshot& snapshot) const
{
    SceneSnapshotRecords records;
    const auto unpack = [this](const std::vector<std::uint32_t>& chunks, auto& list,
                               auto fieldsOf) {
        for (const std::uint32_t id : chunks)
            for (Unpacker fields(*this, m_records.at(id)); !fields.atEnd();) {
                fields.kind();
                fieldsOf(fields, list.emplace_back());
            }
    };
    records.atoms.reserve(qsizetype(snapshot.atomCount));
    unpack(snapshot.atoms, records.atoms, [](Unpacker& f, auto& atom) { atomFields(f, atom); });
    records.bonds.reserve(qsizetype(snapshot.bondCount));
    unpack(snapshot.bonds, records.bonds, [](Unpacker& f, auto& bond) { bondFields(f, bond); });
    unpack(snapshot.linkers, records.linkers,
           [](Unpacker& f, auto& linker) { linkerFields(f, linker); });
    if (snapshot.settings != 0)
        records.settings = m_blocks.at(snapshot.settings - 1);
    records.position = snapshot.position;
    return records;
}

void CompactSnapshotStore::releaseFields(const QByteArray& packed)
{
    SnapshotAtomRecord atom;
    SnapshotBondRecord bond;
    SnapshotLinkerRecord linker;
    for (Releaser fields(*this, packed); !fields.atEnd();) {
        switch (fields.kind()) {
        case AtomKind:
            atomFields(fields, atom);
            break;
        case BondKind:
            bondFields(fields, bond);
            break;
        case LinkerKind:
            linkerFields(fields, linker);
            break;
        default:
            return;
        }
    }
}

void CompactSnapshotStore::release(CompactSnapshot& snapshot)
{
    for (const auto* ids : {&snapshot.atoms, &snapshot.bonds, &snapshot.linkers})
        for (const std::uint32_t id : *ids)
            if (const QByteArray packed = m_records.release(id); !packed.isNull())
                releaseFields(packed);
    if (snapshot.settings != 0)
        m_blocks.release(snapshot.settings - 1);
    snapshot = CompactSnapshot();
}

std::uint64_t compactRecordsPacked()
{
    return recordsPackedCount;
}

qsizetype CompactSnapshotStore::ownBytes(const CompactSnapshot& snapshot)
{
    return qsizetype(sizeof(CompactSnapshot)) +
           qsizetype(sizeof(std::uint32_t) *
                     (snapshot.atoms.size() + snapshot.bonds.size() + snapshot.linkers.size()));
}
