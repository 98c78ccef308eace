/*
 * Tests a tree widget that lists saved queries: folders at the top level, queries below them and a
 * row with notes below each query. The file path is kept as user data on the query row; a click
 * sends it out through querySelectedSignal, and selectedQueryPath() gives it for the selected row.
 * The fixture finds the tree and the button by object name. The tree starts empty, so tests that
 * look at rows call fill() first, and those that click on rows also show the widget.
 */
#include "querydocs/widgets/SavedQueryDisplayWidget.h"
#include "WidgetTestSupport.h"

#include <QApplication>
#include <QDir>
#include <QFont>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpacerItem>
#include <QTest>
#include <QTreeWidget>
#include <QTreeWidgetItem>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>

using CorvaneQuery::SavedQueryDisplayWidget;
using CorvaneQuery::SavedQueryInfo;

namespace {

// Converts to std::string so that traces and failure messages print as readable text.
std::string text(const QString& s)
{
    return s.toStdString();
}

/// Every row of the tree, depth first.
void forEachRow(QTreeWidget* tree, const std::function<void(QTreeWidgetItem*)>& visit)
{
    // A std::function instead of auto, because the lambda calls itself by name. It captures itself
    // by reference, so it must not be used after this function returns.
    std::function<void(QTreeWidgetItem*)> walk = [&](QTreeWidgetItem* item) {
        visit(item);
        for (int i = 0; i < item->childCount(); ++i)
            walk(item->child(i));
    };
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        walk(tree->topLevelItem(i));
}

/// The widget with two folders: "Kinases" with a query with notes and one without, and an
/// empty folder "Archive".
class SavedQueryDisplayWidgetTest : public ::testing::Test
{
protected:
    // The widget is a member and therefore already built when this runs. The cast tells a
    // QApplication, which widgets need, from a plain QCoreApplication. If one of these assertions
    // fails, the test body is not run and the pointers are not used.
    void SetUp() override
    {
        ASSERT_NE(qobject_cast<QApplication*>(QCoreApplication::instance()), nullptr);
        tree = widget.findChild<QTreeWidget*>(QStringLiteral("queryTree"));
        button = widget.findChild<QPushButton*>(QStringLiteral("manageButton"));
        ASSERT_NE(tree, nullptr);
        ASSERT_NE(button, nullptr);
    }

    void fill()
    {
        // The inner lists give name, notes and path in that order. The second query has a null
        // string for notes, which leads to the placeholder row. The paths are carried as plain
        // text; the tests create no files there.
        widget.addQueryDirectory(
            QStringLiteral("Kinases"),
            {{QStringLiteral("EGFR actives"), QStringLiteral("IC50 below 100 nM"),
              QStringLiteral("/data/queries/Kinases/EGFR actives.xml")},
             {QStringLiteral("Lot check"), QString(),
              QStringLiteral("/data/queries/Kinases/Lot check.xml")}});
        widget.addQueryDirectory(QStringLiteral("Archive"), {});
    }

    void click(QTreeWidgetItem* item)
    {
        // Scrolling to an item also expands its collapsed parents. A notes row needs that: its
        // query row starts collapsed, and the item would have no rectangle to click in. The click
        // goes to the viewport, which is where the rows are drawn and take their mouse events.
        tree->scrollToItem(item);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {},
                          tree->visualItemRect(item).center());
    }

    SavedQueryDisplayWidget widget;
    // Owned by the widget, like the button.
    QTreeWidget* tree = nullptr;
    QPushButton* button = nullptr;
};

} // namespace

