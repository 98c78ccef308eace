/*
 * Drives the query window through its public calls and through synthetic clicks and drags, then
 * checks the query XML it writes, the criteria on view, the files on disk and the recorded message
 * boxes. The window is a fixture member, so each test starts with a fresh one that holds Registry
 * as source 0; further sources take the next indexes and tabs in load order. QueryFoldersTest adds
 * a temporary folder and scripted answers to the file dialogs. A modal window blocks the click or
 * call that opens it, so whatever closes it has to be arranged beforehand.
 */
#include "../querydocs/widgets/WidgetTestSupport.h"
#include "QueryToolTestSupport.h"

#include "querybuilder/AggregateSelector.h"
#include "querybuilder/OptionsWidget.h"
#include "querybuilder/PropertyManager.h"
#include "querybuilder/PropertySearchModel.h"
#include "querybuilder/PropertyStackWidget.h"
#include "querybuilder/PropertyTabWidget.h"
#include "querybuilder/QueryDataSourceManager.h"
#include "querybuilder/QueryDisplayWidget.h"
#include "querydocs/QueryXml.h"
#include "querydocs/widgets/SavedQueryDisplayWidget.h"
#include "querytool/PreviewDialog.h"
#include "querytool/QueryPathDialog.h"
#include "querytool/QueryTool.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QLabel>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <memory>

using namespace widgettest;
using CorvaneQuery::Query;
using CorvaneQuery::QueryItem;
using namespace querytooltest;

namespace {

// A small source definition with one number and one text property. It is loaded under several
// source names, so it is the name and the flags that tell those sources apart.
const QString assays = QStringLiteral("<properties><property type=\"number\">IC50</property>"
                                      "<property type=\"text\">Target</property></properties>");

// A parse error is reported with EXPECT, not ASSERT, because ASSERT cannot be used in a function
// that returns a value. The caller therefore still gets a Query and its own checks go on running.
Query parsed(const QString& xml)
{
    CorvaneQuery::QueryXmlStatus status;
    Query query;
    CorvaneQuery::readQueryXml(status, xml, query);
    EXPECT_FALSE(status.hasError()) << status.errorMessage().toStdString();
    return query;
}

// Reduces criteria to their field names in order, so that one comparison covers count, order and
// duplicates. The alternatives inside an OR block are not visited.
QStringList fields(const QList<QueryItem>& criteria)
{
    QStringList names;
    for (const QueryItem& item : criteria)
        names.append(item.field());
    return names;
}

// Searches depth first: a row is compared before its children, and the first match by display text
// in column 0 wins. The result is an invalid index when nothing matches, so callers have to test
// it before use.
QModelIndex findProperty(const QAbstractItemModel* model, const QString& name,
                         const QModelIndex& parent = {})
{
    for (int row = 0; row < model->rowCount(parent); ++row) {
        const QModelIndex index = model->index(row, 0, parent);
        if (index.data().toString() == name)
            return index;
        // An invalid result from one branch must not end the search, so only a valid one is
        // returned and the loop goes on to the next sibling.
        if (const QModelIndex found = findProperty(model, name, index); found.isValid())
            return found;
    }
    return {};
}

/// A query window over the registry source (and optionally an assay source), shown, with its
/// message boxes recorded.
class QueryToolTest : public querytooltest::QueryToolFixture
{
protected:
    // Clicks and drops are aimed with on-screen geometry, so a test calls this before its first
    // one. A failed ASSERT in a helper leaves only the helper; the test itself continues.
    void showTool()
    {
        tool.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&tool));
    }

    /// Drags a property of the current source from its tree onto the criteria view, below the
    /// rows already there.
    void dropProperty(const QString& name)
    {
        // Each source has its own property model, so the name is looked up in the source whose tab
        // is in front. Switch tabs first to drop from another one.
        const int index = tool.dataSourceManager()->currentSourceIndex();
        CorvaneQuery::PropertySearchModel* model = tool.dataSourceManager()->propertyModel(index);
        const QModelIndex property = findProperty(model, name);
        ASSERT_TRUE(property.isValid()) << name.toStdString();
        // mimeData() passes ownership to the caller, while the three events below hold only the
        // raw pointer, so the object has to outlive them.
        const std::unique_ptr<QMimeData> mime(model->mimeData({property}));
        QWidget* viewport = tool.queryDisplay()->view()->viewport();
        // Five pixels above the lower edge is below the existing rows as long as they do not fill
        // the view. New criteria then land at the end, in the order of the calls.
        const QPoint bottom(viewport->width() / 2, viewport->height() - 5);
        // Enter, move and drop go out in the order of a real drag, so the view can prepare itself
        // before the drop arrives. sendEvent() delivers synchronously, which is why events on the
        // stack are enough.
        QDragEnterEvent enter(bottom, Qt::CopyAction, mime.get(), Qt::LeftButton, {});
        QApplication::sendEvent(viewport, &enter);
        QDragMoveEvent move(bottom, Qt::CopyAction, mime.get(), Qt::LeftButton, {});
        QApplication::sendEvent(viewport, &move);
        QDropEvent drop(bottom, Qt::CopyAction, mime.get(), Qt::LeftButton, {});
        QApplication::sendEvent(viewport, &drop);
        // A refused drop fails here, by the property that caused it, and not later in a comparison
        // of criteria.
        ASSERT_TRUE(drop.isAccepted());
    }

    // Clicks the tab bar itself so that the window's own switching code runs, then confirms that
    // the source followed. The index serves as both tab position and source index. It works only
    // with the tabbed property manager; with the stacked one the cast gives null and the helper
    // stops.
    void clickTab(int index)
    {
        auto* tabs = qobject_cast<CorvaneQuery::PropertyTabWidget*>(
            tool.dataSourceManager()->propertyManager());
        ASSERT_NE(tabs, nullptr);
        QTabBar* bar = tabs->tabWidget()->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
        ASSERT_EQ(tool.dataSourceManager()->currentSourceIndex(), index);
    }

    template <typename Widget> Widget* form(const char* name) { return child<Widget>(&tool, name); }
};

} // namespace

