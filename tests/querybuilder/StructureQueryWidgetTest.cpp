/*
 * Drives a StructureQueryWidget with key presses, mouse events and direct calls, and checks what
 * it writes into the QueryItem it edits. A test fills the fixture's item, opens an editor on that
 * item's address, changes the match type, text or drawing, and reads the result from the item
 * after saveQuery() or from queryParts(). The item therefore has to be set before open(), and
 * groups.json has to be written before it too when the library is needed. RDKit compares
 * structures wherever the spelling of the saved text may differ from the expected one.
 */
#include "QueryBuilderTestSupport.h"
#include "SmartsHierarchyTestSupport.h"

#include "querybuilder/SmartsHierarchySelectionWidget.h"
#include "querybuilder/StructureQueryWidget.h"

#include "canvas/ChemicalDiagramWidget.h"
#include "canvas/GraphicsAtom.h"
#include "canvas/GraphicsMolecule.h"
#include "sketcher/ChemistrySketcherWidget.h"
#include "sketcher/QuerySketcherWidget.h"

#include <GraphMol/FileParsers/FileParsers.h>
#include <GraphMol/RWMol.h>
#include <GraphMol/SmilesParse/SmartsWrite.h>
#include <GraphMol/SmilesParse/SmilesParse.h>
#include <GraphMol/SmilesParse/SmilesWrite.h>
#include <GraphMol/Substruct/SubstructMatch.h>

#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace CorvaneQuery;
using querybuildertest::criterion;
using QueryDisplay::StructureQueryWidget;
using widgettest::child;

namespace {

// Reads the text and writes it again in RDKit's canonical form, so "c1ccccc1O" and "Oc1ccccc1"
// both become "Oc1ccccc1" and compare equal. A syntax error gives a null molecule; the prefixed
// text returned then cannot equal an expected SMILES and shows up in the failure message.
std::string canonical(const QString& smiles)
{
    std::unique_ptr<RDKit::RWMol> molecule(RDKit::SmilesToMol(smiles.toStdString()));
    return molecule ? RDKit::MolToSmiles(*molecule) : "unreadable: " + smiles.toStdString();
}

// With the abort option, a character outside the Base64 alphabet yields an empty result instead of
// being skipped, so a damaged record fails the checks on its content.
QString decoded(const QVariant& value)
{
    return QString::fromLatin1(QByteArray::fromBase64(value.toString().toLatin1(),
                                                      QByteArray::AbortOnBase64DecodingErrors));
}

class StructureEditor : public ::testing::Test
{
protected:
    // The editor keeps working on the fixture's item through the pointer, so the item must outlive
    // it; editors are locals of the test body, which end before the fixture does. An empty
    // operator list offers the four match types, a filled one limits them.
    std::unique_ptr<StructureQueryWidget> open(bool smarts, const QString& output = {},
                                               const std::vector<int>& operators = {})
    {
        auto editor = std::make_unique<StructureQueryWidget>(&item, smarts, output, operators);
        editor->resize(640, 420);
        editor->show();
        return editor;
    }
    /// Picks the match type with the keyboard, as a person would.
    static void choose(StructureQueryWidget& editor, const QString& label)
    {
        auto* box = child<QComboBox>(&editor, "modeComboBox");
        const int wanted = box->findText(label);
        // Stops a misspelled label here: with -1 as the target, the loop below would press Up at
        // the first entry without end. The assertion leaves this helper, not the calling test.
        ASSERT_GE(wanted, 0) << label.toStdString();
        box->setFocus();
        // Moves one entry per key press, so going from entry 0 to entry 2 takes two Down presses
        // and makes entry 1 current on the way. The editor reacts to that passing match type as
        // well.
        while (box->currentIndex() != wanted)
            QTest::keyClick(box, box->currentIndex() < wanted ? Qt::Key_Down : Qt::Key_Up);
    }
    // Clicks 6 pixels from the left edge at half height, on the round indicator. The centre of a
    // button stretched wider than its label may lie outside the area that reacts. A disabled
    // button ignores the click.
    static void release(QRadioButton* button)
    {
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
    }
    // Index of the visible page: 0 is the molecule sketcher, 1 the query sketcher, 2 the library.
    static int page(const StructureQueryWidget& editor)
    {
        return child<QStackedWidget>(&editor, "Stack")->currentIndex();
    }
    // Keeps the order of the entries, so comparing the result with a list checks their sequence as
    // well as their presence.
    static QStringList labels(const StructureQueryWidget& editor)
    {
        auto* box = child<QComboBox>(&editor, "modeComboBox");
        QStringList texts;
        for (int entry = 0; entry < box->count(); ++entry)
            texts.append(box->itemText(entry));
        return texts;
    }

