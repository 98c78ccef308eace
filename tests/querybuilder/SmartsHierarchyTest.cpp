/*
 * Follows a SMARTS hierarchy from its JSON file to the screen: the reader builds a tree of items,
 * the adapter offers it as a Qt model, and the selection widget adds search, check boxes and a
 * drawing of the chosen pattern. A tree has groups, entries and, under each entry, one child that
 * holds the pattern text. The widget reads the hierarchy folder when it is constructed, so files
 * must be written, or the folder redirected, before a widget is made. Warnings are compared
 * through WarningCapture, which must be alive while the reading happens.
 */
#include "QueryBuilderTestSupport.h"
#include "SmartsHierarchyTestSupport.h"

#include "querybuilder/SmartsHierarchyFile.h"
#include "querybuilder/SmartsHierarchySelectionWidget.h"
#include "querybuilder/SmartsHierarchyTreeAdapter.h"

#include "canvas/ChemicalDiagramWidget.h"
#include "canvas/GraphicsAtom.h"
#include "canvas/GraphicsBond.h"
#include "canvas/GraphicsMolecule.h"
#include "chemistry/Atom.h"

#include "smarts/SmartsReader.h"

#include <GraphMol/RWMol.h>
#include <GraphMol/SmilesParse/SmilesParse.h>

#include <QLineEdit>
#include <QRegularExpression>
#include <QSet>
#include <QSignalSpy>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

#include <memory>

using hierarchytest::HierarchyFolder;
using hierarchytest::sampleHierarchy;
using querybuildertest::WarningCapture;
using widgettest::child;
using Item = SmartsHierarchyTreeItem;

namespace {

/// The tree as text: name, then "{pattern}" for an entry, then the groups' members in brackets.
QString describe(const Item& item)
{
    QString text = item.name();
    // An entry holds exactly one child, its pattern. The text stops here, so the pattern appears
    // once, in braces.
    if (item.type() == Item::Smart) {
        EXPECT_EQ(item.childCount(), 1);
        EXPECT_EQ(item.child(0)->type(), Item::SmartsString);
        return text + "{" + item.smartsText() + "}";
    }
    if (item.childCount() == 0)
        return text + "[]";
    QStringList members;
    for (int row = 0; row < item.childCount(); ++row)
        members.append(describe(*item.child(row)));
    return text + "[" + members.join(", ") + "]";
}

// Counts the drawn atoms except explicit hydrogens and those without a chemical atom behind them.
// The view must already have a molecule, as the pointer is not checked.
int heavyAtoms(const ChemicalDiagramWidget& view)
{
    int count = 0;
    for (const GraphicsAtom* atom : view.graphicsMolecule()->atoms())
        count += atom->atom() && atom->atom()->atomicNumber() != 1;
    return count;
}

// Builds groups named "G", one inside the other, around a single entry "Deep": nested(2) is a
// group in a group that holds Deep. Loops are used so that a depth of 10000 cannot exhaust the
// stack here.
QByteArray nested(int depth)
{
    QByteArray text;
    for (int level = 0; level < depth; ++level)
        text += R"({"properties": {"Name": "G", "Type": "Group", "Children": [)";
    text += R"({"properties": {"Name": "Deep", "Type": "Smart", "Smart": "CC"}})";
    // Closes, from the inside out, the Children array, the properties object and the node object
    // of one level.
    for (int level = 0; level < depth; ++level)
        text += "]}}";
    return text;
}

} // namespace