// Checks the defaults of an untouched window, then what loading more sources and options adds to
// it.
TEST_F(QueryToolTest, NewWindowWritesTheBareQueryOfItsSource)
{
    EXPECT_EQ(tool.dialogVersion(), 3);
    EXPECT_EQ(tool.windowTitle(), "Varnex");
    // The window is not shown in this test, so isVisible() would be false for all its widgets.
    // isHidden() still tells which ones were hidden on purpose.
    EXPECT_TRUE(form<QCheckBox>("telvaraValuesCheckBox")->isHidden());
    EXPECT_TRUE(tool.aggregateSelector()->isHidden());
    EXPECT_TRUE(tool.optionsWidget()->isHidden());
    EXPECT_FALSE(form<QPushButton>("deleteButton")->isEnabled());
    EXPECT_NE(
        qobject_cast<CorvaneQuery::PropertyTabWidget*>(tool.dataSourceManager()->propertyManager()),
        nullptr);

    // Even an untouched window writes its source and aggregator: Concept is there although the
    // selector is hidden. The other parts read back empty.
    const Query query = parsed(tool.currentQuery());
    EXPECT_EQ(query.dataSource(), "Registry");
    EXPECT_EQ(query.aggregator(), "Concept");
    EXPECT_TRUE(query.properties().isEmpty());
    EXPECT_TRUE(query.criteria().isEmpty());
    EXPECT_TRUE(query.notes().isEmpty());
    EXPECT_TRUE(query.options().isEmpty());
    EXPECT_FALSE(query.searchTelvaraValues());

    // An aggregated source shows the selector for good; options appear with the first one.
    tool.loadSourceDetails("Lots", assays, true, false);
    // Loading a source without aggregation after one with it would hide the selector again if the
    // last source alone decided.
    tool.loadSourceDetails("Plain", assays, false, false);
    EXPECT_FALSE(tool.aggregateSelector()->isHidden());
    tool.addConfigurationOption("Include salts", "a", true);
    tool.addConfigurationOption("Latest lot only", "b", false);
    EXPECT_FALSE(tool.optionsWidget()->isHidden());
    // The map is keyed by the second argument of addConfigurationOption(), not by the label shown
    // to the user.
    EXPECT_EQ(tool.configurationOptions(), (QVariantMap{{"a", true}, {"b", false}}));

    EXPECT_TRUE(tool.supportedCompTerms("Nowhere").isEmpty());
    // The repeated EQ shows that the list is kept as given, with its order and duplicates. A
    // source with no terms set gives an empty list.
    tool.setSupportedCompTerms("Lots", {CorvaneQuery::EQ, CorvaneQuery::IN, CorvaneQuery::EQ});
    EXPECT_EQ(
        tool.supportedCompTerms("Lots"),
        (QList<CorvaneQuery::QueryOperator>{CorvaneQuery::EQ, CorvaneQuery::IN, CorvaneQuery::EQ}));

    // Version 1 uses the stacked property manager, while the default window above reports version
    // 3 and uses tabs.
    QueryTool stacked(1);
    EXPECT_NE(qobject_cast<CorvaneQuery::PropertyStackWidget*>(
                  stacked.dataSourceManager()->propertyManager()),
              nullptr);
}