    // A test that writes no hierarchy file here gets an editor whose library is unavailable.
    hierarchytest::HierarchyFolder folder;
    // Phenol as a substructure search is the starting point for tests that assign no criterion of
    // their own.
    QueryItem item = criterion(STRUCTURE, "Structure", IN, {"c1ccccc1O"});
};

} // namespace

TEST_F(StructureEditor, MatchTypeChoosesThePageAndWhatIsSaved)
{
    struct Case
    {
        bool smarts;
        const char* matchType;
        int page;
        // Whether the library button can be chosen. It needs a SMARTS source and a match type of
        // SUBSTRUCTURE or NO MATCH, even though the hierarchy file exists for the whole table.
        bool library;
        // Whether the threshold box and its label are enabled, and with them whether a second
        // value is saved.
        bool similarity;
    };
    folder.write("groups.json", hierarchytest::sampleHierarchy());
    const Case cases[] = {
        {false, "SUBSTRUCTURE", 0, false, false}, {false, "NO MATCH", 0, false, false},
        {false, "SIMILARITY", 0, false, true},    {false, "EXACT MATCH", 0, false, false},
        {true, "SUBSTRUCTURE", 1, true, false},   {true, "NO MATCH", 1, true, false},
        {true, "SIMILARITY", 0, false, true},     {true, "EXACT MATCH", 0, false, false},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(std::string(each.smarts ? "SMARTS " : "") + each.matchType);
        // saveQuery() at the end of the previous row rewrote the item, so each row starts again
        // from an exact match on phenol.
        item = criterion(STRUCTURE, "Structure", EQ, {"c1ccccc1O"});
        const auto editor = open(each.smarts);
        EXPECT_EQ(labels(*editor),
                  (QStringList{"SUBSTRUCTURE", "NO MATCH", "SIMILARITY", "EXACT MATCH"}));
        // The stored phenol is shown in the molecule sketcher; the query sketcher gets the
        // text when the match type is a substructure one, so load with that match type.
        choose(*editor, each.matchType);
        // The operator passed here decides how the text is read and does not move the match type:
        // the SIMILARITY rows pass EQ, yet the checks below still find the threshold enabled.
        editor->setQueryText(
            "c1ccccc1O", int(operatorFromString(QString(each.matchType) == "SUBSTRUCTURE" ? "IN"
                                                : QString(each.matchType) == "NO MATCH"   ? "NOTIN"
                                                                                          : "EQ")));
        EXPECT_EQ(page(*editor), each.page);
        EXPECT_EQ(child<QRadioButton>(editor.get(), "libraryRadioButton")->isEnabled(),
                  each.library);
        EXPECT_TRUE(child<QRadioButton>(editor.get(), "userDefinedRadioButton")->isChecked());
        EXPECT_EQ(child<QDoubleSpinBox>(editor.get(), "similaritySpinBox")->isEnabled(),
                  each.similarity);
        EXPECT_EQ(child<QLabel>(editor.get(), "label")->isEnabled(), each.similarity);
        editor->saveQuery();
        const QVariantList values = item.values();
        // Similarity saves the structure and the threshold; the other match types save the
        // structure alone.
        ASSERT_EQ(values.size(), each.similarity ? 2 : 1);
        if (each.page == 1) {
            // SMARTS of the drawn query: RDKit reads it and finds it in phenol.
            std::unique_ptr<RDKit::RWMol> pattern(
                RDKit::SmartsToMol(values.first().toString().toStdString()));
            ASSERT_NE(pattern, nullptr) << values.first().toString().toStdString();
            std::unique_ptr<RDKit::RWMol> phenol(RDKit::SmilesToMol("Oc1ccccc1"));
            RDKit::MatchVectType match;
            EXPECT_TRUE(RDKit::SubstructMatch(*phenol, *pattern, match));
            // Six ring carbons and one oxygen. Hydrogens written as atoms of their own would raise
            // the count.
            EXPECT_EQ(pattern->getNumAtoms(), 7u);
        } else {
            EXPECT_EQ(canonical(values.first().toString()), "Oc1ccccc1");
        }
        if (each.similarity) {
            // The criterion held no threshold, so this is the editor's initial one, written with
            // two decimals and a point.
            EXPECT_EQ(values.at(1), QVariant("0.70"));
        }
        EXPECT_EQ(item.fieldType(), STRUCTURE);
    }
}