TEST_F(SavedQueryDisplayWidgetTest, BuildsItsForm)
{
    EXPECT_EQ(widget.objectName(), "CorvaneQuery__SavedQueryDisplayWidget");
    EXPECT_STREQ(widget.metaObject()->className(), "CorvaneQuery::SavedQueryDisplayWidget");
    EXPECT_EQ(widget.size(), QSize(400, 300));
    EXPECT_EQ(widget.windowTitle(), "Form");

    auto* vertical = widget.findChild<QVBoxLayout*>(QStringLiteral("verticalLayout"));
    ASSERT_NE(vertical, nullptr);
    EXPECT_EQ(vertical->contentsMargins(), QMargins(0, 0, 0, 0));
    auto* label = widget.findChild<QLabel*>(QStringLiteral("label"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), "Saved queries:");
    EXPECT_EQ(tree->columnCount(), 1);
    // "1" is the text Qt gives an unnamed first column; with the header hidden no user sees it.
    EXPECT_EQ(tree->headerItem()->text(0), "1");
    EXPECT_TRUE(tree->isHeaderHidden());

    auto* horizontal = widget.findChild<QHBoxLayout*>(QStringLiteral("horizontalLayout"));
    ASSERT_NE(horizontal, nullptr);
    ASSERT_EQ(horizontal->count(), 2);
    // The expanding spacer comes before the button, takes the free width and so pushes the button
    // to the end of the row.
    QSpacerItem* spacer = horizontal->itemAt(0)->spacerItem();
    ASSERT_NE(spacer, nullptr);
    EXPECT_EQ(spacer->sizeHint(), QSize(40, 20));
    EXPECT_TRUE(spacer->expandingDirections().testFlag(Qt::Horizontal));
    EXPECT_EQ(horizontal->itemAt(1)->widget(), button);
    EXPECT_EQ(button->text(), "Manage Query Files...");
    EXPECT_EQ(button->toolTip(), "Change the default query file locations");

    const QMetaObject* meta = widget.metaObject();
    const char* const methods[] = {"querySelectedSignal(QString)", "manageFilesSignal()",
                                   "querySelected(QTreeWidgetItem*,int)", "manageFilesSlot()"};
    // Counting from methodOffset() skips inherited methods. The meta object lists signals before
    // slots, each in order of declaration, so moving one of these four or changing its arguments
    // fails here.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(meta->method(meta->methodOffset() + i).methodSignature(), methods[i]);
}

TEST_F(SavedQueryDisplayWidgetTest, ShowsFoldersQueriesAndNotes)
{
    fill();
    ASSERT_EQ(tree->topLevelItemCount(), 2);

    QTreeWidgetItem* kinases = tree->topLevelItem(0);
    EXPECT_EQ(kinases->text(0), "Kinases");
    ASSERT_EQ(kinases->childCount(), 2);
    QTreeWidgetItem* egfr = kinases->child(0);
    QTreeWidgetItem* lot = kinases->child(1);
    EXPECT_EQ(egfr->text(0), "EGFR actives");
    EXPECT_EQ(egfr->data(0, Qt::UserRole).toString(), "/data/queries/Kinases/EGFR actives.xml");
    EXPECT_EQ(lot->text(0), "Lot check");
    EXPECT_EQ(lot->data(0, Qt::UserRole).toString(), "/data/queries/Kinases/Lot check.xml");
    ASSERT_EQ(egfr->childCount(), 1);
    ASSERT_EQ(lot->childCount(), 1);
    EXPECT_EQ(egfr->child(0)->text(0), "IC50 below 100 nM");
    EXPECT_FALSE(egfr->child(0)->font(0).italic());
    // The italic font sets a placeholder apart from notes with the same words.
    EXPECT_EQ(lot->child(0)->text(0), "No notes for query");
    EXPECT_TRUE(lot->child(0)->font(0).italic());

    QTreeWidgetItem* archive = tree->topLevelItem(1);
    EXPECT_EQ(archive->text(0), "Archive");
    ASSERT_EQ(archive->childCount(), 1);
    EXPECT_EQ(archive->child(0)->text(0), "No queries found");
    EXPECT_TRUE(archive->child(0)->font(0).italic());

    for (QTreeWidgetItem* folder : {kinases, archive}) {
        SCOPED_TRACE(text(folder->text(0)));
        EXPECT_TRUE(folder->isExpanded());
        EXPECT_TRUE(folder->font(0).bold());
    }
    EXPECT_FALSE(egfr->isExpanded());

    // Only query rows carry a path.
    int withPath = 0;
    // Of the seven rows two are queries. The others must leave the role unset; an empty string
    // stored there would still be a valid QVariant and be counted.
    forEachRow(tree, [&withPath](QTreeWidgetItem* item) {
        if (item->data(0, Qt::UserRole).isValid())
            ++withPath;
    });
    EXPECT_EQ(withPath, 2);

    // The widget never sorts: a later folder goes last even when its name sorts first.
    widget.addQueryDirectory(QStringLiteral("AAA"), {});
    EXPECT_EQ(tree->topLevelItem(2)->text(0), "AAA");

    widget.clear();
    EXPECT_EQ(tree->topLevelItemCount(), 0);
    // With no row selected the path is empty.
    EXPECT_EQ(widget.selectedQueryPath(), "");
}

