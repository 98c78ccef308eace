// Scripted sessions on the real query window: what is typed into the criteria is what is kept,
// keys pressed inside an editor stay there, saved queries stay in their folder and are never
// replaced unasked, and the preview says how many rows the query found.

#include "QueryToolSession.h"

using namespace widgettest;
using CorvaneQuery::QueryItem;
using namespace querytooltest;

// The fixture is built afresh for this test, so the message list and the preview counter start
// empty, but the steps inside share one row. Its criterion goes from the loaded 3 to 3.5, then to
// BETWEEN with 400 and an empty upper bound, and each step starts from what the step before left.
TEST_F(QueryToolSession, NumberFieldsKeepWhatIsTypedAndIncompleteCriteriaAreRefused)
{
    tool.loadQuery(
        queryXml("Registry", {criterion("cLogP", CorvaneQuery::NUMBER, CorvaneQuery::GT, {"3"})}));
    // QDialog emits finished when it is accepted, rejected or otherwise done, so an empty spy
    // shows that no key or click so far has closed the window.
    QSignalSpy finished(&tool, &QDialog::finished);

    // A comma is never read as a group separator: the field keeps "3,5" and says it is no number.
    QWidget* editor = openRow(0);
    ASSERT_NE(editor, nullptr);
    auto* value = child<QLineEdit>(editor, "valueEdit");
    typeInto(value, "3,5");
    pressInWindow(Qt::Key_Tab); // leaving the field rewrites nothing
    EXPECT_EQ(value->text(), "3,5");
    EXPECT_TRUE(value->property("invalid").toBool());
    EXPECT_TRUE(value->toolTip().contains("not a number"));
    saveScreenshot(&tool, "query_tool_number_not_a_number.png");

    // The order of these two clicks fixes the indices below: the refusal of Preview is recorded
    // first, that of OK second. Both are pressed while the editor is still open.
    QTest::mouseClick(button("previewButton"), Qt::LeftButton);
    QTest::mouseClick(okButton(), Qt::LeftButton);
    ASSERT_EQ(messages.size(), 2);
    EXPECT_EQ(messages[0].title, "Preview");
    EXPECT_EQ(messages[1].title, "Run Query");
    for (const Message& message : messages)
        EXPECT_TRUE(message.text.startsWith(
            "The criterion on cLogP is incomplete: \"3,5\" is not a number"))
            << message.text.toStdString();
    // The counter goes up with each previewQuerySignal, so zero means that the refusal came before
    // the query was sent out.
    EXPECT_EQ(previews, 0);
    EXPECT_TRUE(finished.isEmpty());
    EXPECT_EQ(criteriatest::openEditor(scene()), editor); // still editing, nothing lost
    // The criteria are read here with the editor still open, so they must already carry the typed
    // text and not the loaded 3.
    EXPECT_EQ(firstValue(tool.queryDisplay()->criteria()[0]), "3,5");

    // Enter in a complete field finishes the edit; it neither accepts nor cancels the window.
    typeInto(value, "3.5");
    EXPECT_FALSE(value->property("invalid").toBool());
    pressInWindow(Qt::Key_Return);
    EXPECT_EQ(criteriatest::openEditor(scene()), nullptr);
    EXPECT_TRUE(finished.isEmpty());
    EXPECT_TRUE(tool.isVisible());
    EXPECT_EQ(firstValue(tool.queryDisplay()->criteria()[0]), "3.5");
    EXPECT_EQ(criteriatest::rows(scene())[0]->problem(), "");

    // BETWEEN 400 and 200 is refused, not swapped; an empty bound is incomplete.
    editor = openRow(0);
    // Enter closed the first editor, so editor and value are looked up again in the new one and
    // not reused as pointers into the old one.
    ASSERT_NE(editor, nullptr);
    auto* operatorBox = child<QComboBox>(editor, "operatorComboBox");
    operatorBox->setCurrentIndex(operatorBox->findText("BETWEEN"));
    criteriatest::settle();
    // findText gives -1 for an entry that is not in the box, and setting index -1 selects nothing.
    // This check stops the test there, before it looks for the second bound.
    ASSERT_EQ(operatorBox->currentText(), "BETWEEN");
    value = child<QLineEdit>(editor, "valueEdit");
    auto* range = child<QLineEdit>(editor, "rangeEdit");
    typeInto(value, "400");
    pressInWindow(Qt::Key_Return); // on to the upper bound
    EXPECT_TRUE(range->hasFocus());
    // These keys go to whatever has the focus, not to a named field. They land in the upper bound
    // because Enter moved the focus there, and the message below, naming 200 as the upper bound,
    // confirms it.
    QTest::keyClicks(QApplication::focusWidget(), "200");
    pressInWindow(Qt::Key_Return); // bounds out of order: the edit stays open
    EXPECT_EQ(criteriatest::openEditor(scene()), editor);
    EXPECT_TRUE(value->property("invalid").toBool());
    EXPECT_TRUE(range->property("invalid").toBool());
    saveScreenshot(&tool, "query_tool_between_out_of_order.png");
    messages.clear();
    QTest::mouseClick(button("previewButton"), Qt::LeftButton);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].text.contains("the lower bound 400 is above the upper bound 200"));

    // Typing an empty text still selects all and presses Backspace first, so this removes the 200
    // and leaves the field blank.
    typeInto(range, "");
    EXPECT_TRUE(range->property("invalid").toBool());
    // A press on empty space closes the editor: the row shows what is missing.
    criteriatest::click(view(),
                        QPoint(view()->viewport()->width() / 2, view()->viewport()->height() - 10));
    ASSERT_EQ(criteriatest::openEditor(scene()), nullptr);
    EXPECT_EQ(criteriatest::rows(scene())[0]->problem(), "the upper bound is empty");
    saveScreenshot(&tool, "query_tool_incomplete_row.png");
    messages.clear();
    QTest::mouseClick(okButton(), Qt::LeftButton);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0].title, "Run Query");
    EXPECT_TRUE(messages[0].text.contains("the upper bound is empty"));
    EXPECT_TRUE(finished.isEmpty());
    // The empty bound keeps its place as second value. If it were dropped, a lone 400 would no
    // longer tell which bound is missing.
    EXPECT_EQ(tool.queryDisplay()->criteria()[0].values(), (QVariantList{"400", ""}));
    EXPECT_EQ(previews, 0);
}

