// Snapshots of the scene molecule's items (the undo history and the clipboard) and the
// clipboard transfer of their bytes.

#include "canvas/GraphicsMolecule.h"

#include "canvas/GraphicsAtom.h"
#include "canvas/GraphicsBond.h"
#include "canvas/GraphicsLinker.h"
#include "query/Conditions.h"
#include "query/QueryAtom.h"
#include "query/QueryBond.h"

#include <QClipboard>
#include <QDataStream>
#include <QGuiApplication>
#include <QHash>
#include <QIODevice>
#include <QMimeData>
#include <QSet>

#include <boost/weak_ptr.hpp>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <functional>
#include <numeric>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

/// A stream for one encoded value with the snapshot stream's version.
template <class Write> QByteArray encodedValue(const QDataStream& like, Write write)
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream.setVersion(like.version());
    write(stream);
    return bytes;
}

template <class Read>
void readEncodedValue(const QByteArray& bytes, const QDataStream& like, Read read)
{
    QDataStream stream(bytes);
    stream.setVersion(like.version());
    read(stream);
}

template <class T> struct KeptEncoding
{
    T value;
    int version = -1;
    QByteArray bytes;
};

template <class T> KeptEncoding<T>& keptEncoding()
{
    thread_local KeptEncoding<T> kept;
    return kept;
}

/// The encoding of the value, made again only when `same` says the value last encoded (at the
/// same stream version) differs: items mostly hold copies of one font, bonds the same (no)
/// annotations.
template <class T, class Same>
QByteArray keptEncoding(const QDataStream& like, const T& value, Same same)
{
    KeptEncoding<T>& kept = keptEncoding<T>();
    if (kept.version != like.version() || !same(kept.value, value))
        kept = {value, like.version(),
                encodedValue(like, [&value](QDataStream& out) { out << value; })};
    return kept.bytes;
}

QByteArray encodedFont(const QDataStream& like, const QFont& font)
{
    // Equal fonts may still differ in what they write; copies of one font never do.
    return keptEncoding(like, font, [](const QFont& kept, const QFont& now) {
        return kept.isCopyOf(now) && kept.resolveMask() == now.resolveMask();
    });
}

/// The font last encoded in place of the given one when the two are equal and write the same
/// bytes (`bytes`, when known, are the given font's): items that take it keep the records
/// their fonts wrote, which follow the font's data.
QFont keptCopyOfFont(const QDataStream& like, const QFont& font, const QByteArray* bytes = nullptr)
{
    const KeptEncoding<QFont>& kept = keptEncoding<QFont>();
    if (kept.version != like.version() || kept.value.isCopyOf(font) || !(kept.value == font) ||
        kept.value.resolveMask() != font.resolveMask())
        return font;
    if (bytes ? *bytes != kept.bytes
              : encodedValue(like, [&font](QDataStream& out) { out << font; }) != kept.bytes)
        return font;
    return kept.value;
}

QByteArray encodedAnnotations(const QDataStream& like, const QAnnotations& annotations)
{
    return keptEncoding(like, annotations, std::equal_to<>());
}

bool sameBits(float a, float b)
{
    return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
}

bool sameBits(const corvane::XYCoordinate& a, const corvane::XYCoordinate& b)
{
    return sameBits(a.x(), b.x()) && sameBits(a.y(), b.y());
}

bool sameBits(const corvane::XYZCoordinate& a, const corvane::XYZCoordinate& b)
{
    return sameBits(a.x(), b.x()) && sameBits(a.y(), b.y()) && sameBits(a.z(), b.z());
}

/// True when the item given the centre would stay where it lies, off the position the centre
/// gives it: setPos takes a move it finds fuzzily equal to none for none. An item made over is
/// placed from its origin, as a new one, and meets no such move.
bool placingLeavesOff(const GraphicsAtom* item, const QPointF& centre)
{
    const QPointF label = item->labelRect().center();
    const QPointF wanted = item->transform().isIdentity()
                               ? centre - label
                               : item->pos() + centre - item->mapToParent(label);
    return item->pos() == wanted && !sameSnapshotPoint(item->pos(), wanted);
}

/// An atom's archive text ends with its id and the two numbers of its stereo group, a bond's
/// with its id and its double-bond stereo.
constexpr int atomValuesAfterId = 2;
constexpr int bondValuesAfterId = 1;

/// Where the id lies in an archive text that ends with the id and `valuesAfter` numbers, one
/// space apart; an empty range when the text does not end so.
std::pair<qsizetype, qsizetype> idRange(QStringView text, int valuesAfter)
{
    qsizetype end = text.size();
    while (end > 0 && text[end - 1].isSpace())
        --end;
    for (int value = 0;; ++value) {
        qsizetype begin = end;
        while (begin > 0 && !text[begin - 1].isSpace())
            --begin;
        if (begin == end || begin == 0)
            return {};
        if (value == valuesAfter) {
            bool number = false;
            static_cast<void>(text.sliced(begin, end - begin).toInt(&number));
            return number ? std::pair{begin, end} : std::pair<qsizetype, qsizetype>{};
        }
        end = begin - 1;
    }
}

/// Writes the id into an archive text in place of the one it ends with (followed by
/// `valuesAfter` numbers); false, with the text left, when it does not end so.
bool writeId(QString& text, int id, int valuesAfter)
{
    const auto [begin, end] = idRange(text, valuesAfter);
    if (end == 0)
        return false;
    text = text.first(begin) + QString::number(id) + text.sliced(end);
    return true;
}

thread_local std::uint64_t itemRecordsWritten = 0;
thread_local std::function<void(const GraphicsMolecule&, const SceneSnapshotRecords&)>
    keptRecordsCheck;

/// The model object and the query object an item's record was written from: the values the
/// model object's archive holds, what the query object's text follows, and the two objects,
/// whose places the weak pointers keep from being taken by others while they live.
template <class Model, class Query> struct KeptObjects
{
    void keep(const boost::shared_ptr<Model>& model, const boost::shared_ptr<Query>& query)
    {
        modelOwner = model;
        modelAddress = model.get();
        if (model)
            values = *model;
        queryOwner = query;
        queryAddress = query.get();
        if (query)
            queryText = queryTextSource(*query);
    }
    /// True when the objects are the ones kept and the query object writes the text it wrote.
    bool sameObjects(const boost::shared_ptr<Model>& model,
                     const boost::shared_ptr<Query>& query) const
    {
        return same(modelOwner, modelAddress, model) && same(queryOwner, queryAddress, query) &&
               (!query || writesSameText(queryText, *query));
    }
    /// True when the model object holds the values kept, or those with another id, which is then
    /// written into its archive text: ids follow the items' order, which an item added or removed
    /// before changes.
    bool sameValues(const boost::shared_ptr<Model>& model, QString& text, int valuesAfterId)
    {
        if (!model || sameArchivedValues(values, *model))
            return true;
        Model renumbered = values;
        renumbered.setId(model->id());
        if (!sameArchivedValues(renumbered, *model) || !writeId(text, model->id(), valuesAfterId))
            return false;
        values = renumbered;
        return true;
    }

private:
    template <class T>
    static bool same(const boost::weak_ptr<T>& owner, const T* kept,
                     const boost::shared_ptr<T>& now)
    {
        return now.get() == kept && (!kept || !owner.expired());
    }

    boost::weak_ptr<Model> modelOwner;
    const Model* modelAddress = nullptr;
    Model values;
    boost::weak_ptr<Query> queryOwner;
    const Query* queryAddress = nullptr;
    QueryTextSource queryText;
};

/// A copy of the font keeps its data from being changed in place: while the item's font is a
/// copy of it, it writes the same bytes.
bool sameFontData(const QFont& kept, const QFont& now)
{
    return kept.isCopyOf(now) && kept.resolveMask() == now.resolveMask();
}

} // namespace

std::uint64_t snapshotItemRecordsWritten()
{
    return itemRecordsWritten;
}

void setKeptSnapshotRecordsCheck(
    std::function<void(const GraphicsMolecule&, const SceneSnapshotRecords&)> check)
{
    keptRecordsCheck = std::move(check);
}

/// Every value an item's record is written from, beside the record: an item whose values are
/// the same writes the same record.
struct GraphicsMolecule::KeptItemRecords
{
    struct Atom
    {
        SnapshotAtomRecord record;
        KeptObjects<corvane::Atom, QueryAtom> objects;
        QFont font;
        std::uint64_t pass = 0;
    };
    struct Bond
    {
        SnapshotBondRecord record;
        KeptObjects<corvane::Bond, QueryBond> objects;
        QAnnotations annotations;
        std::uint64_t pass = 0;
    };