TEST_F(StructureEditor, MolfileOutputAddsBase64Records)
{
    struct Case
    {
        QueryOperator queryOperator;
        // Number of saved values, with the record as the last. IN and EQ give structure and
        // record; LIKE puts the threshold between them, which makes three. The item is loaded with
        // "0.75" in each case, so the EQ and IN rows also show that an unused threshold is
        // dropped.
        int count;
    };
    // A query molfile for a substructure search on a SMARTS source, else an SD record.
    const Case cases[] = {{IN, 2}, {EQ, 2}, {LIKE, 3}};
    for (const Case& each : cases) {
        SCOPED_TRACE(operatorToString(each.queryOperator).toStdString());
        item = criterion(STRUCTURE, "Structure", each.queryOperator, {"c1ccccc1O", "0.75"});
        const auto editor = open(true, "molfile");
        editor->saveQuery();
        const QVariantList values = item.values();
        ASSERT_EQ(values.size(), each.count);
        const QString record = decoded(values.last());
        // "$$$$" on a line of its own closes a record in an SD file, while "M  END" closes the
        // connection table inside it.
        EXPECT_TRUE(record.endsWith("$$$$\n")) << record.toStdString();
        EXPECT_TRUE(record.contains("V2000\n") && record.contains("\nM  END\n"));
        if (each.queryOperator == LIKE) {
            EXPECT_EQ(values.at(1), QVariant("0.75"));
        }
        // RDKit reads the record back as phenol.
        std::unique_ptr<RDKit::RWMol> read(RDKit::MolBlockToMol(record.toStdString()));
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->getNumAtoms(), 7u);
        // For IN the first value comes from the query sketcher and may be SMARTS, so it is not
        // compared as a SMILES.
        if (each.queryOperator != IN) {
            EXPECT_EQ(canonical(values.first().toString()), "Oc1ccccc1");
        }
    }
}

TEST_F(StructureEditor, SupportedOperatorsAndStoredValues)
{
    // The operators are handed over as plain integers, and the remaining entries keep their usual
    // order.
    const auto restricted = open(false, {}, {int(IN), int(EQ)});
    EXPECT_EQ(labels(*restricted), (QStringList{"SUBSTRUCTURE", "EXACT MATCH"}));

    // A stored text that is not SMILES leaves the sketcher as it was; a threshold that is not
    // a number reads as 0.
    item = criterion(STRUCTURE, "Structure", LIKE, {"C((", "high"});
    const auto editor = open(false);
    EXPECT_EQ(int(editor->moleculeSketcher()->diagramWidget()->graphicsMolecule()->atoms().size()),
              0);
    EXPECT_EQ(child<QDoubleSpinBox>(editor.get(), "similaritySpinBox")->value(), 0.0);

    // The parts are text, operator, threshold and kind. "SMARTS" as the kind stands for a drawn
    // structure, also in this editor opened without a SMARTS source; "PREDEFINED" stands for
    // library entries. The text is left out of the comparison because the sketcher may spell it
    // differently.
    editor->setQueryParts({"CCO", "LIKE", "0.75", "SMARTS"});
    EXPECT_EQ(editor->queryParts().mid(1), (QStringList{"LIKE", "0.75", "SMARTS"}));
    editor->setQueryParts({"CCO", "EQ", "0", "SMARTS"});
    const QStringList parts = editor->queryParts();
    ASSERT_EQ(parts.size(), 4);
    EXPECT_EQ(canonical(parts[0]), "CCO");
    EXPECT_EQ(parts.mid(1), (QStringList{"EQ", "0", "SMARTS"}));
    // A list of two parts is too short and is ignored as a whole, so the CCO loaded before it is
    // still there.
    editor->setQueryParts({"CCCC", "EQ"});
    EXPECT_EQ(canonical(editor->queryParts()[0]), "CCO");
}

