// The query window as a person meets it: nothing drawn, typed, opened or saved is given up by a
// single key or click without a question, a save writes exactly the file it names, and the list
// of saved queries shows what the folders hold.

#include "QueryToolSession.h"

#include "canvas/GraphicsAtom.h"
#include "canvas/GraphicsBond.h"
#include "molfiles/ToolkitConversion.h"

#include <QAbstractItemView>
#include <QClipboard>
#include <QDir>
#include <QGuiApplication>

using namespace querytooltest;
using CorvaneQuery::QueryItem;

using SavedQueries = SavedQuerySession;

// The test needs a file system that tells letter case apart, because clogp.xml and CLOGP.xml have
// to be two files.
TEST_F(SavedQueries, ASaveWritesAndAsksAboutExactlyTheFileItNames)
{
    write("team/clogp.xml", queryXml("Registry", {cLogP}, "lower"));
    write("team/CLOGP.xml", queryXml("Registry", {cLogP}, "upper"));
    tool.setQueryDirectories({path("team")});
    // Read once before any save. Whatever is saved under the other spellings, this file has to
    // stay the same byte for byte.
    const QByteArray upper = read("team/CLOGP.xml");
    tool.loadQuery(queryXml("Registry", {cLogP}, "the new one"));

    for (const bool replace : {false, true}) {
        SCOPED_TRACE(replace);
        // Read anew in each round, just before the save, so the comparison below is about this
        // save alone: equal after No, different after Yes.
        const QByteArray lower = read("team/clogp.xml");
        questions.clear();
        answers = {replace};
        saveAs("clogp");
        ASSERT_EQ(questions.size(), 1);
        EXPECT_EQ(questions[0].text, "clogp.xml already exists.\nDo you want to replace it?");
        EXPECT_EQ(read("team/clogp.xml") == lower, !replace);
        EXPECT_EQ(read("team/CLOGP.xml"), upper);
    }
    EXPECT_TRUE(read("team/clogp.xml").contains("the new one"));

    // Another letter case is another name; a dot inside a name is part of it.
    questions.clear();
    // The three names cover three rules. "Clogp" differs from two existing files in case alone and
    // must not ask about them. "logP 3.5" still gets the ending .xml, as ".5" is no ending.
    // "v1.2.xml" already has it and must not get it twice.
    for (const QString& name :
         {QStringLiteral("Clogp"), QStringLiteral("logP 3.5"), QStringLiteral("v1.2.xml")}) {
        SCOPED_TRACE(name.toStdString());
        messages.clear();
        saveAs(name);
        EXPECT_TRUE(messages.isEmpty()) << messages.value(0).text.toStdString();
    }
    EXPECT_TRUE(questions.isEmpty());
    EXPECT_EQ(read("team/CLOGP.xml"), upper);
    QStringList files = QDir(path("team")).entryList(QDir::Files);
    // QString compares by character code, which puts capitals before small letters: CLOGP, then
    // Clogp, then a. Sorting here makes the expected list independent of the order in which QDir
    // returns the names.
    files.sort();
    EXPECT_EQ(files, (QStringList{"CLOGP.xml", "Clogp.xml", "a.xml", "clogp.xml", "logP 3.5.xml",
                                  "v1.2.xml"}));
    // The list shows the names without their last ending, so v1.2.xml appears as v1.2 and keeps
    // its inner dot.
    EXPECT_EQ(listed(), (QStringList{"CLOGP", "Clogp", "a", "clogp", "logP 3.5", "v1.2"}));
    saveScreenshot(&tool, "query_tool_dotted_and_cased_names.png");
}

