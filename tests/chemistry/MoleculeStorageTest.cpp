#include "chemistry/Molecule.h"

#include "chemistry/ArchivePointerOwnership.h"
#include "chemistry/Atom.h"
#include "chemistry/Bond.h"
#include "chemistry/ByteStream.h"
#include "chemistry/MolecularFragment.h"

#include <boost/archive/text_iarchive.hpp>
#include <boost/archive/text_oarchive.hpp>
#include <boost/lexical_cast.hpp>
#include <boost/make_shared.hpp>
#include <boost/uuid/uuid_io.hpp>

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>

using namespace corvane;

namespace {

const char* const fixedUuidText = "0f1e2d3c-4b5a-4978-8695-a4b3c2d1e0f0";

boost::uuids::uuid fixedUuid()
{
    return boost::lexical_cast<boost::uuids::uuid>(fixedUuidText);
}

/// C(1.5,-2.25) = O(-1) - N, then a centre carbon with four neighbours and one with three.
MoleculePtr sampleMolecule()
{
    auto molecule = boost::make_shared<Molecule>(fixedUuid());
    auto carbon = boost::make_shared<Atom>(ElementType(6));
    carbon->setPosition({1.5f, -2.25f});
    auto oxygen = boost::make_shared<Atom>(ElementType(8));
    oxygen->setFormalCharge(-1);
    oxygen->setName("ox");
    auto nitrogen = boost::make_shared<Atom>(ElementType(7));
    nitrogen->setCipLabel(CipR);
    molecule->addAtom(carbon);
    molecule->addAtom(oxygen);
    molecule->addAtom(nitrogen);
    molecule->addBondOfType(0, 1, Bond::Double);
    molecule->addBondOfType(1, 2, Bond::Single);

    // Centre 3 bonded to 0, 1, 2, 4; centre 5 bonded to 0, 1, 2 only.
    const auto centre = molecule->addAtom(boost::make_shared<Atom>(ElementType(6)));
    const auto fourth = molecule->addAtom(boost::make_shared<Atom>(ElementType(9)));
    const auto threeLigandCentre = molecule->addAtom(boost::make_shared<Atom>(ElementType(6)));
    for (std::size_t neighbour : {std::size_t(0), std::size_t(1), std::size_t(2), fourth})
        molecule->addBondOfType(centre, neighbour, Bond::Single);
    for (std::size_t neighbour : {0, 1, 2})
        molecule->addBondOfType(threeLigandCentre, neighbour, Bond::Single);
    const auto atoms = molecule->atoms();

    TetrahedralCentre four(atoms[centre]);
    four.setLigands(atoms[fourth], atoms[0], atoms[1], atoms[2]);
    four.setParity(2);
    EXPECT_TRUE(molecule->setTetrahedralCentre(four));
    TetrahedralCentre three(atoms[threeLigandCentre]);
    three.setLigands(AtomPtr(), atoms[1], atoms[0], atoms[2]);
    three.setParity(1);
    EXPECT_TRUE(molecule->setTetrahedralCentre(three));

    RingMembership rings;
    RingData ring;
    ring.setId(1);
    ring.setAtoms({0, 1, 3});
    ring.setCanonicalText("COC");
    rings.addRing(ring);
    rings.setPerceived(true);
    molecule->setRingMembership(rings);
    molecule->properties().setFlag(MoleculeProperties::StereoNotAbsolute, true);
    molecule->setOriginKind(3);
    return molecule;
}

std::vector<int> atomIds(const Molecule& molecule)
{
    std::vector<int> ids;
    for (const AtomPtr& atom : molecule.atoms())
        ids.push_back(atom->id());
    return ids;
}

std::vector<std::pair<std::size_t, std::size_t>> edgeEnds(const Molecule& molecule)
{
    std::vector<std::pair<std::size_t, std::size_t>> ends;
    for (const auto& edge : edgeRange(molecule))
        ends.emplace_back(boost::source(edge, molecule.graph()),
                          boost::target(edge, molecule.graph()));
    return ends;
}

std::string atomBytes(const Atom& atom)
{
    std::string bytes;
    ByteStreamWriter writer(bytes);
    Atom::write(atom, writer);
    return bytes;
}

void expectSameAtoms(const Molecule& actual, const Molecule& expected)
{
    ASSERT_EQ(actual.atomCount(), expected.atomCount());
    for (std::size_t index = 0; index < actual.atomCount(); ++index) {
        SCOPED_TRACE(index);
        EXPECT_EQ(atomBytes(*actual.atoms()[index]), atomBytes(*expected.atoms()[index]));
    }
}

void expectSameBonds(const Molecule& actual, const Molecule& expected)
{
    ASSERT_EQ(actual.bondCount(), expected.bondCount());
    auto actualEdges = edgeRange(actual).begin();
    for (const auto& edge : edgeRange(expected)) {
        EXPECT_EQ(boost::source(*actualEdges, actual.graph()),
                  boost::source(edge, expected.graph()));
        EXPECT_EQ(boost::target(*actualEdges, actual.graph()),
                  boost::target(edge, expected.graph()));
        const Bond& a = *graphEdge(actual, *actualEdges);
        const Bond& b = *graphEdge(expected, edge);
        EXPECT_EQ(a.type(), b.type());
        EXPECT_EQ(a.wedge(), b.wedge());
        EXPECT_EQ(a.doubleBondStereo(), b.doubleBondStereo());
        ++actualEdges;
    }
}

std::size_t vertexOf(const Molecule& molecule, const AtomPtr& atom)
{
    if (!atom)
        return 999;
    const auto [index, found] = molecule.indexOfAtom(atom);
    return found ? index : 998;
}

std::vector<std::size_t> centreVertices(const Molecule& molecule, const TetrahedralCentre& centre)
{
    return {vertexOf(molecule, centre.centre()),  vertexOf(molecule, centre.ligand1()),
            vertexOf(molecule, centre.ligand2()), vertexOf(molecule, centre.ligand3()),
            vertexOf(molecule, centre.ligand4()), static_cast<std::size_t>(centre.parity())};
}

std::string readFixture(const std::string& name)
{
    std::ifstream file(std::string(VARNEX_TEST_DATA) + "/" + name, std::ios::binary);
    EXPECT_TRUE(file) << name;
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

/// The archive form of a snapshot: an int 2, then the molecule class object.
std::string archiveSnapshot(const Molecule& molecule)
{
    std::ostringstream text;
    {
        boost::archive::text_oarchive archive(text);
        const int kind = 2;
        archive << kind;
        archive << molecule;
    }
    return text.str();
}

/// Runs toMolecule and returns what it printed.
std::string decodePrinting(const MoleculeText& snapshot, MoleculePtr& result)
{
    testing::internal::CaptureStdout();
    result = MoleculeText::toMolecule(snapshot);
    return testing::internal::GetCapturedStdout();
}

/// Bytes of a molecule record of an older version, written field by field.
class OldRecord
{
public:
    explicit OldRecord(int version)
    {
        m_writer.begin(m_bytes);
        m_writer.writeByte(version);
        writeUuidText(m_writer, fixedUuid());
    }
    OldRecord& atoms(const std::vector<Atom>& atoms)
    {
        writeSizeText(m_writer, atoms.size());
        for (const Atom& atom : atoms)
            Atom::write(atom, m_writer);
        return *this;
    }
    OldRecord& bonds(const std::vector<std::pair<int, int>>& ends)
    {
        writeSizeText(m_writer, ends.size());
        for (const auto& [source, target] : ends) {
            m_writer.writeU16(source);
            m_writer.writeU16(target);
            Bond bond(Bond::Single);
            bond.setId(40);
            Bond::write(bond, m_writer);
        }
        return *this;
    }
    OldRecord& noRings()
    {
        m_writer.writeByte(1);
        m_writer.writeByte(0);
        return *this;
    }
    OldRecord& properties(std::uint32_t word)
    {
        MoleculeProperties::write(MoleculeProperties(word), m_writer);
        return *this;
    }
    /// Stereo-centre records given as raw vertex indices.
    OldRecord& centres(int recordVersion, const std::vector<std::vector<int>>& records)
    {
        writeSizeText(m_writer, records.size());
        for (const auto& record : records) {
            m_writer.writeByte(recordVersion);
            for (std::size_t index = 0; index + 1 < record.size(); ++index)
                m_writer.writeU16(record[index]);
            m_writer.writeByte(record.back());
        }
        return *this;
    }
    MoleculeText text() const { return MoleculeText(m_bytes, 1); }

private:
    std::string m_bytes;
    ByteStreamWriter m_writer;
};

Atom positionedCarbon()
{
    Atom atom(ElementType(6));
    atom.setPosition({0.5f, 0.5f});
    return atom;
}

} // namespace

TEST(MoleculeRecord, EmptyMoleculeBytes)
{
    Molecule molecule(fixedUuid());
    const std::string uuid = fixedUuidText;
    std::string expected("\x03\x00ZJQ\x01\x00", 7);
    expected += '\x05';
    expected += '\x00';
    expected += std::string("\x24\x00", 2) + uuid;
    expected += std::string("\x01\x00", 2) + "0";     // atoms
    expected += std::string("\x01\x00", 2) + "0";     // bonds
    expected += std::string("\x01\x00", 2);           // rings, not perceived
    expected += std::string("\x01\x01\x00", 3) + "0"; // properties
    expected += std::string("\x01\x00", 2) + "0";     // stereo centres
    expected += std::string("\x01\x00", 2) + "4";     // origin kind
    EXPECT_EQ(MoleculeText::fromMolecule(molecule).text(), expected);

    Molecule nil{boost::uuids::uuid{}};
    const std::string nilText = MoleculeText::fromMolecule(nil).text();
    EXPECT_EQ(nilText.substr(7, 2), std::string("\x05\x01", 2));
    EXPECT_EQ(nilText.size(), expected.size() - 38) << "no UUID text after the nil flag";
    const MoleculePtr back = MoleculeText::toMolecule(MoleculeText(nilText, 1));
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->uuid().is_nil());
}

