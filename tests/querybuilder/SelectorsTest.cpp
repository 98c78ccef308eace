/*
 * Tests two small choosers: the combo box that picks an aggregation level and the group of check
 * boxes that reports options as a map. Each is first set through its methods and then operated
 * with a key or a click, to show that both routes end in the same state. Much attention goes to
 * repeated names and keys, where the first or the last match has to win.
 */
#include "QueryBuilderTestSupport.h"

#include "querybuilder/AggregateSelector.h"
#include "querybuilder/OptionsWidget.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QTest>

using namespace CorvaneQuery;
using widgettest::child;

namespace {

QStringList offered(const AggregateSelector& selector)
{
    QStringList names;
    for (int entry = 0; entry < selector.aggregateComboBox()->count(); ++entry)
        names.append(selector.aggregateComboBox()->itemText(entry));
    return names;
}

} // namespace

TEST(AggregateSelectorTest, DefaultsCustomLevelsAndExactChoice)
{
    AggregateSelector selector;
    EXPECT_EQ(child<QLabel>(&selector, "label")->text(), "Aggregate by:");
    EXPECT_EQ(offered(selector), (QStringList{"Concept", "Salt", "Lot"}));
    // The built-in levels carry a number as item data, here 3 for the third entry. Custom levels,
    // checked further down, carry none.
    EXPECT_EQ(selector.aggregateComboBox()->itemData(2).toInt(), 3);
    EXPECT_EQ(selector.aggregationLevel(), "Concept");

    selector.setAggregationLevel("Lot");
    // A name that matches no entry leaves the choice alone, so Lot survives this call and the
    // next.
    selector.setAggregationLevel("concept"); // exact names only
    selector.setAggregationLevel("Batch");
    EXPECT_EQ(selector.aggregationLevel(), "Lot");

    selector.setAggregationLevels({"Batch", "Sample", "Batch"});
    EXPECT_EQ(offered(selector), (QStringList{"Batch", "Sample", "Batch"}));
    EXPECT_FALSE(selector.aggregateComboBox()->itemData(0).isValid());
    // Moves away from index 0 first; otherwise the next call would prove nothing. "Batch" stands
    // at 0 and 2, and the first match wins.
    selector.setAggregationLevel("Sample");
    selector.setAggregationLevel("Batch");
    EXPECT_EQ(selector.aggregateComboBox()->currentIndex(), 0);

    // An empty list does not empty the box: it brings the built-in levels back and selects the
    // first.
    selector.setAggregationLevels({});
    EXPECT_EQ(offered(selector), (QStringList{"Concept", "Salt", "Lot"}));
    EXPECT_EQ(selector.aggregationLevel(), "Concept");

    // The user picks a level with the keyboard.
    selector.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&selector));
    selector.aggregateComboBox()->setFocus();
    QTest::keyClick(selector.aggregateComboBox(), Qt::Key_Down);
    EXPECT_EQ(selector.aggregationLevel(), "Salt");
}

TEST(OptionsWidgetTest, BoxesInTwoColumnsReportedByKey)
{
    OptionsWidget options;
    EXPECT_TRUE(options.options().isEmpty());
    // No box exists yet, so a key without a box has to be tolerated.
    options.setOptions({{"a", false}});
    EXPECT_EQ(child<QGroupBox>(&options, "groupBoxOptions")->title(), "Options");

    options.addOption("Include salts", "a", true);
    options.addOption("Latest batch only", "b", false);
    options.addOption("Show images", "c", false);
    options.addOption("Duplicate key", "a", false);
    auto* grid =
        qobject_cast<QGridLayout*>(child<QGroupBox>(&options, "groupBoxOptions")->layout());
    ASSERT_NE(grid, nullptr);
    // Boxes fill the grid row by row, two to a row: box 2 goes to row 1, column 0, and box 3
    // beside it.
    EXPECT_EQ(grid->itemAtPosition(1, 0)->widget(), options.optionBoxes().at(2));
    EXPECT_EQ(grid->itemAtPosition(1, 1)->widget(), options.optionBoxes().at(3));

    // The later box of a shared key is the one reported; setOptions reaches the first.
    EXPECT_EQ(options.options(), (QVariantMap{{"a", false}, {"b", false}, {"c", false}}));
    // Values are converted to bool, so the texts "true" and "false" work, as does the number 1
    // below. A key without a box is ignored.
    options.setOptions({{"a", "false"}, {"b", "true"}, {"unknown", true}});
    EXPECT_FALSE(options.optionBoxes().at(0)->isChecked());
    EXPECT_TRUE(options.optionBoxes().at(1)->isChecked());
    options.setOptions({{"c", 1}});
    EXPECT_TRUE(options.optionBoxes().at(2)->isChecked());
    // Still unchecked, as boxes whose key is not in the map keep their state.
    EXPECT_FALSE(options.optionBoxes().at(3)->isChecked());

    // A click by the user shows in the map.
    options.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&options));
    QTest::mouseClick(options.optionBoxes().at(3), Qt::LeftButton);
    // Box 3 is the later of the two boxes with key "a", so its check is reported although box 0 is
    // unchecked.
    EXPECT_EQ(options.options().value("a"), QVariant(true));
    widgettest::saveScreenshot(&options, "options_widget.png");
}
