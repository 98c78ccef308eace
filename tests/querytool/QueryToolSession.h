#pragma once

// The real query window, shown, as the scripted and random sessions drive it: its message and
// question boxes recorded, questions answered from a list, previews counted.

#include "../querybuilder/CriteriaTestSupport.h"
#include "../querybuilder/SmartsHierarchyTestSupport.h"
#include "../querydocs/widgets/WidgetTestSupport.h"
#include "QueryToolTestSupport.h"

#include "canvas/ChemicalDiagramWidget.h"
#include "canvas/GraphicsMolecule.h"
#include "querybuilder/QueryDisplayWidget.h"
#include "querybuilder/StructureQueryWidget.h"
#include "querydocs/widgets/SavedQueryDisplayWidget.h"
#include "querytool/PreviewDialog.h"
#include "querytool/QueryTool.h"
#include "sketcher/QuerySketcherWidget.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QGraphicsProxyWidget>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <QTreeWidget>

#include <functional>
#include <memory>
#include <optional>

namespace querytooltest {

using namespace widgettest;
using CorvaneQuery::QueryItem;

inline QString firstValue(const QueryItem& item)
{
    return item.values().value(0).toString();
}

/// The query window on a SMARTS source, shown, with its message and question boxes recorded and
/// the number of previews sent to the script counted.
class QueryToolSession : public querytooltest::QueryToolFixture
{
protected:
    void SetUp() override
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        QueryToolFixture::SetUp();
        tool.setQuestionHandler([this](QWidget*, const QString& title, const QString& text) {
            questions.append({QMessageBox::Question, title, text});
            return answers.isEmpty() ? false : answers.takeFirst();
        });
        QObject::connect(&tool, &QueryTool::previewQuerySignal, &tool,
                         [this](const QString&) { ++previews; });
        tool.resize(1100, 700);
        tool.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&tool));
    }

    void TearDown() override { QLocale::setDefault(QLocale::c()); }

    QueryDisplay::QueryDisplayView* view() const { return tool.queryDisplay()->view(); }
    QueryDisplay::QueryDisplayScene* scene() const { return tool.queryDisplay()->scene(); }

    /// Clicks the row of the criterion; returns the editor that opens in its place.
    QWidget* openRow(int index)
    {
        criteriatest::settle();
        const QList<QueryDisplay::QueryGraphicsItem*> shown = criteriatest::rows(scene());
        EXPECT_GT(shown.size(), index);
        if (shown.size() <= index)
            return nullptr;
        criteriatest::click(view(), criteriatest::rowPoint(view(), shown[index]));
        return criteriatest::openEditor(scene());
    }

    /// Clicks into a widget of the open editor through the view, as a person does: scrolled
    /// into sight first, at the widget's centre unless a point of its own is given.
    void clickInEditor(QWidget* widget, std::optional<QPoint> at = std::nullopt)
    {
        QGraphicsProxyWidget* proxy = widget->window()->graphicsProxyWidget();
        ASSERT_NE(proxy, nullptr);
        const QPointF inEditor(
            widget->mapTo(widget->window(), at.value_or(widget->rect().center())));
        view()->ensureVisible(QRectF(proxy->mapToScene(inEditor) - QPointF(4, 4), QSizeF(8, 8)), 0,
                              0);
        criteriatest::settle();
        const QPoint point = view()->mapFromScene(proxy->mapToScene(inEditor));
        ASSERT_TRUE(view()->viewport()->rect().contains(point)) << "the click is out of sight";
        QTest::mouseClick(view()->viewport(), Qt::LeftButton, {}, point);
        criteriatest::settle();
    }

    /// A press on empty space below the rows: it closes the open editor after saving it.
    void clickBelowTheRows()
    {
        criteriatest::click(
            view(), QPoint(view()->viewport()->width() / 2, view()->viewport()->height() - 10));
    }

    /// Drags the property out of the window's tree onto the viewport point (the lower edge of
    /// the view appends); whether the drop was taken.
    bool dropProperty(const QString& name, std::optional<QPoint> at = std::nullopt)
    {
        auto* tree = tool.findChild<CorvaneQuery::PropertySearchWidget*>();
        EXPECT_NE(tree, nullptr);
        if (!tree)
            return false;
        const std::unique_ptr<QMimeData> data = criteriatest::dragData(tree, name);
        if (!data)
            return false;
        const QPoint point =
            at.value_or(QPoint(view()->viewport()->width() / 2, view()->viewport()->height() - 10));
        return criteriatest::dropOnto(view(), *data, point);
    }

    /// Clicks into the field and replaces its text with keys typed where the window's focus is.
    void typeInto(QLineEdit* edit, const QString& text)
    {
        clickInEditor(edit);
        if (!edit->hasFocus()) // the editor moved as its fields changed
            edit->setFocus(Qt::MouseFocusReason);
        ASSERT_TRUE(edit->hasFocus());
        pressInWindow(Qt::Key_A, Qt::ControlModifier);
        pressInWindow(Qt::Key_Backspace);
        QTest::keyClicks(QApplication::focusWidget(), text);
        criteriatest::settle();
    }

    /// Presses the key where the window's focus is: the view hands it on to the open editor's
    /// field, as with a real keyboard.
    void pressInWindow(Qt::Key key, Qt::KeyboardModifiers modifiers = {})
    {
        QWidget* target = QApplication::focusWidget();
        if (!target) // the window was just shown again
            target = tool.focusWidget() ? tool.focusWidget() : &tool;
        QTest::keyClick(target, key, modifiers);
        criteriatest::settle();
    }

    QPushButton* button(const char* name) { return child<QPushButton>(&tool, name); }
    QPushButton* okButton()
    {
        return child<QDialogButtonBox>(&tool, "buttonBox")->button(QDialogButtonBox::Ok);
    }

    QList<Message> questions;
    QList<bool> answers;
    int previews = 0;
};

