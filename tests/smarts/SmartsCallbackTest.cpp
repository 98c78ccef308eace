// What the parser callback builds for each kind of atom, bond, ring bond and recursive SMARTS.

#include "QueryDescription.h"
#include "ReaderCases.h"

#include "smarts/SmartsReader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(SmartsCallback, AtomsOutsideBrackets)
{
    expectReads(readerCases::atomsOutsideBrackets);
}

TEST(SmartsCallback, AtomPrimitives)
{
    expectReads(readerCases::atomPrimitives);
}

// A missing number after "h" or "x" reads as one, not as a count no atom has.
TEST(SmartsCallback, ImplicitHydrogenAndRingConnectivityWithoutNumberReadAsOne)
{
    expectReads(readerCases::countsWithoutNumber);
}

TEST(SmartsCallback, OperatorsJoinAtomPrimitives)
{
    expectReads(readerCases::operatorsJoinAtomPrimitives);
}

// A second "!" cancels the first.
TEST(SmartsCallback, DoubleNegationCancels)
{
    expectReads(readerCases::doubleNegationCancels);
}

TEST(SmartsCallback, BondExpressions)
{
    expectReads(readerCases::bondExpressions);
}

TEST(SmartsCallback, RingClosures)
{
    expectReads(readerCases::ringClosures);
}

// The bond written at the closing digit is kept when none was written at the opening one.
TEST(SmartsCallback, RingClosureKeepsTheBondWrittenAtTheClosingDigit)
{
    expectReads(readerCases::ringClosureKeepsTheBondWrittenAtTheClosingDigit);
}

TEST(SmartsCallback, RecursiveSmarts)
{
    expectReads(readerCases::recursiveSmarts);
}

} // namespace
