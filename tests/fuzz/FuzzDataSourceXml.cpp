// Data-source descriptions as XML.

#include "FuzzCore.h"

#include "querydocs/DataSourceConverter.h"

#include <QtGlobal>

using namespace fuzz;
using namespace CorvaneQuery;
using namespace QueryDataSource;

namespace {

DataSource sampleSource(int columnCount)
{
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
        info.type = FieldType(i % 7);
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

void dropMessages(QtMsgType, const QMessageLogContext&, const QString&) {}

} // namespace

int main(int argc, char** argv)
{
    qInstallMessageHandler(&dropMessages);
    Reader reader;
    reader.name = "datasource_xml";
    for (int columns : {0, 1, 5, 12}) {
        DataSource source = sampleSource(columns);
        reader.seeds.push_back(DataSourceConverter(&source).writeDataSourceXml().toStdString());
    }
    reader.dictionary = {"<source ",    "</source>",     "<column ",  "</column>", "<property>",
                         "&amp;",       "&#0;",          "<![CDATA[", "]]>",       "units=\"-1\"",
                         "type=\"99\"", "error=\"nan\"", "\""};
    reader.read = [](const std::string& input) {
        DataSource source;
        QString message;
        DataSourceConverter(&source).readDataSourceXml(
            QString::fromUtf8(input.data(), qsizetype(input.size())), &message);
    };
    return run(argc, argv, reader);
}
