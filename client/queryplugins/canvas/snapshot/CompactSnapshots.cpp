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

// The bits of a record's flags field.
constexpr unsigned HasAtom = 1;
constexpr unsigned HasQueryAtom = 2;
constexpr unsigned AtomSelected = 4;
constexpr unsigned AtomVisible = 8;
constexpr unsigned AtomEnabled = 16;
constexpr unsigned AtomToolFlag = 32;
constexpr unsigned HasQueryBond = 1;
constexpr unsigned BondEnabled = 2;
constexpr unsigned BondToolFlag = 4;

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
    explicit Packer(CompactSnapshotStore& store) : m_store(store) {}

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
    /// An archive text, held whole when `shared` (it is written by more records than one), else
    /// with all but its last line held once and the last line (where an object's position and
    /// id are) written here: 0 for a null text, 2·id + 1 for a text held whole, 2·id + 2 for the
    /// lines before the last followed by the last.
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
    std::string m_bytes;
    std::size_t m_recordStart = 0;
    int m_recordsInChunk = 0;
};

/// Reads one packed record's fields back.
class CompactSnapshotStore::Unpacker
{
public:
    Unpacker(const CompactSnapshotStore& store, const QByteArray& bytes)
        : m_store(store), m_at(bytes.constData()), m_end(bytes.constData() + bytes.size())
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
    qint32 signedNumber() { return unzigzag(number()); }
    QPointF point()
    {
        double values[2];
        std::memcpy(values, m_at, sizeof values);
        m_at += sizeof values;
        return {values[0], values[1]};
    }
    QString text()
    {
        const std::uint32_t reference = number();
        return reference == 0 ? QString() : m_store.m_texts.at(reference - 1);
    }
    QByteArray block()
    {
        const std::uint32_t reference = number();
        return reference == 0 ? QByteArray() : m_store.m_blocks.at(reference - 1);
    }
    QString archive()
    {
        const std::uint32_t reference = number();
        if (reference == 0)
            return QString();
        if (reference % 2 == 1)
            return m_store.m_texts.at((reference - 1) / 2);
        const QByteArray& header = m_store.m_headers.at((reference - 2) / 2);
        const std::uint32_t restSize = number();
        m_text.assign(header.constData(), std::size_t(header.size()));
        m_text.append(m_at, restSize);
        m_at += restSize;
        if (m_text.empty())
            return emptyText();
        return QString::fromUtf8(m_text.data(), qsizetype(m_text.size()));
    }

    /// The references of the record's fields, for letting them go.
    void releaseArchive(CompactSnapshotStore& store)
    {
        const std::uint32_t reference = number();
        if (reference == 0)
            return;
        if (reference % 2 == 1) {
            store.m_texts.release((reference - 1) / 2);
            return;
        }
        store.m_headers.release((reference - 2) / 2);
        m_at += number();
    }
    void releaseText(CompactSnapshotStore& store)
    {
        if (const std::uint32_t reference = number(); reference != 0)
            store.m_texts.release(reference - 1);
    }
    void releaseBlock(CompactSnapshotStore& store)
    {
        if (const std::uint32_t reference = number(); reference != 0)
            store.m_blocks.release(reference - 1);
    }
    void skipPoint() { m_at += 2 * sizeof(double); }

private:
    const CompactSnapshotStore& m_store;
    const char* m_at;
    const char* m_end;
    std::string m_text;
};

