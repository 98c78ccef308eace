// The bond constraint dialog: preset from a query bond, edited with clicks and keys, applied.

#include "SketcherToolTestSupport.h"

#include "sketcher/BondConstraintDialog.h"

#include "query/BondConstraints.h"
#include "query/QueryBond.h"

#include <boost/make_shared.hpp>

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

using Types = std::vector<corvane::Bond::Type>;

boost::shared_ptr<BondTypeConstraint> bondTypes(Types types)
{
    // Types are added in the order given, and the tests compare bondTypes() as a vector, so that
    // order is part of what they expect.
    auto constraint = boost::make_shared<BondTypeConstraint>();
    for (auto type : types)
        constraint->addBondType(type);
    return constraint;
}

/// Single or double, in a ring.
QueryBond singleOrDoubleRingBond()
{
    // The value 0 of the cyclicity constraint is what the dialog shows as "Ring", and 1 is what it
    // shows as "Chain".
    QueryBond bond;
    bond.addConstraintWithOperator(chemistry::HighPrecedenceAnd,
                                   bondTypes({corvane::Bond::Single, corvane::Bond::Double}));
    bond.addConstraintWithOperator(chemistry::HighPrecedenceAnd,
                                   boost::make_shared<BondCyclicityConstraint>(0));
    return bond;
}

