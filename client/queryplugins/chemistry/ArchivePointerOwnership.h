#pragma once

// Boost's shared-pointer serialization, with an owner for the objects Boost creates for pointers
// while a CheckedTextArchive loads. Boost constructs such an object, loads its body and only then
// hands it to a shared pointer: when the body throws, nothing owns the object, and whatever it
// had read (its constraints, atoms, conditions) is lost with it. Here the archive records each
// object as Boost constructs it, and a pointer whose load ends in an exception marks its object
// for the archive to destroy as it closes.
//
// Include this header in place of <boost/serialization/shared_ptr.hpp>, in every file that loads
// or registers archived classes, so that every instantiation sees the same overloads.

#include "chemistry/CheckedTextArchive.h"

#include <boost/archive/text_iarchive.hpp>
#include <boost/serialization/access.hpp>
#include <boost/serialization/shared_ptr.hpp>
#include <boost/serialization/split_free.hpp>

#include <type_traits>

namespace boost::serialization {

/// Found by argument-dependent lookup in place of Boost's default, which it does the same as.
template <class T>
void load_construct_data(boost::archive::text_iarchive& archive, T* object, const unsigned int)
{
    access::construct(object);
    if (auto* checked = dynamic_cast<corvane::CheckedTextArchive*>(&archive))
        checked->pointerObjectConstructed(
            object, [](void* constructed) { access::destroy(static_cast<const T*>(constructed)); });
}

/// Found in place of Boost's shared-pointer serialization when a text archive loads.
template <class T>
void serialize(boost::archive::text_iarchive& archive, boost::shared_ptr<T>& pointer,
               const unsigned int version)
{
    auto* checked = dynamic_cast<corvane::CheckedTextArchive*>(&archive);
    if (!checked) {
        boost::serialization::load(archive, pointer, version);
        return;
    }
    const std::size_t depth = checked->pointerObjectCount();
    try {
        boost::serialization::load(archive, pointer, version);
    } catch (...) {
        checked->pointerLoadFailed(depth);
        throw;
    }
    const void* loaded = pointer.get();
    if constexpr (std::is_polymorphic_v<T>)
        loaded = dynamic_cast<const void*>(pointer.get());
    checked->pointerLoadSucceeded(depth, loaded);
}

} // namespace boost::serialization
