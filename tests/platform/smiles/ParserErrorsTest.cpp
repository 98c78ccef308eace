/*
 * Feeds malformed SMARTS and SMILES texts to the parser and pins down the error kind and the
 * zero-based offset reported for each. Tables of cases go through expectErrors, which parses each
 * text with callLog and compares the SyntaxError it catches. Two builders produce texts of a
 * chosen nesting depth, so the depth limits can be tested exactly at the bound and one past it.
 * The last tests pin the message wording and check that one Parser object still works after a
 * callback or the text has aborted a parse.
 */
#include "LoggingCallback.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace {

using smiles::ErrorKind;

struct ErrorCase
{
    std::string text;
    ErrorKind kind;
    // Offset into the whole text, also for errors within recursive SMARTS. When the text ends too
    // early it equals the length: "C%1" gives 3.
    std::size_t position;
};

// A mismatch or a missing error is recorded without stopping, so one run shows the result for each
// row of the table. An exception other than SyntaxError is not caught here and ends the calling
// test.
void expectErrors(const std::vector<ErrorCase>& cases, smiles::Mode mode)
{
    for (const ErrorCase& c : cases) {
        // Names the failing text in the output. Cutting at 60 characters matters for the depth
        // cases: nestedBranches(10000) is 30001 characters long.
        SCOPED_TRACE(c.text.size() > 60 ? c.text.substr(0, 60) + "..." : c.text);
        try {
            callLog(c.text, mode);
            ADD_FAILURE() << "no error";
        } catch (const smiles::SyntaxError& error) {
            EXPECT_EQ(error.kind(), c.kind) << error.what();
            EXPECT_EQ(error.position(), c.position) << error.what();
        }
    }
}

// Depth 2 gives "C(C(C))". The k-th opening parenthesis sits at offset 2k - 1, from which the
// expected positions in NestingIsBounded follow. The depth must not be negative, as it is cast to
// an unsigned count below.
std::string nestedBranches(int depth)
{
    std::string text = "C";
    for (int i = 0; i < depth; ++i)
        text += "(C";
    return text + std::string(std::size_t(depth), ')');
}

// Depth 2 gives "[$([$(C)])]". Each level adds three characters in front, so the k-th '$' is at
// offset 3(k - 1) + 1.
std::string nestedRecursion(int depth)
{
    std::string text;
    for (int i = 0; i < depth; ++i)
        text += "[$(";
    text += "C";
    for (int i = 0; i < depth; ++i)
        text += ")]";
    return text;
}