// Follows two dropped properties into the written query, then uses the buttons under the tree, and
// ends with Clear, which has to empty the selection, the criteria and the notes together.
TEST_F(QueryToolTest, DroppedPropertiesBecomeCriteriaAndTreeButtonsAct)
{
    showTool();
    dropProperty("cLogP");
    dropProperty("Structure");
    CorvaneQuery::PropertyManager* manager = tool.dataSourceManager()->propertyManager();
    // One drop does two things: it adds a criterion and selects the property in the tree. That is
    // why both names turn up below under criteria and under properties.
    EXPECT_EQ(manager->selectedProperties(), (QStringList{"cLogP", "Structure"}));
    const Query query = parsed(tool.currentQuery());
    EXPECT_EQ(fields(query.criteria()), (QStringList{"cLogP", "Structure"}));
    EXPECT_EQ(query.criteria()[1].fieldType(), CorvaneQuery::STRUCTURE);
    EXPECT_EQ(query.properties(), (QStringList{"cLogP", "Structure"}));
    EXPECT_FALSE(saveScreenshot(&tool, "query_tool_criteria.png").isEmpty());

    auto* hideButton = form<QPushButton>("hideButton");
    // The button text names what the next click will do, so it reads "Show All" while the tree is
    // narrowed to the selection.
    QTest::mouseClick(hideButton, Qt::LeftButton);
    EXPECT_TRUE(manager->showSelectedOnly());
    EXPECT_EQ(hideButton->text(), "Show All");
    QTest::mouseClick(form<QPushButton>("selectAllButton_"), Qt::LeftButton);
    // Select All reaches beyond the narrowed tree: Compound ID was never dropped, so it was
    // filtered out when the button was clicked. The filter itself stays on until the button is
    // clicked again.
    const QStringList all = manager->selectedProperties();
    EXPECT_TRUE(all.contains("Compound ID") && all.contains("hERG Flag") && all.contains("TPSA"));
    EXPECT_TRUE(manager->showSelectedOnly());
    QTest::mouseClick(hideButton, Qt::LeftButton);
    EXPECT_FALSE(manager->showSelectedOnly());
    EXPECT_EQ(hideButton->text(), "Show Selected");

    form<QPlainTextEdit>("notesEdit")->setPlainText("lipophilic aromatics");
    // Has to be set before the click, because the question is asked and answered while the click
    // is being handled. The fixture's default answer is no.
    answerYes = true; // the criteria and notes were neither run nor saved
    QTest::mouseClick(form<QPushButton>("clearButton"), Qt::LeftButton);
    ASSERT_FALSE(messages.isEmpty());
    EXPECT_EQ(messages.last().title, "Clear Query");
    EXPECT_TRUE(manager->selectedProperties().isEmpty());
    EXPECT_TRUE(tool.queryDisplay()->criteria().isEmpty());
    EXPECT_TRUE(form<QPlainTextEdit>("notesEdit")->toPlainText().isEmpty());
}

// Fills in Registry, moves to Assays and back, then to Assays once more, checking on each visit
// that criteria, notes and aggregation level are those the source was left with.
TEST_F(QueryToolTest, EachSourceKeepsItsOwnForm)
{
    tool.loadSourceDetails("Assays", assays, true, false);
    // Only Assays is aggregated, so the selector is enabled on tab 1 and disabled on tab 0. The
    // second level gives the test something other than the default to restore.
    tool.setAggregationLevelsForSource("Assays", {"Concept", "Batch"});
    showTool();
    dropProperty("cLogP");
    dropProperty("TPSA");
    form<QPlainTextEdit>("notesEdit")->setPlainText("registry notes");

    clickTab(1);
    // A source visited for the first time starts empty and does not inherit the form of the tab
    // just left.
    EXPECT_TRUE(tool.queryDisplay()->criteria().isEmpty());
    EXPECT_TRUE(form<QPlainTextEdit>("notesEdit")->toPlainText().isEmpty());
    EXPECT_TRUE(tool.aggregateSelector()->isEnabled());
    tool.aggregateSelector()->setAggregationLevel("Batch");
    dropProperty("IC50");
    EXPECT_EQ(parsed(tool.currentQuery()).dataSource(), "Assays");

    clickTab(0);
    EXPECT_EQ(fields(tool.queryDisplay()->criteria()), (QStringList{"cLogP", "TPSA"}));
    EXPECT_EQ(form<QPlainTextEdit>("notesEdit")->toPlainText(), "registry notes");
    EXPECT_FALSE(tool.aggregateSelector()->isEnabled());
    // The second visit shows that Batch survived a stay on a source where the selector was
    // disabled.
    clickTab(1);
    EXPECT_EQ(fields(tool.queryDisplay()->criteria()), (QStringList{"IC50"}));
    EXPECT_EQ(tool.aggregateSelector()->aggregationLevel(), "Batch");
}

// The alternatives of an OR block get their value choices from the source as top-level
// criteria do.
TEST_F(QueryToolTest, LoadingGivesChoicesToTheAlternativesOfAnOrBlock)
{
    // The criterion's own condition becomes the first alternative, so one criterion and two
    // addSubItem() calls read back as three alternatives.
    QueryItem alternatives = criterion("Project", CorvaneQuery::TEXT, CorvaneQuery::EQ, {"CNS"});
    alternatives.addSubItem("Project", CorvaneQuery::TEXT, {});
    alternatives.addSubItem("cLogP", CorvaneQuery::NUMBER, {});
    tool.loadQuery(queryXml("Registry", {alternatives}));
    EXPECT_TRUE(messages.isEmpty());
    const QList<QueryItem> criteria = tool.queryDisplay()->criteria();
    ASSERT_EQ(criteria.size(), 1);
    ASSERT_EQ(criteria[0].subItems().size(), 3);
    const QStringList projects{"Oncology", "CNS", "Infection"};
    EXPECT_EQ(criteria[0].subItems()[0].choices(), projects);
    EXPECT_EQ(criteria[0].subItems()[1].choices(), projects);
    // cLogP has no value list in the source, so its alternative stays empty and does not pick up
    // the projects of its neighbours.
    EXPECT_TRUE(criteria[0].subItems()[2].choices().isEmpty());
}

