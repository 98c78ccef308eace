/*
 * Compares the English help texts of query atoms, single constraints and query bonds with expected
 * strings held in tables. Whole atoms and bonds go through grouping, ordering and parentheses,
 * whereas the single-constraint table shows the words each class contributes. The last tests check
 * a visitor used several times, the start of a stereo label and the parenthesis helper. The
 * strings are compared exactly, so a changed space in the wording fails a case.
 */
#include "smarts/ConstraintHelpTexts.h"

#include "WriterFixtures.h"

#include "query/LinkerConstraints.h"

#include <gtest/gtest.h>

using namespace fixtures;
using namespace Conditions;

namespace {

AtomConstraintPtr ringSize(int n)
{
    return boost::make_shared<RingSizeConstraint>(makeEqualTo(n));
}

BondConstraintPtr inRing()
{
    return boost::make_shared<BondCyclicityConstraint>(0);
}

// When linked is set, the inner query gets a second atom and a linker constraint between atoms 0
// and 1. The help text of such a constraint is expected to be empty, not a pattern that silently
// lacks the linker.
AtomConstraintPtr recursiveOf(const AtomConstraintPtr& inner, bool linked = false)
{
    auto query = boost::make_shared<SubstructureSearchQuery>();
    query->addAtom(atomOf(inner));
    if (linked) {
        query->addAtom(atomOf(element({6})));
        query->addSubstructureConstraint(
            boost::make_shared<LinkerConstraint>(0, 1, makeEqualTo(2)));
    }
    return boost::make_shared<RecursiveAtomConstraint>(query);
}

} // namespace

