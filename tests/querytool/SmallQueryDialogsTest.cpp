/*
 * Drives three small query dialogs through their child widgets and setters, and checks the query
 * each one hands back. The ID dialog returns a list with an optional level as its last entry,
 * while the project and assay dialogs join selection and level into one text. Windows are shown
 * and exposed before simulated keys or clicks reach them. For a modal run the dialog is first
 * hidden, then its closing is arranged, and only then is run() called.
 */
#include "../querydocs/widgets/WidgetTestSupport.h"

#include "querybuilder/AggregateSelector.h"
#include "querybuilder/PropertySearchModel.h"
#include "querybuilder/PropertySearchWidget.h"
#include "querytool/AssayQueryDialog.h"
#include "querytool/IDQueryDialog.h"
#include "querytool/ProjectQueryDialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeView>

using namespace widgettest;

namespace {

// Only the second group contains "EC50", which the search test relies on to bring "A549 EC50" to
// the top.
const QString assays = QStringLiteral(
    "<assays><outline name=\"Biochemical\"><property>EGFR IC50</property>"
    "<property>ABL1 IC50</property></outline><outline name=\"Cellular\">"
    "<property>A549 EC50</property><property>HEK Cytotoxicity</property></outline></assays>");

} // namespace

TEST(IDQueryDialogTest, TypedLinesWithAndWithoutALevel)
{
    IDQueryDialog plain;
    EXPECT_EQ(plain.windowTitle(), "ID Query");
    EXPECT_EQ(plain.aggregateSelector(), nullptr);
    auto* edit = child<QPlainTextEdit>(&plain, "idsEdit");
    EXPECT_EQ(edit->placeholderText(), "Enter ID(s) here");
    plain.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&plain));
    edit->setFocus();
    // The empty entry types just Return, leaving a blank line between the IDs, and the last Return
    // leaves one at the end. Neither may come back as an ID.
    for (const char* line : {"x1", "", "x2"}) {
        QTest::keyClicks(edit, line);
        QTest::keyClick(edit, Qt::Key_Return);
    }
    EXPECT_EQ(plain.selectedQuery(), (QStringList{"x1", "x2"}));
    // Without a level selector "Salt" is an ordinary ID and gets its own line.
    plain.setCurrentIDs({"VX-1", "VX-2", "Salt"});
    EXPECT_EQ(edit->toPlainText(), "VX-1\nVX-2\nSalt");
    plain.setCurrentIDs({});
    EXPECT_TRUE(edit->toPlainText().isEmpty());

    IDQueryDialog levelled(true);
    ASSERT_NE(levelled.aggregateSelector(), nullptr);
    // Empty lines are dropped, but a line of two spaces is kept as an ID. The level follows the
    // IDs as the last entry.
    child<QPlainTextEdit>(&levelled, "idsEdit")->setPlainText("x1\n\nx2\n  \n");
    EXPECT_EQ(levelled.selectedQuery(), (QStringList{"x1", "x2", "  ", "Concept"}));
    // With a level selector the last entry is taken as the level, so only two IDs reach the
    // editor.
    levelled.setCurrentIDs({"VX-1", "VX-2", "Salt"});
    EXPECT_EQ(child<QPlainTextEdit>(&levelled, "idsEdit")->toPlainText(), "VX-1\nVX-2");
    EXPECT_EQ(levelled.selectedQuery(), (QStringList{"VX-1", "VX-2", "Salt"}));
    // The selector sits above the dialog's own row.
    EXPECT_LT(levelled.aggregateSelector()->y(),
              child<QPlainTextEdit>(&levelled, "idsEdit")->y() + 1);
    EXPECT_FALSE(saveScreenshot(&levelled, "id_query_dialog.png").isEmpty());

    levelled.hide(); // a dialog runs modally only when it opens
    // The closing has to be arranged beforehand, because run() does not return until the dialog is
    // finished.
    const auto ok = finishModalDialog(true);
    EXPECT_TRUE(levelled.run());
    const auto cancel = finishModalDialog(false);
    EXPECT_FALSE(levelled.run());
}

