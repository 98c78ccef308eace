/*
 * Checks how a structure criterion travels between its stored value list, the widgets that edit it
 * and the XML the query window produces. The first two tests use the dialog alone: a string list
 * goes in through setQuery and comes back through selectedQuery. The fixture tests open a query
 * window on a demo source, load XML with one structure criterion, click its row to open the editor
 * and read the result from the window or the sketcher. Two of them also run a Python engine on the
 * previewed XML and check its rows with RDKit. Structures are compared by canonical SMILES or by
 * matching, because the text written back may be spelled differently.
 */
#include "../querybuilder/CriteriaTestSupport.h"
#include "../querybuilder/SmartsHierarchyTestSupport.h"
#include "../querydocs/widgets/WidgetTestSupport.h"

#include "querybuilder/AggregateSelector.h"
#include "querybuilder/SmartsHierarchySelectionWidget.h"
#include "querybuilder/StructureQueryWidget.h"
#include "querydocs/QueryXml.h"
#include "querytool/PreviewDialog.h"
#include "querytool/QueryTool.h"
#include "querytool/StructureQueryDialog.h"

#include "canvas/ChemicalDiagramWidget.h"
#include "sketcher/QuerySketcherWidget.h"

#include <GraphMol/FileParsers/FileParsers.h>
#include <GraphMol/RWMol.h>
#include <GraphMol/SmilesParse/SmilesParse.h>
#include <GraphMol/SmilesParse/SmilesWrite.h>
#include <GraphMol/Substruct/SubstructMatch.h>

#include <QComboBox>
#include <QFile>
#include <QGraphicsProxyWidget>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeView>

#include <memory>
#include <string>

using namespace CorvaneQuery;
using widgettest::child;

namespace {

// Gives different spellings of one molecule the same text, so "c1ccccc1O" and "Oc1ccccc1" compare
// equal. A null parse result becomes a message holding the input, which then shows up in the
// failed comparison.
std::string canonical(const QString& smiles)
{
    // RDKit's parsers return a raw pointer that the caller owns; the unique_ptr frees it on both
    // return paths.
    std::unique_ptr<RDKit::RWMol> molecule(RDKit::SmilesToMol(smiles.toStdString()));
    return molecule ? RDKit::MolToSmiles(*molecule) : "unreadable: " + smiles.toStdString();
}

QString decoded(const QString& base64)
{
    // With the abort option a character outside the Base64 alphabet gives an empty result instead
    // of being skipped, so a damaged record fails the callers' check for its "$$$$" ending.
    return QString::fromLatin1(
        QByteArray::fromBase64(base64.toLatin1(), QByteArray::AbortOnBase64DecodingErrors));
}

// False means either "no match" or "one of the texts is unreadable". A test that expects false
// therefore also expects true for the same pattern on another molecule, which proves the pattern
// was read.
bool smartsFinds(const QString& smarts, const std::string& smiles)
{
    std::unique_ptr<RDKit::RWMol> pattern(RDKit::SmartsToMol(smarts.toStdString()));
    std::unique_ptr<RDKit::RWMol> molecule(RDKit::SmilesToMol(smiles));
    RDKit::MatchVectType match;
    // The null checks come first, so neither pointer is dereferenced after a failed parse. The
    // searched molecule is the first argument and the pattern the second; the atom mapping in
    // match is required by the call but not used.
    return pattern && molecule && RDKit::SubstructMatch(*molecule, *pattern, match);
}

// Reads the labels in the order the combo box holds them, so comparing the list checks the order
// as well as the content.
QStringList matchTypes(const StructureQueryDialog& dialog)
{
    auto* box = child<QComboBox>(dialog.structureWidget(), "modeComboBox");
    QStringList labels;
    for (int entry = 0; entry < box->count(); ++entry)
        labels.append(box->itemText(entry));
    return labels;
}

/// Expands the tree and ticks the entry's check box with the mouse.
void tickEntry(SmartsHierarchySelectionWidget* selection, const QString& name)
{
    auto* search = child<QLineEdit>(selection, "lineEdit");
    // The name is typed into the search field first, as a user would look for an entry; the lookup
    // below then works on whatever model the tree holds after that.
    search->setFocus();
    QTest::keyClicks(search, name);
    auto* tree = child<QTreeView>(selection, "treeView");
    // The recursive search starts at the first top-level index and stops after one exact hit. With
    // no hit the list is empty and value(0) gives an invalid index, which the assertion below
    // reports.
    const QModelIndex entry = tree->model()
                                  ->match(tree->model()->index(0, 0), Qt::DisplayRole, name, 1,
                                          Qt::MatchExactly | Qt::MatchRecursive)
                                  .value(0);
    // A fatal assertion in a helper leaves only the helper; the calling test goes on and fails at
    // its own checks.
    ASSERT_TRUE(entry.isValid()) << name.toStdString();
    // Scrolling opens collapsed parents and brings the row into view. It has to precede
    // visualRect, which gives an empty rectangle for a row hidden under a collapsed parent.
    tree->scrollTo(entry);
    const QRect row = tree->visualRect(entry);
    // The first click lands in the middle of the row, the second 8 pixels from its left edge,
    // where the check box is drawn. The state read from the model afterwards must be ticked.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, row.center());
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {},
                      QPoint(row.left() + 8, row.center().y()));
    ASSERT_EQ(entry.data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
}

} // namespace

