#include "query/ConstraintFactory.h"

#include "chemistry/ByteStream.h"
#include "query/CombinedAtomConstraints.h"

#include <string>

AtomConstraint* createAtomConstraint(std::uint64_t typeCode)
{
    switch (typeCode) {
    case HydrogenCountConstraint::code:
        return new HydrogenCountConstraint;
    case AnyAtomConstraint::code:
        return new AnyAtomConstraint;
    case AtomAromaticityConstraint::code:
        return new AtomAromaticityConstraint;
    case AtomLinkIDConstraint::code:
        return new AtomLinkIDConstraint;
    case AtomStereoCIPConstraint::code:
        return new AtomStereoCIPConstraint;
    case AtomValenceConstraint::code:
        return new AtomValenceConstraint;
    case BondCountConstraint::code:
        return new BondCountConstraint;
    case ElementTypeConstraint::code:
        return new ElementTypeConstraint;
    case FormalChargeConstraint::code:
        return new FormalChargeConstraint;
    case RingSizeConstraint::code:
        return new RingSizeConstraint;
    case RingCountConstraint::code:
        return new RingCountConstraint;
    case IsotopeConstraint::code:
        return new IsotopeConstraint;
    case MassNumberConstraint::code:
        return new MassNumberConstraint;
    case CombinedAtomConstraint::code:
        return new CombinedAtomConstraint;
    case RecursiveAtomConstraint::code:
        return new RecursiveAtomConstraint;
    default:
        return nullptr;
    }
}

BondConstraint* createBondConstraint(std::uint64_t typeCode)
{
    switch (typeCode) {
    case BondTypeConstraint::code:
        return new BondTypeConstraint;
    case BondCyclicityConstraint::code:
        return new BondCyclicityConstraint;
    case BondStereoCIPConstraint::code:
        return new BondStereoCIPConstraint;
    case AnyBondConstraint::code:
        return new AnyBondConstraint;
    case BondWedgeTypeConstraint::code:
        return new BondWedgeTypeConstraint;
    default:
        return nullptr;
    }
}

AtomConstraintPtr readAtomConstraint(corvane::ByteStreamReader& reader)
{
    const std::uint64_t typeCode = corvane::readSizeText(reader);
    AtomConstraintPtr constraint(createAtomConstraint(typeCode));
    if (!constraint)
        throw UnknownConstraintTypeError("unknown atom constraint type code " +
                                         std::to_string(typeCode));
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