// Goes through the four outcomes of loadQuery(): a silent full load, a warning for an unknown
// source, no reaction to text that is not a query, and a partial load with a notice.
TEST_F(QueryToolTest, LoadingReportsUnknownSourcesAndMissingProperties)
{
    tool.loadSourceDetails("Assays", assays, true, false);
    tool.setAggregationLevelsForSource("Assays", {"Concept", "Batch"});
    // The same criteria are sent to Registry and then to Archive, so the source name is what makes
    // the second load fail.
    const QList<QueryItem> registryCriteria{
        criterion("cLogP", CorvaneQuery::NUMBER, CorvaneQuery::GT, {"3"}),
        criterion("Project", CorvaneQuery::TEXT, CorvaneQuery::EQ, {"CNS"})};
    tool.loadQuery(queryXml("Registry", registryCriteria, "first"));
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_EQ(fields(tool.queryDisplay()->criteria()), (QStringList{"cLogP", "Project"}));
    // Choices come from the source's tree; they are never stored in the file.
    EXPECT_EQ(tool.queryDisplay()->criteria()[1].choices(),
              (QStringList{"Oncology", "CNS", "Infection"}));

    // Keeping the whole XML lets one comparison after three refused loads show that source,
    // criteria and notes are all unchanged.
    const QString before = tool.currentQuery();
    tool.loadQuery(queryXml("Archive", registryCriteria));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0].icon, QMessageBox::Warning);
    EXPECT_EQ(messages[0].title, "Load Query");
    EXPECT_EQ(messages[0].text, "Could not find the source specified for this query: Archive");
    // Neither text raises a box: one is XML with a foreign root, the other is no XML. The count
    // stays at the one message from Archive.
    tool.loadQuery("<notaquery/>");
    tool.loadQuery("not xml at all");
    EXPECT_EQ(messages.size(), 1);
    EXPECT_EQ(tool.currentQuery(), before);

    // Q is unknown to Assays and stands on both sides of IC50. Each dropped criterion is named, so
    // the notice reads "Q, Q", and the one between them is kept.
    tool.loadQuery(queryXml("Assays",
                            {criterion("Q", CorvaneQuery::NUMBER, CorvaneQuery::LT, {"1"}),
                             criterion("IC50", CorvaneQuery::NUMBER, CorvaneQuery::LT, {"10"}),
                             criterion("Q", CorvaneQuery::NUMBER, CorvaneQuery::GT, {"5"})},
                            {}, "Batch"));
    ASSERT_EQ(messages.size(), 2);
    EXPECT_EQ(messages[1].icon, QMessageBox::Information);
    EXPECT_EQ(messages[1].title, "Missing Properties");
    EXPECT_EQ(messages[1].text,
              "The following properties are no longer available for this data source: Q, Q");
    // Missing properties do not stop the load: the window still moves from Registry to Assays and
    // takes over the Batch level.
    EXPECT_EQ(tool.dataSourceManager()->currentSourceName(), "Assays");
    EXPECT_EQ(fields(tool.queryDisplay()->criteria()), (QStringList{"IC50"}));
    EXPECT_EQ(tool.aggregateSelector()->aggregationLevel(), "Batch");
}

