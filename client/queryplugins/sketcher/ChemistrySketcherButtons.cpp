/*
 * Supplies the icons and texts for the sketcher's flip, rotate and ring menus, looked up by an
 * integer kind. Flip and rotate kinds index a table; ring kinds go through a switch that draws the
 * picture from a structure.
 */
#include "sketcher/ChemistrySketcherButtons.h"

#include "sketcher/ChemistrySketcherTemplateTool.h"

#include <QMenu>

#include <iterator>

ChemistrySketcherFlipButton::ChemistrySketcherFlipButton(QWidget* parent)
    : UtilsQt::IconToolButton(parent, 16)
{
}

ChemistrySketcherTemplateButton::ChemistrySketcherTemplateButton(QWidget* parent)
    : UtilsQt::IconToolButton(parent, 21)
{
    // The menu is narrowed to suit entries that are pictures without text.
    if (menu())
        menu()->setFixedWidth(menuWidth);
}

namespace {

struct FlipRotateEntry
{
    const char* iconPath;
    const char* text;
};

/// By kind; the texts are UTF-8 (degree sign).
constexpr FlipRotateEntry flipRotateEntries[] = {
    {":/resources/flip-horizontal.svg", "Flip horizontally"},
    {":/resources/flip-vertical.svg", "Flip vertically"},
    {":/resources/rotate-clockwise.svg", "Rotate 90\u00B0 clockwise"},
    {":/resources/rotate-anticlockwise.svg", "Rotate 90\u00B0 anti-clockwise"},
};

// The kind is the table index, so the rows must keep the order of FlipRotateKind: 2 gives the
// clockwise row, while -1 and 4 give null.
const FlipRotateEntry* flipRotateEntry(int kind)
{
    return kind >= 0 && kind < int(std::size(flipRotateEntries)) ? &flipRotateEntries[kind]
                                                                 : nullptr;
}

} // namespace

QString flipRotateIconPath(int kind)
{
    const FlipRotateEntry* entry = flipRotateEntry(kind);
    return entry ? QString::fromLatin1(entry->iconPath) : QString();
}

QString flipRotateActionText(int kind)
{
    const FlipRotateEntry* entry = flipRotateEntry(kind);
    // The degree sign takes two bytes in UTF-8; read as Latin-1 it would show as two characters.
    return entry ? QString::fromUtf8(entry->text) : QString();
}

QIcon ringTemplateIcon(int kind)
{
    // Plain rings are SMILES strings: C1CCCC1 is five carbons, the two 1s closing the ring. The
    // variable ring is built as a query template instead. Unknown kinds get benzene, not an empty
    // icon.
    switch (kind) {
    case ChemistrySketcherTemplateTool::Cyclopentane:
        return templateIcon(QStringLiteral("C1CCCC1"), 90.0);
    case ChemistrySketcherTemplateTool::Cyclohexane:
        return templateIcon(QStringLiteral("C1CCCCC1"), 0.0);
    case ChemistrySketcherTemplateTool::Cycloheptane:
        return templateIcon(QStringLiteral("C1CCCCCC1"), 0.0);
    case ChemistrySketcherTemplateTool::VariableRing:
        return queryTemplateIcon(variableRingTemplate(5, 7), 30.0);
    default:
        return templateIcon(QStringLiteral("c1ccccc1"), 0.0);
    }
}
