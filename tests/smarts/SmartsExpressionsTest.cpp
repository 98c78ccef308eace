/*
 * Checks the text SmartsWriter gives for single atoms and bonds, and the helper functions that
 * group, expand and spell their constraints. The fixtures build each atom or bond in memory from
 * operator and constraint pairs; atomSmarts or bondSmarts then gets it with flags, marks and a
 * last argument that clears what earlier calls left behind. The writer keeps state between calls:
 * a failed atom blocks later ones until cleared, and the codes of dropped constraints stay
 * readable afterwards. The table tests therefore take a new writer for each case, while the
 * failure test shares one on purpose.
 */
#include "smarts/SmartsExpressions.h"
#include "smarts/SmartsWriter.h"

#include "WriterFixtures.h"

#include "chemistry/Annotations.h"

#include <gtest/gtest.h>

using namespace fixtures;
using namespace Conditions;

namespace {

// Greater than zero is the form written as a bare "R", as in "[#1R]".
AtomConstraintPtr ringCountAbove0()
{
    return boost::make_shared<RingCountConstraint>(makeGreaterThan(0));
}

AtomConstraintPtr ringSize(int n)
{
    return boost::make_shared<RingSizeConstraint>(makeEqualTo(n));
}

// Changes the atom it is given and returns the same pointer, so pass a freshly built atom; one
// shared with another case would get the number there too.
QueryAtomPtr mapped(QueryAtomPtr atom, unsigned int number)
{
    corvane::setReactionMapId(*atom, number);
    return atom;
}

// Value 2 writes "@" and 1 writes "@@"; orUnspecified adds "?" and implicitHydrogen adds "H". The
// operator comes last here, so that calls can leave it out, but first in the struct. It joins the
// mark to the one before: 2 gives a comma, as in "@,@@".
ChiralityMark mark(int value, bool orUnspecified = false, bool implicitHydrogen = false, int op = 1)
{
    return {op, value, orUnspecified, implicitHydrogen};
}

// Wraps the constraint in a query of one atom, so element 6 comes out as "$([#6])".
AtomConstraintPtr recursiveOf(const AtomConstraintPtr& inner)
{
    auto query = boost::make_shared<SubstructureSearchQuery>();
    query->addAtom(atomOf(inner));
    return boost::make_shared<RecursiveAtomConstraint>(query);
}

} // namespace

