#pragma once

#include <boost/archive/archive_exception.hpp>
#include <boost/serialization/throw_exception.hpp>
#include <boost/serialization/version.hpp>

namespace corvane {

/// Refuses to load a body whose class version is newer than the program's with Boost's
/// unsupported-class-version error (Boost 1.74 itself no longer checks).
template <class T, class Archive>
void refuseNewerClassVersion(unsigned int version, const char* className)
{
    if constexpr (Archive::is_loading::value) {
        if (version > static_cast<unsigned int>(boost::serialization::version<T>::value)) {
            boost::serialization::throw_exception(boost::archive::archive_exception(
                boost::archive::archive_exception::unsupported_class_version, className));
        }
    }
}

} // namespace corvane
