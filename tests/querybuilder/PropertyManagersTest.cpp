/*
 * Runs one set of expectations against both forms of PropertyManager, tabs and stack, then tests
 * what is particular to each form and to QueryDataSourceManager, which builds one of them. The
 * property texts are loaded into models, the models are added to a manager under a name, and calls
 * on the manager are checked against the state of the models. Sources are reached by name or by
 * index in the order they were added, so that order matters to the expected numbers. Several tests
 * also count currentChanged signals, which the two forms emit differently.
 */
#include "PropertyDetailsSamples.h"
#include "QueryBuilderTestSupport.h"

#include "querybuilder/PropertySearchModel.h"
#include "querybuilder/PropertySearchWidget.h"
#include "querybuilder/PropertyStackWidget.h"
#include "querybuilder/PropertyTabWidget.h"
#include "querybuilder/QueryDataSourceManager.h"

#include <QComboBox>
#include <QLabel>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTest>
#include <QTreeView>

#include <memory>

using namespace CorvaneQuery;
using widgettest::child;

namespace {

// Both properties stand directly under the root element, so a model filled from this text has two
// top-level rows and no group.
const QString assays = QStringLiteral("<r><property type=\"number\">IC50</property>"
                                      "<property type=\"number\">Ki</property></r>");

/// The registry and assay sources, added to a manager in that order.
struct TwoSources
{
    // The manager is given the addresses of the members, so this object has to stay alive and in
    // place while the manager's trees are in use.
    explicit TwoSources(PropertyManager& manager)
    {
        registry.loadPropertyDetailsXml(propertysamples::registry());
        assayModel.loadPropertyDetailsXml(assays);
        manager.addSource("Registry", &registry);
        manager.addSource("Assays", &assayModel);
    }

    PropertySearchModel registry;
    PropertySearchModel assayModel;
};

} // namespace

/// Both forms behave alike except where noted; each test runs on both.
class PropertyManagerTest : public ::testing::TestWithParam<int>
{
protected:
    // Loads the models but adds neither of them. Each test does that itself, because the order of
    // adding and the signals it causes are part of what is tested.
    void SetUp() override
    {
        if (GetParam() == 0)
            manager = std::make_unique<PropertyTabWidget>();
        else
            manager = std::make_unique<PropertyStackWidget>();
        registry.loadPropertyDetailsXml(propertysamples::registry());
        assayModel.loadPropertyDetailsXml(assays);
    }
    bool isTabForm() const { return GetParam() == 0; }

    // Declared before the manager, so they are destroyed after it and its trees never outlive the
    // models they show.
    PropertySearchModel registry;
    PropertySearchModel assayModel;
    std::unique_ptr<PropertyManager> manager;
};

// The last argument turns the parameter into a readable suffix, so a failing test is listed under
// Tabs or Stack rather than 0 or 1.
INSTANTIATE_TEST_SUITE_P(Forms, PropertyManagerTest, ::testing::Values(0, 1),
                         [](const auto& info) { return info.param == 0 ? "Tabs" : "Stack"; });

TEST_P(PropertyManagerTest, WithoutSourcesEverythingIsEmpty)
{
    EXPECT_EQ(manager->currentSourceIndex(), -1);
    EXPECT_TRUE(manager->currentSourceName().isEmpty());
    EXPECT_TRUE(manager->selectedProperties().isEmpty());
    EXPECT_TRUE(manager->propertyNames().isEmpty());
    // The fixture has loaded a registry model, but a name counts only once its source has been
    // added. The two selecting calls that follow have no result to compare; they must simply do
    // nothing when there is no current source.
    EXPECT_FALSE(manager->setCurrentSource("Registry"));
    manager->selectItemSlot("cLogP");
    manager->setSelectedProperties({"cLogP"});
    EXPECT_FALSE(manager->showSelectedOnly());
    EXPECT_TRUE(manager->expandByDefault());
}

