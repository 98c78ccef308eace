#pragma once

// Compact binary record stream in which the model classes store themselves.
//
// A stream is a byte string: a 7-byte header (u16 tag length 3, tag "ZJQ", u16 version 1)
// followed by records made of the primitives below. Multi-byte integers are little-endian;
// numbers other than bytes and u16 travel as decimal text in a length-prefixed string.
//
// Reads past the end of the data throw std::out_of_range("invalid string position"); number
// and UUID texts that do not convert throw boost::bad_lexical_cast.

#include <boost/uuid/uuid.hpp>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace corvane {

class ByteStreamWriter
{
public:
    static constexpr int tagLength = 3;
    static constexpr const char* tag = "ZJQ";
    static constexpr int streamVersion = 1;
    static constexpr std::size_t maxStringLength = 65535;

    /// Unbound writer; call begin() before writing.
    ByteStreamWriter() = default;
    /// Binds to the output without writing a header (for writing bare records).
    explicit ByteStreamWriter(std::string& output) : m_output(&output) {}

    /// Binds to the output and appends the stream header.
    void begin(std::string& output);

    /// Appends the low byte of the value (documented primitive: higher bits are cut).
    void writeByte(int value);
    /// Appends the low 16 bits of the value, low byte first (higher bits are cut).
    void writeU16(int value);

    /// Record-field forms of writeByte/writeU16: throw std::out_of_range naming the field when
    /// the value is outside 0..255 (0..65535), so that no record reads back different.
    /// Record writers use these.
    void writeCheckedByte(std::int64_t value, std::string_view field);
    void writeCheckedU16(std::int64_t value, std::string_view field);

    /// Appends 1 for true and 0 for false.
    void writeBool(bool value);
    /// Appends the u16 length, then the bytes. Throws std::length_error when the string is
    /// longer than 65535 bytes (nothing is appended then).
    void writeString(std::string_view value);

    std::string& output() const;

private:
    std::string* m_output = nullptr;
};

class ByteStreamReader
{
public:
    /// Unbound reader; call open() before reading.
    ByteStreamReader() = default;
    /// Binds to the data at position 0 without reading a header (for reading bare records).
    explicit ByteStreamReader(const std::string& data) : m_data(&data) {}

    /// Binds to the data and reads the header; the tag is not compared and the version is kept.
    void open(const std::string& data);

    std::uint8_t readByte();
    /// True only when the next byte is 1.
    bool readBool();
    std::uint16_t readU16();
    /// Throws std::out_of_range("invalid string position") when fewer bytes than the length
    /// field says remain; the position is then left after the length field.
    std::string readString();

    std::uint64_t position() const { return m_position; }
    std::uint16_t version() const { return m_version; }
    /// Bytes left after the position.
    std::size_t remaining() const;
    bool atEnd() const { return remaining() == 0; }

private:
    void require(std::size_t byteCount) const;
    const std::string& data() const;

    const std::string* m_data = nullptr;
    std::uint64_t m_position = 0;
    std::uint16_t m_version = 0;
};

// Number texts (each one string of the stream).
void writeIntText(ByteStreamWriter& writer, int value);
void writeSizeText(ByteStreamWriter& writer, std::uint64_t value);
void writeUnsignedText(ByteStreamWriter& writer, std::uint32_t value);
/// "%.*g" with 9 significant digits; "nan", "-nan", "inf", "-inf" for the special values.
void writeFloatText(ByteStreamWriter& writer, float value);
/// "%.*g" with 17 significant digits; special values as for floats.
void writeDoubleText(ByteStreamWriter& writer, double value);
/// Lower-case 36-character hyphenated form.
void writeUuidText(ByteStreamWriter& writer, const boost::uuids::uuid& value);

int readIntText(ByteStreamReader& reader);
std::uint64_t readSizeText(ByteStreamReader& reader);
std::uint32_t readUnsignedText(ByteStreamReader& reader);
float readFloatText(ByteStreamReader& reader);
double readDoubleText(ByteStreamReader& reader);
boost::uuids::uuid readUuidText(ByteStreamReader& reader);
/// Record-field forms of readFloatText/readDoubleText: throw std::domain_error naming the field
/// when the text reads as NaN or an infinity. Readers of fields that never hold one (positions,
/// condition values) use these.
float readFiniteFloatText(ByteStreamReader& reader, std::string_view field);
double readFiniteDoubleText(ByteStreamReader& reader, std::string_view field);

/// Text forms used by the float writers (exposed for tests and other text writers).
std::string floatText(float value);
std::string doubleText(double value);

} // namespace corvane
