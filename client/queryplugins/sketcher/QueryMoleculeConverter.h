#pragma once

// Fresh 2D coordinates for a substructure query. A query graph cannot be laid out directly, so a
// plain layout molecule stands for it (linkers as placeholder atoms and bonds), the toolkit lays
// that molecule out, and the new positions are copied back onto the query atoms.

#include "chemistry/AtomBondMap.h"
#include "chemistry/Molecule.h"
#include "query/SubstructureSearchQuery.h"

#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <vector>

class LinkerConstraint;

namespace detail {
/// Atom centres measured so far while hydrogens were set around laid-out skeletons; tests count
/// them to keep the placement linear.
std::uint64_t hydrogenClearanceChecks();
} // namespace detail

/// Made on the stack for one layout: construct on the query, call generateCoordinates once.
class QueryMoleculeConverter
{
public:
    /// Builds the layout molecule unless the query is null.
    explicit QueryMoleculeConverter(boost::shared_ptr<SubstructureSearchQuery> query);
    ~QueryMoleculeConverter();
    QueryMoleculeConverter(const QueryMoleculeConverter&) = delete;
    QueryMoleculeConverter& operator=(const QueryMoleculeConverter&) = delete;

    /// Lays out the layout molecule and overwrites every query atom's position with that of its
    /// layout atom; nothing for a null query. A second call would add the placeholders again.
    void generateCoordinates();

private:
    /// Kind 0: ring linkers (ends in a common ring once every linker is a bond); kind 1: the
    /// others. In the query's order; linkers whose ends are not two atoms of the query are in
    /// neither list.
    std::vector<boost::shared_ptr<LinkerConstraint>> linkersOfKind(int kind) const;
    /// A one-atom bridge per ring linker, an end–C≡C–end chain per chain linker.
    void addLinkerPlaceholders();

    boost::shared_ptr<SubstructureSearchQuery> query;
    corvane::MoleculePtr molecule;
    corvane::AtomBondMap map;
};
