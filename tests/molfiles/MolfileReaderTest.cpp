/*
 * Checks how V2000 and V3000 molfile text becomes a MolfileRecord, by feeding strings built in
 * memory to a reader and comparing names, atoms, bonds, stereo groups and data items with expected
 * values. Small builders produce the fixed-column V2000 lines, and a helper runs a new reader over
 * one string with chosen options. Tests about record boundaries keep one reader, one record and
 * one stream through several readRecord calls instead, because where the stream stands after a
 * record is what they examine. One constant V3000 record with deliberate defects serves several
 * tests, and a test that needs a variant edits a copy. The column, token, data header and trailer
 * functions are also called directly, without a reader.
 */
#include "molfiles/MolfileReader.h"
#include "chemistry/Atom.h"
#include "chemistry/Bond.h"
#include "molfiles/MolfileColumns.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

using corvane::Bond;
using corvane::StereoGroup;

namespace {

// Builds a V2000 atom line: coordinates in columns 1-30, the symbol in 32-34, a mass difference of
// 0 in 35-36, the charge code in 37-39 and the parity in 40-42. A symbol longer than three
// characters would shift the fields after it. The isotope test overwrites columns 35-36 and relies
// on this layout.
std::string atomLine(double x, double y, double z, const std::string& symbol, int chargeCode = 0,
                     int parity = 0)
{
    char buffer[128];
    std::snprintf(buffer, sizeof(buffer),
                  "%10.4f%10.4f%10.4f %-3s 0%3d%3d  0  0  0  0  0  0  0  0  0", x, y, z,
                  symbol.c_str(), chargeCode, parity);
    return buffer;
}

// Builds a V2000 bond line of seven three-character fields. Atom numbers count from 1, and the
// reacting centre is the last field, in columns 19-21. Nothing is checked here, so tests can ask
// for a bond to a missing atom or from an atom to itself.
std::string bondLine(int a1, int a2, int type, int stereo = 0, int centre = 0)
{
    char buffer[64];
    std::snprintf(buffer, sizeof(buffer), "%3d%3d%3d%3d  0  0%3d", a1, a2, type, stereo, centre);
    return buffer;
}

// Builds the V2000 counts line with the chiral flag in columns 13-15 and the version in 35-39. The
// counts need not match the lines that follow, which the truncation tests use.
std::string countsLine(int atoms, int bonds, int chiral = 0)
{
    char buffer[64];
    std::snprintf(buffer, sizeof(buffer), "%3d%3d  0  0%3d  0  0  0  0  0999 V2000", atoms, bonds,
                  chiral);
    return buffer;
}

const std::string header = "ethanol\n  Tester  01010000002D\ncomment\n";

/// Ethanol-like V2000 record: C-C-O with an optional property block line and data items.
std::string threeAtomRecord(const std::string& extraProperties = "", const std::string& data = "")
{
    // The oxygen has charge code 5, so it is -1 unless a charge line overrides it. Both arguments
    // are pasted in unchanged and have to bring their own newlines: extraProperties before "M
    // END", data after it.
    return header + countsLine(3, 2) + "\n" + atomLine(0, 0, 0, "C") + "\n" +
           atomLine(1.5, 0, 0, "C") + "\n" + atomLine(2.2, 1.1, 0, "O", 5) + "\n" +
           bondLine(1, 2, 1) + "\n" + bondLine(2, 3, 1) + "\n" + extraProperties + "M  END\n" +
           data + "$$$$\n";
}

// Reads the first record of the text with a new reader. The default here differs from the reader's
// own defaultOptions: property lines such as "M  CHG" are not applied unless a test asks for them.
MolfileRecord read(const std::string& text, int options = MolfileReader::ReadReactingCentres,
                   int* status = nullptr)
{
    MolfileReader reader;
    reader.setOptions(options);
    std::istringstream input(text);
    MolfileRecord record;
    reader.readRecord(record, input);
    if (status)
        *status = reader.status();
    return record;
}

// Atom indices 10 to 50 differ from the positions 1 to 5, so code that mixes them up fails. Bond 4
// names the absent atom 99, bond 5 repeats the pair 10-20 backwards, and STEREL1 names the absent
// atom 7; the rest of the record must still be read. The wedge of bond 3 starts at atom 40, not at
// atom 10.
const char v3000Record[] = "stereo\n"
                           "  Tester  01010000002D\n"
                           "\n"
                           "  0  0  0     0  0            999 V3000\n"
                           "M  V30 BEGIN CTAB\n"
                           "M  V30 COUNTS 5 4 0 0 0\n"
                           "M  V30 BEGIN ATOM\n"
                           "M  V30 10 C 0 0 0 0 CFG=1\n"
                           "M  V30 20 N 1.5 0 0 0 CHG=1\n"
                           "M  V30 30 O -0.75 1.3 0 0 CHG=-1\n"
                           "M  V30 40 Cl -0.75 -1.3 0 0\n"
                           "M  V30 50 C 0 -1.5 0 0 MASS=13\n"
                           "M  V30 END ATOM\n"
                           "M  V30 BEGIN BOND\n"
                           "M  V30 1 1 10 20 CFG=1\n"
                           "M  V30 2 2 10 30\n"
                           "M  V30 3 1 40 10 CFG=3\n"
                           "M  V30 4 1 10 99\n"
                           "M  V30 5 2 20 10\n"
                           "M  V30 END BOND\n"
                           "M  V30 BEGIN COLLECTION\n"
                           "M  V30 MDLV30/STERAC2 ATOMS=(2 40 10)\n"
                           "M  V30 MDLV30/STEABS ATOMS=(1 20)\n"
                           "M  V30 MDLV30/STEREL1 ATOMS=(1 7)\n"
                           "M  V30 END COLLECTION\n"
                           "M  V30 END CTAB\n"
                           "M  END\n"
                           ">  <ID>\n"
                           "V1\n"
                           "\n"
                           "$$$$\n";

} // namespace