TEST(MoleculeRecord, RoundTripKeepsAtomsRingsStereoAndRenumbersBonds)
{
    const MoleculePtr molecule = sampleMolecule();
    molecule->atoms()[1]->setId(17); // atom ids are kept as stored
    for (const BondPtr& bond : molecule->bonds())
        bond->setId(bond->id() + 100);

    const MoleculeText snapshot = MoleculeText::fromMolecule(*molecule);
    EXPECT_EQ(snapshot.format(), 1);
    const MoleculePtr back = MoleculeText::toMolecule(snapshot);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->uuid(), fixedUuid());
    expectSameAtoms(*back, *molecule);
    EXPECT_EQ(back->atoms()[1]->id(), 17);
    expectSameBonds(*back, *molecule);
    for (std::size_t index = 0; index < back->bondCount(); ++index)
        EXPECT_EQ(back->bonds()[index]->id(), static_cast<int>(index));
    EXPECT_EQ(back->ringMembership().rings(), molecule->ringMembership().rings());
    EXPECT_TRUE(back->ringMembership().isPerceived());
    EXPECT_EQ(back->properties(), molecule->properties());
    EXPECT_EQ(back->originKind(), 3u);

    ASSERT_EQ(back->stereoCentres().size(), 2u);
    for (std::size_t index = 0; index < 2; ++index) {
        SCOPED_TRACE(index);
        EXPECT_EQ(centreVertices(*back, back->stereoCentres()[index]),
                  centreVertices(*molecule, molecule->stereoCentres()[index]));
    }
    // The three-ligand centre keeps an absent first ligand rather than gaining atom 0.
    EXPECT_FALSE(back->stereoCentres()[1].ligand1());

    // Writing what was read gives the bytes of the original with its bonds renumbered.
    for (std::size_t index = 0; index < molecule->bondCount(); ++index)
        molecule->bonds()[index]->setId(static_cast<int>(index));
    EXPECT_EQ(MoleculeText::fromMolecule(*back).text(),
              MoleculeText::fromMolecule(*molecule).text());
}