TEST(SmartsHierarchyFile, ReadsFilesAndWarnsOncePerUnusableFile)
{
    HierarchyFolder folder;
    struct Case
    {
        const char* name;
        QByteArray contents;
        // Stands for a null result. A group without members is something else and reads "[]".
        QString tree;    // empty: no hierarchy
        QString warning; // %1: the path
    };
    // Compared letter by letter with the warning given, so the wording must match the reader's.
    const QString notObject = "Top level node in JSON file %1 is not a an object.";
    // In "odd members" the number, the text, the object without properties and the unknown type
    // "Smarts" are dropped without a warning. A missing pattern becomes empty, giving "No
    // pattern{}"; a Name that is a number becomes empty, giving "{N}"; Children that is no array
    // gives an empty group.
    const Case cases[] = {
        {"sample",
         sampleHierarchy(),
         "Functional groups[Acids[Carboxylic acid{C(=O)[OX2H1]}, Sulfonic acid{S(=O)(=O)[OX2H1]}], "
         "Amines[Primary amine{[NX3;H2][#6]}, Secondary amine{[NX3;H1]([#6])[#6]}], Nitrile{C#N}]",
         {}},
        {"odd members",
         R"({"other": 1, "properties": {"Name": "Top", "Type": "Group", "Extra": true,
             "Children": [7, "text", {"no": "properties"},
               {"properties": {"Name": "Unknown", "Type": "Smarts", "Smart": "C"}},
               {"properties": {"Name": "No pattern", "Type": "Smart"}},
               {"properties": {"Name": 12, "Type": "Smart", "Smart": "N"}},
               {"properties": {"Name": "Strings", "Type": "Group", "Children": "C"}}]}})",
         "Top[No pattern{}, {N}, Strings[]]",
         {}},
        {"no children", R"({"properties": {"Type": "Group"}})", "[]", {}},
        {"not json", "{\"properties\": {\"Type\": \"Group\"", {}, notObject},
        {"array", R"([{"properties": {"Type": "Group"}}])", {}, notObject},
        {"empty", "", {}, notObject},
        {"nested too deep", nested(10000), {}, notObject},
        {"top smart",
         R"({"properties": {"Name": "A", "Type": "Smart", "Smart": "C"}})",
         {},
         "Top level node in JSON file %1 is not a Group type."},
        {"no type",
         R"({"properties": {"Name": "A"}})",
         {},
         "Top level node in JSON file %1 is not a Group type."},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        const QString path = folder.write(QString(testCase.name) + ".json", testCase.contents);
        // Made anew for each case, so a warning from one file cannot count for the next.
        WarningCapture capture;
        const std::unique_ptr<Item> top = readSmartsHierarchyFile(path);
        EXPECT_EQ(top ? describe(*top) : QString(), testCase.tree);
        const QStringList expected =
            testCase.warning.isEmpty() ? QStringList() : QStringList{testCase.warning.arg(path)};
        EXPECT_EQ(capture.warnings, expected);
    }

    // A file that cannot be opened has a warning of its own, different from one that opens but
    // holds no object.
    WarningCapture capture;
    const QString missing = folder.path() + "/missing.json";
    EXPECT_EQ(readSmartsHierarchyFile(missing), nullptr);
    EXPECT_EQ(capture.warnings,
              QStringList{QString("Couldn't open smarts JSON file %1.").arg(missing)});
}

TEST(SmartsHierarchyFile, DeepGroupsReadAndGoWithoutRecursion)
{
    HierarchyFolder folder;
    // As deep as Qt's JSON reader accepts: each level is an object, an object and an array.
    const QString path = folder.write("deep.json", nested(300));
    WarningCapture capture;
    std::unique_ptr<Item> top = readSmartsHierarchyFile(path);
    ASSERT_NE(top, nullptr);
    EXPECT_TRUE(capture.warnings.isEmpty());
    const Item* item = top.get();
    int depth = 0;
    // The type has to be tested as well: the entry at the bottom also has one child, its pattern,
    // and the walk would go one step too far.
    while (item->type() == Item::Group && item->childCount() == 1) {
        item = item->child(0);
        ++depth;
    }
    EXPECT_EQ(depth, 300);
    EXPECT_EQ(item->name(), "Deep");
    // Names in a path are joined by backslashes. This tree is in no model, so its path starts at
    // the top group and not at "root".
    EXPECT_TRUE(item->path().startsWith("G\\G\\G\\"));
    // Frees the whole chain within the test, so that destroying a deep tree is exercised too and
    // not just reading it.
    top.reset();
}

