/*
 * Turns query constraints into English phrases, one visitor call per constraint, and joins the
 * phrases by their logical operators. queryAtomHelpText and queryBondHelpText first sort the
 * constraints into groups; groupText then makes one text per group, and joinTexts sets the
 * operators and parentheses between groups. The visitors hand over their result in their text
 * field, which a visit replaces or, for wedges, leaves alone. A combined atom constraint takes the
 * same path from inside its own visit, so nested constraints recurse through memberHelpText with a
 * fresh visitor for each member.
 */
#include "smarts/ConstraintHelpTexts.h"

#include "smarts/SmartsWriter.h"

#include "chemistry/Elements.h"
#include "chemistry/StereoTypes.h"
#include "query/CombinedAtomConstraints.h"
#include "query/QueryAtom.h"
#include "query/QueryBond.h"
#include "query/SubstructureSearchQuery.h"

#include <algorithm>

namespace {

// A null condition gives an empty string, so the caller's phrase then stands without a number.
std::string conditionText(const IntConditionPtr& condition)
{
    return condition ? condition->toString() : std::string{};
}

std::string joined(const std::vector<std::string>& parts, const std::string& separator)
{
    std::string text;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i != 0)
            text += separator;
        text += parts[i];
    }
    return text;
}

// An empty list means no restriction and gives noLabel. One label gives "must match X", two give
// "must match one of X or Y".
template <class Label, class ToText>
std::string stereoText(const std::vector<Label>& labels, const std::string& noLabel,
                       ToText&& toText)
{
    if (labels.empty())
        return noLabel;
    if (labels.size() == 1)
        return "must match " + toText(static_cast<int>(labels.front()));
    std::vector<std::string> texts;
    for (const Label label : labels)
        texts.push_back(toText(static_cast<int>(label)));
    return "must match one of " + joined(texts, " or ");
}

// Several codes share the name "aromatic". A code not listed gives an empty name rather than an
// error.
std::string bondTypeName(int type)
{
    switch (type) {
    case 1:
        return "single";
    case 2:
        return "double";
    case 3:
        return "triple";
    case 4:
        return "quadruple";
    case 5:
    case 20:
    case 21:
        return "aromatic";
    default:
        return {};
    }
}

enum class GroupSource
{
    QueryAtom,
    Combined,
    QueryBond,
};

// Decides whether a member's text would be misread once groupText puts " and " next to it. Only a
// list of two or more elements contains a bare " or ", and a member that stands alone in its group
// has no neighbour to be confused with.
bool needsParentheses(const AtomConstraintPtr& constraint, GroupSource source,
                      std::size_t groupSize)
{
    if (groupSize < 2)
        return false;
    const auto* elements = dynamic_cast<const ElementTypeConstraint*>(constraint.get());
    if (!elements || elements->elementTypes().size() < 2)
        return false;
    if (source == GroupSource::Combined)
        return true;
    // A negated list already carries its own parentheses as "not (A or B)", and the four halogens
    // read as the single phrase "any halogen", so neither needs another pair here.
    return elements->matchMode() == 0 && !isAnyHalogen(*elements);
}

// Negated type lists are left out because their visit has already put them in parentheses.
bool needsParentheses(const BondConstraintPtr& constraint, GroupSource, std::size_t groupSize)
{
    if (groupSize < 2)
        return false;
    const auto* types = dynamic_cast<const BondTypeConstraint*>(constraint.get());
    return types && types->matchMode() == 0 && types->bondTypes().size() >= 2;
}

// The two ownText overloads let the groupText template handle atom and bond constraints with the
// same code.
std::string ownText(const AtomConstraintPtr& constraint)
{
    return memberHelpText(constraint);
}

std::string ownText(const BondConstraintPtr& constraint)
{
    BondHelpTextVisitor visitor;
    if (constraint)
        constraint->accept(visitor);
    return visitor.text;
}

