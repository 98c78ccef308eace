/*
 * Checks how query atoms and query bonds hold their constraints, how those constraints combine
 * into a match, and how both kinds of object are built from real atoms and bonds. Constraints sit
 * in an ordered list beside a list of the operators between them, so adding, replacing and
 * removing have to keep the two in step, and many tests compare both after an edit. Small helpers
 * make constraints, show operators as integers and produce archive text for the decoders. The
 * tests share no fixture or mutable global, so their order does not matter.
 */
#include "chemistry/Atom.h"
#include "chemistry/Bond.h"
#include "chemistry/Molecule.h"
#include "chemistry/MoleculeGraph.h"
#include "query/CombinedAtomConstraints.h"
#include "query/Conditions.h"
#include "query/QueryAtom.h"
#include "query/QueryBond.h"

#include <boost/archive/text_oarchive.hpp>
#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

using chemistry::AndOrOperatorType;
using corvane::Atom;
using corvane::Bond;
using corvane::ElementType;
using corvane::Molecule;

namespace {

// Element types take their values from atomic numbers, which is why a plain cast of 6, 7 or 8
// gives carbon, nitrogen or oxygen here, and why later expectations can compare them with
// integers.
constexpr auto C = static_cast<ElementType>(6);
constexpr auto N = static_cast<ElementType>(7);
constexpr auto O = static_cast<ElementType>(8);
constexpr auto H = corvane::Hydrogen;

// Makes an element list constraint. With match mode 0 the listed types are accepted and with 1
// they are excluded; an empty list restricts nothing. Every call returns a new object, which
// matters because removal looks for the same pointer and not for equal contents.
AtomConstraintPtr element(std::vector<ElementType> types, int matchMode = 0)
{
    auto constraint = boost::make_shared<ElementTypeConstraint>(std::move(types));
    constraint->setMatchMode(matchMode);
    return constraint;
}

// Turns the operators into integers so that a failing comparison prints readable values. A code of
// 1 is the high precedence AND and 2 is OR, while 3 is the AND that applies after an OR has been
// worked out. A list of n constraints normally yields n - 1 codes.
std::vector<int> operatorsOf(const chemistry::LogicCombination& logic)
{
    return {logic.operators().begin(), logic.operators().end()};
}

/// Counts its tests, so that short-circuiting can be seen.
class CountingConstraint final : public AtomConstraint
{
public:
    // The counter is borrowed and not owned, so the integer behind it has to outlive the
    // constraint and its clones.
    explicit CountingConstraint(bool result, int* calls) : m_result(result), m_calls(calls) {}
    // A clone copies the pointer and not the count, so tests made through a clone add to the same
    // total as those made through the original.
    AtomConstraint* clone() const override { return new CountingConstraint(*this); }
    void accept(corvane::Visitor&) const override {}
    bool matches(std::size_t, const Molecule&) const override
    {
        // The increment is allowed in a const method because the pointer is what is const here,
        // not the integer it points to.
        ++*m_calls;
        return m_result;
    }
    // Reading and writing do nothing and the type code is a bare 0, so this class is fit for
    // matching within one process but not for a round trip through a stream.
    void read(corvane::ByteStreamReader&) override {}
    void write(corvane::ByteStreamWriter&) const override {}
    int typeCode() const override { return 0; }

private:
    bool m_result;
    int* m_calls;
};

// Produces the text that a stored integer property holds, by running it through a real Boost text
// archive. The decoders are therefore tested against the library's own header and layout and not
// against a hand-written imitation.
std::string archivedInt(int value)
{
    std::ostringstream out;
    {
        // The archive lives in an inner scope so that it is destroyed before the text is taken;
        // what it still writes to the stream on destruction is then part of the result.
        boost::archive::text_oarchive archive(out);
        archive << value;
    }
    return out.str();
}

// As for a single integer, but a vector is stored with its element count ahead of the elements.
// That count is what the decoder has to check before it reserves memory.
std::string archivedInts(const std::vector<int>& values)
{
    std::ostringstream out;
    {
        boost::archive::text_oarchive archive(out);
        archive << values;
    }
    return out.str();
}

} // namespace

TEST(QueryAtomTest, ConstructionAndCopySharesConstraints)
{
    // A default query atom is the unrestricted state: no constraints, no operators (kind 0), an
    // undefined position and a null key. Later tests rely on it as a clean starting point.
    QueryAtom empty;
    EXPECT_EQ(empty.constraintCount(), 0u);
    EXPECT_TRUE(empty.position().isUndefined());
    EXPECT_EQ(empty.logicCombination().kind(), 0);
    EXPECT_FALSE(empty.isOptional());
    EXPECT_EQ(empty.get_key(), nullptr);

    QueryAtom carbon(C);
    carbon.addConstraint(nullptr); // ignored: lists hold no empty entries
    ASSERT_EQ(carbon.constraintCount(), 1u);
    EXPECT_TRUE(carbon.isSingleElement(C));
    carbon.setLabel("Ca");
    carbon.setOptional(true);
    carbon.setValue("k", "v");
    // Copying an atom is shallow for constraints: both atoms hold the same constraint pointers, so
    // a change made inside a shared constraint shows in both. Label, optional flag and stored
    // values are carried over too. A query bond behaves differently and clones its constraints.
    const QueryAtom copy(carbon);
    EXPECT_EQ(copy.constraints().front(), carbon.constraints().front());
    EXPECT_EQ(copy.label(), "Ca");
    EXPECT_TRUE(copy.isOptional());
    EXPECT_EQ(copy.value("k"), "v");
}

