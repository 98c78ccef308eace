#pragma once

// Conversion between molecules and toolkit molecules, and through it SMILES and molfile text
// to molecules and molecules to SMILES.

#include "chemistry/Molecule.h"

#include <cstddef>
#include <map>
#include <memory>
#include <string>

namespace toolkit {
class ToolkitAtom;
class ToolkitBond;
class ToolkitMolecule;
} // namespace toolkit

class BridgeLookup;
class OEMoleculeBridge;

using ToolkitMoleculePtr = std::shared_ptr<toolkit::ToolkitMolecule>;

/// The largest structure, in atoms, that is read for showing and laid out (2,000): larger ones
/// would stall the caller for minutes and take gigabytes in the layout.
std::size_t maximumStructureAtoms();
/// Empty on failure, and for structures of more than maximumStructureAtoms atoms (the atoms the
/// text writes, hydrogens in brackets included, are counted before the toolkit reads it). Atoms
/// get 2D positions from the toolkit's depiction.
corvane::MoleculePtr moleculeFromSmiles(const std::string& smiles);
/// Empty when the text is empty, cannot be read as a molfile, gives no atoms, or gives more
/// than maximumStructureAtoms atoms.
corvane::MoleculePtr moleculeFromMolfile(const std::string& text);
/// SMILES of the molecule; the flags go to the toolkit's writer (callers pass 125).
std::string moleculeToSmiles(const corvane::MoleculePtr& molecule, unsigned int flags);

/// Which hydrogens a depiction lays out beside the heavy atoms.
enum class DepictedHydrogens
{
    /// Those of atoms other than carbon, implicit ones too, and of crowded stereo carbons.
    Drawing,
    /// Only those of the molecule's own atoms that are not on carbon, and of crowded stereo
    /// carbons: a query draws no implicit hydrogen.
    Query,
};
/// What the caller reads from the toolkit molecule toOEMol makes: the work whose results nothing
/// reads is left out.
enum class ToolkitStereo
{
    /// Stereo centres, CIP labels and double-bond stereo carried over, hydrogen counts and
    /// aromatic flags assigned.
    Included,
    /// For toolkit molecules whose stereo nothing reads (aromaticity, the Kekulé form).
    Omitted,
    /// Hydrogen counts that the caller assigns itself after suppressing hydrogens: the Kekulé
    /// form of generic aromatic bonds without counts, aromatic flags or stereo.
    CountsAssignedLater,
    /// The atoms, bonds and values that a placement of hydrogens around drawn atoms reads: no
    /// Kekulé form, counts, aromatic flags, stereo or stereo groups.
    GraphOnly,
};

/// The toolkit molecule of the molecule; the bridge's pairs are refilled.
ToolkitMoleculePtr toOEMol(const corvane::Molecule& molecule, OEMoleculeBridge& bridge);
ToolkitMoleculePtr toOEMol(const corvane::Molecule& molecule, OEMoleculeBridge& bridge,
                           ToolkitStereo stereo);
ToolkitMoleculePtr toOEMol(const corvane::Molecule& molecule);
/// A new molecule from the toolkit molecule; the bridge's pairs are refilled.
corvane::MoleculePtr moleculeFromOEMol(const toolkit::ToolkitMolecule& toolkitMolecule,
                                       OEMoleculeBridge& bridge);

corvane::MoleculePtr convertWithoutCoordinates(const toolkit::ToolkitMolecule& toolkitMolecule);
corvane::MoleculePtr convertWith2DCoordinates(const toolkit::ToolkitMolecule& toolkitMolecule);
corvane::MoleculePtr convertWith3DCoordinates(const toolkit::ToolkitMolecule& toolkitMolecule);

/// "HCOUNT=" values of a V3000 text by atom index (atom number − 1); the first per atom wins.
std::map<unsigned int, int> readV3000HydrogenCounts(const std::string& text);
/// Flags integer-type-5 bonds aromatic with the counts as their atoms' hydrogen counts, then
/// Kekulizes; returns the number of bonds flagged.
int aromatizeMolfileBonds(toolkit::ToolkitMolecule& toolkitMolecule,
                          const std::map<unsigned int, int>& counts);
/// Nitrogens with five connections and no charge lose a hydrogen and get charge +1.
void chargeFiveValentNitrogens(toolkit::ToolkitMolecule& toolkitMolecule);

/// Sets the bond's wedge code from the toolkit bond's mark and its recorded narrow end.
void wedgeFromToolkit(const std::pair<corvane::BondPtr, toolkit::ToolkitBond*>& bondPair,
                      const OEMoleculeBridge& bridge, const corvane::Molecule& molecule);
/// The same through a lookup over the bridge and the molecule, for a pass over every bond.
void wedgeFromToolkit(const std::pair<corvane::BondPtr, toolkit::ToolkitBond*>& bondPair,
                      const BridgeLookup& lookup);
/// Hydrogens kept explicit where the depiction needs them, suppressed elsewhere.
void prepareToolkitHydrogens(toolkit::ToolkitMolecule& toolkitMolecule,
                             DepictedHydrogens depicted = DepictedHydrogens::Drawing);
/// prepareToolkitHydrogens, then the depiction; its result.
bool prepareToolkitDepiction(toolkit::ToolkitMolecule& toolkitMolecule);
/// Copies the toolkit's 2D coordinates and wedges onto the paired atoms and bonds.
void copyToolkitCoordinates2D(const OEMoleculeBridge& bridge, corvane::Molecule& molecule);

/// Bond type from the toolkit's order and aromatic flag.
int bondTypeFromToolkit(const toolkit::ToolkitBond& toolkitBond);
/// CIP label (0 none, 1 R, 2 S) of a toolkit atom.
int cipLabelFromToolkit(const toolkit::ToolkitAtom& toolkitAtom);
/// Double-bond stereo (0 none, 1 E, 2 Z, 3 either) of a toolkit bond.
int doubleBondStereoFromToolkit(const toolkit::ToolkitBond& toolkitBond);
/// Adds (or removes) the atom's centre from the toolkit atom's stereo.
void tetrahedralCentreFromToolkit(const std::pair<corvane::AtomPtr, toolkit::ToolkitAtom*>& pair,
                                  const OEMoleculeBridge& bridge, corvane::Molecule& molecule);
/// The same through a lookup over the bridge, for a pass over every atom.
void tetrahedralCentreFromToolkit(const std::pair<corvane::AtomPtr, toolkit::ToolkitAtom*>& pair,
                                  const BridgeLookup& lookup, corvane::Molecule& molecule);
