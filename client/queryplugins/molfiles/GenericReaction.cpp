/*
 * Holds the reactant and product components of a reaction and pairs their atoms through shared map
 * numbers. The numbers live on the atoms themselves, so each query gathers the atoms again and
 * sees the current state. Manual mapping goes through mapAtoms, which releases old partners before
 * giving both atoms a free number. Automatic mapping feeds common substructures into the same
 * method, first for whole components and then repeatedly for what is still unmapped.
 */
#include "molfiles/GenericReaction.h"

#include "chemistry/Annotations.h"
#include "query/QueryGraphOperations.h"

#include <set>

namespace {

void appendAtoms(const std::vector<SubstructureSearchQuery>& components,
                 GenericReaction::AtomList& atoms)
{
    for (const SubstructureSearchQuery& component : components)
        for (const auto vertex : corvane::vertexRange(component))
            if (const QueryAtomPtr& atom = corvane::graphVertex(component, vertex))
                atoms.push_back(atom);
}

bool listsAtom(const GenericReaction::AtomList& atoms, const QueryAtom* atom)
{
    if (!atom)
        return false;
    for (const QueryAtomPtr& listed : atoms)
        if (listed.get() == atom)
            return true;
    return false;
}

GenericReaction::ComponentMatches
commonSubstructures(const std::vector<SubstructureSearchQuery>& reactants,
                    const std::vector<SubstructureSearchQuery>& products)
{
    const QueryAtomSameElementTypesPredicate atomPredicate;
    const QueryBondSameBondTypesPredicate bondPredicate;
    GenericReaction::ComponentMatches matches;
    for (std::size_t r = 0; r < reactants.size(); ++r)
        for (std::size_t p = 0; p < products.size(); ++p) {
            // A component without atoms has nothing in common with anything.
            if (corvane::vertexCount(reactants[r]) == 0 || corvane::vertexCount(products[p]) == 0)
                matches[{r, p}] = {};
            else
                matches[{r, p}] = findCommonQuerySubstructure(reactants[r], products[p],
                                                              atomPredicate, bondPredicate, 1, 1);
        }
    return matches;
}

/// The component's atoms that carry no number, with the bonds between them; the atoms and
/// bonds are the component's own objects.
SubstructureSearchQuery unmappedPart(const SubstructureSearchQuery& component)
{
    SubstructureSearchQuery part;
    const auto& graph = component.graph();
    // Maps component vertices to vertices of the part, with SIZE_MAX for atoms left out. If
    // vertices 0 and 2 of three are unmapped, they become the part's vertices 0 and 1, and a bond
    // touching vertex 1 is dropped.
    std::vector<std::size_t> partVertex(corvane::vertexCount(component), SIZE_MAX);
    for (const auto vertex : corvane::vertexRange(component)) {
        const QueryAtomPtr& atom = graph[vertex];
        if (atom && !corvane::hasReactionMapId(*atom))
            partVertex[vertex] = part.addAtom(atom);
    }
    for (const auto& edge : corvane::edgeRange(component)) {
        const std::size_t u = partVertex[boost::source(edge, graph)];
        const std::size_t v = partVertex[boost::target(edge, graph)];
        if (u != SIZE_MAX && v != SIZE_MAX && graph[edge])
            part.addBond(u, v, graph[edge]);
    }
    return part;
}

} // namespace

void GenericReaction::addReactant(const SubstructureSearchQuery& query)
{
    m_reactants.push_back(query);
}

void GenericReaction::addProduct(const SubstructureSearchQuery& query)
{
    m_products.push_back(query);
}

// The pointers lead into the two member vectors, so adding a reactant or product can invalidate
// them.
std::vector<SubstructureSearchQuery*> GenericReaction::components()
{
    std::vector<SubstructureSearchQuery*> all;
    all.reserve(m_reactants.size() + m_products.size());
    for (SubstructureSearchQuery& component : m_reactants)
        all.push_back(&component);
    for (SubstructureSearchQuery& component : m_products)
        all.push_back(&component);
    return all;
}

GenericReaction::AtomList GenericReaction::reactantAtoms() const
{
    AtomList atoms;
    appendAtoms(m_reactants, atoms);
    return atoms;
}

GenericReaction::AtomList GenericReaction::productAtoms() const
{
    AtomList atoms;
    appendAtoms(m_products, atoms);
    return atoms;
}

