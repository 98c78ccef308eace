#pragma once

// A tetrahedral stereo centre: the centre atom, four ligands in a defined order and a parity.

#include <boost/shared_ptr.hpp>

#include <cstddef>

namespace corvane {

class Atom;
class Bond;
class ByteStreamReader;
class ByteStreamWriter;
class Molecule;

class TetrahedralCentre
{
public:
    using AtomPtr = boost::shared_ptr<Atom>;
    using BondPtr = boost::shared_ptr<Bond>;

    /// Vertex index written for a ligand that is absent or not in the molecule.
    static constexpr int noAtomIndex = 0xFFFF;

    TetrahedralCentre() = default;
    /// Record with that centre, no ligands and parity 0.
    explicit TetrahedralCentre(const AtomPtr& centre) : m_centre(centre) {}
    /// Record perceived from the wedges at the vertex: ligand1 is the partner of the first wedge
    /// whose narrow end is the centre, the others follow by bearing; parity 1 for a solid wedge,
    /// 2 for a hashed one, 0 without a wedge or with fewer than 3 or more than 4 bonds.
    TetrahedralCentre(std::size_t vertex, const Molecule& molecule);
    /// Explicit record (other neighbour; a, b, c) with that parity; no stereo (ligands 2 to 4
    /// empty, parity 0) unless a, b and c are distinct neighbours of the centre.
    TetrahedralCentre(const Molecule& molecule, const AtomPtr& centre, const AtomPtr& a,
                      const AtomPtr& b, const AtomPtr& c, int parity);

    const AtomPtr& centre() const { return m_centre; }
    const AtomPtr& ligand1() const { return m_ligand1; }
    const AtomPtr& ligand2() const { return m_ligand2; }
    const AtomPtr& ligand3() const { return m_ligand3; }
    const AtomPtr& ligand4() const { return m_ligand4; }
    /// 0 none; 1 and 2 the two senses of the ligand order.
    int parity() const { return m_parity; }
    bool hasParity() const { return m_parity != 0; }

    void setCentre(const AtomPtr& centre) { m_centre = centre; }
    void setLigands(const AtomPtr& ligand1, const AtomPtr& ligand2, const AtomPtr& ligand3,
                    const AtomPtr& ligand4);
    void setParity(int parity) { m_parity = parity; }

    /// Every set ligand is a neighbour of the centre, and with a parity ligands 2 to 4 are set.
    bool isValidFor(const Molecule& molecule) const;

    /// Reorders the ligands to (remaining ligand, a, b, c), exchanging parities 1 and 2 for an
    /// odd permutation; no change unless a, b and c are ligands (an empty atom matches an empty
    /// slot) that, with the remaining one, use every slot once.
    void setLigandOrder(const AtomPtr& a, const AtomPtr& b, const AtomPtr& c);
    /// Reorders so that x is ligand1 and the other set ligands follow by bearing around the
    /// centre, an empty ligand last; no change when x is not a ligand.
    void reorderFrom(const AtomPtr& x);
    /// The bond around the centre best suited to carry the wedge (flag 1 prefers a hydrogen
    /// partner); empty when the centre lacks the bonds to its ligands.
    BondPtr preferredWedgeBond(const Molecule& molecule, int flag) const;
    /// The wedge code (2 to 5) that draws the parity on the bond; 0 when the parity is 0 or the
    /// bond does not join the centre to one of its ligands.
    int wedgeCodeForBond(const BondPtr& bond, const Molecule& molecule) const;

    /// Stereo-centre record (version 2): centre and ligand vertex indices, 0xFFFF for an absent
    /// atom or one that is not in the molecule, then the parity. Throws std::out_of_range when a
    /// vertex index or the parity does not fit its field.
    static void write(const TetrahedralCentre& centre, const Molecule& molecule,
                      ByteStreamWriter& writer);
    /// Reads a record of version 1 or 2; an index that is not below the molecule's vertex count
    /// (0xFFFF included) reads as an absent atom.
    static void read(TetrahedralCentre& centre, const Molecule& molecule, ByteStreamReader& reader);

private:
    AtomPtr m_centre;
    AtomPtr m_ligand1;
    AtomPtr m_ligand2;
    AtomPtr m_ligand3;
    AtomPtr m_ligand4;
    int m_parity = 0;
};

} // namespace corvane
