#pragma once

// What the concrete editing tools share: atom creation through the tool, merging a dropped atom
// into another, the collision and hydrogen helpers, the any-atom tests, label numbering and the
// tool cursors.

#include "canvas/ChemistrySketcherTool.h"
#include "canvas/ItemHelpers.h"

#include <QCursor>
#include <QList>
#include <QPoint>
#include <QPointF>
#include <QSet>
#include <QString>

#include <boost/make_shared.hpp>
#include <boost/shared_ptr.hpp>

#include <type_traits>
#include <utility>

class GraphicsAtom;
class GraphicsBond;
class GraphicsMolecule;

namespace corvane {
class Molecule;
} // namespace corvane

/// The common base of the sketcher's tools.
class SketcherToolBase : public ChemistrySketcherTool
{
public:
    using ChemistrySketcherTool::ChemistrySketcherTool;

    /// A new atom of the element at the point (scene molecule coordinates), neither movable nor
    /// selectable, carrying the tool flag; null without a scene molecule.
    GraphicsAtom* addAtomAt(int elementType, const QPointF& point);
    /// The value of the view's MarkToolAtoms bit, given to every item a tool creates.
    std::uint8_t currentToolFlag() const;
};

/// Installs a new tool on the view and returns it for further setup. The tool is made on the view
/// and the further arguments, or, when it is made on a controller, on the arguments alone.
template <class Tool, class... Args>
boost::shared_ptr<Tool> installTool(ChemicalDiagramWidget* view, Args&&... args)
{
    boost::shared_ptr<Tool> tool;
    if constexpr (std::is_constructible_v<Tool, ChemicalDiagramWidget*, Args...>)
        tool = boost::make_shared<Tool>(view, std::forward<Args>(args)...);
    else
        tool = boost::make_shared<Tool>(std::forward<Args>(args)...);
    view->setTool(tool);
    return tool;
}

/// ":/resources/cursor_bond32x32.svg" at 32 x 32, hot spot (0, 0).
QCursor bondCursor();
/// ":/resources/cursor_eraser32x32.svg" at 32 x 32, hot spot (0, 0).
QCursor eraserCursor();

/// Moves the source's bonds and linkers onto the target, deletes the source and drops the bonds
/// that became doubled. Nothing when source and target are the same item.
void mergeAtomInto(ChemistrySketcherTool* tool, GraphicsAtom* source, GraphicsAtom* target,
                   GraphicsMolecule* scene);
/// The first bond of a's list that b also has, or null.
GraphicsBond* commonBond(const GraphicsAtom* a, const GraphicsAtom* b);
/// Atoms colliding with any of the list, outside the list, each once; mode 1 only enabled ones.
QList<GraphicsAtom*> collidingAtomsOf(const QList<GraphicsAtom*>& atoms,
                                      const GraphicsMolecule* scene, int mode);
QList<GraphicsAtom*> nonHydrogenAtoms(const QList<GraphicsAtom*>& atoms);
/// Adds or removes the atom's hydrogen items as the toolkit counts them; an empty molecule is
/// built from the atom's scene molecule.
void syncHydrogens(GraphicsAtom* atom, boost::shared_ptr<corvane::Molecule> molecule = {});

bool isAnyAtomItem(const GraphicsAtom* atom);
/// The bond at the viewport point when no atom is there, else null.
GraphicsBond* bondWithoutAtomAt(const ChemicalDiagramWidget* view, const QPoint& viewPoint);
bool bondTouchesTerminalAnyAtom(const GraphicsBond* bond);
QList<GraphicsAtom*> terminalAnyAtomNeighbours(const GraphicsAtom* atom);

/// base unchanged when free (modes 0, 1), else base plus the lowest free number from 1; modes
/// 1 and 3 write the number in angle brackets.
QString uniqueLabel(const QSet<QString>& names, const QString& base, unsigned mode);
