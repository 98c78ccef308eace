#pragma once

// One shown sketcher of each kind (molecule, query, reaction) with the buttons, keys and pastes a
// person uses on it, and the texts it writes.

#include "canvas/ChemicalDiagramWidget.h"
#include "sketcher/SketcherToolTable.h"

#include <QString>
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

class GraphicsAtom;
class QAbstractButton;
class QMenu;

namespace sketchertest {

enum class Kind
{
    Molecule,
    Query,
    Reaction,
};

const char* kindName(Kind kind);
SketcherKind sketcherKindOf(Kind kind);
/// The tool of the row with that object-name stem; fails the test when there is none.
SketcherTool toolOfStem(const char* stem);

/// That many copies of one structure of 15 heavy atoms and 16 bonds, as one SMILES text.
std::string copiesOfOneStructure(int copies);

/// One shown sketcher of the kind, 640 x 460, with the drawing focused.
struct Sketch
{
    explicit Sketch(Kind kind);

    /// A key clicked on the drawing (Control held unless told otherwise).
    void keys(int key, Qt::KeyboardModifiers modifiers = Qt::ControlModifier) const;
    /// Puts the text on the clipboard and presses Ctrl+V on the drawing.
    void paste(const char* text) const;
    /// The toolbar button of that object name; fails the test when there is none.
    QAbstractButton* button(const char* molecularName, const char* reactionName) const;
    /// Clicks Reset or Clean.
    void reset() const;
    void clean() const;
    /// The toolbar button of the tool; fails the test when there is none.
    QAbstractButton* toolButton(SketcherTool tool) const;
    /// Clicks the toolbar button of the tool (or of the object-name stem).
    void clickTool(SketcherTool tool) const;
    void clickTool(const char* stem) const;
    /// The menu of the template or flip button.
    QMenu* buttonMenu(SketcherTool tool) const;
    QMenu* buttonMenu(const char* stem) const;
    /// The shown buttons whose click installs a tool: the tool buttons and the template button.
    std::vector<SketcherTool> clickableTools() const;
    /// The first heavy atom in child order, or null.
    GraphicsAtom* firstAtom() const;
    /// What the sketcher writes: SMILES, SMARTS or SMIRKS.
    std::string written() const;

    Kind kind;
    std::unique_ptr<QWidget> widget;
    ChemicalDiagramWidget* view = nullptr;
};

/// Pastes that many copies of one structure, installs the draw tool, brings the first heavy atom
/// to the middle of the view and hovers it: the viewport point of that atom.
QPoint readyToDrawFromFirstAtom(Sketch& sketch, int copies);

/// What the kept look-ups under the pointer and near a point answer differently from a walk
/// over every item: QGraphicsView::items at viewport points over the whole view and at every
/// atom and bond, and the atom near or on a segment from each atom; empty when all agree.
std::string hitLookupFault(const ChemicalDiagramWidget& view);

} // namespace sketchertest
