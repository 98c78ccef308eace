// Hydrogen atoms, tetrahedral and double-bond stereo, and the clean-up after the last report.

#include "QueryDescription.h"
#include "ReaderCases.h"

#include "query/CombinedAtomConstraints.h"
#include "smarts/SmartsAtomFinishing.h"
#include "smarts/SmartsReader.h"

#include <boost/make_shared.hpp>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(SmartsFinishing, BareHydrogenCountOfOneBecomesAHydrogenAtom)
{
    expectReads(readerCases::bareHydrogenCountOfOneBecomesAHydrogenAtom);
}

TEST(SmartsFinishing, TetrahedralCentres)
{
    expectReads(readerCases::tetrahedralCentres);
}

TEST(SmartsFinishing, ChiralityRecordsMustFitTheAtomGroups)
{
    // One record for two groups: dropped. The written hydrogen is made explicit all the same.
    expectReads(readerCases::chiralityRecordsMustFitTheAtomGroups);
}

TEST(SmartsFinishing, DoubleBondStereoFromDirectionalBonds)
{
    expectReads(readerCases::doubleBondStereoFromDirectionalBonds);
}

// Reading a directional bond backwards exchanges up and down, so "either" stays "either".
TEST(SmartsFinishing, ReversedEitherBondStaysEither)
{
    expectReads(readerCases::reversedEitherBondStaysEither);
}

// A direction written at a ring-bond digit belongs to the ring bond, read from the atom that
// carries the digit.
TEST(SmartsFinishing, DirectionsOnRingBonds)
{
    expectReads(readerCases::directionsOnRingBonds);
}

TEST(SmartsFinishing, RedundantAnyAtomConstraintsAreRemoved)
{
    expectReads(readerCases::redundantAnyAtomConstraintsAreRemoved);
}

TEST(SmartsFinishing, AtomConstraintArchiveTextsCompareByValue)
{
    auto carbon = [] {
        return boost::make_shared<ElementTypeConstraint>(corvane::ElementType(6));
    };
    const std::vector<AtomConstraintPtr> first = {carbon()};
    const std::vector<AtomConstraintPtr> second = {carbon()};
    EXPECT_EQ(atomConstraintsToArchiveText(first), atomConstraintsToArchiveText(second));
    const std::vector<AtomConstraintPtr> nitrogen = {
        boost::make_shared<ElementTypeConstraint>(corvane::ElementType(7))};
    EXPECT_NE(atomConstraintsToArchiveText(first), atomConstraintsToArchiveText(nitrogen));

    ConstraintGroup group{first, chemistry::HighPrecedenceAnd};
    EXPECT_TRUE(atomConstraintsEqual(group, {}));
    EXPECT_TRUE(atomConstraintsEqual(group, {group, ConstraintGroup{second, chemistry::Or}}));
    EXPECT_FALSE(atomConstraintsEqual(group, {group, ConstraintGroup{nitrogen, chemistry::Or}}));
}

TEST(SmartsFinishing, CollapsingIdenticalGroups)
{
    QueryAtom empty;
    EXPECT_TRUE(collapseIdenticalAtomGroups(empty));

    const auto same = parseSmartsAtomExpression("[CH1,CH1]");
    ASSERT_TRUE(same);
    EXPECT_TRUE(collapseIdenticalAtomGroups(*same));
    EXPECT_EQ(description::atom(*same), "C&H=1");

    const auto different = parseSmartsAtomExpression("[CH1,NH1]");
    ASSERT_TRUE(different);
    EXPECT_FALSE(collapseIdenticalAtomGroups(*different));
    EXPECT_EQ(description::atom(*different), "C&H=1,N&H=1");
}

} // namespace
