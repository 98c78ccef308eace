/*
 * Checks each atom by adding up the weights of its bonds and looking for the total in a table
 * keyed by element and formal charge. The constructor copies the built-in table into the checker;
 * check walks the vertices and collects the atoms that isAtomValid rejects. Elements missing from
 * the table pass, while a listed element with a charge outside the table fails.
 */
#include "chemistry/ValenceCheck.h"

#include "chemistry/Atom.h"
#include "chemistry/Bond.h"
#include "chemistry/Molecule.h"

#include <algorithm>

namespace corvane {

namespace {

// One table row; valences needs an entry for each charge from lowestCharge to highestCharge,
// because isAtomValid indexes it without a bounds check.
struct ElementValences
{
    int element;
    ValenceErrorChecker::ChargeTable valences;
};

/// Allowed valences per element, charges -3 to +5; {0} allows only an atom without bonds.
const std::vector<ElementValences>& allowedValenceConstants()
{
    using V = std::vector<int>;
    // The position in a row is the charge + 3: nitrogen (7) has {3, 5} at position 3 for charge 0
    // and {4} at position 4 for charge +1. The static is built once and shared by all checkers.
    static const std::vector<ElementValences> constants = {
        {1, {V{0}, V{0}, V{0}, V{1}, V{0}, V{0}, V{0}, V{0}, V{0}}},
        {3, {V{0}, V{0}, V{0}, V{1}, V{0}, V{0}, V{0}, V{0}, V{0}}},
        {4, {V{0}, V{0}, V{0}, V{2}, V{1}, V{0}, V{0}, V{0}, V{0}}},
        {5, {V{2}, V{3, 5}, V{4}, V{3}, V{2}, V{1}, V{0}, V{0}, V{0}}},
        {6, {V{1}, V{2}, V{3, 5}, V{4}, V{3}, V{2}, V{1}, V{0}, V{0}}},
        {7, {V{0}, V{1}, V{2}, V{3, 5}, V{4}, V{3}, V{2}, V{1}, V{0}}},
        {8, {V{0}, V{0}, V{1}, V{2}, V{3, 5}, V{4}, V{3}, V{2}, V{1}}},
        {9, {V{0}, V{0}, V{0}, V{1}, V{2}, V{3, 5}, V{4}, V{3}, V{2}}},
        {11, {V{0}, V{0}, V{0}, V{1}, V{0}, V{0}, V{0}, V{0}, V{0}}},
        {12, {V{0}, V{0}, V{0}, V{2}, V{1}, V{0}, V{0}, V{0}, V{0}}},
        {13, {V{2, 4, 6}, V{3, 5}, V{4}, V{3}, V{2}, V{1}, V{0}, V{0}, V{0}}},
        {14, {V{1, 3, 5}, V{2, 4, 6}, V{3, 5}, V{4}, V{3}, V{2}, V{1}, V{0}, V{0}}},
        {15, {V{0}, V{1, 3, 5, 7}, V{2, 4, 6}, V{3, 5, 7}, V{4}, V{3}, V{2}, V{1}, V{0}}},
        {16, {V{0}, V{0}, V{1, 3, 5, 7}, V{2, 4, 6}, V{3, 5}, V{4}, V{3}, V{2}, V{1}}},
        {17, {V{0}, V{0}, V{0}, V{1, 3, 5, 7}, V{2, 4, 6}, V{3, 5}, V{4}, V{3}, V{2}}},
        {19, {V{0}, V{0}, V{0}, V{1}, V{0}, V{0}, V{0}, V{0}, V{0}}},
        {20, {V{0}, V{0}, V{0}, V{2}, V{1}, V{0}, V{0}, V{0}, V{0}}},
        {31, {V{2, 4, 6}, V{3, 5}, V{4}, V{3}, V{0}, V{1}, V{0}, V{0}, V{0}}},
        {32, {V{1, 3, 5, 7}, V{2, 4, 6}, V{3, 5}, V{4}, V{3}, V{0}, V{1}, V{0}, V{0}}},
        {33, {V{0}, V{1, 3, 5, 7}, V{2, 4, 6}, V{3, 5}, V{4}, V{3}, V{0}, V{1}, V{0}}},
        {34, {V{0}, V{0}, V{1, 3, 5, 7}, V{2, 4, 6}, V{3, 5}, V{4}, V{3}, V{0}, V{1}}},
        {35, {V{0}, V{0}, V{0}, V{1, 3, 5, 7}, V{2, 4, 6}, V{3, 5}, V{4}, V{3}, V{0}}},
        {37, {V{0}, V{0}, V{0}, V{1}, V{0}, V{0}, V{0}, V{0}, V{0}}},
        {38, {V{0}, V{0}, V{0}, V{2}, V{1}, V{0}, V{0}, V{0}, V{0}}},
        {49, {V{2, 4, 6}, V{3, 5}, V{2, 4}, V{3}, V{0}, V{1}, V{0}, V{0}, V{0}}},
        {50, {V{1, 3, 5, 7}, V{2, 4, 6}, V{3, 5}, V{2, 4}, V{3}, V{0}, V{1}, V{0}, V{0}}},
        {51, {V{0}, V{1, 3, 5, 7}, V{2, 4, 6}, V{3, 5}, V{2, 4}, V{3}, V{0}, V{1}, V{0}}},
        {52, {V{0}, V{0}, V{1, 3, 5, 7}, V{2, 4, 6}, V{3, 5}, V{2, 4}, V{3}, V{0}, V{1}}},
        {53, {V{0}, V{0}, V{0}, V{1, 3, 5, 7}, V{2, 4, 6}, V{3, 5}, V{2, 4}, V{3}, V{0}}},
        {55, {V{0}, V{0}, V{0}, V{1}, V{0}, V{0}, V{0}, V{0}, V{0}}},
        {56, {V{0}, V{0}, V{0}, V{2}, V{1}, V{0}, V{0}, V{0}, V{0}}},
        {81, {V{2, 4, 6}, V{3, 5}, V{2, 4}, V{1, 3}, V{0}, V{0}, V{0}, V{0}, V{0}}},
        {82, {V{1, 3, 5, 7}, V{2, 4, 6}, V{3, 5}, V{2, 4}, V{3}, V{0}, V{1}, V{0}, V{0}}},
        {83, {V{0}, V{1, 3, 5, 7}, V{2, 4, 6}, V{3, 5}, V{2, 4}, V{3}, V{0}, V{1}, V{0}}},
        {84, {V{0}, V{0}, V{1, 3, 5, 7}, V{2, 4, 6}, V{3, 5}, V{2, 4}, V{3}, V{0}, V{1}}},
        {85, {V{0}, V{0}, V{0}, V{1, 3, 5, 7}, V{2, 4, 6}, V{3, 5}, V{2, 4}, V{3}, V{0}}},
        {87, {V{0}, V{0}, V{0}, V{1}, V{0}, V{0}, V{0}, V{0}, V{0}}},
        {88, {V{0}, V{0}, V{0}, V{2}, V{1}, V{0}, V{0}, V{0}, V{0}}},
    };
    return constants;
}

/// Bond weight of the valence check: every type without an integral order (aromatic included)
/// counts 1.5.
float bondWeight(const BondPtr& bond)
{
    // A missing bond object gets order 0 and so also weighs 1.5.
    const int order = bond ? bondOrder(bond->type()) : 0;
    return order > 0 ? static_cast<float>(order) : 1.5f;
}

} // namespace

ValenceErrorChecker::ValenceErrorChecker()
{
    // emplace keeps the first row if an element is listed twice.
    for (const ElementValences& entry : allowedValenceConstants())
        m_allowedValences.emplace(entry.element, entry.valences);
}

ValenceErrorChecker::~ValenceErrorChecker() = default;

std::vector<AtomPtr> ValenceErrorChecker::check(const Molecule& molecule) const
{
    std::vector<AtomPtr> failing;
    for (std::size_t vertex = 0; vertex < molecule.atomCount(); ++vertex)
        if (!isAtomValid(vertex, molecule))
            failing.push_back(graphVertex(molecule, vertex));
    return failing;
}

bool ValenceErrorChecker::isAtomValid(std::size_t vertex, const Molecule& molecule) const
{
    // An index past the end counts as valid, like a vertex without an atom.
    if (vertex >= molecule.atomCount())
        return true;
    const AtomPtr& atom = graphVertex(molecule, vertex);
    if (!atom)
        return true;

    // An aromatic carbon with two ring bonds and one hydrogen atom gets 1.5 + 1.5 + 1 = 4.
    float sum = 0.0f;
    for (const auto& edge : outEdgeRange(molecule, vertex))
        sum += bondWeight(graphEdge(molecule, edge));

    const int element = atom->elementType();
    // Limits neighbours, not valence: nitrogen with five single bonds would reach the 5 that the
    // table allows at charge 0, yet fails here. Two double bonds and a single one also make 5, but
    // with three neighbours, and pass.
    if (element == 7 && vertexDegree(molecule, vertex) >= 5)
        return false;
    const auto entry = m_allowedValences.find(element);
    if (entry == m_allowedValences.end())
        return true;
    const int charge = atom->formalCharge();
    // Also keeps the index below within the nine entries of the row: -3 maps to 0 and +5 to 8.
    if (charge < lowestCharge || charge > highestCharge)
        return false;
    // The cast drops the fraction: a carbon with three aromatic bonds sums to 4.5 and is looked up
    // as 4. The 0.01 keeps a sum just under a whole number from losing a full unit.
    const int valence = static_cast<int>(static_cast<double>(sum) + 0.01);
    const std::vector<int>& allowed =
        entry->second[static_cast<std::size_t>(charge - lowestCharge)];
    // The match must be exact, so too few bonds fail as well as too many: a neutral carbon with
    // three single bonds gives 3, which is not in {4}.
    return std::find(allowed.begin(), allowed.end(), valence) != allowed.end();
}

} // namespace corvane
