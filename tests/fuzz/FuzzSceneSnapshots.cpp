// Diagram snapshots as they arrive from the clipboard: the bytes decoded into records, then every
// archive text of the records loaded through the checked archive reader. What a paste accepts is
// then written again as the next undo step or copy writes it (the loaded models' archive texts, the
// fonts, annotations and settings through their own Qt readers and writers), and that snapshot
// must decode and load in its turn: a value the decoder accepts that our writer cannot write
// again would crash the undo or copy after the paste. Seeds are snapshots the
// scene wrote (the canvas test fixtures) and snapshots made of real molecules and queries on
// their records. Besides whole-byte mutations, an input may name one field to edit: an archive
// text (kind letter, then the text, so that archive tokens are what gets mutated) or a record
// count (n, the count's field, four bytes of value), placed in a fixture snapshot.

#include "FuzzCanvasSupport.h"
#include "FuzzCore.h"
#include "FuzzSeeds.h"
#include "chemistry/ArchivePointerOwnership.h"

#include "canvas/ChemicalDiagramSettings.h"
#include "canvas/QAnnotations.h"
#include "canvas/snapshot/SceneSnapshotRecords.h"
#include "chemistry/MoleculeGraph.h"
#include "query/Conditions.h"
#include "query/QueryAtom.h"
#include "query/QueryBond.h"
#include "smarts/SmartsReader.h"

#include <QDataStream>
#include <QFont>
#include <QIODevice>

#include <boost/make_shared.hpp>

#include <algorithm>
#include <array>

using namespace fuzz;

namespace {

/// Archive texts, then the encoded label font and settings block.
const std::string archiveKinds = "aqbBcfs";

QByteArray encoded(const SceneSnapshotRecords& records)
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    encodeSceneSnapshot(stream, records);
    return bytes;
}

/// The fixture whose records every field edit goes into.
const SceneSnapshotRecords& templateRecords()
{
    static const SceneSnapshotRecords records = [] {
        // The smallest fixture cut to two atoms, one bond and one linker, so that an edit is
        // all that an input costs beyond the decoding.
        SceneSnapshotRecords decoded;
        const std::vector<std::string> fixtures = fixtureSnapshots();
        const std::string bytes = *std::min_element(
            fixtures.begin(), fixtures.end(),
            [](const std::string& a, const std::string& b) { return a.size() < b.size(); });
        if (!decodeSceneSnapshot(QByteArray(bytes.data(), qsizetype(bytes.size())), decoded) ||
            decoded.atoms.size() < 2 || decoded.bonds.isEmpty())
            fail("the smallest snapshot fixture does not decode");
        decoded.atoms.resize(2);
        decoded.bonds.resize(1);
        decoded.bonds[0].firstAtom = 0;
        decoded.bonds[0].secondAtom = 1;
        decoded.linkers.clear();
        {
            SnapshotLinkerRecord linker;
            linker.firstAtom = 0;
            linker.secondAtom = 1;
            linker.conditionArchive =
                conditionArchiveText(boost::make_shared<Conditions::InclusiveRange<int>>(1, 3));
            decoded.linkers.append(linker);
        }
        return decoded;
    }();
    return records;
}

/// The template with its atom and bond records replaced by those of a real molecule's first
/// atoms, as the scene writes them.
std::string moleculeSnapshot(const corvane::Molecule& molecule, std::size_t atomLimit)
{
    SceneSnapshotRecords records = templateRecords();
    const SnapshotAtomRecord atomTemplate = records.atoms.front();
    const SnapshotBondRecord bondTemplate = records.bonds.front();
    records.atoms.clear();
    records.bonds.clear();
    const auto atoms = molecule.atoms();
    const std::size_t count = std::min(atomLimit, atoms.size());
    for (std::size_t i = 0; i < count; ++i) {
        SnapshotAtomRecord record = atomTemplate;
        record.atomArchive = atomArchiveText(*atoms[i]);
        record.hasQueryAtom = true;
        record.queryAtomArchive = queryAtomArchiveText(QueryAtom(atoms[i]->elementType()));
        records.atoms.append(record);
    }
    const auto& graph = molecule.graph();
    for (const auto& edge : corvane::edgeRange(graph)) {
        const auto source = molecule.indexOfAtom(corvane::edgeSourceAtom(graph, edge)).first;
        const auto target = molecule.indexOfAtom(corvane::edgeTargetAtom(graph, edge)).first;
        if (source >= count || target >= count)
            continue;
        SnapshotBondRecord record = bondTemplate;
        record.firstAtom = qint32(source);
        record.secondAtom = qint32(target);
        record.bondArchive = bondArchiveText(*corvane::graphEdge(graph, edge));
        records.bonds.append(record);
    }
    const QByteArray bytes = encoded(records);
    return std::string(bytes.constData(), std::size_t(bytes.size()));
}