TEST_F(SavedQueryDisplayWidgetTest, ClicksReportTheRowsPath)
{
    fill();
    widget.show();
    // The clicks aim at row rectangles, so the window has to be on screen and laid out first.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
    QSignalSpy selected(&widget, &SavedQueryDisplayWidget::querySelectedSignal);

    QTreeWidgetItem* kinases = tree->topLevelItem(0);
    struct Case
    {
        QTreeWidgetItem* row;
        QString path;
    };
    // Rows without a path follow a query row on purpose: a path left over from the click before
    // would show up there. Such rows still emit the signal once, with an empty string.
    const Case cases[] = {
        {kinases, ""},
        {kinases->child(0), "/data/queries/Kinases/EGFR actives.xml"},
        {kinases->child(1)->child(0), ""}, // "No notes for query"
        {kinases->child(0)->child(0), ""},
        {tree->topLevelItem(1)->child(0), ""}, // "No queries found"
        {kinases->child(1), "/data/queries/Kinases/Lot check.xml"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(text(c.row->text(0)));
        selected.clear();
        click(c.row);
        ASSERT_EQ(selected.count(), 1);
        EXPECT_EQ(selected.at(0).at(0).toString(), c.path);
        EXPECT_EQ(widget.selectedQueryPath(), c.path);
    }

    selected.clear();
    // A null row emits nothing, unlike a row without a path, which reports an empty one.
    widget.querySelected(nullptr, 0);
    EXPECT_EQ(selected.count(), 0);

    // The last click left "Lot check" selected. The path must vanish with the selection, so it
    // cannot be a remembered value from that click.
    tree->clearSelection();
    EXPECT_EQ(widget.selectedQueryPath(), "");
}

TEST_F(SavedQueryDisplayWidgetTest, ManageButtonEmitsOncePerClick)
{
    QSignalSpy manage(&widget, &SavedQueryDisplayWidget::manageFilesSignal);
    QTest::mouseClick(button, Qt::LeftButton);
    // If the button were connected twice, the count would already be 2 here. The mouse event and
    // click() both have to pass through the same single connection.
    EXPECT_EQ(manage.count(), 1);
    button->click();
    EXPECT_EQ(manage.count(), 2);
}

TEST_F(SavedQueryDisplayWidgetTest, Screenshot)
{
    fill();
    tree->topLevelItem(0)->child(0)->setExpanded(true);
    tree->setCurrentItem(tree->topLevelItem(0)->child(0));
    widget.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));

    const QString path =
        widgettest::saveScreenshot(&widget, QStringLiteral("saved-query-display-widget.png"));
    ASSERT_FALSE(path.isEmpty());
    const QImage saved(path);
    // The image is measured in device pixels and the widget in logical ones: 400 by 300 at a ratio
    // of 2 gives 800 by 600.
    EXPECT_EQ(saved.size(), widget.size() * widget.devicePixelRatioF());

    // What the picture must show, checked on the widget tree.
    EXPECT_TRUE(widget.findChild<QLabel*>(QStringLiteral("label"))->isVisible());
    EXPECT_TRUE(tree->isVisible());
    EXPECT_TRUE(button->isVisible());
    EXPECT_FALSE(tree->header()->isVisible());
    QStringList shown;
    forEachRow(tree, [this, &shown](QTreeWidgetItem* item) {
        if (!tree->visualItemRect(item).isEmpty())
            shown.append(item->text(0));
    });
    // Rows below a collapsed parent have an empty rectangle and are left out. The notes of "EGFR
    // actives" appear because that row was expanded above; "No notes for query" is missing because
    // "Lot check" stayed collapsed.
    EXPECT_EQ(
        text(shown.join(" | ")),
        "Kinases | EGFR actives | IC50 below 100 nM | Lot check | Archive | No queries found");
    // Making an item current also selects it, so the path is available without a click.
    EXPECT_EQ(widget.selectedQueryPath(), "/data/queries/Kinases/EGFR actives.xml");
}
