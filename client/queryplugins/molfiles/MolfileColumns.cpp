/*
 * Cuts connection-table lines into tokens or fixed columns and turns the pieces into numbers and
 * text. The token and column readers check that the piece exists and then hand it to leadingInt()
 * or leadingDouble(), so a missing field and a field without a number both give 0. Separate
 * helpers read V2000 property lines and mend V3000 lines: a continued line has to be joined before
 * it is split into tokens, and a quoted atom type has to be joined before later tokens are
 * addressed by number.
 */
#include "molfiles/MolfileColumns.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

/// The whole-integer value of a token as std::stoi reads it; false when the token does not
/// begin with a number or the number is beyond the int range.
bool parseInteger(const std::string& token, int& value)
{
    // strtol reports overflow through errno but does not clear it on success, so an old ERANGE
    // would reject a good number. The int limits are tested as well because long may be wider than
    // int.
    errno = 0;
    char* end = nullptr;
    const long parsed = std::strtol(token.c_str(), &end, 10);
    if (end == token.c_str() || errno == ERANGE || parsed < INT_MIN || parsed > INT_MAX)
        return false;
    value = static_cast<int>(parsed);
    return true;
}

} // namespace

std::vector<std::string> splitTokens(std::string_view line)
{
    std::vector<std::string> tokens;
    std::size_t position = 0;
    while (position < line.size()) {
        while (position < line.size() && isBlank(line[position]))
            ++position;
        const std::size_t start = position;
        while (position < line.size() && !isBlank(line[position]))
            ++position;
        // Trailing blanks leave an empty stretch, which is dropped; no token is ever empty, so
        // callers may use front() and back() on one.
        if (position > start)
            tokens.emplace_back(line.substr(start, position - start));
    }
    return tokens;
}

bool tokensAreWords(const std::vector<std::string>& tokens, std::string_view w1,
                    std::string_view w2)
{
    return tokens.size() >= 4 && tokens[2] == w1 && tokens[3] == w2;
}

bool tokenIsWord(const std::vector<std::string>& tokens, std::string_view w)
{
    return tokens.size() >= 3 && tokens[2] == w;
}

int tokenKeyValue(const std::vector<std::string>& tokens, std::string_view key)
{
    // With the key "CFG" the token "CFG=3" gives 3. An explicit 0 cannot be told from a missing
    // key.
    std::string pattern(key);
    pattern += '=';
    for (const std::string& token : tokens) {
        const std::size_t found = token.find(pattern);
        if (found != std::string::npos)
            return leadingInt(std::string_view(token).substr(found + pattern.size()));
    }
    return 0;
}

int tokenInt(const std::vector<std::string>& tokens, std::size_t index)
{
    return index >= 1 && index <= tokens.size() ? leadingInt(tokens[index - 1]) : 0;
}

double tokenDouble(const std::vector<std::string>& tokens, std::size_t index)
{
    return index >= 1 && index <= tokens.size() ? leadingDouble(tokens[index - 1]) : 0.0;
}

int columnInt(std::string_view line, std::size_t firstColumn, std::size_t width)
{
    // Column 0 is refused first, because firstColumn - 1 would wrap around. Columns 4 to 6 (first
    // 4, width 3) need a line of at least 6 characters and are read from indices 3 to 5.
    if (firstColumn < 1 || line.size() < firstColumn - 1 + width)
        return 0;
    return leadingInt(line.substr(firstColumn - 1, width));
}

double columnDouble(std::string_view line, std::size_t firstColumn, std::size_t width)
{
    if (firstColumn < 1 || line.size() < firstColumn - 1 + width)
        return 0.0;
    return leadingDouble(line.substr(firstColumn - 1, width));
}

std::string columnText(std::string_view line, std::size_t firstColumn, std::size_t width)
{
    std::string text;
    // Only the start has to lie within the line; substr shortens the width to what is left.
    if (firstColumn < 1 || line.size() < firstColumn)
        return text;
    for (char c : line.substr(firstColumn - 1, width))
        if (c != ' ')
            text += c;
    return text;
}

int leadingInt(std::string_view text)
{
    std::size_t position = 0;
    while (position < text.size() && isBlank(text[position]))
        ++position;
    bool negative = false;
    if (position < text.size() && (text[position] == '+' || text[position] == '-')) {
        negative = text[position] == '-';
        ++position;
    }
    long long value = 0;
    for (; position < text.size() && text[position] >= '0' && text[position] <= '9'; ++position) {
        value = value * 10 + (text[position] - '0');
        // Held at one past INT_MAX, so a long run of digits cannot overflow and INT_MIN can still
        // be reached: "99999999999" stops at 2147483648 and gives INT_MAX, with a minus sign it
        // gives exactly INT_MIN.
        if (value > static_cast<long long>(INT_MAX) + 1)
            value = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative)
        value = -value;
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
}