TEST_F(StructureEditor, ThresholdTypedUnderAGermanLocaleReadsBack)
{
    // A default-constructed QLocale is a copy of the current default, kept here for restoring it
    // at the end.
    const QLocale previous;
    // Has to come before the editor is opened, since widgets take their locale from the default
    // when they are created.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    item = criterion(STRUCTURE, "Structure", EQ, {"c1ccccc1O"});
    {
        const auto editor = open(false);
        choose(*editor, "SIMILARITY");
        auto* threshold = child<QDoubleSpinBox>(editor.get(), "similaritySpinBox");
        threshold->setFocus();
        threshold->selectAll();
        // Typed with a point although German writes a decimal comma. Had the point been taken as a
        // group separator or refused, 0.85 would not come back.
        QTest::keyClicks(threshold, "0.85");
        EXPECT_EQ(editor->queryParts().mid(1), (QStringList{"LIKE", "0.85", "SMARTS"}));
        // No saveQuery() comes before this check: by the time queryParts() has returned, the item
        // holds the new threshold.
        EXPECT_EQ(item.values().value(1), QVariant("0.85"));
    }
    // The first editor is gone at the end of the block above, so this one can know the threshold
    // from the item alone, and it must read the stored point while German is still the default.
    const auto reopened = open(false);
    EXPECT_DOUBLE_EQ(child<QDoubleSpinBox>(reopened.get(), "similaritySpinBox")->value(), 0.85);
    // The default locale belongs to the whole process and would leak into later tests. The checks
    // above are EXPECTs, which do not leave the test, so a failed one still gets here; an ASSERT
    // in this body would skip the restore.
    QLocale::setDefault(previous);
}

