// Records whose meaning hangs on one field (data/either_and_valence.sdf: wavy and crossed "either"
// bonds, V3000 continuation lines, valence fields), read by our reader and through the toolkit,
// written by every writer and read back, against RDKit's reading of the same text.

#include "../SdRecordTexts.h"
#include "EqualConstraintValue.h"

#include "chemistry/Bond.h"
#include "molfiles/GenericReaction.h"
#include "molfiles/MolfileReader.h"
#include "molfiles/MolfileWriter.h"
#include "molfiles/QueryCtabReader.h"
#include "molfiles/QueryMolfileWriter.h"
#include "molfiles/RxnReader.h"
#include "molfiles/ToolkitConversion.h"
#include "query/Conditions.h"
#include "query/SubstructureSearcher.h"
#include "smarts/SmartsWriter.h"

#include <GraphMol/ChemReactions/Reaction.h>
#include <GraphMol/ChemReactions/ReactionParser.h>
#include <GraphMol/FileParsers/FileParsers.h>
#include <GraphMol/RWMol.h>
#include <GraphMol/SmilesParse/SmilesParse.h>
#include <GraphMol/SmilesParse/SmilesWrite.h>
#include <GraphMol/Substruct/SubstructMatch.h>
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The left operand is made a std::string first, so that + joins it to the file name.
const std::string fixtureFile = std::string(VARNEX_TEST_DATA) + "/either_and_valence.sdf";

/// RDKit's reading of a record; its canonical SMILES carries the stereo it sees.
std::unique_ptr<RDKit::RWMol> rdkitReading(const std::string& text)
{
    // The two flags ask RDKit to sanitize the molecule and to remove explicit hydrogens, so
    // aromatic rings come out with aromatic bonds and hydrogen atoms drawn in the record are
    // normally folded into their neighbours.
    try {
        return std::unique_ptr<RDKit::RWMol>(RDKit::MolBlockToMol(text, true, true));
    } catch (const std::exception&) {
        // RDKit throws on text it cannot parse or sanitize. Null lets the tests report that
        // through ASSERT_TRUE under the record's name.
        return {};
    }
}

std::string rdkitSmiles(const std::string& text)
{
    const auto molecule = rdkitReading(text);
    // The text in brackets is no SMILES, so a written molfile that RDKit refuses shows up as a
    // mismatch against a real reference instead of ending the test.
    return molecule ? RDKit::MolToSmiles(*molecule) : "(RDKit cannot read it)";
}

// The name is the record's first line, or the whole text if there is no line break. It does more
// than label failures: the tests look for "valence" and "continued" in it to decide what to
// expect, so renaming a record in the data file can change what is checked.
std::string recordName(const std::string& text)
{
    return text.substr(0, text.find('\n'));
}

bool isV3000(const std::string& text)
{
    return text.find("V3000") != std::string::npos;
}

bool isPlacedIn3D(const std::string& text)
{
    // The dimension code stands at offset 20 of the header's second line, two characters wide.
    // With the name "abc" the second line starts at offset 4, so offsets 24 and 25 are compared.
    // The text must reach at least that far, as compare throws when its start lies past the end.
    const std::size_t second = text.find('\n') + 1;
    return text.compare(second + 20, 2, "3D") == 0;
}

// What readRecord returns is not passed on, so a caller judges the reading by the molecule alone.
corvane::MoleculePtr readWithOurReader(const std::string& text)
{
    MolfileReader reader;
    std::istringstream input(text);
    MolfileRecord record;
    reader.readRecord(record, input);
    return record.molecule();
}

// Only the molecule goes into the new record. Whatever the written text says about the structure
// therefore comes from the molecule, not from anything else the source record held.
std::string written(const corvane::MoleculePtr& molecule, int options)
{
    MolfileRecord record;
    record.setMolecule(molecule);
    MolfileWriter writer;
    writer.setOptions(options);
    std::ostringstream output;
    writer.writeRecord(record, output, true);
    return output.str();
}

