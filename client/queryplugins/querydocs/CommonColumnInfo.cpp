#include "querydocs/CommonColumnInfo.h"

namespace QueryDataSource {

namespace {

void mergeText(QString& result, const QString& value)
{
    if (result != value)
        result.clear();
}

// An indeterminate value on either side leaves the result as it is.
void mergeTribool(boost::logic::tribool& result, boost::logic::tribool value)
{
    if (boost::logic::indeterminate(result) || boost::logic::indeterminate(value))
        return;
    if (bool(result) != bool(value))
        result = boost::logic::indeterminate;
}

template <typename T>
void mergeOptional(boost::optional<T>& result, const boost::optional<T>& value)
{
    if (!result || !value || !(*result == *value))
        result.reset();
}

} // namespace

DataSource::ColumnInfo
commonColumnInfo(const std::vector<std::shared_ptr<DataSource::ColumnInfo>>& columns,
                 bool* typesDiffer)
{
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
        if (column->type != result.type && typesDiffer)
            *typesDiffer = true;
        mergeText(result.group, column->group);
        mergeTribool(result.hidden, column->hidden);

        ColumnDetails& merged = result.details;
        const ColumnDetails& details = column->details;
        mergeText(merged.function, details.function);
        mergeText(merged.errorColumn, details.errorColumn);
        mergeText(merged.qualifierColumn, details.qualifierColumn);
        mergeText(merged.display, details.display);
        mergeText(merged.endpointId, details.endpointId);
        mergeText(merged.assayId, details.assayId);
        mergeText(merged.format, details.format);
        mergeText(merged.dateDisplayFormat, details.dateDisplayFormat);
        mergeText(merged.dateInputFormat, details.dateInputFormat);
        mergeTribool(merged.category, details.category);
        mergeTribool(merged.image, details.image);
        mergeTribool(merged.factor, details.factor);
        mergeOptional(merged.units, details.units);
        mergeOptional(merged.precision, details.precision);
        mergeOptional(merged.error, details.error);
        mergeOptional(merged.valueRange, details.valueRange);
    }
    return result;
}

} // namespace QueryDataSource
