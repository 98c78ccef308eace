/*
 * Turns one compile-time table into the toolbars of three sketchers. Each row says what its button
 * looks like, which tool a click installs and, as bit sets, which sketchers show, check, group or
 * embolden it. A sketcher first calls build(), which stores its kind and fills one button slot per
 * tool; grouping, click handling and visibility then walk the same rows and skip the empty slots,
 * so before build() they do nothing. Rows are found by enumerator value, which is why the table
 * order is checked while compiling.
 */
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

// There is no separate wedge tool: this is the draw tool, switched to wedge mode after it is set
// on the view.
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
    // Without a controller nothing is installed and the view keeps the tool it had. With one,
    // installTool() gives the tool the view as well only if its constructor accepts it.
    if (context.controller)
        installTool<ChemistrySketcherReactionArrowTool>(context.view, context.controller);
}

using enum SketcherTool;
using enum ToolButtonShape;
using enum SketcherKind;

// Fields a row leaves out keep their defaults, so a row without a visibilityBit cannot be hidden
// by the visibility word. The sets are sums of bits: Molecule | Query is 0x1 + 0x2 = 0x3. Each
// sketcher shows eight of the twelve rows, though not the same eight. EditConstraints shows how
// the sets vary: both the query and the reaction sketcher have it, but it is checkable only in the
// first and grouped only in the second.
constexpr std::array<SketcherToolRow, sketcherToolCount> rows{{
    {.tool = Select,
     .stem = "select",
     .icon = ":/resources/pointer.svg",
     .install = installSelect,
     .shownIn = everySketcher,
     .checkableIn = everySketcher,
     .groupedIn = everySketcher},
    {.tool = Draw,
     .stem = "draw",
     .icon = ":/resources/single-bond.svg",
     .toolTip = "Use this tool to sketch atoms and bonds and to edit bond types",
     .install = installDraw,
     .visibilityBit = DrawToolBit,
     .shownIn = everySketcher,
     .checkableIn = everySketcher,
     .groupedIn = everySketcher},
    {.tool = Erase,
     .stem = "erase",
     .icon = ":/resources/eraser.svg",
     .install = installErase,
     .visibilityBit = EraseToolBit,
     .shownIn = everySketcher,
     .checkableIn = everySketcher,
     .groupedIn = everySketcher,
     .fixedSizePolicyIn = only(Molecule)},
    {.tool = Wedge,
     .stem = "wedge",
     .icon = ":/resources/solid-wedge.svg",
     .install = installWedge,
     .visibilityBit = WedgeToolBit,
     .shownIn = everySketcher,
     .checkableIn = everySketcher,
     .groupedIn = everySketcher},
    {.tool = RGroup,
     .stem = "rgroup",
     .icon = ":/resources/rgroup.svg",
     .install = installRGroup,
     .visibilityBit = RGroupToolBit,
     .shownIn = only(Molecule),
     .checkableIn = only(Molecule),
     .boldIn = only(Molecule),
     .groupedIn = only(Molecule)},
    {.tool = AnyAtom,
     .stem = "any_atom",
     .text = "X",
     .install = installAnyAtom,
     .visibilityBit = AnyAtomToolBit,
     .shownIn = only(Molecule),
     .checkableIn = only(Molecule),
     .boldIn = only(Molecule),
     .groupedIn = only(Molecule)},
    {.tool = Linker,
     .stem = "linker",
     .icon = ":/resources/linker.svg",
     .toolTip = "Use this tool to constrain the bond path length between two atoms",
     .install = installLinker,
     .visibilityBit = LinkerToolBit,
     .shownIn = only(Query),
     .checkableIn = only(Query),
     .boldIn = only(Query),
     .groupedIn = only(Query)},
    {.tool = Template,
     .stem = "template",
     .shape = TemplateMenu,
     .icon = ":/resources/cyclopentane.svg",
     .install = installedByItsMenu,
     .visibilityBit = TemplateToolBit,
     .shownIn = everySketcher,
     .checkableIn = everySketcher,
     .groupedIn = everySketcher},
    {.tool = Flip,
     .stem = "flip",
     .shape = FlipMenu,
     .icon = ":/resources/flip-horizontal.svg",
     .install = installedByItsMenu,
     .shownIn = Molecule | Query,
     .groupedIn = Molecule | Query},
    {.tool = EditConstraints,
     .stem = "edit_constraints",
     .shape = ConstraintsMenu,
     .icon = ":/resources/edit_property21x21.svg",
     .toolTip = "Edit atom and bond constraints",
     .install = installedByItsMenu,
     .shownIn = Query | Reaction,
     .checkableIn = only(Query),
     .boldIn = only(Query),
     .groupedIn = only(Reaction)},
    {.tool = ReactionArrow,
     .stem = "reaction_arrow",
     .icon = ":/resources/right-arrow.svg",
     .toolTip = "Use this tool to add a reaction arrow",
     .install = installReactionArrow,
     .shownIn = only(Reaction),
     .checkableIn = only(Reaction),
     .groupedIn = only(Reaction),
     .gapBeforeIn = only(Reaction)},
    {.tool = MappingOptions,
     .stem = "mapping_options",
     .shape = MappingMenu,
     .icon = ":/resources/mappingcursor.svg",
     .toolTip = "Edit atom map IDs",
     .install = installedByItsMenu,
     .shownIn = only(Reaction),
     .checkableIn = only(Reaction),
     .groupedIn = only(Reaction)},
}};