TEST(MoleculeRecord, StereoCentreIndicesOutsideTheMoleculeReadAsAbsent)
{
    // Centre 0 bonded to 1, 2, 3. Index 0xFFFF and index 9 (beyond four atoms) mean no atom.
    Atom carbon(ElementType(6));
    const MoleculeText snapshot = OldRecord(3)
                                      .atoms({carbon, carbon, carbon, carbon})
                                      .bonds({{0, 1}, {0, 2}, {0, 3}})
                                      .noRings()
                                      .properties(0)
                                      .centres(2, {{0, 0xFFFF, 1, 2, 3, 1},
                                                   {0, 9, 3, 2, 1, 2},
                                                   {1, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0}})
                                      .text();
    const MoleculePtr molecule = MoleculeText::toMolecule(snapshot);
    ASSERT_TRUE(molecule);
    ASSERT_EQ(molecule->stereoCentres().size(), 1u) << "the later record replaces the first; "
                                                       "a parity-0 record is not kept";
    EXPECT_EQ(centreVertices(*molecule, molecule->stereoCentres()[0]),
              (std::vector<std::size_t>{0, 999, 3, 2, 1, 2}));
}

TEST(MoleculeRecord, OlderVersions)
{
    {
        SCOPED_TRACE("version 1: no properties, no stereo, origin from the first position");
        const MoleculePtr molecule =
            MoleculeText::toMolecule(OldRecord(1)
                                         .atoms({positionedCarbon(), Atom(ElementType(8))})
                                         .bonds({{0, 1}})
                                         .noRings()
                                         .text());
        ASSERT_TRUE(molecule);
        EXPECT_EQ(molecule->uuid(), fixedUuid());
        EXPECT_EQ(molecule->atomCount(), 2u);
        EXPECT_EQ(molecule->bonds()[0]->id(), 0);
        EXPECT_EQ(molecule->originKind(), 0u);
        EXPECT_EQ(molecule->properties().word(), 0u);
    }
    {
        SCOPED_TRACE("version 3 without positions keeps origin 4; old stereo-centre records");
        Atom carbon(ElementType(6));
        const MoleculePtr molecule =
            MoleculeText::toMolecule(OldRecord(3)
                                         .atoms({carbon, carbon, carbon, carbon})
                                         .bonds({{0, 1}, {0, 2}, {0, 3}})
                                         .noRings()
                                         .properties(2)
                                         .centres(1, {{0, 1, 2, 3, 2}})
                                         .text());
        ASSERT_TRUE(molecule);
        EXPECT_EQ(molecule->originKind(), 4u);
        EXPECT_EQ(molecule->properties().word(), 2u);
        ASSERT_EQ(molecule->stereoCentres().size(), 1u);
        EXPECT_EQ(centreVertices(*molecule, molecule->stereoCentres()[0]),
                  (std::vector<std::size_t>{0, 999, 1, 2, 3, 2}));
    }
    {
        SCOPED_TRACE("version 4: UUID text without a nil flag, and origin kind");
        OldRecord record(4);
        record.atoms({positionedCarbon()}).bonds({}).noRings().properties(0).centres(2, {});
        std::string bytes = record.text().text();
        ByteStreamWriter writer(bytes);
        writeUnsignedText(writer, 7);
        const MoleculePtr molecule = MoleculeText::toMolecule(MoleculeText(bytes, 1));
        ASSERT_TRUE(molecule);
        EXPECT_EQ(molecule->uuid(), fixedUuid());
        EXPECT_EQ(molecule->originKind(), 7u);
    }
}

