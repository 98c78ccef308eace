#pragma once

// Building blocks of the SMARTS atom and bond expressions.

#include "smarts/ConstraintGroups.h"
#include "smarts/SmartsWriter.h"

#include <cstdint>
#include <string>
#include <vector>

class CombinedAtomConstraint;
class QueryAtom;
class QueryBond;

/// "," for OR (2), ";" for the low-precedence AND (3), otherwise "&" or nothing.
std::string logicOperatorSmarts(int operatorCode, bool explicitAnd);

/// Joins the groups' primitives: groups by their leading operators, members by juxtaposition.
/// Copies the codes recorded on the way into the writer; empty when a member cannot be written.
std::string atomConstraintGroupsSmarts(const ConstraintGrouping& groups, std::uint32_t atomFlags,
                                       SmartsWriter& writer);
std::string bondConstraintGroupsSmarts(const BondConstraintGrouping& groups, std::uint32_t flags,
                                       SmartsWriter& writer);

/// The atom's groups with the element alternatives of each group distributed over its other
/// constraints.
ConstraintGrouping collectAtomSmartsTerms(const QueryAtom& atom);
BondConstraintGrouping collectBondSmartsTerms(const QueryBond& bond);

/// Every choice of one value from each list, the first list varying slowest.
std::vector<std::vector<int>> expandValueCombinations(const std::vector<std::vector<int>>& lists);

std::string chiralitySmarts(const std::vector<ChiralityMark>& marks);

/// Turns the aromaticity placeholders into "a"/"A", or merges one into the single plain
/// atomic-number primitive of its token. Recursive parts "$(...)" are left as they are.
std::string resolveAromaticityPlaceholders(const std::string& text);
/// The symbol of the atomic number of "#n"; empty when it names no element.
std::string numberPrimitiveSymbol(const std::string& primitive);

bool canWriteUnbracketed(const QueryAtom& atom);
bool isPlainElementTerm(const ConstraintGrouping& groups);

/// The first member of the group that is a hydrogen count with the same archive text.
boost::shared_ptr<HydrogenCountConstraint>
findIdenticalGroupConstraint(const ConstraintGroup& group, const HydrogenCountConstraint& exemplar);
/// The first constraint of the list (not searched inside combined constraints) that is a hydrogen
/// count with the same archive text.
boost::shared_ptr<HydrogenCountConstraint>
findIdenticalAtomConstraint(const std::vector<AtomConstraintPtr>& constraints,
                            const HydrogenCountConstraint& exemplar);
/// The constraint written alone into a text archive.
std::string hydrogenCountArchiveText(const HydrogenCountConstraint& constraint);

std::vector<boost::shared_ptr<AnyAtomConstraint>> findAnyAtomConstraints(const QueryAtom& atom);
std::vector<boost::shared_ptr<CombinedAtomConstraint>>
findCombinedAtomConstraints(const QueryAtom& atom);

/// Appends a piece of expression text, with an explicit "&" where the two would otherwise read
/// as one element symbol ("F" then "r5" would read as francium).
void appendSmartsPiece(std::string& text, const std::string& piece);