    /// The record kept for the item, with the centre it has now and its atom's id; null when the
    /// item would write another now.
    const SnapshotAtomRecord* kept(const GraphicsAtom* item, const GraphicsMolecule* molecule)
    {
        const auto found = atoms.find(item);
        if (found == atoms.end())
            return nullptr;
        Atom& kept = found->second;
        SnapshotAtomRecord& record = kept.record;
        const corvane::AtomPtr atom = item->atom();
        if (!kept.objects.sameObjects(atom, item->queryAtom()) ||
            record.selected != item->isSelected() ||
            record.visible != item->isVisibleTo(molecule) || record.enabled != item->isEnabled() ||
            record.itemFlags != qint32(item->itemFlags()) ||
            record.toolFlag != (item->toolFlag() != 0) || !sameFontData(kept.font, item->font()) ||
            !kept.objects.sameValues(atom, record.atomArchive, atomValuesAfterId))
            return nullptr;
        // Nothing else in the record follows where the item lies.
        record.centre = item->centre();
        kept.pass = pass;
        return &record;
    }
    void keep(const GraphicsAtom* item, const SnapshotAtomRecord& record)
    {
        Atom& kept = atoms[item];
        kept.record = record;
        kept.objects.keep(item->atom(), item->queryAtom());
        kept.font = item->font();
        kept.pass = pass;
    }

    /// The record kept for the item, with its bond's id; null when the item would write another
    /// now.
    const SnapshotBondRecord* kept(const GraphicsBond* item)
    {
        const auto found = bonds.find(item);
        if (found == bonds.end())
            return nullptr;
        Bond& kept = found->second;
        SnapshotBondRecord& record = kept.record;
        const corvane::BondPtr bond = item->bond();
        if (!kept.objects.sameObjects(bond, item->queryBond()) ||
            record.enabled != item->isEnabled() || record.toolFlag != (item->toolFlag() != 0) ||
            record.style != item->drawingStyle() || !(kept.annotations == item->annotations()) ||
            !kept.objects.sameValues(bond, record.bondArchive, bondValuesAfterId))
            return nullptr;
        kept.pass = pass;
        return &record;
    }
    void keep(const GraphicsBond* item, const SnapshotBondRecord& record)
    {
        Bond& kept = bonds[item];
        kept.record = record;
        kept.objects.keep(item->bond(), item->queryBond());
        kept.annotations = item->annotations();
        kept.pass = pass;
    }

    /// Starts a pass over the items; what the last pass wrote at another stream version is
    /// dropped.
    void begin(int streamVersion)
    {
        if (version != streamVersion) {
            atoms.clear();
            bonds.clear();
            version = streamVersion;
        }
        ++pass;
    }
    /// Lets go of the records of items the pass did not meet.
    void end(qsizetype atomItems, qsizetype bondItems)
    {
        if (qsizetype(atoms.size()) > atomItems)
            std::erase_if(atoms, [this](const auto& entry) { return entry.second.pass != pass; });
        if (qsizetype(bonds.size()) > bondItems)
            std::erase_if(bonds, [this](const auto& entry) { return entry.second.pass != pass; });
    }

    int version = -1;
    std::uint64_t pass = 0;
    std::unordered_map<const GraphicsAtom*, Atom> atoms;
    std::unordered_map<const GraphicsBond*, Bond> bonds;
};

void GraphicsMolecule::writeSnapshot(QDataStream& stream, int selectionOnly) const
{
    encodeSceneSnapshot(stream, snapshotRecords(stream, selectionOnly));
}

SnapshotAtomRecord GraphicsMolecule::atomRecord(const GraphicsAtom* item, const QDataStream& stream,
                                                const SnapshotAtomRecord* read) const
{
    SnapshotAtomRecord record;
    record.hasAtom = bool(item->atom());
    if (record.hasAtom)
        record.atomArchive = atomArchiveText(*item->atom());
    record.hasQueryAtom = bool(item->queryAtom());
    if (record.hasQueryAtom)
        record.queryAtomArchive = read && read->hasQueryAtom
                                      ? read->queryAtomArchive
                                      : queryAtomArchiveText(*item->queryAtom());
    record.centre = item->centre();
    record.selected = item->isSelected();
    record.visible = item->isVisibleTo(this);
    record.enabled = item->isEnabled();
    record.itemFlags = qint32(item->itemFlags());
    record.toolFlag = item->toolFlag() != 0;
    record.font = encodedFont(stream, item->font());
    return record;
}

SnapshotBondRecord GraphicsMolecule::bondRecord(const GraphicsBond* item, qint32 first,
                                                qint32 second, const QDataStream& stream,
                                                const SnapshotBondRecord* read) const
{
    SnapshotBondRecord record;
    record.firstAtom = first;
    record.secondAtom = second;
    // The item's own bond, not a copy: its text is kept by the object.
    static const corvane::Bond noBond;
    record.bondArchive = bondArchiveText(item->bond() ? *item->bond() : noBond);
    record.hasQueryBond = bool(item->queryBond());
    if (record.hasQueryBond)
        record.queryBondArchive = read && read->hasQueryBond
                                      ? read->queryBondArchive
                                      : queryBondArchiveText(*item->queryBond());
    record.annotations = encodedAnnotations(stream, item->annotations());
    record.enabled = item->isEnabled();
    record.toolFlag = item->toolFlag() != 0;
    record.style = item->drawingStyle();
    return record;
}

SceneSnapshotRecords GraphicsMolecule::snapshotRecords(const QDataStream& stream,
                                                       int selectionOnly) const
{
    return snapshotRecords(stream, selectionOnly, true);
}

SceneSnapshotRecords GraphicsMolecule::snapshotRecords(const QDataStream& stream, int selectionOnly,
                                                       bool takeKept) const
{
    const bool selection = selectionOnly == 1;
    // Only the whole scene's records are kept: the history writes them at every step.
    KeptItemRecords* kept = nullptr;
    if (takeKept && !selection) {
        if (!m_keptRecords)
            m_keptRecords = std::make_shared<KeptItemRecords>();
        kept = m_keptRecords.get();
        kept->begin(stream.version());
    }
    const QList<GraphicsAtom*> atomItems = selection ? selectedAtoms(false) : atoms();
    const QList<GraphicsBond*> bondItems = selection ? selectedBonds(false) : bonds();
    QHash<const GraphicsAtom*, qint32> indexes;
    indexes.reserve(atomItems.size());
    SceneSnapshotRecords records;
    records.atoms.reserve(atomItems.size());
    records.bonds.reserve(bondItems.size());
    for (GraphicsAtom* item : atomItems) {
        indexes.insert(item, qint32(records.atoms.size()));
        if (const SnapshotAtomRecord* record = kept ? kept->kept(item, this) : nullptr) {
            records.atoms.append(*record);
            continue;
        }
        ++itemRecordsWritten;
        records.atoms.append(atomRecord(item, stream));
        if (kept)
            kept->keep(item, records.atoms.back());
    }
    const auto indexOf = [&indexes](const GraphicsAtom* atom) {
        return indexes.value(atom, -1);
    };
    for (GraphicsBond* item : bondItems) {
        const qint32 first = indexOf(item->beginAtom());
        const qint32 second = indexOf(item->endAtom());
        if (first < 0 || second < 0)
            continue;
        // A record names its atoms by their indexes, which nothing else in it follows.
        if (const SnapshotBondRecord* record = kept ? kept->kept(item) : nullptr) {
            records.bonds.append(*record);
            records.bonds.back().firstAtom = first;
            records.bonds.back().secondAtom = second;
            continue;
        }
        ++itemRecordsWritten;
        records.bonds.append(bondRecord(item, first, second, stream));
        if (kept)
            kept->keep(item, records.bonds.back());
    }
    if (kept)
        kept->end(atomItems.size(), bondItems.size());
    // A linker goes only with both of its ends, so that a pasted selection never attaches one
    // to an atom it did not have.
    for (GraphicsLinker* item : linkers()) {
        const qint32 first = indexOf(item->firstAtom());
        const qint32 second = indexOf(item->secondAtom());
        if (first < 0 || second < 0)
            continue;
        SnapshotLinkerRecord record;
        record.label = item->label();
        record.firstAtom = first;
        record.secondAtom = second;
        record.conditionArchive = conditionArchiveText(item->lengthCondition());
        record.cyclicity = item->cyclicity();
        records.linkers.append(record);
    }
    records.settings = encodedValue(
        stream, [this](QDataStream& out) { writeChemicalDiagramSettings(out, m_settings); });
    records.position = pos();
    if (kept && keptRecordsCheck)
        keptRecordsCheck(*this, records);
    return records;
}

