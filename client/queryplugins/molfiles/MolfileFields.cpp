/*
 * Lays out numbers and text as blank-padded columns; the number formatters let a wide value
 * overflow its field, whereas padField() always returns exactly width characters.
 */
#include "molfiles/MolfileFields.h"

#include <cstdio>

std::string formatIntField(long long value, std::size_t width)
{
    std::string text = std::to_string(value);
    if (text.size() < width)
        text.insert(0, width - text.size(), ' ');
    return text;
}

std::string formatFixedField(double value, int decimals, std::size_t width)
{
    char buffer[512];
    const int length = std::snprintf(buffer, sizeof(buffer), "%.*f", decimals, value);
    std::string text = length < 0 ? std::string() : std::string(buffer);
    if (text.size() < width)
        text.insert(0, width - text.size(), ' ');
    return text;
}

// Any mode other than 0 aligns right. In 3 columns "ABCD" becomes "ABC" with mode 0 and "BCD" with
// mode 1.
std::string padField(const std::string& text, std::size_t width, int mode)
{
    if (mode == 0) {
        std::string padded = text.substr(0, width);
        padded.append(width - padded.size(), ' ');
        return padded;
    }
    if (text.size() >= width)
        return text.substr(text.size() - width);
    return std::string(width - text.size(), ' ') + text;
}
