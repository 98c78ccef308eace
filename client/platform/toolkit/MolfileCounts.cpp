/*
 * Checks whether the atom, bond and similar counts declared in molfile, SD or reaction text could
 * fit in the lines that follow them, without parsing the records themselves. The text is cut into
 * lines once, and a single pass then finds each counts line, either by its V3000 keyword or by its
 * position in a V2000 block or reaction header. Each declared total is compared with the number of
 * lines left in the whole text, so later records count as room too. The first count that is
 * malformed, negative or too large ends the pass with false.
 */
#include "toolkit/MolfileCounts.h"

#include <charconv>
#include <vector>

namespace toolkit {

namespace {

// The returned views point into the caller's text, so they are valid only as long as it is. A
// final newline adds no empty last line, but blank lines in between are kept because block
// positions are counted in lines.
std::vector<std::string_view> splitLines(std::string_view text)
{
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

bool startsWith(std::string_view text, std::string_view prefix)
{
    return text.substr(0, prefix.size()) == prefix;
}

/// A fixed-width V2000 field: blank is 0; anything but an optionally signed number fails.
bool columnValue(std::string_view line, std::size_t first, std::size_t width, long long& value)
{
    value = 0;
    // A line that ends before the field counts as blank, so short counts lines read as 0 instead
    // of failing.
    if (first >= line.size())
        return true;
    std::string_view field = line.substr(first, width);
    while (!field.empty() && field.front() == ' ')
        field.remove_prefix(1);
    while (!field.empty() && field.back() == ' ')
        field.remove_suffix(1);
    if (field.empty())
        return true;
    // Fields are cut by column because neighbours may touch: "100120" holds 100 and 120. The end
    // check rejects leftovers such as "1 2" or "3a".
    const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
    return error == std::errc() && end == field.data() + field.size();
}

/// Sum of the first `fields` whitespace-separated numbers after "COUNTS"; false when one is
/// negative, not a number or too large.
bool v3000CountsSum(std::string_view line, int fields, long long& sum)
{
    sum = 0;
    std::size_t at = line.find("COUNTS");
    if (at == std::string_view::npos)
        return false;
    at += 6;
    for (int field = 0; field < fields; ++field) {
        while (at < line.size() && (line[at] == ' ' || line[at] == '\t'))
            ++at;
        // Running out of numbers is accepted once at least one has been read; a bare COUNTS fails.
        if (at >= line.size())
            return field > 0;
        std::size_t end = at;
        while (end < line.size() && line[end] != ' ' && line[end] != '\t')
            ++end;
        long long value = 0;
        const auto [stop, error] = std::from_chars(line.data() + at, line.data() + end, value);
        // The cap on each value keeps the sum of a few fields far from overflowing.
        if (error != std::errc() || stop != line.data() + end || value < 0 || value > (1LL << 40))
            return false;
        sum += value;
        at = end;
    }
    return true;
}

bool isV3000CountsLine(std::string_view line)
{
    if (!startsWith(line, "M  V30"))
        return false;
    std::string_view rest = line.substr(6);
    while (!rest.empty() && rest.front() == ' ')
        rest.remove_prefix(1);
    return startsWith(rest, "COUNTS");
}

} // namespace

bool molfileCountsFit(std::string_view text)
{
    const std::vector<std::string_view> lines = splitLines(text);
    const auto linesAfter = [&](std::size_t line) {
        // Needs an index below lines.size(), or the unsigned subtraction wraps.
        return static_cast<long long>(lines.size() - line - 1);
    };
    const bool reaction = !lines.empty() && startsWith(lines[0], "$RXN");
    for (std::size_t line = 0; line < lines.size(); ++line) {
        if (isV3000CountsLine(lines[line])) {
            long long sum = 0;
            // "COUNTS 5 4 0 0 0" sums its first four numbers to 9 and so needs nine further lines.
            if (!v3000CountsSum(lines[line], 4, sum) || sum > linesAfter(line))
                return false;
            continue;
        }
        // A molecule block starts the text (unless it is a reaction), follows a record end, or
        // follows a "$MOL" line; its counts line is the block's fourth.
        const bool blockStart =
            (line == 0 && !reaction) || (line > 0 && (startsWith(lines[line - 1], "$$$$") ||
                                                      startsWith(lines[line - 1], "$MOL")));
        if (reaction && line == 4) {
            // The reaction's own counts line: reactants and products, three columns each.
            long long reactants = 0;
            long long products = 0;
            if (startsWith(lines[line], "M  V30") ||
                lines[0].find("V3000") != std::string_view::npos)
                continue;
            if (!columnValue(lines[line], 0, 3, reactants) ||
                !columnValue(lines[line], 3, 3, products) || reactants < 0 || products < 0 ||
                reactants + products > linesAfter(line))
                return false;
        }
        if (!blockStart || line + 3 >= lines.size())
            continue;
        const std::string_view counts = lines[line + 3];
        if (counts.find("V3000") != std::string_view::npos)
            continue; // its COUNTS line is checked where it stands
        long long atoms = 0;
        long long bonds = 0;
        // With 6 atoms and 5 bonds, at least 11 lines must follow the counts line.
        if (!columnValue(counts, 0, 3, atoms) || !columnValue(counts, 3, 3, bonds) || atoms < 0 ||
            bonds < 0 || atoms + bonds > linesAfter(line + 3))
            return false;
    }
    return true;
}

} // namespace toolkit
