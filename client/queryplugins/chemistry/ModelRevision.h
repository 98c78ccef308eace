#pragma once

// Change counts of atoms and bonds, and the values that a molecule keeps for its readers.
//
// Atoms and bonds are shared between molecules and know none of them. Each one that a molecule
// has kept values from carries a change count, shared with the other atoms and bonds that were
// first watched together with it, and every change of the atom or bond moves that count. A
// molecule's kept values remember the counts of its atoms and bonds as they were, so that a change
// of one of its own atoms or bonds, through any path, leaves them unused, while changes of other
// molecules' atoms and bonds do not. A molecule drops its kept values itself when its own graph or
// rings change.

#include <atomic>
#include <cstdint>
#include <iterator>
#include <memory>
#include <utility>
#include <vector>

namespace corvane {

namespace detail {
extern std::atomic<std::uint64_t> modelRevisionCount;
}

/// A process-wide count of changes to atoms and bonds.
inline std::uint64_t modelRevision()
{
    return detail::modelRevisionCount.load(std::memory_order_acquire);
}

/// A change count shared by atoms and bonds, and held by the kept values made from them.
class SharedChangeCount
{
public:
    SharedChangeCount() = default;
    SharedChangeCount(const SharedChangeCount&) = delete;
    SharedChangeCount& operator=(const SharedChangeCount&) = delete;

    std::uint64_t value() const { return m_count.load(std::memory_order_acquire); }
    void note() { m_count.fetch_add(1, std::memory_order_acq_rel); }

    void hold() { m_holders.fetch_add(1, std::memory_order_relaxed); }
    /// Deletes the count when this was its last holder.
    void release()
    {
        if (m_holders.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete this;
    }

private:
    ~SharedChangeCount() = default;

    std::atomic<std::uint64_t> m_count{0};
    std::atomic<std::uint32_t> m_holders{1};
};

/// One holder's share of a change count (or of none).
class ChangeCountRef
{
public:
    ChangeCountRef() = default;
    /// Takes over the holder share that `count` carries.
    static ChangeCountRef adopt(SharedChangeCount* count)
    {
        ChangeCountRef ref;
        ref.m_count = count;
        return ref;
    }
    static ChangeCountRef share(SharedChangeCount* count)
    {
        if (count)
            count->hold();
        return adopt(count);
    }
    ChangeCountRef(const ChangeCountRef& other) : m_count(other.m_count)
    {
        if (m_count)
            m_count->hold();
    }
    ChangeCountRef(ChangeCountRef&& other) noexcept : m_count(std::exchange(other.m_count, nullptr))
    {
    }
    ChangeCountRef& operator=(ChangeCountRef other) noexcept
    {
        std::swap(m_count, other.m_count);
        return *this;
    }
    ~ChangeCountRef()
    {
        if (m_count)
            m_count->release();
    }

    SharedChangeCount* get() const { return m_count; }
    /// Gives up the share without releasing it.
    SharedChangeCount* detach() { return std::exchange(m_count, nullptr); }

private:
    SharedChangeCount* m_count = nullptr;
};

/// The member of an atom or a bond that notes each change of its owner. A copy is watched by
/// none; an assignment to the owner is a change.
class ChangeNotice
{
public:
    ChangeNotice() = default;
    ChangeNotice(const ChangeNotice&) noexcept {}
    ChangeNotice& operator=(const ChangeNotice&)
    {
        note();
        return *this;
    }
    ~ChangeNotice();

    /// Called by every change of the owner.
    void note()
    {
        detail::modelRevisionCount.fetch_add(1, std::memory_order_acq_rel);
        if (SharedChangeCount* count = m_count.load(std::memory_order_acquire))
            count->note();
    }

    /// The owner's change count; when it has none yet, `proposed` becomes it. Safe from several
    /// threads that only read the owner.
    SharedChangeCount* watch(SharedChangeCount* proposed) const;

private:
    mutable std::atomic<SharedChangeCount*> m_count{nullptr};
};

/// What values made from a molecule were made from: the molecule's state stamp and the change
/// counts of its atoms and bonds as they were.
class ChangeSource
{
public:
    using Counts = std::vector<std::pair<ChangeCountRef, std::uint64_t>>;

    ChangeSource() = default;
    ChangeSource(std::uint64_t stamp, Counts counts) : m_stamp(stamp)
    {
        // Most molecules have one count: it is kept inline, so that the check reads no list.
        if (!counts.empty()) {
            m_first = std::move(counts.front().first);
            m_firstValue = counts.front().second;
            m_rest.assign(std::make_move_iterator(counts.begin() + 1),
                          std::make_move_iterator(counts.end()));
        }
    }

    /// True while the owner still has the stamp `stamp` (not 0) and no count has moved.
    bool isCurrent(std::uint64_t stamp) const
    {
        if (m_stamp == 0 || stamp != m_stamp)
            return false;
        if (m_first.get() && m_first.get()->value() != m_firstValue)
            return false;
        for (const auto& [count, value] : m_rest) {
            if (count.get()->value() != value)
                return false;
        }
        return true;
    }

    std::uint64_t stamp() const { return m_stamp; }
    /// The count checked first (null when none is watched).
    const SharedChangeCount* firstCount() const { return m_first.get(); }
    /// The distinct change counts watched.
    std::size_t countsWatched() const { return (m_first.get() ? 1 : 0) + m_rest.size(); }

private:
    std::uint64_t m_stamp = 0;
    ChangeCountRef m_first;
    std::uint64_t m_firstValue = 0;
    Counts m_rest;
};

/// Collects the change counts of a molecule's atoms and bonds (see ChangeNotice::watch).
class ChangeSourceBuilder
{
public:
    explicit ChangeSourceBuilder(std::uint64_t stamp);
    void watch(const ChangeNotice& notice);
    ChangeSource finish();

private:
    std::uint64_t m_stamp;
    ChangeCountRef m_proposed;
    SharedChangeCount* m_last = nullptr;
    std::vector<SharedChangeCount*> m_seen;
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

    /// The kept values while their source is current; null otherwise.
    std::shared_ptr<const MoleculeDerivedValues> get() const;
    /// Keeps values made from `source` (taken before making them); nothing once the keeping has
    /// ended.
    void keep(std::shared_ptr<const MoleculeDerivedValues> values, ChangeSource source) const;
    /// Called by each change of the owner: drops the values and draws a new stamp.
    void drop();
    /// Called when the owner hands out a reference through which it may change unseen: drops
    /// the values and keeps none from then on.
    void end();

private:
    /// Guards the values and their source: held for a copy of a pointer and a few comparisons.
    class SpinLock
    {
    public:
        void lock();
        void unlock() { m_flag.clear(std::memory_order_release); }

    private:
        std::atomic_flag m_flag = ATOMIC_FLAG_INIT;
    };

    mutable SpinLock m_lock;
    mutable std::shared_ptr<const MoleculeDerivedValues> m_values;
    mutable ChangeSource m_source;
    /// Where the values and the count checked first lie, read without the lock so that get()
    /// starts fetching both at once; only ever prefetched, never read through.
    mutable std::atomic<const void*> m_valuesHint{nullptr};
    mutable std::atomic<const void*> m_countHint{nullptr};
    std::atomic<std::uint64_t> m_stateStamp{drawStateStamp()};
    std::atomic<bool> m_ended{false};

    static std::uint64_t drawStateStamp();
};

} // namespace corvane
