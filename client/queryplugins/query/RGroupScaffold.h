#pragma once

// R-group scaffolds (a core molecule with numbered, labelled attachment sites) and the scaffold
// query components (fixed fragments, linkers and R-group positions between query atoms), with
// their text-archive bodies.

#include "chemistry/MolecularFragment.h"
#include "chemistry/Molecule.h"
#include "query/Conditions.h"
#include "query/QueryAtom.h"
#include "query/QueryBond.h"

#include <boost/serialization/access.hpp>
#include <boost/serialization/assume_abstract.hpp>
#include <boost/serialization/collection_size_type.hpp>
#include <boost/serialization/export.hpp>
#include <boost/serialization/item_version_type.hpp>
#include <boost/serialization/library_version_type.hpp>
#include <boost/serialization/nvp.hpp>
#include <boost/serialization/split_member.hpp>
#include <boost/serialization/vector.hpp>
#include <boost/serialization/version.hpp>
#include <boost/shared_ptr.hpp>

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

struct AttachmentSiteID
{
    int number = -1;
    std::string labelText;

    template <class Archive> void serialize(Archive& archive, const unsigned int version);
};

/// A numbered, labelled site of a scaffold and the fragment of the core where it attaches.
struct ScaffoldAttachmentSite
{
    /// Number -1, empty label, code 0 and a new empty fragment.
    ScaffoldAttachmentSite();

    AttachmentSiteID id;
    int code = 0;
    /// Never empty.
    corvane::MolecularFragmentPtr fragment;

    template <class Archive> void serialize(Archive& archive, const unsigned int version);
};

using ScaffoldAttachmentSiteList = std::vector<ScaffoldAttachmentSite>;

/// A core molecule with its attachment sites in the order added. Not archived.
class RGroupScaffold
{
public:
    /// Code of every site added with addAttachmentSite.
    static constexpr int addedSiteCode = 4;

    explicit RGroupScaffold(const corvane::MoleculePtr& core) : core(core) {}

    /// Appends a site numbered by the count of sites before it, with code 4; an empty fragment
    /// pointer gives the site a new empty fragment.
    void addAttachmentSite(const std::string& labelText,
                           const corvane::MolecularFragmentPtr& fragment);

    /// Declared before the sites, so that the sites are released first.
    corvane::MoleculePtr core;
    ScaffoldAttachmentSiteList sites;
};

/// Query atoms and query bonds of a fixed piece of a query, with a name.
struct SubstructureSearchQueryFragment
{
    std::vector<QueryAtomPtr> atoms;
    std::vector<QueryBondPtr> bonds;
    std::string name;

    template <class Archive> void serialize(Archive& archive, const unsigned int version);
};

/// Base of the scaffold query components, stored through this type under the export keys of
/// the three kinds.
class RGroupScaffoldQueryComponent
{
public:
    virtual ~RGroupScaffoldQueryComponent();
    /// A copy of the component's text.
    virtual std::string label() const = 0;

    int id = -1;

    template <class Archive> void serialize(Archive& archive, const unsigned int version);
};

/// A fixed piece of an R-group query.
class ScaffoldFragment final : public RGroupScaffoldQueryComponent
{
public:
    /// The fragment's name.
    std::string label() const override;

    SubstructureSearchQueryFragment fragment;

    template <class Archive> void serialize(Archive& archive, const unsigned int version);
};

/// Two query atoms joined under a length condition.
class ScaffoldLinker final : public RGroupScaffoldQueryComponent
{
public:
    std::string label() const override;

    std::string labelText;
    QueryAtomPtr firstAtom;
    QueryAtomPtr secondAtom;
    Conditions::IntConditionPtr lengthCondition;

    template <class Archive> void serialize(Archive& archive, const unsigned int version);
};

