#include "sketcher/SketcherToolTable.h"

#include "sketcher/ChemistrySketcherAnyAtomTool.h"
#include "sketcher/ChemistrySketcherButtons.h"
#include "sketcher/ChemistrySketcherDrawTool.h"
#include "sketcher/ChemistrySketcherEraseTool.h"
#include "sketcher/ChemistrySketcherLinkerTool.h"
#include "sketcher/ChemistrySketcherRGroupTool.h"
#include "sketcher/ChemistrySketcherReactionArrowTool.h"
#include "sketcher/ChemistrySketcherSelectTool.h"
#include "sketcher/SketcherToolbar.h"
#include "utilsqt/ToolButtonWithMenu.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QCoreApplication>
#include <QSpacerItem>
#include <QToolButton>

namespace {
namespace toolrows {

void installSelect(const ToolContext& context)
{
    installTool<ChemistrySketcherSelectTool>(context.view);
}

void installDraw(const ToolContext& context)
{
    installTool<ChemistrySketcherDrawTool>(context.view);
}

void installErase(const ToolContext& context)
{
    installTool<ChemistrySketcherEraseTool>(context.view);
}

void installWedge(const ToolContext& context)
{
    installTool<ChemistrySketcherDrawTool>(context.view)->setWedgeMode(true);
}

void installRGroup(const ToolContext& context)
{
    installTool<ChemistrySketcherRGroupTool>(context.view);
}

void installAnyAtom(const ToolContext& context)
{
    installTool<ChemistrySketcherAnyAtomTool>(context.view);
}

void installLinker(const ToolContext& context)
{
    installTool<ChemistrySketcherLinkerTool>(context.view, true);
}

void installReactionArrow(const ToolContext& context)
{
    if (context.controller)
        installTool<ChemistrySketcherReactionArrowTool>(context.view, context.controller);
}

using enum SketcherTool;
using enum ToolButtonShape;
using enum SketcherKind;

constexpr SketcherKinds molecular = Molecule | Query;

constexpr std::array<SketcherToolRow, sketcherToolCount> rows{{
    // tool, stem, shape, icon, text, tool tip, install, visibility bit,
    // shown, checkable, bold, grouped, fixed size policy, gap before
    {Select, "select", Tool, ":/resources/pointer.svg", "", "", installSelect, AlwaysShown,
     everySketcher, everySketcher, noSketcher, everySketcher, noSketcher, noSketcher},
    {Draw, "draw", Tool, ":/resources/single-bond.svg", "",
     "Use this tool to sketch atoms and bonds and to edit bond types", installDraw, DrawToolBit,
     everySketcher, everySketcher, noSketcher, everySketcher, noSketcher, noSketcher},
    {Erase, "erase", Tool, ":/resources/eraser.svg", "", "", installErase, EraseToolBit,
     everySketcher, everySketcher, noSketcher, everySketcher, unsigned(Molecule), noSketcher},
    {Wedge, "wedge", Tool, ":/resources/solid-wedge.svg", "", "", installWedge, WedgeToolBit,
     everySketcher, everySketcher, noSketcher, everySketcher, noSketcher, noSketcher},
    {RGroup, "rgroup", Tool, ":/resources/rgroup.svg", "", "", installRGroup, RGroupToolBit,
     unsigned(Molecule), everySketcher, unsigned(Molecule), everySketcher, noSketcher, noSketcher},
    {AnyAtom, "any_atom", Tool, nullptr, "X", "", installAnyAtom, AnyAtomToolBit,
     unsigned(Molecule), everySketcher, unsigned(Molecule), everySketcher, noSketcher, noSketcher},
    {Linker, "linker", Tool, ":/resources/linker.svg", "",
     "Use this tool to constrain the bond path length between two atoms", installLinker,
     LinkerToolBit, unsigned(Query), everySketcher, unsigned(Query), everySketcher, noSketcher,
     noSketcher},
    {Template, "template", TemplateMenu, ":/resources/cyclopentane.svg", "", "", installedByItsMenu,
     TemplateToolBit, everySketcher, everySketcher, noSketcher, everySketcher, noSketcher,
     noSketcher},
    {Flip, "flip", FlipMenu, ":/resources/flip-horizontal.svg", "", "", installedByItsMenu,
     AlwaysShown, molecular, noSketcher, noSketcher, molecular, noSketcher, noSketcher},
    {EditConstraints, "edit_constraints", ConstraintsMenu, ":/resources/edit_property21x21.svg", "",
     "Edit atom and bond constraints", installedByItsMenu, AlwaysShown, Query | Reaction,
     unsigned(Query), unsigned(Query), unsigned(Reaction), noSketcher, noSketcher},
    {ReactionArrow, "reaction_arrow", Tool, ":/resources/right-arrow.svg", "",
     "Use this tool to add a reaction arrow", installReactionArrow, AlwaysShown, unsigned(Reaction),
     everySketcher, noSketcher, everySketcher, noSketcher, unsigned(Reaction)},
    {MappingOptions, "mapping_options", MappingMenu, ":/resources/mappingcursor.svg", "",
     "Edit atom map IDs", installedByItsMenu, AlwaysShown, unsigned(Reaction), unsigned(Reaction),
     noSketcher, unsigned(Reaction), noSketcher, noSketcher},
}};

constexpr bool rowsFollowTheTools()
{
    for (int i = 0; i < sketcherToolCount; ++i)
        if (int(rows[i].tool) != i || rows[i].stem.empty() || rows[i].text == nullptr ||
            rows[i].toolTip == nullptr || rows[i].shownIn == noSketcher)
            return false;
    return true;
}

constexpr bool rowsHaveTheirInstallers()
{
    for (const SketcherToolRow& row : rows)
        if (row.install == nullptr)
            return false;
    return true;
}

static_assert(rowsFollowTheTools(), "tool rows must follow SketcherTool: one row per tool, in "
                                    "its order, with a stem, texts and a sketcher that shows it");
// The undefined-behaviour sanitizer takes a function's address for a run-time value.
#if !defined(__SANITIZE_ADDRESS__)
static_assert(rowsHaveTheirInstallers(), "every tool row needs the installer of its tool");
#endif

/// The reaction sketcher translates its texts in its own context; the others show them as they
/// stand.
QString rowText(SketcherKind kind, const char* text)
{
    return kind == SketcherKind::Reaction
               ? QCoreApplication::translate("GenericReactionSketcherWidget", text)
               : QString::fromUtf8(text);
}

QAbstractButton* makeButton(ToolButtonShape shape, QWidget* parent, const char* name,
                            const char* icon)
{
    switch (shape) {
    case Tool:
        return toolbarToolButton(parent, name, icon);
    case TemplateMenu:
        return toolbarMenuButton<ChemistrySketcherTemplateButton>(parent, name, icon);
    case FlipMenu:
        return toolbarMenuButton<ChemistrySketcherFlipButton>(parent, name, icon);
    case ConstraintsMenu:
    case MappingMenu:
        return toolbarMenuButton<UtilsQt::ToolButtonWithMenu>(parent, name, icon);
    }
    return nullptr;
}

} // namespace toolrows
} // namespace

