/*
 * Turns a stored type code into a constraint object and fills it from the stream that carried the
 * code. The compile-time checks and the switch cases expand from the same class lists, so a class
 * added to a list can be created and read without further edits here. The read functions build on
 * the create functions and turn their null result into an exception.
 */
#include "query/ConstraintFactory.h"

#include "chemistry/ByteStream.h"
#include "query/CombinedAtomConstraints.h"

#include <string>

// A listed code that differs from the class's own would store one code and read another.
#define VARNEX_CHECK_CODE(Class, Code, Key)                                                        \
    static_assert(Class::code == Code, #Class " stores another code than its list entry");
VARNEX_ATOM_CONSTRAINT_CLASSES(VARNEX_CHECK_CODE)
VARNEX_BOND_CONSTRAINT_CLASSES(VARNEX_CHECK_CODE)
#undef VARNEX_CHECK_CODE

#define VARNEX_CREATE_CASE(Class, Code, Key)                                                       \
    case Code:                                                                                     \
        return new Class;

AtomConstraint* createAtomConstraint(std::uint64_t typeCode)
{
    // Two atom classes with the same code would give duplicate case labels and fail to compile. An
    // atom and a bond class may share a code, as each kind has its own switch.
    switch (typeCode) {
        VARNEX_ATOM_CONSTRAINT_CLASSES(VARNEX_CREATE_CASE)
    default:
        return nullptr;
    }
}

BondConstraint* createBondConstraint(std::uint64_t typeCode)
{
    switch (typeCode) {
        VARNEX_BOND_CONSTRAINT_CLASSES(VARNEX_CREATE_CASE)
    default:
        return nullptr;
    }
}

#undef VARNEX_CREATE_CASE

AtomConstraintPtr readAtomConstraint(corvane::ByteStreamReader& reader)
{
    const std::uint64_t typeCode = corvane::readSizeText(reader);
    AtomConstraintPtr constraint(createAtomConstraint(typeCode));
    if (!constraint)
        throw UnknownConstraintTypeError("unknown atom constraint type code " +
                                         std::to_string(typeCode));
    // The smart pointer already owns the object here, so a read that throws halfway still frees
    // it.
    constraint->read(reader);
    return constraint;
}

BondConstraintPtr readBondConstraint(corvane::ByteStreamReader& reader)
{
    const std::uint64_t typeCode = corvane::readSizeText(reader);
    BondConstraintPtr constraint(createBondConstraint(typeCode));
    if (!constraint)
        throw UnknownConstraintTypeError("unknown bond constraint type code " +
                                         std::to_string(typeCode));
    constraint->read(reader);
    return constraint;
}
