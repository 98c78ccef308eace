// The query window's keys and ways out as a person meets them: Return never accepts the window,
// on a saved query's entry it opens that query, and every way of closing or replacing a query
// that was neither run nor saved asks first, its No keeping everything as it was.

#include "QueryToolSession.h"

#include "querytool/IDQueryDialog.h"
#include "utilsqt/ValueListEdit.h"

#include <QClipboard>
#include <QCloseEvent>
#include <QDir>
#include <QGuiApplication>
#include <QHeaderView>
#include <QScrollBar>
#include <QTableWidget>
#include <QWindow>

using namespace querytooltest;
using CorvaneQuery::QueryItem;

namespace {

// The folder team holds two saved queries in these tests: a, which the base class brings with the
// criterion cLogP and the note "kept", and b, written here with another criterion and note, so
// that the notes field alone tells which of them is open. The tests put their replies into answers
// beforehand and then read from questions what the window asked.
class AskingWindow : public SavedQuerySession
{
protected:
    void SetUp() override
    {
        SavedQuerySession::SetUp();
        write("team/b.xml",
              queryXml("Registry",
                       {criterion("TPSA", CorvaneQuery::NUMBER, CorvaneQuery::LT, {"90"})},
                       "polar"));
        // The folder is handed over again once b.xml exists, so that the list of saved queries is
        // built with an entry for it.
        tool.setQueryDirectories({path("team")});
    }

    /// A query made by hand and kept nowhere: cLogP dropped and set above 4.5, and the note.
    void makeUnsavedWork(const QString& note = "lipophilic")
    {
        // A dialog just closed: the window manager gives the window its keyboard back.
        tool.activateWindow();
        // A failed ASSERT leaves only this helper, not the test that called it: the test goes on
        // with the failure recorded. Keys sent through the window need it active, so this comes
        // before any typing.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&tool));
        ASSERT_TRUE(dropProperty("cLogP"));
        // The dropped property becomes the last criterion, so its row is the count less one. With
        // the query a open it is the second criterion, and row 1 is opened.
        QWidget* editor = openRow(int(tool.queryDisplay()->criteria().size()) - 1);
        ASSERT_NE(editor, nullptr);
        auto* operators = child<QComboBox>(editor, "operatorComboBox");
        operators->setCurrentIndex(operators->findText(">"));
        typeInto(child<QLineEdit>(editor, "valueEdit"), "4.5");
        // The typed value reaches the criteria when the editor closes, and a click on the empty
        // space below the rows closes it. The last assertion of this helper relies on that.
        clickBelowTheRows();
        auto* notes = child<QPlainTextEdit>(&tool, "notesEdit");
        QTest::mouseClick(notes->viewport(), Qt::LeftButton);
        // The keys are added to whatever notes are already there. The text does not replace them.
        QTest::keyClicks(notes, note);
        ASSERT_EQ(firstValue(tool.queryDisplay()->criteria().last()), "4.5");
    }
};

/// What a No leaves behind: the query written, the files of the folder and the window.
struct Kept
{
    QString xml;
    // Names of the files in the folder team, so that a question answered No which still saved or
    // deleted a query would show as a longer or shorter list.
    QStringList files;
    bool visible;
};

} // namespace

TEST_F(AskingWindow, ReturnInTheSearchBoxFiltersAndNeverAcceptsTheWindow)
{
    makeUnsavedWork();
    // QDialog emits finished on accept as well as on reject, so an empty spy means that the window
    // was ended in neither way.
    QSignalSpy finished(&tool, &QDialog::finished);
    auto* search = tool.findChild<CorvaneQuery::PropertySearchWidget*>();
    ASSERT_NE(search, nullptr);
    QLineEdit* searchEdit = search->searchEdit();
    // Qt has two codes for this key, Key_Return on the main keyboard and Key_Enter on the number
    // pad. A window that handled just one of them would still be accepted by the other.
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
        SCOPED_TRACE(key);
        QTest::mouseClick(searchEdit, Qt::LeftButton);
        ASSERT_TRUE(searchEdit->hasFocus());
        // The second round finds the text of the first still in the box. Selecting it lets the
        // typing replace it; without this the box would hold eight letters and the filter would
        // match nothing.
        pressInWindow(Qt::Key_A, Qt::ControlModifier);
        // Capitals on purpose: the filter has to find cLogP whatever the letter case.
        QTest::keyClicks(searchEdit, "CLOG");
        pressInWindow(key);
        EXPECT_TRUE(finished.isEmpty());
        EXPECT_TRUE(tool.isVisible());
        EXPECT_EQ(previews, 0);
        EXPECT_EQ(searchEdit->text(), "CLOG");
        // The tree has two levels, groups with their properties below them. After filtering one
        // group is left, and its first child is the property that was searched for.
        const QModelIndex group = search->propertyTree()->model()->index(0, 0);
        EXPECT_EQ(search->propertyTree()->model()->rowCount(), 1);
        EXPECT_EQ(search->propertyTree()->model()->index(0, 0, group).data().toString(), "cLogP");
    }
    saveScreenshot(&tool, "query_tool_return_in_search.png");
    // Every other field and list of the window, too.
    for (QWidget* field : std::initializer_list<QWidget*>{
             search->propertyTree(), child<QPlainTextEdit>(&tool, "notesEdit"), tree(), view()}) {
        SCOPED_TRACE(field->objectName().toStdString());
        // Focus is set directly instead of by a click, because a click on the list of saved
        // queries or on the criteria could itself open something.
        field->setFocus();
        pressInWindow(Qt::Key_Return);
        EXPECT_TRUE(finished.isEmpty());
    }
    EXPECT_EQ(previews, 0);
}

