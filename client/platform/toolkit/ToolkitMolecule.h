#pragma once

// The chemistry toolkit's molecule: atoms and bonds with stable handles, the fields that the
// molecule conversion reads and writes, and the perception operations run on it.
//
// Stereo conventions (coordinates have y pointing up, as drawn; the viewer looks from +z):
// - Tetrahedral stereo is a value relative to an ordered neighbour list (n0, n1, n2, n3):
//   AtomStereo::Clockwise (2): looking from n0 toward the centre, n1 -> n2 -> n3 turn
//   clockwise (the SMILES "@@" for that neighbour order); AtomStereo::Anticlockwise (3): they
//   turn anticlockwise ("@"). A list of three atoms names n0, n1 and n2; the neighbour it
//   leaves out (an explicit neighbour not listed, otherwise the implicit hydrogen or the lone
//   pair) is n3. Swapping two neighbours of a list exchanges the two values.
// - Bond stereo is a value relative to an ordered pair (a, b), a a neighbour of the bond's
//   begin atom and b one of its end atom: BondStereo::Cis (3) a and b lie on the same side,
//   BondStereo::Trans (4) on opposite sides, BondStereo::Either (6) not known. Replacing a or b
//   by the other neighbour at its end exchanges Cis and Trans.
// - CIP values of atoms: 0 none, 1 S, 2 R, 3 unspecified centre; of bonds: 0 none, 1 E, 2 Z,
//   3 unspecified.
// - Wedge marks of bonds: 1 hashed, 2 solid, 3 wavy (either: the centre at the narrow end and
//   the double bonds at the bond's atoms have no configuration); narrowEnd is the atom at the
//   narrow end (the stereo centre), which need not be the begin atom.
//
// Handles stay valid for the molecule's lifetime: deleting an atom or bond (hydrogen
// suppression, deleteAtom) only marks it deleted. The molecule is not copyable.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace toolkit {

class ToolkitAtom;
class ToolkitBond;
class ToolkitMolecule;

namespace AtomStereo {
inline constexpr int None = 0;
inline constexpr int Clockwise = 2;
inline constexpr int Anticlockwise = 3;
} // namespace AtomStereo

namespace BondStereo {
inline constexpr int None = 0;
inline constexpr int Cis = 3;
inline constexpr int Trans = 4;
inline constexpr int Either = 6;
} // namespace BondStereo

namespace AtomCip {
inline constexpr int None = 0;
inline constexpr int S = 1;
inline constexpr int R = 2;
inline constexpr int Unspecified = 3;
} // namespace AtomCip

namespace BondCip {
inline constexpr int None = 0;
inline constexpr int E = 1;
inline constexpr int Z = 2;
inline constexpr int Unspecified = 3;
} // namespace BondCip

namespace WedgeMark {
inline constexpr int None = 0;
inline constexpr int Hashed = 1;
inline constexpr int Solid = 2;
inline constexpr int Wavy = 3;
} // namespace WedgeMark

/// Aromaticity models by the numbers callers pass: the Daylight-like one and the one the model
/// conversions use by default. Both are RDKit's default model, the one the database searches
/// with, so that a structure drawn here is aromatic where the database finds it so.
enum class AromaticityModel : int
{
    Daylight = 1,
    Strict = 2,
};

/// Types of MDL stereo groups.
namespace StereoGroupType {
inline constexpr int Absolute = 1;
inline constexpr int Or = 2;
inline constexpr int And = 3;
} // namespace StereoGroupType

struct Coordinates
{
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    /// False when the atom has no coordinates.
    bool found = false;
};

class ToolkitAtom
{
public:
    ToolkitAtom(const ToolkitAtom&) = delete;
    ToolkitAtom& operator=(const ToolkitAtom&) = delete;

    ToolkitMolecule& molecule() const { return *m_molecule; }
    /// Position in the molecule's atom storage; deleted atoms keep theirs.
    unsigned int index() const { return m_index; }
    /// The toolkit's own state test: true once the atom was deleted.
    bool isDeleted() const { return m_deleted; }