TEST(SmartsHierarchyFile, FolderKeepsTheLastGroupRead)
{
    HierarchyFolder folder;
    // Made while the folder has no files yet: a widget without a hierarchy is valid and counts
    // zero.
    SmartsHierarchySelectionWidget empty;
    EXPECT_EQ(empty.hierarchyCount(), 0);

    folder.write("one.json", sampleHierarchy("First"));
    folder.write("two.json", sampleHierarchy("Second"));
    const QStringList files = smartsHierarchyFiles(QString());
    ASSERT_EQ(files.size(), 2);
    // The expected name is taken from the listing's own order, so the test does not depend on how
    // the files are sorted.
    const QString lastName = files.last().endsWith("one.json") ? "First" : "Second";
    SmartsHierarchySelectionWidget both;
    // Both files are readable, yet one hierarchy remains, because the later file replaces the
    // earlier.
    ASSERT_EQ(both.hierarchyCount(), 1);
    EXPECT_EQ(both.treeModel()->index(0, 0).data().toString(), lastName);

    // Files that cannot be used do not discard the hierarchy: each gives one warning.
    folder.write("one.json", R"({"properties": {"Name": "A", "Type": "Smart"}})");
    folder.write("three.json", "not json");
    folder.write("four.json", nested(10000));
    folder.write("five.json", "[1, 2]");
    folder.write("notes.txt", sampleHierarchy("Ignored"));
    WarningCapture capture;
    SmartsHierarchySelectionWidget mixed;
    ASSERT_EQ(mixed.hierarchyCount(), 1);
    EXPECT_EQ(mixed.treeModel()->index(0, 0).data().toString(), "Second");
    // One warning each for one, three, four and five. The text file adds none and its group does
    // not appear, since it is not read as a hierarchy.
    EXPECT_EQ(capture.warnings.size(), 4) << capture.warnings.join("\n").toStdString();
    EXPECT_TRUE(capture.warnings.contains(
        QString("Top level node in JSON file %1/one.json is not a Group type.")
            .arg(folder.path())));

    // Neither an unset folder nor one that does not exist is an error; both give a widget without
    // a hierarchy.
    folder.pointAt(QString());
    SmartsHierarchySelectionWidget unset;
    EXPECT_EQ(unset.hierarchyCount(), 0);
    folder.pointAt(folder.path() + "/no such folder");
    SmartsHierarchySelectionWidget missing;
    EXPECT_EQ(missing.hierarchyCount(), 0);
}