GraphicsAtom* GraphicsMolecule::snapshotAtomItem(GraphicsAtom* reused,
                                                 const SceneSnapshotRecords& records,
                                                 const SnapshotModels& models, qsizetype index,
                                                 const QDataStream& stream)
{
    const SnapshotAtomRecord& record = records.atoms[index];
    const corvane::AtomPtr& atom = models.atoms[std::size_t(index)];
    // As addAtom places a new atom, but with the label laid out once, after the bonds.
    atom->setPosition(modelPosition(record.centre, m_sceneBondLength));
    atom->setPosition3D(corvane::XYZCoordinate());
    GraphicsAtom* item = reused;
    if (item) {
        item->renew(atom);
        // A new item takes the centre under a new item's font, and then under the record's, which
        // moves it there; an item made over under the record's font already may not be moved.
        if (placingLeavesOff(item, record.centre))
            item->setFont(QFont());
    } else {
        item = new GraphicsAtom(atom, this, GraphicsAtom::DeferLabel{});
    }
    item->setCentre(record.centre);
    item->setQueryAtom(models.queryAtoms[std::size_t(index)]);
    applyAtomRecord(item, record, stream);
    return item;
}

QList<GraphicsAtom*> GraphicsMolecule::snapshotAtomItems(const SceneSnapshotRecords& records,
                                                         const SnapshotModels& models,
                                                         const QList<GraphicsAtom*>& reused,
                                                         const QDataStream& stream)
{
    QList<GraphicsAtom*> items;
    for (qsizetype i = 0; i < records.atoms.size(); ++i)
        items.append(
            snapshotAtomItem(i < reused.size() ? reused[i] : nullptr, records, models, i, stream));
    return items;
}

void GraphicsMolecule::applyAtomRecord(GraphicsAtom* item, const SnapshotAtomRecord& record,
                                       const QDataStream& stream)
{
    // Atom items are made selectable by the tools; a selected record brings that back.
    if (record.selected)
        item->setFlag(ItemIsSelectable, true);
    item->setSelected(record.selected);
    item->setVisible(record.visible);
    item->setEnabled(record.enabled);
    item->setItemFlags(std::uint32_t(record.itemFlags));
    item->setToolFlag(record.toolFlag ? 1 : 0);
    QFont font;
    readEncodedValue(record.font, stream, [&font](QDataStream& in) { in >> font; });
    if (item->font() != font)
        item->setFont(keptCopyOfFont(stream, font, &record.font));
    item->setCentre(record.centre);
}

GraphicsBond* GraphicsMolecule::snapshotBondItem(GraphicsBond* reused,
                                                 const QList<GraphicsAtom*>& atomItems,
                                                 const SnapshotBondRecord& record,
                                                 const SnapshotModels& models, std::size_t index,
                                                 const QDataStream& stream)
{
    GraphicsAtom* first = atomItems[record.firstAtom];
    GraphicsAtom* second = atomItems[record.secondAtom];
    const corvane::BondPtr& bond = models.bonds[index];
    GraphicsBond* item = reused;
    if (item)
        item->renew(bond, first, second);
    else
        item = addBond(first, second, bond);
    applyBondRecord(item, record, stream);
    if (record.hasQueryBond)
        item->setQueryBond(models.queryBonds[index]);
    return item;
}

void GraphicsMolecule::applyBondRecord(GraphicsBond* item, const SnapshotBondRecord& record,
                                       const QDataStream& stream)
{
    item->setEnabled(record.enabled);
    item->setToolFlag(record.toolFlag ? 1 : 0);
    QAnnotations annotations;
    readEncodedValue(record.annotations, stream,
                     [&annotations](QDataStream& in) { in >> annotations; });
    item->annotations() = annotations;
    item->setDrawingStyle(record.style);
}

void GraphicsMolecule::finishSnapshotItems(const SceneSnapshotRecords& records,
                                           const QList<GraphicsAtom*>& atomItems,
                                           const SnapshotModels& models, const QDataStream& stream,
                                           bool updateLabels)
{
    for (qsizetype i = 0; i < records.linkers.size(); ++i) {
        const SnapshotLinkerRecord& record = records.linkers[i];
        if (!records.namesTwoAtoms(record.firstAtom, record.secondAtom))
            continue;
        GraphicsLinker* item =
            createLinkerItem(atomItems[record.firstAtom], atomItems[record.secondAtom], this);
        item->setLengthCondition(models.conditions[i]);
        item->setLabel(record.label);
        item->setCyclicity(record.cyclicity);
        item->setOption(~0u, false);
    }

    if (updateLabels)
        for (GraphicsAtom* atom : atoms())
            atom->updateLabel();
    for (GraphicsBond* bond : bonds())
        bond->setVisible(bond->beginAtom() && bond->endAtom() &&
                         bond->beginAtom()->isVisibleTo(this) &&
                         bond->endAtom()->isVisibleTo(this));

    ChemicalDiagramSettings settings;
    readEncodedValue(records.settings, stream,
                     [&settings](QDataStream& in) { readChemicalDiagramSettings(in, settings); });
    settings.setLabelFont(keptCopyOfFont(stream, settings.labelFont()));
    setSettings(settings);
    setPos(records.position);
}

bool GraphicsMolecule::readSnapshot(QDataStream& stream)
{
    SceneSnapshotRecords records;
    SnapshotModels models;
    if (!decodeSceneSnapshot(stream, records) || !loadSnapshotModels(records, models))
        return false;

    const QList<GraphicsAtom*> atomItems = snapshotAtomItems(records, models, {}, stream);
    // Bonds and linkers of a damaged snapshot that name a missing atom are dropped.
    for (qsizetype i = 0; i < records.bonds.size(); ++i) {
        const SnapshotBondRecord& record = records.bonds[i];
        if (!records.namesTwoAtoms(record.firstAtom, record.secondAtom))
            continue;
        snapshotBondItem(nullptr, atomItems, record, models, std::size_t(i), stream);
    }
    finishSnapshotItems(records, atomItems, models, stream, true);
    return true;
}

bool GraphicsMolecule::restoreKeepingItems(const QByteArray& bytes, bool queryMode,
                                           const SceneSnapshotRecords* liveRecords)
{
    SceneSnapshotRecords target;
    if (atoms().isEmpty() || !decodeSceneSnapshot(bytes, target))
        return false;
    return restoreKeepingItems(target, queryMode, liveRecords);
}

bool GraphicsMolecule::restoreKeepingItems(const SceneSnapshotRecords& records, bool queryMode,
                                           const SceneSnapshotRecords* liveRecords)
{
    const QList<GraphicsAtom*> currentAtoms = atoms();
    if (currentAtoms.isEmpty())
        return false;
    const QList<GraphicsBond*> currentBonds = bonds();
    // Records share their texts: the copy is cheap, and the restore keeps it.
    SceneSnapshotRecords target = records;
    // The encoded values of records are read at the default stream version, as written.
    const QDataStream stream;
    if (restoreChangedItems(target, stream, queryMode, liveRecords))
        return true;
    m_restored.reset();
    // The model objects the items hold now, under the texts they write now, stand for the same
    // texts in the snapshot: kept, they keep their identity.
    SnapshotModels current;
    for (const GraphicsAtom* item : currentAtoms) {
        current.atoms.push_back(item->atom());
        current.queryAtoms.push_back(item->queryAtom());
    }
    for (const GraphicsBond* item : currentBonds) {
        current.bonds.push_back(item->bond());
        current.queryBonds.push_back(item->queryBond());
    }
    // The texts the items wrote for the live state stand for writing them again.
    KnownSnapshotModels known = liveRecords && liveRecords->atoms.size() == currentAtoms.size() &&
                                        liveRecords->bonds.size() == currentBonds.size()
                                    ? knownSnapshotModels(current, *liveRecords)
                                    : knownSnapshotModels(current);
    SnapshotModels models;
    if (!loadSnapshotModels(target, models, nullptr, &known))
        return false;

    // The items are taken over in their order, record by record, so the children keep the order
    // of the records; only the surplus at the end goes, and only the shortfall is made new.
    for (GraphicsLinker* linker : linkers())
        removeLinker(linker);
    for (GraphicsAtom* item : currentAtoms)
        for (GraphicsBond* bond : QList<GraphicsBond*>(item->bonds()))
            item->removeBond(bond);
    qsizetype bondRecords = 0;
    for (const SnapshotBondRecord& record : target.bonds)
        if (target.namesTwoAtoms(record.firstAtom, record.secondAtom))
            ++bondRecords;
    for (qsizetype i = 0; i < currentBonds.size(); ++i)
        if (i < bondRecords)
            currentBonds[i]->detachAtoms();
        else
            removeBond(currentBonds[i]);
    for (qsizetype i = target.atoms.size(); i < currentAtoms.size(); ++i)
        removeAtom(currentAtoms[i]);
    // The molecule's own state as a molecule just made has it until the labels are laid out; the
    // scale is the one the caller set to read under.
    m_settings = ChemicalDiagramSettings();
    m_queryMode = false;

    const QList<GraphicsAtom*> atomItems = snapshotAtomItems(target, models, currentAtoms, stream);
    qsizetype bondCount = 0;
    for (qsizetype i = 0; i < target.bonds.size(); ++i) {
        const SnapshotBondRecord& record = target.bonds[i];
        if (!target.namesTwoAtoms(record.firstAtom, record.secondAtom))
            continue;
        snapshotBondItem(bondCount < currentBonds.size() ? currentBonds[bondCount] : nullptr,
                         atomItems, record, models, std::size_t(i), stream);
        ++bondCount;
    }
    m_lastRestoreWork = {atomItems.size(), bondCount};
    const QFont firstFont = keptCopyOfFont(stream, m_settings.labelFont());
    finishSnapshotItems(target, atomItems, models, stream, false);
    // Each label is laid out once, as a read into a new molecule and then a label update in
    // the query mode would leave it.
    m_queryMode = queryMode;
    for (GraphicsAtom* atom : atomItems)
        atom->finishDeferredLabel(queryMode, firstFont);
    rememberRestoredState(std::move(target), queryMode);
    m_restored->queryAtomsRead.resize(std::size_t(atomItems.size()));
    std::iota(m_restored->queryAtomsRead.begin(), m_restored->queryAtomsRead.end(), 0);
    m_restored->queryBondsRead.resize(std::size_t(bondCount));
    std::iota(m_restored->queryBondsRead.begin(), m_restored->queryBondsRead.end(), 0);
    m_lastRestoreWork.queryObjectsRead = atomItems.size() + bondCount;
    return true;
}

