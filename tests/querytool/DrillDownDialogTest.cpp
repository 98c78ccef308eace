/*
 * Tests the drill-down dialog through its named child widgets, the clipboard and a replaceable
 * link opener. The tests set headers first and then rows, and check the cells, the copied text and
 * HTML, and which columns become links. Clicks on cells go through the fixture, whose opener
 * records each URL and succeeds only for those a test has listed, so no real browser is needed.
 * Message boxes and the blocking run() are answered by a ModalDriver created beforehand.
 */
#include "../querydocs/widgets/WidgetTestSupport.h"

#include "querytool/DrillDownDialog.h"

#include <QApplication>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QSplitter>
#include <QTableWidget>
#include <QTest>

using namespace widgettest;

namespace {

// Builds one table row keyed by header text. The map sorts its keys and a repeated key keeps the
// last value, so column order has to come from setHeaders, not from the order written here.
QVariantMap row(std::initializer_list<std::pair<QString, QVariant>> values)
{
    QVariantMap result;
    for (const auto& [key, value] : values)
        result.insert(key, value);
    return result;
}

} // namespace

// Gives each test a fresh dialog with a fake link opener and an empty clipboard. A test that
// expects a link to open must put the exact URL in openableUrls before clicking; with the list
// empty, every attempt fails.
class DrillDownDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The attempt is recorded before the answer is given, so openedUrls also holds the URLs
        // that failed to open. Tests use its size to count attempts.
        dialog.setLinkOpener([this](const QUrl& url) {
            openedUrls.append(url);
            return openableUrls.contains(url);
        });
        // The clipboard is shared by the whole application, so text left by an earlier test could
        // otherwise pass for the result of this one.
        QApplication::clipboard()->clear();
    }

    QTableWidget* table() const { return child<QTableWidget>(&dialog, "resultTable"); }
    QString fieldText(const char* name) const { return child<QLineEdit>(&dialog, name)->text(); }

    /// Presses Copy and returns the clipboard's plain text and HTML.
    std::pair<QString, QString> pressCopy()
    {
        // Only a press is sent, without a release, so the copy has to happen on the press itself.
        QTest::mousePress(child<QPushButton>(&dialog, "copyButton"), Qt::LeftButton);
        const QMimeData* copied = QApplication::clipboard()->mimeData();
        EXPECT_NE(copied, nullptr);
        if (!copied)
            return {};
        EXPECT_TRUE(copied->hasText());
        EXPECT_TRUE(copied->hasHtml());
        return {copied->text(), copied->html()};
    }

    /// Clicks the cell as the user would; returns the warnings shown meanwhile.
    QList<Warning> clickCell(int row, int column)
    {
        QList<Warning> shown;
        // The driver must exist before the click: a message box opened by the click blocks inside
        // mouseClick, and only the driver's timer can then press Ok. The action runs once, so a
        // second box would stay open until the driver's time limit and fail the test.
        ModalDriver answer([&shown](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            ASSERT_NE(box, nullptr);
            shown.append({box->windowTitle(), box->text()});
            box->button(QMessageBox::Ok)->click();
        });
        dialog.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        QTableWidget* view = table();
        // The rectangle is in viewport coordinates, which is why the click goes to the viewport
        // and not to the table. A cell without an item gives an invalid rectangle, so this helper
        // is only for filled cells.
        const QRect cell = view->visualItemRect(view->item(row, column));
        EXPECT_TRUE(cell.isValid());
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell.center());
        return shown;
    }

    DrillDownDialog dialog;
    QList<QUrl> openedUrls;
    QList<QUrl> openableUrls;
};

TEST_F(DrillDownDialogTest, FormShowsFieldsTableAndOk)
{
    EXPECT_EQ(dialog.objectName(), "DrillDownDialog");
    EXPECT_EQ(dialog.windowTitle(), "Drill Down Data");
    EXPECT_EQ(dialog.size(), QSize(708, 300));
    for (const char* name : {"propertyEdit", "idEdit", "valueEdit", "errorEdit"}) {
        SCOPED_TRACE(name);
        auto* edit = child<QLineEdit>(&dialog, name);
        ASSERT_NE(edit, nullptr);
        EXPECT_TRUE(edit->isReadOnly());
        EXPECT_EQ(edit->minimumWidth(), 100);
    }
    EXPECT_TRUE(table()->verticalHeader()->isHidden());
    auto* copy = child<QPushButton>(&dialog, "copyButton");
    EXPECT_EQ(copy->text(), "Copy");
    EXPECT_EQ(copy->toolTip(), "Copy the table to the clipboard");
    auto* buttons = child<QDialogButtonBox>(&dialog, "buttonBox");
    // The dialog has not been shown yet, so isVisible() would be false for both buttons.
    // isHidden() tells the explicitly hidden Cancel from an Ok that is merely waiting for its
    // parent.
    EXPECT_FALSE(buttons->button(QDialogButtonBox::Ok)->isHidden());
    EXPECT_TRUE(buttons->button(QDialogButtonBox::Cancel)->isHidden());
    EXPECT_EQ(child<QSplitter>(&dialog, "splitter")->orientation(), Qt::Horizontal);

    dialog.setItemData(
        row({{"property", "IC50"}, {"id", "VX-0001"}, {"value", 12.5}, {"error", "0.3"}}));
    dialog.setHeaders({"Assay", "Result", "Report URL"});
    dialog.setDrillDownData(
        {row({{"Assay", "Kinase"}, {"Result", "12"}, {"Report URL", "https://example.org/1"}})});
    EXPECT_FALSE(saveScreenshot(&dialog, "DrillDownDialog.png").isEmpty());
}