// The criterion holds one value that is an empty string, not an empty list. Loading accepts it,
// the row names the problem at once without an editor being opened, and Preview refuses with the
// same reason.
TEST_F(QueryToolSession, AnEmptyStructureIsRefusedWhereItIsShown)
{
    tool.loadQuery(queryXml(
        "Registry", {criterion("Structure", CorvaneQuery::STRUCTURE, CorvaneQuery::IN, {""})}));
    criteriatest::settle();
    EXPECT_EQ(criteriatest::rows(scene())[0]->problem(), "no structure is drawn");
    QTest::mouseClick(button("previewButton"), Qt::LeftButton);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0].title, "Preview");
    EXPECT_TRUE(messages[0].text.contains("Structure is incomplete: no structure is drawn"));
    EXPECT_EQ(previews, 0);
    EXPECT_TRUE(tool.isVisible());
}

// Row 0 is the number and row 1 the structure, in the order of the loaded list. One spy watches
// the whole session and must stay empty through every Escape and Enter until OK is pressed at the
// end.
TEST_F(QueryToolSession, EscapeAndEnterInsideEditorsNeverCloseTheWindow)
{
    tool.loadQuery(queryXml(
        "Registry",
        {criterion("cLogP", CorvaneQuery::NUMBER, CorvaneQuery::GT, {"3"}),
         criterion("Structure", CorvaneQuery::STRUCTURE, CorvaneQuery::IN, {"c1ccccc1"})}));
    QSignalSpy finished(&tool, &QDialog::finished);

    auto* editor = qobject_cast<QueryDisplay::StructureQueryWidget*>(openRow(1));
    // The cast gives null both when no editor opened and when the row opened an editor of another
    // kind, so this one check covers both before the pointer is used.
    ASSERT_NE(editor, nullptr);
    // Just opened, the editor has not got the focus yet: the view has it, from the click. Enter
    // stays in the editor; Escape gives the edit up, never the window.
    ASSERT_EQ(QApplication::focusWidget(), view());
    pressInWindow(Qt::Key_Return);
    EXPECT_TRUE(finished.isEmpty());
    EXPECT_EQ(criteriatest::openEditor(scene()), editor);
    pressInWindow(Qt::Key_Escape);
    EXPECT_TRUE(finished.isEmpty());
    EXPECT_EQ(criteriatest::openEditor(scene()), nullptr);
    EXPECT_EQ(firstValue(tool.queryDisplay()->criteria()[1]), "c1ccccc1");
    editor = qobject_cast<QueryDisplay::StructureQueryWidget*>(openRow(1));
    ASSERT_NE(editor, nullptr);
    ChemicalDiagramWidget* diagram = editor->querySketcher()->diagramWidget();
    ASSERT_TRUE(diagram->isVisible());
    // The count is taken from the loaded molecule instead of being written down, because the undo
    // check below compares against it and hidden hydrogens are part of it.
    const qsizetype loaded = diagram->graphicsMolecule()->atoms().size();
    ASSERT_GE(loaded, 6); // the ring, and hydrogens the sketcher keeps hidden
    clickInEditor(child<QWidget>(editor, "label_2")); // the window's focus goes into the editor
    diagram->setFocus();
    criteriatest::settle();

    // Undo straight after opening keeps the loaded structure: its history starts there.
    pressInWindow(Qt::Key_Z, Qt::ControlModifier);
    // If loading the structure were itself a step in the undo history, Ctrl+Z would take the
    // molecule away and the count would no longer equal the loaded one.
    EXPECT_EQ(diagram->graphicsMolecule()->atoms().size(), loaded);
    // In the drawing, Escape is the canvas's own (it ends a gesture), like Enter.
    for (const Qt::Key key : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter}) {
        SCOPED_TRACE(key);
        pressInWindow(key);
        EXPECT_TRUE(finished.isEmpty());
        EXPECT_TRUE(tool.isVisible());
        EXPECT_EQ(criteriatest::openEditor(scene()), editor);
    }
    saveScreenshot(&tool, "query_tool_escape_in_sketcher.png");
    // Elsewhere in the editor it gives the edit up.
    auto* matchType = child<QComboBox>(editor, "modeComboBox");
    clickInEditor(child<QWidget>(editor, "label_2"));
    // A mouse click on the combo box would open its list, and that popup would take the Escape.
    // Setting the focus from code leaves the list closed, so the key reaches the editor.
    matchType->setFocus();
    pressInWindow(Qt::Key_Escape);
    EXPECT_TRUE(finished.isEmpty());
    EXPECT_TRUE(tool.isVisible());
    EXPECT_EQ(criteriatest::openEditor(scene()), nullptr);
    const QList<QueryItem> criteria = tool.queryDisplay()->criteria();
    ASSERT_EQ(criteria.size(), 2);
    EXPECT_EQ(firstValue(criteria[1]), "c1ccccc1");

    // Escape in a value field gives that edit up; Enter finishes it.
    QWidget* number = openRow(0);
    ASSERT_NE(number, nullptr);
    auto* value = child<QLineEdit>(number, "valueEdit");
    typeInto(value, "4");
    pressInWindow(Qt::Key_Escape);
    EXPECT_TRUE(finished.isEmpty());
    EXPECT_EQ(criteriatest::openEditor(scene()), nullptr);
    // The typed 4 is dropped and the loaded 3 is back. The next edit types the same 4 and ends it
    // with Enter, so the ending key alone makes the difference between 3 and 4.
    EXPECT_EQ(firstValue(tool.queryDisplay()->criteria()[0]), "3");
    number = openRow(0);
    ASSERT_NE(number, nullptr);
    value = child<QLineEdit>(number, "valueEdit");
    typeInto(value, "4");
    pressInWindow(Qt::Key_Enter);
    EXPECT_TRUE(finished.isEmpty());
    EXPECT_EQ(criteriatest::openEditor(scene()), nullptr);
    EXPECT_EQ(firstValue(tool.queryDisplay()->criteria()[0]), "4");

    // Only OK, or Enter with the focus on it, accepts the window.
    okButton()->setFocus();
    pressInWindow(Qt::Key_Return);
    // Exactly one signal in the whole test: this Enter closed the window and none of the earlier
    // keys did.
    ASSERT_EQ(finished.size(), 1);
    EXPECT_EQ(tool.result(), QDialog::Accepted);
}

