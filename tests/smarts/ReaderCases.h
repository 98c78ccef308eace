/*
 * Pairs SMARTS texts with descriptions of the queries the reader must build from them, and checks
 * such pairs. expectReads parses each text of a table with parseSmartsQuery, turns the result into
 * a description string and compares the whole string, so one expectation covers atoms, bonds and
 * stereo at once. The tables are inline constants, which lets several test files include them
 * without clashing definitions. The list "all" points at the tables instead of copying them, so a
 * new table takes part in a run over that list only once its address is added there.
 */
#pragma once

// Texts read by the reader tests with the query each must give (see QueryDescription.h);
// the round-trip test writes and reads every one of them again.

#include "QueryDescription.h"

#include "smarts/SmartsReader.h"

#include <gtest/gtest.h>

#include <vector>

// Both members point at string literals, so copying a case is cheap and nothing has to be freed. A
// description lists the atoms, then after a bar the bonds, then after another bar the stereo
// records; a part with nothing in it is left out.
struct ReadCase
{
    // Doubles as the trace label when a case fails. The C++ literal needs each backslash doubled:
    // "C\\?C" is the four characters C\?C.
    const char* text;
    // Atoms count from 0 in the order written, with hydrogens taken out of a bracket coming last.
    // A bond reads as begin-end:constraint, so "C=C" gives 0-1:type(2).
    const char* query;
};