// The questions are not cleared between the steps, so their number grows from one to six and each
// index stands for one step. A step added in the middle shifts the numbers after it.
TEST_F(SavedQueries, DeletingASavedQueryAndClosingOnItAskFirst)
{
    clickSaved("a");
    ASSERT_EQ(tool.queryDisplay()->criteria(), QList<QueryItem>{cLogP});
    QPushButton* remove = button("deleteButton");
    ASSERT_TRUE(remove->isEnabled());
    QSignalSpy finished(&tool, &QDialog::finished);

    answers = {false};
    QTest::mouseClick(remove, Qt::LeftButton);
    ASSERT_EQ(questions.size(), 1);
    EXPECT_EQ(questions[0].title, "Delete Query");
    EXPECT_TRUE(questions[0].text.contains("Delete the saved query a?"))
        << questions[0].text.toStdString();
    // After the No both the file and its entry in the list have to be there still.
    EXPECT_TRUE(QFile::exists(path("team/a.xml")));
    EXPECT_NE(entry("a"), nullptr);

    answers = {true};
    QTest::mouseClick(remove, Qt::LeftButton);
    EXPECT_EQ(questions.size(), 2);
    EXPECT_FALSE(QFile::exists(path("team/a.xml")));
    EXPECT_EQ(entry("a"), nullptr);
    // With the file gone there is nothing left to delete, although the query itself is still shown
    // in the window.
    EXPECT_FALSE(remove->isEnabled());

    // The query shown now exists nowhere else: Escape asks before it goes.
    auto* notes = child<QPlainTextEdit>(&tool, "notesEdit");
    // The notes get the focus so that the Escape reaches the window from an ordinary field.
    notes->setFocus();
    answers = {false};
    pressInWindow(Qt::Key_Escape);
    ASSERT_EQ(questions.size(), 3);
    EXPECT_EQ(questions[2].title, "Close Query");
    EXPECT_TRUE(finished.isEmpty());
    EXPECT_EQ(tool.queryDisplay()->criteria(), QList<QueryItem>{cLogP});

    // Clear asks too. Notes alone are work as well.
    answers = {true};
    // The Yes empties the window, so the notes typed next are the only thing in it that could be
    // lost.
    QTest::mouseClick(button("clearButton"), Qt::LeftButton);
    ASSERT_EQ(questions.size(), 4);
    EXPECT_EQ(questions[3].title, "Clear Query");
    QTest::mouseClick(notes->viewport(), Qt::LeftButton);
    QTest::keyClicks(notes, "try the amides next");
    answers = {false};
    pressInWindow(Qt::Key_Escape);
    ASSERT_EQ(questions.size(), 5);
    EXPECT_TRUE(finished.isEmpty());
    EXPECT_EQ(notes->toPlainText(), "try the amides next");
    answers = {true};
    pressInWindow(Qt::Key_Escape);
    EXPECT_EQ(questions.size(), 6);
    // One signal after three presses of Escape: the two answered No have not ended the window, not
    // even in passing.
    EXPECT_EQ(finished.size(), 1);
}

TEST_F(SavedQueries, DeleteIsOfferedOnlyForTheSavedQueryOpened)
{
    // Written beside the folder team and not in it, so the imported file has no entry in the list.
    write("elsewhere.xml", queryXml("Registry", {cLogP}, "imported"));
    tool.setOpenFileChooser([this](QWidget*, const QString&, const QString&, const QString&) {
        return path("elsewhere.xml");
    });
    QPushButton* remove = button("deleteButton");
    QTest::mouseClick(button("openButton"), Qt::LeftButton);
    EXPECT_EQ(child<QPlainTextEdit>(&tool, "notesEdit")->toPlainText(), "imported");
    EXPECT_FALSE(remove->isEnabled());

    clickSaved("a");
    EXPECT_TRUE(remove->isEnabled());
    // Opening another file leaves the entry selected but not opened.
    QTest::mouseClick(button("openButton"), Qt::LeftButton);
    // The button goes by what was opened and not by what is selected. Otherwise it would delete
    // a.xml while the window shows the imported query.
    EXPECT_FALSE(remove->isEnabled());
    // The folder row carries no file.
    clickSaved("a");
    // The click goes to the middle of the row as it is drawn, so the list handles it as it would a
    // person's click.
    const QRect folderRow = tree()->visualItemRect(tree()->topLevelItem(0));
    QTest::mouseClick(tree()->viewport(), Qt::LeftButton, {}, folderRow.center());
    EXPECT_FALSE(remove->isEnabled());
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_TRUE(QFile::exists(path("team/a.xml")));
    EXPECT_TRUE(QFile::exists(path("elsewhere.xml")));
}