// Each round loads one criterion, doubles it so that the window holds an unsaved change, puts the
// focus in one place and presses Escape with the answer No ready. Whatever the place, the window
// must stay open with both criteria unchanged.
TEST_F(QueryToolSession, EscapeOutsideAnEditorNeverDiscardsTheQuery)
{
    const QueryItem cLogP = criterion("cLogP", CorvaneQuery::NUMBER, CorvaneQuery::GT, {"3"});
    QSignalSpy finished(&tool, &QDialog::finished);
    auto* search = child<QLineEdit>(&tool, "searchEdit");
    auto* tree = child<QTreeView>(&tool, "propertyTree");
    auto* notes = child<QPlainTextEdit>(&tool, "notesEdit");
    struct Case
    {
        const char* place;
        std::function<void()> focus;
        // True where Escape has nothing of its own to end and so counts as closing the window,
        // which asks first. False where the place uses the key itself: the search box is cleared,
        // the open editor gives its edit up.
        bool asks;
    };
    const Case cases[] = {
        {"search box",
         [&] {
             QTest::mouseClick(search, Qt::LeftButton);
             // The search needs some text, so that finding it empty after Escape proves that the
             // key cleared it.
             QTest::keyClicks(search, "CLO");
         },
         false},
        {"empty view space",
         [&] {
             criteriatest::click(view(), QPoint(view()->viewport()->width() / 2,
                                                view()->viewport()->height() - 10));
         },
         true},
        {"tree",
         [&] {
             // The click goes to the far corner, 4 pixels in from the right and lower edges, to
             // give the tree the focus without aiming at an entry.
             const QWidget* area = tree->viewport();
             QTest::mouseClick(tree->viewport(), Qt::LeftButton, {},
                               QPoint(area->width() - 4, area->height() - 4));
         },
         true},
        {"notes", [&] { QTest::mouseClick(notes->viewport(), Qt::LeftButton); }, true},
        {"open editor",
         [&] {
             QWidget* editor = openRow(0);
             // Inside a lambda this returns from the lambda only. The failure is recorded, but the
             // round goes on and presses Escape all the same.
             ASSERT_NE(editor, nullptr);
             typeInto(child<QLineEdit>(editor, "valueEdit"), "7");
         },
         false},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.place);
        tool.loadQuery(queryXml("Registry", {cLogP}));
        tool.queryDisplay()->setCriteria({cLogP, cLogP}); // criteria not run or saved
        criteriatest::settle();
        questions.clear();
        // The list is set anew and not appended to, because rounds that ask nothing leave their
        // answer unused. With an empty list the handler would answer No as well.
        answers = {false};
        each.focus();
        pressInWindow(Qt::Key_Escape);
        EXPECT_TRUE(finished.isEmpty());
        EXPECT_TRUE(tool.isVisible());
        EXPECT_EQ(questions.size(), each.asks ? 1 : 0);
        if (each.asks) {
            EXPECT_EQ(questions[0].title, "Close Query");
            EXPECT_TRUE(questions[0].text.contains("not been run or saved"));
        }
        EXPECT_EQ(search->text(), "");
        EXPECT_EQ(criteriatest::openEditor(scene()), nullptr);
        // Two equal criteria show two things at once: the unsaved second one survived, and in the
        // editor round the typed 7 did not replace the 3.
        EXPECT_EQ(tool.queryDisplay()->criteria(), (QList<QueryItem>{cLogP, cLogP}));
    }
    saveScreenshot(&tool, "query_tool_escape_kept_the_query.png");

    // A query just loaded (or saved, or run) closes by Escape; so does one the user gives up.
    tool.loadQuery(queryXml("Registry", {cLogP}));
    notes->setFocus();
    questions.clear();
    pressInWindow(Qt::Key_Escape);
    EXPECT_TRUE(questions.isEmpty());
    // The spy is shared by the rest of the test and not cleared, so the expected count goes up by
    // one with each way of closing: 1, then 2, then 3.
    ASSERT_EQ(finished.size(), 1);
    EXPECT_EQ(tool.result(), QDialog::Rejected);
    tool.show();
    // Closing hid the window. It must be on screen again before keys are sent to it, or the focus
    // they rely on may not be there yet.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tool));
    // The window is shown again without loading a query, and this change makes it hold criteria
    // not run or saved. The same Escape that closed it silently must now ask, and Yes lets it
    // close.
    tool.queryDisplay()->setCriteria({cLogP, cLogP});
    notes->setFocus();
    answers = {true};
    pressInWindow(Qt::Key_Escape);
    EXPECT_EQ(questions.size(), 1);
    ASSERT_EQ(finished.size(), 2);

    // Cancel rejects at once, as it always did.
    tool.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tool));
    tool.queryDisplay()->setCriteria({cLogP, cLogP});
    // The criteria are again unsaved, as for the Escape that asked. An empty list after the click
    // therefore shows that Cancel takes another way out than Escape.
    questions.clear();
    QTest::mouseClick(child<QDialogButtonBox>(&tool, "buttonBox")->button(QDialogButtonBox::Cancel),
                      Qt::LeftButton);
    EXPECT_TRUE(questions.isEmpty());
    ASSERT_EQ(finished.size(), 3);
    EXPECT_EQ(tool.result(), QDialog::Rejected);
}

