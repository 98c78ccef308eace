/*
 * Tests the criteria list as a whole: drops and their feedback, saving of an open editor, reuse of
 * rows and pictures, and structure editors embedded through a graphics proxy. A typical test fills
 * the list by dragging or with setCriteria(), lets the layout settle, opens a row by clicking it
 * and reads the list back through display->criteria(). Row items and editors may be replaced by
 * such steps, so pointers to them are fetched again unless their survival is what is being
 * checked. Counts of laid-out structures and picture cache keys show whether work was repeated.
 */
#include "../LargeStructures.h"
#include "CriteriaTestSupport.h"
#include "QueryBuilderTestSupport.h"
#include "SmartsHierarchyTestSupport.h"

#include "canvas/ChemicalDiagramWidget.h"
#include "canvas/GraphicsAtom.h"
#include "canvas/GraphicsMolecule.h"
#include "canvas/TypedLabelSession.h"
#include "chemistry/Atom.h"
#include "querybuilder/DateQueryWidget.h"
#include "querybuilder/NumberQueryWidget.h"
#include "querybuilder/StructureQueryWidget.h"
#include "querybuilder/TextQueryWidget.h"
#include "sketcher/ChemistrySketcherWidget.h"
#include "sketcher/QuerySketcherWidget.h"
#include "toolkit/ToolkitMolecule.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDataStream>
#include <QDateEdit>
#include <QDragLeaveEvent>
#include <QDropEvent>
#include <QGraphicsProxyWidget>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>
#include <QToolTip>
#include <QWindow>

#include <cstdint>
#include <functional>
#include <memory>

using namespace CorvaneQuery;
using namespace QueryDisplay;
using namespace criteriatest;
using querybuildertest::chooseOperator;
using querybuildertest::criterion;
using querybuildertest::typeInto;
using widgettest::child;

namespace {

/// Types a new number into the open number editor with the operator chosen.
void editNumber(QWidget* editor, const QString& label, const QString& value)
{
    // A fatal assertion leaves only this helper, so a wrong or null editor is reported here while
    // the calling test carries on.
    ASSERT_NE(qobject_cast<NumberQueryWidget*>(editor), nullptr);
    chooseOperator(editor, label);
    typeInto(child<QLineEdit>(editor, "valueEdit"), value);
}

ChemicalDiagramWidget* moleculeDiagram(StructureQueryWidget* editor)
{
    return child<ChemistrySketcherWidget>(editor, "Sketcher")->diagramWidget();
}

/// Pastes the text into the diagram with Ctrl+V; how many structures were laid out for it.
std::uint64_t pasteInto(ChemicalDiagramWidget* diagram, const QString& text)
{
    QGuiApplication::clipboard()->setText(text);
    diagram->setFocus();
    // The counter is not reset here, so only the difference across the key press belongs to this
    // paste. Zero means that nothing was laid out, as when a structure is refused.
    const std::uint64_t before = toolkit::depictionCount();
    QTest::keyClick(diagram, Qt::Key_V, Qt::ControlModifier);
    return toolkit::depictionCount() - before;
}

/// Where the pointer is, in the window's coordinates, when it is over the point of a widget of
/// the editor open in the criteria view (the editor is shown through its proxy item).
QPoint windowPointOf(QueryDisplayView* view, const QWidget* embedded, QPoint local)
{
    // A widget embedded in a proxy is a window of its own, so window() stops at the editor and not
    // at the real window. The point then goes from the widget to the editor, through the proxy to
    // the scene, and on to the viewport and the real window.
    const QWidget* editor = embedded->window();
    const QGraphicsProxyWidget* proxy = editor->graphicsProxyWidget();
    EXPECT_NE(proxy, nullptr) << "the editor is shown in the criteria view";
    if (!proxy)
        return {};
    const QPointF scenePoint = proxy->mapToScene(QPointF(embedded->mapTo(editor, local)));
    return view->viewport()->mapTo(view->window(), view->mapFromScene(scenePoint));
}

/// The button shown at the bottom of the window, as the query window's own, and the window
/// active; false when it did not become active.
bool showInActiveWindow(QWidget& window, QPushButton& button)
{
    // The button is placed by hand because it is not part of the window's layout. It also needs
    // its own show(), as children added to a visible window start hidden.
    button.move(4, window.height() - button.sizeHint().height() - 4);
    button.show();
    window.activateWindow();
    return QTest::qWaitForWindowActive(&window);
}

/// The first carbon the canvas shows, or null.
GraphicsAtom* firstShownCarbon(const ChemicalDiagramWidget& diagram)
{
    for (GraphicsAtom* atom : diagram.graphicsMolecule()->atoms())
        if (atom->isVisible() && atom->atom() && atom->atom()->atomicNumber() == 6)
            return atom;
    return nullptr;
}

} // namespace

class CriteriaViewTest : public CriteriaWindow
{
protected:
    // Twenty pixels above the viewport's lower edge: this is empty space only while the rows leave
    // room there. Tests use it both to append a criterion and to press beside the rows, which
    // closes an open editor.
    QPoint below() const { return QPoint(80, view()->viewport()->height() - 20); }
    QPoint top() const { return QPoint(80, 2); }
    // Searches every item in the scene, so rows nested in an OR block are found too, which rows()
    // leaves out. With two rows of the same field the first in the scene's item order is returned.
    // A missing row is recorded as a failure and gives null.
    QueryGraphicsItem* rowNamed(const QString& field) const
    {
        for (QGraphicsItem* item : scene()->items())
            if (auto* row = qgraphicsitem_cast<QueryGraphicsItem*>(item))
                if (row->criterion()->field() == field)
                    return row;
        ADD_FAILURE() << "no row " << field.toStdString();
        return nullptr;
    }
    // The click opens this row's editor and, when another editor is open, closes that one with its
    // changes saved.
    void openRow(const QString& field) { click(view(), rowPoint(view(), rowNamed(field))); }
    /// Shows the one structure criterion and opens its row; the editor that opens.
    StructureQueryWidget* openStructure(const QueryItem& item)
    {
        display->setCriteria({item});
        // The layout has to settle before the row is clicked, because the point to click is read
        // from the row's place in the scene.
        settle();
        openRow(item.field());
        auto* editor = qobject_cast<StructureQueryWidget*>(openEditor(scene()));
        EXPECT_NE(editor, nullptr);
        return editor;
    }
};

