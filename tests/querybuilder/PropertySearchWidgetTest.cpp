/*
 * Drives PropertySearchWidget on a filled registry model with keys and clicks as well as direct
 * calls, and reads the outcome from the model and from the tree view. Filter and check marks live
 * in the model, while the view remembers which rows are open. Many tests therefore check that the
 * right rows are open again after the model has changed. The fixture shows the window first,
 * because simulated input needs rows that are laid out.
 */
#include "PropertyDetailsSamples.h"
#include "QueryBuilderTestSupport.h"

#include "querybuilder/PropertySearchModel.h"
#include "querybuilder/PropertySearchWidget.h"

#include <QLabel>
#include <QLineEdit>
#include <QMetaMethod>
#include <QTest>
#include <QTreeView>

using namespace CorvaneQuery;
using widgettest::child;

namespace {

// Looks at top-level rows only and returns an invalid index when the name is not there.
QModelIndex topLevel(const QAbstractItemModel& model, const QString& name)
{
    for (int row = 0; row < model.rowCount(); ++row)
        if (model.index(row, 0).data().toString() == name)
            return model.index(row, 0);
    return {};
}

} // namespace

class PropertySearchWidgetTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        model.loadPropertyDetailsXml(propertysamples::registry());
        widget.resize(320, 420);
        widget.show();
        // Stops the test here if the window never appears, instead of letting later clicks miss.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
    }

    QTreeView* tree() const { return child<QTreeView>(&widget, "propertyTree"); }
    QLineEdit* search() const { return child<QLineEdit>(&widget, "searchEdit"); }
    // Looks the group up on every call, because an index kept from before a filter change may no
    // longer fit. A group that is not shown counts as closed.
    bool isOpen(const QString& group) const { return tree()->isExpanded(topLevel(model, group)); }

    /// Clicks the check box of a visible row as the user would.
    void clickCheckBox(const QModelIndex& index)
    {
        // Brings the row into the viewport first, since the click is sent to viewport coordinates.
        tree()->scrollTo(index);
        const QRect row = tree()->visualRect(index);
        // A row inside a closed group has no rectangle, so tests have to expand its ancestors
        // before clicking.
        ASSERT_TRUE(row.isValid());
        QTest::mouseClick(tree()->viewport(), Qt::LeftButton, {},
                          QPoint(row.left() + 10, row.center().y()));
    }

    // Declared before the widget, which is given its address, so the model is built first and
    // destroyed last.
    PropertySearchModel model;
    PropertySearchWidget widget{&model};
};

TEST_F(PropertySearchWidgetTest, FormAsTheUserSeesIt)
{
    EXPECT_EQ(widget.objectName(), "CorvaneQuery__PropertySearchWidget");
    EXPECT_EQ(child<QLabel>(&widget, "label_2")->text(), "Search:");
    EXPECT_EQ(search()->placeholderText(), "Type here to search property list");
    EXPECT_EQ(tree()->selectionMode(), QAbstractItemView::SingleSelection);
    EXPECT_EQ(tree()->dragDropMode(), QAbstractItemView::DragOnly);
    EXPECT_TRUE(tree()->isHeaderHidden());
    EXPECT_EQ(tree()->model(), &model);

    // Only the two slots, no signals of its own.
    const QMetaObject* meta = widget.metaObject();
    QStringList own;
    // Starting at methodOffset leaves out everything inherited from QWidget.
    for (int method = meta->methodOffset(); method < meta->methodCount(); ++method)
        own.append(QString::fromLatin1(meta->method(method).methodSignature()));
    EXPECT_EQ(own, (QStringList{"findChanged(QString)", "showSelections(bool)"}));
}

