/*
 * Checks how single atom and bond constraints become SMARTS text, and how a writer reports what it
 * could not express. Each table row goes through its own SmartsWriter, which gives two results to
 * compare: the returned text and the list of numeric codes gathered on the way. The codes fall
 * into two groups: 1, 2 and 3 mark a constraint as unrepresentable, while 4 to 8 record a loss
 * without setting that flag. The first test fixes this bookkeeping by feeding codes in directly,
 * and the later tests rely on it to tell a written constraint from a failed one.
 */
#include "smarts/SmartsVisitors.h"
#include "smarts/SmartsWriter.h"

#include "WriterFixtures.h"

#include <gtest/gtest.h>

using namespace fixtures;
using namespace Conditions;

// Drives the report without writing any constraint, so a failure here points at the bookkeeping or
// the fixed texts and not at the conversion to SMARTS.
TEST(SmartsReport, CodesTextsAndFlags)
{
    SmartsWriter writer;
    EXPECT_FALSE(writer.hasDroppedConstraints());
    EXPECT_FALSE(writer.hasUnrepresentableConstraints());
    // The second 4 shows that codes are kept in the order recorded and are not merged. A filter
    // that wants its code reported once has to see to that itself before recording.
    for (const int code : {4, 5, 6, 7, 8, 4})
        writer.recordDroppedCode(code);
    EXPECT_TRUE(writer.hasDroppedConstraints());
    EXPECT_FALSE(writer.hasUnrepresentableConstraints());
    EXPECT_EQ(writer.droppedConstraints(), (std::vector<int>{4, 5, 6, 7, 8, 4}));
    // One code from the lower group is enough to raise the flag, whatever milder codes came before
    // it. Clearing then takes the flag down again, so it follows the recorded codes.
    writer.recordDroppedCode(3);
    EXPECT_TRUE(writer.hasUnrepresentableConstraints());
    writer.clearDroppedCodes();
    EXPECT_FALSE(writer.hasUnrepresentableConstraints());

    // Code 0 has a text although it stands for no loss. The rows 9 and -1 lie just outside the
    // known range on either side and must both reach the fallback text, so a new code 9 would need
    // its own text and a change to this table.
    const std::vector<std::pair<int, std::string>> texts = {
        {0, "No Error"},
        {1, "Could not write atom constraint"},
        {2, "Could not write bond constraint"},
        {3, "Could not write substructure constraint"},
        {4, "Chirality constraint was not consistent with a\nhydrogen count constraint"},
        {5, "Insufficient atoms to define tetrahedral chirality"},
        {6, "Too many neighbours on chiral atom"},
        {7, "Could not write a double bond stereo configuration"},
        {8, "Could not negate isotope"},
        {9, "Unknown Error Condition"},
        {-1, "Unknown Error Condition"},
    };
    for (const auto& [code, text] : texts) {
        SCOPED_TRACE(code);
        EXPECT_EQ(smartsErrorText(code), text);
    }
    // The two flag sets are numbered separately although they share a name: keeping the constraint
    // order is 0x20 for a single atom but 1 for the whole writer. Passing the writer's 1 as an
    // atom flag would ask for BracketAtom instead.
    EXPECT_EQ(AtomSmartsFlags::BracketAtom, 1u);
    EXPECT_EQ(AtomSmartsFlags::KeepConstraintOrder, 0x20u);
    EXPECT_EQ(AtomSmartsFlags::HydrogenSymbols, 0x40u);
    EXPECT_EQ(SmartsWriter::KeepConstraintOrder, 1u);
    EXPECT_EQ(SmartsWriter::InputOrder, 2u);
}

namespace {

// One row of the atom table. The defaults let a plain row stop after its text; a row that needs
// flags must also spell out handled, because the members are filled by position.
struct PrimitiveCase
{
    const char* name;
    AtomConstraintPtr constraint;
    std::string text; // ignored when not handled
    bool handled = true;
    std::uint32_t flags = 0;
};

// Builds a hydrogen count with a chosen count mode, which is set after construction. Mode 1 is the
// one written "h"; the rows below pass 0 and 3 to show that other modes come out as "H".
AtomConstraintPtr hydrogens(IntConditionPtr c, int mode)
{
    auto constraint = boost::make_shared<HydrogenCountConstraint>(std::move(c));
    constraint->setCountMode(mode);
    return constraint;
}

AtomConstraintPtr ringCount(IntConditionPtr c)
{
    return boost::make_shared<RingCountConstraint>(std::move(c));
}

} // namespace