    int atomicNumber() const { return m_atomicNumber; }
    void setAtomicNumber(int atomicNumber);
    /// Mass number; 0 none.
    int isotope() const { return m_isotope; }
    void setIsotope(int isotope);
    int formalCharge() const { return m_formalCharge; }
    void setFormalCharge(int charge);
    double partialCharge() const { return m_partialCharge; }
    void setPartialCharge(double charge) { m_partialCharge = charge; }
    /// Atom-map index; 0 none.
    unsigned int mapIndex() const { return m_mapIndex; }
    void setMapIndex(unsigned int mapIndex);
    int implicitHydrogenCount() const { return m_implicitHydrogens; }
    void setImplicitHydrogenCount(int count);
    /// Unpaired electrons ("[CH2]C" has one on its first atom); they take the place of
    /// hydrogens that the default valence would give.
    int radicalElectrons() const { return m_radicalElectrons; }
    void setRadicalElectrons(int count);
    bool isAromatic() const { return m_aromatic; }
    void setAromatic(bool aromatic);
    bool isInRing() const { return m_inRing; }
    /// Parity value 1 or 2 read from a molfile atom block; 0 none.
    int mdlParity() const { return m_mdlParity; }
    void setMdlParity(int parity) { m_mdlParity = parity; }

    Coordinates coordinates() const { return m_coordinates; }
    void setCoordinates(double x, double y, double z);
    void clearCoordinates();

    /// Live bonds at the atom in the order they were made.
    std::vector<ToolkitBond*> bonds() const;
    /// Neighbours across bonds(), in the same order.
    std::vector<ToolkitAtom*> neighbours() const;
    /// Explicit neighbours.
    int degree() const;
    /// Explicit neighbours plus implicit hydrogens.
    int connectionCount() const;
    /// Implicit hydrogens plus explicit hydrogen neighbours.
    int totalHydrogenCount() const;
    bool isHydrogen() const { return m_atomicNumber == 1; }
    bool isHeavy() const { return m_atomicNumber > 1; }

    /// Class from ToolkitMolecule::perceiveSymmetryClasses; equal for equivalent atoms.
    int symmetryClass() const { return m_symmetryClass; }

    /// True when the atom carries a tetrahedral stereo value.
    bool hasStereoSpecified() const;
    /// The value relative to the list (see the conventions above); 0 when none is set or the
    /// list does not consist of neighbours of the atom.
    int stereo(const std::vector<ToolkitAtom*>& neighbours) const;
    /// Sets (2 or 3) or clears (0) the value relative to the list; false when the list is not
    /// three or four distinct neighbours or the value is unknown.
    bool setStereo(const std::vector<ToolkitAtom*>& neighbours, int value);

private:
    friend class ToolkitMolecule;
    friend class ToolkitBond;
    ToolkitAtom(ToolkitMolecule* molecule, unsigned int index, int atomicNumber)
        : m_molecule(molecule), m_index(index), m_atomicNumber(atomicNumber)
    {
    }

    ToolkitMolecule* m_molecule;
    unsigned int m_index;
    bool m_deleted = false;
    int m_atomicNumber;
    int m_isotope = 0;
    int m_formalCharge = 0;
    double m_partialCharge = 0.0;
    unsigned int m_mapIndex = 0;
    int m_implicitHydrogens = 0;
    int m_radicalElectrons = 0;
    bool m_aromatic = false;
    bool m_inRing = false;
    int m_mdlParity = 0;
    int m_symmetryClass = 0;
    Coordinates m_coordinates;
    std::vector<ToolkitBond*> m_bonds;
    /// Stereo reference: four neighbours, an empty entry standing for the implicit hydrogen.
    std::vector<ToolkitAtom*> m_stereoReference;
    int m_stereoValue = AtomStereo::None;
};

class ToolkitBond
{
public:
    ToolkitBond(const ToolkitBond&) = delete;
    ToolkitBond& operator=(const ToolkitBond&) = delete;

    ToolkitMolecule& molecule() const { return *m_begin->m_molecule; }
    unsigned int index() const { return m_index; }
    bool isDeleted() const { return m_deleted; }
    ToolkitAtom* begin() const { return m_begin; }
    ToolkitAtom* end() const { return m_end; }
    /// The other end; null when the atom is neither end.
    ToolkitAtom* neighbour(const ToolkitAtom* atom) const;

    /// Bond order 0 to 4, kept apart from the aromatic flag and the integer type.
    int order() const { return m_order; }
    void setOrder(int order);
    bool isAromatic() const { return m_aromatic; }
    void setAromatic(bool aromatic);
    /// Integer type: 1 to 4 the orders, 5 aromatic (to be Kekulized).
    int integerType() const { return m_integerType; }
    void setIntegerType(int type);
    bool isInRing() const { return m_inRing; }

