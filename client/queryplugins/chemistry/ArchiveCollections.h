#pragma once

// Loading of archived vectors that allocates only for elements actually read.
//
// Boost's own vector loader reserves and resizes to the stored count before reading a single
// element, so a corrupted count in an archive text asks for any amount of memory. The forms read
// here are the ones Boost writes (count, item version, items), so archives stay compatible.
// Elements must be untracked types (primitives, shared pointers, classes never archived through
// a pointer), since they move as the vector grows.
//
// Vectors of class elements carry a class preamble that Boost reads before their body; such a
// vector gets its body from an overload found by argument-dependent lookup, declared next to the
// element type:
//     template <class Archive>
//     void serialize(Archive& archive, std::vector<Element>& items, const unsigned int version)
//     { serializeCollectionBody(archive, items); }
// Vectors of primitives have no preamble and are serialized with serializePrimitiveVector.

#include <boost/serialization/array_optimization.hpp>
#include <boost/serialization/collection_size_type.hpp>
#include <boost/serialization/collections_save_imp.hpp>
#include <boost/serialization/item_version_type.hpp>
#include <boost/serialization/library_version_type.hpp>
#include <boost/serialization/nvp.hpp>
#include <boost/serialization/vector.hpp>

#include <vector>

namespace corvane {

/// Reads a collection body (count, item version, items) one item at a time.
template <class Archive, class T> void loadCollectionItems(Archive& archive, std::vector<T>& items)
{
    boost::serialization::collection_size_type count;
    archive >> BOOST_SERIALIZATION_NVP(count);
    boost::serialization::item_version_type itemVersion(0);
    if (boost::serialization::library_version_type(3) < archive.get_library_version())
        archive >> BOOST_SERIALIZATION_NVP(itemVersion);
    std::vector<T> loaded;
    for (std::size_t index = 0; index < count; ++index) {
        T item{};
        archive >> boost::serialization::make_nvp("item", item);
        loaded.push_back(std::move(item));
    }
    items.swap(loaded);
}

/// Body of a vector of class elements (see above).
template <class Archive, class T>
void serializeCollectionBody(Archive& archive, std::vector<T>& items)
{
    if constexpr (Archive::is_loading::value)
        loadCollectionItems(archive, items);
    else
        boost::serialization::stl::save_collection<Archive, std::vector<T>>(archive, items);
}

/// A vector of primitives: Boost's form when saving, read item by item when loading.
template <class Archive, class T>
void serializePrimitiveVector(Archive& archive, std::vector<T>& items)
{
    using Optimized =
        typename boost::serialization::use_array_optimization<Archive>::template apply<T>::type;
    if constexpr (!Archive::is_loading::value)
        archive << items;
    else if constexpr (Optimized::value)
        archive >> items; // one raw block in binary archives, which only trusted code reads
    else
        loadCollectionItems(archive, items);
}

} // namespace corvane