TEST_F(QueryToolSession, EscapeGivesAnEditUpAndAClickOutsideKeepsIt)
{
    tool.loadQuery(queryXml(
        "Registry",
        {criterion("cLogP", CorvaneQuery::NUMBER, CorvaneQuery::GT, {"3"}),
         criterion("Project", CorvaneQuery::TEXT, CorvaneQuery::IN, {"Oncology", "CNS"})}));
    QSignalSpy finished(&tool, &QDialog::finished);
    struct Case
    {
        const char* how;
        bool escape;
        QString value;
    };
    // The order matters. Escape leaves the row at greater than 3, so the second round starts from
    // the loaded state; the click then stores less than 7.
    for (const Case& each : {Case{"Escape", true, "3"}, Case{"click outside", false, "7"}}) {
        SCOPED_TRACE(each.how);
        QWidget* editor = openRow(0);
        ASSERT_NE(editor, nullptr);
        auto* operatorBox = child<QComboBox>(editor, "operatorComboBox");
        // Operator and value are both changed, so the checks below can tell an edit that is kept
        // or dropped as a whole from one that is only half undone.
        operatorBox->setCurrentIndex(operatorBox->findText("<"));
        typeInto(child<QLineEdit>(editor, "valueEdit"), "7");
        if (each.escape)
            pressInWindow(Qt::Key_Escape);
        else
            criteriatest::click(
                view(), QPoint(view()->viewport()->width() / 2, view()->viewport()->height() - 10));
        EXPECT_EQ(criteriatest::openEditor(scene()), nullptr);
        const QueryItem saved = tool.queryDisplay()->criteria()[0];
        EXPECT_EQ(firstValue(saved), each.value);
        EXPECT_EQ(saved.queryOperator(), each.escape ? CorvaneQuery::GT : CorvaneQuery::LT);
    }

    // A list edit given up with Escape, with the focus in the list field.
    QWidget* editor = openRow(1);
    ASSERT_NE(editor, nullptr);
    auto* lines = child<QPlainTextEdit>(editor, "multipleEdit");
    clickInEditor(lines);
    lines->setFocus();
    // Where the word lands among the existing lines does not matter: after Escape the stored list
    // must again be exactly the two loaded values.
    QTest::keyClicks(lines, "Infection");
    pressInWindow(Qt::Key_Escape);
    EXPECT_EQ(criteriatest::openEditor(scene()), nullptr);
    EXPECT_EQ(tool.queryDisplay()->criteria()[1].values(), (QVariantList{"Oncology", "CNS"}));
    EXPECT_TRUE(finished.isEmpty());
    EXPECT_TRUE(questions.isEmpty());
}

