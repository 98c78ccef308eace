/*
 * Turns one atom or bond constraint into its SMARTS primitive by double dispatch. A visit replaces
 * the visitor's text and sets its handled flag, and the caller reads both afterwards. Count
 * constraints share one route: the condition is reduced to a kind and a number, then written as a
 * letter with that number. Element and bond type lists are built up item by item, and a single
 * item that cannot be written discards the whole list. Aromaticity is left as a placeholder,
 * because its final form depends on the primitives written around it.
 */
#include "smarts/SmartsVisitors.h"
#include "smarts/CountLetters.h"
#include "smarts/SmartsTokens.h"
#include "smarts/SmartsWriter.h"

#include "query/AtomConstraints.h"
#include "query/BondConstraints.h"

#include "chemistry/Bond.h"
#include "chemistry/Elements.h"
#include "smiles/Elements.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

const std::string aliphaticPlaceholder = "<A>";
const std::string aromaticPlaceholder = "<a>";

namespace {

// Other covers whatever cannot be reduced to a single comparison with one number, a null condition
// included.
enum class ConditionKind
{
    Equal,
    NotEqual,
    Greater,
    Other,
};

struct ConditionRead
{
    ConditionKind kind = ConditionKind::Other;
    int value = 0;
};

// A null pointer fails all three casts and so comes back as Other, which lets the callers pass a
// condition on without testing it first.
ConditionRead readCondition(const IntConditionPtr& condition)
{
    if (const auto* equal = dynamic_cast<const Conditions::EqualTo<int>*>(condition.get()))
        return {ConditionKind::Equal, equal->value()};
    if (const auto* notEqual = dynamic_cast<const Conditions::NotEqualTo<int>*>(condition.get()))
        return {ConditionKind::NotEqual, notEqual->value()};
    if (const auto* greater = dynamic_cast<const Conditions::GreaterThan<int>*>(condition.get()))
        return {ConditionKind::Greater, greater->value()};
    return {};
}

/// letter+n for equal, "!"+letter+n for not equal; n left out when it equals `omitted`.
bool writeCounted(const IntConditionPtr& condition, const std::string& letter, std::string& text,
                  int omitted = -1)
{
    // The refusal comes before anything is appended, so a text the caller has cleared stays empty
    // when the condition has no counted form.
    const ConditionRead read = readCondition(condition);
    if (read.kind != ConditionKind::Equal && read.kind != ConditionKind::NotEqual)
        return false;
    if (read.kind == ConditionKind::NotEqual)
        text += '!';
    text += letter;
    // The default of -1 switches the shortening off and the number is written even for that value.
    // With an omitted value of 1, "equal to 1" gives "H", "equal to 2" gives "H2" and "not equal
    // to 1" gives "!H".
    if (read.value != omitted || omitted < 0)
        text += std::to_string(read.value);
    return true;
}

/// True when the element table of our SMARTS reader reads the symbol as this element.
bool readerKnowsSymbol(const std::string& symbol, int atomicNumber)
{
    // The lookup must give back the same atomic number, not just some element, so a symbol that
    // the reader's table assigns differently is refused.
    if (symbol.size() == 1)
        return smiles::elementNumber(symbol[0]) == atomicNumber;
    if (symbol.size() == 2)
        return smiles::elementNumber(symbol[0], symbol[1]) == atomicNumber;
    return false;
}

} // namespace

AtomSmartsVisitor::~AtomSmartsVisitor() = default;

void AtomSmartsVisitor::visit(const AnyAtomConstraint& constraint)
{
    text = constraint.constraintValue() == 0 ? "*" : "!*";
    handled = true;
}

void AtomSmartsVisitor::visit(const AtomAromaticityConstraint& constraint)
{
    // Zero selects aromatic here. The placeholder is later merged into an element number or turned
    // into a plain letter by resolveAromaticityPlaceholders.
    text = constraint.constraintValue() == 0 ? aromaticPlaceholder : aliphaticPlaceholder;
    handled = true;
}

// SMARTS has no primitive for this constraint. Leaving handled false makes atomConstraintSmarts
// record it as an unwritable atom constraint.
void AtomSmartsVisitor::visit(const AtomLinkIDConstraint&)
{
    text.clear();
    handled = false;
}