namespace {

/// The indexes of the bond records that name two atoms: the ones a read makes items of.
QList<qsizetype> readBondRecords(const SceneSnapshotRecords& records)
{
    QList<qsizetype> indexes;
    for (qsizetype i = 0; i < records.bonds.size(); ++i)
        if (records.namesTwoAtoms(records.bonds[i].firstAtom, records.bonds[i].secondAtom))
            indexes.append(i);
    return indexes;
}

} // namespace

void GraphicsMolecule::rememberRestoredState(SceneSnapshotRecords records, bool queryMode,
                                             const SceneSnapshotRecords* written,
                                             const std::vector<qsizetype>* writtenAtoms,
                                             const std::vector<qsizetype>* writtenBonds)
{
    const QDataStream stream;
    RestoredState state;
    state.records = std::move(records);
    state.queryMode = queryMode;
    const QList<GraphicsAtom*> atomItems = atoms();
    const QList<GraphicsBond*> bondItems = bonds();
    // The items stand for the records in their order; their query objects are the ones read.
    const QList<qsizetype> bondRecords = readBondRecords(state.records);
    const bool itemsOfRecords =
        atomItems.size() == state.records.atoms.size() && bondItems.size() == bondRecords.size();
    QHash<const GraphicsAtom*, qint32> indexes;
    indexes.reserve(atomItems.size());
    state.atoms.reserve(std::size_t(atomItems.size()));
    state.written.atoms.reserve(atomItems.size());
    state.bonds.reserve(std::size_t(bondItems.size()));
    state.written.bonds.reserve(bondItems.size());
    for (qsizetype i = 0; i < atomItems.size(); ++i) {
        const GraphicsAtom* item = atomItems[i];
        indexes.insert(item, qint32(i));
        state.atoms.push_back({item, item->atom().get(), item->queryAtom().get(), item->centre(),
                               item->isSelected(), item->isVisibleTo(this), item->isEnabled(),
                               item->itemFlags(), item->toolFlag(), item->flags()});
        // A kept item writes what it wrote before the restore, its centre aside.
        if (const qsizetype before = written && writtenAtoms ? (*writtenAtoms)[std::size_t(i)] : -1;
            before >= 0) {
            state.written.atoms.append(written->atoms[before]);
            state.written.atoms.back().centre = item->centre();
        } else {
            state.written.atoms.append(
                atomRecord(item, stream, itemsOfRecords ? &state.records.atoms[i] : nullptr));
        }
    }
    for (qsizetype b = 0; b < bondItems.size(); ++b) {
        const GraphicsBond* item = bondItems[b];
        state.bonds.push_back({item, item->bond().get(), item->queryBond().get(), item->beginAtom(),
                               item->endAtom(), item->flags(), item->isSelected()});
        const qint32 first = indexes.value(item->beginAtom(), -1);
        const qint32 second = indexes.value(item->endAtom(), -1);
        if (const qsizetype before = written && writtenBonds ? (*writtenBonds)[std::size_t(b)] : -1;
            before >= 0) {
            // ... with the indexes of its atoms now.
            state.written.bonds.append(written->bonds[before]);
            state.written.bonds.back().firstAtom = first;
            state.written.bonds.back().secondAtom = second;
        } else {
            state.written.bonds.append(
                bondRecord(item, first, second, stream,
                           itemsOfRecords ? &state.records.bonds[bondRecords[b]] : nullptr));
        }
    }
    m_restored = std::move(state);
}

void GraphicsMolecule::noteToolState()
{
    if (!m_restored)
        return;
    const QList<GraphicsAtom*> atomItems = atoms();
    const QList<GraphicsBond*> bondItems = bonds();
    RestoredState& state = *m_restored;
    for (std::size_t i = 0; i < state.atoms.size() && qsizetype(i) < atomItems.size(); ++i) {
        const GraphicsAtom* item = atomItems[qsizetype(i)];
        RestoredAtom& kept = state.atoms[i];
        if (kept.item != item || qsizetype(i) >= state.written.atoms.size())
            continue;
        kept.flags = item->flags();
        kept.itemFlags = item->itemFlags();
        kept.toolFlag = item->toolFlag();
        state.written.atoms[qsizetype(i)].itemFlags = qint32(item->itemFlags());
        state.written.atoms[qsizetype(i)].toolFlag = item->toolFlag() != 0;
    }
    for (std::size_t b = 0; b < state.bonds.size() && qsizetype(b) < bondItems.size(); ++b) {
        const GraphicsBond* item = bondItems[qsizetype(b)];
        RestoredBond& kept = state.bonds[b];
        if (kept.item != item || qsizetype(b) >= state.written.bonds.size())
            continue;
        kept.flags = item->flags();
        state.written.bonds[qsizetype(b)].toolFlag = item->toolFlag() != 0;
    }
}

void GraphicsMolecule::keepRestoredQueryTexts() const
{
    if (!m_restored)
        return;
    const RestoredState& state = *m_restored;
    const SceneSnapshotRecords& written = state.written;
    for (const qsizetype i : state.queryAtomsRead) {
        if (std::size_t(i) >= state.atoms.size() || i >= written.atoms.size())
            continue;
        if (const QueryAtomPtr& queryAtom = state.atoms[std::size_t(i)].item->queryAtom();
            queryAtom && written.atoms[i].hasQueryAtom)
            keepQueryAtomArchiveText(*queryAtom, written.atoms[i].queryAtomArchive);
    }
    for (const qsizetype b : state.queryBondsRead) {
        if (std::size_t(b) >= state.bonds.size() || b >= written.bonds.size())
            continue;
        if (const auto& queryBond = state.bonds[std::size_t(b)].item->queryBond();
            queryBond && written.bonds[b].hasQueryBond)
            keepQueryBondArchiveText(*queryBond, written.bonds[b].queryBondArchive);
    }
}

