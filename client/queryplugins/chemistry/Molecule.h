#pragma once

// The molecule: an undirected graph of shared atoms and bonds with a random identity, its ring
// records, a flag word, its tetrahedral stereo centres and the kind of producer that made it.

#include "chemistry/ArchiveCollections.h"
#include "chemistry/LayoutMeasures.h"
#include "chemistry/ModelRevision.h"
#include "chemistry/MoleculeGraph.h"
#include "chemistry/RingData.h"
#include "chemistry/StereoGeometry.h"
#include "chemistry/StereoTypes.h"
#include "chemistry/TetrahedralCentre.h"

#include <boost/serialization/split_member.hpp>
#include <boost/serialization/version.hpp>
#include <boost/shared_ptr.hpp>
#include <boost/uuid/uuid.hpp>

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace boost::serialization {
class access;
}

namespace corvane {

class Atom;
class Bond;
class ByteStreamReader;
class ByteStreamWriter;

using AtomPtr = boost::shared_ptr<Atom>;
using BondPtr = boost::shared_ptr<Bond>;

using MoleculeGraph = PayloadGraph<AtomPtr, BondPtr>;

/// Archived lists of atoms and bonds are read one pointer at a time (see ArchiveCollections.h).
template <class Archive>
void serialize(Archive& archive, std::vector<AtomPtr>& atoms, const unsigned int /*version*/)
{
    serializeCollectionBody(archive, atoms);
}
template <class Archive>
void serialize(Archive& archive, std::vector<BondPtr>& bonds, const unsigned int /*version*/)
{
    serializeCollectionBody(archive, bonds);
}

/// Molecule-wide flag word, stored and restored whole.
class MoleculeProperties
{
public:
    /// Set when the molecule's stereo is not absolute.
    static constexpr std::uint32_t StereoNotAbsolute = 2;

    MoleculeProperties() = default;
    explicit MoleculeProperties(std::uint32_t word) : m_word(word) {}

    std::uint32_t word() const { return m_word; }
    void clear() { m_word = 0; }
    void setFlag(std::uint32_t bits, bool on) { m_word = on ? (m_word | bits) : (m_word & ~bits); }
    /// True when any of the bits is set.
    bool testFlag(std::uint32_t bits) const { return (m_word & bits) != 0; }

    bool operator==(const MoleculeProperties&) const = default;

    /// Record: u8 version 1, then the word as unsigned text.
    static void write(const MoleculeProperties& properties, ByteStreamWriter& writer);
    static void read(MoleculeProperties& properties, ByteStreamReader& reader);

private:
    friend class boost::serialization::access;
    template <class Archive> void serialize(Archive& archive, unsigned int version);

    std::uint32_t m_word = 0;
};

class Molecule
{
public:
    using Graph = MoleculeGraph;
    using VertexIndex = std::size_t;
    using Edge = Graph::edge_descriptor;
    using OutEdgeRange = boost::iterator_range<Graph::out_edge_iterator>;
    using AdjacentRange = boost::iterator_range<Graph::adjacency_iterator>;

    static constexpr std::uint32_t defaultOriginKind = 4;

    /// Empty molecule with a fresh random (version 4) UUID.
    Molecule();
    explicit Molecule(const boost::uuids::uuid& uuid);
    virtual ~Molecule();

    const Graph& graph() const { return m_graph; }
    /// The graph may change through the reference at any later time: the molecule keeps no
    /// derived values from now on (see derivedValues). Readers use the const form.
    Graph& graph()
    {
        m_kept.end();
        return m_graph;
    }

    const boost::uuids::uuid& uuid() const { return m_uuid; }

    /// Gives the atom the next free id and appends a vertex holding it; returns its index.
    /// Throws std::invalid_argument for a null atom.
    VertexIndex addAtom(const AtomPtr& atom);
    /// Adds a new atom made from an isotope text (an element symbol).
    VertexIndex addAtomFromText(const std::string& isotopeText);
    /// Gives the bond the next free id and adds the edge (u, v). Returns found false and changes
    /// nothing when the bond is null or u or v is not a vertex of the molecule.
    std::pair<Edge, bool> addBond(VertexIndex u, VertexIndex v, const BondPtr& bond);
    std::pair<Edge, bool> addBondOfType(VertexIndex u, VertexIndex v, int bondType);
    /// Adds the edge between the vertices of a and b keeping the bond's own id; found false when
    /// a pointer is null or an atom is not in the molecule.
    std::pair<Edge, bool> addBondBetween(const AtomPtr& a, const AtomPtr& b, const BondPtr& bond);