TEST_F(AskingWindow, ReturnOnASavedEntryOpensThatEntry)
{
    QSignalSpy finished(&tool, &QDialog::finished);
    // A click on the folder row opens no query and gives the list the keyboard. Down then moves to
    // the first entry below it, which is a, so the query is opened by Return and not by the mouse.
    clickItem(tree()->topLevelItem(0));
    pressInWindow(Qt::Key_Down);
    ASSERT_EQ(tree()->currentItem(), entry("a"));
    pressInWindow(Qt::Key_Return);
    EXPECT_EQ(tool.queryDisplay()->criteria(), QList<QueryItem>{cLogP});
    EXPECT_EQ(child<QPlainTextEdit>(&tool, "notesEdit")->toPlainText(), "kept");
    EXPECT_TRUE(button("deleteButton")->isEnabled());
    EXPECT_TRUE(questions.isEmpty()); // nothing was there to lose

    // With work kept nowhere, Return on another entry asks; No keeps the work and the entry.
    makeUnsavedWork();
    // Taken before the loop, as this is what a No has to leave untouched. The No comes first
    // because the Yes gives the work up, and there would be nothing left to ask about.
    const QString made = tool.currentQuery();
    for (const bool yes : {false, true}) {
        SCOPED_TRACE(yes);
        questions.clear();
        answers = {yes};
        tree()->setFocus();
        // Making the entry current from code stands for moving to it with the arrow keys. It is
        // repeated in the second round, since the No has put the list back on a.
        tree()->setCurrentItem(entry("b"));
        pressInWindow(Qt::Key_Enter);
        ASSERT_EQ(questions.size(), 1);
        EXPECT_EQ(questions[0].title, "Open Query");
        EXPECT_EQ(questions[0].text, "This query has not been run or saved.\nOpen b and discard "
                                     "its criteria and notes?");
        if (yes) {
            EXPECT_EQ(child<QPlainTextEdit>(&tool, "notesEdit")->toPlainText(), "polar");
        } else {
            EXPECT_EQ(tool.currentQuery(), made);
            // After a No the list has to point at a again, the entry that was opened last. If it
            // stayed on b, the delete button beside it would seem to be about a query that is not
            // shown.
            EXPECT_EQ(tree()->currentItem(), entry("a"));
            EXPECT_TRUE(button("deleteButton")->isEnabled());
        }
    }
    EXPECT_TRUE(finished.isEmpty());
    EXPECT_EQ(previews, 0);
}