/// The record's connection table as the query reader takes it (a V3000 table from its
/// "BEGIN CTAB" line).
SubstructureSearchQueryPtr queryOf(const std::string& text)
{
    // The two formats start at different places: the V2000 reader gets the text from its header
    // on, the V3000 reader only from the table's opening line. A text that mentions V3000 but
    // lacks that line makes substr throw.
    QueryCtabReader reader;
    if (isV3000(text)) {
        std::istringstream input(text.substr(text.find("M  V30 BEGIN CTAB")));
        reader.readV3000(input);
    } else {
        std::istringstream input(text);
        reader.readV2000(input);
    }
    return reader.query();
}

using molfilestest::equalValue;

bool matches(const SubstructureSearchQueryPtr& query, const corvane::Molecule& molecule)
{
    // One match answers the question, so the search need not collect more.
    SubstructureSearcher searcher;
    searcher.setMaxMatches(1);
    return !searcher.search(molecule, query).empty();
}

bool rdkitMatches(const std::string& smarts, const RDKit::ROMol& molecule)
{
    const std::unique_ptr<RDKit::RWMol> pattern(RDKit::SmartsToMol(smarts));
    RDKit::MatchVectType match;
    // A SMARTS that RDKit cannot parse gives a null pattern, which counts as no match and must be
    // tested before it is dereferenced.
    return pattern && RDKit::SubstructMatch(molecule, *pattern, match);
}

} // namespace

// Holds the record texts for the whole suite: they are read once before the first test, and the
// tests only read them, so no test depends on another having run.
class EitherAndValenceAgreement : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        records = varnextest::recordTexts(varnextest::fileText(fixtureFile.c_str()));
    }

    static inline std::vector<std::string> records;
};

// Takes each record through both reading paths and then out through the SMILES writer and the
// molfile writer under several options. Each result goes back to RDKit, and its canonical SMILES
// must equal the one RDKit gives for the original text.
TEST_F(EitherAndValenceAgreement, EveryWriterGivesBackRdkitsReadingOfTheRecord)
{
    // The tests loop over the records and would pass with none loaded, so the count is pinned
    // here. It has to change together with the data file.
    ASSERT_EQ(records.size(), 21u) << fixtureFile;
    for (const std::string& text : records) {
        SCOPED_TRACE(recordName(text));
        const std::string reference = rdkitSmiles(text);
        const std::pair<const char*, corvane::MoleculePtr> readings[] = {
            {"our reader", readWithOurReader(text)},
            {"moleculeFromMolfile", moleculeFromMolfile(text)},
        };
        // Each option word is the same base with at most one flag added, so a failure under one
        // word points to that flag. The word is printed in the trace.
        std::vector<int> optionWords = {0x31, 0x31 | MolfileWriter::WriteV3000,
                                        0x31 | MolfileWriter::KeepHydrogens};
        if (isPlacedIn3D(text))
            optionWords.push_back(0x31 | MolfileWriter::Write3D);
        for (const auto& [path, molecule] : readings) {
            SCOPED_TRACE(path);
            ASSERT_TRUE(molecule);
            const auto smiles = moleculeToSmiles(molecule, 125);
            EXPECT_EQ(rdkitSmiles(written(readWithOurReader(written(molecule, 0x31)), 0x31)),
                      reference);
            // Our SMILES may order the atoms differently from RDKit's, so it is parsed and written
            // again by RDKit before the texts are compared.
            const std::unique_ptr<RDKit::RWMol> fromSmiles(RDKit::SmilesToMol(smiles));
            ASSERT_TRUE(fromSmiles) << smiles;
            EXPECT_EQ(RDKit::MolToSmiles(*fromSmiles), reference) << "SMILES " << smiles;
            for (int options : optionWords) {
                SCOPED_TRACE(options);
                const std::string once = written(molecule, options);
                EXPECT_EQ(rdkitSmiles(once), reference) << once;
                // The first text tests the writer alone. Reading it back and writing it with the
                // same options also tests that our reader keeps what our writer put there.
                const std::string twice = written(readWithOurReader(once), options);
                EXPECT_EQ(rdkitSmiles(twice), reference) << twice;
            }
        }
    }
}

