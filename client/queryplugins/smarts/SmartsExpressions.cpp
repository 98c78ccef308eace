/*
 * Turns the constraints of query atoms and bonds into SMARTS expressions and decides when an atom
 * can be written without brackets. Constraints are first split into groups, then groups with value
 * lists are expanded into alternatives joined by Or, and the result is written member by member
 * through a SmartsWriter. A member that cannot be written voids the whole expression, and its
 * dropped code goes to the caller's writer. The remaining functions inspect an atom, a group or a
 * bond for shapes with a shorter or special spelling.
 */
#include "smarts/SmartsExpressions.h"

#include "smarts/SmartsTokens.h"
#include "smarts/SmartsVisitors.h"

#include "chemistry/Annotations.h"
#include "chemistry/Elements.h"
#include "query/CombinedAtomConstraints.h"
#include "query/QueryAtom.h"
#include "query/QueryBond.h"
#include "smiles/Elements.h"

#include <boost/archive/text_oarchive.hpp>

#include <algorithm>
#include <cctype>
#include <optional>
#include <set>
#include <sstream>
#include <string_view>
#include <typeinfo>

namespace {

/// "!" before a conjunction of primitives would negate its first primitive only; the negated
/// whole is written as a negated one-atom recursive SMARTS instead.
std::string negatedExpression(const std::string& text)
{
    // A single primitive that is already negated loses its "!", so "!N" gives "N" and "N" gives
    // "!N". A longer text such as "N;H2" becomes "!$([N;H2])".
    if (primitiveCount(text) <= 1) {
        if (!text.empty() && text.front() == '!')
            return text.substr(1);
        return '!' + text;
    }
    return "!$([" + text + "])";
}

template <class Constraint, class WriteMember>
std::string groupsSmarts(const std::vector<BasicConstraintGroup<Constraint>>& groups,
                         SmartsWriter& writer, WriteMember&& writeMember)
{
    // A writer of its own lets the test below react to members of these groups only, not to what
    // the caller's writer has met before.
    SmartsWriter local(0);
    std::string text;
    for (const auto& group : groups) {
        bool first = true;
        for (const auto& member : group.constraints) {
            const std::string memberText = writeMember(local, member);
            // One member that cannot be written discards the text built so far, since leaving it
            // out would change what the query matches. The codes are handed over before returning,
            // or the caller would not learn the reason.
            if (local.hasUnrepresentableConstraints()) {
                writer.recordDroppedCodes(local);
                return {};
            }
            // The group's leading operator belongs in front of its first member only; later
            // members take the fixed code 1 and so do not repeat it.
            const std::string op = logicOperatorSmarts(first ? group.leadingOperator : 1, false);
            if (op.empty()) {
                appendSmartsPiece(text, memberText);
            } else {
                text += op;
                text += memberText;
            }
            first = false;
        }
    }
    writer.recordDroppedCodes(local);
    return text;
}

/// `isPlainSingle(c)` tells when the single-value constraint made for c's only value would be
/// written like c itself; c is then kept instead of a new one.
template <class Group, class TypedConstraint, class MakeSingle, class IsPlainSingle>
std::vector<Group> distributeAlternatives(std::vector<Group>&& source, MakeSingle&& makeSingle,
                                          std::vector<int> (*valuesOf)(const TypedConstraint&),
                                          IsPlainSingle&& isPlainSingle)
{
    // Multiplies out value lists, because "," binds less tightly than the unwritten AND in SMARTS.
    // Elements N and O with a charge of +1 must not become "N,O+", where the charge would belong
    // to O alone; they become two groups, "N+" and "O+", joined by Or.
    std::vector<Group> result;
    result.reserve(source.size());
    std::vector<std::size_t> alternatives;
    for (Group& group : source) {
        alternatives.clear();
        // A list with match mode 1 is not taken as alternatives and stays whole among the
        // remaining constraints.
        for (std::size_t i = 0; i < group.constraints.size(); ++i)
            if (const auto* typed = constraintAs<TypedConstraint>(group.constraints[i].get()))
                if (typed->matchMode() != 1)
                    alternatives.push_back(i);
        // With nothing besides lists in the group there is no other constraint to repeat for each
        // value, so the group passes unchanged. An empty group ends up here as well, with 0 equal
        // to 0.
        if (alternatives.size() == group.constraints.size()) {
            result.push_back(std::move(group));
            continue;
        }
        decltype(group.constraints) remaining;
        remaining.reserve(group.constraints.size() - alternatives.size());
        // The indices in alternatives are ascending, so one forward cursor is enough to separate
        // the lists from the rest while the rest keeps its order.
        for (std::size_t i = 0, next = 0; i < group.constraints.size(); ++i) {
            if (next < alternatives.size() && alternatives[next] == i)
                ++next;
            else
                remaining.push_back(group.constraints[i]);
        }
        std::vector<std::vector<int>> lists;
        lists.reserve(alternatives.size());
        // The static_cast is valid because an index enters alternatives only after constraintAs
        // has confirmed the type.
        for (const std::size_t i : alternatives)
            lists.push_back(valuesOf(static_cast<const TypedConstraint&>(*group.constraints[i])));
        const std::vector<std::vector<int>> combinations = expandValueCombinations(lists);
        // No combinations arise when the group has no lists, and then remaining is the whole
        // group. An empty value list has the same effect, and in that case the list constraints
        // are left out of the result.
        if (combinations.empty()) {
            Group kept;
            kept.constraints = std::move(remaining);
            kept.leadingOperator = group.leadingOperator;
            result.push_back(std::move(kept));
            continue;
        }
        bool first = true;
        for (const std::vector<int>& combination : combinations) {
            Group expanded;
            // Only the first expanded group keeps the operator that led the source group. A group
            // led by ";" with values N and O therefore reads ";N...,O...", and as ";" binds less
            // tightly than ",", both alternatives stay on the same side of it.
            expanded.leadingOperator = first ? group.leadingOperator : chemistry::Or;
            expanded.constraints.reserve(combination.size() + remaining.size());
            for (std::size_t k = 0; k < combination.size(); ++k) {
                const auto& alternative = group.constraints[alternatives[k]];
                // A lone combination means that nothing is split, so the existing constraint can
                // be shared. With several combinations each group needs a constraint holding just
                // its own value; combination[k] belongs to alternatives[k].
                if (combinations.size() == 1 &&
                    isPlainSingle(static_cast<const TypedConstraint&>(*alternative)))
                    expanded.constraints.push_back(alternative);
                else
                    expanded.constraints.push_back(makeSingle(combination[k]));
            }
            // The former lists now stand in front of the remaining constraints, whatever their
            // place in the source group was.
            expanded.constraints.insert(expanded.constraints.end(), remaining.begin(),
                                        remaining.end());
            result.push_back(std::move(expanded));
            first = false;
        }
    }
    return result;
}

std::vector<int> elementValues(const ElementTypeConstraint& constraint)
{
    const auto types = constraint.elementTypes();
    return std::vector<int>(types.begin(), types.end());
}

std::vector<int> bondTypeValues(const BondTypeConstraint& constraint)
{
    const auto types = constraint.bondTypes();
    return std::vector<int>(types.begin(), types.end());
}

} // namespace

