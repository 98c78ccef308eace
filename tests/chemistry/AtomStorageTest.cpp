/*
 * Pins down the stored form of atoms, bonds and isotopes, both as exact bytes and as round trips.
 * Objects pass through recordOf, which calls the type's static write, and return through readBack,
 * which calls its static read and checks that no bytes are left over. Because the byte layouts are
 * asserted literally and older atom versions are built by hand, a change of format shows up here
 * even if writer and reader change together. The later tests cover failure: values too large for
 * their fields, truncated records, damaged number text and flipped bits. Annotations set with
 * setValue are expected to be absent after reading.
 */
#include "chemistry/Atom.h"
#include "chemistry/Bond.h"
#include "chemistry/ByteStream.h"
#include "chemistry/Elements.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <stdexcept>

using namespace corvane;

namespace {

// Takes ints so that values such as 0xFF can be listed without a narrowing error where char is
// signed. Zero bytes are kept too, whereas a string built from a plain literal would stop at the
// first one.
std::string bytes(std::initializer_list<int> values)
{
    std::string result;
    for (int value : values)
        result.push_back(static_cast<char>(value));
    return result;
}

template <class T> std::string recordOf(const T& object)
{
    std::string out;
    ByteStreamWriter writer(out);
    T::write(object, writer);
    return out;
}

// T must be default constructible. The atEnd check catches a reader that skips a trailing field,
// which comparing the fields might miss. It is an EXPECT because the ASSERT macros cannot be used
// in a function that returns a value.
template <class T> T readBack(const std::string& record)
{
    T object;
    ByteStreamReader reader(record);
    T::read(object, reader);
    EXPECT_TRUE(reader.atEnd()) << "record not consumed whole";
    return object;
}

// Fills the optional fields so that the long record form is written, with values that are easy to
// lose: the largest id, a name with a zero byte inside, and decimals with no exact binary form.
// The "not" annotation is there to prove that it is dropped.
Atom fullAtom()
{
    Atom atom(static_cast<ElementType>(7));
    atom.setIsotope({static_cast<ElementType>(7), 15});
    atom.setId(65535);
    // The explicit count of 3 keeps the "x", since without it the string would end at the zero
    // byte.
    atom.setName(std::string("N\0x", 3));
    atom.setFormalCharge(-2);
    atom.setPosition({1.25f, -0.1f});
    atom.setPosition3D({0.5f, 1e-7f, -3});
    atom.setCipLabel(CipUnspecified);
    atom.setStereoGroup({2, 7});
    atom.setPartialCharge(-0.123456789012345);
    atom.setValue("not", "stored");
    return atom;
}

// Comparisons are exact, so coordinates and charge must survive their text form to the last bit. A
// NaN charge would fail here because NaN is unequal to itself. Annotations are left out, as
// records do not carry them.
void expectSameFields(const Atom& actual, const Atom& expected)
{
    EXPECT_EQ(actual.elementType(), expected.elementType());
    EXPECT_EQ(actual.massNumber(), expected.massNumber());
    EXPECT_EQ(actual.id(), expected.id());
    EXPECT_EQ(actual.name(), expected.name());
    EXPECT_EQ(actual.formalCharge(), expected.formalCharge());
    EXPECT_EQ(actual.position(), expected.position());
    EXPECT_EQ(actual.position3D(), expected.position3D());
    EXPECT_EQ(actual.cipLabel(), expected.cipLabel());
    EXPECT_EQ(actual.stereoGroup(), expected.stereoGroup());
    EXPECT_EQ(actual.partialCharge(), expected.partialCharge());
}

} // namespace

TEST(AtomRecordTest, CompactCarbonIsTenBytes)
{
    Atom carbon(6);
    carbon.setId(258);
    // The id 258 is 1 * 256 + 2 and appears as 2, 1, which shows that two-byte fields store the
    // low byte first. The final 1 is the compact flag, and nothing follows it.
    EXPECT_EQ(recordOf(carbon), bytes({4, 6, 0, 2, 1, 0, 0, 1, 1, 1}));
}

