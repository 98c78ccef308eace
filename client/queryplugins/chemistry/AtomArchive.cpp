// Archive bodies and export registrations of atoms and bonds.

#include "chemistry/ArchivePointerOwnership.h"
#include "chemistry/ArchiveVersion.h"
#include "chemistry/Atom.h"
#include "chemistry/Bond.h"
#include "chemistry/CheckedTextArchive.h"
#include "chemistry/RingData.h"
#include "chemistry/TriboolSerialization.h"

#include <boost/archive/archive_exception.hpp>
#include <boost/archive/binary_iarchive.hpp>
#include <boost/archive/binary_oarchive.hpp>
#include <boost/archive/text_iarchive.hpp>
#include <boost/archive/text_oarchive.hpp>
#include <boost/serialization/base_object.hpp>
#include <boost/serialization/string.hpp>

#include <charconv>
#include <cmath>
#include <locale>
#include <sstream>

// Moves atoms and bonds through Boost text and binary archives. Each save writes a single layout,
// while each load branches on the class version stored in the archive and so reads the older
// layouts as well. The archives hold no field names, so load must take the fields in exactly the
// order save wrote them, and a new field needs a new version with its own branch. Positions travel
// as text through the helpers here, and loaded type, id and label codes are range-checked before
// they are kept. The export lines register both classes with the archive types whose headers are
// included above them.
BOOST_CLASS_EXPORT_IMPLEMENT(corvane::Atom)
BOOST_CLASS_EXPORT_IMPLEMENT(corvane::Bond)

