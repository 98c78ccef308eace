#pragma once

// Stored forms of queries, query atoms, query bonds and the combined and recursive atom
// constraints: errors of their readers and the archive bodies of their constraint lists.
//
// Archived constraint lists are read one pointer at a time; these overloads, found by
// argument-dependent lookup, replace Boost's vector body (same text) for the lists they name.

#include "chemistry/ArchiveCollections.h"
#include "query/AtomConstraints.h"
#include "query/BondConstraints.h"

#include <boost/shared_ptr.hpp>

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

class QueryAtom;
class QueryBond;
class SubstructureConstraint;
class SubstructureSearchQuery;

/// Raised for a stored query object that cannot be rebuilt (an empty entry where an object is
/// needed, nesting deeper than the readers follow).
class QueryRecordError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

/// The query archived (as an object) in a text from outside the process, read through
/// corvane::CheckedTextArchive; empty, with the reason in *error when given, when it does not load.
boost::shared_ptr<SubstructureSearchQuery> queryFromArchiveText(std::string_view text,
                                                                std::string* error = nullptr);

/// Deepest nesting of combined and recursive constraints that the readers follow.
inline constexpr int maxStoredConstraintNesting = 100;

template <class Archive>
void serialize(Archive& archive, std::vector<boost::shared_ptr<AtomConstraint>>& items,
               const unsigned int /*version*/)
{
    corvane::serializeCollectionBody(archive, items);
}

template <class Archive>
void serialize(Archive& archive, std::vector<boost::shared_ptr<BondConstraint>>& items,
               const unsigned int /*version*/)
{
    corvane::serializeCollectionBody(archive, items);
}

template <class Archive>
void serialize(Archive& archive, std::vector<boost::shared_ptr<SubstructureConstraint>>& items,
               const unsigned int /*version*/)
{
    corvane::serializeCollectionBody(archive, items);
}
