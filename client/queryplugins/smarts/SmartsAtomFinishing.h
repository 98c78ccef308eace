#pragma once

// Steps of the SMARTS reader that complete a query atom once it has been read.

#include "smarts/ConstraintGroups.h"

#include <string>
#include <vector>

class QueryAtom;

/// Turns a bracket atom that holds nothing but a total hydrogen count of one (with mass numbers
/// before it and charges after it) into a hydrogen atom.
void hydrogenCountToHydrogenAtom(QueryAtom& atom);

/// When every AND-group of the atom is the same as the first, keeps the first group only.
/// True when the groups were the same (or the atom has no constraints).
bool collapseIdenticalAtomGroups(QueryAtom& atom);

/// True when every group's constraints have the archive text of the first group's.
bool atomConstraintsEqual(const ConstraintGroup& first, const ConstraintGrouping& groups);

/// The list written as the only item of a fresh text archive.
std::string atomConstraintsToArchiveText(const std::vector<AtomConstraintPtr>& constraints);

/// Drops any-atom constraints that add nothing: from a single group, and from groups of two or
/// more constraints. A group is never emptied when other groups are joined to it, and "no atom"
/// constraints stay.
void removeRedundantAnyAtomConstraints(QueryAtom& atom);
