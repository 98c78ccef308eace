// Data-source descriptions as XML.

#include "FuzzCore.h"

#include "../querydocs/SampleDataSource.h"

#include "querydocs/DataSourceConverter.h"

#include <QtGlobal>

using namespace fuzz;
using namespace CorvaneQuery;
using namespace QueryDataSource;

namespace {

void dropMessages(QtMsgType, const QMessageLogContext&, const QString&) {}

} // namespace

int main(int argc, char** argv)
{
    qInstallMessageHandler(&dropMessages);
    Reader reader;
    reader.name = "datasource_xml";
    for (int columns : {0, 1, 5, 12}) {
        DataSource source = querydocstest::sampleSource(columns);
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