TEST_F(SavedQueries, AFolderDeletedMeanwhileIsNamedAndLeavesTheList)
{
    ASSERT_NE(entry("a"), nullptr);
    // The folder goes behind the window's back: the list still shows a, and nothing tells the
    // window until it tries to save.
    ASSERT_TRUE(QDir(path("team")).removeRecursively());
    tool.loadQuery(queryXml("Registry", {cLogP}, "not saved yet"));
    saveAs("b");
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0].title, "Save Query");
    EXPECT_TRUE(messages[0].text.startsWith("Unable to open file for writing."));
    // The message names the folder in the spelling of the platform, with backslashes on Windows,
    // so the path is converted before it is looked for.
    EXPECT_TRUE(messages[0].text.contains(QDir::toNativeSeparators(path("team"))))
        << messages[0].text.toStdString();
    // The list is not set again in this test, so it is the failed save that makes the entry of the
    // vanished folder go away.
    EXPECT_EQ(entry("a"), nullptr);
    EXPECT_EQ(child<QPlainTextEdit>(&tool, "notesEdit")->toPlainText(), "not saved yet");
}

TEST_F(QueryToolSession, EscapeOnAnOpenListClosesOnlyTheList)
{
    tool.loadQuery(queryXml(
        "Registry", {criterion("cLogP", CorvaneQuery::NUMBER, CorvaneQuery::GT, {"3"}),
                     criterion("Structure", CorvaneQuery::STRUCTURE, CorvaneQuery::IN, {"CCCC"})}));
    QSignalSpy finished(&tool, &QDialog::finished);

    QWidget* number = openRow(0);
    ASSERT_NE(number, nullptr);
    // The 5 is so far in the editor alone and the criterion still says 3. An Escape that went past
    // the list to the editor or the window could lose it.
    typeInto(child<QLineEdit>(number, "valueEdit"), "5");
    auto* operators = child<QComboBox>(number, "operatorComboBox");
    clickInEditor(operators);
    ASSERT_TRUE(operators->view()->isVisible()) << "the operator list did not open";
    saveScreenshot(&tool, "query_tool_operator_list_open.png");
    pressInWindow(Qt::Key_Escape);
    EXPECT_FALSE(operators->view()->isVisible());
    // The same editor has to be open, not a new one for the same row, as a new one would have been
    // filled from the criterion again.
    EXPECT_EQ(criteriatest::openEditor(scene()), number);
    EXPECT_EQ(child<QLineEdit>(number, "valueEdit")->text(), "5");
    clickBelowTheRows();
    EXPECT_EQ(firstValue(tool.queryDisplay()->criteria()[0]), "5");

    // A drawing changed, then the match-type list opened and closed with Escape.
    auto* editor = qobject_cast<QueryDisplay::StructureQueryWidget*>(openRow(1));
    ASSERT_NE(editor, nullptr);
    ChemicalDiagramWidget* diagram = editor->querySketcher()->diagramWidget();
    // The drawing is changed by pasting a ring from the clipboard, which is quicker and steadier
    // than drawing it with the mouse.
    QGuiApplication::clipboard()->setText("C1CCCCC1");
    clickInEditor(child<QWidget>(editor, "label_2"));
    diagram->setFocus();
    pressInWindow(Qt::Key_V, Qt::ControlModifier);
    std::string report;
    const QString drawn = QString::fromStdString(editor->querySketcher()->smarts(report));
    // Makes sure that the paste took effect. If the drawing were still the loaded chain, the
    // comparison at the end would pass without proving anything.
    ASSERT_NE(drawn, "CCCC");
    auto* matchTypes = child<QComboBox>(editor, "modeComboBox");
    clickInEditor(matchTypes);
    ASSERT_TRUE(matchTypes->view()->isVisible()) << "the match-type list did not open";
    pressInWindow(Qt::Key_Escape);
    EXPECT_FALSE(matchTypes->view()->isVisible());
    EXPECT_EQ(criteriatest::openEditor(scene()), editor);
    clickBelowTheRows();
    // What is written after the list was closed is the changed drawing, read from the sketcher
    // before the list was opened.
    EXPECT_EQ(firstValue(tool.queryDisplay()->criteria()[1]), drawn);
    EXPECT_TRUE(finished.isEmpty());
}

