#pragma once

// Fixed-column field formatters of the MDL V2000 layout.

#include <string>

/// The decimal text of the value, blank-padded on the left to width columns; a value wider
/// than the field gives its whole text (see fitsField).
std::string formatIntField(long long value, std::size_t width);
/// Fixed-point text with that many decimals (1.5 with 4 gives "1.5000"), right-aligned.
std::string formatFixedField(double value, int decimals, std::size_t width);
/// Mode 0: left-aligned, blanks appended, a longer text cut at its end. Mode 1: right-aligned,
/// blanks prepended, a longer text cut at its start.
std::string padField(const std::string& text, std::size_t width, int mode);

/// True when the text fits width columns.
inline bool fitsField(const std::string& text, std::size_t width)
{
    return text.size() <= width;
}
