// Every query and molecule written in each stored form reads back as it was: the byte stream, the
// text archive, and the atom and bond archives that snapshots carry, through the snapshot records'
// decoder and loader. The SMARTS and SMILES (stereo included) come back equal, or the writer
// refuses the value; a form never refuses what it wrote. The widget forms of the snapshot
// (fromSnapshot, pasteSnapshot) are tested in the canvas tests.

#include "../../ArchiveText.h"
#include "../../StoredFormsCorpus.h"

#include "canvas/snapshot/SceneSnapshotRecords.h"
#include "chemistry/ByteStream.h"
#include "chemistry/Molecule.h"
#include "chemistry/MoleculeGraph.h"
#include "molfiles/OEMoleculeBridge.h"
#include "molfiles/ToolkitConversion.h"
#include "query/QueryAtom.h"
#include "query/QueryBond.h"
#include "query/QueryStorage.h"
#include "query/SubstructureSearchQuery.h"
#include "smarts/SmartsReader.h"
#include "smarts/SmartsWriter.h"

#include <QBuffer>
#include <QDataStream>
#include <QFile>

#include <boost/make_shared.hpp>

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <regex>
#include <string>
#include <vector>

namespace {

using QueryPtr = boost::shared_ptr<SubstructureSearchQuery>;

std::string smartsOf(const SubstructureSearchQuery& query)
{
    SmartsWriter writer;
    return writer.querySmarts(query);
}

/// An atom map number in a SMARTS text.
const std::regex mapNumber(":[0-9]+\\]");

/// The query as its byte record keeps it: the query atoms hold no annotations there (map
/// numbers among them).
QueryPtr withoutAnnotations(const SubstructureSearchQuery& query)
{
    auto copy = boost::make_shared<SubstructureSearchQuery>();
    for (std::size_t vertex = 0; vertex < corvane::vertexCount(query); ++vertex) {
        auto atom = boost::make_shared<QueryAtom>(*corvane::graphVertex(query, vertex));
        atom->clearEntries();
        copy->addAtom(atom);
    }
    for (const auto& edge : corvane::edgeRange(query))
        copy->addBond(boost::source(edge, query.graph()), boost::target(edge, query.graph()),
                      query.graph()[edge]);
    const auto& constraints = query.substructureConstraints();
    const auto& operators = query.logicCombination().operators();
    for (std::size_t index = 0; index < constraints.size(); ++index)
        if (index == 0 || index > operators.size())
            copy->addSubstructureConstraint(constraints[index]);
        else
            copy->addSubstructureConstraintWithOperator(operators[index - 1], constraints[index]);
    return copy;
}

/// The SMILES a drawing of the molecule writes: its stereo perceived from its wedges and 2D
/// positions, as the canvas reads what it shows, on a copy.
std::string drawnSmiles(const corvane::Molecule& molecule)
{
    const corvane::MoleculePtr copy =
        corvane::MoleculeText::toMolecule(corvane::MoleculeText::fromMolecule(molecule));
    perceiveStereoCentres(*copy);
    return moleculeToSmiles(copy, 125);
}

/// The atoms and bonds of the query (shared) without its substructure constraints: what a
/// snapshot's records carry.
QueryPtr graphOf(const SubstructureSearchQuery& query)
{
    auto graph = boost::make_shared<SubstructureSearchQuery>();
    for (std::size_t vertex = 0; vertex < corvane::vertexCount(query); ++vertex)
        graph->addAtom(corvane::graphVertex(query, vertex));
    for (const auto& edge : corvane::edgeRange(query))
        graph->addBond(boost::source(edge, query.graph()), boost::target(edge, query.graph()),
                       query.graph()[edge]);
    return graph;
}

/// An atom and a bond record of a stored snapshot, whose fonts and settings are well formed.
struct RecordTemplates
{
    SnapshotAtomRecord atom;
    SnapshotBondRecord bond;
    QByteArray settings;

