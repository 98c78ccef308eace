/*
 * Turns a whole query into one line of text that tests can compare with a string. The query
 * function walks vertices, edges and substructure constraints, and each of the three hands its
 * constraints to the same list function, which puts the operators between them. Combined and
 * recursive atom constraints lead back into these functions, so nesting is written out in full.
 * Null payloads, absent conditions, operator counts that do not fit and classes without a form of
 * their own appear as marks in angle brackets, so a table shows them instead of hiding them.
 */
#pragma once

// Compact text of a query's atoms, bonds and stereo constraints, for tables of expected reads.
//
// Atom constraints: "C" / "c" for an aliphatic / aromatic element combination, "elem(n)" for a
// lone element constraint ("elem(n,plain)" without the hydrogen-isotope flag), "{...}" for other
// combined constraints, "!" before a negated constraint, counts as prefix and condition text
// ("H=1", "x=1", "R>0", "mass=2", "charge=-1"), "$(...)" for a recursive query, "*" any atom,
// "arom" / "aliph"; joined by "&", "," and ";". Bonds "type(1,5)", "~", "ring"; stereo
// constraints "tet(centre:a,b,c=value)" and "db(a,b,c,d=value)" with "?" when match-unspecified.

#include "chemistry/Annotations.h"
#include "chemistry/Elements.h"
#include "query/AtomConstraints.h"
#include "query/BondConstraints.h"
#include "query/CombinedAtomConstraints.h"
#include "query/QueryAtom.h"
#include "query/QueryBond.h"
#include "query/StereoConstraints.h"
#include "query/SubstructureSearchQuery.h"

#include <boost/lexical_cast.hpp>

#include <string>
#include <vector>

