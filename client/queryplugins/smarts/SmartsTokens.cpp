#include "smarts/SmartsTokens.h"
#include "smarts/SmartsVisitors.h"

#include "chemistry/Elements.h"
#include "smiles/Elements.h"

#include <set>
#include <string_view>
#include <vector>

namespace {

bool isUpper(char c)
{
    return c >= 'A' && c <= 'Z';
}

bool isLower(char c)
{
    return c >= 'a' && c <= 'z';
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

/// Depth of recursive parts before each position: '(' opens and ')' closes one level.
std::vector<int> nestingDepths(const std::string& text)
{
    std::vector<int> depths(text.size(), 0);
    int depth = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == ')' && depth > 0)
            --depth;
        depths[i] = depth;
        if (text[i] == '(')
            ++depth;
    }
    return depths;
}

/// Depth of recursive parts, fed the characters left to right: '(' opens and ')' closes one
/// level. Characters without parentheses may be skipped.
class NestingDepth
{
public:
    /// The depth at the character.
    int at(char c)
    {
        if (c == ')' && m_depth > 0)
            --m_depth;
        const int depth = m_depth;
        if (c == '(')
            ++m_depth;
        return depth;
    }

private:
    int m_depth = 0;
};

bool isPlaceholderAt(std::string_view token, std::size_t i)
{
    return token.compare(i, 3, aromaticPlaceholder) == 0 ||
           token.compare(i, 3, aliphaticPlaceholder) == 0;
}

/// Placeholders "<a>"/"<A>" and '#' followed by digits, outside recursive parts.
struct TokenScan
{
    std::size_t placeholders = 0;
    std::size_t firstPlaceholder = std::string::npos;
    std::size_t numbers = 0;
    std::size_t firstNumber = std::string::npos;
    /// Elements written by symbol ("As", "Cl"), and those of them with an aromatic form ("Se").
    std::size_t symbols = 0;
    std::size_t aromaticCapableSymbols = 0;
    std::size_t firstAromaticCapableSymbol = std::string::npos;
};

/// Length of the element symbol written at `i` (0 when none): two letters, or one capital that
/// no bracket primitive uses ("H", "D", "X", "R" and "A" are counts and aromaticity).
std::size_t elementSymbolLength(std::string_view token, std::size_t i)
{
    if (!isUpper(token[i]))
        return 0;
    if (i + 1 < token.size() && smiles::elementNumber(token[i], token[i + 1]) != 0)
        return 2;
    if (std::string_view("HDXRA").find(token[i]) != std::string_view::npos)
        return 0;
    return smiles::elementNumber(token[i]) != 0 ? 1 : 0;
}

TokenScan scanToken(std::string_view token)
{
    TokenScan scan;
    NestingDepth depth;
    for (std::size_t i = 0; i < token.size(); ++i) {
        if (depth.at(token[i]) != 0)
            continue;
        if (isPlaceholderAt(token, i)) {
            if (scan.placeholders++ == 0)
                scan.firstPlaceholder = i;
            i += 2;
        } else if (token[i] == '#' && i + 1 < token.size() && isDigit(token[i + 1])) {
            if (scan.numbers++ == 0)
                scan.firstNumber = i;
        } else if (const std::size_t length = elementSymbolLength(token, i); length != 0) {
            ++scan.symbols;
            if (length == 2 &&
                aromaticSymbol(smiles::elementNumber(token[i], token[i + 1])).size() == 2) {
                if (scan.aromaticCapableSymbols++ == 0)
                    scan.firstAromaticCapableSymbol = i;
            }
            i += length - 1;
        }
    }
    return scan;
}

