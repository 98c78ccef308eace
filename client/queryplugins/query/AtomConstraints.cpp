/*
 * Tests one atom of a molecule against the rules of a query atom, and stores those rules as byte
 * records. matches() reads the property from the molecule; matchesUsing(), where it has its own
 * version, mostly takes it from precomputed invariants and applies the same predicate, so the two
 * paths have to be changed together. A read() takes its fields in the order the matching write()
 * puts them, after a leading byte that is written as 1 and dropped on reading. The Boost text
 * archive headers are included for the class export on the last line, since Boost instantiates
 * serialization code for the archive types it can see there.
 */
#include <boost/archive/text_iarchive.hpp>
#include <boost/archive/text_oarchive.hpp>

#include "chemistry/ArchivePointerOwnership.h"
#include "query/AtomConstraints.h"
#include "query/ByteLists.h"

#include "chemistry/Atom.h"
#include "chemistry/Bond.h"
#include "chemistry/ByteStream.h"
#include "chemistry/Hydrogens.h"
#include "chemistry/Molecule.h"
#include "chemistry/MoleculeGraph.h"
#include "query/ConstraintVisitors.h"
#include "query/MoleculeInvariants.h"
#include "query/Visitor.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <string_view>

using corvane::ByteStreamReader;
using corvane::ByteStreamWriter;
using corvane::Molecule;

namespace {

// Hands back a reference to the vertex's atom pointer rather than a copy. The pointer can be null,
// so the callers test it before use.
const corvane::AtomPtr& atomAt(const Molecule& molecule, std::size_t vertex)
{
    return corvane::graphVertex(molecule, vertex);
}

/// Calls f for each int of a text archive holding a std::vector<int> ("22 serialization::archive
/// N count itemVersion v..."), without allocating; stops when f returns true. Malformed text
/// yields the values read before the fault.
template <class F> bool anyArchivedInt(std::string_view text, F f)
{
    // Shared by reference with nextToken, so successive calls walk the text once. With "22
    // serialization::archive 9 2 0 5 7" the steps below take 9 as library version, 2 as count and
    // 0 as item version, then call f(5) and f(7).
    std::size_t position = 0;
    auto nextToken = [&]() -> std::string_view {
        // The cast matters because std::isspace is undefined for negative char values, which bytes
        // above 127 can be.
        while (position < text.size() && std::isspace(static_cast<unsigned char>(text[position])))
            ++position;
        const std::size_t start = position;
        while (position < text.size() && !std::isspace(static_cast<unsigned char>(text[position])))
            ++position;
        // At the end of the text, start equals text.size(), which substr accepts, so the result is
        // an empty token. toInt rejects that, and this is how truncated text ends the scan.
        return text.substr(start, position - start);
    };
    auto toInt = [](std::string_view token, long long& value) {
        if (token.empty())
            return false;
        std::size_t i = 0;
        bool negative = false;
        if (token[0] == '-' || token[0] == '+') {
            negative = token[0] == '-';
            i = 1;
        }
        // A lone sign has no digits and is not a number.
        if (i == token.size())
            return false;
        long long result = 0;
        for (; i < token.size(); ++i) {
            // The bound is tested before the multiplication, so result stays at or below
            // 10000000000 * 10 + 9, far inside long long. Numbers too large for int can still pass
            // here; the item loop checks the int range.
            if (token[i] < '0' || token[i] > '9' || result > 10000000000LL)
                return false;
            result = result * 10 + (token[i] - '0');
        }
        // value is written on success alone; a failed parse leaves it as it was.
        value = negative ? -result : result;
        return true;
    };
    long long value = 0;
    nextToken(); // signature length
    if (nextToken() != "serialization::archive")
        return false;
    if (!toInt(nextToken(), value)) // library version
        return false;
    long long count = 0;
    // A negative count is treated as malformed. A count of 0 leads to false, as f is never called.
    if (!toInt(nextToken(), count) || count < 0)
        return false;
    if (!toInt(nextToken(), value)) // item version
        return false;
    // The count merely limits the loop and sizes no buffer. If it exceeds the items present, the
    // first empty token stops the scan.
    for (long long i = 0; i < count; ++i) {
        if (!toInt(nextToken(), value) || value < INT32_MIN || value > INT32_MAX)
            return false;
        if (f(static_cast<int>(value)))
            return true;
    }
    return false;
}

} // namespace

