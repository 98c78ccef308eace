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

} // namespace

void GraphicsMolecule::writeSnapshot(QDataStream& stream, int selectionOnly) const
{
    encodeSceneSnapshot(stream, snapshotRecords(stream, selectionOnly));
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
        SnapshotAtomRecord record;
        record.hasAtom = bool(item->atom());
        if (record.hasAtom)
            record.atomArchive = atomArchiveText(*item->atom());
        record.hasQueryAtom = bool(item->queryAtom());
        if (record.hasQueryAtom)
            record.queryAtomArchive = queryAtomArchiveText(*item->queryAtom());
        record.centre = item->centre();
        record.selected = item->isSelected();
        record.visible = item->isVisibleTo(this);
        record.enabled = item->isEnabled();
        record.itemFlags = qint32(item->itemFlags());
        record.toolFlag = item->toolFlag() != 0;
        const QFont font = item->font();
        record.font = encodedValue(stream, [&font](QDataStream& out) { out << font; });
        records.atoms.append(record);
    }
    const auto indexOf = [&indexes](const GraphicsAtom* atom) {
        return indexes.value(atom, -1);
    };
    for (GraphicsBond* item : selection ? selectedBonds(false) : bonds()) {
        const qint32 first = indexOf(item->beginAtom());
        const qint32 second = indexOf(item->endAtom());
        if (first < 0 || second < 0)
            continue;
        SnapshotBondRecord record;
        record.firstAtom = first;
        record.secondAtom = second;
        record.bondArchive = bondArchiveText(item->bond() ? *item->bond() : corvane::Bond());
        record.hasQueryBond = bool(item->queryBond());
        if (record.hasQueryBond)
            record.queryBondArchive = queryBondArchiveText(*item->queryBond());
        const QAnnotations& annotations = item->annotations();
        record.annotations =
            encodedValue(stream, [&annotations](QDataStream& out) { out << annotations; });
        record.enabled = item->isEnabled();
        record.toolFlag = item->toolFlag() != 0;
        record.style = item->drawingStyle();
        records.bonds.append(record);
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
                                                 const SnapshotAtomRecord& record,
                                                 const corvane::AtomPtr& atom,
                                                 const QueryAtomPtr& queryAtom)
{
    // As addAtom places a new atom, but with the label laid out once, after the bonds.
    atom->setPosition(modelPosition(record.centre, m_sceneBondLength));
    atom->setPosition3D(corvane::XYZCoordinate());
    GraphicsAtom* item = reused;
    if (item)
        item->renew(atom);
    else
        item = new GraphicsAtom(atom, this, GraphicsAtom::DeferLabel{});
    item->setCentre(record.centre);
    item->setQueryAtom(queryAtom);
    return item;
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

    QList<GraphicsAtom*> atomItems;
    for (qsizetype i = 0; i < records.atoms.size(); ++i) {
        GraphicsAtom* item =
            snapshotAtomItem(nullptr, records.atoms[i], models.atoms[i], models.queryAtoms[i]);
        applyAtomRecord(item, records.atoms[i], stream);
        atomItems.append(item);
    }
    // Bonds and linkers of a damaged snapshot that name a missing atom are dropped.
    for (qsizetype i = 0; i < records.bonds.size(); ++i) {
        const SnapshotBondRecord& record = records.bonds[i];
        if (!records.namesTwoAtoms(record.firstAtom, record.secondAtom))
            continue;
        GraphicsBond* item =
            addBond(atomItems[record.firstAtom], atomItems[record.secondAtom], models.bonds[i]);
        applyBondRecord(item, record, stream);
        if (record.hasQueryBond)
            item->setQueryBond(models.queryBonds[i]);
    }
    finishSnapshotItems(records, atomItems, models, stream, true);
    return true;
}

bool GraphicsMolecule::restoreKeepingItems(const QByteArray& bytes, bool queryMode,
                                           const SceneSnapshotRecords* liveRecords)
{
    const QList<GraphicsAtom*> currentAtoms = atoms();
    if (currentAtoms.isEmpty())
        return false;
    const QList<GraphicsBond*> currentBonds = bonds();
    SceneSnapshotRecords target;
    if (!decodeSceneSnapshot(bytes, target))
        return false;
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
    QDataStream stream(bytes);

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
    // The molecule's own state as a molecule just made has it until the labels are laid out.
    m_settings = ChemicalDiagramSettings();
    m_sceneBondLength = m_settings.bondLength();
    m_queryMode = false;

    QList<GraphicsAtom*> atomItems;
    for (qsizetype i = 0; i < target.atoms.size(); ++i) {
        const SnapshotAtomRecord& record = target.atoms[i];
        GraphicsAtom* item =
            snapshotAtomItem(i < currentAtoms.size() ? currentAtoms[i] : nullptr, record,
                             models.atoms[std::size_t(i)], models.queryAtoms[std::size_t(i)]);
        applyAtomRecord(item, record, stream);
        atomItems.append(item);
    }
    qsizetype bondCount = 0;
    for (qsizetype i = 0; i < target.bonds.size(); ++i) {
        const SnapshotBondRecord& record = target.bonds[i];
        if (!target.namesTwoAtoms(record.firstAtom, record.secondAtom))
            continue;
        GraphicsAtom* first = atomItems[record.firstAtom];
        GraphicsAtom* second = atomItems[record.secondAtom];
        const corvane::BondPtr& bond = models.bonds[std::size_t(i)];
        GraphicsBond* item = nullptr;
        if (bondCount < currentBonds.size()) {
            item = currentBonds[bondCount];
            item->renew(bond, first, second);
        } else {
            item = addBond(first, second, bond);
        }
        ++bondCount;
        applyBondRecord(item, record, stream);
        if (record.hasQueryBond)
            item->setQueryBond(models.queryBonds[std::size_t(i)]);
    }
    m_lastRestoreWork = {atomItems.size(), bondCount};
    const QFont firstFont = m_settings.labelFont();
    finishSnapshotItems(target, atomItems, models, stream, false);
    // Each label is laid out once, as a read into a new molecule and then a label update in
    // the query mode would leave it.
    m_queryMode = queryMode;
    for (GraphicsAtom* atom : atomItems)
        atom->finishDeferredLabel(queryMode, firstFont);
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