/// Offsets of the atom, bond and linker counts in the encoded template.
std::array<qsizetype, 3> countOffsets()
{
    constexpr qsizetype positionSize = 16;
    SceneSnapshotRecords atomsOnly = templateRecords();
    atomsOnly.bonds.clear();
    atomsOnly.linkers.clear();
    atomsOnly.settings.clear();
    SceneSnapshotRecords withBonds = templateRecords();
    withBonds.linkers.clear();
    withBonds.settings.clear();
    return {0, encoded(atomsOnly).size() - positionSize - 8,
            encoded(withBonds).size() - positionSize - 4};
}

QByteArray fieldEdit(const std::string& input)
{
    SceneSnapshotRecords records = templateRecords();
    if (input[0] == 'n') {
        QByteArray bytes = encoded(records);
        if (input.size() < 6)
            return bytes;
        static const std::array<qsizetype, 3> offsets = countOffsets();
        const qsizetype offset = offsets[std::size_t(static_cast<unsigned char>(input[1]) % 3)];
        bytes.replace(offset, 4, QByteArray(input.data() + 2, 4));
        return bytes;
    }
    if (input[0] == 'f' || input[0] == 's') {
        const QByteArray value(input.data() + 1, qsizetype(input.size() - 1));
        (input[0] == 'f' ? records.atoms[0].font : records.settings) = value;
        return encoded(records);
    }
    const QString text = QString::fromStdString(input.substr(1));
    switch (input[0]) {
    case 'a':
        records.atoms[0].atomArchive = text;
        break;
    case 'q':
        records.atoms[0].hasQueryAtom = true;
        records.atoms[0].queryAtomArchive = text;
        break;
    case 'b':
        records.bonds[0].bondArchive = text;
        break;
    case 'B':
        records.bonds[0].hasQueryBond = true;
        records.bonds[0].queryBondArchive = text;
        break;
    default:
        records.linkers[0].conditionArchive = text;
        break;
    }
    return encoded(records);
}

/// The value read from its encoding by its own Qt reader, then written again.
template <class T, class Read, class Write>
QByteArray writtenAgain(const QByteArray& encoded, Read read, Write write)
{
    T value;
    QDataStream in(encoded);
    read(in, value);
    if (in.status() != QDataStream::Ok)
        fail("an encoded value the decoder accepted does not read");
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    write(out, value);
    return bytes;
}

/// The snapshot an undo step or a copy writes of the scene a paste of these records makes.
void requireWritableAgain(const SceneSnapshotRecords& records, const SnapshotModels& models)
{
    SceneSnapshotRecords again = records;
    for (qsizetype i = 0; i < again.atoms.size(); ++i) {
        SnapshotAtomRecord& atom = again.atoms[i];
        atom.hasAtom = true;
        atom.atomArchive = atomArchiveText(*models.atoms[std::size_t(i)]);
        if (const auto& queryAtom = models.queryAtoms[std::size_t(i)])
            atom.queryAtomArchive = queryAtomArchiveText(*queryAtom);
        atom.font = writtenAgain<QFont>(
            atom.font, [](QDataStream& in, QFont& font) { in >> font; },
            [](QDataStream& out, const QFont& font) { out << font; });
    }
    for (qsizetype i = 0; i < again.bonds.size(); ++i) {
        SnapshotBondRecord& bond = again.bonds[i];
        bond.bondArchive = bondArchiveText(*models.bonds[std::size_t(i)]);
        if (const auto& queryBond = models.queryBonds[std::size_t(i)])
            bond.queryBondArchive = queryBondArchiveText(*queryBond);
        bond.annotations = writtenAgain<QAnnotations>(
            bond.annotations, [](QDataStream& in, QAnnotations& value) { in >> value; },
            [](QDataStream& out, const QAnnotations& value) { out << value; });
    }
    for (qsizetype i = 0; i < again.linkers.size(); ++i)
        again.linkers[i].conditionArchive = conditionArchiveText(models.conditions[std::size_t(i)]);
    again.settings = writtenAgain<ChemicalDiagramSettings>(
        records.settings,
        [](QDataStream& in, ChemicalDiagramSettings& settings) {
            readChemicalDiagramSettings(in, settings);
        },
        [](QDataStream& out, const ChemicalDiagramSettings& settings) {
            writeChemicalDiagramSettings(out, settings);
        });

    SceneSnapshotRecords decoded;
    QString error;
    if (!decodeSceneSnapshot(encoded(again), decoded, &error))
        fail("a pasted snapshot written again does not decode: " + error.toStdString());
    // Archive texts written as they were read load as they did; only changed ones are loaded.
    bool archivesChanged = false;
    for (qsizetype i = 0; i < again.atoms.size(); ++i)
        archivesChanged |= again.atoms[i].atomArchive != records.atoms[i].atomArchive ||
                           again.atoms[i].queryAtomArchive != records.atoms[i].queryAtomArchive;
    for (qsizetype i = 0; i < again.bonds.size(); ++i)
        archivesChanged |= again.bonds[i].bondArchive != records.bonds[i].bondArchive ||
                           again.bonds[i].queryBondArchive != records.bonds[i].queryBondArchive;
    for (qsizetype i = 0; i < again.linkers.size(); ++i)
        archivesChanged |= again.linkers[i].conditionArchive != records.linkers[i].conditionArchive;
    SnapshotModels reloaded;
    if (archivesChanged && !loadSnapshotModels(decoded, reloaded, &error))
        fail("a pasted snapshot written again does not load: " + error.toStdString());
}

