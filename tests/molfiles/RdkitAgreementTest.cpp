// Agreement with an independent reader: RDKit reads the same records and our SD and SMILES output.

#include "../SdRecordTexts.h"

#include "chemistry/Atom.h"
#include "molfiles/MolfileReader.h"
#include "molfiles/MolfileWriter.h"
#include "molfiles/ToolkitConversion.h"

#include <GraphMol/FileParsers/FileParsers.h>
#include <GraphMol/RWMol.h>
#include <GraphMol/SmilesParse/SmilesParse.h>
#include <GraphMol/SmilesParse/SmilesWrite.h>
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The first fixture test asserts 200 records from this file; the other two loop over whatever was
// read.
const char nciFile[] = "/usr/share/RDKit/Data/NCI/first_200.props.sdf";

/// The isotope as RDKit gives it: 0 for the natural element.
int rdkitIsotope(const corvane::Atom& atom)
{
    // Deuterium and tritium are element types of their own here, while RDKit gives hydrogen with
    // isotope 2 or 3.
    if (atom.elementType() == corvane::Deuterium)
        return 2;
    if (atom.elementType() == corvane::Tritium)
        return 3;
    return atom.isotope().hasUnsetMass() ? 0 : atom.massNumber();
}

// Hydrogen atoms in the record stay atoms, because the last argument turns their removal off. Atom
// indices then match the record's order, which the atom-by-atom comparison relies on.
std::unique_ptr<RDKit::RWMol> rdkitMolecule(const std::string& block, bool sanitize)
{
    return std::unique_ptr<RDKit::RWMol>(RDKit::MolBlockToMol(block, sanitize, false));
}

/// RDKit's reading with its hydrogen atoms folded into counts.
std::unique_ptr<RDKit::RWMol> rdkitMoleculeWithoutHydrogens(const std::string& block)
{
    // Folding lets a text written with its hydrogens and one written without them give the same
    // canonical SMILES.
    return std::unique_ptr<RDKit::RWMol>(RDKit::MolBlockToMol(block, true, true));
}

} // namespace

// The file is read once for the suite into two parallel lists, so records[i] is the text of the
// molecule in ours[i]. The tests only read them.
class RdkitAgreement : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        const std::string text = varnextest::fileText(nciFile);
        records = varnextest::recordTexts(text);
        MolfileReader reader;
        // The first test expects data items in every record, so property lines are read too.
        reader.setOptions(MolfileReader::ReadPropertyLines);
        std::istringstream input(text);
        for (std::size_t index = 0; index < records.size(); ++index) {
            MolfileRecord record;
            // Each call goes on where the last one left the stream, so records have to be read in
            // file order and none may be skipped.
            reader.readRecord(record, input);
            ours.push_back(record);
        }
    }

    static inline std::vector<std::string> records;
    static inline std::vector<MolfileRecord> ours;
};

TEST_F(RdkitAgreement, EveryRecordReadsWithRdkitsCountsChargesAndIsotopes)
{
    ASSERT_EQ(records.size(), 200u) << nciFile;
    for (std::size_t index = 0; index < records.size(); ++index) {
        SCOPED_TRACE("record " + std::to_string(index + 1));
        // Without sanitizing, RDKit's charges and bonds stay as the record gives them, so the
        // parsed values themselves are compared.
        const auto reference = rdkitMolecule(records[index], false);
        ASSERT_TRUE(reference);
        const corvane::MoleculePtr molecule = ours[index].molecule();
        ASSERT_TRUE(molecule);
        // The counts are asserted before the loop because it uses our atom indices to fetch
        // RDKit's atoms.
        ASSERT_EQ(molecule->atomCount(), reference->getNumAtoms());
        ASSERT_EQ(molecule->bondCount(), reference->getNumBonds());
        const auto atoms = molecule->atoms();
        for (std::size_t atom = 0; atom < atoms.size(); ++atom) {
            const RDKit::Atom* expected = reference->getAtomWithIdx(static_cast<unsigned>(atom));
            EXPECT_EQ(atoms[atom]->atomicNumber(), expected->getAtomicNum());
            EXPECT_EQ(atoms[atom]->formalCharge(), expected->getFormalCharge());
            EXPECT_EQ(rdkitIsotope(*atoms[atom]), static_cast<int>(expected->getIsotope()));
        }
        EXPECT_FALSE(ours[index].dataItems().empty());
    }
}

