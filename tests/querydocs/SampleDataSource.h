#pragma once

// A data source whose every field holds something a writer must escape or keep: shared by the
// round-trip tests and the fuzz driver's seeds.

#include "querydocs/DataSource.h"

namespace querydocstest {

inline QueryDataSource::DataSource sampleSource(int columnCount = 5)
{
    using QueryDataSource::DataSource;
    DataSource source;
    source.setName("Sample & <source>");
    source.setConnection("SQLITE@/tmp/x.db");
    source.setTemplate("select * from \"t\"");
    source.setChemistry("smiles");
    source.setIdColumn("id");
    QList<DataSource::ColumnInfo> columns;
    for (int i = 0; i < columnCount; ++i) {
        DataSource::ColumnInfo info;
        info.field = QStringLiteral("f%1").arg(i);
        info.name = QStringLiteral("Column %1 <%1>").arg(i);
        info.type = CorvaneQuery::FieldType(i % 7);
        info.group = i % 2 ? "odd" : "";
        info.details.units = i;
        info.details.error = 0.5f * float(i);
        info.details.prePopulatedValues = {"a", "", "b c"};
        info.details.dateInputFormat = "%d/%m/%Y";
        columns.append(info);
    }
    source.setColumns(columns);
    return source;
}

} // namespace querydocstest
