#pragma once

#include "chemistry/ByteStream.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace corvane {

/// A count text followed by one byte per item; the list is replaced by what is read.
template <class T> void readByteList(ByteStreamReader& reader, std::vector<T>& items)
{
    const std::uint64_t count = readSizeText(reader);
    items.clear();
    for (std::uint64_t i = 0; i < count; ++i)
        items.push_back(static_cast<T>(reader.readByte()));
}

/// The form readByteList reads; an item outside 0..255 is refused, naming the field.
template <class T>
void writeByteList(ByteStreamWriter& writer, const std::vector<T>& items, std::string_view field)
{
    writeSizeText(writer, items.size());
    for (const T item : items)
        writer.writeCheckedByte(static_cast<std::int64_t>(item), field);
}

} // namespace corvane