TEST_F(StructureEditor, LibraryEntriesAndLeavingTheLibrary)
{
    folder.write("groups.json", hierarchytest::sampleHierarchy());
    const auto editor = open(true);
    auto* library = child<QRadioButton>(editor.get(), "libraryRadioButton");
    auto* userDefined = child<QRadioButton>(editor.get(), "userDefinedRadioButton");
    ASSERT_TRUE(editor->predefinedAvailable());
    ASSERT_EQ(page(*editor), 1);
    EXPECT_FALSE(editor->querySketcher()->diagramWidget()->isEmpty());

    // The click alone turns the item into a library criterion; no save is needed before the field
    // type changes.
    release(library);
    EXPECT_EQ(page(*editor), 2);
    EXPECT_EQ(item.fieldType(), PREDEFINED);
    // The names go in as one comma-separated string, and queryParts() returns them in the same
    // form, with "0" in the place of the threshold.
    editor->hierarchySelection()->setCheckedSmarts({"Carboxylic acid, Nitrile"});
    EXPECT_EQ(editor->queryParts(),
              (QStringList{"Carboxylic acid, Nitrile", "IN", "0", "PREDEFINED"}));
    EXPECT_FALSE(
        widgettest::saveScreenshot(editor.get(), "structure-editor-library.png").isEmpty());

    // Another match type shows a sketcher: what is saved is the drawing again.
    choose(*editor, "NO MATCH");
    EXPECT_EQ(page(*editor), 1);
    EXPECT_TRUE(userDefined->isChecked());
    EXPECT_EQ(item.fieldType(), STRUCTURE);
    editor->saveQuery();
    EXPECT_EQ(item.queryOperator(), NOTIN);
    // Seven atoms show that the phenol drawing survived the time spent on the library page.
    std::unique_ptr<RDKit::RWMol> pattern(
        RDKit::SmartsToMol(item.values().first().toString().toStdString()));
    ASSERT_NE(pattern, nullptr);
    EXPECT_EQ(pattern->getNumAtoms(), 7u);

    release(library);
    // Goes from NO MATCH to EXACT MATCH by way of SIMILARITY, so the library is already left at
    // the first key press.
    choose(*editor, "EXACT MATCH");
    EXPECT_EQ(page(*editor), 0);
    EXPECT_EQ(item.fieldType(), STRUCTURE);
    release(library); // disabled now
    EXPECT_EQ(page(*editor), 0);

    // A stored library criterion opens on the library with its entries checked.
    editor->setQueryParts({"Primary amine, Sulfonic acid", "NOTIN", "0", "PREDEFINED"});
    EXPECT_EQ(page(*editor), 2);
    EXPECT_TRUE(library->isChecked());
    // Four names, not two: the entries checked earlier in this test, Carboxylic acid and Nitrile,
    // stay checked and the loaded ones are added. The order is not that of the loaded string.
    EXPECT_EQ(editor->hierarchySelection()->checkedSmartsNames(),
              (QStringList{"Carboxylic acid", "Sulfonic acid", "Primary amine", "Nitrile"}));
    release(userDefined);
    EXPECT_EQ(page(*editor), 1);
    EXPECT_EQ(item.fieldType(), STRUCTURE);
}

TEST_F(StructureEditor, WithoutHierarchyTheLibraryStaysOff)
{
    const auto editor = open(true);
    EXPECT_FALSE(editor->predefinedAvailable());
    EXPECT_FALSE(child<QRadioButton>(editor.get(), "libraryRadioButton")->isEnabled());
    // A new match type sets the state of the library button again. NO MATCH would enable it if a
    // hierarchy had been found, so it must stay off here.
    choose(*editor, "NO MATCH");
    EXPECT_FALSE(child<QRadioButton>(editor.get(), "libraryRadioButton")->isEnabled());
}

TEST_F(StructureEditor, DrawingInTheMoleculeSketcher)
{
    // Without values the canvas starts empty, so the saved SMILES holds nothing but the bond drawn
    // below.
    item = criterion(STRUCTURE, "Structure", EQ);
    const auto editor = open(false);
    ChemicalDiagramWidget* view = editor->moleculeSketcher()->diagramWidget();
    QTest::mouseClick(child<QToolButton>(editor->moleculeSketcher(), "draw_button_"),
                      Qt::LeftButton);
    // Starting 30 pixels left of the centre puts the middle of the 60 pixel drag at the centre of
    // the canvas.
    const QPoint from = view->viewport()->rect().center() - QPoint(30, 0);
    QTest::mousePress(view->viewport(), Qt::LeftButton, {}, from);
    // Moves in six steps of 10 pixels, since a drag is followed through its move events; a jump
    // from press to release would not look like one.
    for (int step = 1; step <= 6; ++step)
        QTest::mouseMove(view->viewport(), from + QPoint(10 * step, 0));
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, from + QPoint(60, 0));
    editor->saveQuery();
    EXPECT_EQ(canonical(item.values().first().toString()), "CC");
    EXPECT_FALSE(
        widgettest::saveScreenshot(editor.get(), "structure-editor-molecule.png").isEmpty());
}