TEST(MoleculeRecord, MalformedRecordsFailWithClearMessages)
{
    struct Case
    {
        const char* name;
        MoleculeText snapshot;
        const char* message;
    };
    std::string truncated = MoleculeText::fromMolecule(*sampleMolecule()).text();
    truncated.pop_back();
    std::string badNumber = MoleculeText::fromMolecule(Molecule(fixedUuid())).text();
    badNumber[7 + 2 + 38 + 2] = 'x'; // the atom count text
    // One atom at (1.5, 2) with a 3D position and a partial charge; each number text is
    // replaced by a NaN or infinity spelling of the same length.
    const auto withNumberText = [](const char* number, const char* replacement) {
        Molecule molecule(fixedUuid());
        auto atom = boost::make_shared<Atom>(ElementType(6));
        atom->setPosition({1.5f, 2.0f});
        atom->setPosition3D({0.5f, 0.25f, 7.0f});
        atom->setPartialCharge(0.75);
        molecule.addAtom(atom);
        std::string text = MoleculeText::fromMolecule(molecule).text();
        const std::size_t at = text.find(number);
        EXPECT_NE(at, std::string::npos) << number;
        text.replace(at, std::strlen(replacement), replacement);
        return MoleculeText(text, 1);
    };
    const std::vector<Case> cases = {
        {"NaN 2D coordinate", withNumberText("1.5", "nan"),
         "Caught standard library exception: byte stream: atom x is not a finite number\n"},
        {"infinite 3D coordinate", withNumberText("0.25", "-inf"),
         "Caught standard library exception: byte stream: atom 3D y is not a finite number\n"},
        {"bond beyond the atoms",
         OldRecord(3).atoms({Atom(ElementType(6))}).bonds({{0, 1}}).noRings().properties(0).text(),
         "Caught standard library exception: molecule record: bond vertex index 1 is not below "
         "the atom count 1\n"},
        {"truncated last field", MoleculeText(truncated, 1),
         "Caught standard library exception: invalid string position\n"},
        {"bad count text", MoleculeText(badNumber, 1),
         "Caught standard library exception: bad lexical cast: source type value could not be "
         "interpreted as target\n"},
        {"header only", MoleculeText(std::string("\x03\x00ZJQ\x01\x00", 7), 1),
         "Caught standard library exception: invalid string position\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MoleculePtr result;
        EXPECT_EQ(decodePrinting(c.snapshot, result), c.message);
        EXPECT_FALSE(result);
    }
}

TEST(MoleculeRecord, WritersRefuseValuesTheRecordCannotHold)
{
    // 65537 atoms with small ids: the bond to vertex 65536 cannot be written as u16, and an
    // atom at vertex 65535 cannot be named by a stereo-centre record (0xFFFF means no atom).
    Molecule molecule;
    for (int index = 0; index < 65537; ++index)
        molecule.addAtom(boost::make_shared<Atom>(ElementType(6)));
    for (const AtomPtr& atom : molecule.atoms())
        atom->setId(1);
    {
        Molecule small;
        small.addAtom(boost::make_shared<Atom>(ElementType(6)));
        small.atoms()[0]->setId(70000);
        EXPECT_THROW(MoleculeText::fromMolecule(small), std::out_of_range);
    }
    for (int neighbour : {65534, 65533, 65532})
        molecule.addBondOfType(65535, neighbour, Bond::Single);
    TetrahedralCentre centre(molecule.atoms()[65535]);
    centre.setLigands(AtomPtr(), molecule.atoms()[65534], molecule.atoms()[65533],
                      molecule.atoms()[65532]);
    centre.setParity(1);
    ASSERT_TRUE(molecule.setTetrahedralCentre(centre));
    try {
        MoleculeText::fromMolecule(molecule);
        FAIL() << "a stereo centre at vertex 65535 must be refused";
    } catch (const std::out_of_range& error) {
        EXPECT_NE(std::string(error.what()).find("stereo-centre"), std::string::npos);
    }
    molecule.clearStereoCentres();
    molecule.addBondOfType(0, 65536, Bond::Single);
    EXPECT_THROW(MoleculeText::fromMolecule(molecule), std::out_of_range);
}

TEST(MoleculeText, DecodingBoundaries)
{
    MoleculePtr result;
    EXPECT_EQ(decodePrinting(MoleculeText(), result), "");
    ASSERT_TRUE(result) << "an empty text gives a new empty molecule";
    EXPECT_EQ(result->atomCount(), 0u);
    EXPECT_FALSE(result->uuid().is_nil());

    std::ostringstream one;
    {
        boost::archive::text_oarchive archive(one);
        const int kind = 1;
        archive << kind;
    }
    EXPECT_EQ(decodePrinting(MoleculeText(one.str(), 0), result), "");
    EXPECT_FALSE(result);

    const std::string printed = decodePrinting(MoleculeText("not an archive", 0), result);
    EXPECT_EQ(printed.rfind("Caught archive exception: ", 0), 0u) << printed;
    EXPECT_FALSE(result);
}

TEST(MoleculeArchive, RoundTripThroughTextArchive)
{
    const MoleculePtr molecule = sampleMolecule();
    molecule->atoms()[2]->setValue("MapID", "x");
    const MoleculePtr back = MoleculeText::toMolecule(MoleculeText(archiveSnapshot(*molecule), 2));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->uuid(), fixedUuid());
    expectSameAtoms(*back, *molecule);
    EXPECT_EQ(back->atoms()[2]->value("MapID"), "x");
    expectSameBonds(*back, *molecule);
    for (std::size_t index = 0; index < back->bondCount(); ++index)
        EXPECT_EQ(back->bonds()[index]->id(), molecule->bonds()[index]->id());
    EXPECT_EQ(back->ringMembership().rings(), molecule->ringMembership().rings());
    EXPECT_FALSE(back->ringMembership().isPerceived());
    EXPECT_EQ(back->properties(), molecule->properties());
    EXPECT_EQ(back->originKind(), 3u);
    EXPECT_TRUE(back->stereoCentres().empty()) << "stereo centres are not archived";
}

