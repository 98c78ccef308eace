#pragma once

// A molecule paired with a toolkit molecule built from it, remembering which toolkit atom and
// bond belongs to which atom and bond, so that what the toolkit perceives is written back onto
// the molecule's own atoms and bonds. Made on the stack for one task and discarded.

#include "chemistry/Molecule.h"
#include "molfiles/ToolkitConversion.h"

#include <memory>
#include <utility>
#include <vector>

namespace toolkit {
class ToolkitAtom;
class ToolkitBond;
class ToolkitMolecule;
} // namespace toolkit

/// The hydrogen atoms a hydrogen operation added, removed or changed.
struct HydrogenEdit
{
    std::vector<corvane::AtomPtr> added;
    std::vector<corvane::AtomPtr> removed;
    std::vector<corvane::AtomPtr> changed;

    /// Size of added minus size of removed.
    int netCount() const;
    /// Appends the other's atoms to the same lists, skipping atoms a list already holds.
    void merge(const HydrogenEdit& other);
};

/// What OEMoleculeBridge::kekulize did.
struct KekuleReport
{
    /// False when the toolkit found no Kekulé form; the bond types are then unchanged.
    bool kekulized = false;
    /// Aromatic bonds that were given a single or double type.
    unsigned int changedBonds = 0;
};

class BridgeLookup;

class OEMoleculeBridge
{
public:
    using AtomPair = std::pair<corvane::AtomPtr, toolkit::ToolkitAtom*>;
    using BondPair = std::pair<corvane::BondPtr, toolkit::ToolkitBond*>;

    /// The molecule is not owned and must outlive the bridge.
    explicit OEMoleculeBridge(corvane::Molecule* molecule);
    ~OEMoleculeBridge();
    OEMoleculeBridge(const OEMoleculeBridge&) = delete;
    OEMoleculeBridge& operator=(const OEMoleculeBridge&) = delete;

    corvane::Molecule* molecule() const { return m_molecule; }
    const std::shared_ptr<toolkit::ToolkitMolecule>& toolkitMolecule() const
    {
        return m_toolkitMolecule;
    }
    void setToolkitMolecule(std::shared_ptr<toolkit::ToolkitMolecule> toolkitMolecule);
    const std::vector<AtomPair>& atomPairs() const { return m_atomPairs; }
    const std::vector<BondPair>& bondPairs() const { return m_bondPairs; }

    /// Releases every pair.
    void clear();
    void clearPairs() { clear(); }
    void addAtomPair(const corvane::AtomPtr& atom, toolkit::ToolkitAtom* toolkitAtom);
    void addBondPair(const corvane::BondPtr& bond, toolkit::ToolkitBond* toolkitBond);
    /// Empty when the toolkit atom has no pair.
    corvane::AtomPtr atomForToolkitAtom(const toolkit::ToolkitAtom* toolkitAtom) const;
    /// Null when the atom has no pair (first pair holding that very atom).
    toolkit::ToolkitAtom* toolkitAtomFor(const corvane::AtomPtr& atom) const;
    toolkit::ToolkitBond* toolkitBondFor(const corvane::BondPtr& bond) const;

    /// From now on the toolkit molecules the bridge makes hold only the connected parts of the
    /// molecule that contain one of the atoms (none: the whole molecule), so that what it
    /// perceives and completes costs what those parts hold. Where the toolkit would read such a
    /// part otherwise than inside the whole molecule, it is given the whole molecule.
    void limitToPartsOf(std::vector<corvane::AtomPtr> atoms);
    /// The toolkit molecule of the molecule, or of its parts the bridge is limited to, with the
    /// pairs refilled.
    std::shared_ptr<toolkit::ToolkitMolecule> convertMolecule(ToolkitStereo stereo);
    /// True when the bridge converts only parts of the molecule.
    bool isLimited() const { return !m_partAtoms.empty(); }
    /// The molecule the pairs were made from: the parts convertMolecule gave the toolkit, else
    /// the bridge's molecule. The perception reads its graph, so that it costs what the parts
    /// hold; the parts share their atoms and bonds, joined alike and in the same order.
    const corvane::Molecule* convertedMolecule() const
    {
        return m_convertedParts ? m_convertedParts.get() : m_molecule;
    }

    /// Rebuilds the toolkit molecule (and the pairs) unless it is in sync with the molecule.
    void ensureToolkitMolecule();
    /// Every paired atom is still in the molecule, its toolkit atom is not deleted and has the
    /// atom's formal charge. Added atoms and bond changes are not noticed.
    bool isInSync(const corvane::Molecule& molecule) const;

