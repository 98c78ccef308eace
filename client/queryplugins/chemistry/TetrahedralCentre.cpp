/*
 * Stores tetrahedral centres in a byte stream and checks them against their molecule. Atoms are
 * written as vertex indices, not as objects, so a record has meaning only together with a molecule
 * whose vertices stand in the same order. write and read must visit the fields in the same
 * sequence: version, centre, ligands, parity.
 */
#include "chemistry/TetrahedralCentre.h"

#include "chemistry/ByteStream.h"
#include "chemistry/Molecule.h"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

namespace corvane {

namespace {

// Raise this when the layout changes, and let read branch on the old number.
constexpr int centreRecordVersion = 2;

void writeAtomIndex(const TetrahedralCentre::AtomPtr& atom, const Molecule& molecule,
                    ByteStreamWriter& writer)
{
    const auto [index, found] = molecule.indexOfAtom(atom);
    if (!found) {
        writer.writeU16(TetrahedralCentre::noAtomIndex);
        return;
    }
    // 0xFFFF marks an absent atom, so the last representable index is one below it.
    if (index >= static_cast<std::size_t>(TetrahedralCentre::noAtomIndex))
        throw std::out_of_range("stereo-centre record: vertex index " + std::to_string(index) +
                                " does not fit in 16 bits");
    writer.writeU16(static_cast<int>(index));
}

TetrahedralCentre::AtomPtr readAtomIndex(const Molecule& molecule, ByteStreamReader& reader)
{
    // The molecule's atoms must be loaded before this runs; until then each index is out of range
    // and reads as absent.
    const std::size_t index = reader.readU16();
    if (index >= molecule.atomCount())
        return {};
    return graphVertex(molecule, index);
}

} // namespace

void TetrahedralCentre::setLigands(const AtomPtr& ligand1, const AtomPtr& ligand2,
                                   const AtomPtr& ligand3, const AtomPtr& ligand4)
{
    m_ligand1 = ligand1;
    m_ligand2 = ligand2;
    m_ligand3 = ligand3;
    m_ligand4 = ligand4;
}

bool TetrahedralCentre::isValidFor(const Molecule& molecule) const
{
    std::vector<AtomPtr> neighbours;
    for (const auto& edge : molecule.outEdgesOfAtom(m_centre))
        neighbours.push_back(edgeTargetAtom(molecule, edge));
    for (const AtomPtr* ligand : {&m_ligand1, &m_ligand2, &m_ligand3, &m_ligand4})
        if (*ligand && std::find(neighbours.begin(), neighbours.end(), *ligand) == neighbours.end())
            return false;
    // With a parity only ligand1 may be empty, the slot the explicit constructor leaves open for
    // an implicit neighbour.
    return m_parity == 0 || (m_ligand2 && m_ligand3 && m_ligand4);
}

void TetrahedralCentre::write(const TetrahedralCentre& centre, const Molecule& molecule,
                              ByteStreamWriter& writer)
{
    writer.writeByte(centreRecordVersion);
    for (const AtomPtr* atom : {&centre.m_centre, &centre.m_ligand1, &centre.m_ligand2,
                                &centre.m_ligand3, &centre.m_ligand4})
        writeAtomIndex(*atom, molecule, writer);
    writer.writeCheckedByte(centre.m_parity, "stereo-centre parity");
}

void TetrahedralCentre::read(TetrahedralCentre& centre, const Molecule& molecule,
                             ByteStreamReader& reader)
{
    const int version = reader.readByte();
    centre.m_centre = readAtomIndex(molecule, reader);
    // Version 1 records hold no ligand1; reading one there would shift all later fields by two
    // bytes.
    if (version > 1)
        centre.m_ligand1 = readAtomIndex(molecule, reader);
    centre.m_ligand2 = readAtomIndex(molecule, reader);
    centre.m_ligand3 = readAtomIndex(molecule, reader);
    centre.m_ligand4 = readAtomIndex(molecule, reader);
    centre.m_parity = reader.readByte();
}

} // namespace corvane
