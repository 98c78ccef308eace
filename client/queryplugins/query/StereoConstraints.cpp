/*
 * Decides whether the stereochemistry drawn in a molecule agrees with a query's tetrahedral or
 * double-bond constraint, and stores such constraints as byte records. Both matches() methods
 * first turn query atom ids into molecule vertices through the atom mapping and fail when an id
 * cannot be resolved. They then answer with m_matchUnspecified where the molecule defines no
 * stereo, and otherwise judge its geometry against m_stereoValue. The tetrahedral test alone
 * accepts a ligand without an image, provided a single unmatched hydrogen at the centre can stand
 * in for it.
 */
#include <boost/archive/text_iarchive.hpp>
#include <boost/archive/text_oarchive.hpp>

#include "query/StereoConstraints.h"

#include "chemistry/ArchivePointerOwnership.h"
#include "chemistry/Atom.h"
#include "chemistry/Bond.h"
#include "chemistry/ByteStream.h"
#include "chemistry/Molecule.h"
#include "chemistry/MoleculeGraph.h"
#include "chemistry/TetrahedralCentre.h"

#include <algorithm>
#include <array>
#include <optional>

using corvane::ByteStreamReader;
using corvane::ByteStreamWriter;
using corvane::Molecule;

namespace {

/// The molecule vertices of the four ids; false when one of them is not matched.
bool lookUpFour(const AtomMapping& atomPairs, const std::array<QueryAtomId, 4>& ids,
                std::array<std::size_t, 4>& vertices, const Molecule& molecule)
{
    for (std::size_t i = 0; i < ids.size(); ++i) {
        vertices[i] = mappedVertex(atomPairs, ids[i]);
        if (vertices[i] == nullVertex || vertices[i] >= molecule.atomCount())
            return false;
    }
    return true;
}

/// True when the mapping has a pair for the query atom, placed or left out.
bool isQueryAtomOf(const AtomMapping& atomPairs, QueryAtomId id)
{
    return std::any_of(atomPairs.begin(), atomPairs.end(),
                       [id](const auto& pair) { return pair.first == id; });
}

/// The centre's one ligand that stands for a left-out query hydrogen: a hydrogen atom that is no
/// image, or the empty slot of an implicit hydrogen (an empty pointer). None when there is not
/// exactly one.
std::optional<corvane::AtomPtr> unmatchedHydrogenLigand(const corvane::TetrahedralCentre& centre,
                                                        const AtomMapping& atomPairs,
                                                        const Molecule& molecule)
{
    // The optional keeps two cases apart: it holds an empty pointer for an implicit hydrogen, and
    // holds nothing when there is no single candidate. One unmapped hydrogen atom plus one empty
    // slot counts 2 and yields nothing, since either could be the left-out ligand.
    std::optional<corvane::AtomPtr> found;
    int count = 0;
    for (const corvane::AtomPtr& ligand :
         {centre.ligand1(), centre.ligand2(), centre.ligand3(), centre.ligand4()}) {
        if (ligand) {
            const auto [vertex, inMolecule] = molecule.indexOfAtom(ligand);
            const bool image = inMolecule && std::any_of(atomPairs.begin(), atomPairs.end(),
                                                         [v = vertex](const auto& pair) {
                                                             return pair.second == v;
                                                         });
            // With mapped ligands N and O, an unmapped C and an unmapped H, the first two are
            // skipped as images and C as no hydrogen, so H alone is counted.
            if (!inMolecule || image || !corvane::isHydrogenAtom(ligand))
                continue;
        }
        found = ligand;
        ++count;
    }
    return count == 1 ? found : std::nullopt;
}

} // namespace

void StereoConstraintBase::read(ByteStreamReader& reader)
{
    // The leading version byte is consumed but not used; skipping it puts the reader at the first
    // id.
    reader.readByte();
    m_atomId1 = reader.readU16();
    m_atomId2 = reader.readU16();
    m_atomId3 = reader.readU16();
    m_atomId4 = reader.readU16();
    m_stereoValue = reader.readByte();
    m_matchUnspecified = reader.readBool();
}

void StereoConstraintBase::write(ByteStreamWriter& writer) const
{
    // Fields carry no tags, so their order and widths must stay in step with read(). A record
    // takes 1 + 4 × 2 + 1 + 1 = 11 bytes.
    writer.writeByte(1);
    writer.writeCheckedU16(static_cast<std::int64_t>(m_atomId1), "stereo constraint atom id");
    writer.writeCheckedU16(static_cast<std::int64_t>(m_atomId2), "stereo constraint atom id");
    writer.writeCheckedU16(static_cast<std::int64_t>(m_atomId3), "stereo constraint atom id");
    writer.writeCheckedU16(static_cast<std::int64_t>(m_atomId4), "stereo constraint atom id");
    writer.writeCheckedByte(m_stereoValue, "stereo value");
    writer.writeBool(m_matchUnspecified);
}