TEST_F(PropertySearchWidgetTest, TypingFiltersAndOpensTheTreeClearingClosesIt)
{
    QTest::keyClicks(search(), "ic5");
    EXPECT_EQ(model.rowCount(), 1);
    EXPECT_TRUE(isOpen("Assays"));
    // Both levels must be open, or the matches inside the panel would stay out of sight.
    const QModelIndex panel = model.index(0, 0, topLevel(model, "Assays"));
    EXPECT_TRUE(tree()->isExpanded(panel));
    EXPECT_EQ(model.rowCount(panel), 2);
    widgettest::saveScreenshot(&widget, "property_search_filtered.png");

    search()->clear();
    // Three groups and the single "Structure" property are the four top-level rows.
    EXPECT_EQ(model.rowCount(), 4);
    EXPECT_FALSE(isOpen("Assays"));

    widget.setExpandByDefault(true);
    // The field is already empty, so clearing it again would signal no change. Typing a letter and
    // deleting it brings the empty filter back through a real edit.
    QTest::keyClicks(search(), "x");
    QTest::keyClick(search(), Qt::Key_Backspace);
    EXPECT_TRUE(isOpen("Assays"));
    EXPECT_TRUE(isOpen("Identifiers"));
}

TEST_F(PropertySearchWidgetTest, CheckingShowSelectionsAndReopeningRows)
{
    tree()->expand(topLevel(model, "Physical Chemistry"));
    tree()->expand(topLevel(model, "Assays"));
    const QModelIndex panel = model.index(0, 0, topLevel(model, "Assays"));
    tree()->expand(panel);
    // Row 1 of the group is "cLogP".
    clickCheckBox(model.index(1, 0, topLevel(model, "Physical Chemistry")));
    EXPECT_EQ(widget.checkedProperties(), QStringList{"cLogP"});

    // Adds to the checked properties. The update closes the tree, and the widget then reopens the
    // top-level groups that were open.
    widget.selectProperty("TPSA");
    EXPECT_EQ(widget.checkedProperties(), (QStringList{"cLogP", "TPSA"}));
    EXPECT_TRUE(isOpen("Physical Chemistry"));
    EXPECT_TRUE(isOpen("Assays"));
    // Only top-level rows are found again by name.
    EXPECT_FALSE(tree()->isExpanded(model.index(0, 0, topLevel(model, "Assays"))));

    widget.showSelections(true);
    EXPECT_EQ(model.rowCount(), 1);
    EXPECT_TRUE(isOpen("Physical Chemistry"));
    // Both checked properties lie in this group, so it is the only one left and has two rows.
    EXPECT_EQ(model.rowCount(topLevel(model, "Physical Chemistry")), 2);
    widget.showSelections(false);
    EXPECT_EQ(model.rowCount(), 4);

    // Replaces the earlier selection, unlike selectProperty.
    widget.setSelectedProperties({"Structure"});
    EXPECT_EQ(widget.checkedProperties(), QStringList{"Structure"});
}

TEST_F(PropertySearchWidgetTest, DraggingFollowsTheModelFlag)
{
    const QModelIndex structure = topLevel(model, "Structure");
    EXPECT_FALSE(model.flags(structure) & Qt::ItemIsDragEnabled);
    widget.setDragEnabled(true);
    EXPECT_TRUE(model.flags(structure) & Qt::ItemIsDragEnabled);
    widget.setDragEnabled(false);
    EXPECT_FALSE(model.flags(structure) & Qt::ItemIsDragEnabled);
    // The view stays ready to drag even now; the flags of the model alone decide whether a row can
    // be dragged.
    EXPECT_TRUE(tree()->dragEnabled());
}

TEST(PropertySearchWidgetScreenshot, FilledTree)
{
    PropertySearchModel model;
    model.loadPropertyDetailsXml(propertysamples::registry());
    PropertySearchWidget widget(&model);
    widget.resize(320, 420);
    widget.setExpandByDefault(true);
    widget.setSelectedProperties({"Compound ID", "cLogP", "EGFR IC50", "Structure"});
    // An empty result from saving counts as a failure.
    EXPECT_FALSE(widgettest::saveScreenshot(&widget, "property_tree.png").isEmpty());
}
