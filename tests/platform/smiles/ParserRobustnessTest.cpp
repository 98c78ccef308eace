/*
 * Runs the parser on valid, truncated, mutated and random texts and checks that it either refuses
 * them with its own error or reports events in a legal order. ContractCallback receives the events
 * and models the state they imply, one Level for each open recursive pattern, and remembers the
 * first broken rule. The fixture's exercise parses a text in both modes with a fresh callback but
 * a shared parser, then reports violations and foreign exceptions. After a successful parse finish
 * must be called, because only it checks that nothing was left open.
 */
#include "smiles/Parser.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace {

/// Checks the calling contract while the parser runs; keeps the first violation.
struct ContractCallback
{
    // State of one pattern: the outer text or one recursive SMARTS. Atom indices and ring numbers
    // start afresh in each, so "C[$(C1CC1)]C1CC1" may use ring 1 inside and outside.
    struct Level
    {
        int atoms = 0;
        std::set<int> openRings;
        bool inBracket = false;
        bool closePending = false; // a ring closure waits for its bond
        // Starts at -1 so that atom 0 passes the strictly rising order check.
        int lastChiral = -1;
        bool ended = false; // chirality has been reported
    };
    // The 1 is a count: one Level for the outer text. The vector never becomes empty, which
    // level() relies on.
    std::vector<Level> levels{1};
    std::string violation;

    Level& level() { return levels.back(); }
    // Later violations are often consequences of the first, so only that one is kept. Some callers
    // change the ring set within the argument, so the call must not become an assertion that can
    // be compiled out.
    void check(bool ok, const char* what)
    {
        if (!ok && violation.empty())
            violation = what;
    }
    // Common precondition of events on the chain. onBond does not use it, being the one event that
    // may, and must, follow a ring closure.
    void chainEvent(const char* what)
    {
        check(!level().inBracket, what);
        check(!level().closePending, "ring closure not followed by its bond");
        check(!level().ended, "chain continues after chirality reports");
    }

    void onAtom(int code, bool aromatic)
    {
        chainEvent("atom inside brackets");
        check(code >= -1 && code <= 53 && (!aromatic || code != 0), "organic atom code");
        ++level().atoms;
    }
    void onAtomStart()
    {
        // Has to run before inBracket is set, or each bracket atom would look nested.
        chainEvent("nested bracket atom");
        level().inBracket = true;
    }
    void onAtomPrimitive(int code, int value)
    {
        check(level().inBracket, "primitive outside brackets");
        check(code == 8 || (code >= 10 && code <= 28), "atom primitive code");
        if (code == smiles::Chirality)
            check(value >= 1 && value <= 4, "chirality value");
        if (code == smiles::ImplicitHydrogens || code == smiles::RingConnectivity)
            check(value >= 0, "count value");
    }
    void onAtomOperator(int code)
    {
        check(level().inBracket, "operator outside brackets");
        check(code == 1 || code == 2 || code == 4 || code == 7, "atom operator code");
    }
    void onAtomEnd()
    {
        check(level().inBracket, "bracket end without start");
        level().inBracket = false;
        // A bracket atom is counted at its end, and its index is the count before this step. Until
        // then no bond may refer to it.
        ++level().atoms;
    }
    void onBond(int source, int target, int order, bool, bool)
    {
        check(!level().inBracket && !level().ended, "bond inside brackets");
        check(order == 0, "bond order");
        // Bonds are reported after their atoms, so the newest atom is already counted. For "C1CC1"
        // the chain gives bonds 0-1 and 1-2, each ending at the newest atom; the closure then
        // joins 0 and 2, in either order.
        const int newest = level().atoms - 1;
        if (level().closePending) {
            // After a branch the closing atom is the one before the branch.
            check(source >= 0 && source <= newest && target >= 0 && target <= newest &&
                      target != source,
                  "ring-closure bond atoms");
            level().closePending = false;
        } else {
            check(target == newest && source >= 0 && source < target, "chain bond atoms");
        }
    }
    void onBondPrimitive(int code)
    {
        chainEvent("bond primitive inside brackets");
        check(code >= 29 && code <= 40 && code != 30, "bond primitive code");
    }
    void onBondOperator(int code)
    {
        chainEvent("bond operator inside brackets");
        check(code == 1 || code == 2 || code == 4 || code == 7, "bond operator code");
    }
    void onRingBondOpen(int number)
    {
        chainEvent("ring bond inside brackets");
        check(level().atoms > 0, "ring bond before an atom");
        // The number is free again once closed, since onRingBondClose erases it. A duplicate
        // insert returns false and leaves the set as it was.
        check(level().openRings.insert(number).second, "ring number opened twice");
    }
    void onRingBondClose(int number)
    {
        chainEvent("ring bond inside brackets");
        check(level().openRings.erase(number) == 1, "ring number closed without opening");
        // Holds until the next onBond; even a bond primitive in between is a violation.
        level().closePending = true;
    }
    void onRecursiveStart()
    {
        // The enclosing level stays in its bracket while the inner one is active, and
        // onRecursiveEnd checks that after the pop.
        check(level().inBracket, "recursive SMARTS outside brackets");
        levels.emplace_back();
    }
    void onRecursiveEnd()
    {
        check(levels.size() > 1, "recursive end without start");
        // Popping the last level would leave level() without an element to return.
        if (levels.size() < 2)
            return;
        endLevel();
        levels.pop_back();
        check(level().inBracket, "recursive SMARTS outside brackets");
    }
    void onChirality(int atom, int chiralClass, const std::vector<int>& neighbours)
    {
        check(!level().inBracket && !level().closePending, "chirality inside an atom");
        check(chiralClass == smiles::tetrahedralClass, "chirality class");
        // Strictly rising indices also mean that an atom is reported at most once per level.
        check(atom > level().lastChiral && atom < level().atoms, "chiral atom order");
        level().lastChiral = atom;
        // From here on further atoms, bonds and ring events on this level are violations, so
        // chirality comes after the complete chain.
        level().ended = true;
        // Three neighbours: a lone pair is the fourth.
        check(neighbours.size() == 4 || neighbours.size() == 3, "neighbour count");
        std::set<int> distinct;
        for (int n : neighbours) {
            check(n == smiles::hydrogenPlaceholder || (n >= 0 && n < level().atoms && n != atom),
                  "neighbour index");
            // The hydrogen placeholder goes into the same set, so a second hydrogen counts as a
            // repeat.
            check(distinct.insert(n).second, "repeated neighbour");
        }
    }
    void endLevel()
    {
        check(!level().inBracket, "level ends inside brackets");
        check(level().openRings.empty(), "level ends with open ring bonds");
        check(!level().closePending, "level ends before a ring-closure bond");
    }
    // Only for texts that were accepted; a refused one may stop with brackets or rings open.
    void finish()
    {
        check(levels.size() == 1, "text ends inside recursive SMARTS");
        endLevel();
    }
};

