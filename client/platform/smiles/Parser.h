/*
 * Reads the text with two loops that hand over to each other: one for chains of atoms, bonds,
 * branches and ring numbers, one for SMARTS bracket expressions. A "$(" saves the current level
 * and bracket on a stack in the workspace and its ")" restores them, so nested queries do not
 * deepen the call stack. The levels share the workspace's vectors, each owning the part above its
 * base indices. Reports go out while reading, so a callback may already hold part of a text that
 * then throws. Chirality waits for the end of its level, when the neighbours are complete.
 */
#pragma once

// One-pass SMILES/SMARTS parser that reports what it reads to a callback.
//
// The callback is any object with these members (see NullCallback):
//   onAtom (int atomicNumber, bool aromatic)       atom outside brackets; 0 "*", -1 "A" and "a"
//   onAtomStart (), onAtomEnd ()                    around a bracket atom
//   onAtomPrimitive (int code, int value)           `AtomPrimitive` codes
//   onAtomOperator (int code)                       `Operator` codes
//   onBond (int source, int target, int order, bool up, bool down)
//   onBondPrimitive (int code), onBondOperator (int code)
//   onRingBondOpen (int number), onRingBondClose (int number)
//   onRecursiveStart (), onRecursiveEnd ()          around "$(...)"
//   onChirality (int atom, int chiralClass, const std::vector<int>& neighbours)
//
// Atoms are numbered 0, 1, ... per level (the text, or one recursive SMARTS). A bond is reported
// after its second atom, a ring bond at its closing number (source the closing atom: the atom
// before it, or before the branch it follows, as in "C(=O)1"); the bond expression before an
// atom or ring-bond number is reported before it. The order argument of `onBond` is always 0. At
// the end of each level the chiral atoms of that level are reported in atom order with their four
// neighbours: the preceding atom, a hydrogen written in the brackets (`hydrogenPlaceholder`), then
// ring-bond partners and the following atoms in text order. A chiral phosphorus, arsenic, sulfur
// or selenium may have three neighbours instead: its lone pair is then the fourth, after them.
// Reading stops at white space that follows an atom at the top level. Every fault throws
// `SyntaxError`.

#include "smiles/Codes.h"
#include "smiles/Elements.h"
#include "smiles/SyntaxError.h"
#include "smiles/Workspace.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstddef>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace smiles {

/// Callback that ignores every report; for syntax tests.
struct NullCallback
{
    void onAtom(int, bool) {}
    void onAtomStart() {}
    void onAtomPrimitive(int, int) {}
    void onAtomOperator(int) {}
    void onAtomEnd() {}
    void onBond(int, int, int, bool, bool) {}
    void onBondPrimitive(int) {}
    void onBondOperator(int) {}
    void onRingBondOpen(int) {}
    void onRingBondClose(int) {}
    void onRecursiveStart() {}
    void onRecursiveEnd() {}
    void onChirality(int, int, const std::vector<int>&) {}
};

namespace detail {

/// Elements whose three-connected atoms keep a lone pair as their fourth ligand.
constexpr bool hasStereoLonePair(int atomicNumber)
{
    return atomicNumber == 15 || atomicNumber == 16 || atomicNumber == 33 || atomicNumber == 34;
}

constexpr bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}
constexpr bool isUpper(char c)
{
    return c >= 'A' && c <= 'Z';
}
constexpr bool isLower(char c)
{
    return c >= 'a' && c <= 'z';
}

// Atomic number of an organic-subset letter ("C", "c"), 0 for any other character.
constexpr int organicNumber(char c)
{
    // The two lists run in parallel: 'c' is at index 9, and `numbers[9]` is 6, carbon. A letter
    // added to one needs its number at the same place in the other.
    constexpr std::string_view letters = "BCNOPSFIbcnops";
    constexpr std::array<int, 14> numbers = {5, 6, 7, 8, 15, 16, 9, 53, 5, 6, 7, 8, 15, 16};
    const std::size_t index = letters.find(c);
    return index == std::string_view::npos ? 0 : numbers[index];
}

