#include "chemistry/Annotations.h"

#include "chemistry/ArchivePointerOwnership.h"
#include "chemistry/ArchiveVersion.h"
#include "chemistry/CheckedTextArchive.h"
#include "chemistry/TypedAnnotation.h"

#include <boost/archive/binary_iarchive.hpp>
#include <boost/archive/binary_oarchive.hpp>
#include <boost/archive/text_iarchive.hpp>
#include <boost/archive/text_oarchive.hpp>
#include <boost/serialization/collection_size_type.hpp>
#include <boost/serialization/item_version_type.hpp>
#include <boost/serialization/map.hpp>
#include <boost/serialization/string.hpp>
#include <boost/serialization/tracking.hpp>
#include <boost/serialization/utility.hpp>
#include <boost/serialization/vector.hpp>

#include <algorithm>
#include <exception>
#include <functional>
#include <map>
#include <sstream>

BOOST_CLASS_EXPORT_IMPLEMENT(corvane::Annotation<int>)
BOOST_CLASS_EXPORT_IMPLEMENT(corvane::Annotation<unsigned int>)
BOOST_CLASS_EXPORT_IMPLEMENT(corvane::Annotation<double>)
BOOST_CLASS_EXPORT_IMPLEMENT(corvane::Annotation<std::string>)
BOOST_CLASS_EXPORT_IMPLEMENT(corvane::Annotation<std::vector<int>>)
BOOST_CLASS_EXPORT_IMPLEMENT(corvane::Annotation<bool>)

namespace corvane {

namespace {

template <class T> std::string archiveTextOf(const T& value)
{
    std::ostringstream out;
    boost::archive::text_oarchive archive(out);
    archive << value;
    // Taken before the archive closes, so without its trailing newline.
    return out.str();
}

using TypedEntry = std::pair<std::string, boost::shared_ptr<AnnotationBase>>;

/// Archive form of a Boost-serialized list (a class preamble, the count, the item version,
/// then the items). Loading reads element by element, so that a corrupt count fails at the end
/// of the data instead of allocating for it; each item read goes to the consumer.
template <class Item> class CollectionForm
{
public:
    using Consumer = std::function<void(Item&&)>;

    explicit CollectionForm(const std::vector<Item>* items) : m_items(items) {}
    explicit CollectionForm(Consumer consume) : m_consume(std::move(consume)) {}

private:
    friend class boost::serialization::access;

    template <class Archive> void save(Archive& archive, const unsigned int) const
    {
        const boost::serialization::collection_size_type count(m_items->size());
        const boost::serialization::item_version_type itemVersion(
            boost::serialization::version<Item>::value);
        archive << BOOST_SERIALIZATION_NVP(count);
        archive << BOOST_SERIALIZATION_NVP(itemVersion);
        for (const Item& item : *m_items)
            archive << boost::serialization::make_nvp("item", item);
    }

    template <class Archive> void load(Archive& archive, const unsigned int)
    {
        const boost::archive::library_version_type libraryVersion(archive.get_library_version());
        boost::serialization::collection_size_type count;
        archive >> BOOST_SERIALIZATION_NVP(count);
        boost::serialization::item_version_type itemVersion(0);
        if (boost::archive::library_version_type(3) < libraryVersion)
            archive >> BOOST_SERIALIZATION_NVP(itemVersion);
        for (std::size_t index = 0; index < count; ++index) {
            Item item;
            archive >> boost::serialization::make_nvp("item", item);
            m_consume(std::move(item));
        }
    }
    BOOST_SERIALIZATION_SPLIT_MEMBER()

    const std::vector<Item>* m_items = nullptr;
    Consumer m_consume;
};

// Version 2 stores a list of string pairs; versions 1 and 0 a list and a map of typed values.
// One form per stored container type, so that each has its own class preamble.
struct EntryList : CollectionForm<Annotations::Entry>
{
    using CollectionForm::CollectionForm;
};
struct TypedEntryList : CollectionForm<TypedEntry>
{
    using CollectionForm::CollectionForm;
};
struct TypedEntryMap : CollectionForm<TypedEntry>
{
    using CollectionForm::CollectionForm;
};

} // namespace
} // namespace corvane