// Walks RDKit's double bonds and looks up the same bond in our molecule by its end atoms, which
// works only while both number the heavy atoms alike.
TEST_F(EitherAndValenceAgreement, DoubleBondsRdkitReadsAsEitherHaveCodeThreeOnEveryPath)
{
    for (const std::string& text : records) {
        SCOPED_TRACE(recordName(text));
        const auto reference = rdkitReading(text);
        ASSERT_TRUE(reference);
        const std::pair<const char*, corvane::MoleculePtr> readings[] = {
            {"our reader", readWithOurReader(text)},
            {"moleculeFromMolfile", moleculeFromMolfile(text)},
        };
        for (const auto& [path, molecule] : readings) {
            SCOPED_TRACE(path);
            ASSERT_TRUE(molecule);
            for (const RDKit::Bond* bond : reference->bonds()) {
                // Ring bonds that RDKit made aromatic are skipped here too, as their type is no
                // longer DOUBLE.
                if (bond->getBondType() != RDKit::Bond::DOUBLE)
                    continue;
                // Heavy atoms keep their order on both paths (hydrogens are appended).
                const auto [edge, found] =
                    corvane::findEdge(*molecule, bond->getBeginAtomIdx(), bond->getEndAtomIdx());
                // The edge descriptor is meaningful only when the bond was found, so the test must
                // stop before using it.
                ASSERT_TRUE(found);
                // Two yes-or-no answers are compared, so the check fails both when an either mark
                // is lost and when one appears that RDKit does not see.
                EXPECT_EQ(molecule->graph()[edge]->doubleBondStereo() == corvane::StereoEither,
                          bond->getStereo() == RDKit::Bond::STEREOANY)
                    << "bond " << bond->getIdx();
            }
        }
    }
}

// Checks the query in two ways: atom by atom against the valences RDKit computes, and as a whole
// by matching it to the molecule it came from, before and after a trip through a query molfile.
TEST_F(EitherAndValenceAgreement, TheQueryOfEachRecordMeansWhatRdkitReadsAndMatchesTheRecord)
{
    for (const std::string& text : records) {
        SCOPED_TRACE(recordName(text));
        const auto reference = rdkitReading(text);
        ASSERT_TRUE(reference);
        const SubstructureSearchQueryPtr query = queryOf(text);
        ASSERT_TRUE(query) << "the query reader refuses the table";
        // RDKit's atom indices serve as query vertices below, so differing counts must stop the
        // test first.
        ASSERT_EQ(corvane::vertexCount(*query), reference->getNumAtoms());

        // Each valence the query holds is the atom's total valence as RDKit reads it.
        std::size_t valences = 0;
        for (const RDKit::Atom* atom : reference->atoms()) {
            const QueryAtom& queryAtom = *corvane::graphVertex(*query, atom->getIdx());
            // A valence field must not turn into a constraint on the number of bonds.
            EXPECT_TRUE(findAtomConstraints<BondCountConstraint>(queryAtom).empty());
            for (const auto& valence : findAtomConstraints<AtomValenceConstraint>(queryAtom)) {
                // The valence must be held as an exact value. Any other kind of condition makes
                // the cast null and stops the test before the value is read.
                const auto equal =
                    boost::dynamic_pointer_cast<Conditions::EqualTo<int>>(valence->condition());
                ASSERT_TRUE(equal);
                // The total valence includes implicit hydrogens, so a carbon with one drawn single
                // bond and three implicit hydrogens counts 4, not 1.
                EXPECT_EQ(equal->value(), static_cast<int>(atom->getTotalValence()))
                    << "atom " << atom->getIdx();
                ++valences;
            }
        }
        // A record with "valence" in its name must yield exactly one such constraint over all its
        // atoms, and other records none. New records have to be named accordingly.
        EXPECT_EQ(valences, recordName(text).find("valence") != std::string::npos ? 1u : 0u);

        // The query matches the record's own molecule, read by RDKit and by the toolkit path, and
        // so does the query read back from the query molfile written of it.
        const corvane::MoleculePtr molecule = moleculeFromMolfile(text);
        ASSERT_TRUE(molecule);
        SmartsWriter smartsWriter;
        const std::string smarts = smartsWriter.querySmarts(*query);
        // RDKit does not read the "or unspecified" bond marks ("/?") that an either double bond
        // writes; those queries are matched by our search alone.
        if (smarts.find('?') == std::string::npos)
            EXPECT_TRUE(rdkitMatches(smarts, *reference)) << smarts;
        EXPECT_TRUE(matches(query, *molecule)) << smarts;
        std::vector<std::string> dropped;
        const std::string queryMolfile = writeQueryMolfileV2000(*query, dropped);
        // The message is evaluated only when the check fails, and then the list has a first entry.
        EXPECT_TRUE(dropped.empty()) << dropped.front();
        const SubstructureSearchQueryPtr again = queryOf(queryMolfile);
        ASSERT_TRUE(again) << queryMolfile;
        EXPECT_TRUE(matches(again, *molecule)) << queryMolfile;
        // The valence column reads back as the same constraint (the query molfile carries no
        // mass numbers, so the continued records' masses are not compared).
        if (valences > 0) {
            SmartsWriter againWriter;
            EXPECT_EQ(againWriter.querySmarts(*again), smarts) << queryMolfile;
        }
    }
}