TEST_F(StructureEditor, CtrlVOnTheCanvasPastesTheClipboardStructureOnce)
{
    struct Case
    {
        const char* matchType;
        QueryOperator queryOperator;
        const char* text;
        bool querySketcher;
    };
    // "[OX2H]" can be read as SMARTS but is not plain SMILES, while "Oc1ccccc1" can be read as
    // either, so the query sketcher has to cope with both. The last row pastes into the molecule
    // sketcher of the same kind of editor.
    const Case cases[] = {
        {"SUBSTRUCTURE", IN, "c1ccccc1[OX2H]", true},
        {"SUBSTRUCTURE", IN, "Oc1ccccc1", true},
        {"EXACT MATCH", EQ, "Oc1ccccc1", false},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(std::string(each.matchType) + " " + each.text);
        item = criterion(STRUCTURE, "Structure", each.queryOperator);
        const auto editor = open(true);
        choose(*editor, each.matchType);
        ASSERT_EQ(page(*editor), each.querySketcher ? 1 : 0);
        ChemicalDiagramWidget* view = each.querySketcher
                                          ? editor->querySketcher()->diagramWidget()
                                          : editor->moleculeSketcher()->diagramWidget();
        QGuiApplication::clipboard()->setText(QString::fromLatin1(each.text));
        // Both sketchers have a button of this name, so it is looked up below the parent of the
        // canvas under test.
        QTest::mouseClick(child<QToolButton>(view->parentWidget(), "select_button_"),
                          Qt::LeftButton);
        // Puts the pointer and focus on the empty canvas before the key press. The history index
        // is read after this click, so a step the click might add would not be counted as a paste.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->viewport()->rect().center());
        const int stepsBefore = view->historyIndex();
        // Counts visible atoms, because an atom can stay in the molecule's list while it is
        // hidden. A canvas without a molecule counts as 0.
        const auto atoms = [view] {
            int shown = 0;
            if (view->graphicsMolecule())
                for (const GraphicsAtom* atom : view->graphicsMolecule()->atoms())
                    shown += atom->isVisible() ? 1 : 0;
            return shown;
        };
        ASSERT_EQ(atoms(), 0);
        // Twice, as a person does when the first press seems to do nothing: the second paste
        // replaces the first, so the drawing holds one copy, and each press is one undo step.
        for (int press = 1; press <= 2; ++press) {
            SCOPED_TRACE(press);
            QTest::keyClick(view->viewport(), Qt::Key_V, Qt::ControlModifier);
            EXPECT_EQ(atoms(), 7);
            EXPECT_EQ(view->historyIndex(), stepsBefore + press);
        }
        editor->saveQuery();
        ASSERT_FALSE(item.values().isEmpty());
        const std::string written = item.values().first().toString().toStdString();
        if (each.querySketcher) {
            std::unique_ptr<RDKit::RWMol> pattern(RDKit::SmartsToMol(written));
            ASSERT_NE(pattern, nullptr) << written;
            EXPECT_EQ(pattern->getNumAtoms(), 7u) << written;
            std::unique_ptr<RDKit::RWMol> phenol(RDKit::SmilesToMol("Oc1ccccc1"));
            RDKit::MatchVectType match;
            EXPECT_TRUE(RDKit::SubstructMatch(*phenol, *pattern, match)) << written;
        } else {
            EXPECT_EQ(canonical(QString::fromStdString(written)), "Oc1ccccc1");
        }
        // Undoing the two presses leaves the empty canvas; redo brings the paste back.
        view->undo();
        // Replacing the first copy was part of the second press's single step, so undoing that
        // step shows the first copy again, and the next undo removes it.
        EXPECT_EQ(atoms(), 7);
        view->undo();
        EXPECT_EQ(atoms(), 0);
        view->redo();
        EXPECT_EQ(atoms(), 7);
    }
}