TEST(ConstraintHelpTexts, QueryAtoms)
{
    const auto cOrN = element({6, 7});
    struct Case
    {
        const char* name;
        QueryAtomPtr atom;
        std::string text;
    };
    // Parentheses appear when a text of several parts is joined to another: "carbon or nitrogen"
    // stands bare alone but is wrapped before "and charge =1". Members joined by And are put in
    // class order, so charge, carbon, hydrogens reads carbon, hydrogens, charge. Special names
    // depend on the set of elements and not on its order: {1, 6} and {6, 1} negated both read "any
    // heteroatom", and the four halogens are listed unsorted on purpose. Without the negation, {1,
    // 6} is simply "hydrogen or carbon".
    const std::vector<Case> cases = {
        {"no constraints", atomOf(std::vector<Member>{}), "any atom"},
        {"carbon", atomOf(element({6})), "carbon"},
        {"carbon or nitrogen", atomOf(element({6, 7})), "carbon or nitrogen"},
        {"list and charge", atomOf({{And, element({6, 7})}, {And, charge(makeEqualTo(1))}}),
         "(carbon or nitrogen) and charge =1"},
        {"class order",
         atomOf({{And, charge(makeEqualTo(1))},
                 {And, element({6})},
                 {And, totalHydrogens(makeEqualTo(1))}}),
         "carbon and hydrogens=1 and charge =1"},
        {"OR then low AND",
         atomOf(
             {{And, element({6})}, {Or, element({7})}, {LowAnd, totalHydrogens(makeEqualTo(1))}}),
         "(carbon or nitrogen) and hydrogens=1"},
        {"AND then OR",
         atomOf({{And, element({6})}, {And, charge(makeEqualTo(1))}, {Or, element({7})}}),
         "(carbon and charge =1) or nitrogen"},
        {"two segments",
         atomOf({{And, element({7})},
                 {Or, element({8})},
                 {LowAnd, charge(makeEqualTo(1))},
                 {Or, charge(makeEqualTo(0))}}),
         "(nitrogen or oxygen) and (charge =1 or charge =0)"},
        {"heteroatom", atomOf(element({1, 6}, 1)), "any heteroatom"},
        {"heteroatom reversed", atomOf(element({6, 1}, 1)), "any heteroatom"},
        {"hydrogen or carbon", atomOf(element({1, 6})), "hydrogen or carbon"},
        {"halogen", atomOf({{And, element({35, 9, 53, 17})}, {And, charge(makeEqualTo(-1))}}),
         "any halogen and charge =-1"},
        {"not carbon", atomOf(element({6}, 1)), "not (carbon)"},
        {"not C or N", atomOf(element({6, 7}, 1)), "not (carbon or nitrogen)"},
        {"empty negated", atomOf(element({}, 1)), "any element"},
        {"sulphur", atomOf(element({16})), "sulphur"},
        {"empty text first",
         atomOf({{And, boost::make_shared<IsotopeConstraint>()}, {And, ringSize(6)}}),
         "any isotope and ring size =6"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(queryAtomHelpText(*c.atom), c.text);
    }
}

TEST(ConstraintHelpTexts, AtomConstraints)
{
    struct Case
    {
        const char* name;
        AtomConstraintPtr constraint;
        std::string text;
    };
    // Spacing differs by class and is part of the expected text: "ring size =6" and "charge =-1"
    // have a space before the condition, "hydrogens=1" and "mass number=13" do not. Aromaticity
    // joined to an element by And drops the "and", giving "aromatic nitrogen", while Or keeps its
    // word. Negating a combined constraint wraps its text in parentheses, and a negated list
    // inside one is wrapped as a whole before it is joined. A combined constraint without members
    // gives an empty text.
    const std::vector<Case> cases = {
        {"any", boost::make_shared<AnyAtomConstraint>(0), "any atom"},
        {"not any", boost::make_shared<AnyAtomConstraint>(1), "not any atom"},
        {"aromatic", aromatic(), "aromatic"},
        {"aliphatic", aliphatic(), "aliphatic"},
        {"link ids", boost::make_shared<AtomLinkIDConstraint>(OneOf<int>({1, 2})),
         "link id one of 1,2"},
        {"valence", boost::make_shared<AtomValenceConstraint>(makeEqualTo(4)), "valence =4"},
        {"charge", charge(makeEqualTo(-1)), "charge =-1"},
        {"hydrogens", totalHydrogens(makeEqualTo(1)), "hydrogens=1"},
        {"implicit", implicitHydrogens(makeEqualTo(0)), "implicit hydrogens=0"},
        {"mass", boost::make_shared<MassNumberConstraint>(makeEqualTo(13)), "mass number=13"},
        {"ring count", boost::make_shared<RingCountConstraint>(makeGreaterThan(0)),
         "ring count >0"},
        {"ring size", ringSize(6), "ring size =6"},
        {"explicit bonds", bondCount(makeEqualTo(2), 0), "explicit bonds=2"},
        {"cyclic explicit", bondCount(makeEqualTo(2), 0, 1), "cyclic explicit bonds=2"},
        {"heavy", bondCount(makeLessThanOrEqualTo(2), 3), "bonded heavy atoms<=2"},
        {"cyclic bonds", bondCount(makeEqualTo(2), 2, 1), "cyclic bonds=2"},
        {"bond count", bondCount(makeGreaterThan(1), 2), "bond count>1"},
        {"stereo none", boost::make_shared<AtomStereoCIPConstraint>(), "R or S or unspecified"},
        {"aromatic nitrogen", combined({{And, aromatic()}, {And, element({7})}}),
         "aromatic nitrogen"},
        {"not aromatic nitrogen", combined({{And, aromatic()}, {And, element({7})}}, 1),
         "not (aromatic nitrogen)"},
        {"aromatic or nitrogen", combined({{And, aromatic()}, {Or, element({7})}}),
         "aromatic or nitrogen"},
        {"negated list in combined",
         combined({{And, element({6, 7}, 1)}, {And, charge(makeEqualTo(1))}}),
         "(not (carbon or nitrogen)) and charge =1"},
        {"empty combined", combined({}), ""},
        {"recursive", recursiveOf(element({6})), "$([#6])"},
        {"empty text last",
         combined({{And, ringSize(6)}, {And, boost::make_shared<IsotopeConstraint>()}}),
         "ring size =6 and any isotope"},
        {"recursive dropped", recursiveOf(element({6}), true), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(memberHelpText(c.constraint), c.text);
    }
    // The helper returns a base class pointer, so the cast gives access to the match mode. A
    // negated recursive constraint gets a plain "not " in front, without the parentheses that a
    // combined one gets.
    auto negated = boost::dynamic_pointer_cast<RecursiveAtomConstraint>(recursiveOf(element({6})));
    negated->setMatchMode(1);
    EXPECT_EQ(memberHelpText(negated), "not $([#6])");

    // One visitor serves several constraints in turn; no text carries "<" or ">" unless its
    // condition does.
    AtomHelpTextVisitor visitor;
    // Each call must return the text of its own constraint only; words left over from the
    // constraint before would show up in the second or third result.
    EXPECT_EQ(constraintHelpText(visitor, aromatic()), "aromatic");
    EXPECT_EQ(constraintHelpText(visitor, boost::make_shared<IsotopeConstraint>()), "any isotope");
    EXPECT_EQ(constraintHelpText(visitor, charge(makeLessThan(2))), "charge <2");
}

TEST(ConstraintHelpTexts, QueryBonds)
{
    struct Case
    {
        const char* name;
        QueryBondPtr bond;
        std::string text;
    };
    // As with atoms, a list of bond types is wrapped only when something else is joined to it:
    // "single or aromatic" alone, "(single or aromatic) and in a ring" together. Excluding type 5
    // has a word of its own, "aliphatic", while excluding type 1 reads "not (single)". A bond
    // without constraints reads "any bond", but one that has just a wedge constraint gives an
    // empty text, so the two can be told apart.
    const std::vector<Case> cases = {
        {"no constraints", bondOf({}), "any bond"},
        {"single or aromatic", bondOf({{And, bondTypes({1, 5})}}), "single or aromatic"},
        {"in a ring", bondOf({{And, bondTypes({1, 5})}, {And, inRing()}}),
         "(single or aromatic) and in a ring"},
        {"aliphatic", bondOf({{And, bondTypes({5}, 1)}}), "aliphatic"},
        {"not single", bondOf({{And, bondTypes({1}, 1)}}), "not (single)"},
        {"not single and double", bondOf({{And, bondTypes({1, 2}, 1)}}), "not (single and double)"},
        {"chain", bondOf({{And, boost::make_shared<BondCyclicityConstraint>(1)}}), "in a chain"},
        {"any", bondOf({{And, boost::make_shared<AnyBondConstraint>(1)}}), "not any bond"},
        {"E/Z", bondOf({{And, boost::make_shared<BondStereoCIPConstraint>()}}),
         "E or Z or unspecified"},
        {"wedge only", bondOf({{And, boost::make_shared<BondWedgeTypeConstraint>()}}), ""},
        {"or groups", bondOf({{And, bondTypes({2})}, {Or, inRing()}}), "double or in a ring"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(queryBondHelpText(*c.bond), c.text);
    }
}

TEST(ConstraintHelpTexts, StereoLabelsAndJoining)
{
    const auto rs =
        boost::make_shared<AtomStereoCIPConstraint>(corvane::RSStereoChemistry(1), 0x10);
    const std::string text = memberHelpText(rs);
    // A search from the end that may start no later than position 0 finds the words only at the
    // very beginning, so this is a prefix test. The rest of the text is left open and is printed
    // on failure.
    EXPECT_EQ(text.rfind("must match ", 0), 0u) << text;

    std::string word = "x";
    // The helper changes the string it is given and does not return a new one.
    parenthesize(word);
    EXPECT_EQ(word, "(x)");
}