    /// Smallest atom (bond) id not in use; the count while the ids are known to be dense.
    int nextAtomId();
    int nextBondId();
    bool atomIdsDense() const { return m_atomIdsDense; }
    bool bondIdsDense() const { return m_bondIdsDense; }

    /// (vertex index, found); (0, false) when the atom is not in the molecule.
    std::pair<VertexIndex, bool> indexOfAtom(const AtomPtr& atom) const;
    std::pair<Edge, bool> edgeOfBond(const BondPtr& bond) const;
    std::vector<AtomPtr> atoms() const;
    std::vector<BondPtr> bonds() const;
    std::size_t atomCount() const { return boost::num_vertices(m_graph); }
    std::size_t bondCount() const { return boost::num_edges(m_graph); }

    /// Ranges of the atom's vertex; empty when the atom is not in the molecule.
    OutEdgeRange outEdgesOfAtom(const AtomPtr& atom) const;
    AdjacentRange adjacentAtomsOf(const AtomPtr& atom) const;
    std::size_t degreeOf(const AtomPtr& atom) const;
    /// Atom at the source (target) vertex of the bond's edge; null when the bond is absent.
    AtomPtr bondSourceAtom(const BondPtr& bond) const;
    AtomPtr bondTargetAtom(const BondPtr& bond) const;
    /// The target's atom when the atom is the source's, otherwise the source's atom.
    AtomPtr neighbourAcross(const Edge& edge, const AtomPtr& atom) const;

    void removeAtom(const AtomPtr& atom);
    /// Removes the vertex and its edges, renumbering later vertices; nothing for a bad index.
    void removeAtomAt(VertexIndex index);

    /// Bond of the first out-edge of a's vertex that leads to b's vertex; null when either atom
    /// is not in the molecule or they are not bonded.
    BondPtr bondBetween(const AtomPtr& a, const AtomPtr& b) const;

    /// Hydrogen neighbour count of the atom's vertex (see hydrogenNeighbourCount); 0 when the
    /// atom is not in the molecule.
    int hydrogenNeighbourCountOf(const AtomPtr& atom, int mode) const;
    /// Neighbours of element type 1 in out-edge order, at most max of them when max > 0.
    std::vector<AtomPtr> hydrogenNeighbours(const AtomPtr& atom, int max) const;
    /// Appends a hydrogen atom bonded (single, the hydrogen as source) to the vertex and returns
    /// it; null and no change when the vertex is not in the molecule.
    AtomPtr addHydrogenTo(VertexIndex vertex);
    /// Removes up to max hydrogen neighbours (element type 1) and returns them in out-edge order.
    std::vector<AtomPtr> removeHydrogenNeighbours(const AtomPtr& atom, unsigned int max);
    /// Removes the first hydrogen neighbour of the vertex and returns it; null when it has none.
    AtomPtr removeHydrogenAt(VertexIndex vertex);

    /// As graph(): the molecule keeps no derived values from now on. Readers use the const form.
    RingMembership& ringMembership()
    {
        m_kept.end();
        return m_ringMembership;
    }
    const RingMembership& ringMembership() const { return m_ringMembership; }
    void setRingMembership(const RingMembership& membership);

    MoleculeProperties& properties() { return m_properties; }
    const MoleculeProperties& properties() const { return m_properties; }

    std::uint32_t originKind() const { return m_originKind; }
    void setOriginKind(std::uint32_t kind) { m_originKind = kind; }

    const std::vector<TetrahedralCentre>& stereoCentres() const { return m_stereoCentres; }
    /// Copy of the atom's record, or a record with that centre, no ligands and parity 0.
    TetrahedralCentre tetrahedralCentreAt(const AtomPtr& atom) const;
    bool hasStereoCentre(const AtomPtr& atom) const;
    /// Stores (parity set) or erases (parity 0) the centre's record; false and no change when
    /// the record is not valid for the molecule.
    bool setTetrahedralCentre(const TetrahedralCentre& centre);
    bool removeStereoCentre(const AtomPtr& atom);
    void pruneStereoCentres();
    void clearStereoCentres() { m_stereoCentres.clear(); }