// Follows the list format through the dialog. Four parts are structure, operator, threshold and
// kind. A dialog with a level selector appends the level, and "molfile" output puts an encoded
// record before it.
TEST(StructureQueryDialogTest, ListsMatchTypesAndLevels)
{
    StructureQueryDialog plain;
    EXPECT_EQ(plain.objectName(), "StructureQueryDialog");
    EXPECT_EQ(plain.windowTitle(), "Structure Query");
    EXPECT_EQ(plain.aggregateSelector(), nullptr);
    EXPECT_EQ(plain.criterion().fieldType(), STRUCTURE);
    EXPECT_EQ(plain.selectedQuery(), plain.structureWidget()->queryParts());
    EXPECT_EQ(plain.selectedQuery(), (QStringList{"", "EQ", "0", "SMARTS"}));
    // This dialog has no level selector, so the levels must leave no trace: the next query still
    // comes back with exactly four parts.
    plain.setAggregationLevels({"Batch"});

    plain.setQuery({"CCO", "EQ", "0", "SMARTS"});
    QStringList selected = plain.selectedQuery();
    ASSERT_EQ(selected.size(), 4);
    // The structure is compared in canonical form because the widget writes its own text for it;
    // the other three parts must come back unchanged.
    EXPECT_EQ(canonical(selected[0]), "CCO");
    EXPECT_EQ(selected.mid(1), (QStringList{"EQ", "0", "SMARTS"}));
    plain.setQuery({"c1ccccc1O", "LIKE", "0.75", "SMARTS"});
    EXPECT_EQ(plain.selectedQuery().mid(1), (QStringList{"LIKE", "0.75", "SMARTS"}));

    // The box keeps its own order: the types are passed with the exact match first, yet the
    // substructure entry is listed first.
    plain.setPossibleMatchTypes({"EXACT MATCH", "SUBSTRUCTURE"});
    EXPECT_EQ(matchTypes(plain), (QStringList{"SUBSTRUCTURE", "EXACT MATCH"}));
    // Names are matched with their case, so "substructure" does not count, and "ANY" adds no
    // entry. Only the similarity entry is left.
    plain.setPossibleMatchTypes({"substructure", "SIMILARITY", "ANY"});
    EXPECT_EQ(matchTypes(plain), QStringList{"SIMILARITY"});
    // With no type to choose from, the query still has an operator, and it is "EQ" rather than the
    // "LIKE" set earlier.
    plain.setPossibleMatchTypes({});
    EXPECT_TRUE(matchTypes(plain).isEmpty());
    EXPECT_EQ(plain.selectedQuery().at(1), "EQ");

    StructureQueryDialog levelled(true, false, "molfile");
    // Before a query is set, the level selector already contributes "Concept" as the last part.
    EXPECT_EQ(levelled.selectedQuery().last(), "Concept");
    // Five parts go in and six come out: the four structure parts, the record at index 4 and the
    // level "Salt" at index 5.
    levelled.setQuery({"CCO", "EQ", "0", "SMARTS", "Salt"});
    selected = levelled.selectedQuery();
    ASSERT_EQ(selected.size(), 6);
    EXPECT_EQ(selected.last(), "Salt");
    const QString record = decoded(selected[4]);
    EXPECT_TRUE(record.endsWith("$$$$\n")) << record.toStdString();
    // The mol block reader stops at the "M  END" line, so the record's closing "$$$$" does not
    // disturb it.
    std::unique_ptr<RDKit::RWMol> read(RDKit::MolBlockToMol(record.toStdString()));
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(RDKit::MolToSmiles(*read), "CCO");
    // One element: tried as a level; the structure widget gets an empty list and keeps ethanol.
    levelled.setQuery({"Lot"});
    EXPECT_EQ(levelled.aggregateSelector()->aggregationLevel(), "Lot");
    EXPECT_EQ(canonical(levelled.selectedQuery().first()), "CCO");
    // The current level "Lot" is not in the new list, and the selection moves to the list's first
    // entry, "Batch".
    levelled.setAggregationLevels({"Batch", "Plate"});
    EXPECT_EQ(levelled.selectedQuery().last(), "Batch");

    // run() does not return until the dialog is closed, so the helper that closes it must be set
    // up beforehand and kept in a named variable until run() is done. Accepting gives true,
    // rejecting false.
    const auto accept = widgettest::finishModalDialog(true);
    EXPECT_TRUE(levelled.run());
    const auto reject = widgettest::finishModalDialog(false);
    EXPECT_FALSE(plain.run());
}

