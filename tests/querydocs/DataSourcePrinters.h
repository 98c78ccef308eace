#pragma once

#include "querydocs/DataSource.h"

#include <ostream>

namespace QueryDataSource {

// Readable test failures: the column as its fields.
inline void PrintTo(const DataSource::ColumnInfo& column, std::ostream* out)
{
    const auto tribool = [](boost::logic::tribool value) {
        return boost::logic::indeterminate(value) ? "indeterminate" : value ? "true" : "false";
    };
    const ColumnDetails& d = column.details;
    *out << "{type " << int(column.type) << ", field \"" << column.field.toStdString()
         << "\", name \"" << column.name.toStdString() << "\", group \""
         << column.group.toStdString() << "\", hidden " << tribool(column.hidden) << ", function \""
         << d.function.toStdString() << "\", category " << tribool(d.category) << ", image "
         << tribool(d.image) << ", units " << (d.units ? *d.units : -999) << ", error "
         << (d.error ? *d.error : -999.0f) << ", errorColumn \"" << d.errorColumn.toStdString()
         << "\", qualifierColumn \"" << d.qualifierColumn.toStdString() << "\", display \""
         << d.display.toStdString() << "\", precision " << (d.precision ? *d.precision : -999)
         << ", factor " << tribool(d.factor) << ", endpointId \"" << d.endpointId.toStdString()
         << "\", assayId \"" << d.assayId.toStdString() << "\", format \"" << d.format.toStdString()
         << "\", dateDisplayFormat \"" << d.dateDisplayFormat.toStdString()
         << "\", dateInputFormat \"" << d.dateInputFormat.toStdString() << "\", valueRange "
         << (d.valueRange ? "set" : "unset") << ", prePopulatedValues \""
         << d.prePopulatedValues.join('|').toStdString() << "\"}";
}

inline void PrintTo(const DataSource& source, std::ostream* out)
{
    *out << "{name \"" << source.name().toStdString() << "\", " << source.columns().size()
         << " columns}";
}

} // namespace QueryDataSource