/// Deterministic generator (SplitMix64), the same on every platform.
class Random
{
public:
    explicit Random(std::uint64_t seed) : m_state(seed) {}
    std::uint64_t next()
    {
        // Unsigned arithmetic wraps at 64 bits by definition, so a seed gives the same sequence
        // everywhere.
        std::uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Result is in 0 to n - 1. For n = 0 it returns 0 without a division and without advancing the
    // state.
    std::size_t below(std::size_t n) { return n == 0 ? 0 : std::size_t(next() % n); }

private:
    std::uint64_t m_state;
};

// Valid SMARTS, but not all valid SMILES: "[C,N;H1]" needs the query operators. CorpusIsValid
// therefore uses SMARTS mode only.
const std::vector<std::string> corpus = {
    "C=O",
    "[C,N;H1]",
    "C1CC1",
    "F/C=C\\F",
    "[!$(CO)]",
    "[C@H](F)(Cl)Br",
    "F[C@@](Cl)(Br)I",
    "c1ccccc1O",
    "[NH2+0]",
    "C-1CC1",
    "[13CH4]",
    "N[C@@H](C)C(=O)O",
    "[C;$(C=O),$(CN)]",
    "C[$(C1CC1)]C1CC1",
    "C%12CC%(123)CC%12C%(123)",
    "[#6;R2;X3;!a]~[#7,#8;H0]-,=[$([#6]=[O,S])]",
    "[Cl,Br,I;!$(*C=O)]",
    "C/C=C/?C.C\\C=C\\?C",
    "[C@@H,C@H](F)(Cl)Br",
    "[2H+].[Fe+2:3]",
    "*-!@*",
    "[a;r5;x2;h1;v3;D2]",
    "O=C1CC(=O)N1[C@@H]2CC[C@H](O)CC2",
    "[$([CX3](=O)[OX2H1]),$([CX3+0](=O)[OX1H0-])]",
    "C1=CC=C[N+]([O-])=C1",
};

// Characters are drawn by index, so one that occurs twice, such as X, is drawn twice as often.
const std::string alphabet = "CNOSPFIBrclnospa[]()=#$:~@/\\!&,;.%0123456789*AHDRXhrvx+-?Xe ";

// Applies one to three random edits to its own copy of the text. The result may be valid, broken
// or empty, and each edit copes with an empty text left by the one before.
std::string mutate(std::string text, Random& random)
{
    const int steps = 1 + int(random.below(3));
    for (int step = 0; step < steps; ++step) {
        // May equal the length, which allows appending and a truncation that changes nothing;
        // replace and delete have to guard against it.
        const std::size_t at = random.below(text.size() + 1);
        switch (random.below(6)) {
        case 0: // replace
            if (!text.empty())
                text[std::min(at, text.size() - 1)] = alphabet[random.below(alphabet.size())];
            break;
        case 1: // insert
            text.insert(at, 1, alphabet[random.below(alphabet.size())]);
            break;
        case 2: // delete
            if (at < text.size())
                text.erase(at, 1 + random.below(3));
            break;
        case 3: // truncate
            text.resize(at);
            break;
        case 4: // duplicate a slice
            // The start never exceeds the length, so substr cannot throw, and it shortens a slice
            // that runs past the end. A slice of length 0 leaves the text unchanged.
            text.insert(at, text.substr(random.below(text.size() + 1), random.below(8)));
            break;
        default: // random byte
            text.insert(at, 1, char(random.below(256)));
            break;
        }
    }
    return text;
}

class ParserRobustness : public ::testing::Test
{
protected:
    // Parses in both modes; a text is either read within the contract or refused with the
    // parser's error. Whatever SMILES accepts, SMARTS accepts too.
    void exercise(const std::string& text)
    {
        bool accepted[2] = {false, false};
        for (const smiles::Mode mode : {smiles::Mode::Smiles, smiles::Mode::Smarts}) {
            // New for each mode, while m_parser is reused, so state surviving from an earlier
            // refused text would show up as a violation or a wrong refusal.
            ContractCallback callback;
            try {
                m_parser.parse(text, callback, mode);
                callback.finish();
                // Uses the mode as an index, which needs Smiles to be 0 and Smarts to be 1.
                accepted[int(mode)] = true;
            } catch (const smiles::SyntaxError&) {
            } catch (const std::exception& error) {
                report(text, std::string("unexpected exception: ") + error.what());
            }
            // Checked after a refusal too: the events sent before the error must obey the contract
            // as well.
            if (!callback.violation.empty())
                report(text, callback.violation);
        }
        if (accepted[0] && !accepted[1])
            report(text, "SMILES accepted but SMARTS refused");
        ++m_runs;
    }