TEST(MolfileColumns, ReadsFieldsTheWayAtoiAndAtofDo)
{
    // Columns count from 1. Columns 1-5 are "  12a", and the number ends at the first character
    // that is not a digit.
    EXPECT_EQ(columnInt("  12abc", 1, 5), 12);
    EXPECT_EQ(columnInt("  1", 1, 5), 0) << "a line that does not hold the whole field";
    EXPECT_EQ(columnInt("   -7", 1, 5), -7);
    EXPECT_EQ(columnInt("xx", 1, 2), 0);
    // Values out of range stop at the limits of int instead of wrapping round.
    EXPECT_EQ(leadingInt("99999999999999999999"), INT_MAX);
    EXPECT_EQ(leadingInt("-99999999999999999999"), INT_MIN);
    EXPECT_DOUBLE_EQ(columnDouble("   -1.2500xyz", 1, 10), -1.25);
    // Columns 7-10 hold " C l", and the blank between the letters is dropped as well. Unlike a
    // number field, a text field may be cut short by the end of the line.
    EXPECT_EQ(columnText("012345 C l", 7, 4), "Cl");
    EXPECT_EQ(columnText("0123456C", 8, 3), "C") << "a trimmed line ending inside the field";
    EXPECT_EQ(columnText("0123", 8, 3), "");

    const std::vector<std::string> tokens = splitTokens("M  V30\t1 C  0.5 CHG=-2 XCFG=2\r");
    ASSERT_EQ(tokens.size(), 7u);
    EXPECT_TRUE(tokenIsWord(tokens, "1"));
    // The word after "1" is "C", so the pair does not match although its first word does.
    EXPECT_FALSE(tokensAreWords(tokens, "1", "N"));
    EXPECT_EQ(tokenKeyValue(tokens, "CHG"), -2);
    // The key is also found inside a longer one: "CFG" takes its 2 from "XCFG=2".
    EXPECT_EQ(tokenKeyValue(tokens, "CFG"), 2);
    // An absent key reads as 0, so callers cannot tell it from a key whose value is 0.
    EXPECT_EQ(tokenKeyValue(tokens, "MASS"), 0);
    // Tokens count from 1: "0.5" is the fifth, after M, V30, 1 and C. A number past the end gives
    // 0.
    EXPECT_DOUBLE_EQ(tokenDouble(tokens, 5), 0.5);
    EXPECT_EQ(tokenInt(tokens, 42), 0);
}

TEST(MolfileReader, ReadsV2000AtomsBondsHeaderAndDataItems)
{
    const MolfileRecord record =
        read(threeAtomRecord("", "Ignored before the first item\n>  <MW>  (1) \n46.07\n\n"
                                 ">  <ID>\nA1\nB2\n\n"));
    ASSERT_TRUE(record.molecule());
    const corvane::Molecule& molecule = *record.molecule();
    EXPECT_EQ(record.name(), "ethanol");
    EXPECT_EQ(record.headerLine2(), "  Tester  01010000002D");
    EXPECT_EQ(record.comment(), "comment");
    // The code 2D gives 1, not 2; 3D gives 2, and 0 stands for a line without a code.
    EXPECT_EQ(record.dimension(), 1);
    ASSERT_EQ(molecule.atomCount(), 3u);
    ASSERT_EQ(molecule.bondCount(), 2u);
    const auto atoms = molecule.atoms();
    EXPECT_EQ(atoms[0]->elementType(), 6);
    EXPECT_EQ(atoms[2]->elementType(), 8);
    EXPECT_EQ(atoms[2]->formalCharge(), -1);
    // The name is the symbol followed by the atom's number counted from 1.
    EXPECT_EQ(atoms[2]->name(), "O3");
    EXPECT_FLOAT_EQ(atoms[2]->position().x(), 2.2f);
    EXPECT_FLOAT_EQ(atoms[2]->position().y(), 1.1f);
    // In a 2D record the 3D position stays unset, although the atom line has a z field.
    EXPECT_TRUE(atoms[2]->position3D().isUnset());
    ASSERT_EQ(record.dataItems().size(), 2u);
    EXPECT_EQ(record.dataItems()[0].name, "MW");
    EXPECT_EQ(record.dataItems()[0].value, "46.07");
    EXPECT_EQ(record.dataItems()[1].name, "ID");
    // The lines of a value are joined by newlines, and the blank line that ends the item is not
    // part of it.
    EXPECT_EQ(record.dataItems()[1].value, "A1\nB2");
}

