#pragma once

// Building blocks of the SMARTS atom and bond expressions.

#include "smarts/ConstraintGroups.h"
#include "smarts/SmartsTokens.h"
#include "smarts/SmartsWriter.h"

#include <cstddef>
#include <cstdint>
#include <optional>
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

bool canWriteUnbracketed(const QueryAtom& atom);

/// What the atom writer asks of an atom's constraints, gathered in one pass. Classes are
/// searched at the top level and one level into combined constraints, combined constraints
/// counted with their combined members.
struct AtomConstraintCensus
{
    std::size_t anyAtoms = 0;
    std::size_t aromaticities = 0;
    std::size_t combined = 0;
    std::size_t hydrogenCounts = 0;
    std::size_t elementConstraints = 0;
    const CombinedAtomConstraint* firstCombined = nullptr;
    /// Element lists summed over the element constraints; all of match mode 0 or not.
    std::size_t listedElements = 0;
    bool elementsAllPlain = true;
    /// The first element constraint's list.
    std::vector<corvane::ElementType> firstElements;
    int firstElementsMatchMode = 0;

    explicit AtomConstraintCensus(const QueryAtom& atom);

    /// The element of an atom limited to one element (QueryAtom::isSingleElement); empty
    /// otherwise.
    std::optional<corvane::ElementType> singleElement() const
    {
        if (elementConstraints == 0 || !elementsAllPlain || listedElements != 1 ||
            firstElements.empty())
            return std::nullopt;
        return firstElements.front();
    }

private:
    void take(const AtomConstraint* constraint);
};

bool canWriteUnbracketed(const QueryAtom& atom, const AtomConstraintCensus& census);
/// A new hydrogen count "equal to value" of total hydrogens.
AtomConstraintPtr makeTotalHydrogenCount(int value);
/// Whether the group written alone would read back as a hydrogen atom ("[H+]", "[2H]").
bool readsAsHydrogenAtom(const ConstraintGroup& group);
/// The organic-subset symbol of an atom that is one plain element; empty otherwise.
std::string plainOrganicSymbol(const QueryAtom& atom);
/// The bond symbol of a bond that is one plain bond type; empty otherwise.
std::optional<std::string> plainBondTypeText(const QueryBond& bond);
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