TEST_F(StructureEditor, LayoutStepsKeepALoadedTextAndEditsDoNot)
{
    // Spelled unlike either writer, so a save of the drawing's own text shows.
    const QString handedIn = QStringLiteral("OC(C)CC");
    enum Action
    {
        Clean,
        Rotate,
        DrawBond,
        Undo,
        Redo,
    };
    struct Case
    {
        const char* name;
        std::vector<Action> actions;
        // True when the saved text must be the handed-in spelling, false when it must be the text
        // written from the drawing.
        bool savedAsLoaded;
    };
    // What counts is whether the structure at the end is the loaded one, not whether something was
    // done on the way. "draw, undo" gets back to it; in "Clean, draw, Clean, undo" the undo takes
    // back the second Clean and leaves the extra bond, so the drawing's text is saved.
    const Case cases[] = {
        {"Clean", {Clean}, true},
        {"Clean twice", {Clean, Clean}, true},
        {"Clean, undo", {Clean, Undo}, true},
        {"draw, undo", {DrawBond, Undo}, true},
        {"Clean, draw, undo", {Clean, DrawBond, Undo}, true},
        {"draw, undo, redo", {DrawBond, Undo, Redo}, false},
        {"draw", {DrawBond}, false},
        {"draw, Clean", {DrawBond, Clean}, false},
        {"Clean, draw, Clean, undo", {Clean, DrawBond, Clean, Undo}, false},
        {"turn, Clean", {Rotate, Clean}, true},
        {"draw, turn", {DrawBond, Rotate}, false},
    };
    for (const bool querySketcher : {true, false}) {
        for (const Case& each : cases) {
            SCOPED_TRACE(std::string(querySketcher ? "query sketcher: " : "molecule sketcher: ") +
                         each.name);
            const QueryOperator queryOperator = querySketcher ? IN : EQ;
            item = criterion(STRUCTURE, "Structure", queryOperator, {handedIn});
            const auto editor = open(true);
            // The two sketchers are of different classes, so one branch is cast to give the
            // conditional a common type. The buttons and actions below are searched within this
            // widget, which keeps the other sketcher's out.
            QWidget* sketcher = querySketcher ? static_cast<QWidget*>(editor->querySketcher())
                                              : editor->moleculeSketcher();
            ASSERT_EQ(page(*editor), querySketcher ? 1 : 0);
            ChemicalDiagramWidget* view = querySketcher
                                              ? editor->querySketcher()->diagramWidget()
                                              : editor->moleculeSketcher()->diagramWidget();
            // The drawing's own text, to tell the two saves apart.
            ASSERT_NE(editor->queryText(queryOperator, false), handedIn);
            for (const Action action : each.actions) {
                switch (action) {
                case Clean:
                    QTest::mouseClick(child<QPushButton>(sketcher, "clean_button_"),
                                      Qt::LeftButton);
                    break;
                case Rotate: {
                    // The entry of the flip button's menu.
                    QAction* turn = nullptr;
                    // The action is found by its visible text. The check for "anti" rules out the
                    // turn in the other direction, whose label could end in the same word.
                    for (QAction* action : sketcher->findChildren<QAction*>())
                        if (action->text().startsWith(QStringLiteral("Rotate 90")) &&
                            action->text().endsWith(QStringLiteral(" clockwise")) &&
                            !action->text().contains(QStringLiteral("anti")))
                            turn = action;
                    ASSERT_NE(turn, nullptr);
                    turn->trigger();
                    break;
                }
                case DrawBond: {
                    QTest::mouseClick(child<QToolButton>(sketcher, "draw_button_"), Qt::LeftButton);
                    // Near the top left corner rather than at the centre, so the new bond is drawn
                    // apart from where the loaded molecule is expected.
                    const QPoint from(20, 20);
                    QTest::mousePress(view->viewport(), Qt::LeftButton, {}, from);
                    for (int step = 1; step <= 6; ++step)
                        QTest::mouseMove(view->viewport(), from + QPoint(10 * step, 0));
                    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, from + QPoint(60, 0));
                    break;
                }
                case Undo:
                    QTest::keyClick(view->viewport(), Qt::Key_Z, Qt::ControlModifier);
                    break;
                case Redo:
                    QTest::keyClick(view->viewport(), Qt::Key_Y, Qt::ControlModifier);
                    break;
                }
            }
            // Taken after the last action and before the save, so it describes the same drawing
            // that saveQuery() is about to store.
            const QString drawn = editor->queryText(queryOperator, false);
            editor->saveQuery();
            ASSERT_FALSE(item.values().isEmpty());
            const QString saved = item.values().first().toString();
            if (each.savedAsLoaded) {
                EXPECT_EQ(saved.toStdString(), handedIn.toStdString());
            } else {
                EXPECT_EQ(saved.toStdString(), drawn.toStdString());
                EXPECT_NE(saved, handedIn);
            }
        }
    }
}

