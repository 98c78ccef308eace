/*
 * Decides whether a molecule's bond satisfies one condition set on a query bond, and reads and
 * writes such conditions as byte records. Each test has two forms meant to give the same answer:
 * matches fetches the bond through bondOn, while matchesUsing takes values already gathered in
 * BondInvariants. A change to one form therefore needs the same change in the other. read and
 * write are paired in the same way: a leading byte, then the fields in one fixed order. read also
 * moves the edit stamp, because it replaces the constraint's state.
 */
#include <boost/archive/text_iarchive.hpp>
#include <boost/archive/text_oarchive.hpp>

#include "query/BondConstraints.h"
#include "query/ByteLists.h"

#include "chemistry/ArchivePointerOwnership.h"
#include "chemistry/ByteStream.h"
#include "chemistry/MoleculeGraph.h"
#include "query/ConstraintVisitors.h"
#include "query/MoleculeInvariants.h"
#include "query/Visitor.h"

#include <algorithm>
#include <cstdint>

using corvane::ByteStreamReader;
using corvane::ByteStreamWriter;
using corvane::Molecule;

namespace {

// The returned pointer can be null, so callers test it before they read the bond.
const corvane::BondPtr& bondOn(const Molecule& molecule, const Molecule::Edge& edge)
{
    return corvane::graphEdge(molecule, edge);
}

/// Value 0 asks for a ring bond, any other value for a chain bond; an undetermined state holds.
bool cyclicityHolds(int value, boost::logic::tribool inRing)
{
    // Negating an undetermined state leaves it undetermined, so ring and chain requests both
    // accept such a bond. With value 1, a ring bond gives !true and fails, and a chain bond gives
    // !false and holds.
    const boost::logic::tribool outcome = value != 0 ? !inRing : inRing;
    // The conversion to bool is true only for a definite true, so the undetermined case needs its
    // own test.
    return bool(outcome) || boost::logic::indeterminate(outcome);
}

} // namespace

BondConstraint::~BondConstraint() = default;

bool BondConstraint::matchesUsing(const Molecule::Edge& edge, const Molecule& molecule,
                                  const BondInvariants&) const
{
    return matches(edge, molecule);
}

VARNEX_BOND_CONSTRAINT_CLASSES(VARNEX_CONSTRAINT_ACCEPT)

// Bond type

void BondTypeConstraint::addBondType(corvane::Bond::Type type)
{
    // The stamp moves only when the list grows; adding a type that is already listed changes
    // nothing.
    if (std::find(m_bondTypes.begin(), m_bondTypes.end(), type) == m_bondTypes.end()) {
        m_bondTypes.push_back(type);
        noteEdit();
    }
}

bool BondTypeConstraint::matches(const Molecule::Edge& edge, const Molecule& molecule) const
{
    // An empty list sets no condition. It is answered before the match mode is looked at, so mode
    // 1 does not turn it into a refusal.
    if (m_bondTypes.empty())
        return true;
    // Once a type is listed, an edge without a bond fails in both modes, because the inversion
    // comes later.
    const auto& bond = bondOn(molecule, edge);
    if (!bond)
        return false;
    const bool listed = std::any_of(m_bondTypes.begin(), m_bondTypes.end(), [&](auto type) {
        return corvane::bondTypesEquivalent(type, bond->type());
    });
    // Mode 1 turns the list into exclusions: with one type listed, equivalent bonds are refused
    // and the others accepted.
    return m_matchMode == 1 ? !listed : listed;
}

bool BondTypeConstraint::matchesUsing(const Molecule::Edge&, const Molecule&,
                                      const BondInvariants& bond) const
{
    if (m_bondTypes.empty())
        return true;
    if (!bond.hasBond)
        return false;
    // Aromatic types are equivalent to each other (bondTypesEquivalent), others to themselves.
    const bool aromatic = corvane::isAromaticBondType(bond.type);
    // The bond's own aromaticity is worked out once, before the loop, and equal types are settled
    // before the second call is needed.
    const bool listed = std::any_of(m_bondTypes.begin(), m_bondTypes.end(), [&](auto type) {
        return type == bond.type || (aromatic && corvane::isAromaticBondType(type));
    });
    return m_matchMode == 1 ? !listed : listed;
}

void BondTypeConstraint::read(ByteStreamReader& reader)
{
    // The stamp moves first, so it has changed even if a later step throws and leaves the list
    // partly filled.
    noteEdit();
    // The leading byte is skipped without a check, but it must be consumed or the count text would
    // be read from the wrong place.
    reader.readByte();
    corvane::readByteList(reader, m_bondTypes);
    m_matchMode = reader.readByte();
}

void BondTypeConstraint::write(ByteStreamWriter& writer) const
{
    // Two listed types in mode 1 give the byte 1, the count text for 2, two type bytes and a last
    // byte 1.
    writer.writeByte(1);
    corvane::writeByteList(writer, m_bondTypes, "bond type");
    writer.writeCheckedByte(m_matchMode, "match mode");
}