// An AND is normally written as nothing. Callers whose pieces would run together ask for the
// visible "&" through explicitAnd.
std::string logicOperatorSmarts(int operatorCode, bool explicitAnd)
{
    switch (operatorCode) {
    case chemistry::Or:
        return ",";
    case chemistry::LowPrecedenceAnd:
        return ";";
    default:
        return explicitAnd ? "&" : "";
    }
}

void AtomSmartsVisitor::visit(const CombinedAtomConstraint& constraint)
{
    text.clear();
    // Set before the loop so that the early return leaves an empty text and handled at false; both
    // get their final values only once all members have been written.
    handled = false;
    std::string local;
    for (const AtomConstraintPtr& member : constraint.constraints()) {
        // A new writer for each member, so the check below concerns this member alone.
        SmartsWriter memberWriter(0);
        const std::string memberText = memberWriter.atomConstraintSmarts(member, flags);
        const auto op = constraint.operatorBefore(member);
        if (!op || memberWriter.hasUnrepresentableConstraints())
            return;
        const std::string opText = logicOperatorSmarts(*op, false);
        if (opText.empty()) {
            appendSmartsPiece(local, memberText);
        } else {
            local += opText;
            local += memberText;
        }
    }
    // No members match every atom; an empty text would leave "[]", which no reader takes.
    text =
        constraint.constraints().empty() ? std::string("*") : resolveAromaticityPlaceholders(local);
    // Negation comes last, on the finished text, because negatedExpression chooses its form by the
    // number of primitives in it.
    if (constraint.matchMode() == 1)
        text = negatedExpression(text);
    handled = true;
}