GenericReaction::AtomList GenericReaction::atoms() const
{
    AtomList atoms;
    appendAtoms(m_reactants, atoms);
    appendAtoms(m_products, atoms);
    return atoms;
}

bool GenericReaction::isReactantAtom(const QueryAtom* atom) const
{
    return listsAtom(reactantAtoms(), atom);
}

bool GenericReaction::isProductAtom(const QueryAtom* atom) const
{
    return listsAtom(productAtoms(), atom);
}

bool GenericReaction::containsAtom(const QueryAtom* atom) const
{
    return listsAtom(atoms(), atom);
}

bool GenericReaction::isReactantProductPair(const QueryAtom* a, const QueryAtom* b) const
{
    // The pair may be given in either order, but two atoms of the same side are refused.
    if (isReactantAtom(a))
        return isProductAtom(b);
    return isProductAtom(a) && isReactantAtom(b);
}

bool GenericReaction::canMapAtoms(const QueryAtom* a, const QueryAtom* b) const
{
    // The membership test must come first: it is false for null or foreign pointers, so the
    // predicate only dereferences atoms of this reaction.
    return isReactantProductPair(a, b) && QueryAtomSameElementTypesPredicate()(*a, *b);
}

std::map<unsigned int, GenericReaction::AtomList> GenericReaction::atomsByMapNumber() const
{
    std::map<unsigned int, AtomList> groups;
    for (const QueryAtomPtr& atom : atoms())
        if (corvane::hasReactionMapId(*atom))
            groups[corvane::reactionMapId(*atom).value].push_back(atom);
    return groups;
}

GenericReaction::AtomList GenericReaction::mapPartners(const QueryAtom* atom) const
{
    AtomList partners;
    if (!containsAtom(atom) || !corvane::hasReactionMapId(*atom))
        return partners;
    const unsigned int number = corvane::reactionMapId(*atom).value;
    for (const QueryAtomPtr& other : atoms())
        if (other.get() != atom && corvane::hasReactionMapId(*other) &&
            corvane::reactionMapId(*other).value == number)
            partners.push_back(other);
    return partners;
}

QueryAtomPtr GenericReaction::findAtom(const QueryAtom* atom) const
{
    for (const QueryAtomPtr& listed : atoms())
        if (listed.get() == atom)
            return listed;
    return {};
}

bool GenericReaction::unmapAtom(const QueryAtom* atom)
{
    const QueryAtomPtr own = findAtom(atom);
    if (!own)
        return false;
    // The partners are found through the atom's own number, so they have to be cleared before it.
    // Clearing the atom first would leave them numbered without a counterpart.
    for (const QueryAtomPtr& partner : mapPartners(atom))
        corvane::clearReactionMapId(*partner);
    corvane::clearReactionMapId(*own);
    return true;
}

unsigned int GenericReaction::nextFreeMapNumber() const
{
    std::set<unsigned int> used;
    for (const QueryAtomPtr& atom : atoms())
        if (corvane::hasReactionMapId(*atom))
            used.insert(corvane::reactionMapId(*atom).value);
    unsigned int candidate = 1;
    // Gaps are filled first: with 1, 2 and 4 in use the answer is 3.
    while (used.count(candidate) != 0)
        ++candidate;
    return candidate;
}

bool GenericReaction::mapAtoms(const QueryAtom* a, const QueryAtom* b)
{
    if (!canMapAtoms(a, b))
        return false;
    // Both lookups succeed, because canMapAtoms has just shown that the atoms belong to the
    // reaction.
    const QueryAtomPtr first = findAtom(a);
    const QueryAtomPtr second = findAtom(b);
    unmapAtom(a);
    unmapAtom(b);
    // The number is chosen after unmapping so that released ones can be reused. If a shared 1 with
    // c and b shared 2 with d, and nothing else is mapped, a and b now get 1 while c and d are
    // left without a number.
    const unsigned int number = nextFreeMapNumber();
    corvane::setReactionMapId(*first, number);
    corvane::setReactionMapId(*second, number);
    return true;
}

void GenericReaction::clearAtomMaps()
{
    for (const QueryAtomPtr& atom : atoms())
        corvane::clearReactionMapId(*atom);
}