BOOST_CLASS_TRACKING(corvane::EntryList, boost::serialization::track_never)
BOOST_CLASS_TRACKING(corvane::TypedEntryList, boost::serialization::track_never)
BOOST_CLASS_TRACKING(corvane::TypedEntryMap, boost::serialization::track_never)

namespace corvane {

Annotations::~Annotations() = default;

std::string Annotations::value(const std::string& key) const
{
    for (const Entry& entry : m_entries)
        if (entry.first == key)
            return entry.second;
    return {};
}

void Annotations::setValue(const std::string& key, const std::string& value)
{
    for (Entry& entry : m_entries) {
        if (entry.first == key) {
            entry.second = value;
            return;
        }
    }
    m_entries.emplace_back(key, value);
}

void Annotations::remove(const std::string& key)
{
    const auto found = std::find_if(m_entries.begin(), m_entries.end(),
                                    [&key](const Entry& entry) { return entry.first == key; });
    if (found != m_entries.end())
        m_entries.erase(found);
}

void Annotations::setFlag(const std::string& key)
{
    setValue(key, boolArchiveText(true));
}

void Annotations::setArchivedInt(const std::string& key, int value)
{
    setValue(key, intArchiveText(value));
}

void Annotations::setArchived(const std::string& key,
                              const boost::shared_ptr<AnnotationBase>& value)
{
    setValue(key, archiveTextOf(value));
}

template <class Archive> void Annotations::save(Archive& archive, const unsigned int) const
{
    archive << EntryList(&m_entries);
}

template <class Archive> void Annotations::load(Archive& archive, const unsigned int version)
{
    refuseNewerClassVersion<Annotations>(version, "corvane::Annotations");
    if (version >= 2) {
        EntryList entries([this](Entry&& entry) { m_entries.push_back(std::move(entry)); });
        archive >> entries;
    } else if (version == 1) {
        // A list of typed values: converted in list order as version 0's are.
        TypedEntryList entries(
            [this](TypedEntry&& entry) { setArchived(entry.first, entry.second); });
        archive >> entries;
    } else {
        // A map of typed values: converted in key order.
        std::map<std::string, boost::shared_ptr<AnnotationBase>> typed;
        TypedEntryMap entries([&typed](TypedEntry&& entry) { typed.insert(std::move(entry)); });
        archive >> entries;
        for (const auto& [key, value] : typed)
            setArchived(key, value);
    }
}

template void Annotations::save(boost::archive::text_oarchive&, const unsigned int) const;
template void Annotations::save(boost::archive::binary_oarchive&, const unsigned int) const;
template void Annotations::load(boost::archive::text_iarchive&, const unsigned int);
template void Annotations::load(boost::archive::binary_iarchive&, const unsigned int);

std::string unsignedArchiveText(unsigned int value)
{
    return archiveTextOf(value);
}

std::string intArchiveText(int value)
{
    return archiveTextOf(value);
}

std::string boolArchiveText(bool value)
{
    return archiveTextOf(value);
}

bool decodeArchivedUnsigned(const std::string& text, unsigned int& value)
{
    try {
        CheckedTextArchive archive(text);
        unsigned int decoded = 0;
        archive >> decoded;
        value = decoded;
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool hasReactionMapId(const Annotations& annotations)
{
    return !annotations.value(reactionMapIdKey).empty();
}

OptionalUnsigned reactionMapId(const Annotations& annotations)
{
    const std::string text = annotations.value(reactionMapIdKey);
    if (text.empty())
        return {};
    unsigned int mapId = 0;
    decodeArchivedUnsigned(text, mapId);
    return {mapId, true};
}

unsigned int reactionMapIdValue(const OptionalUnsigned& mapId)
{
    if (!mapId.isPresent())
        throw std::exception();
    return mapId.value;
}

void setReactionMapId(Annotations& annotations, unsigned int mapId)
{
    annotations.setValue(reactionMapIdKey, unsignedArchiveText(mapId));
}

void setOptionalReactionMapId(Annotations& annotations, const OptionalUnsigned& mapId)
{
    if (mapId.isPresent())
        setReactionMapId(annotations, mapId.value);
    else
        clearReactionMapId(annotations);
}

void clearReactionMapId(Annotations& annotations)
{
    annotations.remove(reactionMapIdKey);
}

} // namespace corvane