namespace {

/// True when the two texts differ at most in the id they end with.
bool sameTextButId(const QString& a, const QString& b, int valuesAfter)
{
    const auto [aBegin, aEnd] = idRange(a, valuesAfter);
    const auto [bBegin, bEnd] = idRange(b, valuesAfter);
    return aEnd > 0 && bEnd > 0 && QStringView(a).first(aBegin) == QStringView(b).first(bBegin) &&
           QStringView(a).sliced(aEnd) == QStringView(b).sliced(bEnd);
}

/// The id an archive text ends with.
std::optional<int> archivedId(const QString& text, int valuesAfter)
{
    const auto [begin, end] = idRange(text, valuesAfter);
    if (end == 0)
        return std::nullopt;
    return QStringView(text).sliced(begin, end - begin).toInt();
}

/// `b` with the atom text of `a` when the two texts differ only in the id: ids follow the
/// items' order, which an item added or removed before them changes.
SnapshotAtomRecord withAtomTextOf(const SnapshotAtomRecord& a, SnapshotAtomRecord b)
{
    if (a.hasAtom && b.hasAtom && a.atomArchive != b.atomArchive &&
        sameTextButId(a.atomArchive, b.atomArchive, atomValuesAfterId))
        b.atomArchive = a.atomArchive;
    return b;
}

/// The two atom records are the same but for the item's centre and the atom's id.
bool sameAtomRecordButCentreAndId(const SnapshotAtomRecord& a, const SnapshotAtomRecord& b)
{
    if (sameSnapshotPoint(a.centre, b.centre) && a.atomArchive == b.atomArchive)
        return sameAtomRecord(a, b);
    SnapshotAtomRecord other = withAtomTextOf(a, b);
    other.centre = a.centre;
    return sameAtomRecord(a, other);
}

/// The two atom records read into the same item but for where it lies and its atom's id.
bool sameAtomRecordButPlaceAndId(const SnapshotAtomRecord& a, const SnapshotAtomRecord& b)
{
    if (!a.hasAtom || !b.hasAtom || a.atomArchive == b.atomArchive)
        return sameAtomRecordButPlace(a, b);
    const auto [aBegin, aEnd] = idRange(a.atomArchive, atomValuesAfterId);
    const auto [bBegin, bEnd] = idRange(b.atomArchive, atomValuesAfterId);
    const QStringView aId = QStringView(a.atomArchive).sliced(aBegin, aEnd - aBegin);
    if (aEnd == 0 || bEnd == 0 || aId == QStringView(b.atomArchive).sliced(bBegin, bEnd - bBegin))
        return sameAtomRecordButPlace(a, b);
    // The text of b with the id of a: the same text as a's when they differ only there.
    SnapshotAtomRecord other = withAtomTextOf(a, b);
    if (other.atomArchive != a.atomArchive)
        other.atomArchive =
            b.atomArchive.first(bBegin) + aId.toString() + b.atomArchive.sliced(bEnd);
    return sameAtomRecordButPlace(a, other);
}

/// The two bond records are the same but for the atoms they name and the bond's id.
bool sameBondRecordButEndsAndId(const SnapshotBondRecord& a, const SnapshotBondRecord& b)
{
    if (a.firstAtom == b.firstAtom && a.secondAtom == b.secondAtom &&
        a.bondArchive == b.bondArchive)
        return sameBondRecord(a, b);
    SnapshotBondRecord other = b;
    other.firstAtom = a.firstAtom;
    other.secondAtom = a.secondAtom;
    if (a.bondArchive != b.bondArchive &&
        sameTextButId(a.bondArchive, b.bondArchive, bondValuesAfterId))
        other.bondArchive = a.bondArchive;
    return sameBondRecord(a, other);
}

/// A hash of an atom record's atom text (its query atom's, without one) but for the id: records
/// the same but for their centres and ids have the same.
std::size_t atomTextKey(const SnapshotAtomRecord& record)
{
    const QString& text = record.hasAtom ? record.atomArchive : record.queryAtomArchive;
    const auto [begin, end] = idRange(text, atomValuesAfterId);
    if (end == 0)
        return qHash(text);
    return qHashMulti(0, QStringView(text).first(begin), QStringView(text).sliced(end));
}

/// Keeps of the pairs first → partner (-1 for none) a largest set whose partners increase with
/// their firsts, a longest increasing subsequence found in n log n time, and clears the others.
void keepIncreasingPairs(std::vector<qsizetype>& partner)
{
    // The first of the smallest last partner of an increasing run of each length, and for each
    // first the one before it in its run.
    std::vector<qsizetype> tails;
    std::vector<qsizetype> previous(partner.size(), -1);
    for (qsizetype i = 0; i < qsizetype(partner.size()); ++i) {
        const qsizetype value = partner[std::size_t(i)];
        if (value < 0)
            continue;
        const auto place =
            std::lower_bound(tails.begin(), tails.end(), value, [&](qsizetype tail, qsizetype v) {
                return partner[std::size_t(tail)] < v;
            });
        previous[std::size_t(i)] = place == tails.begin() ? -1 : *(place - 1);
        if (place == tails.end())
            tails.push_back(i);
        else
            *place = i;
    }
    std::vector<bool> kept(partner.size(), false);
    for (qsizetype i = tails.empty() ? -1 : tails.back(); i >= 0; i = previous[std::size_t(i)])
        kept[std::size_t(i)] = true;
    for (std::size_t i = 0; i < partner.size(); ++i)
        if (!kept[i])
            partner[i] = -1;
}

/// The partner of each record among m others, from candidate pairs (-1 for none): the most of
/// them that keep both orders, then, between two such pairs, the records left over paired from
/// either end in their order while `alike` finds them so (a record moved since is alike, not
/// equal). Without candidates, the records pair in their order where they are alike.
template <class Alike>
std::vector<qsizetype> pairedRecords(std::vector<qsizetype> partner, qsizetype m,
                                     const Alike& alike)
{
    keepIncreasingPairs(partner);
    const qsizetype n = qsizetype(partner.size());
    qsizetype next = 0;
    for (qsizetype first = 0; first < n;) {
        if (partner[std::size_t(first)] >= 0) {
            next = partner[std::size_t(first)] + 1;
            ++first;
            continue;
        }
        qsizetype end = first;
        while (end < n && partner[std::size_t(end)] < 0)
            ++end;
        qsizetype otherEnd = end < n ? partner[std::size_t(end)] : m;
        for (; first < end && next < otherEnd && alike(first, next); ++first, ++next)
            partner[std::size_t(first)] = next;
        for (qsizetype last = end; last > first && otherEnd > next && alike(last - 1, otherEnd - 1);
             --last, --otherEnd)
            partner[std::size_t(last - 1)] = otherEnd - 1;
        first = end;
    }
    return partner;
}

/// For each item, the index of the entry a restore kept for it (-1 for an item made since), in
/// increasing order: items keep their order, and the ones made since follow them.
template <class Item, class Kept>
std::vector<qsizetype> restoredIndexes(const QList<Item*>& items, const std::vector<Kept>& kept)
{
    // Mostly the items are where they were: only those after the first that is not are looked up.
    std::vector<qsizetype> restored(std::size_t(items.size()), -1);
    qsizetype same = 0;
    while (same < items.size() && std::size_t(same) < kept.size() &&
           kept[std::size_t(same)].item == items[same]) {
        restored[std::size_t(same)] = same;
        ++same;
    }
    QHash<const Item*, qsizetype> indexes;
    for (std::size_t j = std::size_t(same); j < kept.size(); ++j)
        indexes.insert(kept[j].item, qsizetype(j));
    qsizetype last = same - 1;
    for (qsizetype i = same; i < items.size(); ++i)
        if (const qsizetype j = indexes.value(items[i], -1); j > last)
            restored[std::size_t(i)] = last = j;
    return restored;
}

/// Where the items of the records to restore come from, so that they stand in the records'
/// order as a read makes them: a record keeps its paired item; one without takes the next item
/// left over before the next paired one (made over), or a new item placed before that one.
struct ItemPlaces
{
    /// The item each record takes (its index among the items), or -1 for a new one.
    std::vector<qsizetype> item;
    /// For a new item, the item it is placed before (-1: after the last).
    std::vector<qsizetype> before;
    /// For each item, its record, or -1 when no record takes it.
    std::vector<qsizetype> record;
};

ItemPlaces itemPlaces(const std::vector<qsizetype>& pairedItems, qsizetype itemCount)
{
    ItemPlaces places{pairedItems, std::vector<qsizetype>(pairedItems.size(), -1),
                      std::vector<qsizetype>(std::size_t(itemCount), -1)};
    std::vector<bool> paired(std::size_t(itemCount), false);
    for (const qsizetype item : pairedItems)
        if (item >= 0)
            paired[std::size_t(item)] = true;
    qsizetype next = 0;
    for (std::size_t r = 0; r < pairedItems.size(); ++r) {
        if (pairedItems[r] >= 0) {
            next = pairedItems[r] + 1;
        } else if (next < itemCount && !paired[std::size_t(next)]) {
            places.item[r] = next++;
        } else {
            places.before[r] = next < itemCount ? next : -1;
            continue;
        }
        places.record[std::size_t(places.item[r])] = qsizetype(r);
    }
    return places;
}

} // namespace