std::string atomConstraintGroupsSmarts(const ConstraintGrouping& groups, std::uint32_t atomFlags,
                                       SmartsWriter& writer)
{
    return groupsSmarts(groups, writer,
                        [atomFlags](SmartsWriter& local, const AtomConstraintPtr& member) {
                            return local.atomConstraintSmarts(member, atomFlags);
                        });
}

// The flags parameter is unnamed because it is not used: bondConstraintSmarts takes no flags. It
// keeps the signature parallel to the atom version.
std::string bondConstraintGroupsSmarts(const BondConstraintGrouping& groups, std::uint32_t,
                                       SmartsWriter& writer)
{
    return groupsSmarts(groups, writer, [](SmartsWriter& local, const BondConstraintPtr& member) {
        return local.bondConstraintSmarts(member);
    });
}

std::vector<std::vector<int>> expandValueCombinations(const std::vector<std::vector<int>>& lists)
{
    // No lists, or one empty list, give no combinations at all. This also protects the loop below,
    // which reads an element of every list before testing any index.
    if (lists.empty())
        return {};
    for (const auto& list : lists)
        if (list.empty())
            return {};
    std::vector<std::vector<int>> result;
    // The indices count like an odometer with the last list turning fastest: {1,2} and {5,6} give
    // 1 5, 1 6, 2 5, 2 6. The number of results is the product of the list sizes.
    std::vector<std::size_t> index(lists.size(), 0);
    while (true) {
        std::vector<int> combination;
        combination.reserve(lists.size());
        for (std::size_t i = 0; i < lists.size(); ++i)
            combination.push_back(lists[i][index[i]]);
        result.push_back(std::move(combination));
        std::size_t position = lists.size();
        while (position > 0) {
            --position;
            if (++index[position] < lists[position].size())
                break;
            // This list has run out, so it restarts and the carry moves one list to the left. A
            // carry out of the first list means that every combination has been produced.
            index[position] = 0;
            if (position == 0)
                return result;
        }
    }
}

ConstraintGrouping collectAtomSmartsTerms(const QueryAtom& atom)
{
    ConstraintGrouping groups;
    groupAtomConstraints(atom, groups);
    return distributeAlternatives<ConstraintGroup, ElementTypeConstraint>(
        std::move(groups),
        [](int value) -> AtomConstraintPtr {
            // The new constraint takes over just the element; other settings of the source
            // constraint are not copied.
            return boost::make_shared<ElementTypeConstraint>(
                static_cast<corvane::ElementType>(value));
        },
        &elementValues,
        // The writer reads only the list and the match mode of an element constraint.
        [](const ElementTypeConstraint& constraint) {
            return constraint.matchMode() == 0 && constraint.elementTypes().size() == 1;
        });
}

// Works as collectAtomSmartsTerms does, with lists of bond types in place of elements: two types
// beside a further constraint become two groups joined by Or.
BondConstraintGrouping collectBondSmartsTerms(const QueryBond& bond)
{
    BondConstraintGrouping groups;
    groupBondConstraints(bond, groups);
    return distributeAlternatives<BondConstraintGroup, BondTypeConstraint>(
        std::move(groups),
        [](int value) -> BondConstraintPtr {
            return boost::make_shared<BondTypeConstraint>(static_cast<corvane::Bond::Type>(value));
        },
        &bondTypeValues,
        [](const BondTypeConstraint& constraint) {
            return constraint.matchMode() == 0 && constraint.bondTypes().size() == 1;
        });
}

std::string chiralitySmarts(const std::vector<ChiralityMark>& marks)
{
    std::string text;
    for (const ChiralityMark& mark : marks) {
        // The operator of the first mark is not written. Between marks the AND has to be visible,
        // because "@" followed directly by "@@" would not read back as two marks.
        if (!text.empty())
            text += logicOperatorSmarts(mark.operatorCode, true);
        if (mark.value == 1 || mark.value == 2) {
            text += mark.value == 1 ? "@@" : "@";
            if (mark.orUnspecified)
                text += '?';
        }
    }
    return text;
}

