#pragma once

// The query document as last shown for each data source, so that switching sources brings each
// one's criteria back. Plain values over querydocs' Query; no widgets.

#include "querydocs/Query.h"

#include <QMap>

#include <optional>

/// The document as last shown for each data source: each source's tree keeps its own check
/// states, so the properties are not kept.
class SourceQueryCache
{
public:
    /// Keeps the query for the source, less its properties.
    void keep(int sourceIndex, CorvaneQuery::Query query);
    /// The query kept for the source; none when the source has not been shown.
    std::optional<CorvaneQuery::Query> find(int sourceIndex) const;

private:
    QMap<int, CorvaneQuery::Query> m_queries;
};