// An enumerator added without its row leaves a zeroed last entry, whose tool is 0 and not its
// index, so the check fails. Texts may be empty but not null, because build() reads their first
// character.
constexpr bool rowsFollowTheTools()
{
    for (int i = 0; i < sketcherToolCount; ++i)
        if (int(rows[i].tool) != i || rows[i].stem.empty() || rows[i].text == nullptr ||
            rows[i].toolTip == nullptr || rows[i].shownIn == noSketcher)
            return false;
    return true;
}

// Menu rows carry installedByItsMenu, so a null installer can only mean that the field was
// forgotten.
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
    // translate() returns the source text when no translation is found, so the reaction sketcher
    // then shows the same wording as the others.
    return kind == SketcherKind::Reaction
               ? QCoreApplication::translate("GenericReactionSketcherWidget", text)
               : QString::fromUtf8(text);
}

// The constraints and mapping menus share a plain menu button, while template and flip have
// classes of their own. A new shape needs its case here, since build() uses the returned button
// right away.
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

// Deliberately empty: it gives menu rows a non-null installer, as the compile-time check demands,
// and calling it leaves the current tool in place.
void installedByItsMenu(const ToolContext&) {}

const std::array<SketcherToolRow, sketcherToolCount>& sketcherToolRows()
{
    return toolrows::rows;
}

// Indexes directly by enumerator value, which holds because the rows are checked to be in
// enumerator order. Count is not a tool and lies one past the last row.
const SketcherToolRow& sketcherToolRow(SketcherTool tool)
{
    return toolrows::rows[int(tool)];
}

QString toolButtonName(SketcherKind kind, const SketcherToolRow& row)
{
    // A string_view need not end in a null character, so its length is passed along.
    const QString stem = QString::fromLatin1(row.stem.data(), qsizetype(row.stem.size()));
    if (kind != SketcherKind::Reaction)
        return stem + QStringLiteral("_button_");
    // Turns the stem into camel case: an underscore is dropped and raises the next letter, so
    // "edit_constraints" becomes "editConstraintsButton_" here and "edit_constraints_button_" in
    // the other sketchers.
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

// The sketcher set comes first, then the bit. With the word 0x0A the draw (0x2) and wedge (0x8)
// buttons show and erase (0x4) is hidden, while flip, having no bit, shows in the molecule and
// query sketchers whatever the word is.
bool toolButtonShown(SketcherKind kind, const SketcherToolRow& row, int visibility)
{
    return contains(row.shownIn, kind) &&
           (row.visibilityBit == AlwaysShown || (visibility & row.visibilityBit) != 0);
}

void SketcherToolButtons::build(SketcherKind kind, QWidget* parent, QBoxLayout* layout)
{
    // Kept because addToGroup() and applyVisibility() read the rows for this kind later.
    m_kind = kind;
    for (const SketcherToolRow& row : toolrows::rows) {
        if (!contains(row.shownIn, kind))
            continue;
        // The byte array needs a name of its own: makeButton() gets a pointer into it, which must
        // stay valid during the call.
        const QByteArray name = toolButtonName(kind, row).toLatin1();
        QAbstractButton* button =
            toolrows::makeButton(row.shape, parent, name.constData(), row.icon);
        button->setCheckable(contains(row.checkableIn, kind));
        // Tests the first character, so a row with an empty text or tool tip leaves what the
        // button already has.
        if (*row.text)
            button->setText(toolrows::rowText(kind, row.text));
        if (*row.toolTip)
            button->setToolTip(toolrows::rowText(kind, row.toolTip));
        if (contains(row.boldIn, kind))
            setBoldFont(button);
        if (contains(row.fixedSizePolicyIn, kind))
            button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        // The spacer goes in before the button, so the gap ends up in front of it; the layout
        // takes ownership of the item.
        if (contains(row.gapBeforeIn, kind))
            layout->addItem(new QSpacerItem(10, 20, QSizePolicy::Fixed, QSizePolicy::Minimum));
        layout->addWidget(button);
        // Stored by tool and not by position in the toolbar, so the slots of rows this sketcher
        // does not show stay null.
        m_buttons[int(row.tool)] = button;
    }
}

// A button can be checkable and still stay out of the group, as the constraints button of the
// query sketcher does; its checked state is then independent of the chosen tool.
void SketcherToolButtons::addToGroup(QButtonGroup& group) const
{
    for (const SketcherToolRow& row : toolrows::rows)
        if (QAbstractButton* button = m_buttons[int(row.tool)];
            button && contains(row.groupedIn, m_kind))
            group.addButton(button);
}

// Slots are filled only for rows of this sketcher, so in practice the visibility bit alone
// decides. Buttons are hidden, not destroyed, and can come back with another word.
void SketcherToolButtons::applyVisibility(int visibility) const
{
    for (const SketcherToolRow& row : toolrows::rows)
        if (QAbstractButton* button = m_buttons[int(row.tool)])
            button->setVisible(toolButtonShown(m_kind, row, visibility));
}

QList<QAbstractButton*> SketcherToolButtons::all() const
{
    QList<QAbstractButton*> buttons;
    // Slot order is row order, so the list runs as the toolbar does, without the empty slots.
    for (QAbstractButton* button : m_buttons)
        if (button)
            buttons.append(button);
    return buttons;
}