// The search restrictions have to hold on both ways of accepting the window, OK and Run in the
// preview. A refused query gives one warning and leaves the window open.
TEST_F(QueryToolTest, TelvaraSearchRefusesOrAndNeqOnOkAndRun)
{
    tool.loadSourceDetails("Assays", assays, false, false);
    auto* searchBox = form<QCheckBox>("telvaraValuesCheckBox");
    searchBox->setChecked(true);
    // A ticked box counts only while the current source is searchable, so the tick on its own has
    // no effect.
    EXPECT_FALSE(tool.searchTelvaraValues()); // the source is not searchable
    tool.setTelvaraSearchable("Registry", true);
    EXPECT_TRUE(searchBox->isHidden()); // shown at the next refill
    showTool();
    // Leaving the tab and coming back refills the form. Assays is not searchable, so the box is
    // hidden there and appears on the return to Registry.
    clickTab(1);
    EXPECT_TRUE(searchBox->isHidden());
    clickTab(0);
    EXPECT_FALSE(searchBox->isHidden());
    EXPECT_TRUE(searchBox->isChecked()); // as the source was left
    EXPECT_TRUE(tool.searchTelvaraValues());

    // The added alternative turns this criterion into an OR block over cLogP and TPSA.
    QueryItem either = criterion("cLogP", CorvaneQuery::NUMBER, CorvaneQuery::GT, {"3"});
    either.addSubItem("TPSA", CorvaneQuery::NUMBER, {});
    const QueryItem equal = criterion("Project", CorvaneQuery::TEXT, CorvaneQuery::EQ, {"CNS"});
    const QueryItem notEqual = criterion("TPSA", CorvaneQuery::NUMBER, CorvaneQuery::NEQ, {"90"});
    struct Case
    {
        const char* name;
        QList<QueryItem> criteria;
        bool checked;
        const char* warning; // null: the window closes
    };
    // The first offending criterion decides the title: an OR block followed by NEQ reports OR. The
    // second row puts a valid criterion first, so the check has to look past it. "box unchecked"
    // repeats refused criteria to show that they are accepted when the search is off.
    const QList<Case> cases{
        {"composite", {equal, either}, true, "Telvara Search Does Not Support OR"},
        {"not equal after equal", {equal, notEqual}, true, "Telvara Search Does Not Support NEQ"},
        {"composite before not equal",
         {either, notEqual},
         true,
         "Telvara Search Does Not Support OR"},
        {"box unchecked", {either, notEqual}, false, nullptr},
        {"plain criteria", {equal}, true, nullptr},
    };
    auto* ok = form<QDialogButtonBox>("buttonBox")->button(QDialogButtonBox::Ok);
    // Five cases on two routes make ten runs on a single window, so messages, criteria and box are
    // set anew in each.
    for (const bool throughPreview : {false, true}) {
        for (const Case& each : cases) {
            SCOPED_TRACE(std::string(each.name) + (throughPreview ? " (preview Run)" : " (OK)"));
            messages.clear();
            tool.queryDisplay()->setCriteria(each.criteria);
            searchBox->setChecked(each.checked);
            // A new spy in each run counts only the finished signals of that run.
            QSignalSpy finished(&tool, &QDialog::finished);
            if (throughPreview) {
                // The driver has to exist before the click, which does not return until the
                // preview is closed.
                const auto driver = finishModalDialog(true);
                QTest::mouseClick(form<QPushButton>("previewButton"), Qt::LeftButton);
                EXPECT_TRUE(driver->ran());
            } else {
                QTest::mouseClick(ok, Qt::LeftButton);
            }
            if (each.warning) {
                ASSERT_EQ(messages.size(), 1);
                EXPECT_EQ(messages[0].title, each.warning);
                // No finished signal means that the window stayed open, so the next case can use
                // it directly.
                EXPECT_TRUE(finished.isEmpty());
            } else {
                EXPECT_TRUE(messages.isEmpty());
                ASSERT_EQ(finished.size(), 1);
                EXPECT_EQ(tool.result(), QDialog::Accepted);
                // Accepting a dialog hides it, so it is shown again for the next case.
                tool.show();
            }
        }
    }
    // The last run was "plain criteria" with the box ticked, so the window is left with a valid
    // query that carries the search flag.
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_TRUE(parsed(tool.currentQuery()).searchTelvaraValues());
}

// Runs the window modally and previews twice, first with rows and Back, then without rows and with
// Run. The signal handlers play the part of the host program, and what they collect is checked
// after run() returns.
TEST_F(QueryToolTest, PreviewShowsTheRowsTheCallableHandsBack)
{
    tool.loadSourceDetails("Assays", assays, false, false);
    QStringList received;
    int calls = 0;
    QObject::connect(&tool, &QueryTool::previewQuerySignal, &tool, [&](const QString& xml) {
        received.append(xml);
        // Only the first call supplies data. The first string is the header and the second a row,
        // with SMILES named as a structure column. The second call sets nothing, which would
        // expose rows left over from the first.
        if (++calls == 1)
            tool.setPreviewData({"ID,SMILES", "1,c1ccccc1"}, {"SMILES"});
    });
    QStringList tested;
    QObject::connect(&tool, &QueryTool::testConnectionSignal, &tool,
                     [&](const QString& source) { tested.append(source); });

    // The handler below copies text and picture size while the preview is open, since the dialog
    // may be gone afterwards. The table pointer is later only compared with null.
    QTableWidget* shownTable = nullptr;
    QStringList firstRow;
    QSize pictureSize;
    QObject::connect(&tool, &QueryTool::previewDialogOpened, &tool, [&] {
        auto* preview = qobject_cast<PreviewDialog*>(tool.previewDialog());
        ASSERT_NE(preview, nullptr);
        shownTable = preview->tableWidget();
        firstRow.clear();
        if (shownTable->rowCount() > 0) {
            firstRow.append(shownTable->item(0, 0)->text());
            // The structure column holds a label with a picture in place of text, so it is reached
            // through cellWidget() and not item().
            if (auto* label = qobject_cast<QLabel*>(shownTable->cellWidget(0, 1)))
                pictureSize = label->pixmap().size();
        }
    });

    // Created before run(), which blocks in its own event loop. Everything in this callback
    // happens while the window is open as a modal dialog.
    const auto session = std::make_unique<ModalDriver>([&](QWidget* modal) {
        ASSERT_EQ(modal, &tool);
        tool.loadQuery(queryXml(
            "Registry", {criterion("cLogP", CorvaneQuery::NUMBER, CorvaneQuery::GT, {"3"})}));
        // The signal names the source in front at the time of the click, so clicking on tab 0 and
        // then on tab 1 gives Registry, Assays.
        QTest::mouseClick(form<QPushButton>("testConnectionButton"), Qt::LeftButton);
        clickTab(1);
        QTest::mouseClick(form<QPushButton>("testConnectionButton"), Qt::LeftButton);
        clickTab(0);

        // The first preview gets rows and goes Back; the second gets none and Runs.
        for (const bool run : {false, true}) {
            // Armed before the click that opens the preview, because that click blocks. The zero
            // timer then fires inside the preview's event loop and presses the button that ends
            // it.
            QTimer::singleShot(0, &tool, [&, run] {
                QDialog* preview = tool.previewDialog();
                ASSERT_NE(preview, nullptr);
                if (!run)
                    saveScreenshot(preview, "query_preview_dialog.png");
                QTest::mouseClick(
                    preview->findChild<QPushButton*>(run ? "runButton" : "backButton"),
                    Qt::LeftButton);
            });
            QTest::mouseClick(form<QPushButton>("previewButton"), Qt::LeftButton);
            if (!run) {
                // Row "1,c1ccccc1" puts 1 in the first column and a 140 by 70 picture in the
                // second. After Back the window is still open for the second round.
                EXPECT_EQ(firstRow, (QStringList{"1"}));
                EXPECT_EQ(pictureSize, QSize(140, 70));
                EXPECT_TRUE(tool.isVisible());
            }
        }
    });
    // Run in the second preview accepts the window as well, which ends the modal loop and makes
    // run() return true.
    EXPECT_TRUE(tool.run());
    EXPECT_EQ(calls, 2);
    ASSERT_EQ(received.size(), 2);
    EXPECT_EQ(fields(parsed(received[0]).criteria()), (QStringList{"cLogP"}));
    ASSERT_NE(shownTable, nullptr);
    EXPECT_TRUE(firstRow.isEmpty()); // the second preview started from empty lists
    EXPECT_EQ(tested, (QStringList{"Registry", "Assays"}));
}

