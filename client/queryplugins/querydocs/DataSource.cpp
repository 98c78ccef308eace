/*
 * Holds the equality of data sources and the few operations of their records that are more than
 * plain access. Comparing two sources compares their columns in order, each column compares its
 * own members and then its details, and the details go through the rows of the column-detail
 * table. Tri-states need sameTribool on the way, because their own == does not give a plain yes or
 * no.
 */
#include "querydocs/DataSource.h"

#include "querydocs/ColumnDetailTable.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace QueryDataSource {

ValueRange ValueRange::fromBounds(float lower, float upper)
{
    // Infinite bounds are not sorted. Finite ones are: 5 and 2 become 2 to 5.
    if (std::isinf(lower) || std::isinf(upper))
        return {lower, upper, true};
    if (lower > upper)
        std::swap(lower, upper);
    return {lower, upper, false};
}

void DataSource::clear()
{
    m_columns.clear();
    m_name.clear();
    m_chemistry.clear();
    m_connection.clear();
    m_sourceTemplate.clear();
}

bool sameTribool(boost::logic::tribool a, boost::logic::tribool b)
{
    // Boost's == gives indeterminate when either side is, which counts as false in a condition, so
    // two indeterminate values would look different.
    if (boost::logic::indeterminate(a) || boost::logic::indeterminate(b))
        return boost::logic::indeterminate(a) && boost::logic::indeterminate(b);
    return bool(a) == bool(b);
}

bool operator==(const ColumnDetails& a, const ColumnDetails& b)
{
    return std::ranges::all_of(columnDetailRows(),
                               [&](const ColumnDetailRow& row) { return row.same(a, b); });
}

bool operator==(const DataSource::ColumnInfo& a, const DataSource::ColumnInfo& b)
{
    return a.type == b.type && a.field == b.field && a.name == b.name && a.group == b.group &&
           sameTribool(a.hidden, b.hidden) && a.details == b.details;
}

bool operator==(const DataSource& a, const DataSource& b)
{
    return a.name() == b.name() && a.connection() == b.connection() &&
           a.sourceTemplate() == b.sourceTemplate() && a.chemistry() == b.chemistry() &&
           a.cartridge() == b.cartridge() && a.database() == b.database() &&
           a.columns() == b.columns() && a.encrypt() == b.encrypt() && a.idColumn() == b.idColumn();
}

} // namespace QueryDataSource
