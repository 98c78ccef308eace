/*
 * Declares a family of small predicates, each testing one property of one atom, behind a common
 * abstract interface. Two intermediate bases hold shared state, an optional int condition or a
 * plain int value, and the final classes add modes, lists and the test itself. Constraints persist
 * in two independent forms: byte records through read() and write(), and Boost archives through
 * serialize(), whose layout depends on the class versions at the end. Setters and read() move an
 * edit stamp, so code that keeps results derived from a constraint can tell when it has changed. A
 * new field therefore touches both forms, the class version and the stamp.
 */
#pragma once

// Atom constraints: single tests that a query atom places on an atom of a molecule.

#include "chemistry/ArchiveCollections.h"
#include "chemistry/Elements.h"
#include "chemistry/StereoTypes.h"
#include "query/ClassVersion.h"
#include "query/Conditions.h"
#include "query/ConstraintClasses.h"
#include "query/EditStamp.h"

#include <boost/serialization/access.hpp>
#include <boost/serialization/base_object.hpp>
#include <boost/serialization/export.hpp>
#include <boost/serialization/shared_ptr.hpp>
#include <boost/serialization/vector.hpp>
#include <boost/serialization/version.hpp>
#include <boost/shared_ptr.hpp>

#include <cstddef>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <vector>

// Forward declarations are enough because these types appear here only as references, which keeps
// the invariants header out of this one.
class MoleculeInvariants;
struct BondTallies;

namespace corvane {
class ByteStreamReader;
class ByteStreamWriter;
class Molecule;
class Visitor;

/// Archived element lists are read one item at a time (the stored count is not trusted).
template <class Archive>
void serialize(Archive& archive, std::vector<ElementType>& types, const unsigned int /*version*/)
{
    // The overload sits in namespace corvane so that argument-dependent lookup through ElementType
    // finds it when Boost serializes such a vector.
    serializeCollectionBody(archive, types);
}
} // namespace corvane

using IntConditionPtr = boost::shared_ptr<Conditions::Condition<int>>;

// Interface of a single atom test. Testing is const and changes nothing in the constraint; a
// subclass method that alters its state has to call noteEdit(), or editStamp() will not show the
// change.
class AtomConstraint
{
public:
    // Virtual because clone() hands out a raw pointer that may be deleted through this type.
    virtual ~AtomConstraint();
    /// A heap copy the caller owns; conditions are shared with the copy.
    virtual AtomConstraint* clone() const = 0;
    virtual void accept(corvane::Visitor& visitor) const = 0;
    // vertex is a position in the molecule's graph, not an atom id; tests that need the id take it
    // from the atom.
    virtual bool matches(std::size_t vertex, const corvane::Molecule& molecule) const = 0;
    /// The same test reading what it can from the molecule's invariants (made from this
    /// molecule); by default the plain test.
    virtual bool matchesUsing(std::size_t vertex, const corvane::Molecule& molecule,
                              const MoleculeInvariants& invariants) const;
    // Has to consume the fields in exactly the order write() emits them, as the record carries no
    // field names or lengths to recover by.
    virtual void read(corvane::ByteStreamReader& reader) = 0;
    virtual void write(corvane::ByteStreamWriter& writer) const = 0;
    // Number identifying the concrete class. The write() methods here do not emit it, so a reader
    // of byte records must know the class before calling read().
    virtual int typeCode() const = 0;
    /// Moves with every change of the constraint and of the constraints it holds.
    virtual std::uint64_t editStamp() const { return m_edits.value(); }

protected:
    // Called by the setters after they store a value and by read() before it starts.
    void noteEdit() { m_edits.note(); }

private:
    friend class boost::serialization::access;
    // Nothing of the base is archived, the edit stamp included. Derived classes still pass through
    // base_object, because that is how Boost learns the base-derived relation it needs to handle
    // them through AtomConstraint pointers.
    template <class Archive> void serialize(Archive&, const unsigned int) {}

