// The condition selection widget and the constraint edit dialog, driven with keys and clicks.

#include "SketcherToolTestSupport.h"

#include "sketcher/ConditionSelectionWidget.h"
#include "sketcher/EditConstraintsDialog.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStringList>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Finds the combo box by its object name, so renaming it in the widget would make this return
// null.
QComboBox* choices(const ConditionSelectionWidget& widget)
{
    return widget.findChild<QComboBox*>(QStringLiteral("operatorComboBox_"));
}

QStringList choiceTexts(const ConditionSelectionWidget& widget)
{
    QStringList texts;
    for (int index = 0; index < choices(widget)->count(); ++index)
        texts.append(choices(widget)->itemText(index));
    return texts;
}

/// Selects the spin box's text and types the value, as a person replaces a number.
void typeValue(QSpinBox* spinBox, const QString& value)
{
    // Control+A selects the old number so that the typed digits replace it instead of being added
    // to it, and Enter makes the spin box take over the text.
    spinBox->setFocus();
    QTest::keyClick(spinBox, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(spinBox, value);
    QTest::keyClick(spinBox, Qt::Key_Enter);
}

/// "=3", "<2" and so on; empty for no condition.
std::string conditionText(const Conditions::IntConditionPtr& condition)
{
    // A null condition is what the widget returns for "Any", so it must be checked before
    // toString().
    return condition ? condition->toString() : std::string();
}

class ConditionSelectionWidgetTest : public ::testing::Test
{
protected:
    ConditionSelectionWidgetTest()
    {
        // The widget is shown because key clicks and focus need an exposed window. EXPECT is used
        // since gtest's ASSERT macros cannot be used in a constructor.
        widget.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&widget));
    }

    void pressOnChoices(Qt::Key key, int times = 1)
    {
        // Each press moves the choice by one row and stops at either end of the list, so a count
        // larger than the list is harmless.
        choices(widget)->setFocus();
        for (int count = 0; count < times; ++count)
            QTest::keyClick(choices(widget), key);
    }

    ConditionSelectionWidget widget;
};

TEST_F(ConditionSelectionWidgetTest, PersonChoosesAComparisonAndTypesTheValue)
{
    // The order matters to the whole test, because the choices are reached by counting key
    // presses: "Not equal to" is two below "Any" and "Less than" four.
    EXPECT_EQ(choiceTexts(widget),
              QStringList({"Any", "Equal to", "Not equal to", "Greater than", "Less than"}));
    EXPECT_EQ(choices(widget)->currentText(), "Any");
    EXPECT_FALSE(widget.spinBox()->isEnabled());
    EXPECT_EQ(widget.condition(), nullptr);
    EXPECT_EQ(widget.spinBox()->minimum(), 0);
    EXPECT_EQ(widget.spinBox()->maximum(), 99);

    pressOnChoices(Qt::Key_Down, 2);
    EXPECT_EQ(choices(widget)->currentText(), "Not equal to");
    ASSERT_TRUE(widget.spinBox()->isEnabled());
    typeValue(widget.spinBox(), "3");
    EXPECT_EQ(conditionText(widget.condition()), "!=3");

    pressOnChoices(Qt::Key_Down, 2);
    EXPECT_EQ(choices(widget)->currentText(), "Less than");
    // The value 3 was typed under "Not equal to" and has to survive the change of comparison.
    EXPECT_EQ(conditionText(widget.condition()), "<3");
    typeValue(widget.spinBox(), "250"); // clamped by the range
    // With a maximum of 99 the spin box refuses the keystroke that would make the number too
    // large: "2" and "25" are accepted, the final 0 is not, and 25 remains.
    EXPECT_EQ(widget.spinBox()->value(), 25);

    pressOnChoices(Qt::Key_Up, 4);
    EXPECT_EQ(choices(widget)->currentText(), "Any");
    EXPECT_FALSE(widget.spinBox()->isEnabled());
    EXPECT_EQ(widget.condition(), nullptr);
}

TEST_F(ConditionSelectionWidgetTest, ShowsOnlyConditionsItOffers)
{
    struct Case
    {
        const char* name;
        // Null stands for no condition at all.
        Conditions::IntConditionPtr condition;
        QString choice;
        int value;
    };
    // Each case starts from "Equal to" 1.
    const Case cases[] = {
        {"not equal", Conditions::makeNotEqualTo(3), "Not equal to", 3},
        {"greater", Conditions::makeGreaterThan(0), "Greater than", 0},
        {"less", Conditions::makeLessThan(4), "Less than", 4},
        {"greater or equal has no choice", Conditions::makeGreaterThanOrEqualTo(2), "Equal to", 1},
        {"less or equal has no choice", Conditions::makeLessThanOrEqualTo(2), "Equal to", 1},
        {"range", Conditions::makeInclusiveRange(2, 5), "Equal to", 1},
        {"none", nullptr, "Equal to", 1},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        // Puts back a known state before each case. A condition without a matching choice must
        // leave exactly this state, while without the reset the "greater or equal" case would
        // still show "Less than" 4 from the row before.
        widget.setCondition(Conditions::makeEqualTo(1));
        widget.setCondition(each.condition);
        EXPECT_EQ(choices(widget)->currentText(), each.choice);
        EXPECT_EQ(widget.spinBox()->value(), each.value);
        EXPECT_TRUE(widget.spinBox()->isEnabled());
    }
    // Setting a null condition left "Equal to" 1 in place above, so returning to "Any" takes this
    // separate call.
    widget.reset();
    EXPECT_EQ(choices(widget)->currentText(), "Any");
    EXPECT_FALSE(widget.spinBox()->isEnabled());
}

