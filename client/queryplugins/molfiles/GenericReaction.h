#pragma once

// A reaction: reactant and product components, each a substructure query that shares its atoms
// and bonds with the query it was added from. Atom-to-atom maps are not stored here: a mapped
// atom carries its number in its "ReactionMapID" annotation.

#include "query/AssociationGraph.h"
#include "query/SubstructureSearchQuery.h"

#include <boost/shared_ptr.hpp>

#include <cstddef>
#include <map>
#include <utility>
#include <vector>

class GenericReaction
{
public:
    using AtomList = std::vector<QueryAtomPtr>;
    using MatchRecord = boost::shared_ptr<GraphMatch<SubstructureSearchQuery>>;
    /// Common substructure of (reactant position, product position).
    using ComponentMatches = std::map<std::pair<std::size_t, std::size_t>, MatchRecord>;

    /// The product a reactant maps onto, with their common substructure.
    struct ChosenMatch
    {
        std::size_t reactant = 0;
        std::size_t product = 0;
        MatchRecord match;
    };

    /// Append a copy that shares the query's atoms, bonds and substructure constraints.
    void addReactant(const SubstructureSearchQuery& query);
    void addProduct(const SubstructureSearchQuery& query);

    const std::vector<SubstructureSearchQuery>& reactants() const { return m_reactants; }
    const std::vector<SubstructureSearchQuery>& products() const { return m_products; }
    /// Reactants, then products; valid until a component is added.
    std::vector<SubstructureSearchQuery*> components();

    /// Atoms in reaction order: component by component, vertex order within each.
    AtomList reactantAtoms() const;
    AtomList productAtoms() const;
    AtomList atoms() const;

    bool isReactantAtom(const QueryAtom* atom) const;
    bool isProductAtom(const QueryAtom* atom) const;
    bool containsAtom(const QueryAtom* atom) const;
    /// One atom is a reactant atom and the other a product atom, in either order.
    bool isReactantProductPair(const QueryAtom* a, const QueryAtom* b) const;
    /// A reactant-product pair whose element lists hold the same elements.
    bool canMapAtoms(const QueryAtom* a, const QueryAtom* b) const;

    /// Mapped atoms grouped by number, numbers ascending, atoms of a group in reaction order.
    std::map<unsigned int, AtomList> atomsByMapNumber() const;
    /// The other atoms with the atom's number; empty when it is not in the reaction or unmapped.
    AtomList mapPartners(const QueryAtom* atom) const;
    /// Removes the number from the atom and its partners; false for an atom not in the reaction.
    bool unmapAtom(const QueryAtom* atom);
    /// The smallest number from 1 up that no atom carries.
    unsigned int nextFreeMapNumber() const;
    /// Gives both atoms one new number (after unmapping them); false, changing nothing, when
    /// canMapAtoms refuses.
    bool mapAtoms(const QueryAtom* a, const QueryAtom* b);
    void clearAtomMaps();
    /// Keeps numbers carried by exactly one mappable reactant-product pair, renumbered 1, 2, ...
    /// in the order of their old numbers; removes every other number.
    void normalizeAtomMaps();
    /// Every component has an atom with a defined 2D position (true without components).
    bool hasCoordinates() const;

    /// Replaces all numbers by a mapping from the common substructures of reactants and
    /// products: each reactant maps onto the product it shares most with, earlier reactants
    /// first; atoms left unmapped then map onto what remains unmapped of the products.
    void autoMap();

    ComponentMatches componentMatches() const;
    /// Per reactant that has a product: the product with the strictly largest match, the first
    /// one on ties.
    std::vector<ChosenMatch> bestProductMatches(const ComponentMatches& matches) const;
    /// Maps the pairs of each choice whose two atoms are both still unmapped; returns the count.
    std::size_t mapMatchedAtoms(const std::vector<ChosenMatch>& choices);

private:
    /// The reaction's own pointer to the atom; empty when it is not in the reaction.
    QueryAtomPtr findAtom(const QueryAtom* atom) const;
    /// Maps still-unmapped reactant atoms onto still-unmapped product atoms; returns the count.
    std::size_t mapRemainingAtoms();

    std::vector<SubstructureSearchQuery> m_reactants;
    std::vector<SubstructureSearchQuery> m_products;
};
