// The bond path dialogs driven with keys and clicks: limits kept in order, the range handed
// back, the cyclicity choice, and OK/Cancel.

#include "canvas/GraphicsLinker.h"
#include "query/Conditions.h"
#include "sketcher/LinkerConstraintDialogs.h"

#include "SketcherToolTestSupport.h"

#include <QComboBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include <gtest/gtest.h>

#include <utility>

namespace {

// A missing child is recorded as a failure, yet the null pointer is still returned, because
// gtest's ASSERT macros cannot leave a function that returns a value.
template <typename Widget> Widget* namedChild(const QObject& parent, const char* name)
{
    auto* found = parent.findChild<Widget*>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << "no child " << name;
    return found;
}

/// Replaces the spin box text as a person does: select all, type, press Tab.
void typeInto(QSpinBox* spinBox, const char* text)
{
    spinBox->setFocus();
    QTest::keyClick(spinBox, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(spinBox, QString::fromLatin1(text));
    // Leaving the field makes the spin box settle its text into a value within its limits, so
    // value() can be read straight afterwards.
    QTest::keyClick(spinBox, Qt::Key_Tab);
}

// Any other kind of condition, or a null one, fails here and yields (-1, -1), a pair that the
// limits 1..99 cannot produce, so the caller's comparison fails as well.
std::pair<int, int> rangeOf(const boost::shared_ptr<Conditions::Condition<int>>& condition)
{
    const auto* range = dynamic_cast<const Conditions::InclusiveRange<int>*>(condition.get());
    EXPECT_NE(range, nullptr);
    return range ? std::pair(range->lower(), range->upper()) : std::pair(-1, -1);
}

// The dialog is handed the linker's address, so the linker is declared first: members are
// destroyed in reverse order and the dialog goes before it.
class LinkerDialogSession : public ::testing::Test
{
protected:
    LinkerDialogSession()
    {
        // Has to precede setLinker(), since the first test expects the spin boxes to show 1 and 3
        // without further input.
        linker.setLengthCondition(Conditions::makeInclusiveRange(1, 3));
        dialog.setLinker(&linker);
        dialog.show();
        from = namedChild<QSpinBox>(dialog, "fromSpinBox_");
        to = namedChild<QSpinBox>(dialog, "toSpinBox_");
        cyclicityCombo = namedChild<QComboBox>(dialog, "cyclicityComboBox_");
    }

    GraphicsLinker linker{nullptr};
    LinkerConstraintDialog dialog;
    QSpinBox* from = nullptr;
    QSpinBox* to = nullptr;
    QComboBox* cyclicityCombo = nullptr;
};

TEST_F(LinkerDialogSession, LimitsFollowEachOtherAndTheRangeIsHandedBack)
{
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Bond Path Constraints"));
    EXPECT_EQ(from->value(), 1);
    EXPECT_EQ(to->value(), 3);
    EXPECT_EQ(rangeOf(dialog.lengthCondition()), std::pair(1, 3));

    // Moving one limit past the other drags the other along: 5 as minimum lifts the maximum from 3
    // to 5, then 2 as maximum lowers the minimum from 5 to 2.
    typeInto(from, "5");
    EXPECT_EQ(from->value(), 5);
    EXPECT_EQ(to->value(), 5);
    typeInto(to, "2");
    EXPECT_EQ(to->value(), 2);
    EXPECT_EQ(from->value(), 2);

    // Equal bounds are a valid range; raising the maximum leaves the minimum alone.
    QTest::keyClick(to, Qt::Key_Up);
    EXPECT_EQ(std::pair(from->value(), to->value()), std::pair(2, 3));

    // Out of 1..99: 0 is refused, and typing 100 stops at 10 (passing 1 on the way, which
    // takes the minimum down with it).
    typeInto(from, "0");
    EXPECT_EQ(from->value(), 2);
    typeInto(to, "100");
    EXPECT_EQ(std::pair(from->value(), to->value()), std::pair(1, 10));
    // Neither 9 nor 99 is below the minimum of 1, so the minimum stays put; the Up key then has no
    // room above 99.
    typeInto(to, "99");
    QTest::keyClick(to, Qt::Key_Up);
    EXPECT_EQ(to->value(), 99);
    // The minimum was left at 1 by the typing above; this gives the 2..99 that is checked after
    // OK.
    typeInto(from, "2");

    EXPECT_EQ(cyclicityCombo->currentText(), QStringLiteral("Any"));
    cyclicityCombo->setFocus();
    QTest::keyClick(cyclicityCombo, Qt::Key_Down);
    EXPECT_EQ(cyclicityCombo->currentText(), QStringLiteral("No cyclic bonds"));
    EXPECT_FALSE(
        sketchertest::saveScreenshot(dialog, QStringLiteral("linker-constraint-dialog.png"))
            .isEmpty());

    QTest::mouseClick(namedChild<QPushButton>(dialog, "okButton_"), Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(rangeOf(dialog.lengthCondition()), std::pair(2, 99));
    // One Down step from "Any", which reports 0, gives 2, so the reported mode cannot be taken
    // from the distance between rows.
    EXPECT_EQ(dialog.cyclicity(), 2);
}

TEST_F(LinkerDialogSession, CancelRejects)
{
    QTest::mouseClick(namedChild<QPushButton>(dialog, "cancelButton_"), Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
}

// Checks what a dialog takes from a linker without being shown. Mode 5 has no entry of its own, so
// it is shown as "Any" and reported as 0 instead of being handed back unchanged.
TEST(LinkerConstraintDialogPreset, CyclicityModesAndOtherConditions)
{
    const struct
    {
        int mode;
        const char* shown;
        int reported;
    } cases[] = {{0, "Any", 0}, {2, "No cyclic bonds", 2}, {5, "Any", 0}};
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.mode);
        GraphicsLinker linker(nullptr);
        linker.setCyclicity(entry.mode);
        // Not an inclusive range: the limits stay at 1 and 1.
        linker.setLengthCondition(Conditions::makeEqualTo(4));
        // A new linker and dialog for each row keep one row's choice from reaching the next.
        LinkerConstraintDialog dialog;
        dialog.setLinker(&linker);
        EXPECT_EQ(namedChild<QComboBox>(dialog, "cyclicityComboBox_")->currentText(),
                  QString::fromLatin1(entry.shown));
        EXPECT_EQ(dialog.cyclicity(), entry.reported);
        EXPECT_EQ(rangeOf(dialog.lengthCondition()), std::pair(1, 1));
    }
}

TEST(LinkerLengthDialogSession, ShowsTheLinkerAndAcceptsWithOk)
{
    GraphicsLinker linker(nullptr);
    linker.setLengthCondition(Conditions::makeInclusiveRange(2, 6));
    LinkerLengthDialog dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Set Bond Path Length"));
    // Here the linker goes to the inner length widget, and the condition is read back from that
    // widget too, not from the dialog.
    dialog.bondPathLengthWidget()->setLinker(&linker);
    dialog.show();
    auto* from = namedChild<QSpinBox>(dialog, "fromSpinBox_");
    // A minimum of 8 exceeds the maximum of 6 and pulls it up, hence the range 8 to 8 at the end.
    typeInto(from, "8");
    QTest::mouseClick(namedChild<QPushButton>(dialog, "okButton_"), Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(rangeOf(dialog.bondPathLengthWidget()->condition()), std::pair(8, 8));
}

} // namespace
