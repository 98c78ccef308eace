#pragma once

// Turns stored type codes back into default-constructed constraints.

#include "query/AtomConstraints.h"
#include "query/BondConstraints.h"

#include <cstdint>
#include <stdexcept>

namespace corvane {
class ByteStreamReader;
}

/// Raised when a stored constraint record carries a type code that names no class.
class UnknownConstraintTypeError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

/// A new default-constructed atom constraint for the code, owned by the caller; null for a code
/// that names no atom constraint class.
AtomConstraint* createAtomConstraint(std::uint64_t typeCode);
/// The same for bond constraints.
BondConstraint* createBondConstraint(std::uint64_t typeCode);
/// The same for substructure constraints (codes 1 to 4).
class SubstructureConstraint* createSubstructureConstraint(std::uint64_t typeCode);

/// Reads a type code (count text) and the record of the constraint it names. Throws
/// UnknownConstraintTypeError for a code outside the table; read errors propagate.
AtomConstraintPtr readAtomConstraint(corvane::ByteStreamReader& reader);
BondConstraintPtr readBondConstraint(corvane::ByteStreamReader& reader);