template <typename Widget> Widget* child(const QWidget& dialog, const char* name)
{
    // EXPECT is used because gtest's ASSERT macros need a function returning void. A wrong name is
    // reported together with the name, and null is returned.
    auto* found = dialog.findChild<Widget*>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

bool checked(const QWidget& dialog, const char* name)
{
    return child<QCheckBox>(dialog, name)->isChecked();
}

/// Runs the dialog; the person's actions run once it is shown, then OK or Cancel is clicked.
int runDialog(BondConstraintDialog& dialog, std::function<void()> actions, bool accept)
{
    // The timer has to be queued before exec(), which blocks in its own event loop; the zero
    // timeout fires once that loop runs. The actions are copied into the lambda, and the dialog as
    // context object cancels the call if it is destroyed first.
    QTimer::singleShot(0, &dialog, [&dialog, actions, accept] {
        // The actions come before the button click because the click ends the dialog.
        actions();
        auto* box = child<QDialogButtonBox>(dialog, "buttonBox");
        QTest::mouseClick(box->button(accept ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel),
                          Qt::LeftButton);
    });
    return dialog.exec();
}

void chooseCyclicity(BondConstraintDialog& dialog, const QString& text)
{
    auto* combo = child<QComboBox>(dialog, "cyclicityComboBox_");
    combo->setFocus();
    // Home gives a known starting point whatever was chosen before, and Down then walks the list.
    // "Chain" at index 2 takes two presses. The index check ends the loop on the last item when
    // the text is not in the list.
    QTest::keyClick(combo, Qt::Key_Home);
    while (combo->currentText() != text && combo->currentIndex() < combo->count() - 1)
        QTest::keyClick(combo, Qt::Key_Down);
}

TEST(BondConstraintDialogTest, ConfirmingUnchangedWritesAnEquivalentBond)
{
    BondConstraintDialog dialog;
    EXPECT_EQ(dialog.windowTitle(), "Bond Constraints");
    EXPECT_FALSE(dialog.windowFlags().testFlag(Qt::WindowContextHelpButtonHint));
    QueryBond bond = singleOrDoubleRingBond();
    dialog.setQueryBond(bond, false, false);
    EXPECT_TRUE(checked(dialog, "singleCheckBox_"));
    EXPECT_TRUE(checked(dialog, "doubleCheckBox_"));
    EXPECT_FALSE(checked(dialog, "tripleCheckBox_"));
    EXPECT_FALSE(checked(dialog, "aromaticCheckBox_"));
    EXPECT_EQ(child<QComboBox>(dialog, "cyclicityComboBox_")->currentText(), "Ring");
    // The box is hidden because the second argument of setQueryBond was false. isHidden() can tell
    // this before the dialog has been shown, when isVisible() is false for everything.
    EXPECT_TRUE(child<QCheckBox>(dialog, "matchUnspecifiedCheckbox_")->isHidden());

    ASSERT_EQ(runDialog(
                  dialog, [] {}, true),
              QDialog::Accepted);
    // Writes into the bond that already holds both constraints, so the counts below show that they
    // are replaced and not added a second time.
    dialog.applyTo(bond);
    const auto types = findBondConstraints<BondTypeConstraint>(bond);
    ASSERT_EQ(types.size(), 1u);
    EXPECT_EQ(types.front()->bondTypes(), (Types{corvane::Bond::Single, corvane::Bond::Double}));
    EXPECT_EQ(types.front()->matchMode(), 0);
    const auto cyclicity = findBondConstraints<BondCyclicityConstraint>(bond);
    ASSERT_EQ(cyclicity.size(), 1u);
    EXPECT_EQ(cyclicity.front()->constraintValue(), 0);
    // Two in total, one of each kind, rules out a leftover of any other kind as well.
    EXPECT_EQ(bond.constraintCount(), 2u);
}

TEST(BondConstraintDialogTest, PersonEditsTypesAndCyclicity)
{
    QueryBond bond = singleOrDoubleRingBond();
    // A third constraint that no row edited here stands for, so that the test can tell whether
    // applying the dialog touches more than its own kinds.
    bond.addConstraintWithOperator(chemistry::HighPrecedenceAnd,
                                   boost::make_shared<AnyBondConstraint>(1));
    BondConstraintDialog dialog;
    dialog.setQueryBond(bond, false, false);
    ASSERT_EQ(
        runDialog(
            dialog,
            [&dialog] {
                // Clicks toggle the preset boxes: Single was on and goes off, Triple was off and
                // goes on, and Double is left alone. {Single, Double} therefore becomes {Double,
                // Triple}.
                QTest::mouseClick(child<QCheckBox>(dialog, "singleCheckBox_"), Qt::LeftButton);
                QTest::mouseClick(child<QCheckBox>(dialog, "tripleCheckBox_"), Qt::LeftButton);
                chooseCyclicity(dialog, "Chain");
            },
            true),
        QDialog::Accepted);
    dialog.applyTo(bond);
    auto types = findBondConstraints<BondTypeConstraint>(bond);
    ASSERT_EQ(types.size(), 1u);
    EXPECT_EQ(types.front()->bondTypes(), (Types{corvane::Bond::Double, corvane::Bond::Triple}));
    auto cyclicity = findBondConstraints<BondCyclicityConstraint>(bond);
    ASSERT_EQ(cyclicity.size(), 1u);
    EXPECT_EQ(cyclicity.front()->constraintValue(), 1);

    // "Any" in both rows removes both kinds; the any-bond constraint stays.
    ASSERT_EQ(runDialog(
                  dialog,
                  [&dialog] {
                      // The same dialog is run again without a new setQueryBond, so it starts from
                      // the first round's choices: Double, Triple and "Chain".
                      QTest::mouseClick(child<QCheckBox>(dialog, "anyCheckBox_"), Qt::LeftButton);
                      chooseCyclicity(dialog, "Any");
                  },
                  true),
              QDialog::Accepted);
    dialog.applyTo(bond);
    EXPECT_TRUE(findBondConstraints<BondTypeConstraint>(bond).empty());
    EXPECT_TRUE(findBondConstraints<BondCyclicityConstraint>(bond).empty());
    // Has to be an ASSERT, since front() on the next line needs a list that is not empty.
    ASSERT_EQ(bond.constraintCount(), 1u);
    EXPECT_NE(dynamic_cast<const AnyBondConstraint*>(bond.constraints().front().get()), nullptr);
}

TEST(BondConstraintDialogTest, CancelReturnsRejected)
{
    BondConstraintDialog dialog;
    // The preset gives the dialog something to accept, so the Rejected result comes from the
    // Cancel button alone.
    dialog.setQueryBond(singleOrDoubleRingBond(), false, false);
    EXPECT_EQ(runDialog(
                  dialog, [] {}, false),
              QDialog::Rejected);
}

TEST(BondConstraintDialogTest, PresetDecidesCyclicityAndMatchUnspecified)
{
    struct Case
    {
        const char* name;
        // A function rather than a bond, so that each row builds its own bond when the loop
        // reaches it.
        std::function<QueryBond()> bond;
        // Handed to setQueryBond as its second argument: whether the match-unspecified box is
        // wanted.
        bool show;
        // Handed to setQueryBond as its third argument: whether that box should be checked.
        bool match;
        QString cyclicity; // after starting from "Chain"
        bool checkBoxShown;
        bool checkBoxChecked;
    };
    // Adds one cyclicity constraint per value to a single bond. An empty list leaves the bond
    // without any, which the dialog must show as "Any".
    const auto withCyclicity = [](std::vector<int> values) {
        QueryBond bond(corvane::Bond::Single);
        for (int value : values)
            bond.addConstraintWithOperator(chemistry::HighPrecedenceAnd,
                                           boost::make_shared<BondCyclicityConstraint>(value));
        return bond;
    };
    // The value 7 matches no choice, so the combo box keeps "Chain" while the check box still
    // follows the arguments. In the last two rows, with two constraints of one kind, nothing of
    // the preset arrives: "Chain" stays, the box is shown although show is false, and it is
    // unchecked although match is true.
    const Case cases[] = {
        {"no wedged bond", [&] { return withCyclicity({}); }, false, false, "Any", false, false},
        {"wedged and marked", [&] { return withCyclicity({0}); }, true, true, "Ring", true, true},
        {"wedged, not marked", [&] { return withCyclicity({1}); }, true, false, "Chain", true,
         false},
        {"unknown cyclicity value", [&] { return withCyclicity({7}); }, true, false, "Chain", true,
         false},
        {"two cyclicity constraints",
         [&] {
             return withCyclicity({0, 1});
         },
         false, true, "Chain", true, false},
        {"two bond-type constraints",
         [] {
             QueryBond bond;
             bond.addConstraintWithOperator(chemistry::Or, bondTypes({corvane::Bond::Single}));
             bond.addConstraintWithOperator(chemistry::Or, bondTypes({corvane::Bond::Double}));
             bond.addConstraintWithOperator(chemistry::HighPrecedenceAnd,
                                            boost::make_shared<BondCyclicityConstraint>(0));
             return bond;
         },
         false, true, "Chain", true, false},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        BondConstraintDialog dialog;
        // Index 2 is "Chain". Starting there rather than on "Any" separates a preset that sets the
        // row to "Any" from one that leaves the row alone.
        child<QComboBox>(dialog, "cyclicityComboBox_")->setCurrentIndex(2);
        dialog.setQueryBond(each.bond(), each.show, each.match);
        EXPECT_EQ(child<QComboBox>(dialog, "cyclicityComboBox_")->currentText(), each.cyclicity);
        auto* box = child<QCheckBox>(dialog, "matchUnspecifiedCheckbox_");
        // Hidden is read instead of visible because this dialog is never shown.
        EXPECT_EQ(!box->isHidden(), each.checkBoxShown);
        EXPECT_EQ(dialog.matchUnspecified(), each.checkBoxChecked);
    }
}

TEST(BondConstraintDialogTest, Screenshot)
{
    BondConstraintDialog dialog;
    dialog.setQueryBond(singleOrDoubleRingBond(), true, true);
    dialog.show();
    // The picture is taken only after the window system has exposed the window, so the dialog has
    // been laid out by then.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_FALSE(sketchertest::saveScreenshot(dialog, "bond_constraint_dialog.png").isEmpty());
}

} // namespace