AtomConstraint::~AtomConstraint() = default;

// The any-atom, link-id, CIP and isotope tests declare no override and so run through this
// fallback.
bool AtomConstraint::matchesUsing(std::size_t vertex, const Molecule& molecule,
                                  const MoleculeInvariants&) const
{
    return matches(vertex, molecule);
}

// The list macro applies the macro it is given to the classes it names. The same list drives the
// export at the end of this file and the export keys in the header, so a new constraint class has
// to be in the list to get all three.
VARNEX_SIMPLE_ATOM_CONSTRAINT_CLASSES(VARNEX_CONSTRAINT_ACCEPT)

// Hydrogen count

bool HydrogenCountConstraint::holdsForCount(int hydrogenNeighbours) const
{
    // A null condition accepts whatever count is passed in.
    if (!m_condition)
        return true;
    // In Implicit mode the tested value is 0 whatever the atom's neighbours are: "greater than 0"
    // fails on an atom with three hydrogen neighbours, and "greater than -1" holds.
    return m_condition->test(countsImplicitHydrogens() ? 0 : hydrogenNeighbours);
}

bool HydrogenCountConstraint::matches(std::size_t vertex, const Molecule& molecule) const
{
    // In these two cases holdsForCount ignores its argument, so the walk over the neighbours is
    // skipped and the 0 is a mere placeholder.
    if (!m_condition || countsImplicitHydrogens())
        return holdsForCount(0);
    return holdsForCount(
        corvane::hydrogenNeighbourCount(vertex, molecule, corvane::protiumOnlyMode));
}

// Agrees with matches() as long as the invariants count hydrogens in the same mode that matches()
// passes to hydrogenNeighbourCount. Implicit mode is still handled inside holdsForCount.
bool HydrogenCountConstraint::matchesUsing(std::size_t vertex, const Molecule&,
                                           const MoleculeInvariants& invariants) const
{
    return holdsForCount(invariants.hydrogenCount(vertex));
}

void HydrogenCountConstraint::read(ByteStreamReader& reader)
{
    // The stamp moves before the fields are overwritten, so a read that ends in an exception still
    // leaves the constraint marked as changed. The other read() methods keep this order.
    noteEdit();
    // The leading byte is consumed to stay aligned with the stream; its value is not examined.
    reader.readByte();
    m_condition = Conditions::readIntCondition(reader);
    m_countMode = reader.readByte();
}

void HydrogenCountConstraint::write(ByteStreamWriter& writer) const
{
    writer.writeByte(1);
    Conditions::writeIntCondition(writer, m_condition);
    // The mode is an int stored in a single byte, hence the checked writer; the text names the
    // field.
    writer.writeCheckedByte(m_countMode, "hydrogen count mode");
}

// Any atom and aromaticity

bool AnyAtomConstraint::matches(std::size_t, const Molecule&) const
{
    // The value 1 rejects every vertex and any other value accepts every vertex, even one without
    // an atom, because the molecule is not consulted.
    return m_value != 1;
}

void AnyAtomConstraint::read(ByteStreamReader& reader)
{
    noteEdit();
    reader.readByte();
    m_value = reader.readByte();
}

void AnyAtomConstraint::write(ByteStreamWriter& writer) const
{
    writer.writeByte(1);
    writer.writeCheckedByte(m_value, "any-atom value");
}

bool AtomAromaticityConstraint::matches(std::size_t vertex, const Molecule& molecule) const
{
    // Value 0 asks for at least one aromatic bond, and any other value asks for none. For an atom
    // with an aromatic bond, value 0 gives true == true and matches, while value 1 gives true ==
    // false and fails.
    return corvane::hasAromaticBond(vertex, molecule) == (m_value == 0);
}

bool AtomAromaticityConstraint::matchesUsing(std::size_t vertex, const Molecule&,
                                             const MoleculeInvariants& invariants) const
{
    return invariants.hasAromaticBond(vertex) == (m_value == 0);
}

void AtomAromaticityConstraint::read(ByteStreamReader& reader)
{
    noteEdit();
    reader.readByte();
    m_value = reader.readByte();
}

void AtomAromaticityConstraint::write(ByteStreamWriter& writer) const
{
    writer.writeByte(1);
    writer.writeCheckedByte(m_value, "aromaticity value");
}