double leadingDouble(std::string_view text)
{
    char buffer[64];
    // strtod needs a terminating zero, which a view into a line lacks. Up to 63 characters are
    // copied to the stack; longer text takes the std::string below so that no digit is cut off.
    const std::size_t length = std::min(text.size(), sizeof(buffer) - 1);
    std::memcpy(buffer, text.data(), length);
    buffer[length] = '\0';
    if (length == text.size())
        return std::strtod(buffer, nullptr);
    return std::strtod(std::string(text).c_str(), nullptr);
}

std::string_view rightTrimmed(std::string_view line)
{
    std::size_t end = line.size();
    while (end > 0 && isBlank(line[end - 1]))
        --end;
    return line.substr(0, end);
}

void rightTrim(std::string& line)
{
    line.resize(rightTrimmed(line).size());
}

bool readPropertyEntries(std::string_view line, std::string_view tag,
                         std::vector<std::pair<int, int>>& entries)
{
    entries.clear();
    if (line.size() <= 8 || line.find(tag) == std::string_view::npos)
        return false;
    const char countDigit = line[8];
    if (countDigit < '1' || countDigit > '9')
        return false;
    const std::size_t entryCount = static_cast<std::size_t>(countDigit - '0');
    // "M  CHG  2   1   1   4  -1" has the count 2 at index 8 and 9 + 16 = 25 characters, and gives
    // (1, 1) and (4, -1).
    if (line.size() != 9 + 8 * entryCount)
        return false;
    for (std::size_t entry = 0; entry < entryCount; ++entry) {
        // Each entry is split within its own 8 columns, so a malformed one is left out without
        // shifting the next. The result is true even when every entry was left out.
        const std::vector<std::string> tokens = splitTokens(line.substr(9 + 8 * entry, 8));
        int atomNumber = 0;
        int value = 0;
        if (tokens.size() == 2 && parseInteger(tokens[0], atomNumber) &&
            parseInteger(tokens[1], value))
            entries.emplace_back(atomNumber, value);
    }
    return true;
}

void joinV3000AtomType(std::vector<std::string>& tokens)
{
    if (tokens.size() < 4)
        return;
    std::string& type = tokens[3];
    if (type.size() > 1 && type.front() == '"') {
        std::size_t last = 3;
        // The tokens "NOT and [N,O]" become NOT [N,O] after the quotes are removed, with one blank
        // for whatever white space stood between them. Without a closing quote the rest of the
        // line is taken in.
        while (type.back() != '"' && last + 1 < tokens.size())
            type += ' ' + tokens[++last];
        // Erasing starts behind token 4, so the reference type stays valid; when the type was a
        // single token the range is empty.
        tokens.erase(tokens.begin() + 4, tokens.begin() + static_cast<std::ptrdiff_t>(last) + 1);
        if (type.back() == '"')
            type.pop_back();
        type.erase(0, 1);
        return;
    }
    if (tokens.size() > 4 && type == "NOT" && tokens[4].front() == '[') {
        // Joined without a blank: NOT and [N,O] become NOT[N,O], unlike the quoted form.
        type += tokens[4];
        tokens.erase(tokens.begin() + 4);
    }
}

bool continuesOnNextLine(std::string_view line)
{
    const std::string_view trimmed = rightTrimmed(line);
    return trimmed.size() >= 2 && trimmed.back() == '-' && isBlank(trimmed[trimmed.size() - 2]);
}

void joinContinuationLine(std::string& line, std::string_view next)
{
    // The line must be one that continuesOnNextLine() accepts; otherwise a real character would be
    // lost, or the size would wrap around on a blank line. The blank before the "-" stays and
    // separates the tokens: "M  V30 1 C -" and "M  V30 0 0" give "M  V30 1 C 0 0".
    line.resize(rightTrimmed(line).size() - 1);
    constexpr std::string_view prefix = "M  V30 ";
    line += next.substr(0, prefix.size()) == prefix ? next.substr(prefix.size()) : next;
}

bool readV3000Line(std::istream& input, std::string& line)
{
    if (!std::getline(input, line))
        return false;
    std::string next;
    // The joined line is tested again, so a chain of continued lines becomes one. If the input
    // ends first, the "-" stays in the line.
    while (continuesOnNextLine(line) && std::getline(input, next))
        joinContinuationLine(line, next);
    return true;
}

std::string joinV3000ContinuationLines(const std::string& text)
{
    std::string joined;
    joined.reserve(text.size());
    std::size_t start = 0;
    bool continued = false;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        const bool lastLine = end == std::string::npos;
        if (lastLine)
            end = text.size();
        const std::string_view line(text.data() + start, end - start);
        if (continued) {
            joinContinuationLine(joined, line);
        } else {
            joined.append(line);
        }
        // A "-" on the very last line has nothing to join and stays.
        continued = continuesOnNextLine(line) && !lastLine;
        if (!continued && !lastLine)
            joined += '\n';
        start = end + 1;
    }
    return joined;
}