CompactSnapshot CompactSnapshotStore::store(const SceneSnapshotRecords& records)
{
    CompactSnapshot snapshot;
    Packer packer(*this);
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
    // The query texts of a molecule drawing are a few, each written by many records: those are
    // held whole, once. Those of a query drawing hold their atom's position and differ.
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
    const auto repeated = [this, &writers](const QString& text) {
        return !text.isNull() && (writers.value(text) > 1 || m_texts.ids.contains(text));
    };
    for (const SnapshotAtomRecord& atom : records.atoms) {
        packer.begin(AtomKind);
        packer.number((atom.hasAtom ? HasAtom : 0) | (atom.hasQueryAtom ? HasQueryAtom : 0) |
                      (atom.selected ? AtomSelected : 0) | (atom.visible ? AtomVisible : 0) |
                      (atom.enabled ? AtomEnabled : 0) | (atom.toolFlag ? AtomToolFlag : 0));
        packer.archive(atom.atomArchive);
        packer.archive(atom.queryAtomArchive, repeated(atom.queryAtomArchive));
        packer.point(atom.centre);
        packer.signedNumber(atom.itemFlags);
        packer.block(atom.font);
        recordPacked(snapshot.atoms);
    }
    endChunks(snapshot.atoms);
    for (const SnapshotBondRecord& bond : records.bonds) {
        packer.begin(BondKind);
        packer.number((bond.hasQueryBond ? HasQueryBond : 0) | (bond.enabled ? BondEnabled : 0) |
                      (bond.toolFlag ? BondToolFlag : 0));
        packer.signedNumber(bond.firstAtom);
        packer.signedNumber(bond.secondAtom);
        packer.archive(bond.bondArchive);
        packer.archive(bond.queryBondArchive, repeated(bond.queryBondArchive));
        packer.block(bond.annotations);
        packer.signedNumber(bond.style);
        recordPacked(snapshot.bonds);
    }
    endChunks(snapshot.bonds);
    for (const SnapshotLinkerRecord& linker : records.linkers) {
        packer.begin(LinkerKind);
        packer.text(linker.label);
        packer.signedNumber(linker.firstAtom);
        packer.signedNumber(linker.secondAtom);
        packer.archive(linker.conditionArchive, repeated(linker.conditionArchive));
        packer.signedNumber(linker.cyclicity);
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
    records.atoms.reserve(qsizetype(snapshot.atomCount));
    for (const std::uint32_t id : snapshot.atoms)
        for (Unpacker fields(*this, m_records.at(id)); !fields.atEnd();) {
            fields.kind();
            SnapshotAtomRecord& atom = records.atoms.emplace_back();
            const std::uint32_t bits = fields.number();
            atom.hasAtom = bits & HasAtom;
            atom.hasQueryAtom = bits & HasQueryAtom;
            atom.selected = bits & AtomSelected;
            atom.visible = bits & AtomVisible;
            atom.enabled = bits & AtomEnabled;
            atom.toolFlag = bits & AtomToolFlag;
            atom.atomArchive = fields.archive();
            atom.queryAtomArchive = fields.archive();
            atom.centre = fields.point();
            atom.itemFlags = fields.signedNumber();
            atom.font = fields.block();
        }
    records.bonds.reserve(qsizetype(snapshot.bondCount));
    for (const std::uint32_t id : snapshot.bonds)
        for (Unpacker fields(*this, m_records.at(id)); !fields.atEnd();) {
            fields.kind();
            SnapshotBondRecord& bond = records.bonds.emplace_back();
            const std::uint32_t bits = fields.number();
            bond.hasQueryBond = bits & HasQueryBond;
            bond.enabled = bits & BondEnabled;
            bond.toolFlag = bits & BondToolFlag;
            bond.firstAtom = fields.signedNumber();
            bond.secondAtom = fields.signedNumber();
            bond.bondArchive = fields.archive();
            bond.queryBondArchive = fields.archive();
            bond.annotations = fields.block();
            bond.style = fields.signedNumber();
        }
    for (const std::uint32_t id : snapshot.linkers)
        for (Unpacker fields(*this, m_records.at(id)); !fields.atEnd();) {
            fields.kind();
            SnapshotLinkerRecord& linker = records.linkers.emplace_back();
            linker.label = fields.text();
            linker.firstAtom = fields.signedNumber();
            linker.secondAtom = fields.signedNumber();
            linker.conditionArchive = fields.archive();
            linker.cyclicity = fields.signedNumber();
        }
    if (snapshot.settings != 0)
        records.settings = m_blocks.at(snapshot.settings - 1);
    records.position = snapshot.position;
    return records;
}

void CompactSnapshotStore::releaseFields(const QByteArray& packed)
{
    for (Unpacker fields(*this, packed); !fields.atEnd();) {
        switch (fields.kind()) {
        case AtomKind:
            fields.number();
            fields.releaseArchive(*this);
            fields.releaseArchive(*this);
            fields.skipPoint();
            fields.number();
            fields.releaseBlock(*this);
            break;
        case BondKind:
            fields.number();
            fields.number();
            fields.number();
            fields.releaseArchive(*this);
            fields.releaseArchive(*this);
            fields.releaseBlock(*this);
            fields.number();
            break;
        case LinkerKind:
            fields.releaseText(*this);
            fields.number();
            fields.number();
            fields.releaseArchive(*this);
            fields.number();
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
