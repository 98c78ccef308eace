#pragma once

// The SMARTS letters of the hydrogen-count modes and bond-count kinds: one table for reading and
// writing, so that what is written reads back as the same constraint.

#include "query/AtomConstraints.h"

#include <optional>

/// The count kind and ring flag that a bond-count letter stands for.
struct BondCountReading
{
    BondCountConstraint::Kind kind;
    int ringBondsOnly;
};

/// "D", "X" or "x" for the kind and ring flag; empty when SMARTS has no letter for them.
std::optional<char> bondCountLetter(const BondCountConstraint& constraint);
/// "h" for implicit hydrogens; "H" for every other mode (they all count hydrogen neighbours).
char hydrogenCountLetter(const HydrogenCountConstraint& constraint);

/// The bond count of a parser primitive code ("D", "X", "x"); empty for other codes.
std::optional<BondCountReading> bondCountOfPrimitive(int primitiveCode);
/// The hydrogen-count mode of a parser primitive code ("H", "h"); empty for other codes.
std::optional<HydrogenCountConstraint::Mode> hydrogenCountOfPrimitive(int primitiveCode);
