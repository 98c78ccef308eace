// Query documents as XML.

#include "FuzzCore.h"

#include "querydocs/QueryXml.h"

#include <QtGlobal>

using namespace fuzz;
using namespace CorvaneQuery;

namespace {

// The variant changes the name, the upper bound of the range, the limit option and the number of
// criteria. Variant 3 gives 100 to 203, limit false and six criteria: the three basic ones and
// three more copies of composite.
Query sampleQuery(int variant)
{
    Query query;
    query.setDataSource("Compounds");
    query.setAggregator("Salt");
    query.setProperties({"MW", "Name"});
    // The line break, ampersand and angle brackets make the writer escape text, so the seeds
    // contain escaped characters.
    query.setNotes("Two\nlines & <brackets>");
    query.setQueryName(QStringLiteral("Sample %1").arg(variant));
    query.setOptions({{"distinct", true}, {"limit", variant % 2 == 0}});
    QueryItem composite(NUMBER);
    composite.setQueryOperator(BETWEEN);
    composite.setField("MW");
    composite.setValues({"100", QString::number(200 + variant)});
    composite.addSubItem("Name", TEXT, {});
    QueryItem text(TEXT);
    text.setQueryOperator(LIKE);
    text.setField("Name");
    text.setValues({"asp%"});
    // The date item is left without field, operator or values, so a bare item is written too.
    QList<QueryItem> criteria{text, composite, QueryItem(DATE)};
    for (int extra = 0; extra < variant; ++extra)
        criteria.append(composite);
    query.setCriteria(criteria);
    return query;
}

void dropMessages(QtMsgType, const QMessageLogContext&, const QString&) {}

} // namespace

int main(int argc, char** argv)
{
    // Installed before the first query is written, so that Qt messages from writing the seeds are
    // dropped as well as those from reading.
    qInstallMessageHandler(&dropMessages);
    Reader reader;
    reader.name = "query_xml";
    for (int variant = 0; variant < 4; ++variant) {
        const Query query = sampleQuery(variant);
        reader.seeds.push_back(QueryXmlWriter(&query).toXml().toStdString());
    }
    // The &a; token refers to the entity that the DOCTYPE token declares, so the two have an
    // effect together.
    reader.dictionary = {"<query>",     "</query>",
                         "<item ",      "</item>",
                         "<value>",     "&amp;",
                         "&#0;",        "<![CDATA[",
                         "]]>",         "<!DOCTYPE x [<!ENTITY a \"aaaa\">]>",
                         "&a;",         "\"",
                         "type=\"99\"", "operator=\"-1\""};
    reader.read = [](const std::string& input) {
        QueryXmlStatus status;
        Query read;
        // The explicit size carries zero bytes through to the parser, and fromUtf8 replaces
        // invalid sequences. Neither status nor query is checked afterwards.
        readQueryXml(status, QString::fromUtf8(input.data(), qsizetype(input.size())), read);
    };
    return run(argc, argv, reader);
}
