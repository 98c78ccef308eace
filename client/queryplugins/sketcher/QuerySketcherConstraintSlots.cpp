// The query sketcher's constraint slots: each gathers the items to act on (the selection plus
// the item under the open context menu) and hands the work to the constraint editors; the
// linker slots do their work here.

#include "sketcher/QuerySketcherWidget.h"

#include "canvas/ChemicalDiagramWidget.h"
#include "canvas/GraphicsLinker.h"
#include "canvas/GraphicsMolecule.h"
#include "query/LinkerConstraints.h"
#include "sketcher/ConstraintEditing.h"
#include "sketcher/DialogPlacement.h"
#include "sketcher/LinkerConstraintDialogs.h"
#include "sketcher/SketcherSelection.h"
#include "utilsqt/DialogHelpers.h"

namespace {

// Stored by onSetAllowCyclicLinker(true); the value below is its counterpart for false, so the two
// must stay different.
constexpr int cyclicBondsAllowed = 0;
constexpr int noCyclicBonds = LinkerConstraint::noRingBonds;

} // namespace

// Reads m_contextAtom without clearing it, unlike linkersToEdit, so a repeated call gives the same
// items while the selection and the context atom stay put.
QList<GraphicsAtom*> QuerySketcherWidget::atomsToEdit() const
{
    return selectedAtomItemsWith(diagramWidget(), m_contextAtom,
                                 ContextItemListing::ContextItemAlways);
}

QList<GraphicsBond*> QuerySketcherWidget::bondsToEdit() const
{
    return selectedBondItemsWith(diagramWidget(), m_contextBond,
                                 ContextItemListing::ContextItemAlways);
}

// Not const because it uses up the context linker: the first call returns the selection plus that
// linker, a second call in the same slot no longer adds it. Callers therefore call it once and
// keep the list.
QList<GraphicsLinker*> QuerySketcherWidget::linkersToEdit()
{
    const QList<GraphicsLinker*> linkers = selectedLinkerItemsWith(
        diagramWidget(), m_contextLinker, ContextItemListing::ContextItemAlways);
    m_contextLinker = nullptr;
    return linkers;
}

// The selection alone, with no context item: onEditBondPaths is reached from the toolbar's
// constraints menu, where no linker has been right-clicked.
QList<GraphicsLinker*> QuerySketcherWidget::selectedBondPaths() const
{
    return selectedLinkerItems(diagramWidget());
}

void QuerySketcherWidget::onEditHydrogenCount()
{
    editSelectedHydrogenCount(atomsToEdit(), diagramWidget(), m_restricted);
}

void QuerySketcherWidget::onEditBondCount()
{
    editSelectedAtomNeighbourCount(atomsToEdit(), diagramWidget(), m_restricted, false);
}

void QuerySketcherWidget::onEditHeavyAtoms()
{
    // The same editor as in onEditBondCount; the last argument, true here and false there, is what
    // tells the two counts apart.
    editSelectedAtomNeighbourCount(atomsToEdit(), diagramWidget(), m_restricted, true);
}

void QuerySketcherWidget::onEditCharge()
{
    editSelectedAtomCharge(atomsToEdit(), diagramWidget(), m_restricted);
}

void QuerySketcherWidget::onEditElementTypes()
{
    editSelectedElementTypes(atomsToEdit(), diagramWidget());
}

void QuerySketcherWidget::onEditBondTypes()
{
    editSelectedBondTypes(bondsToEdit(), diagramWidget());
}

void QuerySketcherWidget::onAtomConstraintSelected(AtomConstraintPtr constraint)
{
    applyAtomConstraintToAtoms(atomsToEdit(), diagramWidget(), constraint);
}

void QuerySketcherWidget::onAtomConstraintRemoved(const AtomConstraint& prototype)
{
    removeAtomConstraintFromAtoms(atomsToEdit(), diagramWidget(), prototype);
}

void QuerySketcherWidget::onBondConstraintSelected(BondConstraintPtr constraint)
{
    applyBondConstraintToBonds(bondsToEdit(), diagramWidget(), constraint);
}

void QuerySketcherWidget::onBondConstraintRemoved(const BondConstraint& prototype)
{
    removeBondConstraintFromBonds(bondsToEdit(), diagramWidget(), prototype);
}

void QuerySketcherWidget::onMatchCisOrTrans(bool matchCisOrTrans)
{
    setBondsMatchCisOrTrans(bondsToEdit(), diagramWidget(), matchCisOrTrans);
}