// Joins the members of one group with " and ", in the order the group holds them. A list of
// elements A and B next to a charge text C becomes "C and (A or B)"; without the parentheses the
// "or" would seem to reach over the charge.
template <class Group> std::string groupText(const Group& group, GroupSource source)
{
    std::string text;
    for (const auto& constraint : group.constraints) {
        if (!text.empty())
            text += " and ";
        std::string own = ownText(constraint);
        if (needsParentheses(constraint, source, group.constraints.size()))
            parenthesize(own);
        text += own;
    }
    return text;
}

// Expects texts[i] to belong to grouping[i]. The leading operator of a group ties it to the group
// before it, so that of the first group is not used.
template <class Grouping>
std::string joinTexts(std::vector<std::string> texts, const Grouping& grouping)
{
    // The shorter of the two lengths bounds all loops, so a surplus text or group is ignored.
    const std::size_t count = std::min(texts.size(), grouping.size());
    if (count >= 2)
        for (std::size_t i = 0; i < count; ++i) {
            // A group with several members gets parentheses only where no high-precedence group
            // follows it; one that such a group continues stays bare.
            const bool closesRun =
                i + 1 == count || grouping[i + 1].leadingOperator != chemistry::HighPrecedenceAnd;
            if (grouping[i].constraints.size() >= 2 && closesRun)
                parenthesize(texts[i]);
        }
    std::vector<std::string> segments;
    std::vector<std::size_t> segmentSizes;
    for (std::size_t i = 0; i < count; ++i) {
        const int op = grouping[i].leadingOperator;
        // A low-precedence "and" binds weakest, so it opens a new segment while the other
        // operators extend the current one. Texts a, b and c, with "or" before b and low "and"
        // before c, give the segments "a or b" and "c", and finally "(a or b) and c".
        if (i == 0 || op == chemistry::LowPrecedenceAnd) {
            segments.push_back(texts[i]);
            segmentSizes.push_back(1);
            continue;
        }
        segments.back() += (op == chemistry::Or ? " or " : " ") + texts[i];
        ++segmentSizes.back();
    }
    // Parentheses around a segment matter only beside another segment, and a segment of one group
    // has no operator to protect.
    if (segments.size() >= 2)
        for (std::size_t s = 0; s < segments.size(); ++s)
            if (segmentSizes[s] >= 2)
                parenthesize(segments[s]);
    return joined(segments, " and ");
}

template <class Grouping> std::string groupingText(const Grouping& grouping, GroupSource source)
{
    std::vector<std::string> texts;
    for (const auto& group : grouping)
        texts.push_back(groupText(group, source));
    return joinTexts(std::move(texts), grouping);
}

} // namespace

void parenthesize(std::string& text)
{
    text = '(' + text + ')';
}

bool isAnyHalogen(const ElementTypeConstraint& constraint)
{
    return listsAnyHalogen(constraint.matchMode(), constraint.elementTypes());
}

bool isAnyHeteroatom(const ElementTypeConstraint& constraint)
{
    return listsAnyHeteroatom(constraint.matchMode(), constraint.elementTypes());
}

std::string joinGroupTexts(std::vector<std::string> texts, const ConstraintGrouping& grouping)
{
    return joinTexts(std::move(texts), grouping);
}

std::string joinGroupTexts(std::vector<std::string> texts, const BondConstraintGrouping& grouping)
{
    return joinTexts(std::move(texts), grouping);
}

// Takes the visitor from the caller, so a derived visitor can supply its own wording. For a null
// constraint the result is whatever text the visitor already holds, which is empty for a fresh
// one.
std::string constraintHelpText(AtomHelpTextVisitor& visitor, const AtomConstraintPtr& constraint)
{
    if (constraint)
        constraint->accept(visitor);
    return visitor.text;
}

std::string memberHelpText(const AtomConstraintPtr& constraint)
{
    AtomHelpTextVisitor visitor;
    return constraintHelpText(visitor, constraint);
}