TEST(AtomSmartsVisitor, Primitives)
{
    const std::uint32_t H = AtomSmartsFlags::HydrogenSymbols;
    // Bare letters drive several rows. "H" means exactly one, so a count of 1 loses its digit, but
    // "h" means at least one, so 1 stays "h1". "R" means in some ring, so R > 0 is "R" and R = 0
    // is "!R". In element lists a comma means or, while a negated list becomes adjoining
    // negations: not (6 or 7) is "!#6!#7". Carbon and nitrogen go by number because "C" and "N"
    // would also demand an aliphatic atom.
    const std::vector<PrimitiveCase> cases = {
        {"any atom", boost::make_shared<AnyAtomConstraint>(0), "*"},
        {"no atom", boost::make_shared<AnyAtomConstraint>(1), "!*"},
        {"aromatic", aromatic(), "<a>"},
        {"aliphatic", aliphatic(), "<A>"},
        {"charge +1", charge(makeEqualTo(1)), "+"},
        {"charge -1", charge(makeEqualTo(-1)), "-"},
        {"charge +2", charge(makeEqualTo(2)), "+2"},
        {"charge -3", charge(makeEqualTo(-3)), "-3"},
        {"charge 0", charge(makeEqualTo(0)), "+0"},
        {"charge != 1", charge(makeNotEqualTo(1)), "!+1"},
        {"charge != 0", charge(makeNotEqualTo(0)), "!+0"},
        {"charge < 1", charge(makeLessThan(1)), "", false},
        {"H1", totalHydrogens(makeEqualTo(1)), "H"},
        {"H0", totalHydrogens(makeEqualTo(0)), "H0"},
        {"H3", totalHydrogens(makeEqualTo(3)), "H3"},
        {"H != 1", totalHydrogens(makeNotEqualTo(1)), "!H"},
        {"H != 2", totalHydrogens(makeNotEqualTo(2)), "!H2"},
        // Every mode but 1 counts hydrogen neighbours, as "H" does.
        {"mode 0 as H", hydrogens(makeEqualTo(2), 0), "H2"},
        {"mode 3 as H", hydrogens(makeNotEqualTo(1), 3), "!H"},
        {"h2", implicitHydrogens(makeEqualTo(2)), "h2"},
        {"h1 keeps its number", implicitHydrogens(makeEqualTo(1)), "h1"},
        {"h != 1", implicitHydrogens(makeNotEqualTo(1)), "!h1"},
        {"H < 2", totalHydrogens(makeLessThan(2)), "", false},
        {"R = 0", ringCount(makeEqualTo(0)), "!R"},
        {"R = 2", ringCount(makeEqualTo(2)), "R2"},
        {"R > 0", ringCount(makeGreaterThan(0)), "R"},
        {"R > 1", ringCount(makeGreaterThan(1)), "", false},
        {"R != 0", ringCount(makeNotEqualTo(0)), "!R0"},
        {"D3", bondCount(makeEqualTo(3), 0), "D3"},
        {"X3", bondCount(makeEqualTo(3), 2), "X3"},
        {"x3 kind 2 ring", bondCount(makeEqualTo(3), 2, 1), "x3"},
        {"x3 kind 0 ring", bondCount(makeEqualTo(3), 0, 1), "x3"},
        // Kind 1 (heavy atoms and unwedged hydrogens) and unknown kinds have no letter: "x"
        // reads back as ring bonds of kind 2.
        {"kind 1", bondCount(makeEqualTo(3), 1), "", false},
        {"kind 1 ring", bondCount(makeEqualTo(3), 1, 1), "", false},
        {"kind 7", bondCount(makeEqualTo(3), 7), "", false},
        {"heavy atoms", bondCount(makeEqualTo(3), 3), "", false},
        {"!D2", bondCount(makeNotEqualTo(2), 0), "!D2"},
        {"v4", boost::make_shared<AtomValenceConstraint>(makeEqualTo(4)), "v4"},
        {"!r5", boost::make_shared<RingSizeConstraint>(makeNotEqualTo(5)), "!r5"},
        {"13", boost::make_shared<MassNumberConstraint>(makeEqualTo(13)), "13"},
        {"!12", boost::make_shared<MassNumberConstraint>(makeNotEqualTo(12)), "!12"},
        {"link id", boost::make_shared<AtomLinkIDConstraint>(), "", false},
        {"CIP", boost::make_shared<AtomStereoCIPConstraint>(), "", false},
        {"isotope", boost::make_shared<IsotopeConstraint>(), "", false},
        {"(6)", element({6}), "#6"},
        {"(17)", element({17}), "Cl"},
        {"(17, 35)", element({17, 35}), "Cl,Br"},
        {"(6, 7)", element({6, 7}), "#6,#7"},
        {"negated (6, 7)", element({6, 7}, 1), "!#6!#7"},
        {"(1)", element({1}), "#1"},
        {"(1) symbols", element({1}), "H", true, H},
        {"negated (1) symbols", element({1}, 1), "!#1", true, H},
        {"(1002)", element({1002}), "2#1"},
        {"(1002) symbols", element({1002}), "2H", true, H},
        {"(1003)", element({1003}), "3#1"},
        {"(11, 14, 34)", element({11, 14, 34}), "Na,Si,Se"},
        {"(113) by number", element({113}), "#113"},
        {"(1001)", element({1001}), "*"},
        {"negated (1001)", element({1001}, 1), "!*"},
        {"(6, 1001)", element({6, 1001}), "#6,*"},
        {"(1000)", element({1000}), "", false},
        {"empty", element({}), "*"},
        {"empty negated", element({}, 1), "!*"},
    };
    for (const PrimitiveCase& c : cases) {
        SCOPED_TRACE(c.name);
        SmartsWriter writer;
        const std::string text = writer.atomConstraintSmarts(c.constraint, c.flags);
        // Only the unrepresentable flag is compared here, so a row that recorded code 8 would
        // still count as handled. That is why the negated isotope has a test of its own.
        EXPECT_EQ(!writer.hasUnrepresentableConstraints(), c.handled);
        if (c.handled)
            EXPECT_EQ(text, c.text);
        else
            EXPECT_EQ(writer.droppedConstraints(), std::vector<int>{1});
    }
}

