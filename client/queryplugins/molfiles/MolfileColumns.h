#pragma once

// Reading MDL connection-table lines: blank-separated tokens (V3000, numbered from 1, "M" being
// token 1) and fixed columns (V2000, numbered from 1). Numbers are read the way atoi and atof
// read them: leading blanks skipped, reading stops at the first character that cannot continue
// the number, 0 when there is none; integers beyond the int range are clamped to it.

#include <istream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

/// The white-space separated tokens of the line.
std::vector<std::string> splitTokens(std::string_view line);
/// Token 4 of a V3000 atom line as one atom type: a quoted type ("NOT [N,O]") loses its quotes
/// and the tokens it spans, and NOT followed by a bracketed list becomes one token.
void joinV3000AtomType(std::vector<std::string>& tokens);
/// True when there are at least 4 tokens and tokens 3 and 4 are w1 and w2.
bool tokensAreWords(const std::vector<std::string>& tokens, std::string_view w1,
                    std::string_view w2);
/// True when there are at least 3 tokens and token 3 is w.
bool tokenIsWord(const std::vector<std::string>& tokens, std::string_view w);
/// The integer after key + "=" in the first token containing key + "="; 0 when none does.
int tokenKeyValue(const std::vector<std::string>& tokens, std::string_view key);
/// The number in token index (from 1); 0 for an index past the last token.
int tokenInt(const std::vector<std::string>& tokens, std::size_t index);
double tokenDouble(const std::vector<std::string>& tokens, std::size_t index);

/// The number in the field of width columns from first column (from 1); 0 when the line does
/// not hold the whole field.
int columnInt(std::string_view line, std::size_t firstColumn, std::size_t width);
double columnDouble(std::string_view line, std::size_t firstColumn, std::size_t width);
/// The field with every blank removed. A line that ends inside the field gives the part it
/// holds (a trimmed atom line may end right after its symbol); empty when it ends before it.
std::string columnText(std::string_view line, std::size_t firstColumn, std::size_t width);

/// atoi on the text, clamped to the int range.
int leadingInt(std::string_view text);
/// atof on the text.
double leadingDouble(std::string_view text);

/// The (atom number, value) entries of a V2000 property line such as "M  CHG" or "M  ISO": a
/// line containing the tag whose ninth character is a count n from 1 to 9 and whose length is
/// exactly 9 + 8n. Entries that are not two whole integers are left out. False, with no
/// entries, for any other line.
bool readPropertyEntries(std::string_view line, std::string_view tag,
                         std::vector<std::pair<int, int>>& entries);

/// True for a V3000 line that continues on the next: its last character other than white space is
/// a "-" after a blank.
bool continuesOnNextLine(std::string_view line);
/// The continued line with the next one joined on: the "-" removed and the next line's text after
/// its "M  V30 " prefix appended.
void joinContinuationLine(std::string& line, std::string_view next);
/// One V3000 line with its continuation lines joined on; false when the input has no line.
bool readV3000Line(std::istream& input, std::string& line);
/// The text with every V3000 continuation line joined onto the line it continues.
std::string joinV3000ContinuationLines(const std::string& text);

/// The line without its trailing white space.
std::string_view rightTrimmed(std::string_view line);
void rightTrim(std::string& line);