// E/Z label

BondStereoCIPConstraint::BondStereoCIPConstraint(corvane::EZStereoChemistry label, int options)
{
    // Without bit 0x200 the list stays empty, whatever the other bits say, and the constraint
    // accepts every edge.
    if ((options & 0x200) == 0)
        return;
    m_labels.push_back(label);
    // Options 0x2200 with StereoE list StereoE, NoEZStereo and StereoEither, so only a bond
    // labelled otherwise, such as StereoZ, is refused.
    if (options & 0x2000) {
        if (label == corvane::NoEZStereo || label == corvane::StereoEither) {
            // Emptying the list lifts the condition altogether, so StereoE and StereoZ bonds pass
            // too.
            m_labels.clear();
        } else if (label == corvane::StereoE || label == corvane::StereoZ) {
            m_labels.push_back(corvane::NoEZStereo);
            m_labels.push_back(corvane::StereoEither);
        }
    }
}

bool BondStereoCIPConstraint::matches(const Molecule::Edge& edge, const Molecule& molecule) const
{
    if (m_labels.empty())
        return true;
    const auto& bond = bondOn(molecule, edge);
    // Labels are compared exactly; widening happens only in the constructor, by listing more
    // labels.
    return bond &&
           std::find(m_labels.begin(), m_labels.end(), bond->doubleBondStereo()) != m_labels.end();
}

bool BondStereoCIPConstraint::matchesUsing(const Molecule::Edge&, const Molecule&,
                                           const BondInvariants& bond) const
{
    if (m_labels.empty())
        return true;
    return bond.hasBond &&
           std::find(m_labels.begin(), m_labels.end(), bond.doubleBondStereo) != m_labels.end();
}

void BondStereoCIPConstraint::read(ByteStreamReader& reader)
{
    noteEdit();
    reader.readByte();
    corvane::readByteList(reader, m_labels);
}

void BondStereoCIPConstraint::write(ByteStreamWriter& writer) const
{
    writer.writeByte(1);
    corvane::writeByteList(writer, m_labels, "E/Z label");
}

std::string ezStereoText(int label)
{
    switch (label) {
    case 0:
        return "CIP None";
    case 1:
        return "E centre";
    case 2:
        return "Z centre";
    case 3:
        return "either E or Z";
    default:
        return {};
    }
}

// Single-value classes

#define VARNEX_VALUE_RECORD(Class)                                                                 \
    void Class::read(ByteStreamReader& reader)                                                     \
    {                                                                                              \
        noteEdit();                                                                                \
        reader.readByte();                                                                         \
        m_value = reader.readByte();                                                               \
    }                                                                                              \
    void Class::write(ByteStreamWriter& writer) const                                              \
    {                                                                                              \
        writer.writeByte(1);                                                                       \
        writer.writeCheckedByte(m_value, #Class);                                                  \
    }

bool BondCyclicityConstraint::matches(const Molecule::Edge& edge, const Molecule& molecule) const
{
    // A missing bond is refused, unlike a bond whose ring state is merely undetermined.
    const auto& bond = bondOn(molecule, edge);
    if (!bond)
        return false;
    return cyclicityHolds(m_value, bond->inRing());
}

bool BondCyclicityConstraint::matchesUsing(const Molecule::Edge&, const Molecule&,
                                           const BondInvariants& bond) const
{
    return bond.hasBond && cyclicityHolds(m_value, bond.inRing);
}

// The record is two bytes, 1 and then the value. The class name is passed as the field name for
// the range check on writing.
VARNEX_VALUE_RECORD(BondCyclicityConstraint)

bool AnyBondConstraint::matches(const Molecule::Edge&, const Molecule&) const
{
    // The edge is not looked at, so any value but 1 also accepts an edge without a bond, and 1
    // refuses every edge.
    return m_value != 1;
}

bool AnyBondConstraint::matchesUsing(const Molecule::Edge&, const Molecule&,
                                     const BondInvariants&) const
{
    return m_value != 1;
}

VARNEX_VALUE_RECORD(AnyBondConstraint)

bool BondWedgeTypeConstraint::matches(const Molecule::Edge& edge, const Molecule& molecule) const
{
    const auto& bond = bondOn(molecule, edge);
    // The value is compared as it stands, so the default 0 asks for a wedge of 0 and is not a
    // wildcard.
    return bond && bond->wedge() == m_value;
}

bool BondWedgeTypeConstraint::matchesUsing(const Molecule::Edge&, const Molecule&,
                                           const BondInvariants& bond) const
{
    return bond.hasBond && bond.wedge == m_value;
}

VARNEX_VALUE_RECORD(BondWedgeTypeConstraint)

#undef VARNEX_VALUE_RECORD

VARNEX_BOND_CONSTRAINT_CLASSES(VARNEX_CONSTRAINT_EXPORT_IMPLEMENT)
