/*
 * Stores one query per source index with its properties emptied; keeping again replaces the
 * earlier one, and find returns a copy.
 */
#include "querytool/SourceQueryCache.h"

void SourceQueryCache::keep(int sourceIndex, CorvaneQuery::Query query)
{
    query.setProperties({});
    m_queries[sourceIndex] = std::move(query);
}

std::optional<CorvaneQuery::Query> SourceQueryCache::find(int sourceIndex) const
{
    const auto found = m_queries.constFind(sourceIndex);
    if (found == m_queries.constEnd())
        return std::nullopt;
    return *found;
}