TEST_F(QueryToolSession, TabLeavesTheNotesAndReachesTheCriteria)
{
    tool.loadQuery(
        queryXml("Registry", {criterion("cLogP", CorvaneQuery::NUMBER, CorvaneQuery::GT, {"3"})}));
    auto* notes = child<QPlainTextEdit>(&tool, "notesEdit");
    QTest::mouseClick(notes->viewport(), Qt::LeftButton);
    ASSERT_TRUE(notes->hasFocus());
    QTest::keyClicks(notes, "lipophilic");
    pressInWindow(Qt::Key_Tab);
    EXPECT_FALSE(notes->hasFocus());
    QList<QWidget*> reached;
    // The limit of 60 presses ends the loop when the tab order goes round without meeting the
    // criteria view, so the test fails with a message instead of running forever.
    for (int press = 0; press < 60 && !reached.contains(view()); ++press) {
        pressInWindow(Qt::Key_Tab);
        reached.append(QApplication::focusWidget());
    }
    EXPECT_TRUE(reached.contains(view())) << "the tab order never reaches the criteria";
    EXPECT_EQ(notes->toPlainText(), "lipophilic");
    // A tab character in the notes could appear in the query's XML as the character reference for
    // code 9, so this looks for that form too, besides the plain text checked above.
    EXPECT_FALSE(tool.currentQuery().contains("&#9;"));
    // Backtab from the criteria goes back the same way.
    pressInWindow(Qt::Key_Backtab);
    EXPECT_NE(QApplication::focusWidget(), view());
}