    RecordTemplates()
    {
        QFile file(QStringLiteral(VARNEX_SNAPSHOT_FIXTURES "/butene_query.snapshot"));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        SceneSnapshotRecords records;
        EXPECT_TRUE(decodeSceneSnapshot(file.readAll(), records));
        if (!records.atoms.isEmpty())
            atom = records.atoms.front();
        if (!records.bonds.isEmpty())
            bond = records.bonds.front();
        settings = records.settings;
    }
};

const RecordTemplates& templates()
{
    static const RecordTemplates made;
    return made;
}

/// Atom and bond records of the given archive texts, encoded, decoded and loaded again.
SnapshotModels
throughSnapshotRecords(const std::vector<std::pair<QString, QString>>& atoms,
                       const std::vector<std::tuple<int, int, QString, QString>>& bonds)
{
    SceneSnapshotRecords records;
    for (const auto& [atomText, queryAtomText] : atoms) {
        SnapshotAtomRecord record = templates().atom;
        record.hasAtom = true;
        record.atomArchive = atomText;
        record.hasQueryAtom = !queryAtomText.isEmpty();
        record.queryAtomArchive = queryAtomText;
        records.atoms.append(record);
    }
    for (const auto& [first, second, bondText, queryBondText] : bonds) {
        SnapshotBondRecord record = templates().bond;
        record.firstAtom = first;
        record.secondAtom = second;
        record.bondArchive = bondText;
        record.hasQueryBond = !queryBondText.isEmpty();
        record.queryBondArchive = queryBondText;
        records.bonds.append(record);
    }
    records.settings = templates().settings;
    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        encodeSceneSnapshot(out, records);
    }
    SceneSnapshotRecords decoded;
    QString error;
    EXPECT_TRUE(decodeSceneSnapshot(bytes, decoded, &error)) << error.toStdString();
    SnapshotModels models;
    EXPECT_TRUE(loadSnapshotModels(decoded, models, &error)) << error.toStdString();
    return models;
}

/// Writes the query in every form and reads each back; "" when all agree, else what differed.
std::string queryFormsDisagree(const QueryPtr& query)
{
    const std::string smarts = smartsOf(*query);
    std::string failures;
    const auto expect = [&failures](const char* form, const std::string& back,
                                    const std::string& written) {
        if (back != written)
            failures += std::string(form) + " gave " + back + " for " + written + "; ";
    };

    std::string bytes;
    bool written = true;
    try {
        corvane::ByteStreamWriter writer(bytes);
        query->write(writer);
    } catch (const std::exception&) {
        written = false; // refused when written
    }
    if (written) {
        try {
            auto back = boost::make_shared<SubstructureSearchQuery>();
            corvane::ByteStreamReader reader(bytes);
            back->read(reader);
            // Map numbers inside recursive atoms are annotations of their query atoms too,
            // which the record leaves out as well: such a text is not compared.
            const std::string expected = smartsOf(*withoutAnnotations(*query));
            if (!std::regex_search(expected, mapNumber))
                expect("byte stream", smartsOf(*back), expected);
        } catch (const std::exception& error) {
            failures += std::string("byte stream refused what it wrote: ") + error.what() + "; ";
        }
    }

    std::string error;
    const QueryPtr fromText = queryFromArchiveText(varnextest::saveText(*query), &error);
    if (fromText)
        expect("text archive", smartsOf(*fromText), smarts);
    else
        failures += "text archive refused what it wrote: " + error + "; ";

    // The query atoms and bonds as a snapshot carries them.
    std::vector<std::pair<QString, QString>> atoms;
    for (std::size_t vertex = 0; vertex < corvane::vertexCount(*query); ++vertex)
        atoms.emplace_back(atomArchiveText(corvane::Atom()),
                           queryAtomArchiveText(*corvane::graphVertex(*query, vertex)));
    std::vector<std::tuple<int, int, QString, QString>> bonds;
    for (const auto& edge : corvane::edgeRange(*query))
        bonds.emplace_back(
            int(boost::source(edge, query->graph())), int(boost::target(edge, query->graph())),
            bondArchiveText(corvane::Bond()), queryBondArchiveText(*query->graph()[edge]));
    const SnapshotModels models = throughSnapshotRecords(atoms, bonds);
    if (models.queryAtoms.size() == atoms.size() && models.queryBonds.size() == bonds.size()) {
        auto rebuilt = boost::make_shared<SubstructureSearchQuery>();
        for (const auto& atom : models.queryAtoms)
            rebuilt->addAtom(atom);
        for (std::size_t index = 0; index < bonds.size(); ++index)
            rebuilt->addBond(std::get<0>(bonds[index]), std::get<1>(bonds[index]),
                             models.queryBonds[index]);
        expect("snapshot records", smartsOf(*rebuilt), smartsOf(*graphOf(*query)));
    } else {
        failures += "snapshot records lost items; ";
    }
    return failures;
}

