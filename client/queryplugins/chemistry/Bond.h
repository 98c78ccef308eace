#pragma once

// The edge payload of the molecule graph. A bond does not know its atoms; the graph edge does.

#include "chemistry/Annotations.h"
#include "chemistry/ModelRevision.h"
#include "chemistry/StereoTypes.h"

#include <boost/logic/tribool.hpp>
#include <boost/serialization/export.hpp>
#include <boost/serialization/split_member.hpp>
#include <boost/serialization/version.hpp>
#include <boost/shared_ptr.hpp>

#include <string>

namespace corvane {

class ByteStreamReader;
class ByteStreamWriter;

class Bond : public Annotations
{
public:
    /// Bond types; the values are stored.
    enum Type : int
    {
        NoType = 0,
        Single = 1,
        Double = 2,
        Triple = 3,
        Quadruple = 4,
        Aromatic = 5,
        /// Single and double bonds of an aromatic ring in a Kekulé form.
        AromaticSingle = 20,
        AromaticDouble = 21,
    };

    /// Wedge codes: "source" and "target" are the graph edge's ends; the narrow end of a wedge
    /// is at the stereo centre.
    enum WedgeCode : int
    {
        PlainWedge = 0,
        HashedNarrowAtTarget = 2,
        SolidNarrowAtTarget = 3,
        HashedNarrowAtSource = 4,
        SolidNarrowAtSource = 5,
    };

    /// Type 0 (no bond type).
    Bond() = default;
    explicit Bond(Type type) : m_type(type) {}
    Bond(const Bond&) = default;
    Bond& operator=(const Bond&) = default;
    ~Bond() override;

    /// "corvane::Bond".
    const char* get_key() const override;

    Type type() const { return m_type; }
    void setType(Type type)
    {
        if (type != m_type) {
            m_type = type;
            m_changes.note();
        }
    }

    int wedge() const { return m_wedge; }
    void setWedge(int wedge)
    {
        if (wedge != m_wedge) {
            m_wedge = wedge;
            m_changes.note();
        }
    }
    /// Exchanges solid and hashed: 2 with 3, 4 with 5; other codes stay.
    void flipWedge();

    /// Undetermined until ring perception sets it.
    boost::logic::tribool inRing() const { return m_inRing; }
    void setInRing(boost::logic::tribool inRing)
    {
        if (inRing.value != m_inRing.value) {
            m_inRing = inRing;
            m_changes.note();
        }
    }

    int id() const { return m_id; }
    void setId(int id)
    {
        if (id != m_id) {
            m_id = id;
            m_changes.note();
        }
    }

    EZStereoChemistry doubleBondStereo() const { return m_doubleBondStereo; }
    void setDoubleBondStereo(EZStereoChemistry stereo)
    {
        if (stereo != m_doubleBondStereo) {
            m_doubleBondStereo = stereo;
            m_changes.note();
        }
    }

    bool isAromaticType() const;

    /// Notes the changes that values kept from the bond depend on (see ModelRevision.h).
    const ChangeNotice& changeNotice() const { return m_changes; }

    /// Appends the bond record (version 1). Throws std::out_of_range when a field does not fit
    /// its u8 or u16 form; nothing is written then.
    static void write(const Bond& bond, ByteStreamWriter& writer);
    static void read(Bond& bond, ByteStreamReader& reader);

private:
    friend class boost::serialization::access;
    template <class Archive> void save(Archive& archive, const unsigned int version) const;
    template <class Archive> void load(Archive& archive, const unsigned int version);
    BOOST_SERIALIZATION_SPLIT_MEMBER()

    Type m_type = NoType;
    int m_wedge = PlainWedge;
    boost::logic::tribool m_inRing = boost::logic::indeterminate;
    int m_id = 0;
    EZStereoChemistry m_doubleBondStereo = NoEZStereo;
    ChangeNotice m_changes;
};

using BondPtr = boost::shared_ptr<Bond>;

/// True for 5, 20 and 21.
bool isAromaticBondType(int type);
/// Any two aromatic types are equivalent; other types only to themselves.
bool bondTypesEquivalent(int a, int b);
/// 1 for 1 and 20, 2 for 2 and 21, 3, 4; 0 for anything else (5 included).
int bondOrder(int type);
/// "-", "=", "#", "$" or ":"; empty for anything else.
std::string bondTypeSmartsSymbol(int type);

} // namespace corvane

BOOST_CLASS_VERSION(corvane::Bond, 3)
BOOST_CLASS_EXPORT_KEY2(corvane::Bond, "corvane::Bond")