// Opens one dialog for each way of giving a structure: a molecule, a drawn query and names from
// the library. Each saves a screenshot, and an empty result from saving fails the test.
TEST(StructureQueryDialogTest, EachModeAsTheUserSeesIt)
{
    hierarchytest::HierarchyFolder settings;
    // Done before the dialogs are built, so that the library has the demo's entries when the third
    // dialog selects two of them by name.
    settings.pointAt(QStringLiteral(VARNEX_DEMO_HIERARCHY_DIR));

    StructureQueryDialog molecule(true, false, QString());
    molecule.setQuery({"CC(=O)Oc1ccccc1C(=O)O", "LIKE", "0.8", "SMARTS", "Salt"});
    // The output argument is an empty string here, so no record is inserted: the list has five
    // parts, with the level directly after "SMARTS".
    EXPECT_EQ(molecule.selectedQuery().mid(1), (QStringList{"LIKE", "0.8", "SMARTS", "Salt"}));
    EXPECT_FALSE(
        widgettest::saveScreenshot(&molecule, "structure-query-dialog-molecule.png").isEmpty());

    StructureQueryDialog query(false, true, QString());
    // The pattern asks for a six-membered aromatic ring with a hydroxyl and, opposite it, a
    // nitrogen or oxygen. 4-Aminophenol has both; aniline lacks the hydroxyl, so it must not
    // match.
    query.setQuery({"[#6]1:[#6]:[#6](-[OX2H1]):[#6]:[#6]:[#6]:1-[N,O]", "IN", "0", "SMARTS"});
    const QString smarts = query.selectedQuery().first();
    EXPECT_TRUE(smartsFinds(smarts, "Nc1ccc(O)cc1")) << smarts.toStdString();
    EXPECT_FALSE(smartsFinds(smarts, "Nc1ccccc1")) << smarts.toStdString();
    EXPECT_FALSE(widgettest::saveScreenshot(&query, "structure-query-dialog-query.png").isEmpty());

    StructureQueryDialog library(false, true, QString());
    // "PREDEFINED" as the fourth part marks the first part as library names, several of them
    // joined by a comma and a space, instead of a structure text.
    library.setQuery({"Carboxylic acid, Pyridine", "IN", "0", "PREDEFINED"});
    child<QTreeView>(library.structureWidget(), "treeView")->expandAll();
    EXPECT_EQ(library.selectedQuery(),
              (QStringList{"Carboxylic acid, Pyridine", "IN", "0", "PREDEFINED"}));
    EXPECT_FALSE(
        widgettest::saveScreenshot(&library, "structure-query-dialog-hierarchy.png").isEmpty());

    // Fewer match types: the library stays while a substructure search is still offered.
    library.setPossibleMatchTypes({"SUBSTRUCTURE", "EXACT MATCH"});
    // The visible page and the written kind are both checked, since one could fall back to the
    // sketcher without the other.
    EXPECT_EQ(child<QStackedWidget>(library.structureWidget(), "Stack")->currentIndex(), 2);
    EXPECT_EQ(library.selectedQuery().last(), "PREDEFINED");
}