TEST(SmartsHierarchyTreeAdapter, RolesChecksSearchAndRemoval)
{
    SmartsHierarchyTreeAdapter model;
    EXPECT_EQ(model.rowCount(), 0);
    // The model has an item above the visible rows. It is no row itself, but its name starts the
    // path of every item in the model.
    EXPECT_EQ(model.rootItem()->path(), "root");
    auto top = std::make_unique<Item>("Top", Item::Group);
    auto acids = std::make_unique<Item>("Acids", Item::Group);
    acids->appendChild(Item::makeSmart("Carboxylic acid", "C(=O)O"));
    acids->appendChild(Item::makeSmart("Acids", "S(=O)(=O)O")); // an entry named like its group
    // Hands the group over to its parent; acids is null afterwards, so its members are added
    // before this line.
    top->appendChild(std::move(acids));
    top->appendChild(Item::makeSmart("Nitrile", "C#N"));
    model.addTopLevelItem(std::move(top));

    ASSERT_EQ(model.rowCount(), 1);
    // Plain indexes are good while the rows stay put. After the removals at the end, topIndex is
    // the one index still used, as its row has not moved.
    const QModelIndex topIndex = model.index(0, 0);
    const QModelIndex acidsIndex = model.index(0, 0, topIndex);
    const QModelIndex acid = model.index(0, 0, acidsIndex);
    const QModelIndex pattern = model.index(0, 0, acid);
    EXPECT_EQ(model.columnCount(), 1);
    EXPECT_FALSE(model.index(0, 1, topIndex).isValid());
    EXPECT_FALSE(model.parent(topIndex).isValid());
    EXPECT_EQ(model.parent(acid), acidsIndex);
    // The pattern row is named by the pattern itself, which therefore ends the path.
    EXPECT_EQ(model.itemFromIndex(pattern)->path(), "root\\Top\\Acids\\Carboxylic acid\\C(=O)O");
    EXPECT_FALSE(model.headerData(0, Qt::Horizontal).isValid());

    EXPECT_EQ(acid.data(Qt::ToolTipRole).toString(), "C(=O)O");
    EXPECT_FALSE(acidsIndex.data(Qt::ToolTipRole).isValid());
    EXPECT_EQ(acid.data(Qt::CheckStateRole), QVariant(0));
    // No value at all, unlike the 0 of an unchecked entry: a view then draws no check box on the
    // pattern row.
    EXPECT_FALSE(pattern.data(Qt::CheckStateRole).isValid());
    EXPECT_EQ(acid.data(Qt::UserRole).toInt(), int(Item::Smart));
    // The role holds the enum type itself and also converts to int, so both kinds of reader work.
    EXPECT_EQ(acid.data(Qt::UserRole).value<Item::Type>(), Item::Smart);
    EXPECT_STREQ(acid.data(Qt::UserRole).typeName(), "SmartsHierarchyTreeItem::Type");
    EXPECT_TRUE(model.flags(acid) & Qt::ItemIsUserCheckable);
    EXPECT_FALSE(model.flags(pattern) & Qt::ItemIsUserCheckable);
    EXPECT_EQ(model.flags(QModelIndex()), Qt::NoItemFlags);

    QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);
    // Both refusals leave the model unchanged and send no signal: pattern rows cannot be checked,
    // and names cannot be edited. The count of one below would show otherwise.
    EXPECT_FALSE(model.setData(pattern, Qt::Checked, Qt::CheckStateRole));
    EXPECT_FALSE(model.setData(acid, "renamed", Qt::EditRole));
    EXPECT_TRUE(model.setData(acid, Qt::Checked, Qt::CheckStateRole));
    ASSERT_EQ(changes.size(), 1);
    // The third argument of dataChanged lists the changed roles, so views need not refresh
    // anything else.
    EXPECT_EQ(changes[0][2].value<QList<int>>(), QList<int>{Qt::CheckStateRole});
    // The adapter does not pass a check up to the group: Acids stays at 0, and one signal is sent,
    // not two.
    EXPECT_EQ(acidsIndex.data(Qt::CheckStateRole), QVariant(0));
    EXPECT_EQ(model.checkedSmartsIndexes(), QModelIndexList{acid});

    // Looks among entries alone. "Acids" is also the name of the group, but the result is the
    // entry at row 1 inside it. A group name or a pattern text finds nothing.
    EXPECT_EQ(model.findSmart("Acids"), model.index(1, 0, acidsIndex));
    EXPECT_FALSE(model.findSmart("Top").isValid());
    EXPECT_FALSE(model.findSmart("C#N").isValid());
    EXPECT_EQ(model.findSmart("Nitrile"), model.index(1, 0, topIndex));

    // Acids has rows 0 and 1, so row 2 is out of range. A negative row and a count of zero are
    // refused as well.
    EXPECT_FALSE(model.removeRows(2, 1, acidsIndex));
    EXPECT_FALSE(model.removeRows(-1, 1, acidsIndex));
    EXPECT_FALSE(model.removeRows(0, 0, acidsIndex));
    // Removing a group's last members removes the group too.
    QSignalSpy removals(&model, &QAbstractItemModel::rowsRemoved);
    EXPECT_TRUE(model.removeRows(0, 2, acidsIndex));
    // One signal for the two members together and a second for the emptied Acids group. Top stays,
    // because it still holds Nitrile.
    EXPECT_EQ(removals.size(), 2);
    EXPECT_EQ(model.rowCount(topIndex), 1);
    EXPECT_EQ(model.index(0, 0, topIndex).data().toString(), "Nitrile");
    // Removes Nitrile's pattern row. That empties Nitrile, whose removal empties Top, so the
    // clean-up runs all the way up and the model ends without rows.
    EXPECT_TRUE(model.removeRows(0, 1, model.index(0, 0, topIndex)));
    EXPECT_EQ(model.rowCount(), 0);
}