    int wedgeMark() const { return m_wedgeMark; }
    /// The atom at the narrow end of the wedge; null without a mark.
    ToolkitAtom* narrowEnd() const { return m_narrowEnd; }
    /// A mark with its narrow end at an end atom of the bond; false otherwise.
    bool setWedge(int mark, ToolkitAtom* narrowEnd);
    void clearWedge();

    bool hasStereoSpecified() const;
    /// The value relative to (a, b); 0 when none is set or a, b are not neighbours of the
    /// begin and end atoms.
    int stereo(const ToolkitAtom* a, const ToolkitAtom* b) const;
    /// Sets (3, 4 or 6) or clears (0); false unless a neighbours the begin atom and b the end
    /// atom (for 0 they are not checked) or for an unknown value.
    bool setStereo(ToolkitAtom* a, ToolkitAtom* b, int value);

private:
    friend class ToolkitMolecule;
    friend class ToolkitAtom;
    ToolkitBond(unsigned int index, ToolkitAtom* begin, ToolkitAtom* end, int order)
        : m_index(index), m_begin(begin), m_end(end), m_order(order),
          m_integerType(order >= 1 && order <= 4 ? order : 1)
    {
    }

    unsigned int m_index;
    bool m_deleted = false;
    ToolkitAtom* m_begin;
    ToolkitAtom* m_end;
    int m_order;
    bool m_aromatic = false;
    int m_integerType;
    bool m_inRing = false;
    int m_wedgeMark = WedgeMark::None;
    ToolkitAtom* m_narrowEnd = nullptr;
    ToolkitAtom* m_stereoFirst = nullptr;
    ToolkitAtom* m_stereoSecond = nullptr;
    int m_stereoValue = BondStereo::None;
};

/// An MDL stereo group: its type and atoms.
struct ToolkitStereoGroup
{
    int type = StereoGroupType::Absolute;
    std::vector<ToolkitAtom*> atoms;
};

/// Options of hydrogen suppression. A hydrogen is only ever suppressed when it is a plain
/// hydrogen (no isotope unless allowed, no charge, no map index) with one heavy neighbour.
struct SuppressionOptions
{
    /// Keep hydrogens on atoms other than carbon.
    bool retainPolar = false;
    /// Keep hydrogens of atoms that carry tetrahedral stereo and of double-bond stereo ends.
    bool retainStereo = false;
    /// Keep hydrogens with a mass number.
    bool retainIsotopes = true;
};

/// One CIP value for ToolkitMolecule::setCipStereo of a list: an atom's (atom set, bond null)
/// or a double bond's (bond set, atom null).
struct CipTarget
{
    ToolkitAtom* atom = nullptr;
    ToolkitBond* bond = nullptr;
    int value = 0;
};

/// Bits of writeSmiles.
namespace SmilesFlag {
inline constexpr unsigned int Canonical = 0x01;
inline constexpr unsigned int AtomMaps = 0x02;
inline constexpr unsigned int Isotopes = 0x04;
inline constexpr unsigned int AtomStereo = 0x08;
inline constexpr unsigned int BondStereo = 0x10;
/// Plain hydrogen atoms are written as hydrogen counts of their neighbours.
inline constexpr unsigned int FoldHydrogens = 0x20;
/// Aromatic atoms and bonds in lower case; without it the Kekulé form is written.
inline constexpr unsigned int Aromatic = 0x40;
} // namespace SmilesFlag

/// Molecules larger than this are not laid out: the layout's time and memory grow with the
/// square of the atom count and beyond, so a larger structure would stall its caller.
inline constexpr std::size_t maximumDepictionAtoms = 2000;

/// Larger molecules get a quick layout of regular rings and zig-zag chains without collision
/// removal: RDKit's depictor takes a quarter of a second at this size and grows with the cube.
inline constexpr std::size_t largestRDKitLayoutAtoms = 800;

/// The number of 2D layouts depict() has made in this process.
std::uint64_t depictionCount();

/// The number of RDKit images of toolkit molecules (atoms, or the atoms of one part of them)
/// that the toolkit's operations have made in this process: each costs what the image holds.
std::uint64_t imageCount();

/// The number of times the toolkit's operations have perceived the rings of such an image in
/// this process, whether RDKit searched them or the rings of the same graph were kept.
std::uint64_t ringPerceptionCount();

/// The number of times RDKit has perceived stereo from wedges and coordinates in this process
/// (each ranks every atom).
std::uint64_t wedgePerceptionCount();

class ToolkitMolecule
{
public:
    ToolkitMolecule();
    ~ToolkitMolecule();
    ToolkitMolecule(const ToolkitMolecule&) = delete;
    ToolkitMolecule& operator=(const ToolkitMolecule&) = delete;