TEST(SmartsParserErrors, ChecksOfTheChainAndItsRingBonds)
{
    // An unclosed item is blamed on the place where it was opened, a bad closure on the closing
    // digit. In "C12CC12" ring 1 already joins the two end atoms, so ring 2 at offset 6 would bond
    // them again; in "C(C1)1" the last digit belongs to the first atom, which the chain has
    // already bonded to the second. A space within a branch leaves that branch unclosed, hence
    // offset 1 for "C(C C)". The text with a NUL needs its explicit length, or the string would
    // end after the first C.
    expectErrors(
        {
            {"C(C", ErrorKind::UnmatchedBranch, 1},
            {"C(C(C)", ErrorKind::UnmatchedBranch, 1},
            {"C1CC", ErrorKind::UnmatchedRingBond, 1},
            {"C1CC2C", ErrorKind::UnmatchedRingBond, 1},
            {"C=", ErrorKind::TrailingBond, 1},
            {"C(C=)C", ErrorKind::TrailingBond, 3},
            {"C11", ErrorKind::RingBondToSelf, 2},
            {"C12CC12", ErrorKind::DuplicateBond, 6},
            {"C1C1", ErrorKind::DuplicateBond, 3},
            {"C=1CC-1", ErrorKind::ConflictingRingBond, 6},
            {"C/1CC\\1", ErrorKind::ConflictingRingBond, 6},
            {"C)", ErrorKind::UnmatchedParenthesis, 1},
            {"(C)", ErrorKind::UnexpectedCharacter, 0},
            {"C=(C)", ErrorKind::UnexpectedCharacter, 2},
            {"C()", ErrorKind::EmptyBranch, 2},
            {"C(C)1", ErrorKind::UnmatchedRingBond, 4},
            {"C(C)11", ErrorKind::RingBondToSelf, 5},
            {"C(C1)1", ErrorKind::DuplicateBond, 5},
            {"C(C)=1CC-1", ErrorKind::ConflictingRingBond, 9},
            {"C(C)(1)", ErrorKind::MisplacedRingBond, 5},
            {"C(C).1", ErrorKind::MisplacedRingBond, 5},
            {"C(C)=(1)", ErrorKind::UnexpectedCharacter, 5},
            {"C(=1)", ErrorKind::MisplacedRingBond, 3},
            {"1C", ErrorKind::MisplacedRingBond, 0},
            {"=C", ErrorKind::MisplacedBond, 0},
            {"C.=C", ErrorKind::MisplacedBond, 2},
            {".C", ErrorKind::MisplacedDot, 0},
            {"C.", ErrorKind::MisplacedDot, 1},
            {"C..C", ErrorKind::MisplacedDot, 2},
            {"C(.C)", ErrorKind::MisplacedDot, 2},
            {"C-,C", ErrorKind::MissingOperand, 3},
            {"C,C", ErrorKind::UnexpectedCharacter, 1},
            {"C%1", ErrorKind::UnexpectedEnd, 3},
            {"C%1C", ErrorKind::UnexpectedCharacter, 3},
            {"C%(", ErrorKind::UnexpectedEnd, 3},
            {"C%()", ErrorKind::UnexpectedCharacter, 3},
            {"C%(12", ErrorKind::UnexpectedEnd, 5},
            {"C%(1234567890)", ErrorKind::NumberTooLarge, 3},
            {"C= C", ErrorKind::UnexpectedCharacter, 2},
            {"C(C C)", ErrorKind::UnmatchedBranch, 1},
            {"Q", ErrorKind::UnexpectedCharacter, 0},
            {"H", ErrorKind::UnexpectedCharacter, 0},
            {std::string("C\0C", 3), ErrorKind::UnexpectedCharacter, 1},
        },
        smiles::Mode::Smarts);
}

TEST(SmartsParserErrors, BracketAtomsAndRecursiveSmarts)
{
    // A missing operand is reported where it should have stood, so "[C,]" gives the offset of the
    // bracket, 3. Ring numbers do not cross into recursive SMARTS: in "C1[$(C1)]" the inner 1
    // opens a ring of its own and is reported at 6 instead of closing the outer one. In "[$(C(C)]"
    // the only closing parenthesis ends the branch, so the bracket at 7 meets a pattern that is
    // still open.
    expectErrors(
        {
            {"[C", ErrorKind::UnclosedBracket, 0},
            {"C[", ErrorKind::UnclosedBracket, 1},
            {"C]", ErrorKind::UnexpectedCharacter, 1},
            {"[C]]", ErrorKind::UnexpectedCharacter, 3},
            {"[[C]]", ErrorKind::UnexpectedCharacter, 1},
            {"[]", ErrorKind::MissingOperand, 1},
            {"[C,]", ErrorKind::MissingOperand, 3},
            {"[,C]", ErrorKind::MissingOperand, 1},
            {"[C!]", ErrorKind::MissingOperand, 3},
            {"[C;,N]", ErrorKind::MissingOperand, 3},
            {"[!&C]", ErrorKind::MissingOperand, 2},
            {"[#]", ErrorKind::UnexpectedCharacter, 2},
            {"[C:]", ErrorKind::UnexpectedCharacter, 3},
            {"[C:1H]", ErrorKind::UnexpectedCharacter, 4},
            {"[:1]", ErrorKind::MissingOperand, 1},
            {"[Q]", ErrorKind::UnexpectedCharacter, 1},
            {"[t]", ErrorKind::UnexpectedCharacter, 1},
            {"[C H]", ErrorKind::UnexpectedCharacter, 2},
            {"[D1234567890]", ErrorKind::NumberTooLarge, 2},
            {"[$C]", ErrorKind::UnexpectedCharacter, 2},
            {"[$(C", ErrorKind::UnclosedRecursive, 1},
            {"[$(C)", ErrorKind::UnclosedBracket, 0},
            {"[$(C]", ErrorKind::UnexpectedCharacter, 4},
            {"[$()]", ErrorKind::EmptyRecursive, 1},
            {"[$(C=)]", ErrorKind::TrailingBond, 4},
            {"[$(C1C)]", ErrorKind::UnmatchedRingBond, 4},
            {"[$(C(C)]", ErrorKind::UnexpectedCharacter, 7},
            {"[$(C C)]", ErrorKind::UnexpectedCharacter, 4},
            {"C1[$(C1)]", ErrorKind::UnmatchedRingBond, 6},
            {"C1[$(C)]", ErrorKind::UnmatchedRingBond, 1},
        },
        smiles::Mode::Smarts);
}

