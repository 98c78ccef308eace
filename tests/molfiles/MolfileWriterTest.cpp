/*
 * Builds small molecules in memory, writes them as molfile records and checks the text column by
 * column, or reads it back with MolfileReader and compares the tables. The text starts with three
 * header lines, so in linesOf output index 3 is the counts line, index 4 the first atom line, and
 * the bond lines follow the last atom. Expected column positions and line indexes in the tests are
 * worked out from that layout. A test that passes its own MolfileWriter can look at the state the
 * last write left in it, such as the version written or the features dropped. Options set on such
 * a writer stay for its next record.
 */
#include "molfiles/MolfileWriter.h"
#include "chemistry/Atom.h"
#include "chemistry/Bond.h"
#include "molfiles/MolfileReader.h"

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

using corvane::Atom;
using corvane::Bond;
using corvane::Molecule;
using corvane::MoleculePtr;
using corvane::StereoGroup;

namespace {

// Returns the index the molecule gave the atom, which addBond takes as it stands. These indexes
// start at 0, while atom numbers in the written text start at 1.
std::size_t addAtom(Molecule& molecule, const char* symbol, float x, float y, int charge = 0)
{
    auto atom = boost::make_shared<Atom>(symbol);
    atom->setPosition({x, y});
    atom->setFormalCharge(charge);
    return molecule.addAtom(atom);
}

// The order of a and b matters: the wedge constants name the source or the target as the narrow
// end, and a is the source. The type is cast without a check, so it must be a Bond::Type value.
void addBond(Molecule& molecule, std::size_t a, std::size_t b, int type, int wedge = 0)
{
    auto bond = boost::make_shared<Bond>(static_cast<Bond::Type>(type));
    bond->setWedge(wedge);
    molecule.addBond(a, b, bond);
}

// Writes one record with its terminator and returns the text. A negative options value leaves the
// writer's own options alone; 0 can't serve for that because it is a real setting with every
// option off. Pass a writer in used to query it after the write, since the local one dies here.
std::string write(const MoleculePtr& molecule, int options = -1, MolfileWriter* used = nullptr)
{
    MolfileRecord record;
    record.setMolecule(molecule);
    MolfileWriter local;
    MolfileWriter& writer = used ? *used : local;
    if (options >= 0)
        writer.setOptions(options);
    std::ostringstream output;
    writer.writeRecord(record, output, true);
    return output.str();
}

// The outcome of readRecord is not checked here, so some tests assert that the molecule is there
// before they use it. Text without a "$$$$" line gets one appended by the caller.
MolfileRecord readBack(const std::string& text)
{
    MolfileReader reader;
    reader.setOptions(MolfileReader::ReadPropertyLines);
    std::istringstream input(text);
    MolfileRecord record;
    reader.readRecord(record, input);
    return record;
}

// Blank lines are kept as empty strings, so an index in the result equals the line's place in the
// record. The newline that ends the text adds no extra entry: "a\n\n" gives "a" and "".
std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream input(text);
    for (std::string line; std::getline(input, line);)
        lines.push_back(line);
    return lines;
}

/// A stereo centre C1 with N, O and F neighbours, the bond to N wedged from C1.
MoleculePtr wedgedCentre(int wedge = Bond::SolidNarrowAtSource)
{
    auto molecule = boost::make_shared<Molecule>();
    // The neighbours lie at about 0, 120 and 240 degrees, one unit from the carbon. With three
    // single bonds drawn, the fourth ligand of the centre is its implicit hydrogen.
    addAtom(*molecule, "C", 0, 0);
    addAtom(*molecule, "N", 1, 0);
    addAtom(*molecule, "O", -0.5f, 0.87f);
    addAtom(*molecule, "F", -0.5f, -0.87f);
    // The centre is the source of this bond, so an AtSource wedge is narrow at the carbon and an
    // AtTarget wedge is narrow at the nitrogen. It is also the first bond, so it is the first bond
    // line in the text.
    addBond(*molecule, 0, 1, Bond::Single, wedge);
    addBond(*molecule, 0, 2, Bond::Single);
    addBond(*molecule, 0, 3, Bond::Single);
    return molecule;
}

} // namespace

