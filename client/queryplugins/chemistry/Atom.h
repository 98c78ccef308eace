#pragma once

// The vertex payload of the molecule graph.

#include "chemistry/Annotations.h"
#include "chemistry/Coordinates.h"
#include "chemistry/Elements.h"
#include "chemistry/ModelRevision.h"
#include "chemistry/StereoTypes.h"

#include <boost/serialization/export.hpp>
#include <boost/serialization/split_member.hpp>
#include <boost/serialization/version.hpp>
#include <boost/shared_ptr.hpp>

#include <string>

namespace corvane {

class ByteStreamReader;
class ByteStreamWriter;

class Atom : public Annotations
{
public:
    /// Element type NoElement, mass number unset, everything else at its default.
    Atom() = default;
    /// Mass number 2 for deuterium, 3 for tritium, unset otherwise.
    explicit Atom(ElementType elementType);
    /// Element type of the atomic number (1 to 118, NoElement for anything else).
    explicit Atom(int atomicNumber);
    /// The whole text read as one element symbol (isotopeFromText).
    explicit Atom(const std::string& isotopeText);
    explicit Atom(const char* isotopeText) : Atom(std::string(isotopeText)) {}
    Atom(const Atom&) = default;
    Atom& operator=(const Atom&) = default;
    ~Atom() override;

    /// "corvane::Atom".
    const char* get_key() const override;

    ElementType elementType() const { return m_elementType; }
    /// Sets the element and resets the mass number (2 or 3 for deuterium and tritium).
    void setElementType(ElementType elementType);
    int massNumber() const { return m_massNumber; }
    Isotope isotope() const { return {m_elementType, m_massNumber}; }
    /// Hydrogen with mass number 2 or 3 becomes deuterium or tritium.
    void setIsotope(const Isotope& isotope);
    /// 1 for deuterium and tritium, 0 for NoElement and AnyAtom.
    int atomicNumber() const;
    std::string symbol() const;

    const std::string& name() const { return m_name; }
    void setName(const std::string& name) { m_name = name; }

    int formalCharge() const { return m_formalCharge; }
    void setFormalCharge(int charge)
    {
        if (charge != m_formalCharge) {
            m_formalCharge = charge;
            m_changes.note();
        }
    }

    XYCoordinate& position() { return m_position; }
    const XYCoordinate& position() const { return m_position; }
    void setPosition(const XYCoordinate& position) { m_position = position; }

    const XYZCoordinate& position3D() const { return m_position3D; }
    void setPosition3D(const XYZCoordinate& position) { m_position3D = position; }

    RSStereoChemistry cipLabel() const { return m_cipLabel; }
    void setCipLabel(RSStereoChemistry label) { m_cipLabel = label; }
    /// True for the CIP labels R and S.
    bool isChiral() const { return isChiralLabel(m_cipLabel); }

    int id() const { return m_id; }
    void setId(int id)
    {
        if (id != m_id) {
            m_id = id;
            m_changes.note();
        }
    }

    StereoGroup& stereoGroup() { return m_stereoGroup; }
    const StereoGroup& stereoGroup() const { return m_stereoGroup; }
    void setStereoGroup(const StereoGroup& group) { m_stereoGroup = group; }
    bool hasStereoGroup() const { return m_stereoGroup.kind != StereoGroup::NoGroup; }
    /// The stereo-group label when the atom has a group, otherwise "R", "S" or empty.
    std::string stereoText() const;

    double partialCharge() const { return m_partialCharge; }
    void setPartialCharge(double charge) { m_partialCharge = charge; }

    /// Notes the changes that values kept from the atom depend on (see ModelRevision.h).
    const ChangeNotice& changeNotice() const { return m_changes; }

    /// Appends the atom record (version 4, no annotations). Throws std::out_of_range when a
    /// field does not fit its u8 or u16 form and std::length_error for a name longer than
    /// 65535 bytes; nothing is written then.
    static void write(const Atom& atom, ByteStreamWriter& writer);
    /// Fills a default-constructed atom from a record of version 1 to 4.
    static void read(Atom& atom, ByteStreamReader& reader);

private:
    friend class boost::serialization::access;
    template <class Archive> void save(Archive& archive, const unsigned int version) const;
    template <class Archive> void load(Archive& archive, const unsigned int version);
    BOOST_SERIALIZATION_SPLIT_MEMBER()

    ElementType m_elementType = NoElement;
    int m_massNumber = unsetMassNumber;
    std::string m_name;
    int m_formalCharge = 0;
    XYCoordinate m_position;
    XYZCoordinate m_position3D;
    RSStereoChemistry m_cipLabel = NoCipLabel;
    int m_id = 0;
    StereoGroup m_stereoGroup;
    double m_partialCharge = 0.0;
    ChangeNotice m_changes;
};

using AtomPtr = boost::shared_ptr<Atom>;

/// True for a non-empty pointer to an atom of element type 1 (not deuterium or tritium).
bool isHydrogenAtom(const boost::shared_ptr<Atom>& atom);
/// True for an empty pointer or an atom whose element type is not 1.
bool isNotHydrogenAtom(const boost::shared_ptr<Atom>& atom);

/// The texts an atom's archive holds for its 2D position (when storable) and its 3D position.
std::string archivedPositionText(const XYCoordinate& position);
std::string archivedPosition3DText(const XYZCoordinate& position);

} // namespace corvane

BOOST_CLASS_VERSION(corvane::Atom, 10)
BOOST_CLASS_EXPORT_KEY2(corvane::Atom, "corvane::Atom")
