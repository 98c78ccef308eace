/*
 * Encodes and decodes the basic values that records are built from: single bytes, u16 values with
 * the low byte first, and strings behind a u16 length. Other numbers and uuids travel as text in
 * such strings. Writer and reader hold only a pointer to the caller's string, which must outlive
 * their use, and both throw std::logic_error when not bound to one. After the header from begin,
 * which open reads back, values must be read in the order they were written. Reads check the
 * remaining length before they touch the data.
 */
#include "chemistry/ByteStream.h"

#include <boost/lexical_cast.hpp>
#include <boost/uuid/uuid_io.hpp>

#include <array>
#include <charconv>
#include <cmath>
#include <stdexcept>

namespace corvane {

namespace {

const char* const invalidPosition = "invalid string position";

// For field "atom id", value 70000 and width "16 bits" the text is "byte stream: atom id value
// 70000 does not fit in 16 bits".
std::string rangeMessage(std::string_view field, std::int64_t value, const char* width)
{
    std::string message = "byte stream: ";
    message += field;
    message += " value ";
    message += std::to_string(value);
    message += " does not fit in ";
    message += width;
    return message;
}

// NaN and infinities get fixed spellings that lexical_cast can read back. The sign of a NaN comes
// from signbit, because comparing a NaN with 0 is false.
template <typename Float> std::string generalText(Float value, int precision)
{
    if (std::isnan(value))
        return std::signbit(value) ? "-nan" : "nan";
    if (std::isinf(value))
        return value < 0 ? "-inf" : "inf";
    // to_chars in general form is printf's "%.*g" in the C locale, whatever the global locale.
    std::array<char, 64> buffer{};
    // Even 17 digits with sign, point and exponent stay well below 64 characters, so the
    // conversion cannot run out of room.
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                      std::chars_format::general, precision);
    return std::string(buffer.data(), result.ptr);
}

// Hands the value through, so that a reader can check and return it in one expression.
template <typename Float> Float finite(Float value, std::string_view field)
{
    if (!std::isfinite(value)) {
        std::string message = "byte stream: ";
        message += field;
        message += " is not a finite number";
        throw std::domain_error(message);
    }
    return value;
}

} // namespace

// Appends the header after whatever the string already holds. The output must be bound first,
// since writeU16 goes through output().
void ByteStreamWriter::begin(std::string& output)
{
    m_output = &output;
    writeU16(tagLength);
    m_output->append(tag, tagLength);
    writeU16(streamVersion);
}

std::string& ByteStreamWriter::output() const
{
    if (!m_output)
        throw std::logic_error("byte stream writer is not bound to an output");
    return *m_output;
}

// Keeps the low eight bits without a check: 256 is written as 0 and -1 as 255. writeCheckedByte is
// the form that refuses such values.
void ByteStreamWriter::writeByte(int value)
{
    output().push_back(static_cast<char>(static_cast<unsigned>(value) & 0xFFu));
}

void ByteStreamWriter::writeU16(int value)
{
    // 0x1234 becomes the bytes 0x34 and 0x12; higher bits are dropped.
    const auto bits = static_cast<unsigned>(value);
    std::string& out = output();
    out.push_back(static_cast<char>(bits & 0xFFu));
    out.push_back(static_cast<char>((bits >> 8) & 0xFFu));
}

void ByteStreamWriter::writeCheckedByte(std::int64_t value, std::string_view field)
{
    // Checked while still 64 bits wide, before the cast to int could change the value.
    if (value < 0 || value > 0xFF)
        throw std::out_of_range(rangeMessage(field, value, "8 bits"));
    writeByte(static_cast<int>(value));
}

void ByteStreamWriter::writeCheckedU16(std::int64_t value, std::string_view field)
{
    if (value < 0 || value > 0xFFFF)
        throw std::out_of_range(rangeMessage(field, value, "16 bits"));
    writeU16(static_cast<int>(value));
}

void ByteStreamWriter::writeBool(bool value)
{
    writeByte(value ? 1 : 0);
}

void ByteStreamWriter::writeString(std::string_view value)
{
    // Tested before the length goes out, so a refused string writes nothing and the u16 prefix
    // cannot wrap.
    if (value.size() > maxStringLength)
        throw std::length_error("byte stream: string of " + std::to_string(value.size()) +
                                " bytes exceeds the limit of 65535 bytes");
    writeU16(static_cast<int>(value.size()));
    output().append(value.data(), value.size());
}

