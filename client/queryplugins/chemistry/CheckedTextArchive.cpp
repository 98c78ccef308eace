#include "chemistry/CheckedTextArchive.h"

#include <boost/archive/basic_archive.hpp>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <locale>

namespace corvane {

namespace {

/// No class of ours or of Boost's is near this version.
constexpr unsigned int maximumClassVersion = 255;

/// Unsigned longs are what string lengths and collection counts are read as: neither may be
/// more than the characters that remain.
class LengthCheck : public std::num_get<char>
{
public:
    using RemainingFn = std::size_t (*)(const void*);
    LengthCheck(const void* buffer, RemainingFn remaining)
        : m_buffer(buffer), m_remaining(remaining)
    {
    }

protected:
    iter_type do_get(iter_type in, iter_type end, std::ios_base& stream,
                     std::ios_base::iostate& state, unsigned long& value) const override
    {
        in = std::num_get<char>::do_get(in, end, stream, state, value);
        if (!(state & std::ios_base::failbit) && value > m_remaining(m_buffer))
            throw ArchiveTextError("archive text: length " + std::to_string(value) +
                                   " is longer than the " + std::to_string(m_remaining(m_buffer)) +
                                   " characters that remain");
        return in;
    }

private:
    const void* m_buffer;
    RemainingFn m_remaining;
};

/// "<length> serialization::archive <library version>", as Boost writes it.
void checkHeader(std::string_view text)
{
    static constexpr std::string_view signature = "serialization::archive";
    std::size_t at = 0;
    const auto skipSpace = [&] {
        while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at])))
            ++at;
    };
    const auto number = [&](unsigned long long& value) {
        const std::size_t start = at;
        value = 0;
        while (at < text.size() && at - start < 6 &&
               std::isdigit(static_cast<unsigned char>(text[at])))
            value = value * 10 + static_cast<unsigned>(text[at++] - '0');
        return at > start &&
               (at == text.size() || !std::isdigit(static_cast<unsigned char>(text[at])));
    };
    unsigned long long length = 0;
    skipSpace();
    if (!number(length) || length != signature.size() || at >= text.size() || text[at] != ' ' ||
        text.substr(at + 1, signature.size()) != signature)
        throw ArchiveTextError("archive text: no archive header");
    at += 1 + signature.size();
    unsigned long long version = 0;
    skipSpace();
    if (!number(version) || version == 0 ||
        version > static_cast<unsigned>(boost::archive::BOOST_ARCHIVE_VERSION()))
        throw ArchiveTextError("archive text: library version is not one this reader reads");
}

} // namespace

namespace detail {

CheckedTextSource::Buffer::Buffer(std::string_view text)
{
    char* begin = const_cast<char*>(text.data());
    setg(begin, begin, begin + text.size());
}

CheckedTextSource::CheckedTextSource(std::string_view text)
    : m_text(text), m_buffer(m_text), m_stream(&m_buffer)
{
    checkHeader(m_text);
    m_stream.imbue(
        std::locale(std::locale::classic(), new LengthCheck(&m_buffer, [](const void* buffer) {
                        return static_cast<const Buffer*>(buffer)->remaining();
                    })));
    // An error raised while a number is read reaches the caller as it was raised.
    m_stream.exceptions(std::ios_base::badbit);
}

CheckedTextSource::~CheckedTextSource() = default;

} // namespace detail

CheckedTextArchive::CheckedTextArchive(std::string_view text)
    : CheckedTextSource(text), boost::archive::text_iarchive(m_stream, boost::archive::no_codecvt)
{
}

CheckedTextArchive::~CheckedTextArchive()
{
    // Boost's archive syncs the stream as it closes; a refusal left the stream bad.
    m_stream.exceptions(std::ios_base::goodbit);
    m_stream.clear();
    // No failed object owns another (its load never handed it the pointer), so the order is free;
    // the innermost go first.
    for (auto object = m_pointerObjects.rbegin(); object != m_pointerObjects.rend(); ++object)
        if (object->failed && !object->sharedByBoost)
            object->destroy(object->object);
}

void CheckedTextArchive::pointerObjectConstructed(void* object, void (*destroy)(void*))
{
    m_pointerObjects.push_back({object, destroy});
}

void CheckedTextArchive::pointerLoadSucceeded(std::size_t depth, const void* loaded)
{
    if (depth < m_pointerObjects.size())
        m_pointerObjects.resize(depth);
    // A pointer back to an object still loading: Boost's shared pointer now owns that object.
    if (loaded)
        for (PointerObject& object : m_pointerObjects)
            if (object.object == loaded)
                object.sharedByBoost = true;
}

