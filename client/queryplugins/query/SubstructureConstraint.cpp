/*
 * Connects constraints to query atoms, by looking up an atom's image in a mapping and by rejecting
 * constraints whose ids lie outside the query.
 */
#include "query/SubstructureConstraint.h"

#include <string>

SubstructureConstraint::~SubstructureConstraint() = default;

std::size_t mappedVertex(const AtomMapping& atomPairs, QueryAtomId id)
{
    for (const auto& [queryVertex, vertex] : atomPairs) {
        if (queryVertex == id)
            return vertex;
    }
    return nullVertex;
}

void checkConstraintAtomIds(const SubstructureConstraint& constraint, std::size_t atomCount)
{
    for (const QueryAtomId id : constraint.atomIds()) {
        // Ids count from zero: with 3 atoms, 0 to 2 pass and 3 throws.
        if (id >= atomCount) {
            throw InvalidAtomReferenceError(
                "substructure constraint of type " + std::to_string(constraint.typeCode()) +
                " refers to query atom " + std::to_string(id) + ", but the query has " +
                std::to_string(atomCount) + " atoms");
        }
    }
}