    void report(const std::string& text, const std::string& what)
    {
        // Prints the first ten failures of a test and only counts the rest. The test has failed by
        // then, so the silence does not alter its result.
        if (++m_failures <= 10)
            ADD_FAILURE() << what << " for \"" << text << "\"";
    }

    smiles::Parser m_parser;
    int m_failures = 0;
    int m_runs = 0;
};

TEST_F(ParserRobustness, CorpusIsValid)
{
    for (const std::string& text : corpus) {
        SCOPED_TRACE(text);
        ContractCallback callback;
        EXPECT_NO_THROW(m_parser.parse(text, callback, smiles::Mode::Smarts));
        callback.finish();
        EXPECT_EQ(callback.violation, "");
    }
}

TEST_F(ParserRobustness, EveryTruncationOfValidText)
{
    // Includes length 0 and the full text: "C=O" is tried as "", "C", "C=" and "C=O". Either
    // outcome is fine for a prefix as long as the checks in exercise hold.
    for (const std::string& text : corpus)
        for (std::size_t length = 0; length <= text.size(); ++length)
            exercise(text.substr(0, length));
}

TEST_F(ParserRobustness, MutationsOfValidText)
{
    Random random(20240611);
    for (int i = 0; i < 6000; ++i)
        exercise(mutate(corpus[random.below(corpus.size())], random));
}

TEST_F(ParserRobustness, RandomBytes)
{
    Random random(7);
    for (int i = 0; i < 3000; ++i) {
        // Length 0 to 47. About half the characters come from the alphabet, so some texts get past
        // the first character, and the rest may be any byte, including NUL.
        std::string text(random.below(48), '\0');
        for (char& c : text)
            c = random.below(2) == 0 ? char(random.below(256))
                                     : alphabet[random.below(alphabet.size())];
        exercise(text);
    }
}

} // namespace