TEST_F(RdkitAgreement, OurWrittenRecordsReadBackInRdkitToTheSameCanonicalSmiles)
{
    // The same base options are tried alone, with charge lines and in the V3000 format, and each
    // must keep the structure.
    for (int options :
         {0x31, 0x31 | MolfileWriter::WriteChargeLines, 0x31 | MolfileWriter::WriteV3000}) {
        SCOPED_TRACE(options);
        for (std::size_t index = 0; index < records.size(); ++index) {
            SCOPED_TRACE("record " + std::to_string(index + 1));
            // Both sides are sanitized, so aromaticity is perceived in the same way before the
            // SMILES are compared.
            const auto reference = rdkitMolecule(records[index], true);
            ASSERT_TRUE(reference);
            MolfileWriter writer;
            writer.setOptions(options);
            std::ostringstream output;
            writer.writeRecord(ours[index], output, true);
            std::unique_ptr<RDKit::RWMol> written;
            // RDKit throws on text it cannot parse or sanitize. Catching it here puts the written
            // record into the failure message.
            try {
                written = rdkitMolecule(output.str(), true);
            } catch (const std::exception& error) {
                FAIL() << error.what() << "\n" << output.str();
            }
            ASSERT_TRUE(written) << output.str();
            // Canonical SMILES do not depend on atom order, so this compares structures and not
            // the layout of the text.
            EXPECT_EQ(RDKit::MolToSmiles(*written), RDKit::MolToSmiles(*reference));
        }
    }
}

TEST_F(RdkitAgreement, OurSmilesOfEveryRecordReadInRdkitAsRdkitsOwnReading)
{
    for (std::size_t index = 0; index < records.size(); ++index) {
        SCOPED_TRACE("record " + std::to_string(index + 1));
        const auto reference = rdkitMolecule(records[index], true);
        ASSERT_TRUE(reference);
        const std::string smiles = moleculeToSmiles(ours[index].molecule(), 125);
        std::unique_ptr<RDKit::RWMol> written;
        try {
            written.reset(RDKit::SmilesToMol(smiles));
        } catch (const std::exception& error) {
            // The failure is recorded and the loop goes on, so one unreadable SMILES does not hide
            // the records after it.
            ADD_FAILURE() << error.what() << ": " << smiles;
            continue;
        }
        // RDKit reports a SMILES syntax error by returning null, not by throwing, so both outcomes
        // need handling.
        if (!written) {
            ADD_FAILURE() << "RDKit cannot read " << smiles;
            continue;
        }
        // The false argument leaves stereo and isotopes out of both SMILES; this test compares
        // connectivity, charges and hydrogens.
        EXPECT_EQ(RDKit::MolToSmiles(*written, false), RDKit::MolToSmiles(*reference, false))
            << smiles;
    }
}