bool GraphicsMolecule::restoreChangedItems(const SceneSnapshotRecords& target,
                                           const QDataStream& stream, bool queryMode,
                                           const SceneSnapshotRecords* liveRecords)
{
    // A scale set since (by a clean) is no matter: every kept atom is placed at its centre
    // under the scale the caller set to read under.
    if (!liveRecords || !m_restored || m_restored->queryMode != queryMode)
        return false;
    const RestoredState& shown = *m_restored;
    const SceneSnapshotRecords& read = shown.records;
    const SceneSnapshotRecords& live = *liveRecords;
    // The settings decide every label: changed, in the records or since, all are made over.
    if (target.settings != read.settings || live.settings != read.settings)
        return false;
    const QList<GraphicsAtom*> currentAtoms = atoms();
    const QList<GraphicsBond*> currentBonds = bonds();
    // The live records are the items' own, item by item.
    if (live.atoms.size() != currentAtoms.size() || live.bonds.size() != currentBonds.size())
        return false;
    for (qsizetype b = 0; b < currentBonds.size(); ++b) {
        const SnapshotBondRecord& record = live.bonds[b];
        if (!live.namesTwoAtoms(record.firstAtom, record.secondAtom) ||
            currentBonds[b]->beginAtom() != currentAtoms[record.firstAtom] ||
            currentBonds[b]->endAtom() != currentAtoms[record.secondAtom])
            return false;
    }
    const QList<qsizetype> targetBonds = readBondRecords(target);
    const QList<qsizetype> readBonds = readBondRecords(read);
    // The items of the last restore stood for its records in their order.
    if (qsizetype(shown.atoms.size()) != read.atoms.size() ||
        shown.written.atoms.size() != read.atoms.size() ||
        qsizetype(shown.bonds.size()) != readBonds.size() ||
        shown.written.bonds.size() != readBonds.size())
        return false;

    // An item is as the last restore left it when it holds the same objects and writes what it
    // wrote then; such an item stands for the record it was read from. Items are found by
    // themselves, not by their place: an edit since may have removed or added some before them.
    // The records to restore are paired with the records read then in both orders, by their
    // texts but for the ids, as an atom or bond removed or added early in the drawing shifts
    // every later record and renumbers its object.
    // An atom is made over when it has no such item, or when one of its bonds is made over; and
    // so is each neighbour of such an atom, whose label follows the atoms it is bonded to.
    // A label follows its text, font and neighbours, never where the atom lies nor its id: an
    // item that differs from its record only in its centre, the positions its objects hold and
    // its atom's id is moved, not made over (a read places the atom at the centre; a query atom
    // takes the one read).
    const auto asRestoredButPlace = [&](qsizetype i, qsizetype j) {
        const GraphicsAtom* item = currentAtoms[i];
        const RestoredAtom& kept = shown.atoms[std::size_t(j)];
        return kept.item == item && kept.atom == item->atom().get() &&
               kept.queryAtom == item->queryAtom().get() && kept.selected == item->isSelected() &&
               kept.visible == item->isVisibleTo(this) && kept.enabled == item->isEnabled() &&
               kept.itemFlags == item->itemFlags() && kept.toolFlag == item->toolFlag() &&
               kept.flags == item->flags() && item->labelOption() == 2 && !item->isEditing() &&
               !item->labelCommitWaiting() &&
               sameAtomRecordButPlaceAndId(live.atoms[i], shown.written.atoms[j]);
    };
    std::vector<qsizetype> readOfItem = restoredIndexes(currentAtoms, shown.atoms);
    std::vector<qsizetype> itemOfRead(std::size_t(read.atoms.size()), -1);
    for (qsizetype i = 0; i < currentAtoms.size(); ++i)
        if (const qsizetype j = readOfItem[std::size_t(i)]; j >= 0 && asRestoredButPlace(i, j))
            itemOfRead[std::size_t(j)] = i;
    // Records pair first with the one in their place, then by their atom texts but for the
    // ids, where a text names one record of those left.
    const qsizetype atomCount = target.atoms.size();
    std::vector<qsizetype> sameAtoms(std::size_t(atomCount), -1);
    std::vector<bool> readPaired(std::size_t(read.atoms.size()), false);
    for (qsizetype t = 0; t < std::min(atomCount, read.atoms.size()); ++t)
        if (sameAtomRecordButCentreAndId(target.atoms[t], read.atoms[t])) {
            sameAtoms[std::size_t(t)] = t;
            readPaired[std::size_t(t)] = true;
        }
    QHash<std::size_t, qsizetype> readOfKey;
    for (qsizetype j = 0; j < read.atoms.size(); ++j) {
        if (readPaired[std::size_t(j)])
            continue;
        const std::size_t key = atomTextKey(read.atoms[j]);
        if (const auto found = readOfKey.find(key); found != readOfKey.end())
            *found = -1;
        else
            readOfKey.insert(key, j);
    }
    for (qsizetype t = 0; t < atomCount && !readOfKey.isEmpty(); ++t)
        if (const qsizetype j = sameAtoms[std::size_t(t)] < 0
                                    ? readOfKey.value(atomTextKey(target.atoms[t]), -1)
                                    : -1;
            j >= 0 && sameAtomRecordButCentreAndId(target.atoms[t], read.atoms[j]))
            sameAtoms[std::size_t(t)] = j;
    const std::vector<qsizetype> readOfTarget =
        pairedRecords(std::move(sameAtoms), read.atoms.size(), [&](qsizetype t, qsizetype j) {
            return sameAtomRecordButPlaceAndId(target.atoms[t], read.atoms[j]);
        });

    std::vector<qsizetype> itemOfTarget(std::size_t(atomCount), -1);
    std::vector<qsizetype> targetOfItem(std::size_t(currentAtoms.size()), -1);
    std::vector<bool> differs(std::size_t(atomCount), false);
    std::vector<bool> moveAtom(std::size_t(atomCount), false);
    std::vector<bool> takeQueryAtom(std::size_t(atomCount), false);
    // The id a kept atom takes from its record, where the texts differ.
    std::vector<std::optional<int>> atomIds(static_cast<std::size_t>(atomCount));
    for (qsizetype t = 0; t < atomCount; ++t) {
        const qsizetype j = readOfTarget[std::size_t(t)];
        const qsizetype i = j >= 0 ? itemOfRead[std::size_t(j)] : -1;
        const SnapshotAtomRecord& record = target.atoms[t];
        if (i >= 0 && record.hasAtom && live.atoms[i].atomArchive != record.atomArchive)
            atomIds[std::size_t(t)] = archivedId(record.atomArchive, atomValuesAfterId);
        if (i < 0 || (record.hasAtom && live.atoms[i].atomArchive != record.atomArchive &&
                      !atomIds[std::size_t(t)])) {
            differs[std::size_t(t)] = true;
            continue;
        }
        const bool move = !sameSnapshotPoint(live.atoms[i].centre, record.centre) ||
                          !sameSnapshotPoint(shown.atoms[std::size_t(j)].centre, record.centre);
        // An item a hair from its place is made over, as setPos would not move it there.
        if (move && placingLeavesOff(currentAtoms[i], record.centre)) {
            differs[std::size_t(t)] = true;
            continue;
        }
        itemOfTarget[std::size_t(t)] = i;
        targetOfItem[std::size_t(i)] = t;
        moveAtom[std::size_t(t)] = move;
        takeQueryAtom[std::size_t(t)] =
            record.hasQueryAtom && live.atoms[i].queryAtomArchive != record.queryAtomArchive;
    }
    const auto markDiffering = [&](qint32 index) {
        if (index >= 0 && index < atomCount)
            differs[std::size_t(index)] = true;
    };

    const auto bondAsRestored = [&](qsizetype b, qsizetype rb) {
        const GraphicsBond* item = currentBonds[b];
        const RestoredBond& kept = shown.bonds[std::size_t(rb)];
        return kept.item == item && kept.begin == item->beginAtom() &&
               kept.end == item->endAtom() && kept.bond == item->bond().get() &&
               kept.queryBond == item->queryBond().get() && kept.flags == item->flags() &&
               kept.selected == item->isSelected() &&
               sameBondRecordButEndsAndId(live.bonds[b], shown.written.bonds[rb]);
    };
    const std::vector<qsizetype> readOfBondItem = restoredIndexes(currentBonds, shown.bonds);
    std::vector<qsizetype> bondItemOfRead(std::size_t(readBonds.size()), -1);
    for (qsizetype b = 0; b < currentBonds.size(); ++b)
        if (const qsizetype rb = readOfBondItem[std::size_t(b)]; rb >= 0 && bondAsRestored(b, rb))
            bondItemOfRead[std::size_t(rb)] = b;
    // Bonds pair when they join paired atoms and are the same but for their ids; two atoms are
    // joined by one bond at most.
    const auto bondsPair = [&](qsizetype tb, qsizetype rb) {
        const SnapshotBondRecord& record = target.bonds[targetBonds[tb]];
        const SnapshotBondRecord& before = read.bonds[readBonds[rb]];
        return readOfTarget[std::size_t(record.firstAtom)] == before.firstAtom &&
               readOfTarget[std::size_t(record.secondAtom)] == before.secondAtom &&
               sameBondRecordButEndsAndId(record, before);
    };
    const auto endsKey = [](qsizetype first, qsizetype second) {
        return (quint64(quint32(first)) << 32) | quint32(second);
    };
    std::vector<qsizetype> sameBonds(std::size_t(targetBonds.size()), -1);
    std::vector<bool> readBondPaired(std::size_t(readBonds.size()), false);
    for (qsizetype tb = 0; tb < std::min(targetBonds.size(), readBonds.size()); ++tb)
        if (bondsPair(tb, tb)) {
            sameBonds[std::size_t(tb)] = tb;
            readBondPaired[std::size_t(tb)] = true;
        }
    QHash<quint64, qsizetype> readOfEnds;
    for (qsizetype rb = 0; rb < readBonds.size(); ++rb) {
        if (readBondPaired[std::size_t(rb)])
            continue;
        const SnapshotBondRecord& record = read.bonds[readBonds[rb]];
        readOfEnds.insert(endsKey(record.firstAtom, record.secondAtom), rb);
    }
    for (qsizetype tb = 0; tb < targetBonds.size() && !readOfEnds.isEmpty(); ++tb) {
        if (sameBonds[std::size_t(tb)] >= 0)
            continue;
        const SnapshotBondRecord& record = target.bonds[targetBonds[tb]];
        const qsizetype first = readOfTarget[std::size_t(record.firstAtom)];
        const qsizetype second = readOfTarget[std::size_t(record.secondAtom)];
        if (const qsizetype rb =
                first >= 0 && second >= 0 ? readOfEnds.value(endsKey(first, second), -1) : -1;
            rb >= 0 && bondsPair(tb, rb))
            sameBonds[std::size_t(tb)] = rb;
    }
    const std::vector<qsizetype> readOfTargetBond =
        pairedRecords(std::move(sameBonds), readBonds.size(), bondsPair);
    std::vector<qsizetype> bondItemOfTarget(std::size_t(targetBonds.size()), -1);
    std::vector<bool> bondItemPaired(std::size_t(currentBonds.size()), false);
    std::vector<bool> bondDiffers(std::size_t(targetBonds.size()), false);
    std::vector<std::optional<int>> bondIds(static_cast<std::size_t>(targetBonds.size()));
    for (qsizetype tb = 0; tb < targetBonds.size(); ++tb) {
        const qsizetype rb = readOfTargetBond[std::size_t(tb)];
        const qsizetype b = rb >= 0 ? bondItemOfRead[std::size_t(rb)] : -1;
        const SnapshotBondRecord& record = target.bonds[targetBonds[tb]];
        if (b >= 0 && live.bonds[b].bondArchive != record.bondArchive)
            bondIds[std::size_t(tb)] = archivedId(record.bondArchive, bondValuesAfterId);
        if (b < 0 ||
            (live.bonds[b].bondArchive != record.bondArchive && !bondIds[std::size_t(tb)])) {
            bondDiffers[std::size_t(tb)] = true;
            markDiffering(record.firstAtom);
            markDiffering(record.secondAtom);
            continue;
        }
        bondItemOfTarget[std::size_t(tb)] = b;
        bondItemPaired[std::size_t(b)] = true;
    }
    // A bond item that stands for no record leaves its atoms.
    for (qsizetype b = 0; b < currentBonds.size(); ++b)
        if (!bondItemPaired[std::size_t(b)])
            for (const qint32 end : {live.bonds[b].firstAtom, live.bonds[b].secondAtom})
                markDiffering(qint32(targetOfItem[std::size_t(end)]));
    std::vector<bool> renewAtom = differs;
    for (const qsizetype b : targetBonds) {
        const SnapshotBondRecord& record = target.bonds[b];
        if (differs[std::size_t(record.firstAtom)] || differs[std::size_t(record.secondAtom)])
            renewAtom[std::size_t(record.firstAtom)] = renewAtom[std::size_t(record.secondAtom)] =
                true;
    }
    std::vector<bool> renewBond(std::size_t(targetBonds.size()), false);
    for (qsizetype b = 0; b < targetBonds.size(); ++b) {
        const SnapshotBondRecord& record = target.bonds[targetBonds[b]];
        renewBond[std::size_t(b)] = bondDiffers[std::size_t(b)] ||
                                    renewAtom[std::size_t(record.firstAtom)] ||
                                    renewAtom[std::size_t(record.secondAtom)];
    }

    SnapshotModelSelection selection;
    selection.atoms = renewAtom;
    selection.queryAtoms = takeQueryAtom;
    selection.bonds.assign(std::size_t(target.bonds.size()), false);
    for (qsizetype b = 0; b < targetBonds.size(); ++b)
        selection.bonds[std::size_t(targetBonds[b])] = renewBond[std::size_t(b)];
    // The objects of the items made over or gone stand for the records made over that name
    // the texts they wrote, as in a whole restore: an item made over from the record it wrote
    // keeps them.
    std::vector<bool> atomKept(std::size_t(currentAtoms.size()), false);
    for (qsizetype t = 0; t < atomCount; ++t)
        if (const qsizetype i = itemOfTarget[std::size_t(t)]; i >= 0 && !renewAtom[std::size_t(t)])
            atomKept[std::size_t(i)] = true;
    std::vector<bool> bondKept(std::size_t(currentBonds.size()), false);
    for (qsizetype b = 0; b < targetBonds.size(); ++b)
        if (const qsizetype i = bondItemOfTarget[std::size_t(b)];
            i >= 0 && !renewBond[std::size_t(b)])
            bondKept[std::size_t(i)] = true;
    SnapshotModels spare;
    SceneSnapshotRecords spareTexts;
    for (qsizetype i = 0; i < currentAtoms.size(); ++i)
        if (!atomKept[std::size_t(i)]) {
            spare.atoms.push_back(currentAtoms[i]->atom());
            spare.queryAtoms.push_back(currentAtoms[i]->queryAtom());
            spareTexts.atoms.append(live.atoms[i]);
        }
    for (qsizetype b = 0; b < currentBonds.size(); ++b)
        if (!bondKept[std::size_t(b)]) {
            spare.bonds.push_back(currentBonds[b]->bond());
            spare.queryBonds.push_back(currentBonds[b]->queryBond());
            spareTexts.bonds.append(live.bonds[b]);
        }
    // An object a kept item holds too stays with it alone.
    const auto heldByKept = [](const auto& models, const auto& queries, const auto& items,
                               const std::vector<bool>& kept, auto model, auto query) {
        QSet<const void*> spareObjects;
        for (std::size_t i = 0; i < models.size(); ++i)
            spareObjects.unite({models[i].get(), queries[i].get()});
        spareObjects.remove(nullptr);
        for (qsizetype i = 0; i < items.size() && !spareObjects.isEmpty(); ++i)
            if (kept[std::size_t(i)] && (spareObjects.contains((items[i]->*model)().get()) ||
                                         spareObjects.contains((items[i]->*query)().get())))
                return true;
        return false;
    };
    if (heldByKept(spare.atoms, spare.queryAtoms, currentAtoms, atomKept, &GraphicsAtom::atom,
                   &GraphicsAtom::queryAtom) ||
        heldByKept(spare.bonds, spare.queryBonds, currentBonds, bondKept, &GraphicsBond::bond,
                   &GraphicsBond::queryBond))
        spare = {};
    KnownSnapshotModels known = knownSnapshotModels(spare, spareTexts);
    SnapshotModels models;
    if (!loadSnapshotModels(target, models, nullptr, &known, &selection))
        return false;

    const ItemPlaces atomPlaces = itemPlaces(itemOfTarget, currentAtoms.size());
    const ItemPlaces bondPlaces = itemPlaces(bondItemOfTarget, currentBonds.size());
    // Bonds made over or gone leave their atoms first, as atoms made over must have none.
    QSet<const GraphicsAtom*> bondListsChanged;
    for (GraphicsLinker* linker : linkers())
        removeLinker(linker);
    for (qsizetype b = 0; b < currentBonds.size(); ++b) {
        GraphicsBond* item = currentBonds[b];
        const qsizetype record = bondPlaces.record[std::size_t(b)];
        if (record >= 0 && !renewBond[std::size_t(record)])
            continue;
        for (GraphicsAtom* atom : {item->beginAtom(), item->endAtom()})
            if (atom) {
                atom->removeBond(item);
                bondListsChanged.insert(atom);
            }
        if (record >= 0)
            item->detachAtoms();
        else
            removeBond(item);
    }
    // The linkers went above, and so did the bonds of an atom no record takes: removeAtom would
    // look through every linker for each.
    for (qsizetype i = 0; i < currentAtoms.size(); ++i)
        if (GraphicsAtom* item = currentAtoms[i]; atomPlaces.record[std::size_t(i)] < 0) {
            if (!item->bonds().isEmpty()) {
                removeAtom(item);
                continue;
            }
            deleteLoneAtomItem(item);
        }
    // As the whole restore: the molecule's own state as a molecule just made has it until the
    // labels are laid out.
    m_settings = ChemicalDiagramSettings();
    m_queryMode = false;

    QList<GraphicsAtom*> atomItems;
    RestoreWork work;
    // Kept atoms whose objects now hold other values than the live records give.
    std::vector<bool> rewritten(std::size_t(atomCount), false);
    for (qsizetype t = 0; t < atomCount; ++t) {
        if (!renewAtom[std::size_t(t)]) {
            GraphicsAtom* item = currentAtoms[itemOfTarget[std::size_t(t)]];
            const QPointF& centre = target.atoms[t].centre;
            // As a kept model object of the whole restore: what no archive holds starts anew,
            // and the atom lies where a read places it, with the id its record holds.
            if (const corvane::AtomPtr& atom = item->atom()) {
                atom->setPartialCharge(corvane::Atom().partialCharge());
                const corvane::XYCoordinate position = modelPosition(centre, m_sceneBondLength);
                if (!sameBits(atom->position(), position) ||
                    !sameBits(atom->position3D(), corvane::XYZCoordinate())) {
                    atom->setPosition(position);
                    atom->setPosition3D(corvane::XYZCoordinate());
                    rewritten[std::size_t(t)] = true;
                }
                if (const std::optional<int>& id = atomIds[std::size_t(t)];
                    id && *id != atom->id()) {
                    atom->setId(*id);
                    rewritten[std::size_t(t)] = true;
                }
            }
            if (takeQueryAtom[std::size_t(t)]) {
                item->setQueryAtom(models.queryAtoms[std::size_t(t)]);
                rewritten[std::size_t(t)] = true;
            }
            if (moveAtom[std::size_t(t)]) {
                item->setCentre(centre);
                ++work.atomsMoved;
            }
            atomItems.append(item);
            continue;
        }
        const qsizetype reused = atomPlaces.item[std::size_t(t)];
        GraphicsAtom* item = snapshotAtomItem(reused >= 0 ? currentAtoms[reused] : nullptr, target,
                                              models, t, stream);
        if (const qsizetype before = atomPlaces.before[std::size_t(t)]; reused < 0 && before >= 0)
            item->stackBefore(currentAtoms[before]);
        atomItems.append(item);
        ++work.atomsRenewed;
    }
    QList<GraphicsBond*> bondItems;
    std::vector<bool> bondRewritten(std::size_t(targetBonds.size()), false);
    for (qsizetype b = 0; b < targetBonds.size(); ++b) {
        if (!renewBond[std::size_t(b)]) {
            GraphicsBond* item = currentBonds[bondItemOfTarget[std::size_t(b)]];
            if (const std::optional<int>& id = bondIds[std::size_t(b)];
                id && item->bond() && *id != item->bond()->id()) {
                item->bond()->setId(*id);
                bondRewritten[std::size_t(b)] = true;
            }
            bondItems.append(item);
            continue;
        }
        const qsizetype reused = bondPlaces.item[std::size_t(b)];
        GraphicsBond* item = snapshotBondItem(reused >= 0 ? currentBonds[reused] : nullptr,
                                              atomItems, target.bonds[targetBonds[b]], models,
                                              std::size_t(targetBonds[b]), stream);
        if (const qsizetype before = bondPlaces.before[std::size_t(b)]; reused < 0 && before >= 0)
            item->stackBefore(currentBonds[before]);
        bondItems.append(item);
        ++work.bondsRenewed;
    }
    // A kept atom whose bonds were made over lists them in the records' order, as a read adds
    // them.
    const auto relisted = [&](qint32 t) {
        return !renewAtom[std::size_t(t)] && bondListsChanged.contains(atomItems[t]);
    };
    for (qint32 t = 0; t < qint32(atomCount); ++t)
        if (relisted(t))
            for (GraphicsBond* bond : QList<GraphicsBond*>(atomItems[t]->bonds()))
                atomItems[t]->removeBond(bond);
    for (qsizetype b = 0; b < targetBonds.size(); ++b) {
        const SnapshotBondRecord& record = target.bonds[targetBonds[b]];
        for (const qint32 end : {record.firstAtom, record.secondAtom})
            if (relisted(end))
                atomItems[end]->addBond(bondItems[b]);
    }
    m_lastRestoreWork = work;
    const QFont firstFont = keptCopyOfFont(stream, m_settings.labelFont());
    finishSnapshotItems(target, atomItems, models, stream, false);
    m_queryMode = queryMode;
    for (qsizetype t = 0; t < atomCount; ++t)
        if (renewAtom[std::size_t(t)])
            atomItems[t]->finishDeferredLabel(queryMode, firstFont);
    // A kept item writes its live record again, but for an atom given a new position, id or
    // query atom, or a bond given a new id, which writes its record anew.
    std::vector<qsizetype> liveAtoms(std::size_t(atomCount), -1);
    for (std::size_t t = 0; t < liveAtoms.size(); ++t)
        if (!renewAtom[t] && !rewritten[t])
            liveAtoms[t] = itemOfTarget[t];
    std::vector<qsizetype> liveBonds(std::size_t(targetBonds.size()), -1);
    for (std::size_t b = 0; b < liveBonds.size(); ++b)
        if (!renewBond[b] && !bondRewritten[b])
            liveBonds[b] = bondItemOfTarget[b];
    rememberRestoredState(target, queryMode, &live, &liveAtoms, &liveBonds);
    for (qsizetype t = 0; t < atomCount; ++t)
        if (renewAtom[std::size_t(t)] || takeQueryAtom[std::size_t(t)])
            m_restored->queryAtomsRead.push_back(t);
    for (qsizetype b = 0; b < targetBonds.size(); ++b)
        if (renewBond[std::size_t(b)])
            m_restored->queryBondsRead.push_back(b);
    m_lastRestoreWork.queryObjectsRead =
        qsizetype(m_restored->queryAtomsRead.size() + m_restored->queryBondsRead.size());
    return true;
}