void QuerySketcherWidget::onMatchUnspecifiedUpDownBond(bool matchUnspecifiedUpDown)
{
    setBondsMatchUnspecifiedUpDown(bondsToEdit(), diagramWidget(), matchUnspecifiedUpDown);
}

void QuerySketcherWidget::onEditAtomConstraints()
{
    editSelectedAtomConstraints(atomsToEdit(), diagramWidget(), m_restricted, dialogParent());
}

void QuerySketcherWidget::onEditBondConstraints()
{
    editSelectedBondConstraints(bondsToEdit(), diagramWidget(), dialogParent());
}

void QuerySketcherWidget::onSubstructureConstraintSelected(SubstructureConstraintPtr constraint)
{
    ChemicalDiagramWidget* diagram = diagramWidget();
    if (diagram)
        diagram->recordStep();
    // Fetched before the type test, so the context linker is used up even when the constraint
    // turns out to be of another kind.
    const QList<GraphicsLinker*> linkers = linkersToEdit();
    // The cast gives null for a null pointer and for another constraint type; no linker is touched
    // then.
    const auto linker = boost::dynamic_pointer_cast<LinkerConstraint>(constraint);
    if (!linker)
        return;
    for (GraphicsLinker* item : linkers) {
        // Takes the length condition alone; the linker's cyclicity stays as it was.
        item->setLengthCondition(linker->condition());
        item->update();
    }
}

// One dialog edits the whole selection: it opens with the values of the first path, and on
// acceptance its length and cyclicity go to each selected path, replacing values that differed.
// With three paths of different lengths selected, all three end up with the one length shown in
// the dialog.
void QuerySketcherWidget::onEditBondPaths()
{
    const QList<GraphicsLinker*> paths = selectedBondPaths();
    if (paths.isEmpty()) {
        informNothingSelected(dialogParent(), tr("No Bond Paths Selected"),
                              tr("Please select the bond paths you wish to edit"));
        return;
    }
    ChemicalDiagramWidget* diagram = diagramWidget();
    LinkerConstraintDialog dialog(this);
    if (diagram)
        placeBesideView(&dialog, diagram, QPoint(-30, 20));
    removeContextHelpButton(&dialog);
    dialog.setLinker(paths.first());
    if (dialog.exec() != QDialog::Accepted)
        return;
    // Recorded after the dialog is accepted and before the first change, so that cancelling leaves
    // no step behind.
    if (diagram)
        diagram->recordStep();
    for (GraphicsLinker* path : paths) {
        path->setLengthCondition(dialog.lengthCondition());
        path->setCyclicity(dialog.cyclicity());
        path->update();
    }
}

// Like onEditBondPaths, but it includes the linker under the context menu and writes back the
// length condition only.
void QuerySketcherWidget::onEditLinkerLength()
{
    const QList<GraphicsLinker*> linkers = linkersToEdit();
    if (linkers.isEmpty()) {
        informNothingSelected(dialogParent(), tr("No Linkers Selected"),
                              tr("Please select the linkers you wish to edit."));
        return;
    }
    LinkerLengthDialog dialog;
    removeContextHelpButton(&dialog);
    dialog.bondPathLengthWidget()->setLinker(linkers.first());
    if (dialog.exec() != QDialog::Accepted)
        return;
    if (ChemicalDiagramWidget* diagram = diagramWidget())
        diagram->recordStep();
    for (GraphicsLinker* linker : linkers) {
        linker->setLengthCondition(dialog.bondPathLengthWidget()->condition());
        linker->update();
    }
}

// Sets one value on all the linkers rather than flipping each: with allow false, a linker that
// already has noCyclicBonds keeps it and the others join it.
void QuerySketcherWidget::onSetAllowCyclicLinker(bool allow)
{
    const QList<GraphicsLinker*> linkers = linkersToEdit();
    if (linkers.isEmpty()) {
        informNothingSelected(dialogParent(), tr("No Linkers Selected"),
                              tr("Please select the linkers you wish to edit."));
        return;
    }
    if (ChemicalDiagramWidget* diagram = diagramWidget())
        diagram->recordStep();
    for (GraphicsLinker* linker : linkers) {
        linker->setCyclicity(allow ? cyclicBondsAllowed : noCyclicBonds);
        linker->update();
    }
}