namespace {

/// The records of an SD text placed in 3D, written with each option word and read back by RDKit:
/// a failure for every record whose canonical SMILES differs from RDKit's reading of the record.
/// The sanitizer tree writes a slice of the records unless told to take every `stride`-th.
void expectEveryRecordWrittenWithItsOwnStereo(
    const std::string& text, std::size_t recordCount,
    std::size_t stride = varnextest::agreementRecordStride)
{
    const std::vector<std::string> texts = varnextest::recordTexts(text);
    ASSERT_EQ(texts.size(), recordCount);
    MolfileReader reader;
    std::istringstream input(text);
    for (int options : {0x31, 0x31 | MolfileWriter::WriteV3000, 0x31 | MolfileWriter::Write3D,
                        0x31 | MolfileWriter::KeepHydrogens}) {
        SCOPED_TRACE(options);
        // The previous pass may have left the stream in an end or failed state, and seekg does
        // nothing on a failed stream, so the state is cleared before rewinding.
        input.clear();
        input.seekg(0);
        std::vector<std::size_t> inverted;
        for (std::size_t index = 0; index < texts.size(); ++index) {
            SCOPED_TRACE("record " + std::to_string(index + 1));
            MolfileRecord record;
            // Records that the stride skips are still read, otherwise the stream would fall behind
            // texts[index] and the wrong pair would be compared.
            reader.readRecord(record, input);
            ASSERT_TRUE(record.molecule());
            // With a stride of 5, indices 0, 5, 10 and so on are written; a stride of 1 writes
            // them all.
            if (index % stride != 0)
                continue;
            const auto reference = rdkitMoleculeWithoutHydrogens(texts[index]);
            ASSERT_TRUE(reference);
            MolfileWriter writer;
            writer.setOptions(options);
            std::ostringstream output;
            writer.writeRecord(record, output, true);
            std::unique_ptr<RDKit::RWMol> written;
            try {
                written = rdkitMoleculeWithoutHydrogens(output.str());
            } catch (const std::exception& error) {
                // This leaves the helper and not the calling test, so a caller that loops over
                // files goes on to the next one.
                FAIL() << error.what() << "\n" << output.str();
            }
            ASSERT_TRUE(written) << output.str();
            // These SMILES include stereo by default, so an inverted or lost centre makes them
            // differ even when the connectivity agrees.
            if (RDKit::MolToSmiles(*written) != RDKit::MolToSmiles(*reference)) {
                // Record numbers count from 1, as in the trace. The loop continues, so one run
                // shows every differing record for this option word.
                inverted.push_back(index + 1);
                ADD_FAILURE() << RDKit::MolToSmiles(*written) << " written for "
                              << RDKit::MolToSmiles(*reference) << "\n"
                              << output.str();
            }
        }
        EXPECT_EQ(inverted.size(), 0u);
    }
}

} // namespace

TEST(RdkitAgreement3D, RecordsPlacedIn3DAreWrittenWithTheirOwnStereo)
{
    // RDKit-embedded conformers of the NCI records, written by RDKit (make_nci_3d.py).
    const std::string path = std::string(VARNEX_TEST_DATA) + "/nci_first_200_3d.sdf";
    expectEveryRecordWrittenWithItsOwnStereo(varnextest::fileText(path.c_str()), 200);
}

TEST(RdkitAgreement3D, ProtonatedTertiaryAminesKeepTheirCentre)
{
    // Both senses of three small protonated amines with an RDKit-embedded conformer.
    const std::string path = std::string(VARNEX_TEST_DATA) + "/protonated_amines_3d.sdf";
    // The stride of 1 overrides the default, so all six records are written in each build.
    expectEveryRecordWrittenWithItsOwnStereo(varnextest::fileText(path.c_str()), 6, 1);
}

TEST(RdkitAgreement3D, PublicRecordsPlacedIn3DAreWrittenWithTheirOwnStereo)
{
    // Debian rdkit-data's SD files of docked and modelled ligands.
    const std::pair<const char*, std::size_t> files[] = {
        {"/usr/share/RDKit/Projects/DbCLI/testData/bzr.sdf", 163},
        {"/usr/share/RDKit/Contrib/PBF/testData/egfr.sdf", 365},
        {"/usr/share/RDKit/Contrib/Fastcluster/testdata/cdk2.sdf", 47},
    };
    // The expected count beside each path makes a changed or truncated data file fail before its
    // stereo is compared.
    for (const auto& [path, count] : files) {
        SCOPED_TRACE(path);
        const std::string text = varnextest::fileText(path);
        // Skipping returns from the whole test: files listed before the absent one have been
        // checked, those after it are not.
        if (text.empty())
            GTEST_SKIP() << path << " is not installed (Debian package rdkit-data)";
        expectEveryRecordWrittenWithItsOwnStereo(text, count);
    }
}