/// Appends the resolved token; `out` is empty or ends with the separator before the token.
void resolveToken(std::string_view token, std::string& out)
{
    const TokenScan scan = scanToken(token);
    if (scan.placeholders == 0) {
        out.append(token);
        return;
    }

    // One placeholder merges into the token's only plain "#n" primitive.
    std::size_t mergeAt = std::string::npos;
    std::size_t mergeEnd = 0;
    std::string symbol;
    // Only a token with one element primitive merges: with two ("#15As"), the merged symbol
    // would read back as another kind of constraint and be written elsewhere the next time.
    if (scan.placeholders == 1 && scan.numbers == 1 && scan.symbols == 0) {
        const std::size_t at = scan.firstNumber;
        std::size_t end = at + 1;
        while (end < token.size() && isDigit(token[end]))
            ++end;
        const bool negated = at > 0 && token[at - 1] == '!';
        const bool aromatic = token[scan.firstPlaceholder + 1] == 'a';
        const std::string name = numberPrimitiveSymbol(std::string(token.substr(at, end - at)));
        if (!negated && !name.empty()) {
            const int number = std::stoi(std::string(token.substr(at + 1, end - at - 1)));
            symbol = aromatic ? aromaticSymbol(number) : aliphaticSymbol(number);
            if (!symbol.empty()) {
                mergeAt = at;
                mergeEnd = end;
            }
        }
    } else if (scan.placeholders == 1 && scan.numbers == 0 && scan.symbols == 1 &&
               scan.aromaticCapableSymbols == 1 && token[scan.firstPlaceholder + 1] == 'a') {
        // "Se" with the aromatic placeholder is written "se".
        const std::size_t at = scan.firstAromaticCapableSymbol;
        if (at == 0 || token[at - 1] != '!') {
            symbol = aromaticSymbol(smiles::elementNumber(token[at], token[at + 1]));
            mergeAt = at;
            mergeEnd = at + 2;
        }
    }

    // Placeholders and the merged "#n" hold no parentheses, so skipping them keeps the depth.
    NestingDepth depth;
    bool checkNext = false;
    for (std::size_t i = 0; i < token.size();) {
        const bool isPlaceholder = depth.at(token[i]) == 0 && isPlaceholderAt(token, i);
        if (isPlaceholder) {
            if (mergeAt == std::string::npos)
                appendSmartsPiece(out, token[i + 1] == 'a' ? "a" : "A");
            i += 3;
            checkNext = true;
        } else if (i == mergeAt) {
            appendSmartsPiece(out, symbol);
            i = mergeEnd;
            checkNext = true;
        } else {
            if (checkNext)
                appendSmartsPiece(out, std::string(1, token[i]));
            else
                out += token[i];
            checkNext = false;
            ++i;
        }
    }
}

/// Whether two primitives written side by side would read as one: "C" and "l" as "Cl", a mass
/// number after "13", "#6", "H" or "R" as their count, "+" after "+" as a charge of 2, a number
/// after a charge as its magnitude.
bool joinsWithPrevious(char last, char next)
{
    if (isUpper(last) && isLower(next))
        return smiles::elementNumber(last, next) != 0;
    const bool sign = last == '+' || last == '-';
    if (isDigit(next))
        return isDigit(last) || sign ||
               std::string_view("HhDXxvRr").find(last) != std::string_view::npos;
    return sign && next == last;
}

} // namespace

/// Lower-case symbols that the SMARTS reader reads as aromatic elements.
std::string aromaticSymbol(int atomicNumber)
{
    switch (atomicNumber) {
    case 5:
        return "b";
    case 6:
        return "c";
    case 7:
        return "n";
    case 8:
        return "o";
    case 15:
        return "p";
    case 16:
        return "s";
    case 34:
        return "se";
    case 52:
        return "te";
    default:
        return {};
    }
}

/// The standard symbol when the reader reads it back as that element inside brackets; never
/// hydrogen, whose "H" would read as a hydrogen count.
std::string aliphaticSymbol(int atomicNumber)
{
    if (atomicNumber <= 1 || atomicNumber > 118)
        return {};
    const std::string symbol =
        corvane::elementSymbol(corvane::elementTypeFromAtomicNumber(atomicNumber));
    const bool readable =
        (symbol.size() == 1 && smiles::elementNumber(symbol[0]) == atomicNumber) ||
        (symbol.size() == 2 && smiles::elementNumber(symbol[0], symbol[1]) == atomicNumber);
    return readable ? symbol : std::string{};
}

