#pragma once

// Routines the sketchers run on a diagram: its selected items, the stereo annotation keys, the
// query sketcher's display settings, the placing of hidden hydrogens on wedged stereo centres
// and the aromatic upkeep of query bonds.

#include "canvas/ChemicalDiagramSettings.h"
#include "canvas/ItemHelpers.h"

#include <QList>
#include <QString>

class ChemicalDiagramWidget;
class GraphicsAtom;
class GraphicsBond;
class GraphicsLinker;
class GraphicsMolecule;

/// Selected items of the view's scene molecule in child order; empty for a null view.
QList<GraphicsAtom*> selectedAtomItems(const ChemicalDiagramWidget* view);
QList<GraphicsBond*> selectedBondItems(const ChemicalDiagramWidget* view);
QList<GraphicsLinker*> selectedLinkerItems(const ChemicalDiagramWidget* view);

/// What a constraint slot acts on: the selected items, then the context item (the one under an
/// open menu) when it is still an item of the view. A slot run from the menu may have rebuilt the
/// items, so a context item that is gone is left out. `ContextItemOnce` leaves out a context item
/// that is selected already; `ContextItemAlways` lists it a second time.
enum class ContextItemListing
{
    ContextItemOnce,
    ContextItemAlways,
};
QList<GraphicsAtom*> selectedAtomItemsWith(const ChemicalDiagramWidget* view,
                                           GraphicsAtom* contextAtom, ContextItemListing listing);
QList<GraphicsBond*> selectedBondItemsWith(const ChemicalDiagramWidget* view,
                                           GraphicsBond* contextBond, ContextItemListing listing);
QList<GraphicsLinker*> selectedLinkerItemsWith(const ChemicalDiagramWidget* view,
                                               GraphicsLinker* contextLinker,
                                               ContextItemListing listing);

/// Default settings without stereo display, bond length 38, thinner lines, a 15 px label font.
ChemicalDiagramSettings querySketcherSettings();

/// The atom is the narrow end of one of its wedged bonds.
bool isWedgeStereoCentre(const GraphicsAtom* atom);
/// A bonded hydrogen whose first neighbour is a wedge stereo centre.
bool isHydrogenOnStereoCentre(const GraphicsAtom* atom);
/// A hydrogen a read structure brought that only the layout needs: not on a wedged stereo
/// centre, its query atom saying no more than "hydrogen" (no isotope, no map number), not bonded
/// to another hydrogen. The display rule shows it, and it stays out of the query.
bool isLayoutHydrogen(const GraphicsAtom* atom);
/// Puts a hydrogen opposite its centre's wedge partner 0.7 rad from that partner; mode 1 leaves
/// visible hydrogens alone. True when it moved.
bool placeStereoHydrogen(GraphicsAtom* atom, int mode);
/// placeStereoHydrogen over every atom; true when any moved.
bool placeStereoHydrogens(GraphicsMolecule* scene, int mode);
/// Query bonds with one single-type constraint follow the drawn bond when it became aromatic.
void updateAromaticQueryBonds(GraphicsMolecule* scene);