void AtomSmartsVisitor::visit(const AtomStereoCIPConstraint&)
{
    text.clear();
    handled = false;
}

void AtomSmartsVisitor::visit(const IsotopeConstraint&)
{
    text.clear();
    handled = false;
}

void AtomSmartsVisitor::visit(const AtomValenceConstraint& constraint)
{
    text.clear();
    handled = writeCounted(constraint.condition(), "v", text);
}

void AtomSmartsVisitor::visit(const BondCountConstraint& constraint)
{
    text.clear();
    handled = false;
    // A count for which no letter is found stays unhandled, just like a condition that is neither
    // an equality nor an inequality.
    if (const auto letter = bondCountLetter(constraint))
        handled = writeCounted(constraint.condition(), std::string(1, *letter), text);
}

void AtomSmartsVisitor::visit(const FormalChargeConstraint& constraint)
{
    text.clear();
    const ConditionRead read = readCondition(constraint.condition());
    handled = read.kind == ConditionKind::Equal || read.kind == ConditionKind::NotEqual;
    if (!handled)
        return;
    // Widening to long long first keeps the magnitude defined for the smallest int, whose absolute
    // value does not fit in an int.
    const long long magnitude = std::llabs(static_cast<long long>(read.value));
    if (read.kind == ConditionKind::NotEqual)
        text += '!';
    text += read.value < 0 ? '-' : '+';
    // The number is left out only for "equal to" a charge of one: +1 gives "+", -2 gives "-2" and
    // 0 gives "+0". A negated charge keeps its number, so "not equal to -1" gives "!-1".
    if (read.kind == ConditionKind::NotEqual || magnitude != 1)
        text += std::to_string(magnitude);
}

void AtomSmartsVisitor::visit(const HydrogenCountConstraint& constraint)
{
    text.clear();
    // "h" alone means "at least one" to other readers, so implicit counts always carry their
    // number; "H" alone is exactly one everywhere.
    const char letter = hydrogenCountLetter(constraint);
    if (letter == 'H')
        handled = writeCounted(constraint.condition(), "H", text, 1);
    else
        handled = writeCounted(constraint.condition(), std::string(1, letter), text);
}

void AtomSmartsVisitor::visit(const MassNumberConstraint& constraint)
{
    text.clear();
    // A mass has no letter, so its text is bare digits such as "13". The atom writer therefore has
    // to keep it from following a primitive that ends in a letter or a number.
    handled = writeCounted(constraint.condition(), "", text);
}

void AtomSmartsVisitor::visit(const RingCountConstraint& constraint)
{
    text.clear();
    handled = false;
    const ConditionRead read = readCondition(constraint.condition());
    switch (read.kind) {
    case ConditionKind::Equal:
        // Zero rings is written as the negation of "in a ring", so 0 gives "!R" and 2 gives "R2".
        text = read.value == 0 ? "!R" : "R" + std::to_string(read.value);
        handled = true;
        break;
    case ConditionKind::Greater:
        // "More than zero" is the one open range with a primitive of its own. Other lower bounds
        // fall through with handled still false.
        if (read.value == 0) {
            text = "R";
            handled = true;
        }
        break;
    case ConditionKind::NotEqual:
        text = "!R" + std::to_string(read.value);
        handled = true;
        break;
    case ConditionKind::Other:
        break;
    }
}

void AtomSmartsVisitor::visit(const RingSizeConstraint& constraint)
{
    text.clear();
    handled = writeCounted(constraint.condition(), "r", text);
}