namespace corvane {

namespace {

// Significant digits of both position texts. Seven do not bring every float back exactly:
// 1.2345678 is stored as 1.234568.
constexpr int positionTextPrecision = 7;

// Takes the token only if all of it is one number: "1.5x" stops before the end and fails, and
// "nan" or "inf" parse but are refused as not finite. from_chars ignores the locale and accepts no
// leading plus, so the plus is skipped first.
bool parseFloat(const std::string& token, float& value)
{
    const char* begin = token.data();
    const char* end = begin + token.size();
    if (begin != end && *begin == '+')
        ++begin;
    const auto [last, error] = std::from_chars(begin, end, value);
    return error == std::errc() && last == end && std::isfinite(value);
}

/// The "x y" text of a 2D position; a text that is not two finite floats fails the load.
XYCoordinate parsePositionText(const std::string& text)
{
    std::istringstream in(text);
    std::string xText;
    std::string yText;
    std::string rest;
    XYCoordinate position;
    // The read into rest has to fail: "1 2" passes, "1 2 3" is refused, and trailing blanks do no
    // harm.
    if (!(in >> xText >> yText) || (in >> rest) || !parseFloat(xText, position.x()) ||
        !parseFloat(yText, position.y()))
        throw boost::archive::archive_exception(
            boost::archive::archive_exception::input_stream_error,
            "atom 2D position text is not two numbers");
    return position;
}

/// Refuses a loaded value that the byte-stream record cannot hold (a u8 or u16 field, a string of
/// at most 65535 bytes), so that every atom or bond read from an archive can be written again.
void requireStorable(long long value, long long maximum, const char* what)
{
    // The long long parameter lets negative ints and string lengths be compared before any
    // narrowing. An atom id of 70000 throws with "70000 is outside 0..65535".
    if (value < 0 || value > maximum)
        throw ArchiveTextError(std::string(what) + " " + std::to_string(value) + " is outside 0.." +
                               std::to_string(maximum));
}

constexpr long long byteMaximum = 0xFF;
constexpr long long u16Maximum = 0xFFFF;

} // namespace

std::string archivedPositionText(const XYCoordinate& position)
{
    std::ostringstream out;
    // Under a global locale with a decimal comma the stream would write "1,5", which parseFloat
    // refuses on load.
    out.imbue(std::locale::classic());
    out.precision(positionTextPrecision);
    out << position.x() << ' ' << position.y();
    return out.str();
}

std::string archivedPosition3DText(const XYZCoordinate& position)
{
    return position.toText(positionTextPrecision);
}

// Writes the layout that load expects for versions above 9.
template <class Archive> void Atom::save(Archive& archive, const unsigned int /*version*/) const
{
    archive& boost::serialization::base_object<Annotations>(*this);
    // The enum goes out as a plain int, and load reads an int too, so that it can check the range
    // before it casts back.
    const int elementType = m_elementType;
    archive& elementType;
    archive& m_massNumber;
    archive& m_name;
    archive& m_formalCharge;
    // The flag tells load whether a position text follows. An unstorable position writes false and
    // no text. The 3D text below has no such flag and is written each time.
    const bool defined = m_position.isStorable();
    archive& defined;
    if (defined) {
        const std::string text = archivedPositionText(m_position);
        archive& text;
    }
    const std::string text3D = archivedPosition3DText(m_position3D);
    archive& text3D;
    const int cipLabel = m_cipLabel;
    archive& cipLabel;
    archive& m_id;
    const int groupKind = m_stereoGroup.kind;
    archive& groupKind;
    archive& m_stereoGroup.number;
}

template <class Archive> void Atom::load(Archive& archive, const unsigned int version)
{
    // Noted before the first read, because a later check may throw when some fields have already
    // been overwritten.
    m_changes.note();
    refuseNewerClassVersion<Atom>(version, "corvane::Atom");
    if (version >= 1)
        archive& boost::serialization::base_object<Annotations>(*this);
    int elementType = 0;
    archive& elementType;
    requireStorable(elementType, u16Maximum, "atom archive: element type");
    m_elementType = static_cast<ElementType>(elementType);
    // An archive of version 7 or lower has no mass number, and the member then keeps the value it
    // had. The other version tests below work the same way.
    if (version > 7) {
        archive& m_massNumber;
        requireStorable(m_massNumber, u16Maximum, "atom archive: mass number");
    }
    archive& m_name;
    requireStorable(static_cast<long long>(m_name.size()), u16Maximum, "atom archive: name length");
    archive& m_formalCharge;

    // The 2D position has three layouts: the coordinate object itself up to version 5, a text that
    // is present each time in versions 6 to 9, and a flag with an optional text from version 10.
    if (version <= 5) {
        archive& m_position;
    } else if (version <= 9) {
        std::string text;
        archive& text;
        const XYCoordinate position = parsePositionText(text);
        // Old writers stored an unset position as the marker rounded to seven digits.
        if (floatsNearlyEqual(position.x(), unsetCoordinate) ||
            floatsNearlyEqual(position.y(), unsetCoordinate))
            m_position = XYCoordinate();
        else
            m_position = position;
    } else {
        bool defined = false;
        archive& defined;
        // Cleared first, so that a false flag leaves the atom without a position even if it had
        // one before the load.
        m_position = XYCoordinate();
        if (defined) {
            std::string text;
            archive& text;
            m_position = parsePositionText(text);
        }
    }

    if (version > 6) {
        std::string text3D;
        archive& text3D;
        m_position3D = XYZCoordinate::fromText(text3D);
    }
    if (version > 1) {
        int cipLabel = 0;
        archive& cipLabel;
        requireStorable(cipLabel, byteMaximum, "atom archive: CIP label");
        m_cipLabel = static_cast<RSStereoChemistry>(cipLabel);
    }
    // Versions 3 and 4 hold ring data at this place. It has to be read, though nothing uses it, or
    // the fields after it would be taken from the wrong spot.
    if (version == 3 || version == 4) {
        RingMembership discarded;
        archive& discarded;
    }
    // Version 3 has the ring data but no id yet; version 4 has both.
    if (version > 3) {
        archive& m_id;
        requireStorable(m_id, u16Maximum, "atom archive: atom id");
    }
    if (version >= 9) {
        int groupKind = 0;
        archive& groupKind;
        // Only the low eight bits are kept, so a stored 257 becomes 1 instead of failing the load.
        m_stereoGroup.kind = static_cast<std::uint8_t>(groupKind & 0xFF);
        archive& m_stereoGroup.number;
    }
}

// The field order matches load for version 3, the class version set in Bond.h.
template <class Archive> void Bond::save(Archive& archive, const unsigned int /*version*/) const
{
    archive& boost::serialization::base_object<Annotations>(*this);
    const int type = m_type;
    archive& type;
    archive& m_wedge;
    archive& m_inRing;
    archive& m_id;
    const int stereo = m_doubleBondStereo;
    archive& stereo;
}

template <class Archive> void Bond::load(Archive& archive, const unsigned int version)
{
    m_changes.note();
    refuseNewerClassVersion<Bond>(version, "corvane::Bond");
    if (version >= 1)
        archive& boost::serialization::base_object<Annotations>(*this);
    int type = 0;
    archive& type;
    requireStorable(type, byteMaximum, "bond archive: bond type");
    m_type = static_cast<Type>(type);
    archive& m_wedge;
    requireStorable(m_wedge, byteMaximum, "bond archive: wedge code");
    archive& m_inRing;
    // A version 1 archive ends with the ring state, version 2 adds the id and version 3 the double
    // bond stereo code. Members without a stored value stay as they are.
    if (version >= 2) {
        archive& m_id;
        requireStorable(m_id, u16Maximum, "bond archive: bond id");
    }
    if (version >= 3) {
        int stereo = 0;
        archive& stereo;
        requireStorable(stereo, byteMaximum, "bond archive: E/Z code");
        m_doubleBondStereo = static_cast<EZStereoChemistry>(stereo);
    }
}

// The template bodies exist only in this source file, so each archive type that other code uses
// needs its instantiation here; a further type would otherwise fail at link time.
template void Atom::save(boost::archive::text_oarchive&, const unsigned int) const;
template void Atom::save(boost::archive::binary_oarchive&, const unsigned int) const;
template void Atom::load(boost::archive::text_iarchive&, const unsigned int);
template void Atom::load(boost::archive::binary_iarchive&, const unsigned int);
template void Bond::save(boost::archive::text_oarchive&, const unsigned int) const;
template void Bond::save(boost::archive::binary_oarchive&, const unsigned int) const;
template void Bond::load(boost::archive::text_iarchive&, const unsigned int);
template void Bond::load(boost::archive::binary_iarchive&, const unsigned int);

} // namespace corvane
