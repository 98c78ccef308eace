/*
 * Cuts an RXN text into lines once and walks them with a single cursor. The header and the counts
 * line fix the version and the number of components; each component's connection table is then
 * copied out up to its terminator line and given to a fresh QueryCtabReader. The cursor passes
 * from one component to the next, so reactants are read before products and each component must
 * leave it just past its own lines. One component that cannot be read makes the whole result
 * empty.
 */
#include "molfiles/RxnReader.h"

#include "molfiles/GenericReaction.h"
#include "molfiles/MolfileColumns.h"
#include "molfiles/QueryCtabReader.h"

#include <algorithm>
#include <cctype>
#include <exception>
#include <fstream>
#include <iterator>
#include <sstream>

namespace {

const char notRxn[] = "Not a valid RXN stream";

bool contains(const std::string& text, const char* part)
{
    return text.find(part) != std::string::npos;
}

/// The stream's text cut at line feeds; a text ending with a line feed ends with an empty line.
std::vector<std::string> splitLines(std::istream& input)
{
    const std::string text((std::istreambuf_iterator<char>(input)),
                           std::istreambuf_iterator<char>());
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end == std::string::npos ? end : end - start));
        if (end == std::string::npos)
            return lines;
        start = end + 1;
    }
}

/// The count in the line's field, blanks around it removed; -1 when the field holds a negative
/// number.
int countField(const std::string& line, std::size_t start, std::size_t length)
{
    // substr throws when start lies beyond the end of the line, so the callers check the line's
    // length first.
    const int value = leadingInt(std::string_view(line).substr(start, length));
    return value < 0 ? -1 : value;
}

} // namespace

bool isRxnComponentEnd(const std::string& line)
{
    // "M  V30 END REACTANT" packs to "MV30ENDREACTANT", so the spacing between the words does not
    // matter.
    std::string packed;
    for (char c : line)
        if (!std::isspace(static_cast<unsigned char>(c)))
            packed += c;
    return contains(packed, "ENDREACTANT") || contains(packed, "ENDPRODUCT");
}

RxnReadResult RxnReader::readRxn(std::istream& input)
{
    m_errorMessage.clear();
    try {
        return readLines(splitLines(input));
    } catch (const std::exception&) {
        m_errorMessage = "Failed to parse RXN";
        return {};
    }
}

RxnReadResult RxnReader::readRxnFile(const std::filesystem::path& path)
{
    m_errorMessage.clear();
    // Opened as binary so that carriage returns arrive unchanged on every platform and the loop
    // below decides about them.
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        m_errorMessage = "Could not open file " + path.string();
        return {};
    }
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // Files written on other systems end their lines with CR LF.
    std::size_t kept = 0;
    // Compacts the text in place: kept never runs ahead of index, so no unread character is
    // overwritten. A carriage return without a line feed after it stays.
    for (std::size_t index = 0; index < text.size(); ++index)
        if (!(text[index] == '\r' && index + 1 < text.size() && text[index + 1] == '\n'))
            text[kept++] = text[index];
    text.resize(kept);
    std::istringstream input(text);
    return readRxn(input);
}

RxnReadResult RxnReader::readLines(const std::vector<std::string>& lines)
{
    if (lines.size() < 5 || lines[0].size() < 4 || !contains(lines[0], "$RXN")) {
        m_errorMessage = notRxn;
        return {};
    }
    const bool markedV3000 = contains(lines[0], "V3000");
    const std::string& countsLine = lines[4];
    int version = 0;
    int reactantCount = 0;
    int productCount = 0;
    if (markedV3000 && countsLine.size() == 17) {
        version = V3000;
        // In "M  V30 COUNTS 2 1" the field at 14 is "2 " and the one at 15 is " 1". A count of two
        // digits makes the line longer than 17, which leaves version at 0.
        reactantCount = countField(countsLine, 14, 2);
        productCount = countField(countsLine, 15, 2);
    } else if (!markedV3000 && countsLine.size() == 6) {
        version = V2000;
        reactantCount = countField(countsLine, 0, 3);
        productCount = countField(countsLine, 3, 3);
    }
    if (version == 0 || reactantCount < 0 || productCount < 0) {
        m_errorMessage = notRxn;
        return {};
    }

    auto reaction = std::make_shared<GenericReaction>();
    std::size_t cursor = 5;
    for (int index = 0; index < reactantCount; ++index) {
        const SubstructureSearchQueryPtr query = readRxnComponent(lines, cursor, version);
        if (!query) {
            // The number in the message counts from 0, as it does for products.
            m_errorMessage = "Invalid specification for reactant " + std::to_string(index);
            return {};
        }
        reaction->addReactant(*query);
    }
    for (int index = 0; index < productCount; ++index) {
        const SubstructureSearchQueryPtr query = readRxnComponent(lines, cursor, version);
        if (!query) {
            m_errorMessage = "Invalid specification for product " + std::to_string(index);
            return {};
        }
        reaction->addProduct(*query);
    }
    return {reaction, lines[1], lines[3]};
}

SubstructureSearchQueryPtr RxnReader::readRxnComponent(const std::vector<std::string>& lines,
                                                       std::size_t& cursor, int version)
{
    if (cursor >= lines.size())
        return {};
    if (version == V2000) {
        // Without its "$MOL" line a component would be read from the wrong lines.
        if (lines[cursor].compare(0, 4, "$MOL") != 0)
            return {};
        ++cursor;
    } else if (contains(lines[cursor], "REACTANT") || contains(lines[cursor], "PRODUCT")) {
        // One such line can open a group of several components, so a later one may start directly
        // with its table; the line is skipped only where it is present.
        ++cursor;
    }
    if (cursor >= lines.size())
        return {};

    const char* terminator = version == V2000 ? "M  END" : "M  V30 END CTAB";
    const std::size_t terminatorLength = std::char_traits<char>::length(terminator);
    std::string table;
    bool terminated = false;
    while (cursor < lines.size() && !terminated) {
        const std::string& line = lines[cursor++];
        table += line;
        table += '\n';
        // Only the start of the line is compared, so blanks after the terminator do no harm.
        terminated = line.size() > 5 && line.compare(0, terminatorLength, terminator) == 0;
    }
    if (!terminated)
        return {};

    QueryCtabReader reader;
    std::istringstream input(table);
    if (version == V2000)
        reader.readV2000(input);
    else
        reader.readV3000(input);
    // Leaves the cursor on the next component's first line when this one was the last of its
    // group.
    if (version == V3000 && cursor < lines.size() && isRxnComponentEnd(lines[cursor]))
        ++cursor;
    return reader.query();
}