    /// Deletes every atom, bond, group and datum; handles made before become invalid.
    void clear();

    ToolkitAtom* newAtom(int atomicNumber);
    /// Null when an atom is null, deleted, from another molecule, both are the same, or the two
    /// are already bonded.
    ToolkitBond* newBond(ToolkitAtom* begin, ToolkitAtom* end, int order);
    /// Marks the atom and its bonds deleted and removes it from stereo records and groups.
    void deleteAtom(ToolkitAtom* atom);
    void deleteBond(ToolkitBond* bond);

    /// Live atoms and bonds in storage order.
    std::vector<ToolkitAtom*> atoms() const;
    std::vector<ToolkitBond*> bonds() const;
    std::size_t atomCount() const;
    std::size_t bondCount() const;
    /// Atom at a storage position (live or deleted); null past the end.
    ToolkitAtom* atomAt(unsigned int index) const;
    ToolkitBond* bondBetween(const ToolkitAtom* a, const ToolkitAtom* b) const;

    /// 0 unknown, 2 or 3.
    int dimension() const { return m_dimension; }
    void setDimension(int dimension)
    {
        m_dimension = dimension;
        redraw();
    }
    /// The molfile's chiral flag (true: the stereo read is absolute).
    bool chiralFlag() const { return m_chiralFlag; }
    void setChiralFlag(bool chiral) { m_chiralFlag = chiral; }
    /// True when a molfile atom carried a parity (the "MDLParity" datum).
    bool hasMdlParityData() const;

    std::vector<ToolkitStereoGroup>& stereoGroups() { return m_stereoGroups; }
    const std::vector<ToolkitStereoGroup>& stereoGroups() const { return m_stereoGroups; }
    /// Adds a group of type 1, 2 or 3 and returns its position; -1 for another type.
    int newStereoGroup(int type, const std::vector<ToolkitAtom*>& atoms);
    void addToStereoGroup(int group, ToolkitAtom* atom);
    void deleteStereoGroup(int group);

    /// Reads SMILES; false (and an empty molecule) when the text does not parse.
    bool readSmiles(const std::string& text);
    /// Reads one MDL molfile (V2000 or V3000); false (and an empty molecule) when it does not
    /// parse. Bonds of MDL type 4 get integer type 5 without the aromatic flag. Stereo is
    /// taken from the wedges (2D), the coordinates (3D) and the stereo groups.
    bool readMolfile(const std::string& text);
    /// SMILES of the live atoms and bonds; empty for an empty molecule or on failure.
    std::string writeSmiles(unsigned int flags) const;

    /// Atom and bond aromatic flags by the model; bond orders are not changed. False (flags
    /// unchanged) when the molecule cannot be perceived.
    bool assignAromaticFlags(AromaticityModel model);
    /// Orders 1 and 2 for the bonds of integer type 5; false (nothing changed) when no Kekulé
    /// form exists.
    bool kekulize();
    /// Every atom's implicit hydrogen count from its default valence.
    void assignImplicitHydrogens();
    void assignImplicitHydrogens(ToolkitAtom* atom);
    /// Deletes the atom's suppressible hydrogen neighbours, adding them to its implicit count.
    void suppressHydrogens(ToolkitAtom* atom, const SuppressionOptions& options);
    void suppressHydrogens(const SuppressionOptions& options);
    /// The atom's implicit hydrogens become hydrogen atoms at its coordinates.
    void makeHydrogensExplicit(ToolkitAtom* atom);
    /// Ring flags of atoms and bonds.
    void perceiveRings();
    /// Symmetry classes of the live atoms (equal for topologically equivalent atoms).
    void perceiveSymmetryClasses();

    /// CIP value of an atom or bond (see the conventions); computed once per state.
    int cipStereo(const ToolkitAtom* atom) const;
    int cipStereo(const ToolkitBond* bond) const;
    /// Sets the atom's stereo so that it reads as the CIP value (1 S, 2 R); 0 or 3 clear it.
    /// False when the atom is no stereo centre or the value is unknown.
    bool setCipStereo(ToolkitAtom* atom, int value);
    /// Likewise for a double bond (1 E, 2 Z; 3 sets Either; 0 clears).
    bool setCipStereo(ToolkitBond* bond, int value);
    /// The single-target setCipStereo for every target in list order, with the results of one
    /// call after the other (one result per target), perceiving CIP values fewer times: the
    /// targets whose ligands do not tie by constitution (whose labels no other stereo changes)
    /// are settled from one perception; each tied one, read with the targets before it settled
    /// and those after it as they were, takes one, shared by the connected components.
    std::vector<bool> setCipStereo(const std::vector<CipTarget>& targets);