namespace {

// Source description handed to loadSourceDetails. Of its four properties only SMILES has the type
// STRUCTURE, and it is the field that structureCriterion refers to.
const QString demoDetails = QStringLiteral(
    "<properties><outline name=\"Compound\"><property type=\"TEXT\">ID</property>"
    "<property type=\"TEXT\">NAME</property><property type=\"STRUCTURE\">SMILES</property>"
    "</outline><outline name=\"Properties\"><property type=\"NUMBER\">CLOGP</property>"
    "</outline></properties>");

// The writer is given a pointer to the local query, so the XML is produced before the function
// returns. The properties ID and SMILES also decide the header "ID,SMILES" that demoEngineRows
// searches for.
QString demoQuery(const QueryItem& structure)
{
    Query query;
    query.setDataSource("Demo compounds");
    query.setProperties({"ID", "SMILES"});
    query.setCriteria({structure});
    CorvaneQuery::QueryXmlWriter writer(&query);
    return writer.toXml();
}

// The values depend on the operator: IN and EQ are used here with one structure, LIKE with a
// structure and a threshold such as "0.85". An empty list starts the editor with nothing drawn.
QueryItem structureCriterion(QueryOperator queryOperator, const QVariantList& values)
{
    QueryItem item(STRUCTURE);
    item.setField("SMILES");
    item.setQueryOperator(queryOperator);
    item.setValues(values);
    return item;
}

/// The query window on the demo source, its structure library the demo's functional groups.
class StructureCriterionInQueryTool : public ::testing::Test
{
protected:
    // Runs before each test body, so the demo library is set before openTool creates a window.
    void SetUp() override { settings.pointAt(QStringLiteral(VARNEX_DEMO_HIERARCHY_DIR)); }

    /// A new window on the demo source.
    QueryTool& openTool(bool smartsEnabled, const QString& output)
    {
        // Assigning destroys the window of an earlier call, and with it everything reached through
        // the earlier reference. A test that calls this in a loop must take the new reference each
        // time.
        window = std::make_unique<QueryTool>();
        // Turns a message from the window into a test failure carrying its title and text, instead
        // of a box that waits for an answer. It is installed before the source is loaded so that
        // messages during loading are caught too.
        window->setMessageHandler(
            [](QMessageBox::Icon, QWidget*, const QString& title, const QString& text) {
                ADD_FAILURE() << title.toStdString() << ": " << text.toStdString();
            });
        window->loadSourceDetails("Demo compounds", demoDetails, false, smartsEnabled);
        // The output setting is stored per source, so the name has to be the one just loaded and
        // the one demoQuery writes.
        window->setStructureQueryOutput("Demo compounds", output);
        window->resize(1100, 800);
        window->show();
        return *window;
    }

    // Clicks the single criterion row and returns the editor that opens. The result is null when
    // there is no row or the open editor is of another type, so callers assert on it before use.
    QueryDisplay::StructureQueryWidget* openStructureEditor()
    {
        QueryTool& tool = *window;
        QueryDisplay::QueryDisplayScene* scene = tool.queryDisplay()->scene();
        // The view needs time to lay out the loaded query before the row's position is read, and
        // again after the click before the editor is looked up.
        criteriatest::settle();
        const QList<QueryDisplay::QueryGraphicsItem*> rows = criteriatest::rows(scene);
        // A fatal assertion cannot be used in a function that returns a value, hence the recorded
        // failure followed by an explicit return.
        EXPECT_EQ(rows.size(), 1);
        if (rows.isEmpty())
            return nullptr;
        criteriatest::click(tool.queryDisplay()->view(),
                            criteriatest::rowPoint(tool.queryDisplay()->view(), rows.first()));
        criteriatest::settle();
        return qobject_cast<QueryDisplay::StructureQueryWidget*>(criteriatest::openEditor(scene));
    }

