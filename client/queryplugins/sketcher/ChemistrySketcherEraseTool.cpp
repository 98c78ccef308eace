/*
 * Erases the atom, bond or linker under a left press and refuses items whose flags forbid it.
 * activate() prepares the items by switching dragging, selecting and label editing off and keeping
 * the hover mark for erasable ones. A press then looks for an atom, a bond and a linker in that
 * order and acts on the first it finds. Bonds and linkers record their undo step before the
 * removal, while an atom's step waits until the drawing has been compared before and after.
 */
#include "sketcher/ChemistrySketcherEraseTool.h"

#include "canvas/CanvasGeometry.h"
#include "canvas/DiagramEdit.h"
#include "canvas/GraphicsAtom.h"
#include "canvas/GraphicsBond.h"
#include "canvas/GraphicsLinker.h"
#include "canvas/GraphicsMolecule.h"
#include "chemistry/Atom.h"

#include <QMouseEvent>

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

namespace {

/// Each atom's element and bond count, sorted: what an erased atom changes unless the
/// toolkit puts it back.
std::vector<std::pair<int, int>> composition(const GraphicsMolecule& scene)
{
    // Sorting makes the comparison independent of scene order, so a hydrogen that is removed and
    // put back at another place in the list counts as no change. An item without a chemistry atom
    // is entered as -1.
    std::vector<std::pair<int, int>> atoms;
    for (const GraphicsAtom* atom : scene.atoms())
        atoms.emplace_back(atom->atom() ? atom->atom()->elementType() : -1,
                           int(atom->bonds().size()));
    std::sort(atoms.begin(), atoms.end());
    return atoms;
}

} // namespace

ChemistrySketcherEraseTool::ChemistrySketcherEraseTool(ChemicalDiagramWidget* view)
    : SketcherToolBase(view)
{
}

void ChemistrySketcherEraseTool::activate()
{
    GraphicsMolecule* scene = view() ? view()->graphicsMolecule() : nullptr;
    if (!scene)
        return;
    // A movable or selectable item would let the view drag or select it on the press that is meant
    // to erase it.
    const auto fix = [](QGraphicsItem* item) {
        item->setFlag(QGraphicsItem::ItemIsMovable, false);
        item->setFlag(QGraphicsItem::ItemIsSelectable, false);
    };
    for (GraphicsAtom* atom : scene->atoms()) {
        atom->setItemFlag(HoverEditsLabel, false);
        atom->setItemFlag(HoverHighlights, atom->itemFlags() & Deletable);
        fix(atom);
    }
    for (GraphicsBond* bond : scene->bonds()) {
        bond->setOption(BondHoverHighlights, bond->options() & BondErasable);
        fix(bond);
    }
    for (GraphicsLinker* linker : scene->linkers()) {
        linker->setOption(LinkerHoverHighlights, linker->options() & LinkerEditable);
        fix(linker);
    }
}

QCursor ChemistrySketcherEraseTool::cursor()
{
    return eraserCursor();
}

void ChemistrySketcherEraseTool::mousePressEvent(QMouseEvent* event)
{
    ChemicalDiagramWidget* diagram = view();
    GraphicsMolecule* scene = diagram ? diagram->graphicsMolecule() : nullptr;
    if (!scene || event->button() != Qt::LeftButton)
        return;
    const QPoint at = event->position().toPoint();
    // The step is pushed once the drawing really changed: a hydrogen the toolkit puts back at
    // once leaves the structure as it was.
    std::optional<DiagramEdit> edit;
    std::vector<std::pair<int, int>> before;
    if (GraphicsAtom* atom = diagram->atomAt(at)) {
        // A protected atom ends the press here; a bond or linker below it is not tried instead.
        if (!(atom->itemFlags() & Deletable))
            return;
        // Both the composition and the edit must be taken before the first removal, since they
        // stand for the drawing as it was.
        before = composition(*scene);
        edit.emplace(diagram);
        // Hydrogens and terminal any-atoms hang on the erased atom and would be left behind as
        // loose fragments.
        for (GraphicsAtom* neighbour : atom->neighbours())
            if (isHydrogenAtomItem(neighbour) || isTerminalAnyAtom(neighbour))
                scene->removeAtom(neighbour);
        scene->removeAtom(atom);
    } else if (GraphicsBond* bond = diagram->bondAt(at)) {
        if (!(bond->options() & BondErasable))
            return;
        diagram->recordStep();
        scene->removeBond(bond);
    } else if (GraphicsLinker* linker = diagram->linkerAt(at)) {
        if (!(linker->options() & LinkerEditable))
            return;
        diagram->recordStep();
        scene->removeLinker(linker);
    }
    for (GraphicsAtom* remaining : scene->atoms())
        remaining->updateLabel();
    // The comparison below has to come after this call, so that it sees the structure as it stands
    // once the edit is processed.
    diagram->structureEdited();
    if (edit && composition(*scene) != before)
        edit->commit();
    // An atom the layout put under the pointer takes no typed text from this tool.
    for (GraphicsAtom* remaining : scene->atoms())
        remaining->setTextInteractionFlags(Qt::NoTextInteraction);
}