TEST_F(AskingWindow, EveryWayOfGivingUpUnsavedWorkAsksAsEscapeDoes)
{
    // This file lies outside the folder team, so it adds no entry to the list and does not count
    // among the files compared before and after.
    write("elsewhere.xml", queryXml("Registry", {cLogP}, "imported"));
    // The chooser is replaced by a function that returns the path at once, so the Import button
    // can be clicked without a file dialog waiting for a person.
    tool.setOpenFileChooser([this](QWidget*, const QString&, const QString&, const QString&) {
        return path("elsewhere.xml");
    });
    struct Way
    {
        const char* name;
        const char* title;
        // The start of the question's second sentence. "Open b" gives "Open b and discard its
        // criteria and notes?" once it is put into the common text below.
        const char* action;
        std::function<void()> take;
        // Whether a Yes hides the window. The other ways leave it open with a different query in
        // it.
        bool closes;
    };
    const std::vector<Way> ways{
        {"the title bar's close button", "Close Query", "Close the window",
         [this] {
             QCloseEvent close; // what the window manager sends for Alt+F4 and the button
             // The event goes to the native window behind the dialog, so it takes the route of a
             // close from outside, which the call to close() in the next entry does not.
             QApplication::sendEvent(tool.windowHandle(), &close);
         },
         true},
        {"close()", "Close Query", "Close the window", [this] { tool.close(); }, true},
        {"Escape", "Close Query", "Close the window",
         [this] {
             // With the focus in the notes no criterion editor takes the Escape, and the key is
             // left to the window.
             child<QPlainTextEdit>(&tool, "notesEdit")->setFocus();
             pressInWindow(Qt::Key_Escape);
         },
         true},
        {"a click on a saved query", "Open Query", "Open b", [this] { clickItem(entry("b")); },
         false},
        {"Import", "Open Query", "Open elsewhere",
         [this] { QTest::mouseClick(button("openButton"), Qt::LeftButton); }, false},
        {"Clear", "Clear Query", "Clear the query",
         [this] { QTest::mouseClick(button("clearButton"), Qt::LeftButton); }, false},
    };
    const auto kept = [this] {
        return Kept{tool.currentQuery(), QDir(path("team")).entryList(QDir::Files),
                    tool.isVisible()};
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        // A way that closes the window leaves it hidden for the next round, and mouse and keys
        // need it on the screen.
        if (!tool.isVisible()) {
            tool.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&tool));
        }
        // Each round starts from an empty query. The reply is Yes in case Clear asks about what
        // the round before left behind.
        answers = {true};
        QTest::mouseClick(button("clearButton"), Qt::LeftButton);
        answers.clear();
        makeUnsavedWork(way.name); // not what an earlier way saved
        const Kept before = kept();

        questions.clear();
        answers = {false};
        way.take();
        // An ASSERT, because the next lines read the first question and there may be none.
        ASSERT_EQ(questions.size(), 1);
        EXPECT_EQ(questions[0].title, way.title);
        EXPECT_EQ(questions[0].text, QStringLiteral("This query has not been run or saved.\n%1 and "
                                                    "discard its criteria and notes?")
                                         .arg(way.action));
        // The No is judged by comparing the whole state: the same query text, the same files and a
        // window still on the screen.
        const Kept after = kept();
        EXPECT_EQ(after.xml, before.xml);
        EXPECT_EQ(after.files, before.files);
        EXPECT_TRUE(after.visible);

        questions.clear();
        answers = {true};
        // The same way is taken again with the work still there, which also shows that a No does
        // not count as permission for later.
        way.take();
        EXPECT_EQ(questions.size(), 1);
        EXPECT_EQ(tool.isVisible(), !way.closes);
        if (!way.closes) {
            EXPECT_NE(tool.currentQuery(), before.xml);
        }

        // Saved, the same query goes without a question.
        if (!tool.isVisible()) {
            tool.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&tool));
        }
        // The place of the way in the table makes the name, "kept 0" for the first and "kept 5"
        // for the last, so no save meets an existing file and asks about replacing it. This works
        // because the loop holds a reference into the vector; with a copy the difference of the
        // pointers would mean nothing.
        saveAs(QStringLiteral("kept %1").arg(&way - ways.data()));
        // Cleared after the save, so that what is counted next comes from leaving the query alone.
        questions.clear();
        way.take();
        EXPECT_TRUE(questions.isEmpty()) << questions.value(0).text.toStdString();
    }
}

