// The tool table of the three sketchers: each sketcher shows exactly the table's buttons for its
// visibility, in the table's order, and a click on each installs the tool a person expects.
#include "SketcherSessionSupport.h"
#include "SketcherToolTestSupport.h"

#include "canvas/ChemicalDiagramWidget.h"
#include "sketcher/ChemistrySketcherAnyAtomTool.h"
#include "sketcher/ChemistrySketcherDrawTool.h"
#include "sketcher/ChemistrySketcherEraseTool.h"
#include "sketcher/ChemistrySketcherLinkerTool.h"
#include "sketcher/ChemistrySketcherRGroupTool.h"
#include "sketcher/ChemistrySketcherReactionArrowTool.h"
#include "sketcher/ChemistrySketcherSelectTool.h"
#include "sketcher/ChemistrySketcherTemplateTool.h"
#include "sketcher/ChemistrySketcherWidget.h"
#include "sketcher/QuerySketcherWidget.h"
#include "sketcher/SketcherToolTable.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QDir>
#include <QLayout>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

using namespace sketchertest;

namespace {

TEST(SketcherToolTable, ButtonNamesFollowEachSketchersStyle)
{
    const struct
    {
        SketcherKind kind;
        SketcherTool tool;
        const char* name;
    } cases[] = {
        {SketcherKind::Molecule, SketcherTool::Select, "select_button_"},
        {SketcherKind::Molecule, SketcherTool::AnyAtom, "any_atom_button_"},
        {SketcherKind::Molecule, SketcherTool::RGroup, "rgroup_button_"},
        {SketcherKind::Query, SketcherTool::EditConstraints, "edit_constraints_button_"},
        {SketcherKind::Query, SketcherTool::Linker, "linker_button_"},
        {SketcherKind::Reaction, SketcherTool::Select, "selectButton_"},
        {SketcherKind::Reaction, SketcherTool::EditConstraints, "editConstraintsButton_"},
        {SketcherKind::Reaction, SketcherTool::ReactionArrow, "reactionArrowButton_"},
        {SketcherKind::Reaction, SketcherTool::MappingOptions, "mappingOptionsButton_"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(toolButtonName(c.kind, sketcherToolRow(c.tool)), QString::fromLatin1(c.name));
    }
}

/// What a person expects a click on the button to leave installed, written out apart from the
/// table: the tool's class and, for the drawing tools, whether wedges are drawn.
bool isExpectedTool(SketcherTool tool, ChemistrySketcherTool* installed)
{
    auto* draw = dynamic_cast<ChemistrySketcherDrawTool*>(installed);
    switch (tool) {
    case SketcherTool::Select:
        return dynamic_cast<ChemistrySketcherSelectTool*>(installed);
    case SketcherTool::Draw:
        return draw && !draw->wedgeMode();
    case SketcherTool::Wedge:
        return draw && draw->wedgeMode();
    case SketcherTool::Erase:
        return dynamic_cast<ChemistrySketcherEraseTool*>(installed);
    case SketcherTool::RGroup:
        return dynamic_cast<ChemistrySketcherRGroupTool*>(installed);
    case SketcherTool::AnyAtom:
        return dynamic_cast<ChemistrySketcherAnyAtomTool*>(installed);
    case SketcherTool::Linker:
        return dynamic_cast<ChemistrySketcherLinkerTool*>(installed);
    case SketcherTool::Template: {
        // The template button's own action is the cyclopentane it shows.
        auto* ring = dynamic_cast<ChemistrySketcherTemplateTool*>(installed);
        return ring && ring->preview();
    }
    case SketcherTool::ReactionArrow:
        return dynamic_cast<ChemistrySketcherReactionArrowTool*>(installed);
    case SketcherTool::Flip:
    case SketcherTool::EditConstraints:
    case SketcherTool::MappingOptions:
    case SketcherTool::Count:
        break;
    }
    return false;
}

/// The tool buttons of the toolbar layout that a person sees, in layout order.
QStringList shownToolbarButtons(QWidget& sketcher, QLayout* layout)
{
    QStringList names;
    for (int i = 0; i < layout->count(); ++i)
        if (auto* button = qobject_cast<QToolButton*>(layout->itemAt(i)->widget()))
            if (button->isVisibleTo(&sketcher))
                names.append(button->objectName());
    return names;
}

struct SketcherCase
{
    const char* name;
    Kind kind;
    /// The sketcher's visibility word after the setup.
    int visibility;
    /// The shown buttons a person sees, left to right.
    const char* shown;
    std::function<void(QWidget&)> setUp = {};
};

const SketcherCase sketcherCases[] = {
    {"molecule", Kind::Molecule, ChemistrySketcherWidget::defaultToolVisibility,
     "select_button_ draw_button_ erase_button_ wedge_button_ template_button_ flip_button_"},
    {"query", Kind::Query, ~0,
     "select_button_ draw_button_ erase_button_ wedge_button_ linker_button_ template_button_ "
     "flip_button_ edit_constraints_button_"},
    {"query-restricted", Kind::Query, ~LinkerToolBit,
     "select_button_ draw_button_ erase_button_ wedge_button_ template_button_ flip_button_ "
     "edit_constraints_button_",
     [](QWidget& widget) {
         static_cast<QuerySketcherWidget&>(widget).setLinkerToolsHidden(true);
     }},
    {"query-unrestricted", Kind::Query, ~0,
     "select_button_ draw_button_ erase_button_ wedge_button_ linker_button_ template_button_ "
     "flip_button_ edit_constraints_button_",
     [](QWidget& widget) {
         auto& sketcher = static_cast<QuerySketcherWidget&>(widget);
         sketcher.setLinkerToolsHidden(true);
         sketcher.setLinkerToolsHidden(false);
     }},
    {"reaction", Kind::Reaction, ~0,
     "selectButton_ drawButton_ eraseButton_ wedgeButton_ templateButton_ "
     "editConstraintsButton_ reactionArrowButton_ mappingOptionsButton_"},
};

/// The layout of the tool buttons: "buttonLayout_", or the query sketcher's one row.
QLayout* toolbarLayout(QWidget& sketcher)
{
    if (auto* layout = sketcher.findChild<QLayout*>(QStringLiteral("buttonLayout_")))
        return layout;
    return sketcher.findChild<QLayout*>(QStringLiteral("horizontalLayout_2"));
}

/// Runs the check on a shown sketcher of every case, set up as the case says.
void forEachSketcher(const std::function<void(const SketcherCase&, Sketch&)>& check)
{
    for (const SketcherCase& c : sketcherCases) {
        SCOPED_TRACE(c.name);
        Sketch sketch(c.kind);
        if (c.setUp)
            c.setUp(*sketch.widget);
        QApplication::processEvents();
        check(c, sketch);
    }
}

TEST(SketcherToolTable, EachSketcherShowsExactlyTheTablesButtons)
{
    forEachSketcher([](const SketcherCase& c, Sketch& sketch) {
        const SketcherKind kind = sketcherKindOf(c.kind);

        QStringList expected;
        for (const SketcherToolRow& row : sketcherToolRows()) {
            auto* button = sketch.widget->findChild<QAbstractButton*>(toolButtonName(kind, row));
            // A row of another sketcher makes no button here.
            EXPECT_EQ(button != nullptr, contains(row.shownIn, kind)) << row.stem;
            if (toolButtonShown(kind, row, c.visibility))
                expected.append(toolButtonName(kind, row));
            // Grouped rows take part in the one exclusive group; the others in none.
            if (button) {
                EXPECT_EQ(button->group() != nullptr, contains(row.groupedIn, kind)) << row.stem;
                EXPECT_TRUE(!button->group() || button->group()->exclusive());
            }
        }
        QLayout* layout = toolbarLayout(*sketch.widget);
        ASSERT_NE(layout, nullptr);
        const QStringList shown = shownToolbarButtons(*sketch.widget, layout);
        EXPECT_EQ(shown, expected);
        EXPECT_EQ(shown.join(QLatin1Char(' ')), QString::fromLatin1(c.shown));
    });
}

/// Closes the menu a menu button opens on its press.
void closeMenuSoon()
{
    QTimer::singleShot(0, [] {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget()))
            menu->close();
    });
}

