#include "canvas/snapshot/CompactSnapshots.h"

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

CompactSnapshot CompactSnapshotStore::store(const SceneSnapshotRecords& records)
{
    CompactSnapshot snapshot;
    QHash<QString, int> writers;
    const auto count = [&writers](const QString& text) {
        if (!text.isNull())
            ++writers[text];
    };
    for (const SnapshotAtomRecord& atom : records.atoms)
        count(atom.queryAtomArchive);
    for (const SnapshotBondRecord& bond : records.bonds)
        count(bond.queryBondArchive);
    for (const SnapshotLinkerRecord& linker : records.linkers)
        count(linker.conditionArchive);
    Packer packer(*this, writers);
    // A chunk kept already: the fields the packer held for it once more are let go again.
    const auto keepChunk = [this, &packer](std::vector<std::uint32_t>& chunks) {
        const std::string& bytes = packer.bytes();
        const QByteArray packed = QByteArray::fromRawData(bytes.data(), qsizetype(bytes.size()));
        if (const auto found = m_records.ids.constFind(packed); found != m_records.ids.constEnd()) {
            ++m_records.items[*found].holders;
            releaseFields(packed);
            chunks.push_back(*found);
        } else {
            chunks.push_back(m_records.hold(QByteArray(bytes.data(), qsizetype(bytes.size()))));
        }
        packer.clear();
    };
    const auto recordPacked = [&packer, &keepChunk](std::vector<std::uint32_t>& chunks) {
        if (packer.endsChunk())
            keepChunk(chunks);
    };
    const auto endChunks = [&packer, &keepChunk](std::vector<std::uint32_t>& chunks) {
        if (!packer.empty())
            keepChunk(chunks);
    };
    for (const SnapshotAtomRecord& atom : records.atoms) {
        packer.begin(AtomKind);
        atomFields(packer, atom);
        recordPacked(snapshot.atoms);
    }
    endChunks(snapshot.atoms);
    for (const SnapshotBondRecord& bond : records.bonds) {
        packer.begin(BondKind);
        bondFields(packer, bond);
        recordPacked(snapshot.bonds);
    }
    endChunks(snapshot.bonds);
    for (const SnapshotLinkerRecord& linker : records.linkers) {
        packer.begin(LinkerKind);
        linkerFields(packer, linker);
        recordPacked(snapshot.linkers);
    }
    endChunks(snapshot.linkers);
    snapshot.atomCount = std::uint32_t(records.atoms.size());
    snapshot.bondCount = std::uint32_t(records.bonds.size());
    snapshot.settings = records.settings.isEmpty() ? 0 : m_blocks.hold(records.settings) + 1;
    snapshot.position = records.position;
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

qsizetype CompactSnapshotStore::ownBytes(const CompactSnapshot& snapshot)
{
    return qsizetype(sizeof(CompactSnapshot)) +
           qsizetype(sizeof(std::uint32_t) *
                     (snapshot.atoms.size() + snapshot.bonds.size() + snapshot.linkers.size()));
}
