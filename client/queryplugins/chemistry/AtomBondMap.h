#pragma once

// Which molecule atom and bond stands for which query atom and query bond.

#include "chemistry/Atom.h"
#include "chemistry/Bond.h"

#include <boost/shared_ptr.hpp>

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
};

} // namespace corvane