void CheckedTextArchive::pointerLoadFailed(std::size_t depth)
{
    if (depth < m_pointerObjects.size())
        m_pointerObjects[depth].failed = true;
}

void CheckedTextArchive::refuse(const std::string& what) const
{
    throw ArchiveTextError("archive text: " + what);
}

void CheckedTextArchive::vload(boost::archive::class_id_type& id)
{
    load_override(id);
    const int value = id;
    m_expect = Expect::Anything;
    m_pointerClass = -1;
    if (value == -1) {
        ++m_undeclaredSlots;
        return;
    }
    const int declared = static_cast<int>(m_classes.size());
    if (value < -1)
        refuse("negative class id " + std::to_string(value));
    if (value < declared) {
        // A class read by value before is written tracked when it is also saved through
        // pointers (a query atom of a recursive constraint's query inside a query atom).
        const ClassSlot& known = m_classes[static_cast<std::size_t>(value)];
        if (!known.declaredByPointer && !known.tracked)
            refuse("class id " + std::to_string(value) + " names no class read through a pointer");
    } else {
        if (value > declared + m_undeclaredSlots)
            refuse("class id " + std::to_string(value) + " beyond the " + std::to_string(declared) +
                   " classes declared");
        // Slots skipped over are classes Boost registered for null pointers.
        m_undeclaredSlots -= value - declared;
        m_classes.resize(static_cast<std::size_t>(value) + 1);
        for (std::size_t slot = static_cast<std::size_t>(declared); slot < m_classes.size(); ++slot)
            m_classes[slot].declaredByPointer = true;
    }
    m_pointerClass = value;
    const ClassSlot& slot = m_classes[static_cast<std::size_t>(value)];
    if (!slot.preambleRead)
        m_expect = Expect::PointerPreamble;
    else if (slot.tracked)
        m_expect = Expect::PointerObjectId;
}

void CheckedTextArchive::vload(boost::archive::class_name_type& name)
{
    // Read as a string whose length the stream checks; Boost refuses names past its key size.
    load_override(name);
    const std::string key(static_cast<const char*>(name));
    if (m_expect != Expect::PointerPreamble)
        refuse("class name \"" + key + "\" where none is declared");
    if (std::find(m_classNames.begin(), m_classNames.end(), key) != m_classNames.end())
        refuse("class \"" + key + "\" declared twice");
    m_classNames.push_back(key);
}

void CheckedTextArchive::vload(boost::archive::tracking_type& tracking)
{
    load_override(tracking);
    if (m_expect == Expect::PointerPreamble) {
        ClassSlot& slot = m_classes[static_cast<std::size_t>(m_pointerClass)];
        slot.preambleRead = true;
        slot.tracked = tracking;
        m_preambleClass = m_pointerClass;
        m_expect = Expect::PointerVersion;
        return;
    }
    // An object's class read for the first time: the next slot.
    m_classes.push_back({false, true, static_cast<bool>(tracking)});
    m_preambleClass = static_cast<int>(m_classes.size()) - 1;
    m_pointerClass = -1;
    m_expect = Expect::ObjectVersion;
}

void CheckedTextArchive::vload(boost::archive::version_type& version)
{
    load_override(version);
    const unsigned int value = version;
    if (value > maximumClassVersion)
        refuse("class version " + std::to_string(value) + " out of range");
    if (m_expect == Expect::PointerVersion)
        m_expect = m_classes[static_cast<std::size_t>(m_preambleClass)].tracked
                       ? Expect::PointerObjectId
                       : Expect::Anything;
    else
        m_expect = Expect::Anything;
}

void CheckedTextArchive::vload(boost::archive::object_id_type& id)
{
    load_override(id);
    const unsigned int value = id;
    const bool throughPointer = m_expect == Expect::PointerObjectId;
    const int pointerClass = m_pointerClass;
    m_expect = Expect::Anything;
    m_pointerClass = -1;
    const std::size_t declared = m_objectClasses.size();
    if (value > declared)
        refuse("object id " + std::to_string(value) + " beyond the " + std::to_string(declared) +
               " objects read");
    if (value == declared) {
        m_objectClasses.push_back(throughPointer ? pointerClass : -1);
        return;
    }
    // A reference to an object read before: through a pointer it must be of the pointer's class.
    if (throughPointer && m_objectClasses[value] != pointerClass)
        refuse("object id " + std::to_string(value) + " names an object of another class");
}

} // namespace corvane
