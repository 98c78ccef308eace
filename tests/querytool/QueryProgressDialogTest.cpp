/*
 * Tests the progress dialog by calling tick() directly instead of waiting for time to pass. Each
 * tick adds a dot to the message until the label reaches 40 characters, then starts over from the
 * bare message. The cancel tests close the dialog in several ways and check that the cancelled
 * state lasts, while merely hiding the dialog does not set it.
 */
#include "../querydocs/widgets/WidgetTestSupport.h"

#include "querytool/QueryProgressDialog.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <functional>

using namespace widgettest;

namespace {

QString dots(int count)
{
    return QString(count, QLatin1Char('.'));
}

} // namespace

class QueryProgressDialogTest : public ::testing::Test
{
protected:
    QString labelText() const { return child<QLabel>(&dialog, "label")->text(); }
    void tick(int times)
    {
        for (int i = 0; i < times; ++i)
            dialog.tick();
    }

    QueryProgressDialog dialog;
};

TEST_F(QueryProgressDialogTest, FormShowsOnlyCancel)
{
    EXPECT_EQ(dialog.objectName(), "QueryProgressDialog");
    EXPECT_EQ(dialog.windowTitle(), "Query Progress");
    EXPECT_EQ(dialog.size(), QSize(400, 65));
    // The label's text before any setMessage call; the test on dots before any message builds on
    // it.
    EXPECT_EQ(labelText(), "TextLabel");
    auto* buttons = child<QDialogButtonBox>(&dialog, "buttonBox");
    ASSERT_NE(buttons, nullptr);
    EXPECT_TRUE(buttons->button(QDialogButtonBox::Ok)->isHidden());
    EXPECT_FALSE(buttons->button(QDialogButtonBox::Cancel)->isHidden());
    EXPECT_FALSE(dialog.cancelled());

    dialog.setTitle("Searching");
    EXPECT_EQ(dialog.windowTitle(), "Searching");
    dialog.setMessage("Searching compounds");
    EXPECT_FALSE(saveScreenshot(&dialog, "QueryProgressDialog.png").isEmpty());
}

TEST_F(QueryProgressDialogTest, DotsGrowToFortyCharactersThenStartAgain)
{
    const QString message = "0123456789";
    dialog.setMessage(message);
    EXPECT_EQ(labelText(), message);
    // The message has 10 characters, so 30 dots fill the label to 40. The next tick drops the dots
    // instead of adding one, which makes a full cycle 31 ticks.
    tick(30);
    EXPECT_EQ(labelText(), message + dots(30));
    tick(1);
    EXPECT_EQ(labelText(), message);
    tick(1);
    EXPECT_EQ(labelText(), message + ".");

    // A new message also discards the dots collected so far.
    dialog.setMessage("Next");
    EXPECT_EQ(labelText(), "Next");
    tick(2);
    EXPECT_EQ(labelText(), "Next..");
}

TEST_F(QueryProgressDialogTest, LongMessageIsShownAlone)
{
    // 40 is the boundary, where not even one dot fits, and 45 lies beyond it. The text is neither
    // cut nor extended.
    for (int length : {40, 45}) {
        SCOPED_TRACE(length);
        const QString message(length, QLatin1Char('m'));
        dialog.setMessage(message);
        for (int i = 0; i < 3; ++i) {
            dialog.tick();
            EXPECT_EQ(labelText(), message);
        }
    }
}

TEST_F(QueryProgressDialogTest, DotsBeforeAnyMessageRestartFromNothing)
{
    // "TextLabel" has 9 characters, so 31 dots fit before the label reaches 40. The restart then
    // goes back to the stored message, which is still empty, and not to the initial label text.
    tick(31);
    EXPECT_EQ(labelText(), "TextLabel" + dots(31));
    tick(1);
    EXPECT_EQ(labelText(), "");
    tick(1);
    EXPECT_EQ(labelText(), ".");
}

TEST_F(QueryProgressDialogTest, ModalReadsBack)
{
    EXPECT_FALSE(dialog.isModal());
    dialog.setModal(true);
    EXPECT_TRUE(dialog.isModal());
    dialog.setModal(false);
    EXPECT_FALSE(dialog.isModal());
}

TEST(QueryProgressDialogCancel, EveryWayOfClosingCancelsForGood)
{
    // Each entry is one way for a user to close the dialog; all must have the same effect.
    const struct
    {
        const char* name;
        std::function<void(QueryProgressDialog&)> close;
    } cases[] = {
        {"Cancel button",
         [](QueryProgressDialog& dialog) {
             auto* buttons = dialog.findChild<QDialogButtonBox*>("buttonBox");
             QTest::mouseClick(buttons->button(QDialogButtonBox::Cancel), Qt::LeftButton);
         }},
        {"Escape key",
         [](QueryProgressDialog& dialog) {
             QTest::keyClick(&dialog, Qt::Key_Escape);
         }},
        {"window close",
         [](QueryProgressDialog& dialog) {
             dialog.close();
         }},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.name);
        QueryProgressDialog dialog;
        dialog.setMessage("Searching");
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        each.close(dialog);
        EXPECT_TRUE(dialog.cancelled());
        EXPECT_FALSE(dialog.isVisible());

        // Neither showing the dialog again nor a further tick clears the cancelled state, so a
        // caller that checks late still sees it.
        dialog.show();
        dialog.tick();
        EXPECT_TRUE(dialog.cancelled());
        dialog.hide();
        EXPECT_TRUE(dialog.cancelled());
    }
}

TEST(QueryProgressDialogCancel, HidingIsNotCancelling)
{
    QueryProgressDialog dialog;
    dialog.show();
    // Code may hide the dialog itself, for instance when work is done, without that counting as a
    // cancel.
    dialog.hide();
    EXPECT_FALSE(dialog.cancelled());
}
