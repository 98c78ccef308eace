/*
 * Pins down which calls the parser makes on its callback and in what order, for both modes. Tables
 * of texts and logs go through expectLogs, which compares the complete log. Where two spellings of
 * one graph must agree, BondSetCallback instead reduces the calls to sorted bonds and chirality
 * reports, which bondSet returns as one string. Atom indices in the expected logs count from 0 in
 * text order and start again at 0 inside a recursive level.
 */
#include "LoggingCallback.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <utility>

namespace {

// The log is compared whole and by content, so a missing, additional or moved call fails the case.
struct CallCase
{
    const char* text;
    const char* log;
};

// The SyntaxError is caught inside the loop so that a refused text fails with the parser's message
// and the cases after it still run. The trace names the text in both kinds of failure.
void expectLogs(std::initializer_list<CallCase> cases, smiles::Mode mode)
{
    for (const CallCase& c : cases) {
        SCOPED_TRACE(c.text);
        try {
            EXPECT_EQ(callLog(c.text, mode), c.log);
        } catch (const smiles::SyntaxError& error) {
            ADD_FAILURE() << error.what();
        }
    }
}

// A bond symbol is reported before the atom that follows it, and onBond after that atom, when both
// indices exist. The third number of bond stays 0 in these logs even for a written "=": a callback
// learns the kind of bond from bprim. The last two numbers are the up and down flags, so "/" gives
// bond(0,1,0,1,0) and "\" gives bond(2,3,0,0,1). The chirality report waits until the neighbours
// are known and so comes last.
TEST(SmartsParserCalls, ReportsAtomsBondsRingsBranchesAndChiralityInTextOrder)
{
    expectLogs(
        {
            {"C=O", "atom(6,0) bprim(32) atom(8,0) bond(0,1,0,0,0)"},
            {"[C,N;H1]", "start prim(17,6) op(7) prim(17,7) op(4) prim(21,1) end"},
            {"C1CC1", "atom(6,0) open(1) atom(6,0) bond(0,1,0,0,0) atom(6,0) bond(1,2,0,0,0) "
                      "close(1) bond(2,0,0,0,0)"},
            {"F/C=C\\F", "atom(9,0) bprim(36) atom(6,0) bond(0,1,0,1,0) bprim(32) atom(6,0) "
                         "bond(1,2,0,0,0) bprim(37) atom(9,0) bond(2,3,0,0,1)"},
            {"[!$(CO)]", "start op(1) rstart atom(6,0) atom(8,0) bond(0,1,0,0,0) rend end"},
            {"[C@H](F)(Cl)Br",
             "start prim(17,6) op(2) prim(27,1) op(2) prim(21,1) end atom(9,0) bond(0,1,0,0,0) "
             "atom(17,0) bond(0,2,0,0,0) atom(35,0) bond(0,3,0,0,0) chiral(0,1:H,1,2,3)"},
            {"F[C@@](Cl)(Br)I",
             "atom(9,0) start prim(17,6) op(2) prim(27,3) end bond(0,1,0,0,0) atom(17,0) "
             "bond(1,2,0,0,0) atom(35,0) bond(1,3,0,0,0) atom(53,0) bond(1,4,0,0,0) "
             "chiral(1,1:0,2,3,4)"},
        },
        smiles::Mode::Smarts);
}

// Two-letter symbols win over their first letter, so "BrCl" is 35 and 17 and not boron and carbon
// with letters left over. Lower-case symbols keep the element number and set the aromatic flag.
// Outside brackets "*" is 0, while "A" and "a" share -1 and differ in the flag alone. After a
// closed branch the next atom is bonded to the atom before the branch: the last C of "C(C(C))C"
// gives bond(0,3), not bond(1,3).
TEST(SmartsParserCalls, OrganicAtomsAndChains)
{
    expectLogs(
        {
            {"", ""},
            {"*Aa", "atom(0,0) atom(-1,0) bond(0,1,0,0,0) atom(-1,1) bond(1,2,0,0,0)"},
            {"BrClcnopsbBNOPSFI",
             "atom(35,0) atom(17,0) bond(0,1,0,0,0) atom(6,1) bond(1,2,0,0,0) atom(7,1) "
             "bond(2,3,0,0,0) atom(8,1) bond(3,4,0,0,0) atom(15,1) bond(4,5,0,0,0) atom(16,1) "
             "bond(5,6,0,0,0) atom(5,1) bond(6,7,0,0,0) atom(5,0) bond(7,8,0,0,0) atom(7,0) "
             "bond(8,9,0,0,0) atom(8,0) bond(9,10,0,0,0) atom(15,0) bond(10,11,0,0,0) "
             "atom(16,0) bond(11,12,0,0,0) atom(9,0) bond(12,13,0,0,0) atom(53,0) "
             "bond(13,14,0,0,0)"},
            {"C(=O)(O)N", "atom(6,0) bprim(32) atom(8,0) bond(0,1,0,0,0) atom(8,0) "
                          "bond(0,2,0,0,0) atom(7,0) bond(0,3,0,0,0)"},
            {"C(C(C))C", "atom(6,0) atom(6,0) bond(0,1,0,0,0) atom(6,0) bond(1,2,0,0,0) "
                         "atom(6,0) bond(0,3,0,0,0)"},
        },
        smiles::Mode::Smarts);
}

// A dot suppresses the bond to the next atom but leaves open branches alone: in "C(C.C)C" atom 2
// gets no bond, and after the parenthesis atom 3 is still bonded to atom 0. White space stops the
// parser, so the unbalanced parentheses after the tab raise no SyntaxError, and a name may follow
// the pattern.
TEST(SmartsParserCalls, DotSeparatesComponentsAndWhiteSpaceEndsTheText)
{
    expectLogs(
        {
            {"C.C", "atom(6,0) atom(6,0)"},
            {"C(C.C)C", "atom(6,0) atom(6,0) bond(0,1,0,0,0) atom(6,0) atom(6,0) "
                        "bond(0,3,0,0,0)"},
            {"CC O", "atom(6,0) atom(6,0) bond(0,1,0,0,0)"},
            {"C1CC1\tjunk ((", "atom(6,0) open(1) atom(6,0) bond(0,1,0,0,0) atom(6,0) "
                               "bond(1,2,0,0,0) close(1) bond(2,0,0,0,0)"},
            {"C(C)\nC", "atom(6,0) atom(6,0) bond(0,1,0,0,0)"},
        },
        smiles::Mode::Smarts);
}

// A primitive without a number gets 1, and repeated signs are counted, so "++" is 2 and "--" is
// -2. R and r share code 12 when bare and code 13 with 0, and part into 23 and 24 for a positive
// number. H takes a single digit: "[CH12]" is H1 followed by an isotope primitive of 2, whereas
// "[D12]" reads 12. The map number comes once, after the whole expression and with no operator
// before it; a map number of 0 is not reported.
TEST(SmartsParserCalls, AtomPrimitives)
{
    expectLogs(
        {
            {"[*]", "start prim(8,1) end"},
            {"[a]", "start prim(10,1) end"},
            {"[A]", "start prim(11,1) end"},
            {"[R]", "start prim(12,1) end"},
            {"[r]", "start prim(12,1) end"},
            {"[R0]", "start prim(13,0) end"},
            {"[r0]", "start prim(13,0) end"},
            {"[R2]", "start prim(23,2) end"},
            {"[r5]", "start prim(24,5) end"},
            {"[13C]", "start prim(14,13) op(2) prim(17,6) end"},
            {"[#6]", "start prim(15,6) end"},
            {"[#118]", "start prim(15,118) end"},
            {"[!#6]", "start op(1) prim(15,6) end"},
            {"[c]", "start prim(16,6) end"},
            {"[se]", "start prim(16,34) end"},
            {"[D]", "start prim(18,1) end"},
            {"[D12]", "start prim(18,12) end"},
            {"[v]", "start prim(19,1) end"},
            {"[v4]", "start prim(19,4) end"},
            {"[X]", "start prim(20,1) end"},
            {"[X3]", "start prim(20,3) end"},
            {"[H]", "start prim(21,1) end"},
            {"[H0]", "start prim(21,0) end"},
            {"[2H]", "start prim(14,2) op(2) prim(21,1) end"},
            {"[CH12]", "start prim(17,6) op(2) prim(21,1) op(2) prim(14,2) end"},
            {"[h]", "start prim(22,1) end"},
            {"[h2]", "start prim(22,2) end"},
            {"[x]", "start prim(25,1) end"},
            {"[x3]", "start prim(25,3) end"},
            {"[+]", "start prim(26,1) end"},
            {"[++]", "start prim(26,2) end"},
            {"[+3]", "start prim(26,3) end"},
            {"[-]", "start prim(26,-1) end"},
            {"[--]", "start prim(26,-2) end"},
            {"[-12]", "start prim(26,-12) end"},
            {"[+0]", "start prim(26,0) end"},
            {"[C:7]", "start prim(17,6) prim(28,7) end"},
            {"[C:0]", "start prim(17,6) end"},
            {"[C,N:12]", "start prim(17,6) op(7) prim(17,7) prim(28,12) end"},
        },
        smiles::Mode::Smarts);
}

// Two letters are tried as an element before the first is read as a primitive, so "[Hf]" is
// element 72. Where the pair is no element, it falls into two primitives joined by an implicit
// and: "[Hr]" is H1 and r. "[as]" is split too in this mode, into a and aromatic sulfur, while
// Smiles mode reads it as element 33.
TEST(SmartsParserCalls, ElementSymbolsComeBeforePrimitivesWithTheSameLetter)
{
    expectLogs(
        {
            {"[Cl]", "start prim(17,17) end"},
            {"[Db]", "start prim(17,105) end"},
            {"[Ds]", "start prim(17,110) end"},
            {"[Dy]", "start prim(17,66) end"},
            {"[He]", "start prim(17,2) end"},
            {"[Hf]", "start prim(17,72) end"},
            {"[Hg]", "start prim(17,80) end"},
            {"[Ho]", "start prim(17,67) end"},
            {"[Hs]", "start prim(17,108) end"},
            {"[Ac]", "start prim(17,89) end"},
            {"[Al]", "start prim(17,13) end"},
            {"[Au]", "start prim(17,79) end"},
            {"[Ra]", "start prim(17,88) end"},
            {"[Rh]", "start prim(17,45) end"},
            {"[Ru]", "start prim(17,44) end"},
            {"[Xe]", "start prim(17,54) end"},
            {"[Hr]", "start prim(21,1) op(2) prim(12,1) end"},
            {"[Dv2]", "start prim(18,1) op(2) prim(19,2) end"},
            {"[as]", "start prim(10,1) op(2) prim(16,16) end"},
            {"[ar]", "start prim(10,1) op(2) prim(12,1) end"},
            {"[Ch]", "start prim(17,6) op(2) prim(22,1) end"},
        },
        smiles::Mode::Smarts);
}

// An implicit and is reported as the same op(2) as a written "&", so a callback can't tell "[CH1]"
// from "[C&H1]". Operators arrive where they stand in the text, with no precedence applied:
// grouping by op(4) for ";" and op(7) for "," is left to the callback. A "!" comes before its
// operand, after the implicit and, and a double "!" is reported twice rather than cancelled.
TEST(SmartsParserCalls, OperatorsAndImplicitAnd)
{
    expectLogs(
        {
            {"[CH1]", "start prim(17,6) op(2) prim(21,1) end"},
            {"[C&H1]", "start prim(17,6) op(2) prim(21,1) end"},
            {"[C!N]", "start prim(17,6) op(2) op(1) prim(17,7) end"},
            {"[C&!N]", "start prim(17,6) op(2) op(1) prim(17,7) end"},
            {"[!!C]", "start op(1) op(1) prim(17,6) end"},
            {"[C;$(C=O),$(CN)]",
             "start prim(17,6) op(4) rstart atom(6,0) bprim(32) atom(8,0) bond(0,1,0,0,0) rend "
             "op(7) rstart atom(6,0) atom(7,0) bond(0,1,0,0,0) rend end"},
            {"[$(C)$(N)]", "start rstart atom(6,0) rend op(2) rstart atom(7,0) rend end"},
            {"[$(C)!$(N)]", "start rstart atom(6,0) rend op(2) op(1) rstart atom(7,0) rend end"},
            {"[$([$(C)])]", "start rstart start rstart atom(6,0) rend end rend end"},
        },
        smiles::Mode::Smarts);
}

// The up and down flags tell which direction symbols were written, not what the expression means:
// "C!/C" still has up set, and "C/,\C" has both. A callback that needs the exact condition must
// use the bprim and bop calls. A bond with no symbol gives no bprim at all, so the default bond is
// the callback's to supply.
TEST(SmartsParserCalls, BondExpressions)
{
    expectLogs(
        {
            {"CC", "atom(6,0) atom(6,0) bond(0,1,0,0,0)"},
            {"C~C", "atom(6,0) bprim(29) atom(6,0) bond(0,1,0,0,0)"},
            {"C-C", "atom(6,0) bprim(31) atom(6,0) bond(0,1,0,0,0)"},
            {"C#C", "atom(6,0) bprim(33) atom(6,0) bond(0,1,0,0,0)"},
            {"C$C", "atom(6,0) bprim(34) atom(6,0) bond(0,1,0,0,0)"},
            {"C:C", "atom(6,0) bprim(35) atom(6,0) bond(0,1,0,0,0)"},
            {"C@C", "atom(6,0) bprim(38) atom(6,0) bond(0,1,0,0,0)"},
            {"C!=C", "atom(6,0) bop(1) bprim(32) atom(6,0) bond(0,1,0,0,0)"},
            {"C-,=C", "atom(6,0) bprim(31) bop(7) bprim(32) atom(6,0) bond(0,1,0,0,0)"},
            {"C-;@C", "atom(6,0) bprim(31) bop(4) bprim(38) atom(6,0) bond(0,1,0,0,0)"},
            {"C-@C", "atom(6,0) bprim(31) bop(2) bprim(38) atom(6,0) bond(0,1,0,0,0)"},
            {"C-!@C", "atom(6,0) bprim(31) bop(2) bop(1) bprim(38) atom(6,0) bond(0,1,0,0,0)"},
            {"C/?C", "atom(6,0) bprim(39) atom(6,0) bond(0,1,0,1,0)"},
            {"C\\?C", "atom(6,0) bprim(40) atom(6,0) bond(0,1,0,0,1)"},
            {"C!/C", "atom(6,0) bop(1) bprim(36) atom(6,0) bond(0,1,0,1,0)"},
            {"C/,\\C", "atom(6,0) bprim(36) bop(7) bprim(37) atom(6,0) bond(0,1,0,1,1)"},
            {"C(=O)C", "atom(6,0) bprim(32) atom(8,0) bond(0,1,0,0,0) atom(6,0) bond(0,2,0,0,0)"},
            {"C(C)=C", "atom(6,0) atom(6,0) bond(0,1,0,0,0) bprim(32) atom(6,0) bond(0,2,0,0,0)"},
        },
        smiles::Mode::Smarts);
}

// A ring bond runs from the closing atom back to the opening one, as in bond(2,0). Its symbol is
// reported where it was written: for "C=1CC1" bprim(32) precedes open(1) and nothing is repeated
// at close(1), so a callback must keep it by ring number. The direction flags are carried over by
// the parser, so "C/1CC1" ends in bond(2,0,0,1,0). A number can be used again once closed, and
// "%(5)" and "5" are the same number.
TEST(SmartsParserCalls, RingBonds)
{
    expectLogs(
        {
            {"C=1CC1", "atom(6,0) bprim(32) open(1) atom(6,0) bond(0,1,0,0,0) atom(6,0) "
                       "bond(1,2,0,0,0) close(1) bond(2,0,0,0,0)"},
            {"C1CC=1", "atom(6,0) open(1) atom(6,0) bond(0,1,0,0,0) atom(6,0) bond(1,2,0,0,0) "
                       "bprim(32) close(1) bond(2,0,0,0,0)"},
            {"C=1CC=1", "atom(6,0) bprim(32) open(1) atom(6,0) bond(0,1,0,0,0) atom(6,0) "
                        "bond(1,2,0,0,0) bprim(32) close(1) bond(2,0,0,0,0)"},
            {"C/1CC1", "atom(6,0) bprim(36) open(1) atom(6,0) bond(0,1,0,0,0) atom(6,0) "
                       "bond(1,2,0,0,0) close(1) bond(2,0,0,1,0)"},
            {"C1CC\\1", "atom(6,0) open(1) atom(6,0) bond(0,1,0,0,0) atom(6,0) bond(1,2,0,0,0) "
                        "bprim(37) close(1) bond(2,0,0,0,1)"},
            {"C12CC1C2", "atom(6,0) open(1) open(2) atom(6,0) bond(0,1,0,0,0) atom(6,0) "
                         "bond(1,2,0,0,0) close(1) bond(2,0,0,0,0) atom(6,0) bond(2,3,0,0,0) "
                         "close(2) bond(3,0,0,0,0)"},
            {"C1CC1C1CC1",
             "atom(6,0) open(1) atom(6,0) bond(0,1,0,0,0) atom(6,0) bond(1,2,0,0,0) close(1) "
             "bond(2,0,0,0,0) atom(6,0) bond(2,3,0,0,0) open(1) atom(6,0) bond(3,4,0,0,0) "
             "atom(6,0) bond(4,5,0,0,0) close(1) bond(5,3,0,0,0)"},
            {"C0CC0", "atom(6,0) open(0) atom(6,0) bond(0,1,0,0,0) atom(6,0) bond(1,2,0,0,0) "
                      "close(0) bond(2,0,0,0,0)"},
            {"C%12CC%12", "atom(6,0) open(12) atom(6,0) bond(0,1,0,0,0) atom(6,0) "
                          "bond(1,2,0,0,0) close(12) bond(2,0,0,0,0)"},
            {"C%(123)CC%(123)", "atom(6,0) open(123) atom(6,0) bond(0,1,0,0,0) atom(6,0) "
                                "bond(1,2,0,0,0) close(123) bond(2,0,0,0,0)"},
            {"C%(5)CC5", "atom(6,0) open(5) atom(6,0) bond(0,1,0,0,0) atom(6,0) "
                         "bond(1,2,0,0,0) close(5) bond(2,0,0,0,0)"},
            {"C[$(C1CC1)]C1CC1",
             "atom(6,0) start rstart atom(6,0) open(1) atom(6,0) bond(0,1,0,0,0) atom(6,0) "
             "bond(1,2,0,0,0) close(1) bond(2,0,0,0,0) rend end bond(0,1,0,0,0) atom(6,0) "
             "bond(1,2,0,0,0) open(1) atom(6,0) bond(2,3,0,0,0) atom(6,0) bond(3,4,0,0,0) "
             "close(1) bond(4,2,0,0,0)"},
        },
        smiles::Mode::Smarts);
}

/// The bonds a text describes, as "a-b:codes" words sorted, with the chirality reports: equal
/// for two texts that describe the same graph with atoms in the same order.
struct BondSetCallback : smiles::NullCallback
{
    std::vector<std::string> bonds;
    // Codes of the bond expression read so far; they belong to the next onBond unless a ring
    // opening takes them first.
    std::string pending;
    // Bond expressions written at ring openings, by ring number, until the closing needs them.
    std::map<int, std::string> openings;
    std::string chirality;

