#pragma once

// Ordered (key, value) string annotations carried by atoms, bonds and query atoms.

#include <boost/serialization/assume_abstract.hpp>
#include <boost/serialization/export.hpp>
#include <boost/serialization/split_member.hpp>
#include <boost/serialization/version.hpp>
#include <boost/shared_ptr.hpp>

#include <string>
#include <utility>
#include <vector>

namespace corvane {

class AnnotationBase;

/// Base of Atom, Bond and QueryAtom. A derived class stored through this base is exported
/// (BOOST_CLASS_EXPORT_KEY2) under the key its get_key() returns.
class Annotations
{
public:
    using Entry = std::pair<std::string, std::string>;

    Annotations() = default;
    Annotations(const Annotations&) = default;
    Annotations& operator=(const Annotations&) = default;
    virtual ~Annotations();

    /// Archive export key of the concrete class.
    virtual const char* get_key() const = 0;

    /// Value of the first pair with the key; empty when there is none.
    std::string value(const std::string& key) const;
    /// Replaces the first pair's value in place, or appends the pair.
    void setValue(const std::string& key, const std::string& value);
    /// Removes the first pair with the key, if any.
    void remove(const std::string& key);
    /// Stores the archived boolean true.
    void setFlag(const std::string& key);
    void setArchivedInt(const std::string& key, int value);
    /// Stores the text archive of the shared pointer (export key, class version and body).
    void setArchived(const std::string& key, const boost::shared_ptr<AnnotationBase>& value);

    const std::vector<Entry>& entries() const { return m_entries; }
    void clearEntries() { m_entries.clear(); }

private:
    friend class boost::serialization::access;
    template <class Archive> void save(Archive& archive, const unsigned int version) const;
    template <class Archive> void load(Archive& archive, const unsigned int version);
    BOOST_SERIALIZATION_SPLIT_MEMBER()

    std::vector<Entry> m_entries;
};

/// Text of a Boost text archive (header included, no trailing newline) holding one value.
std::string unsignedArchiveText(unsigned int value);
std::string intArchiveText(int value);
std::string boolArchiveText(bool value);

/// Reads one unsigned from archive text into value; returns false, leaving value as it was,
/// when the text does not decode.
bool decodeArchivedUnsigned(const std::string& text, unsigned int& value);

/// Key of the reaction atom-to-atom map number.
inline constexpr char reactionMapIdKey[] = "ReactionMapID";

/// An unsigned value with a present flag.
struct OptionalUnsigned
{
    OptionalUnsigned() = default;
    OptionalUnsigned(unsigned int value, bool present) : value(value), present(present) {}
    bool isPresent() const { return present; }

    unsigned int value = 0;
    bool present = false;
};

/// True when the "ReactionMapID" value is not empty (even if it does not decode).
bool hasReactionMapId(const Annotations& annotations);
/// Empty when there is no value; otherwise the decoded number (0 when it does not decode).
OptionalUnsigned reactionMapId(const Annotations& annotations);
/// The value; throws std::exception when the optional is empty.
unsigned int reactionMapIdValue(const OptionalUnsigned& mapId);
void setReactionMapId(Annotations& annotations, unsigned int mapId);
/// Removes the key for an empty optional, stores the value otherwise.
void setOptionalReactionMapId(Annotations& annotations, const OptionalUnsigned& mapId);
void clearReactionMapId(Annotations& annotations);

} // namespace corvane

BOOST_SERIALIZATION_ASSUME_ABSTRACT(corvane::Annotations)
BOOST_CLASS_VERSION(corvane::Annotations, 2)