std::string queryAtomHelpText(const QueryAtom& atom)
{
    if (atom.constraintCount() == 0)
        return "any atom";
    ConstraintGrouping grouping;
    groupAtomConstraints(atom, grouping);
    // The order has to be settled before groupingText runs, because groupText follows the order of
    // the vector. Members of combined constraints and of bonds are not reordered this way.
    for (ConstraintGroup& group : grouping)
        orderAtomConstraints(group.constraints);
    return groupingText(grouping, GroupSource::QueryAtom);
}

std::string queryBondHelpText(const QueryBond& bond)
{
    if (bond.constraintCount() == 0)
        return "any bond";
    BondConstraintGrouping grouping;
    groupBondConstraints(bond, grouping);
    return groupingText(grouping, GroupSource::QueryBond);
}

AtomHelpTextVisitor::~AtomHelpTextVisitor() = default;

void AtomHelpTextVisitor::visit(const AnyAtomConstraint& constraint)
{
    text = constraint.constraintValue() == 0 ? "any atom" : "not any atom";
}

// Value 0 stands for aromatic and other values for aliphatic, the coding CorvaneSmartsCallback
// uses when it creates this constraint.
void AtomHelpTextVisitor::visit(const AtomAromaticityConstraint& constraint)
{
    text = constraint.constraintValue() == 0 ? "aromatic" : "aliphatic";
}

void AtomHelpTextVisitor::visit(const AtomLinkIDConstraint& constraint)
{
    text = "link id one of " + constraint.linkIds().toString();
}

void AtomHelpTextVisitor::visit(const AtomStereoCIPConstraint& constraint)
{
    text = stereoText(constraint.stereoValues(), "R or S or unspecified",
                      [](int label) { return rsStereoText(label); });
}

void AtomHelpTextVisitor::visit(const AtomValenceConstraint& constraint)
{
    text = "valence " + conditionText(constraint.condition());
}

void AtomHelpTextVisitor::visit(const BondCountConstraint& constraint)
{
    const bool cyclic = constraint.ringBondsOnly() == 1;
    text = cyclic ? "cyclic " : "";
    switch (constraint.countMode()) {
    case BondCountConstraint::ExplicitBonds:
        text += "explicit bonds";
        break;
    case BondCountConstraint::HeavyAtoms:
        text += "bonded heavy atoms";
        break;
    default:
        text += cyclic ? "bonds" : "bond count";
        break;
    }
    text += conditionText(constraint.condition());
}

void AtomHelpTextVisitor::visit(const CombinedAtomConstraint& constraint)
{
    // The text is cleared explicitly because the visitor may still hold the phrase of an earlier
    // visit.
    if (constraint.constraintCount() == 0) {
        text.clear();
        return;
    }
    ConstraintGrouping grouping;
    groupCombinedAtomConstraints(constraint, grouping);
    std::string combined = groupingText(grouping, GroupSource::Combined);
    const auto& members = constraint.constraints();
    // With exactly two members, both of them element or aromaticity constraints, the " and "
    // between them is dropped, so "aromatic and X" reads "aromatic X". The 5 is the length of "
    // and ".
    if (members.size() == 2 &&
        selectConstraints<ElementTypeConstraint>(members).size() +
                selectConstraints<AtomAromaticityConstraint>(members).size() ==
            2) {
        const std::size_t at = combined.find(" and ");
        if (at != std::string::npos)
            combined.replace(at, 5, " ");
    }
    // The negation goes on last, so that it encloses the finished text of all members.
    if (constraint.matchMode() == 1) {
        parenthesize(combined);
        combined = "not " + combined;
    }
    text = combined;
}

void AtomHelpTextVisitor::visit(const ElementTypeConstraint& constraint)
{
    const auto elements = constraint.elementTypes();
    if (elements.empty()) {
        text = "any element";
        return;
    }
    // The named sets are tested before the general wording. A negated hydrogen and carbon list
    // would otherwise come out as "not (... or ...)" instead of "any heteroatom".
    if (isAnyHeteroatom(constraint)) {
        text = "any heteroatom";
        return;
    }
    if (isAnyHalogen(constraint)) {
        text = "any halogen";
        return;
    }
    std::vector<std::string> names;
    for (const corvane::ElementType element : elements)
        names.push_back(corvane::elementName(element));
    text = joined(names, " or ");
    if (constraint.matchMode() == 1) {
        parenthesize(text);
        text = "not " + text;
    }
}

