#include "smarts/SmartsExpressions.h"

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

bool isUpper(char c)
{
    return c >= 'A' && c <= 'Z';
}

bool isLower(char c)
{
    return c >= 'a' && c <= 'z';
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

/// Depth of recursive parts before each position: '(' opens and ')' closes one level.
std::vector<int> nestingDepths(const std::string& text)
{
    std::vector<int> depths(text.size(), 0);
    int depth = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == ')' && depth > 0)
            --depth;
        depths[i] = depth;
        if (text[i] == '(')
            ++depth;
    }
    return depths;
}

/// Lower-case symbols that the SMARTS reader reads as aromatic elements.
std::string aromaticSymbol(int atomicNumber)
{
    switch (atomicNumber) {
    case 5:
        return "b";
    case 6:
        return "c";
    case 7:
        return "n";
    case 8:
        return "o";
    case 15:
        return "p";
    case 16:
        return "s";
    case 34:
        return "se";
    case 52:
        return "te";
    default:
        return {};
    }
}

/// The standard symbol when the reader reads it back as that element inside brackets; never
/// hydrogen, whose "H" would read as a hydrogen count.
std::string aliphaticSymbol(int atomicNumber)
{
    if (atomicNumber <= 1 || atomicNumber > 118)
        return {};
    const std::string symbol =
        corvane::elementSymbol(corvane::elementTypeFromAtomicNumber(atomicNumber));
    const bool readable =
        (symbol.size() == 1 && smiles::elementNumber(symbol[0]) == atomicNumber) ||
        (symbol.size() == 2 && smiles::elementNumber(symbol[0], symbol[1]) == atomicNumber);
    return readable ? symbol : std::string{};
}

/// Depth of recursive parts, fed the characters left to right: '(' opens and ')' closes one
/// level. Characters without parentheses may be skipped.
class NestingDepth
{
public:
    /// The depth at the character.
    int at(char c)
    {
        if (c == ')' && m_depth > 0)
            --m_depth;
        const int depth = m_depth;
        if (c == '(')
            ++m_depth;
        return depth;
    }

private:
    int m_depth = 0;
};

bool isPlaceholderAt(std::string_view token, std::size_t i)
{
    return token.compare(i, 3, aromaticPlaceholder) == 0 ||
           token.compare(i, 3, aliphaticPlaceholder) == 0;
}

/// Placeholders "<a>"/"<A>" and '#' followed by digits, outside recursive parts.
struct TokenScan
{
    std::size_t placeholders = 0;
    std::size_t firstPlaceholder = std::string::npos;
    std::size_t numbers = 0;
    std::size_t firstNumber = std::string::npos;
    /// Elements written by symbol ("As", "Cl"), and those of them with an aromatic form ("Se").
    std::size_t symbols = 0;
    std::size_t aromaticCapableSymbols = 0;
    std::size_t firstAromaticCapableSymbol = std::string::npos;
};

/// Length of the element symbol written at `i` (0 when none): two letters, or one capital that
/// no bracket primitive uses ("H", "D", "X", "R" and "A" are counts and aromaticity).
std::size_t elementSymbolLength(std::string_view token, std::size_t i)
{
    if (!isUpper(token[i]))
        return 0;
    if (i + 1 < token.size() && smiles::elementNumber(token[i], token[i + 1]) != 0)
        return 2;
    if (std::string_view("HDXRA").find(token[i]) != std::string_view::npos)
        return 0;
    return smiles::elementNumber(token[i]) != 0 ? 1 : 0;
}

