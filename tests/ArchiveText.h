#pragma once

// The Boost text-archive form of an object, as the stores write it, for tests that load it back.

#include <boost/archive/text_oarchive.hpp>

#include <sstream>
#include <string>

namespace varnextest {

template <class T> std::string saveText(const T& object)
{
    std::ostringstream out;
    {
        boost::archive::text_oarchive archive(out);
        archive << object;
    }
    return out.str();
}

/// The archive form of a molecule snapshot: the kind, then the molecule.
template <class Molecule> std::string moleculeSnapshot(const Molecule& molecule)
{
    std::ostringstream out;
    {
        boost::archive::text_oarchive archive(out);
        const int kind = 2;
        archive << kind;
        archive << molecule;
    }
    return out.str();
}

} // namespace varnextest