TEST(QueryAtomTest, RemovingConstraintsKeepsOperatorsInStep)
{
    struct Case
    {
        std::size_t removed;
        // Operator codes expected once the constraint is gone. The start is C, OR N, AND O, that
        // is {2, 1}. Removing the first constraint drops the operator after it and leaves {1};
        // removing the second or third drops the operator in front of it, leaving {1} or {2}.
        std::vector<int> operators;
    };
    for (const Case& c : {Case{0, {1}}, Case{1, {1}}, Case{2, {2}}}) {
        SCOPED_TRACE(c.removed);
        QueryAtom atom;
        std::vector<AtomConstraintPtr> constraints{element({C}), element({N}), element({O})};
        atom.addConstraint(constraints[0]);
        atom.addConstraintWithOperator(chemistry::Or, constraints[1]);
        atom.addConstraintWithOperator(chemistry::HighPrecedenceAnd, constraints[2]);
        EXPECT_TRUE(atom.removeConstraint(constraints[c.removed]));
        EXPECT_EQ(operatorsOf(atom.logicCombination()), c.operators);
        EXPECT_EQ(atom.constraintCount(), 2u);
    }
    QueryAtom atom(C);
    // Removal goes by identity: this fresh carbon constraint equals the held one in content, yet
    // it is another object, so nothing is removed and the result is false.
    EXPECT_FALSE(atom.removeConstraint(element({C})));
    // Taking out the last constraint is the boundary case, since there is no operator to drop with
    // it and the operator list must simply stay empty.
    atom.removeConstraint(atom.constraints().front());
    EXPECT_TRUE(atom.logicCombination().operators().empty());
}

TEST(QueryAtomTest, OperatorBefore)
{
    QueryAtom atom;
    const auto first = element({C});
    const auto second = element({N});
    atom.addConstraint(first);
    atom.addConstraintWithOperator(chemistry::Or, second);
    // Nothing stands before the first constraint, and the answer is then the default high
    // precedence AND. A constraint that the atom does not hold gives an empty optional instead, so
    // callers can tell the two situations apart.
    EXPECT_EQ(atom.operatorBefore(first), chemistry::HighPrecedenceAnd);
    EXPECT_EQ(atom.operatorBefore(second), chemistry::Or);
    EXPECT_FALSE(atom.operatorBefore(element({C})).has_value());
}

TEST(QueryAtomTest, SetConstraintReplacesClassAndPicksOperator)
{
    QueryAtom none;
    // The first constraint in a list brings no operator with it, whichever method adds it.
    none.setConstraint(element({C}));
    EXPECT_TRUE(none.logicCombination().operators().empty());

    QueryAtom withOr;
    withOr.addConstraint(element({C}));
    withOr.addConstraintWithOperator(chemistry::Or,
                                     boost::make_shared<AtomAromaticityConstraint>(0));
    // No charge constraint is present yet, so this one is appended. Because the list already
    // contains an OR, it is joined with code 3: (carbon or aromaticity) and charge. Code 1 would
    // bind the charge to the second alternative alone.
    withOr.setConstraint(boost::make_shared<FormalChargeConstraint>(Conditions::makeEqualTo(1)));
    EXPECT_EQ(operatorsOf(withOr.logicCombination()), (std::vector<int>{2, 3}));

    QueryAtom plain(C);
    plain.addConstraint(boost::make_shared<AtomAromaticityConstraint>(0));
    // Replacement is removal followed by appending. The carbon goes together with its operator,
    // leaving just the aromaticity constraint, and the nitrogen is then added at the end with code
    // 1, since no OR is present. The count stays at 2.
    plain.setConstraint(element({N}));
    ASSERT_EQ(plain.constraintCount(), 2u);
    EXPECT_EQ(operatorsOf(plain.logicCombination()), (std::vector<int>{1}));
    EXPECT_EQ(representativeElement(plain), N);
}

TEST(QueryAtomTest, RemoveConstraintsOfSameClassReachesCombinedChildren)
{
    QueryAtom atom(C);
    // One combined constraint holds nothing but an element list and the other holds an element
    // list plus an aromaticity constraint. The first becomes empty when its child is removed and
    // must disappear from the atom; the second has to survive with its remaining child.
    auto onlyElements = boost::make_shared<CombinedAtomConstraint>();
    onlyElements->addConstraint(element({N}));
    auto mixed = boost::make_shared<CombinedAtomConstraint>();
    mixed->addConstraint(element({O}));
    const auto aromatic = boost::make_shared<AtomAromaticityConstraint>(0);
    mixed->addConstraint(aromatic);
    atom.addConstraint(onlyElements);
    atom.addConstraint(mixed);

    // The first argument serves as a sample of the class to remove; its own empty element list
    // plays no part. Of the three constraints on the atom one is left, so both operators have to
    // go as well.
    removeConstraintsOfSameClass(ElementTypeConstraint(), atom);
    ASSERT_EQ(atom.constraintCount(), 1u);
    EXPECT_EQ(atom.constraints().front(), mixed);
    ASSERT_EQ(mixed->constraintCount(), 1u);
    EXPECT_EQ(mixed->constraints().front(), aromatic);
    EXPECT_TRUE(atom.logicCombination().operators().empty());
}