TokenScan scanToken(std::string_view token)
{
    TokenScan scan;
    NestingDepth depth;
    for (std::size_t i = 0; i < token.size(); ++i) {
        if (depth.at(token[i]) != 0)
            continue;
        if (isPlaceholderAt(token, i)) {
            if (scan.placeholders++ == 0)
                scan.firstPlaceholder = i;
            i += 2;
        } else if (token[i] == '#' && i + 1 < token.size() && isDigit(token[i + 1])) {
            if (scan.numbers++ == 0)
                scan.firstNumber = i;
        } else if (const std::size_t length = elementSymbolLength(token, i); length != 0) {
            ++scan.symbols;
            if (length == 2 &&
                aromaticSymbol(smiles::elementNumber(token[i], token[i + 1])).size() == 2) {
                if (scan.aromaticCapableSymbols++ == 0)
                    scan.firstAromaticCapableSymbol = i;
            }
            i += length - 1;
        }
    }
    return scan;
}

/// Appends the resolved token; `out` is empty or ends with the separator before the token.
void resolveToken(std::string_view token, std::string& out)
{
    const TokenScan scan = scanToken(token);
    if (scan.placeholders == 0) {
        out.append(token);
        return;
    }

    // One placeholder merges into the token's only plain "#n" primitive.
    std::size_t mergeAt = std::string::npos;
    std::size_t mergeEnd = 0;
    std::string symbol;
    // Only a token with one element primitive merges: with two ("#15As"), the merged symbol
    // would read back as another kind of constraint and be written elsewhere the next time.
    if (scan.placeholders == 1 && scan.numbers == 1 && scan.symbols == 0) {
        const std::size_t at = scan.firstNumber;
        std::size_t end = at + 1;
        while (end < token.size() && isDigit(token[end]))
            ++end;
        const bool negated = at > 0 && token[at - 1] == '!';
        const bool aromatic = token[scan.firstPlaceholder + 1] == 'a';
        const std::string name = numberPrimitiveSymbol(std::string(token.substr(at, end - at)));
        if (!negated && !name.empty()) {
            const int number = std::stoi(std::string(token.substr(at + 1, end - at - 1)));
            symbol = aromatic ? aromaticSymbol(number) : aliphaticSymbol(number);
            if (!symbol.empty()) {
                mergeAt = at;
                mergeEnd = end;
            }
        }
    } else if (scan.placeholders == 1 && scan.numbers == 0 && scan.symbols == 1 &&
               scan.aromaticCapableSymbols == 1 && token[scan.firstPlaceholder + 1] == 'a') {
        // "Se" with the aromatic placeholder is written "se".
        const std::size_t at = scan.firstAromaticCapableSymbol;
        if (at == 0 || token[at - 1] != '!') {
            symbol = aromaticSymbol(smiles::elementNumber(token[at], token[at + 1]));
            mergeAt = at;
            mergeEnd = at + 2;
        }
    }

    // Placeholders and the merged "#n" hold no parentheses, so skipping them keeps the depth.
    NestingDepth depth;
    bool checkNext = false;
    for (std::size_t i = 0; i < token.size();) {
        const bool isPlaceholder = depth.at(token[i]) == 0 && isPlaceholderAt(token, i);
        if (isPlaceholder) {
            if (mergeAt == std::string::npos)
                appendSmartsPiece(out, token[i + 1] == 'a' ? "a" : "A");
            i += 3;
            checkNext = true;
        } else if (i == mergeAt) {
            appendSmartsPiece(out, symbol);
            i = mergeEnd;
            checkNext = true;
        } else {
            if (checkNext)
                appendSmartsPiece(out, std::string(1, token[i]));
            else
                out += token[i];
            checkNext = false;
            ++i;
        }
    }
}