    /// Aromatic flags by the toolkit; bond types from the toolkit's order and flag. Returns the
    /// number of bonds that are aromatic afterwards.
    unsigned int perceiveAromaticBonds();
    /// As perceiveAromaticBonds, then CIP labels and double-bond stereo from the geometry.
    void perceiveAromaticity();
    /// Tetrahedral stereo of the toolkit atom from the atom's 2D drawing and wedges.
    bool setToolkitStereoFromGeometry(toolkit::ToolkitAtom* toolkitAtom,
                                      const corvane::AtomPtr& atom);
    /// Bond stereo of a double bond from the molecule's 2D arrangement.
    bool setToolkitBondStereo(const BondPair& pair);
    /// Stereo centres of the candidate atoms from the drawing.
    void perceiveStereoCentres();
    /// Single and double types from the toolkit's Kekulé form for the molecule's aromatic bonds;
    /// a molecule without aromatic bonds is left alone (and counts as kekulized). A toolkit
    /// molecule it had to make is released afterwards, with the pairs.
    KekuleReport kekulize();

    /// n > 0 adds n hydrogens to the atom, n < 0 removes up to |n|.
    HydrogenEdit makeHydrogenEdit(const corvane::AtomPtr& atom, int n);
    /// Brings the atom's hydrogen neighbours to the toolkit's count. Without a toolkit molecule,
    /// only the part holding the atom is converted (see limitToPartsOf), and released afterwards.
    HydrogenEdit hydrogenEdit(const corvane::AtomPtr& atom);
    /// Brings every atom's hydrogen neighbours to the toolkit's count; the toolkit molecule is
    /// released afterwards.
    HydrogenEdit completeHydrogens();
    /// The toolkit's hydrogen count of every atom the toolkit molecule holds, in its order: the
    /// counts completeHydrogens brings the atoms to. The toolkit molecule is released afterwards.
    std::vector<std::pair<corvane::AtomPtr, int>> toolkitHydrogenCounts();
    /// Brings the hydrogen neighbours of each atom to its count, as completeHydrogens does.
    HydrogenEdit completeHydrogensTo(const std::vector<std::pair<corvane::AtomPtr, int>>& counts);
    /// Re-pairs hydrogens after the toolkit molecule's hydrogens were rebuilt.
    void resyncHydrogens(const corvane::Molecule& molecule);

    /// Stereo centres of the candidate atoms of the toolkit molecule there is.
    void perceiveStereoCentresOfCandidates();

private:
    bool setToolkitStereoFromGeometry(toolkit::ToolkitAtom* toolkitAtom,
                                      const corvane::AtomPtr& atom, const BridgeLookup& lookup);
    bool setToolkitBondStereo(const BondPair& pair, const BridgeLookup& lookup);

    corvane::Molecule* m_molecule;
    std::shared_ptr<toolkit::ToolkitMolecule> m_toolkitMolecule;
    std::vector<AtomPair> m_atomPairs;
    std::vector<BondPair> m_bondPairs;
    std::vector<corvane::AtomPtr> m_partAtoms;
    corvane::MoleculePtr m_convertedParts;
};

/// Clears the centres and CIP labels and perceives them anew from the drawing; false, with
/// nothing changed, when no atom has a 2D position.
bool perceiveStereoCentres(corvane::Molecule& molecule);
/// Tetrahedral centres, CIP labels and double-bond stereo from the atoms' 3D positions, replacing
/// what the molecule held; false (molecule unchanged) when no atom has a 3D position or the
/// toolkit cannot perceive it.
bool perceiveStereoFrom3D(corvane::Molecule& molecule);
/// A new 2D layout with wedges from the toolkit; false (molecule unchanged) when the toolkit
/// cannot lay the molecule out. The hydrogens that it leaves out of the layout have no position.
bool generate2DDepiction(corvane::Molecule& molecule,
                         DepictedHydrogens depicted = DepictedHydrogens::Drawing);
/// A new 2D layout of every atom, hydrogens included, with wedges from the toolkit; a layout
/// whose wedges do not show the stereo is kept. False (molecule unchanged) when the toolkit
/// cannot lay the molecule out.
bool generate2DCoordinates(corvane::Molecule& molecule);
/// Positions for the hydrogens that have none; true when any was set. With atoms, only the
/// hydrogens of the connected parts holding them are placed (see limitToPartsOf).
bool placeHydrogenAtoms(corvane::Molecule& molecule,
                        const std::vector<corvane::AtomPtr>& partsOf = {});
/// Four connections, at most one hydrogen, neighbours not all of one symmetry class.
bool isToolkitStereoCandidate(const toolkit::ToolkitAtom* toolkitAtom);
