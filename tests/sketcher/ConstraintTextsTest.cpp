// Unwritable-constraint summaries, linker summaries, element capitalisation and the presets of
// the charge, hydrogen-count and neighbour-count editors.

#include "sketcher/ConstraintTexts.h"
#include "sketcher/ConditionSelectionWidget.h"

#include "canvas/GraphicsLinker.h"
#include "query/AtomConstraints.h"
#include "query/BondConstraints.h"
#include "query/CombinedAtomConstraints.h"
#include "query/LinkerConstraints.h"
#include "query/QueryAtom.h"
#include "query/QueryBond.h"
#include "query/SubstructureSearchQuery.h"
#include "smarts/ConstraintHelpTexts.h"

#include <boost/make_shared.hpp>

#include <QComboBox>
#include <QSpinBox>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

using Strings = std::vector<std::string>;

AtomConstraintPtr charge(const Conditions::IntConditionPtr& condition)
{
    return boost::make_shared<FormalChargeConstraint>(condition);
}

AtomConstraintPtr heavyAtomCount(const Conditions::IntConditionPtr& condition)
{
    auto count = boost::make_shared<BondCountConstraint>(condition);
    // Mode 3 is what the "both kinds" case further down expects in the Heavy Atoms editor.
    count->setCountMode(3);
    return count;
}

/// A chain of carbon query atoms carrying the given extra constraints, one list per atom.
SubstructureSearchQuery chain(const std::vector<std::vector<AtomConstraintPtr>>& atoms)
{
    SubstructureSearchQuery query;
    std::size_t previous = 0;
    for (std::size_t index = 0; index < atoms.size(); ++index) {
        auto atom = boost::make_shared<QueryAtom>(corvane::ElementType(6));
        for (const auto& constraint : atoms[index])
            atom->addConstraint(constraint);
        // Bonds join the vertices that addAtom returned, not loop positions. Three lists give
        // three carbons and two single bonds, one list gives no bond, and an empty outer list
        // gives an empty query.
        const std::size_t vertex = query.addAtom(atom);
        if (index > 0)
            query.addBondOfType(previous, vertex, corvane::Bond::Single);
        previous = vertex;
    }
    return query;
}

void addLinker(SubstructureSearchQuery& query, int first, int second)
{
    query.addSubstructureConstraint(
        boost::make_shared<LinkerConstraint>(first, second, Conditions::makeInclusiveRange(1, 3)));
}

// Each query's whole summary is compared, so an extra, repeated or misplaced entry fails. Equality
// conditions on charge and hydrogen count are expected to add nothing, while a less-than charge
// adds its help text and a heavy-atom count adds a fixed phrase even with an equality condition.
TEST(ConstraintTextsTest, SummaryListsWhatSmartsCannotCarry)
{
    // The help text is taken from the function rather than spelled out, so its wording can change
    // without breaking the cases. The '<' check makes sure that it does describe a less-than
    // condition.
    const std::string lessThanCharge = memberHelpText(charge(Conditions::makeLessThan(1)));
    ASSERT_NE(lessThanCharge.find('<'), std::string::npos);
    struct Case
    {
        const char* name;
        std::function<SubstructureSearchQuery()> query;
        Strings expected;
    };
    const Case cases[] = {
        {"empty query", [] { return SubstructureSearchQuery(); }, {}},
        {"equality conditions only",
         [] {
             return chain(
                 {{charge(Conditions::makeEqualTo(1))},
                  {boost::make_shared<HydrogenCountConstraint>(Conditions::makeEqualTo(2))}});
         },
         {}},
        {"same less-than charge twice",
         [] {
             // Two atoms carry separate constraints with equal text, and one entry is expected:
             // repeats are dropped by text, not by object.
             return chain(
                 {{charge(Conditions::makeLessThan(1))}, {charge(Conditions::makeLessThan(1))}});
         },
         {lessThanCharge}},
        {"heavy atom count",
         [] {
             return chain({{heavyAtomCount(Conditions::makeEqualTo(2))}, {}});
         },
         {"heavy atom neighbours"}},
        {"two linkers",
         [] {
             auto query = chain({{}, {}, {}});
             addLinker(query, 0, 1);
             addLinker(query, 1, 2);
             return query;
         },
         {"bond path length constraint"}},
        {"everything, sorted by bytes",
         [] {
             // The heavy-atom count brings two entries here, its help text for the greater-than
             // condition and the fixed phrase; with the linker and the charge that makes four.
             auto query = chain({{heavyAtomCount(Conditions::makeGreaterThan(1))},
                                 {charge(Conditions::makeLessThan(1))}});
             addLinker(query, 0, 1);
             return query;
         },
         {"bond path length constraint", lessThanCharge,
          memberHelpText(heavyAtomCount(Conditions::makeGreaterThan(1))), "heavy atom neighbours"}},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        Strings expected = each.expected;
        // Only the expected list is sorted, because the place of a generated help text depends on
        // its wording. The summary is compared as it comes, which checks that it is already in
        // byte order.
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(substructureConstraintSummary(each.query()), expected);
    }
}

