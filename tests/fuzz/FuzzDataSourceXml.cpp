// Data-source descriptions as XML; the numbers of what was read are written so that they read
// back equal.

#include "FuzzCore.h"
#include "FuzzSeeds.h"

#include "../querydocs/SampleDataSource.h"

#include "querydocs/DataSourceConverter.h"

#include <QtGlobal>

#include <cmath>

using namespace fuzz;
using namespace CorvaneQuery;
using namespace QueryDataSource;

namespace {

// Discards Qt's messages, so that malformed documents do not fill the log. The handler is
// installed before run() forks, so the children inherit it.
void dropMessages(QtMsgType, const QMessageLogContext&, const QString&) {}

} // namespace

int main(int argc, char** argv)
{
    qInstallMessageHandler(&dropMessages);
    Reader reader;
    reader.name = "datasource_xml";
    // The converter writes these seeds itself, from no columns to twelve, so mutations start from
    // its own format.
    for (int columns : {0, 1, 5, 12}) {
        DataSource source = querydocstest::sampleSource(columns);
        reader.seeds.push_back(DataSourceConverter(&source).writeDataSourceXml().toStdString());
    }
    {
        DataSource source = querydocstest::sampleSource(2);
        // 0.1234567 has seven significant digits and would change if written with six; 2147483648
        // is 2^31, one above the largest signed 32-bit integer.
        source.columns()[0].details.error = 0.1234567f;
        source.columns()[1].details.error = 2147483648.0f;
        reader.seeds.push_back(DataSourceConverter(&source).writeDataSourceXml().toStdString());
    }
    reader.dictionary = {"<source ",
                         "</source>",
                         "<column ",
                         "</column>",
                         "<property>",
                         "&amp;",
                         "&#0;",
                         "<![CDATA[",
                         "]]>",
                         "units=\"-1\"",
                         "type=\"99\"",
                         "error=\"nan\"",
                         "\"",
                         "error=\"0.1234567\"",
                         "error=\"1e-45\"",
                         "error=\"3.4028235e+38\""};
    // Reads the input, writes the result and reads that again. The first result is the reference,
    // not the input, because a mutated document may be read only in part.
    reader.read = [](const std::string& input) {
        DataSource source;
        QString message;
        // The explicit size keeps what follows a zero byte, which a mutation can insert.
        DataSourceConverter(&source).readDataSourceXml(
            QString::fromUtf8(input.data(), qsizetype(input.size())), &message);
        DataSource again;
        DataSourceConverter(&again).readDataSourceXml(
            DataSourceConverter(&source).writeDataSourceXml(), &message);
        // Texts that XML cannot carry may end the second reading early; the numbers of the
        // columns it reads must be those written.
        const auto& first = source.columns();
        const auto& second = again.columns();
        // Compares only the columns that both readings have, so an input that yields none passes.
        for (qsizetype i = 0; i < std::min(first.size(), second.size()); ++i) {
            const auto& a = first[i].details;
            const auto& b = second[i].details;
            // The error must be set in both readings or in neither. NaN is unequal to itself, so a
            // pair of NaNs is accepted separately; without that, an error of "nan" would be
            // reported as changed.
            const bool errorKept =
                bool(a.error) == bool(b.error) && (!a.error || *a.error == *b.error ||
                                                   (std::isnan(*a.error) && std::isnan(*b.error)));
            if (!errorKept || a.units != b.units || a.precision != b.precision)
                fail("a number of a data source does not read back as it was written");
        }
    };
    return run(argc, argv, reader);
}