/// Number of primitives of an expression without "," and ";" (an "!" belongs to its primitive);
/// 2 stands for "more than one".
int primitiveCount(const std::string& text)
{
    int count = 0;
    std::size_t i = 0;
    auto skipDigits = [&] {
        while (i < text.size() && isDigit(text[i]))
            ++i;
    };
    while (i < text.size()) {
        const char c = text[i];
        if (c == ',' || c == ';')
            return 2;
        if (c == '!' || c == '&') {
            ++i;
            continue;
        }
        ++count;
        if (c == '$' && i + 1 < text.size() && text[i + 1] == '(') {
            int depth = 0;
            for (; i < text.size(); ++i) {
                if (text[i] == '(')
                    ++depth;
                else if (text[i] == ')' && --depth == 0)
                    break;
            }
            ++i;
        } else if (c == '#' || c == '+' || c == '-') {
            ++i;
            skipDigits();
        } else if (isDigit(c)) {
            skipDigits();
        } else if (c == '@') {
            while (i < text.size() && (text[i] == '@' || text[i] == '?'))
                ++i;
        } else if (isUpper(c)) {
            if (i + 1 < text.size() && smiles::elementNumber(c, text[i + 1]) != 0)
                i += 2;
            else {
                ++i;
                skipDigits();
            }
        } else if ((c == 's' || c == 't') && i + 1 < text.size() && text[i + 1] == 'e') {
            i += 2;
        } else {
            ++i;
            skipDigits();
        }
        if (count > 1)
            return 2;
    }
    return count;
}

