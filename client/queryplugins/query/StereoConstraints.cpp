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

#include <array>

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

} // namespace

void StereoConstraintBase::read(ByteStreamReader& reader)
{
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
    for (QueryAtomId* id : {&m_atomId1, &m_atomId2, &m_atomId3, &m_atomId4}) {
        if (const auto found = idMap.find(*id); found != idMap.end())
            *id = found->second;
    }
}

bool TetrahedralStereoConstraint::matches(const AtomMapping& atomPairs,
                                          const Molecule& molecule) const
{
    std::array<std::size_t, 4> vertices{};
    if (!lookUpFour(atomPairs, {m_atomId2, m_atomId3, m_atomId4, m_atomId1}, vertices, molecule))
        return false;
    const auto& centreAtom = corvane::graphVertex(molecule, vertices[3]);
    if (centreAtom->cipLabel() == corvane::CipUnspecified)
        return m_matchUnspecified;

    corvane::TetrahedralCentre centre = molecule.tetrahedralCentreAt(centreAtom);
    if (!centre.hasParity())
        centre = corvane::TetrahedralCentre(vertices[3], molecule);
    if (!centre.hasParity())
        return m_matchUnspecified;

    centre.setLigandOrder(corvane::graphVertex(molecule, vertices[0]),
                          corvane::graphVertex(molecule, vertices[1]),
                          corvane::graphVertex(molecule, vertices[2]));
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
    if (m_stereoValue == 3)
        return true;
    return molecule.doubleBondGeometry(vertices[0], vertices[1], vertices[2], vertices[3]) ==
           m_stereoValue;
}

BOOST_CLASS_EXPORT_IMPLEMENT(TetrahedralStereoConstraint)
BOOST_CLASS_EXPORT_IMPLEMENT(DoubleBondStereoConstraint)
