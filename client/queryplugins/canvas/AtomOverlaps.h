#pragma once

// Moving apart the atom items of a drawing whose boxes overlap.

class GraphicsMolecule;

/// Moves the shown atom items of the molecule apart until no two of their boxes overlap (at
/// most a bounded number of sweeps); hidden hydrogens follow their atoms, and the moved atoms'
/// model positions follow their items. A grid of box-sized cells keeps each sweep linear.
void resolveAtomOverlaps(GraphicsMolecule* molecule);
