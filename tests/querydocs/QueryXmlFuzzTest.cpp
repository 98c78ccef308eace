/*
 * Damages the XML text of one sample query in two ways, by cutting it at each length and by random
 * edits, and feeds the result to the reader. Cut text must give an error yet keep a prefix of the
 * criteria. Edited text may or may not parse, but whatever was read must survive another write and
 * read.
 */
#include "QueryPrinters.h"
#include "querydocs/QueryXml.h"

#include <gtest/gtest.h>

#include <random>

using namespace CorvaneQuery;

namespace {

Query sampleQuery()
{
    Query query;
    query.setDataSource("Compounds");
    query.setAggregator("Salt");
    query.setProperties({"MW", "Name"});
    query.setNotes("Two\nlines & <brackets>");
    query.setQueryName("Sample");
    query.setOptions({{"distinct", true}, {"limit", false}});
    QueryItem composite(NUMBER);
    composite.setQueryOperator(BETWEEN);
    composite.setField("MW");
    composite.setValues({"100", "200"});
    composite.addSubItem("Name", TEXT, {});
    QueryItem text(TEXT);
    text.setQueryOperator(LIKE);
    text.setField("Name");
    text.setValues({"asp%"});
    query.setCriteria({text, composite, QueryItem(DATE)});
    return query;
}

// An empty part is a prefix of anything, which covers cuts made before the first criterion is
// complete.
bool isPrefix(const QList<QueryItem>& part, const QList<QueryItem>& whole)
{
    return part.size() <= whole.size() && part == whole.mid(0, part.size());
}

} // namespace

TEST(QueryXmlFuzz, TruncationsGiveAnErrorAndKeepACriteriaPrefix)
{
    const Query query = sampleQuery();
    QueryXmlWriter writer(&query);
    const QString xml = writer.toXml();
    // The 8 is the length of "</query>". Only the writer's final newline follows it, so the loop's
    // last length, size - 1, equals end and is the one cut that must succeed.
    const qsizetype end = xml.lastIndexOf("</query>") + qsizetype(8);
    for (qsizetype length = 0; length < xml.size(); ++length) {
        SCOPED_TRACE(length);
        QueryXmlStatus status;
        Query read;
        readQueryXml(status, xml.left(length), read);
        EXPECT_EQ(status.hasError(), length < end);
        EXPECT_TRUE(isPrefix(read.criteria(), query.criteria()));
    }
}

TEST(QueryXmlFuzz, MutationsNeverCrash)
{
    const Query query = sampleQuery();
    QueryXmlWriter writer(&query);
    const QString xml = writer.toXml();
    const QString alphabet = QStringLiteral("<>/=\"'&;# \n\tqueryciravlx\u00e9\u0001");

    std::mt19937 random(20240601);
    // Gives an index from 0 to size - 1, so size must be at least 1. The edit loop therefore stops
    // once the text is empty.
    auto pick = [&random](qsizetype size) {
        return std::uniform_int_distribution<qsizetype>(0, size - 1)(random);
    };
    for (int round = 0; round < 3000; ++round) {
        QString mutated = xml;
        const int edits = 1 + int(pick(4));
        for (int e = 0; e < edits && !mutated.isEmpty(); ++e) {
            const qsizetype at = pick(mutated.size());
            switch (pick(4)) {
            case 0:
                // Removes 1 to 8 characters; QString cuts the count short at the end of the text.
                mutated.remove(at, 1 + pick(8));
                break;
            case 1:
                mutated.insert(at, alphabet[pick(alphabet.size())]);
                break;
            case 2:
                mutated[at] = alphabet[pick(alphabet.size())];
                break;
            default: {
                // Duplicate a slice, which nests or repeats elements.
                const qsizetype from = pick(mutated.size());
                mutated.insert(at, mutated.mid(from, 1 + pick(40)));
                break;
            }
            }
        }
        QueryXmlStatus status;
        Query read;
        readQueryXml(status, mutated, read);
        // An edit can leave the document well formed, so an error is not required, only that one
        // comes with a message.
        if (status.hasError()) {
            EXPECT_FALSE(status.errorMessage().isEmpty()) << mutated.toStdString();
        }
        // Whatever was read can be written and read back.
        QueryXmlWriter again(&read);
        QueryXmlStatus againStatus;
        Query reread;
        readQueryXml(againStatus, again.toXml(), reread);
        EXPECT_FALSE(againStatus.hasError()) << mutated.toStdString();
        EXPECT_EQ(reread.criteria(), read.criteria()) << mutated.toStdString();
    }
}
