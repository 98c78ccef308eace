// SMARTS text: read, written back and read again; the atom expression check agrees with the
// reader on the text alone and as a recursive SMARTS. What the writer writes reads back, and
// writing what was read back gives the same text. One input in 32 is also repeated into a
// long text of 11 to 32 kB, which must read and write as any other.

#include "FuzzCore.h"
#include "FuzzSeeds.h"

#include "query/QueryAtom.h"
#include "query/SubstructureSearchQuery.h"
#include "smarts/SmartsReader.h"
#include "smarts/SmartsWriter.h"

#include <functional>
#include <iostream>
#include <string>

using namespace fuzz;

namespace {

constexpr std::size_t shortestLongText = 11 * 1024;
constexpr std::size_t longestLongText = 32 * 1024;

/// Reads the text, writes it, and checks that the written text reads back and is written the same.
void readWriteRead(const std::string& text)
{
    const auto query = parseSmartsQuery(text);
    if (!query)
        return;
    SmartsWriter writer;
    const std::string once = writer.querySmarts(*query);
    if (once.empty() || writer.hasUnrepresentableConstraints())
        return;
    const auto back = parseSmartsQuery(once);
    if (!back)
        fail("written text does not read back: " + once.substr(0, 2000));
    if (corvane::vertexCount(*back) != corvane::vertexCount(*query))
        fail("written text reads back with another atom count: " + once.substr(0, 2000));
    SmartsWriter again;
    const std::string twice = again.querySmarts(*back);
    if (twice != once)
        fail("second write differs:\n" + once.substr(0, 2000) + "\n" + twice.substr(0, 2000));
}

/// The input repeated until it is 11 to 32 kB long; every other copy after a ".".
std::string longText(const std::string& input)
{
    std::string text;
    if (input.empty() || input.size() > longestLongText / 2)
        return text;
    const bool dotted = (std::hash<std::string>{}(input) >> 5) % 2 == 0;
    for (std::size_t copy = 0; text.size() < shortestLongText; ++copy) {
        if (dotted && copy % 2 == 1)
            text += '.';
        text += input;
    }
    return text;
}

} // namespace

int main(int argc, char** argv)
{
    Reader reader;
    reader.name = "smarts";
    for (const char* path : {"/usr/share/RDKit/Data/SmartsLib/RLewis_smarts.txt",
                             "/usr/share/RDKit/Data/SmartsLib/patty_rules.txt",
                             "/usr/share/RDKit/Contrib/mmpa/data/sample_db_input_subs_smarts.txt"})
        for (const std::string& smarts : firstFields(path, 200))
            reader.seeds.push_back(smarts);
    reader.dictionary = {"[",         "]", "(",  ")", "$(", "!",  "&",  ";",   ",",     "@",
                         "@@",        "#", "-",  "+", "D",  "X",  "R",  "r",   "H",     "%10",
                         "999999999", "/", "\\", "~", "se", "te", "++", "+&+", "%(100)"};
    reader.read = [](const std::string& input) {
        for (const std::string& expression : {input, "[$(" + input + ")]"})
            if (isValidSmartsAtomExpression(expression) !=
                bool(parseSmartsAtomExpression(expression)))
                fail("atom expression check and reader disagree on " + expression);
        readWriteRead(input);
        if (std::hash<std::string>{}(input) % 32 == 0)
            if (const std::string text = longText(input); !text.empty())
                readWriteRead(text);
    };
    // --print=N writes input N of the default seed, to look at a slow one.
    if (argc == 2 && std::string(argv[1]).rfind("--print=", 0) == 0) {
        std::cout << makeInput(reader, 20261215, std::stoull(argv[1] + 8));
        return 0;
    }
    return run(argc, argv, reader);
}
