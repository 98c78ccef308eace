/*
 * Builds attachment sites for scaffolds and defines the archive bodies of those sites and of the
 * scaffold query components. Most types use one serialize function for both directions, so the
 * order of its statements is the stored format. Each component kind archives its base part first
 * and its own fields after it. ScaffoldRGroup separates save from load because its older versions
 * stored the second atom differently or not at all.
 */
#include "query/RGroupScaffold.h"

#include "chemistry/ArchiveCollections.h"
#include "chemistry/ArchivePointerOwnership.h"
#include "chemistry/Coordinates.h"
#include "query/ClassVersion.h"

#include <boost/archive/text_iarchive.hpp>
#include <boost/archive/text_oarchive.hpp>
#include <boost/make_shared.hpp>
#include <boost/serialization/base_object.hpp>
#include <boost/serialization/string.hpp>

// Registers the three concrete kinds under the keys declared in the header, so that one stored
// through a base pointer is rebuilt as the right class. Boost needs the archive headers included
// before these lines.
BOOST_CLASS_EXPORT_IMPLEMENT(ScaffoldFragment)
BOOST_CLASS_EXPORT_IMPLEMENT(ScaffoldLinker)
BOOST_CLASS_EXPORT_IMPLEMENT(ScaffoldRGroup)

// Lists of shared query atoms and bonds are read one pointer at a time.
template <class Archive>
void serialize(Archive& archive, std::vector<QueryAtomPtr>& atoms, const unsigned int /*version*/)
{
    // More specialized than Boost's general vector overload, so it is the one chosen for lists of
    // query atoms.
    corvane::serializeCollectionBody(archive, atoms);
}
template <class Archive>
void serialize(Archive& archive, std::vector<QueryBondPtr>& bonds, const unsigned int /*version*/)
{
    corvane::serializeCollectionBody(archive, bonds);
}

ScaffoldAttachmentSite::ScaffoldAttachmentSite()
    : fragment(boost::make_shared<corvane::MolecularFragment>())
{
}

void RGroupScaffold::addAttachmentSite(const std::string& labelText,
                                       const corvane::MolecularFragmentPtr& fragment)
{
    ScaffoldAttachmentSite site;
    // Taken before the append: the first site gets 0 and the third gets 2. The number equals the
    // position in the list only while sites are not removed or reordered.
    site.id.number = static_cast<int>(sites.size());
    site.id.labelText = labelText;
    site.code = addedSiteCode;
    // The constructor already made a new fragment, so an empty argument just leaves that one in
    // place.
    if (fragment)
        site.fragment = fragment;
    sites.push_back(site);
}

RGroupScaffoldQueryComponent::~RGroupScaffoldQueryComponent() = default;

std::string ScaffoldFragment::label() const
{
    return fragment.name;
}

std::string ScaffoldLinker::label() const
{
    return labelText;
}

std::string ScaffoldRGroup::label() const
{
    return labelText;
}

template <class Archive>
void AttachmentSiteID::serialize(Archive& archive, const unsigned int version)
{
    corvane::refuseNewerClassVersion<AttachmentSiteID, Archive>(version, "AttachmentSiteID");
    archive& number;
    archive& labelText;
}

template <class Archive>
void ScaffoldAttachmentSite::serialize(Archive& archive, const unsigned int version)
{
    corvane::refuseNewerClassVersion<ScaffoldAttachmentSite, Archive>(version,
                                                                      "ScaffoldAttachmentSite");
    archive& id;
    archive& code;
    archive& fragment;
    // An archive can hold a null fragment pointer, so the rule is restored after loading. Saving
    // skips this block and leaves the site unchanged.
    if constexpr (Archive::is_loading::value) {
        // A site always points at a fragment.
        if (!fragment)
            fragment = boost::make_shared<corvane::MolecularFragment>();
    }
}

template <class Archive>
void SubstructureSearchQueryFragment::serialize(Archive& archive, const unsigned int version)
{
    corvane::refuseNewerClassVersion<SubstructureSearchQueryFragment, Archive>(
        version, "SubstructureSearchQueryFragment");
    archive& atoms;
    archive& bonds;
    archive& name;
}