TEST(MolfileReader, DimensionComesFromHeaderLine2)
{
    struct Case
    {
        std::string line;
        int dimension;
    };
    // The first two lines have 22 characters and end in the code. The third stops after column 20,
    // and the fourth has blanks where the code would be.
    const Case cases[] = {{"  Tester  01010000002D", 1},
                          {"  Tester  01010000003D", 2},
                          {"  Tester  0101000000", 0},
                          {"  Tester  0101000000   ", 0},
                          {"", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        MolfileRecord record;
        record.setHeaderLine2(c.line);
        EXPECT_EQ(record.dimension(), c.dimension);
    }
}

TEST(MolfileReader, ChargeCodes)
{
    struct Case
    {
        int code;
        int charge;
    };
    // Codes 1 to 7 give 4 - code, so 6 gives -2 and 4 gives 0. Code 0 means no charge rather than
    // 4, and 9 comes through unchanged rather than as -5.
    const Case cases[] = {{0, 0},  {1, 3},  {2, 2},  {3, 1}, {4, 0},
                          {5, -1}, {6, -2}, {7, -3}, {9, 9}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        const MolfileRecord record = read(header + countsLine(1, 0) + "\n" +
                                          atomLine(0, 0, 0, "N", c.code) + "\nM  END\n$$$$\n");
        ASSERT_TRUE(record.molecule());
        EXPECT_EQ(record.molecule()->atoms()[0]->formalCharge(), c.charge);
    }
}

TEST(MolfileReader, WithoutDimensionCodeANonZeroZMakesEveryAtom3D)
{
    // With blank header lines nothing declares a dimension. The one z of 1.5 is on the last atom,
    // so the first two atoms can be placed in 3D correctly only once the whole atom block is
    // known.
    const std::string text = "\n\n\n" + countsLine(3, 0) + "\n" + atomLine(1, 2, 0, "C") + "\n" +
                             atomLine(3, 4, 0, "C") + "\n" + atomLine(5, 6, 1.5, "C") +
                             "\nM  END\n";
    const MolfileRecord record = read(text);
    ASSERT_TRUE(record.molecule());
    for (const auto& atom : record.molecule()->atoms()) {
        EXPECT_TRUE(atom->position().isUndefined());
        EXPECT_FALSE(atom->position3D().isUnset());
    }
    EXPECT_FLOAT_EQ(record.molecule()->atoms()[0]->position3D().y(), 2.0f);
    EXPECT_FLOAT_EQ(record.molecule()->atoms()[2]->position3D().z(), 1.5f);
}

TEST(MolfileReader, BondTypesWedgesAndEitherDoubleBonds)
{
    struct Case
    {
        int mdlType;
        int stereo;
        int type;
        int wedge;
        int doubleBondStereo;
    };
    // The meaning of a stereo code depends on the bond type: 4 means either on a single bond and 3
    // on a double one, while 3 on a single and 4 on a double bond are dropped. The query types 5
    // and 7 settle on Single and Double, and 8 has no definite type.
    const Case cases[] = {{1, 1, Bond::Single, Bond::SolidNarrowAtSource, 0},
                          {1, 6, Bond::Single, Bond::HashedNarrowAtSource, 0},
                          {2, 3, Bond::Double, 0, corvane::StereoEither},
                          {1, 4, Bond::Single, 0, corvane::StereoEither},
                          {1, 3, Bond::Single, 0, 0},
                          {2, 4, Bond::Double, 0, 0},
                          {4, 0, Bond::Aromatic, 0, 0},
                          {5, 0, Bond::Single, 0, 0},
                          {7, 0, Bond::Double, 0, 0},
                          {8, 0, Bond::NoType, 0, 0}};
    for (const Case& c : cases) {
        // The trace joins both codes into one number: 23 is type 2 with stereo 3.
        SCOPED_TRACE(c.mdlType * 10 + c.stereo);
        const MolfileRecord record = read(
            header + countsLine(2, 1) + "\n" + atomLine(0, 0, 0, "C") + "\n" +
            atomLine(1, 0, 0, "C") + "\n" + bondLine(1, 2, c.mdlType, c.stereo) + "\nM  END\n");
        ASSERT_TRUE(record.molecule());
        const auto bond = record.molecule()->bonds()[0];
        EXPECT_EQ(bond->type(), c.type);
        EXPECT_EQ(bond->wedge(), c.wedge);
        EXPECT_EQ(bond->doubleBondStereo(), c.doubleBondStereo);
        EXPECT_EQ(record.molecule()->properties().testFlag(2), c.wedge != 0)
            << "chiral flag 0 with a wedge: stereo not absolute";
    }
}

TEST(MolfileReader, OptionsStoreIndicesGroupsAndReactingCentres)
{
    // The bond has a solid wedge starting at atom 1 and reacting centre code 4, while the chiral
    // flag stays 0.
    const std::string text = header + countsLine(2, 1) + "\n" + atomLine(0, 0, 0, "C") + "\n" +
                             atomLine(1, 0, 0, "O") + "\n" + bondLine(1, 2, 1, 1, 4) + "\nM  END\n";
    const MolfileRecord plain = read(text, 0);
    EXPECT_EQ(plain.molecule()->bonds()[0]->value("Reaction"), "");
    EXPECT_FALSE(plain.molecule()->atoms()[0]->hasStereoGroup());

    const MolfileRecord record =
        read(text, MolfileReader::ReadReactingCentres | MolfileReader::StoreAtomIndex |
                       MolfileReader::StoreBondIndex | MolfileReader::ChiralFlagGroups);
    const auto atoms = record.molecule()->atoms();
    EXPECT_EQ(atoms[1]->value("CTabIndex"), corvane::intArchiveText(2));
    EXPECT_EQ(record.molecule()->bonds()[0]->value("CTabIndex"), corvane::intArchiveText(1));
    EXPECT_EQ(record.molecule()->bonds()[0]->value("Reaction"), corvane::boolArchiveText(true));
    // With the chiral flag 0, the atom at the narrow end of the wedge joins the And group 1. The
    // oxygen at the wide end gets no group.
    EXPECT_EQ(atoms[0]->stereoGroup(), StereoGroup(StereoGroup::AndGroup, 1));
    EXPECT_FALSE(atoms[1]->hasStereoGroup());
}

TEST(MolfileReader, ParitiesBecomeCentresOnlyWithTheOption)
{
    // C1 with three heavy neighbours and parity 1.
    const std::string text = header + countsLine(4, 3, 1) + "\n" + atomLine(0, 0, 0, "C", 0, 1) +
                             "\n" + atomLine(1, 0, 0, "N") + "\n" + atomLine(0, 1, 0, "O") + "\n" +
                             atomLine(-1, 0, 0, "F") + "\n" + bondLine(1, 2, 1) + "\n" +
                             bondLine(1, 3, 1) + "\n" + bondLine(1, 4, 1) + "\nM  END\n";
    EXPECT_TRUE(read(text).molecule()->stereoCentres().empty());
    const MolfileRecord record = read(text, MolfileReader::KeepAtomParities);
    ASSERT_EQ(record.molecule()->stereoCentres().size(), 1u);
    const corvane::TetrahedralCentre& centre = record.molecule()->stereoCentres()[0];
    // The parity is converted, not copied: 1 in the file becomes 2 in the centre. The three
    // neighbours fill ligands 2 to 4 in atom order.
    EXPECT_EQ(centre.parity(), 2);
    const auto atoms = record.molecule()->atoms();
    EXPECT_EQ(centre.ligand2(), atoms[1]);
    EXPECT_EQ(centre.ligand3(), atoms[2]);
    EXPECT_EQ(centre.ligand4(), atoms[3]);
    EXPECT_FALSE(record.molecule()->properties().testFlag(2)) << "chiral flag 1";
}

TEST(MolfileReader, ChargeLinesOnlyWithReadPropertyLines)
{
    // One entry giving atom 2 a charge of -1. The line has 17 characters without its newline,
    // which is 9 + 8 * 1.
    const std::string line = "M  CHG  1   2  -1\n";
    MolfileReader byDefault;
    EXPECT_EQ(byDefault.options(), MolfileReader::defaultOptions);
    std::istringstream text(threeAtomRecord(line));
    MolfileRecord record;
    byDefault.readRecord(record, text);
    ASSERT_TRUE(record.molecule());
    EXPECT_EQ(record.molecule()->atoms()[1]->formalCharge(), -1) << "read by default";
    EXPECT_EQ(record.molecule()->atoms()[2]->formalCharge(), 0);

    // Without the option the charge line has no effect and the oxygen keeps the -1 from its atom
    // line.
    const MolfileRecord ignored = read(threeAtomRecord(line));
    EXPECT_EQ(ignored.molecule()->atoms()[1]->formalCharge(), 0);
    EXPECT_EQ(ignored.molecule()->atoms()[2]->formalCharge(), -1);

    const MolfileRecord applied = read(threeAtomRecord(line), MolfileReader::ReadPropertyLines);
    EXPECT_EQ(applied.molecule()->atoms()[1]->formalCharge(), -1);
    EXPECT_EQ(applied.molecule()->atoms()[2]->formalCharge(), 0)
        << "charge lines supersede the atom block";

    const MolfileRecord carriageReturn =
        read(threeAtomRecord("M  CHG  1   2  -1\r\n"), MolfileReader::ReadPropertyLines);
    EXPECT_EQ(carriageReturn.molecule()->atoms()[1]->formalCharge(), 0)
        << "a line whose length is not 9 + 8n is ignored";
}

TEST(MolfileReader, InvalidChargeEntriesAreSkipped)
{
    // Entries: not a number, atom 9 of 3, atom 0, three tokens, then valid ones.
    const std::string line = "M  CHG  6   x   1   9   1   0   1  1  2 3   1   2   3  -2\n";
    const MolfileRecord record = read(threeAtomRecord(line), MolfileReader::ReadPropertyLines);
    ASSERT_TRUE(record.molecule());
    const auto atoms = record.molecule()->atoms();
    // The entries are fixed eight-character fields, so a bad one does not shift those after it.
    // The fourth, "  1  2 3", is skipped as a whole, and atom 1 gets its +2 from the fifth. Atom 3
    // ends at -2, not at the -1 of its atom line.
    EXPECT_EQ(atoms[0]->formalCharge(), 2);
    EXPECT_EQ(atoms[1]->formalCharge(), 0);
    EXPECT_EQ(atoms[2]->formalCharge(), -2);
}

TEST(MolfileReader, TruncatedTablesSetStatusAndKeepTheNextRecordReadable)
{
    // Follows each broken record in the stream. Its item value "second" shows that reading resumed
    // at the right record and not at the data of the broken one.
    const std::string good = threeAtomRecord("", ">  <ID>\nsecond\n\n");
    struct Case
    {
        const char* name;
        std::string text;
    };
    const Case cases[] = {
        {"bond to atom 4 of 3", header + countsLine(3, 1) + "\n" + atomLine(0, 0, 0, "C") + "\n" +
                                    atomLine(1, 0, 0, "C") + "\n" + atomLine(2, 0, 0, "C") + "\n" +
                                    bondLine(1, 4, 1) + "\nM  END\n>  <ID>\nfirst\n\n$$$$\n"},
        {"bond to itself", header + countsLine(1, 1) + "\n" + atomLine(0, 0, 0, "C") + "\n" +
                               bondLine(1, 1, 1) + "\nM  END\n$$$$\n"},
        {"second bond between atoms 1 and 2",
         header + countsLine(2, 2) + "\n" + atomLine(0, 0, 0, "C") + "\n" + atomLine(1, 0, 0, "C") +
             "\n" + bondLine(1, 2, 1) + "\n" + bondLine(2, 1, 2) + "\nM  END\n$$$$\n"},
        {"more atoms counted than given",
         header + countsLine(5, 0) + "\n" + atomLine(0, 0, 0, "C") + "\nM  END\n$$$$\n"},
        {"more bonds counted than given",
         header + countsLine(2, 3) + "\n" + atomLine(0, 0, 0, "C") + "\n" + atomLine(1, 0, 0, "C") +
             "\n" + bondLine(1, 2, 1) + "\nM  END\n$$$$\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MolfileReader reader;
        std::istringstream input(c.text + good);
        MolfileRecord record;
        reader.readRecord(record, input);
        EXPECT_FALSE(record.molecule());
        // The first case has an item "first" after its table; it is discarded together with the
        // molecule.
        EXPECT_TRUE(record.dataItems().empty());
        EXPECT_EQ(reader.status(), 2);
        // The same reader and record are used again, so neither may keep anything from the
        // failure. The reader must also have stopped at the broken record's "$$$$", even where the
        // counts promised more lines than there were.
        reader.readRecord(record, input);
        ASSERT_TRUE(record.molecule());
        EXPECT_EQ(record.molecule()->atomCount(), 3u);
        ASSERT_EQ(record.dataItems().size(), 1u);
        EXPECT_EQ(record.dataItems()[0].value, "second");
    }

    // Here no "$$$$" follows at all, so the search for the end of the record has to stop at the
    // end of the stream. Starting from -1 shows that the status was really set.
    int status = -1;
    EXPECT_FALSE(
        read(header + countsLine(2, 0) + "\n" + atomLine(0, 0, 0, "C"), 1, &status).molecule());
    EXPECT_EQ(status, 2) << "stream ends inside the atom block";
}

TEST(MolfileReader, UnreadableCountsLinesGiveAnEmptyMoleculeWithStatusZero)
{
    // Status 0 alone does not mean that a molecule was read: callers have to test molecule() too.
    // The explicit length of the last string keeps the bytes after its leading NUL, which would
    // otherwise end it at once.
    const std::string cases[] = {"",
                                 "\n\n",
                                 header,
                                 header + "  1  0  0  0  0  0  0  0  0  0999",
                                 header + "  1  0  0  0  0  0  0  0  0  0999 V4000\n",
                                 std::string("\0\x01\xff\n\n\n\xfe\xfe\n", 10)};
    for (const std::string& text : cases) {
        SCOPED_TRACE(text);
        int status = -1;
        const MolfileRecord record = read(text, 1, &status);
        EXPECT_FALSE(record.molecule());
        EXPECT_EQ(status, 0);
    }
}

TEST(MolfileReader, MissingMEndKeepsDataItemsAndTheNextRecord)
{
    const std::string first =
        header + countsLine(1, 0) + "\n" + atomLine(0, 0, 0, "C") + "\n>  <ID>\nfirst\n\n$$$$\n";
    // The property block is either skipped or interpreted, and both ways must stop at the ">" line
    // without losing it. A search that insisted on "M  END" would run into the second record and
    // find that record's end line.
    for (int options : {0, int(MolfileReader::ReadPropertyLines)}) {
        SCOPED_TRACE(options);
        MolfileReader reader;
        reader.setOptions(options);
        std::istringstream input(first + threeAtomRecord());
        MolfileRecord record;
        reader.readRecord(record, input);
        ASSERT_TRUE(record.molecule());
        ASSERT_EQ(record.dataItems().size(), 1u);
        EXPECT_EQ(record.dataItems()[0].value, "first");
        reader.readRecord(record, input);
        ASSERT_TRUE(record.molecule());
        EXPECT_EQ(record.molecule()->atomCount(), 3u);
    }
}

TEST(MolfileReader, SeveralRecordsInARow)
{
    std::string text;
    for (int index = 1; index <= 3; ++index)
        text += threeAtomRecord("", ">  <N>\n" + std::to_string(index) + "\n\n");
    MolfileReader reader;
    std::istringstream input(text);
    MolfileRecord record;
    for (int index = 1; index <= 3; ++index) {
        reader.readRecord(record, input);
        ASSERT_TRUE(record.molecule());
        ASSERT_EQ(record.dataItems().size(), 1u);
        EXPECT_EQ(record.dataItems()[0].value, std::to_string(index));
    }
    // The fourth call finds the stream exhausted. It has to clear the record, or a caller's loop
    // would take the third molecule for a new one.
    reader.readRecord(record, input);
    EXPECT_FALSE(record.molecule());
    EXPECT_TRUE(record.name().empty());
}

TEST(MolfileReader, QuotedV3000AtomTypesKeepTheAtomsPositions)
{
    // The quoted type contains a blank. Splitting it into two tokens would move the coordinates by
    // one place, and 1.5 would no longer be read as x.
    const MolfileRecord record =
        read("list\n  test          2D\n\n  0  0  0     0  0            999 V3000\n"
             "M  V30 BEGIN CTAB\nM  V30 COUNTS 2 1 0 0 0\nM  V30 BEGIN ATOM\n"
             "M  V30 1 \"NOT [N,O]\" 1.5 2.5 0 0\nM  V30 2 C 3.5 2.5 0 0\nM  V30 END ATOM\n"
             "M  V30 BEGIN BOND\nM  V30 1 1 1 2\nM  V30 END BOND\nM  V30 END CTAB\nM  END\n$$$$\n");
    ASSERT_TRUE(record.molecule());
    const auto atoms = record.molecule()->atoms();
    ASSERT_EQ(atoms.size(), 2u);
    // The excluded elements are not kept in the element type, which becomes AnyAtom.
    EXPECT_EQ(atoms[0]->elementType(), corvane::AnyAtom);
    EXPECT_EQ(atoms[0]->position().x(), 1.5f);
    EXPECT_EQ(atoms[0]->position().y(), 2.5f);
    EXPECT_TRUE(atoms[0]->position3D().isUnset());
    EXPECT_EQ(record.molecule()->bondCount(), 1u);
}

TEST(MolfileReader, ReadsV3000AtomsBondsChargesAndCollectionsByAtomIndex)
{
    const MolfileRecord record = read(v3000Record);
    ASSERT_TRUE(record.molecule());
    const corvane::Molecule& molecule = *record.molecule();
    ASSERT_EQ(molecule.atomCount(), 5u);
    ASSERT_EQ(molecule.bondCount(), 3u)
        << "the bond to atom index 99 and a second bond between atoms 10 and 20 are dropped";
    const auto atoms = molecule.atoms();
    // In V3000 the name uses the index written in the file, 10, not the atom's position 1.
    EXPECT_EQ(atoms[0]->name(), "C10");
    EXPECT_EQ(atoms[1]->formalCharge(), 1);
    EXPECT_EQ(atoms[2]->formalCharge(), -1);
    EXPECT_EQ(atoms[3]->elementType(), 17);
    EXPECT_FLOAT_EQ(atoms[3]->position().y(), -1.3f);
    const auto bonds = molecule.bonds();
    EXPECT_EQ(bonds[0]->wedge(), Bond::SolidNarrowAtSource);
    EXPECT_EQ(bonds[1]->type(), Bond::Double);
    EXPECT_EQ(bonds[2]->wedge(), Bond::HashedNarrowAtSource);
    // The bond line reads "40 10", and this order must be kept: the wedge is narrow at the source,
    // so swapping the ends would move the stereo information to the other atom.
    EXPECT_EQ(molecule.bondSourceAtom(bonds[2]), atoms[3]);
    EXPECT_TRUE(molecule.properties().testFlag(2)) << "chiral flag 0 with wedges";
    // Collection atoms name atom indices 40, 10 and 20, not positions.
    EXPECT_EQ(atoms[3]->stereoGroup(), StereoGroup(StereoGroup::AndGroup, 2));
    EXPECT_EQ(atoms[0]->stereoGroup(), StereoGroup(StereoGroup::AndGroup, 2));
    EXPECT_EQ(atoms[1]->stereoGroup(), StereoGroup(StereoGroup::Absolute, 0));
    EXPECT_FALSE(atoms[2]->hasStereoGroup());
    EXPECT_FALSE(atoms[4]->hasStereoGroup());
    ASSERT_EQ(record.dataItems().size(), 1u);
    EXPECT_EQ(record.dataItems()[0].value, "V1");
}

// With collections present, the chiral flag must not add groups of its own. Once they are cut out,
// the two atoms at which wedges start, 10 and 40, form the And group 1, and atom 20 at a wide end
// stays without a group.
TEST(MolfileReader, V3000CollectionsOverrideChiralFlagGroups)
{
    const MolfileRecord withCollections = read(v3000Record, MolfileReader::ChiralFlagGroups);
    EXPECT_FALSE(withCollections.molecule()->atoms()[2]->hasStereoGroup());

    std::string withoutCollections = v3000Record;
    const std::size_t begin = withoutCollections.find("M  V30 BEGIN COLLECTION");
    const std::size_t end = withoutCollections.find("M  V30 END CTAB");
    // Removes the text from the start of the collection block up to, but not including, "END
    // CTAB", so the table is still closed properly.
    withoutCollections.erase(begin, end - begin);
    const MolfileRecord record =
        read(withoutCollections, MolfileReader::ChiralFlagGroups | MolfileReader::KeepAtomParities);
    const auto atoms = record.molecule()->atoms();
    EXPECT_EQ(atoms[0]->stereoGroup(), StereoGroup(StereoGroup::AndGroup, 1));
    EXPECT_EQ(atoms[3]->stereoGroup(), StereoGroup(StereoGroup::AndGroup, 1));
    EXPECT_FALSE(atoms[1]->hasStereoGroup());
    EXPECT_EQ(record.molecule()->stereoCentres().size(), 1u) << "CFG=1 at atom 10";
}

TEST(MolfileReader, V3000WithoutBondBlockLeavesTheNextRecord)
{
    // The counts line gives 0 bonds and there is no bond block. A reader that still looked for
    // "BEGIN BOND" would pass "M  END", lose the data item and run into the next record.
    const std::string single = "one atom\n\n\n  0  0  0     0  0            999 V3000\n"
                               "M  V30 BEGIN CTAB\nM  V30 COUNTS 1 0 0 0 1\nM  V30 BEGIN ATOM\n"
                               "M  V30 1 Na 0 0 0 0 CHG=1\nM  V30 END ATOM\nM  V30 END CTAB\n"
                               "M  END\n>  <ID>\nNa+\n\n$$$$\n";
    MolfileReader reader;
    std::istringstream input(single + threeAtomRecord());
    MolfileRecord record;
    reader.readRecord(record, input);
    ASSERT_TRUE(record.molecule());
    EXPECT_EQ(record.molecule()->atomCount(), 1u);
    ASSERT_EQ(record.dataItems().size(), 1u);
    EXPECT_EQ(record.dataItems()[0].value, "Na+");
    reader.readRecord(record, input);
    ASSERT_TRUE(record.molecule());
    EXPECT_EQ(record.molecule()->atomCount(), 3u);
}

TEST(MolfileReader, StereoCollectionNamesAndAtomLists)
{
    struct Case
    {
        std::string token;
        StereoGroup group;
    };
    // Names match without regard to case, and the digits after the kind are the group number. 257
    // comes back as 1, as it would modulo 256. Unknown or incomplete names give a default
    // StereoGroup, which is no group.
    const Case cases[] = {{"MDLV30/STEABS", {StereoGroup::Absolute, 0}},
                          {"MDLV30/STERAC2", {StereoGroup::AndGroup, 2}},
                          {"mdlv30/sterel12", {StereoGroup::OrGroup, 12}},
                          {"MDLV30/STERAC257", {StereoGroup::AndGroup, 1}},
                          {"MDLV30/STEXYZ1", {}},
                          {"MDLV30/STE", {}},
                          {"MDLV30/HILITE", {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.token);
        EXPECT_EQ(MolfileReader::readV3000StereoCollection(c.token), c.group);
    }
    // The first number in the brackets is the count and is not returned; the order of the others
    // is kept. An unreadable entry such as "x5" becomes 0 instead of being left out, and the
    // closing bracket may stand apart.
    EXPECT_EQ(parseV3000AtomList(splitTokens("M V30 X ATOMS=(3 2 1 3)")),
              (std::vector<int>{2, 1, 3}));
    EXPECT_EQ(parseV3000AtomList(splitTokens("M V30 X ATOMS=(2 4 x5 )")), (std::vector<int>{4, 0}));
    EXPECT_TRUE(parseV3000AtomList(splitTokens("M V30 X BONDS=(1 2)")).empty());
}

TEST(MolfileReader, DataItemHeaders)
{
    struct Case
    {
        std::string line;
        bool header;
        std::string name;
    };
    // A header needs ">" in the first column and must not have "<" directly after it. Text between
    // the two, such as "25", is passed over, and an unclosed name runs to the end of the line.
    const Case cases[] = {{">  <MW>", true, "MW"},        {">  <MW>  (1) ", true, "MW"},
                          {"> <ID> (XY-12)", true, "ID"}, {"> 25 <NAME>", true, "NAME"},
                          {">  <open", true, "open"},     {"><X>", false, ""},
                          {" >  <X>", false, ""},         {"plain", false, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        std::size_t end = 0;
        // The end position set here is what dataItemName starts from, so the name is asked for
        // only after a line has been accepted.
        ASSERT_EQ(isDataItemHeader(c.line, &end), c.header);
        if (c.header) {
            EXPECT_EQ(dataItemName(c.line, end), c.name);
        }
    }
}

TEST(MolfileTextChecks, StripTrailerAndEnhancedStereo)
{
    // One newline goes: the blank line between "M  END" and the first data header. Text without
    // that pattern comes back unchanged, including one where 80 other characters stand between the
    // two.
    EXPECT_EQ(stripMolfileTrailer("abc\nM  END\n\n>  <ID>\n1\n"), "abc\nM  END\n>  <ID>\n1\n");
    const std::string far = "M  END\n" + std::string(80, 'x') + "\n>  <ID>\n";
    EXPECT_EQ(stripMolfileTrailer(far), far);
    EXPECT_EQ(stripMolfileTrailer("M  END"), "M  END");
    EXPECT_EQ(stripMolfileTrailer("no end line\n>  <ID>"), "no end line\n>  <ID>");
    EXPECT_TRUE(hasEnhancedStereoCollection(v3000Record));
    // Both parts are required: a collection block that only highlights does not count, and neither
    // does a stereo name outside a block.
    EXPECT_FALSE(hasEnhancedStereoCollection("M  V30 BEGIN COLLECTION\nMDLV30/HILITE"));
    EXPECT_FALSE(hasEnhancedStereoCollection("STEABS"));
}

TEST(MolfileReader, IsotopesFromTheAtomBlockPropertyLinesAndV3000)
{
    std::string v2000 = threeAtomRecord("M  ISO  2   1  13   3  18\n");
    // Mass difference +1 on the second carbon (columns 35-36).
    const std::size_t second = v2000.find(atomLine(1.5, 0, 0, "C"));
    // Offset 34 from the start of the line is column 35. Two characters replace two, so the fields
    // after them stay in place.
    v2000.replace(second + 34, 2, " 1");
    const MolfileRecord record = read(v2000, MolfileReader::defaultOptions);
    ASSERT_TRUE(record.molecule());
    const auto atoms = record.molecule()->atoms();
    EXPECT_EQ(atoms[0]->massNumber(), 13);
    // The isotope line names atoms 1 and 3 and leaves the mass difference of atom 2 in force.
    // Charge lines behave differently: they also reset atoms they do not name.
    EXPECT_EQ(atoms[1]->massNumber(), 13) << "default 12 + 1";
    EXPECT_EQ(atoms[2]->massNumber(), 18);
    EXPECT_EQ(read(v2000, 1).molecule()->atoms()[0]->massNumber(), corvane::unsetMassNumber)
        << "the property block skipped";

    const std::string v3000 = header + "  0  0  0     0  0            999 V3000\n"
                                       "M  V30 BEGIN CTAB\nM  V30 COUNTS 2 0 0 0 0\n"
                                       "M  V30 BEGIN ATOM\nM  V30 1 C 0 0 0 0 MASS=14\n"
                                       "M  V30 2 H 1 0 0 0 MASS=3\nM  V30 END ATOM\n"
                                       "M  V30 END CTAB\nM  END\n$$$$\n";
    const MolfileRecord labelled = read(v3000);
    ASSERT_TRUE(labelled.molecule());
    // MASS is the mass number itself, not a difference from the default as in the V2000 atom
    // block: 14 stays 14. Hydrogen with MASS=3 is turned into an element type of its own.
    EXPECT_EQ(labelled.molecule()->atoms()[0]->massNumber(), 14);
    EXPECT_EQ(labelled.molecule()->atoms()[1]->elementType(), corvane::Tritium);
}
