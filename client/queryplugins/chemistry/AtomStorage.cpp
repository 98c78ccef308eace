// Byte-stream records of atoms, bonds and isotopes.

#include "chemistry/Atom.h"
#include "chemistry/Bond.h"
#include "chemistry/ByteStream.h"
#include "chemistry/Elements.h"

namespace corvane {

namespace {

// Turns atoms, bonds and isotopes into byte-stream records and back. A record is a version byte
// followed by fields without names, so each reader must consume them in the writer's order.
// Writers go through appendRecord, which makes a record appear whole or not at all, whereas a
// reader that throws leaves its target partly filled. Atom::read also handles older versions and a
// short form for atoms with default values. Members that an atom record omits are not reset, so
// their values come from the atom passed in.
constexpr int atomRecordVersion = 4;
constexpr int bondRecordVersion = 1;
constexpr int isotopeRecordVersion = 1;

/// Runs the record writer on a scratch buffer and appends the whole record only when every
/// field was accepted, so a refused value leaves the output as it was.
template <class WriteFields> void appendRecord(ByteStreamWriter& writer, WriteFields writeFields)
{
    // If writeFields throws, the append below is not reached and the scratch text is dropped.
    std::string record;
    ByteStreamWriter scratch(record);
    writeFields(scratch);
    writer.output().append(record);
}

// True when the fields after the flag can be left out. One differing value brings all of them into
// the record. A NaN partial charge never equals 0.0, so such an atom is written in full. The group
// number is not compared, so it is not stored for an otherwise default atom without a group.
bool isCompact(const Atom& atom)
{
    return atom.partialCharge() == 0.0 && atom.formalCharge() == 0 &&
           atom.cipLabel() == NoCipLabel && atom.stereoGroup().kind == StereoGroup::NoGroup &&
           atom.massNumber() == unsetMassNumber;
}

} // namespace

void Atom::write(const Atom& atom, ByteStreamWriter& writer)
{
    appendRecord(writer, [&atom](ByteStreamWriter& out) {
        out.writeByte(atomRecordVersion);
        out.writeCheckedU16(atom.m_elementType, "atom element type");
        out.writeCheckedU16(atom.m_id, "atom id");
        out.writeString(atom.m_name);

        // A position with a NaN or infinite component is no position: it is written unset, as
        // the reader takes no such number for one.
        const bool unset2D = !atom.m_position.isStorable();
        // True means that no coordinates follow, the reverse of the flag in the archive format.
        out.writeBool(unset2D);
        if (!unset2D) {
            writeFloatText(out, atom.m_position.x());
            writeFloatText(out, atom.m_position.y());
        }
        const bool unset3D = !atom.m_position3D.isStorable();
        out.writeBool(unset3D);
        if (!unset3D) {
            writeFloatText(out, atom.m_position3D.x());
            writeFloatText(out, atom.m_position3D.y());
            writeFloatText(out, atom.m_position3D.z());
        }

        const bool compact = isCompact(atom);
        out.writeBool(compact);
        // This leaves only the lambda; appendRecord still appends the short record.
        if (compact)
            return;
        // Written as decimal text, which has room for a negative charge; the checked byte and u16
        // forms refuse negative values.
        writeIntText(out, atom.m_formalCharge);
        out.writeCheckedByte(atom.m_cipLabel, "atom CIP label");
        out.writeCheckedU16(atom.m_massNumber, "atom mass number");
        out.writeByte(atom.m_stereoGroup.kind);
        out.writeByte(atom.m_stereoGroup.number);
        writeDoubleText(out, atom.m_partialCharge);
    });
}

void Atom::read(Atom& atom, ByteStreamReader& reader)
{
    // Noted first, since a short or malformed record can throw after some members have changed.
    atom.m_changes.note();
    const int version = reader.readByte();
    atom.setElementType(static_cast<ElementType>(reader.readU16()));
    atom.m_id = reader.readU16();
    atom.m_name = reader.readString();

    if (!reader.readBool()) {
        const float x = readFiniteFloatText(reader, "atom x");
        const float y = readFiniteFloatText(reader, "atom y");
        atom.m_position = XYCoordinate(x, y);
    }
    if (!reader.readBool()) {
        const float x = readFiniteFloatText(reader, "atom 3D x");
        const float y = readFiniteFloatText(reader, "atom 3D y");
        const float z = readFiniteFloatText(reader, "atom 3D z");
        atom.m_position3D = XYZCoordinate(x, y, z);
    }

    // Records up to version 3 have no compact flag, so the version test must come first to keep
    // readBool from consuming a byte. In a version 3 record with charge "0" the next byte is the
    // low length byte 1, which would pass for a true flag and end the read early.
    if (version > 3 && reader.readBool())
        return;
    atom.m_formalCharge = readIntText(reader);
    atom.m_cipLabel = static_cast<RSStereoChemistry>(reader.readByte());
    const int massNumber = reader.readU16();
    // Hydrogen with mass number 2 becomes Deuterium, and with 3 Tritium; the mass number is kept
    // as well. This needs the element type, which was read earlier.
    if (massNumber != unsetMassNumber) {
        atom.m_massNumber = massNumber;
        if (atom.m_elementType == Hydrogen && massNumber == 2)
            atom.m_elementType = Deuterium;
        else if (atom.m_elementType == Hydrogen && massNumber == 3)
            atom.m_elementType = Tritium;
    }
    // Version 1 ends with the mass number, version 2 adds the stereo group and version 3 the
    // partial charge.
    if (version > 1) {
        atom.m_stereoGroup.kind = reader.readByte();
        atom.m_stereoGroup.number = reader.readByte();
    }
    if (version > 2)
        // Any double, NaN and infinities included: charge calculations give NaN where they fail.
        atom.m_partialCharge = readDoubleText(reader);
}

void Bond::write(const Bond& bond, ByteStreamWriter& writer)
{
    appendRecord(writer, [&bond](ByteStreamWriter& out) {
        out.writeByte(bondRecordVersion);
        out.writeCheckedByte(bond.m_type, "bond type");
        out.writeCheckedU16(bond.m_id, "bond id");
        out.writeCheckedByte(bond.m_doubleBondStereo, "bond E/Z code");
        out.writeCheckedByte(bond.m_wedge, "bond wedge code");
        // The undetermined state is tested first because an indeterminate tribool counts as false
        // in a condition and would be stored as 0.
        out.writeByte(boost::logic::indeterminate(bond.m_inRing) ? 2 : bond.m_inRing ? 1 : 0);
    });
}

void Bond::read(Bond& bond, ByteStreamReader& reader)
{
    bond.m_changes.note();
    reader.readByte(); // record version
    bond.m_type = static_cast<Type>(reader.readByte());
    bond.m_id = reader.readU16();
    bond.m_doubleBondStereo = static_cast<EZStereoChemistry>(reader.readByte());
    bond.m_wedge = reader.readByte();
    // Codes other than 1 and 2 are read as not in a ring.
    const int ring = reader.readByte();
    bond.m_inRing = ring == 1   ? boost::logic::tribool(true)
                    : ring == 2 ? boost::logic::tribool(boost::logic::indeterminate)
                                : boost::logic::tribool(false);
}

void Isotope::write(const Isotope& isotope, ByteStreamWriter& writer)
{
    appendRecord(writer, [&isotope](ByteStreamWriter& out) {
        out.writeByte(isotopeRecordVersion);
        out.writeCheckedU16(isotope.m_elementType, "isotope element type");
        writeIntText(out, isotope.m_massNumber);
    });
}

// A mass number of -1 is stored as "-1", parsed as 4294967295 and cast back to -1.
void Isotope::read(Isotope& isotope, ByteStreamReader& reader)
{
    reader.readByte(); // record version
    isotope.m_elementType = static_cast<ElementType>(reader.readU16());
    // Written as an int; read back modulo 2^32, which restores negative values.
    isotope.m_massNumber = static_cast<int>(readUnsignedText(reader));
}

} // namespace corvane
