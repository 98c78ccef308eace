#pragma once

// Edit stamps: every change of a query object draws a new number from one process-wide,
// increasing source, so an object whose stamp is unchanged has not been changed since, and the
// greatest stamp of an object and the objects it holds moves with a change of any of them.

#include <cstdint>

/// A number never drawn before in this process.
std::uint64_t nextEditStamp();

/// The stamp of its owner's last change. A new or copied owner, and an assigned one, start with a
/// new stamp.
class EditStamp
{
public:
    EditStamp() : m_value(nextEditStamp()) {}
    EditStamp(const EditStamp&) : m_value(nextEditStamp()) {}
    EditStamp& operator=(const EditStamp&)
    {
        note();
        return *this;
    }

    void note() { m_value = nextEditStamp(); }
    std::uint64_t value() const { return m_value; }

private:
    std::uint64_t m_value;
};

/// The greatest of the owner's own stamp and those of the objects it holds (null pointers aside).
template <class List> std::uint64_t greatestEditStamp(std::uint64_t own, const List& held)
{
    for (const auto& object : held)
        if (object)
            if (const std::uint64_t stamp = object->editStamp(); stamp > own)
                own = stamp;
    return own;
}