TEST(ConstraintTextsTest, LinkerSummaryNamesLengthAndAcyclicPaths)
{
    GraphicsLinker linker(nullptr);
    linker.setLengthCondition(Conditions::makeInclusiveRange(2, 4));
    // Cyclicity 0 adds no word to the text. With noRingBonds the same linker keeps its 2-4 range
    // and gets one more word before "bonds".
    linker.setCyclicity(0);
    EXPECT_EQ(bondConstraintSummary(linker).toStdString(), "bond path length between 2-4 bonds");
    linker.setCyclicity(LinkerConstraint::noRingBonds);
    EXPECT_EQ(bondConstraintSummary(linker).toStdString(),
              "bond path length between 2-4 acylic bonds");
}

TEST(ConstraintTextsTest, HelpTextsComeFromTheSmartsHelpTexts)
{
    QueryBond bond;
    EXPECT_EQ(bondConstraintHelpText(bond), "any bond");
    QueryAtom atom(corvane::ElementType(7));
    atom.addConstraint(charge(Conditions::makeEqualTo(1)));
    EXPECT_EQ(atomConstraintHelpText(atom), QString::fromStdString(queryAtomHelpText(atom)));
    // Two empty strings would pass the comparison above, so the text must also hold something.
    EXPECT_FALSE(atomConstraintHelpText(atom).isEmpty());
}

TEST(ConstraintTextsTest, CapitalisesLettersAfterNonLetters)
{
    // A letter is raised when it starts the text or follows a non-letter, so "1c" gives "1C" and
    // "c-o;n" gives "C-O;N". Other letters stay as typed: "CL" is not turned into "Cl".
    const std::pair<const char*, const char*> cases[] = {
        {"c", "C"},         {"na", "Na"}, {"1c", "1C"},   {"cl, n", "Cl, N"}, {"CL", "CL"},
        {"c,o n", "C,O N"}, {"", ""},     {" br", " Br"}, {"c-o;n", "C-O;N"}, {"cL", "CL"},
    };
    for (const auto& [typed, expected] : cases) {
        SCOPED_TRACE(typed);
        EXPECT_EQ(capitaliseElementText(QString::fromLatin1(typed)), QString::fromLatin1(expected));
    }
}

// Each neighbour-count editor shows the last count of its own kind; counts of ring bonds only
// ("x2") belong to neither.
TEST(ConstraintTextsTest, NeighbourCountPresetsShowTheirOwnKindOnly)
{
    const auto count = [](int kind, int ringBondsOnly, int value) {
        auto constraint = boost::make_shared<BondCountConstraint>(Conditions::makeEqualTo(value));
        constraint->setCountMode(kind);
        constraint->setRingBondsOnly(ringBondsOnly);
        return constraint;
    };
    struct Case
    {
        const char* name;
        std::vector<AtomConstraintPtr> constraints;
        int bondCount;  // shown by the "Bond Count" editor; -1 when it stays at "Greater than" 9
        int heavyAtoms; // shown by the "Heavy Atoms" editor
    };
    // In the case with a ring-bond count of 2 and a bond count of 3, the ring-bond count is added
    // last. An editor that merely took the last count would show 2, while 3 is expected. The last
    // case passes the modes as the numbers 2 and 3 and expects the same split as the named modes.
    const Case cases[] = {
        {"none", {}, -1, -1},
        {"a bond count", {count(BondCountConstraint::AllBonds, 0, 2)}, 2, -1},
        {"a heavy-atom count", {count(BondCountConstraint::HeavyAtoms, 0, 1)}, -1, 1},
        {"a count of ring bonds", {count(BondCountConstraint::AllBonds, 1, 2)}, -1, -1},
        {"a bond count after a count of ring bonds",
         {count(BondCountConstraint::AllBonds, 0, 3), count(BondCountConstraint::AllBonds, 1, 2)},
         3,
         -1},
        {"both kinds", {count(2, 0, 4), count(3, 0, 2)}, 4, 2},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        QueryAtom atom(corvane::ElementType(6));
        for (const AtomConstraintPtr& constraint : each.constraints)
            atom.addConstraint(constraint);
        for (const bool heavyAtoms : {false, true}) {
            SCOPED_TRACE(heavyAtoms ? "Heavy Atoms" : "Bond Count");
            ConditionSelectionWidget widget;
            // No case uses greater-than or 9, so this starting state shows whether the preset
            // touched the widget.
            widget.setCondition(Conditions::makeGreaterThan(9));
            presetNeighbourCountSelection(widget, atom, heavyAtoms);
            // A count is never negative here, so -1 can mark an editor that must stay as it
            // started. The other rows hold equality conditions, hence "Equal to" with the count
            // itself.
            const int shown = heavyAtoms ? each.heavyAtoms : each.bondCount;
            EXPECT_EQ(widget.findChild<QComboBox*>("operatorComboBox_")->currentText(),
                      shown < 0 ? "Greater than" : "Equal to");
            EXPECT_EQ(widget.spinBox()->value(), shown < 0 ? 9 : shown);
        }
    }
}