TEST_F(DrillDownDialogTest, ItemDataFillsOnlyTheGivenFields)
{
    // The key "other" has no matching field and must do no harm.
    dialog.setItemData(row(
        {{"property", "IC50"}, {"id", "VX-0001"}, {"value", "1"}, {"error", "2"}, {"other", "x"}}));
    EXPECT_EQ(fieldText("propertyEdit"), "IC50");
    EXPECT_EQ(child<QLineEdit>(&dialog, "propertyEdit")->toolTip(), "IC50");
    EXPECT_EQ(fieldText("idEdit"), "VX-0001");
    EXPECT_EQ(child<QLineEdit>(&dialog, "idEdit")->toolTip(), "VX-0001");

    // The second call leaves out "property" and "id", so those fields keep their earlier text,
    // while "value" goes from 1 to 42 and "error" from 2 to 0.5. Numbers are accepted as well as
    // strings.
    dialog.setItemData(row({{"value", 42}, {"error", 0.5}}));
    EXPECT_EQ(fieldText("propertyEdit"), "IC50");
    EXPECT_EQ(fieldText("idEdit"), "VX-0001");
    EXPECT_EQ(fieldText("valueEdit"), "42");
    EXPECT_EQ(fieldText("errorEdit"), "0.5");
}

TEST_F(DrillDownDialogTest, CopyGivesTabSeparatedTextAndHtml)
{
    dialog.setHeaders({"A", "B URL"});
    dialog.setDrillDownData({row({{"A", 1}, {"B URL", "x"}})});
    EXPECT_EQ(table()->editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_TRUE(table()->horizontalHeader()->stretchLastSection());

    const auto [text, html] = pressCopy();
    // Headers form the first line, and no newline follows the last row.
    EXPECT_EQ(text, "A\tB URL\n1\tx");
    EXPECT_EQ(html, "<html><table><tr><td>A</td><td>B URL</td></tr>"
                    "<tr><td>1</td><td>x</td></tr></table></html>");
}

TEST_F(DrillDownDialogTest, MissingValuesGiveEmptyCells)
{
    dialog.setHeaders({"A", "B", "C"});
    // The middle entry is a string instead of a map; it still takes up a row, with every cell
    // empty. The key "unused" matches no header and is dropped.
    dialog.setDrillDownData(
        {row({{"A", "1"}, {"C", "3"}, {"unused", "9"}}), QVariant("not a row"), row({{"B", "2"}})});
    ASSERT_EQ(table()->rowCount(), 3);
    // A missing value leaves no item at all, not an item with empty text, so code that reads cells
    // must expect null.
    EXPECT_EQ(table()->item(0, 1), nullptr);
    for (int column = 0; column < 3; ++column)
        EXPECT_EQ(table()->item(1, column), nullptr);

    const auto [text, html] = pressCopy();
    // Empty cells keep their tabs so that columns stay aligned: the rows become "1", "", "3", then
    // three empty fields, then "", "2", "".
    EXPECT_EQ(text, "A\tB\tC\n1\t\t3\n\t\t\n\t2\t");
    EXPECT_EQ(html, "<html><table><tr><td>A</td><td>B</td><td>C</td></tr>"
                    "<tr><td>1</td><td></td><td>3</td></tr>"
                    "<tr><td></td><td></td><td></td></tr>"
                    "<tr><td></td><td>2</td><td></td></tr></table></html>");
}

TEST_F(DrillDownDialogTest, HtmlCopyEscapesMarkupWhileTextKeepsIt)
{
    dialog.setHeaders({"a<b", "Note"});
    dialog.setDrillDownData({row({{"a<b", "x & y"}, {"Note", "<script>alert(1)</script>"}})});

    const auto [text, html] = pressCopy();
    EXPECT_EQ(text, "a<b\tNote\nx & y\t<script>alert(1)</script>");
    EXPECT_EQ(html, "<html><table><tr><td>a&lt;b</td><td>Note</td></tr>"
                    "<tr><td>x &amp; y</td><td>&lt;script&gt;alert(1)&lt;/script&gt;</td></tr>"
                    "</table></html>");
}

TEST_F(DrillDownDialogTest, LinkColumnsByNameOrList)
{
    dialog.setHeaders({"Report URL", "Home url", "Site", "URLs", "Plain"});
    dialog.setUrlHeaders({"Site", "site"});
    dialog.setDrillDownData({row(
        {{"Report URL", "r"}, {"Home url", "h"}, {"Site", "s"}, {"URLs", "u"}, {"Plain", "p"}})});
    // A header containing "URL" in capitals makes a link column wherever the letters stand, as in
    // "Report URL" and "URLs"; "Home url" does not match. "Site" is a link only because
    // setUrlHeaders names it.
    const struct
    {
        int column;
        bool link;
    } cases[] = {{0, true}, {1, false}, {2, true}, {3, true}, {4, false}};
    for (const auto& each : cases) {
        SCOPED_TRACE(each.column);
        const QTableWidgetItem* item = table()->item(0, each.column);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->font().underline(), each.link);
        // Link cells carry their target in Qt::UserRole, equal to the text shown; in a plain cell
        // the role is empty.
        EXPECT_EQ(item->data(Qt::UserRole).toString(), each.link ? item->text() : QString());
        if (each.link) {
            EXPECT_EQ(item->foreground(), QBrush(Qt::blue, Qt::SolidPattern));
        }
    }
}