template <class Archive>
void RGroupScaffoldQueryComponent::serialize(Archive& archive, const unsigned int version)
{
    corvane::refuseNewerClassVersion<RGroupScaffoldQueryComponent, Archive>(
        version, "RGroupScaffoldQueryComponent");
    // Only the id is common to all kinds; the derived classes reach this body through base_object.
    archive& id;
}

template <class Archive>
void ScaffoldFragment::serialize(Archive& archive, const unsigned int version)
{
    corvane::refuseNewerClassVersion<ScaffoldFragment, Archive>(version, "ScaffoldFragment");
    // Besides archiving the base part, base_object registers the link between the two classes that
    // Boost needs to convert pointers between them.
    archive& boost::serialization::base_object<RGroupScaffoldQueryComponent>(*this);
    archive& fragment;
}

template <class Archive>
void ScaffoldLinker::serialize(Archive& archive, const unsigned int version)
{
    corvane::refuseNewerClassVersion<ScaffoldLinker, Archive>(version, "ScaffoldLinker");
    archive& boost::serialization::base_object<RGroupScaffoldQueryComponent>(*this);
    archive& labelText;
    archive& firstAtom;
    archive& secondAtom;
    archive& lengthCondition;
}

template <class Archive>
void ScaffoldRGroup::save(Archive& archive, const unsigned int /*version*/) const
{
    // Writes the version 3 layout, with the second atom as a full object. Changing these fields
    // means raising the class version and adding a branch to load.
    archive& boost::serialization::base_object<RGroupScaffoldQueryComponent>(*this);
    archive& labelText;
    archive& firstAtom;
    archive& secondAtom;
}

template <class Archive> void ScaffoldRGroup::load(Archive& archive, const unsigned int version)
{
    corvane::refuseNewerClassVersion<ScaffoldRGroup, Archive>(version, "ScaffoldRGroup");
    archive& boost::serialization::base_object<RGroupScaffoldQueryComponent>(*this);
    archive& labelText;
    archive& firstAtom;
    if (version >= 3) {
        archive& secondAtom;
        // Set in every branch, so an object that is loaded again does not keep the origin of its
        // earlier contents.
        secondAtomOrigin = StoredAtom;
    } else if (version == 2) {
        // Version 2 holds coordinates where the atom would be. A label "R1" with position (1.5, 2)
        // gives a new query atom at that position labelled "R1", so labelText must be read before
        // this point.
        corvane::XYCoordinate position;
        archive& position;
        secondAtom = boost::make_shared<QueryAtom>();
        secondAtom->setPosition(position);
        secondAtom->setLabel(labelText);
        secondAtomOrigin = FromStoredPosition;
    } else {
        // Nothing is read here and secondAtom is left alone, so it stays empty in a newly made
        // object.
        secondAtomOrigin = NotStored;
    }
}

// Only text archives are instantiated, so code that uses a binary archive with these classes would
// fail to link.
#define VARNEX_INSTANTIATE_SERIALIZE(Class)                                                        \
    template void Class::serialize(boost::archive::text_oarchive&, const unsigned int);            \
    template void Class::serialize(boost::archive::text_iarchive&, const unsigned int);

VARNEX_INSTANTIATE_SERIALIZE(AttachmentSiteID)
VARNEX_INSTANTIATE_SERIALIZE(ScaffoldAttachmentSite)
VARNEX_INSTANTIATE_SERIALIZE(SubstructureSearchQueryFragment)
VARNEX_INSTANTIATE_SERIALIZE(RGroupScaffoldQueryComponent)
VARNEX_INSTANTIATE_SERIALIZE(ScaffoldFragment)
VARNEX_INSTANTIATE_SERIALIZE(ScaffoldLinker)

#undef VARNEX_INSTANTIATE_SERIALIZE

template void ScaffoldRGroup::save(boost::archive::text_oarchive&, const unsigned int) const;
// Instantiated apart from the others because this class defines serialize in the header, where it
// forwards to save or load; only those two bodies live here.
template void ScaffoldRGroup::load(boost::archive::text_iarchive&, const unsigned int);
