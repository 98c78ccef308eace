#pragma once

// A process-wide count of changes to atoms, bonds and molecules. Values derived from a molecule
// and stamped with the count stay valid while the count has not moved.

#include <atomic>
#include <cstdint>

namespace corvane {

namespace detail {
extern std::atomic<std::uint64_t> modelRevisionCount;
}

inline std::uint64_t modelRevision()
{
    return detail::modelRevisionCount.load(std::memory_order_acquire);
}

/// Called by every change to an atom, a bond, a molecule's graph or its rings.
inline void noteModelChange()
{
    detail::modelRevisionCount.fetch_add(1, std::memory_order_acq_rel);
}

/// A member that notes a change whenever its owner is assigned to.
struct AssignmentNotice
{
    AssignmentNotice() = default;
    AssignmentNotice(const AssignmentNotice&) = default;
    AssignmentNotice& operator=(const AssignmentNotice&)
    {
        noteModelChange();
        return *this;
    }
};

/// Base of values that a caller derives from a molecule and keeps with it (see
/// Molecule::keepDerivedValues).
class MoleculeDerivedValues
{
public:
    virtual ~MoleculeDerivedValues();
};

} // namespace corvane