// Compares a whole record character by character, so a change to any default column shows up here
// first.
TEST(MolfileWriter, DefaultRecordLayout)
{
    auto molecule = boost::make_shared<Molecule>();
    // Coordinates go into fields ten characters wide with four decimals: 1.5 becomes four spaces
    // and "1.5000", while 1234.5 leaves a single space before "1234.5000".
    addAtom(*molecule, "C", 1.5f, -2.25f);
    addAtom(*molecule, "O", -10.0f, 1234.5f, 1);
    addBond(*molecule, 0, 1, Bond::Double);
    // The name and comment lines are empty. The line between them is padded to 52 characters, 20
    // spaces, "2D" and 30 spaces. The oxygen's charge of +1 appears as code 3 in its atom line,
    // following 4 minus the charge.
    const std::string expected =
        "\n" + std::string(20, ' ') + "2D" + std::string(30, ' ') +
        "\n\n"
        "  2  1  0  0  0  0  0  0  0  0999 V2000\n"
        "    1.5000   -2.2500    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0\n"
        "  -10.0000 1234.5000    0.0000 O   0  3  0  0  0  0  0  0  0  0  0  0\n"
        "  1  2  2  0  0  0  0\n"
        "M  END\n"
        "$$$$\n";
    MolfileWriter writer;
    // Later tests pass 0x31 to mean the default options plus something, so they have to change
    // together with this value.
    EXPECT_EQ(writer.options(), 0x31);
    EXPECT_EQ(write(molecule, -1, &writer), expected);
    EXPECT_EQ(writer.writtenVersion(), 2000);

    MolfileRecord empty;
    std::ostringstream nothing;
    // The terminator is asked for, yet not even "$$$$" may appear, because an empty record would
    // otherwise show up as a blank entry in the output.
    writer.writeRecord(empty, nothing, true);
    EXPECT_EQ(nothing.str(), "") << "a record without a molecule writes nothing";
}

TEST(MolfileWriter, HeaderDimensionAndDataItems)
{
    // The line has 26 + 26 + 8 = 60 characters. The call puts "3D" over the "UV" at columns 20 and
    // 21 and cuts the line to 52, which drops the digits.
    std::string line =
        std::string("ABCDEFGHIJKLMNOPQRSTUVWXYZ") + "abcdefghijklmnopqrstuvwxyz" + "01234567";
    setHeaderDimension(2, line);
    EXPECT_EQ(line, "ABCDEFGHIJKLMNOPQRST3DWXYZabcdefghijklmnopqrstuvwxyz");
    std::string shortLine = "  Tester";
    // With dimension 0 the two columns stay blank, and the short line is padded: 8 characters plus
    // 44 spaces make 52.
    setHeaderDimension(0, shortLine);
    EXPECT_EQ(shortLine, std::string("  Tester") + std::string(44, ' '));

    MolfileRecord record;
    record.setMolecule(wedgedCentre());
    record.setName("name");
    // The header has a fixed number of lines, so a line break inside the comment would shift the
    // counts line. The writer puts a space in its place.
    record.setComment("comment\nsecond");
    record.dataItems().push_back({"ID", "A1\nB2"});
    record.dataItems().push_back({"MW", "46"});
    MolfileWriter writer;
    // This sets Write3D alone, not on top of the defaults. The molecule is flat, so the "3D" in
    // the header comes from the option and not from the coordinates.
    writer.setOptions(MolfileWriter::Write3D);
    std::ostringstream output;
    writer.writeRecord(record, output, false);
    const std::vector<std::string> lines = linesOf(output.str());
    EXPECT_EQ(lines[0], "name");
    EXPECT_EQ(lines[1].substr(20, 2), "3D");
    EXPECT_EQ(lines[2], "comment second") << "a header line stays one line";
    // A data item is its header line, the lines of its value and a blank line that ends it. Two
    // items, one with a two-line value, give 4 + 3 lines after "M  END", hence eight from the end.
    EXPECT_EQ(std::vector<std::string>(lines.end() - 8, lines.end()),
              (std::vector<std::string>{"M  END", ">  <ID>", "A1", "B2", "", ">  <MW>", "46", ""}));
    EXPECT_EQ(output.str().substr(output.str().size() - 2), "\n\n") << "no terminator asked";
    EXPECT_EQ(dataItemHeader("X"), ">  <X>");

    // The record was written without its terminator, so it is added before reading. The two value
    // lines must come back joined as one value.
    const MolfileRecord back = readBack(output.str() + "$$$$\n");
    ASSERT_EQ(back.dataItems().size(), 2u);
    EXPECT_EQ(back.dataItems()[0].value, "A1\nB2");
}