TEST_P(PropertyManagerTest, SourcesByNameAndTheCurrentChangedSignal)
{
    // The spy is attached before the first source is added, since adding it is already enough to
    // make the tab form emit.
    QSignalSpy changed(manager.get(), &PropertyManager::currentChanged);
    manager->addSource("Registry", &registry);
    EXPECT_EQ(changed.size(), isTabForm() ? 1 : 0); // the tab form reports its first tab
    manager->addSource("Assays", &assayModel);
    // Drops the signals from adding, so the counts below cover the calls to setCurrentSource
    // alone.
    changed.clear();

    EXPECT_EQ(manager->currentSourceName(), "Registry");
    EXPECT_EQ(manager->propertyNames(), registry.propertyNames());
    EXPECT_TRUE(manager->setCurrentSource("Registry"));
    EXPECT_EQ(changed.size(), isTabForm() ? 0 : 1); // the stack form reports it again
    // Names are matched with their case: "assays" is not "Assays".
    EXPECT_FALSE(manager->setCurrentSource("assays"));
    EXPECT_TRUE(manager->setCurrentSource("Assays"));
    EXPECT_EQ(manager->currentSourceIndex(), 1);
    // Takes the last signal because the stack form has already recorded one for choosing
    // "Registry" again, while the tab form has only this one.
    EXPECT_EQ(changed.last().at(0).toInt(), 1);
    EXPECT_EQ(manager->propertyNames(), (QStringList{"IC50", "Ki"}));

    manager->selectItemSlot("Ki");
    EXPECT_EQ(manager->selectedProperties(), QStringList{"Ki"});
    // Replaces the selection instead of adding to it, so "Ki" is no longer checked. Asking the
    // models directly then shows that only the current source was changed.
    manager->setSelectedProperties({"IC50"});
    EXPECT_EQ(assayModel.checkedProperties(), QStringList{"IC50"});
    EXPECT_TRUE(registry.checkedProperties().isEmpty());
    EXPECT_TRUE(assayModel.dragEnabled());
}

TEST_P(PropertyManagerTest, ShowSelectionsReachesSourcesAddedBeforeNotAfter)
{
    manager->addSource("Registry", &registry);
    // With one property checked, showing selections leaves a single top-level row, the "Physical
    // Chemistry" group that holds it.
    registry.checkProperty("cLogP");
    QSignalSpy switched(manager.get(), &PropertyManager::changeShowSelections);
    manager->setShowSelections(true);
    EXPECT_EQ(switched.size(), 1);
    EXPECT_EQ(registry.rowCount(), 1);

    manager->setExpandByDefault(false);
    // The new source takes over the expand setting made just before, but not the show-selections
    // setting.
    manager->addSource("Assays", &assayModel);
    EXPECT_EQ(assayModel.rowCount(), 2); // a new tree shows everything until switched again
    PropertySearchWidget* assayWidget = nullptr;
    for (PropertySearchWidget* each : manager->findChildren<PropertySearchWidget*>())
        if (each->model() == &assayModel)
            assayWidget = each;
    ASSERT_NE(assayWidget, nullptr);
    EXPECT_FALSE(assayWidget->expandByDefault());
    EXPECT_FALSE(assayWidget->showSelectedOnly());
    // The value is the same as in the first call, yet it has to be passed on again, or the later
    // source would keep showing everything. Nothing is checked there, so its two rows drop to
    // none.
    manager->setShowSelections(true);
    EXPECT_EQ(assayModel.rowCount(), 0);
}

TEST(PropertyStackWidgetForm, ComboAboveOnePagePerSource)
{
    PropertyStackWidget manager;
    TwoSources sources(manager);
    EXPECT_EQ(child<QLabel>(&manager, "label")->text(), "Data source:");
    EXPECT_EQ(manager.propertyStack()->count(), 2);
    EXPECT_NE(child<QWidget>(&manager, "page"), nullptr);

    // Attached after both sources were added, so the one expected signal can come only from the
    // key press.
    QSignalSpy changed(&manager, &PropertyManager::currentChanged);
    manager.resize(320, 400);
    manager.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&manager));
    // The user picks the second source from the combo box.
    QComboBox* combo = manager.sourceComboBox();
    combo->setFocus();
    // The first source is current, so one step down moves from index 0 to 1 and the page must
    // follow.
    QTest::keyClick(combo, Qt::Key_Down);
    EXPECT_EQ(manager.currentSourceName(), "Assays");
    EXPECT_EQ(manager.propertyStack()->currentIndex(), 1);
    ASSERT_EQ(changed.size(), 1);
    EXPECT_EQ(changed.first().at(0).toInt(), 1);
    widgettest::saveScreenshot(&manager, "property_stack_manager.png");
}

TEST(PropertyTabWidgetForm, OneTabPerSource)
{
    PropertyTabWidget manager;
    TwoSources sources(manager);
    EXPECT_EQ(manager.tabWidget()->count(), 2);
    EXPECT_EQ(manager.tabWidget()->tabText(1), "Assays");
    manager.resize(320, 420);
    widgettest::saveScreenshot(&manager, "property_tab_manager.png");
}

