/*
 * Splits constraint lists into groups and checks where each group starts and which operator leads
 * it. The tests build query atoms, bonds and combined constraints from the fixtures, or hand over
 * a plain list with a lookup for the operator before a member, and compare the grouping they get
 * back. An Or or a low-precedence And opens a new group, while a high-precedence And keeps a
 * constraint in the current one. The last test covers the helpers that pick, take out and sort
 * constraints by class.
 */
#include "smarts/ConstraintGroups.h"

#include "WriterFixtures.h"

#include <gtest/gtest.h>

using namespace fixtures;

namespace {

/// Group sizes and leading operators, for compact comparison.
std::vector<std::pair<std::size_t, int>> shape(const ConstraintGrouping& grouping)
{
    std::vector<std::pair<std::size_t, int>> result;
    for (const auto& group : grouping)
        result.emplace_back(group.constraints.size(), group.leadingOperator);
    return result;
}

AtomConstraintPtr ringSize(int n)
{
    return boost::make_shared<RingSizeConstraint>(Conditions::makeEqualTo(n));
}

} // namespace

TEST(ConstraintGroups, GroupsByOperatorPrecedence)
{
    // The four pointers are shared by all cases, which is harmless because only group sizes and
    // operators are compared.
    const AtomConstraintPtr a = element({6}), b = ringSize(5), c = ringSize(6), d = ringSize(7);
    struct Case
    {
        const char* name;
        QueryAtomPtr atom;
        std::vector<std::pair<std::size_t, int>> expected;
    };
    // Each operator stands before its own constraint. In the last case a and b are joined by And
    // and form a group of two led by 1, Or c opens a group led by 2, and LowAnd d opens one led by
    // 3. An atom without constraints still gives one group, of size 0, so a caller may look at the
    // first group without checking for it.
    const std::vector<Case> cases = {
        {"empty", atomOf(std::vector<Member>{}), {{0, 1}}},
        {"single", atomOf(a), {{1, 1}}},
        {"all AND", atomOf({{And, a}, {And, b}, {And, c}}), {{3, 1}}},
        {"all OR", atomOf({{And, a}, {Or, b}, {Or, c}}), {{1, 1}, {1, 2}, {1, 2}}},
        {"low AND then AND", atomOf({{And, a}, {LowAnd, b}, {And, c}}), {{1, 1}, {2, 3}}},
        {"1, 2, 3", atomOf({{And, a}, {And, b}, {Or, c}, {LowAnd, d}}), {{2, 1}, {1, 2}, {1, 3}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ConstraintGrouping grouping;
        groupAtomConstraints(*c.atom, grouping);
        EXPECT_EQ(shape(grouping), c.expected);
    }
}

TEST(ConstraintGroups, OperatorSequenceLengthAndRepeatedPointers)
{
    const AtomConstraintPtr a = element({6}), b = ringSize(5), c = ringSize(6);
    const std::vector<AtomConstraintPtr> list = {a, b, c};
    ConstraintGrouping grouping;

    // Three constraints need two operators but get one. The constraint c, which has no operator
    // before it, is left out and the group ends with b.
    groupConstraintList(
        list, [&](const AtomConstraintPtr& x) { return operatorBeforeInList(list, {And}, x); },
        grouping);
    ASSERT_EQ(grouping.size(), 1u);
    EXPECT_EQ(grouping[0].constraints, (std::vector<AtomConstraintPtr>{a, b})) << "one short";

    // The same grouping object is passed again and then holds just the new result, so earlier
    // groups do not pile up. The third operator has no constraint to precede and is ignored.
    groupConstraintList(
        list,
        [&](const AtomConstraintPtr& x) {
            return operatorBeforeInList(list, {And, Or, Or}, x);
        },
        grouping);
    EXPECT_EQ(shape(grouping), (std::vector<std::pair<std::size_t, int>>{{2, 1}, {1, 2}}))
        << "one too long";

    // The same pointer stands first and last, so its position cannot be told from the pointer
    // alone. Both places must still be kept: a, then b and a together.
    const std::vector<AtomConstraintPtr> repeated = {a, b, a};
    groupConstraintList(
        repeated,
        [&](const AtomConstraintPtr& x) {
            return operatorBeforeInList(repeated, {Or, And}, x);
        },
        grouping);
    ASSERT_EQ(grouping.size(), 2u);
    EXPECT_EQ(grouping[1].constraints, (std::vector<AtomConstraintPtr>{b, a}));
}

TEST(ConstraintGroups, BondAndCombinedSources)
{
    // Or opens the second group and the And after it keeps the third constraint there, giving
    // groups of one and two.
    const auto bond = bondOf({{And, bondTypes({1})},
                              {Or, boost::make_shared<BondCyclicityConstraint>(0)},
                              {And, boost::make_shared<AnyBondConstraint>(0)}});
    BondConstraintGrouping bondGrouping;
    groupBondConstraints(*bond, bondGrouping);
    ASSERT_EQ(bondGrouping.size(), 2u);
    EXPECT_EQ(bondGrouping[1].leadingOperator, Or);
    EXPECT_EQ(bondGrouping[1].constraints.size(), 2u);

    const auto empty = combined({});
    ConstraintGrouping grouping;
    groupCombinedAtomConstraints(*empty, grouping);
    EXPECT_EQ(shape(grouping), (std::vector<std::pair<std::size_t, int>>{{0, 1}}));
}

TEST(ConstraintGroups, ClassFilters)
{
    const AtomConstraintPtr c1 = charge(Conditions::makeEqualTo(1));
    const AtomConstraintPtr e = element({6});
    const AtomConstraintPtr r = ringSize(6);
    const AtomConstraintPtr h = totalHydrogens(Conditions::makeEqualTo(1));
    const AtomConstraintPtr m =
        boost::make_shared<MassNumberConstraint>(Conditions::makeEqualTo(13));

    std::vector<AtomConstraintPtr> list = {c1, e, r, h, m};
    const auto selected = selectConstraints<FormalChargeConstraint>(list);
    ASSERT_EQ(selected.size(), 1u);
    EXPECT_EQ(selected[0].get(), c1.get()) << "shares the object";

    // Sorting goes by class and not by the order given: mass, element, hydrogens, ring size,
    // charge.
    orderAtomConstraints(list);
    EXPECT_EQ(list, (std::vector<AtomConstraintPtr>{m, e, h, r, c1}));

    std::vector<AtomConstraintPtr> none = {e, r};
    // Taking out a class that is not in the list returns nothing and must leave the list as it
    // was.
    EXPECT_TRUE(extractConstraints<AnyAtomConstraint>(none).empty());
    EXPECT_EQ(none, (std::vector<AtomConstraintPtr>{e, r}));

    const AtomConstraintPtr r2 = ringSize(5);
    std::vector<AtomConstraintPtr> only = {r, r2};
    // Unlike selecting, extracting removes what it returns from the list, and the extracted
    // constraints keep their order.
    const auto all = extractConstraints<RingSizeConstraint>(only);
    EXPECT_TRUE(only.empty());
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].get(), r.get());
    EXPECT_EQ(all[1].get(), r2.get());

    std::vector<AtomConstraintPtr> mixed = {r, e, r2, h};
    extractConstraints<RingSizeConstraint>(mixed);
    EXPECT_EQ(mixed, (std::vector<AtomConstraintPtr>{e, h})) << "stable";
}
