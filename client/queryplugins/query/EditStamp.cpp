/*
 * Draws 1, 2, 3 and so on from one atomic counter, so threads drawing at once get different
 * numbers.
 */
#include "query/EditStamp.h"

#include <atomic>

std::uint64_t nextEditStamp()
{
    static std::atomic<std::uint64_t> source{0};
    return source.fetch_add(1, std::memory_order_relaxed) + 1;
}