    /// Centre record perceived from the wedges at the atom's vertex; a record with that centre,
    /// no ligands and parity 0 when the atom is not in the molecule.
    TetrahedralCentre computeTetrahedralCentre(const AtomPtr& atom) const;
    /// Parity set: stores the explicit record of (centre; a, b, c), returning whether it was
    /// stored. Parity 0: erases the centre's record, returning whether one was erased.
    bool addTetrahedralCentre(const AtomPtr& centre, const AtomPtr& a, const AtomPtr& b,
                              const AtomPtr& c, int parity);

    /// Atom at the narrow (selector 1) or wide (selector 0) end of a wedged bond; null when the
    /// bond is empty, unwedged or not in the molecule.
    AtomPtr wedgeAtom(const BondPtr& bond, int selector) const;
    /// The atom at that end of every wedged edge, in edge-list order (once per wedge).
    std::vector<AtomPtr> collectEdgeAtoms(int selector) const;
    /// Hydrogen atoms bonded to the stereo end of a wedged bond.
    std::set<AtomPtr> stereoCentreHydrogens() const;
    /// False when a wedged bond between two non-hydrogen atoms has at its narrow end an atom
    /// with a hydrogen neighbour.
    bool inspectWedgedBonds() const;
    /// Number of bonds whose wedge code is not 0.
    std::size_t wedgedBondCount() const;
    void flipAllWedges();
    /// Removes the atom's CIP label, its centre record and the wedges whose narrow end it is.
    void clearAtomStereo(VertexIndex vertex);
    /// Mode 2: clears the groups of unlabelled atoms. Mode 1: clears the stereo of atoms in
    /// "and"/"or" groups, then every group. Any other mode: clears every group.
    void clearStereoGroups(int mode);
    /// A group of that kind with the smallest free number; (0, 0) when no number is free.
    StereoGroup nextStereoGroup(int kind) const;
    bool hasStereoGroups() const;

    /// Places and names ("StereoHydrogen") the hydrogen of every wedge stereo centre; one entry
    /// per centre visited, null where no hydrogen was placed. Mode 1 keeps placed hydrogens.
    std::vector<AtomPtr> placeStereoHydrogens(int mode);
    /// sideRelation of the four atoms' 2D positions. When one of them has no position: the
    /// relation that the bond's configuration gives while the bond has E/Z stereo and the
    /// configuration's substituents are still at its ends; otherwise 2.
    int doubleBondGeometry(VertexIndex p, VertexIndex q, VertexIndex r, VertexIndex s) const;
    /// Keeps (or, with an undetermined relation, forgets) the arrangement of a double bond read
    /// without positions. Not stored with the molecule.
    void setDoubleBondConfiguration(const DoubleBondConfiguration& configuration);
    DoubleBondArrangement perceiveDoubleBondStereo(const Edge& edge) const;
    /// Moves a double bond and its substituents into the cis template when they are not cis.
    void enforceDoubleBondGeometry(const Edge& edge);

    /// A typical bond length by mode: 0 the first bond, 1 the first heavy bond, 2 the mean of
    /// the heavy bonds, 3 the light-depiction rule, 4 the median of the first 20 heavy bonds.
    /// Bonds with an end that has no 2D position are passed over; 0 when no bond qualifies.
    double averageBondLength(int mode) const;
    /// Median length of the first n heavy bonds (the upper middle for an even count).
    double medianBondLength(unsigned int n) const;
    /// Rectangle around the defined 2D positions; (0, 0, 0, 0) when there is none.
    LayoutRect boundingRect() const;
    bool hasAnyDefinedPosition() const;
    /// Turns every defined position by -angle degrees about their centroid.
    void rotate(double angleDegrees);
    /// Makes the most nearly axis-parallel heavy bond axis-parallel; true when it rotated.
    bool orientByBondAngles();

    /// Names this molecule in its present state (see KeptDerivedValues::stateStamp). 0 once it
    /// has handed out its non-const graph or rings.
    std::uint64_t stateStamp() const { return m_kept.stateStamp(); }