TEST_F(CriteriaViewTest, DropsAtTopBottomBetweenAndOntoRows)
{
    // With an empty list the position does not matter. After that a drop low in the view appends
    // and one at y = 2 goes in front, so cLogP ends up in the middle of three.
    ASSERT_TRUE(dragProperty("cLogP", QPoint(150, 150)));
    EXPECT_EQ(summary(display->criteria()), QStringList{"cLogP:EXISTS:"});
    ASSERT_TRUE(dragProperty("TPSA", below()));
    ASSERT_TRUE(dragProperty("Molecular Weight", top()));
    EXPECT_EQ(summary(display->criteria()),
              (QStringList{"Molecular Weight:EXISTS:", "cLogP:EXISTS:", "TPSA:EXISTS:"}));

    // Into the gap between the first two rows: the marker opens there and the drop lands on it.
    const QRectF first = rowNamed("Molecular Weight")->sceneBoundingRect();
    // One and a half pixels below the first row's lower edge is meant to fall between the two rows
    // and on neither of them.
    ASSERT_TRUE(dragProperty("EGFR IC50", viewPoint(view(), QPointF(80, first.bottom() + 1.5))));
    EXPECT_EQ(summary(display->criteria()),
              (QStringList{"Molecular Weight:EXISTS:", "EGFR IC50:EXISTS:", "cLogP:EXISTS:",
                           "TPSA:EXISTS:"}));

    // Onto a row: an OR alternative, no new row; onto an alternative: one more alternative.
    ASSERT_TRUE(dragProperty("Project", rowPoint(view(), rowNamed("TPSA"))));
    // The former TPSA row now stands inside a block as the first alternative. Project is a row in
    // that block, so dropping on it adds a third alternative to the same block and does not nest
    // another.
    ASSERT_EQ(blocks(scene()).size(), 1);
    ASSERT_TRUE(dragProperty("hERG Flag", rowPoint(view(), rowNamed("Project"))));
    const QList<QueryItem> criteria = display->criteria();
    EXPECT_EQ(summary(criteria),
              (QStringList{"Molecular Weight:EXISTS:", "EGFR IC50:EXISTS:", "cLogP:EXISTS:",
                           "[TPSA:EXISTS: OR Project:EXISTS: OR hERG Flag:EXISTS:]"}));
    EXPECT_EQ(criteria[3].subItems()[1].fieldType(), TEXT);
    EXPECT_EQ(criteria[3].subItems()[1].choices(), (QStringList{"Oncology", "CNS", "Infection"}));
    EXPECT_EQ(criteria[3].subItems()[2].fieldType(), CATEGORY);
    EXPECT_EQ(rows(scene()).size(), 3);
    // The signal is expected once for each drop, in order, whether the drop made a new row or an
    // alternative.
    EXPECT_EQ(droppedNames, (QStringList{"cLogP", "TPSA", "Molecular Weight", "EGFR IC50",
                                         "Project", "hERG Flag"}));
}