namespace description {

// Declared ahead because a recursive atom constraint describes its inner query with this function,
// which itself needs the atom functions defined before it.
std::string query(const SubstructureSearchQuery& query);

// The separator goes before every part except the first, so an empty list gives an empty text and
// a single part stands alone.
inline std::string joined(const std::vector<std::string>& parts, const std::string& separator)
{
    std::string text;
    for (std::size_t i = 0; i < parts.size(); ++i)
        text += (i == 0 ? "" : separator) + parts[i];
    return text;
}

inline std::string operatorText(chemistry::AndOrOperatorType op)
{
    switch (op) {
    case chemistry::HighPrecedenceAnd:
        return "&";
    case chemistry::Or:
        return ",";
    case chemistry::LowPrecedenceAnd:
        return ";";
    }
    // Reached by a value outside the three operators, for instance one cast from a number; 7 would
    // give "?7".
    return "?" + std::to_string(int(op));
}

// Joins the descriptions of the members with the operator between each pair: operator i - 1 stands
// before member i, so n members need n - 1 operators. The members are dereferenced without a check
// and must not be null.
template <class List>
std::string constraintList(const List& constraints, const chemistry::LogicCombination& logic,
                           auto&& describeOne)
{
    std::string text;
    const auto& operators = logic.operators();
    for (std::size_t i = 0; i < constraints.size(); ++i) {
        if (i > 0)
            text += i - 1 < operators.size() ? operatorText(operators[i - 1]) : "<missing>";
        text += describeOne(*constraints[i]);
    }
    // Any other operator count is appended as a mark. Three members a, b, c with a single And give
    // "a&b<missing>c<operators:1>". An empty list without operators is the one exception, since it
    // would otherwise be marked although nothing is wrong with it.
    if (operators.size() + 1 != constraints.size() && !(constraints.empty() && operators.empty()))
        text += "<operators:" + std::to_string(operators.size()) + ">";
    return text;
}

inline std::string condition(const IntConditionPtr& condition)
{
    return condition ? condition->toString() : "<none>";
}

// Tries the known classes one after another and returns the text of the first that fits. A class
// that fits none is shown by its type code, so an unexpected constraint still makes a comparison
// fail visibly.
inline std::string atomConstraint(const AtomConstraint& constraint)
{
    if (const auto* any = dynamic_cast<const AnyAtomConstraint*>(&constraint))
        return any->constraintValue() == 0 ? "*" : "!*";
    if (const auto* aromaticity = dynamic_cast<const AtomAromaticityConstraint*>(&constraint))
        return aromaticity->constraintValue() == 0 ? "arom" : "aliph";
    if (const auto* element = dynamic_cast<const ElementTypeConstraint*>(&constraint)) {
        std::vector<std::string> numbers;
        for (corvane::ElementType type : element->elementTypes())
            numbers.push_back(std::to_string(int(type)));
        // Elements are listed in the order the constraint holds them: 6 and 7 give "elem(6,7)",
        // and "elem(6,7,plain)" when the isotope flag is off. Reading the same elements in another
        // order therefore gives a different text.
        std::string text = "elem(" + joined(numbers, ",") +
                           (element->hydrogenIsotopesAsHydrogen() ? "" : ",plain") + ")";
        return (element->matchMode() == 1 ? "!" : "") + text;
    }
    if (const auto* combined = dynamic_cast<const CombinedAtomConstraint*>(&constraint)) {
        const auto& members = combined->constraints();
        // The casts are tried only when there are exactly two members, so the indices 0 and 1 are
        // valid; otherwise both pointers stay null and the braces are used.
        std::string inner;
        // The reader's element symbols: aromaticity then element, joined by AND.
        const auto* aromaticity =
            members.size() == 2 ? dynamic_cast<const AtomAromaticityConstraint*>(members[0].get())
                                : nullptr;
        const auto* element = members.size() == 2
                                  ? dynamic_cast<const ElementTypeConstraint*>(members[1].get())
                                  : nullptr;
        // The short symbol is used only if nothing would be lost by it: one element, not negated,
        // with the isotope flag set, after the aromaticity and joined by a single high-precedence
        // And. Aromaticity with element 7 gives "n" or "N"; the same two members joined by Or give
        // "{arom,elem(7)}".
        if (aromaticity && element && element->elementTypes().size() == 1 &&
            element->matchMode() == 0 && element->hydrogenIsotopesAsHydrogen() &&
            combined->logicCombination().operators() ==
                std::vector<chemistry::AndOrOperatorType>{chemistry::HighPrecedenceAnd}) {
            inner = corvane::elementSymbol(element->elementTypes().front());
            if (aromaticity->constraintValue() == 0)
                for (char& c : inner)
                    c = char(std::tolower(static_cast<unsigned char>(c)));
        } else {
            // The braces mark where the nested list begins and ends, so its operators are not
            // mixed up with those of the list around it. An empty combined constraint reads "{}".
            inner = "{" +
                    constraintList(members, combined->logicCombination(),
                                   [](const AtomConstraint& c) { return atomConstraint(c); }) +
                    "}";
        }
        return (combined->matchMode() == 1 ? "!" : "") + inner;
    }
    // The inner query is written with its own bonds and stereo parts inside the parentheses. The
    // explicit std::string is needed because two string literals cannot be added to each other.
    if (const auto* recursive = dynamic_cast<const RecursiveAtomConstraint*>(&constraint))
        return std::string(recursive->matchMode() == 1 ? "!" : "") + "$(" +
               (recursive->query() ? query(*recursive->query()) : "<none>") + ")";
    // Only count mode 1 gives the small h; any other mode is written as H.
    if (const auto* count = dynamic_cast<const HydrogenCountConstraint*>(&constraint))
        return (count->countMode() == 1 ? "h" : "H") + condition(count->condition());
    if (const auto* count = dynamic_cast<const BondCountConstraint*>(&constraint)) {
        // The ring-only flag shows only in mode 2, as "x" instead of "X"; in other modes it is not
        // part of the text. Modes other than 0 and 2 are written with their number, so mode 3
        // reads "count3" before the condition.
        std::string prefix = count->countMode() == 0 ? "D"
                             : count->countMode() == 2
                                 ? (count->ringBondsOnly() ? "x" : "X")
                                 : "count" + std::to_string(count->countMode());
        return prefix + condition(count->condition());
    }
    if (const auto* valence = dynamic_cast<const AtomValenceConstraint*>(&constraint))
        return "v" + condition(valence->condition());
    // Ring count and ring size differ only in the case of the letter: "R" for the count, "r" for
    // the size.
    if (const auto* rings = dynamic_cast<const RingCountConstraint*>(&constraint))
        return "R" + condition(rings->condition());
    if (const auto* size = dynamic_cast<const RingSizeConstraint*>(&constraint))
        return "r" + condition(size->condition());
    if (const auto* mass = dynamic_cast<const MassNumberConstraint*>(&constraint))
        return "mass" + condition(mass->condition());
    if (const auto* charge = dynamic_cast<const FormalChargeConstraint*>(&constraint))
        return "charge" + condition(charge->condition());
    return "<type " + std::to_string(constraint.typeCode()) + ">";
}

inline std::string atom(const QueryAtom& atom)
{
    std::string text = constraintList(atom.constraints(), atom.logicCombination(),
                                      [](const AtomConstraint& c) { return atomConstraint(c); });
    // The raw map value is tested first and then decoded, so a value that is present but cannot be
    // read as a number shows as "<undecoded>" and is not taken for a missing one.
    const std::string map = atom.value(corvane::reactionMapIdKey);
    if (!map.empty()) {
        const corvane::OptionalUnsigned number = corvane::reactionMapId(atom);
        text += " map=" + (number.isPresent() ? std::to_string(number.value) : "<undecoded>");
    }
    return text.empty() ? "<none>" : text;
}

// Works like the atom version. Bond types appear as their numeric enum values in stored order, so
// an excluded type 5 reads "!type(5)".
inline std::string bondConstraint(const BondConstraint& constraint)
{
    if (const auto* type = dynamic_cast<const BondTypeConstraint*>(&constraint)) {
        std::vector<std::string> types;
        for (corvane::Bond::Type t : type->bondTypes())
            types.push_back(std::to_string(int(t)));
        return std::string(type->matchMode() == 1 ? "!" : "") + "type(" + joined(types, ",") + ")";
    }
    if (const auto* any = dynamic_cast<const AnyBondConstraint*>(&constraint))
        return any->constraintValue() == 0 ? "~" : "!~";
    if (const auto* ring = dynamic_cast<const BondCyclicityConstraint*>(&constraint))
        return ring->constraintValue() == 0 ? "ring" : "!ring";
    return "<type " + std::to_string(constraint.typeCode()) + ">";
}

inline std::string bond(const QueryBond& bond)
{
    const std::string text =
        constraintList(bond.constraints(), bond.logicCombination(),
                       [](const BondConstraint& c) { return bondConstraint(c); });
    return text.empty() ? "<none>" : text;
}

// For a tetrahedral constraint the first id is the centre and is set off by a colon, as in
// "tet(0:1,2,3=1)". The double bond form lists its four ids alike, in stored order. Ids are not
// renumbered or sorted, so the same geometry given with other ids or in another order reads
// differently.
inline std::string stereo(const SubstructureConstraint& constraint)
{
    auto id = [](QueryAtomId value) {
        return std::to_string(value);
    };
    if (const auto* tetrahedral = dynamic_cast<const TetrahedralStereoConstraint*>(&constraint))
        return "tet(" + id(tetrahedral->atomId1()) + ":" + id(tetrahedral->atomId2()) + "," +
               id(tetrahedral->atomId3()) + "," + id(tetrahedral->atomId4()) + "=" +
               std::to_string(tetrahedral->stereoValue()) +
               (tetrahedral->matchUnspecified() ? "?" : "") + ")";
    if (const auto* doubleBond = dynamic_cast<const DoubleBondStereoConstraint*>(&constraint))
        return "db(" + id(doubleBond->atomId1()) + "," + id(doubleBond->atomId2()) + "," +
               id(doubleBond->atomId3()) + "," + id(doubleBond->atomId4()) + "=" +
               std::to_string(doubleBond->stereoValue()) +
               (doubleBond->matchUnspecified() ? "?" : "") + ")";
    return "<type " + std::to_string(constraint.typeCode()) + ">";
}

/// "atoms | bonds | stereo": atoms separated by spaces, bonds as "u-v:..." in edge order,
/// substructure constraints joined by their operators.
inline std::string query(const SubstructureSearchQuery& query)
{
    std::vector<std::string> atoms;
    for (std::size_t v : corvane::vertexRange(query)) {
        const QueryAtomPtr& payload = corvane::graphVertex(query, v);
        // A vertex without a payload keeps its place in the list, so the position of each text
        // still equals the vertex index used in the bond part.
        atoms.push_back(payload ? atom(*payload) : "<null>");
    }
    std::vector<std::string> bonds;
    const auto& graph = query.graph();
    for (const auto& edge : corvane::edgeRange(query)) {
        const QueryBondPtr& payload = corvane::graphEdge(query, edge);
        bonds.push_back(std::to_string(boost::source(edge, graph)) + "-" +
                        std::to_string(boost::target(edge, graph)) + ":" +
                        (payload ? bond(*payload) : "<null>"));
    }
    // The bond and stereo parts are left out together with their bar when they are empty. Two
    // carbons with a single bond could read "C C | 0-1:type(1)", while a query with stereo
    // constraints but no bonds has the stereo part right after the first bar.
    std::string text = joined(atoms, " ");
    if (!bonds.empty())
        text += " | " + joined(bonds, " ");
    if (!query.substructureConstraints().empty())
        text += " | " + constraintList(query.substructureConstraints(), query.logicCombination(),
                                       [](const SubstructureConstraint& c) { return stereo(c); });
    return text;
}

} // namespace description