// The return value and the widget are checked together. True means the widget shows the atom's
// condition: with no such constraint it changes to "Any" and the number 5 stays. False means that
// one condition cannot stand for the atom, and the widget must keep "Greater than" 5.
TEST(ConstraintTextsTest, PresetsTakeTheOneCountConstraint)
{
    using Preset = bool (*)(ConditionSelectionWidget&, const QueryAtom&);
    struct Case
    {
        const char* name;
        Preset preset;
        std::function<void(QueryAtom&)> build;
        bool result;
        QString choice; // after starting from "Greater than" 5
        int value;
    };
    const auto combined = [](const AtomConstraintPtr& child) {
        auto constraint = boost::make_shared<CombinedAtomConstraint>();
        constraint->addConstraint(child);
        return constraint;
    };
    const Case cases[] = {
        {"no charge constraint", presetChargeSelection, [](QueryAtom&) {}, true, "Any", 5},
        {"one charge", presetChargeSelection,
         [](QueryAtom& atom) { atom.addConstraint(charge(Conditions::makeEqualTo(-2))); }, true,
         "Equal to", -2},
        {"charge inside a combined constraint", presetChargeSelection,
         [&](QueryAtom& atom) {
             atom.addConstraint(combined(charge(Conditions::makeNotEqualTo(1))));
         },
         true, "Not equal to", 1},
        {"two charges joined by OR", presetChargeSelection,
         [](QueryAtom& atom) {
             atom.addConstraint(charge(Conditions::makeEqualTo(1)));
             atom.addConstraintWithOperator(chemistry::Or, charge(Conditions::makeEqualTo(-1)));
         },
         false, "Greater than", 5},
        {"two charges joined by AND", presetChargeSelection,
         [](QueryAtom& atom) {
             atom.addConstraint(charge(Conditions::makeNotEqualTo(1)));
             atom.addConstraint(charge(Conditions::makeNotEqualTo(-1)));
         },
         false, "Greater than", 5},
        {"an OR elsewhere on the atom", presetChargeSelection,
         [](QueryAtom& atom) {
             // A single charge is present, yet the preset must decline: with OR the atom need not
             // have that charge, so showing "Equal to" 1 would say too much.
             atom.addConstraint(charge(Conditions::makeEqualTo(1)));
             atom.addConstraintWithOperator(
                 chemistry::Or, boost::make_shared<ElementTypeConstraint>(corvane::ElementType(8)));
         },
         false, "Greater than", 5},
        {"hydrogen count", presetHydrogenCountSelection,
         [](QueryAtom& atom) {
             // The charge comes first so that the hydrogen preset must pass over it; taking the
             // first constraint whatever its kind would show 1 instead of 3.
             atom.addConstraint(charge(Conditions::makeEqualTo(1)));
             atom.addConstraint(
                 boost::make_shared<HydrogenCountConstraint>(Conditions::makeLessThan(3)));
         },
         true, "Less than", 3},
        {"no hydrogen count beside a charge", presetHydrogenCountSelection,
         [](QueryAtom& atom) { atom.addConstraint(charge(Conditions::makeEqualTo(1))); }, true,
         "Any", 5},
        // The editor sets total counts: an implicit count of 1 is not its "1".
        {"a count of implicit hydrogens", presetHydrogenCountSelection,
         [](QueryAtom& atom) {
             auto implicit =
                 boost::make_shared<HydrogenCountConstraint>(Conditions::makeEqualTo(1));
             // Only the count mode is at issue here: the hydrogen case above keeps the default
             // mode and is accepted.
             implicit->setCountMode(HydrogenCountConstraint::Implicit);
             atom.addConstraint(implicit);
         },
         false, "Greater than", 5},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        ConditionSelectionWidget widget;
        // A QSpinBox clamps values to its range, so the range must cover negatives before the
        // preset runs; with a minimum of 0 the charge -2 would show as 0.
        widget.spinBox()->setRange(-9, 9);
        widget.setCondition(Conditions::makeGreaterThan(5));
        QueryAtom atom(corvane::ElementType(6));
        each.build(atom);
        EXPECT_EQ(each.preset(widget, atom), each.result);
        EXPECT_EQ(widget.findChild<QComboBox*>("operatorComboBox_")->currentText(), each.choice);
        EXPECT_EQ(widget.spinBox()->value(), each.value);
    }
}

} // namespace
