/*
 * Checks that an atom's constraints and its label text convert into one another. One table builds
 * query atoms with the helper functions and compares the text atomLabelText gives. A second goes
 * the other way: applyAtomLabelText turns typed text into constraints, which are read back and
 * then shown again through atomLabelText. Further tests cover which texts count as labels, what
 * repeated edits report, and how a label is placed beside its neighbours.
 */
#include "CanvasTestSupport.h"

#include "canvas/AtomLabelText.h"
#include "query/Conditions.h"

#include <boost/make_shared.hpp>

#include <gtest/gtest.h>

namespace {

using corvane::ElementType;
using Elements = std::vector<ElementType>;

// Mode 0 lists the elements and mode 1 excludes them, so N in mode 1 is labelled "!N".
boost::shared_ptr<ElementTypeConstraint> elements(const Elements& list, int mode = 0)
{
    auto constraint = boost::make_shared<ElementTypeConstraint>(list);
    constraint->setMatchMode(mode);
    return constraint;
}

AtomConstraintPtr charge(int value)
{
    return boost::make_shared<FormalChargeConstraint>(
        boost::make_shared<Conditions::EqualTo<int>>(value));
}

QueryAtomPtr queryAtomWith(const std::vector<AtomConstraintPtr>& constraints)
{
    auto atom = boost::make_shared<QueryAtom>();
    for (const auto& constraint : constraints)
        atom->addConstraint(constraint);
    return atom;
}

TEST(AtomLabelTextTest, QueryAtomLabels)
{
    const ElementType C{6}, N{7}, O{8}, S{16}, F{9}, Cl{17}, Br{35}, I{53};
    struct Case
    {
        const char* name;
        std::vector<AtomConstraintPtr> constraints;
        const char* text;
    } cases[] = {
        {"list", {elements({N, O})}, "N,O"},
        {"too long", {elements({C, N, O, S})}, "VA"},
        {"negated", {elements({N}, 1)}, "!N"},
        {"negated too long", {elements({C, N, O}, 1)}, "VA"},
        {"mixed", {elements({N}), elements({O}, 1)}, "VA"},
        {"two plain", {elements({N}), elements({N, O})}, "N,O"},
        {"hetero", {elements({ElementType(1), C}, 1)}, "Q"},
        {"halogen", {elements({I, Cl, F, Br})}, "X"},
        {"split halogen", {elements({F, Br}), elements({Cl, Br, I})}, "VA"},
        {"charge zero", {elements({N}), charge(0)}, "N+0"},
        {"charge -2", {elements({O}), charge(-2)}, "O--"},
        {"two charges", {elements({N}), charge(1), charge(1)}, "N"},
        {"nothing", {}, "A"},
        {"charge only", {charge(1)}, "A+"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(atomLabelText(queryAtomWith(c.constraints)), QString::fromLatin1(c.text));
    }
    // Match mode 2 lists its elements as mode 0 does: hydrogen or carbon is no heteroatom.
    EXPECT_FALSE(isHeteroatomQueryAtom(queryAtomWith({elements({ElementType(1), C}, 2)})));
    EXPECT_TRUE(isHalogenQueryAtom(queryAtomWith({elements({I, Cl, F, Br}, 2)})));
    EXPECT_FALSE(isHalogenQueryAtom(queryAtomWith({elements({I, Cl, F, Br}, 1)})));
    EXPECT_EQ(atomColour(queryAtomWith({elements({O})}), ElementColourMap(0)), QColor(212, 0, 0));
    EXPECT_EQ(atomColour(queryAtomWith({elements({N, O})}), ElementColourMap(0)),
              QColor(Qt::black));
}

TEST(AtomLabelTextTest, TypedTextBecomesConstraints)
{
    // A comma with nothing after it adds carbon, so "N," gives N,C. The digit in "Fe3+" is
    // dropped, leaving charge 1. "!q" turns Q's exclusion of C and H into a plain list of them.
    struct Case
    {
        const char* typed;
        bool accepted;
        Elements listed;
        int mode;
        // Empty expects no charge constraint; 0 expects one that holds zero, as for "S-0".
        std::optional<int> charge;
        const char* shown;
    } cases[] = {
        {"q", true, {ElementType(6), ElementType(1)}, 1, {}, "Q"},
        {"!q", true, {ElementType(6), ElementType(1)}, 0, {}, "C,H"},
        {"x+",
         true,
         {ElementType(9), ElementType(17), ElementType(35), ElementType(53)},
         0,
         1,
         "X+"},
        {"N,O", true, {ElementType(7), ElementType(8)}, 0, {}, "N,O"},
        {"N,", true, {ElementType(7), ElementType(6)}, 0, {}, "N,C"},
        {"Fe3+", true, {ElementType(26)}, 0, 1, "Fe+"},
        {"a", true, {}, 0, {}, "A"},
        {"S-0", true, {ElementType(16)}, 0, 0, "S+0"},
        {"!N,O", false, {ElementType(6)}, 0, {}, "C"},
        {"Ch", false, {ElementType(6)}, 0, {}, "C"},
        {"Zz9+", false, {ElementType(6)}, 0, {}, "C"},
        {"N,Qq", false, {ElementType(6)}, 0, {}, "C"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // The state before typing: rejected text must leave both the carbon and the aromaticity
        // constraint, while accepted text must clear the latter.
        auto atom = boost::make_shared<QueryAtom>(ElementType(6));
        atom->addConstraint(boost::make_shared<AtomAromaticityConstraint>(1));
        EXPECT_EQ(applyAtomLabelText(atom, QString::fromLatin1(c.typed)), c.accepted);
        const auto found = findAtomConstraints<ElementTypeConstraint>(*atom);
        // Ends the test on a wrong count, because front() on an empty result would be undefined.
        // Even "a" leaves one constraint, with an empty list.
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(found.front()->elementTypes(), c.listed);
        EXPECT_EQ(found.front()->matchMode(), c.mode);
        const auto charges = findAtomConstraints<FormalChargeConstraint>(*atom);
        EXPECT_EQ(charges.size(), c.charge ? 1u : 0u);
        if (c.charge && !charges.empty()) {
            EXPECT_EQ(dynamic_cast<const Conditions::EqualTo<int>&>(*charges.front()->condition())
                          .value(),
                      *c.charge);
        }
        EXPECT_EQ(findAtomConstraints<AtomAromaticityConstraint>(*atom).empty(), c.accepted);
        EXPECT_EQ(atomLabelText(atom), QString::fromLatin1(c.shown));
    }
    // The symbol lookup takes no charge: "Fe3+" gives AnyAtom here, though applyAtomLabelText
    // reads it as iron with charge 1.
    EXPECT_EQ(normaliseElementSymbol(QStringLiteral("Fe3+")), corvane::AnyAtom);
    EXPECT_EQ(normaliseElementSymbol(QStringLiteral("cl")), 17);
    EXPECT_EQ(normaliseElementSymbol(QStringLiteral("+n")), corvane::AnyAtom);
    EXPECT_EQ(normaliseElementSymbol(QString()), 6);
    EXPECT_EQ(normaliseElementSymbol(QStringLiteral("D")), corvane::Deuterium);
}

TEST(AtomLabelTextTest, OnlyElementsAndLabelClassesAreLabelText)
{
    for (const char* text : {"", "n", "Cl", "cl", "!o", "N,O", "N,", "A", "q", "x+", "Fe3+", "*",
                             "S-0", "D", "VA", "VAzz"}) {
        SCOPED_TRACE(text);
        EXPECT_TRUE(isTypedLabelText(QString::fromLatin1(text)));
    }
    // One unknown symbol spoils the whole list: "Os,Zz" fails although Os is an element.
    for (const char* text : {"Ch", "Zz9+", "N,Qq", "R1", "!Xx", "Os,Zz"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(isTypedLabelText(QString::fromLatin1(text)));
    }
}

TEST(AtomLabelTextTest, ChangeReportingAndVaKeepsElements)
{
    auto atom = boost::make_shared<QueryAtom>(ElementType(7));
    EXPECT_TRUE(applyAtomLabelText(atom, QStringLiteral("O")));
    // Repeating "O" returns false though the text is acceptable, so false covers both refused and
    // unchanged text.
    EXPECT_FALSE(applyAtomLabelText(atom, QStringLiteral("O")));
    EXPECT_TRUE(applyAtomLabelText(atom, QStringLiteral("O+")));
    EXPECT_TRUE(applyAtomLabelText(atom, QStringLiteral("O+")));

    auto listed =
        queryAtomWith({elements({ElementType(7), ElementType(8), ElementType(16), ElementType(15)}),
                       charge(2), boost::make_shared<AnyAtomConstraint>(1)});
    // "VA" is also the label shown for a list of four, so typing it keeps the element list and
    // removes the other constraints.
    applyAtomLabelText(listed, QStringLiteral("VA"));
    EXPECT_EQ(findAtomConstraints<ElementTypeConstraint>(*listed).front()->elementTypes().size(),
              4u);
    EXPECT_TRUE(findAtomConstraints<FormalChargeConstraint>(*listed).empty());
    EXPECT_EQ(listed->constraintCount(), 1u);

    // Without a sign the output argument keeps its value, hence the 7. In "+N++-" three plus signs
    // less one minus give 2, and the earlier 7 is not added in.
    int value = 7;
    EXPECT_FALSE(parseChargeSuffix(QStringLiteral("N"), value));
    EXPECT_EQ(value, 7);
    EXPECT_TRUE(parseChargeSuffix(QStringLiteral("+N++-"), value));
    EXPECT_EQ(value, 2);
}

TEST(AtomLabelTextTest, LabelPartsStandAwayFromNeighbours)
{
    canvastest::Diagram diagram;
    GraphicsMolecule* molecule = diagram.molecule();
    GraphicsAtom* centre = canvastest::addAtomAt(molecule, 8, {0, 0});
    GraphicsAtom* right = canvastest::addAtomAt(molecule, 6, {34, 0});
    canvastest::addBondBetween(centre, right, corvane::Bond::Single);
    EXPECT_FALSE(prefersRightSide(centre));
    EXPECT_FALSE(prefersRightSide(nullptr));

    GraphicsAtom* lone = canvastest::addAtomAt(molecule, 7, {0, 100});
    EXPECT_TRUE(prefersRightSide(lone));
    GraphicsAtom* above = canvastest::addAtomAt(molecule, 6, {0, 66});
    GraphicsAtom* below = canvastest::addAtomAt(molecule, 6, {0, 134});
    canvastest::addBondBetween(lone, above, corvane::Bond::Single);
    canvastest::addBondBetween(lone, below, corvane::Bond::Single);
    // Neighbours straight above and below leave the right side preferred, unlike the bond to the
    // right of centre.
    EXPECT_TRUE(prefersRightSide(lone));

    // The result is centred on (5,5) whatever the rectangle's own position: width 10 + 4 = 14 and
    // height 20 + 4 = 24, so left is 5 - 7 = -2 and top is 5 - 12 = -7.
    const QRectF padded = paddedRectAround({5, 5}, QRectF(100, 100, 10, 20), 2);
    EXPECT_EQ(padded, QRectF(-2, -7, 14, 24));
}

} // namespace