    void onBondPrimitive(int code) { pending += std::to_string(code) + ' '; }
    void onBondOperator(int code) { pending += 'o' + std::to_string(code) + ' '; }
    // Exchange empties pending as well as storing it. Otherwise, in "C=1CC1", the "32 " of the
    // ring bond would also be put on the chain bond 0-1.
    void onRingBondOpen(int number) { openings[number] = std::exchange(pending, {}); }
    void onRingBondClose(int number)
    {
        // A symbol at the closing wins; without one, the opening's is used. This makes "C=1CC1"
        // and "C1CC=1" both give "0-2:32 ". It relies on the parser calling onBond for the ring
        // bond after this call, since that is where pending is consumed.
        if (pending.empty())
            pending = openings[number];
        openings.erase(number);
    }
    void onBond(int source, int target, int, bool up, bool down)
    {
        // The smaller index goes first because ring bonds run backwards: bond(2,0) and bond(0,2)
        // must give the same word.
        bonds.push_back(std::to_string(std::min(source, target)) + '-' +
                        std::to_string(std::max(source, target)) + ':' + pending + (up ? "/" : "") +
                        (down ? "\\" : ""));
        // Without this the next bond would inherit the expression of this one.
        pending.clear();
    }
    // Neighbours keep the order in which they are reported, since that order carries the
    // handedness. The word holds no blanks, which lets a caller split it off after the last blank
    // of text().
    void onChirality(int atom, int, const std::vector<int>& neighbours)
    {
        chirality += std::to_string(atom) + ':';
        for (int n : neighbours)
            chirality += std::to_string(n) + ',';
    }
    std::string text()
    {
        // Two spellings may report the same bonds at different times. The sort is by characters,
        // so "1-10" comes before "1-2", which does no harm as both sides are sorted alike.
        std::sort(bonds.begin(), bonds.end());
        std::string all;
        for (const std::string& bond : bonds)
            all += bond + ' ';
        return all + chirality;
    }
};

// Starts from an empty callback, so pending expressions and open rings of one text can't reach the
// next; a SyntaxError is left to the caller.
std::string bondSet(std::string_view text, smiles::Mode mode)
{
    BondSetCallback callback;
    smiles::parse(text, callback, mode);
    return callback.text();
}

// Published filter sets write ring-bond numbers after a branch; the number belongs to the atom
// before the branch, with or without a bond symbol and in the "%nn" form too.
TEST(SmartsParserCalls, RingBondNumbersAfterABranchBelongToTheAtomBeforeIt)
{
    // The two texts must name their atoms in the same order, because the comparison is by atom
    // index and doesn't search for a matching renumbering.
    struct Pair
    {
        const char* afterBranch;
        const char* usual;
    };
    // The pairs put the late number at an opening, at a closing, between two branches and twice in
    // a row. "CC(C)1.C1" also closes a ring number across a dot, which joins atom 1 to atom 3
    // although the dot itself makes no bond.
    const Pair pairs[] = {
        {"C(=O)1CCCCC1", "C1(=O)CCCCC1"},         {"c(-[OH])1ccccc1", "c1(-[OH])ccccc1"},
        {"O=C1NC(=O)NC(=O)1", "O=C1NC(=O)NC1=O"}, {"C1CCCC(C1)2CC2", "C1CCCC2(C1)CC2"},
        {"C(=O)-1CCCCC-1", "C-1(=O)CCCCC-1"},     {"C(=O)=1CCCCC1", "C=1(=O)CCCCC1"},
        {"C(=O)%10CCCCC%10", "C%10(=O)CCCCC%10"}, {"C(O)(N)12CC1C2", "C12(O)(N)CC1C2"},
        {"C(O)1(N)CC1", "C1(O)(N)CC1"},           {"CC(C)1.C1", "CC1(C).C1"},
    };
    for (const smiles::Mode mode : {smiles::Mode::Smarts, smiles::Mode::Smiles}) {
        for (const Pair& pair : pairs) {
            SCOPED_TRACE(pair.afterBranch);
            try {
                // For "C(=O)=1CCCCC1" both sides must contain "0-6:32 ": the second "=" goes with
                // the ring number and not with the chain bond 0-2.
                EXPECT_EQ(bondSet(pair.afterBranch, mode), bondSet(pair.usual, mode));
            } catch (const smiles::SyntaxError& error) {
                ADD_FAILURE() << error.what();
            }
        }
    }
    // The number takes the bond written before it.
    EXPECT_EQ(callLog("C(O)=1CC1"),
              "atom(6,0) atom(8,0) bond(0,1,0,0,0) bprim(32) open(1) atom(6,0) bond(0,2,0,0,0) "
              "atom(6,0) bond(2,3,0,0,0) close(1) bond(3,0,0,0,0)");
}

// Phosphorus, arsenic, sulfur and selenium with three neighbours are centres whose lone pair is
// the fourth ligand, after the three reported.
TEST(SmartsParserCalls, ThreeConnectedCentresWithALonePairReportTheirThreeNeighbours)
{
    struct Case
    {
        // The centre's index, a colon, then its neighbours, each followed by a comma.
        const char* text;
        const char* chirality;
    };
    // The indices show that direct neighbours are meant: in "C[S@+](CC)CCC" atom 3 is the end of
    // the branch, so the list is 0,2,4. In "O=[S@]1CCCCC1" the ring partner, atom 6, stands where
    // the digit is written, before atom 2.
    const Case cases[] = {
        {"C[S@](=O)CC", "1:0,2,3,"},   {"[S@@](C)(=O)CC", "0:1,2,3,"},
        {"C[S@+](CC)CCC", "1:0,2,4,"}, {"C[P@](CC)CCC", "1:0,2,4,"},
        {"C[As@@](CC)C", "1:0,2,4,"},  {"C[Se@](=O)CC", "1:0,2,3,"},
        {"O=[S@]1CCCCC1", "1:0,6,2,"}, {"CCN1c2ccccc2[S@](=O)c2ccccc21", "9:8,10,11,"},
    };
    // Cuts the chirality word off the end of the bond set. A refused text returns the parser's
    // message instead, so the mismatch shows why it failed and the loop goes on.
    auto chirality = [](std::string_view text, smiles::Mode mode) {
        try {
            const std::string all = bondSet(text, mode);
            return all.substr(all.rfind(' ') + 1);
        } catch (const smiles::SyntaxError& error) {
            return std::string(error.what());
        }
    };
    for (const smiles::Mode mode : {smiles::Mode::Smarts, smiles::Mode::Smiles}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.text);
            EXPECT_EQ(chirality(c.text, mode), c.chirality);
        }
    }
    // A pattern may name the element by its number.
    EXPECT_EQ(chirality("C[#16@](=O)CC", smiles::Mode::Smarts), "1:0,2,3,");
}