void installedByItsMenu(const ToolContext&) {}

const std::array<SketcherToolRow, sketcherToolCount>& sketcherToolRows()
{
    return toolrows::rows;
}

const SketcherToolRow& sketcherToolRow(SketcherTool tool)
{
    return toolrows::rows[int(tool)];
}

QString toolButtonName(SketcherKind kind, const SketcherToolRow& row)
{
    const QString stem = QString::fromLatin1(row.stem.data(), qsizetype(row.stem.size()));
    if (kind != SketcherKind::Reaction)
        return stem + QStringLiteral("_button_");
    QString name;
    bool capital = false;
    for (const QChar c : stem) {
        if (c == QLatin1Char('_')) {
            capital = true;
            continue;
        }
        name += capital ? c.toUpper() : c;
        capital = false;
    }
    return name + QStringLiteral("Button_");
}

bool toolButtonShown(SketcherKind kind, const SketcherToolRow& row, int visibility)
{
    return contains(row.shownIn, kind) &&
           (row.visibilityBit == AlwaysShown || (visibility & row.visibilityBit) != 0);
}

void SketcherToolButtons::build(SketcherKind kind, QWidget* parent, QBoxLayout* layout)
{
    m_kind = kind;
    for (const SketcherToolRow& row : toolrows::rows) {
        if (!contains(row.shownIn, kind))
            continue;
        const QByteArray name = toolButtonName(kind, row).toLatin1();
        QAbstractButton* button =
            toolrows::makeButton(row.shape, parent, name.constData(), row.icon);
        button->setCheckable(contains(row.checkableIn, kind));
        if (*row.text)
            button->setText(toolrows::rowText(kind, row.text));
        if (*row.toolTip)
            button->setToolTip(toolrows::rowText(kind, row.toolTip));
        if (contains(row.boldIn, kind))
            setBoldFont(button);
        if (contains(row.fixedSizePolicyIn, kind))
            button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        if (contains(row.gapBeforeIn, kind))
            layout->addItem(new QSpacerItem(10, 20, QSizePolicy::Fixed, QSizePolicy::Minimum));
        layout->addWidget(button);
        m_buttons[int(row.tool)] = button;
    }
}

void SketcherToolButtons::addToGroup(QButtonGroup& group) const
{
    for (const SketcherToolRow& row : toolrows::rows)
        if (QAbstractButton* button = m_buttons[int(row.tool)];
            button && contains(row.groupedIn, m_kind))
            group.addButton(button);
}

void SketcherToolButtons::applyVisibility(int visibility) const
{
    for (const SketcherToolRow& row : toolrows::rows)
        if (QAbstractButton* button = m_buttons[int(row.tool)])
            button->setVisible(toolButtonShown(m_kind, row, visibility));
}

QList<QAbstractButton*> SketcherToolButtons::all() const
{
    QList<QAbstractButton*> buttons;
    for (QAbstractButton* button : m_buttons)
        if (button)
            buttons.append(button);
    return buttons;
}