    // Reads the window's XML back into a Query, so tests check what would be sent out and not just
    // what the widgets show.
    Query currentQuery()
    {
        CorvaneQuery::QueryXmlStatus status;
        Query query;
        CorvaneQuery::readQueryXml(status, window->currentQuery(), query);
        EXPECT_FALSE(status.hasError());
        return query;
    }

    /// The lines the demo's engine prints for the query XML on the demo database in the
    /// folder (made on first use): the header "ID,SMILES", then one line per row.
    static QStringList demoEngineRows(const QTemporaryDir& work, const QString& xml)
    {
        QFile file(work.filePath("query.xml"));
        if (!file.open(QIODevice::WriteOnly))
            return {"unwritable query file"};
        file.write(xml.toUtf8());
        // Closing flushes the text to disk; the engine is a separate process and must find the
        // complete file.
        file.close();
        QProcess engine;
        engine.start("/usr/bin/python3",
                     {QStringLiteral(VARNEX_DEMO_DIR "/query_engine.py"), file.fileName(),
                      "--database", work.filePath("demo.sqlite"), "--demo-program",
                      QStringLiteral(VARNEX_DEMO_PROGRAM)});
        // The limit is 120,000 ms, two minutes, because the first call in a folder also builds the
        // database.
        EXPECT_TRUE(engine.waitForFinished(120000));
        EXPECT_EQ(engine.exitCode(), 0) << engine.readAllStandardError().toStdString();
        const QStringList lines = QString::fromUtf8(engine.readAllStandardOutput()).split('\n');
        const qsizetype header = lines.indexOf("ID,SMILES");
        EXPECT_GE(header, 0) << lines.join('\n').toStdString();
        // Output before the header is dropped. Without a header the result is an empty list, after
        // the failure above has been recorded.
        QStringList rows = header < 0 ? QStringList() : lines.mid(header);
        // Splitting at newlines leaves an empty string after the last one. Removing it makes the
        // list size minus one equal to the number of data rows.
        rows.removeAll(QString());
        return rows;
    }

    // Declared before the window, so it is destroyed after it and the settings outlast the window
    // that uses them.
    hierarchytest::HierarchyFolder settings;
    std::unique_ptr<QueryTool> window;
};

} // namespace

// Loads a criterion, opens its editor and reads the XML back, so the values checked have passed
// through the editor.
TEST_F(StructureCriterionInQueryTool, XmlCarriesSmilesSmartsOrBase64)
{
    struct Case
    {
        const char* name;
        bool smarts;
        const char* output;
        QueryOperator queryOperator;
        QVariantList stored;
        // Expected number of values: 1 for the structure alone, 2 when a record or a similarity
        // threshold follows it.
        int values;
    };
    const Case cases[] = {
        {"substructure as SMARTS", true, "", IN, {"c1ccccc1O"}, 1},
        {"substructure as SMILES", false, "", IN, {"c1ccccc1O"}, 1},
        {"substructure with query molfile", true, "molfile", IN, {"c1ccccc1O"}, 2},
        {"exact match with SD record", true, "molfile", EQ, {"c1ccccc1O"}, 2},
        {"similarity", false, "", LIKE, {"c1ccccc1O", "0.85"}, 2},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        QueryTool& tool = openTool(each.smarts, each.output);
        tool.loadQuery(demoQuery(structureCriterion(each.queryOperator, each.stored)));
        ASSERT_NE(openStructureEditor(), nullptr);
        const QList<QueryItem> criteria = currentQuery().criteria();
        ASSERT_EQ(criteria.size(), 1);
        const QStringList values = [&] {
            QStringList texts;
            for (const QVariant& value : criteria.first().values())
                texts.append(value.toString());
            return texts;
        }();
        // Fatal, because the checks below index into the list.
        ASSERT_EQ(values.size(), each.values);
        EXPECT_EQ(criteria.first().fieldType(), STRUCTURE);
        // SMARTS is written only for a substructure search with SMARTS enabled. The exact match
        // case also has it enabled and still yields plain SMILES.
        if (each.smarts && each.queryOperator == IN) {
            EXPECT_TRUE(smartsFinds(values[0], "Oc1ccccc1")) << values[0].toStdString();
            EXPECT_FALSE(smartsFinds(values[0], "c1ccccc1")) << values[0].toStdString();
        } else {
            EXPECT_EQ(canonical(values[0]), "Oc1ccccc1");
        }
        if (each.queryOperator == LIKE) {
            EXPECT_EQ(values[1], "0.85");
        }
        // The record is the last value. The similarity case asks for no record, so its last value,
        // the threshold, is never decoded.
        if (QString(each.output) == "molfile") {
            const QString record = decoded(values.last());
            EXPECT_TRUE(record.contains("\nM  END\n") && record.endsWith("$$$$\n"));
        }
    }
}