TEST_F(QueryToolSession, TextAndDateCriteriaAreCheckedWhereTheyAreShown)
{
    QSignalSpy finished(&tool, &QDialog::finished);
    struct Case
    {
        QueryItem item;
        const char* reason;
    };
    // Dates must exist in the calendar: February 2021 has 28 days, so the 30th is refused. A
    // BETWEEN range running from 2022 back to 2021 is reported and not turned round.
    const Case cases[] = {
        {criterion("Compound ID", CorvaneQuery::TEXT, CorvaneQuery::IN, {}), "no value is given"},
        {criterion("Compound ID", CorvaneQuery::TEXT, CorvaneQuery::NOTIN, {}),
         "no value is given"},
        {criterion("Registration Date", CorvaneQuery::DATE, CorvaneQuery::LT, {"2021-02-30"}),
         "\"2021-02-30\" is not a date"},
        {criterion("Registration Date", CorvaneQuery::DATE, CorvaneQuery::BETWEEN,
                   {"2022-01-01", "2021-01-01"}),
         "the first date 2022-01-01 is after the second date 2021-01-01"},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.reason);
        tool.loadQuery(queryXml("Registry", {each.item}));
        criteriatest::settle();
        const QList<QueryDisplay::QueryGraphicsItem*> shown = criteriatest::rows(scene());
        ASSERT_EQ(shown.size(), 1);
        EXPECT_TRUE(shown[0]->problem().startsWith(each.reason))
            << shown[0]->problem().toStdString();
        messages.clear();
        QTest::mouseClick(button("previewButton"), Qt::LeftButton);
        QTest::mouseClick(okButton(), Qt::LeftButton);
        ASSERT_EQ(messages.size(), 2);
        EXPECT_EQ(messages[0].title, "Preview");
        EXPECT_EQ(messages[1].title, "Run Query");
        // The row's own problem starts with the reason, while the message box puts the name of the
        // criterion before it, hence contains here and startsWith above.
        EXPECT_TRUE(messages[1].text.contains(each.reason)) << messages[1].text.toStdString();
    }
    saveScreenshot(&tool, "query_tool_incomplete_date.png");
    EXPECT_EQ(previews, 0);
    EXPECT_TRUE(finished.isEmpty());

    // An IN list typed with blank lines keeps only the values.
    tool.loadQuery(queryXml("Registry", {cases[0].item}));
    QWidget* editor = openRow(0);
    ASSERT_NE(editor, nullptr);
    auto* lines = child<QPlainTextEdit>(editor, "multipleEdit");
    clickInEditor(lines);
    lines->setFocus();
    // Each entry is followed by Return, which in this field starts a new line and does not end the
    // edit. Of the five lines the empty one and the one of three spaces are dropped, and the
    // others lose their outer spaces, leaving x, y and z.
    for (const char* line : {"  x  ", "", " y", "   ", "z"}) {
        QTest::keyClicks(lines, line);
        QTest::keyClick(lines, Qt::Key_Return);
    }
    criteriatest::click(view(),
                        QPoint(view()->viewport()->width() / 2, view()->viewport()->height() - 10));
    EXPECT_EQ(tool.queryDisplay()->criteria()[0].values(), (QVariantList{"x", "y", "z"}));
    EXPECT_EQ(criteriatest::rows(scene())[0]->problem(), "");
}

TEST_F(QueryToolSession, AtTheDefaultSizeTheStructureEditorFitsTheView)
{
    const hierarchytest::HierarchyFolder folder;
    // The groups file is in place before the editor opens, as the library choice is expected to be
    // enabled further down.
    folder.write("groups.json", hierarchytest::sampleHierarchy());
    // This replaces the larger 1100 by 700 that SetUp gave the window; the fit is checked at this
    // smaller size.
    tool.resize(1010, 587);
    tool.loadQuery(queryXml("Registry", {criterion("Structure", CorvaneQuery::STRUCTURE,
                                                   CorvaneQuery::IN, {"c1ccccc1"})}));
    criteriatest::settle();
    auto* editor = qobject_cast<QueryDisplay::StructureQueryWidget*>(openRow(0));
    ASSERT_NE(editor, nullptr);
    // The widget lives in a window embedded in the scene, so its rectangle is mapped three times:
    // to that window, through the proxy to the scene, and from there to viewport pixels. The whole
    // rectangle must lie inside the viewport. The widget must belong to a proxy, as the pointer is
    // used unchecked.
    const auto visibleIn = [this](QWidget* widget) {
        QGraphicsProxyWidget* proxy = widget->window()->graphicsProxyWidget();
        const QRectF area = proxy->mapRectToScene(
            QRectF(widget->mapTo(widget->window(), QPoint(0, 0)), QSizeF(widget->size())));
        const QRect shown = view()->mapFromScene(area).boundingRect();
        return view()->viewport()->rect().contains(shown);
    };
    EXPECT_TRUE(visibleIn(editor->querySketcher())) << "the sketcher is cut off";
    auto* library = child<QRadioButton>(editor, "libraryRadioButton");
    ASSERT_TRUE(library->isEnabled());
    // A radio button reacts on its indicator and label, not over its whole width, so the press is
    // aimed 6 pixels from the left edge and not at the centre.
    QTest::mouseClick(library, Qt::LeftButton, {}, QPoint(6, library->height() / 2));
    criteriatest::settle();
    saveScreenshot(&tool, "query_tool_structure_editor_default_size.png");
    auto* picture = child<QWidget>(child<QWidget>(editor, "SmartsHierarchySelectionWidgetBase"),
                                   "diagramWidget_");
    // A hidden widget has a geometry too, so visibility is checked first; otherwise the position
    // check could pass for a picture that is not shown.
    ASSERT_TRUE(picture->isVisible());
    EXPECT_TRUE(visibleIn(picture)) << "the library picture is cut off";
}

