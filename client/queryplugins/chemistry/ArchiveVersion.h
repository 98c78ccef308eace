#pragma once

// Boost 1.74 loads class versions newer than the program's without complaint; archive bodies
// call this first so that such data is refused instead of misread.

#include <boost/archive/archive_exception.hpp>
#include <boost/serialization/version.hpp>

namespace corvane {

/// Throws Boost's unsupported-class-version archive error when the stored version of T is
/// newer than the program's.
template <class T> void refuseNewerClassVersion(unsigned int storedVersion, const char* className)
{
    if (storedVersion > static_cast<unsigned int>(boost::serialization::version<T>::value))
        throw boost::archive::archive_exception(
            boost::archive::archive_exception::unsupported_class_version, className);
}

} // namespace corvane