// Counts the atoms read back from the text, which shows how many hydrogens were written as atoms
// of their own.
TEST(MolfileWriter, HydrogensAreWrittenOnlyWhereNoImplicitOneCanStandForThem)
{
    auto methane = boost::make_shared<Molecule>();
    addAtom(*methane, "C", 0, 0);
    for (int index = 0; index < 4; ++index) {
        // The carbon has index 0, so the hydrogen added in this round has index + 1.
        addAtom(*methane, "H", float(index), 1);
        addBond(*methane, 0, std::size_t(index + 1), Bond::Single);
    }
    EXPECT_EQ(readBack(write(methane)).molecule()->atomCount(), 1u);
    const MoleculePtr kept = readBack(write(methane, MolfileWriter::KeepHydrogens)).molecule();
    EXPECT_EQ(kept->atomCount(), 5u);
    EXPECT_EQ(kept->bondCount(), 4u);

    struct Case
    {
        const char* name;
        MoleculePtr molecule;
        std::size_t atoms;
    };
    // In H2 neither atom has a heavy neighbour that could carry the other as an implicit hydrogen,
    // so both stay. The lone proton stays for the same reason, and its charge would be lost with
    // it.
    auto dihydrogen = boost::make_shared<Molecule>();
    addAtom(*dihydrogen, "H", 0, 0);
    addAtom(*dihydrogen, "H", 1, 0);
    addBond(*dihydrogen, 0, 1, Bond::Single);
    auto proton = boost::make_shared<Molecule>();
    addAtom(*proton, "H", 0, 0, 1);
    auto wedgeHydrogen = wedgedCentre();
    // This hydrogen gets index 4 and hangs on the wedged carbon. The expected count is the four
    // atoms of wedgedCentre plus this one, so a hydrogen at a wedge centre is kept under the
    // default options.
    addAtom(*wedgeHydrogen, "H", 0, -1);
    addBond(*wedgeHydrogen, 0, 4, Bond::Single);
    const Case cases[] = {
        {"H2", dihydrogen, 2}, {"H+", proton, 1}, {"hydrogen at a wedge centre", wedgeHydrogen, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(readBack(write(c.molecule)).molecule()->atomCount(), c.atoms);
    }
}

// In a V2000 bond line the wedge starts at the atom named first. The writer therefore swaps the
// two atoms when the narrow end is the target, and the code says just solid (1) or hashed (6).
TEST(MolfileWriter, WedgesAreWrittenFromTheirNarrowEnd)
{
    struct Case
    {
        int wedge;
        const char* line;
    };
    const Case cases[] = {{Bond::SolidNarrowAtSource, "  2  1  1  1  0  0  0"},
                          {Bond::HashedNarrowAtSource, "  2  1  1  6  0  0  0"},
                          {Bond::SolidNarrowAtTarget, "  1  2  1  1  0  0  0"},
                          {Bond::HashedNarrowAtTarget, "  1  2  1  6  0  0  0"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wedge);
        auto molecule = boost::make_shared<Molecule>();
        addAtom(*molecule, "C", 0, 0);
        addAtom(*molecule, "C", 1, 0);
        // The bond runs from atom index 1 to index 0, so an AtSource wedge gives "  2  1" and an
        // AtTarget wedge the swapped "  1  2". With two atoms the bond line is at index 3 + 1 + 2
        // = 6.
        addBond(*molecule, 1, 0, Bond::Single, c.wedge);
        EXPECT_EQ(linesOf(write(molecule))[6], c.line);
    }
}

// Covers charges with and without "M  CHG" lines. The atom block has codes for -3 to +3 only, so
// without charge lines larger charges are left out and named in droppedFeatures.
TEST(MolfileWriter, ChargesAndChargeLines)
{
    auto molecule = boost::make_shared<Molecule>();
    // Nine charged atoms are one more than a charge line holds, so the second half of the test
    // gets two such lines. The values +5, +4 and -4 lie outside the codes of the atom block.
    const int charges[] = {1, 5, -1, 2, -3, 3, 4, -2, -4};
    for (int index = 0; index < 9; ++index)
        addAtom(*molecule, "N", float(index), 0, charges[index]);
    MolfileWriter writer;
    std::vector<std::string> lines = linesOf(write(molecule, -1, &writer));
    // Columns 36 to 38 hold the charge code, 4 minus the charge: +1 gives 3 and -1 gives 5. A 0
    // there means no charge, which is also what +5 turns into.
    EXPECT_EQ(lines[4].substr(36, 3), "  3");
    EXPECT_EQ(lines[5].substr(36, 3), "  0") << "+5 has no charge code";
    EXPECT_EQ(lines[6].substr(36, 3), "  5");
    EXPECT_EQ(writer.droppedFeatures(),
              (std::vector<std::string>{"charge +5 of atom 2", "charge +4 of atom 7",
                                        "charge -4 of atom 9"}));

    // The same writer is used again, so the empty list below also shows that a new record clears
    // what the one before it dropped.
    lines = linesOf(write(molecule, MolfileWriter::WriteChargeLines, &writer));
    EXPECT_TRUE(writer.droppedFeatures().empty());
    // There are no bonds, so the first property line is at 3 + 1 + 9 = 13. The line holds a count,
    // then pairs of atom number and charge, eight at most; the ninth atom starts a new line.
    EXPECT_EQ(lines[13],
              "M  CHG  8   1   1   2   5   3  -1   4   2   5  -3   6   3   7   4   8  -2");
    EXPECT_EQ(lines[14], "M  CHG  1   9  -4");
    const MoleculePtr back = readBack(write(molecule, MolfileWriter::WriteChargeLines)).molecule();
    for (int index = 0; index < 9; ++index)
        EXPECT_EQ(back->atoms()[std::size_t(index)]->formalCharge(), charges[index]);
}

TEST(MolfileWriter, IsotopesAreWrittenAsIsoLines)
{
    auto molecule = boost::make_shared<Molecule>();
    for (int index = 0; index < 3; ++index)
        addAtom(*molecule, "C", float(index), 0, 0);
    molecule->atoms()[0]->setIsotope(corvane::Isotope(static_cast<corvane::ElementType>(6), 13));
    molecule->atoms()[2]->setIsotope(corvane::Isotope(static_cast<corvane::ElementType>(6), 14));
    MolfileWriter writer;
    const std::vector<std::string> lines = linesOf(write(molecule, -1, &writer));
    EXPECT_EQ(lines[4].substr(34, 2), " 0") << "no mass difference in the atom block";
    // Three atoms without bonds put this line at index 7. Its pairs are atom number and absolute
    // mass number, and the unlabelled second atom has no pair, so it must read back with the mass
    // number unset.
    EXPECT_EQ(lines[7], "M  ISO  2   1  13   3  14");
    EXPECT_TRUE(writer.droppedFeatures().empty());
    const MoleculePtr back = readBack(write(molecule)).molecule();
    EXPECT_EQ(back->atoms()[0]->massNumber(), 13);
    EXPECT_EQ(back->atoms()[1]->massNumber(), corvane::unsetMassNumber);
    EXPECT_EQ(back->atoms()[2]->massNumber(), 14);
}

// V2000 has one chiral flag for the whole record, in columns 12 to 14 of the counts line, so it
// can't tell several kinds of stereo group apart. The test checks which groups the flag and wedges
// express and which are reported instead.
TEST(MolfileWriter, ChiralFlagAndStereoGroupsInV2000)
{
    // One and-group: wedges kept, chiral flag 0.
    auto racemate = wedgedCentre();
    racemate->atoms()[0]->setStereoGroup(StereoGroup(StereoGroup::AndGroup, 1));
    std::vector<std::string> lines = linesOf(write(racemate));
    EXPECT_EQ(lines[3].substr(12, 3), "  0");
    EXPECT_EQ(lines[8], "  1  2  1  1  0  0  0");

    // An absolute centre and an or-group centre: the or-group's wedge is left out.
    auto molecule = wedgedCentre();
    // This centre gets index 4, and its halogens 5, 6 and 7. It is joined to the nitrogen, so both
    // centres sit in one molecule and have to share the flag.
    const std::size_t second = addAtom(*molecule, "C", 2, 0);
    addAtom(*molecule, "Cl", 3, 0);
    addAtom(*molecule, "Br", 2, 1);
    addAtom(*molecule, "I", 2, -1);
    addBond(*molecule, 1, second, Bond::Single);
    addBond(*molecule, second, 5, Bond::Single, Bond::HashedNarrowAtSource);
    addBond(*molecule, second, 6, Bond::Single);
    addBond(*molecule, second, 7, Bond::Single);
    molecule->atoms()[0]->setStereoGroup(StereoGroup(StereoGroup::Absolute, 0));
    molecule->atoms()[second]->setStereoGroup(StereoGroup(StereoGroup::OrGroup, 1));
    MolfileWriter writer;
    lines = linesOf(write(molecule, -1, &writer));
    // The absolute centre sets the flag to 1. A wedge left at the or-group's centre would then
    // claim that it is absolute too, so its bond line ends in a plain 0 and the group shows up in
    // unexpressedGroups.
    EXPECT_EQ(lines[3].substr(12, 3), "  1");
    EXPECT_EQ(lines[12], "  1  2  1  1  0  0  0");
    // Eight atoms put the first bond line at index 12. The wedge from the second centre to
    // chlorine is the fifth bond, so it is at index 16.
    EXPECT_EQ(lines[16], "  5  6  1  0  0  0  0");
    EXPECT_EQ(writer.unexpressedGroups(),
              (std::set<StereoGroup>{StereoGroup(StereoGroup::OrGroup, 1)}));

    // Read with chiral flag 0 and wedges: written back with chiral flag 0.
    std::string text = write(wedgedCentre());
    EXPECT_EQ(linesOf(text)[3].substr(12, 3), "  1");
    // The match begins after the atom and bond counts and covers 27 characters, eight fields of
    // three and "999"; the third field is the chiral flag. If the counts line changes, find
    // returns npos and replace throws.
    text.replace(text.find("  0  0  1  0  0  0  0  0999"), 27, "  0  0  0  0  0  0  0  0999");
    const MoleculePtr notAbsolute = readBack(text).molecule();
    // The test sets no stereo group on this molecule. What sets it apart from the one written
    // above, which got flag 1, is this property flag from the reading.
    ASSERT_TRUE(notAbsolute->properties().testFlag(2));
    EXPECT_EQ(linesOf(write(notAbsolute))[3].substr(12, 3), "  0");
}

TEST(MolfileWriter, ParitiesRoundTrip)
{
    const MoleculePtr molecule = wedgedCentre();
    const std::string text = write(molecule);
    // Columns 39 to 41 of an atom line hold the parity, and index 4 is the line of the wedged
    // carbon.
    const int parity = std::stoi(linesOf(text)[4].substr(39, 3));
    EXPECT_NE(parity, 0);
    MolfileReader reader;
    // The reader is set up here and not through readBack, because the parity has to become a
    // stereo centre of the molecule, which KeepAtomParities asks for.
    reader.setOptions(MolfileReader::KeepAtomParities);
    std::istringstream input(text);
    MolfileRecord record;
    reader.readRecord(record, input);
    const corvane::TetrahedralCentre read = record.molecule()->stereoCentres().at(0);
    corvane::TetrahedralCentre perceived = molecule->computeTetrahedralCentre(molecule->atoms()[0]);
    const auto atoms = molecule->atoms();
    // A parity means something only for a given order of ligands. The perceived centre is put into
    // the order N, O, F, as the atoms stand in the file, before the two are compared; another
    // order could flip the sign for the same geometry.
    perceived.setLigandOrder(atoms[1], atoms[2], atoms[3]);
    EXPECT_EQ(read.parity(), perceived.parity());
    EXPECT_EQ(linesOf(write(molecule, 0))[4].substr(39, 3), "  0") << "without WriteParities";
}

// Compares the complete V3000 block and reads it back, with a charge, an isotope, a swapped wedge
// and stereo groups in one molecule.
TEST(MolfileWriter, V3000Block)
{
    // The wedge is narrow at the nitrogen, the bond's target. The bond is therefore written as "2
    // 1" with CFG=3, and after reading the nitrogen is the source and the wedge is
    // HashedNarrowAtSource.
    auto molecule = wedgedCentre(Bond::HashedNarrowAtTarget);
    auto atoms = molecule->atoms();
    atoms[1]->setFormalCharge(-1);
    atoms[2]->setIsotope(corvane::Isotope(static_cast<corvane::ElementType>(8), 18));
    // The two absolute groups have different numbers, yet they are written as one STEABS
    // collection with atoms 1 and 4 and read back with number 0, since absolute centres need no
    // group number.
    atoms[0]->setStereoGroup(StereoGroup(StereoGroup::Absolute, 1));
    atoms[3]->setStereoGroup(StereoGroup(StereoGroup::Absolute, 2));
    std::ostringstream output;
    MolfileRecord record;
    record.setMolecule(molecule);
    MolfileWriter writer;
    writer.setOptions(MolfileWriter::WriteV3000 | MolfileWriter::WriteChiralFlag);
    writer.writeRecord(record, output, true);
    // The fixed counts line has zeros for atoms and bonds, as the real counts, 4 and 3, are in the
    // COUNTS line of the block. The expected text begins after the header.
    const std::string expected = "  0  0  0  0  1  0  0  0  0  0999 V3000\n"
                                 "M  V30 BEGIN CTAB\n"
                                 "M  V30 COUNTS 4 3 0 0 1\n"
                                 "M  V30 BEGIN ATOM\n"
                                 "M  V30 1 C 0.0000 0.0000 0.0000 0\n"
                                 "M  V30 2 N 1.0000 0.0000 0.0000 0 CHG=-1\n"
                                 "M  V30 3 O -0.5000 0.8700 0.0000 0 MASS=18 \n"
                                 "M  V30 4 F -0.5000 -0.8700 0.0000 0\n"
                                 "M  V30 END ATOM\n"
                                 "M  V30 BEGIN BOND\n"
                                 "M  V30 1 1 2 1 CFG=3\n"
                                 "M  V30 2 1 1 3\n"
                                 "M  V30 3 1 1 4\n"
                                 "M  V30 END BOND\n"
                                 "M  V30 BEGIN COLLECTION\n"
                                 "M  V30 MDLV30/STEABS ATOMS=(2 1 4)\n"
                                 "M  V30 END COLLECTION\n"
                                 "M  V30 END CTAB\n"
                                 "M  END\n"
                                 "$$$$\n";
    const std::string text = output.str();
    // The three nested find calls step over the newlines of the three header lines, so the
    // comparison starts at the counts line.
    EXPECT_EQ(text.substr(text.find('\n', text.find('\n', text.find('\n') + 1) + 1) + 1), expected);
    EXPECT_EQ(writer.writtenVersion(), 3000);

    const MolfileRecord back = readBack(text);
    ASSERT_TRUE(back.molecule());
    EXPECT_EQ(back.molecule()->atoms()[1]->formalCharge(), -1);
    EXPECT_EQ(back.molecule()->atoms()[3]->stereoGroup(), StereoGroup(StereoGroup::Absolute, 0));
    EXPECT_EQ(back.molecule()->bonds()[0]->wedge(), Bond::HashedNarrowAtSource);
    EXPECT_EQ(back.molecule()->bondSourceAtom(back.molecule()->bonds()[0]),
              back.molecule()->atoms()[1]);
}

// The writer changes to V3000 by itself when a value does not fit a fixed V2000 column. Each case
// sits at or just past such a limit.
TEST(MolfileWriter, RecordsTheV2000ColumnsCannotHoldAreWrittenAsV3000)
{
    // Makes a row of carbons one unit apart with one bond less than atoms, so 999 atoms give 998
    // bonds and both counts fit three digits.
    const auto chain = [](std::size_t atoms) {
        auto molecule = boost::make_shared<Molecule>();
        for (std::size_t index = 0; index < atoms; ++index) {
            addAtom(*molecule, "C", float(index), 0);
            if (index > 0)
                addBond(*molecule, index - 1, index, Bond::Single);
        }
        return molecule;
    };
    struct Case
    {
        const char* name;
        MoleculePtr molecule;
        int options;
        int version;
    };
    auto wide = chain(2);
    // With four decimals 123456 takes 11 characters, one more than the field has. The value -10000
    // takes 11 as well because of its sign, while -9999.99 and 99999.99 fill the ten exactly.
    wide->atoms()[1]->setPosition({123456.0f, -20.0f});
    auto negative = chain(2);
    negative->atoms()[0]->setPosition({-10000.0f, 0});
    auto edge = chain(2);
    edge->atoms()[0]->setPosition({-9999.99f, 99999.99f});
    auto charged = chain(2);
    // The charge needs four characters, too many for the three-digit value of a charge line, so
    // asking for charge lines forces V3000. Without them the charge has no code, is left out, and
    // the record can stay V2000.
    charged->atoms()[0]->setFormalCharge(-150);
    const Case cases[] = {
        {"999 atoms", chain(999), 0x31, 2000},
        {"1000 atoms", chain(1000), 0x31, 3000},
        {"x of 123456", wide, 0x31, 3000},
        {"x of -10000", negative, 0x31, 3000},
        {"coordinates at the field limits", edge, 0x31, 2000},
        {"charge -150 without charge lines", charged, 0x31, 2000},
        {"charge -150 in a charge line", charged, 0x31 | MolfileWriter::WriteChargeLines, 3000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MolfileWriter writer;
        const std::string text = write(c.molecule, c.options, &writer);
        EXPECT_EQ(writer.writtenVersion(), c.version);
        const MolfileRecord back = readBack(text);
        ASSERT_TRUE(back.molecule());
        EXPECT_EQ(back.molecule()->atomCount(), c.molecule->atomCount());
        EXPECT_EQ(back.molecule()->bondCount(), c.molecule->bondCount());
        for (std::size_t index = 0; index < c.molecule->atomCount(); ++index) {
            const Atom& original = *c.molecule->atoms()[index];
            const Atom& read = *back.molecule()->atoms()[index];
            // Floats near 123456 are about 0.008 apart, so the tolerance of 0.01 is just above one
            // step.
            EXPECT_NEAR(read.position().x(), original.position().x(), 1e-2);
            // A V2000 record among these cases keeps charges from -3 to +3 only, so -150 is
            // compared just where V3000 was written.
            if (c.version == 3000 ||
                (original.formalCharge() >= -3 && original.formalCharge() <= 3)) {
                EXPECT_EQ(read.formalCharge(), original.formalCharge());
            }
        }
    }
}

// The input has charge codes 3 and 5 (+1 and -1), a solid wedge and a double bond with stereo code
// 3, which leaves cis or trans open. Its bond lines stop after the fourth field, so the reader has
// to accept short lines.
TEST(MolfileWriter, ReadWriteReadKeepsTheTable)
{
    const char* v2000 = "\n  Tester  01010000002D\n\n"
                        "  4  3  0  0  1  0  0  0  0  0999 V2000\n"
                        "    0.0000    0.0000    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0\n"
                        "    1.0000    0.0000    0.0000 N   0  3  0  0  0  0  0  0  0  0  0  0\n"
                        "   -0.5000    0.8700    0.0000 O   0  5  0  0  0  0  0  0  0  0  0  0\n"
                        "   -0.5000   -0.8700    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0\n"
                        "  1  2  1  1\n"
                        "  1  3  1  0\n"
                        "  4  1  2  3\n"
                        "M  END\n$$$$\n";
    // The same table goes once through V2000 and once through V3000, and both must give back what
    // was read first.
    for (int options : {0x31, 0x31 | MolfileWriter::WriteV3000}) {
        SCOPED_TRACE(options);
        const MoleculePtr first = readBack(v2000).molecule();
        ASSERT_TRUE(first);
        const MoleculePtr second = readBack(write(first, options)).molecule();
        ASSERT_TRUE(second);
        ASSERT_EQ(second->atomCount(), first->atomCount());
        ASSERT_EQ(second->bondCount(), first->bondCount());
        for (std::size_t index = 0; index < first->atomCount(); ++index) {
            // Atoms and bonds are compared by index, so a writer that reorders them fails here
            // even when the structure is the same.
            const Atom& a = *first->atoms()[index];
            const Atom& b = *second->atoms()[index];
            EXPECT_EQ(a.elementType(), b.elementType());
            EXPECT_EQ(a.formalCharge(), b.formalCharge());
            EXPECT_EQ(a.position(), b.position());
        }
        for (std::size_t index = 0; index < first->bondCount(); ++index) {
            const Bond& a = *first->bonds()[index];
            const Bond& b = *second->bonds()[index];
            EXPECT_EQ(a.type(), b.type());
            EXPECT_EQ(a.wedge(), b.wedge());
            EXPECT_EQ(a.doubleBondStereo(), b.doubleBondStereo());
        }
    }
}