TEST_F(QueryToolSession, SwitchingTheMatchTypeKeepsTheDrawing)
{
    tool.loadQuery(queryXml("Registry", {criterion("Structure", CorvaneQuery::STRUCTURE,
                                                   CorvaneQuery::IN, {"c1ccccc1O"})}));
    // Each type starts from what the one before has saved, so the one drawing goes through four
    // changes in a row and a loss at any of them shows from then on.
    for (const char* matchType : {"SIMILARITY", "EXACT MATCH", "SUBSTRUCTURE", "NO MATCH"}) {
        SCOPED_TRACE(matchType);
        auto* editor = qobject_cast<QueryDisplay::StructureQueryWidget*>(openRow(0));
        ASSERT_NE(editor, nullptr);
        auto* box = child<QComboBox>(editor, "modeComboBox");
        box->setCurrentIndex(box->findText(matchType));
        criteriatest::settle();
        if (QString(matchType) == "SIMILARITY")
            saveScreenshot(&tool, "query_tool_similarity_keeps_drawing.png");
        clickBelowTheRows();
        const QueryItem saved = tool.queryDisplay()->criteria()[0];
        EXPECT_EQ(saved.fieldType(), CorvaneQuery::STRUCTURE);
        EXPECT_EQ(criteriatest::rows(scene())[0]->problem(), "");
        // The query sketcher's SMARTS may not read as SMILES; the molecule sketcher's does.
        ASSERT_FALSE(firstValue(saved).isEmpty());
        // For these two operators the saved value is read as SMILES and compared as a molecule.
        // For the others the test asks just that it is not empty.
        if (saved.queryOperator() == CorvaneQuery::LIKE ||
            saved.queryOperator() == CorvaneQuery::EQ) {
            const corvane::MoleculePtr molecule =
                moleculeFromSmiles(firstValue(saved).toStdString());
            ASSERT_TRUE(molecule) << firstValue(saved).toStdString();
            // The same molecule can be written in many ways, here with the oxygen last or first.
            // Both sides go through the same writer, so different spellings of phenol come out
            // equal.
            EXPECT_EQ(moleculeToSmiles(molecule, 125),
                      moleculeToSmiles(moleculeFromSmiles("Oc1ccccc1"), 125));
        }
    }
}

TEST_F(QueryToolSession, ReturnEndsAnEditAndNeverAcceptsTheWindow)
{
    tool.loadQuery(queryXml(
        "Registry", {criterion("cLogP", CorvaneQuery::NUMBER, CorvaneQuery::GT, {"3"}),
                     criterion("Compound ID", CorvaneQuery::TEXT, CorvaneQuery::EQ, {"VX-1"})}));
    QSignalSpy finished(&tool, &QDialog::finished);
    for (int row = 0; row < 2; ++row) {
        SCOPED_TRACE(row);
        QWidget* editor = openRow(row);
        ASSERT_NE(editor, nullptr);
        typeInto(child<QLineEdit>(editor, row == 0 ? "valueEdit" : "singleEdit"), "7");
        // Return, Enter, Return. The first ends the edit, and the other two arrive with no editor
        // open, when a default button of the window could take them.
        for (int press = 0; press < 3; ++press)
            pressInWindow(press == 1 ? Qt::Key_Enter : Qt::Key_Return);
        EXPECT_EQ(criteriatest::openEditor(scene()), nullptr);
        EXPECT_TRUE(finished.isEmpty());
        EXPECT_TRUE(tool.isVisible());
        EXPECT_EQ(firstValue(tool.queryDisplay()->criteria()[row]), "7");
    }
    EXPECT_EQ(previews, 0);
}