// Gives each test a fresh folder with the sample hierarchy and a shown widget that has read it,
// plus helpers that name rows by a path such as "Functional groups/Amines". Paths are looked up in
// the model the tree shows, so a row hidden by the search is not found.
class SmartsHierarchySelectionSession : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Has to come before the widget is made, as the widget reads the folder in its
        // constructor.
        folder.write("groups.json", sampleHierarchy());
        widget = std::make_unique<SmartsHierarchySelectionWidget>();
        widget->show();
        tree = child<QTreeView>(widget.get(), "treeView");
        search = child<QLineEdit>(widget.get(), "lineEdit");
        diagram = child<ChemicalDiagramWidget>(widget.get(), "diagramWidget_");
    }

    // Walks down one name at a time and takes the first sibling that matches. The result is
    // invalid when a step finds nothing. A changed search can remove rows, so callers look a path
    // up again instead of keeping the index. A name with a slash in it cannot be reached.
    QModelIndex shown(const QString& path) const
    {
        QModelIndex index;
        for (const QString& name : path.split('/')) {
            const QAbstractItemModel* model = tree->model();
            QModelIndex found;
            for (int row = 0; row < model->rowCount(index) && !found.isValid(); ++row)
                if (model->index(row, 0, index).data().toString() == name)
                    found = model->index(row, 0, index);
            if (!found.isValid())
                return {};
            index = found;
        }
        return index;
    }
    // A path that is not shown gives 0, the same as Qt::Unchecked. Where that matters, test
    // shown() first.
    int state(const QString& path) const { return shown(path).data(Qt::CheckStateRole).toInt(); }
    /// Clicks the row's check box as a person would.
    void clickCheckBox(const QString& path)
    {
        const QModelIndex index = shown(path);
        ASSERT_TRUE(index.isValid()) << path.toStdString();
        // Brings the row into view and opens the groups above it; a row that is folded away has no
        // rectangle to click.
        tree->scrollTo(index);
        const QRect row = tree->visualRect(index);
        // The rectangle already starts after the indentation, so 8 pixels from its left edge hits
        // the box at any depth.
        const QPoint box(row.left() + 8, row.center().y());
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, box);
    }
    void type(const QString& text)
    {
        // Clears the old text first, so an empty argument removes the filter. The new text arrives
        // one key at a time, and the filter must cope with each partial text.
        search->selectAll();
        QTest::keyClick(search, Qt::Key_Backspace);
        QTest::keyClicks(search, text);
    }
    int sceneAtoms() const { return heavyAtoms(*diagram); }

    // Declared before the widget and so destroyed after it: the folder is there for as long as the
    // widget lives.
    HierarchyFolder folder;
    std::unique_ptr<SmartsHierarchySelectionWidget> widget;
    // The three pointers refer to children of the widget, which owns them; they are set anew in
    // SetUp().
    QTreeView* tree = nullptr;
    QLineEdit* search = nullptr;
    ChemicalDiagramWidget* diagram = nullptr;
};

TEST_F(SmartsHierarchySelectionSession, SearchChecksAndPicture)
{
    const QString top = "Functional groups";
    ASSERT_EQ(widget->hierarchyCount(), 1);
    EXPECT_EQ(search->placeholderText(), "Type to search...");
    EXPECT_FALSE(tree->isExpanded(shown(top)));

    // A search shows matching entries and the groups above them, names that match in bold.
    type("AMINE");
    // The search ignores case, and it opens the groups above a match by itself.
    EXPECT_TRUE(tree->isExpanded(shown(top + "/Amines")));
    EXPECT_FALSE(shown(top + "/Acids").isValid());
    EXPECT_FALSE(shown(top + "/Nitrile").isValid());
    EXPECT_TRUE(shown(top + "/Amines/Primary amine").data(Qt::FontRole).value<QFont>().bold());
    // The entry stays folded, so a search does not spill the pattern rows into the list.
    EXPECT_FALSE(tree->isExpanded(shown(top + "/Amines/Primary amine")));
    // The top group is shown just because something below it matches, so it gets no bold font.
    EXPECT_FALSE(shown(top).data(Qt::FontRole).isValid());
    type("acids");
    // Neither "Carboxylic acid" nor "Sulfonic acid" contains "acids". They are shown because their
    // group matches, and a matching group brings its members along.
    EXPECT_EQ(tree->model()->rowCount(shown(top + "/Acids")), 2);
    {
        WarningCapture invalidPattern; // Qt warns about the invalid expression
        type("[unclosed");
        // An expression that does not compile matches nothing, so the tree is empty and not
        // unfiltered.
        EXPECT_EQ(tree->model()->rowCount(), 0);
    }

    // While a filter hides members, a group is ticked only when all its members are: checking
    // the one entry shown leaves the groups above it partly ticked, and unchecking it clears them.
    type("primary");
    // The two rounds click the same box: the first checks the entry and the second clears it
    // again. Secondary amine is hidden but still counts as unchecked, which keeps Amines at partly
    // checked in the first round.
    for (const auto& [entryState, groupState] :
         {std::pair{Qt::Checked, Qt::PartiallyChecked}, std::pair{Qt::Unchecked, Qt::Unchecked}}) {
        SCOPED_TRACE(entryState);
        clickCheckBox(top + "/Amines/Primary amine");
        EXPECT_EQ(state(top + "/Amines/Primary amine"), entryState);
        EXPECT_EQ(state(top + "/Amines"), groupState);
        EXPECT_EQ(state(top), groupState);
        if (entryState == Qt::Checked)
            widgettest::saveScreenshot(widget.get(), "smarts-hierarchy-filtered-check.png");
    }

    // Checking a group while the filter hides some of its entries checks the visible ones.
    clickCheckBox(top + "/Amines");
    // The click reaches Primary amine, the one member shown. Secondary amine is not touched, so
    // the group is left partly checked, and clearing the search below confirms it.
    EXPECT_EQ(state(top + "/Amines/Primary amine"), Qt::Checked);
    EXPECT_EQ(state(top + "/Amines"), Qt::PartiallyChecked);
    EXPECT_EQ(state(top), Qt::PartiallyChecked);
    type("");
    EXPECT_EQ(state(top + "/Amines/Secondary amine"), Qt::Unchecked);
    EXPECT_EQ(state(top + "/Amines"), Qt::PartiallyChecked);
    EXPECT_EQ(state(top), Qt::PartiallyChecked);
    clickCheckBox(top + "/Amines/Secondary amine");
    EXPECT_EQ(state(top + "/Amines"), Qt::Checked);
    // The top group is partly checked at this point, and a click on a partly checked group checks
    // everything below it.
    clickCheckBox(top);
    EXPECT_EQ(state(top + "/Acids/Sulfonic acid"), Qt::Checked);
    EXPECT_EQ(state(top), Qt::Checked);
    // Unchecking one entry turns the top group back to partly checked but does not reach the
    // sibling group Acids.
    clickCheckBox(top + "/Nitrile");
    EXPECT_EQ(state(top), Qt::PartiallyChecked);
    EXPECT_EQ(state(top + "/Acids"), Qt::Checked);
    // Names come in tree order and not in the order of the clicks; Secondary amine was clicked
    // before the acids.
    EXPECT_EQ(widget->checkedSmartsNames(), (QStringList{"Carboxylic acid", "Sulfonic acid",
                                                         "Primary amine", "Secondary amine"}));

    // Selecting an entry draws its pattern; a group leaves the picture alone.
    tree->expandAll();
    // The centre of the row lies away from the check box, so this click selects the row and leaves
    // its check alone.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {},
                      tree->visualRect(shown(top + "/Nitrile")).center());
    // C#N has two heavy atoms. The same number after the click on Acids shows that the old picture
    // stayed.
    EXPECT_EQ(sceneAtoms(), 2);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {},
                      tree->visualRect(shown(top + "/Acids")).center());
    EXPECT_EQ(sceneAtoms(), 2);
    QTest::mouseClick(
        tree->viewport(), Qt::LeftButton, {},
        tree->visualRect(shown(top + "/Acids/Sulfonic acid/S(=O)(=O)[OX2H1]")).center());
    // One sulfur and three oxygens. The click was on the pattern row, which draws just as its
    // entry does.
    EXPECT_EQ(sceneAtoms(), 4);
    widgettest::saveScreenshot(widget.get(), "smarts-hierarchy-selection.png");
}

