/*
 * Declares the tests a query bond can hold, all behind one abstract base, so that a search can
 * call matches or matchesUsing without knowing the concrete class. Two macros write the repeated
 * parts: one adds the overrides every concrete class needs, the other builds a whole class around
 * a single integer. State reaches an object by constructor, by setter, from a byte record through
 * read, or from a Boost archive through serialize. The byte record and the archive are separate
 * formats, so a new field has to be added to both. Setters and read move the edit stamp, by which
 * a holder can notice a change.
 */
#pragma once

// Bond constraints: single tests that a query bond places on a bond of a molecule.

#include "chemistry/ArchiveCollections.h"
#include "chemistry/Bond.h"
#include "chemistry/Molecule.h"
#include "chemistry/StereoTypes.h"
#include "query/ClassVersion.h"
#include "query/ConstraintClasses.h"
#include "query/EditStamp.h"

#include <boost/serialization/access.hpp>
#include <boost/serialization/base_object.hpp>
#include <boost/serialization/export.hpp>
#include <boost/serialization/vector.hpp>
#include <boost/serialization/version.hpp>
#include <boost/shared_ptr.hpp>

#include <string>
#include <vector>

namespace corvane {
class ByteStreamReader;
class ByteStreamWriter;
class Visitor;

/// Archived bond type lists are read one item at a time (the stored count is not trusted).
template <class Archive>
void serialize(Archive& archive, std::vector<Bond::Type>& types, const unsigned int /*version*/)
{
    // Argument-dependent lookup finds this overload because Bond lies in the same namespace. It is
    // preferred to Boost's general vector overload because it names the element type, so moving or
    // generalising it could bring the general one back.
    serializeCollectionBody(archive, types);
}
} // namespace corvane

struct BondInvariants;

// Base of the bond tests. A derived class has to call noteEdit wherever it changes its state,
// since the base cannot see such changes.
class BondConstraint
{
public:
    virtual ~BondConstraint();
    // Returns a new object that the caller owns and must delete or hand to a smart pointer.
    virtual BondConstraint* clone() const = 0;
    virtual void accept(corvane::Visitor& visitor) const = 0;
    // Must cope with an edge that has no bond object; the tests that need bond values answer false
    // for it.
    virtual bool matches(const corvane::Molecule::Edge& edge,
                         const corvane::Molecule& molecule) const = 0;
    /// The same test reading the bond's values from the molecule's invariants (made from this
    /// molecule as it is now); by default the plain test.
    virtual bool matchesUsing(const corvane::Molecule::Edge& edge,
                              const corvane::Molecule& molecule, const BondInvariants& bond) const;
    // Replaces the state with a record made by write of the same class. The type code is not part
    // of that record, so the caller must already have chosen the right class.
    virtual void read(corvane::ByteStreamReader& reader) = 0;
    virtual void write(corvane::ByteStreamWriter& writer) const = 0;
    virtual int typeCode() const = 0;
    /// Moves with every change of the constraint.
    std::uint64_t editStamp() const { return m_edits.value(); }

protected:
    void noteEdit() { m_edits.note(); }

private:
    friend class boost::serialization::access;
    // Stores nothing, so the edit stamp does not travel in archives. The function is still needed,
    // because derived classes archive their base through base_object, which also registers the
    // cast between the two types.
    template <class Archive> void serialize(Archive&, const unsigned int) {}

    EditStamp m_edits;
};

using BondConstraintPtr = boost::shared_ptr<BondConstraint>;

// Declares the full set of overrides and defines the short ones. A class that uses it still needs
// accept, matches, matchesUsing, read and write defined elsewhere. The static code gives the type
// number without an object, and clone copies through the class's copy constructor.
#define VARNEX_BOND_CONSTRAINT_OVERRIDES(Class, Code)                                              \
    static constexpr int code = Code;                                                              \
    Class* clone() const override                                                                  \
    {                                                                                              \
        return new Class(*this);                                                                   \
    }                                                                                              \
    void accept(corvane::Visitor& visitor) const override;                                         \
    bool matches(const corvane::Molecule::Edge& edge, const corvane::Molecule& molecule)           \
        const override;                                                                            \
    bool matchesUsing(const corvane::Molecule::Edge& edge, const corvane::Molecule& molecule,      \
                      const BondInvariants& bond) const override;                                  \
    void read(corvane::ByteStreamReader& reader) override;                                         \
    void write(corvane::ByteStreamWriter& writer) const override;                                  \
    int typeCode() const override                                                                  \
    {                                                                                              \
        return code;                                                                               \
    }

// Accepts a bond whose type is equivalent to a listed one, or, in match mode 1, a bond whose type
// is not. An empty list accepts every edge in either mode.
class BondTypeConstraint final : public BondConstraint
{
public:
    BondTypeConstraint() = default;
    explicit BondTypeConstraint(corvane::Bond::Type type) : m_bondTypes{type} {}
    VARNEX_BOND_CONSTRAINT_OVERRIDES(BondTypeConstraint, 1)