TEST(SmartsAtomWriter, Examples)
{
    // These combined constraints are shared by several cases, so the expected texts hold only
    // while the writer leaves its input unchanged.
    const auto carbonAromatic = combined({{And, element({6})}, {And, aromatic()}});
    const auto carbonAliphatic = combined({{And, element({6})}, {And, aliphatic()}});
    struct Case
    {
        const char* name;
        QueryAtomPtr atom;
        std::string text;
        std::uint32_t flags = 0;
        std::vector<ChiralityMark> marks = {};
    };
    // A comma binds looser than an AND, so a hydrogen count joined with And is repeated in each
    // alternative, "[#6H,#7H]", while LowAnd can follow once after ";". A mark after alternatives
    // also needs ";" to hold for all of them. One hydrogen alone is "[*H]", because "[H]" reads as
    // a hydrogen atom. Element code 1002 is deuterium, written with its mass as "[2H]". The
    // isotope constraint has no SMARTS form and gives no text.
    const std::vector<Case> cases = {
        {"no constraints", atomOf(std::vector<Member>{}), "*"},
        {"map number 5", mapped(atomOf(std::vector<Member>{}), 5), "[*:5]"},
        {"dialog", atomOf(std::vector<Member>{}), "[*]", AtomSmartsFlags::BracketAtom},
        {"carbon", atomOf(element({6})), "[#6]"},
        {"chlorine", atomOf(element({17})), "Cl"},
        {"C or N", atomOf(element({6, 7})), "[#6,#7]"},
        {"C or N, H1", atomOf({{And, element({6, 7})}, {And, totalHydrogens(makeEqualTo(1))}}),
         "[#6H,#7H]"},
        {"C or N; H1", atomOf({{And, element({6, 7})}, {LowAnd, totalHydrogens(makeEqualTo(1))}}),
         "[#6,#7;H]"},
        {"C and aromatic top level", atomOf({{And, element({6})}, {And, aromatic()}}), "c"},
        {"combined c", atomOf(carbonAromatic), "c"},
        {"negated combined c", atomOf(combined({{And, element({6})}, {And, aromatic()}}, 1)),
         "[!c]"},
        {"combined OR", atomOf(combined({{And, element({6})}, {Or, aromatic()}})), "[#6,a]"},
        {"H1 alone", atomOf(totalHydrogens(makeEqualTo(1))), "[*H]"},
        {"H2 alone", atomOf(totalHydrogens(makeEqualTo(2))), "[H2]"},
        {"H+", atomOf({{And, element({1})}, {And, charge(makeEqualTo(1))}}), "[H+]"},
        {"deuterium", atomOf(element({1002})), "[2H]"},
        {"hydrogen with ring count", atomOf({{And, element({1})}, {And, ringCountAbove0()}}),
         "[#1R]"},
        {"C@H", atomOf(carbonAliphatic), "[C@H]", 0, {mark(2, false, true)}},
        {"C@@?H", atomOf(carbonAliphatic), "[C@@?H]", 0, {mark(1, true, true)}},
        {"C@H:3", mapped(atomOf(carbonAliphatic), 3), "[C@H:3]", 0, {mark(2, false, true)}},
        {"two marks", atomOf(element({6})), "[#6;@,@@]", 0, {mark(2), mark(1, false, false, 2)}},
        {"mark after comma", atomOf(element({6, 7})), "[#6,#7;@]", 0, {mark(2)}},
        {"mark after !H",
         atomOf({{And, element({6})}, {And, totalHydrogens(makeNotEqualTo(1))}}),
         "[#6!H;@]",
         0,
         {mark(2)}},
        {"bare mark", atomOf(std::vector<Member>{}), "[@]", 0, {mark(2)}},
        {"bare mark with H", atomOf(std::vector<Member>{}), "[*@H]", 0, {mark(2, false, true)}},
        {"isotope", atomOf(boost::make_shared<IsotopeConstraint>()), ""},
        {"any atom", atomOf(boost::make_shared<AnyAtomConstraint>(0)), "*"},
        {"no atom", atomOf(boost::make_shared<AnyAtomConstraint>(1)), "[!*]"},
        // A file's atom whose symbol names no element ("*", "R") holds the any-atom code.
        {"any-atom code", atomOf(element({1001})), "[*]"},
        {"any-atom code mapped", mapped(atomOf(element({1001})), 1), "[*:1]"},
        {"any-atom code with charge",
         atomOf({{And, element({1001})}, {And, charge(makeEqualTo(1))}}), "[*+]"},
        {"aromatic alone", atomOf(aromatic()), "a"},
        {"aliphatic N", atomOf(combined({{And, element({7})}, {And, aliphatic()}})), "N"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SmartsWriter writer;
        EXPECT_EQ(writer.atomSmarts(*c.atom, c.flags, c.marks, true), c.text);
    }
}

// One writer serves all the steps, so their order matters: each expectation depends on what the
// last call left or cleared.
TEST(SmartsAtomWriter, FailuresAndReports)
{
    SmartsWriter writer;
    EXPECT_EQ(writer.atomSmarts(*atomOf(boost::make_shared<IsotopeConstraint>()), 0, {}, true), "");
    EXPECT_EQ(writer.droppedConstraints(), std::vector<int>{1});
    // Once unrepresentable, later atoms written without clearing give nothing.
    EXPECT_EQ(writer.atomSmarts(*atomOf(element({17})), 0, {}, false), "");
    // Clearing lifts the block: the same chlorine that gave nothing a moment ago is written again.
    EXPECT_EQ(writer.atomSmarts(*atomOf(element({17})), 0, {}, true), "Cl");

    // The second argument negates the element. The text leaves out deuterium's mass and so says
    // less than the constraint; unlike the isotope this does not fail the atom, but code 8 reports
    // the loss.
    EXPECT_EQ(writer.atomSmarts(*atomOf(element({1002}, 1)), 0, {}, true), "[!#1]");
    // Comparing the whole list also shows that the earlier code 1 is gone.
    EXPECT_EQ(writer.droppedConstraints(), std::vector<int>{8});

    // An unwritable member makes the combined constraint unwritable: code 1, not the member's.
    const auto withIsotope = combined({{And, element({6})},
                                       {And, element({1002}, 1)},
                                       {And, boost::make_shared<IsotopeConstraint>()}});
    EXPECT_EQ(writer.atomSmarts(*atomOf(withIsotope), 0, {}, true), "");
    EXPECT_EQ(writer.droppedConstraints(), std::vector<int>{1});
}

// Two element lists joined by AND have to become alternatives of single elements: 2 times 3 values
// give 6 groups, each with the charge repeated in it.
TEST(SmartsAtomWriter, DistributesElementAlternatives)
{
    const auto atom =
        atomOf({{And, element({6, 7})}, {And, element({8, 9, 16})}, {And, charge(makeEqualTo(1))}});
    const ConstraintGrouping groups = collectAtomSmartsTerms(*atom);
    // Stops here on a wrong count, since the loop below indexes pairs, which has six entries, by
    // group.
    ASSERT_EQ(groups.size(), 6u);
    // The first list changes slowest: 6 is paired with 8, 9 and 16 before 7 has its turn.
    const std::vector<std::pair<int, int>> pairs = {{6, 8}, {6, 9}, {6, 16},
                                                    {7, 8}, {7, 9}, {7, 16}};
    for (std::size_t i = 0; i < groups.size(); ++i) {
        SCOPED_TRACE(i);
        // The first group has no alternative before it, so it starts with And; the others are
        // joined by Or.
        EXPECT_EQ(groups[i].leadingOperator, i == 0 ? And : Or);
        ASSERT_EQ(groups[i].constraints.size(), 3u);
        const auto first =
            boost::dynamic_pointer_cast<ElementTypeConstraint>(groups[i].constraints[0]);
        const auto second =
            boost::dynamic_pointer_cast<ElementTypeConstraint>(groups[i].constraints[1]);
        // The casts give null for another constraint type, so this has to come before the
        // dereferences below.
        ASSERT_TRUE(first && second);
        EXPECT_EQ(first->elementTypes().front(), pairs[i].first);
        EXPECT_EQ(second->elementTypes().front(), pairs[i].second);
        // Compares pointers, not contents: the charge is the very object the atom holds, so
        // changing it through a group would change the query.
        EXPECT_EQ(groups[i].constraints[2], atom->constraints()[2]) << "shared, not copied";
    }
    EXPECT_EQ(atom->constraintCount(), 3u) << "the query is not modified";

    // The sizes multiply: 2 times 3 times 2 is 12.
    EXPECT_EQ(expandValueCombinations({{1, 2}, {3, 4, 5}, {6, 7}}).size(), 12u);
    // One empty list leaves nothing to pick from, so the whole product is empty; no lists at all
    // also give no combination, not a single empty one.
    EXPECT_TRUE(expandValueCombinations({{1, 2}, {}}).empty());
    EXPECT_TRUE(expandValueCombinations({}).empty());
}

// "<a>" and "<A>" stand for aromatic and aliphatic until the neighbouring text is known. Directly
// after one plain number, or with a hydrogen count between, the placeholder merges into the
// symbol: "#6<a>" becomes "c" and "#7H<A>" becomes "NH". Elsewhere it turns into a plain "a" or
// "A", as after ";", where it has to hold for both alternatives. The "&" in "R&a" and "N&h1" keeps
// them from reading as radium and nihonium. "#1" stays a number, because "H" would read as a
// hydrogen count.
TEST(SmartsAtomWriter, Placeholders)
{
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"#6<a>", "c"},
        {"#7H<A>", "NH"},
        {"#6,#7;<a>", "#6,#7;a"},
        {"*<A>", "*A"},
        {"#6,#7", "#6,#7"},
        // Negated, nested and recursive text keeps its meaning.
        {"!#6<a>", "!#6a"},
        {"<a>$(C#N)", "a$(C#N)"},
        {"<a>$([#8])", "a$([#8])"},
        {"#6<a>$([#8])", "c$([#8])"},
        // Standard symbols, lower case only where the reader has an aromatic symbol.
        {"#17<A>", "Cl"},
        {"#17<a>", "#17a"},
        {"#34<a>", "se"},
        {"#1<A>", "#1A"},
        {"#6#7<a>", "#6#7a"},
        // A symbol never swallows the next primitive ("Cr" is chromium, "Ar" argon).
        {"#6<A>r5", "C&r5"},
        {"*<A>r5", "*A&r5"},
        {"R<a>", "R&a"},
        {"#7h1<A>", "N&h1"},
    };
    for (const auto& [in, out] : cases) {
        SCOPED_TRACE(in);
        EXPECT_EQ(resolveAromaticityPlaceholders(in), out);
    }
    EXPECT_EQ(numberPrimitiveSymbol("#6"), "C");
    // 0 and 119 lie just outside the known elements 1 to 118, and a lone "#" has no number; all
    // three give an empty string, not an error.
    EXPECT_EQ(numberPrimitiveSymbol("#0"), "");
    EXPECT_EQ(numberPrimitiveSymbol("#119"), "");
    EXPECT_EQ(numberPrimitiveSymbol("#"), "");
}