// Does one parse: the position starts at 0 and is not reset, while the buffers belong to the
// workspace passed in. It keeps a view of the text and a reference to the callback, so both must
// outlive `run`.
template <class Callback> class Engine
{
public:
    Engine(std::string_view text, Callback& callback, Mode mode, Workspace& workspace)
        : m_text(text), m_callback(callback), m_smarts(mode == Mode::Smarts), m_ws(workspace)
    {
    }

    void run()
    {
        // Atom and link indices are kept as int. A character adds at most one atom and two links,
        // so the limit of 536870911 characters keeps the link count at 1073741822 or less, within
        // int.
        if (m_text.size() > std::size_t(INT_MAX / 4))
            fail(ErrorKind::TextTooLong, 0);
        // A parse that threw leaves its records behind, so clearing must come first.
        m_ws.clear();
        beginLevel(0);
        // `chain` returns false when bracket reading must start or resume, and true when the text
        // is done; `bracketExpression` returns after "]" or "$(", both of which lead back to a
        // chain.
        for (;;) {
            if (m_inBracket)
                bracketExpression();
            else if (chain())
                return;
        }
    }

private:
    [[noreturn]] static void fail(ErrorKind kind, std::size_t position)
    {
        throw SyntaxError(kind, position);
    }
    [[noreturn]] void failAt(std::size_t position) const
    {
        // The position decides the kind, since `peek` gives '\0' both past the end and for a NUL
        // in the text.
        fail(position >= m_text.size() ? ErrorKind::UnexpectedEnd : ErrorKind::UnexpectedCharacter,
             position);
    }

    bool atEnd() const { return m_pos >= m_text.size(); }
    char peek(std::size_t offset = 0) const
    {
        return m_pos + offset < m_text.size() ? m_text[m_pos + offset] : '\0';
    }
    // Takes an index within the current level and adds the level's base. The reference points into
    // a vector, so it must not be kept across a `push_back` to the atoms.
    AtomRecord& atom(int index) { return m_ws.atoms[m_level.atomBase + std::size_t(index)]; }

    // Digits at the current position; -1 when there are none.
    int readNumber()
    {
        const std::size_t start = m_pos;
        int value = 0;
        while (!atEnd() && isDigit(m_text[m_pos])) {
            // Nine digits at most, so the value stays at or below 999999999 and cannot overflow an
            // int; a tenth digit is refused, leading zeros included.
            if (m_pos - start == 9)
                fail(ErrorKind::NumberTooLarge, start);
            value = value * 10 + (m_text[m_pos] - '0');
            ++m_pos;
        }
        return m_pos == start ? -1 : value;
    }
    int numberOr(int fallback)
    {
        const int value = readNumber();
        return value < 0 ? fallback : value;
    }
    // Takes one digit only: in SMARTS "[H12]" is H1 and then the mass number 2.
    int digitOr(int fallback)
    {
        if (!isDigit(peek()))
            return fallback;
        return m_text[m_pos++] - '0';
    }

    void checkNesting(std::size_t position) const
    {
        if (m_ws.branches.size() + m_ws.outerLevels.size() >= std::size_t(maxNestingDepth))
            fail(ErrorKind::NestingTooDeep, position);
    }

    // ---- levels and chains ------------------------------------------------------------------

    void beginLevel(std::size_t openPosition)
    {
        // The bases mark where this level's records begin, on top of those of the levels around
        // it. A ring number 1 opened inside "$(...)" therefore never pairs with a 1 left open
        // outside.
        m_level = Level{};
        m_level.atomBase = m_ws.atoms.size();
        m_level.linkBase = m_ws.links.size();
        m_level.ringBase = m_ws.ringBonds.size();
        m_level.branchBase = m_ws.branches.size();
        m_level.openPosition = openPosition;
    }

    // Reads chain syntax until the text ends (true) or a bracket expression continues (false).
    bool chain()
    {
        for (;;) {
            if (atEnd()) {
                if (!m_ws.outerLevels.empty())
                    fail(ErrorKind::UnclosedRecursive, m_level.openPosition);
                finishLevel();
                return true;
            }
            const char c = m_text[m_pos];
            switch (c) {
            case '[':
                if (m_smarts) {
                    m_bracket = BracketState{};
                    m_bracket.start = m_pos++;
                    m_callback.onAtomStart();
                    m_inBracket = true;
                    return false;
                }
                smilesBracketAtom();
                break;
            case '(':
                openBranch();
                break;
            case ')':
                if (m_ws.branches.size() > m_level.branchBase) {
                    closeBranch();
                } else if (!m_ws.outerLevels.empty()) {
                    endRecursiveLevel();
                    return false;
                } else {
                    fail(ErrorKind::UnmatchedParenthesis, m_pos);
                }
                break;
            case '.':
                dot();
                break;
            case '%':
                ringBond();
                break;
            case ' ':
            case '\t':
            case '\n':
            case '\r':
                // White space inside "$(...)", at the start, or straight after a bond, dot or "("
                // is a fault. An open branch still fails in `finishLevel`.
                if (m_ws.outerLevels.empty() && (m_level.state == ChainState::AfterAtom ||
                                                 m_level.state == ChainState::AfterBranch)) {
                    finishLevel();
                    return true;
                }
                fail(ErrorKind::UnexpectedCharacter, m_pos);
            default:
                if (isDigit(c))
                    ringBond();
                else if (bondCode(c) != 0 || (m_smarts && c == '!'))
                    bond();
                else
                    organicAtom();
            }
        }
    }

    // Checks the level and reports its chiral atoms.
    void finishLevel()
    {
        if (m_level.state == ChainState::AfterBond)
            fail(ErrorKind::TrailingBond, m_level.bond.start);
        if (m_level.state == ChainState::AfterDot)
            fail(ErrorKind::MisplacedDot, m_level.dotPosition);
        if (m_ws.branches.size() > m_level.branchBase)
            fail(ErrorKind::UnmatchedBranch, m_ws.branches.back().position);
        // Checked before any chirality is reported: an open ring number leaves -1 in an atom's
        // neighbour list until its partner is known.
        if (m_ws.ringBonds.size() > m_level.ringBase) {
            // The records are not in text order, because closing a ring bond moves the last one
            // into the gap, so the earliest has to be searched for.
            std::size_t first = m_ws.ringBonds[m_level.ringBase].position;
            for (std::size_t i = m_level.ringBase; i < m_ws.ringBonds.size(); ++i)
                first = std::min(first, m_ws.ringBonds[i].position);
            fail(ErrorKind::UnmatchedRingBond, first);
        }
        if (m_level.state == ChainState::LevelStart && !m_ws.outerLevels.empty())
            fail(ErrorKind::EmptyRecursive, m_level.openPosition);

        const std::size_t end = m_ws.atoms.size();
        // A first pass checks each chiral atom before the second reports any, so a wrong count
        // yields no chirality report for this level. It also proves that the count is 3 or 4 when
        // the list is copied, within the four slots of a record.
        for (std::size_t i = m_level.atomBase; i < end; ++i) {
            const AtomRecord& record = m_ws.atoms[i];
            const bool lonePair = record.lonePairCentre && record.neighbourCount == 3;
            if (record.chiral && record.neighbourCount != 4 && !lonePair)
                fail(ErrorKind::ChiralNeighbourCount, record.position);
        }
        for (std::size_t i = m_level.atomBase; i < end; ++i) {
            const AtomRecord& record = m_ws.atoms[i];
            if (!record.chiral)
                continue;
            m_ws.neighbours.assign(record.neighbours.begin(),
                                   record.neighbours.begin() + record.neighbourCount);
            m_callback.onChirality(int(i - m_level.atomBase), tetrahedralClass, m_ws.neighbours);
        }
        // Drops this level's atoms and links, so the enclosing level's own are again the last in
        // the vectors and its indices stay valid.
        m_ws.atoms.resize(m_level.atomBase);
        m_ws.links.resize(m_level.linkBase);
    }

    void endRecursiveLevel()
    {
        // Must run before the pop: `finishLevel` knows a recursive level, and refuses an empty
        // one, by the stack of outer levels not being empty.
        finishLevel();
        m_level = m_ws.outerLevels.back().first;
        m_bracket = m_ws.outerLevels.back().second;
        m_ws.outerLevels.pop_back();
        ++m_pos;
        m_callback.onRecursiveEnd();
        m_bracket.lastWasPrimitive = true;
        m_bracket.negated = false;
        m_inBracket = true;
    }

    // True where a branch, dot or ring number may follow. Right after "(" it is false, which
    // refuses "C((C))" and "C(1".
    bool followsAtom() const
    {
        return m_level.state == ChainState::AfterAtom || m_level.state == ChainState::AfterBranch;
    }

    void openBranch()
    {
        if (!followsAtom())
            fail(ErrorKind::UnexpectedCharacter, m_pos);
        checkNesting(m_pos);
        m_ws.branches.push_back(BranchRecord{m_level.previous, m_pos});
        m_level.state = ChainState::BranchStart;
        ++m_pos;
    }

    void closeBranch()
    {
        switch (m_level.state) {
        case ChainState::BranchStart:
            fail(ErrorKind::EmptyBranch, m_pos);
        case ChainState::AfterBond:
            fail(ErrorKind::TrailingBond, m_level.bond.start);
        case ChainState::AfterDot:
            fail(ErrorKind::MisplacedDot, m_level.dotPosition);
        default:
            break;
        }
        // Goes back to the atom the branch hangs on. In "C(F)(Cl)Br" each ")" makes atom 0 the
        // previous one again, so atoms 1, 2 and 3 all bond to it.
        m_level.previous = m_ws.branches.back().atom;
        m_ws.branches.pop_back();
        m_level.state = ChainState::AfterBranch;
        ++m_pos;
    }

    void dot()
    {
        if (!followsAtom())
            fail(ErrorKind::MisplacedDot, m_pos);
        // With no previous atom, the next one starts unbonded. Inside a branch the dot is local:
        // in "C(C.N)O" the ")" restores atom 0, to which O bonds.
        m_level.previous = -1;
        m_level.state = ChainState::AfterDot;
        m_level.dotPosition = m_pos++;
    }

    // Records a reported atom and bonds it to the previous one.
    void placeAtom(std::size_t position, bool chiral, int hydrogens)
    {
        const int index = int(m_ws.atoms.size() - m_level.atomBase);
        m_ws.atoms.push_back(AtomRecord{});
        m_ws.atoms.back().position = position;
        m_ws.atoms.back().chiral = chiral;
        // Only bracket atoms are chiral, so the bracket's element is this atom's.
        m_ws.atoms.back().lonePairCentre =
            chiral && m_bracket.namesLonePairElement && !m_bracket.namesOtherElement;
        // The order of these calls fixes the neighbour order that chirality depends on: the
        // previous atom, then the hydrogen, then later atoms as they arrive. In "N[C@H](C)O" atom
        // 1 collects 0, `hydrogenPlaceholder`, 2, 3.
        const int previous = m_level.previous;
        if (previous >= 0) {
            link(previous, index);
            addNeighbour(atom(previous), index);
            addNeighbour(atom(index), previous);
        }
        if (chiral)
            for (int h = 0; h < hydrogens; ++h)
                addNeighbour(atom(index), hydrogenPlaceholder);
        if (previous >= 0)
            m_callback.onBond(previous, index, 0, m_level.bond.up, m_level.bond.down);
        m_level.previous = index;
        m_level.state = ChainState::AfterAtom;
        m_level.bond = PendingBond{};
    }

    static void addNeighbour(AtomRecord& record, int neighbour)
    {
        // The count goes on past four while the list keeps the first four. A fifth neighbour is no
        // fault for an ordinary atom, but `finishLevel` sees 5 and refuses it for a chiral one.
        if (record.neighbourCount < 4)
            record.neighbours[std::size_t(record.neighbourCount)] = neighbour;
        ++record.neighbourCount;
    }

    void link(int a, int b)
    {
        // Each bond gives two links, one chained from either atom with the newest first. Links
        // name atoms by index within the level, but point at each other by place in the shared
        // vector, so a new level on top does not disturb them.
        m_ws.links.push_back(Link{b, atom(a).firstLink});
        atom(a).firstLink = int(m_ws.links.size() - 1);
        ++atom(a).degree;
        m_ws.links.push_back(Link{a, atom(b).firstLink});
        atom(b).firstLink = int(m_ws.links.size() - 1);
        ++atom(b).degree;
    }

    bool bonded(int a, int b)
    {
        if (atom(a).degree > atom(b).degree)
            std::swap(a, b);
        for (int l = atom(a).firstLink; l >= 0; l = m_ws.links[std::size_t(l)].next)
            if (m_ws.links[std::size_t(l)].other == b)
                return true;
        return false;
    }

    void organicAtom()
    {
        const std::size_t start = m_pos;
        const char c = m_text[m_pos];
        int code = 0;
        bool aromatic = false;
        if (c == 'A' || c == 'a') {
            if (!m_smarts)
                fail(ErrorKind::UnexpectedCharacter, start);
            code = -1, aromatic = c == 'a';
        } else if (c != '*') {
            code = organicNumber(c);
            if (code == 0)
                fail(ErrorKind::UnexpectedCharacter, start);
            aromatic = isLower(c);
            // The first letter alone is already a valid atom, so the second has to be looked at
            // here: "Br" turns 5 into 35 and "Cl" turns 6 into 17.
            if ((c == 'B' && peek(1) == 'r') || (c == 'C' && peek(1) == 'l')) {
                code = c == 'B' ? 35 : 17;
                ++m_pos;
            }
        }
        ++m_pos;
        m_callback.onAtom(code, aromatic);
        placeAtom(start, false, 0);
    }

    // ---- bonds ------------------------------------------------------------------------------

    int bondCode(char c) const
    {
        // 0 means no bond symbol. In SMILES mode "~" and "@" get 0 as well, so `chain` passes them
        // to `organicAtom`, which refuses them.
        switch (c) {
        case '-':
            return SingleBond;
        case '=':
            return DoubleBond;
        case '#':
            return TripleBond;
        case '$':
            return QuadrupleBond;
        case ':':
            return AromaticBond;
        case '/':
            return UpBond;
        case '\\':
            return DownBond;
        case '~':
            return m_smarts ? AnyBond : 0;
        case '@':
            return m_smarts ? RingBond : 0;
        default:
            return 0;
        }
    }

    void bond()
    {
        if (m_level.state == ChainState::LevelStart || m_level.state == ChainState::AfterDot)
            fail(ErrorKind::MisplacedBond, m_pos);
        // Refuses a second bond symbol in SMILES, as in "C==C"; in SMARTS `smartsBondExpression`
        // has already taken all it can in one go. A bond right after "(" is allowed, as in
        // "C(=O)".
        if (m_level.state == ChainState::AfterBond)
            fail(ErrorKind::UnexpectedCharacter, m_pos);
        PendingBond& pending = m_level.bond;
        pending = PendingBond{};
        // Read before the state changes to `AfterBond`, as `ringBond` needs it to accept "C=1" but
        // refuse "C(=1".
        pending.afterAtom = followsAtom();
        pending.start = m_pos;
        if (m_smarts) {
            smartsBondExpression();
        } else {
            const int code = bondCode(m_text[m_pos]);
            pending.up = code == UpBond;
            pending.down = code == DownBond;
            ++m_pos;
            m_callback.onBondPrimitive(code);
        }
        pending.end = m_pos;
        m_level.state = ChainState::AfterBond;
    }

    void smartsBondExpression()
    {
        PendingBond& pending = m_level.bond;
        bool lastWasPrimitive = false;
        // For "-!@" this reports `SingleBond`, `HighAnd`, `Not`, `RingBond`: operands side by side
        // get the implied operator, which is sent before the second. The loop stops at the first
        // character that cannot belong to a bond expression.
        while (!atEnd()) {
            const char c = m_text[m_pos];
            int code = bondCode(c);
            if (code != 0) {
                if (lastWasPrimitive)
                    m_callback.onBondOperator(HighAnd);
                // The direction flags are set wherever the symbol stands in the expression, with
                // or without "?", and are there for the bond's `onBond`; the code alone says that
                // unspecified is allowed.
                if (c == '/' || c == '\\') {
                    (c == '/' ? pending.up : pending.down) = true;
                    if (peek(1) == '?') {
                        code = c == '/' ? UpOrUnspecified : DownOrUnspecified;
                        ++m_pos;
                    }
                }
                ++m_pos;
                m_callback.onBondPrimitive(code);
                lastWasPrimitive = true;
            } else if (c == '!') {
                if (lastWasPrimitive)
                    m_callback.onBondOperator(HighAnd);
                m_callback.onBondOperator(Not);
                ++m_pos;
                lastWasPrimitive = false;
            } else if (c == '&' || c == ',' || c == ';') {
                if (!lastWasPrimitive)
                    fail(ErrorKind::MissingOperand, m_pos);
                m_callback.onBondOperator(c == '&' ? HighAnd : c == ',' ? Or : LowAnd);
                ++m_pos;
                lastWasPrimitive = false;
            } else {
                break;
            }
        }
        if (!lastWasPrimitive)
            fail(ErrorKind::MissingOperand, m_pos);
    }

    int readRingNumber()
    {
        // One digit, "%" with exactly two digits, or "%(...)" with up to nine. Only the value
        // counts, so "1", "%01" and "%(1)" name the same ring bond, and in "%123" the 3 is a ring
        // number of its own.
        if (isDigit(m_text[m_pos]))
            return m_text[m_pos++] - '0';
        ++m_pos; // '%'
        if (peek() == '(') {
            ++m_pos;
            const int number = readNumber();
            if (number < 0 || peek() != ')')
                failAt(m_pos);
            ++m_pos;
            return number;
        }
        if (!isDigit(peek()))
            failAt(m_pos);
        if (!isDigit(peek(1)))
            failAt(m_pos + 1);
        const int number = (m_text[m_pos] - '0') * 10 + (m_text[m_pos + 1] - '0');
        m_pos += 2;
        return number;
    }

    // A ring-bond number after a branch, "C(=O)1", belongs to the atom before the branch.
    void ringBond()
    {
        const std::size_t start = m_pos;
        const bool written = m_level.state == ChainState::AfterBond;
        if (!followsAtom() && !(written && m_level.bond.afterAtom))
            fail(ErrorKind::MisplacedRingBond, start);
        const int number = readRingNumber();
        const PendingBond& pending = m_level.bond;
        const int current = m_level.previous;

        // Searches only this level's open numbers. A number found closes its ring bond and is free
        // again, so "C1CC1C1CC1" uses 1 twice.
        std::size_t open = m_level.ringBase;
        while (open < m_ws.ringBonds.size() && m_ws.ringBonds[open].number != number)
            ++open;
        if (open == m_ws.ringBonds.size()) {
            RingBondRecord record;
            record.number = number;
            record.atom = current;
            // Taken before the -1 is added, so the slot is the place that -1 will hold: the
            // partner must stand in the neighbour order where the number was opened, not where it
            // is closed.
            record.slot = atom(current).neighbourCount;
            record.position = start;
            record.written = written;
            if (written) {
                record.bondStart = pending.start;
                record.bondEnd = pending.end;
                record.up = pending.up;
                record.down = pending.down;
            }
            addNeighbour(atom(current), -1);
            m_ws.ringBonds.push_back(record);
            m_callback.onRingBondOpen(number);
        } else {
            // A copy, because the record's place in the vector is overwritten below before the
            // last use of its values.
            const RingBondRecord opening = m_ws.ringBonds[open];
            if (opening.atom == current)
                fail(ErrorKind::RingBondToSelf, start);
            // Refuses "C1C1", whose atoms are already joined by the chain; this also catches two
            // ring bonds between the same pair.
            if (bonded(opening.atom, current))
                fail(ErrorKind::DuplicateBond, start);
            // If both ends carry a bond expression, the texts must be the same character for
            // character: "C=1CC=1" passes, "C=1CC-1" does not. An expression at one end only is
            // enough.
            if (opening.written && written &&
                m_text.substr(opening.bondStart, opening.bondEnd - opening.bondStart) !=
                    m_text.substr(pending.start, pending.end - pending.start))
                fail(ErrorKind::ConflictingRingBond, start);
            m_ws.ringBonds[open] = m_ws.ringBonds.back();
            m_ws.ringBonds.pop_back();

            if (opening.slot < 4)
                atom(opening.atom).neighbours[std::size_t(opening.slot)] = current;
            addNeighbour(atom(current), opening.atom);
            link(opening.atom, current);
            m_callback.onRingBondClose(number);
            // The opening's direction flags win when it has an expression; otherwise those at the
            // closing number, if any, are used.
            const bool up = opening.written ? opening.up : pending.up;
            const bool down = opening.written ? opening.down : pending.down;
            m_callback.onBond(current, opening.atom, 0, up, down);
        }
        m_level.state = ChainState::AfterAtom;
        m_level.bond = PendingBond{};
    }

    // ---- bracket atoms ----------------------------------------------------------------------

    void finishBracketAtom()
    {
        if (m_bracket.chiral && m_bracket.hydrogens > 1)
            fail(ErrorKind::ChiralHydrogenCount, m_bracket.start);
        m_inBracket = false;
        m_callback.onAtomEnd();
        placeAtom(m_bracket.start, m_bracket.chiral, m_bracket.hydrogens);
    }

    // SMARTS bracket expression, from the current position to "]" or into a "$(" level.
    void bracketExpression()
    {
        // The state lives in `m_bracket`, not in locals, because "$(" leaves this loop and a later
        // call resumes it in the middle of the expression.
        BracketState& bracket = m_bracket;
        for (;;) {
            if (atEnd())
                fail(ErrorKind::UnclosedBracket, bracket.start);
            const char c = m_text[m_pos];
            if (c == ']') {
                // Refuses "[]" as well as "[C,]" and "[!]".
                if (!bracket.lastWasPrimitive)
                    fail(ErrorKind::MissingOperand, m_pos);
                ++m_pos;
                finishBracketAtom();
                return;
            }
            if (bracket.classWritten)
                fail(ErrorKind::UnexpectedCharacter, m_pos);
            switch (c) {
            case '!':
                // "[C!R]" has no written operator before the "!", so the implied one is sent
                // first: carbon, `HighAnd`, `Not`, `InRing`.
                if (bracket.lastWasPrimitive)
                    m_callback.onAtomOperator(HighAnd);
                m_callback.onAtomOperator(Not);
                bracket.negated = true;
                bracket.lastWasPrimitive = false;
                ++m_pos;
                break;
            case '&':
            case ',':
            case ';':
                if (!bracket.lastWasPrimitive)
                    fail(ErrorKind::MissingOperand, m_pos);
                m_callback.onAtomOperator(c == '&' ? HighAnd : c == ',' ? Or : LowAnd);
                bracket.negated = false;
                bracket.lastWasPrimitive = false;
                ++m_pos;
                break;
            case ':':
                if (!bracket.lastWasPrimitive)
                    fail(ErrorKind::MissingOperand, m_pos);
                atomClass();
                bracket.classWritten = true;
                break;
            case '$': {
                if (peek(1) != '(')
                    failAt(m_pos + 1);
                checkNesting(m_pos);
                if (m_ws.outerLevels.size() >= std::size_t(maxRecursionDepth))
                    fail(ErrorKind::NestingTooDeep, m_pos);
                if (bracket.lastWasPrimitive)
                    m_callback.onAtomOperator(HighAnd);
                const std::size_t open = m_pos;
                // Saved before `beginLevel` overwrites the level. The bond written before this
                // bracket atom is saved with it and is used when "]" finally places the atom.
                m_ws.outerLevels.emplace_back(m_level, m_bracket);
                m_pos += 2;
                m_callback.onRecursiveStart();
                beginLevel(open);
                m_inBracket = false;
                return;
            }
            default:
                if (bracket.lastWasPrimitive)
                    m_callback.onAtomOperator(HighAnd);
                smartsPrimitive();
                bracket.lastWasPrimitive = true;
                bracket.negated = false;
            }
        }
    }

    void atomClass()
    {
        ++m_pos; // ':'
        const int number = readNumber();
        if (number < 0)
            failAt(m_pos);
        // ":0" is read but not reported, as if no class were written. A class is sent without an
        // operator before it, in both modes.
        if (number > 0)
            m_callback.onAtomPrimitive(AtomClass, number);
    }

    int readCharge()
    {
        // "+" gives 1, "++" 2, "-12" -12; a third sign or digit is left unread. In SMILES that
        // makes "[Fe+++]" a fault, while in SMARTS the third "+" is a further charge primitive.
        const char sign = m_text[m_pos++];
        int magnitude = 1;
        if (peek() == sign) {
            magnitude = 2;
            ++m_pos;
        } else if (isDigit(peek())) {
            magnitude = m_text[m_pos++] - '0';
            if (isDigit(peek()))
                magnitude = magnitude * 10 + (m_text[m_pos++] - '0');
        }
        return sign == '-' ? -magnitude : magnitude;
    }

    int readChirality()
    {
        ++m_pos; // '@'
        const bool clockwise = peek() == '@';
        if (clockwise)
            ++m_pos;
        const bool unspecified = m_smarts && peek() == '?';
        if (unspecified)
            ++m_pos;
        if (clockwise)
            return unspecified ? ClockwiseOrUnspecified : Clockwise;
        return unspecified ? AnticlockwiseOrUnspecified : Anticlockwise;
    }

    // Aromatic element symbol at the current position: its atomic number.
    int aromaticSymbol()
    {
        const char c = m_text[m_pos];
        const char next = peek(1);
        int number = 0;
        if (c == 's' && next == 'e')
            number = 34;
        else if (c == 't' && next == 'e')
            number = 52;
        else if (c == 'a' && next == 's' && !m_smarts) // in SMARTS "a" is always a primitive
            number = 33;
        if (number != 0) {
            m_pos += 2;
            return number;
        }
        number = organicNumber(c);
        if (number == 0 || !isLower(c))
            fail(ErrorKind::UnexpectedCharacter, m_pos);
        ++m_pos;
        return number;
    }

    // Element symbol starting with an upper-case letter; `hydrogen` allows "H" alone.
    int elementSymbol(bool hydrogen)
    {
        const char c = m_text[m_pos];
        // Two letters win over one, so in SMARTS "[Xe]" is xenon rather than "X", and "[Ra]" is
        // radium rather than "R" and "a".
        if (const int two = elementNumber(c, peek(1)); two != 0) {
            m_pos += 2;
            return two;
        }
        const int one = elementNumber(c);
        // Returns 0 with the position unmoved, which lets `smartsPrimitive` try the letter as a
        // primitive. Without `hydrogen`, a lone "H" goes that way and becomes a hydrogen count.
        if (one == 0 || (one == 1 && !hydrogen))
            return 0;
        ++m_pos;
        return one;
    }

    void noteElement(int element)
    {
        // "!C" says what the atom is not, so it must not count. In "[S,P;@]" both names are
        // lone-pair elements and three neighbours will do; "[S,C;@]" needs four.
        if (m_bracket.negated)
            return;
        (hasStereoLonePair(element) ? m_bracket.namesLonePairElement
                                    : m_bracket.namesOtherElement) = true;
    }

    void smartsPrimitive()
    {
        const std::size_t start = m_pos;
        const char c = m_text[m_pos];
        auto report = [this](int code, int value) {
            m_callback.onAtomPrimitive(code, value);
        };
        switch (c) {
        case '*':
            ++m_pos;
            return report(AnyAtom, 1);
        case '#': {
            ++m_pos;
            const int number = readNumber();
            if (number < 0)
                failAt(m_pos);
            noteElement(number);
            return report(AtomicNumber, number);
        }
        case '+':
        case '-':
            return report(Charge, readCharge());
        case '@':
            m_bracket.chiral = true;
            return report(Chirality, readChirality());
        case 'a':
            ++m_pos;
            return report(AromaticAtom, 1);
        case 'h':
            ++m_pos;
            return report(ImplicitHydrogens, digitOr(1));
        case 'v':
            ++m_pos;
            return report(Valence, numberOr(1));
        case 'x':
            ++m_pos;
            return report(RingConnectivity, numberOr(1));
        case 'r': {
            ++m_pos;
            const int number = readNumber();
            if (number < 0)
                return report(InRing, 1);
            return report(number == 0 ? NotInRing : RingSize, number);
        }
        default:
            break;
        }
        if (isDigit(c))
            return report(MassNumber, readNumber());
        if (isLower(c)) {
            const int element = aromaticSymbol();
            noteElement(element);
            return report(AromaticElement, element);
        }
        if (!isUpper(c))
            fail(ErrorKind::UnexpectedCharacter, start);
        if (const int element = elementSymbol(false); element != 0) {
            noteElement(element);
            return report(AliphaticElement, element);
        }
        ++m_pos;
        switch (c) {
        case 'H': {
            const int count = digitOr(1);
            // Alternatives such as "[C@;H1,H2]" keep the largest count, here 2, which
            // `finishBracketAtom` refuses on a chiral atom. A negated count does not say how many
            // hydrogens there are and is left out.
            if (!m_bracket.negated)
                m_bracket.hydrogens = std::max(m_bracket.hydrogens, count);
            return report(TotalHydrogens, count);
        }
        case 'D':
            return report(Degree, numberOr(1));
        case 'X':
            return report(Connectivity, numberOr(1));
        case 'A':
            return report(AliphaticAtom, 1);
        case 'R': {
            const int number = readNumber();
            if (number < 0)
                return report(InRing, 1);
            return report(number == 0 ? NotInRing : RingCount, number);
        }
        default:
            fail(ErrorKind::UnexpectedCharacter, start);
        }
    }

    // SMILES bracket atom: [isotope] symbol [chirality] [hydrogens] [charge] [class].
    void smilesBracketAtom()
    {
        // The parts are tried once each in a fixed order, so "[C+H]" fails at the "H". "[13CH4+]"
        // reports `MassNumber` 13, `AliphaticElement` 6, `TotalHydrogens` 4 and `Charge` 1, with
        // `HighAnd` between them.
        m_bracket = BracketState{};
        m_bracket.start = m_pos++;
        m_callback.onAtomStart();
        bool reported = false;
        auto report = [this, &reported](int code, int value) {
            if (reported)
                m_callback.onAtomOperator(HighAnd);
            m_callback.onAtomPrimitive(code, value);
            reported = true;
        };
        if (isDigit(peek()))
            report(MassNumber, readNumber());
        if (atEnd())
            fail(ErrorKind::UnclosedBracket, m_bracket.start);
        const char c = m_text[m_pos];
        if (c == '*') {
            ++m_pos;
            report(AnyAtom, 1);
        } else if (isUpper(c)) {
            // Here a lone "H" is the element, so "[H]" is a hydrogen atom; the later "H" test
            // reads counts, as in "[CH3]".
            const int element = elementSymbol(true);
            if (element == 0)
                fail(ErrorKind::UnexpectedCharacter, m_pos);
            noteElement(element);
            report(AliphaticElement, element);
        } else if (isLower(c)) {
            const int element = aromaticSymbol();
            noteElement(element);
            report(AromaticElement, element);
        } else {
            fail(ErrorKind::UnexpectedCharacter, m_pos);
        }
        if (peek() == '@') {
            m_bracket.chiral = true;
            report(Chirality, readChirality());
        }
        if (peek() == 'H') {
            ++m_pos;
            m_bracket.hydrogens = digitOr(1);
            report(TotalHydrogens, m_bracket.hydrogens);
        }
        if (peek() == '+' || peek() == '-')
            report(Charge, readCharge());
        if (peek() == ':')
            atomClass();
        if (atEnd())
            fail(ErrorKind::UnclosedBracket, m_bracket.start);
        if (m_text[m_pos] != ']')
            fail(ErrorKind::UnexpectedCharacter, m_pos);
        ++m_pos;
        finishBracketAtom();
    }

    std::string_view m_text;
    Callback& m_callback;
    bool m_smarts;
    Workspace& m_ws;
    std::size_t m_pos = 0;
    Level m_level;
    BracketState m_bracket;
    // Chooses the reader `run` calls next. Only SMARTS sets it; SMILES brackets are read whole
    // inside `chain`.
    bool m_inBracket = false;
};

} // namespace detail

/// Reusable parser: keeps its buffers between calls, so repeated parses do not allocate.
class Parser
{
public:
    // `run` clears the workspace at its start, so a `Parser` can be used again after a parse that
    // threw. For the same reason a callback must not start another parse on the same object: it
    // would wipe the records of the one in progress.
    template <class Callback> void parse(std::string_view text, Callback&& callback, Mode mode)
    {
        // `Callback` is a reference type when an lvalue is passed, hence the removal. `callback`
        // has a name, so a temporary can be bound too and lives until the call returns.
        detail::Engine<std::remove_reference_t<Callback>> engine(text, callback, mode, m_workspace);
        engine.run();
    }

private:
    detail::Workspace m_workspace;
};

/// Parses `text` in `mode`, reporting to `callback`; throws `SyntaxError`.
template <class Callback> void parse(std::string_view text, Callback&& callback, Mode mode)
{
    Parser parser;
    parser.parse(text, callback, mode);
}

} // namespace smiles