namespace readerCases {

inline const std::vector<ReadCase> atomsOutsideBrackets = {
    {"C", "C"},         {"c", "c"},     {"Cl", "elem(17)"}, {"[Cl]", "elem(17)"},
    {"Br", "elem(35)"}, {"A", "aliph"}, {"a", "arom"},      {"*", "<none>"},
    {"b", "b"},         {"P", "P"},     {"s", "s"},         {"I", "elem(53)"},
};

// Negation is folded into the constraint where it has an opposite: "!a" becomes aliph, "!R"
// becomes R=0 and "!D3" becomes D!=3. It reaches one primitive only, so in "[!13C]" the mass is
// negated and C is not. Without a number D, X and v mean one, but R and r mean any ring, R>0.
// Repeated signs add up, and map number 0 counts as no map number.
inline const std::vector<ReadCase> atomPrimitives = {
    {"[#6]", "elem(6)"},
    {"[!#6]", "!elem(6)"},
    {"[#118]", "elem(118)"},
    {"[999C]", "mass=999&C"},
    {"[C]", "C"},
    {"[!C]", "!C"},
    {"[c]", "c"},
    {"[se]", "se"},
    {"[!se]", "!se"},
    {"[te]", "te"},
    {"[Se]", "elem(34)"},
    {"[Fe]", "elem(26)"},
    {"[!Fe]", "!elem(26)"},
    {"[a]", "arom"},
    {"[!a]", "aliph"},
    {"[A]", "aliph"},
    {"[!A]", "arom"},
    {"[13C]", "mass=13&C"},
    {"[!13C]", "mass!=13&C"},
    {"[!R]", "R=0"},
    {"[R]", "R>0"},
    {"[R2]", "R=2"},
    {"[!R2]", "R!=2"},
    {"[r5]", "r=5"},
    {"[r]", "R>0"},
    {"[R0]", "R=0"},
    {"[!r0]", "R!=0"},
    {"[D]", "D=1"},
    {"[D3]", "D=3"},
    {"[!D3]", "D!=3"},
    {"[X]", "X=1"},
    {"[X4]", "X=4"},
    {"[v]", "v=1"},
    {"[v5]", "v=5"},
    {"[H0]", "H=0"},
    {"[CH2]", "C&H=2"},
    {"[h2]", "h=2"},
    {"[x3]", "x=3"},
    {"[+]", "charge=1"},
    {"[++]", "charge=2"},
    {"[+3]", "charge=3"},
    {"[-]", "charge=-1"},
    {"[--]", "charge=-2"},
    {"[-12]", "charge=-12"},
    {"[+0]", "charge=0"},
    {"[!+]", "charge!=1"},
    {"[C:7]", "C map=7"},
    {"[C:0]", "C"},
    {"[C,N:12]", "C,N map=12"},
};

// Negation applies to the implied one: "!h" is h!=1, which still admits 0 or 2 hydrogens, unlike
// "!R", which means none.
inline const std::vector<ReadCase> countsWithoutNumber = {
    {"[h]", "h=1"}, {"[!h]", "h!=1"}, {"[x]", "x=1"}, {"[!x]", "x!=1"}, {"[Ch]", "C&h=1"},
};

// Writing primitives side by side means the same as "&", which binds tighter than ",", which binds
// tighter than ";". So in "[N,O&+,S]" the charge belongs to O alone, and "[C;!N,O]" asks for C
// together with either not N or O.
inline const std::vector<ReadCase> operatorsJoinAtomPrimitives = {
    {"[C,N;H1]", "C,N;H=1"},
    {"[CH1]", "C&H=1"},
    {"[C&H1]", "C&H=1"},
    {"[C!N]", "C&!N"},
    {"[C;!N,O]", "C;!N,O"},
    {"[N,O&+,S]", "N,O&charge=1,S"},
    {"[c,n;R;!D3]", "c,n;R>0;D!=3"},
};

// Only an odd number of marks negates: three leave one "!", two leave none. A cancelled pair must
// not disturb the implied AND either, so "[C!!N]" is still C&N.
inline const std::vector<ReadCase> doubleNegationCancels = {
    {"[!!C]", "C"},
    {"[!!!C]", "!C"},
    {"[C!!N]", "C&N"},
    {"C!!=C", "C C | 0-1:type(2)"},
    {"C!!!=C", "C C | 0-1:!type(2)"},
};

// A bond left unwritten is one constraint that allows single or aromatic, type(1,5), while "-"
// allows single only. Alternatives stay separate constraints, as "-,=" gives type(1),type(2). A
// slash, negated or not, has the type of an unwritten bond, and its direction leaves no record
// here because no double bond is beside it. The dot joins nothing.
inline const std::vector<ReadCase> bondExpressions = {
    {"CC", "C C | 0-1:type(1,5)"},
    {"C-C", "C C | 0-1:type(1)"},
    {"C=C", "C C | 0-1:type(2)"},
    {"C#C", "C C | 0-1:type(3)"},
    {"C$C", "C C | 0-1:type(4)"},
    {"C:C", "C C | 0-1:type(5)"},
    {"C~C", "C C | 0-1:~"},
    {"C@C", "C C | 0-1:ring"},
    {"C!@C", "C C | 0-1:!ring"},
    {"C!~C", "C C | 0-1:!~"},
    {"C!=C", "C C | 0-1:!type(2)"},
    {"C-,=C", "C C | 0-1:type(1),type(2)"},
    {"C-;@C", "C C | 0-1:type(1);ring"},
    {"C=@C", "C C | 0-1:type(2)&ring"},
    {"C/C", "C C | 0-1:type(1,5)"},
    {"C!/C", "C C | 0-1:type(1,5)"},
    {"C\\?C", "C C | 0-1:type(1,5)"},
    {"C(=O)O", "C O O | 0-1:type(2) 0-2:type(1,5)"},
    {"C.C", "C C"},
};

// A ring bond runs from the closing atom to the opening one and takes its place in the bond list
// when the digit closes: in "C1CC1C1CC1", 2-0 comes before 2-3. A closed digit is free again, so
// the second ring there can use 1 too. A bond written at the opening digit, or the same one at
// both, is kept.
inline const std::vector<ReadCase> ringClosures = {
    {"C1CCC1", "C C C C | 0-1:type(1,5) 1-2:type(1,5) 2-3:type(1,5) 3-0:type(1,5)"},
    {"C=1CCC1", "C C C C | 0-1:type(1,5) 1-2:type(1,5) 2-3:type(1,5) 3-0:type(2)"},
    {"C=1CCC=1", "C C C C | 0-1:type(1,5) 1-2:type(1,5) 2-3:type(1,5) 3-0:type(2)"},
    {"C1CC1C1CC1", "C C C C C C | 0-1:type(1,5) 1-2:type(1,5) 2-0:type(1,5) "
                   "2-3:type(1,5) 3-4:type(1,5) 4-5:type(1,5) 5-3:type(1,5)"},
    {"C12CC1C2", "C C C C | 0-1:type(1,5) 1-2:type(1,5) 2-0:type(1,5) 2-3:type(1,5) "
                 "3-0:type(1,5)"},
    {"C%12CC%12", "C C C | 0-1:type(1,5) 1-2:type(1,5) 2-0:type(1,5)"},
    {"C%(150)CC%(150)", "C C C | 0-1:type(1,5) 1-2:type(1,5) 2-0:type(1,5)"},
    {"C~1CC1", "C C C | 0-1:type(1,5) 1-2:type(1,5) 2-0:~"},
};

// The type(1,5) implied by a bare opening digit must give way to what the closing digit says;
// otherwise "C1CCC=1" would read like "C1CCC1" and lose its double bond. The whole expression
// moves over, negation included, as "!@" shows.
inline const std::vector<ReadCase> ringClosureKeepsTheBondWrittenAtTheClosingDigit = {
    {"C1CCC=1", "C C C C | 0-1:type(1,5) 1-2:type(1,5) 2-3:type(1,5) 3-0:type(2)"},
    {"C1CCCC=1", "C C C C C | 0-1:type(1,5) 1-2:type(1,5) 2-3:type(1,5) 3-4:type(1,5) 4-0:type(2)"},
    {"C1CC!@1", "C C C | 0-1:type(1,5) 1-2:type(1,5) 2-0:!ring"},
    {"c1ccccc:1", "c c c c c c | 0-1:type(1,5) 1-2:type(1,5) 2-3:type(1,5) 3-4:type(1,5) "
                  "4-5:type(1,5) 5-0:type(5)"},
};

// Each level numbers its atoms from 0 and has ring digits of its own, so both levels of
// "C[$(C1CC1)]C1CC1" can use digit 1. To the outer query the bracket is a single atom, here index
// 1, and a map number after the recursion belongs to that atom.
inline const std::vector<ReadCase> recursiveSmarts = {
    {"[$(CO)]", "$(C O | 0-1:type(1,5))"},
    {"[!$(CO)]", "!$(C O | 0-1:type(1,5))"},
    {"[C;$(C=O),$(CN)]", "C;$(C O | 0-1:type(2)),$(C N | 0-1:type(1,5))"},
    {"[$(C)!$(N)]", "$(C)&!$(N)"},
    // Inner levels keep their any-atom constraints: only the caller's query is finished.
    {"[$(*C)]", "$(* C | 0-1:type(1,5))"},
    {"[$([$(C=O)]N)]", "$($(C O | 0-1:type(2)) N | 0-1:type(1,5))"},
    {"C[$(C1CC1)]C1CC1",
     "C $(C C C | 0-1:type(1,5) 1-2:type(1,5) 2-0:type(1,5)) C C C | 0-1:type(1,5) "
     "1-2:type(1,5) 2-3:type(1,5) 3-4:type(1,5) 4-2:type(1,5)"},
    // The enclosing atom's pending ring bond survives the recursive level.
    {"C1[$(C=1CC1)]C1", "C $(C C C | 0-1:type(1,5) 1-2:type(1,5) 2-0:type(2)) C | "
                        "0-1:type(1,5) 1-2:type(1,5) 2-0:type(1,5)"},
    {"[C;$(CO):3]", "C;$(C O | 0-1:type(1,5)) map=3"},
};

// "[H]" has to mean a hydrogen atom, not any atom carrying one hydrogen. The change happens only
// when H has no number and no "!", with at most a mass before it and a charge after it; the
// element then goes to the end, so "[2H+]" gives mass=2&charge=1&elem(1). An explicit 1, another
// element, a charge in front or a "," or ";" keeps the count.
inline const std::vector<ReadCase> bareHydrogenCountOfOneBecomesAHydrogenAtom = {
    {"[H]", "elem(1)"},
    {"[H+]", "charge=1&elem(1)"},
    {"[2H]", "mass=2&elem(1)"},
    {"[2H+]", "mass=2&charge=1&elem(1)"},
    {"[2H-]", "mass=2&charge=-1&elem(1)"},
    {"[3H+2]", "mass=3&charge=2&elem(1)"},
    {"[H1]", "H=1"},
    {"[H2]", "H=2"},
    {"[H0]", "H=0"},
    {"[!H]", "H!=1"},
    {"[+H]", "charge=1&H=1"},
    {"[H,D]", "H=1,D=1"},
    {"[H;+]", "H=1;charge=1"},
    {"[h]", "h=1"},
    {"[CH]", "C&H=1"},
    {"C[H]", "C elem(1) | 0-1:type(1,5)"},
};

// A record reads tet(centre:three neighbours=code), where "@" gives 2 and "@@" gives 1. The three
// are those that follow the first neighbour in written order. In "F[C@@H](Cl)Br" the order is F 0,
// H 4, Cl 2, Br 3, which leaves 4,2,3; in "[C@H](F)(Cl)Br" the hydrogen itself comes first, which
// leaves 1,2,3. "?" also admits an unspecified centre, and "!@" becomes the other hand or
// unspecified, 1?.
inline const std::vector<ReadCase> tetrahedralCentres = {
    // The written hydrogen becomes a fourth neighbour; the centre loses its count.
    {"[C@H](F)(Cl)Br", "C elem(9) elem(17) elem(35) elem(1,plain) | 0-1:type(1,5) "
                       "0-2:type(1,5) 0-3:type(1,5) 0-4:type(1) | tet(0:1,2,3=2)"},
    {"F[C@@](Cl)(Br)I", "elem(9) C elem(17) elem(35) elem(53) | 0-1:type(1,5) "
                        "1-2:type(1,5) 1-3:type(1,5) 1-4:type(1,5) | tet(1:2,3,4=1)"},
    {"F[C@@H](Cl)Br", "elem(9) C elem(17) elem(35) elem(1,plain) | 0-1:type(1,5) "
                      "1-2:type(1,5) 1-3:type(1,5) 1-4:type(1) | tet(1:4,2,3=1)"},
    {"[C@@H,C@H](F)(Cl)Br",
     "C elem(9) elem(17) elem(35) elem(1,plain) | 0-1:type(1,5) 0-2:type(1,5) "
     "0-3:type(1,5) 0-4:type(1) | tet(0:1,2,3=1),tet(0:1,2,3=2)"},
    {"F[C@?H](Cl)Br", "elem(9) C elem(17) elem(35) elem(1,plain) | 0-1:type(1,5) "
                      "1-2:type(1,5) 1-3:type(1,5) 1-4:type(1) | tet(1:4,2,3=2?)"},
    {"F[C@@?H](Cl)Br", "elem(9) C elem(17) elem(35) elem(1,plain) | 0-1:type(1,5) "
                       "1-2:type(1,5) 1-3:type(1,5) 1-4:type(1) | tet(1:4,2,3=1?)"},
    {"F[C!@H](Cl)Br", "elem(9) C elem(17) elem(35) elem(1,plain) | 0-1:type(1,5) "
                      "1-2:type(1,5) 1-3:type(1,5) 1-4:type(1) | tet(1:4,2,3=1?)"},
    // A ring-bond partner stands in the place of its digit.
    {"[C@@]1(F)(Cl)CC1", "C elem(9) elem(17) C C | 0-1:type(1,5) 0-2:type(1,5) "
                         "0-3:type(1,5) 3-4:type(1,5) 4-0:type(1,5) | tet(0:1,2,3=1)"},
    // Two centres: the second joins with the low-precedence AND.
    {"F[C@H](Cl)[C@@H](F)Cl",
     "elem(9) C elem(17) C elem(9) elem(17) elem(1,plain) elem(1,plain) | 0-1:type(1,5) "
     "1-2:type(1,5) 1-3:type(1,5) 3-4:type(1,5) 3-5:type(1,5) 1-6:type(1) 3-7:type(1) | "
     "tet(1:6,2,3=2);tet(3:7,4,5=1)"},
};

// A record names only its centre, not the alternative it was written in. Keeping both codes for
// "[C@H,N@@H]" would therefore also accept a carbon marked "@@", which the text excludes. In
// "[C@H,N]" the N carries no mark, so the one on C cannot stand for the whole atom.
inline const std::vector<ReadCase> chiralityRecordsMustFitTheAtomGroups = {
    {"[C@H,N](F)(Cl)Br", "C,N elem(9) elem(17) elem(35) elem(1,plain) | 0-1:type(1,5) "
                         "0-2:type(1,5) 0-3:type(1,5) 0-4:type(1)"},
    // Same records: the first is kept; the groups differ, so the atom keeps both.
    {"[C@H,N@H](F)(Cl)Br", "C,N elem(9) elem(17) elem(35) elem(1,plain) | 0-1:type(1,5) "
                           "0-2:type(1,5) 0-3:type(1,5) 0-4:type(1) | tet(0:1,2,3=2)"},
    // Marks after the whole expression hold for every group.
    {"F[CH,NH;@@](Cl)Br", "elem(9) C,N elem(17) elem(35) elem(1,plain) | 0-1:type(1,5) "
                          "1-2:type(1,5) 1-3:type(1,5) 1-4:type(1) | tet(1:4,2,3=1)"},
    {"F[CH;@,@@](Cl)Br", "elem(9) C elem(17) elem(35) elem(1,plain) | 0-1:type(1,5) "
                         "1-2:type(1,5) 1-3:type(1,5) 1-4:type(1) | "
                         "tet(1:4,2,3=2),tet(1:4,2,3=1)"},
    // Neither the records nor the groups are the same: none is kept.
    {"[C@H,N@@H](F)(Cl)Br", "C,N elem(9) elem(17) elem(35) elem(1,plain) | 0-1:type(1,5) "
                            "0-2:type(1,5) 0-3:type(1,5) 0-4:type(1)"},
};

// A record reads db(neighbour,end,end,neighbour=code), with 1 for neighbours on opposite sides and
// 0 for the same side. "C(\F)=C/F" starts at the double bond, so its first slash is turned round
// and it equals "F/C=C/F". One slash between two double bonds serves both. The middle bond must
// allow double, as "=,#" does and "-" does not.
inline const std::vector<ReadCase> doubleBondStereoFromDirectionalBonds = {
    {"CC=CC", "C C C C | 0-1:type(1,5) 1-2:type(2) 2-3:type(1,5)"},
    {"F/C=C/F", "elem(9) C C elem(9) | 0-1:type(1,5) 1-2:type(2) 2-3:type(1,5) | "
                "db(0,1,2,3=1)"},
    {"F/C=C\\F", "elem(9) C C elem(9) | 0-1:type(1,5) 1-2:type(2) 2-3:type(1,5) | "
                 "db(0,1,2,3=0)"},
    {"F/C=C/?F", "elem(9) C C elem(9) | 0-1:type(1,5) 1-2:type(2) 2-3:type(1,5) | "
                 "db(0,1,2,3=1?)"},
    {"C(\\F)=C/F", "C elem(9) C elem(9) | 0-1:type(1,5) 0-2:type(2) 2-3:type(1,5) | "
                   "db(1,0,2,3=1)"},
    {"F/C=C/C=C/F", "elem(9) C C C C elem(9) | 0-1:type(1,5) 1-2:type(2) 2-3:type(1,5) "
                    "3-4:type(2) 4-5:type(1,5) | db(0,1,2,3=1)&db(2,3,4,5=1)"},
    {"F/C-C/F", "elem(9) C C elem(9) | 0-1:type(1,5) 1-2:type(1) 2-3:type(1,5)"},
    {"F/C=,#C/F", "elem(9) C C elem(9) | 0-1:type(1,5) 1-2:type(2),type(3) "
                  "2-3:type(1,5) | db(0,1,2,3=1)"},
    // Inside a recursive SMARTS, directions give nothing.
    {"[$(F/C=C/F)]", "$(elem(9) C C elem(9) | 0-1:type(1,5) 1-2:type(2) 2-3:type(1,5))"},
};

// Seen from its other end a bond swaps "/" and "\", but "either" has no opposite. It must give
// code 3 from whichever end it is written.
inline const std::vector<ReadCase> reversedEitherBondStaysEither = {
    {"F/,\\C=C/F", "elem(9) C C elem(9) | 0-1:type(1,5) 1-2:type(2) 2-3:type(1,5) | "
                   "db(0,1,2,3=3)"},
    {"C(/,\\F)=C/F", "C elem(9) C elem(9) | 0-1:type(1,5) 0-2:type(2) 2-3:type(1,5) | "
                     "db(1,0,2,3=3)"},
    {"F/C=C(/,\\F)", "elem(9) C C elem(9) | 0-1:type(1,5) 1-2:type(2) 2-3:type(1,5) | "
                     "db(0,1,2,3=3)"},
};

// The dot keeps F apart, so only the digit bonds it. A direction counts from the atom whose digit
// carries it: "F\1" seen from the carbon is "/", so "F/C=C1.F\1" gives 1, just as "F/C=C/1.F1"
// does.
inline const std::vector<ReadCase> directionsOnRingBonds = {
    {"F/C=C/1.F1", "elem(9) C C elem(9) | 0-1:type(1,5) 1-2:type(2) 3-2:type(1,5) | "
                   "db(0,1,2,3=1)"},
    {"F/C=C1.F\\1", "elem(9) C C elem(9) | 0-1:type(1,5) 1-2:type(2) 3-2:type(1,5) | "
                    "db(0,1,2,3=1)"},
    {"F/C=C\\1.F1", "elem(9) C C elem(9) | 0-1:type(1,5) 1-2:type(2) 3-2:type(1,5) | "
                    "db(0,1,2,3=0)"},
    // The bond after the digit is not taken for the ring bond's direction.
    {"C/1=CCC1", "C C C C | 0-1:type(2) 1-2:type(1,5) 2-3:type(1,5) 3-0:type(1,5)"},
};

// Inside an AND a star adds nothing and goes. As a whole alternative it must stay, since dropping
// it from "[C,*]" would narrow the atom to carbon.
inline const std::vector<ReadCase> redundantAnyAtomConstraintsAreRemoved = {
    {"*", "<none>"},
    {"[*]", "<none>"},
    {"[C&*]", "C"},
    {"[*C]", "C"},
    {"[C,*]", "C,*"},
    {"[N;*]", "N;*"},
    {"[*&R,N]", "R>0,N"},
    {"*C", "<none> C | 0-1:type(1,5)"},
    // A group of any-atom constraints only keeps one beside other groups.
    {"[*&*,C]", "*,C"},
    // "No atom" is not redundant.
    {"[!*]", "!*"},
    {"[C&!*]", "C&!*"},
};

/// Every table above.
inline const std::vector<const std::vector<ReadCase>*> all = {
    &atomsOutsideBrackets,
    &atomPrimitives,
    &countsWithoutNumber,
    &operatorsJoinAtomPrimitives,
    &doubleNegationCancels,
    &bondExpressions,
    &ringClosures,
    &ringClosureKeepsTheBondWrittenAtTheClosingDigit,
    &recursiveSmarts,
    &bareHydrogenCountOfOneBecomesAHydrogenAtom,
    &tetrahedralCentres,
    &chiralityRecordsMustFitTheAtomGroups,
    &doubleBondStereoFromDirectionalBonds,
    &reversedEitherBondStaysEither,
    &directionsOnRingBonds,
    &redundantAnyAtomConstraintsAreRemoved,
};

} // namespace readerCases

// Comparing whole descriptions means that an extra atom, bond or stereo record fails a case just
// as a missing one does.
inline void expectReads(const std::vector<ReadCase>& cases)
{
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.text);
        const auto query = parseSmartsQuery(c.text);
        // A text that does not parse ends this table, because the next line dereferences the
        // result; a wrong description only fails its own case.
        ASSERT_TRUE(query);
        // The namespace must be spelled out, since inside the loop "query" names the parsed
        // result.
        EXPECT_EQ(description::query(*query), c.query);
    }
}
