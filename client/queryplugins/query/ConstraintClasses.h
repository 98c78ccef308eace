#pragma once

// The atom and bond constraint classes, one entry each: class, stored type code, export key.
// Everything that must know every class is made from these lists: the visitor interfaces and
// their complete bases, accept, the factories, the archive export lines, the constraint finders
// and the visitor dispatch. A class added here and nowhere else fails to compile at each of them.
// Stored codes and export keys never change: old byte streams and archives carry them.

#include <cstddef>
#include <type_traits>
#include <typeinfo>

/// The atom constraint classes declared in query/AtomConstraints.h.
#define VARNEX_SIMPLE_ATOM_CONSTRAINT_CLASSES(X)                                                   \
    X(HydrogenCountConstraint, 1, "HydrogenCountConstraint")                                       \
    X(AnyAtomConstraint, 2, "AnyAtomConstraint")                                                   \
    X(AtomAromaticityConstraint, 3, "AtomAromaticityConstraint")                                   \
    X(AtomLinkIDConstraint, 4, "AtomLinkIDConstraint")                                             \
    X(AtomStereoCIPConstraint, 5, "AtomStereoCIPConstraint")                                       \
    X(AtomValenceConstraint, 6, "AtomValenceConstraint")                                           \
    X(BondCountConstraint, 7, "BondCountConstraint")                                               \
    X(ElementTypeConstraint, 9, "ElementTypeConstraint")                                           \
    X(FormalChargeConstraint, 10, "FormalChargeConstraint")                                        \
    X(RingSizeConstraint, 11, "RingSizeConstraint")                                                \
    X(RingCountConstraint, 12, "RingCountConstraint")                                              \
    X(IsotopeConstraint, 13, "IsotopeConstraint")                                                  \
    X(MassNumberConstraint, 15, "MassNumberConstraint")

/// The atom constraint classes built from other query objects, in query/CombinedAtomConstraints.h.
#define VARNEX_COMPOSITE_ATOM_CONSTRAINT_CLASSES(X)                                                \
    X(CombinedAtomConstraint, 8, "CombinedAtomConstraint")                                         \
    X(RecursiveAtomConstraint, 14, "RecursiveAtomConstraint")

#define VARNEX_ATOM_CONSTRAINT_CLASSES(X)                                                          \
    VARNEX_SIMPLE_ATOM_CONSTRAINT_CLASSES(X)                                                       \
    VARNEX_COMPOSITE_ATOM_CONSTRAINT_CLASSES(X)

/// The bond constraint classes, in query/BondConstraints.h.
#define VARNEX_BOND_CONSTRAINT_CLASSES(X)                                                          \
    X(BondTypeConstraint, 1, "BondTypeConstraint")                                                 \
    X(BondCyclicityConstraint, 2, "BondCyclicityConstraint")                                       \
    X(BondStereoCIPConstraint, 3, "BondStereoCIPConstraint")                                       \
    X(AnyBondConstraint, 4, "AnyBondConstraint")                                                   \
    X(BondWedgeTypeConstraint, 5, "BondWedgeTypeConstraint")

#define VARNEX_DECLARE_CONSTRAINT(Class, Code, Key) class Class;
VARNEX_ATOM_CONSTRAINT_CLASSES(VARNEX_DECLARE_CONSTRAINT)
VARNEX_BOND_CONSTRAINT_CLASSES(VARNEX_DECLARE_CONSTRAINT)
#undef VARNEX_DECLARE_CONSTRAINT

/// Export key line of one listed class; used after the classes of a header are defined.
#define VARNEX_CONSTRAINT_EXPORT_KEY(Class, Code, Key) BOOST_CLASS_EXPORT_KEY2(Class, Key)
/// Export implement line of one listed class; used where its archive body is instantiated.
#define VARNEX_CONSTRAINT_EXPORT_IMPLEMENT(Class, Code, Key) BOOST_CLASS_EXPORT_IMPLEMENT(Class)
/// accept of one listed class: its visitor interface when the visitor implements it.
#define VARNEX_CONSTRAINT_ACCEPT(Class, Code, Key)                                                 \
    void Class::accept(corvane::Visitor& visitor) const                                            \
    {                                                                                              \
        if (auto* target = dynamic_cast<Class##Visitor*>(&visitor))                                \
            target->visit(*this);                                                                  \
    }

namespace constraintclasses {

#define VARNEX_CONSTRAINT_CODE(Class, Code, Key) Code,
inline constexpr int atomCodes[] = {VARNEX_ATOM_CONSTRAINT_CLASSES(VARNEX_CONSTRAINT_CODE)};
inline constexpr int bondCodes[] = {VARNEX_BOND_CONSTRAINT_CLASSES(VARNEX_CONSTRAINT_CODE)};
#undef VARNEX_CONSTRAINT_CODE

template <std::size_t n> constexpr bool codesUnique(const int (&codes)[n])
{
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = i + 1; j < n; ++j)
            if (codes[i] == codes[j])
                return false;
    return true;
}

static_assert(codesUnique(atomCodes), "two atom constraint classes share a type code");
static_assert(codesUnique(bondCodes), "two bond constraint classes share a type code");

} // namespace constraintclasses

/// True when the constraint is of the final class T. The type code is compared first, so that
/// mismatches cost no type-name comparison as dynamic_cast across libraries would.
template <class T, class Constraint> bool isOfFinalClass(const Constraint& constraint)
{
    static_assert(std::is_final_v<T>, "only final classes can be matched by their type code");
    return constraint.typeCode() == T::code && typeid(constraint) == typeid(T);
}

/// The constraint as its final class T, or null.
template <class T, class Constraint> const T* constraintAs(const Constraint* constraint)
{
    return constraint && isOfFinalClass<T>(*constraint) ? static_cast<const T*>(constraint)
                                                        : nullptr;
}