/// Number of primitives of an expression without "," and ";" (an "!" belongs to its primitive);
/// 2 stands for "more than one".
int primitiveCount(const std::string& text)
{
    int count = 0;
    std::size_t i = 0;
    auto skipDigits = [&] {
        while (i < text.size() && isDigit(text[i]))
            ++i;
    };
    while (i < text.size()) {
        const char c = text[i];
        if (c == ',' || c == ';')
            return 2;
        if (c == '!' || c == '&') {
            ++i;
            continue;
        }
        ++count;
        if (c == '$' && i + 1 < text.size() && text[i + 1] == '(') {
            int depth = 0;
            for (; i < text.size(); ++i) {
                if (text[i] == '(')
                    ++depth;
                else if (text[i] == ')' && --depth == 0)
                    break;
            }
            ++i;
        } else if (c == '#' || c == '+' || c == '-') {
            ++i;
            skipDigits();
        } else if (isDigit(c)) {
            skipDigits();
        } else if (c == '@') {
            while (i < text.size() && (text[i] == '@' || text[i] == '?'))
                ++i;
        } else if (isUpper(c)) {
            if (i + 1 < text.size() && smiles::elementNumber(c, text[i + 1]) != 0)
                i += 2;
            else {
                ++i;
                skipDigits();
            }
        } else if ((c == 's' || c == 't') && i + 1 < text.size() && text[i + 1] == 'e') {
            i += 2;
        } else {
            ++i;
            skipDigits();
        }
        if (count > 1)
            return 2;
    }
    return count;
}

/// Position of the first hydrogen-count "H" outside recursive parts; npos when there is none.
std::size_t firstHydrogenCount(const std::string& text)
{
    const std::vector<int> depths = nestingDepths(text);
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (depths[i] != 0 || text[i] != 'H')
            continue;
        if (i + 1 < text.size() && smiles::elementNumber('H', text[i + 1]) != 0)
            continue; // He, Hf, Hg, Ho, Hs
        return i;
    }
    return std::string::npos;
}

/// Texts that SMARTS reads as an atom outside brackets.
bool isBareAtomText(const std::string& text)
{
    static const std::set<std::string> bare = {"*",  "a",  "A", "B", "C", "N", "O", "P", "S", "F",
                                               "Cl", "Br", "I", "b", "c", "n", "o", "p", "s"};
    return bare.count(text) != 0;
}

/// Organic-subset symbols, which read outside brackets as the element with that aromaticity,
/// as they do inside brackets.
bool isOrganicSymbolText(const std::string& text)
{
    static const std::set<std::string> organic = {"B", "C", "N", "O", "P", "S",
                                                  "b", "c", "n", "o", "p", "s"};
    return organic.count(text) != 0;
}

bool isOrganicElement(int element)
{
    return element == 5 || element == 6 || element == 7 || element == 8 || element == 15 ||
           element == 16;
}

bool containsOutsideRecursion(const std::string& text, const std::string& needle)
{
    const std::vector<int> depths = nestingDepths(text);
    for (std::size_t at = text.find(needle); at != std::string::npos;
         at = text.find(needle, at + 1))
        if (depths[at] == 0)
            return true;
    return false;
}

void appendSmartsPiece(std::string& text, const std::string& piece)
{
    if (text.empty() || piece.empty())
        return void(text += piece);
    text += joinsWithPrevious(text.back(), piece.front()) ? "&" : "";
    text += piece;
}

std::string numberPrimitiveSymbol(const std::string& primitive)
{
    std::size_t begin = 0;
    std::size_t end = primitive.size();
    while (begin < end && !isDigit(primitive[begin]))
        ++begin;
    while (end > begin && !isDigit(primitive[end - 1]))
        --end;
    if (begin == end || end - begin > 3)
        return {};
    int number = 0;
    for (std::size_t i = begin; i < end; ++i) {
        if (!isDigit(primitive[i]))
            return {};
        number = number * 10 + (primitive[i] - '0');
    }
    if (number < 1 || number > 118)
        return {};
    return corvane::elementSymbol(corvane::elementTypeFromAtomicNumber(number));
}

std::string resolveAromaticityPlaceholders(const std::string& text)
{
    if (text.find('<') == std::string::npos) // no placeholder: nothing to resolve
        return text;
    std::string result;
    result.reserve(text.size());
    const std::string_view view(text);
    NestingDepth depth;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= text.size(); ++i) {
        const bool separator =
            i < text.size() && depth.at(text[i]) == 0 && (text[i] == ',' || text[i] == ';');
        if (i < text.size() && !separator)
            continue;
        if (i > start)
            resolveToken(view.substr(start, i - start), result);
        if (separator)
            result += text[i];
        start = i + 1;
    }
    return result;
}
