#pragma once

// The tool buttons of the three sketchers' toolbars, one row each: the object-name stem, icon,
// text and tool tip, the tool a click installs, the visibility bit and the sketchers that show
// the button. Each sketcher builds its tool strip, exclusive group, click handling and visibility
// from the rows; a new tool is its enumerator, its row and its tool's own code.

#include <QAbstractButton>
#include <QButtonGroup>
#include <QString>

#include <array>
#include <string_view>

class ChemicalDiagramGenericReactionController;
class ChemicalDiagramWidget;
class QAbstractButton;
class QBoxLayout;
class QWidget;

/// The sketchers, as bits of a row's sketcher sets.
enum class SketcherKind : unsigned
{
    Molecule = 0x1,
    Query = 0x2,
    Reaction = 0x4,
};

using SketcherKinds = unsigned;
constexpr SketcherKinds noSketcher = 0;
constexpr SketcherKinds everySketcher = 0x7;
constexpr SketcherKinds operator|(SketcherKind a, SketcherKind b)
{
    return unsigned(a) | unsigned(b);
}
constexpr SketcherKinds only(SketcherKind kind)
{
    return unsigned(kind);
}
constexpr bool contains(SketcherKinds kinds, SketcherKind kind)
{
    return (kinds & unsigned(kind)) != 0;
}

/// The rows, in toolbar order.
enum class SketcherTool : int
{
    Select,
    Draw,
    Erase,
    Wedge,
    RGroup,
    AnyAtom,
    Linker,
    Template,
    Flip,
    EditConstraints,
    ReactionArrow,
    MappingOptions,
    /// The number of tools; a tool added above without its row fails to compile.
    Count,
};
constexpr int sketcherToolCount = int(SketcherTool::Count);

/// Bits of a sketcher's tool visibility word; a row with no bit is shown whatever the word says.
enum ToolVisibilityBit : int
{
    AlwaysShown = 0,
    SelectToolBit = 0x1,
    DrawToolBit = 0x2,
    EraseToolBit = 0x4,
    WedgeToolBit = 0x8,
    RGroupToolBit = 0x10,
    AnyAtomToolBit = 0x20,
    TemplateToolBit = 0x40,
    LinkerToolBit = 0x100,
};

/// The kind of button a row makes: a 30 x 30 tool button, or one of the 45 x 30 menu buttons.
enum class ToolButtonShape
{
    Tool,
    TemplateMenu,
    FlipMenu,
    ConstraintsMenu,
    MappingMenu,
};

/// What a row's tool is made on.
struct ToolContext
{
    ChemicalDiagramWidget* view = nullptr;
    /// The reaction sketcher's controller; null in the other sketchers.
    ChemicalDiagramGenericReactionController* controller = nullptr;
};

using ToolInstaller = void (*)(const ToolContext& context);

/// A row states what it has; the sets it leaves out are empty.
struct SketcherToolRow
{
    SketcherTool tool;
    /// "any_atom" names "any_atom_button_" in the molecule and query sketchers and
    /// "anyAtomButton_" in the reaction sketcher.
    std::string_view stem;
    ToolButtonShape shape = ToolButtonShape::Tool;
    /// Resource path; null for none.
    const char* icon = nullptr;
    const char* text = "";
    const char* toolTip = "";
    /// Installs the tool a click on the button means; a menu button's menu installs its own.
    ToolInstaller install = nullptr;
    int visibilityBit = AlwaysShown;
    SketcherKinds shownIn = noSketcher;
    SketcherKinds checkableIn = noSketcher;
    SketcherKinds boldIn = noSketcher;
    /// Sketchers whose exclusive tool group holds the button.
    SketcherKinds groupedIn = noSketcher;
    /// Sketchers that give the button a fixed size policy.
    SketcherKinds fixedSizePolicyIn = noSketcher;
    /// Sketchers that put a 10 x 20 fixed gap before the button.
    SketcherKinds gapBeforeIn = noSketcher;
};

/// Installer of the menu buttons: their menu actions install the tools.
void installedByItsMenu(const ToolContext& context);

const std::array<SketcherToolRow, sketcherToolCount>& sketcherToolRows();
const SketcherToolRow& sketcherToolRow(SketcherTool tool);
/// The row's button object name in the sketcher.
QString toolButtonName(SketcherKind kind, const SketcherToolRow& row);
/// Whether the sketcher shows the row's button under the visibility word.
bool toolButtonShown(SketcherKind kind, const SketcherToolRow& row, int visibility);

/// The tool buttons of one sketcher, by row; null for rows the sketcher has none of.
class SketcherToolButtons
{
public:
    /// Makes the sketcher's buttons on the parent, in row order, and adds them to the layout.
    void build(SketcherKind kind, QWidget* parent, QBoxLayout* layout);
    /// Adds the grouped buttons to the exclusive group, in row order.
    void addToGroup(QButtonGroup& group) const;
    /// Calls the handler with the row's tool on every click of a tool-shaped button.
    template <class Receiver, class Handler>
    void connectClicks(Receiver* receiver, Handler handler) const;
    /// Shows or hides every button by the visibility word.
    void applyVisibility(int visibility) const;
    /// Every button of the sketcher, in row order.
    QList<QAbstractButton*> all() const;

    QAbstractButton* operator[](SketcherTool tool) const { return m_buttons[int(tool)]; }
    template <class Button> Button* get(SketcherTool tool) const
    {
        return static_cast<Button*>(m_buttons[int(tool)]);
    }

private:
    SketcherKind m_kind = SketcherKind::Molecule;
    std::array<QAbstractButton*, sketcherToolCount> m_buttons{};
};

template <class Receiver, class Handler>
void SketcherToolButtons::connectClicks(Receiver* receiver, Handler handler) const
{
    for (const SketcherToolRow& row : sketcherToolRows())
        if (QAbstractButton* button = m_buttons[int(row.tool)];
            button && row.shape == ToolButtonShape::Tool)
            QObject::connect(button, &QAbstractButton::clicked, receiver,
                             [receiver, handler, tool = row.tool] { (receiver->*handler)(tool); });
}