TEST_F(ConditionSelectionWidgetTest, RestrictedEditingOffersOnlyEqualityChoices)
{
    widget.removeChoice(ConditionSelectionWidget::GreaterThanChoice);
    widget.removeChoice(ConditionSelectionWidget::LessThanChoice);
    widget.removeChoice(ConditionSelectionWidget::LessThanChoice); // no longer there: nothing
    const QStringList restricted{"Any", "Equal to", "Not equal to"};
    EXPECT_EQ(choiceTexts(widget), restricted);

    ConditionSelectionWidget other;
    // One call has to leave the same choices as the separate removals above.
    other.restrictToEqualityChoices();
    EXPECT_EQ(choiceTexts(other), restricted);

    // Only two steps are possible from "Any", so five presses must end on the last remaining
    // choice and not reach a removed one.
    pressOnChoices(Qt::Key_Down, 5);
    EXPECT_EQ(choices(widget)->currentText(), "Not equal to");
    // A condition whose choice has been removed is ignored, just like one that never had a choice.
    widget.setCondition(Conditions::makeGreaterThan(1));
    EXPECT_EQ(choices(widget)->currentText(), "Not equal to");
}

TEST_F(ConditionSelectionWidgetTest, ChargesNeedTheChargeRange)
{
    // The default range starts at 0, so -2 is clamped to 0. The range must be widened before the
    // condition is set, because widening it afterwards does not bring the lost value back.
    widget.setCondition(Conditions::makeEqualTo(-2));
    EXPECT_EQ(widget.spinBox()->value(), 0);
    widget.spinBox()->setRange(-9, 9);
    widget.setCondition(Conditions::makeEqualTo(-2));
    EXPECT_EQ(widget.spinBox()->value(), -2);
    typeValue(widget.spinBox(), "-5");
    EXPECT_EQ(conditionText(widget.condition()), "=-5");
}

TEST_F(ConditionSelectionWidgetTest, LabelShowsOnlyWithText)
{
    auto* label = widget.findChild<QLabel*>(QStringLiteral("conditionLabel_"));
    ASSERT_NE(label, nullptr);
    EXPECT_TRUE(label->isHidden());
    widget.setLabelText("Charge:");
    EXPECT_FALSE(label->isHidden());
    EXPECT_EQ(label->text(), "Charge:");
    // An empty text hides the label again, so the widget can be used with or without one.
    widget.setLabelText(QString());
    EXPECT_TRUE(label->isHidden());
}

TEST(EditConstraintsDialogTest, ButtonsAndClosingGiveTheResult)
{
    struct Case
    {
        const char* name;
        // Called from inside the running dialog; it has to end it, or exec() would not return.
        std::function<void(EditConstraintsDialog&)> finish;
        int result;
    };
    const auto clickButton = [](const char* name) {
        // The inner lambda copies the name pointer, which stays valid because the names are string
        // literals.
        return [name](EditConstraintsDialog& dialog) {
            QTest::mouseClick(dialog.findChild<QPushButton*>(QString::fromLatin1(name)),
                              Qt::LeftButton);
        };
    };
    const Case cases[] = {
        {"OK", clickButton("okButton_"), QDialog::Accepted},
        {"Cancel", clickButton("cancelButton_"), QDialog::Rejected},
        {"window closed", [](EditConstraintsDialog& dialog) { dialog.close(); }, QDialog::Rejected},
        {"Escape", [](EditConstraintsDialog& dialog) { QTest::keyClick(&dialog, Qt::Key_Escape); },
         QDialog::Rejected},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        // A new dialog for each way of finishing, so that neither the result nor the help text
        // carries over.
        EditConstraintsDialog dialog;
        EXPECT_EQ(dialog.windowTitle(), "Add Constraint");
        EXPECT_FALSE(dialog.windowFlags().testFlag(Qt::WindowContextHelpButtonHint));
        auto* help = dialog.findChild<QLabel*>(QStringLiteral("helpTextLabel_"));
        ASSERT_NE(help, nullptr);
        EXPECT_TRUE(help->isHidden());
        auto* editor = new ConditionSelectionWidget(&dialog);
        dialog.addWidget(editor);
        dialog.setHelpText("Formal charge of the atom");
        EXPECT_FALSE(help->isHidden());
        // Queued before exec() because exec() blocks until the dialog ends. Capturing the case by
        // reference works since exec() returns within the same loop round.
        QTimer::singleShot(0, &dialog, [&dialog, &each] { each.finish(dialog); });
        EXPECT_EQ(dialog.exec(), each.result);
        // The dialog is still the parent after addWidget() and exec(), so it deletes the editor
        // and the test must not.
        EXPECT_EQ(editor->parentWidget(), &dialog);
    }
}

TEST(EditConstraintsDialogTest, Screenshot)
{
    EditConstraintsDialog dialog;
    dialog.setWindowTitle("Atom Charge");
    dialog.setHelpText("Formal charge of the atom");
    auto* editor = new ConditionSelectionWidget(&dialog);
    // Set before the condition, since the default range would clamp -1 to 0 and the picture would
    // show the wrong charge.
    editor->spinBox()->setRange(-9, 9);
    editor->setCondition(Conditions::makeEqualTo(-1));
    dialog.addWidget(editor);
    // show() returns at once, unlike exec(), so the test can wait for the window and take the
    // picture itself.
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_FALSE(sketchertest::saveScreenshot(dialog, "edit_constraints_dialog.png").isEmpty());
}

} // namespace