TEST(SketcherToolTable, EachButtonInstallsItsTool)
{
    forEachSketcher([](const SketcherCase& c, Sketch& sketch) {
        const SketcherKind kind = sketcherKindOf(c.kind);
        for (const SketcherToolRow& row : sketcherToolRows()) {
            if (!contains(row.shownIn, kind))
                continue;
            SCOPED_TRACE(std::string(row.stem));
            QAbstractButton* button = sketch.toolButton(row.tool);
            ASSERT_NE(button, nullptr);
            // Start each click from the select tool, through its own button.
            sketch.clickTool(SketcherTool::Select);
            const boost::shared_ptr<ChemistrySketcherTool> before = sketch.view->tool();
            const bool opensMenu = row.shape == ToolButtonShape::ConstraintsMenu ||
                                   row.shape == ToolButtonShape::MappingMenu;
            if (!button->isVisibleTo(sketch.widget.get()) || !button->isEnabled()) {
                // A hidden (or disabled) tool still answers its click as the others do.
                if (!opensMenu && button->isEnabled())
                    button->click();
            } else {
                if (opensMenu)
                    closeMenuSoon();
                QTest::mouseClick(button, Qt::LeftButton);
            }
            QApplication::processEvents();
            const boost::shared_ptr<ChemistrySketcherTool> after = sketch.view->tool();
            if (row.shape == ToolButtonShape::Tool || row.shape == ToolButtonShape::TemplateMenu) {
                if (!button->isEnabled())
                    continue;
                EXPECT_NE(after, before) << "a click makes a new tool";
                EXPECT_TRUE(isExpectedTool(row.tool, after.get()));
                EXPECT_TRUE(button->isChecked());
                // One tool button is checked at a time.
                if (row.tool != SketcherTool::Select)
                    EXPECT_FALSE(sketch.toolButton(SketcherTool::Select)->isChecked());
            } else {
                // Flipping and the menus' own buttons leave the tool as it was.
                EXPECT_EQ(after, before);
            }
        }
    });
}