// Link ids

bool AtomLinkIDConstraint::matches(std::size_t vertex, const Molecule& molecule) const
{
    const auto& atom = atomAt(molecule, vertex);
    if (!atom)
        return false;
    // The first entry whose key is exactly "LinkIDS" decides the result. An atom without such an
    // entry does not match.
    for (const auto& [key, value] : atom->entries()) {
        if (key == "LinkIDS") {
            // The entry's value is archive text holding the atom's ids, and one id accepted by the
            // condition is enough. Accepting 3 or 5 matches stored ids 1 5 and stops at the 5.
            return anyArchivedInt(value, [this](int id) { return m_linkIds.test(id); });
        }
    }
    return false;
}

void AtomLinkIDConstraint::read(ByteStreamReader& reader)
{
    noteEdit();
    reader.readByte();
    m_linkIds.read(reader);
}

void AtomLinkIDConstraint::write(ByteStreamWriter& writer) const
{
    writer.writeByte(1);
    m_linkIds.write(writer);
}

// CIP label

AtomStereoCIPConstraint::AtomStereoCIPConstraint(corvane::RSStereoChemistry label, int options)
{
    // Without bit 0x10 the list stays empty, which matches() takes as no restriction.
    if ((options & 0x10) == 0)
        return;
    m_labels.push_back(label);
    // Lets unlabelled atoms through as well. CipR with options 0x1010 gives the list CipR,
    // NoCipLabel. For NoCipLabel the list is emptied instead, which turns "unlabelled only" into
    // "no restriction".
    if (options & 0x1000) {
        if (label == corvane::NoCipLabel)
            m_labels.clear();
        else if (label == corvane::CipR || label == corvane::CipS)
            m_labels.push_back(corvane::NoCipLabel);
    }
    // The same widening for CipUnspecified. The two blocks add NoCipLabel for different labels, so
    // it is not appended twice when both bits are set.
    if (options & 0x200000) {
        if (label == corvane::NoCipLabel)
            m_labels.clear();
        else if (label == corvane::CipUnspecified)
            m_labels.push_back(corvane::NoCipLabel);
    }
}

bool AtomStereoCIPConstraint::matches(std::size_t vertex, const Molecule& molecule) const
{
    // This comes before the atom lookup, so an unrestricted constraint accepts even a vertex
    // without an atom.
    if (m_labels.empty())
        return true;
    const auto& atom = atomAt(molecule, vertex);
    if (!atom)
        return false;
    return std::find(m_labels.begin(), m_labels.end(), atom->cipLabel()) != m_labels.end();
}

void AtomStereoCIPConstraint::read(ByteStreamReader& reader)
{
    noteEdit();
    reader.readByte();
    corvane::readByteList(reader, m_labels);
}

void AtomStereoCIPConstraint::write(ByteStreamWriter& writer) const
{
    writer.writeByte(1);
    corvane::writeByteList(writer, m_labels, "CIP label");
}

std::string rsStereoText(int label)
{
    switch (label) {
    case 0:
        return "CIP None";
    case 1:
        return "R centre";
    case 2:
        return "S centre";
    default:
        return {};
    }
}

// Condition classes

#define VARNEX_CONDITION_RECORD(Class)                                                             \
    void Class::read(ByteStreamReader& reader)                                                     \
    {                                                                                              \
        noteEdit();                                                                                \
        reader.readByte();                                                                         \
        m_condition = Conditions::readIntCondition(reader);                                        \
    }                                                                                              \
    void Class::write(ByteStreamWriter& writer) const                                              \
    {                                                                                              \
        writer.writeByte(1);                                                                       \
        Conditions::writeIntCondition(writer, m_condition);                                        \
    }

// The default condition accepts a valence of 0 or more.
AtomValenceConstraint::AtomValenceConstraint()
    : ConditionAtomConstraint(Conditions::makeGreaterThan(-1))
{
}

bool AtomValenceConstraint::matches(std::size_t vertex, const Molecule& molecule) const
{
    return conditionHolds(corvane::atomValence(vertex, molecule));
}

// The valence is not taken from the invariants. The override exists because the header macro that
// generates this class declares one.
bool AtomValenceConstraint::matchesUsing(std::size_t vertex, const Molecule& molecule,
                                         const MoleculeInvariants&) const
{
    return matches(vertex, molecule);
}