// The list begins with the preceding atom, if there is one, then the bracket hydrogen, then ring
// partners and branches as written. A partner is unknown when its ring opens, so its place has to
// be held until the closing: for "[C@@]1(F)(Cl)CC1" atom 4 ends up first. The class passed to
// onChirality is 1 for "@", "@@" and "@?" alike; the value of prim(27), which is 1, 3 and 2, tells
// them apart, and a "!" before the sign is seen only as an operator.
TEST(SmartsParserCalls, ChiralityNeighboursFollowTheWrittenOrder)
{
    expectLogs(
        {
            // A ring-bond partner takes the place of its opening digit.
            {"[C@@]1(F)(Cl)CC1",
             "start prim(17,6) op(2) prim(27,3) end open(1) atom(9,0) bond(0,1,0,0,0) "
             "atom(17,0) bond(0,2,0,0,0) atom(6,0) bond(0,3,0,0,0) atom(6,0) bond(3,4,0,0,0) "
             "close(1) bond(4,0,0,0,0) chiral(0,1:4,1,2,3)"},
            // A digit after a branch: the partner follows the branch.
            {"[C@@](F)(Cl)1CC1",
             "start prim(17,6) op(2) prim(27,3) end atom(9,0) bond(0,1,0,0,0) atom(17,0) "
             "bond(0,2,0,0,0) open(1) atom(6,0) bond(0,3,0,0,0) atom(6,0) bond(3,4,0,0,0) "
             "close(1) bond(4,0,0,0,0) chiral(0,1:1,2,4,3)"},
            // The hydrogen follows the preceding atom; a closing partner its digit.
            {"C1CC[C@H]1F",
             "atom(6,0) open(1) atom(6,0) bond(0,1,0,0,0) atom(6,0) bond(1,2,0,0,0) start "
             "prim(17,6) op(2) prim(27,1) op(2) prim(21,1) end bond(2,3,0,0,0) close(1) "
             "bond(3,0,0,0,0) atom(9,0) bond(3,4,0,0,0) chiral(3,1:2,H,0,4)"},
            {"F[C@?H](Cl)Br",
             "atom(9,0) start prim(17,6) op(2) prim(27,2) op(2) prim(21,1) end bond(0,1,0,0,0) "
             "atom(17,0) bond(1,2,0,0,0) atom(35,0) bond(1,3,0,0,0) chiral(1,1:0,H,2,3)"},
            {"F[C!@H](Cl)Br",
             "atom(9,0) start prim(17,6) op(2) op(1) prim(27,1) op(2) prim(21,1) end "
             "bond(0,1,0,0,0) atom(17,0) bond(1,2,0,0,0) atom(35,0) bond(1,3,0,0,0) "
             "chiral(1,1:0,H,2,3)"},
            // Alternatives with one hydrogen each give one placeholder.
            {"[C@@H,C@H](F)(Cl)Br",
             "start prim(17,6) op(2) prim(27,3) op(2) prim(21,1) op(7) prim(17,6) op(2) "
             "prim(27,1) op(2) prim(21,1) end atom(9,0) bond(0,1,0,0,0) atom(17,0) "
             "bond(0,2,0,0,0) atom(35,0) bond(0,3,0,0,0) chiral(0,1:H,1,2,3)"},
            // Chirality of a recursive level is reported at that level's end.
            {"[$([C@@H](F)(Cl)Br)]C",
             "start rstart start prim(17,6) op(2) prim(27,3) op(2) prim(21,1) end atom(9,0) "
             "bond(0,1,0,0,0) atom(17,0) bond(0,2,0,0,0) atom(35,0) bond(0,3,0,0,0) "
             "chiral(0,1:H,1,2,3) rend end atom(6,0) bond(0,1,0,0,0)"},
        },
        smiles::Mode::Smarts);
}

