/*
 * Fixes the byte format that records are built from: little-endian integers, strings with a
 * two-byte length, and numbers stored as text inside such strings. The helper written captures
 * what a writer appends, and readFrom wraps a text in a length prefix and hands it to a reader, so
 * the grammar tests can work on plain text. Expected bytes are spelled out instead of being
 * compared with a second run of the writer. The rest covers refusals: fields out of range,
 * malformed or non-finite numbers, bad headers and strings longer than the data behind them.
 */
#include "chemistry/ByteStream.h"

#include <boost/lexical_cast.hpp>
#include <boost/uuid/uuid_io.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

using namespace corvane;

namespace {

std::string bytes(std::initializer_list<int> values)
{
    std::string result;
    for (int value : values)
        result.push_back(static_cast<char>(value));
    return result;
}

// The low byte comes first, so a text of 258 characters starts with 2, 1. Texts must stay within
// 65535 bytes, because the cast in bytes would cut a larger length.
std::string lengthPrefixed(const std::string& text)
{
    return bytes({static_cast<int>(text.size() & 0xFF), static_cast<int>(text.size() >> 8)}) + text;
}

// A writer constructed on a string adds no header, so the result holds just what the callback
// wrote.
template <typename Write> std::string written(Write write)
{
    std::string out;
    ByteStreamWriter writer(out);
    write(writer);
    return out;
}

template <typename Read> auto readFrom(const std::string& text, Read read)
{
    const std::string data = lengthPrefixed(text);
    ByteStreamReader reader(data);
    return read(reader);
}

} // namespace

TEST(ByteStream, HeaderAndPrimitiveBytes)
{
    std::string out;
    ByteStreamWriter writer;
    // The writer has no target until begin binds it to out and writes the header: a
    // three-character tag as a length-prefixed string, then version 1 as a two-byte integer, 2 + 3
    // + 2 = 7 bytes in total.
    writer.begin(out);
    EXPECT_EQ(out, bytes({0x03, 0x00, 0x5A, 0x4A, 0x51, 0x01, 0x00}));

    EXPECT_EQ(written([](auto& w) { w.writeU16(1002); }), bytes({0xEA, 0x03}));
    // The plain writers keep the low bits, so 65536 and 256 both turn into zero without an error.
    // Values that might not fit belong in the checked variants.
    EXPECT_EQ(written([](auto& w) { w.writeU16(65536); }), bytes({0x00, 0x00}));
    EXPECT_EQ(written([](auto& w) { w.writeByte(256); }), bytes({0x00}));
    EXPECT_EQ(written([](auto& w) { writeIntText(w, -5); }), bytes({0x02, 0x00, 0x2D, 0x35}));
    EXPECT_EQ(written([](auto& w) { writeIntText(w, 0); }), bytes({0x01, 0x00, 0x30}));
    EXPECT_EQ(written([](auto& w) {
                  w.writeBool(true);
                  w.writeBool(false);
              }),
              bytes({0x01, 0x00}));
}

TEST(ByteStream, CheckedFieldsAndLongStringsAreRefused)
{
    std::string out;
    ByteStreamWriter writer(out);
    writer.writeCheckedU16(65535, "id");
    writer.writeCheckedByte(255, "type");
    EXPECT_EQ(out, bytes({0xFF, 0xFF, 0xFF}));

    EXPECT_THROW(writer.writeCheckedU16(65536, "id"), std::out_of_range);
    EXPECT_THROW(writer.writeCheckedU16(-1, "id"), std::out_of_range);
    EXPECT_THROW(writer.writeCheckedByte(256, "type"), std::out_of_range);
    EXPECT_THROW(writer.writeCheckedByte(-1, "type"), std::out_of_range);
    try {
        writer.writeCheckedU16(70000, "atom id");
        FAIL();
    } catch (const std::out_of_range& error) {
        // The second argument is the field name, and it must appear in the message so that a
        // failed write can be traced to its field.
        EXPECT_NE(std::string(error.what()).find("atom id"), std::string::npos);
    }

    writer.writeString(std::string(65535, 'x'));
    // The 3 bytes are those of the two accepted checked fields. The total therefore also proves
    // that the four refused values and the 70000 appended nothing.
    EXPECT_EQ(out.size(), 3u + 2u + 65535u);
    EXPECT_THROW(writer.writeString(std::string(65536, 'x')), std::length_error);
    EXPECT_EQ(out.size(), 3u + 2u + 65535u) << "a refused string appends nothing";

    ByteStreamWriter unbound;
    // Without a string from the constructor or begin, a write must throw instead of being dropped.
    EXPECT_THROW(unbound.writeByte(1), std::logic_error);
}