/// Writes the molecule in every form and reads each back; "" when all agree. The byte record
/// keeps the stereo centres; the atom and bond archives keep the wedges and positions they are
/// perceived from.
std::string moleculeFormsDisagree(const corvane::MoleculePtr& molecule)
{
    std::string failures;
    const auto compare = [&failures](const char* form, const corvane::MoleculePtr& back,
                                     const std::string& written, bool drawn) {
        if (!back) {
            failures += std::string(form) + " refused what it wrote; ";
            return;
        }
        const std::string text = drawn ? drawnSmiles(*back) : moleculeToSmiles(back, 125);
        if (text != written)
            failures += std::string(form) + " gave " + text + " for " + written + "; ";
    };

    bool written = true;
    corvane::MoleculeText record;
    try {
        record = corvane::MoleculeText::fromMolecule(*molecule);
    } catch (const std::exception&) {
        written = false;
    }
    if (written)
        compare("byte stream", corvane::MoleculeText::toMolecule(record),
                moleculeToSmiles(molecule, 125), false);

    // The atoms and bonds as a snapshot carries them: their archives, read through the records.
    std::vector<std::pair<QString, QString>> atoms;
    for (const corvane::AtomPtr& atom : molecule->atoms())
        atoms.emplace_back(atomArchiveText(*atom), QString());
    std::vector<std::tuple<int, int, QString, QString>> bonds;
    for (const corvane::BondPtr& bond : molecule->bonds())
        bonds.emplace_back(int(molecule->indexOfAtom(molecule->bondSourceAtom(bond)).first),
                           int(molecule->indexOfAtom(molecule->bondTargetAtom(bond)).first),
                           bondArchiveText(*bond), QString());
    const SnapshotModels models = throughSnapshotRecords(atoms, bonds);
    if (models.atoms.size() == atoms.size() && models.bonds.size() == bonds.size()) {
        auto rebuilt = boost::make_shared<corvane::Molecule>();
        for (const corvane::AtomPtr& atom : models.atoms)
            rebuilt->addAtom(atom);
        for (std::size_t index = 0; index < bonds.size(); ++index)
            rebuilt->addBond(std::get<0>(bonds[index]), std::get<1>(bonds[index]),
                             models.bonds[index]);
        compare("snapshot records", rebuilt, drawnSmiles(*molecule), true);
    } else {
        failures += "snapshot records lost items; ";
    }
    return failures;
}

} // namespace

// The faults met so far, then the whole corpus.
TEST(StoredFormsRoundTrip, EveryQueryComesBackFromEveryForm)
{
    std::vector<std::string> texts = {
        "[C;!$(C=O)]",
        "[N;H2;D1;$(N-!@C);!$(N-C=[O,N,S])]",
        "[#8]=[#6]-c2c1nc(-[C@H](-[#1])-[#1])cc(-[#8]-[#1])n1nc2",
        "[C@@H](F)(Cl)Br",
        "F/C=C/[C@H](N)O",
    };
    for (const std::string& text : varnextest::smartsCorpusTexts())
        texts.push_back(text);
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        const QueryPtr query = parseSmartsQuery(text);
        if (!query)
            continue;
        EXPECT_EQ(queryFormsDisagree(query), "");
    }
}

TEST(StoredFormsRoundTrip, EveryMoleculeComesBackFromEveryForm)
{
    std::vector<std::string> texts = {"N[C@@H](C)C(=O)O", "F/C=C/F", "C[C@H]1CC[C@@H](O)CC1",
                                      "[2H]C([3H])Cl", "[13CH3][C@H](Cl)Br"};
    for (const std::string& text : varnextest::nciSmilesTexts())
        texts.push_back(text);
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        const corvane::MoleculePtr molecule = moleculeFromSmiles(text);
        if (!molecule)
            continue;
        EXPECT_EQ(moleculeFormsDisagree(molecule), "");
    }
}

// Patterns made at random from the corpus; a failure names the seed and the patterns so far.
TEST(StoredFormsRoundTrip, RandomPatternsComeBackFromEveryForm)
{
    const unsigned seed = varnextest::storedFormsSeed();
    std::mt19937 random(seed);
    const std::vector<std::string> corpus = varnextest::smartsCorpusTexts();
    ASSERT_FALSE(corpus.empty());
    std::vector<std::string> done;
    for (int step = 0; step < varnextest::storedFormsLength(60); ++step) {
        done.push_back(varnextest::randomPattern(random, corpus));
        const QueryPtr query = parseSmartsQuery(done.back());
        if (!query)
            continue;
        const std::string failures = queryFormsDisagree(query);
        ASSERT_EQ(failures, "") << "seed " << seed << ", patterns: " << [&done] {
            std::string list;
            for (const std::string& text : done)
                list += text + "  ";
            return list;
        }();
    }
}
