// What the parser callback builds for each kind of atom, bond, ring bond and recursive SMARTS.

#include "QueryDescription.h"
#include "ReaderCases.h"

#include "query/QueryAtom.h"
#include "query/QueryBond.h"
#include "query/SubstructureSearchQuery.h"
#include "smarts/CorvaneSmartsCallback.h"
#include "smarts/SmartsReader.h"
#include "smiles/Codes.h"

#include <boost/make_shared.hpp>

#include <gtest/gtest.h>

#include <stdexcept>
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

// A primitive code without a constraint is refused, as a bad value is, instead of being dropped
// (which would read "[C&?]" as "[C]", matching more than was written); the known codes pass.
TEST(SmartsCallback, UnknownPrimitiveCodesAreRefused)
{
    const auto query = boost::make_shared<SubstructureSearchQuery>();
    CorvaneSmartsCallback callback(query);
    callback.reset();
    callback.onAtomStart();
    callback.onAtomPrimitive(smiles::AliphaticElement, 6);
    const auto atomCount = [&] {
        callback.onAtomEnd();
        const QueryAtomPtr& atom = corvane::graphVertex(*query, corvane::vertexCount(*query) - 1);
        return atom->constraintCount();
    };
    for (const int code : std::vector<int>{-1, 0, 7, 9, smiles::AnyBond, smiles::RingBond, 41}) {
        SCOPED_TRACE("atom primitive " + std::to_string(code));
        EXPECT_THROW(callback.onAtomPrimitive(code, 1), std::invalid_argument);
        EXPECT_THROW(CorvaneSmartsCallback::checkAtomPrimitive(code, 1), std::invalid_argument);
    }
    EXPECT_EQ(atomCount(), 1u) << "the refused primitives added nothing";

    const int known[] = {
        smiles::AnyAtom,        smiles::AromaticAtom,      smiles::AliphaticAtom,
        smiles::InRing,         smiles::NotInRing,         smiles::MassNumber,
        smiles::AtomicNumber,   smiles::AromaticElement,   smiles::AliphaticElement,
        smiles::Degree,         smiles::Valence,           smiles::Connectivity,
        smiles::TotalHydrogens, smiles::ImplicitHydrogens, smiles::RingCount,
        smiles::RingSize,       smiles::RingConnectivity,  smiles::Charge,
        smiles::Chirality,      smiles::AtomClass};
    for (const int code : known) {
        SCOPED_TRACE("atom primitive " + std::to_string(code));
        callback.onAtomStart();
        const int value = code == smiles::MassNumber || code >= smiles::AtomicNumber ? 6 : 1;
        EXPECT_NO_THROW(CorvaneSmartsCallback::checkAtomPrimitive(code, value));
        EXPECT_NO_THROW(callback.onAtomPrimitive(code, code == smiles::Chirality ? 1 : value));
    }

    for (const int code : std::vector<int>{0, smiles::AnyAtom, 30, 41}) {
        SCOPED_TRACE("bond primitive " + std::to_string(code));
        EXPECT_THROW(callback.onBondPrimitive(code), std::invalid_argument);
    }
    callback.onBondPrimitive(smiles::DoubleBond);
    callback.onAtom(6, false);
    callback.onBond(0, 1, 0, false, false);
    const QueryBondPtr& bond = corvane::graphEdge(*query, *corvane::edgeRange(*query).begin());
    EXPECT_EQ(bond->constraintCount(), 1u) << "the refused primitives added nothing";
}

} // namespace