std::vector<QueryAtomId> StereoConstraintBase::atomIds() const
{
    return {m_atomId1, m_atomId2, m_atomId3, m_atomId4};
}

void StereoConstraintBase::remapAtomIds(const std::map<QueryAtomId, QueryAtomId>& idMap)
{
    // Each member is looked up once, by its old value, so replacements do not chain: with {1→2,
    // 2→3} an id of 1 becomes 2, not 3, and swapping two ids works.
    for (QueryAtomId* id : {&m_atomId1, &m_atomId2, &m_atomId3, &m_atomId4}) {
        if (const auto found = idMap.find(*id); found != idMap.end())
            *id = found->second;
    }
}

bool TetrahedralStereoConstraint::matches(const AtomMapping& atomPairs,
                                          const Molecule& molecule) const
{
    const std::size_t centreVertex = mappedVertex(atomPairs, m_atomId1);
    if (centreVertex == nullVertex || centreVertex >= molecule.atomCount())
        return false;
    // One ligand may be a hydrogen that a search ignoring hydrogens left without an image.
    std::array<std::size_t, 3> vertices{};
    // An index of 3, one past the last ligand, means that no ligand was left out.
    std::size_t leftOut = vertices.size();
    const std::array<QueryAtomId, 3> ligandIds{m_atomId2, m_atomId3, m_atomId4};
    for (std::size_t i = 0; i < ligandIds.size(); ++i) {
        vertices[i] = mappedVertex(atomPairs, ligandIds[i]);
        // mappedVertex() gives nullVertex both for an atom paired with no image and for an id
        // without a pair; only the first is tolerated. A second left-out ligand falls through to
        // the failing branch, because leftOut is already set.
        if (vertices[i] == nullVertex && leftOut == vertices.size() &&
            isQueryAtomOf(atomPairs, ligandIds[i]))
            leftOut = i;
        else if (vertices[i] == nullVertex || vertices[i] >= molecule.atomCount())
            return false;
    }
    const auto& centreAtom = corvane::graphVertex(molecule, centreVertex);
    if (centreAtom->cipLabel() == corvane::CipUnspecified)
        return m_matchUnspecified;

    corvane::TetrahedralCentre centre = molecule.tetrahedralCentreAt(centreAtom);
    // Without a parity on the centre the molecule returned, one is built afresh from the vertex.
    // If that has none either, the stereo counts as unspecified.
    if (!centre.hasParity())
        centre = corvane::TetrahedralCentre(centreVertex, molecule);
    if (!centre.hasParity())
        return m_matchUnspecified;

    std::array<corvane::AtomPtr, 3> ligands;
    // The left-out entry still holds nullVertex, which must not be used as an index into the
    // molecule.
    for (std::size_t i = 0; i < ligands.size(); ++i)
        if (i != leftOut)
            ligands[i] = corvane::graphVertex(molecule, vertices[i]);
    if (leftOut != ligands.size()) {
        const std::optional<corvane::AtomPtr> hydrogen =
            unmatchedHydrogenLigand(centre, atomPairs, molecule);
        if (!hydrogen)
            return false;
        ligands[leftOut] = *hydrogen;
    }
    // Parity has meaning only relative to a ligand order, so the centre is put into the query's
    // order before its parity is compared with the stored value.
    centre.setLigandOrder(ligands[0], ligands[1], ligands[2]);
    return centre.parity() == m_stereoValue;
}

bool DoubleBondStereoConstraint::matches(const AtomMapping& atomPairs,
                                         const Molecule& molecule) const
{
    std::array<std::size_t, 4> vertices{};
    if (!lookUpFour(atomPairs, {m_atomId1, m_atomId2, m_atomId3, m_atomId4}, vertices, molecule))
        return false;
    const auto [edge, found] = corvane::findEdge(molecule, vertices[1], vertices[2]);
    if (!found)
        return false;
    const auto& bond = corvane::graphEdge(molecule, edge);
    const int stereo = bond->doubleBondStereo();
    if (stereo == corvane::NoEZStereo || stereo == corvane::StereoEither)
        return m_matchUnspecified;
    if (bond->type() != corvane::Bond::Double)
        return false;
    // Value 3 accepts either geometry, but only here, after bonds of undefined stereo have been
    // answered by the flag.
    if (m_stereoValue == 3)
        return true;
    return molecule.doubleBondGeometry(vertices[0], vertices[1], vertices[2], vertices[3]) ==
           m_stereoValue;
}

// Boost generates the export code for the archive types whose headers are included above, so the
// text archives can handle these classes through base pointers.
BOOST_CLASS_EXPORT_IMPLEMENT(TetrahedralStereoConstraint)
BOOST_CLASS_EXPORT_IMPLEMENT(DoubleBondStereoConstraint)