void GenericReaction::normalizeAtomMaps()
{
    for (const auto& [number, group] : atomsByMapNumber()) {
        // A group survives only as one reactant atom and one product atom that pass the element
        // type test. Single atoms, larger groups and pairs on one side lose their number.
        const bool sound = group.size() == 2 && group[0] && group[1] &&
                           canMapAtoms(group[0].get(), group[1].get());
        if (!sound)
            for (const QueryAtomPtr& atom : group)
                corvane::clearReactionMapId(*atom);
    }
    unsigned int next = 1;
    // The groups are gathered again without the cleared ones, then numbered from 1 in ascending
    // order. If 2 and 7 are sound and 5 is not, 2 becomes 1 and 7 becomes 2. The loop walks a
    // snapshot, so new numbers cannot mix with old ones.
    for (const auto& [number, group] : atomsByMapNumber()) {
        for (const QueryAtomPtr& atom : group)
            corvane::setReactionMapId(*atom, next);
        ++next;
    }
}

bool GenericReaction::hasCoordinates() const
{
    // One component without positions makes the answer false, while a reaction with no components
    // gives true.
    for (const auto* side : {&m_reactants, &m_products})
        for (const SubstructureSearchQuery& component : *side)
            if (!hasAnyDefinedPosition(component))
                return false;
    return true;
}

GenericReaction::ComponentMatches GenericReaction::componentMatches() const
{
    return commonSubstructures(m_reactants, m_products);
}

std::vector<GenericReaction::ChosenMatch>
GenericReaction::bestProductMatches(const ComponentMatches& matches) const
{
    std::vector<ChosenMatch> choices;
    for (const auto& [key, record] : matches) {
        const std::size_t size = record ? record->pairs.size() : 0;
        // A new reactant index opens a new choice, which requires the matches to arrive grouped by
        // reactant. The first product is taken even with an empty record, as a starting point.
        if (choices.empty() || choices.back().reactant != key.first) {
            choices.push_back({key.first, key.second, record});
            continue;
        }
        ChosenMatch& chosen = choices.back();
        // Only a strictly larger match replaces the choice, so ties go to the earlier product:
        // sizes 3, 5 and 5 for products 0, 1 and 2 select product 1.
        if (size > (chosen.match ? chosen.match->pairs.size() : 0)) {
            chosen.product = key.second;
            chosen.match = record;
        }
    }
    return choices;
}

std::size_t GenericReaction::mapMatchedAtoms(const std::vector<ChosenMatch>& choices)
{
    std::size_t mapped = 0;
    for (const ChosenMatch& choice : choices) {
        if (!choice.match)
            continue;
        // The record's graphs are the components it was found for (the reaction's own or the
        // unmapped parts of mapRemainingAtoms); either way they hold the reaction's atoms.
        const SubstructureSearchQuery& reactant = choice.match->firstGraph();
        const SubstructureSearchQuery& product = choice.match->secondGraph();
        for (const auto& [i, j] : choice.match->pairs) {
            if (i >= corvane::vertexCount(reactant) || j >= corvane::vertexCount(product))
                continue;
            const QueryAtomPtr& a = corvane::graphVertex(reactant, i);
            const QueryAtomPtr& b = corvane::graphVertex(product, j);
            // Several reactants may have chosen the same product, so an atom can come up again.
            // Skipping numbered atoms protects the earlier pair, which mapAtoms would otherwise
            // break up.
            if (!a || !b || corvane::hasReactionMapId(*a) || corvane::hasReactionMapId(*b))
                continue;
            if (mapAtoms(a.get(), b.get()))
                ++mapped;
        }
    }
    return mapped;
}

std::size_t GenericReaction::mapRemainingAtoms()
{
    std::size_t total = 0;
    // Each round matches only atoms still without a number. The parts share their atoms with the
    // components, so numbers set in one round shrink the next. Every further round needs at least
    // one new pair, so the loop ends.
    while (true) {
        std::vector<SubstructureSearchQuery> reactants;
        std::vector<SubstructureSearchQuery> products;
        for (const SubstructureSearchQuery& component : m_reactants)
            reactants.push_back(unmappedPart(component));
        for (const SubstructureSearchQuery& component : m_products)
            products.push_back(unmappedPart(component));
        const std::size_t mapped =
            mapMatchedAtoms(bestProductMatches(commonSubstructures(reactants, products)));
        if (mapped == 0)
            return total;
        total += mapped;
    }
}

void GenericReaction::autoMap()
{
    // Old numbers have to go first, because mapMatchedAtoms passes over atoms that already carry
    // one.
    clearAtomMaps();
    mapMatchedAtoms(bestProductMatches(componentMatches()));
    mapRemainingAtoms();
}