TEST(SmartsAtomWriter, NestedTextKeepsItsMeaning)
{
    // Marks come before flags here, the reverse of the struct in Examples, so a case that sets
    // only flags must write empty braces for the marks.
    struct Case
    {
        const char* name;
        QueryAtomPtr atom;
        std::string text;
        std::vector<ChiralityMark> marks = {};
        std::uint32_t flags = 0;
    };
    const auto massNumber = [](int value) {
        return boost::make_shared<MassNumberConstraint>(makeEqualTo(value));
    };
    // Both constraints are shared by several cases below, as the writer does not change them.
    const auto plusOne = charge(makeEqualTo(1));
    const auto oneHydrogen = totalHydrogens(makeEqualTo(1));
    // Asks for constraints in the order they were added. The writer still departs from it where
    // that order would read back differently: "[+H]" can stay, but a hydrogen count in front needs
    // the star, "[*H+]".
    const std::uint32_t keepOrder = AtomSmartsFlags::KeepConstraintOrder;
    // "!" reaches a single primitive, so a negated group is wrapped as a recursive query: "!#6R"
    // would mean a ring atom other than carbon, while "!$([#6R])" denies both together. "F&r5" is
    // split so as not to read as francium. An "H" inside a recursion or in "Hg" is not the atom's
    // own hydrogen count, so a mark must not attach to it.
    const std::vector<Case> cases = {
        {"not carbon, aromatic", atomOf({{And, element({6}, 1)}, {And, aromatic()}}), "[!#6a]"},
        {"aromatic with recursive nitrile",
         atomOf({{And, aromatic()}, {And, recursiveOf(element({6}))}}), "[a$([#6])]"},
        {"recursive oxygen stays #8", atomOf({{And, aromatic()}, {And, recursiveOf(element({8}))}}),
         "[a$([#8])]"},
        {"chlorine aliphatic", atomOf({{And, element({17})}, {And, aliphatic()}}), "[ClA]"},
        {"bromine aromatic", atomOf({{And, element({35})}, {And, aromatic()}}), "[Bra]"},
        {"fluorine ring size", atomOf({{And, element({9})}, {And, ringSize(5)}}), "[F&r5]"},
        {"mark outside recursion",
         atomOf({{And, combined({{And, element({6})}, {And, aliphatic()}})},
                 {And, recursiveOf(totalHydrogens(makeEqualTo(1)))}}),
         "[C$([*H])@]",
         {mark(2)}},
        {"mercury is no hydrogen count", atomOf(element({80})), "[Hg@]", {mark(2)}},
        {"negated conjunction",
         atomOf(combined({{And, element({6})}, {And, ringCountAbove0()}}, 1)), "[!$([#6R])]"},
        {"negated alternatives", atomOf(combined({{And, element({6})}, {Or, element({7})}}, 1)),
         "[!$([#6,#7])]"},
        // "[H+]", "[2H]" and "[H]" would read back as hydrogen atoms.
        {"charged atom with one H", atomOf({{And, plusOne}, {And, oneHydrogen}}), "[*H+]"},
        {"charged atom with one H, kept order",
         atomOf({{And, plusOne}, {And, oneHydrogen}}),
         "[+H]",
         {},
         keepOrder},
        {"one H then charge, kept order",
         atomOf({{And, oneHydrogen}, {And, plusOne}}),
         "[*H+]",
         {},
         keepOrder},
        {"mass 2 with one H", atomOf({{And, oneHydrogen}, {And, massNumber(2)}}), "[*2H]"},
        {"charged atom, mark with H", atomOf(plusOne), "[*@H+]", {mark(2, false, true)}},
        // A mass number after "H" or "#6" reads as their count or number.
        {"mass 2 then hydrogen, kept order",
         atomOf({{And, massNumber(2)}, {And, element({1})}}),
         "[2H]",
         {},
         keepOrder},
        {"carbon then mass 13, kept order",
         atomOf({{And, element({6})}, {And, massNumber(13)}}),
         "[13#6]",
         {},
         keepOrder},
        {"two H then mass 2, kept order",
         atomOf({{And, totalHydrogens(makeEqualTo(2))}, {And, massNumber(2)}}),
         "[2H2]",
         {},
         keepOrder},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SmartsWriter writer;
        EXPECT_EQ(writer.atomSmarts(*c.atom, c.flags, c.marks, true), c.text);
        // Rearranged or wrapped text must still carry every constraint, so nothing may be reported
        // as dropped.
        EXPECT_FALSE(writer.hasDroppedConstraints());
    }
}