TEST(SmartsParserErrors, ChiralAtomsNeedFourNeighboursAndAtMostOneHydrogen)
{
    // The offset is that of the atom's opening bracket. Hydrogen and ring closures count as
    // neighbours: "[C@H]1CCC1" has one hydrogen, one ring bond and one chain bond, which makes
    // three and is refused. "C[S@]C" reaches only three even with its lone pair, and "[!#16@]"
    // gets no lone pair because the sulfur is negated.
    expectErrors(
        {
            {"F[C@](Cl)Br", ErrorKind::ChiralNeighbourCount, 1},
            {"[C@]", ErrorKind::ChiralNeighbourCount, 0},
            {"F[C@](F)(Cl)(Br)I", ErrorKind::ChiralNeighbourCount, 1},
            {"[C@H]1CCC1", ErrorKind::ChiralNeighbourCount, 0},
            {"[C@H2](F)F", ErrorKind::ChiralHydrogenCount, 0},
            {"F[C@@H2]F", ErrorKind::ChiralHydrogenCount, 1},
            {"[$([C@](F)Cl)]", ErrorKind::ChiralNeighbourCount, 3},
            // A lone pair makes the fourth ligand of a three-connected sulfur only.
            {"C[S@]C", ErrorKind::ChiralNeighbourCount, 1},
            {"C[!#16@](=O)CC", ErrorKind::ChiralNeighbourCount, 1},
            {"C[N@](C)CC", ErrorKind::ChiralNeighbourCount, 1},
        },
        smiles::Mode::Smarts);
    // A negated count is no hydrogen of the atom.
    EXPECT_NO_THROW(callLog("F[C@!H2](Cl)(Br)I"));
}

TEST(SmartsParserErrors, NestingIsBounded)
{
    // Exactly the maximum depth must still parse; the table below starts one level above it.
    EXPECT_NO_THROW(callLog(nestedBranches(smiles::maxNestingDepth)));
    EXPECT_NO_THROW(callLog(nestedRecursion(smiles::maxRecursionDepth)));
    // Depth 10000 must fail at the same offset as one level too many, which shows that parsing
    // stops at the first level over the bound. In the mixed case the recursive pattern uses up one
    // level, so the branch numbered maxNestingDepth is the one refused. The runs of bare '(' and
    // '[' fail at their second character for bad syntax, before depth matters.
    expectErrors(
        {
            {nestedBranches(smiles::maxNestingDepth + 1), ErrorKind::NestingTooDeep,
             1 + 2 * std::size_t(smiles::maxNestingDepth)},
            {nestedBranches(10000), ErrorKind::NestingTooDeep,
             1 + 2 * std::size_t(smiles::maxNestingDepth)},
            {std::string("C") + std::string(10000, '('), ErrorKind::UnexpectedCharacter, 2},
            {nestedRecursion(smiles::maxRecursionDepth + 1), ErrorKind::NestingTooDeep,
             3 * std::size_t(smiles::maxRecursionDepth) + 1},
            {nestedRecursion(10000), ErrorKind::NestingTooDeep,
             3 * std::size_t(smiles::maxRecursionDepth) + 1},
            // Branches inside recursive SMARTS count towards the common bound.
            {"[$(" + nestedBranches(smiles::maxNestingDepth) + ")]", ErrorKind::NestingTooDeep,
             4 + 2 * std::size_t(smiles::maxNestingDepth - 1)},
            {std::string(10000, '['), ErrorKind::UnexpectedCharacter, 1},
        },
        smiles::Mode::Smarts);
}