// Smiles mode makes the same calls, implicit op(2) included, but reads some brackets differently:
// "[H]" is a hydrogen atom, prim(17,1), where Smarts mode gives the hydrogen count prim(21,1).
TEST(SmilesParserCalls, AcceptsSmilesSyntax)
{
    expectLogs(
        {
            {"CCO", "atom(6,0) atom(6,0) bond(0,1,0,0,0) atom(8,0) bond(1,2,0,0,0)"},
            {"[13CH4]", "start prim(14,13) op(2) prim(17,6) op(2) prim(21,4) end"},
            {"[H]", "start prim(17,1) end"},
            {"[2H+]", "start prim(14,2) op(2) prim(17,1) op(2) prim(26,1) end"},
            {"[nH]", "start prim(16,7) op(2) prim(21,1) end"},
            {"[as]", "start prim(16,33) end"},
            {"[se]", "start prim(16,34) end"},
            {"[*]", "start prim(8,1) end"},
            {"[Fe+2:3]", "start prim(17,26) op(2) prim(26,2) prim(28,3) end"},
            {"[O--]", "start prim(17,8) op(2) prim(26,-2) end"},
            {"C=C", "atom(6,0) bprim(32) atom(6,0) bond(0,1,0,0,0)"},
            {"F/C=C/F", "atom(9,0) bprim(36) atom(6,0) bond(0,1,0,1,0) bprim(32) atom(6,0) "
                        "bond(1,2,0,0,0) bprim(36) atom(9,0) bond(2,3,0,1,0)"},
            {"F[C@@H](Cl)Br",
             "atom(9,0) start prim(17,6) op(2) prim(27,3) op(2) prim(21,1) end bond(0,1,0,0,0) "
             "atom(17,0) bond(1,2,0,0,0) atom(35,0) bond(1,3,0,0,0) chiral(1,1:0,H,2,3)"},
        },
        smiles::Mode::Smiles);

    // For these the test asks just that the text is accepted; the log is discarded.
    for (const char* text : {"c1ccccc1", "C%10CC%10", "[Na+].[Cl-]", "OC(=O)C#N", "C$C",
                             "c1cc:c:cc1", "N[C@@H](C)C(=O)O", "*C"}) {
        SCOPED_TRACE(text);
        EXPECT_NO_THROW(callLog(text, smiles::Mode::Smiles));
    }
}

// Besides query operators and primitives, this covers the fixed order inside a Smiles bracket:
// "[C+H]" and "[HC]" use permitted signs in the wrong order. The last two texts hold nothing
// specific to Smarts, but their marked carbons have three neighbours counting the hydrogen, one
// too few without the lone pair that sulfur or phosphorus has.
TEST(SmilesParserCalls, RejectsSmartsSyntax)
{
    for (const char* text : {"[C,N]",
                             "[#6]",
                             "C~C",
                             "[!C]",
                             "[$(CO)]",
                             "A",
                             "a",
                             "C!C",
                             "C@C",
                             "C-=C",
                             "[C&H1]",
                             "[C;H1]",
                             "[CH1:1H]",
                             "[HC]",
                             "[CD2]",
                             "[R]",
                             "[a]",
                             "[h]",
                             "C/?C",
                             "F[C@?H](Cl)Br",
                             "[C+H]",
                             "[CH]1CC[C@@H]1",
                             "[C@H](F)[C@@](Cl)Br"}) {
        SCOPED_TRACE(text);
        // An exception of another type fails the case as well, and the loop then goes on with the
        // next text.
        EXPECT_THROW(callLog(text, smiles::Mode::Smiles), smiles::SyntaxError);
    }
}

} // namespace
