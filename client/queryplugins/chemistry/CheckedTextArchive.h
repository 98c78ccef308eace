#pragma once

// A Boost text archive over text that came from outside the process (stored queries and
// molecules, typed annotation values, pasted snapshots). Boost's loader trusts the tokens of its
// own bookkeeping: a class id past its table indexes out of bounds, an object id names an object
// of another class, a string length is allocated before a character is read. This archive checks
// each such token as it is read and before Boost acts on it:
//   - the header: the signature and a library version this Boost can read;
//   - class ids: the null tag, a class already declared through a pointer (or read by value
//     with tracking, as classes also saved through pointers are), or the next one; a class name
//     declared once;
//   - object ids: an object already read (of the same class, through a pointer) or the next one;
//   - tracking flags and class versions within their ranges;
//   - string lengths and collection counts within the characters that remain.
// A refused text raises ArchiveTextError, which says which token was refused.
//
//     CheckedTextArchive archive(text);
//     archive >> value;

#include <boost/archive/archive_exception.hpp>
#include <boost/archive/text_iarchive.hpp>

#include <istream>
#include <memory>
#include <stdexcept>
#include <streambuf>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

/// An archive exception (callers that handle Boost's keep working) that says which token was
/// refused.
class ArchiveTextError : public boost::archive::archive_exception
{
public:
    explicit ArchiveTextError(std::string message)
        : boost::archive::archive_exception(input_stream_error), m_message(std::move(message))
    {
    }
    const char* what() const noexcept override { return m_message.c_str(); }

private:
    std::string m_message;
};

namespace detail {

/// The text and the stream the archive reads it through; a base so that it is built (and the
/// header checked) before Boost's archive reads the header.
class CheckedTextSource
{
protected:
    explicit CheckedTextSource(std::string_view text);
    ~CheckedTextSource();

    class Buffer : public std::streambuf
    {
    public:
        explicit Buffer(std::string_view text);
        std::size_t remaining() const { return static_cast<std::size_t>(egptr() - gptr()); }
    };

    std::string m_text;
    Buffer m_buffer;
    std::istream m_stream;
};

} // namespace detail

class CheckedTextArchive : private detail::CheckedTextSource, public boost::archive::text_iarchive
{
public:
    /// Throws ArchiveTextError when the header is not one this Boost writes or reads.
    explicit CheckedTextArchive(std::string_view text);
    /// Destroys the objects whose pointer loads failed (ArchivePointerOwnership.h).
    ~CheckedTextArchive() override;

    /// Bookkeeping of the objects Boost constructs for pointers, called by the overloads of
    /// ArchivePointerOwnership.h: an object as it is constructed; the number recorded, taken
    /// before a pointer is loaded; the pointer loaded (its object is owned now, and when it is
    /// an object still loading, the shared pointer Boost keeps owns that one too); the pointer
    /// failed (its object, the first recorded after `depth`, is destroyed with the archive).
    void pointerObjectConstructed(void* object, void (*destroy)(void*));
    std::size_t pointerObjectCount() const { return m_pointerObjects.size(); }
    void pointerLoadSucceeded(std::size_t depth, const void* loaded);
    void pointerLoadFailed(std::size_t depth);

private:
    void vload(boost::archive::class_id_type& id) override;
    void vload(boost::archive::class_name_type& name) override;
    void vload(boost::archive::object_id_type& id) override;
    void vload(boost::archive::tracking_type& tracking) override;
    void vload(boost::archive::version_type& version) override;

    [[noreturn]] void refuse(const std::string& what) const;

    struct ClassSlot
    {
        bool declaredByPointer = false;
        bool preambleRead = false;
        bool tracked = false;
    };
    enum class Expect
    {
        Anything,
        PointerPreamble, ///< tracking and version of the pointer's class
        PointerVersion,
        PointerObjectId,
        ObjectVersion,
    };

    struct PointerObject
    {
        void* object = nullptr;
        void (*destroy)(void*) = nullptr;
        bool failed = false;
        bool sharedByBoost = false;
    };
    std::vector<PointerObject> m_pointerObjects;

    std::vector<ClassSlot> m_classes;
    std::vector<int> m_objectClasses; ///< class of each object read through a pointer, else -1
    std::vector<std::string> m_classNames;
    /// Null pointers read: each may have registered its class in Boost's table without a token.
    int m_undeclaredSlots = 0;
    int m_pointerClass = -1;
    int m_preambleClass = -1;
    Expect m_expect = Expect::Anything;
};

} // namespace corvane