TEST_F(StructureCriterionInQueryTool, LibraryEntryPreviewsRowsOfTheDemoDatabase)
{
    QueryTool& tool = openTool(true, QString());
    // The editor starts with benzene drawn. After the library entry is ticked the name must be the
    // only value left, so the drawing may not leak into the query.
    tool.loadQuery(demoQuery(structureCriterion(IN, {"c1ccccc1"})));
    QueryDisplay::StructureQueryWidget* editor = openStructureEditor();
    ASSERT_NE(editor, nullptr);
    auto* library = child<QRadioButton>(editor, "libraryRadioButton");
    ASSERT_TRUE(library->isEnabled());
    // The click aims at the indicator near the left edge, since the middle of a stretched radio
    // button can lie outside the area that reacts.
    QTest::mouseClick(library, Qt::LeftButton, {}, QPoint(6, library->height() / 2));
    tickEntry(editor->hierarchySelection(), "Carboxylic acid");
    EXPECT_FALSE(widgettest::saveScreenshot(&tool, "query-tool-structure-library.png").isEmpty());

    const Query query = currentQuery();
    ASSERT_EQ(query.criteria().size(), 1);
    EXPECT_EQ(query.criteria().first().fieldType(), PREDEFINED);
    EXPECT_EQ(query.criteria().first().values(), QVariantList{"Carboxylic acid"});

    // The demo's engine runs the previewed XML on the demo database.
    QTemporaryDir work;
    QStringList rows;
    // Plays the part of the application around the window: it receives the previewed XML, runs the
    // engine and hands the rows back. The captured locals are declared first so that they exist
    // when the button is clicked.
    QObject::connect(&tool, &QueryTool::previewQuerySignal, &tool, [&](const QString& xml) {
        rows = demoEngineRows(work, xml);
        tool.setPreviewData(rows, {"SMILES"});
    });
    // Stays at -1 if no preview opens, which cannot equal a row count.
    int shownRows = -1;
    // Set up before the button is clicked, because the modal preview holds up the click until
    // something closes it.
    const auto back = std::make_unique<widgettest::ModalDriver>([&](QWidget* modal) {
        auto* preview = qobject_cast<PreviewDialog*>(modal);
        ASSERT_NE(preview, nullptr);
        shownRows = preview->tableWidget()->rowCount();
        widgettest::saveScreenshot(preview, "query-tool-structure-library-preview.png");
        preview->reject();
    });
    QTest::mouseClick(child<QPushButton>(&tool, "previewButton"), Qt::LeftButton);
    // The list includes the header, so more than 10 entries means at least ten compounds.
    ASSERT_GT(rows.size(), 10);
    EXPECT_EQ(shownRows, rows.size() - 1);
    for (const QString& row : rows.mid(1)) {
        // Takes everything after the first comma: "7,CCO" gives "CCO".
        const std::string smiles = row.section(',', 1).toStdString();
        // The criterion holds only the entry's name, so this pattern, a carbonyl carbon bearing a
        // hydroxyl, checks independently that the engine resolved the name to the right group.
        EXPECT_TRUE(smartsFinds("[CX3](=O)[OX2H1]", smiles)) << smiles;
    }
}