// Single or aromatic is what an unwritten bond means, so it gives no text, or just the slash when
// marked. Another type needs ";" before the mark, "-;/". The ring condition is repeated for each
// type, "=@,#@", since in "=,#@" it would hold for the triple bond only. A bond without
// constraints stays "~" even when marked.
TEST(SmartsBondWriter, Examples)
{
    const auto single = bondTypes({1});
    const auto ring = boost::make_shared<BondCyclicityConstraint>(0);
    struct Case
    {
        const char* name;
        QueryBondPtr bond;
        std::string text;
        std::vector<BondDirectionMark> marks = {};
    };
    // Value 1 writes "/" and 2 writes "\"; the first flag joins the mark to the one before it with
    // a comma, the second adds "?".
    const BondDirectionMark up{1, false, false};
    const std::vector<Case> cases = {
        {"no constraints", bondOf({}), "~"},
        {"no constraints with mark", bondOf({}), "~", {up}},
        {"single", bondOf({{And, single}}), "-"},
        {"ring single", bondOf({{And, single}, {And, ring}}), "-@"},
        {"single or aromatic as groups", bondOf({{And, bondTypes({1})}, {Or, bondTypes({5})}}), ""},
        {"single or aromatic, mark", bondOf({{And, bondTypes({1, 5})}}), "/", {up}},
        {"single, mark", bondOf({{And, single}}), "-;/", {up}},
        {"either", bondOf({{And, single}}), "-;/,\\", {up, {2, true, false}}},
        {"unspecified", bondOf({{And, single}}), "-;/?", {{1, false, true}}},
        {"double or triple in a ring", bondOf({{And, bondTypes({2, 3})}, {And, ring}}), "=@,#@"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SmartsWriter writer;
        EXPECT_EQ(writer.bondSmarts(*c.bond, 0, c.marks, true), c.text);
    }
    SmartsWriter writer;
    EXPECT_EQ(writer.bondSmarts(*bondOf({{And, boost::make_shared<BondWedgeTypeConstraint>()}}), 0,
                                {}, true),
              "");
    // An unwritable bond constraint reports code 2, where an atom's reports 1.
    EXPECT_EQ(writer.droppedConstraints(), std::vector<int>{2});
}

TEST(SmartsAtomWriter, HelpersAgree)
{
    // The operators are 1 for AND, 2 for OR and 3 for the low-precedence AND. The second argument
    // matters for 1 only: without it an AND is written as nothing, the primitives standing side by
    // side.
    EXPECT_EQ(logicOperatorSmarts(2, false), ",");
    EXPECT_EQ(logicOperatorSmarts(3, true), ";");
    EXPECT_EQ(logicOperatorSmarts(1, true), "&");
    EXPECT_EQ(logicOperatorSmarts(1, false), "");
    EXPECT_EQ(chiralitySmarts({mark(2), mark(1, false, false, 2)}), "@,@@");
    EXPECT_EQ(chiralitySmarts({mark(2), mark(0, false, false, 2)}), "@,")
        << "operator written all the same";

    // The two counts share the number 1 and differ only in count mode; 2 is the mode of the
    // totalHydrogens fixture, as the lookup below shows.
    HydrogenCountConstraint one(makeEqualTo(1));
    one.setCountMode(2);
    HydrogenCountConstraint implicitOne(makeEqualTo(1));
    implicitOne.setCountMode(1);
    EXPECT_EQ(hydrogenCountArchiveText(one), hydrogenCountArchiveText(one));
    // The archive text has to include the mode, or a total and an implicit count of one would pass
    // for the same constraint.
    EXPECT_NE(hydrogenCountArchiveText(one), hydrogenCountArchiveText(implicitOne));
    ConstraintGroup group;
    group.constraints = {element({6}), totalHydrogens(makeEqualTo(1))};
    // The search goes by content, as "one" is a separate object, but returns the pointer held in
    // the group.
    EXPECT_EQ(findIdenticalGroupConstraint(group, one), group.constraints[1]);
    // An equal number in another mode is no match and gives null.
    EXPECT_FALSE(findIdenticalGroupConstraint(group, implicitOne));
}
