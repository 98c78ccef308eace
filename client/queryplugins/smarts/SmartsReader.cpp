#include "smarts/SmartsReader.h"

#include "query/QueryAtom.h"
#include "query/SubstructureSearchQuery.h"
#include "smarts/CorvaneSmartsCallback.h"
#include "smiles/Parser.h"

#include <boost/algorithm/string/trim.hpp>

#include <array>
#include <cstddef>
#include <string_view>

namespace {

bool isAsciiDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Length of the match of one rewrite pattern at `start` (a "["), 0 when it does not match.
// withMass: "[" digits before "H1"; charge: 0 "]", 1 "+]", 2 "+" digits "]".
std::size_t bracketMatch(std::string_view text, std::size_t start, bool withMass, int charge)
{
    std::size_t i = start + 1;
    if (withMass) {
        const std::size_t digits = i;
        while (i < text.size() && isAsciiDigit(text[i]))
            ++i;
        if (i == digits)
            return 0;
    }
    if (text.substr(i, 2) != "H1")
        return 0;
    i += 2;
    if (charge > 0) {
        if (i >= text.size() || text[i] != '+')
            return 0;
        ++i;
        if (charge == 2) {
            const std::size_t digits = i;
            while (i < text.size() && isAsciiDigit(text[i]))
                ++i;
            if (i == digits)
                return 0;
        }
    }
    if (i >= text.size() || text[i] != ']')
        return 0;
    return i + 1 - start;
}

/// Parses with one parser per thread, which keeps its buffers: reading a long text again (as an
/// editor does on every keystroke) does not allocate them anew. Longer texts than any editor
/// shows get a parser of their own, so that the kept buffers stay a few megabytes at most.
template <class Callback> void parseSmarts(std::string_view text, Callback& callback)
{
    constexpr std::size_t longestKeptText = 150000;
    if (text.size() > longestKeptText) {
        smiles::parse(text, callback, smiles::Mode::Smarts);
        return;
    }
    thread_local smiles::Parser parser;
    parser.parse(text, callback, smiles::Mode::Smarts);
}

template <class Body> bool guarded(Body&& body) noexcept
{
    try {
        body();
        return true;
    } catch (...) {
        return false;
    }
}

boost::shared_ptr<SubstructureSearchQuery> readQuery(std::string text)
{
    boost::algorithm::trim(text);
    normalizeExplicitHydrogenBrackets(text);
    boost::shared_ptr<SubstructureSearchQuery> query;
    const bool read = guarded([&] {
        query = boost::shared_ptr<SubstructureSearchQuery>(new SubstructureSearchQuery());
        CorvaneSmartsCallback callback(query);
        callback.reset();
        if (!text.empty()) {
            parseSmarts(text, callback);
            callback.finish();
        }
    });
    if (!read)
        query.reset();
    return query;
}

/// Callback that builds nothing: it stops the parser at the second atom outside recursive SMARTS
/// and refuses what the query builder would refuse, so that a text passing it reads as one atom.
struct SingleAtomCheck : smiles::NullCallback
{
    struct SecondAtom
    {
    };
    void onAtom(int, bool) { countAtom(); }
    void onAtomStart() { countAtom(); }
    void onAtomPrimitive(int code, int value)
    {
        CorvaneSmartsCallback::checkAtomPrimitive(code, value);
    }
    void onRecursiveStart() { ++depth; }
    void onRecursiveEnd() { --depth; }
    void countAtom()
    {
        if (depth == 0 && ++atoms > 1)
            throw SecondAtom();
    }
    int depth = 0;
    int atoms = 0;
};

/// The trimmed and normalised text, or an empty text when it does not read as one atom.
std::string singleAtomText(std::string text)
{
    boost::algorithm::trim(text);
    normalizeExplicitHydrogenBrackets(text);
    const bool singleAtom = !text.empty() && guarded([&] {
        SingleAtomCheck check;
        parseSmarts(text, check);
        if (check.atoms != 1)
            throw SingleAtomCheck::SecondAtom();
    });
    if (!singleAtom)
        text.clear();
    return text;
}

} // namespace

void normalizeExplicitHydrogenBrackets(std::string& text)
{
    // The six forms in the order they are rewritten: [H1], [H1+], [H1+n], [mH1], [mH1+], [mH1+n].
    // A rewrite cannot create or hide a match of any form elsewhere, so one left-to-right pass
    // per form gives the result of searching again from the start after every insertion.
    struct Form
    {
        bool withMass;
        int charge;
    };
    constexpr std::array<Form, 6> forms = {
        {{false, 0}, {false, 1}, {false, 2}, {true, 0}, {true, 1}, {true, 2}}};
    for (const Form& form : forms) {
        std::string rewritten;
        std::size_t copied = 0;
        for (std::size_t i = text.find('['); i != std::string::npos; i = text.find('[', i + 1)) {
            const std::size_t length = bracketMatch(text, i, form.withMass, form.charge);
            if (length == 0)
                continue;
            rewritten.append(text, copied, i + 1 - copied);
            rewritten += '*';
            copied = i + 1;
            i += length - 1;
        }
        if (copied > 0) {
            rewritten.append(text, copied, std::string::npos);
            text.swap(rewritten);
        }
    }
}

boost::shared_ptr<SubstructureSearchQuery> parseSmartsQuery(std::string text)
{
    return readQuery(std::move(text));
}

bool isValidSmartsAtomExpression(std::string text)
{
    return !singleAtomText(std::move(text)).empty();
}

boost::shared_ptr<QueryAtom> parseSmartsAtomExpression(std::string text)
{
    // Atoms are only ever added to the syntax's atoms, so a text of more than one is refused
    // by the cheap check before any query is built.
    text = singleAtomText(std::move(text));
    if (text.empty())
        return {};
    const boost::shared_ptr<SubstructureSearchQuery> query = readQuery(std::move(text));
    if (!query || corvane::vertexCount(*query) != 1)
        return {};
    return corvane::graphVertex(*query, 0);
}

bool isValidSmarts(std::string text)
{
    boost::algorithm::trim(text);
    if (text.empty())
        return true;
    return guarded([&] { smiles::parse(text, smiles::NullCallback{}, smiles::Mode::Smiles); });
}

bool opensWithChiralHydrogenAtom(const std::string& text)
{
    for (std::size_t open = text.find('['); open != std::string::npos;
         open = text.find('[', open + 1)) {
        const bool opensPart = open == 0 || text[open - 1] == '.' ||
                               (open >= 2 && text.compare(open - 2, 2, "$(") == 0);
        if (!opensPart)
            continue;
        const std::size_t close = text.find(']', open);
        const std::string inside =
            text.substr(open + 1, close == std::string::npos ? std::string::npos : close - open);
        if (inside.find('@') != std::string::npos && inside.find('H') != std::string::npos)
            return true;
    }
    return false;
}

bool hasSmartsOnlyFeatures(std::string text)
{
    for (const char* token : {"+0", "-0", ",", ";", "&", "?", "H0", "H1", "H2", "H3"})
        if (text.find(token) != std::string::npos)
            return true;
    return false;
}
