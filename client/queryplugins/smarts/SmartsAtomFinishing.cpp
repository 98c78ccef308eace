/*
 * Reworks the constraint list of a query atom after reading: a lone hydrogen count becomes a
 * hydrogen atom, equal groups fold into one, and any-atom constraints that add nothing are
 * dropped. The steps that change an atom split its list with groupAtomConstraints, decide on the
 * groups, then clear or replace constraints on the atom in place. An atom that does not qualify
 * keeps its constraints. Groups are compared by their serialized text, because the lists hold
 * pointers.
 */
#include "smarts/SmartsAtomFinishing.h"

#include "query/AtomConstraints.h"
#include "query/CombinedAtomConstraints.h"
#include "query/Conditions.h"
#include "query/QueryAtom.h"
#include "query/SubstructureSearchQuery.h"

#include <boost/archive/text_oarchive.hpp>
#include <boost/make_shared.hpp>

#include <algorithm>
#include <cstddef>
#include <sstream>

namespace {

// Finds the first selected constraint by pointer identity, not by content. The selection must not
// be empty, since front() is read unchecked; callers test that first.
template <class T>
std::ptrdiff_t firstPosition(const std::vector<AtomConstraintPtr>& list,
                             const std::vector<boost::shared_ptr<T>>& selected)
{
    const auto found = std::find(list.begin(), list.end(), selected.front());
    return found - list.begin();
}

bool isAnyAtom(const AtomConstraintPtr& constraint)
{
    const auto anyAtom = boost::dynamic_pointer_cast<AnyAtomConstraint>(constraint);
    return anyAtom && anyAtom->constraintValue() == 0;
}

void rebuildFromGroups(QueryAtom& atom, const ConstraintGrouping& groups)
{
    // The groups share ownership of the constraints, so these survive the clearing. The first
    // member of a group carries the operator that joins it to the group before; the others are
    // joined by HighPrecedenceAnd.
    atom.clearConstraints();
    for (const ConstraintGroup& group : groups)
        for (std::size_t i = 0; i < group.constraints.size(); ++i)
            atom.addConstraintWithOperator(i == 0 ? group.leadingOperator
                                                  : chemistry::HighPrecedenceAnd,
                                           group.constraints[i]);
}

template <class T> bool holdsTopLevel(const QueryAtom& atom)
{
    return std::any_of(atom.constraintsBegin(), atom.constraintsEnd(),
                       [](const AtomConstraintPtr& c) { return dynamic_cast<const T*>(c.get()); });
}

} // namespace

void hydrogenCountToHydrogenAtom(QueryAtom& atom)
{
    if (!holdsTopLevel<HydrogenCountConstraint>(atom))
        return;
    ConstraintGrouping groups;
    groupAtomConstraints(atom, groups);
    if (groups.size() != 1)
        return;
    const std::vector<AtomConstraintPtr>& group = groups.front().constraints;
    const auto hydrogenCounts = selectConstraints<HydrogenCountConstraint>(group);
    const auto charges = selectConstraints<FormalChargeConstraint>(group);
    const auto massNumbers = selectConstraints<MassNumberConstraint>(group);
    // With exactly one count, the sizes add up only if every other member is a charge or a mass
    // number. Mass, count and charge give 3 = 1 + 1 + 1; an extra element makes the group 4 long
    // and ends the attempt.
    if (hydrogenCounts.size() != 1 || group.size() != charges.size() + massNumbers.size() + 1)
        return;
    const std::ptrdiff_t hydrogenPosition = firstPosition(group, hydrogenCounts);
    if (!massNumbers.empty() && firstPosition(group, massNumbers) > hydrogenPosition)
        return;
    // A charge in front of the count, as in "[+H]", leaves the atom as a hydrogen count; "[H+]"
    // passes.
    if (!charges.empty() && firstPosition(group, charges) < hydrogenPosition)
        return;

    const HydrogenCountConstraint& count = *hydrogenCounts.front();
    if (count.countMode() != HydrogenCountConstraint::Total)
        return;
    const IntConditionPtr condition = count.condition();
    if (const auto* equal = dynamic_cast<const Conditions::EqualTo<int>*>(condition.get())) {
        // An equality with another number, such as "[H2]", stays a hydrogen count.
        if (equal->value() != 1)
            return;
    } else if (dynamic_cast<const Conditions::NotEqualTo<int>*>(condition.get())) {
        return;
    }

    // The default-constructed count only tells which class to remove. Mass numbers and charges
    // stay on the atom and now apply to the hydrogen element.
    removeConstraintsOfSameClass(HydrogenCountConstraint(), atom);
    const auto hydrogen = boost::make_shared<ElementTypeConstraint>(corvane::Hydrogen);
    hydrogen->setHydrogenIsotopesAsHydrogen(true);
    atom.addConstraint(hydrogen);
}

std::string atomConstraintsToArchiveText(const std::vector<AtomConstraintPtr>& constraints)
{
    std::ostringstream stream;
    {
        // The archive must be destroyed before the stream is read, as its destructor may still
        // write to the stream; hence the inner block.
        boost::archive::text_oarchive archive(stream);
        archive << constraints;
    }
    return stream.str();
}

bool atomConstraintsEqual(const ConstraintGroup& first, const ConstraintGrouping& groups)
{
    if (groups.empty())
        return true;
    const std::string expected = atomConstraintsToArchiveText(first.constraints);
    for (const ConstraintGroup& group : groups)
        if (atomConstraintsToArchiveText(group.constraints) != expected)
            return false;
    return true;
}

bool collapseIdenticalAtomGroups(QueryAtom& atom)
{
    // An atom without constraints is answered here, so that front() below has a group to return.
    if (atom.constraintCount() == 0)
        return true;
    ConstraintGrouping groups;
    groupAtomConstraints(atom, groups);
    const bool same = atomConstraintsEqual(groups.front(), groups);
    if (same) {
        const std::vector<AtomConstraintPtr> kept = groups.front().constraints;
        // The kept constraints go back through addConstraint, without the operators that joined
        // the groups: "N,N" becomes "N". A single group equals itself and is rebuilt the same way.
        atom.clearConstraints();
        for (const AtomConstraintPtr& constraint : kept)
            atom.addConstraint(constraint);
    }
    return same;
}

void removeRedundantAnyAtomConstraints(QueryAtom& atom)
{
    if (std::none_of(atom.constraintsBegin(), atom.constraintsEnd(), isAnyAtom))
        return;
    ConstraintGrouping groups;
    groupAtomConstraints(atom, groups);
    bool changed = false;
    for (ConstraintGroup& group : groups) {
        // Beside other groups, a group that is only "*" has to stay: in "*,N" it makes the whole
        // alternative match any atom.
        if (groups.size() >= 2 && group.constraints.size() < 2)
            continue;
        std::vector<AtomConstraintPtr>& list = group.constraints;
        const auto firstAnyAtom = std::find_if(list.begin(), list.end(), isAnyAtom);
        if (firstAnyAtom == list.end())
            continue;
        // An emptied group would read as "nothing" beside the other groups: keep one.
        const AtomConstraintPtr keep = *firstAnyAtom;
        // In a single group this may remove everything, which leaves the atom without constraints.
        list.erase(std::remove_if(list.begin(), list.end(), isAnyAtom), list.end());
        if (list.empty() && groups.size() >= 2)
            list.push_back(keep);
        changed = true;
    }
    if (changed)
        rebuildFromGroups(atom, groups);
}