/// Query folders on disk with the window's file dialogs answered by the test.
class QueryFoldersTest : public QueryToolTest, protected querytooltest::QueryFolder
{
protected:
    // The base SetUp() has to come first: it installs its own question handler, which is replaced
    // below, and a later call would put it back.
    void SetUp() override
    {
        QueryToolTest::SetUp();
        // A fatal failure in SetUp() makes the test framework skip the test body, so no test works
        // on a folder that was not created.
        ASSERT_TRUE(isValid());
        makeFolder("team");
        makeFolder("mine");
        // One good query, one file that is not XML, one good query with the wrong extension and
        // one name with a dot. Only a and my.query are listed later; the second loses just its
        // last suffix.
        write("team/a.xml", queryXml("Registry", {cLogP}, "lipophilic"));
        write("team/b.xml", "this is not xml");
        write("team/c.txt", queryXml("Registry", {}));
        write("team/my.query.xml", queryXml("Registry", {}, "dotted"));
        tool.setSaveFileChooser(
            [this](QWidget*, const QString& caption, const QString& start, const QString& filter) {
                EXPECT_EQ(caption, "Save Query");
                EXPECT_EQ(filter, "*.xml");
                saveStart = start;
                // Answers are taken from the front, and an empty list acts as a cancelled dialog.
                // The open chooser draws on the same list, so each test sets the answer right
                // before its click.
                return answers.isEmpty() ? QString() : answers.takeFirst();
            });
        tool.setOpenFileChooser(
            [this](QWidget*, const QString& caption, const QString&, const QString&) {
                EXPECT_EQ(caption, "Open Query");
                return answers.isEmpty() ? QString() : answers.takeFirst();
            });
        // Replacing an existing query is asked first; here the user always agrees.
        tool.setQuestionHandler([this](QWidget*, const QString& title, const QString&) {
            // Kept apart from messages, so a test can agree to an overwrite and still require that
            // no warning appeared.
            questions.append(title);
            return true;
        });
    }

    QTreeWidget* tree() { return child<QTreeWidget>(tool.savedQueryWidget(), "queryTree"); }
    /// Folder name, then its queries' names.
    QStringList listed()
    {
        QStringList names;
        for (int top = 0; top < tree()->topLevelItemCount(); ++top) {
            QTreeWidgetItem* folder = tree()->topLevelItem(top);
            // The colon marks folder rows, so a flat list still shows which names belong to which
            // folder. The "No queries found" row counts as a child like any other.
            names.append(folder->text(0) + ":");
            for (int row = 0; row < folder->childCount(); ++row)
                names.append(folder->child(row)->text(0));
        }
        return names;
    }
    QTreeWidgetItem* item(const QString& name)
    {
        // Searches all levels for the exact text and expects one hit. With none, value(0) gives
        // null, which click() catches.
        const QList<QTreeWidgetItem*> found =
            tree()->findItems(name, Qt::MatchExactly | Qt::MatchRecursive);
        EXPECT_EQ(found.size(), 1) << name.toStdString();
        return found.value(0);
    }
    // The row has to be in view and its folder expanded, as a hidden row has no rectangle to
    // click. That is why the tests call expandAll() again whenever the list may have been rebuilt.
    void click(QTreeWidgetItem* row)
    {
        ASSERT_NE(row, nullptr);
        tree()->scrollToItem(row);
        QTest::mouseClick(tree()->viewport(), Qt::LeftButton, {},
                          tree()->visualItemRect(row).center());
    }