TEST_F(QueryToolSession, ATextCriterionWithNothingTypedIsIncomplete)
{
    QSignalSpy finished(&tool, &QDialog::finished);
    for (const char* chosen : {"LIKE", "=", "!="}) {
        SCOPED_TRACE(chosen);
        // Each operator is tried on a new criterion, so that row 0 is the one just dropped and
        // holds no value from the round before.
        QTest::mouseClick(button("clearButton"), Qt::LeftButton);
        ASSERT_TRUE(dropProperty("Compound ID"));
        QWidget* editor = openRow(0);
        ASSERT_NE(editor, nullptr);
        auto* box = child<QComboBox>(editor, "operatorComboBox");
        box->setCurrentIndex(box->findText(chosen));
        criteriatest::settle();
        clickBelowTheRows();
        EXPECT_EQ(criteriatest::rows(scene())[0]->problem(), "no value is given");
        // Cleared just before the two clicks, so the first message belongs to the preview and the
        // second to OK.
        messages.clear();
        QTest::mouseClick(button("previewButton"), Qt::LeftButton);
        QTest::mouseClick(okButton(), Qt::LeftButton);
        // Both buttons have to refuse, each with one message of its own, and neither may get as
        // far as a preview or the end of the window.
        ASSERT_EQ(messages.size(), 2);
        EXPECT_EQ(messages[0].title, "Preview");
        EXPECT_EQ(messages[1].title, "Run Query");
        EXPECT_TRUE(messages[1].text.contains("Compound ID is incomplete: no value is given"))
            << messages[1].text.toStdString();
    }
    saveScreenshot(&tool, "query_tool_empty_text_incomplete.png");
    EXPECT_EQ(previews, 0);
    EXPECT_TRUE(finished.isEmpty());
}

TEST_F(QueryToolSession, TabLeavesATextList)
{
    tool.loadQuery(
        queryXml("Registry", {criterion("Compound ID", CorvaneQuery::TEXT, CorvaneQuery::IN, {})}));
    QWidget* editor = openRow(0);
    ASSERT_NE(editor, nullptr);
    auto* lines = child<QPlainTextEdit>(editor, "multipleEdit");
    clickInEditor(lines);
    lines->setFocus();
    QTest::keyClicks(lines, "aspirin");
    pressInWindow(Qt::Key_Tab);
    // A list of several lines would by default take the Tab as a character. Here it moves the
    // focus on, so no tab gets into the last value.
    EXPECT_FALSE(lines->hasFocus());
    EXPECT_EQ(lines->toPlainText(), "aspirin");
    clickBelowTheRows();
    EXPECT_EQ(tool.queryDisplay()->criteria()[0].values(), QVariantList{"aspirin"});
    EXPECT_FALSE(tool.currentQuery().contains("&#9;"));
}