TEST_F(CriteriaViewTest, DragFeedbackMarksTheGapOrTheTarget)
{
    display->setCriteria({criterion(NUMBER, "cLogP"), criterion(NUMBER, "TPSA")});
    settle();
    const std::unique_ptr<QMimeData> data = dragData(tree, "Molecular Weight");
    auto entries = [this] {
        return layoutEntries(scene()).size();
    };
    ASSERT_EQ(entries(), 2);

    QDragEnterEvent enter(below(), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view()->viewport(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    EXPECT_EQ(entries(), 3) << "no drop marker in the gap";
    settle();

    QueryGraphicsItem* target = rowNamed("TPSA");
    // Over a row the drop would make an alternative, so the row is highlighted and the marker must
    // go; the two kinds of feedback exclude each other.
    QDragMoveEvent onRow(rowPoint(view(), target), Qt::CopyAction, data.get(), Qt::LeftButton,
                         Qt::NoModifier);
    QApplication::sendEvent(view()->viewport(), &onRow);
    EXPECT_TRUE(target->isDropHighlighted());
    EXPECT_EQ(entries(), 2) << "marker left in while over a row";

    QDragLeaveEvent leave;
    QApplication::sendEvent(view()->viewport(), &leave);
    EXPECT_FALSE(target->isDropHighlighted());
    EXPECT_EQ(entries(), 2);
    EXPECT_EQ(summary(display->criteria()), (QStringList{"cLogP:EXISTS:", "TPSA:EXISTS:"}));

    // The row under the mouse is marked as hovered.
    QTest::mouseMove(view()->viewport(), rowPoint(view(), target));
    EXPECT_TRUE(target->isHovered());
    QTest::mouseMove(view()->viewport(), below());
    EXPECT_FALSE(target->isHovered());
}

TEST_F(CriteriaViewTest, ADropGoesWhereTheDragShowedIt)
{
    // The marker moves the rows below it as it comes and goes, under a pointer held still.
    const QList<QueryItem> shown{criterion(NUMBER, "cLogP"), criterion(NUMBER, "TPSA"),
                                 criterion(NUMBER, "Molecular Weight")};
    const std::unique_ptr<QMimeData> data = dragData(tree, "EGFR IC50");
    // Sends one drag event and lets the layout settle, so the next step sees the rows where the
    // marker has pushed them. The events are sent singly, unlike in dropOnto(), so that the
    // feedback can be checked between them.
    const auto send = [this, &data](QEvent::Type type, QPoint at) {
        if (type == QEvent::DragEnter) {
            QDragEnterEvent event(at, Qt::CopyAction, data.get(), Qt::LeftButton, {});
            QApplication::sendEvent(view()->viewport(), &event);
        } else if (type == QEvent::DragMove) {
            QDragMoveEvent event(at, Qt::CopyAction, data.get(), Qt::LeftButton, {});
            QApplication::sendEvent(view()->viewport(), &event);
        } else {
            QDropEvent event(QPointF(at), Qt::CopyAction, data.get(), Qt::LeftButton, {});
            QApplication::sendEvent(view()->viewport(), &event);
        }
        settle();
    };
    // Position of the drop marker among the layout entries, or -1 when there is none. The marker
    // is an entry itself: index 3 with three rows means below them all.
    const auto marker = [this] {
        const QList<QGraphicsLayoutItem*> entries = layoutEntries(scene());
        for (int i = 0; i < entries.size(); ++i)
            if (dynamic_cast<DropZoneGraphicsItem*>(entries[i]))
                return i;
        return -1;
    };

    // In over the top, where the marker opens above the rows, then onto TPSA.
    display->setCriteria(shown);
    settle();
    send(QEvent::DragEnter, top());
    ASSERT_EQ(marker(), 0);
    // The point is taken while the marker at index 0 holds the rows down. Once the highlight
    // replaces the marker the rows move up, so this same point need no longer lie on TPSA; the
    // drop must still go to the highlighted row.
    const QPoint onTpsa = rowPoint(view(), rowNamed("TPSA"));
    send(QEvent::DragMove, onTpsa);
    ASSERT_TRUE(rowNamed("TPSA")->isDropHighlighted());
    ASSERT_EQ(marker(), -1);
    widgettest::saveScreenshot(&window, "criteria_view_drop_onto_moved_row.png");
    send(QEvent::Drop, onTpsa);
    EXPECT_EQ(summary(display->criteria()),
              (QStringList{"cLogP:EXISTS:", "[TPSA:EXISTS: OR EGFR IC50:EXISTS:]",
                           "Molecular Weight:EXISTS:"}));

    // The marker follows the pointer through empty space, and the drop lands on it.
    display->setCriteria(shown);
    settle();
    send(QEvent::DragEnter, top());
    ASSERT_EQ(marker(), 0);
    send(QEvent::DragMove, below());
    EXPECT_EQ(marker(), 3) << "the marker stayed above the rows";
    send(QEvent::Drop, below());
    EXPECT_EQ(summary(display->criteria()),
              (QStringList{"cLogP:EXISTS:", "TPSA:EXISTS:", "Molecular Weight:EXISTS:",
                           "EGFR IC50:EXISTS:"}));
}

TEST_F(CriteriaViewTest, MalformedDragDataIsIgnored)
{
    display->setCriteria({criterion(NUMBER, "cLogP")});
    // Writes raw bytes under the mime type of the property model, in the layout of Qt's item
    // models: row, column, then a map from role to value. Each payload below breaks that layout,
    // or the types within it, at a different place.
    auto payload = [](auto write) {
        auto data = std::make_unique<QMimeData>();
        QByteArray bytes;
        QDataStream stream(&bytes, QIODevice::WriteOnly);
        write(stream);
        data->setData(PropertySearchModel::dragMimeType, bytes);
        return data;
    };
    std::vector<std::pair<const char*, std::unique_ptr<QMimeData>>> cases;
    cases.emplace_back("no item-model data", std::make_unique<QMimeData>());
    cases.back().second->setText("cLogP");
    cases.emplace_back("empty record", payload([](QDataStream&) {}));
    // The row number is there, but the column and the role map are missing, so reading runs into
    // the end of the data.
    cases.emplace_back("cut off", payload([](QDataStream& out) { out << qint32(0); }));
    // Role 0 is the display role and 256 the first user role. The name is the number 42 here,
    // where text is expected.
    cases.emplace_back(
        "name not text", payload([](QDataStream& out) {
            out << qint32(0) << qint32(0) << QMap<int, QVariant>{{0, 42}, {256, QString("number")}};
        }));
    // Name and type are well formed; the value under role 257 is 3.5, where a list of choices
    // belongs.
    cases.emplace_back("choices not a list", payload([](QDataStream& out) {
                           out << qint32(0) << qint32(0)
                               << QMap<int, QVariant>{
                                      {0, QString("TPSA")}, {256, QString("number")}, {257, 3.5}};
                       }));
    for (const auto& [name, data] : cases) {
        SCOPED_TRACE(name);
        // A rejected drop must leave nothing behind: it is not accepted, the single criterion
        // stays, the layout keeps its one entry and no name is signalled.
        EXPECT_FALSE(dropOnto(view(), *data, below()));
        EXPECT_EQ(summary(display->criteria()), QStringList{"cLogP:EXISTS:"});
        EXPECT_EQ(layoutEntries(scene()).size(), 1) << "drop marker left behind";
    }
    EXPECT_TRUE(droppedNames.isEmpty());
}

TEST_F(CriteriaViewTest, OpenEditorKeepsItsChangesThroughDrops)
{
    struct Case
    {
        const char* name;
        bool composite;
        std::function<QPoint()> where;
        QStringList expected;
    };
    // The points are given as functions because the rows' places are known only after the criteria
    // are set and the editor has opened.
    const QList<Case> cases = {
        {"before",
         false,
         [this] { return top(); },
         {"Molecular Weight:EXISTS:", "cLogP:GT:2.5", "TPSA:EXISTS:"}},
        {"after",
         false,
         [this] { return below(); },
         {"cLogP:GT:2.5", "TPSA:EXISTS:", "Molecular Weight:EXISTS:"}},
        {"into",
         true,
         [this] { return rowPoint(view(), rowNamed("ABL1 IC50")); },
         {"[cLogP:GT:2.5 OR ABL1 IC50:EXISTS: OR Molecular Weight:EXISTS:]", "TPSA:EXISTS:"}},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        QueryItem first = criterion(NUMBER, "cLogP");
        // Only the third case starts from a composite. Its editor is open on the first alternative
        // while the drop lands on the second, and the dropped property joins as the third.
        if (each.composite)
            first.addSubItem("ABL1 IC50", NUMBER, {});
        display->setCriteria({first, criterion(NUMBER, "TPSA")});
        settle();
        openRow("cLogP");
        QWidget* editor = openEditor(scene());
        ASSERT_NE(editor, nullptr);
        editNumber(editor, ">", "2.5");
        // The editor still holds "> 2.5" unsaved when the drop arrives. Were the list rebuilt from
        // the stored criteria first, cLogP would show as EXISTS and the typed number would be
        // lost.
        ASSERT_TRUE(dragProperty("Molecular Weight", each.where()));
        EXPECT_EQ(summary(display->criteria()), each.expected);
        EXPECT_EQ(openEditor(scene()), nullptr) << "editor left open";
    }
}

TEST_F(CriteriaViewTest, OpenEditorKeepsItsChangesThroughDeletes)
{
    display->setCriteria({criterion(NUMBER, "cLogP"), criterion(NUMBER, "TPSA")});
    settle();
    openRow("TPSA");
    editNumber(openEditor(scene()), "<", "90");
    // The delete press lands on another row than the open one. The edit has to be stored under
    // TPSA although the removal moves TPSA from index 1 to 0.
    click(view(), deleteButtonPoint(view(), rowNamed("cLogP")));
    EXPECT_EQ(summary(display->criteria()), QStringList{"TPSA:LT:90"});

    // Deleting one alternative while another is open keeps the open one's edits.
    QueryItem composite = criterion(NUMBER, "cLogP");
    composite.addSubItem("TPSA", NUMBER, {});
    display->setCriteria({composite});
    settle();
    openRow("cLogP");
    editNumber(openEditor(scene()), ">=", "1");
    click(view(), deleteButtonPoint(view(), rowNamed("TPSA")));
    // One alternative left is no longer a choice: the composite collapses into a plain NUMBER
    // criterion, still with the value 1 typed before the delete.
    EXPECT_EQ(summary(display->criteria()), QStringList{"cLogP:GTE:1"});
    EXPECT_EQ(display->criteria().first().fieldType(), NUMBER);
}

TEST_F(CriteriaViewTest, EditorOpensClosesAndReopens)
{
    display->setCriteria({criterion(NUMBER, "cLogP"), criterion(DATE, "Registration Date")});
    settle();
    openRow("cLogP");
    QWidget* editor = openEditor(scene());
    editNumber(editor, "BETWEEN", "1");
    typeInto(child<QLineEdit>(editor, "rangeEdit"), "5");
    // The list read while the editor is open has the edits so far; the editor stays.
    EXPECT_EQ(summary(display->criteria()).first(), "cLogP:BETWEEN:1,5");
    EXPECT_EQ(openEditor(scene()), editor);

    // A press inside the editor keeps it; a press on empty space saves and closes it.
    click(view(),
          view()->mapFromScene(editor->graphicsProxyWidget()->sceneBoundingRect().center()));
    EXPECT_EQ(openEditor(scene()), editor);
    typeInto(child<QLineEdit>(editor, "rangeEdit"), "6");
    click(view(), below());
    EXPECT_EQ(openEditor(scene()), nullptr);
    EXPECT_EQ(summary(display->criteria()).first(), "cLogP:BETWEEN:1,6");

    // New operators reopen the editor from the stored criterion; new criteria close it unsaved.
    QTest::mouseDClick(view()->viewport(), Qt::LeftButton, {},
                       rowPoint(view(), rowNamed("Registration Date")));
    settle();
    ASSERT_NE(qobject_cast<DateQueryWidget*>(openEditor(scene())), nullptr);
    openRow("cLogP");
    editor = openEditor(scene());
    typeInto(child<QLineEdit>(editor, "valueEdit"), "3");
    // The typed 3 was never saved. The stored criterion is BETWEEN 1 and 6, so the reopened editor
    // shows its first value, 1. The pointer has to be fetched again because the editor is opened
    // anew.
    display->setSupportedOperators({EQ, GT});
    editor = openEditor(scene());
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(child<QLineEdit>(editor, "valueEdit")->text(), "1");
    typeInto(child<QLineEdit>(editor, "valueEdit"), "4");
    display->setCriteria({criterion(NUMBER, "TPSA")});
    EXPECT_EQ(openEditor(scene()), nullptr);
    EXPECT_EQ(summary(display->criteria()), QStringList{"TPSA:EXISTS:"});
}

TEST_F(CriteriaViewTest, SessionBuildsAQueryAndShowsStructures)
{
    // Three properties from the tree, the third onto the first's row as an OR alternative.
    ASSERT_TRUE(dragProperty("cLogP", below()));
    ASSERT_TRUE(dragProperty("Registration Date", below()));
    ASSERT_TRUE(dragProperty("Project", rowPoint(view(), rowNamed("cLogP"))));
    EXPECT_EQ(summary(display->criteria()),
              (QStringList{"[cLogP:EXISTS: OR Project:EXISTS:]", "Registration Date:EXISTS:"}));

    openRow("cLogP");
    // Nothing is pressed to save here: opening the next row stores what was typed in the one
    // before. The last editor is closed by a click on empty space.
    editNumber(openEditor(scene()), ">", "1");
    openRow("Project");
    QWidget* text = openEditor(scene());
    ASSERT_NE(qobject_cast<TextQueryWidget*>(text), nullptr);
    chooseOperator(text, "LIKE");
    typeInto(child<QLineEdit>(text, "singleEdit"), "Onc%");
    settle();
    openRow("Registration Date");
    QWidget* date = openEditor(scene());
    ASSERT_NE(qobject_cast<DateQueryWidget*>(date), nullptr);
    chooseOperator(date, "BEFORE");
    auto* dateEdit = child<QDateEdit>(date, "dateEdit");
    // Year, month and day are chosen by section, so the typing does not depend on the order in
    // which the field shows them. The summary then has the date as 2020-01-31, with BEFORE stored
    // as LT.
    dateEdit->setFocus();
    dateEdit->setSelectedSection(QDateTimeEdit::YearSection);
    QTest::keyClicks(dateEdit, "2020");
    dateEdit->setSelectedSection(QDateTimeEdit::MonthSection);
    QTest::keyClicks(dateEdit, "01");
    dateEdit->setSelectedSection(QDateTimeEdit::DaySection);
    QTest::keyClicks(dateEdit, "31");
    click(view(), below());
    EXPECT_EQ(summary(display->criteria()), (QStringList{"[cLogP:GT:1 OR Project:LIKE:Onc%]",
                                                         "Registration Date:LT:2020-01-31"}));
    widgettest::saveScreenshot(&window, "criteria_view_session.png");

    click(view(), deleteButtonPoint(view(), rowNamed("Registration Date")));
    QList<QueryItem> criteria = display->criteria();
    EXPECT_EQ(summary(criteria), QStringList{"[cLogP:GT:1 OR Project:LIKE:Onc%]"});

    // Structure criteria as a loaded query brings them: a molecule and a query picture.
    criteria.append(criterion(STRUCTURE, "Structure", LIKE, {"c1ccc2c(c1)cc[nH]2", "0.70"}));
    criteria.append(criterion(STRUCTURE, "Structure", IN, {"[C,N]1CC[C;R]CC1"}));
    display->setCriteria(criteria);
    settle();
    EXPECT_EQ(rowNamed("Structure")->boundingRect().height(), 100);
    EXPECT_FALSE(widgettest::saveScreenshot(&window, "criteria_view_structures.png").isEmpty());
}

TEST_F(CriteriaViewTest, LargePastedStructureIsLaidOutOnceAndRepaintsFromItsPicture)
{
    const QString smiles = QString::fromStdString(varnextest::benzamideChain());
    StructureQueryWidget* editor = openStructure(criterion(STRUCTURE, "Structure", EQ, {"C"}));
    ASSERT_NE(editor, nullptr);
    ChemicalDiagramWidget* diagram = moleculeDiagram(editor);
    EXPECT_EQ(pasteInto(diagram, smiles), 1u) << "the paste lays out once";
    ASSERT_NE(diagram->graphicsMolecule(), nullptr);
    EXPECT_GE(diagram->graphicsMolecule()->atoms().size(), 1999);

    click(view(), below());
    settle();
    QueryGraphicsItem* row = rowNamed("Structure");
    ASSERT_NE(row, nullptr);
    // Counting the nitrogens shows that the whole chain was written back: all 222 have to make it
    // from the canvas to the criterion.
    EXPECT_EQ(row->criterion()->values().first().toString().count(QLatin1Char('N')), 222);
    EXPECT_FALSE(row->structurePicture().isNull());

    // Painting, hovering and resizing show the kept picture; nothing is laid out again.
    const std::uint64_t shown = toolkit::depictionCount();
    // The baseline above is read once the row's picture exists. From here repaint, hover and a new
    // window size may use the picture but must leave the counter as it is.
    view()->viewport()->repaint();
    row->setHovered(true);
    view()->viewport()->repaint();
    window.resize(window.width() + 120, window.height() + 40);
    settle();
    view()->viewport()->repaint();
    EXPECT_EQ(toolkit::depictionCount(), shown);
    EXPECT_FALSE(
        widgettest::saveScreenshot(&window, "criteria_view_large_structure.png").isEmpty());
}

TEST_F(CriteriaViewTest, LabelTypedOnAHoveredAtomAfterAToolbarClickReachesTheOpenEditor)
{
    // Everything goes through the window, as a person's pointer and keys do: the click on the
    // toolbar button, the pointer coming to rest on a carbon, the typed letters.
    struct Case
    {
        bool smarts;
        const char* button;
        bool typesLabels;
    };
    const Case cases[] = {
        {true, "draw_button_", true},     {true, "select_button_", true},
        {true, "template_button_", true}, {true, "erase_button_", false},
        {false, "draw_button_", true},    {false, "wedge_button_", true},
        {false, "erase_button_", false},
    };
    // Declared after the fixture's window and so destroyed before it, which takes it out of the
    // window's children.
    QPushButton windowButton(QStringLiteral("Preview"), &window);
    ASSERT_TRUE(showInActiveWindow(window, windowButton));
    // Events go to the native window, so Qt itself finds the widget under the pointer and the one
    // that gets the key. Sending them straight to the canvas would bypass what is tested.
    QWindow* shown = window.windowHandle();
    for (const Case& each : cases) {
        SCOPED_TRACE(std::string(each.smarts ? "query sketcher, " : "molecule sketcher, ") +
                     each.button);
        display->setSmartsEnabled(each.smarts);
        StructureQueryWidget* editor = openStructure(criterion(STRUCTURE, "Structure", IN, {"CC"}));
        ASSERT_NE(editor, nullptr);
        QWidget* sketcher = each.smarts ? static_cast<QWidget*>(editor->querySketcher())
                                        : static_cast<QWidget*>(editor->moleculeSketcher());
        ChemicalDiagramWidget* diagram =
            each.smarts ? editor->querySketcher()->diagramWidget() : moleculeDiagram(editor);
        ASSERT_TRUE(diagram->isVisible());
        ASSERT_NE(diagram->graphicsMolecule(), nullptr);
        GraphicsAtom* atom = firstShownCarbon(*diagram);
        ASSERT_NE(atom, nullptr);

        // The keyboard focus sits on one of the window's buttons, as after a click on it.
        windowButton.setFocus(Qt::MouseFocusReason);
        ASSERT_TRUE(windowButton.hasFocus());
        auto* button = child<QToolButton>(sketcher, each.button);
        QTest::mouseClick(shown, Qt::LeftButton, {},
                          windowPointOf(view(), button, QPoint(8, button->height() / 2)));
        settle();
        const QPoint onAtom = diagram->mapFromScene(atom->sceneBoundingRect().center());
        // The pointer first goes to the canvas's lower left corner and then to the carbon, so the
        // atom is entered by a real movement.
        QTest::mouseMove(shown, windowPointOf(view(), diagram->viewport(),
                                              QPoint(6, diagram->viewport()->height() - 6)));
        QTest::mouseMove(shown, windowPointOf(view(), diagram->viewport(), onAtom));
        settle();
        // Hides any tool tip shown so far, so that one seen later must come from the key.
        QToolTip::hideText();
        QTest::keyClick(shown, 'n');
        // A typed label is committed after a delay. The extra 150 ms leave room for the commit to
        // happen before the element is read: 6 for carbon becomes 7 for nitrogen.
        QTest::qWait(TypedLabelSession::commitDelayMs + 150);
        // The erase tools take no label: the carbon must stay as it is, and the key is answered
        // with a tool tip that names it.
        if (!each.typesLabels) {
            EXPECT_EQ(atom->atom()->atomicNumber(), 6) << "this tool types no label";
            EXPECT_TRUE(QToolTip::isVisible()) << "the key says where it went";
            EXPECT_TRUE(QToolTip::text().contains(QLatin1String("\"n\"")))
                << QToolTip::text().toStdString();
            QToolTip::hideText();
            continue;
        }
        EXPECT_EQ(atom->atom()->atomicNumber(), 7) << "typed on the hovered carbon";
        // Retyped at once, the pointer still on it.
        QTest::keyClick(shown, 'p');
        QTest::qWait(TypedLabelSession::commitDelayMs + 150);
        EXPECT_EQ(atom->atom()->atomicNumber(), 15) << "retyped on the atom just typed";
        EXPECT_FALSE(widgettest::saveScreenshot(
                         &window, QStringLiteral("criteria_view_typed_after_%1_%2.png")
                                      .arg(QLatin1String(each.button))
                                      .arg(each.smarts ? "query" : "molecule"))
                         .isEmpty());
        click(view(), below());
        // The query sketcher writes the atom by its number, as #15, and the molecule sketcher by
        // its symbol P. value(0) gives an empty default when a list is empty, so a lost criterion
        // fails the check and does not crash.
        const QString written = display->criteria().value(0).values().value(0).toString();
        EXPECT_TRUE(written.contains(each.smarts ? QLatin1String("#15") : QLatin1String("P")))
            << written.toStdString();
    }
}

TEST_F(CriteriaViewTest, LabelTypedOnAnAtomThePointerReachedWithoutAnEnterEventReachesTheEditor)
{
    // Under X11 the pointer that moves from the toolbar onto the canvas through the criteria
    // view's proxy item brings the canvas hover moves but no enter event. The keys still go to
    // the hovered atom.
    QPushButton windowButton(QStringLiteral("Preview"), &window);
    ASSERT_TRUE(showInActiveWindow(window, windowButton));
    QWindow* shown = window.windowHandle();
    for (const bool smarts : {true, false}) {
        SCOPED_TRACE(smarts ? "query sketcher" : "molecule sketcher");
        display->setSmartsEnabled(smarts);
        StructureQueryWidget* editor = openStructure(criterion(STRUCTURE, "Structure", IN, {"CC"}));
        ASSERT_NE(editor, nullptr);
        QWidget* sketcher = smarts ? static_cast<QWidget*>(editor->querySketcher())
                                   : static_cast<QWidget*>(editor->moleculeSketcher());
        ChemicalDiagramWidget* diagram =
            smarts ? editor->querySketcher()->diagramWidget() : moleculeDiagram(editor);
        ASSERT_NE(diagram->graphicsMolecule(), nullptr);
        GraphicsAtom* atom = firstShownCarbon(*diagram);
        ASSERT_NE(atom, nullptr);
        windowButton.setFocus(Qt::MouseFocusReason);
        auto* draw = child<QToolButton>(sketcher, "draw_button_");
        QTest::mouseClick(shown, Qt::LeftButton, {},
                          windowPointOf(view(), draw, QPoint(8, draw->height() / 2)));
        settle();
        // The focus must be elsewhere, or the keys would reach the canvas anyway and the test
        // would prove nothing about the hovered atom.
        ASSERT_FALSE(diagram->hasFocus());
        const QPoint onAtom = diagram->mapFromScene(atom->sceneBoundingRect().center());
        // The moves are sent straight to the viewport, which leaves out the enter event. Their
        // button state is empty, so they count as hovering and not as a drag.
        for (const QPoint at : {QPoint(6, diagram->viewport()->height() - 6), onAtom}) {
            QMouseEvent move(QEvent::MouseMove, at, diagram->viewport()->mapToGlobal(at),
                             Qt::NoButton, Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(diagram->viewport(), &move);
        }
        settle();
        QTest::keyClick(shown, 'n');
        QTest::qWait(TypedLabelSession::commitDelayMs + 150);
        EXPECT_EQ(atom->atom()->atomicNumber(), 7) << "typed on the hovered carbon";
        QTest::keyClick(shown, 's');
        // S has to be committed before P is typed, or the two letters could be taken as one label.
        QTest::qWait(TypedLabelSession::commitDelayMs + 150);
        QTest::keyClick(shown, 'p');
        QTest::qWait(TypedLabelSession::commitDelayMs + 150);
        EXPECT_EQ(atom->atom()->atomicNumber(), 15) << "S, then P on the atom just typed";
        click(view(), below());
    }
}

TEST_F(CriteriaViewTest, StructureTooLargeToShowIsRefusedOnPaste)
{
    // 2,001 carbons: one more than is read for showing.
    const QString chain(2001, QLatin1Char('C'));
    StructureQueryWidget* editor = openStructure(criterion(STRUCTURE, "Structure", EQ, {"CCO"}));
    ASSERT_NE(editor, nullptr);
    ChemicalDiagramWidget* diagram = moleculeDiagram(editor);
    ASSERT_NE(diagram->graphicsMolecule(), nullptr);
    // Taken before the paste, because a refused paste must leave this count as it is and not clear
    // the canvas.
    const qsizetype drawn = diagram->graphicsMolecule()->atoms().size();
    EXPECT_EQ(pasteInto(diagram, chain), 0u) << "nothing is laid out";
    ASSERT_NE(diagram->graphicsMolecule(), nullptr);
    EXPECT_EQ(diagram->graphicsMolecule()->atoms().size(), drawn) << "the drawing is kept";
}

TEST_F(CriteriaViewTest, PasteOfTooLargeAStructureSaysWhyInFull)
{
    // The message is compared with a grouped number, "2,001", so the default locale is fixed for
    // the paste and set to C afterwards.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    display->setSmartsEnabled(true);
    StructureQueryWidget* editor = openStructure(criterion(STRUCTURE, "Structure", IN, {"CCO"}));
    ASSERT_NE(editor, nullptr);
    ChemicalDiagramWidget* diagram = editor->querySketcher()->diagramWidget();
    ASSERT_TRUE(diagram->isVisible());
    QString text;
    bool fits = false;
    // The message box is modal and holds up the paste, so the driver has to exist beforehand; it
    // inspects the box and accepts it, which lets pasteInto() return. The fatal assertions inside
    // leave only this lambda.
    const auto driver = std::make_unique<widgettest::ModalDriver>([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_NE(box, nullptr);
        text = box->text();
        widgettest::saveScreenshot(box, "criteria_view_paste_too_large.png");
        // Every line of the text shows: the label is as tall as its text needs.
        const auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        ASSERT_NE(label, nullptr);
        // Two ways of cutting text off are ruled out: a label shorter than its wrapped text needs
        // at this width, and a label reaching below the box.
        fits = label->height() >= label->heightForWidth(label->width()) &&
               label->geometry().bottom() <= box->rect().bottom();
        box->accept();
    });
    // The chain of 222 units has 1,999 atoms and the two added carbons make 2,001, one over the
    // limit named in the message.
    pasteInto(diagram, QString::fromStdString(varnextest::benzamideChain(222)) + "CC");
    EXPECT_TRUE(driver->ran());
    QLocale::setDefault(QLocale::c());
    EXPECT_TRUE(text.contains("has 2,001 atoms")) << text.toStdString();
    EXPECT_TRUE(text.contains("more than 2,000 atoms cannot be pasted")) << text.toStdString();
    EXPECT_TRUE(fits);
    for (const QString& line : text.split('\n'))
        EXPECT_LE(line.size(), 80) << line.toStdString();
    EXPECT_EQ(display->criteria().value(0).values().value(0).toString(), "CCO");
}

TEST_F(CriteriaViewTest, UnchangedRowsKeepTheirItemsAndPictures)
{
    const QString large = QString::fromStdString(varnextest::benzamideChain());
    display->setCriteria({criterion(NUMBER, "cLogP", GT, {"3"}),
                          criterion(STRUCTURE, "Structure", EQ, {large}),
                          criterion(NUMBER, "TPSA", LT, {"90"})});
    settle();
    QueryGraphicsItem* structure = rowNamed("Structure");
    ASSERT_NE(structure, nullptr);
    // The cache key identifies the picture's contents, so an equal key later means the same
    // picture and not one drawn again to look alike.
    qint64 picture = structure->structurePicture().cacheKey();
    ASSERT_FALSE(structure->structurePicture().isNull());
    QueryGraphicsItem* first = rowNamed("cLogP");

    // Another row opened, changed and closed: only its own row is made again.
    openRow("TPSA");
    editNumber(openEditor(scene()), "<", "80");
    click(view(), below());
    ASSERT_EQ(openEditor(scene()), nullptr);
    EXPECT_EQ(rowNamed("Structure"), structure);
    EXPECT_EQ(structure->structurePicture().cacheKey(), picture);
    EXPECT_EQ(rowNamed("cLogP"), first);
    EXPECT_EQ(summary(display->criteria()),
              (QStringList{"cLogP:GT:3", "Structure:EQ:" + large, "TPSA:LT:80"}));

    // The structure's own editor closed without a change keeps its text as it was.
    openRow("Structure");
    ASSERT_NE(qobject_cast<StructureQueryWidget*>(openEditor(scene())), nullptr);
    click(view(), below());
    // Writing the sketch out again could give other text for the same molecule, so the stored
    // string must be exactly the one set, not merely equivalent.
    EXPECT_EQ(display->criteria()[1].values(), QVariantList{large});
    // Closing the editor may have made this row anew, so both the item and its key are taken
    // afresh for the checks that follow.
    structure = rowNamed("Structure");
    picture = structure->structurePicture().cacheKey();

    // Kept rows move up when one above goes: each stands for its criterion at its new index,
    // as a fresh row would, so its buttons act on the right criterion.
    view()->viewport()->repaint();
    // The delete button's rectangle is known only after painting, hence the repaint above.
    // Structure moves from index 1 to 0 and TPSA from 2 to 1.
    click(view(), deleteButtonPoint(view(), rowNamed("cLogP")));
    EXPECT_EQ(rowNamed("Structure"), structure);
    const QList<QueryItem> criteria = display->criteria();
    for (QueryGraphicsItem* row : rows(scene())) {
        SCOPED_TRACE(row->criterion()->field().toStdString());
        // The index is used to read the list, so a stale one must stop the test here: with two
        // criteria left, an index of 2 would be out of range.
        ASSERT_LT(row->index(), criteria.size());
        EXPECT_EQ(*row->criterion(), criteria[row->index()]);
        EXPECT_FALSE(row->isHovered());
        EXPECT_EQ(row->problem(), QueryGraphicsItem(&criteria[row->index()], 0).problem());
    }
    view()->viewport()->repaint();
    click(view(), deleteButtonPoint(view(), rowNamed("TPSA")));
    EXPECT_EQ(summary(display->criteria()), QStringList{"Structure:EQ:" + large});
    EXPECT_EQ(rowNamed("Structure"), structure);
    EXPECT_EQ(structure->structurePicture().cacheKey(), picture);
}

TEST_F(CriteriaViewTest, DropsBelowTheLastRowOfAFullListAddCriteria)
{
    QList<QueryItem> criteria;
    for (int i = 0; i < 16; ++i)
        criteria.append(criterion(NUMBER, QStringLiteral("P%1").arg(i), GT, {"1"}));
    display->setCriteria(criteria);
    settle();
    // Scrolled to its end once; each drop below the last row shows the new end again, so the
    // same place keeps being below the last row.
    QScrollBar* bar = view()->verticalScrollBar();
    bar->setValue(bar->maximum());
    settle();
    ASSERT_GT(bar->maximum(), 0) << "the list fills the view";
    const QPoint point(80, view()->viewport()->height() - 12);
    for (int drop = 1; drop <= 8; ++drop) {
        SCOPED_TRACE(drop);
        const QRectF last = rows(scene()).last()->sceneBoundingRect();
        // Checks the premise of each round: the point is still under the last row's lower edge, so
        // a failure further down is about the drop and not about where it was aimed.
        ASSERT_GT(point.y(), viewPoint(view(), last.bottomLeft()).y());
        ASSERT_TRUE(dragProperty("cLogP", point));
        const QList<QueryItem> now = display->criteria();
        // The size grows by one each time, from 17 to 24. A drop that landed on a row would
        // instead keep the size and make a block.
        ASSERT_EQ(now.size(), 16 + drop);
        EXPECT_EQ(now.last().field(), "cLogP");
        EXPECT_TRUE(blocks(scene()).isEmpty());
    }
    widgettest::saveScreenshot(&window, "criteria_view_full_list_drops.png");
}

TEST_F(CriteriaViewTest, InputMethodOfAnOpenStructureEditorReachesTheListAtOnce)
{
    const hierarchytest::HierarchyFolder folder;
    folder.write("groups.json", hierarchytest::sampleHierarchy());
    display->setSmartsEnabled(true);
    QueryItem alternatives = criterion(STRUCTURE, "Structure", IN, {"c1ccccc1"});
    alternatives.addSubItem("Fragments", STRUCTURE, {});
    struct Case
    {
        const char* name;
        QueryItem item;
        const char* field;
    };
    const Case cases[] = {
        {"criterion", criterion(STRUCTURE, "Structure", IN, {"c1ccccc1"}), "Structure"},
        {"alternative", alternatives, "Fragments"}};
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        display->setCriteria({each.item});
        settle();
        openRow(each.field);
        auto* editor = qobject_cast<StructureQueryWidget*>(openEditor(scene()));
        ASSERT_NE(editor, nullptr);
        auto* library = child<QRadioButton>(editor, "libraryRadioButton");
        ASSERT_TRUE(library->isEnabled());
        // Six pixels in from the left aims at the round indicator, since a click elsewhere in a
        // wide radio button may miss its active area.
        QTest::mouseClick(library, Qt::LeftButton, {}, QPoint(6, library->height() / 2));

        // Reopened from the stored criterion without a save: the library choice is kept.
        display->setSupportedOperators({});
        // The editor is fetched again because setting the operators opened it anew. Had the
        // library choice lived only in the old editor, this one would come back as a plain
        // structure criterion.
        editor = qobject_cast<StructureQueryWidget*>(openEditor(scene()));
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->criterion()->fieldType(), PREDEFINED);
        EXPECT_EQ(child<QStackedWidget>(editor, "Stack")->currentIndex(), 2);
        widgettest::saveScreenshot(
            &window, QStringLiteral("criteria_view_library_%1.png").arg(QLatin1String(each.name)));
        const QList<QueryItem> criteria = display->criteria();
        const QueryItem& saved = criteria.first().fieldType() == COMPOSITE
                                     ? criteria.first().subItems()[1]
                                     : criteria.first();
        EXPECT_EQ(saved.fieldType(), PREDEFINED);
    }
}

// The stored benzene of an open structure criterion: Clean, Delete, Ctrl+Z, Ctrl+Y, Reset,
// Delete and Ctrl+Z three times bring the benzene back, as in the stand-alone dialog.
TEST_F(CriteriaViewTest, UndoInTheOpenStructureEditorBringsTheStoredStructureBack)
{
    display->setSmartsEnabled(true);
    StructureQueryWidget* editor =
        openStructure(criterion(STRUCTURE, "Structure", IN, {"c1ccccc1"}));
    ASSERT_NE(editor, nullptr);
    QuerySketcherWidget* sketcher = editor->querySketcher();
    ChemicalDiagramWidget* diagram = sketcher->diagramWidget();
    ASSERT_TRUE(diagram->isVisible());
    // Counts atoms other than hydrogen, adding 1 for each true comparison, so hydrogens cannot
    // disturb the expected 6.
    const auto atoms = [diagram] {
        int heavy = 0;
        for (const GraphicsAtom* atom : diagram->graphicsMolecule()->atoms())
            heavy += atom->atom() && atom->atom()->atomicNumber() != 1;
        return heavy;
    };
    ASSERT_EQ(atoms(), 6);
    // A person's click lands on the criteria view, which hands it to the editor inside.
    const auto clickInView = [this](QWidget* target) {
        // Climbs from the button to the ancestor that has the proxy, which is the embedded top
        // widget. The button's centre is mapped to it and from there through the scene to the
        // viewport.
        QWidget* embedded = target;
        while (embedded && !embedded->graphicsProxyWidget())
            embedded = embedded->parentWidget();
        ASSERT_NE(embedded, nullptr);
        const QPointF scenePoint = embedded->graphicsProxyWidget()->mapToScene(
            QPointF(target->mapTo(embedded, target->rect().center())));
        QTest::mouseClick(view()->viewport(), Qt::LeftButton, Qt::NoModifier,
                          view()->mapFromScene(scenePoint));
        QApplication::processEvents();
    };
    const auto clickButton = [&](const char* name) {
        auto* button = sketcher->findChild<QPushButton*>(QLatin1String(name));
        ASSERT_NE(button, nullptr) << name;
        clickInView(button);
    };
    // The keys go where a person's keys go: to the widget with the focus.
    const auto press = [](Qt::Key key, Qt::KeyboardModifiers modifiers) {
        QWidget* focused = QApplication::focusWidget();
        ASSERT_NE(focused, nullptr);
        QTest::keyClick(focused, key, modifiers);
        QApplication::processEvents();
    };
    clickButton("clean_button_");
    press(Qt::Key_Delete, Qt::NoModifier);
    press(Qt::Key_Z, Qt::ControlModifier);
    press(Qt::Key_Y, Qt::ControlModifier);
    clickButton("reset_button_");
    EXPECT_EQ(atoms(), 0);
    // This Delete meets a drawing without heavy atoms. The three undos have to lead back past it
    // and the Reset to the six carbons, whatever steps were recorded in between.
    press(Qt::Key_Delete, Qt::NoModifier);
    for (int i = 0; i < 3; ++i)
        press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(atoms(), 6);
    widgettest::saveScreenshot(&window, "criteria_view_undo_stored_benzene.png");
}
