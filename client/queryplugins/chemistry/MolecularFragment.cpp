/*
 * Keeps and archives a selection of atoms and bonds of a parent molecule. Additions refuse null
 * and already listed entries, and each successful one empties the cached attachment list, which
 * depends on both lists. Loading replaces the contents, so it empties that cache too.
 */
#include "chemistry/MolecularFragment.h"

#include "chemistry/ArchivePointerOwnership.h"
#include "chemistry/ArchiveVersion.h"
#include "chemistry/Atom.h"
#include "chemistry/Bond.h"

#include <boost/archive/binary_iarchive.hpp>
#include <boost/archive/binary_oarchive.hpp>
#include <boost/archive/text_iarchive.hpp>
#include <boost/archive/text_oarchive.hpp>
#include <boost/serialization/string.hpp>
#include <boost/serialization/vector.hpp>

#include <algorithm>

namespace corvane {

// Takes both lists as given, without the null and duplicate checks of addAtom and addBond.
MolecularFragment::MolecularFragment(const MoleculePtr& parent, std::vector<AtomPtr> atoms,
                                     std::vector<BondPtr> bonds)
    : m_atoms(std::move(atoms)), m_bonds(std::move(bonds)), m_parent(parent)
{
}

bool MolecularFragment::addAtom(const AtomPtr& atom)
{
    if (!atom || hasAtom(atom))
        return false;
    m_atoms.push_back(atom);
    m_cachedList.clear();
    return true;
}

bool MolecularFragment::addBond(const BondPtr& bond)
{
    if (!bond || containsBond(bond))
        return false;
    m_bonds.push_back(bond);
    m_cachedList.clear();
    return true;
}

bool MolecularFragment::hasAtom(const AtomPtr& atom) const
{
    // Compares pointers, so a separate atom with equal contents is not found.
    return std::find(m_atoms.begin(), m_atoms.end(), atom) != m_atoms.end();
}

bool MolecularFragment::containsBond(const BondPtr& bond) const
{
    return std::find(m_bonds.begin(), m_bonds.end(), bond) != m_bonds.end();
}

template <class Archive> void MolecularFragment::serialize(Archive& archive, unsigned int version)
{
    if constexpr (Archive::is_loading::value)
        refuseNewerClassVersion<MolecularFragment>(version, "corvane::MolecularFragment");
    // The order of these fields is the archive layout, shared by saving and loading.
    archive& m_atoms;
    archive& m_bonds;
    archive& m_parent;
    archive& m_label;
    if constexpr (Archive::is_loading::value)
        m_cachedList.clear();
}

// The template body is visible only in this file, so each archive type in use needs an
// instantiation here to link.
template void MolecularFragment::serialize(boost::archive::text_iarchive&, unsigned int);
template void MolecularFragment::serialize(boost::archive::text_oarchive&, unsigned int);
template void MolecularFragment::serialize(boost::archive::binary_iarchive&, unsigned int);
template void MolecularFragment::serialize(boost::archive::binary_oarchive&, unsigned int);

} // namespace corvane
