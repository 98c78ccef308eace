#pragma once

// Which molecule atom and bond stands for which query atom and query bond.

#include "chemistry/Atom.h"
#include "chemistry/Bond.h"

#include <boost/shared_ptr.hpp>

#include <unordered_set>
#include <utility>
#include <vector>

class QueryAtom;
class QueryBond;

namespace corvane {

/// Pairs in insertion order, the molecule's side first; lookups compare object identity.
class AtomBondMap
{
public:
    using QueryAtomPtr = boost::shared_ptr<QueryAtom>;
    using QueryBondPtr = boost::shared_ptr<QueryBond>;

    /// Appends the pair unless the atom already has a pair with a non-empty query atom.
    void insertAtom(const AtomPtr& atom, const QueryAtomPtr& queryAtom)
    {
        for (const auto& pair : atomPairs)
            if (pair.first == atom && pair.second)
                return;
        atomPairs.emplace_back(atom, queryAtom);
    }
    void insertBond(const BondPtr& bond, const QueryBondPtr& queryBond)
    {
        for (const auto& pair : bondPairs)
            if (pair.first == bond && pair.second)
                return;
        bondPairs.emplace_back(bond, queryBond);
    }
    /// The pairs inserted one after the other as insertAtom (insertBond) inserts them, in time
    /// linear in the pairs.
    void insertAtoms(std::vector<std::pair<AtomPtr, QueryAtomPtr>> pairs)
    {
        insertAll(atomPairs, std::move(pairs));
    }
    void insertBonds(std::vector<std::pair<BondPtr, QueryBondPtr>> pairs)
    {
        insertAll(bondPairs, std::move(pairs));
    }

    QueryAtomPtr mappedAtom(const AtomPtr& atom) const
    {
        for (const auto& pair : atomPairs)
            if (pair.first == atom)
                return pair.second;
        return {};
    }
    AtomPtr atomMappedTo(const QueryAtomPtr& queryAtom) const
    {
        for (const auto& pair : atomPairs)
            if (pair.second == queryAtom)
                return pair.first;
        return {};
    }
    QueryBondPtr mappedBond(const BondPtr& bond) const
    {
        for (const auto& pair : bondPairs)
            if (pair.first == bond)
                return pair.second;
        return {};
    }

    void clear()
    {
        atomPairs.clear();
        bondPairs.clear();
    }

    std::vector<std::pair<AtomPtr, QueryAtomPtr>> atomPairs;
    std::vector<std::pair<BondPtr, QueryBondPtr>> bondPairs;

private:
    template <class Pair> static void insertAll(std::vector<Pair>& into, std::vector<Pair> pairs)
    {
        std::unordered_set<const void*> paired;
        for (const Pair& pair : into)
            if (pair.second)
                paired.insert(pair.first.get());
        into.reserve(into.size() + pairs.size());
        for (Pair& pair : pairs) {
            if (paired.count(pair.first.get()))
                continue;
            if (pair.second)
                paired.insert(pair.first.get());
            into.push_back(std::move(pair));
        }
    }
};

} // namespace corvane