// Wraps the connection table of each continued record into a reaction, as reactant and as product,
// and compares the reactant as read by our reader and by RDKit.
TEST_F(EitherAndValenceAgreement, ContinuedRxnComponentsReadAsRdkitReadsThem)
{
    for (const std::string& text : records) {
        if (recordName(text).find("continued") == std::string::npos)
            continue;
        SCOPED_TRACE(recordName(text));
        const std::size_t begin = text.find("M  V30 BEGIN CTAB");
        const std::size_t end = text.find("M  END");
        // The cut stops before the record's "M  END", because the reaction has a single such line
        // after both components. The table keeps its last line break, so the next line can be
        // appended directly.
        const std::string table = text.substr(begin, end - begin);
        const std::string rxn = "$RXN V3000\n\n\n\nM  V30 COUNTS 1 1\nM  V30 BEGIN REACTANT\n" +
                                table + "M  V30 END REACTANT\nM  V30 BEGIN PRODUCT\n" + table +
                                "M  V30 END PRODUCT\nM  END\n";
        RxnReader reader;
        std::istringstream input(rxn);
        const RxnReadResult result = reader.readRxn(input);
        ASSERT_TRUE(result.reaction) << reader.errorMessage();
        const std::unique_ptr<RDKit::ChemicalReaction> reference(
            RDKit::RxnBlockToChemicalReaction(rxn));
        ASSERT_TRUE(reference);
        const RDKit::ROMol& molecule = *reference->getReactants()[0];
        const SubstructureSearchQuery& component = result.reaction->reactants()[0];
        ASSERT_EQ(corvane::vertexCount(component), molecule.getNumAtoms());
        EXPECT_EQ(corvane::edgeCount(component), molecule.getNumBonds());
        for (const RDKit::Atom* atom : molecule.atoms()) {
            const QueryAtom& ours = *corvane::graphVertex(component, atom->getIdx());
            EXPECT_EQ(equalValue<FormalChargeConstraint>(ours), atom->getFormalCharge());
            // RDKit gives isotope 0 for an atom without a mass number, so our value must compare
            // equal to 0 there. The cast avoids comparing signed with unsigned.
            EXPECT_EQ(equalValue<MassNumberConstraint>(ours), static_cast<int>(atom->getIsotope()));
        }
    }
}