TEST(QueryAtomTest, ElementHelpers)
{
    struct Case
    {
        const char* name;
        std::vector<AtomConstraintPtr> constraints;
        ElementType representative;
        bool unusualCount;
        bool singleElement;
        bool anyElement;
    };
    // Three rules show in these rows. The representative is the first accepted element that is not
    // hydrogen, hydrogen if it stands alone, and carbon when nothing is accepted by name. The
    // count is unusual unless exactly one element is listed in mode 0, so two separate carbons
    // count as two. An atom accepts any element when it has no element restriction, and an
    // exclusion list is a restriction.
    const std::vector<Case> cases{
        {"H then C", {element({H, C})}, C, true, false, false},
        {"H", {element({H})}, H, false, true, false},
        {"N, O", {element({N, O})}, N, true, false, false},
        {"none", {}, C, true, false, true},
        {"unrestricted", {element({})}, C, true, false, true},
        {"mode 1 only", {element({N}, 1)}, C, true, false, false},
        {"two carbons", {element({C}), element({C})}, C, true, false, false},
        {"C and not N", {element({C}), element({N}, 1)}, C, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QueryAtom atom;
        for (const auto& constraint : c.constraints)
            atom.addConstraint(constraint);
        EXPECT_EQ(representativeElement(atom), c.representative);
        EXPECT_EQ(hasUnusualElementCount(atom), c.unusualCount);
        EXPECT_EQ(isSingleElementQueryAtom(atom), c.singleElement);
        EXPECT_EQ(isAnyElementQueryAtom(atom), c.anyElement);
    }
    // The halogen list is compared in order as well as content: fluorine, chlorine, bromine and
    // iodine by atomic number.
    EXPECT_EQ(
        makeHalogenConstraint()->elementTypes(),
        (std::vector<ElementType>{static_cast<ElementType>(9), static_cast<ElementType>(17),
                                  static_cast<ElementType>(35), static_cast<ElementType>(53)}));
    // Mode 1 makes this an exclusion list: it accepts the elements it does not name.
    EXPECT_EQ(makeHeteroatomConstraint()->matchMode(), 1);

    // Children of a combined constraint count as the atom's own (one level).
    QueryAtom nested;
    auto combined = boost::make_shared<CombinedAtomConstraint>();
    combined->addConstraint(element({N}));
    nested.addConstraint(combined);
    // The atom itself holds just the combined constraint, so both answers have to come from
    // looking at its child.
    EXPECT_EQ(representativeElement(nested), N);
    EXPECT_TRUE(nested.isSingleElement(N));
}

TEST(QueryAtomTest, AromaticQueryAtom)
{
    QueryAtom atom(C);
    EXPECT_FALSE(isAromaticQueryAtom(atom));
    atom.addConstraint(boost::make_shared<AtomAromaticityConstraint>(0));
    EXPECT_TRUE(isAromaticQueryAtom(atom));
    // Aromaticity value 0 asks for an aromatic atom and 1 for the opposite. Holding both
    // contradicts itself, and the helper then answers false instead of trusting whichever comes
    // first.
    atom.addConstraint(boost::make_shared<AtomAromaticityConstraint>(1));
    EXPECT_FALSE(isAromaticQueryAtom(atom));
}

TEST(QueryAtomTest, HydrogenAndBondCountLabels)
{
    // The count mode selects the letter of the label: 2 gives a capital H and 1 a small h. The
    // condition supplies the rest, and equality is written without a sign, so "equal to 2" reads
    // H2 while "at least 2" reads H>=2.
    const auto hydrogens = [](IntConditionPtr condition, int mode) {
        auto constraint = boost::make_shared<HydrogenCountConstraint>(std::move(condition));
        constraint->setCountMode(mode);
        return constraint;
    };
    struct HCase
    {
        IntConditionPtr condition;
        int mode;
        const char* label;
    };
    for (const HCase& c : {HCase{Conditions::makeEqualTo(2), 2, "H2"},
                           HCase{Conditions::makeGreaterThanOrEqualTo(2), 2, "H>=2"},
                           HCase{Conditions::makeEqualTo(0), 1, "h0"}}) {
        SCOPED_TRACE(c.label);
        QueryAtom atom(C);
        atom.addConstraint(hydrogens(c.condition, c.mode));
        EXPECT_EQ(hydrogenCountLabel(atom), c.label);
    }
    // A label can express one hydrogen count, so two of them give an empty string, the same result
    // as having none.
    QueryAtom twoCounts;
    twoCounts.addConstraint(hydrogens(Conditions::makeEqualTo(1), 2));
    twoCounts.addConstraint(hydrogens(Conditions::makeEqualTo(2), 2));
    EXPECT_EQ(hydrogenCountLabel(twoCounts), "");
    EXPECT_EQ(hydrogenCountLabel(QueryAtom(C)), "");

    struct DCase
    {
        int kind;
        int ringOnly;
        IntConditionPtr condition;
        const char* label;
    };
    // The kind picks the letter: 0 is D, 1 is h, 2 is X and 3 is Y, with X turned into a small x
    // when only ring bonds count. Kind 7 has no letter, and its label then keeps the equals sign,
    // giving "=1".
    for (const DCase& c : {DCase{0, 0, Conditions::makeEqualTo(3), "D3"},
                           DCase{0, 0, Conditions::makeLessThanOrEqualTo(3), "D<=3"},
                           DCase{2, 1, Conditions::makeEqualTo(2), "x2"},
                           DCase{2, 0, Conditions::makeEqualTo(2), "X2"},
                           DCase{3, 0, Conditions::makeGreaterThan(1), "Y>1"},
                           DCase{1, 0, Conditions::makeEqualTo(1), "h1"},
                           DCase{7, 0, Conditions::makeEqualTo(1), "=1"}}) {
        SCOPED_TRACE(c.label);
        BondCountConstraint constraint(c.condition);
        constraint.setCountMode(c.kind);
        constraint.setRingBondsOnly(c.ringOnly);
        EXPECT_EQ(bondCountConstraintLabel(constraint), c.label);
    }

    QueryAtom atom(C);
    setBondCountConstraint(atom, 0, 0, Conditions::makeEqualTo(3));
    setBondCountConstraint(atom, 3, 0, Conditions::makeGreaterThan(1));
    EXPECT_EQ(bondCountLabel(atom), "D3Y>1");
    setBondCountConstraint(atom, 0, 0, Conditions::makeEqualTo(2)); // replaces D3
    setBondCountConstraint(atom, 0, 0, nullptr);                    // no change
    // Labels follow list order. Replacing D3 removed it from the front and appended D2 behind Y>1,
    // so the two parts change places. The call with a null condition neither removed nor added
    // anything.
    EXPECT_EQ(bondCountLabel(atom), "Y>1D2");
    removeBondCountConstraints(atom, 3, 0);
    EXPECT_EQ(bondCountLabel(atom), "D2");
}

// A bond count added after an OR applies to every alternative: [C,N] with X2 matches both atoms.
TEST(QueryAtomTest, BondCountJoinsLikeEveryOtherConstraint)
{
    // C0-N1-O2: the nitrogen has two bonds, the carbon one.
    Molecule molecule;
    for (const auto type : {C, N, O})
        molecule.addAtom(boost::make_shared<Atom>(type));
    molecule.addBondOfType(0, 1, Bond::Single);
    molecule.addBondOfType(1, 2, Bond::Single);
    const std::size_t carbon = 0, nitrogen = 1;

    QueryAtom alternatives(C);
    alternatives.addConstraintWithOperator(chemistry::Or, element({N}));
    setBondCountConstraint(alternatives, 2, 0, Conditions::makeEqualTo(2));
    // The codes mean (C or N) and X2. With code 1 in the second place it would read C or (N and
    // X2), and the carbon with its single bond would match as well, which the next check rules
    // out.
    EXPECT_EQ(operatorsOf(alternatives.logicCombination()), (std::vector<int>{2, 3}));
    EXPECT_FALSE(alternatives.matches(carbon, molecule));
    EXPECT_TRUE(alternatives.matches(nitrogen, molecule));

    QueryAtom single(C);
    setBondCountConstraint(single, 2, 0, Conditions::makeEqualTo(2));
    // Without an OR in the list there is nothing to group, so the ordinary high precedence AND is
    // used.
    EXPECT_EQ(operatorsOf(single.logicCombination()), (std::vector<int>{1}));
}

// A bond count replaces only the counts of its own kind and ring flag, whichever path adds or
// removes it: "D2" and "X3" together are two constraints, not one.
TEST(QueryAtomTest, SetConstraintReplacesOnlyTheBondCountsOfItsKind)
{
    const auto count = [](int kind, int ringOnly, int value) {
        auto constraint = boost::make_shared<BondCountConstraint>(Conditions::makeEqualTo(value));
        constraint->setCountMode(kind);
        constraint->setRingBondsOnly(ringOnly);
        return constraint;
    };
    // Lists kind, ring flag and a marker for each bond count on the atom, in order. The marker
    // tests the condition with 7: the counts set up beforehand require 1, 2 or 3 and fail it, so 7
    // identifies the newly added one.
    const auto kindsOf = [](const QueryAtom& atom) {
        std::vector<std::vector<int>> kinds;
        for (const auto& held : findAtomConstraints<BondCountConstraint>(atom))
            kinds.push_back(
                {held->countMode(), held->ringBondsOnly(), held->condition()->test(7) ? 7 : 0});
        return kinds;
    };
    const struct
    {
        int kind;
        int ringOnly;
        // A trace of the first row: the atom starts with (2,0), (3,0) and (2,1). Setting a new
        // (2,0) removes the old one, keeps the other two in their order and appends the new one
        // last. In the final row no kind matches, so all three stay and a fourth is added.
        std::vector<std::vector<int>> kept; // kind, ring flag, 7 for the new one
    } cases[] = {
        {2, 0, {{3, 0, 0}, {2, 1, 0}, {2, 0, 7}}},
        {3, 0, {{2, 0, 0}, {2, 1, 0}, {3, 0, 7}}},
        {2, 1, {{2, 0, 0}, {3, 0, 0}, {2, 1, 7}}},
        {0, 0, {{2, 0, 0}, {3, 0, 0}, {2, 1, 0}, {0, 0, 7}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " ring " << c.ringOnly);
        QueryAtom atom(C);
        for (const auto& held : {count(2, 0, 1), count(3, 0, 2), count(2, 1, 3)})
            atom.addConstraint(held);
        atom.setConstraint(count(c.kind, c.ringOnly, 7));
        EXPECT_EQ(kindsOf(atom), c.kept);

        QueryAtom removed(C);
        for (const auto& held : {count(2, 0, 1), count(3, 0, 2), count(2, 1, 3)})
            removed.addConstraint(held);
        // Removal alone has to leave the same list as replacement does, less the new entry at the
        // end. That is why the expectation is the row's list with its last element popped.
        removeConstraintsOfSameKind(*count(c.kind, c.ringOnly, 7), removed);
        auto left = c.kept;
        left.pop_back();
        EXPECT_EQ(kindsOf(removed), left);
    }
    // Any other class is replaced whole, whatever its own members.
    QueryAtom charged(C);
    charged.addConstraint(boost::make_shared<FormalChargeConstraint>(Conditions::makeEqualTo(1)));
    charged.setConstraint(boost::make_shared<FormalChargeConstraint>(Conditions::makeLessThan(0)));
    // The old condition was "equal to 1" and the new one is "less than 0". They differ, yet one
    // charge constraint remains; the total of 2 is that one plus the carbon.
    EXPECT_EQ(findAtomConstraints<FormalChargeConstraint>(charged).size(), 1u);
    EXPECT_EQ(charged.constraintCount(), 2u);
}

TEST(QueryAtomTest, RemoveBondCountConstraintsReachesCombinedChildren)
{
    const auto count = [](int kind, int value) {
        auto constraint = boost::make_shared<BondCountConstraint>(Conditions::makeEqualTo(value));
        constraint->setCountMode(kind);
        return constraint;
    };
    // The kind to be removed sits in three places: alone in a combined constraint, beside another
    // kind in a second one, and directly on the atom. Each place needs its own handling.
    QueryAtom atom(C);
    auto onlyCounts = boost::make_shared<CombinedAtomConstraint>();
    onlyCounts->addConstraint(count(2, 3));
    auto mixed = boost::make_shared<CombinedAtomConstraint>();
    mixed->addConstraint(count(2, 2));
    const auto heavy = count(3, 2);
    mixed->addConstraint(heavy);
    atom.addConstraint(onlyCounts);
    atom.addConstraint(mixed);
    atom.addConstraint(count(2, 1));

    removeBondCountConstraints(atom, 2, 0);
    // The search also looks into combined constraints, which is how it finds the surviving count
    // of kind 3. Vectors of shared pointers compare by address, so this proves it is the same
    // object and not an equal one.
    EXPECT_TRUE(findAtomConstraints<BondCountConstraint>(atom) ==
                (std::vector<boost::shared_ptr<BondCountConstraint>>{heavy}));
    ASSERT_EQ(atom.constraintCount(), 2u);
    EXPECT_EQ(atom.constraints()[1], mixed);
    // Four constraints with three operators have become two with one: the emptied combination and
    // the direct count each took an operator along.
    EXPECT_EQ(operatorsOf(atom.logicCombination()), (std::vector<int>{1}));
}

TEST(QueryAtomTest, MatchConstraintListShortCircuits)
{
    Molecule molecule;
    molecule.addAtom(boost::make_shared<Atom>(C));
    struct Case
    {
        std::vector<AndOrOperatorType> operators;
        std::vector<bool> results;
        bool expected;
        // Number of constraints expected to be tested before the result is settled.
        int calls;
    };
    // When the operators are all ANDs, of either precedence, testing stops at the first false;
    // when they are all ORs, it stops at the first true. The last row mixes them as true or (false
    // and false): groups are evaluated there, so all three constraints run although the first
    // already decides the result.
    const std::vector<Case> cases{
        {{chemistry::HighPrecedenceAnd, chemistry::LowPrecedenceAnd},
         {true, false, true},
         false,
         2},
        {{chemistry::Or, chemistry::Or}, {false, true, false}, true, 2},
        {{chemistry::Or, chemistry::HighPrecedenceAnd}, {true, false, false}, true, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.calls);
        // Declared ahead of the atom so that it is still alive when the constraints holding its
        // address are destroyed.
        int calls = 0;
        QueryAtom atom;
        for (std::size_t i = 0; i < c.results.size(); ++i) {
            auto constraint = boost::make_shared<CountingConstraint>(c.results[i], &calls);
            // The first constraint has nothing to be joined to. Constraint i therefore uses
            // operator i - 1, and indexing by i would run past the operator list at the last one.
            if (i == 0)
                atom.addConstraint(constraint);
            else
                atom.addConstraintWithOperator(c.operators[i - 1], constraint);
        }
        EXPECT_EQ(atom.matches(0, molecule), c.expected);
        EXPECT_EQ(calls, c.calls);
    }
    chemistry::LogicCombination cleared;
    // An empty list restricts nothing and so matches, even with an operator combination that holds
    // nothing either.
    EXPECT_TRUE(matchConstraintList({}, 0, molecule, cleared));
}

TEST(QueryAtomTest, ArchiveTextDecoding)
{
    int value = 7;
    EXPECT_TRUE(intFromArchiveText(archivedInt(42), value));
    EXPECT_EQ(value, 42);
    // A failed decode must leave the output alone: the value remains 42 from the call before.
    // Callers can thus keep a default in the variable and ignore a failure.
    EXPECT_FALSE(intFromArchiveText("not an archive", value));
    EXPECT_EQ(value, 42);

    std::vector<int> values;
    EXPECT_TRUE(intVectorFromArchiveText(archivedInts({3, 1, 4}), values));
    EXPECT_EQ(values, (std::vector<int>{3, 1, 4}));
    // A count beyond the text is refused before anything is read or allocated.
    EXPECT_FALSE(intVectorFromArchiveText("22 serialization::archive 18 4000000000 0 5 6", values));
    EXPECT_EQ(values, (std::vector<int>{3, 1, 4}));
}

TEST(QueryAtomTest, BuiltFromMoleculeAtom)
{
    Molecule molecule;
    auto carbon = boost::make_shared<Atom>(C);
    carbon->setPosition({1.5f, -2.0f});
    const auto c = molecule.addAtom(carbon);
    const auto h = molecule.addAtom(boost::make_shared<Atom>(H));
    const auto d = molecule.addAtom(boost::make_shared<Atom>(corvane::Deuterium));
    molecule.addBondOfType(c, h, Bond::Single);
    molecule.addBondOfType(c, d, Bond::Single);

    {
        SCOPED_TRACE("element, degree, hydrogens, charge when non-zero");
        // The charge constraint is absent because the carbon is neutral and 0x8000 limits it to
        // non-zero charges. Three constraints remain, joined by two ANDs. Both drawn bonds count
        // towards X2, but just the plain hydrogen counts towards H1.
        const auto atom = makeQueryAtomFromAtom(c, molecule, 0x1 | 0x8 | 0x4 | 0x4000 | 0x8000);
        EXPECT_TRUE(atom->isSingleElement(C));
        EXPECT_TRUE(findAtomConstraints<FormalChargeConstraint>(*atom).empty());
        EXPECT_EQ(bondCountLabel(*atom), "X2");
        EXPECT_EQ(hydrogenCountLabel(*atom), "H1"); // deuterium is not counted
        EXPECT_FLOAT_EQ(atom->position().x(), 1.5f);
        EXPECT_TRUE(atom->logicCombination().operators() ==
                    std::vector<AndOrOperatorType>(2, chemistry::HighPrecedenceAnd));
    }
    {
        SCOPED_TRACE("charge always");
        // Without 0x8000 the charge constraint is added even for a charge of zero, and the atom it
        // was built from has to satisfy it.
        const auto atom = makeQueryAtomFromAtom(c, molecule, 0x4000);
        ASSERT_EQ(findAtomConstraints<FormalChargeConstraint>(*atom).size(), 1u);
        EXPECT_TRUE(atom->matches(c, molecule));
    }
    {
        SCOPED_TRACE("deuterium as hydrogen isotope");
        // The mask combines 0x40000 with the element bit 0x1. The deuterium is then stored as
        // hydrogen with the isotope flag set, whereas 0x1 alone keeps deuterium as an element of
        // its own.
        const auto atom = makeQueryAtomFromAtom(d, molecule, 0x40001);
        const auto first = firstElementTypeConstraint(*atom);
        ASSERT_TRUE(first);
        EXPECT_EQ(first->elementTypes(), std::vector<ElementType>{H});
        EXPECT_TRUE(first->hydrogenIsotopesAsHydrogen());
        const auto plain = firstElementTypeConstraint(*makeQueryAtomFromAtom(d, molecule, 0x1));
        EXPECT_EQ(plain->elementTypes(), std::vector<ElementType>{corvane::Deuterium});
        EXPECT_FALSE(plain->hydrogenIsotopesAsHydrogen());
    }
}

TEST(QueryAtomTest, BuilderAnnotations)
{
    Molecule molecule;
    auto mapped = boost::make_shared<Atom>(C);
    mapped->setValue("MapID", archivedInt(5));
    mapped->setValue("LinkIDS", archivedInts({2, 9}));
    auto broken = boost::make_shared<Atom>(C);
    broken->setValue("MapID", "garbage");
    // This text decodes properly, but a map number is unsigned and -1 cannot be one, so the atom
    // must end up without a number just like the one whose text is garbage.
    auto negative = boost::make_shared<Atom>(C);
    negative->setValue("MapID", archivedInt(-1));
    const auto a = molecule.addAtom(mapped);
    const auto b = molecule.addAtom(broken);
    const auto n = molecule.addAtom(negative);

    const auto withMap = makeQueryAtomFromAtom(a, molecule, 0x400000 | 0x2);
    ASSERT_TRUE(corvane::reactionMapId(*withMap).isPresent());
    EXPECT_EQ(corvane::reactionMapId(*withMap).value, 5u);
    // The map number is stored on the atom and not as a constraint, so the link IDs are the single
    // entry. There is no element constraint, because the mask lacks 0x1.
    ASSERT_EQ(withMap->constraintCount(), 1u);
    const auto linkIds =
        boost::dynamic_pointer_cast<AtomLinkIDConstraint>(withMap->constraints().front());
    ASSERT_TRUE(linkIds);
    EXPECT_EQ(linkIds->linkIds().values(), (std::vector<int>{2, 9}));

    // A "MapID" text that does not decode gives no map number at all.
    const auto unmapped = makeQueryAtomFromAtom(b, molecule, 0x400000);
    EXPECT_FALSE(corvane::hasReactionMapId(*unmapped));
    EXPECT_FALSE(corvane::hasReactionMapId(*makeQueryAtomFromAtom(n, molecule, 0x400000)));
    // The stored number is readable here, but the mask does not ask for it, so it is not carried
    // over.
    EXPECT_FALSE(corvane::hasReactionMapId(*makeQueryAtomFromAtom(a, molecule, 0x1)));
}

TEST(QueryBondTest, ConstructionAndEditing)
{
    QueryBond bond(Bond::Double);
    EXPECT_EQ(bond.bondTypes(), std::vector<Bond::Type>{Bond::Double});
    bond.setBondCyclicity(0);
    // Setting a type replaces the type constraint that is present and leaves the cyclicity
    // constraint alone. Double plus ring becomes ring plus triple, still two constraints with one
    // AND between them.
    bond.setBondType(Bond::Triple);
    EXPECT_EQ(bond.bondTypes(), std::vector<Bond::Type>{Bond::Triple});
    EXPECT_EQ(bond.constraintCount(), 2u);
    EXPECT_EQ(operatorsOf(bond.logicCombination()), (std::vector<int>{1}));
    bond.setAromaticBondType();
    EXPECT_EQ(bond.bondTypes(), std::vector<Bond::Type>{Bond::Aromatic});

    QueryBond source;
    source.addConstraintWithOperator(chemistry::Or,
                                     boost::make_shared<BondTypeConstraint>(Bond::Single));
    source.addConstraintWithOperator(chemistry::Or, boost::make_shared<BondCyclicityConstraint>(1));
    const QueryBond copy(source);
    ASSERT_EQ(copy.constraintCount(), 2u);
    // The copy has clones, so editing one bond's constraints does not touch the other. Its
    // operator list starts out empty: the OR of the source is not carried over.
    EXPECT_NE(copy.constraints().front(), source.constraints().front());
    EXPECT_TRUE(copy.logicCombination().operators().empty());

    source.clearConstraints();
    EXPECT_EQ(source.logicCombination().kind(), 0);
}

TEST(QueryBondTest, BondTypeHelpers)
{
    // Puts all the types into a single constraint, so they are alternatives of one list and not
    // separate constraints joined by operators. Mode 1 turns the list into an exclusion.
    const auto typed = [](std::vector<Bond::Type> types, int mode) {
        auto bond = boost::make_shared<QueryBond>();
        auto constraint = boost::make_shared<BondTypeConstraint>();
        for (const auto type : types)
            constraint->addBondType(type);
        constraint->setMatchMode(mode);
        bond->addConstraintWithOperator(chemistry::HighPrecedenceAnd, constraint);
        return bond;
    };
    struct Case
    {
        const char* name;
        QueryBondPtr bond;
        bool aromaticOnly;
        bool hasAromatic;
        bool hasDouble;
        Bond::Type representative;
    };
    // A bond with no type constraint accepts every type, so it has both aromatic and double but is
    // not aromatic only, and single represents it. For an accepting list the first type represents
    // it. An exclusion list accepts what it leaves out: excluding aromatic still allows double and
    // is represented by single.
    const std::vector<Case> cases{
        {"no type constraint", boost::make_shared<QueryBond>(), false, true, true, Bond::Single},
        {"double, single", typed({Bond::Double, Bond::Single}, 0), false, false, true,
         Bond::Double},
        {"aromatic", typed({Bond::Aromatic, Bond::AromaticSingle}, 0), true, true, false,
         Bond::Aromatic},
        {"not aromatic", typed({Bond::Aromatic}, 1), false, false, true, Bond::Single},
        {"single or aromatic", typed({Bond::Single, Bond::Aromatic}, 0), false, true, false,
         Bond::Single},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(isAromaticOnlyQueryBond(*c.bond), c.aromaticOnly);
        EXPECT_EQ(hasAromaticBondType(*c.bond), c.hasAromatic);
        EXPECT_EQ(hasBondType(*c.bond, Bond::Double), c.hasDouble);
        EXPECT_EQ(representativeBondType(*c.bond), c.representative);
    }
}

TEST(QueryBondTest, CyclicityLabel)
{
    QueryBond ring;
    ring.setBondCyclicity(0);
    EXPECT_EQ(bondCyclicityLabel(ring), "r");
    QueryBond chain;
    chain.setBondCyclicity(1);
    EXPECT_EQ(bondCyclicityLabel(chain), "ch");
    // Ring (0) or chain (1) covers every bond, so the pair says nothing worth showing and the
    // label is empty, as it is for a bond with no cyclicity constraint.
    QueryBond both;
    both.addConstraintWithOperator(chemistry::Or, boost::make_shared<BondCyclicityConstraint>(0));
    both.addConstraintWithOperator(chemistry::Or, boost::make_shared<BondCyclicityConstraint>(1));
    EXPECT_EQ(bondCyclicityLabel(both), "");
    EXPECT_EQ(bondCyclicityLabel(QueryBond()), "");
}

TEST(QueryBondTest, MatchesWithLogic)
{
    Molecule molecule;
    molecule.addAtom(boost::make_shared<Atom>(C));
    molecule.addAtom(boost::make_shared<Atom>(C));
    // Adding a bond returns a pair, and its first member is the edge descriptor that matching
    // works with.
    const auto edge = molecule.addBondOfType(0, 1, Bond::Double).first;

    EXPECT_TRUE(QueryBond().matches(edge, molecule));
    EXPECT_TRUE(QueryBond(Bond::Double).matches(edge, molecule));
    EXPECT_FALSE(QueryBond(Bond::Single).matches(edge, molecule));

    QueryBond singleOrDouble(Bond::Single);
    singleOrDouble.addConstraintWithOperator(chemistry::Or,
                                             boost::make_shared<BondTypeConstraint>(Bond::Double));
    EXPECT_TRUE(singleOrDouble.matches(edge, molecule));
    // (single or double) and triple: false, mixed kind through group evaluation
    singleOrDouble.addConstraintWithOperator(chemistry::LowPrecedenceAnd,
                                             boost::make_shared<BondTypeConstraint>(Bond::Triple));
    EXPECT_FALSE(singleOrDouble.matches(edge, molecule));
}

TEST(QueryBondTest, BuiltFromMoleculeBond)
{
    Bond bond(Bond::Double);
    bond.setInRing(true);
    bond.setWedge(0);
    bond.setDoubleBondStereo(corvane::EZStereoChemistry(1));

    // The constraints come in a fixed order: type, ring membership, then stereo. Wedge code 0
    // means no wedge and adds nothing, which is why there are three and not four.
    const auto all = makeQueryBondFromBond(bond, 0x400 | 0x800 | 0x200);
    ASSERT_EQ(all->constraintCount(), 3u);
    EXPECT_EQ(all->bondTypes(), std::vector<Bond::Type>{Bond::Double});
    EXPECT_EQ(bondCyclicityLabel(*all), "r");
    EXPECT_TRUE(boost::dynamic_pointer_cast<BondStereoCIPConstraint>(all->constraints()[2]));

    // Ring membership was not set on this bond, so no cyclicity constraint is made even though the
    // mask asks for one. The wedge constraint therefore moves up to second place.
    Bond undetermined(Bond::Single);
    undetermined.setWedge(3);
    const auto wedged = makeQueryBondFromBond(undetermined, 0x400 | 0x800 | 0x200);
    ASSERT_EQ(wedged->constraintCount(), 2u);
    EXPECT_TRUE(boost::dynamic_pointer_cast<BondWedgeTypeConstraint>(wedged->constraints()[1]));

    Bond chain(Bond::Single);
    // Setting the flag to false is not the same as leaving it unset: it is a known answer and
    // produces the chain constraint.
    chain.setInRing(false);
    EXPECT_EQ(bondCyclicityLabel(*makeQueryBondFromBond(chain, 0x400)), "ch");
    EXPECT_EQ(makeQueryBondFromBond(chain, 0x100000)->constraintCount(), 0u);
}

TEST(QueryAtomTest, SettingThePositionItHoldsLeavesItsEditStampAsItWas)
{
    struct Case
    {
        const char* name;
        corvane::XYCoordinate held;
        corvane::XYCoordinate set;
        bool changes;
    };
    // The stamp has to change exactly when the stored bits change. Comparing with == would miss
    // the step from zero to negative zero, which are equal as numbers, and a tolerance would miss
    // the neighbouring float produced by nextafter. Setting an unset position to unset again is no
    // change.
    const Case cases[] = {
        {"the same point", {1.5f, -2.0f}, {1.5f, -2.0f}, false},
        {"unset to unset", {}, {}, false},
        {"another x", {1.5f, -2.0f}, {1.25f, -2.0f}, true},
        {"another y", {1.5f, -2.0f}, {1.5f, 2.0f}, true},
        {"a point nearly the same", {1.5f, -2.0f}, {std::nextafter(1.5f, 2.0f), -2.0f}, true},
        {"zero to negative zero", {0.0f, 0.0f}, {-0.0f, 0.0f}, true},
        {"unset to a point", {}, {0.0f, 0.0f}, true},
        {"a point to unset", {0.0f, 0.0f}, {}, true},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        QueryAtom atom(corvane::ElementType(6));
        atom.setPosition(test.held);
        // Taken after the starting position is in place, so that this first assignment does not
        // count as the change being looked for.
        const std::uint64_t before = atom.editStamp();
        atom.setPosition(test.set);
        EXPECT_EQ(atom.editStamp() != before, test.changes);
        // Compared as bits for the same reason: a float comparison would accept 0.0 where -0.0 was
        // set and so hide a value that had not been stored.
        EXPECT_EQ(std::bit_cast<std::uint32_t>(atom.position().x()),
                  std::bit_cast<std::uint32_t>(test.set.x()));
        EXPECT_EQ(std::bit_cast<std::uint32_t>(atom.position().y()),
                  std::bit_cast<std::uint32_t>(test.set.y()));
    }
}
