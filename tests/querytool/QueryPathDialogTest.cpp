/*
 * Tests the dialog that edits the list of query folders. The folder chooser is replaced by a
 * function returning prepared answers, so Add runs without a native file dialog, and rows are
 * selected with real mouse clicks to check how Delete follows the selection. The first test is one
 * continuous scenario in which each step relies on the list left by the step before. The second
 * ends the dialog through its buttons.
 */
#include "../querydocs/widgets/WidgetTestSupport.h"

#include "querytool/QueryPathDialog.h"

#include <QDialogButtonBox>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace widgettest;

namespace {

QStringList rowTexts(const QListWidget* list)
{
    QStringList texts;
    for (int row = 0; row < list->count(); ++row)
        texts.append(list->item(row)->text());
    return texts;
}

// Clicks the middle of a row in viewport coordinates. Without a modifier the click replaces the
// selection; with Ctrl it adds the row to it.
void clickRow(QListWidget* list, int row, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    const QRect rect = list->visualItemRect(list->item(row));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, modifiers, rect.center());
}

} // namespace

TEST(QueryPathDialogTest, AddSelectAndDeleteFolders)
{
    QueryPathDialog dialog;
    EXPECT_EQ(dialog.windowTitle(), "Query File Paths");
    auto* list = child<QListWidget>(&dialog, "pathListWidget");
    auto* addButton = child<QPushButton>(&dialog, "addButton");
    auto* deleteButton = child<QPushButton>(&dialog, "deleteButton");
    EXPECT_FALSE(deleteButton->isEnabled());

    dialog.setPaths({QDir(QStringLiteral("relative/queries")), QDir(QStringLiteral("/b")),
                     QDir(QStringLiteral("/c")), QDir(QStringLiteral("/d")),
                     QDir(QStringLiteral("/e"))});
    // A relative folder is shown as an absolute path, resolved against the current directory.
    EXPECT_EQ(list->item(0)->text(), QDir::current().absoluteFilePath("relative/queries"));

    // The chooser starts at the home folder; a cancelled chooser adds nothing, a folder already
    // listed is listed twice.
    QStringList answers{QString(), QStringLiteral("/d")};
    QString startFolder;
    dialog.setFolderChooser(
        [&](QWidget*, const QString& caption, const QString& start, QFileDialog::Options options) {
            EXPECT_EQ(caption, "Select Query File Path");
            EXPECT_TRUE(options.testFlag(QFileDialog::ShowDirsOnly));
            EXPECT_TRUE(options.testFlag(QFileDialog::DontResolveSymlinks));
            startFolder = start;
            // Each call uses up one answer, so Add may be clicked only twice here: first for the
            // cancelled chooser (an empty string), then for "/d".
            return answers.takeFirst();
        });
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    QTest::mouseClick(addButton, Qt::LeftButton);
    EXPECT_EQ(startFolder, QDir::homePath());
    EXPECT_EQ(list->count(), 5);
    QTest::mouseClick(addButton, Qt::LeftButton);
    EXPECT_EQ(rowTexts(list).last(), "/d");
    // The duplicate must survive in paths() too, not just in the list on screen.
    EXPECT_EQ(dialog.paths().count(QDir(QStringLiteral("/d"))), 2);

    // Rows 1 and 3 of the first five, picked with Ctrl, go; the others keep their order.
    clickRow(list, 1);
    EXPECT_TRUE(deleteButton->isEnabled());
    clickRow(list, 3, Qt::ControlModifier);
    EXPECT_EQ(list->selectedItems().size(), 2);
    EXPECT_FALSE(saveScreenshot(&dialog, "query_path_dialog.png").isEmpty());
    QTest::mouseClick(deleteButton, Qt::LeftButton);
    // "/b" (row 1) and the first "/d" (row 3) are removed. The "/d" added later stays, which shows
    // that deletion goes by row and not by path.
    EXPECT_EQ(rowTexts(list), (QStringList{QDir::current().absoluteFilePath("relative/queries"),
                                           "/c", "/e", "/d"}));
    // The deleted rows took the selection with them, so the button is disabled again.
    EXPECT_FALSE(deleteButton->isEnabled());

    clickRow(list, 0);
    EXPECT_TRUE(deleteButton->isEnabled());
    list->clearSelection();
    EXPECT_FALSE(deleteButton->isEnabled());
    QTest::mouseClick(deleteButton, Qt::LeftButton); // disabled: nothing happens
    EXPECT_EQ(list->count(), 4);
}

TEST(QueryPathDialogTest, OkAndCancelEndTheDialog)
{
    for (const bool ok : {true, false}) {
        SCOPED_TRACE(ok ? "OK" : "Cancel");
        QueryPathDialog dialog;
        auto* box = child<QDialogButtonBox>(&dialog, "buttonBox");
        // The driver clicks the button while exec() blocks below, so it must be created first.
        const auto driver = std::make_unique<ModalDriver>([&](QWidget*) {
            QTest::mouseClick(box->button(ok ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel),
                              Qt::LeftButton);
        });
        EXPECT_EQ(dialog.exec(), ok ? QDialog::Accepted : QDialog::Rejected);
    }
}