    // Initialised together with the fixture, so it is ready when SetUp() writes team/a.xml from
    // it.
    const QueryItem cLogP = criterion("cLogP", CorvaneQuery::NUMBER, CorvaneQuery::GT, {"3"});
    QStringList answers;
    QStringList questions;
    QString saveStart;
};

// One continuous session: each step starts from the files, the selection and the list that the
// step before it left behind.
TEST_F(QueryFoldersTest, ListOpenSaveAndDeleteQueries)
{
    tool.setQueryDirectories({path("team"), path("missing"), path("mine")});
    // The folder that does not exist is dropped without a message, and the other two keep their
    // order.
    EXPECT_EQ(tool.getQueryDirectories(),
              (QStringList{QDir(path("team")).absolutePath(), QDir(path("mine")).absolutePath()}));
    EXPECT_EQ(listed(), (QStringList{"team:", "a", "my.query", "mine:", "No queries found"}));
    showTool();
    tree()->expandAll();

    auto* deleteButton = form<QPushButton>("deleteButton");
    click(item("a"));
    EXPECT_EQ(fields(tool.queryDisplay()->criteria()), (QStringList{"cLogP"}));
    EXPECT_EQ(form<QPlainTextEdit>("notesEdit")->toPlainText(), "lipophilic");
    EXPECT_TRUE(deleteButton->isEnabled());

    // Save into the first folder: listed at once, Delete disabled until a query is clicked.
    form<QPlainTextEdit>("notesEdit")->setPlainText("saved from the window");
    // The answer has no extension, yet the file is found as result.xml: the window adds the
    // suffix.
    answers = {path("team/result")};
    QTest::mouseClick(form<QPushButton>("saveButton"), Qt::LeftButton);
    EXPECT_EQ(saveStart, path("team"));
    EXPECT_EQ(parsed(readText("team/result.xml")).notes(), "saved from the window");
    EXPECT_EQ(listed(),
              (QStringList{"team:", "a", "my.query", "result", "mine:", "No queries found"}));
    EXPECT_FALSE(deleteButton->isEnabled());
    // A suffix in capitals is recognised and written in lower case, so the name becomes upper.xml
    // and not upper.XML.xml.
    answers = {path("mine/upper.XML")};
    QTest::mouseClick(form<QPushButton>("saveButton"), Qt::LeftButton);
    EXPECT_TRUE(QFile::exists(path("mine/upper.xml")));
    EXPECT_FALSE(saveScreenshot(&tool, "query_tool_saved_queries.png").isEmpty());

    // Saving over an existing query replaces it whole.
    tool.queryDisplay()->setCriteria({});
    answers = {path("team/a.xml")};
    QTest::mouseClick(form<QPushButton>("saveButton"), Qt::LeftButton);
    // Exactly one question so far: the two saves to new names asked nothing.
    EXPECT_EQ(questions, (QStringList{"Save Query"}));
    EXPECT_TRUE(parsed(readText("team/a.xml")).criteria().isEmpty());
    EXPECT_TRUE(messages.isEmpty());

    // Import reads a file from anywhere; a cancelled chooser does nothing.
    write("elsewhere.xml", queryXml("Registry", {cLogP, cLogP}));
    // One answer for two clicks: the first import takes it, the second finds the list empty and
    // counts as cancelled, so the two criteria stay.
    answers = {path("elsewhere.xml")};
    QTest::mouseClick(form<QPushButton>("openButton"), Qt::LeftButton);
    EXPECT_EQ(tool.queryDisplay()->criteria().size(), 2);
    QTest::mouseClick(form<QPushButton>("openButton"), Qt::LeftButton);
    EXPECT_EQ(tool.queryDisplay()->criteria().size(), 2);
    EXPECT_FALSE(deleteButton->isEnabled()); // no entry of the list was opened

    tree()->expandAll();
    click(item("result"));
    QTest::mouseClick(deleteButton, Qt::LeftButton);
    EXPECT_FALSE(QFile::exists(path("team/result.xml")));
    // Deleting refreshes the list at once. The upper query saved earlier now stands under mine,
    // where the placeholder was.
    EXPECT_EQ(listed(), (QStringList{"team:", "a", "my.query", "mine:", "upper"}));
    EXPECT_TRUE(messages.isEmpty());

    // A folder row selected after a query was opened carries no file: Delete is not offered.
    tree()->expandAll();
    click(item("a"));
    EXPECT_TRUE(deleteButton->isEnabled());
    click(item("team"));
    EXPECT_FALSE(deleteButton->isEnabled());
    // A disabled button ignores the click, so no message appears and a.xml, the query opened
    // before, is still on disk.
    QTest::mouseClick(deleteButton, Qt::LeftButton);
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_TRUE(QFile::exists(path("team/a.xml")));

    // Opening a file that has gone warns and disables Delete.
    tree()->expandAll();
    click(item("a"));
    QFile::remove(path("team/a.xml"));
    // The file disappears behind the window's back, so the list still shows it. The slot is called
    // directly with the path of the row that is already current.
    tool.savedQuerySelected(path("team/a.xml"));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0].title, "Open Query");
    EXPECT_FALSE(deleteButton->isEnabled());
    // The failed open also rereads the folders, which is how the vanished entry leaves the list.
    EXPECT_EQ(listed(), (QStringList{"team:", "my.query", "mine:", "upper"}));
}