TEST(AtomRecordTest, CompactOnlyWhenEveryOptionalFieldIsDefault)
{
    struct Case
    {
        const char* label;
        std::function<void(Atom&)> change;
        bool compact;
    };
    // A record is compact when the values after the flag equal their defaults. Negative zero
    // compares equal to 0.0 and so stays compact, while NaN differs from zero and does not.
    // Deuterium needs the long form because its mass number is 2 rather than 1000.
    const Case cases[] = {
        {"negative zero partial charge", [](Atom& a) { a.setPartialCharge(-0.0); }, true},
        {"NaN partial charge",
         [](Atom& a) { a.setPartialCharge(std::numeric_limits<double>::quiet_NaN()); }, false},
        {"charge", [](Atom& a) { a.setFormalCharge(1); }, false},
        {"CIP label", [](Atom& a) { a.setCipLabel(CipR); }, false},
        {"stereo group",
         [](Atom& a) {
             a.setStereoGroup({1, 0});
         },
         false},
        {"deuterium", [](Atom& a) { a.setElementType(Deuterium); }, false},
        {"stereo group number only",
         [](Atom& a) {
             a.setStereoGroup({0, 0});
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Atom atom(6);
        c.change(atom);
        const std::string record = recordOf(atom);
        // Version, element, id, empty name, the two unset-position flags, then the flag.
        ASSERT_GE(record.size(), 10u);
        // Flag and length are checked separately: a record that sets the flag but still writes the
        // optional fields would pass the first check and fail the second.
        EXPECT_EQ(record[9] == 1, c.compact);
        EXPECT_EQ(record.size() == 10, c.compact);
        if (std::isnan(atom.partialCharge()))
            EXPECT_TRUE(std::isnan(readBack<Atom>(record).partialCharge()));
        else
            expectSameFields(readBack<Atom>(record), atom);
    }
}

TEST(AtomRecordTest, FullRecordRoundTripsWithoutAnnotations)
{
    const Atom atom = fullAtom();
    const Atom back = readBack<Atom>(recordOf(atom));
    expectSameFields(back, atom);
    EXPECT_TRUE(back.entries().empty());
}

TEST(AtomRecordTest, HydrogenIsotopesAndDeuterium)
{
    const Atom deuterium = readBack<Atom>(recordOf(Atom(Deuterium)));
    EXPECT_EQ(deuterium.isotope(), Isotope(Deuterium, 2));

    // Written by hand because setIsotope turns hydrogen of mass 3 into Tritium, so an atom set
    // that way would not store element 1. The order is version, element, id, name, two
    // unset-position flags, compact flag, charge, CIP label, mass, stereo type and number, partial
    // charge. Reading must apply the same conversion, giving element Tritium with mass 3.
    std::string record;
    ByteStreamWriter writer(record);
    writer.writeByte(4);
    writer.writeU16(1);
    writer.writeU16(0);
    writer.writeString("");
    writer.writeBool(true);
    writer.writeBool(true);
    writer.writeBool(false);
    writeIntText(writer, 0);
    writer.writeByte(0);
    writer.writeU16(3);
    writer.writeByte(0);
    writer.writeByte(0);
    writeDoubleText(writer, 0);
    EXPECT_EQ(readBack<Atom>(record).isotope(), Isotope(Tritium, 3));
}

// Versions 1 to 3 have no compact flag, so the charge directly follows the position fields.
// Version 1 ends at the mass number, version 2 adds the two stereo group bytes, and version 3 adds
// the partial charge text. Fields that a version lacks must come back as defaults.
TEST(AtomRecordTest, OlderRecordVersions)
{
    // version, then the fields every version has, for a positioned atom.
    const auto header = [](int version, std::string& out) {
        ByteStreamWriter writer(out);
        writer.writeByte(version);
        writer.writeU16(8);
        writer.writeU16(3);
        writer.writeString("O");
        // False means that a position is present, so two coordinate texts follow. The true further
        // down marks the 3D position as unset, and no coordinates are written for it.
        writer.writeBool(false);
        writeFloatText(writer, 1.5f);
        writeFloatText(writer, 2.5f);
        writer.writeBool(true);
        writeIntText(writer, -1);
        writer.writeByte(2);
        writer.writeU16(18);
        return writer;
    };

    std::string v1;
    header(1, v1);
    Atom atom = readBack<Atom>(v1);
    EXPECT_EQ(atom.isotope(), Isotope(static_cast<ElementType>(8), 18));
    EXPECT_EQ(atom.position(), XYCoordinate(1.5f, 2.5f));
    EXPECT_EQ(atom.formalCharge(), -1);
    EXPECT_EQ(atom.cipLabel(), CipS);
    EXPECT_EQ(atom.stereoGroup(), StereoGroup());
    EXPECT_EQ(atom.partialCharge(), 0.0);

    std::string v2;
    // The returned writer still appends to v2, so the fields that version 2 adds land right after
    // the shared ones. The string has to outlive the writer.
    ByteStreamWriter writer2 = header(2, v2);
    writer2.writeByte(3);
    writer2.writeByte(4);
    atom = readBack<Atom>(v2);
    EXPECT_EQ(atom.stereoGroup(), StereoGroup(3, 4));
    EXPECT_EQ(atom.partialCharge(), 0.0);

    std::string v3;
    ByteStreamWriter writer3 = header(3, v3);
    writer3.writeByte(1);
    writer3.writeByte(0);
    writeDoubleText(writer3, 0.25);
    atom = readBack<Atom>(v3);
    EXPECT_EQ(atom.stereoGroup(), StereoGroup(1, 0));
    EXPECT_EQ(atom.partialCharge(), 0.25);
}

TEST(BondRecordTest, RoundTripAndRingByte)
{
    Bond bond(Bond::AromaticDouble);
    bond.setId(65535);
    bond.setWedge(Bond::SolidNarrowAtSource);
    bond.setDoubleBondStereo(StereoEither);
    bond.setValue("not", "stored");
    // The bytes start with version 1, type 21 and the id 65535 as two 0xFF bytes. The last byte is
    // the ring state, where 2 stands for indeterminate, since setInRing has not been called yet.
    EXPECT_EQ(recordOf(bond), bytes({1, 21, 0xFF, 0xFF, 3, 5, 2}));

    for (const boost::logic::tribool ring :
         {boost::logic::tribool(true), boost::logic::tribool(false),
          boost::logic::tribool(boost::logic::indeterminate)}) {
        bond.setInRing(ring);
        const Bond back = readBack<Bond>(recordOf(bond));
        EXPECT_EQ(back.type(), bond.type());
        EXPECT_EQ(back.id(), bond.id());
        EXPECT_EQ(back.wedge(), bond.wedge());
        EXPECT_EQ(back.doubleBondStereo(), bond.doubleBondStereo());
        EXPECT_TRUE(back.entries().empty());
        // An indeterminate ring state needs its own branch: converting it to bool gives false,
        // which would make it look the same as a bond outside a ring.
        if (boost::logic::indeterminate(ring))
            EXPECT_TRUE(boost::logic::indeterminate(back.inRing()));
        else
            EXPECT_EQ(bool(back.inRing()), bool(ring));
    }
    // An unknown ring byte such as 7 must read as a definite false. An indeterminate result would
    // fail here, because its negation is indeterminate as well and converts to false.
    EXPECT_FALSE(readBack<Bond>(bytes({1, 1, 0, 0, 0, 0, 7})).inRing());
}

TEST(IsotopeRecordTest, BytesAndRoundTrip)
{
    // Element 1002 is 3 * 256 + 0xEA, so it is stored as 0xEA, 3. The mass follows as
    // length-prefixed text, here one character, which is why -5 and the largest int round trip
    // although an atom's two-byte mass field refuses negative values.
    EXPECT_EQ(recordOf(Isotope(Deuterium, 2)), bytes({1, 0xEA, 3, 1, 0, '2'}));
    for (const Isotope& isotope :
         {Isotope(Deuterium, 2), Isotope(), Isotope(static_cast<ElementType>(6), -5),
          Isotope(static_cast<ElementType>(65535), std::numeric_limits<int>::max())}) {
        SCOPED_TRACE(isotope.massNumber());
        EXPECT_EQ(readBack<Isotope>(recordOf(isotope)), isotope);
    }
}

TEST(RecordWriterTest, RefusesValuesThatDoNotFitTheirFields)
{
    struct Case
    {
        const char* label;
        std::function<void(ByteStreamWriter&)> write;
        bool lengthError;
    };
    const auto atomWith = [](std::function<void(Atom&)> change) {
        // The change is captured by copy because the returned closure runs later, after the
        // parameter is gone.
        return [change](ByteStreamWriter& writer) {
            Atom atom(6);
            atom.setFormalCharge(1); // a full record, so every field is written
            change(atom);
            Atom::write(atom, writer);
        };
    };
    const auto bondWith = [](std::function<void(Bond&)> change) {
        return [change](ByteStreamWriter& writer) {
            Bond bond(Bond::Single);
            change(bond);
            Bond::write(bond, writer);
        };
    };
    const Case cases[] = {
        {"atom id 65536", atomWith([](Atom& a) { a.setId(65536); }), false},
        {"negative atom id", atomWith([](Atom& a) { a.setId(-1); }), false},
        {"element type 65536",
         atomWith([](Atom& a) { a.setElementType(static_cast<ElementType>(65536)); }), false},
        {"mass number 65536", atomWith([](Atom& a) {
             a.setIsotope({Hydrogen, 65536});
         }),
         false},
        {"negative mass number", atomWith([](Atom& a) {
             a.setIsotope({Hydrogen, -1});
         }),
         false},
        {"CIP label 256",
         atomWith([](Atom& a) { a.setCipLabel(static_cast<RSStereoChemistry>(256)); }), false},
        {"name of 65536 bytes", atomWith([](Atom& a) { a.setName(std::string(65536, 'x')); }),
         true},
        {"bond id 65536", bondWith([](Bond& b) { b.setId(65536); }), false},
        {"bond type 256", bondWith([](Bond& b) { b.setType(static_cast<Bond::Type>(256)); }),
         false},
        {"negative wedge", bondWith([](Bond& b) { b.setWedge(-1); }), false},
        {"E/Z code 300",
         bondWith([](Bond& b) { b.setDoubleBondStereo(static_cast<EZStereoChemistry>(300)); }),
         false},
        {"isotope element 65536",
         [](ByteStreamWriter& w) {
             Isotope::write({static_cast<ElementType>(65536), 1}, w);
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::string out = "prefix";
        ByteStreamWriter writer(out);
        // An over-long name must raise length_error and the other cases out_of_range. Neither type
        // derives from the other, so the order of the handlers does not matter, and a different
        // exception escapes and fails the test.
        try {
            c.write(writer);
            ADD_FAILURE() << "value was written";
        } catch (const std::out_of_range& error) {
            EXPECT_FALSE(c.lengthError) << error.what();
            EXPECT_NE(std::string(error.what()), "");
        } catch (const std::length_error& error) {
            EXPECT_TRUE(c.lengthError) << error.what();
        }
        // The fields before the bad one are valid, so a writer that appended to the output field
        // by field would leave part of a record behind the prefix.
        EXPECT_EQ(out, "prefix") << "a refused record must leave the output as it was";
    }

    // The limits themselves are accepted.
    Atom atom(static_cast<ElementType>(65535));
    // Together with the refused 65536 values above, 65535 fixes the exact boundary for the
    // element, the id and the name length.
    atom.setId(65535);
    atom.setName(std::string(65535, 'x'));
    expectSameFields(readBack<Atom>(recordOf(atom)), atom);
}

TEST(RecordReaderTest, TruncatedRecordsFailWithOutOfRange)
{
    const std::string records[] = {recordOf(fullAtom()), recordOf(Atom(6)),
                                   recordOf(Bond(Bond::Double)), recordOf(Isotope(Deuterium, 2))};
    for (const std::string& record : records) {
        // The loop stops short of the full size, since an uncut record must read successfully.
        for (std::size_t length = 0; length < record.size(); ++length) {
            SCOPED_TRACE(length);
            const std::string cut = record.substr(0, length);
            ByteStreamReader reader(cut);
            // The record's content selects the reader, so the order of the array matters and a new
            // kind of record needs a branch here. Bonds consist of fixed-width bytes, so
            // out_of_range is required of them; atoms and isotopes also hold number texts, and a
            // standard exception of another type is accepted.
            if (record == records[0] || record == records[1]) {
                Atom atom;
                EXPECT_THROW(Atom::read(atom, reader), std::exception);
            } else if (record == records[2]) {
                Bond bond;
                EXPECT_THROW(Bond::read(bond, reader), std::out_of_range);
            } else {
                Isotope isotope;
                EXPECT_THROW(Isotope::read(isotope, reader), std::exception);
            }
        }
    }
}

TEST(RecordReaderTest, CorruptNumberTextFails)
{
    std::string record = recordOf(fullAtom());
    // The formal charge is the first place where "-2" occurs, as the coordinates before it contain
    // "-0" and "-3" at most. Changing it to "-x" keeps the length prefix valid, so the failure has
    // to come from parsing the number.
    const std::size_t charge = record.find("-2");
    ASSERT_NE(charge, std::string::npos);
    record[charge + 1] = 'x';
    Atom atom;
    ByteStreamReader reader(record);
    EXPECT_THROW(Atom::read(atom, reader), std::exception);
}

// Every truncation and single-byte corruption of valid records either reads or throws a
// standard exception; the sanitizer build checks that nothing reads out of bounds.
TEST(RecordReaderTest, FuzzedRecordsReadOrThrow)
{
    std::vector<std::pair<std::string, std::function<void(ByteStreamReader&)>>> subjects;
    const auto readAtom = [](ByteStreamReader& reader) {
        Atom atom;
        Atom::read(atom, reader);
    };
    const auto readBond = [](ByteStreamReader& reader) {
        Bond bond;
        Bond::read(bond, reader);
    };
    const auto readIsotope = [](ByteStreamReader& reader) {
        Isotope isotope;
        Isotope::read(isotope, reader);
    };
    subjects.emplace_back(recordOf(fullAtom()), readAtom);
    subjects.emplace_back(recordOf(Atom(6)), readAtom);
    subjects.emplace_back(recordOf(Bond(Bond::Triple)), readBond);
    subjects.emplace_back(recordOf(Isotope(Tritium, 3)), readIsotope);

    // Both outcomes are accepted, but an exception not derived from std::exception escapes and
    // fails the test. The position bound leaves room for one string of the largest length that a
    // two-byte prefix can claim.
    const auto attempt = [](const std::string& data,
                            const std::function<void(ByteStreamReader&)>& read) {
        ByteStreamReader reader(data);
        try {
            read(reader);
        } catch (const std::exception&) {
        }
        EXPECT_LE(reader.position(), data.size() + 65535);
    };
    for (const auto& [record, read] : subjects) {
        for (std::size_t length = 0; length <= record.size(); ++length)
            attempt(record.substr(0, length), read);
        for (std::size_t at = 0; at < record.size(); ++at) {
            // The masks are nonzero, so the byte really changes: four flip a single bit and 0xFF
            // flips all eight. Applied to the high byte of an empty name's length, 0xFF claims
            // 65280 bytes that are not there.
            for (const int mask : {0x01, 0x02, 0x10, 0x80, 0xFF}) {
                std::string flipped = record;
                flipped[at] = static_cast<char>(flipped[at] ^ mask);
                attempt(flipped, read);
            }
        }
    }
}