TEST_F(QueryToolSession, PreviewSaysHowManyRowsTheQueryFound)
{
    QStringList lines{"ID,SMILES"};
    for (int row = 0; row < 100; ++row)
        lines.append(QStringLiteral("NCI-%1,C").arg(row));
    // The slot below captures this by reference, so each round of the loop sets the total that the
    // next preview reports, apart from the 100 rows it delivers.
    int found = 1935;
    // The test plays the part of the script here: when the window sends a preview query, the slot
    // hands back the header and 100 rows at once, from within the signal.
    QObject::connect(&tool, &QueryTool::previewQuerySignal, &tool,
                     [&](const QString&) { tool.setPreviewData(lines, {"SMILES"}, found); });
    QString shown;
    QObject::connect(&tool, &QueryTool::previewDialogOpened, &tool, [&] {
        auto* preview = qobject_cast<PreviewDialog*>(tool.previewDialog());
        ASSERT_NE(preview, nullptr);
        shown = preview->countLabel()->text();
        // A zero timer runs once control is back in the event loop, after this handler has
        // returned, and then presses the button that leaves the preview. The total is copied into
        // it, and with the dialog as context the call is dropped if the dialog is destroyed first.
        QTimer::singleShot(0, preview, [preview, found] {
            if (found == 1935)
                saveScreenshot(preview, "query_preview_row_count.png");
            QTest::mouseClick(preview->findChild<QPushButton*>("backButton"), Qt::LeftButton);
        });
    });
    // With 1935 found and 100 delivered the label gives both numbers, with the group comma of the
    // US English locale set in SetUp. With 100 found, one number is enough. With -1 the label
    // gives no total, just the rows shown.
    for (const auto& [total, text] :
         {std::pair{1935, "100 of 1,935 rows"}, std::pair{100, "100 rows"},
          std::pair{-1, "100 rows shown"}}) {
        SCOPED_TRACE(text);
        found = total;
        // Without clearing, the text of the round before would remain if no dialog opened.
        shown.clear();
        QTest::mouseClick(button("previewButton"), Qt::LeftButton);
        EXPECT_EQ(shown, text);
        EXPECT_EQ(tool.previewRowsFound(), total);
    }
}