// Whether a handed-in text is saved again as it stands follows what its SMARTS reading finds
// (kept with the text's drawing): alternating texts through every way in, and a copy of the
// criterion in a second editor, each save is what a fresh search says.
TEST_F(StructureEditor, HandedInTextIsSavedAgainExactlyWhenItsSmartsFindsTheDrawing)
{
    struct Text
    {
        QString text;
        bool savedAsItStands;
    };
    // Aromatic as written: the SMARTS finds the phenol. Kekulé: read as aliphatic SMARTS it does
    // not, so the drawing's own SMARTS is saved.
    const Text texts[] = {{QStringLiteral("c1ccccc1O"), true},
                          {QStringLiteral("C1=CC=CC=C1O"), false}};
    // The ways a text gets into an editor. The first three reuse one editor for the four rounds;
    // the last builds a fresh editor on a copy of the item in each round.
    enum Path
    {
        SetQueryText,
        SetQueryParts,
        LoadCriterion,
        CopyInAnotherEditor,
    };
    for (const Path path : {SetQueryText, SetQueryParts, LoadCriterion, CopyInAnotherEditor}) {
        item = criterion(STRUCTURE, "Structure", IN, {texts[0].text});
        const auto editor = open(true);
        // Rounds 0 to 3 take the texts 0, 1, 0, 1, so both are loaded twice and follow one
        // another. A finding left over from the previous text would give the wrong answer from the
        // second round on.
        for (int round = 0; round < 4; ++round) {
            const Text& each = texts[round % 2];
            SCOPED_TRACE("path " + std::to_string(path) + ", round " + std::to_string(round) +
                         ": " + each.text.toStdString());
            QString saved;
            switch (path) {
            case SetQueryText:
                editor->setQueryText(each.text, IN);
                editor->saveQuery();
                saved = item.values().value(0).toString();
                break;
            // Reads the result from queryParts() instead of saving, so both ways out of the editor
            // have to agree on the text.
            case SetQueryParts:
                editor->setQueryParts({each.text, "IN", "0", "SMARTS"});
                saved = editor->queryParts().value(0);
                break;
            case LoadCriterion:
                // Changes the item behind the editor's back; loadCriterion() is what makes the
                // editor take up the new value.
                item.setValues({each.text});
                editor->loadCriterion();
                editor->saveQuery();
                saved = item.values().value(0).toString();
                break;
            case CopyInAnotherEditor: {
                // The copy brings along whatever the item already holds, and then receives a new
                // text. It is declared before the second editor, which points to it, and so
                // outlives that editor. The first editor and its item are left alone.
                QueryItem copy = item;
                copy.setValues({each.text});
                StructureQueryWidget other(&copy, true, {}, {});
                other.saveQuery();
                saved = copy.values().value(0).toString();
                break;
            }
            }
            if (each.savedAsItStands) {
                EXPECT_EQ(saved, each.text);
            } else {
                // A different spelling is not enough: the text saved in its place must also be
                // readable SMARTS that finds phenol, which the Kekulé text read as SMARTS does
                // not.
                EXPECT_NE(saved, each.text);
                std::unique_ptr<RDKit::RWMol> pattern(RDKit::SmartsToMol(saved.toStdString()));
                std::unique_ptr<RDKit::RWMol> phenol(RDKit::SmilesToMol("Oc1ccccc1"));
                RDKit::MatchVectType match;
                ASSERT_NE(pattern, nullptr) << saved.toStdString();
                EXPECT_TRUE(RDKit::SubstructMatch(*phenol, *pattern, match)) << saved.toStdString();
            }
        }
    }
}