TEST_F(AskingWindow, APreviewThatFailedIsNotRunWithoutItsReason)
{
    // A comma would split the line into fields: the script writes none.
    const QString reason = "The engine cannot compare cLogP with the text 'high': a number is "
                           "expected here as in 4.5 and this criterion gives none so nothing of "
                           "the query was run on the database.";
    // Both handlers below read this by reference, so changing it later in the test changes the
    // reply to the next preview and the name of the screenshot.
    bool fail = true;
    // The first line handed over becomes the table's heading and the lines after it its rows, so
    // the reason stands in row 1. That is the row measured below.
    QObject::connect(&tool, &QueryTool::previewQuerySignal, &tool, [&](const QString&) {
        if (fail)
            tool.setPreviewData({"Preview failed", "Criterion: cLogP greater than high", reason},
                                {}, 0);
        else
            tool.setPreviewData({"ID,NAME,SMILES,CLOGP,TPSA", "1,benzene,c1ccccc1,2.1,0"},
                                {"SMILES"}, 1);
    });
    // These start with the opposite of what is expected after the failed preview, so the checks
    // fail if the dialog never opened.
    bool runOffered = true;
    int shownWidth = 0;
    int shownLines = 0;
    bool allColumnsShown = false;
    QObject::connect(&tool, &QueryTool::previewDialogOpened, &tool, [&] {
        auto* preview = qobject_cast<PreviewDialog*>(tool.previewDialog());
        // The zero timer puts the work off until the dialog handles events, when its table is laid
        // out and can be measured. The pointer is captured by copy because it is a local of the
        // outer function, which has returned by then.
        QTimer::singleShot(0, preview, [&, preview] {
            QTableWidget* table = preview->tableWidget();
            runOffered = child<QPushButton>(preview, "runButton")->isEnabled();
            shownWidth = table->columnWidth(0);
            // Whole lines of text that fit into the row: a height of 70 with a line spacing of 17
            // gives 4.
            shownLines = table->rowHeight(1) / table->fontMetrics().lineSpacing();
            // A scroll bar whose maximum is 0 has nowhere to go, so no column lies outside the
            // view.
            allColumnsShown = table->horizontalScrollBar()->maximum() == 0;
            saveScreenshot(preview,
                           fail ? "query_preview_failed.png" : "query_preview_columns.png");
            // A click on a disabled button does nothing. After a failed preview the dialog
            // therefore stays open and is left by its back button; after a good one this click
            // runs the query.
            QTest::mouseClick(child<QPushButton>(preview, "runButton"), Qt::LeftButton);
            if (preview->isVisible())
                QTest::mouseClick(child<QPushButton>(preview, "backButton"), Qt::LeftButton);
        });
    });
    makeUnsavedWork();
    QSignalSpy finished(&tool, &QDialog::finished);

    QTest::mouseClick(button("previewButton"), Qt::LeftButton);
    EXPECT_FALSE(runOffered);
    EXPECT_TRUE(finished.isEmpty());
    // The reason is read in full: a wide column whose lines wrap.
    EXPECT_GE(shownWidth, 500);
    // Lines times width must cover the reason set in one line. A text 1500 pixels long in a column
    // of 500 needs at least three lines, and fewer would mean that part of it is cut off.
    EXPECT_GE(shownLines * shownWidth, QFontMetrics(tool.font()).horizontalAdvance(reason));

    // OK on the same query names the reason again; No keeps the window open.
    answers = {false};
    QTest::mouseClick(okButton(), Qt::LeftButton);
    ASSERT_EQ(questions.size(), 1);
    EXPECT_EQ(questions[0].title, "Run Query");
    EXPECT_TRUE(questions[0].text.contains(reason)) << questions[0].text.toStdString();
    EXPECT_TRUE(finished.isEmpty());

    // A query changed since is previewed and run as any other; every column is in sight.
    fail = false;
    questions.clear();
    QTest::mouseClick(button("previewButton"), Qt::LeftButton);
    EXPECT_TRUE(runOffered);
    EXPECT_TRUE(allColumnsShown);
    // The one finished signal comes from the run button clicked inside the preview, which ends the
    // query window too. The reply No is still in place, so a question asked here would have kept
    // the window open.
    EXPECT_EQ(finished.size(), 1);
    EXPECT_TRUE(questions.isEmpty());
}

TEST_F(AskingWindow, ALongNameWrapsInItsMessage)
{
    // Without a handler the window shows its own message box, which is modal and has to be closed
    // by a driver.
    tool.setMessageHandler({}); // the real box
    // One letter 300 times over has no space or hyphen at which a label could break the line, so
    // unaided it would stretch the box far beyond the 700 pixels allowed below.
    const QString name = QString("N").repeated(300);
    QSize boxSize;
    QString shownText;
    // Declared outside the driver's function because it has to outlive it: it is made while the
    // save dialog is open and used when the message comes up.
    std::unique_ptr<ModalDriver> box; // the message after the save dialog
    const auto driver = std::make_unique<ModalDriver>([&](QWidget* modal) {
        auto* edit = modal->findChild<QLineEdit*>("fileNameEdit");
        ASSERT_NE(edit, nullptr);
        edit->setText(name);
        // Set up before Save is clicked, since that click leads to the message, and a modal box
        // that nobody closes would hold up the test.
        box = std::make_unique<ModalDriver>([&](QWidget* message) {
            boxSize = message->size();
            for (QLabel* label : message->findChildren<QLabel*>())
                shownText += label->text();
            saveScreenshot(message, "query_tool_long_name_message.png");
            message->close();
        });
        QTest::mouseClick(
            child<QDialogButtonBox>(modal, "buttonBox")->button(QDialogButtonBox::Save),
            Qt::LeftButton);
    });
    tool.loadQuery(queryXml("Registry", {cLogP}, "to save"));
    QTest::mouseClick(button("saveButton"), Qt::LeftButton);
    ASSERT_TRUE(driver->ran());
    // A QSize that was never assigned is invalid, so this proves that the message appeared and was
    // measured.
    ASSERT_TRUE(boxSize.isValid());
    EXPECT_LE(boxSize.width(), 700);
    // Zero-width spaces let the long name wrap without being seen. They are taken out first, and
    // then the 300 letters have to stand in one unbroken run.
    EXPECT_TRUE(shownText.remove(QChar(0x200B)).contains(name)) << shownText.toStdString();
}