    EditStamp m_edits;
};

using AtomConstraintPtr = boost::shared_ptr<AtomConstraint>;

// Declares the members that a final constraint class must override and supplies clone() and
// typeCode() inline. clone() uses the copy constructor, so a new field is copied without further
// work. matchesUsing() is left out on purpose of the list: a class declares it separately if it
// wants its own version. The codes used in this header are distinct, and a new class needs an
// unused one.
#define VARNEX_ATOM_CONSTRAINT_OVERRIDES(Class, Code)                                              \
    static constexpr int code = Code;                                                              \
    Class* clone() const override                                                                  \
    {                                                                                              \
        return new Class(*this);                                                                   \
    }                                                                                              \
    void accept(corvane::Visitor& visitor) const override;                                         \
    bool matches(std::size_t vertex, const corvane::Molecule& molecule) const override;            \
    void read(corvane::ByteStreamReader& reader) override;                                         \
    void write(corvane::ByteStreamWriter& writer) const override;                                  \
    int typeCode() const override                                                                  \
    {                                                                                              \
        return code;                                                                               \
    }

/// Base of the classes that test one int property through an optional condition. An empty
/// condition accepts every value.
class ConditionAtomConstraint : public AtomConstraint
{
public:
    // The pointer refers to the same condition object that this constraint and its clones use, so
    // a change made through it reaches them all. It may be null.
    IntConditionPtr condition() const { return m_condition; }

protected:
    ConditionAtomConstraint() = default;
    explicit ConditionAtomConstraint(IntConditionPtr condition) : m_condition(std::move(condition))
    {
    }
    bool conditionHolds(int value) const { return !m_condition || m_condition->test(value); }

    // Set at construction and replaced by read() or by loading an archive; the classes here have
    // no setter for it.
    IntConditionPtr m_condition;
};

// Tests the number of hydrogens on an atom. Hydrogens are counted as neighbours in the graph, so
// the Implicit mode has nothing to count and tests its condition against 0.
class HydrogenCountConstraint final : public ConditionAtomConstraint
{
public:
    // Leaves the condition null, so a default constraint accepts every atom.
    HydrogenCountConstraint() = default;
    explicit HydrogenCountConstraint(IntConditionPtr condition)
        : ConditionAtomConstraint(std::move(condition))
    {
    }
    VARNEX_ATOM_CONSTRAINT_OVERRIDES(HydrogenCountConstraint, 1)
    bool matchesUsing(std::size_t vertex, const corvane::Molecule& molecule,
                      const MoleculeInvariants& invariants) const override;

    /// Stored numbers of the count mode; a stored number outside these counts as Total.
    enum Mode : int
    {
        Implicit = 1, ///< implicit hydrogens (always 0 here)
        Total = 2,    ///< hydrogen neighbours
    };
    // Stores the number as given. Implicit is the one value that changes the test; the rest behave
    // as Total. The byte record has one byte for it.
    void setCountMode(int mode)
    {
        m_countMode = mode;
        noteEdit();
    }
    /// The stored number (a Mode, or any other byte read from a stream).
    int countMode() const { return m_countMode; }
    bool countsImplicitHydrogens() const { return m_countMode == Implicit; }

private:
    bool holdsForCount(int hydrogenNeighbours) const;

    friend class boost::serialization::access;
    template <class Archive> void serialize(Archive& archive, const unsigned int version)
    {
        // The version is checked before any field is touched, because the branches below only
        // describe layouts up to the current class version.
        corvane::refuseNewerClassVersion<HydrogenCountConstraint, Archive>(
            version, "HydrogenCountConstraint");
        // Names AtomConstraint and not the direct base, since ConditionAtomConstraint has no
        // serialize() of its own. That is why m_condition is archived here, and leaving it out
        // would lose it silently.
        archive& boost::serialization::base_object<AtomConstraint>(*this);
        archive& m_condition;
        // Version 0 archives hold no mode. Loading one into a new object leaves the default Total
        // in place.
        if (version >= 1) {
            archive& m_countMode;
        }
    }
    int m_countMode = Total;
};