const std::string& ByteStreamReader::data() const
{
    if (!m_data)
        throw std::logic_error("byte stream reader is not bound to data");
    return *m_data;
}

std::size_t ByteStreamReader::remaining() const
{
    const std::size_t size = data().size();
    // Skipping the tag in open can move the position past the end. The unsigned difference would
    // then wrap to a huge number, so 0 is returned.
    return m_position < size ? size - static_cast<std::size_t>(m_position) : 0;
}

void ByteStreamReader::require(std::size_t byteCount) const
{
    // Comparing with the remaining length avoids a sum of position and count that could overflow.
    if (remaining() < byteCount)
        throw std::out_of_range(invalidPosition);
}

void ByteStreamReader::open(const std::string& input)
{
    m_data = &input;
    m_position = 0;
    m_version = 0;
    const std::uint16_t length = readU16();
    // The tag is skipped unchecked; a tag cut short by the end of the data fails on the version.
    m_position += length;
    m_version = readU16();
}

std::uint8_t ByteStreamReader::readByte()
{
    require(1);
    return static_cast<std::uint8_t>(data()[m_position++]);
}

bool ByteStreamReader::readBool()
{
    // Bytes other than 1, such as 2 or 255, count as false.
    return readByte() == 1;
}

std::uint16_t ByteStreamReader::readU16()
{
    // Both bytes are required before the position moves, so a failed read consumes nothing.
    require(2);
    const std::string& bytes = data();
    const auto low = static_cast<std::uint8_t>(bytes[m_position]);
    const auto high = static_cast<std::uint8_t>(bytes[m_position + 1]);
    m_position += 2;
    return static_cast<std::uint16_t>(low | (high << 8));
}

std::string ByteStreamReader::readString()
{
    // If the body is too short, the exception leaves the position just behind the length prefix.
    const std::uint16_t length = readU16();
    require(length);
    std::string result = data().substr(static_cast<std::size_t>(m_position), length);
    m_position += length;
    return result;
}

void writeIntText(ByteStreamWriter& writer, int value)
{
    writer.writeString(std::to_string(value));
}

void writeSizeText(ByteStreamWriter& writer, std::uint64_t value)
{
    writer.writeString(std::to_string(value));
}

void writeUnsignedText(ByteStreamWriter& writer, std::uint32_t value)
{
    writer.writeString(std::to_string(value));
}

// Nine significant digits bring any finite float back exactly, as 17 do for a double; 0.1f becomes
// "0.100000001".
std::string floatText(float value)
{
    return generalText(value, 9);
}

std::string doubleText(double value)
{
    return generalText(value, 17);
}

void writeFloatText(ByteStreamWriter& writer, float value)
{
    writer.writeString(floatText(value));
}

void writeDoubleText(ByteStreamWriter& writer, double value)
{
    writer.writeString(doubleText(value));
}

void writeUuidText(ByteStreamWriter& writer, const boost::uuids::uuid& value)
{
    writer.writeString(boost::uuids::to_string(value));
}

// lexical_cast must use up the whole string: an empty text, "12 " or a number too large for int
// throws boost::bad_lexical_cast. The string has been consumed by then.
int readIntText(ByteStreamReader& reader)
{
    return boost::lexical_cast<int>(reader.readString());
}

std::uint64_t readSizeText(ByteStreamReader& reader)
{
    return boost::lexical_cast<std::uint64_t>(reader.readString());
}

// A leading minus is accepted and wraps, so "-1" gives 4294967295; Isotope::read relies on this.
std::uint32_t readUnsignedText(ByteStreamReader& reader)
{
    return boost::lexical_cast<std::uint32_t>(reader.readString());
}

float readFloatText(ByteStreamReader& reader)
{
    return boost::lexical_cast<float>(reader.readString());
}

double readDoubleText(ByteStreamReader& reader)
{
    return boost::lexical_cast<double>(reader.readString());
}

// For values such as coordinates, where "nan" or "inf" would parse but must not get through; the
// field name goes into the std::domain_error.
float readFiniteFloatText(ByteStreamReader& reader, std::string_view field)
{
    return finite(readFloatText(reader), field);
}

double readFiniteDoubleText(ByteStreamReader& reader, std::string_view field)
{
    return finite(readDoubleText(reader), field);
}

boost::uuids::uuid readUuidText(ByteStreamReader& reader)
{
    return boost::lexical_cast<boost::uuids::uuid>(reader.readString());
}

} // namespace corvane