/// The window's own save dialog and import on a real query folder.
class SavedQuerySession : public QueryToolSession, protected querytooltest::QueryFolder
{
protected:
    void SetUp() override
    {
        QueryToolSession::SetUp();
        ASSERT_TRUE(isValid());
        makeFolder("team");
        write("team/a.xml", queryXml("Registry", {cLogP}, "kept"));
        tool.setQueryDirectories({path("team")});
    }

    /// Presses Save and types the name into the dialog that opens, then presses its Save.
    void saveAs(const QString& name)
    {
        const auto driver = std::make_unique<ModalDriver>([&](QWidget* modal) {
            auto* edit = modal->findChild<QLineEdit*>("fileNameEdit");
            ASSERT_NE(edit, nullptr);
            edit->setFocus();
            QTest::keyClicks(edit, name);
            if (name == QLatin1String("../escape"))
                saveScreenshot(modal, "query_tool_save_dialog.png");
            QTest::mouseClick(
                child<QDialogButtonBox>(modal, "buttonBox")->button(QDialogButtonBox::Save),
                Qt::LeftButton);
        });
        QTest::mouseClick(button("saveButton"), Qt::LeftButton);
        EXPECT_TRUE(driver->ran());
    }

    QTreeWidget* tree() { return child<QTreeWidget>(tool.savedQueryWidget(), "queryTree"); }

    /// The entry of the saved query in the first folder; null when it is not listed.
    QTreeWidgetItem* entry(const QString& name)
    {
        QTreeWidgetItem* folder = tree()->topLevelItem(0);
        for (int row = 0; folder && row < folder->childCount(); ++row)
            if (folder->child(row)->text(0) == name)
                return folder->child(row);
        return nullptr;
    }

    /// Clicks the row of the list, as a person opens a saved query.
    void clickItem(QTreeWidgetItem* item)
    {
        ASSERT_NE(item, nullptr);
        tree()->scrollToItem(item);
        QTest::mouseClick(tree()->viewport(), Qt::LeftButton, {},
                          tree()->visualItemRect(item).center());
        criteriatest::settle();
    }

    void clickSaved(const QString& name)
    {
        SCOPED_TRACE(name.toStdString());
        clickItem(entry(name));
    }

    QStringList listed()
    {
        auto* tree = child<QTreeWidget>(tool.savedQueryWidget(), "queryTree");
        QStringList names;
        for (int row = 0; row < tree->topLevelItem(0)->childCount(); ++row)
            names.append(tree->topLevelItem(0)->child(row)->text(0));
        names.sort();
        return names;
    }

    const QueryItem cLogP = criterion("cLogP", CorvaneQuery::NUMBER, CorvaneQuery::GT, {"3"});
};

} // namespace querytooltest
