#pragma once

// Private to the toolkit layer: a toolkit molecule copied into an RDKit molecule for one
// operation, with the correspondence of atoms and bonds, and the reading of RDKit's results.

#include "toolkit/ToolkitMolecule.h"

#include <GraphMol/RWMol.h>

#include <functional>
#include <memory>
#include <vector>

namespace toolkit::detail {

struct ImageOptions
{
    /// Aromatic bonds as RDKit aromatic bonds (else the Kekulé orders).
    bool aromaticBonds = false;
    /// Atom and bond stereo as chiral tags and bond stereo.
    bool atomStereo = false;
    bool bondStereo = false;
    bool isotopes = true;
    bool mapIndices = false;
    /// Coordinates as a conformer (3D when the molecule's dimension is 3).
    bool coordinates = false;
    /// Wedge marks as bond directions, the bond turned so that its begin atom is the narrow end.
    bool wedges = false;
    /// Plain hydrogen atoms become hydrogen counts of their neighbours.
    bool foldHydrogens = false;
    /// Atoms get their implicit hydrogens from RDKit's default valences.
    bool defaultValences = false;
    /// Only the atoms it accepts (and the bonds between them); every atom when empty.
    std::function<bool(const ToolkitAtom*)> includesAtom;
};

struct RDKitImage
{
    std::unique_ptr<RDKit::RWMol> mol;
    /// By toolkit atom index: RDKit index, -1 when the atom is not in the image.
    std::vector<int> rdIndexOfAtom;
    std::vector<ToolkitAtom*> atomOfRdIndex;
    std::vector<ToolkitBond*> bondOfRdIndex;

    int rdIndex(const ToolkitAtom* atom) const
    {
        return atom && atom->index() < rdIndexOfAtom.size() ? rdIndexOfAtom[atom->index()] : -1;
    }
    ToolkitAtom* atomOf(const RDKit::Atom* atom) const
    {
        return atom ? atomOfRdIndex[atom->getIdx()] : nullptr;
    }
};

RDKitImage makeImage(const ToolkitMolecule& molecule, const ImageOptions& options);

/// Cis and trans stereo of the double bonds that pass the filter, as RDKit bond stereo; a
/// double bond that shares an atom with another double or triple bond gets none.
void addBondStereo(const RDKitImage& image, const std::function<bool(const ToolkitBond*)>& filter);

/// Property cache and ring information; a full sanitisation is tried first on request.
/// Never throws.
bool prepareImage(RDKit::RWMol& mol, bool sanitise);

/// Ranks of the prepared image's atoms by constitution (equal for equivalent atoms, stereo left
/// out); false when the image cannot be ranked. Never throws.
bool constitutionalRanks(RDKit::RWMol& mol, std::vector<unsigned int>& ranks);

/// Stereo perceived by RDKit on the image, written onto the toolkit atoms and bonds (replacing
/// what they held).
void readStereo(const RDKitImage& image);

/// Toolkit molecule filled from an RDKit molecule (atoms in RDKit order; stereo from chiral tags
/// and bond stereo; Kekulé orders beside the aromatic flags).
void fillFromRDKit(ToolkitMolecule& molecule, const RDKit::ROMol& mol);

} // namespace toolkit::detail