TEST_F(QueryToolSession, PastedTabsSeparateValuesAsLineBreaksDo)
{
    struct Case
    {
        const char* pasted;
        QStringList values;
    };
    // Separators at the start, at the end or next to each other give no empty values. The last
    // text has six of them around two names and yields exactly two values.
    const Case cases[] = {
        {"NCI-0001\tNCI-0005", {"NCI-0001", "NCI-0005"}},
        {"NCI-0003\tNCI-0004\r\nÜnïcode-β\t", {"NCI-0003", "NCI-0004", "Ünïcode-β"}},
        {"\tVX-1\t\tVX-2\n\n", {"VX-1", "VX-2"}},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.pasted);
        QGuiApplication::clipboard()->setText(QString::fromUtf8(each.pasted));

        // The text list of an IN criterion.
        tool.queryDisplay()->setCriteria(
            {criterion("Compound ID", CorvaneQuery::TEXT, CorvaneQuery::IN, {})});
        QWidget* editor = openRow(0);
        ASSERT_NE(editor, nullptr);
        auto* lines = child<QPlainTextEdit>(editor, "multipleEdit");
        clickInEditor(lines);
        lines->setFocus();
        pressInWindow(Qt::Key_V, Qt::ControlModifier);
        // The tabs are already gone from the field after pasting, so what the person sees has one
        // value a line, as it will be saved.
        EXPECT_FALSE(lines->toPlainText().contains('\t'));
        clickBelowTheRows();
        QVariantList expected(each.values.begin(), each.values.end());
        EXPECT_EQ(tool.queryDisplay()->criteria()[0].values(), expected);
        // This is how XML writes a tab as a character reference. Finding it would mean that two
        // values were saved as one.
        EXPECT_FALSE(tool.currentQuery().contains("&#9;"));

        // The ID dialog.
        IDQueryDialog ids(true);
        ids.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&ids));
        auto* idsEdit = child<QPlainTextEdit>(&ids, "idsEdit");
        QTest::mouseClick(idsEdit->viewport(), Qt::LeftButton);
        QTest::keyClick(idsEdit, Qt::Key_V, Qt::ControlModifier);
        // The dialog answers with the values and then one more entry, "Concept", so the first text
        // gives three entries.
        EXPECT_EQ(ids.selectedQuery(), each.values + QStringList{"Concept"});
    }
    // The splitting function by itself, with tab, line feed and carriage return plus line feed
    // mixed. The last pair counts as one break and leaves no empty part between c and d.
    EXPECT_EQ(valueListParts("a\tb\nc\r\nd"), (QStringList{"a", "b", "c", "d"}));
}

TEST_F(AskingWindow, AnOrBlockOpensWithWhatTheSourceHasAndNamesTheRest)
{
    // An OR block as another writer leaves it: no field of its own.
    QueryItem block(CorvaneQuery::COMPOSITE);
    // The property that the source does not have stands in the middle, so dropping it must neither
    // cut off what follows nor take the block with it.
    block.setSubItems({cLogP,
                       criterion("Retired Flag", CorvaneQuery::TEXT, CorvaneQuery::EQ, {"y"}),
                       criterion("TPSA", CorvaneQuery::NUMBER, CorvaneQuery::LT, {"90"})});
    write("team/or.xml", queryXml("Registry", {block}, "either"));
    tool.setQueryDirectories({path("team")});
    clickSaved("or");
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0].title, "Missing Properties");
    EXPECT_EQ(
        messages[0].text,
        "The following properties are no longer available for this data source: Retired Flag");
    const QList<QueryItem> shown = tool.queryDisplay()->criteria();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].fieldType(), CorvaneQuery::COMPOSITE);
    // Of the three alternatives two remain, in their old order, still inside one block and not as
    // separate criteria, which would have to be met together.
    ASSERT_EQ(shown[0].subItems().size(), 2);
    EXPECT_EQ(shown[0].subItems()[0].field(), "cLogP");
    EXPECT_EQ(shown[0].subItems()[1].field(), "TPSA");
    saveScreenshot(&tool, "query_tool_or_block_opened.png");
}
