/*
 * Folds the selected columns into one record: the first non-null column is copied, and each later
 * one is merged into it through the shared text and tri-state rules and the detail table.
 */
#include "querydocs/CommonColumnInfo.h"

#include "querydocs/ColumnDetailTable.h"

namespace QueryDataSource {

DataSource::ColumnInfo
commonColumnInfo(const std::vector<std::shared_ptr<DataSource::ColumnInfo>>& columns,
                 bool* typesDiffer)
{
    // Without a non-null column this default record is returned as it is.
    DataSource::ColumnInfo result;
    bool first = true;
    for (const auto& column : columns) {
        if (!column)
            continue;
        if (first) {
            result = *column;
            result.field.clear();
            result.name.clear();
            first = false;
            continue;
        }
        // result.type stays the first column's, so each later column is compared with that one.
        if (column->type != result.type && typesDiffer)
            *typesDiffer = true;
        mergeText(result.group, column->group);
        mergeTribool(result.hidden, column->hidden);

        for (const ColumnDetailRow& row : columnDetailRows())
            row.merge(result.details, column->details);
    }
    return result;
}

} // namespace QueryDataSource