// Expands to read() and write() for a record of the leading byte and the condition. Classes with
// further fields, or with a presence byte, write theirs out by hand.
VARNEX_CONDITION_RECORD(AtomValenceConstraint)

FormalChargeConstraint::FormalChargeConstraint()
    : ConditionAtomConstraint(Conditions::makeNotEqualTo(99))
{
}

// A vertex without an atom fails even when the condition is null and would accept every charge.
// matchesUsing() keeps this rule through hasAtom().
bool FormalChargeConstraint::matches(std::size_t vertex, const Molecule& molecule) const
{
    const auto& atom = atomAt(molecule, vertex);
    return atom && conditionHolds(atom->formalCharge());
}

bool FormalChargeConstraint::matchesUsing(std::size_t vertex, const Molecule&,
                                          const MoleculeInvariants& invariants) const
{
    return invariants.hasAtom(vertex) && conditionHolds(invariants.formalCharge(vertex));
}

VARNEX_CONDITION_RECORD(FormalChargeConstraint)

RingSizeConstraint::RingSizeConstraint() : ConditionAtomConstraint(Conditions::makeGreaterThan(-1))
{
}

// One ring of a fitting size is enough: an atom shared by a five-ring and a six-ring passes
// "greater than 5" through the six-ring. An atom in no ring is tested as size 0.
bool RingSizeConstraint::matches(std::size_t vertex, const Molecule& molecule) const
{
    const auto& atom = atomAt(molecule, vertex);
    bool inRing = false;
    if (atom) {
        const auto& membership = molecule.ringMembership();
        // Membership is looked up by atom id, not by vertex index, and member.ring is then an
        // index into rings().
        for (const auto& member : membership.membersWithId(static_cast<unsigned int>(atom->id()))) {
            inRing = true;
            if (conditionHolds(static_cast<int>(membership.rings()[member.ring].size())))
                return true;
        }
    }
    // The inRing flag keeps ring atoms from falling back to 0. Without it an atom found only in a
    // six-ring would pass "less than 5". A vertex without an atom counts as outside all rings.
    return !inRing && conditionHolds(0);
}

bool RingSizeConstraint::matchesUsing(std::size_t vertex, const Molecule&,
                                      const MoleculeInvariants& invariants) const
{
    const auto sizes = invariants.ringSizes(vertex);
    for (const std::uint16_t size : sizes) {
        if (conditionHolds(size))
            return true;
    }
    // An empty size list stands for an atom outside rings, and it must also be what a vertex
    // without an atom yields if this is to agree with matches().
    return sizes.empty() && conditionHolds(0);
}

VARNEX_CONDITION_RECORD(RingSizeConstraint)

RingCountConstraint::RingCountConstraint() = default;

// The tested value is the number of membership entries for the atom's id, so an atom outside rings
// is tested as 0. Unlike the ring size test, a vertex without an atom fails outright.
bool RingCountConstraint::matches(std::size_t vertex, const Molecule& molecule) const
{
    const auto& atom = atomAt(molecule, vertex);
    if (!atom)
        return false;
    const auto id = static_cast<unsigned int>(atom->id());
    const auto count = molecule.ringMembership().membersWithId(id).size();
    return conditionHolds(static_cast<int>(count));
}

bool RingCountConstraint::matchesUsing(std::size_t vertex, const Molecule&,
                                       const MoleculeInvariants& invariants) const
{
    // The number of sizes serves as the ring count, so ringSizes() has to keep repeated sizes: two
    // six-rings must appear as 6, 6 to count as 2.
    return invariants.hasAtom(vertex) &&
           conditionHolds(static_cast<int>(invariants.ringSizes(vertex).size()));
}

VARNEX_CONDITION_RECORD(RingCountConstraint)

MassNumberConstraint::MassNumberConstraint()
    : ConditionAtomConstraint(Conditions::makeGreaterThan(-1))
{
}

bool MassNumberConstraint::matches(std::size_t vertex, const Molecule& molecule) const
{
    const auto& atom = atomAt(molecule, vertex);
    if (!atom)
        return false;
    // An atom with no mass number set is tested with its element's default, so the condition sees
    // a real mass instead of the unset marker.
    const int mass = atom->massNumber() == corvane::unsetMassNumber
                         ? corvane::defaultMassNumber(atom->elementType())
                         : atom->massNumber();
    return conditionHolds(mass);
}

