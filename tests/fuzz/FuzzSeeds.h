#pragma once

// Seeds from real data for the fuzz drivers, and the checks they apply to what a reader accepts.

#include "chemistry/Molecule.h"
#include "query/SubstructureSearchQuery.h"

#include <boost/archive/text_oarchive.hpp>

#include <sstream>
#include <string>
#include <vector>

namespace fuzz {

inline const char* const sdFile = "/usr/share/RDKit/Data/NCI/first_200.props.sdf";

/// Molecules of the first records of Debian's rdkit-data SD file, read by our molfile reader.
std::vector<corvane::MoleculePtr> realMolecules(std::size_t count);
/// Queries of those molecules under several build options, and one with nested combined and
/// recursive constraints joined by OR.
std::vector<SubstructureSearchQueryPtr> realQueries(std::size_t count);

/// The archive form of a molecule snapshot (kind, then the molecule).
std::string moleculeSnapshot(const corvane::Molecule& molecule);

template <class T> std::string archiveText(const T& value)
{
    std::ostringstream text;
    {
        boost::archive::text_oarchive archive(text);
        archive << value;
    }
    return text.str();
}

/// Aborts (a crash the supervisor counts) with the message.
[[noreturn]] void fail(const std::string& what);
/// Bond ends are atoms of the molecule and differ (unless self-loops are allowed, as the stored
/// forms of a molecule hold them); bonds are present; stereo centres fit.
void requireConsistent(const corvane::Molecule& molecule, bool selfLoopsAllowed = false);

} // namespace fuzz