TEST_F(StructureCriterionInQueryTool, DrawnQueryPreviewsTheRowsItsSmartsFinds)
{
    QueryTool& tool = openTool(true, QString());
    tool.loadQuery(demoQuery(structureCriterion(IN, {})));
    QueryDisplay::StructureQueryWidget* editor = openStructureEditor();
    ASSERT_NE(editor, nullptr);

    // A carbon-carbon bond, clicked once more to make it double.
    ChemicalDiagramWidget* view = editor->querySketcher()->diagramWidget();
    QTest::mouseClick(child<QToolButton>(editor->querySketcher(), "draw_button_"), Qt::LeftButton);
    // The drag starts 30 pixels left of the centre and ends after six moves of 10 pixels, 30
    // pixels right of it. The later click at 30 pixels from the start therefore hits the middle of
    // the bond.
    const QPoint from = view->viewport()->rect().center() - QPoint(30, 0);
    QTest::mousePress(view->viewport(), Qt::LeftButton, {}, from);
    for (int step = 1; step <= 6; ++step)
        QTest::mouseMove(view->viewport(), from + QPoint(10 * step, 0));
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, from + QPoint(60, 0));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, from + QPoint(30, 0));
    EXPECT_FALSE(widgettest::saveScreenshot(&tool, "query-tool-drawn-query.png").isEmpty());
    // value(0) gives a default object when a list is empty, so a drawing that produced nothing
    // ends as an empty text here and is caught by the comparison below.
    const QString smarts = currentQuery().criteria().value(0).values().value(0).toString();

    QTemporaryDir work;
    QStringList rows;
    QObject::connect(&tool, &QueryTool::previewQuerySignal, &tool, [&](const QString& xml) {
        rows = demoEngineRows(work, xml);
        tool.setPreviewData(rows, {"SMILES"});
    });
    const auto back = widgettest::finishModalDialog(false);
    QTest::mouseClick(child<QPushButton>(&tool, "previewButton"), Qt::LeftButton);
    // Without this check the test could not tell a preview that opened from one that never did.
    EXPECT_TRUE(back->ran());

    // RDKit over every compound of the database finds the same rows with the drawn SMARTS.
    Query everything;
    // A query without criteria selects every compound. It runs in the same folder and so on the
    // same database as the preview, which lets the two lists be compared in order.
    everything.setDataSource("Demo compounds");
    everything.setProperties({"ID", "SMILES"});
    CorvaneQuery::QueryXmlWriter writer(&everything);
    QStringList expected{"ID,SMILES"};
    for (const QString& row : demoEngineRows(work, writer.toXml()).mid(1)) {
        if (smartsFinds(smarts, row.section(',', 1).toStdString()))
            expected.append(row);
    }
    // Guards the comparison below: two lists holding just the header would be equal too.
    EXPECT_GT(expected.size(), 10) << smarts.toStdString();
    EXPECT_EQ(rows, expected) << smarts.toStdString();
}

TEST_F(StructureCriterionInQueryTool, WideEditorScrollsToItsResetButton)
{
    QueryTool& tool = openTool(true, QString());
    tool.loadQuery(demoQuery(structureCriterion(IN, {"c1ccccc1O"})));
    QueryDisplay::StructureQueryWidget* editor = openStructureEditor();
    ASSERT_NE(editor, nullptr);
    std::string report;
    // The sketch must hold something first, or the empty text at the end would not prove that
    // Reset cleared it.
    ASSERT_FALSE(editor->querySketcher()->smarts(report).empty());

    // The user drags the view's scroll bar to its end; Reset is then in sight and clears.
    QueryDisplay::QueryDisplayView* view = tool.queryDisplay()->view();
    QScrollBar* scrollBar = view->horizontalScrollBar();
    scrollBar->setValue(scrollBar->maximum());
    criteriatest::settle();
    auto* reset = child<QPushButton>(editor->querySketcher(), "reset_button_");
    // The editor sits in the scene through a proxy widget, so the button's rectangle is converted
    // in steps: button to editor, editor to scene, scene to view.
    const QRectF inEditor(reset->mapTo(editor, QPoint()), reset->size());
    const QRect onView =
        view->mapFromScene(editor->graphicsProxyWidget()->mapToScene(inEditor)).boundingRect();
    EXPECT_TRUE(view->viewport()->rect().contains(onView))
        << onView.right() << " past " << view->viewport()->width();
    EXPECT_FALSE(widgettest::saveScreenshot(&tool, "query-tool-wide-editor.png").isEmpty());
    // The click goes to the view at the computed spot, not straight to the button, so it passes
    // through the scene as a user's click does and fails if the button is out of reach.
    criteriatest::click(view, onView.center());
    EXPECT_EQ(editor->querySketcher()->smarts(report), "");
}
