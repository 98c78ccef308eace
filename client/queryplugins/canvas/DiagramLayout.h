#pragma once

// Scene-molecule helpers of the diagram clean-up: flips and turns of the drawing, placement of
// hidden hydrogens, valence-error marks.

class GraphicsAtom;
class GraphicsMolecule;

/// Mirrors the atom items about the vertical (vertical false) or horizontal axis, swapping
/// wedge and hash ends; the drawing keeps its centre.
void flipGraphicsMolecule(GraphicsMolecule* molecule, bool vertical);
/// Turns the atom items about their centroid, keeping the drawing's centre.
void rotateGraphicsMolecule(GraphicsMolecule* molecule, double degrees);
/// Sets the valence-error mark of every atom item whose atom has a valence that is not allowed.
void markValenceErrors(GraphicsMolecule* molecule);
/// placeHiddenHydrogens on both ends of every double bond.
void placeDoubleBondHydrogens(GraphicsMolecule* molecule);
/// Moves the atom's hidden hydrogen neighbours to free directions at half a bond length.
void placeHiddenHydrogens(GraphicsAtom* atom);
/// Moves the atom's hidden hydrogen neighbours to free directions at the distance.
void placeHiddenHydrogens(GraphicsAtom* atom, double distance);
/// Removes one hydrogen neighbour of the atom, a hidden one first.
void removeHydrogenNeighbour(GraphicsAtom* atom, GraphicsMolecule* molecule);
/// Arranges free-text labels of the diagram; the drawing has none, so nothing moves.
void placeDiagramLabels(GraphicsMolecule* molecule);