void AtomHelpTextVisitor::visit(const FormalChargeConstraint& constraint)
{
    text = "charge " + conditionText(constraint.condition());
}

void AtomHelpTextVisitor::visit(const HydrogenCountConstraint& constraint)
{
    text = (constraint.countsImplicitHydrogens() ? "implicit hydrogens" : "hydrogens") +
           conditionText(constraint.condition());
}

void AtomHelpTextVisitor::visit(const IsotopeConstraint& constraint)
{
    const auto isotopes = constraint.isotopes();
    // An empty list speaks about isotopes in general, so the match mode picks between "any
    // isotope" and "no isotope".
    if (isotopes.empty()) {
        text = constraint.matchMode() == 0 ? "any isotope" : "no isotope";
        return;
    }
    std::vector<std::string> names;
    for (const corvane::Isotope& isotope : isotopes) {
        const std::string name = corvane::elementName(isotope.elementType());
        // An isotope with no mass set is named by its element alone, since it has no number to
        // show.
        names.push_back(isotope.hasUnsetMass() ? name
                                               : name + ' ' + std::to_string(isotope.massNumber()));
    }
    text = "isotope " + joined(names, " or ");
    if (constraint.matchMode() != 0)
        text = "not (" + text + ')';
}

void AtomHelpTextVisitor::visit(const MassNumberConstraint& constraint)
{
    text = "mass number" + conditionText(constraint.condition());
}

void AtomHelpTextVisitor::visit(const RecursiveAtomConstraint& constraint)
{
    text.clear();
    const auto query = constraint.query();
    if (!query)
        return;
    SmartsWriter writer(SmartsWriter::InputOrder);
    const std::string smarts = writer.querySmarts(*query);
    // If the writer had to drop constraints, the SMARTS would describe a wider pattern than the
    // query, so the text stays empty instead.
    if (writer.hasDroppedConstraints())
        return;
    text = (constraint.matchMode() != 0 ? "not $(" : "$(") + smarts + ')';
}

void AtomHelpTextVisitor::visit(const RingCountConstraint& constraint)
{
    text = "ring count " + conditionText(constraint.condition());
}

void AtomHelpTextVisitor::visit(const RingSizeConstraint& constraint)
{
    text = "ring size " + conditionText(constraint.condition());
}

BondHelpTextVisitor::~BondHelpTextVisitor() = default;

void BondHelpTextVisitor::visit(const AnyBondConstraint& constraint)
{
    text = constraint.constraintValue() == 0 ? "any bond" : "not any bond";
}

void BondHelpTextVisitor::visit(const BondCyclicityConstraint& constraint)
{
    text = constraint.constraintValue() == 0 ? "in a ring" : "in a chain";
}

void BondHelpTextVisitor::visit(const BondStereoCIPConstraint& constraint)
{
    text = stereoText(constraint.stereoValues(), "E or Z or unspecified",
                      [](int label) { return ezStereoText(label); });
}

void BondHelpTextVisitor::visit(const BondWedgeTypeConstraint&) {}

void BondHelpTextVisitor::visit(const BondTypeConstraint& constraint)
{
    const auto types = constraint.bondTypes();
    if (types.empty()) {
        text = "any bond";
        return;
    }
    std::vector<std::string> names;
    for (const corvane::Bond::Type type : types)
        names.push_back(bondTypeName(type));
    text = joined(names, constraint.matchMode() == 0 ? " or " : " and ");
    if (constraint.matchMode() != 0) {
        // The test looks at the joined text, so it applies when the list holds a single aromatic
        // type; negated, that reads better as one word than as "not (aromatic)".
        if (text == "aromatic") {
            text = "aliphatic";
        } else {
            parenthesize(text);
            text = "not " + text;
        }
    }
}