SceneSnapshotRecords GraphicsMolecule::freshSnapshotRecords() const
{
    const QDataStream stream;
    return snapshotRecords(stream, 0, false);
}

SceneSnapshotRecords GraphicsMolecule::snapshotRecords(int selectionOnly) const
{
    const QDataStream stream;
    return snapshotRecords(stream, selectionOnly);
}

QByteArray GraphicsMolecule::snapshot(int selectionOnly) const
{
    return encodedSceneSnapshot(snapshotRecords(selectionOnly));
}

GraphicsMolecule* GraphicsMolecule::fromSnapshot(const QByteArray& bytes)
{
    auto* molecule = new GraphicsMolecule;
    QDataStream stream(bytes);
    molecule->readSnapshot(stream);
    return molecule;
}

bool GraphicsMolecule::pasteSnapshot(const QByteArray& bytes, QList<GraphicsAtom*>& newAtoms,
                                     QList<GraphicsBond*>& newBonds)
{
    const QList<GraphicsAtom*> atomsBefore = atoms();
    const QList<GraphicsBond*> bondsBefore = bonds();
    QDataStream stream(bytes);
    if (!readSnapshot(stream))
        return false;
    for (GraphicsAtom* atom : atoms())
        if (!atomsBefore.contains(atom))
            newAtoms.append(atom);
    for (GraphicsBond* bond : bonds())
        if (!bondsBefore.contains(bond))
            newBonds.append(bond);
    return true;
}

void copySnapshotToClipboard(const QByteArray& bytes)
{
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return;
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return;
    auto* data = new QMimeData;
    data->setData(QString::fromLatin1(graphicsMoleculeSnapshotMimeType), bytes);
    clipboard->setMimeData(data);
}

void snapshotFromClipboard(QByteArray& bytes)
{
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return;
    const QClipboard* clipboard = QGuiApplication::clipboard();
    const QMimeData* data = clipboard ? clipboard->mimeData() : nullptr;
    const QString type = QString::fromLatin1(graphicsMoleculeSnapshotMimeType);
    if (data && data->hasFormat(type))
        bytes = data->data(type);
}