/// "!" before a conjunction of primitives would negate its first primitive only; the negated
/// whole is written as a negated one-atom recursive SMARTS instead.
std::string negatedExpression(const std::string& text)
{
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
    SmartsWriter local(0);
    std::string text;
    for (const auto& group : groups) {
        bool first = true;
        for (const auto& member : group.constraints) {
            const std::string memberText = writeMember(local, member);
            if (local.hasUnrepresentableConstraints()) {
                writer.recordDroppedCodes(local);
                return {};
            }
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
    std::vector<Group> result;
    result.reserve(source.size());
    std::vector<std::size_t> alternatives;
    for (Group& group : source) {
        alternatives.clear();
        for (std::size_t i = 0; i < group.constraints.size(); ++i)
            if (const auto* typed = constraintAs<TypedConstraint>(group.constraints[i].get()))
                if (typed->matchMode() != 1)
                    alternatives.push_back(i);
        if (alternatives.size() == group.constraints.size()) {
            result.push_back(std::move(group));
            continue;
        }
        decltype(group.constraints) remaining;
        remaining.reserve(group.constraints.size() - alternatives.size());
        for (std::size_t i = 0, next = 0; i < group.constraints.size(); ++i) {
            if (next < alternatives.size() && alternatives[next] == i)
                ++next;
            else
                remaining.push_back(group.constraints[i]);
        }
        std::vector<std::vector<int>> lists;
        lists.reserve(alternatives.size());
        for (const std::size_t i : alternatives)
            lists.push_back(valuesOf(static_cast<const TypedConstraint&>(*group.constraints[i])));
        const std::vector<std::vector<int>> combinations = expandValueCombinations(lists);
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
            expanded.leadingOperator = first ? group.leadingOperator : chemistry::Or;
            expanded.constraints.reserve(combination.size() + remaining.size());
            for (std::size_t k = 0; k < combination.size(); ++k) {
                const auto& alternative = group.constraints[alternatives[k]];
                if (combinations.size() == 1 &&
                    isPlainSingle(static_cast<const TypedConstraint&>(*alternative)))
                    expanded.constraints.push_back(alternative);
                else
                    expanded.constraints.push_back(makeSingle(combination[k]));
            }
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

/// Position of the first hydrogen-count "H" outside recursive parts; npos when there is none.
std::size_t firstHydrogenCount(const std::string& text)
{
    const std::vector<int> depths = nestingDepths(text);
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (depths[i] != 0 || text[i] != 'H')
            continue;
        if (i + 1 < text.size() && smiles::elementNumber('H', text[i + 1]) != 0)
            continue; // He, Hf, Hg, Ho, Hs
        return i;
    }
    return std::string::npos;
}

/// Texts that SMARTS reads as an atom outside brackets.
bool isBareAtomText(const std::string& text)
{
    static const std::set<std::string> bare = {"*",  "a",  "A", "B", "C", "N", "O", "P", "S", "F",
                                               "Cl", "Br", "I", "b", "c", "n", "o", "p", "s"};
    return bare.count(text) != 0;
}

/// Organic-subset symbols, which read outside brackets as the element with that aromaticity,
/// as they do inside brackets.
bool isOrganicSymbolText(const std::string& text)
{
    static const std::set<std::string> organic = {"B", "C", "N", "O", "P", "S",
                                                  "b", "c", "n", "o", "p", "s"};
    return organic.count(text) != 0;
}

bool containsOutsideRecursion(const std::string& text, const std::string& needle)
{
    const std::vector<int> depths = nestingDepths(text);
    for (std::size_t at = text.find(needle); at != std::string::npos;
         at = text.find(needle, at + 1))
        if (depths[at] == 0)
            return true;
    return false;
}

/// Whether two primitives written side by side would read as one: "C" and "l" as "Cl", a mass
/// number after "13", "#6", "H" or "R" as their count, "+" after "+" as a charge of 2, a number
/// after a charge as its magnitude.
bool joinsWithPrevious(char last, char next)
{
    if (isUpper(last) && isLower(next))
        return smiles::elementNumber(last, next) != 0;
    const bool sign = last == '+' || last == '-';
    if (isDigit(next))
        return isDigit(last) || sign ||
               std::string_view("HhDXxvRr").find(last) != std::string_view::npos;
    return sign && next == last;
}

} // namespace

void appendSmartsPiece(std::string& text, const std::string& piece)
{
    if (text.empty() || piece.empty())
        return void(text += piece);
    text += joinsWithPrevious(text.back(), piece.front()) ? "&" : "";
    text += piece;
}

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

namespace {

/// Hands the constraint straight to the visitor's overload for its class (accept() would
/// cross-cast the visitor); classes outside the list go through accept().
template <class... Classes, class Visitor, class Constraint>
void dispatchToVisitor(Visitor& visitor, const Constraint& constraint)
{
    const int code = constraint.typeCode();
    const bool dispatched = ((code == Classes::code && typeid(constraint) == typeid(Classes) &&
                              (visitor.visit(static_cast<const Classes&>(constraint)), true)) ||
                             ...);
    if (!dispatched)
        constraint.accept(visitor);
}

} // namespace

std::string SmartsWriter::atomConstraintSmarts(const AtomConstraintPtr& constraint,
                                               std::uint32_t atomFlags)
{
    AtomSmartsVisitor visitor(atomFlags);
    if (constraint)
        dispatchToVisitor<ElementTypeConstraint, AtomAromaticityConstraint, HydrogenCountConstraint,
                          FormalChargeConstraint, CombinedAtomConstraint, AnyAtomConstraint,
                          BondCountConstraint, RingCountConstraint, RingSizeConstraint,
                          MassNumberConstraint, AtomValenceConstraint, RecursiveAtomConstraint,
                          AtomLinkIDConstraint, AtomStereoCIPConstraint, IsotopeConstraint>(
            visitor, *constraint);
    if (!visitor.handled)
        recordDroppedCode(UnwritableAtomConstraint);
    if (const auto* elements = constraintAs<ElementTypeConstraint>(constraint.get())) {
        const auto types = elements->elementTypes();
        const bool isotope = std::any_of(types.begin(), types.end(), [](corvane::ElementType t) {
            return t == corvane::Deuterium || t == corvane::Tritium;
        });
        if (elements->matchMode() == 1 && isotope)
            recordDroppedCode(UnnegatableIsotope);
    }
    return visitor.text;
}

std::string SmartsWriter::bondConstraintSmarts(const BondConstraintPtr& constraint)
{
    BondSmartsVisitor visitor;
    if (constraint)
        dispatchToVisitor<BondTypeConstraint, BondCyclicityConstraint, AnyBondConstraint,
                          BondStereoCIPConstraint, BondWedgeTypeConstraint>(visitor, *constraint);
    if (!visitor.handled)
        recordDroppedCode(UnwritableBondConstraint);
    return visitor.text;
}

void AtomSmartsVisitor::visit(const CombinedAtomConstraint& constraint)
{
    text.clear();
    handled = false;
    std::string local;
    for (const AtomConstraintPtr& member : constraint.constraints()) {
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
    text = resolveAromaticityPlaceholders(local);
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

std::string bondConstraintGroupsSmarts(const BondConstraintGrouping& groups, std::uint32_t,
                                       SmartsWriter& writer)
{
    return groupsSmarts(groups, writer, [](SmartsWriter& local, const BondConstraintPtr& member) {
        return local.bondConstraintSmarts(member);
    });
}

std::vector<std::vector<int>> expandValueCombinations(const std::vector<std::vector<int>>& lists)
{
    if (lists.empty())
        return {};
    for (const auto& list : lists)
        if (list.empty())
            return {};
    std::vector<std::vector<int>> result;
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
            return boost::make_shared<ElementTypeConstraint>(
                static_cast<corvane::ElementType>(value));
        },
        &elementValues,
        // The writer reads only the list and the match mode of an element constraint.
        [](const ElementTypeConstraint& constraint) {
            return constraint.matchMode() == 0 && constraint.elementTypes().size() == 1;
        });
}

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

std::string numberPrimitiveSymbol(const std::string& primitive)
{
    std::size_t begin = 0;
    std::size_t end = primitive.size();
    while (begin < end && !isDigit(primitive[begin]))
        ++begin;
    while (end > begin && !isDigit(primitive[end - 1]))
        --end;
    if (begin == end || end - begin > 3)
        return {};
    int number = 0;
    for (std::size_t i = begin; i < end; ++i) {
        if (!isDigit(primitive[i]))
            return {};
        number = number * 10 + (primitive[i] - '0');
    }
    if (number < 1 || number > 118)
        return {};
    return corvane::elementSymbol(corvane::elementTypeFromAtomicNumber(number));
}

std::string resolveAromaticityPlaceholders(const std::string& text)
{
    if (text.find('<') == std::string::npos) // no placeholder: nothing to resolve
        return text;
    std::string result;
    result.reserve(text.size());
    const std::string_view view(text);
    NestingDepth depth;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= text.size(); ++i) {
        const bool separator =
            i < text.size() && depth.at(text[i]) == 0 && (text[i] == ',' || text[i] == ';');
        if (i < text.size() && !separator)
            continue;
        if (i > start)
            resolveToken(view.substr(start, i - start), result);
        if (separator)
            result += text[i];
        start = i + 1;
    }
    return result;
}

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

namespace {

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

    explicit AtomConstraintCensus(const QueryAtom& atom)
    {
        for (const AtomConstraintPtr& constraint : atom.constraints()) {
            if (const auto* combinedConstraint =
                    constraintAs<CombinedAtomConstraint>(constraint.get())) {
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
    void take(const AtomConstraint* constraint)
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
};

bool canWriteUnbracketed(const QueryAtom& atom, const AtomConstraintCensus& census)
{
    if (atom.constraintCount() != 1)
        return false;
    const long long a = static_cast<long long>(census.anyAtoms);
    const long long r = static_cast<long long>(census.aromaticities);
    const long long c = static_cast<long long>(census.combined);
    if (a + r - c == 1)
        return true;
    if (census.elementConstraints != 1 || census.firstElementsMatchMode != 0)
        return false;
    const std::vector<corvane::ElementType>& listed = census.firstElements;
    if (listed.size() > 1)
        return false;
    const auto allIn = [&listed](std::initializer_list<int> set) {
        return std::all_of(listed.begin(), listed.end(), [&set](corvane::ElementType e) {
            return std::find(set.begin(), set.end(), static_cast<int>(e)) != set.end();
        });
    };
    if (c == 0)
        return allIn({9, 17, 35, 53});
    if (c == 1)
        return census.firstCombined->matchMode() == 0 && allIn({5, 6, 7, 8, 15, 16});
    return false;
}

} // namespace

bool canWriteUnbracketed(const QueryAtom& atom)
{
    return canWriteUnbracketed(atom, AtomConstraintCensus(atom));
}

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
    return element && element->matchMode() == 0 && others + 1 == group.constraints.size();
}

std::string hydrogenCountArchiveText(const HydrogenCountConstraint& constraint)
{
    std::ostringstream stream;
    {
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
    if (counts.empty())
        return {};
    const std::string wanted = hydrogenCountArchiveText(exemplar);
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

namespace {

AtomConstraintPtr makeTotalHydrogenCount(int value)
{
    auto count = boost::make_shared<HydrogenCountConstraint>(Conditions::makeEqualTo(value));
    count->setCountMode(2);
    return count;
}

bool isLoneTotalHydrogen(const HydrogenCountConstraint& count)
{
    const auto* equal = dynamic_cast<const Conditions::EqualTo<int>*>(count.condition().get());
    return count.countMode() == 2 && equal && equal->value() == 1;
}

/// True when the group, written in its order, is a lone "H" with mass numbers before it and
/// charges after it: the reader takes such a bracket atom for a hydrogen atom.
bool readsAsHydrogenAtom(const ConstraintGroup& group)
{
    const std::vector<AtomConstraintPtr>& list = group.constraints;
    const auto counts = selectConstraints<HydrogenCountConstraint>(list);
    const auto charges = selectConstraints<FormalChargeConstraint>(list);
    const auto masses = selectConstraints<MassNumberConstraint>(list);
    if (counts.size() != 1 || list.size() != charges.size() + masses.size() + 1 ||
        !isLoneTotalHydrogen(*counts.front()))
        return false;
    const auto position = [&list](const AtomConstraintPtr& constraint) {
        return std::find(list.begin(), list.end(), constraint) - list.begin();
    };
    const auto hydrogen = position(counts.front());
    return (masses.empty() || position(masses.front()) < hydrogen) &&
           (charges.empty() || position(charges.front()) > hydrogen);
}

} // namespace

namespace {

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
    if (first == second || combined->operatorBefore(second) != chemistry::HighPrecedenceAnd)
        return {};
    const auto* aromaticity = constraintAs<AtomAromaticityConstraint>(first.get());
    const auto* element = constraintAs<ElementTypeConstraint>(second.get());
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
    if (list.size() == 1 && list.front() >= 1 && list.front() <= 5)
        return corvane::bondTypeSmartsSymbol(list.front());
    const bool singleOrAromatic =
        list.size() >= 2 && std::all_of(list.begin(), list.end(), [](corvane::Bond::Type type) {
            return type == 1 || corvane::isAromaticBondType(type);
        });
    if (singleOrAromatic)
        return std::string{};
    return std::nullopt;
}

} // namespace

std::string SmartsWriter::atomSmarts(const QueryAtom& atom, std::uint32_t atomFlags,
                                     const std::vector<ChiralityMark>& marks,
                                     bool clearDroppedFirst)
{
    if (clearDroppedFirst)
        clearDroppedCodes();
    const bool mapped = corvane::hasReactionMapId(atom);
    std::string mapText;
    if (mapped) {
        atomFlags |= AtomSmartsFlags::BracketAtom;
        mapText = ':' + std::to_string(corvane::reactionMapId(atom).value);
    }

    if (!mapped && marks.empty() && (atomFlags & AtomSmartsFlags::BracketAtom) == 0)
        if (std::string symbol = plainOrganicSymbol(atom); !symbol.empty())
            return hasUnrepresentableConstraints() ? std::string{} : symbol;

    if (atom.constraintCount() == 0 && marks.empty()) {
        std::string text = "*" + mapText;
        if (atomFlags & AtomSmartsFlags::BracketAtom)
            text = '[' + text + ']';
        return text;
    }

    ConstraintGrouping groups = collectAtomSmartsTerms(atom);
    const AtomConstraintCensus census(atom);

    const auto implicitMark = std::find_if(
        marks.begin(), marks.end(), [](const ChiralityMark& m) { return m.implicitHydrogen; });
    if (implicitMark != marks.end() && census.hydrogenCounts == 0)
        for (ConstraintGroup& group : groups)
            group.constraints.push_back(makeTotalHydrogenCount(1));

    if (groups.size() == 1 && groups.front().constraints.size() == 1) {
        HydrogenCountConstraint exemplar(Conditions::makeEqualTo(1));
        exemplar.setCountMode(2);
        if (findIdenticalGroupConstraint(groups.front(), exemplar))
            groups.front().constraints.insert(groups.front().constraints.begin(),
                                              boost::make_shared<AnyAtomConstraint>(0));
    }

    for (ConstraintGroup& group : groups) {
        if (atomFlags & AtomSmartsFlags::KeepConstraintOrder) {
            // A mass number after "H", "#6", "R" and the like would read as part of them.
            std::stable_partition(group.constraints.begin(), group.constraints.end(),
                                  [](const AtomConstraintPtr& constraint) {
                                      return constraintAs<MassNumberConstraint>(constraint.get()) !=
                                             nullptr;
                                  });
        } else {
            orderAtomConstraints(group.constraints);
        }
    }
    // "[H+]" and "[2H]" read back as hydrogen atoms; "[*H+]" keeps any element.
    if (groups.size() == 1 && readsAsHydrogenAtom(groups.front()))
        groups.front().constraints.insert(groups.front().constraints.begin(),
                                          boost::make_shared<AnyAtomConstraint>(0));

    const std::optional<corvane::ElementType> single = census.singleElement();
    const bool hydrogenElement =
        single && (*single == corvane::Hydrogen || *single == corvane::Deuterium ||
                   *single == corvane::Tritium);
    // A chirality mark on "[H]" would read as one on an atom with one hydrogen.
    if (hydrogenElement && isPlainElementTerm(groups) && marks.empty())
        atomFlags |= AtomSmartsFlags::HydrogenSymbols;

    std::string text = atomConstraintGroupsSmarts(groups, atomFlags, *this);
    if (hasUnrepresentableConstraints())
        return {};
    text = resolveAromaticityPlaceholders(text);

    if (!marks.empty()) {
        const std::string chirality = chiralitySmarts(marks);
        const bool plain = marks.size() == 1 && !containsOutsideRecursion(text, ",") &&
                           !containsOutsideRecursion(text, ";") &&
                           !containsOutsideRecursion(text, "!H");
        if (plain) {
            const std::size_t at = firstHydrogenCount(text);
            if (at == std::string::npos)
                text += chirality;
            else
                text.insert(at, chirality);
        } else {
            text += ';' + chirality;
        }
    }
    text += mapText;
    // An element with its aromaticity, merged into one symbol ("#6" and "A" into "C"), reads back
    // without brackets as it does within them, so the text is written as every later write gives.
    const bool unbracketed = canWriteUnbracketed(atom, census) || isOrganicSymbolText(text);
    if ((atomFlags & AtomSmartsFlags::BracketAtom) || !unbracketed || !marks.empty() ||
        !isBareAtomText(text))
        text = '[' + text + ']';
    return text;
}

std::string SmartsWriter::bondSmarts(const QueryBond& bond, std::uint32_t flags,
                                     const std::vector<BondDirectionMark>& marks,
                                     bool clearDroppedFirst)
{
    if (clearDroppedFirst)
        clearDroppedCodes();
    if (bond.constraintCount() == 0)
        return "~";
    if (marks.empty())
        if (std::optional<std::string> plain = plainBondTypeText(bond))
            return hasUnrepresentableConstraints() ? std::string{} : *plain;
    std::string text = bondConstraintGroupsSmarts(collectBondSmartsTerms(bond), flags, *this);
    if (hasUnrepresentableConstraints())
        return {};
    if (text == "-,:" || text == ":,-")
        text.clear();
    if (!marks.empty()) {
        std::string directions;
        for (const BondDirectionMark& mark : marks) {
            if (!directions.empty())
                directions += logicOperatorSmarts(mark.operatorCode, true);
            directions += mark.backslash ? '\\' : '/';
            if (mark.orUnspecified)
                directions += '?';
        }
        if (!text.empty())
            text += ';';
        text += directions;
    }
    return text;
}