bool MassNumberConstraint::matchesUsing(std::size_t vertex, const Molecule& molecule,
                                        const MoleculeInvariants&) const
{
    return matches(vertex, molecule);
}

void MassNumberConstraint::read(ByteStreamReader& reader)
{
    noteEdit();
    reader.readByte();
    // This byte tells whether a condition follows. Reading one without checking it would consume
    // bytes that belong to whatever comes next in the stream.
    if (reader.readByte() == 1)
        m_condition = Conditions::readIntCondition(reader);
}

void MassNumberConstraint::write(ByteStreamWriter& writer) const
{
    writer.writeByte(1);
    writer.writeByte(m_condition ? 1 : 0);
    if (m_condition)
        Conditions::writeIntCondition(writer, m_condition);
}

#undef VARNEX_CONDITION_RECORD

// Bond count

BondCountConstraint::BondCountConstraint()
    : ConditionAtomConstraint(Conditions::makeGreaterThan(-1))
{
}

// With 2 heavy, 1 wedged and 3 plain hydrogens the results are 3 for ExplicitBonds, 5 for
// HeavyAndUnwedgedHydrogens and 2 for HeavyAtoms. The default branch serves AllBonds and unlisted
// stored numbers, giving 6.
int BondCountConstraint::countOf(const BondTallies& tallies) const
{
    switch (m_countKind) {
    case ExplicitBonds:
        return tallies.heavy + tallies.wedgedHydrogens;
    case HeavyAndUnwedgedHydrogens:
        return tallies.heavy + tallies.plainHydrogens;
    case HeavyAtoms:
        return tallies.heavy;
    default:
        return tallies.heavy + tallies.wedgedHydrogens + tallies.plainHydrogens;
    }
}

bool BondCountConstraint::matches(std::size_t vertex, const Molecule& molecule) const
{
    // When all bonds count, the vertex degree is the answer and no tally is needed.
    if (m_ringBondsOnly == 0 && m_countKind == AllBonds)
        return conditionHolds(static_cast<int>(corvane::vertexDegree(molecule, vertex)));
    // The ring restriction applies for a flag of exactly 1. Another nonzero flag misses the
    // shortcut above but still tallies all bonds.
    return conditionHolds(countOf(tallyBonds(vertex, molecule, m_ringBondsOnly == 1)));
}

bool BondCountConstraint::matchesUsing(std::size_t vertex, const Molecule&,
                                       const MoleculeInvariants& invariants) const
{
    if (m_ringBondsOnly == 0 && m_countKind == AllBonds)
        return conditionHolds(static_cast<int>(invariants.degree(vertex)));
    return conditionHolds(countOf(invariants.bondTallies(vertex, m_ringBondsOnly == 1)));
}

void BondCountConstraint::read(ByteStreamReader& reader)
{
    noteEdit();
    reader.readByte();
    m_condition = Conditions::readIntCondition(reader);
    m_countKind = reader.readByte();
    m_ringBondsOnly = reader.readByte();
}

void BondCountConstraint::write(ByteStreamWriter& writer) const
{
    writer.writeByte(1);
    Conditions::writeIntCondition(writer, m_condition);
    writer.writeCheckedByte(m_countKind, "ring count kind");
    writer.writeCheckedByte(m_ringBondsOnly, "ring bonds only");
}

// Element type

void ElementTypeConstraint::addElementType(corvane::ElementType type)
{
    // A type already listed leaves both the list and the edit stamp untouched.
    if (std::find(m_elementTypes.begin(), m_elementTypes.end(), type) == m_elementTypes.end()) {
        m_elementTypes.push_back(type);
        noteEdit();
    }
}

void ElementTypeConstraint::addElementTypes(const std::vector<corvane::ElementType>& types)
{
    // Adding one at a time also drops repeats within types itself.
    for (auto type : types)
        addElementType(type);
}

void ElementTypeConstraint::clear()
{
    m_elementTypes.clear();
    m_matchMode = 0;
    noteEdit();
}

