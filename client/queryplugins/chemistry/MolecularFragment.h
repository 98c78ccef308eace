#pragma once

// A selection of atoms and bonds of one parent molecule.

#include "chemistry/Molecule.h"

#include <boost/serialization/version.hpp>

#include <string>
#include <vector>

namespace boost::serialization {
class access;
}

namespace corvane {

/// A bond of the parent that leaves a fragment (or joins two of its atoms without being one of
/// its bonds), with its end outside and its end inside the fragment.
struct AttachmentBond
{
    BondPtr bond;
    AtomPtr outerAtom;
    AtomPtr innerAtom;
};

class MolecularFragment
{
public:
    /// Fragment without a parent (used when loading an archive).
    MolecularFragment() = default;
    explicit MolecularFragment(const MoleculePtr& parent) : m_parent(parent) {}
    MolecularFragment(const MoleculePtr& parent, std::vector<AtomPtr> atoms,
                      std::vector<BondPtr> bonds);

    /// False when the atom is null or already listed; otherwise appends it and empties the
    /// attachment cache.
    bool addAtom(const AtomPtr& atom);
    bool addBond(const BondPtr& bond);

    std::size_t atomCount() const { return m_atoms.size(); }
    std::size_t bondCount() const { return m_bonds.size(); }
    std::vector<AtomPtr>::const_iterator atomsBegin() const { return m_atoms.begin(); }
    const std::vector<AtomPtr>& atoms() const { return m_atoms; }
    const std::vector<BondPtr>& bonds() const { return m_bonds; }
    bool hasAtom(const AtomPtr& atom) const;
    bool containsBond(const BondPtr& bond) const;

    const MoleculePtr& parent() const { return m_parent; }

    /// Exactly one atom, fewer than two bonds, and the atom is hydrogen (element type 1).
    bool isLoneHydrogen() const;

    /// Bonds of the parent that leave the fragment, or join two of its atoms without being one
    /// of its bonds; a fragment of a single bond gives that bond twice, target inside first.
    std::vector<AttachmentBond> computeAttachmentBonds() const;
    /// The attachment list, computed on first use and kept until the fragment grows.
    const std::vector<AttachmentBond>& cachedList() const;
    /// True when the atom is the outer atom of an attachment record.
    bool isAttachmentAtom(const AtomPtr& atom) const;
    bool isAttachmentBond(const BondPtr& bond) const;
    /// Inner atoms of the attachment list, in list order.
    std::vector<AtomPtr> attachmentInnerAtoms() const;

    /// Free text; the label is archived, the note is not.
    const std::string& label() const { return m_label; }
    void setLabel(const std::string& label) { m_label = label; }
    const std::string& note() const { return m_note; }
    void setNote(const std::string& note) { m_note = note; }

private:
    friend class boost::serialization::access;
    template <class Archive> void serialize(Archive& archive, unsigned int version);

    std::vector<AtomPtr> m_atoms;
    std::vector<BondPtr> m_bonds;
    MoleculePtr m_parent;
    std::string m_label;
    std::string m_note;
    /// Bonds leaving the fragment, computed on demand; emptied whenever the fragment grows.
    mutable std::vector<AttachmentBond> m_cachedList;
};

using MolecularFragmentPtr = boost::shared_ptr<MolecularFragment>;

} // namespace corvane

BOOST_CLASS_VERSION(corvane::MolecularFragment, 1)