    /// What values made from the molecule now are made from: its state and the change counts of
    /// its atoms and bonds, which from now on note their changes for it (see ModelRevision.h).
    /// Take it before making the values. Safe from several threads that only read the molecule.
    ChangeSource changeSource() const;
    /// True while values made from the source still describe the molecule: neither it nor any
    /// of its atoms or bonds has changed since, through whichever molecule or path.
    bool isDescribedBy(const ChangeSource& source) const { return source.isCurrent(stateStamp()); }

    /// The values last given to keepDerivedValues, shared with the caller, while they describe
    /// the molecule (isDescribedBy); null otherwise. A copy or an assigned molecule starts
    /// without them, and a molecule that has handed out its non-const graph or rings keeps none.
    /// Changes of other molecules' atoms and bonds leave them kept. Safe from several threads
    /// that only read the molecule.
    std::shared_ptr<const MoleculeDerivedValues> derivedValues() const { return m_kept.get(); }
    /// Keeps values made from the molecule from `source` (changeSource, taken before making
    /// them).
    void keepDerivedValues(std::shared_ptr<const MoleculeDerivedValues> values,
                           ChangeSource source) const
    {
        m_kept.keep(std::move(values), std::move(source));
    }

    /// Molecule record (version 5). Throws std::out_of_range or std::length_error when a value
    /// does not fit its field; the output then ends in a partial record.
    static void write(const Molecule& molecule, ByteStreamWriter& writer);
    /// Fills a freshly constructed molecule from a record of version 1 to 5. Throws on truncated
    /// or malformed data, including a bond whose vertex index is not below the atoms read.
    static void read(Molecule& molecule, ByteStreamReader& reader);

private:
    friend class boost::serialization::access;
    std::set<std::uint32_t> usedAtomIds() const;
    std::set<std::uint32_t> usedBondIds() const;
    /// Sets the id-bookkeeping flags from the ids that a reader stored.
    void noteIdsRead();
    /// Text-archive body. It holds no tetrahedral-centre records, so a centre kept only as a
    /// record (no wedge) does not survive it. No product path stores a molecule this way: the
    /// molecules kept are byte-stream records (MoleculeText::fromMolecule), which keep the
    /// centres, and the fragments and scaffold cores that write this body are stored by none.
    template <class Archive> void save(Archive& archive, unsigned int version) const;
    template <class Archive> void load(Archive& archive, unsigned int version);
    BOOST_SERIALIZATION_SPLIT_MEMBER()

    Graph m_graph;
    boost::uuids::uuid m_uuid;
    RingMembership m_ringMembership;
    bool m_atomIdsDense = true;
    bool m_bondIdsDense = true;
    MoleculeProperties m_properties;
    std::vector<TetrahedralCentre> m_stereoCentres;
    std::vector<DoubleBondConfiguration> m_doubleBondConfigurations;
    std::uint32_t m_originKind = defaultOriginKind;
    // Not copied: a copy's values would point into the original's graph.
    KeptDerivedValues m_kept;
};

using MoleculePtr = boost::shared_ptr<Molecule>;

/// Wraps a newly made atom in a shared pointer.
AtomPtr makeSharedAtom(Atom&& atom);

/// Draws a version 4 UUID from the process-wide generator (thread-safe).
boost::uuids::uuid drawRandomUuid();

/// A molecule snapshot: a byte stream (format 1) or a Boost text archive (any other format).
class MoleculeText
{
public:
    MoleculeText() = default;
    MoleculeText(std::string text, int format) : m_text(std::move(text)), m_format(format) {}

    const std::string& text() const { return m_text; }
    int format() const { return m_format; }

    /// Format 1: the byte-stream header followed by the molecule record.
    static MoleculeText fromMolecule(const Molecule& molecule);
    /// A new molecule, or null when the text does not decode (the reason goes to standard
    /// output); an empty text gives a new empty molecule. Never throws.
    static MoleculePtr toMolecule(const MoleculeText& snapshot);

private:
    std::string m_text;
    int m_format = 1;
};

} // namespace corvane

BOOST_CLASS_VERSION(corvane::Molecule, 5)
BOOST_CLASS_VERSION(corvane::MoleculeProperties, 1)
