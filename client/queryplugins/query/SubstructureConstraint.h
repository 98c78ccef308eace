#pragma once

// Base of the constraints that tie several query atoms together and are tested on a complete
// (or, for some kinds, partial) atom mapping of a query into a molecule.

#include "query/ClassVersion.h"

#include <boost/serialization/access.hpp>
#include <boost/serialization/assume_abstract.hpp>
#include <boost/serialization/version.hpp>
#include <boost/shared_ptr.hpp>

#include <cstddef>
#include <cstdint>
#include <limits>
#include <map>
#include <stdexcept>
#include <utility>
#include <vector>

namespace corvane {
class ByteStreamReader;
class ByteStreamWriter;
class Molecule;
} // namespace corvane

/// Query atom id: the vertex index of the query atom in its query.
using QueryAtomId = std::uint64_t;

/// Archives a query atom id as the plain number it is. The checked reader of outside archive
/// text takes every unsigned long it reads for a length or a count and refuses one longer than
/// the text that remains; an id travels as unsigned long long, the same decimal text, so it is
/// read as a number whatever its value.
template <class Archive> void serializeAtomId(Archive& archive, QueryAtomId& id)
{
    unsigned long long value = id;
    archive& value;
    if constexpr (Archive::is_loading::value)
        id = static_cast<QueryAtomId>(value);
}

/// Molecule index of a query atom left without an image (all bits set).
inline constexpr std::size_t nullVertex = std::numeric_limits<std::size_t>::max();

/// (query vertex index, molecule vertex index) pairs in the order the search placed them.
using AtomMapping = std::vector<std::pair<std::size_t, std::size_t>>;

/// Molecule vertex of the first pair for the query atom; nullVertex when the atom has no pair
/// or was left without an image.
std::size_t mappedVertex(const AtomMapping& atomPairs, QueryAtomId id);

class SubstructureConstraint
{
public:
    virtual ~SubstructureConstraint();
    /// A heap copy the caller owns; conditions are shared with the copy.
    virtual SubstructureConstraint* clone() const = 0;
    virtual bool matches(const AtomMapping& atomPairs, const corvane::Molecule& molecule) const = 0;
    virtual void read(corvane::ByteStreamReader& reader) = 0;
    virtual void write(corvane::ByteStreamWriter& writer) const = 0;
    /// 1 bond path length, 2 tetrahedral stereo, 3 double-bond stereo, 4 linker.
    virtual int typeCode() const = 0;
    /// The query atom ids the constraint refers to, in member order.
    virtual std::vector<QueryAtomId> atomIds() const = 0;
    /// Replaces every id that is a key of the map; other ids stay.
    virtual void remapAtomIds(const std::map<QueryAtomId, QueryAtomId>& idMap) = 0;
    /// True when the result depends on mapped atoms other than atomIds() (the search then tests
    /// the constraint only on complete mappings); false lets it test as soon as its atoms are
    /// placed.
    virtual bool readsWholeMapping() const { return false; }

private:
    friend class boost::serialization::access;
    template <class Archive> void serialize(Archive&, const unsigned int version)
    {
        corvane::refuseNewerClassVersion<SubstructureConstraint, Archive>(version,
                                                                          "SubstructureConstraint");
    }
};

using SubstructureConstraintPtr = boost::shared_ptr<SubstructureConstraint>;

/// Raised when a stored substructure constraint refers to a query atom the query does not hold.
class InvalidAtomReferenceError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

/// Reads a type code (count text) and the record of the substructure constraint it names, then
/// checks that every id it refers to is below atomCount. Throws UnknownConstraintTypeError for a
/// code outside 1..4 and InvalidAtomReferenceError for an id naming no atom read; read errors
/// propagate.
SubstructureConstraintPtr readSubstructureConstraint(corvane::ByteStreamReader& reader,
                                                     std::size_t atomCount);

/// Throws InvalidAtomReferenceError unless every id of the constraint is below atomCount.
void checkConstraintAtomIds(const SubstructureConstraint& constraint, std::size_t atomCount);

BOOST_SERIALIZATION_ASSUME_ABSTRACT(SubstructureConstraint)
BOOST_CLASS_VERSION(SubstructureConstraint, 0)
