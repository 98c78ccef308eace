#pragma once

// Writer of MDL SD records: header block, V2000 or V3000 connection table, data items, "$$$$".

#include "chemistry/Molecule.h"
#include "chemistry/StereoTypes.h"
#include "molfiles/MolfileRecord.h"

#include <cstddef>
#include <ostream>
#include <set>
#include <string>
#include <vector>

class MolfileWriter
{
public:
    /// Option bits.
    enum Option : int
    {
        /// Tetrahedral parities: V2000 parity field, V3000 "CFG=".
        WriteParities = 1,
        /// Every hydrogen atom is written; without it a hydrogen is written only where an
        /// implicit one cannot stand for it (at a wedge centre, charged, isotopic, not bonded to
        /// exactly one heavy atom).
        KeepHydrogens = 2,
        /// 3D coordinates and "3D"; without it 2D coordinates with z = 0 and "2D".
        Write3D = 4,
        /// V3000 connection table; without it V2000 where its columns can hold the record.
        WriteV3000 = 8,
        /// The chiral flag is worked out from the wedges and stereo groups; without it, 0.
        WriteChiralFlag = 0x10,
        /// With Write3D, atoms without a 3D position are left out.
        SkipAtomsWithout3D = 0x20,
        /// V2000 "M  CHG" lines.
        WriteChargeLines = 0x40,
    };

    MolfileWriter() = default;

    int options() const { return m_options; }
    void setOptions(int options) { m_options = options; }

    /// Writes the record; nothing at all when it has no molecule. A record that the V2000
    /// columns cannot hold (more than 999 atoms or bonds, a value wider than its field) is
    /// written as V3000.
    void writeRecord(const MolfileRecord& record, std::ostream& output, bool writeTerminator);

    /// Stereo groups whose wedges the last V2000 record left out.
    const std::set<corvane::StereoGroup>& unexpressedGroups() const { return m_unexpressedGroups; }
    /// 2000 or 3000: the connection-table version of the last record written; 0 before one.
    int writtenVersion() const { return m_writtenVersion; }
    /// What the last record could not carry, one text per atom and feature, for example
    /// "charge +5 of atom 3".
    const std::vector<std::string>& droppedFeatures() const { return m_droppedFeatures; }

private:
    void collectAtomsAndBonds(const corvane::Molecule& molecule);
    void atomParities(const corvane::Molecule& molecule);
    int chiralFlag(const corvane::Molecule& molecule) const;
    void collectUnexpressedGroups(const corvane::Molecule& molecule, bool v2000);
    /// False, leaving the text incomplete, when a value does not fit its V2000 field.
    bool writeV2000Block(const corvane::Molecule& molecule, std::string& text);
    bool writeV2000AtomLine(const corvane::Atom& atom, std::size_t vertex, std::string& text);
    void writeV3000Block(const corvane::Molecule& molecule, int chiral, std::string& text);
    void writeV3000AtomLine(const corvane::Atom& atom, std::size_t vertex, std::string& text);
    /// Written number (1-based) of the atom at the vertex.
    std::size_t atomNumber(std::size_t vertex) const { return m_atomNumbers[vertex]; }

    int m_options = WriteParities | WriteChiralFlag | SkipAtomsWithout3D;
    std::set<corvane::StereoGroup> m_unexpressedGroups;
    int m_writtenVersion = 0;
    std::vector<std::string> m_droppedFeatures;

    std::vector<std::size_t> m_atoms;
    std::vector<corvane::Molecule::Edge> m_bonds;
    /// By vertex: written atom number, 0 for an atom left out.
    std::vector<std::size_t> m_atomNumbers;
    /// By vertex: MDL parity 0, 1 or 2.
    std::vector<int> m_parities;
};

/// Line 2 padded to 52 columns with the dimensional code in columns 21-22 ("2D" for 1, "3D"
/// for 2, blanks otherwise); columns beyond 52 are dropped.
void setHeaderDimension(int code, std::string& line);
/// ">  <" + name + ">".
std::string dataItemHeader(const std::string& name);
/// MDL bond type of a model bond type: 1, 2, 3, 4 aromatic, 8 any other.
int v2000BondTypeCode(int bondType);