/// Holds one int value; shared form of the any-atom and aromaticity tests.
class ValueAtomConstraint : public AtomConstraint
{
public:
    int constraintValue() const { return m_value; }

protected:
    ValueAtomConstraint() = default;
    explicit ValueAtomConstraint(int value) : m_value(value) {}
    // The meaning belongs to the subclass: the default 0 accepts every atom in AnyAtomConstraint
    // but demands an aromatic bond in AtomAromaticityConstraint.
    int m_value = 0;
};

// Accepts all atoms or none: the value 1 rejects, and all other values accept. It has no
// matchesUsing() of its own, as it reads nothing from the molecule.
class AnyAtomConstraint final : public ValueAtomConstraint
{
public:
    AnyAtomConstraint() = default;
    explicit AnyAtomConstraint(int value) : ValueAtomConstraint(value) {}
    VARNEX_ATOM_CONSTRAINT_OVERRIDES(AnyAtomConstraint, 2)

private:
    friend class boost::serialization::access;
    template <class Archive> void serialize(Archive& archive, const unsigned int version)
    {
        corvane::refuseNewerClassVersion<AnyAtomConstraint, Archive>(version, "AnyAtomConstraint");
        // As in the condition classes, the intermediate base has no serialize(), so m_value is
        // archived by the final class.
        archive& boost::serialization::base_object<AtomConstraint>(*this);
        archive& m_value;
    }
};

// Tells atoms with an aromatic bond (value 0) from atoms without one (other values). Aromaticity
// is judged by the bonds, not by a property of the atom itself.
class AtomAromaticityConstraint final : public ValueAtomConstraint
{
public:
    AtomAromaticityConstraint() = default;
    explicit AtomAromaticityConstraint(int value) : ValueAtomConstraint(value) {}
    VARNEX_ATOM_CONSTRAINT_OVERRIDES(AtomAromaticityConstraint, 3)
    bool matchesUsing(std::size_t vertex, const corvane::Molecule& molecule,
                      const MoleculeInvariants& invariants) const override;

private:
    friend class boost::serialization::access;
    template <class Archive> void serialize(Archive& archive, const unsigned int version)
    {
        corvane::refuseNewerClassVersion<AtomAromaticityConstraint, Archive>(
            version, "AtomAromaticityConstraint");
        archive& boost::serialization::base_object<AtomConstraint>(*this);
        archive& m_value;
    }
};

// Matches atoms carrying at least one accepted link id. The ids are not a typed atom property;
// they are parsed from a text entry on the atom at each test.
class AtomLinkIDConstraint final : public AtomConstraint
{
public:
    AtomLinkIDConstraint() = default;
    explicit AtomLinkIDConstraint(const Conditions::OneOf<int>& linkIds) : m_linkIds(linkIds) {}
    VARNEX_ATOM_CONSTRAINT_OVERRIDES(AtomLinkIDConstraint, 4)

    Conditions::OneOf<int> linkIds() const { return m_linkIds; }

private:
    friend class boost::serialization::access;
    template <class Archive> void serialize(Archive& archive, const unsigned int version)
    {
        corvane::refuseNewerClassVersion<AtomLinkIDConstraint, Archive>(version,
                                                                        "AtomLinkIDConstraint");
        archive& boost::serialization::base_object<AtomConstraint>(*this);
        archive& m_linkIds;
    }
    // Held by value, unlike the conditions of the other classes, so it cannot be null and no null
    // check is needed before testing.
    Conditions::OneOf<int> m_linkIds;
};