// Tries two targets that cannot be saved to, then a cancelled dialog. Each failure has to give one
// warning and leave the disk as it was.
TEST_F(QueryFoldersTest, FailedSaveWarnsAndKeepsWhatWasThere)
{
    tool.setQueryDirectories({path("team")});
    // A directory takes the place of the target file, so it cannot be opened for writing. The
    // folder inside it shows afterwards whether the contents were left alone.
    makeFolder("team/folder.xml/inside");
    // A folder outside the query folders is refused before anything is written.
    const std::pair<QString, QString> cases[] = {
        {path("nowhere/new.xml"), "A query is saved in a query folder"},
        {path("team/folder.xml"), "Unable to open file for writing."}};
    for (const auto& [target, warning] : cases) {
        SCOPED_TRACE(target.toStdString());
        messages.clear();
        answers = {target};
        // click() needs no geometry, so this test can do without showing the window.
        tool.findChild<QPushButton*>("saveButton")->click();
        ASSERT_EQ(messages.size(), 1);
        EXPECT_EQ(messages[0].title, "Save Query");
        // Only the beginning is compared, which leaves the rest of the text free to carry details.
        EXPECT_TRUE(messages[0].text.startsWith(warning)) << messages[0].text.toStdString();
    }
    EXPECT_FALSE(QFile::exists(path("nowhere/new.xml")));
    EXPECT_TRUE(QDir(path("team/folder.xml/inside")).exists());
    answers.clear();
    tool.findChild<QPushButton*>("saveButton")->click(); // cancelled: nothing at all
    // This is the message of the last case, as the list was cleared at the start of each one. The
    // cancelled save added none.
    EXPECT_EQ(messages.size(), 1);
}

// Opens the folder dialog three times: OK without an edit, OK after adding a folder, and Cancel.
// The changed flag may be raised only by the second.
TEST_F(QueryFoldersTest, TheFolderDialogEditsTheList)
{
    tool.setQueryDirectories({path("team")});
    // Setting the folders from code does not count as a change; the flag stands for edits made in
    // the dialog.
    EXPECT_FALSE(tool.queryDirectoryChanged());
    auto* manageButton = child<QPushButton>(tool.savedQueryWidget(), "manageButton");
    showTool();

    // Serves as a driver callback by itself and as the last step of a longer one.
    const auto pressOk = [](QWidget* modal) {
        auto* dialog = qobject_cast<QueryPathDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        QTest::mouseClick(
            dialog->findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Ok),
            Qt::LeftButton);
    };
    {
        // The inner scope destroys this driver before the next one is created, so each handles a
        // single opening of the dialog.
        const auto driver = std::make_unique<ModalDriver>(pressOk);
        QTest::mouseClick(manageButton, Qt::LeftButton);
        EXPECT_TRUE(driver->ran());
    }
    EXPECT_FALSE(tool.queryDirectoryChanged());
    {
        const auto driver = std::make_unique<ModalDriver>([&](QWidget* modal) {
            auto* dialog = qobject_cast<QueryPathDialog*>(modal);
            ASSERT_NE(dialog, nullptr);
            // Add would otherwise open a folder dialog of its own. The replacement returns the
            // mine folder at once and has to be set before the button is clicked.
            dialog->setFolderChooser([&](QWidget*, const QString&, const QString&,
                                         QFileDialog::Options) { return path("mine"); });
            QTest::mouseClick(dialog->findChild<QPushButton*>("addButton"), Qt::LeftButton);
            pressOk(modal);
        });
        QTest::mouseClick(manageButton, Qt::LeftButton);
        EXPECT_TRUE(driver->ran());
    }
    EXPECT_TRUE(tool.queryDirectoryChanged());
    // Accepting the dialog also refills the saved query list, without a separate call.
    EXPECT_EQ(listed(), (QStringList{"team:", "a", "my.query", "mine:", "No queries found"}));
    {
        const auto driver = finishModalDialog(false); // Cancel changes nothing
        QTest::mouseClick(manageButton, Qt::LeftButton);
    }
    EXPECT_EQ(tool.getQueryDirectories().size(), 2);
    // Cancel neither drops a folder nor takes back the flag raised by the earlier edit.
    EXPECT_TRUE(tool.queryDirectoryChanged());

    tool.disableUserFilePathSetting();
    EXPECT_TRUE(manageButton->isHidden());
}