TEST(MoleculeArchive, FragmentSharesItsParentsAtoms)
{
    const MoleculePtr molecule = sampleMolecule();
    auto fragment = boost::make_shared<MolecularFragment>(molecule);
    fragment->addAtom(molecule->atoms()[1]);
    fragment->addAtom(molecule->atoms()[0]);
    fragment->addBond(molecule->bonds()[0]);
    fragment->setLabel("core");
    fragment->setNote("not stored");

    std::stringstream text;
    {
        boost::archive::text_oarchive archive(text);
        archive << fragment;
    }
    MolecularFragmentPtr back;
    {
        boost::archive::text_iarchive archive(text);
        archive >> back;
    }
    ASSERT_TRUE(back && back->parent());
    EXPECT_EQ(back->label(), "core");
    EXPECT_EQ(back->note(), "");
    ASSERT_EQ(back->atomCount(), 2u);
    EXPECT_EQ(back->atoms()[0], back->parent()->atoms()[1]) << "one object, not a copy";
    EXPECT_EQ(back->atoms()[1], back->parent()->atoms()[0]);
    EXPECT_EQ(back->bonds()[0], back->parent()->bonds()[0]);
    expectSameAtoms(*back->parent(), *molecule);
}

TEST(MoleculeArchive, OlderClassVersionFixtures)
{
    // Each fixture holds the three atoms C(1.5, -2.25) with id 7, O(-1) with id 8 and N with
    // id 9, and the bonds 0=1 (id 5) and 1-2 (id 6), in the body of one class version.
    struct Case
    {
        const char* file;
        bool hasUuid;
        std::size_t ringCount;
        std::uint32_t properties;
        std::uint32_t originKind;
    };
    for (const Case& c : std::vector<Case>{{"molecule_v0.txt", false, 0, 0, 4},
                                           {"molecule_v1.txt", true, 0, 0, 4},
                                           {"molecule_v2.txt", true, 1, 0, 4},
                                           {"molecule_v3.txt", true, 1, 0, 4},
                                           {"molecule_v4.txt", true, 1, 2, 4},
                                           {"molecule_v5.txt", true, 1, 2, 3}}) {
        SCOPED_TRACE(c.file);
        MoleculePtr molecule;
        EXPECT_EQ(decodePrinting(MoleculeText(readFixture(c.file), 0), molecule), "");
        ASSERT_TRUE(molecule);
        ASSERT_EQ(molecule->atomCount(), 3u);
        ASSERT_EQ(molecule->bondCount(), 2u);
        const auto atoms = molecule->atoms();
        EXPECT_EQ(atoms[0]->elementType(), 6);
        EXPECT_FLOAT_EQ(atoms[0]->position().x(), 1.5f);
        EXPECT_FLOAT_EQ(atoms[0]->position().y(), -2.25f);
        EXPECT_EQ(atoms[1]->formalCharge(), -1);
        EXPECT_EQ(atoms[2]->elementType(), 7);
        EXPECT_EQ(edgeEnds(*molecule),
                  (std::vector<std::pair<std::size_t, std::size_t>>{{0, 1}, {1, 2}}));
        EXPECT_EQ(molecule->bonds()[0]->type(), Bond::Double);
        if (c.hasUuid) {
            EXPECT_EQ(molecule->uuid(), fixedUuid());
            EXPECT_EQ(atomIds(*molecule), (std::vector<int>{7, 8, 9}));
            EXPECT_EQ(molecule->bonds()[1]->id(), 6);
        } else {
            EXPECT_NE(molecule->uuid(), fixedUuid());
            EXPECT_FALSE(molecule->uuid().is_nil()) << "keeps the fresh UUID it was made with";
            EXPECT_EQ(atomIds(*molecule), (std::vector<int>{0, 1, 2}));
            EXPECT_EQ(molecule->bonds()[1]->id(), 0);
        }
        EXPECT_EQ(molecule->ringMembership().rings().size(), c.ringCount);
        EXPECT_EQ(molecule->properties().word(), c.properties);
        EXPECT_EQ(molecule->originKind(), c.originKind);
    }

    MoleculePtr refused;
    const std::string printed =
        decodePrinting(MoleculeText(readFixture("molecule_v6.txt"), 0), refused);
    EXPECT_EQ(printed, "Caught archive exception: class version corvane::Molecule\n");
    EXPECT_FALSE(refused);
}
