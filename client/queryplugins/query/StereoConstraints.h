#pragma once

// Tetrahedral and double-bond stereo constraints over four query atoms.

#include "query/SubstructureConstraint.h"

#include <boost/serialization/base_object.hpp>
#include <boost/serialization/export.hpp>

/// Shared members of the two stereo kinds: four query atom ids, a stereo value and the result
/// for a molecule whose stereo is not defined.
class StereoConstraintBase : public SubstructureConstraint
{
public:
    QueryAtomId atomId1() const { return m_atomId1; }
    QueryAtomId atomId2() const { return m_atomId2; }
    QueryAtomId atomId3() const { return m_atomId3; }
    QueryAtomId atomId4() const { return m_atomId4; }
    int stereoValue() const { return m_stereoValue; }
    bool matchUnspecified() const { return m_matchUnspecified; }
    void setMatchUnspecified(bool value) { m_matchUnspecified = value; }

    /// Record: u8 version 1, the four ids as u16, the stereo value as a byte, the flag as a
    /// byte. Writing throws std::out_of_range for an id above 65535 or a stereo value outside
    /// 0..255, so no record reads back different.
    void read(corvane::ByteStreamReader& reader) override;
    void write(corvane::ByteStreamWriter& writer) const override;
    std::vector<QueryAtomId> atomIds() const override;
    void remapAtomIds(const std::map<QueryAtomId, QueryAtomId>& idMap) override;

protected:
    explicit StereoConstraintBase(int stereoValue) : m_stereoValue(stereoValue) {}
    StereoConstraintBase(QueryAtomId id1, QueryAtomId id2, QueryAtomId id3, QueryAtomId id4,
                         int stereoValue)
        : m_atomId1(id1), m_atomId2(id2), m_atomId3(id3), m_atomId4(id4), m_stereoValue(stereoValue)
    {
    }

    /// Members after the base body (each class serializes the base itself, so the archive
    /// registers the cast from the concrete class to SubstructureConstraint).
    template <class Archive> void serializeMembers(Archive& archive)
    {
        serializeAtomId(archive, m_atomId1);
        serializeAtomId(archive, m_atomId2);
        serializeAtomId(archive, m_atomId3);
        serializeAtomId(archive, m_atomId4);
        archive& m_stereoValue;
        archive& m_matchUnspecified;
    }

    QueryAtomId m_atomId1 = 0;
    QueryAtomId m_atomId2 = 0;
    QueryAtomId m_atomId3 = 0;
    QueryAtomId m_atomId4 = 0;
    int m_stereoValue = 0;
    bool m_matchUnspecified = false;
};

/// atomId1 is the centre, atomId2..4 three of its ligands; stereoValue is the parity (1 or 2)
/// for the ligand order (remaining ligand, atomId2, atomId3, atomId4).
class TetrahedralStereoConstraint final : public StereoConstraintBase
{
public:
    static constexpr int code = 2;

    TetrahedralStereoConstraint() : StereoConstraintBase(1) {}
    TetrahedralStereoConstraint(QueryAtomId centre, QueryAtomId ligand1, QueryAtomId ligand2,
                                QueryAtomId ligand3, int stereoValue)
        : StereoConstraintBase(centre, ligand1, ligand2, ligand3, stereoValue)
    {
    }

    TetrahedralStereoConstraint* clone() const override
    {
        return new TetrahedralStereoConstraint(*this);
    }
    bool matches(const AtomMapping& atomPairs, const corvane::Molecule& molecule) const override;
    int typeCode() const override { return code; }

private:
    friend class boost::serialization::access;
    template <class Archive> void serialize(Archive& archive, const unsigned int version)
    {
        corvane::refuseNewerClassVersion<TetrahedralStereoConstraint, Archive>(
            version, "TetrahedralStereoConstraint");
        archive& boost::serialization::base_object<SubstructureConstraint>(*this);
        serializeMembers(archive);
    }
};

/// atomId2=atomId3 is the double bond, atomId1 a substituent of atomId2 and atomId4 one of
/// atomId3; stereoValue 0 same side, 1 opposite sides, 3 either.
class DoubleBondStereoConstraint final : public StereoConstraintBase
{
public:
    static constexpr int code = 3;

    DoubleBondStereoConstraint() : StereoConstraintBase(3) {}
    DoubleBondStereoConstraint(QueryAtomId substituent1, QueryAtomId bondAtom1,
                               QueryAtomId bondAtom2, QueryAtomId substituent2, int stereoValue)
        : StereoConstraintBase(substituent1, bondAtom1, bondAtom2, substituent2, stereoValue)
    {
    }

    DoubleBondStereoConstraint* clone() const override
    {
        return new DoubleBondStereoConstraint(*this);
    }
    bool matches(const AtomMapping& atomPairs, const corvane::Molecule& molecule) const override;
    int typeCode() const override { return code; }

private:
    friend class boost::serialization::access;
    template <class Archive> void serialize(Archive& archive, const unsigned int version)
    {
        corvane::refuseNewerClassVersion<DoubleBondStereoConstraint, Archive>(
            version, "DoubleBondStereoConstraint");
        archive& boost::serialization::base_object<SubstructureConstraint>(*this);
        serializeMembers(archive);
    }
};

BOOST_CLASS_VERSION(TetrahedralStereoConstraint, 0)
BOOST_CLASS_VERSION(DoubleBondStereoConstraint, 0)
BOOST_CLASS_EXPORT_KEY2(TetrahedralStereoConstraint, "TetrahedralStereoConstraint")
BOOST_CLASS_EXPORT_KEY2(DoubleBondStereoConstraint, "DoubleBondStereoConstraint")
