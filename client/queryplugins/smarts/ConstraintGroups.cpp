/*
 * Splits flat constraint lists into AND-groups and puts atom constraints into a fixed written
 * order. The three grouping functions differ only in where the operator before a constraint comes
 * from; the shared template walks the list and opens a new group at each operator other than the
 * high-precedence AND. Sorting works on the list alone and knows nothing of operators.
 */
#include "smarts/ConstraintGroups.h"

#include "query/CombinedAtomConstraints.h"
#include "query/ConstraintList.h"
#include "query/QueryAtom.h"
#include "query/QueryBond.h"

#include <array>

void groupAtomConstraints(const QueryAtom& atom, ConstraintGrouping& grouping)
{
    // With high AND, OR, high AND before a, b, c the groups are {a} and {b, c}, the second led by
    // OR. Earlier content of the grouping is discarded, and an empty list still gives one empty
    // group.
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
            return chemistry::operatorBefore(bond.constraints(), logic, constraint);
        },
        grouping);
}

namespace {

// Each number orderBlock returns must be below this count, or the sort would drop that constraint
// from the list.
constexpr int orderBlockCount = 9;
constexpr int otherClassesBlock = 6;

/// The block of the written order the constraint belongs to.
int orderBlock(const AtomConstraint* constraint)
{
    if (constraintAs<MassNumberConstraint>(constraint))
        return 0;
    if (constraintAs<AnyAtomConstraint>(constraint))
        return 1;
    if (constraintAs<ElementTypeConstraint>(constraint))
        return 2;
    if (constraintAs<CombinedAtomConstraint>(constraint))
        return 3;
    if (constraintAs<HydrogenCountConstraint>(constraint))
        return 4;
    if (constraintAs<BondCountConstraint>(constraint))
        return 5;
    if (constraintAs<FormalChargeConstraint>(constraint))
        return 7;
    if (constraintAs<RecursiveAtomConstraint>(constraint))
        return 8;
    return otherClassesBlock;
}

} // namespace

void orderAtomConstraints(std::vector<AtomConstraintPtr>& list)
{
    constexpr std::size_t inlineCapacity = 16;
    // Lists of up to 16 entries keep their block numbers on the stack; longer ones switch the
    // pointer to the vector.
    std::array<int, inlineCapacity> inlineBlocks{};
    std::vector<int> heapBlocks;
    int* blocks = inlineBlocks.data();
    if (list.size() > inlineCapacity) {
        heapBlocks.resize(list.size());
        blocks = heapBlocks.data();
    }
    bool ordered = true;
    for (std::size_t i = 0; i < list.size(); ++i) {
        blocks[i] = orderBlock(list[i].get());
        if (i != 0 && blocks[i] < blocks[i - 1])
            ordered = false;
    }
    if (ordered)
        return;
    std::vector<AtomConstraintPtr> sorted;
    sorted.reserve(list.size());
    // One pass per block keeps list order within a block: blocks 7, 2, 7, 0 come out as entries 4,
    // 2, 1, 3. The numbers are computed beforehand because moved entries are left null.
    for (int block = 0; block < orderBlockCount; ++block)
        for (std::size_t i = 0; i < list.size(); ++i)
            if (blocks[i] == block)
                sorted.push_back(std::move(list[i]));
    list = std::move(sorted);
}