void readSnapshot(const std::string& input)
{
    const bool edit =
        !input.empty() && (input[0] == 'n' || archiveKinds.find(input[0]) != std::string::npos);
    const QByteArray bytes =
        edit ? fieldEdit(input) : QByteArray(input.data(), qsizetype(input.size()));
    SceneSnapshotRecords records;
    QString error;
    if (!decodeSceneSnapshot(bytes, records, &error)) {
        if (error.isEmpty())
            fail("a snapshot was refused without a reason");
        return;
    }
    SnapshotModels models;
    if (!loadSnapshotModels(records, models, &error)) {
        if (error.isEmpty())
            fail("a snapshot archive was refused without a reason");
        return;
    }
    if (models.atoms.size() != std::size_t(records.atoms.size()) ||
        models.bonds.size() != std::size_t(records.bonds.size()) ||
        models.conditions.size() != std::size_t(records.linkers.size()))
        fail("the loaded models do not match the records");
    for (std::size_t i = 0; i < models.atoms.size(); ++i)
        if (!models.atoms[i] || (records.atoms[qsizetype(i)].hasQueryAtom && !models.queryAtoms[i]))
            fail("a record was loaded without its object");
    requireWritableAgain(records, models);
}

} // namespace

int main(int argc, char** argv)
{
    startGuiApplication("fuzz_scene_snapshots");

    Reader reader;
    reader.name = "scene_snapshots";
    reader.seeds = fixtureSnapshots();
    for (const auto& molecule : realMolecules(12))
        reader.seeds.push_back(moleculeSnapshot(*molecule, 6));

    const SceneSnapshotRecords& records = templateRecords();
    const auto archiveSeed = [&reader](char kind, const QString& text) {
        reader.seeds.push_back(kind + text.toStdString());
    };
    for (const SnapshotAtomRecord& atom : records.atoms) {
        archiveSeed('a', atom.atomArchive);
        if (atom.hasQueryAtom)
            archiveSeed('q', atom.queryAtomArchive);
    }
    for (const SnapshotBondRecord& bond : records.bonds) {
        archiveSeed('b', bond.bondArchive);
        if (bond.hasQueryBond)
            archiveSeed('B', bond.queryBondArchive);
    }
    for (const auto& query : realQueries(3)) {
        const auto& graph = query->graph();
        for (const std::size_t vertex : corvane::vertexRange(graph))
            archiveSeed('q', queryAtomArchiveText(*corvane::graphVertex(graph, vertex)));
        for (const auto& edge : corvane::edgeRange(graph))
            archiveSeed('B', queryBondArchiveText(*corvane::graphEdge(graph, edge)));
    }
    // Recursive SMARTS: the inner query's atoms go through pointers, though the class was first
    // written by value.
    for (const char* smarts : {"[$(C=O),$(C#N)]", "[N;!$(NC=O);$(N[#6])]"})
        archiveSeed('q', queryAtomArchiveText(*parseSmartsAtomExpression(smarts)));
    archiveSeed('c',
                conditionArchiveText(boost::make_shared<Conditions::InclusiveRange<int>>(1, 3)));
    archiveSeed('c', conditionArchiveText(boost::make_shared<Conditions::EqualTo<int>>(4)));
    archiveSeed('c', conditionArchiveText({}));
    const auto valueSeed = [&reader](char kind, const QByteArray& bytes) {
        reader.seeds.push_back(kind + std::string(bytes.constData(), std::size_t(bytes.size())));
    };
    valueSeed('f', records.atoms.front().font);
    valueSeed('s', records.settings);
    for (const char field : {0, 1, 2})
        reader.seeds.push_back(std::string("n") + field + std::string("\x00\x00\x00\x01", 4));

    reader.dictionary = {std::string("\x7f\xff\xff\xff", 4),
                         std::string("\xff\xff\xff\xff", 4),
                         std::string("\x00\x00\x10\x00", 4),
                         std::string("\x80\x00\x00\x00", 4),
                         " 22 serialization::archive 19 ",
                         " 97 ",
                         " 1 0 ",
                         " 4294967295 ",
                         "IntInclusiveRange",
                         "corvane::Atom",
                         " -1 "};
    reader.read = readSnapshot;
    return run(argc, argv, reader);
}
