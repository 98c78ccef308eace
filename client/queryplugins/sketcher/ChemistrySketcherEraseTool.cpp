#include "sketcher/ChemistrySketcherEraseTool.h"

#include "canvas/CanvasGeometry.h"
#include "canvas/GraphicsAtom.h"
#include "canvas/GraphicsBond.h"
#include "canvas/GraphicsLinker.h"
#include "canvas/GraphicsMolecule.h"

#include <QMouseEvent>

ChemistrySketcherEraseTool::ChemistrySketcherEraseTool(ChemicalDiagramWidget* view)
    : SketcherToolBase(view)
{
}

void ChemistrySketcherEraseTool::activate()
{
    GraphicsMolecule* scene = view() ? view()->graphicsMolecule() : nullptr;
    if (!scene)
        return;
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
    if (GraphicsAtom* atom = diagram->atomAt(at)) {
        if (!(atom->itemFlags() & Deletable))
            return;
        diagram->recordStep();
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
    diagram->structureEdited();
}