// Element value 1002 is written "2#1" when not negated. Negated, the mass is left out and "!#1"
// excludes hydrogen of any mass, more than the constraint asked for. The text is still returned,
// and code 8 tells the caller that it differs in meaning.
TEST(AtomSmartsVisitor, NegatedIsotopeIsWrittenAndReported)
{
    SmartsWriter writer;
    EXPECT_EQ(writer.atomConstraintSmarts(element({1002}, 1), 0), "!#1");
    EXPECT_EQ(writer.droppedConstraints(), std::vector<int>{8});
    EXPECT_FALSE(writer.hasUnrepresentableConstraints());
}

TEST(BondSmartsVisitor, Primitives)
{
    struct Case
    {
        const char* name;
        BondConstraintPtr constraint;
        std::string text;
        bool handled = true;
    };
    // Types are written in ascending order and not in list order: (3, 1) gives "-,#". Single or
    // aromatic needs no symbol in SMARTS, but an omitted symbol cannot be negated, so the negated
    // list must name both parts as "!-!:".
    const std::vector<Case> cases = {
        {"any", boost::make_shared<AnyBondConstraint>(0), "~"},
        {"no bond", boost::make_shared<AnyBondConstraint>(1), "!~"},
        {"ring", boost::make_shared<BondCyclicityConstraint>(0), "@"},
        {"chain", boost::make_shared<BondCyclicityConstraint>(1), "!@"},
        {"CIP", boost::make_shared<BondStereoCIPConstraint>(), "", false},
        {"wedge", boost::make_shared<BondWedgeTypeConstraint>(), "", false},
        {"(1)", bondTypes({1}), "-"},
        {"(2)", bondTypes({2}), "="},
        {"(3, 1)", bondTypes({3, 1}), "-,#"},
        {"negated (2)", bondTypes({2}, 1), "!="},
        {"(1, 5)", bondTypes({1, 5}), ""},
        {"(1, 20, 21)", bondTypes({1, 20, 21}), ""},
        // 5, 20 and 21 are one type: aromatic only, not "single or aromatic".
        {"(5, 20)", bondTypes({5, 20}), ":"},
        // A negated single-or-aromatic list keeps its meaning.
        {"negated (1, 5)", bondTypes({1, 5}, 1), "!-!:"},
        {"(4)", bondTypes({4}), "$"},
        {"(0)", bondTypes({0}), "", false},
        {"(7) has no symbol", bondTypes({7}), "", false},
        {"empty", bondTypes({}), "~"},
        {"empty negated", bondTypes({}, 1), "!~"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SmartsWriter writer;
        const std::string text = writer.bondConstraintSmarts(c.constraint);
        // The report decides whether a bond was written, not the text: a bond without a symbol is
        // a valid result, so testing the text for emptiness would take single-or-aromatic bonds
        // for failures.
        EXPECT_EQ(!writer.hasUnrepresentableConstraints(), c.handled);
        if (c.handled)
            EXPECT_EQ(text, c.text);
        else
            EXPECT_EQ(writer.droppedConstraints(), std::vector<int>{2});
    }
}