TEST(ByteStream, FloatAndDoubleTexts)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        float value;
        const char* text;
    };
    // Floats are printed with up to nine significant digits, enough to restore them exactly, and
    // trailing zeros are dropped: 0.1f becomes 0.100000001 while 1.5f stays 1.5. The sign of zero
    // and of NaN is kept, and copysign is used to set the sign bit of the NaN explicitly.
    for (const Case& c : std::vector<Case>{{1.5f, "1.5"},
                                           {0.1f, "0.100000001"},
                                           {0.0f, "0"},
                                           {-0.0f, "-0"},
                                           {1e20f, "1.00000002e+20"},
                                           {inf, "inf"},
                                           {-inf, "-inf"},
                                           {nan, "nan"},
                                           {std::copysign(nan, -1.0f), "-nan"}}) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(written([&](auto& w) { writeFloatText(w, c.value); }), lengthPrefixed(c.text));
    }
    EXPECT_EQ(written([](auto& w) { writeDoubleText(w, 0.1); }),
              lengthPrefixed("0.10000000000000001"));
    EXPECT_EQ(doubleText(1e-300), "1e-300");
    EXPECT_EQ(doubleText(2.0 / 3.0), "0.66666666666666663");
    EXPECT_EQ(doubleText(-std::numeric_limits<double>::infinity()), "-inf");
}

TEST(ByteStream, FloatTextsRoundTrip)
{
    // The extremes matter here: the smallest normal value, the largest and the smallest denormal
    // must return exactly, without rounding to zero or overflowing.
    for (float value :
         {0.1f, -3.25e-30f, 123456.789f, std::numeric_limits<float>::min(),
          std::numeric_limits<float>::max(), std::numeric_limits<float>::denorm_min()}) {
        SCOPED_TRACE(value);
        const std::string out = written([&](auto& w) { writeFloatText(w, value); });
        ByteStreamReader reader(out);
        EXPECT_EQ(readFloatText(reader), value);
    }
    for (double value : {0.1, -1.0 / 3.0, 6.02214076e23, std::numeric_limits<double>::min()}) {
        SCOPED_TRACE(value);
        const std::string out = written([&](auto& w) { writeDoubleText(w, value); });
        ByteStreamReader reader(out);
        EXPECT_EQ(readDoubleText(reader), value);
    }
}