TEST_F(SmartsHierarchySelectionSession, CheckedSmartsFromCriterionValues)
{
    // One value may hold several names divided by commas. The first value gives two entries and
    // the last gives one; Nitrile, the value between them, is not checked.
    widget->setCheckedSmarts({"Carboxylic acid, Primary amine", "Nitrile", "Sulfonic acid"});
    EXPECT_EQ(widget->checkedSmartsNames(),
              (QStringList{"Carboxylic acid", "Sulfonic acid", "Primary amine"}));
    const QModelIndexList selected = tree->selectionModel()->selectedIndexes();
    ASSERT_EQ(selected.size(), 1);
    // Several entries are checked but one is selected, the first that was named. It is also the
    // current row and the one drawn: C(=O)[OX2H1] has three heavy atoms.
    EXPECT_EQ(selected.first().data().toString(), "Carboxylic acid");
    EXPECT_EQ(tree->currentIndex(), selected.first());
    EXPECT_EQ(sceneAtoms(), 3);

    // Unknown names change nothing and select nothing.
    SmartsHierarchySelectionWidget other;
    // An unknown name does not stop the rest, so Nitrile is still checked, but with the unknown
    // name in front no row is selected.
    other.setCheckedSmarts({"No such entry, Nitrile"});
    EXPECT_EQ(other.checkedSmartsNames(), QStringList{"Nitrile"});
    EXPECT_TRUE(
        child<QTreeView>(&other, "treeView")->selectionModel()->selectedIndexes().isEmpty());
}