TEST(SmilesParserErrors, SameChecksInSmilesMode)
{
    // Most rows repeat SMARTS cases and expect the same kind and offset. "[C,N]" and "C~C" are
    // valid SMARTS but must be refused here, since SMILES has no query operators. "[13" is
    // reported as an unclosed bracket, not as a missing element.
    expectErrors(
        {
            {"C(C", ErrorKind::UnmatchedBranch, 1},
            {"C1CC", ErrorKind::UnmatchedRingBond, 1},
            {"C(C)1", ErrorKind::UnmatchedRingBond, 4},
            {"C(C1)1", ErrorKind::DuplicateBond, 5},
            {"C(=1)", ErrorKind::MisplacedRingBond, 3},
            {"C=", ErrorKind::TrailingBond, 1},
            {"[C", ErrorKind::UnclosedBracket, 0},
            {"[13", ErrorKind::UnclosedBracket, 0},
            {"C11", ErrorKind::RingBondToSelf, 2},
            {"C12CC12", ErrorKind::DuplicateBond, 6},
            {"C=1CC-1", ErrorKind::ConflictingRingBond, 6},
            {"F[C@](Cl)Br", ErrorKind::ChiralNeighbourCount, 1},
            {"[C@H2](F)F", ErrorKind::ChiralHydrogenCount, 0},
            {"C=-C", ErrorKind::UnexpectedCharacter, 2},
            {"[C,N]", ErrorKind::UnexpectedCharacter, 2},
            {"C~C", ErrorKind::UnexpectedCharacter, 1},
            {nestedBranches(10000), ErrorKind::NestingTooDeep,
             1 + 2 * std::size_t(smiles::maxNestingDepth)},
        },
        smiles::Mode::Smiles);
}

TEST(SmartsParserErrors, MessageNamesThePosition)
{
    try {
        callLog("CC(C");
        FAIL() << "no error";
    } catch (const smiles::SyntaxError& error) {
        // Compares the whole message, so any change of wording or of the offset base breaks this
        // test. The branch in "CC(C" opens at offset 2.
        EXPECT_STREQ(error.what(), "branch not closed at position 2");
    }
}

// Raises an exception that is not the parser's own, from the middle of a parse, when a ring
// closes.
struct ThrowingCallback : smiles::NullCallback
{
    void onRingBondClose(int) { throw std::out_of_range("invalid map<K, T> key"); }
};

// Parser state left over from an aborted parse must not leak into the next one. The two failures
// leave by different routes: an exception thrown by the callback, which has to reach the caller
// with its type unchanged, and a syntax error.
TEST(SmartsParserErrors, ReusedParserRecoversAfterAnError)
{
    smiles::Parser parser;
    ThrowingCallback throwing;
    EXPECT_THROW(parser.parse("C1CC1", throwing, smiles::Mode::Smarts), std::out_of_range);
    LoggingCallback logging;
    // Stops with ring 1, a bracket, a recursive pattern and a branch all open, so there is plenty
    // of state to be reset.
    EXPECT_THROW(parser.parse("C1C[$(C(C", logging, smiles::Mode::Smarts), smiles::SyntaxError);
    // The refused text may have logged events before its error; without this they would precede
    // those of the next parse and spoil the comparison.
    logging.log.clear();
    parser.parse("C1CC1", logging, smiles::Mode::Smarts);
    EXPECT_EQ(logging.log, callLog("C1CC1"));
}

} // namespace