/// A query sketcher whose erase is its own, as a subclass may make it.
class OwnEraseSketcher : public QuerySketcherWidget
{
public:
    int erases = 0;

private:
    void onEraseClicked() override { ++erases; }
};

TEST(SketcherToolTable, QueryEraseButtonRunsTheVirtualErase)
{
    OwnEraseSketcher sketcher;
    sketcher.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sketcher));
    const boost::shared_ptr<ChemistrySketcherTool> before = sketcher.diagramWidget()->tool();
    QTest::mouseClick(sketcher.findChild<QAbstractButton*>(QStringLiteral("erase_button_")),
                      Qt::LeftButton);
    EXPECT_EQ(sketcher.erases, 1);
    EXPECT_EQ(sketcher.diagramWidget()->tool(), before);
}

TEST(SketcherToolTable, ToolbarPictures)
{
    // For a person to compare: the toolbars as they are shown.
    forEachSketcher([](const SketcherCase& c, Sketch& sketch) {
        QWidget& widget = *sketch.widget;
        widget.resize(780, 300);
        QApplication::processEvents();
        const QRect toolbar = toolbarLayout(widget)->geometry();
        const QString folder = QStringLiteral(VARNEX_TEST_OUTPUT_DIR "/toolbars");
        ASSERT_TRUE(QDir().mkpath(folder));
        EXPECT_TRUE(
            widget.grab(QRect(0, 0, widget.width(), toolbar.bottom() + 2))
                .save(QDir(folder).filePath(QString::fromLatin1(c.name) + QStringLiteral(".png")),
                      "PNG"));
    });
}

} // namespace
