#pragma once

// Running the query atom and bond menus of a sketcher: the clicked item is the sketcher's
// context item while the menu runs, its hover highlighting is off meanwhile, and both are
// restored afterwards when the item survived what the menu did.

#include "canvas/ChemicalDiagramWidget.h"
#include "canvas/GraphicsAtom.h"
#include "canvas/GraphicsBond.h"
#include "chemistry/RingPerception.h"
#include "sketcher/ConstraintEditStep.h"
#include "sketcher/ConstraintEditing.h"
#include "sketcher/QueryAtomContextMenu.h"
#include "sketcher/QueryBondContextMenu.h"
#include "sketcher/SketcherSelection.h"

#include <QCursor>

template <class Sketcher>
void runQueryAtomContextMenu(Sketcher* sketcher, GraphicsAtom*& contextAtom, GraphicsAtom* atom,
                             bool heavyAtomMenuHidden)
{
    if (!atom)
        return;
    contextAtom = atom;
    atom->setItemFlag(HoverHighlights, false);
    {
        // One choice is one step, however many edits it makes.
        const ConstraintEditStep step;
        QueryAtomContextMenu menu(sketcher);
        menu.setHeavyAtomMenuHidden(heavyAtomMenuHidden);
        menu.connectTo(sketcher);
        menu.exec(QCursor::pos());
    }
    // A slot run from the menu may have rebuilt the scene.
    ChemicalDiagramWidget* diagram = sketcher->diagramWidget();
    if (isAtomItemOfView(diagram, atom)) {
        // Done with the menu: the label is no longer being typed, and the atom under the
        // pointer shows its hover ring again.
        atom->setEditing(false);
        atom->clearFocus();
        atom->setItemFlag(HoverHighlights, true);
        atom->setHighlighted(
            diagram->atomAt(diagram->viewport()->mapFromGlobal(QCursor::pos())) == atom, 0);
        atom->updateLabel();
    }
    contextAtom = nullptr;
}

template <class Sketcher>
void runQueryBondContextMenu(Sketcher* sketcher, GraphicsBond*& contextBond, GraphicsBond* bond)
{
    if (!bond)
        return;
    ChemicalDiagramWidget* diagram = sketcher->diagramWidget();
    contextBond = bond;
    bond->setOption(BondHoverHighlights, false);
    // The menu offers ring and chain choices from the bonds' current ring flags.
    if (const corvane::MoleculePtr drawn = diagram->molecule())
        corvane::markRingBonds(*drawn);
    {
        const ConstraintEditStep step;
        QueryBondContextMenu menu(sketcher);
        menu.setBond(bond, selectedBondItems(diagram));
        menu.connectTo(sketcher);
        menu.exec(QCursor::pos());
    }
    if (isBondItemOfView(diagram, bond)) {
        bond->setOption(BondHoverHighlights, true);
        bond->setHighlighted(false);
    }
    contextBond = nullptr;
}