TEST(ByteStream, IntegerTextGrammar)
{
    auto readInt = [](const std::string& text) {
        return readFrom(text, [](ByteStreamReader& r) { return readIntText(r); });
    };
    EXPECT_EQ(readInt("+7"), 7);
    EXPECT_EQ(readInt("-2147483648"), std::numeric_limits<int>::min());
    EXPECT_EQ(readInt("2147483647"), std::numeric_limits<int>::max());
    // The whole text has to be one decimal integer with an optional sign. Blanks, a bare sign, a
    // hexadecimal prefix and values one step beyond the int limits are refused rather than trimmed
    // or clamped.
    for (const char* bad :
         {"", " 1", "1 ", "12a", "2147483648", "-2147483649", "0x10", "+", "-", "1.0"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(readInt(bad), boost::bad_lexical_cast);
    }

    auto readUnsigned = [](const std::string& text) {
        return readFrom(text, [](ByteStreamReader& r) { return readUnsignedText(r); });
    };
    EXPECT_EQ(readUnsigned("4294967295"), 4294967295u);
    // A minus sign is accepted for unsigned values and wraps around, so "-1" and "4294967295" give
    // the same result and the caller cannot tell them apart.
    EXPECT_EQ(readUnsigned("-1"), 4294967295u);
    EXPECT_THROW(readUnsigned("4294967296"), boost::bad_lexical_cast);

    auto readSize = [](const std::string& text) {
        return readFrom(text, [](ByteStreamReader& r) { return readSizeText(r); });
    };
    EXPECT_EQ(readSize("18446744073709551615"), std::numeric_limits<std::uint64_t>::max());
    EXPECT_EQ(readSize("-1"), std::numeric_limits<std::uint64_t>::max());
    EXPECT_THROW(readSize("18446744073709551616"), boost::bad_lexical_cast);
    EXPECT_EQ(written([](auto& w) { writeSizeText(w, 18446744073709551615ull); }),
              lengthPrefixed("18446744073709551615"));
}

TEST(ByteStream, FloatTextGrammar)
{
    auto readFloat = [](const std::string& text) {
        return readFrom(text, [](ByteStreamReader& r) { return readFloatText(r); });
    };
    EXPECT_FLOAT_EQ(readFloat("1.5e3"), 1500.0f);
    EXPECT_FLOAT_EQ(readFloat("-2E-2"), -0.02f);
    EXPECT_FLOAT_EQ(readFloat("+.5"), 0.5f);
    for (const char* text : {"nan", "NaN", "-NAN", "+nan", "nan(123)"}) {
        SCOPED_TRACE(text);
        const float value = readFloat(text);
        EXPECT_TRUE(std::isnan(value));
        // NaN compares false with zero, so its sign can be read only from the sign bit. For the
        // infinities below, an ordinary comparison is enough.
        EXPECT_EQ(std::signbit(value), text[0] == '-');
    }
    for (const char* text : {"inf", "INF", "-Infinity", "+iNfInItY"}) {
        SCOPED_TRACE(text);
        const float value = readFloat(text);
        EXPECT_TRUE(std::isinf(value));
        EXPECT_EQ(value < 0, text[0] == '-');
    }
    // An exponent needs digits, a sign may not trail, a keyword must be complete, and "nan(" must
    // be closed. A valid start such as "1.5" in "1.5x" does not rescue the text.
    for (const char* bad :
         {"", "1e", "1E", "1e+", "2-", "1+", " 1", "1 ", "abc", "in", "-na", "nan(", "1.5x"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(readFloat(bad), boost::bad_lexical_cast);
    }
}

TEST(ByteStream, RecordFieldsRefuseNanAndInfinities)
{
    // These texts all parse, so a refusal comes from the check on the value and is a domain_error,
    // not the bad_lexical_cast of malformed text. "3.4e38" lies just below the largest float and
    // has to pass.
    const struct
    {
        const char* text;
        bool finite;
    } cases[] = {{"1.5", true},   {"-0", true},   {"3.4e38", true},    {"nan", false},
                 {"-NaN", false}, {"inf", false}, {"-Infinity", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto readFloat = [&] {
            return readFrom(c.text,
                            [](ByteStreamReader& r) { return readFiniteFloatText(r, "atom x"); });
        };
        const auto readDouble = [&] {
            return readFrom(c.text, [](ByteStreamReader& r) {
                return readFiniteDoubleText(r, "partial charge");
            });
        };
        if (c.finite) {
            EXPECT_EQ(readFloat(), std::stof(c.text));
            EXPECT_EQ(readDouble(), std::stod(c.text));
            continue;
        }
        try {
            readFloat();
            ADD_FAILURE() << "a non-finite float is accepted";
        } catch (const std::domain_error& error) {
            // The caller's field name becomes part of the message, and the wording is compared in
            // full.
            EXPECT_STREQ(error.what(), "byte stream: atom x is not a finite number");
        }
        EXPECT_THROW(readDouble(), std::domain_error);
    }
}

TEST(ByteStream, UuidText)
{
    const auto uuid =
        boost::lexical_cast<boost::uuids::uuid>("0123abcd-4567-89ef-0123-456789abcdef");
    const std::string out = written([&](auto& w) { writeUuidText(w, uuid); });
    EXPECT_EQ(out, lengthPrefixed("0123abcd-4567-89ef-0123-456789abcdef"));
    ByteStreamReader reader(out);
    EXPECT_EQ(readUuidText(reader), uuid);

    auto readUuid = [](const std::string& text) {
        return readFrom(text, [](ByteStreamReader& r) { return readUuidText(r); });
    };
    // Reading accepts capital digits, although writing produces small ones, so the text can change
    // on a round trip while the value does not.
    EXPECT_EQ(readUuid("0123ABCD-4567-89EF-0123-456789ABCDEF"), uuid);
    for (const char* bad : {"", "0123abcd-4567-89ef-0123-456789abcde",
                            "0123abcd-4567-89ef-0123-456789abcdef0", "not a uuid"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(readUuid(bad), boost::bad_lexical_cast);
    }
}

TEST(ByteStream, ReaderPrimitives)
{
    const std::string data = bytes({0x02, 0x01, 0xEA, 0x03, 0xFF});
    ByteStreamReader reader(data);
    // The first byte is 2, which is nonzero but still reads as false. Further on, 0xEA, 0x03
    // combine to 3 * 256 + 234 = 1002, and 0xFF must give 255 and not -1.
    EXPECT_FALSE(reader.readBool()) << "only the byte 1 reads as true";
    EXPECT_TRUE(reader.readBool());
    EXPECT_EQ(reader.readU16(), 1002);
    EXPECT_EQ(reader.readByte(), 255);
    EXPECT_TRUE(reader.atEnd());
    EXPECT_THROW(reader.readByte(), std::out_of_range);
    EXPECT_THROW(reader.readU16(), std::out_of_range);
    EXPECT_THROW(reader.readString(), std::out_of_range);
}

TEST(ByteStream, OpeningReadsHeader)
{
    std::string stream;
    ByteStreamWriter writer;
    writer.begin(stream);
    writer.writeString("abc");
    ByteStreamReader reader;
    reader.open(stream);
    EXPECT_EQ(reader.version(), 1);
    // Opening moves past the 7 header bytes, so the next read starts at the first field.
    EXPECT_EQ(reader.position(), 7u);
    EXPECT_EQ(reader.readString(), "abc");

    // The tag is not validated.
    const std::string otherTag = bytes({0x01, 0x00, 'Q', 0x09, 0x00});
    // The same reader can be opened again on another string. The shorter tag shows that its length
    // comes from the stream, and version 9 is reported without being refused.
    reader.open(otherTag);
    EXPECT_EQ(reader.version(), 9);

    // In order, these have no data, half a length field, an empty tag without a version, a version
    // cut to one byte, and a tag length of 65535 that runs past the end.
    for (const std::string& bad :
         {std::string(), bytes({0x03}), bytes({0x00, 0x00}),
          bytes({0x03, 0x00, 'Z', 'J', 'Q', 0x01}), bytes({0xFF, 0xFF, 'Z', 0x01, 0x00})}) {
        SCOPED_TRACE(bad.size());
        try {
            reader.open(bad);
            FAIL() << "opening must fail";
        } catch (const std::out_of_range& error) {
            EXPECT_STREQ(error.what(), "invalid string position");
        }
    }
}

TEST(ByteStream, TruncatedStringFailsAndLeavesLaterReadsFailing)
{
    // Length field says 10, 4 bytes remain: the read fails rather than returning a short string.
    const std::string data = bytes({0x0A, 0x00, 'a', 'b', 'c', 'd'});
    ByteStreamReader reader(data);
    try {
        reader.readString();
        FAIL() << "a truncated string must not read as a shorter value";
    } catch (const std::out_of_range& error) {
        EXPECT_STREQ(error.what(), "invalid string position");
    }
    // The two length bytes are consumed, but the position does not move into the text that could
    // not be read.
    EXPECT_EQ(reader.position(), 2u);

    // A truncated last number text must not turn into another number.
    const std::string cut = bytes({0x03, 0x00, '1', '2'});
    // The prefix promises three characters and two remain. Reading them as 12 would turn a cut
    // number into a valid but different one.
    ByteStreamReader numberReader(cut);
    EXPECT_THROW(readIntText(numberReader), std::out_of_range);

    const std::string exact = bytes({0x04, 0x00, 'a', 'b', 'c', 'd'});
    ByteStreamReader exactReader(exact);
    // A length that exactly matches the remaining bytes is the boundary that must still succeed,
    // after which the stream is at its end.
    EXPECT_EQ(exactReader.readString(), "abcd");
    EXPECT_THROW(exactReader.readByte(), std::out_of_range);
}