/// A labelled R-group position between query atoms.
class ScaffoldRGroup final : public RGroupScaffoldQueryComponent
{
public:
    /// Where secondAtom came from.
    enum SecondAtomOrigin : int
    {
        /// Read from the archive, or a new object.
        StoredAtom = 0,
        /// Made from a stored position (archives of version 2).
        FromStoredPosition = 1,
        /// The archive had no second atom (versions 0 and 1).
        NotStored = 2,
    };

    std::string label() const override;

    std::string labelText;
    QueryAtomPtr firstAtom;
    QueryAtomPtr secondAtom;
    /// Not archived.
    int secondAtomOrigin = StoredAtom;

    template <class Archive> void save(Archive& archive, const unsigned int version) const;
    template <class Archive> void load(Archive& archive, const unsigned int version);
    template <class Archive> void serialize(Archive& archive, const unsigned int version)
    {
        boost::serialization::split_member(archive, *this, version);
    }
};

using ScaffoldFragmentList = std::vector<ScaffoldFragment>;
using ScaffoldLinkerList = std::vector<ScaffoldLinker>;
using ScaffoldRGroupList = std::vector<ScaffoldRGroup>;

namespace scaffold_detail {

/// Upper bound of what a stored count makes the loader reserve.
inline constexpr std::size_t maxReservedItems = 1024;

/// Boost's collection body (count, item version, items). Items are loaded in place, so tracked
/// elements keep the address the archive recorded while the list stays within its reservation,
/// and a damaged count reserves no more than maxReservedItems.
template <class Archive, class T> void serializeList(Archive& archive, std::vector<T>& items)
{
    if constexpr (Archive::is_saving::value) {
        boost::serialization::stl::save_collection<Archive, std::vector<T>>(archive, items);
    } else {
        boost::serialization::collection_size_type count;
        archive >> BOOST_SERIALIZATION_NVP(count);
        boost::serialization::item_version_type itemVersion(0);
        if (boost::serialization::library_version_type(3) < archive.get_library_version())
            archive >> BOOST_SERIALIZATION_NVP(itemVersion);
        items.clear();
        items.reserve(std::min<std::size_t>(count, maxReservedItems));
        for (std::size_t index = 0; index < count; ++index) {
            items.emplace_back();
            archive >> boost::serialization::make_nvp("item", items.back());
        }
    }
}

} // namespace scaffold_detail

template <class Archive>
void serialize(Archive& archive, ScaffoldAttachmentSiteList& sites, const unsigned int /*version*/)
{
    scaffold_detail::serializeList(archive, sites);
}
template <class Archive>
void serialize(Archive& archive, ScaffoldFragmentList& fragments, const unsigned int /*version*/)
{
    scaffold_detail::serializeList(archive, fragments);
}
template <class Archive>
void serialize(Archive& archive, ScaffoldLinkerList& linkers, const unsigned int /*version*/)
{
    scaffold_detail::serializeList(archive, linkers);
}
template <class Archive>
void serialize(Archive& archive, ScaffoldRGroupList& groups, const unsigned int /*version*/)
{
    scaffold_detail::serializeList(archive, groups);
}

BOOST_SERIALIZATION_ASSUME_ABSTRACT(RGroupScaffoldQueryComponent)
BOOST_CLASS_VERSION(AttachmentSiteID, 0)
BOOST_CLASS_VERSION(ScaffoldAttachmentSite, 0)
BOOST_CLASS_VERSION(SubstructureSearchQueryFragment, 0)
BOOST_CLASS_VERSION(RGroupScaffoldQueryComponent, 0)
BOOST_CLASS_VERSION(ScaffoldFragment, 0)
BOOST_CLASS_VERSION(ScaffoldLinker, 0)
BOOST_CLASS_VERSION(ScaffoldRGroup, 3)
BOOST_CLASS_EXPORT_KEY2(ScaffoldFragment, "ScaffoldFragment")
BOOST_CLASS_EXPORT_KEY2(ScaffoldLinker, "ScaffoldLinker")
BOOST_CLASS_EXPORT_KEY2(ScaffoldRGroup, "ScaffoldRGroup")