TEST_F(SmartsHierarchySelectionSession, UnreadablePatternLeavesThePicture)
{
    // Replaces the fixture's file, so the test makes a second widget to read it and leaves the
    // fixture's own widget aside.
    folder.write("groups.json", R"({"properties": {"Name": "Top", "Type": "Group", "Children": [
        {"properties": {"Name": "Good", "Type": "Smart", "Smart": "CCO"}},
        {"properties": {"Name": "Bad", "Type": "Smart", "Smart": "C(("}},
        {"properties": {"Name": "Empty", "Type": "Smart", "Smart": ""}}]}})");
    // Starts before the widget is made, because the patterns are checked without any row being
    // selected.
    WarningCapture capture;
    SmartsHierarchySelectionWidget bad;
    bad.show();
    // Exactly one warning: "C((" cannot be read, while an empty pattern is accepted in silence.
    // Both entries still get a row in the tree.
    EXPECT_EQ(capture.warnings,
              QStringList{QString("Entry Bad in JSON file %1/groups.json has an invalid SMARTS "
                                  "pattern: C((")
                              .arg(folder.path())});
    auto* view = child<QTreeView>(&bad, "treeView");
    auto* picture = child<ChemicalDiagramWidget>(&bad, "diagramWidget_");
    view->expandAll();
    const QModelIndex topIndex = view->model()->index(0, 0);
    // The order of the rows matters. CCO draws three atoms, the unreadable pattern leaves those
    // three in place, and the empty pattern clears the picture to zero.
    for (const auto& [row, atoms] : {std::pair{0, 3}, std::pair{1, 3}, std::pair{2, 0}}) {
        SCOPED_TRACE(row);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                          view->visualRect(view->model()->index(row, 0, topIndex)).center());
        EXPECT_EQ(heavyAtoms(*picture), atoms);
    }
}

TEST(SmartsHierarchyFile, DemoPatternsReadWithOurReaderAndRdkit)
{
    // The folder comes from the build as a string literal, which the compiler joins to the file
    // name.
    const QString path = QStringLiteral(VARNEX_DEMO_HIERARCHY_DIR "/functional_groups.json");
    WarningCapture capture;
    const std::unique_ptr<Item> top = readSmartsHierarchyFile(path);
    ASSERT_NE(top, nullptr);
    EXPECT_TRUE(capture.warnings.isEmpty()) << capture.warnings.join("\n").toStdString();
    QStringList names;
    // A list of items still to visit replaces recursion. The pointers lead into the tree that top
    // owns, so top must stay alive throughout.
    std::vector<const Item*> pending{top.get()};
    while (!pending.empty()) {
        const Item* item = pending.back();
        pending.pop_back();
        if (item->type() == Item::Smart) {
            SCOPED_TRACE(item->path().toStdString());
            names.append(item->name());
            // Each pattern has to satisfy two readers, the program's own and RDKit's. RDKit
            // returns a plain pointer that the caller must delete, hence the unique_ptr.
            EXPECT_NE(parseSmartsQuery(item->smarts().toStdString()), nullptr);
            std::unique_ptr<RDKit::RWMol> rdkit(RDKit::SmartsToMol(item->smarts().toStdString()));
            EXPECT_NE(rdkit, nullptr);
            // Goes no further down: the entry's child is its pattern, and the group checks below
            // do not apply to it.
            continue;
        }
        EXPECT_GT(item->childCount(), 0) << item->name().toStdString();
        for (int row = 0; row < item->childCount(); ++row)
            pending.push_back(item->child(row));
    }
    EXPECT_GE(names.size(), 40);
    // Criteria name entries, so every name must be unique.
    EXPECT_EQ(QSet<QString>(names.begin(), names.end()).size(), names.size());
}