void AtomSmartsVisitor::visit(const ElementTypeConstraint& constraint)
{
    text.clear();
    handled = false;
    const std::vector<corvane::ElementType> elements = constraint.elementTypes();
    const bool negated = constraint.matchMode() != 0;
    // An empty list places no restriction on the element, so it becomes the wildcard, or the
    // negated wildcard when the match mode excludes the list.
    if (elements.empty()) {
        text = negated ? "!*" : "*";
        handled = true;
        return;
    }
    const bool hydrogenSymbols = (flags & AtomSmartsFlags::HydrogenSymbols) != 0;
    bool first = true;
    for (const corvane::ElementType element : elements) {
        if (element == corvane::NoElement) {
            // Elements already appended are thrown away too, because a shortened list would match
            // a different set of atoms.
            text.clear();
            return;
        }
        // Alternatives are joined by commas, while exclusions simply stand side by side, which
        // SMARTS reads as "and". Carbon and nitrogen give "#6,#7" as a list and "!#6!#7" when
        // negated.
        if (negated)
            text += '!';
        else if (!first)
            text += ',';
        first = false;
        const int number = static_cast<int>(element);
        if (element == corvane::AnyAtom) {
            text += '*'; // the code that files give to a symbol naming no element ("*", "R")
        } else if (element == corvane::Hydrogen) {
            // Next to other primitives "H" reads as a hydrogen count, so the symbol is used only
            // when the caller has set the flag for it.
            text += hydrogenSymbols && !negated ? "H" : "#1";
        } else if (element == corvane::Deuterium || element == corvane::Tritium) {
            // Deuterium gives "2H" or "2#1". When negated only "!#1" is written, without the mass,
            // and atomConstraintSmarts records that loss under its own code.
            const std::string mass = element == corvane::Deuterium ? "2" : "3";
            if (negated)
                text += "#1";
            else
                text += mass + (hydrogenSymbols ? "H" : "#1");
        } else if (isOrganicElement(number)) {
            // An upper-case symbol would also demand an aliphatic atom, so the number is used and
            // aromaticity stays a separate condition.
            text += '#' + std::to_string(number);
        } else {
            const std::string symbol = corvane::elementSymbol(element);
            // Symbols our reader does not know ("Uut") are written by number.
            text += readerKnowsSymbol(symbol, number) ? symbol : '#' + std::to_string(number);
        }
    }
    handled = true;
}

BondSmartsVisitor::~BondSmartsVisitor() = default;

void BondSmartsVisitor::visit(const AnyBondConstraint& constraint)
{
    text = constraint.constraintValue() == 0 ? "~" : "!~";
    handled = true;
}

void BondSmartsVisitor::visit(const BondCyclicityConstraint& constraint)
{
    text = constraint.constraintValue() == 0 ? "@" : "!@";
    handled = true;
}

void BondSmartsVisitor::visit(const BondStereoCIPConstraint&)
{
    text.clear();
    handled = false;
}

void BondSmartsVisitor::visit(const BondWedgeTypeConstraint&)
{
    text.clear();
    handled = false;
}

void BondSmartsVisitor::visit(const BondTypeConstraint& constraint)
{
    text.clear();
    handled = false;
    std::vector<corvane::Bond::Type> types = constraint.bondTypes();
    // Sorting makes the text independent of the order in which the types were stored.
    std::sort(types.begin(), types.end());
    const bool negated = constraint.matchMode() != 0;
    if (types.empty()) {
        text = negated ? "!~" : "~";
        handled = true;
        return;
    }
    // Single together with an aromatic type is what a bond without symbol means. Aromatic types
    // alone stay ":" (5, 20 and 21 are one type), and a negated list is written out.
    const bool hasSingle = std::find(types.begin(), types.end(), 1) != types.end();
    const bool hasAromatic = std::any_of(
        types.begin(), types.end(), [](int type) { return corvane::isAromaticBondType(type); });
    const bool singleOrAromaticOnly = std::all_of(types.begin(), types.end(), [](int type) {
        return type == 1 || corvane::isAromaticBondType(type);
    });
    // The result is handled with an empty text, which callers must not mistake for a failure.
    // Single alone does not qualify and is written through the loop below.
    if (!negated && hasSingle && hasAromatic && singleOrAromaticOnly) {
        handled = true;
        return;
    }
    std::vector<std::string> written;
    for (const corvane::Bond::Type type : types) {
        const std::string symbol = corvane::bondTypeSmartsSymbol(type);
        // Skipping just this type would narrow a list of alternatives or loosen a negated one, so
        // the whole constraint is given up.
        if (symbol.empty()) { // a type SMARTS has no symbol for
            text.clear();
            return;
        }
        // Several types can share one symbol, as the aromatic ones do. Types 5 and 20 together
        // give a single ":".
        if (std::find(written.begin(), written.end(), symbol) != written.end())
            continue;
        if (negated)
            text += '!';
        else if (!written.empty())
            text += ',';
        text += symbol;
        written.push_back(symbol);
    }
    handled = true;
}