TEST(ProjectQueryDialogTest, ProjectAndLevelAsOneText)
{
    ProjectQueryDialog dialog;
    EXPECT_EQ(dialog.windowTitle(), "Project Query");
    EXPECT_EQ(dialog.selectedProject(), "/Concept");
    dialog.addProjects({"P1", "P2", "Kinase/Oncology"});
    auto* combo = child<QComboBox>(&dialog, "projectComboBox");
    EXPECT_EQ(combo->count(), 3);

    dialog.setProject("P2/Lot");
    EXPECT_EQ(dialog.selectedProject(), "P2/Lot");
    dialog.setProject("Unknown/Salt"); // the level still changes
    EXPECT_EQ(dialog.selectedProject(), "P2/Salt");
    dialog.setProject("P1");
    // Both calls change nothing: "P1" has no level, and this text has two slashes, so it is not
    // split even though "Kinase/Oncology" is a listed project.
    dialog.setProject("Kinase/Oncology/Concept");
    EXPECT_EQ(dialog.selectedProject(), "P2/Salt");

    // The user picks a project.
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    combo->setFocus();
    // One step down from "P2" reaches "Kinase/Oncology". Its slash appears in the result, although
    // setProject does not accept that text back.
    QTest::keyClick(combo, Qt::Key_Down);
    EXPECT_EQ(dialog.selectedProject(), "Kinase/Oncology/Salt");
    EXPECT_FALSE(saveScreenshot(&dialog, "project_query_dialog.png").isEmpty());

    // Adding projects replaces the earlier ones, so the count drops from three to one.
    dialog.addProjects({"Q"});
    EXPECT_EQ(combo->count(), 1);
    dialog.hide(); // a dialog runs modally only when it opens
    const auto ok = finishModalDialog(true);
    EXPECT_TRUE(dialog.run());
}

class AssayQueryDialogTest : public ::testing::Test
{
protected:
    // The dialog is shown for each test because the click position is computed from the laid-out
    // tree.
    void SetUp() override
    {
        dialog.loadAssays(assays);
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    }
    QTreeView* tree() const { return child<QTreeView>(&dialog, "propertyTree"); }

    AssayQueryDialog dialog;
};

TEST_F(AssayQueryDialogTest, TickedAssaysAndLevelAsOneText)
{
    EXPECT_EQ(dialog.windowTitle(), "Assay Query");
    EXPECT_EQ(dialog.selectedQuery(), "/Concept");
    CorvaneQuery::PropertySearchModel* model = dialog.assayWidget()->model();
    EXPECT_EQ(model->rowCount(), 2); // the loaded tree is on screen
    EXPECT_FALSE(model->flags(model->index(0, 0, model->index(0, 0))) & Qt::ItemIsDragEnabled);

    // The user searches and ticks an assay.
    QTest::keyClicks(child<QLineEdit>(&dialog, "searchEdit"), "ec50");
    // The search hides the "Biochemical" group, so "Cellular" becomes row 0 and its match is row 0
    // within it. The ASSERT below stops the test before a wrong row is clicked.
    const QModelIndex a549 = model->index(0, 0, model->index(0, 0));
    ASSERT_EQ(a549.data().toString(), "A549 EC50");
    // Ten pixels from the left edge of the row is where the click is expected to meet the tick
    // box.
    const QRect row = tree()->visualRect(a549);
    QTest::mouseClick(tree()->viewport(), Qt::LeftButton, {},
                      QPoint(row.left() + 10, row.center().y()));
    EXPECT_EQ(dialog.selectedQuery(), "A549 EC50/Concept");
    EXPECT_FALSE(saveScreenshot(&dialog, "assay_query_dialog.png").isEmpty());

    // Setting a query replaces the earlier ticks, so "A549 EC50" is gone from the result.
    dialog.setQuery("EGFR IC50,ABL1 IC50/Salt");
    EXPECT_EQ(dialog.selectedQuery(), "EGFR IC50,ABL1 IC50/Salt");
    // One text has no slash and the other has two. Each is ignored as a whole, so the level does
    // not become "Lot" either.
    for (const char* ignored : {"EGFR IC50", "A/B/Lot"}) {
        SCOPED_TRACE(ignored);
        dialog.setQuery(ignored);
        EXPECT_EQ(dialog.selectedQuery(), "EGFR IC50,ABL1 IC50/Salt");
    }
    // An empty part before the slash clears the ticks and still sets the level.
    dialog.setQuery("/Lot");
    EXPECT_EQ(dialog.selectedQuery(), "/Lot");
}

TEST_F(AssayQueryDialogTest, SeparatorsAndLevels)
{
    // The first character separates assays from each other, the second separates them from the
    // level.
    dialog.setSeparatorCharacters(";", "|");
    dialog.setQuery("EGFR IC50;A549 EC50|Salt");
    EXPECT_EQ(dialog.selectedQuery(), "EGFR IC50;A549 EC50|Salt");
    dialog.setQuery("EGFR IC50,A549 EC50/Lot"); // no query separator: unchanged
    EXPECT_EQ(dialog.selectedQuery(), "EGFR IC50;A549 EC50|Salt");

    // "Salt" is not among the new levels, so the first one, "Batch", becomes current while the
    // ticked assays stay.
    dialog.setAggregationLevels({"Batch", "Sample"});
    EXPECT_EQ(dialog.selectedQuery(), "EGFR IC50;A549 EC50|Batch");
    // An empty list does not leave the selector without a level; it reports "Concept" again.
    dialog.setAggregationLevels({});
    EXPECT_EQ(dialog.aggregateSelector()->aggregationLevel(), "Concept");

    dialog.hide(); // a dialog runs modally only when it opens
    const auto ok = finishModalDialog(true);
    EXPECT_TRUE(dialog.run());
}