TEST(SmartsHierarchyPicture, AromaticPatternsAreDrawnWithAromaticRings)
{
    HierarchyFolder folder;
    // The two patterns describe the same six-membered ring; the small letters alone make the first
    // one aromatic.
    folder.write("rings.json", R"({"properties": {"Name": "Rings", "Type": "Group", "Children": [
    {"properties": {"Name": "Pyridine", "Type": "Smart", "Smart": "n1ccccc1"}},
    {"properties": {"Name": "Piperidine", "Type": "Smart", "Smart": "N1CCCCC1"}}]}})");
    SmartsHierarchySelectionWidget widget;
    widget.show();
    auto* tree = child<QTreeView>(&widget, "treeView");
    auto* diagram = child<ChemicalDiagramWidget>(&widget, "diagramWidget_");
    tree->expandAll();
    const QAbstractItemModel* model = tree->model();
    const QModelIndex group = model->index(0, 0);
    // Bonds drawn with more than one line (double bonds of the Kekulé form, inner ring lines).
    auto multipleLineBonds = [&](const QString& name) {
        for (int row = 0; row < model->rowCount(group); ++row) {
            const QModelIndex entry = model->index(row, 0, group);
            if (entry.data().toString() == name)
                QTest::mouseClick(tree->viewport(), Qt::LeftButton, {},
                                  tree->visualRect(entry).center());
        }
        int count = 0;
        // Without a picture the count stays zero. Each visible bond adds one if it is marked
        // aromatic or drawn with more than one line.
        if (diagram->graphicsMolecule())
            for (const GraphicsBond* bond : diagram->graphicsMolecule()->bonds())
                count += bond->isVisible() && (bond->isAromatic() || bond->bondLines().size() > 1);
        return count;
    };
    // A lower bound, since the three double bonds of the Kekulé form are enough but a drawing with
    // inner ring lines may count more.
    EXPECT_GE(multipleLineBonds("Pyridine"), 3);
    widgettest::saveScreenshot(&widget, "smarts_hierarchy_pyridine.png");
    // Zero also shows that the second click replaced the picture; with pyridine still drawn, the
    // count would be three or more.
    EXPECT_EQ(multipleLineBonds("Piperidine"), 0);
}

// The demo library's patterns written only as SMARTS are drawn as they read: aromatic rings
// with their Kekulé double bonds, charged atoms with their charges.
TEST(SmartsHierarchyPicture, SmartsOnlyPatternsAreDrawnAsTheyRead)
{
    HierarchyFolder folder;
    // Redirects the folder to the demo library before the widget is made, so its real patterns are
    // read and nothing is written there.
    folder.pointAt(QStringLiteral(VARNEX_DEMO_HIERARCHY_DIR));
    SmartsHierarchySelectionWidget widget;
    widget.show();
    auto* tree = child<QTreeView>(&widget, "treeView");
    auto* diagram = child<ChemicalDiagramWidget>(&widget, "diagramWidget_");
    tree->expandAll();
    const QAbstractItemModel* model = tree->model();
    const struct
    {
        const char* name;
        int doubleBonds;
        // Listed in sorted order, because the labels found are sorted before the comparison.
        QStringList chargedLabels;
    } rows[] = {
        {"Pyrrole", 2, {}},
        {"Indole", 4, {}},
        {"Benzimidazole", 4, {}},
        {"Tetrazole", 2, {}},
        {"Nitro group", 1, {QStringLiteral("N+"), QStringLiteral("O-")}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Searches the whole tree below the first top row for the exact name and stops at the
        // first hit, so the entry may sit in any group.
        const QModelIndexList found =
            model->match(model->index(0, 0), Qt::DisplayRole, QString::fromLatin1(row.name), 1,
                         Qt::MatchExactly | Qt::MatchRecursive);
        ASSERT_EQ(found.size(), 1);
        // The library can be longer than the view, and a click on a row outside the viewport would
        // not select it.
        tree->scrollTo(found.front());
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {},
                          tree->visualRect(found.front()).center());
        ASSERT_NE(diagram->graphicsMolecule(), nullptr);
        int doubleBonds = 0;
        // Counts visible bonds of exactly two lines, so single and triple bonds are left out. In
        // pyrrole this gives 2 and in indole 4.
        for (const GraphicsBond* bond : diagram->graphicsMolecule()->bonds())
            doubleBonds += bond->isVisible() && bond->bondLines().size() == 2;
        EXPECT_EQ(doubleBonds, row.doubleBonds);
        QStringList charged;
        // Collects the visible labels with a plus or a minus sign. The nitro group gives "N+" and
        // "O-"; its other oxygen is bound by the one double bond and has no charge.
        for (const GraphicsAtom* atom : diagram->graphicsMolecule()->atoms())
            if (atom->isVisible() && atom->labelText().contains(QRegularExpression("[+-]")))
                charged << atom->labelText();
        // The order of the atoms in the picture is of no interest here, so sorting takes it out of
        // the comparison.
        charged.sort();
        EXPECT_EQ(charged, row.chargedLabels);
        widgettest::saveScreenshot(
            &widget, QStringLiteral("smarts_hierarchy_%1.png")
                         .arg(QString::fromLatin1(row.name).toLower().replace(' ', '_')));
    }
}
