// Truncated, corrupted and hostile molecule records and archive texts fail cleanly.

#include "chemistry/Molecule.h"

#include "chemistry/ArchivePointerOwnership.h"
#include "chemistry/Atom.h"
#include "chemistry/Bond.h"
#include "chemistry/ByteStream.h"
#include "chemistry/MolecularFragment.h"

#include <boost/archive/text_iarchive.hpp>
#include <boost/archive/text_oarchive.hpp>
#include <boost/make_shared.hpp>

#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <sstream>

using namespace corvane;

#if defined(__SANITIZE_ADDRESS__)
// Boost 1.74 never frees an object it allocated for a pointer when that object's body fails to
// load (pointer_iserializer releases the allocation before reading the body), so the rejected
// archive texts below leak each half-read atom or bond. Only those allocations are ignored.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:boost::archive::detail::heap_allocation\n";
}
#endif

namespace {

MoleculePtr richMolecule()
{
    auto molecule = boost::make_shared<Molecule>();
    for (int element : {6, 6, 7, 8, 17, 1}) {
        auto atom = boost::make_shared<Atom>(ElementType(element));
        atom->setPosition({0.5f * element, -1.25f});
        atom->setName("a" + std::to_string(element));
        molecule->addAtom(atom);
    }
    molecule->atoms()[2]->setFormalCharge(1);
    molecule->atoms()[3]->setPartialCharge(-0.25);
    molecule->atoms()[1]->setStereoGroup(StereoGroup(2, 3));
    molecule->atoms()[4]->setValue("CTabIndex", "4");
    for (int neighbour : {0, 2, 3, 4})
        molecule->addBondOfType(1, neighbour, Bond::Single);
    molecule->addBondOfType(0, 5, Bond::Aromatic);
    molecule->bonds()[0]->setWedge(Bond::SolidNarrowAtSource);
    const auto atoms = molecule->atoms();
    TetrahedralCentre centre(atoms[1]);
    centre.setLigands(atoms[0], atoms[2], atoms[3], atoms[4]);
    centre.setParity(1);
    molecule->setTetrahedralCentre(centre);
    RingMembership rings;
    RingData ring;
    ring.setId(1);
    ring.setAtoms({0, 1, 2});
    ring.setCanonicalText("CCN");
    rings.addRing(ring);
    rings.setPerceived(true);
    molecule->setRingMembership(rings);
    molecule->properties().setFlag(2, true);
    return molecule;
}

std::string readFixture(const std::string& name)
{
    std::ifstream file(std::string(VARNEX_TEST_DATA) + "/" + name, std::ios::binary);
    EXPECT_TRUE(file) << name;
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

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

/// Reads one record; true when it loaded. Any error must be a standard exception.
bool readRecord(const std::string& bytes)
{
    try {
        Molecule molecule{boost::uuids::uuid{}};
        ByteStreamReader reader;
        reader.open(bytes);
        Molecule::read(molecule, reader);
        return true;
    } catch (const std::exception&) {
        return false;
    } catch (...) {
        ADD_FAILURE() << "a non-standard exception escaped the record reader";
        return false;
    }
}

/// Decodes a snapshot quietly; toMolecule itself must never throw.
bool decodes(const MoleculeText& snapshot)
{
    MoleculePtr result;
    testing::internal::CaptureStdout();
    EXPECT_NO_THROW(result = MoleculeText::toMolecule(snapshot));
    testing::internal::GetCapturedStdout();
    return static_cast<bool>(result);
}

} // namespace

TEST(MoleculeFuzz, TruncatedAndFlippedRecords)
{
    const std::string valid = MoleculeText::fromMolecule(*richMolecule()).text();
    ASSERT_TRUE(readRecord(valid));
    for (std::size_t length = 0; length < valid.size(); ++length) {
        SCOPED_TRACE(length);
        const std::string cut = valid.substr(0, length);
        EXPECT_FALSE(readRecord(cut)) << "every field is needed, so no prefix reads";
        EXPECT_FALSE(decodes(MoleculeText(cut, 1)) && length > 0);
    }
    std::size_t loaded = 0;
    for (std::size_t at = 0; at < valid.size(); ++at) {
        for (int change : {0x01, 0x80, 0xFF}) {
            std::string flipped = valid;
            flipped[at] = static_cast<char>(flipped[at] ^ change);
            loaded += readRecord(flipped);
            decodes(MoleculeText(flipped, 1));
        }
        std::string zeroed = valid;
        zeroed[at] = '\0';
        loaded += readRecord(zeroed);
    }
    EXPECT_GT(loaded, 0u) << "flips of free-form bytes (names, digits) still read";
}

TEST(MoleculeFuzz, HostileCountsAndIndicesInRecords)
{
    auto record = [](const std::string& atomCount, const std::string& bondCount,
                     const std::string& rest) {
        std::string bytes;
        ByteStreamWriter writer;
        writer.begin(bytes);
        writer.writeByte(5);
        writer.writeBool(true);
        writer.writeString(atomCount);
        bytes += rest;
        writer.writeString(bondCount);
        return bytes;
    };
    Atom carbon(ElementType(6));
    std::string oneAtom;
    ByteStreamWriter atomWriter(oneAtom);
    Atom::write(carbon, atomWriter);

    // Counts far beyond the data end at the data, without allocating for them.
    EXPECT_FALSE(readRecord(record("18446744073709551615", "0", "")));
    EXPECT_FALSE(readRecord(record("1", "18446744073709551615", oneAtom)));
    EXPECT_FALSE(readRecord(record("-1", "0", "")));
    // A bond to a vertex that was never read.
    std::string bond = oneAtom + std::string("\x01\x00", 2) + "1";
    ByteStreamWriter bondWriter(bond);
    bondWriter.writeU16(0);
    bondWriter.writeU16(65535);
    Bond::write(Bond(Bond::Single), bondWriter);
    std::string hostile;
    ByteStreamWriter writer;
    writer.begin(hostile);
    writer.writeByte(5);
    writer.writeBool(true);
    writer.writeString("1");
    hostile += bond;
    EXPECT_FALSE(readRecord(hostile));

    // A bond from the one atom to itself is read, as the graph holds it.
    std::string selfBond = oneAtom + std::string("\x01\x00", 2) + "1";
    ByteStreamWriter selfWriter(selfBond);
    selfWriter.writeU16(0);
    selfWriter.writeU16(0);
    Bond::write(Bond(Bond::Single), selfWriter);
    // The rest of the record: no rings, properties 0, no stereo centres, origin kind 4.
    RingMembership::write(RingMembership(), selfWriter);
    MoleculeProperties::write(MoleculeProperties(), selfWriter);
    writeSizeText(selfWriter, 0);
    writeUnsignedText(selfWriter, 4);
    std::string selfRecord;
    ByteStreamWriter recordWriter;
    recordWriter.begin(selfRecord);
    recordWriter.writeByte(5);
    recordWriter.writeBool(true);
    recordWriter.writeString("1");
    selfRecord += selfBond;
    Molecule molecule{boost::uuids::uuid{}};
    ByteStreamReader reader;
    reader.open(selfRecord);
    Molecule::read(molecule, reader);
    ASSERT_EQ(molecule.bondCount(), 1u);
    EXPECT_EQ(molecule.degreeOf(molecule.atoms()[0]), 2u);
}

// Boost 1.74's loader trusts the class ids, object ids and tracking flags of its own preambles:
// such a token altered into another number makes Boost index its tables out of bounds before any
// body code runs. The archive texts are therefore cut only between tokens and corrupted only by
// turning characters into letters (which never yields another number); hostile values of the
// molecule's own fields are tested directly below.
TEST(MoleculeFuzz, TruncatedAndCorruptedArchiveTexts)
{
    std::vector<std::string> texts;
    for (int version = 0; version <= 5; ++version)
        texts.push_back(readFixture("molecule_v" + std::to_string(version) + ".txt"));
    texts.push_back(archiveSnapshot(*richMolecule()));

    for (const std::string& text : texts) {
        ASSERT_TRUE(decodes(MoleculeText(text, 0)));
        // An empty text is a new empty molecule; every other cut fails.
        for (std::size_t at = 0; at < text.size(); ++at) {
            const bool tokenStart =
                at == 0 || std::isspace(static_cast<unsigned char>(text[at - 1]));
            if (tokenStart && at > 0 && at + 1 < text.size()) {
                EXPECT_FALSE(decodes(MoleculeText(text.substr(0, at), 0)))
                    << text.size() - at << " characters cut from\n"
                    << text;
            }
            if (tokenStart || std::isspace(static_cast<unsigned char>(text[at]))) {
                std::string corrupted = text;
                corrupted[at] = 'x';
                decodes(MoleculeText(corrupted, 0));
            }
        }
    }
}

TEST(MoleculeFuzz, HostileArchiveFields)
{
    const std::string valid = readFixture("molecule_v5.txt");
    // The block after the class preamble: object id, 0, atom count 3, bond count 2.
    const std::string graphStart = "\n0 0 3 2 ";
    ASSERT_NE(valid.find(graphStart), std::string::npos);
    struct Case
    {
        const char* name;
        std::string from;
        std::string to;
    };
    for (const Case& c : std::vector<Case>{
             {"huge atom count", graphStart, "\n0 0 2147483647 2 "},
             {"negative atom count", graphStart, "\n0 0 -3 2 "},
             {"huge bond count", graphStart, "\n0 0 3 2147483647 "},
             {"negative bond count", graphStart, "\n0 0 3 -2 "},
             {"bond beyond the atoms", "0 0 0 1 0 1 6 1 3", "0 0 0 9 0 1 6 1 3"},
             {"negative bond end", "0 0 0 1 0 1 6 1 3", "0 0 0 -1 0 1 6 1 3"},
             {"huge ring count", "0 1 0 0 1 1 0 1 1 3", "0 1 0 0 1000000000000 1 0 1 1 3"},
             {"huge ring member count", "1 3 0 7 8 9", "1 1000000000000 0 7 8 9"},
         }) {
        SCOPED_TRACE(c.name);
        std::string text = valid;
        const std::size_t at = text.find(c.from);
        ASSERT_NE(at, std::string::npos);
        text.replace(at, c.from.size(), c.to);
        EXPECT_FALSE(decodes(MoleculeText(text, 0)));
    }
    // A bond from an atom to itself is no hostile value: it reads as the graph holds it.
    std::string selfLoop = valid;
    const std::size_t at = selfLoop.find("0 0 0 1 0 1 6 1 3");
    ASSERT_NE(at, std::string::npos);
    selfLoop.replace(at, 17, "0 0 0 0 0 1 6 1 3");
    EXPECT_TRUE(decodes(MoleculeText(selfLoop, 0)));
}

TEST(MoleculeFuzz, HostileFragmentArchive)
{
    auto molecule = richMolecule();
    auto fragment = boost::make_shared<MolecularFragment>(molecule);
    fragment->addAtom(molecule->atoms()[0]);
    std::ostringstream out;
    {
        boost::archive::text_oarchive archive(out);
        const MolecularFragment& body = *fragment;
        archive << body;
    }
    // The fragment's class preamble and object id, the atom list's preamble, then its count.
    std::string text = out.str();
    const std::string listStart = "archive 18 1 1\n0 0 0 1 1 ";
    const std::size_t at = text.find(listStart);
    ASSERT_NE(at, std::string::npos) << text;
    text.replace(at, listStart.size(), "archive 18 1 1\n0 0 0 1000000000000 1 ");
    std::istringstream in(text);
    MolecularFragment loaded;
    try {
        boost::archive::text_iarchive archive(in);
        archive >> loaded;
        ADD_FAILURE() << "a list longer than the text cannot load";
    } catch (const boost::archive::archive_exception&) {
        // The list is read item by item, so the text ends before any large allocation.
    }
}
