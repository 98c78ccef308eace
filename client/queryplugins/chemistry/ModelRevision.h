#pragma once

// A process-wide count of changes to atoms and bonds, and the values that a molecule keeps for
// its readers. Atoms and bonds are shared between molecules and know none of them, so a change of
// one moves the count and values stamped with an older count are not used; a molecule drops its
// kept values itself when its own graph or rings change.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

namespace corvane {

namespace detail {
extern std::atomic<std::uint64_t> modelRevisionCount;
}

inline std::uint64_t modelRevision()
{
    return detail::modelRevisionCount.load(std::memory_order_acquire);
}

/// Called by every change to an atom or a bond.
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

/// The derived values a molecule keeps: made by one reader and shared with every later reader of
/// the same state, from any thread, each reader holding them while it reads. A copy starts
/// without them and an assignment drops them.
class KeptDerivedValues
{
public:
    KeptDerivedValues() = default;
    KeptDerivedValues(const KeptDerivedValues&) {}
    KeptDerivedValues& operator=(const KeptDerivedValues&);

    /// Names the owner in its present state: no other owner and no other state of this one has
    /// the same stamp (a copy, an assignment and each change draw a new one). 0 once the keeping
    /// has ended, when the owner may change unseen.
    std::uint64_t stateStamp() const;

    /// The kept values while no atom or bond has changed since they were made; null otherwise.
    std::shared_ptr<const MoleculeDerivedValues> get() const;
    /// Keeps values made when the count was `revision` (read before making them); nothing once
    /// the keeping has ended.
    void keep(std::shared_ptr<const MoleculeDerivedValues> values, std::uint64_t revision) const;
    /// Called by each change of the owner: drops the values and draws a new stamp.
    void drop();
    /// Called when the owner hands out a reference through which it may change unseen: drops
    /// the values and keeps none from then on.
    void end();

private:
    mutable std::mutex m_mutex;
    mutable std::shared_ptr<const MoleculeDerivedValues> m_values;
    mutable std::uint64_t m_revision = 0;
    std::atomic<std::uint64_t> m_stateStamp{drawStateStamp()};
    std::atomic<bool> m_ended{false};

    static std::uint64_t drawStateStamp();
};

} // namespace corvane