TEST_F(QueryToolSession, OpeningAndClosingAnEditorChangesNothing)
{
    // As dropped, and as loaded in shapes the editors would write differently.
    for (const char* name : {"Registration Date", "cLogP", "Project", "Structure", "hERG Flag"})
        ASSERT_TRUE(dropProperty(name)) << name;
    QList<QueryItem> criteria = tool.queryDisplay()->criteria();
    // These three are easily changed by an editor that merely reads and writes its fields: a
    // number with no value, a similarity search with a second value, and a text with spaces around
    // it that trimming would remove. With the five dropped above they make eight criteria.
    criteria.append(criterion("cLogP", CorvaneQuery::NUMBER, CorvaneQuery::GT, {}));
    criteria.append(
        criterion("Structure", CorvaneQuery::STRUCTURE, CorvaneQuery::LIKE, {"c1ccccc1", "0.7"}));
    criteria.append(criterion("Compound ID", CorvaneQuery::TEXT, CorvaneQuery::IN, {" a ", "b"}));
    tool.queryDisplay()->setCriteria(criteria);
    // Taken after the criteria are set, so anything done to them on the way in is already part of
    // it and only the editors can cause a difference.
    const QString before = tool.currentQuery();
    const int rows = int(criteriatest::rows(scene()).size());
    for (const bool escape : {false, true}) {
        for (int row = 0; row < rows; ++row) {
            SCOPED_TRACE(testing::Message() << "row " << row << (escape ? " Escape" : " click"));
            ASSERT_NE(openRow(row), nullptr);
            if (escape) {
                // The focus is moved out of the editor's fields so that the Escape comes to the
                // view, which has to close the editor.
                view()->setFocus();
                pressInWindow(Qt::Key_Escape);
                EXPECT_EQ(criteriatest::openEditor(scene()), nullptr);
            } else {
                clickBelowTheRows(); // a tall editor may cover the spot: it stays open, saved
                if (criteriatest::openEditor(scene())) {
                    view()->setFocus();
                    pressInWindow(Qt::Key_Escape);
                }
            }
            // Compared after each row, so the trace names the row and the way of closing that
            // changed the query.
            EXPECT_EQ(tool.currentQuery(), before);
        }
    }
}

// A saved structure criterion is written as the source reads structures, with the editor opened
// or not: a Kekulé ring handed in as a substructure criterion becomes the drawing's SMARTS with
// its query molfile, and opening and closing its editor untouched writes the same query.
TEST_F(QueryToolSession, AStoredStructureIsWrittenAsTheSourceReadsItOpenedOrNot)
{
    // Set before the query is loaded, so that the structure can be brought into this form while it
    // is read in, with no editor involved.
    tool.setStructureQueryOutput("Registry", "molfile");
    // The ring is written with alternating double bonds and capital letters. In SMILES that is
    // benzene; in SMARTS a capital C asks for an aliphatic carbon, so the same text would not find
    // the ring.
    const QString kekule = "C1=CC=C(C=C1)[C@@H](C)O";
    tool.loadQuery(queryXml("Registry", {criterion("Structure", CorvaneQuery::STRUCTURE,
                                                   CorvaneQuery::IN, {kekule})}));
    criteriatest::settle();
    // Taken before an editor has been opened, as this is what the query has to look like without
    // one.
    const QString before = tool.currentQuery();
    const QueryItem written = tool.queryDisplay()->criteria()[0];
    // Two values are expected, the SMARTS first and the query molfile second. The ASSERT protects
    // the lines below that read the second.
    ASSERT_EQ(written.values().size(), 2) << before.toStdString();
    EXPECT_NE(firstValue(written), kekule) << "read as SMARTS, the Kekulé ring is aliphatic";
    EXPECT_FALSE(written.values()[1].toString().isEmpty()) << "no query molfile";

    auto* editor = qobject_cast<QueryDisplay::StructureQueryWidget*>(openRow(0));
    ASSERT_NE(editor, nullptr);
    // Lets the events that opening the editor has set off run out, so a late change to the drawing
    // would be made before the editor is closed and would show in the last comparison.
    criteriatest::settle();
    saveScreenshot(&tool, "query_tool_stored_kekule_structure.png");
    clickBelowTheRows();
    EXPECT_EQ(tool.currentQuery(), before) << "opening the editor changed what is written";
}