TEST_F(DrillDownDialogTest, LinkListAppliesToLaterRowsOnly)
{
    dialog.setHeaders({"Site"});
    dialog.setDrillDownData({row({{"Site", "s"}})});
    // Link styling is decided while rows are being filled, so this call leaves the existing cell
    // alone. Callers that want links must name the columns before setting the data.
    dialog.setUrlHeaders({"Site"});
    EXPECT_FALSE(table()->item(0, 0)->font().underline());
    dialog.setDrillDownData({row({{"Site", "s"}})});
    EXPECT_TRUE(table()->item(0, 0)->font().underline());
}

TEST_F(DrillDownDialogTest, NewRowsReplaceEarlierOnes)
{
    dialog.setHeaders({"A", "B"});
    dialog.setDrillDownData({row({{"A", "old"}, {"B", "old"}}), row({{"A", "old"}})});
    dialog.setDrillDownData({row({{"B", "new"}})});
    ASSERT_EQ(table()->rowCount(), 1);
    // The new row has no value for A, and the "old" text from the earlier call must not remain
    // there.
    EXPECT_EQ(table()->item(0, 0), nullptr);
    EXPECT_EQ(dialog.tableText(), "A\tB\n\tnew");
}

TEST_F(DrillDownDialogTest, ClickingCellsOpensOnlyLinks)
{
    dialog.setHeaders({"Plain", "Report URL"});
    dialog.setDrillDownData(
        {row({{"Plain", "https://example.org/p"}, {"Report URL", "https://example.org/r"}})});
    openableUrls = {QUrl("https://example.org/r")};

    // The plain cell holds a well-formed address, yet the opener is not even asked: the column
    // decides what is a link, not the text.
    EXPECT_TRUE(clickCell(0, 0).isEmpty());
    EXPECT_TRUE(openedUrls.isEmpty());

    EXPECT_TRUE(clickCell(0, 1).isEmpty());
    EXPECT_EQ(openedUrls, QList<QUrl>{QUrl("https://example.org/r")});
}

TEST_F(DrillDownDialogTest, LinkFallsBackToLocalFile)
{
    dialog.setHeaders({"File URL"});
    dialog.setDrillDownData({row({{"File URL", "/data/report 1.pdf"}})});
    openableUrls = {QUrl::fromLocalFile("/data/report 1.pdf")};

    EXPECT_TRUE(clickCell(0, 0).isEmpty());
    // The first attempt uses the cell text as a URL, which the opener refuses; the second turns
    // the same text into a local file URL, which it accepts. No warning appears because one of
    // them worked.
    ASSERT_EQ(openedUrls.size(), 2);
    EXPECT_EQ(openedUrls.last(), QUrl::fromLocalFile("/data/report 1.pdf"));
}

TEST_F(DrillDownDialogTest, UnopenableLinkWarns)
{
    dialog.setHeaders({"Report URL"});
    dialog.setDrillDownData({row({{"Report URL", "no such place"}})});

    const QList<Warning> shown = clickCell(0, 0);
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown.first().title, "Brisvane");
    EXPECT_EQ(shown.first().text, "Unable to open link");
    // Both forms, the URL and the local file, were tried before the single warning.
    EXPECT_EQ(openedUrls.size(), 2);
    EXPECT_TRUE(dialog.isVisible());
}

TEST_F(DrillDownDialogTest, RunIsTrueOnlyAfterOk)
{
    // The same dialog is run twice, accepted first, so a result left over from the first run would
    // show up as a wrong answer in the second.
    for (bool accept : {true, false}) {
        SCOPED_TRACE(accept);
        ModalDriver answer([accept](QWidget* modal) {
            auto* buttons = modal->findChild<QDialogButtonBox*>("buttonBox");
            ASSERT_NE(buttons, nullptr);
            if (accept)
                buttons->button(QDialogButtonBox::Ok)->click();
            else
                QTest::keyClick(modal, Qt::Key_Escape);
        });
        EXPECT_EQ(dialog.run(), accept);
        EXPECT_TRUE(answer.ran());
    }
}