class QueryDataSourceManagerTest : public ::testing::Test
{
protected:
    // The fixture destroys its data source manager only after this returns, so the form is deleted
    // while that manager still exists.
    void TearDown() override
    {
        delete sources.propertyManager(); // the query window would own it
        widgettest::flushDeferredDeletes();
    }

    // Display mode 1 asks for the stack form.
    QueryDataSourceManager sources{1};
};

TEST_F(QueryDataSourceManagerTest, NewSourceSettingsAndLookupsByNameAndIndex)
{
    // The third argument comes back as the first half of aggregationSettings, the fourth as the
    // first half of structureQuerySettings. The two sources use opposite values, so swapped
    // arguments would be noticed.
    sources.loadSourceDetails("Registry", propertysamples::registry(), true, false);
    sources.loadSourceDetails("Assays", assays, false, true);
    EXPECT_NE(qobject_cast<PropertyStackWidget*>(sources.propertyManager()), nullptr);
    EXPECT_EQ(sources.structureQuerySettings(0), std::pair(false, QString("smarts")));
    EXPECT_EQ(sources.structureQuerySettings(1), std::pair(true, QString("smarts")));
    EXPECT_EQ(sources.supportedOperators(0), (std::vector<int>{6, 8, 10, 0}));
    EXPECT_EQ(sources.aggregationSettings(0), std::pair(true, QStringList()));
    EXPECT_EQ(sources.propertyModel(1)->propertyNames(), (QStringList{"IC50", "Ki"}));

    sources.setStructureQueryOutput("Assays", "molfile");
    sources.setAggregationLevelsForSource("Registry", {"Batch", "Sample"});
    sources.setTelvaraSearchable("Assays", true);
    sources.setSupportedCompTerms("Registry", {0, 7});
    // An unknown name is ignored and creates no source.
    sources.setStructureQueryOutput("Nowhere", "molfile");
    EXPECT_EQ(sources.structureQuerySettings(1).second, "molfile");
    EXPECT_EQ(sources.aggregationSettings(0).second, (QStringList{"Batch", "Sample"}));
    EXPECT_TRUE(sources.isTelvaraSearchable(1));
    EXPECT_FALSE(sources.isTelvaraSearchable(0));
    EXPECT_EQ(sources.sourceTerms("Registry"), (std::vector<int>{0, 7}));
    EXPECT_TRUE(sources.sourceTerms("registry").empty());

    EXPECT_TRUE(sources.setCurrentSource("Assays"));
    EXPECT_EQ(sources.currentSourceName(), "Assays");
    EXPECT_EQ(sources.currentSourceIndex(), 1);

    // With two sources, -1 and 2 are the nearest indexes outside the range. They give empty
    // answers; the structure output is then an empty string and not the "smarts" that a new source
    // starts with.
    for (int outside : {-1, 2}) {
        SCOPED_TRACE(outside);
        EXPECT_EQ(sources.aggregationSettings(outside), std::pair(false, QStringList()));
        EXPECT_EQ(sources.structureQuerySettings(outside), std::pair(false, QString()));
        EXPECT_EQ(sources.propertyModel(outside), nullptr);
        EXPECT_TRUE(sources.supportedOperators(outside).empty());
        EXPECT_FALSE(sources.isTelvaraSearchable(outside));
    }
}

TEST_F(QueryDataSourceManagerTest, ANameLoadedTwiceAddsASecondSourceThatNamesNeverReach)
{
    sources.loadSourceDetails("A", assays, false, false);
    // Broken text still adds a source and a page, so indexes stay in step with the number of
    // calls.
    sources.loadSourceDetails("A", "<r><broken", false, false);
    EXPECT_EQ(sources.sourceCount(), 2);
    // A name stands for the first source that carries it. The second one can be told apart only by
    // its index.
    sources.setAggregationLevelsForSource("A", {"Lot"});
    EXPECT_EQ(sources.aggregationSettings(0).second, QStringList{"Lot"});
    EXPECT_TRUE(sources.aggregationSettings(1).second.isEmpty());
    auto* stack = qobject_cast<PropertyStackWidget*>(sources.propertyManager());
    ASSERT_NE(stack, nullptr);
    EXPECT_EQ(stack->propertyStack()->count(), 2);
}

TEST(QueryDataSourceManagerForms, DisplayModeZeroGivesTabs)
{
    QueryDataSourceManager sources(0);
    // The caller owns the form. Being declared after the data source manager, this pointer deletes
    // the form first.
    std::unique_ptr<PropertyManager> manager(sources.propertyManager());
    EXPECT_NE(qobject_cast<PropertyTabWidget*>(manager.get()), nullptr);
}