TEST_F(SavedQuerySession, AnExistingQueryIsReplacedOnlyWhenTheUserSaysSo)
{
    const QByteArray before = read("team/a.xml");
    // Emptying the criteria makes the window's query differ from the one in a.xml, so a
    // replacement would show up as changed bytes.
    tool.queryDisplay()->setCriteria({});
    for (const QString& name : {QStringLiteral("a"), QStringLiteral("a.xml")}) {
        SCOPED_TRACE(name.toStdString());
        questions.clear();
        answers = {false};
        saveAs(name);
        ASSERT_EQ(questions.size(), 1);
        EXPECT_EQ(questions[0].title, "Save Query");
        EXPECT_EQ(questions[0].text, "a.xml already exists.\nDo you want to replace it?");
        EXPECT_EQ(read("team/a.xml"), before);
    }
    answers = {true};
    saveAs("a");
    EXPECT_NE(read("team/a.xml"), before);
    // Declining to replace a file is an ordinary choice, and neither it nor the final save may
    // bring up a message box.
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(SavedQuerySession, EveryNameSavedIsOneTheListShows)
{
    // Names the list would hide or show blank are refused.
    for (const QString& name :
         {QStringLiteral(".xml"), QStringLiteral(" "), QStringLiteral(".hidden")}) {
        SCOPED_TRACE(name.toStdString());
        messages.clear();
        saveAs(name);
        ASSERT_EQ(messages.size(), 1);
        EXPECT_EQ(messages[0].title, "Save Query");
        EXPECT_TRUE(
            messages[0].text.startsWith("\"" + name + "\" cannot be the name of a saved query"))
            << messages[0].text.toStdString();
    }
    // The hidden filter is needed because a file whose name starts with a dot is left out of an
    // ordinary listing on Unix, so a stray .hidden.xml would go unnoticed.
    EXPECT_EQ(QDir(path("team")).entryList(QDir::Files | QDir::Hidden), QStringList{"a.xml"});

    // The extension in any letter case is the extension: one query, listed by its name; a dot
    // inside is part of the name.
    messages.clear();
    saveAs("clogp.XML");
    saveAs("clogp.v2");
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_TRUE(QFile::exists(path("team/clogp.xml")));
    EXPECT_EQ(listed(), (QStringList{"a", "clogp", "clogp.v2"}));

    // Replacing the file a name gives is asked first; another letter case is another file.
    const QByteArray before = read("team/a.xml");
    tool.queryDisplay()->setCriteria({});
    for (const QString& name : {QStringLiteral("a"), QStringLiteral("a.XML")}) {
        SCOPED_TRACE(name.toStdString());
        questions.clear();
        answers = {false};
        saveAs(name);
        ASSERT_EQ(questions.size(), 1);
        EXPECT_EQ(questions[0].text, "a.xml already exists.\nDo you want to replace it?");
    }
    EXPECT_EQ(read("team/a.xml"), before);
    questions.clear();
    // The answers are used up by now, so a question here would be declined and A.xml not written.
    // Having both A.xml and a.xml needs a file system that tells letter case apart.
    saveAs("A");
    EXPECT_TRUE(questions.isEmpty());
    EXPECT_EQ(read("team/a.xml"), before);
    EXPECT_EQ(listed(), (QStringList{"A", "a", "clogp", "clogp.v2"}));
    QStringList files = QDir(path("team")).entryList(QDir::Files | QDir::Hidden);
    // Sorting again gives plain character order whatever order the folder was listed in: capitals
    // come before small letters, and clogp.v2.xml before clogp.xml because v precedes x.
    files.sort();
    EXPECT_EQ(files, (QStringList{"A.xml", "a.xml", "clogp.v2.xml", "clogp.xml"}));
}

TEST_F(SavedQuerySession, SavedQueriesStayInTheQueryFolderUnderTheirWholeName)
{
    for (const QString& name : {QStringLiteral("../escape"), QStringLiteral("a/b")}) {
        SCOPED_TRACE(name.toStdString());
        messages.clear();
        saveAs(name);
        ASSERT_EQ(messages.size(), 1);
        EXPECT_EQ(messages[0].title, "Save Query");
        EXPECT_TRUE(messages[0].text.contains(name)) << messages[0].text.toStdString();
    }
    // Joined to the folder as it stands, the first name would lead one level up, beside team. The
    // second would need a subfolder named a, so the checks below look for that folder as well as
    // the file.
    EXPECT_FALSE(QFile::exists(path("escape.xml")));
    EXPECT_FALSE(QFile::exists(path("team/a/b.xml")));
    EXPECT_FALSE(QFile::exists(path("team/a")));

    messages.clear();
    const QString quoted = QStringLiteral("it's \"quoted\" <q>&");
    saveAs(quoted);
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_TRUE(QFile::exists(path("team/" + quoted + ".xml")));
    EXPECT_EQ(listed(), (QStringList{"a", quoted}));
    // A name cut down to the part between its double quotes would have been saved as quoted.xml.
    EXPECT_FALSE(QFile::exists(path("team/quoted.xml")));
}

TEST_F(SavedQuerySession, ImportingAFileThatIsNoQuerySaysWhy)
{
    tool.loadQuery(queryXml("Registry", {cLogP}, "as it was"));
    const QString before = tool.currentQuery();
    write("notes.xml", "<html><body>meeting notes</body></html>");
    // The two files fail in different ways: the first is well-formed XML with a foreign root
    // element, the second is no XML at all. Both must end in the same message.
    write("plain.xml", "not xml at all");
    tool.setOpenFileChooser([&](QWidget*, const QString&, const QString&, const QString&) {
        // The number of messages picks the file. None has been shown at the first attempt, so
        // notes.xml is opened; its refusal adds one, and the second attempt gets plain.xml.
        return path(messages.isEmpty() ? "notes.xml" : "plain.xml");
    });
    for (int attempt = 0; attempt < 2; ++attempt) {
        QTest::mouseClick(button("openButton"), Qt::LeftButton);
        ASSERT_EQ(messages.size(), attempt + 1);
        EXPECT_EQ(messages[attempt].title, "Open Query");
        EXPECT_TRUE(messages[attempt].text.contains("is not a saved query"));
        // The query is compared as a whole with its text from before the import, so a failed
        // attempt may not clear or change any part of it.
        EXPECT_EQ(tool.currentQuery(), before);
    }
}
