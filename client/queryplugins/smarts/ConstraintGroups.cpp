#include "smarts/ConstraintGroups.h"

#include "query/CombinedAtomConstraints.h"
#include "query/QueryAtom.h"
#include "query/QueryBond.h"

void groupAtomConstraints(const QueryAtom& atom, ConstraintGrouping& grouping)
{
    groupConstraintList(
        atom.constraints(),
        [&atom](const AtomConstraintPtr& constraint) { return atom.operatorBefore(constraint); },
        grouping);
}

void groupCombinedAtomConstraints(const CombinedAtomConstraint& combined,
                                  ConstraintGrouping& grouping)
{
    groupConstraintList(
        combined.constraints(),
        [&combined](const AtomConstraintPtr& constraint) {
            return combined.operatorBefore(constraint);
        },
        grouping);
}

void groupBondConstraints(const QueryBond& bond, BondConstraintGrouping& grouping)
{
    const chemistry::LogicCombination logic = bond.logicCombination();
    groupConstraintList(
        bond.constraints(),
        [&bond, &logic](const BondConstraintPtr& constraint) {
            return operatorBeforeInList(bond.constraints(), logic.operators(), constraint);
        },
        grouping);
}

namespace {

template <class X>
void appendBlock(std::vector<AtomConstraintPtr>& target,
                 const std::vector<boost::shared_ptr<X>>& block)
{
    target.insert(target.end(), block.begin(), block.end());
}

} // namespace

void orderAtomConstraints(std::vector<AtomConstraintPtr>& list)
{
    const auto massNumbers = extractConstraints<MassNumberConstraint>(list);
    const auto anyAtoms = extractConstraints<AnyAtomConstraint>(list);
    const auto elementTypes = extractConstraints<ElementTypeConstraint>(list);
    const auto combined = extractConstraints<CombinedAtomConstraint>(list);
    const auto hydrogenCounts = extractConstraints<HydrogenCountConstraint>(list);
    const auto bondCounts = extractConstraints<BondCountConstraint>(list);
    const auto charges = extractConstraints<FormalChargeConstraint>(list);
    const auto recursive = extractConstraints<RecursiveAtomConstraint>(list);

    std::vector<AtomConstraintPtr> ordered;
    ordered.reserve(list.size() + massNumbers.size() + anyAtoms.size() + elementTypes.size() +
                    combined.size() + hydrogenCounts.size() + bondCounts.size() + charges.size() +
                    recursive.size());
    appendBlock(ordered, massNumbers);
    appendBlock(ordered, anyAtoms);
    appendBlock(ordered, elementTypes);
    appendBlock(ordered, combined);
    appendBlock(ordered, hydrogenCounts);
    appendBlock(ordered, bondCounts);
    ordered.insert(ordered.end(), list.begin(), list.end());
    appendBlock(ordered, charges);
    appendBlock(ordered, recursive);
    list = std::move(ordered);
}
