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

#include <algorithm>
#include <bit>
#include <cstdint>
#include <functional>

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

/// The encoding of the value, made again only when `same` says the value last encoded (at the
/// same stream version) differs: items mostly hold copies of one font, bonds the same (no)
/// annotations.
template <class T, class Same>
QByteArray keptEncoding(const QDataStream& like, const T& value, Same same)
{
    struct Kept
    {
        T value;
        int version = -1;
        QByteArray bytes;
    };
    thread_local Kept kept;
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

} // namespace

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
    record.bondArchive = bondArchiveText(item->bond() ? *item->bond() : corvane::Bond());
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
    const bool selection = selectionOnly == 1;
    const QList<GraphicsAtom*> atomItems = selection ? selectedAtoms(false) : atoms();
    QHash<const GraphicsAtom*, qint32> indexes;
    SceneSnapshotRecords records;
    for (GraphicsAtom* item : atomItems) {
        indexes.insert(item, qint32(records.atoms.size()));
        records.atoms.append(atomRecord(item, stream));
    }
    const auto indexOf = [&indexes](const GraphicsAtom* atom) {
        return indexes.value(atom, -1);
    };
    for (GraphicsBond* item : selection ? selectedBonds(false) : bonds()) {
        const qint32 first = indexOf(item->beginAtom());
        const qint32 second = indexOf(item->endAtom());
        if (first < 0 || second < 0)
            continue;
        records.bonds.append(bondRecord(item, first, second, stream));
    }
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
    if (item)
        item->renew(atom);
    else
        item = new GraphicsAtom(atom, this, GraphicsAtom::DeferLabel{});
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
        item->setFont(font);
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
    const QFont firstFont = m_settings.labelFont();
    finishSnapshotItems(target, atomItems, models, stream, false);
    // Each label is laid out once, as a read into a new molecule and then a label update in
    // the query mode would leave it.
    m_queryMode = queryMode;
    for (GraphicsAtom* atom : atomItems)
        atom->finishDeferredLabel(queryMode, firstFont);
    rememberRestoredState(std::move(target), queryMode);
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
                                             const std::vector<bool>* keptAtoms,
                                             const std::vector<bool>* keptBonds)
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
    for (qsizetype i = 0; i < atomItems.size(); ++i) {
        const GraphicsAtom* item = atomItems[i];
        indexes.insert(item, qint32(i));
        state.atoms.push_back({item, item->atom().get(), item->queryAtom().get(), item->centre(),
                               item->isSelected(), item->isVisibleTo(this), item->isEnabled(),
                               item->itemFlags(), item->toolFlag(), item->flags()});
        // A kept item writes what it wrote before the restore, its centre aside.
        if (written && keptAtoms && (*keptAtoms)[std::size_t(i)]) {
            state.written.atoms.append(written->atoms[i]);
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
        if (written && keptBonds && (*keptBonds)[std::size_t(b)])
            state.written.bonds.append(written->bonds[b]);
        else
            state.written.bonds.append(bondRecord(
                item, indexes.value(item->beginAtom(), -1), indexes.value(item->endAtom(), -1),
                stream, itemsOfRecords ? &state.records.bonds[bondRecords[b]] : nullptr));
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
    const SceneSnapshotRecords& written = m_restored->written;
    const QList<GraphicsAtom*> atomItems = atoms();
    const QList<GraphicsBond*> bondItems = bonds();
    if (atomItems.size() != written.atoms.size() || bondItems.size() != written.bonds.size())
        return;
    for (qsizetype i = 0; i < atomItems.size(); ++i)
        if (const QueryAtomPtr& queryAtom = atomItems[i]->queryAtom();
            queryAtom && written.atoms[i].hasQueryAtom)
            keepQueryAtomArchiveText(*queryAtom, written.atoms[i].queryAtomArchive);
    for (qsizetype b = 0; b < bondItems.size(); ++b)
        if (const auto& queryBond = bondItems[b]->queryBond();
            queryBond && written.bonds[b].hasQueryBond)
            keepQueryBondArchiveText(*queryBond, written.bonds[b].queryBondArchive);
}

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

    // An item is as the last restore left it when it holds the same objects and writes what it
    // wrote then; such an item stands for the record it was read from. An atom is made over
    // when it is not, or when the record it stands for differs from the one to restore, or when
    // one of its bonds is made over; and so is each neighbour of such an atom, whose label
    // follows the atoms it is bonded to.
    // A label follows its text, font and neighbours, never where the atom lies: an item that
    // differs from its record only in its centre and the positions its objects hold is moved,
    // not made over (a read places the atom at the centre; a query atom takes the one read).
    const qsizetype atomCount = target.atoms.size();
    const auto asRestoredButPlace = [&](qsizetype i) {
        if (std::size_t(i) >= shown.atoms.size() || i >= read.atoms.size())
            return false;
        const GraphicsAtom* item = currentAtoms[i];
        const RestoredAtom& kept = shown.atoms[std::size_t(i)];
        return kept.item == item && kept.atom == item->atom().get() &&
               kept.queryAtom == item->queryAtom().get() && kept.selected == item->isSelected() &&
               kept.visible == item->isVisibleTo(this) && kept.enabled == item->isEnabled() &&
               kept.itemFlags == item->itemFlags() && kept.toolFlag == item->toolFlag() &&
               kept.flags == item->flags() && item->labelOption() == 2 && !item->isEditing() &&
               !item->labelCommitWaiting() &&
               sameAtomRecordButPlace(live.atoms[i], shown.written.atoms[i]);
    };
    std::vector<bool> differs(std::size_t(atomCount), false);
    std::vector<bool> moveAtom(std::size_t(atomCount), false);
    std::vector<bool> takeQueryAtom(std::size_t(atomCount), false);
    for (qsizetype i = 0; i < atomCount; ++i) {
        if (i >= currentAtoms.size() || !asRestoredButPlace(i) ||
            !sameAtomRecordButPlace(target.atoms[i], read.atoms[i])) {
            differs[std::size_t(i)] = true;
            continue;
        }
        moveAtom[std::size_t(i)] =
            !sameSnapshotPoint(live.atoms[i].centre, target.atoms[i].centre) ||
            !sameSnapshotPoint(shown.atoms[std::size_t(i)].centre, target.atoms[i].centre);
        takeQueryAtom[std::size_t(i)] =
            target.atoms[i].hasQueryAtom &&
            live.atoms[i].queryAtomArchive != target.atoms[i].queryAtomArchive;
    }
    const auto markDiffering = [&](qint32 index) {
        if (index >= 0 && index < atomCount)
            differs[std::size_t(index)] = true;
    };
    const auto bondAsRestored = [&](qsizetype b) {
        if (std::size_t(b) >= shown.bonds.size() || b >= readBonds.size())
            return false;
        const GraphicsBond* item = currentBonds[b];
        const RestoredBond& kept = shown.bonds[std::size_t(b)];
        return kept.item == item && kept.begin == item->beginAtom() &&
               kept.end == item->endAtom() && kept.bond == item->bond().get() &&
               kept.queryBond == item->queryBond().get() && kept.flags == item->flags() &&
               kept.selected == item->isSelected() &&
               sameBondRecord(live.bonds[b], shown.written.bonds[b]);
    };
    std::vector<bool> bondDiffers(std::size_t(targetBonds.size()), false);
    for (qsizetype b = 0; b < std::max(targetBonds.size(), currentBonds.size()); ++b) {
        const bool inTarget = b < targetBonds.size();
        const bool current = b < currentBonds.size();
        if (inTarget && current && bondAsRestored(b) &&
            sameBondRecord(target.bonds[targetBonds[b]], read.bonds[readBonds[b]]))
            continue;
        if (inTarget) {
            bondDiffers[std::size_t(b)] = true;
            markDiffering(target.bonds[targetBonds[b]].firstAtom);
            markDiffering(target.bonds[targetBonds[b]].secondAtom);
        }
        if (current) {
            markDiffering(live.bonds[b].firstAtom);
            markDiffering(live.bonds[b].secondAtom);
        }
    }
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
    SnapshotModels models;
    if (!loadSnapshotModels(target, models, nullptr, nullptr, &selection))
        return false;

    // Bonds made over or gone leave their atoms first, as atoms made over must have none.
    QSet<const GraphicsAtom*> bondListsChanged;
    for (GraphicsLinker* linker : linkers())
        removeLinker(linker);
    for (qsizetype b = 0; b < currentBonds.size(); ++b) {
        GraphicsBond* item = currentBonds[b];
        if (b < targetBonds.size() && !renewBond[std::size_t(b)])
            continue;
        for (GraphicsAtom* atom : {item->beginAtom(), item->endAtom()})
            if (atom) {
                atom->removeBond(item);
                bondListsChanged.insert(atom);
            }
        if (b < targetBonds.size())
            item->detachAtoms();
        else
            removeBond(item);
    }
    for (qsizetype i = atomCount; i < currentAtoms.size(); ++i)
        removeAtom(currentAtoms[i]);
    // As the whole restore: the molecule's own state as a molecule just made has it until the
    // labels are laid out.
    m_settings = ChemicalDiagramSettings();
    m_queryMode = false;

    QList<GraphicsAtom*> atomItems;
    RestoreWork work;
    // Kept atoms whose objects now hold other values than the live records give.
    std::vector<bool> rewritten(std::size_t(atomCount), false);
    for (qsizetype i = 0; i < atomCount; ++i) {
        if (!renewAtom[std::size_t(i)]) {
            GraphicsAtom* item = currentAtoms[i];
            const QPointF& centre = target.atoms[i].centre;
            // As a kept model object of the whole restore: what no archive holds starts anew,
            // and the atom lies where a read places it.
            if (const corvane::AtomPtr& atom = item->atom()) {
                atom->setPartialCharge(corvane::Atom().partialCharge());
                const corvane::XYCoordinate position = modelPosition(centre, m_sceneBondLength);
                if (!sameBits(atom->position(), position) ||
                    !sameBits(atom->position3D(), corvane::XYZCoordinate())) {
                    atom->setPosition(position);
                    atom->setPosition3D(corvane::XYZCoordinate());
                    rewritten[std::size_t(i)] = true;
                }
            }
            if (takeQueryAtom[std::size_t(i)]) {
                item->setQueryAtom(models.queryAtoms[std::size_t(i)]);
                rewritten[std::size_t(i)] = true;
            }
            if (moveAtom[std::size_t(i)]) {
                item->setCentre(centre);
                ++work.atomsMoved;
            }
            atomItems.append(item);
            continue;
        }
        atomItems.append(snapshotAtomItem(i < currentAtoms.size() ? currentAtoms[i] : nullptr,
                                          target, models, i, stream));
        ++work.atomsRenewed;
    }
    QList<GraphicsBond*> bondItems;
    for (qsizetype b = 0; b < targetBonds.size(); ++b) {
        if (!renewBond[std::size_t(b)]) {
            bondItems.append(currentBonds[b]);
            continue;
        }
        bondItems.append(snapshotBondItem(b < currentBonds.size() ? currentBonds[b] : nullptr,
                                          atomItems, target.bonds[targetBonds[b]], models,
                                          std::size_t(targetBonds[b]), stream));
        ++work.bondsRenewed;
    }
    // A kept atom whose bonds were made over lists them in the records' order, as a read adds
    // them.
    const auto relisted = [&](qint32 i) {
        return !renewAtom[std::size_t(i)] && bondListsChanged.contains(atomItems[i]);
    };
    for (qint32 i = 0; i < qint32(atomCount); ++i)
        if (relisted(i))
            for (GraphicsBond* bond : QList<GraphicsBond*>(atomItems[i]->bonds()))
                atomItems[i]->removeBond(bond);
    for (qsizetype b = 0; b < targetBonds.size(); ++b) {
        const SnapshotBondRecord& record = target.bonds[targetBonds[b]];
        for (const qint32 end : {record.firstAtom, record.secondAtom})
            if (relisted(end))
                atomItems[end]->addBond(bondItems[b]);
    }
    m_lastRestoreWork = work;
    const QFont firstFont = m_settings.labelFont();
    finishSnapshotItems(target, atomItems, models, stream, false);
    m_queryMode = queryMode;
    for (qsizetype i = 0; i < atomCount; ++i)
        if (renewAtom[std::size_t(i)])
            atomItems[i]->finishDeferredLabel(queryMode, firstFont);
    // An atom given a new position or query atom writes its record anew.
    std::vector<bool> keptAtoms(renewAtom.size());
    for (std::size_t i = 0; i < keptAtoms.size(); ++i)
        keptAtoms[i] = !renewAtom[i] && !rewritten[i];
    std::vector<bool> keptBonds(renewBond.size());
    std::transform(renewBond.begin(), renewBond.end(), keptBonds.begin(), std::logical_not<>());
    rememberRestoredState(target, queryMode, &live, &keptAtoms, &keptBonds);
    return true;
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
