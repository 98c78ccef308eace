// Snapshot records held compactly: what comes back is what went in, field for field and byte for
// byte; shared records and texts are kept once and freed with their last holder; the history
// that holds its entries so stays within its bound and gives back its newest entries whole.

#include "canvas/snapshot/CompactSnapshots.h"
#include "../../SessionNumbers.h"
#include "SnapshotRecordDifferences.h"

#include "canvas/DiagramHistory.h"
#include "canvas/snapshot/SceneSnapshotRecords.h"
#include "chemistry/Molecule.h"
#include "chemistry/MoleculeGraph.h"
#include "molfiles/ToolkitConversion.h"
#include "query/QueryAtom.h"
#include "query/QueryBond.h"
#include "query/QueryGraphOperations.h"
#include "query/SubstructureSearchQuery.h"
#include "smarts/SmartsReader.h"

#include <QByteArray>
#include <QFile>

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <fstream>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

QByteArray fixtureBytes(const char* name)
{
    QFile file(QStringLiteral(VARNEX_SNAPSHOT_FIXTURES "/") + QLatin1String(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return file.readAll();
}

SceneSnapshotRecords fixtureRecords(const char* name)
{
    SceneSnapshotRecords records;
    EXPECT_TRUE(decodeSceneSnapshot(fixtureBytes(name), records)) << name;
    return records;
}

/// The records a drawing of the molecule carries, as a query drawing when `query` is given: its
/// atoms' and bonds' archives (query ones too), a centre per atom, a font and settings block of
/// a stored snapshot.
SceneSnapshotRecords drawingRecords(const corvane::MoleculePtr& molecule, const char* query)
{
    const SceneSnapshotRecords stored = fixtureRecords("butene_query.snapshot");
    SceneSnapshotRecords records;
    std::vector<QString> queryAtoms;
    std::vector<QString> queryBonds;
    if (query) {
        using namespace QueryBuildOption;
        const SubstructureSearchQuery built(*molecule, ElementType | HydrogenCount);
        for (std::size_t vertex = 0; vertex < corvane::vertexCount(built); ++vertex)
            queryAtoms.push_back(queryAtomArchiveText(*corvane::graphVertex(built, vertex)));
        for (const auto& edge : corvane::edgeRange(built))
            queryBonds.push_back(queryBondArchiveText(*built.graph()[edge]));
    }
    const QString listed = queryAtomArchiveText(*parseSmartsAtomExpression(query ? query : "*"));
    qsizetype index = 0;
    for (const corvane::AtomPtr& atom : molecule->atoms()) {
        SnapshotAtomRecord record = stored.atoms.front();
        record.hasAtom = true;
        record.atomArchive = atomArchiveText(*atom);
        record.hasQueryAtom = query != nullptr;
        const bool listedHere = atom->elementType() == 7 || std::size_t(index) >= queryAtoms.size();
        record.queryAtomArchive =
            query ? (listedHere ? listed : queryAtoms[std::size_t(index)]) : QString();
        record.centre = QPointF(40.0 * atom->position().x(), -40.0 * atom->position().y());
        record.selected = index % 7 == 0;
        records.atoms.append(record);
        ++index;
    }
    index = 0;
    for (const corvane::BondPtr& bond : molecule->bonds()) {
        SnapshotBondRecord record = stored.bonds.front();
        record.firstAtom = qint32(molecule->indexOfAtom(molecule->bondSourceAtom(bond)).first);
        record.secondAtom = qint32(molecule->indexOfAtom(molecule->bondTargetAtom(bond)).first);
        record.bondArchive = bondArchiveText(*bond);
        record.hasQueryBond = query != nullptr;
        record.queryBondArchive = query && std::size_t(index) < queryBonds.size()
                                      ? queryBonds[std::size_t(index)]
                                      : QString();
        record.hasQueryBond = !record.queryBondArchive.isNull();
        records.bonds.append(record);
        ++index;
    }
    records.settings = stored.settings;
    records.position = QPointF(12.5, -3.25);
    return records;
}

/// NCI structures of rdkit-data joined into one molecule of at least the given heavy atoms.
corvane::MoleculePtr nciMolecule(int heavyAtoms)
{
    std::ifstream file("/usr/share/RDKit/Data/NCI/first_5k.tpsa.csv");
    std::string line;
    std::string joined;
    int lines = 0;
    while (int(joined.size()) < heavyAtoms && std::getline(file, line)) {
        if (line.empty() || line[0] == '#' || ++lines % 3 != 0)
            continue;
        joined += (joined.empty() ? "" : ".") + line.substr(0, line.find(','));
    }
    return moleculeFromSmiles(joined);
}

/// Records whose fields hold the values that are easy to lose: signed zeros, subnormal and
/// extreme numbers, null and empty texts, texts beyond ASCII (a lone surrogate among them),
/// archives without a line end, negative indices and flags, linkers with a cyclicity.
SceneSnapshotRecords oddRecords()
{
    const SceneSnapshotRecords stored = fixtureRecords("butene_query.snapshot");
    SceneSnapshotRecords records;
    const double odd[] = {-0.0,
                          0.0,
                          std::numeric_limits<double>::denorm_min(),
                          -std::numeric_limits<double>::min(),
                          std::numeric_limits<double>::max(),
                          std::numeric_limits<double>::lowest(),
                          0.1 + 0.2,
                          1e-300};
    const QString texts[] = {QString(),
                             QString(0, QChar()),
                             QStringLiteral("22 serialization::archive 18 1 10\n"),
                             QStringLiteral("no line end"),
                             QStringLiteral("\n"),
                             QString::fromUtf8("Ä→中 \xF0\x9F\xA7\xAA\n°"),
                             QString(QChar(0xd800)) + QStringLiteral("lone\nsurrogate"),
                             QString(QChar(0xfeff)) + QStringLiteral("bom\n") +
                                 QString(QChar(0xffff)),
                             QString(QChar(0)) + QStringLiteral("\nnul")};
    int i = 0;
    for (const QString& text : texts) {
        SnapshotAtomRecord atom = stored.atoms.front();
        atom.hasAtom = i % 2 == 0;
        atom.atomArchive = text;
        atom.hasQueryAtom = i % 3 == 0;
        atom.queryAtomArchive = texts[(i + 1) % std::size(texts)];
        atom.centre = QPointF(odd[i % std::size(odd)], odd[(i + 3) % std::size(odd)]);
        atom.selected = i % 2 == 1;
        atom.visible = i % 4 != 1;
        atom.enabled = i % 3 == 1;
        atom.itemFlags = i == 0 ? std::numeric_limits<qint32>::min() : -i;
        atom.toolFlag = i % 5 == 0;
        if (i == 1)
            atom.font.clear();
        records.atoms.append(atom);

        SnapshotBondRecord bond = stored.bonds.front();
        bond.firstAtom = i - 1;
        bond.secondAtom = i == 2 ? std::numeric_limits<qint32>::max() : i;
        bond.bondArchive = text;
        bond.hasQueryBond = i % 2 == 1;
        bond.queryBondArchive = texts[(i + 4) % std::size(texts)];
        bond.enabled = i % 2 == 0;
        bond.toolFlag = i % 3 == 2;
        bond.style = i == 3 ? std::numeric_limits<qint32>::min() : i - 4;
        if (i == 2)
            bond.annotations = QByteArray();
        records.bonds.append(bond);

        SnapshotLinkerRecord linker;
        linker.label = texts[(i + 5) % std::size(texts)];
        linker.firstAtom = -i;
        linker.secondAtom = i;
        linker.conditionArchive = text;
        linker.cyclicity = i % 3;
        records.linkers.append(linker);
        ++i;
    }
    records.settings = stored.settings;
    records.position = QPointF(-0.0, std::numeric_limits<double>::denorm_min());
    return records;
}

struct Corpus
{
    std::string name;
    SceneSnapshotRecords records;
};

std::vector<Corpus> corpus()
{
    std::vector<Corpus> drawings;
    for (const char* name : {"alanine.snapshot", "butene_query.snapshot", "ethanol.snapshot",
                             "pyridine_query.snapshot"})
        drawings.push_back({name, fixtureRecords(name)});
    drawings.push_back({"empty drawing", {}});
    SceneSnapshotRecords settingsOnly;
    settingsOnly.settings = fixtureRecords("ethanol.snapshot").settings;
    drawings.push_back({"settings only", settingsOnly});
    drawings.push_back({"odd values", oddRecords()});
    const corvane::MoleculePtr nci = nciMolecule(600);
    drawings.push_back({"NCI molecules", drawingRecords(nci, nullptr)});
    drawings.push_back({"NCI query", drawingRecords(nci, "[N,O]")});
    drawings.push_back(
        {"built chain",
         drawingRecords(moleculeFromSmiles(std::string(400, 'C') + "[N+](=O)[O-]"), nullptr)});
    return drawings;
}

} // namespace

TEST(CompactSnapshots, GiveBackTheRecordsFieldForFieldAndTheirBytes)
{
    const std::vector<Corpus> drawings = corpus();
    CompactSnapshotStore store;
    std::vector<CompactSnapshot> held;
    for (const Corpus& drawing : drawings) {
        SCOPED_TRACE(drawing.name);
        EXPECT_EQ(recordDifferences(drawing.records, drawing.records), "")
            << "the comparison itself";
        held.push_back(store.store(drawing.records));
        EXPECT_EQ(recordDifferences(store.records(held.back()), drawing.records), "");
    }
    // Held side by side, each still gives back its own, and after the others went too.
    for (std::size_t i = 0; i < drawings.size(); ++i) {
        SCOPED_TRACE(drawings[i].name);
        EXPECT_EQ(recordDifferences(store.records(held[i]), drawings[i].records), "");
    }
    for (std::size_t i = 0; i + 1 < drawings.size(); ++i)
        store.release(held[i]);
    EXPECT_EQ(recordDifferences(store.records(held.back()), drawings.back().records), "");
}

TEST(CompactSnapshots, AreMuchSmallerThanTheirSnapshotBytes)
{
    const SceneSnapshotRecords records = drawingRecords(nciMolecule(600), "[N,O]");
    CompactSnapshotStore store;
    CompactSnapshot snapshot = store.store(records);
    const qsizetype held = store.heldBytes() + CompactSnapshotStore::ownBytes(snapshot);
    EXPECT_LT(held * 2, encodedSceneSnapshot(records).size());
    store.release(snapshot);
}

// A record, text or block is kept once however many snapshots hold it; a snapshot that differs
// in one atom adds that atom's record and little else; letting the snapshots go frees everything,
// and a copy of the store is a store of its own.
TEST(CompactSnapshots, SharedRecordsAndTextsAreKeptOnceAndFreedWithTheirLastHolder)
{
    const SceneSnapshotRecords records = drawingRecords(nciMolecule(300), "[N,O]");
    CompactSnapshotStore store;
    EXPECT_EQ(store.heldBytes(), 0);
    CompactSnapshot first = store.store(records);
    const qsizetype once = store.heldBytes();
    const qsizetype items = store.heldItems();
    // Records are kept in chunks, and query texts and fonts repeat: fewer kept items than
    // records.
    EXPECT_LT(items, records.atoms.size() + records.bonds.size());

    CompactSnapshot again = store.store(records);
    EXPECT_EQ(store.heldBytes(), once) << "the same records again";
    EXPECT_EQ(store.heldItems(), items);

    SceneSnapshotRecords moved = records;
    moved.atoms[5].centre += QPointF(1.5, 0);
    moved.atoms[5].selected = !moved.atoms[5].selected;
    CompactSnapshot step = store.store(moved);
    EXPECT_EQ(store.heldItems(), items + 1) << "the chunk of that atom anew";
    EXPECT_LT(store.heldBytes() - once, once / 10) << "one chunk of records more";

    const qsizetype stepAdded = store.heldBytes() - once;
    const CompactSnapshotStore copy = store;
    const CompactSnapshot firstCopy = first;
    const CompactSnapshot againCopy = again;
    const CompactSnapshot stepCopy = step;
    store.release(first);
    EXPECT_EQ(store.heldBytes(), once + stepAdded) << "all still held by `again` and `step`";
    store.release(again);
    EXPECT_EQ(recordDifferences(store.records(step), moved), "");
    CompactSnapshotStore fresh;
    CompactSnapshot alone = fresh.store(moved);
    EXPECT_EQ(store.heldBytes(), fresh.heldBytes()) << "only what `step` holds is left";
    EXPECT_EQ(store.heldItems(), fresh.heldItems());
    store.release(step);
    EXPECT_EQ(store.heldBytes(), 0);
    EXPECT_EQ(store.heldItems(), 0);

    // Freed slots are taken again by new records: what comes back stays exact (the references
    // differ, and with them a byte of a record here and there and where chunks end).
    CompactSnapshot reused = store.store(moved);
    EXPECT_EQ(recordDifferences(store.records(reused), moved), "");
    EXPECT_NEAR(double(store.heldBytes()), double(fresh.heldBytes()),
                0.05 * double(fresh.heldBytes()));

    // The copy made before still holds all three.
    EXPECT_EQ(recordDifferences(copy.records(firstCopy), records), "");
    EXPECT_EQ(recordDifferences(copy.records(againCopy), records), "");
    EXPECT_EQ(recordDifferences(copy.records(stepCopy), moved), "");
    fresh.release(alone);
    store.release(reused);
}

// The history counts what its entries hold, shared records once: entries that share them cost
// little, and once the oldest go its figure is that of a fresh history given the entries kept.
TEST(CompactHistory, StoredBytesCountSharedRecordsOnceAndFallBackWhenEntriesGo)
{
    const SceneSnapshotRecords base = drawingRecords(nciMolecule(300), nullptr);
    std::vector<SceneSnapshotRecords> steps;
    for (int step = 0; step < 6; ++step) {
        SceneSnapshotRecords records = steps.empty() ? base : steps.back();
        records.atoms[step * 3].centre += QPointF(0.25 * step, -1);
        steps.push_back(records);
    }
    DiagramHistory history;
    history.push(steps[0]);
    const qsizetype first = history.storedBytes();
    for (std::size_t i = 1; i < steps.size(); ++i) {
        const qsizetype before = history.storedBytes();
        history.push(steps[i]);
        EXPECT_LT(history.storedBytes() - before, first / 10) << "step " << i;
    }
    // Past a budget that keeps the last three: their figure is a fresh history's of them.
    DiagramHistory lastThree;
    for (std::size_t i = steps.size() - 3; i < steps.size(); ++i)
        lastThree.push(steps[i]);
    history.setByteBudget(lastThree.storedBytes());
    EXPECT_EQ(history.size(), 3);
    EXPECT_EQ(history.storedBytes(), lastThree.storedBytes());
    // Room for the diagram shown, which the first undo keeps.
    history.setByteBudget(DiagramHistory::defaultByteBudget);

    // The newest come back as pushed; the copy of the history gives the same.
    const DiagramHistory copy = history;
    const auto live = [&] {
        return steps.back();
    };
    for (DiagramHistory kept : {history, copy}) {
        for (std::size_t i = steps.size(); i-- > steps.size() - 3;) {
            SCOPED_TRACE(i);
            const auto restored = kept.undoRecords(live);
            ASSERT_TRUE(restored);
            EXPECT_EQ(recordDifferences(*restored, steps[i]), "");
        }
    }
    // A pending entry that is cleared leaves nothing behind.
    const qsizetype held = history.storedBytes();
    SceneSnapshotRecords other = base;
    other.atoms.removeLast();
    history.storePending(other);
    EXPECT_GT(history.storedBytes(), held);
    history.clearPending();
    EXPECT_EQ(history.storedBytes(), held);
}

// Bytes handed in that the writer would not write from their records (a damaged snapshot, a
// foreign one, bytes past the end) are kept as they came; the writer's own become records.
TEST(CompactHistory, BytesOtherThanTheWritersAreGivenBackAsTheyCame)
{
    const QByteArray written = fixtureBytes("pyridine_query.snapshot");
    QByteArray trailing = written + QByteArray("\x01\x02", 2);
    QByteArray damaged = written;
    damaged[damaged.size() / 2] = char(0xff);
    QByteArray truncated = written.first(written.size() - 9);
    for (const QByteArray& bytes : {written, trailing, damaged, truncated}) {
        DiagramHistory history;
        history.push(bytes);
        const std::optional<QByteArray> back = history.undo([&] { return written; });
        ASSERT_TRUE(back);
        EXPECT_EQ(*back, bytes);
        EXPECT_EQ(*history.redo(), written);
    }
    DiagramHistory history;
    history.push(written);
    SceneSnapshotRecords records;
    ASSERT_TRUE(decodeSceneSnapshot(written, records));
    EXPECT_LT(history.storedBytes(), written.size()) << "the writer's bytes are held as records";
    EXPECT_EQ(recordDifferences(*history.undoRecords([&] { return records; }), records), "");
}

// A long session of one-atom steps under a small budget: the history never holds more than the
// budget (with the step shown and later ones kept) and undo gives the newest steps back whole.
TEST(CompactHistory, ALongSessionStaysWithinTheBoundAndKeepsTheNewestStepsWhole)
{
    const SceneSnapshotRecords base = drawingRecords(nciMolecule(200), "[N,O]");
    DiagramHistory probe;
    probe.push(base);
    const qsizetype one = probe.storedBytes();
    const qsizetype budget = 4 * one;
    DiagramHistory history;
    history.setByteBudget(budget);
    std::mt19937 random(67);
    std::vector<SceneSnapshotRecords> pushed;
    SceneSnapshotRecords shown = base;
    for (int step = 0; step < 400; ++step) {
        pushed.push_back(shown);
        history.push(shown);
        SnapshotAtomRecord& atom = shown.atoms[qsizetype(random() % shown.atoms.size())];
        atom.centre += QPointF(double(random() % 7) - 3, 0.5);
        if (step % 50 == 0)
            shown.atoms.removeLast();
        if (step % 37 == 0)
            shown.bonds.removeFirst();
        ASSERT_LE(history.storedBytes(), budget) << "step " << step;
    }
    EXPECT_GT(history.size(), 30) << "one-atom steps share their records";
    // The first undo keeps the diagram shown (the oldest entries may go for it); each undo then
    // goes one step further back, until it stops at the oldest kept.
    std::size_t back = 0;
    for (int index = history.index();; index = history.index()) {
        const auto restored = history.undoRecords([&] { return shown; });
        ASSERT_TRUE(restored);
        if (history.index() == index && back > 0)
            break;
        ++back;
        SCOPED_TRACE(back);
        EXPECT_EQ(recordDifferences(*restored, pushed[pushed.size() - back]), "");
    }
    EXPECT_GT(back, 30u);
}

// The work of storing grows with the drawing, not faster: the first entry of a drawing four
// times the size holds about four times the bytes, and a step that moves one atom adds one chunk
// of records at every size.
TEST(CompactHistory, AnEntryGrowsWithItsDrawingAndAOneAtomStepAddsOneChunk)
{
    struct Figures
    {
        qsizetype first = 0;
        qsizetype items = 0;
        qsizetype stepBytes = 0;
        qsizetype stepItems = 0;
    };
    const auto figures = [](int length) {
        const SceneSnapshotRecords records = drawingRecords(nciMolecule(length), "[N,O]");
        DiagramHistory history;
        CompactSnapshotStore store;
        CompactSnapshot held = store.store(records);
        Figures f;
        f.items = store.heldItems();
        history.push(records);
        f.first = history.storedBytes();
        SceneSnapshotRecords moved = records;
        moved.atoms[moved.atoms.size() / 2].centre += QPointF(2, 2);
        history.push(moved);
        f.stepBytes = history.storedBytes() - f.first;
        CompactSnapshot step = store.store(moved);
        f.stepItems = store.heldItems() - f.items;
        store.release(held);
        store.release(step);
        return f;
    };
    const Figures small = figures(150);
    const Figures large = figures(600);
    const double ratio = double(large.first) / double(small.first);
    EXPECT_GT(ratio, 3.0);
    EXPECT_LT(ratio, 5.0);
    EXPECT_EQ(small.stepItems, 1);
    EXPECT_EQ(large.stepItems, 1);
    EXPECT_LT(large.stepBytes, 3 * small.stepBytes) << "a chunk and the entry's list of chunks";
}

namespace {

/// One change of a session over records, as the edits, selections, layouts and restores of a
/// drawing change what its snapshots hold.
void changeRecords(SceneSnapshotRecords& records, std::mt19937& random, std::string& done)
{
    const auto pick = [&random](qsizetype size) {
        return qsizetype(random() % std::uint32_t(size));
    };
    const auto text = [&random](const QString& of) {
        return of.left(of.size() - 1) + QString::number(random() % 97) + QStringLiteral("\n");
    };
    switch (random() % 10) {
    case 0:
        if (!records.atoms.isEmpty()) {
            records.atoms[pick(records.atoms.size())].centre += QPointF(0.5, -1.5);
            done += " move";
        }
        break;
    case 1:
        if (!records.atoms.isEmpty()) {
            bool& selected = records.atoms[pick(records.atoms.size())].selected;
            selected = !selected;
            done += " select";
        }
        break;
    case 2:
        if (!records.atoms.isEmpty()) {
            const qsizetype at = pick(records.atoms.size());
            records.atoms.insert(at, records.atoms[pick(records.atoms.size())]);
            done += " add-atom";
        }
        break;
    case 3:
        if (!records.atoms.isEmpty()) {
            records.atoms.removeAt(pick(records.atoms.size()));
            done += " remove-atom";
        }
        break;
    case 4:
        if (!records.atoms.isEmpty()) {
            SnapshotAtomRecord& atom = records.atoms[pick(records.atoms.size())];
            atom.atomArchive = text(atom.atomArchive);
            done += " atom-text";
        }
        break;
    case 5:
        if (!records.atoms.isEmpty()) {
            // A query text that other records write too, or one of its own.
            SnapshotAtomRecord& atom = records.atoms[pick(records.atoms.size())];
            atom.queryAtomArchive = random() % 2
                                        ? records.atoms[pick(records.atoms.size())].queryAtomArchive
                                        : text(atom.queryAtomArchive);
            done += " query-text";
        }
        break;
    case 6:
        if (!records.bonds.isEmpty()) {
            const qsizetype at = pick(records.bonds.size());
            if (random() % 2) {
                records.bonds.removeAt(at);
                done += " remove-bond";
            } else {
                records.bonds[at].firstAtom += 1;
                records.bonds[at].bondArchive = text(records.bonds[at].bondArchive);
                done += " bond";
            }
        }
        break;
    case 7: {
        SnapshotLinkerRecord linker;
        linker.label = QStringLiteral("L%1").arg(random() % 5);
        linker.conditionArchive = records.linkers.isEmpty() || random() % 2
                                      ? QStringLiteral("condition %1\n").arg(random() % 3)
                                      : records.linkers.front().conditionArchive;
        records.linkers.insert(records.linkers.isEmpty() ? 0 : pick(records.linkers.size()),
                               linker);
        done += " linker";
        break;
    }
    case 8:
        // Every atom moved, as a turn or a Clean moves them.
        for (SnapshotAtomRecord& atom : records.atoms)
            atom.centre = QPointF(-atom.centre.y(), atom.centre.x());
        done += " turn";
        break;
    default:
        done += " same";
        break;
    }
}

} // namespace

// A store takes again the chunks of the last records it stored that the new records repeat. Over
// seeded sessions of changes, with snapshots let go and the store copied on the way, every held
// snapshot gives back its records field for field, as a fresh store gives them, and once all are
// let go nothing is left held.
TEST(CompactSnapshots, RecordsThatRepeatTheLastOnesComeBackAsAFreshStoreGivesThem)
{
    const unsigned seed =
        unsigned(varnextest::givenNumber("session-seed", "VARNEX_SESSION_SEED").value_or(20261218));
    const int length =
        int(varnextest::givenNumber("session-length", "VARNEX_SESSION_LENGTH").value_or(40));
    for (const char* query : {static_cast<const char*>(nullptr), "[N,O]"}) {
        SCOPED_TRACE(query ? "query drawing" : "molecule drawing");
        std::mt19937 random(seed + (query ? 1 : 0));
        SceneSnapshotRecords records = drawingRecords(nciMolecule(150), query);
        std::optional<CompactSnapshotStore> store(std::in_place);
        std::vector<std::pair<CompactSnapshot, SceneSnapshotRecords>> held;
        std::string done;
        for (int step = 0; step < length; ++step) {
            // One change or two apart, as an edit early in the drawing and its new items at the
            // end.
            for (int change = 0, changes = 1 + int(random() % 2); change < changes; ++change)
                changeRecords(records, random, done);
            // Back to the records before the last ones, as an undo shows them.
            if (random() % 6 == 0 && held.size() > 1) {
                records = held[held.size() - 2].second;
                done += " back";
            }
            SCOPED_TRACE(testing::Message() << "seed " << seed << ":" << done);
            held.emplace_back(store->store(records), records);
            CompactSnapshotStore fresh;
            CompactSnapshot alone = fresh.store(records);
            ASSERT_EQ(recordDifferences(store->records(held.back().first), fresh.records(alone)),
                      "");
            fresh.release(alone);
            // The last one too, as a stored state that is never pushed is let go.
            if (random() % 4 == 0) {
                const std::size_t gone = random() % held.size();
                store->release(held[gone].first);
                held.erase(held.begin() + std::ptrdiff_t(gone));
                done += " release";
            }
            if (random() % 15 == 0) {
                CompactSnapshotStore copy = *store;
                store.emplace(std::move(copy));
                done += " copy";
            }
            for (const auto& [snapshot, stored] : held)
                ASSERT_EQ(recordDifferences(store->records(snapshot), stored), "");
        }
        for (auto& [snapshot, stored] : held)
            store->release(snapshot);
        EXPECT_EQ(store->heldBytes(), 0);
        EXPECT_EQ(store->heldItems(), 0);
    }
}

// A store after one record changed packs that record's chunk alone, one after an atom record was
// added early (every later record shifts) the chunks about it, and one after a change early and
// a record added at the end the chunks about each: as many records at 150 and at 600 heavy atoms.
TEST(CompactSnapshots, AStoreAfterAFewChangesPacksAsManyRecordsWhateverTheSizeOfTheDrawing)
{
    struct Packed
    {
        std::uint64_t moved = 0;
        std::uint64_t added = 0;
        std::uint64_t same = 0;
        std::uint64_t apart = 0;
    };
    const auto packed = [](int heavyAtoms, const char* query) {
        SceneSnapshotRecords records = drawingRecords(nciMolecule(heavyAtoms), query);
        CompactSnapshotStore store;
        std::vector<CompactSnapshot> held{store.store(records)};
        const auto count = [&] {
            const std::uint64_t before = compactRecordsPacked();
            held.push_back(store.store(records));
            return compactRecordsPacked() - before;
        };
        Packed p;
        records.atoms[records.atoms.size() / 2].centre += QPointF(2, 2);
        p.moved = count();
        records.atoms.insert(3, records.atoms[7]);
        p.added = count();
        p.same = count();
        records.atoms.removeAt(records.atoms.size() / 3);
        records.atoms.append(records.atoms[5]);
        p.apart = count();
        for (CompactSnapshot& snapshot : held)
            store.release(snapshot);
        return p;
    };
    for (const char* query : {static_cast<const char*>(nullptr), "[N,O]"}) {
        SCOPED_TRACE(query ? "query drawing" : "molecule drawing");
        const Packed small = packed(150, query);
        const Packed large = packed(600, query);
        for (const Packed* p : {&small, &large}) {
            EXPECT_GE(p->moved, 1u);
            EXPECT_LE(p->moved, 64u);
            EXPECT_LE(p->added, 128u);
            EXPECT_EQ(p->same, 0u);
            EXPECT_LE(p->apart, 128u);
        }
        EXPECT_LE(large.moved, small.moved + 64);
        EXPECT_LE(large.added, small.added + 64);
        EXPECT_LE(large.apart, small.apart + 64);
    }
}
