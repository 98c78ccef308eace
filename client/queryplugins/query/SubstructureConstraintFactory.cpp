/*
 * Turns a stored numeric type code into a substructure constraint object and lets that object read
 * its own content from a byte stream. The code comes first in the record because it decides which
 * class reads the rest.
 */
#include "query/ConstraintFactory.h"
#include "query/LinkerConstraints.h"
#include "query/StereoConstraints.h"
#include "query/SubstructureConstraint.h"

#include "chemistry/ByteStream.h"

#include <string>

SubstructureConstraint* createSubstructureConstraint(std::uint64_t typeCode)
{
    switch (typeCode) {
    case BondPathLengthConstraint::code:
        return new BondPathLengthConstraint;
    case TetrahedralStereoConstraint::code:
        return new TetrahedralStereoConstraint;
    case DoubleBondStereoConstraint::code:
        return new DoubleBondStereoConstraint;
    case LinkerConstraint::code:
        return new LinkerConstraint;
    default:
        return nullptr;
    }
}

SubstructureConstraintPtr readSubstructureConstraint(corvane::ByteStreamReader& reader,
                                                     std::size_t atomCount)
{
    const std::uint64_t typeCode = corvane::readSizeText(reader);
    SubstructureConstraintPtr constraint(createSubstructureConstraint(typeCode));
    if (!constraint)
        throw UnknownConstraintTypeError("unknown substructure constraint type code " +
                                         std::to_string(typeCode));
    constraint->read(reader);
    // The atom ids are known once read has filled the constraint, so the check against atomCount
    // can't come earlier.
    checkConstraintAtomIds(*constraint, atomCount);
    return constraint;
}