bool ElementTypeConstraint::matchesElement(corvane::ElementType type) const
{
    // Only the atom's own element is mapped to hydrogen; the list entries are compared as stored.
    if (m_hydrogenIsotopesAsHydrogen && (type == corvane::Deuterium || type == corvane::Tritium))
        type = corvane::Hydrogen;
    // The any-atom code in a list (an RXN "*" or R-group atom) stands for every element.
    const bool listed = std::any_of(m_elementTypes.begin(), m_elementTypes.end(),
                                    [type](corvane::ElementType listedType) {
                                        return listedType == type || listedType == corvane::AnyAtom;
                                    });
    // Mode 1 turns the list into an exclusion list, and other modes read it as the allowed
    // elements. In mode 1 an empty list accepts every element, while a list with the any-atom code
    // rejects every element.
    return m_matchMode == 1 ? !listed : listed;
}

bool ElementTypeConstraint::matches(std::size_t vertex, const Molecule& molecule) const
{
    // Without this test an empty list would match nothing, since any_of over no entries is false.
    // It also accepts a vertex without an atom.
    if (m_matchMode == 0 && m_elementTypes.empty())
        return true;
    const auto& atom = atomAt(molecule, vertex);
    return atom && matchesElement(atom->elementType());
}

bool ElementTypeConstraint::matchesUsing(std::size_t vertex, const Molecule&,
                                         const MoleculeInvariants& invariants) const
{
    // Comes before hasAtom() so that an unrestricted constraint gives the same answer here as in
    // matches() for a vertex without an atom.
    if (m_matchMode == 0 && m_elementTypes.empty())
        return true;
    return invariants.hasAtom(vertex) && matchesElement(invariants.elementType(vertex));
}

void ElementTypeConstraint::read(ByteStreamReader& reader)
{
    noteEdit();
    reader.readByte();
    const std::uint64_t count = corvane::readSizeText(reader);
    m_elementTypes.clear();
    // The list grows item by item and is not reserved from the stored count. Stored duplicates are
    // kept, as this bypasses addElementType.
    for (std::uint64_t i = 0; i < count; ++i)
        m_elementTypes.push_back(static_cast<corvane::ElementType>(reader.readU16()));
    m_matchMode = reader.readByte();
    m_hydrogenIsotopesAsHydrogen = reader.readByte() == 1;
}

void ElementTypeConstraint::write(ByteStreamWriter& writer) const
{
    writer.writeByte(1);
    corvane::writeSizeText(writer, m_elementTypes.size());
    for (auto type : m_elementTypes)
        writer.writeCheckedU16(type, "element type");
    writer.writeCheckedByte(m_matchMode, "match mode");
    writer.writeByte(m_hydrogenIsotopesAsHydrogen ? 1 : 0);
}

// Isotope

bool IsotopeConstraint::matches(std::size_t vertex, const Molecule& molecule) const
{
    const auto& atom = atomAt(molecule, vertex);
    // An atom without an explicit mass number fails in both modes, so an exclusion list does not
    // accept it either.
    if (!atom || atom->massNumber() == corvane::unsetMassNumber)
        return false;
    const corvane::Isotope isotope = atom->isotope();
    const bool listed = std::any_of(m_isotopes.begin(), m_isotopes.end(),
                                    [&](const auto& entry) { return entry.equals(isotope); });
    return m_matchMode == 1 ? !listed : listed;
}

void IsotopeConstraint::read(ByteStreamReader& reader)
{
    noteEdit();
    reader.readByte();
    const std::uint64_t count = corvane::readSizeText(reader);
    m_isotopes.clear();
    for (std::uint64_t i = 0; i < count; ++i) {
        corvane::Isotope isotope;
        corvane::Isotope::read(isotope, reader);
        m_isotopes.push_back(isotope);
    }
    // The mode follows the list, as in write(); reading it earlier would take a byte of the
    // isotope data.
    m_matchMode = reader.readByte();
}

void IsotopeConstraint::write(ByteStreamWriter& writer) const
{
    writer.writeByte(1);
    corvane::writeSizeText(writer, m_isotopes.size());
    for (const auto& isotope : m_isotopes)
        corvane::Isotope::write(isotope, writer);
    writer.writeCheckedByte(m_matchMode, "match mode");
}

// Completes the export that the header begins with its keys, so Boost can save and load these
// classes through base pointers. Boost expects this half in a single source file.
VARNEX_SIMPLE_ATOM_CONSTRAINT_CLASSES(VARNEX_CONSTRAINT_EXPORT_IMPLEMENT)