    /// Atom and bond stereo perceived from the wedge marks and the 2D coordinates, replacing
    /// the stereo held before.
    bool perceiveStereoFromWedges();
    /// Atom and bond stereo perceived from the 3D coordinates (dimension 3), replacing the
    /// stereo held before; false (stereo unchanged) for another dimension or on failure.
    bool perceiveStereoFrom3D();
    /// 2D coordinates for every live atom and wedge marks that show the stereo; dimension 2.
    /// False when the layout fails or the molecule has more than maximumDepictionAtoms atoms
    /// other than hydrogens (molecule unchanged), or when the wedges and coordinates do not read
    /// back as the stereo held (the layout is kept).
    bool depict();
    /// The layout of depict() without the check that it reads back as the stereo held, for a
    /// caller that reads only the coordinates and wedge marks: true when it made them.
    bool layOut();
    /// depict(), then, when the molecule is left with a 2D layout, perceiveStereoFromWedges();
    /// returns what depict() returns.
    bool depictThenPerceiveStereoFromWedges();
    /// True when the wedges and coordinates read back as the atom (bond) stereo held.
    bool hasCorrectAtomStereoDepiction() const;
    bool hasCorrectBondStereoDepiction() const;
    /// Places every terminal hydrogen around its positioned heavy neighbour (dimension 2 only),
    /// at the mean length of the bonds between positioned heavy atoms (1.5 without one); false
    /// when nothing was placed.
    bool placeHydrogens();
    /// The same at the given bond length.
    bool placeHydrogens(double bondLength);

    /// Bumps the state counter that cached perception results depend on.
    void touch() { ++m_revision; }
    /// Bumps the counter of the drawing (coordinates, dimension, wedge marks), which the kept
    /// perception from the wedges depends on beside the state counter.
    void redraw() { ++m_drawingRevision; }

private:
    friend class ToolkitAtom;
    friend class ToolkitBond;
    /// CIP values by atom and bond index, valid for one state of the molecule.
    struct CipCache
    {
        std::uint64_t revision = 0;
        /// True when the labeller gave up; every value is then none.
        bool failed = false;
        std::vector<int> atoms;
        std::vector<int> bonds;
    };

    void forgetAtomInStereo(ToolkitAtom* atom);
    /// The values of the current state, checked and rebuilt under one lock (readers of a const
    /// molecule may ask at once); the caller holds what it reads.
    std::shared_ptr<const CipCache> cipCache() const;
    /// CIP values in the current state of the atoms (by storage index) that are wanted and of
    /// the bonds whose begin atom is; every atom and bond when the list is empty.
    CipCache perceiveCip(const std::vector<bool>& wantedAtoms) const;
    bool stereoReadsBack(bool atoms, bool bonds) const;
    /// Stereo that RDKit perceives from the wedges and coordinates of the current state and
    /// drawing, kept for the next reading of them; null when the perception fails.
    struct PerceivedStereo;
    std::shared_ptr<const PerceivedStereo> perceivedFromWedges() const;
    /// depict() without its check that the wedges read back as the stereo held.
    bool layOutWithWedges();

    std::vector<std::unique_ptr<ToolkitAtom>> m_atoms;
    std::vector<std::unique_ptr<ToolkitBond>> m_bonds;
    std::vector<ToolkitStereoGroup> m_stereoGroups;
    int m_dimension = 0;
    bool m_chiralFlag = true;
    std::uint64_t m_revision = 0;
    std::uint64_t m_drawingRevision = 0;
    mutable std::mutex m_cipMutex;
    mutable std::shared_ptr<const CipCache> m_cipCache;
    mutable std::mutex m_perceivedMutex;
    mutable std::shared_ptr<const PerceivedStereo> m_perceived;
    /// The state (revision) in which the aromatic flags were last assigned, and their model (0
    /// before the first assignment).
    std::uint64_t m_aromaticRevision = 0;
    int m_aromaticModel = 0;
};

/// Permutation sign helper shared by the stereo records: the value relative to `to` of a value
/// relative to `from` (two complete lists of the same four entries); 0 when they differ.
int restateTetrahedralValue(const std::vector<const void*>& from,
                            const std::vector<const void*>& to, int value);

} // namespace toolkit