// Matches atoms whose CIP label is in a list. An empty list means no restriction, so a
// default-constructed constraint accepts every atom. To ask for unlabelled atoms, NoCipLabel
// itself must be listed.
class AtomStereoCIPConstraint final : public AtomConstraint
{
public:
    AtomStereoCIPConstraint() = default;
    /// Bit 0x10 lists the label; 0x1000 and 0x200000 widen the list (see the .cpp).
    AtomStereoCIPConstraint(corvane::RSStereoChemistry label, int options);
    VARNEX_ATOM_CONSTRAINT_OVERRIDES(AtomStereoCIPConstraint, 5)

    std::vector<corvane::RSStereoChemistry> stereoValues() const { return m_labels; }

private:
    friend class boost::serialization::access;
    template <class Archive> void serialize(Archive& archive, const unsigned int version)
    {
        corvane::refuseNewerClassVersion<AtomStereoCIPConstraint, Archive>(
            version, "AtomStereoCIPConstraint");
        archive& boost::serialization::base_object<AtomConstraint>(*this);
        archive& m_labels;
    }
    std::vector<corvane::RSStereoChemistry> m_labels;
};

// Generates a class whose whole state is the inherited condition. The default constructor,
// matches(), matchesUsing(), read() and write() are only declared, so each use needs their
// definitions in the source file. The constructor taking a condition replaces the class's default,
// and passing null there accepts every value. #Class gives the version check the class name as
// text.
#define VARNEX_SIMPLE_CONDITION_CONSTRAINT(Class, Code)                                            \
    class Class final : public ConditionAtomConstraint                                             \
    {                                                                                              \
    public:                                                                                        \
        Class();                                                                                   \
        explicit Class(IntConditionPtr condition)                                                  \
            : ConditionAtomConstraint(std::move(condition)) {}                                     \
        VARNEX_ATOM_CONSTRAINT_OVERRIDES(Class, Code)                                              \
        bool matchesUsing(std::size_t vertex, const corvane::Molecule& molecule,                   \
                          const MoleculeInvariants& invariants) const override;                    \
                                                                                                   \
    private:                                                                                       \
        friend class boost::serialization::access;                                                 \
        template <class Archive> void serialize(Archive& archive, const unsigned int version)      \
        {                                                                                          \
            corvane::refuseNewerClassVersion<Class, Archive>(version, #Class);                     \
            archive& boost::serialization::base_object<AtomConstraint>(*this);                     \
            archive& m_condition;                                                                  \
        }                                                                                          \
    };

// The default conditions are set in the source file because they differ: greater than -1 for
// valence, ring size and mass number, not equal to 99 for formal charge, and none for ring count.
VARNEX_SIMPLE_CONDITION_CONSTRAINT(AtomValenceConstraint, 6)
VARNEX_SIMPLE_CONDITION_CONSTRAINT(FormalChargeConstraint, 10)
VARNEX_SIMPLE_CONDITION_CONSTRAINT(RingSizeConstraint, 11)
VARNEX_SIMPLE_CONDITION_CONSTRAINT(RingCountConstraint, 12)
VARNEX_SIMPLE_CONDITION_CONSTRAINT(MassNumberConstraint, 15)

#undef VARNEX_SIMPLE_CONDITION_CONSTRAINT

class BondCountConstraint final : public ConditionAtomConstraint
{
public:
    // Starts with "greater than -1", which holds for every possible count, so a default constraint
    // does not restrict the atom.
    BondCountConstraint();
    explicit BondCountConstraint(IntConditionPtr condition)
        : ConditionAtomConstraint(std::move(condition))
    {
    }
    VARNEX_ATOM_CONSTRAINT_OVERRIDES(BondCountConstraint, 7)
    bool matchesUsing(std::size_t vertex, const corvane::Molecule& molecule,
                      const MoleculeInvariants& invariants) const override;

    /// Stored numbers of the count kind.
    enum Kind : int
    {
        ExplicitBonds = 0,             ///< heavy atoms and wedged hydrogens
        HeavyAndUnwedgedHydrogens = 1, ///< heavy atoms and unwedged hydrogens
        // Takes the plain vertex degree when the ring restriction is off. Stored numbers outside
        // this list are also counted as all bonds, by way of the tallies.
        AllBonds = 2,
        HeavyAtoms = 3,
    };
    // Takes a Kind, despite the name shared with HydrogenCountConstraint. The numbers are not
    // interchangeable: 2 means AllBonds here and Total there.
    void setCountMode(int kind)
    {
        m_countKind = kind;
        noteEdit();
    }
    /// The stored number (a Kind, or any other byte read from a stream).
    int countMode() const { return m_countKind; }
    // A flag of 1 limits the count to ring bonds; other values leave it unrestricted.
    void setRingBondsOnly(int flag)
    {
        m_ringBondsOnly = flag;
        noteEdit();
    }
    int ringBondsOnly() const { return m_ringBondsOnly; }

private:
    int countOf(const BondTallies& tallies) const;

    friend class boost::serialization::access;
    template <class Archive> void serialize(Archive& archive, const unsigned int version)
    {
        corvane::refuseNewerClassVersion<BondCountConstraint, Archive>(version,
                                                                       "BondCountConstraint");
        archive& boost::serialization::base_object<AtomConstraint>(*this);
        archive& m_condition;
        // Version 0 archives hold the condition alone. A new object loaded from one keeps AllBonds
        // and no ring restriction, and so tests the full degree.
        if (version >= 1) {
            archive& m_countKind;
            archive& m_ringBondsOnly;
        }
    }
    int m_countKind = AllBonds;
    int m_ringBondsOnly = 0;
};

// Matches atoms by element against a list that is read as allowed elements, or as excluded ones
// when the match mode is 1. Hydrogen isotopes can be made to count as hydrogen before the
// comparison.
class ElementTypeConstraint final : public AtomConstraint
{
public:
    ElementTypeConstraint() = default;
    explicit ElementTypeConstraint(corvane::ElementType type) : m_elementTypes{type} {}
    // Keeps the list as given, duplicates included; only addElementType() filters them. Repeats do
    // not alter the result of a match.
    explicit ElementTypeConstraint(std::vector<corvane::ElementType> types)
        : m_elementTypes(std::move(types))
    {
    }
    VARNEX_ATOM_CONSTRAINT_OVERRIDES(ElementTypeConstraint, 9)
    bool matchesUsing(std::size_t vertex, const corvane::Molecule& molecule,
                      const MoleculeInvariants& invariants) const override;

    /// Appends unless already listed.
    void addElementType(corvane::ElementType type);
    void addElementTypes(const std::vector<corvane::ElementType>& types);
    /// Empties the list and resets the match mode; the hydrogen-isotope flag stays.
    void clear();
    void setHydrogenIsotopesAsHydrogen(bool flag)
    {
        m_hydrogenIsotopesAsHydrogen = flag;
        noteEdit();
    }
    bool hydrogenIsotopesAsHydrogen() const { return m_hydrogenIsotopesAsHydrogen; }
    // Returns the member itself, so later edits show through the reference and it must not outlive
    // the constraint.
    const std::vector<corvane::ElementType>& elementTypes() const { return m_elementTypes; }
    // Mode 1 inverts the list; other numbers act like 0 on a non-empty list. With an empty list,
    // only 0 makes the constraint unrestricted.
    void setMatchMode(int mode)
    {
        m_matchMode = mode;
        noteEdit();
    }
    int matchMode() const { return m_matchMode; }
    // The same condition under which matches() accepts without looking at the atom; keep the two
    // in step.
    bool isUnrestricted() const { return m_elementTypes.empty() && m_matchMode == 0; }

private:
    bool matchesElement(corvane::ElementType type) const;

    friend class boost::serialization::access;
    template <class Archive> void serialize(Archive& archive, const unsigned int version)
    {
        corvane::refuseNewerClassVersion<ElementTypeConstraint, Archive>(version,
                                                                         "ElementTypeConstraint");
        archive& boost::serialization::base_object<AtomConstraint>(*this);
        archive& m_elementTypes;
        // The layout grows by version: 0 has the list, 1 adds the mode, 2 adds the isotope flag.
        // Fields missing from an older archive keep the object's values. A further field needs its
        // own branch after these and a higher BOOST_CLASS_VERSION below.
        if (version >= 1) {
            archive& m_matchMode;
        }
        if (version >= 2) {
            archive& m_hydrogenIsotopesAsHydrogen;
        }
    }
    std::vector<corvane::ElementType> m_elementTypes;
    int m_matchMode = 0;
    bool m_hydrogenIsotopesAsHydrogen = false;
};

// Compares an atom's isotope with a list, which mode 1 turns into an exclusion list. Atoms without
// an explicit mass number match in neither mode. The list is filled by read() or by loading an
// archive, as no constructor or setter here takes isotopes.
class IsotopeConstraint final : public AtomConstraint
{
public:
    IsotopeConstraint() = default;
    VARNEX_ATOM_CONSTRAINT_OVERRIDES(IsotopeConstraint, 13)

    std::vector<corvane::Isotope> isotopes() const { return m_isotopes; }
    void setMatchMode(int mode)
    {
        m_matchMode = mode;
        noteEdit();
    }
    int matchMode() const { return m_matchMode; }
    bool isUnrestricted() const { return m_isotopes.empty() && m_matchMode == 0; }

private:
    friend class boost::serialization::access;
    template <class Archive> void serialize(Archive& archive, const unsigned int version)
    {
        corvane::refuseNewerClassVersion<IsotopeConstraint, Archive>(version, "IsotopeConstraint");
        archive& boost::serialization::base_object<AtomConstraint>(*this);
        archive& m_isotopes;
        // Archived without a version test because the class is still at version 0, so its archives
        // include the mode.
        archive& m_matchMode;
    }
    std::vector<corvane::Isotope> m_isotopes;
    int m_matchMode = 0;
};

#undef VARNEX_ATOM_CONSTRAINT_OVERRIDES

/// "CIP None", "R centre", "S centre"; empty for other labels.
std::string rsStereoText(int label);

// Tells Boost not to try to create an AtomConstraint, which is abstract. Each version below must
// equal the highest one its serialize() handles: 1 for hydrogen and bond counts, 2 for element
// types, 0 elsewhere. Archives are saved with these numbers, so a branch added without raising the
// number would not run.
BOOST_SERIALIZATION_ASSUME_ABSTRACT(AtomConstraint)
BOOST_CLASS_VERSION(AtomConstraint, 0)
BOOST_CLASS_VERSION(HydrogenCountConstraint, 1)
BOOST_CLASS_VERSION(AnyAtomConstraint, 0)
BOOST_CLASS_VERSION(AtomAromaticityConstraint, 0)
BOOST_CLASS_VERSION(AtomLinkIDConstraint, 0)
BOOST_CLASS_VERSION(AtomStereoCIPConstraint, 0)
BOOST_CLASS_VERSION(AtomValenceConstraint, 0)
BOOST_CLASS_VERSION(BondCountConstraint, 1)
BOOST_CLASS_VERSION(ElementTypeConstraint, 2)
BOOST_CLASS_VERSION(FormalChargeConstraint, 0)
BOOST_CLASS_VERSION(RingSizeConstraint, 0)
BOOST_CLASS_VERSION(RingCountConstraint, 0)
BOOST_CLASS_VERSION(IsotopeConstraint, 0)
BOOST_CLASS_VERSION(MassNumberConstraint, 0)

VARNEX_SIMPLE_ATOM_CONSTRAINT_CLASSES(VARNEX_CONSTRAINT_EXPORT_KEY)