    /// Appends unless the same value is listed (plain equality).
    void addBondType(corvane::Bond::Type type);
    /// Empties the list; the match mode stays.
    void clear()
    {
        m_bondTypes.clear();
        noteEdit();
    }
    // Returns a copy, so a caller cannot change the list without the stamp moving.
    std::vector<corvane::Bond::Type> bondTypes() const { return m_bondTypes; }
    void setMatchMode(int mode)
    {
        m_matchMode = mode;
        noteEdit();
    }
    int matchMode() const { return m_matchMode; }
    // True only for the default state. An empty list in match mode 1 gives false here, although
    // the test accepts every edge then as well.
    bool isUnrestricted() const { return m_bondTypes.empty() && m_matchMode == 0; }

private:
    friend class boost::serialization::access;
    template <class Archive> void serialize(Archive& archive, const unsigned int version)
    {
        // Must come before any field is read, so that a body with a newer layout is refused rather
        // than misread. It does nothing when saving.
        corvane::refuseNewerClassVersion<BondTypeConstraint, Archive>(version,
                                                                      "BondTypeConstraint");
        archive& boost::serialization::base_object<BondConstraint>(*this);
        archive& m_bondTypes;
        // A version 0 body ends after the type list. Loading one leaves the match mode as it was,
        // which is 0 in a newly constructed object; saving uses version 1 and so stores the mode.
        if (version >= 1) {
            archive& m_matchMode;
        }
    }
    std::vector<corvane::Bond::Type> m_bondTypes;
    // Only 1 inverts the test; every other value acts like 0.
    int m_matchMode = 0;
};

// Accepts a bond whose double bond label is in the list, and every edge when the list is empty.
// There is no inverted mode, so an exclusion has to be written as a list of the labels still
// allowed.
class BondStereoCIPConstraint final : public BondConstraint
{
public:
    BondStereoCIPConstraint() = default;
    /// Bit 0x200 lists the label; 0x2000 widens E and Z to no label and "either".
    BondStereoCIPConstraint(corvane::EZStereoChemistry label, int options);
    VARNEX_BOND_CONSTRAINT_OVERRIDES(BondStereoCIPConstraint, 3)

    std::vector<corvane::EZStereoChemistry> stereoValues() const { return m_labels; }

private:
    friend class boost::serialization::access;
    template <class Archive> void serialize(Archive& archive, const unsigned int version)
    {
        corvane::refuseNewerClassVersion<BondStereoCIPConstraint, Archive>(
            version, "BondStereoCIPConstraint");
        archive& boost::serialization::base_object<BondConstraint>(*this);
        archive& m_labels;
    }
    // May hold several labels, because the options constructor can add two more to the one it is
    // given.
    std::vector<corvane::EZStereoChemistry> m_labels;
};

// Builds a class whose whole state is one integer. Its meaning lies in that class's matches, and
// the default 0 is a working value, not an unset mark. There is no setter, so a different value
// normally means a new object or a call to read.
#define VARNEX_VALUE_BOND_CONSTRAINT(Class, Code)                                                  \
    class Class final : public BondConstraint                                                      \
    {                                                                                              \
    public:                                                                                        \
        Class() = default;                                                                         \
        explicit Class(int value) : m_value(value) {}                                              \
        VARNEX_BOND_CONSTRAINT_OVERRIDES(Class, Code)                                              \
        int constraintValue() const { return m_value; }                                            \
                                                                                                   \
    private:                                                                                       \
        friend class boost::serialization::access;                                                 \
        template <class Archive> void serialize(Archive& archive, const unsigned int version)      \
        {                                                                                          \
            corvane::refuseNewerClassVersion<Class, Archive>(version, #Class);                     \
            archive& boost::serialization::base_object<BondConstraint>(*this);                     \
            archive& m_value;                                                                      \
        }                                                                                          \
        int m_value = 0;                                                                           \
    };

// The codes 2, 4 and 5 fill the gaps beside 1 and 3 above, and each must stay unique. Left at 0,
// these classes ask for a ring bond, accept every edge, and ask for a wedge of 0, in that order.
VARNEX_VALUE_BOND_CONSTRAINT(BondCyclicityConstraint, 2)
VARNEX_VALUE_BOND_CONSTRAINT(AnyBondConstraint, 4)
VARNEX_VALUE_BOND_CONSTRAINT(BondWedgeTypeConstraint, 5)

#undef VARNEX_VALUE_BOND_CONSTRAINT
#undef VARNEX_BOND_CONSTRAINT_OVERRIDES

/// "CIP None", "E centre", "Z centre", "either E or Z"; empty for other labels.
std::string ezStereoText(int label);

// Tells Boost not to try to create the abstract base. The versions below are what
// refuseNewerClassVersion compares with: a BondTypeConstraint body marked 2 is refused, while 0
// and 1 load. Raise a number together with a matching version branch in serialize.
BOOST_SERIALIZATION_ASSUME_ABSTRACT(BondConstraint)
BOOST_CLASS_VERSION(BondConstraint, 0)
BOOST_CLASS_VERSION(BondTypeConstraint, 1)
BOOST_CLASS_VERSION(BondCyclicityConstraint, 0)
BOOST_CLASS_VERSION(BondStereoCIPConstraint, 0)
BOOST_CLASS_VERSION(AnyBondConstraint, 0)
BOOST_CLASS_VERSION(BondWedgeTypeConstraint, 0)

VARNEX_BOND_CONSTRAINT_CLASSES(VARNEX_CONSTRAINT_EXPORT_KEY)