// Searches the atom's own list and the direct members of combined constraints, but not combined
// constraints nested inside those. Found pointers refer to the atom's own objects, so a change
// made through them changes the atom.
std::vector<boost::shared_ptr<AnyAtomConstraint>> findAnyAtomConstraints(const QueryAtom& atom)
{
    std::vector<boost::shared_ptr<AnyAtomConstraint>> found;
    for (const AtomConstraintPtr& constraint : atom.constraints()) {
        if (auto any = constraintPointerAs<AnyAtomConstraint>(constraint))
            found.push_back(any);
        if (const auto* combined = constraintAs<CombinedAtomConstraint>(constraint.get()))
            for (auto& member : selectConstraints<AnyAtomConstraint>(combined->constraints()))
                found.push_back(member);
    }
    return found;
}

// Goes to the same depth as findAnyAtomConstraints: each outer constraint is followed by its
// direct combined members, and nothing deeper is visited.
std::vector<boost::shared_ptr<CombinedAtomConstraint>>
findCombinedAtomConstraints(const QueryAtom& atom)
{
    std::vector<boost::shared_ptr<CombinedAtomConstraint>> found;
    for (const AtomConstraintPtr& constraint : atom.constraints()) {
        if (auto combined = constraintPointerAs<CombinedAtomConstraint>(constraint)) {
            found.push_back(combined);
            for (auto& member : selectConstraints<CombinedAtomConstraint>(combined->constraints()))
                found.push_back(member);
        }
    }
    return found;
}

// Gathers in one pass the counts that canWriteUnbracketed needs, over the atom's list and the
// direct members of combined constraints. A nested combined constraint raises the count, but its
// own members are not looked at.
AtomConstraintCensus::AtomConstraintCensus(const QueryAtom& atom)
{
    for (const AtomConstraintPtr& constraint : atom.constraints()) {
        if (const auto* combinedConstraint =
                constraintAs<CombinedAtomConstraint>(constraint.get())) {
            // Set at the first outer combined constraint, so it is non-null whenever combined is
            // above zero.
            if (!firstCombined)
                firstCombined = combinedConstraint;
            ++combined;
            for (const AtomConstraintPtr& member : combinedConstraint->constraints()) {
                if (constraintAs<CombinedAtomConstraint>(member.get()))
                    ++combined;
                else
                    take(member.get());
            }
        } else {
            take(constraint.get());
        }
    }
}

void AtomConstraintCensus::take(const AtomConstraint* constraint)
{
    switch (constraint->typeCode()) {
    case AnyAtomConstraint::code:
        anyAtoms += constraintAs<AnyAtomConstraint>(constraint) ? 1 : 0;
        break;
    case AtomAromaticityConstraint::code:
        aromaticities += constraintAs<AtomAromaticityConstraint>(constraint) ? 1 : 0;
        break;
    case HydrogenCountConstraint::code:
        hydrogenCounts += constraintAs<HydrogenCountConstraint>(constraint) ? 1 : 0;
        break;
    case ElementTypeConstraint::code:
        if (const auto* elements = constraintAs<ElementTypeConstraint>(constraint)) {
            std::vector<corvane::ElementType> listed = elements->elementTypes();
            listedElements += listed.size();
            elementsAllPlain = elementsAllPlain && elements->matchMode() == 0;
            // The post-increment lets only the first element constraint store its list and match
            // mode; later ones still add to listedElements and elementsAllPlain.
            if (elementConstraints++ == 0) {
                firstElements = std::move(listed);
                firstElementsMatchMode = elements->matchMode();
            }
        }
        break;
    default:
        break;
    }
}

bool canWriteUnbracketed(const QueryAtom& atom, const AtomConstraintCensus& census)
{
    if (atom.constraintCount() != 1)
        return false;
    // Signed, because the sum below can drop under zero: a combined constraint with neither
    // any-atom nor aromaticity gives 0 + 0 - 1 = -1.
    const long long a = static_cast<long long>(census.anyAtoms);
    const long long r = static_cast<long long>(census.aromaticities);
    const long long c = static_cast<long long>(census.combined);
    // A lone any-atom gives 1 + 0 - 0 = 1, as does a combined constraint holding an any-atom and
    // an aromaticity, 1 + 1 - 1. An element combined with its aromaticity gives 0 + 1 - 1 = 0 and
    // goes on to the element tests.
    if (a + r - c == 1)
        return true;
    if (census.elementConstraints != 1 || census.firstElementsMatchMode != 0)
        return false;
    const std::vector<corvane::ElementType>& listed = census.firstElements;
    if (listed.size() > 1)
        return false;
    // Without an aromaticity beside it, an element matches aromatic and aliphatic atoms alike,
    // while a bare "C" means aliphatic carbon only. Halogens have no aromatic symbol, so their
    // bare form loses nothing. An empty list passes all_of here and below.
    if (c == 0)
        return std::all_of(listed.begin(), listed.end(), [](corvane::ElementType e) {
            return std::ranges::find(halogenElements(), e) != halogenElements().end();
        });
    if (c == 1)
        return census.firstCombined->matchMode() == 0 &&
               std::all_of(listed.begin(), listed.end(), [](corvane::ElementType e) {
                   return isOrganicElement(static_cast<int>(e));
               });
    return false;
}

bool canWriteUnbracketed(const QueryAtom& atom)
{
    return canWriteUnbracketed(atom, AtomConstraintCensus(atom));
}

// True for one group made of a single plain element constraint and otherwise only charges and mass
// numbers.
bool isPlainElementTerm(const ConstraintGrouping& groups)
{
    if (groups.size() != 1)
        return false;
    const ConstraintGroup& group = groups.front();
    const ElementTypeConstraint* element = nullptr;
    std::size_t others = 0;
    for (const AtomConstraintPtr& member : group.constraints) {
        if (const auto* typed = constraintAs<ElementTypeConstraint>(member.get())) {
            if (element)
                return false;
            element = typed;
        } else if (constraintAs<FormalChargeConstraint>(member.get()) ||
                   constraintAs<MassNumberConstraint>(member.get())) {
            ++others;
        }
    }
    // Members of another kind are not counted in others, so the sum falls short: mass, element and
    // charge give 2 + 1 = 3 and pass, while element and hydrogen count give 0 + 1 against 2 and
    // fail.
    return element && element->matchMode() == 0 && others + 1 == group.constraints.size();
}

std::string hydrogenCountArchiveText(const HydrogenCountConstraint& constraint)
{
    std::ostringstream stream;
    {
        // The block ends the archive before the text is taken from the stream, so that its output
        // is complete.
        boost::archive::text_oarchive archive(stream);
        archive << constraint;
    }
    return stream.str();
}

boost::shared_ptr<HydrogenCountConstraint>
findIdenticalAtomConstraint(const std::vector<AtomConstraintPtr>& constraints,
                            const HydrogenCountConstraint& exemplar)
{
    const auto counts = selectConstraints<HydrogenCountConstraint>(constraints);
    // Archiving is the costly part, so lists without a hydrogen count leave before the exemplar is
    // written out.
    if (counts.empty())
        return {};
    const std::string wanted = hydrogenCountArchiveText(exemplar);
    // Equality is that of the archived content, not of the pointers. The result is the list's own
    // object, so callers can locate it in the group by pointer.
    for (const auto& count : counts)
        if (hydrogenCountArchiveText(*count) == wanted)
            return count;
    return {};
}

boost::shared_ptr<HydrogenCountConstraint>
findIdenticalGroupConstraint(const ConstraintGroup& group, const HydrogenCountConstraint& exemplar)
{
    return findIdenticalAtomConstraint(group.constraints, exemplar);
}

AtomConstraintPtr makeTotalHydrogenCount(int value)
{
    auto count = boost::make_shared<HydrogenCountConstraint>(Conditions::makeEqualTo(value));
    count->setCountMode(HydrogenCountConstraint::Total);
    return count;
}

static bool isLoneTotalHydrogen(const HydrogenCountConstraint& count)
{
    const auto* equal = dynamic_cast<const Conditions::EqualTo<int>*>(count.condition().get());
    return count.countMode() == HydrogenCountConstraint::Total && equal && equal->value() == 1;
}

/// True when the group, written in its order, is a lone "H" with mass numbers before it and
/// charges after it: the reader takes such a bracket atom for a hydrogen atom.
bool readsAsHydrogenAtom(const ConstraintGroup& group)
{
    const std::vector<AtomConstraintPtr>& list = group.constraints;
    const auto counts = selectConstraints<HydrogenCountConstraint>(list);
    const auto charges = selectConstraints<FormalChargeConstraint>(list);
    const auto masses = selectConstraints<MassNumberConstraint>(list);
    // The size equation leaves room for charges, mass numbers and the one count only. These
    // conditions follow hydrogenCountToHydrogenAtom on the reading side; if one of the two
    // changes, the other must be checked.
    if (counts.size() != 1 || list.size() != charges.size() + masses.size() + 1 ||
        !isLoneTotalHydrogen(*counts.front()))
        return false;
    const auto position = [&list](const AtomConstraintPtr& constraint) {
        return std::find(list.begin(), list.end(), constraint) - list.begin();
    };
    const auto hydrogen = position(counts.front());
    // Positions settle the reading: mass 0, count 1, charge 2 is taken for a hydrogen atom, as in
    // "[2H+]", whereas a charge at 0 before the count at 1 is not.
    return (masses.empty() || position(masses.front()) < hydrogen) &&
           (charges.empty() || position(charges.front()) > hydrogen);
}

/// The bare symbol ("C", "c") of an atom that is nothing but an organic element combined with
/// its aromaticity, as the reader makes for symbols outside brackets; empty for any other atom.
/// The full writing gives the same text, at a far higher cost for long queries.
std::string plainOrganicSymbol(const QueryAtom& atom)
{
    if (atom.constraintCount() != 1)
        return {};
    const auto* combined = constraintAs<CombinedAtomConstraint>(atom.constraints().front().get());
    if (!combined || combined->matchMode() != 0 || combined->constraints().size() != 2)
        return {};
    const AtomConstraintPtr& first = combined->constraints()[0];
    const AtomConstraintPtr& second = combined->constraints()[1];
    // operatorBefore looks a constraint up by its pointer, so the same object listed twice would
    // be ambiguous. An empty result also differs from HighPrecedenceAnd and ends the shortcut.
    if (first == second || combined->operatorBefore(second) != chemistry::HighPrecedenceAnd)
        return {};
    const auto* aromaticity = constraintAs<AtomAromaticityConstraint>(first.get());
    const auto* element = constraintAs<ElementTypeConstraint>(second.get());
    // The two members may come in either order; when the first is no aromaticity, the roles are
    // swapped and both pointers are tested again below.
    if (!aromaticity) {
        aromaticity = constraintAs<AtomAromaticityConstraint>(second.get());
        element = constraintAs<ElementTypeConstraint>(first.get());
    }
    if (!aromaticity || !element || element->matchMode() != 0)
        return {};
    const auto types = element->elementTypes();
    if (types.size() != 1)
        return {};
    const int number = static_cast<int>(types.front());
    // Only these numbers take the shortcut, as both an aromatic and an aliphatic bare symbol exist
    // for them. Any other element returns empty and is left to the full writing.
    switch (number) {
    case 5:
    case 6:
    case 7:
    case 8:
    case 15:
    case 16:
        return aromaticity->constraintValue() == 0 ? aromaticSymbol(number)
                                                   : aliphaticSymbol(number);
    default:
        return {};
    }
}

/// The text of a bond that is nothing but one list of bond types: empty for single or aromatic,
/// the symbol for one type; nullopt for any other bond.
std::optional<std::string> plainBondTypeText(const QueryBond& bond)
{
    if (bond.constraintCount() != 1)
        return std::nullopt;
    const auto* types = constraintAs<BondTypeConstraint>(bond.constraints().front().get());
    if (!types || types->matchMode() != 0)
        return std::nullopt;
    const auto list = types->bondTypes();
    // The range test comes before the symbol lookup; a single type outside 1 to 5 falls through to
    // nullopt, since the next test needs at least two types.
    if (list.size() == 1 && list.front() >= 1 && list.front() <= 5)
        return corvane::bondTypeSmartsSymbol(list.front());
    const bool singleOrAromatic =
        list.size() >= 2 && std::all_of(list.begin(), list.end(), [](corvane::Bond::Type type) {
            return type == 1 || corvane::isAromaticBondType(type);
        });
    // An unwritten bond in SMARTS already means single or aromatic. This empty text is a valid
    // result and must be kept apart from nullopt, which says that the bond needs the full writing.
    if (singleOrAromatic)
        return std::string{};
    return std::nullopt;
}
