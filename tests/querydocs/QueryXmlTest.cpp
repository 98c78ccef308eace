/*
 * Checks the query XML writer and reader against exact texts, round trips, malformed input, deep
 * nesting and very large documents. Most tests build a query with the small helpers, write it,
 * read it back with a fresh status and compare whole queries. Choice lists are not part of the
 * XML, so expected values are stripped of them first. The reader fills its target as it goes,
 * which is why the failure tests also check what is left in the query after an error.
 */
#include "querydocs/QueryXml.h"
#include "QueryPrinters.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <QtGlobal>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

using namespace CorvaneQuery;

namespace {

// Converts to std::string so that a failed comparison prints readable text and literals can be
// compared directly.
std::string text(const QString& s)
{
    return s.toStdString();
}

// Starts from a default query, so the result holds only what the reader stored, even after an
// error. Pass a fresh status, because the reader does not clear an earlier error.
Query read(const QString& xml, QueryXmlStatus& status)
{
    Query query;
    readQueryXml(status, xml, query);
    return query;
}

// Also checks that writing raised no error, so each test that goes through here covers that too.
QString write(const Query& query)
{
    QueryXmlWriter writer(&query);
    const QString xml = writer.toXml();
    EXPECT_FALSE(writer.hasError());
    EXPECT_TRUE(writer.errorMessage().isEmpty());
    return xml;
}

// Leaves the choices unset, so an item built here can equal one that was read back, provided its
// values are strings.
QueryItem item(FieldType type, QueryOperator op, const QString& field, const QVariantList& values)
{
    QueryItem result(type);
    result.setQueryOperator(op);
    result.setField(field);
    result.setValues(values);
    return result;
}

/// A document using every member, with a COMPOSITE criterion.
Query fullQuery()
{
    Query query;
    query.setDataSource("Compounds <main>");
    query.setAggregator("Concept");
    query.setProperties({"MW", "Name", "Structure"});
    // An XML parser turns raw line breaks and tabs in an attribute into spaces. These notes
    // survive a round trip only if the writer emits them as character references.
    query.setNotes("First line\nSecond & \"third\"\r\n\ttabbed");
    query.setQueryName("My query");
    query.setSearchTelvaraValues(true);
    query.setOptions({{"zeta", true}, {"Alpha", false}, {"beta", true}});

    QueryItem composite = item(NUMBER, GT, "MW", {"250"});
    // Adding a sub-item turns the NUMBER criterion into a COMPOSITE one: its own condition becomes
    // alternative 0 and "Name" becomes alternative 1.
    composite.addSubItem("Name", TEXT, {"ignored", "choices"});
    QList<QueryItem> alternatives = composite.subItems();
    alternatives[1].setQueryOperator(IN);
    alternatives[1].setValues({"aspirin", "caffeine"});
    // The list edited above is a copy, so the changes take effect only once it is set back.
    composite.setSubItems(alternatives);

    query.setCriteria({item(DATE, BETWEEN, "Registered", {"2020-01-01", "2021-01-01"}), composite,
                       item(STRUCTURE, LIKE, "Structure", {"c1ccccc1", "0.8"}),
                       item(TEXT, NOT_EXISTS, "Project", {})});
    return query;
}

/// The choice lists are not written; drop them for comparisons after a round trip.
QueryItem withoutChoices(QueryItem item)
{
    // Works on a copy and descends through the sub-items, so choices are dropped at each level
    // while the caller's item stays as it was.
    item.setChoices({});
    QList<QueryItem> subItems = item.subItems();
    for (QueryItem& subItem : subItems)
        subItem = withoutChoices(subItem);
    item.setSubItems(subItems);
    return item;
}

Query withoutChoices(Query query)
{
    QList<QueryItem> criteria = query.criteria();
    for (QueryItem& criterion : criteria)
        criterion = withoutChoices(criterion);
    query.setCriteria(criteria);
    return query;
}

// Lives at file scope because a Qt message handler is a plain function pointer and cannot capture
// a local list. Clear it before each use.
QStringList capturedWarnings;

void captureWarnings(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type == QtWarningMsg)
        capturedWarnings.append(message);
}

} // namespace

TEST(QueryXmlWriter, NewDocumentIsAnEmptyQueryElement)
{
    const Query query;
    // All attributes are written even when empty, while a query without children gives a
    // self-closing root.
    EXPECT_EQ(text(write(query)),
              "<?xml version=\"1.0\"?><query datasource=\"\" notes=\"\" queryname=\"\" "
              "queryversion=\"1\" aggregator=\"\" search_telvara_values=\"False\"/>\n");
}

TEST(QueryXmlWriter, WritesEscapesAndElementsInOrder)
{
    Query query;
    query.setDataSource("DS");
    query.setNotes("a\nb<c&d\"e\tf");
    query.setQueryName("Q");
    query.setAggregator("Salt");
    query.setProperties({"MW"});
    QueryItem criterion = item(NUMBER, GTE, "MW", {250});
    // Choices are set here to show that they do not appear in the expected text below.
    criterion.setChoices({"never", "written"});
    query.setCriteria({criterion});
    query.setOptions({{"distinct", true}});

    const QString xml = write(query);
    EXPECT_EQ(text(xml),
              "<?xml version=\"1.0\"?><query datasource=\"DS\" "
              "notes=\"a&#10;b&lt;c&amp;d&quot;e&#9;f\" queryname=\"Q\" queryversion=\"1\" "
              "aggregator=\"Salt\" search_telvara_values=\"False\"><property>MW</property>"
              "<criteria field=\"MW\" fieldtype=\"NUMBER\" operator=\"GTE\"><value>250</value>"
              "</criteria><queryoption optionname=\"distinct\" optionvalue=\"True\"/></query>\n");

    QueryXmlStatus status;
    const Query back = read(xml, status);
    EXPECT_FALSE(status.hasError()) << text(status.errorMessage());
    // The number 250 was written as text, so the expected criterion must hold the string "250" and
    // no choices to match what was read.
    criterion.setValues({"250"});
    criterion.setChoices({});
    query.setCriteria({criterion});
    EXPECT_EQ(back, query);
}

TEST(QueryXmlWriter, OptionsAreWrittenInKeyOrderAsBooleans)
{
    Query query;
    QVariantMap options;
    // The values are converted to booleans: 1 and "true" both come out as True.
    options.insert("zeta", 1);
    options.insert("Beta", QString("true"));
    options.insert("alpha", false);
    query.setOptions(options);
    const QString xml = write(query);
    const qsizetype beta = xml.indexOf("optionname=\"Beta\" optionvalue=\"True\"");
    const qsizetype alpha = xml.indexOf("optionname=\"alpha\" optionvalue=\"False\"");
    const qsizetype zeta = xml.indexOf("optionname=\"zeta\" optionvalue=\"True\"");
    // QString keys sort by character code, so "Beta" comes before "alpha". A missing option has
    // index -1, which breaks the chain of comparisons.
    EXPECT_TRUE(beta > 0 && beta < alpha && alpha < zeta) << text(xml);
}

TEST(QueryXmlWriter, DropsCharactersXmlCannotHoldAndReportsThem)
{
    Query query;
    // U+0001 and U+FFFF are not allowed in XML 1.0, but carriage return, line feed and tab are, so
    // only the first two may vanish.
    query.setNotes(QString("be") + QChar(0x01) + "fore" + QChar(0xFFFF) + "\r\n\tafter");
    query.setProperties({QString("M") + QChar(0x1F) + "W"});
    query.setCriteria({item(TEXT, EQ, "Name", {QString("a\rb") + QChar(0x0B)})});

    capturedWarnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler(captureWarnings);
    QueryXmlWriter writer(&query);
    const QString xml = writer.toXml();
    // The previous handler goes back before the first ASSERT, since a failing ASSERT returns at
    // once and would leave the capturing handler installed for later tests.
    qInstallMessageHandler(previous);

    EXPECT_FALSE(writer.hasError());
    // One warning for each affected text, not for each character: the notes lose two characters
    // but count once, next to the property and the value.
    EXPECT_EQ(writer.warnings().size(), 3) << text(writer.warnings().join('\n'));
    EXPECT_EQ(capturedWarnings, writer.warnings());
    ASSERT_FALSE(capturedWarnings.isEmpty());
    EXPECT_TRUE(capturedWarnings[0].contains("notes"));

    QueryXmlStatus status;
    const Query back = read(xml, status);
    ASSERT_FALSE(status.hasError()) << text(status.errorMessage());
    // The carriage return comes back too; a raw one would have been normalised to a line feed by
    // the parser.
    EXPECT_EQ(text(back.notes()), "before\r\n\tafter");
    EXPECT_EQ(back.properties(), QStringList{"MW"});
    ASSERT_EQ(back.criteria().size(), 1);
    EXPECT_EQ(back.criteria()[0].values(), QVariantList{QString("a\rb")});

    // A clean document logs nothing.
    capturedWarnings.clear();
    qInstallMessageHandler(captureWarnings);
    // The query just read has already lost its forbidden characters, so writing it must give no
    // warning.
    QueryXmlWriter cleanWriter(&back);
    cleanWriter.toXml();
    qInstallMessageHandler(previous);
    EXPECT_TRUE(capturedWarnings.isEmpty());
    EXPECT_TRUE(cleanWriter.warnings().isEmpty());
}

TEST(QueryXmlRoundTrip, KeepsEveryMemberButTheChoices)
{
    const Query query = fullQuery();
    QueryXmlStatus status;
    const Query back = read(write(query), status);
    ASSERT_FALSE(status.hasError()) << text(status.errorMessage());
    // Compares against the query without choices, as the "Name" alternative was created with two
    // of them.
    EXPECT_EQ(back, withoutChoices(query));
    EXPECT_EQ(back.criteria()[1].fieldType(), COMPOSITE);
    ASSERT_EQ(back.criteria()[1].subItems().size(), 2);
    for (const QVariant& value : back.criteria()[0].values())
        EXPECT_EQ(value.typeId(), QMetaType::QString);
    // Written again, the text is the same.
    EXPECT_EQ(text(write(back)), text(write(query)));
}

TEST(QueryXmlRoundTrip, NonTextValuesComeBackAsTheirText)
{
    Query query;
    query.setCriteria({item(NUMBER, BETWEEN, "MW", {QVariant(12), QVariant(2.5)})});
    QueryXmlStatus status;
    const Query back = read(write(query), status);
    ASSERT_EQ(back.criteria().size(), 1);
    // Values carry no type in the XML, so the integer 12 and the double 2.5 return as strings.
    EXPECT_EQ(back.criteria()[0].values(), (QVariantList{QString("12"), QString("2.5")}));
}

TEST(QueryXmlReader, ReadsAttributesAndElementsAsDocumented)
{
    struct Case
    {
        const char* name;
        // Appended directly to "<query", so it begins with a space before attributes or with ">"
        // before content.
        const char* body; // the root's attributes and content
        std::function<void(const Query&)> check;
    };
    const std::vector<Case> cases = {
        {"missing attributes", "",
         [](const Query& q) {
             EXPECT_EQ(q, Query());
         }},
        {"lower-case telvara flag", R"( search_telvara_values="true")",
         [](const Query& q) {
             // Only the exact spelling "True" sets the flag; "true" reads as false without an
             // error.
             EXPECT_FALSE(q.searchTelvaraValues());
         }},
        {"telvara flag", R"( search_telvara_values="True")",
         [](const Query& q) {
             EXPECT_TRUE(q.searchTelvaraValues());
         }},
        {"attributes in any order and unknown ones",
         R"( colour="red" aggregator="Lot" queryname="N" notes="a&#10;b" datasource="D")",
         [](const Query& q) {
             EXPECT_EQ(text(q.aggregator()), "Lot");
             EXPECT_EQ(text(q.queryName()), "N");
             EXPECT_EQ(text(q.notes()), "a\nb");
             EXPECT_EQ(text(q.dataSource()), "D");
         }},
        {"capitalised option value", R"(><queryoption optionname="o" optionvalue="TRUE"/></query>)",
         [](const Query& q) {
             // Option values follow the same exact spelling, so "TRUE" stores false rather than
             // dropping the option.
             EXPECT_EQ(q.options(), (QVariantMap{{"o", false}}));
         }},
        {"option without name, with content and unknown attributes",
         R"(><queryoption optionvalue="True" x="1"><child><value>v</value></child></queryoption></query>)",
         [](const Query& q) {
             // A missing name falls back to "option", and the nested value element has no effect
             // on the result.
             EXPECT_EQ(q.options(), (QVariantMap{{"option", true}}));
         }},
        {"repeated option keeps the later value",
         R"(><queryoption optionname="o" optionvalue="True"/><queryoption optionname="o"/></query>)",
         [](const Query& q) {
             // The second element has no optionvalue, which counts as false, and it replaces the
             // earlier true.
             EXPECT_EQ(q.options(), (QVariantMap{{"o", false}}));
         }},
        {"criterion without type and operator",
         R"(><criteria field="F"><value>1</value></criteria></query>)",
         [](const Query& q) {
             ASSERT_EQ(q.criteria().size(), 1);
             // NUMBER and EQ are the defaults for a missing type and operator.
             EXPECT_EQ(q.criteria()[0], item(NUMBER, EQ, "F", {"1"}));
         }},
        {"lower-case keywords",
         R"(><criteria field="F" fieldtype="text" operator="like"/></query>)",
         [](const Query& q) {
             ASSERT_EQ(q.criteria().size(), 1);
             // Keywords are case-sensitive, and an unknown one falls back to the same defaults
             // instead of failing.
             EXPECT_EQ(q.criteria()[0].fieldType(), NUMBER);
             EXPECT_EQ(q.criteria()[0].queryOperator(), EQ);
         }},
        {"composite keeps its alternatives only",
         R"(><criteria fieldtype="COMPOSITE" operator="GT"><value>x</value>)"
         R"(<criteria field="A" fieldtype="TEXT" operator="IN"><value>a</value></criteria>)"
         R"(<criteria field="B" fieldtype="DATE" operator="LT"/></criteria></query>)",
         [](const Query& q) {
             ASSERT_EQ(q.criteria().size(), 1);
             const QueryItem& c = q.criteria()[0];
             EXPECT_EQ(c.queryOperator(), GT);
             // A COMPOSITE criterion ignores its direct value element; values belong to its
             // alternatives.
             EXPECT_TRUE(c.values().isEmpty());
             ASSERT_EQ(c.subItems().size(), 2);
             EXPECT_EQ(c.subItems()[0], item(TEXT, IN, "A", {"a"}));
             EXPECT_EQ(c.subItems()[1], item(DATE, LT, "B", {}));
         }},
        {"plain criterion keeps its values only",
         R"(><criteria fieldtype="TEXT"><criteria field="A"/><value>v</value></criteria></query>)",
         [](const Query& q) {
             ASSERT_EQ(q.criteria().size(), 1);
             // The reverse of the composite case: a TEXT criterion ignores nested criteria.
             EXPECT_TRUE(q.criteria()[0].subItems().isEmpty());
             EXPECT_EQ(q.criteria()[0].values(), QVariantList{"v"});
         }},
        {"unknown elements anywhere are skipped",
         R"(><extra><property>no</property><criteria/></extra><property>P</property>)"
         R"(<criteria field="F"><unknown><value>no</value></unknown><value>yes</value></criteria>)"
         R"(<queryoption optionname="o" optionvalue="True"/><!-- comment --></query>)",
         [](const Query& q) {
             // Skipping covers the whole subtree, so the property and criteria inside the unknown
             // element are not picked up.
             EXPECT_EQ(q.properties(), QStringList{"P"});
             ASSERT_EQ(q.criteria().size(), 1);
             EXPECT_EQ(q.criteria()[0].values(), QVariantList{"yes"});
             EXPECT_EQ(q.options().size(), 1);
         }},
        {"children in any order",
         R"(><queryoption optionname="o"/><criteria field="A"/><property>P</property>)"
         R"(<criteria field="B"/></query>)",
         [](const Query& q) {
             ASSERT_EQ(q.criteria().size(), 2);
             EXPECT_EQ(text(q.criteria()[1].field()), "B");
             EXPECT_EQ(q.properties(), QStringList{"P"});
         }},
        {"carriage return reference in a value",
         R"(><criteria field="F"><value>a&#13;&#10;b</value></criteria></query>)",
         [](const Query& q) {
             ASSERT_EQ(q.criteria().size(), 1);
             // The parser would turn a literal CR LF into a single LF; only the character
             // references keep both.
             EXPECT_EQ(q.criteria()[0].values(), QVariantList{"a\r\nb"});
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QString xml = QString("<query") + QString::fromUtf8(c.body);
        // Bodies that end in ">" close the root themselves. The others hold attributes only, so an
        // empty body becomes "<query/>".
        if (!xml.endsWith(">"))
            xml += "/>";
        QueryXmlStatus status;
        const Query query = read(xml, status);
        EXPECT_FALSE(status.hasError()) << text(status.errorMessage());
        c.check(query);
    }
}

TEST(QueryXmlReader, AnyVersionReadsLikeVersionOne)
{
    const Query reference = fullQuery();
    const QString xml = write(reference);
    // Includes text that is no number and one too large for 64 bits; none of them may cause an
    // error or change what is read.
    for (const char* version : {"1", "2", "0", "-7", "abc", "", "99999999999999999999", " 1"}) {
        SCOPED_TRACE(version);
        QString changed = xml;
        changed.replace("queryversion=\"1\"", QString("queryversion=\"%1\"").arg(version));
        QueryXmlStatus status;
        EXPECT_EQ(read(changed, status), withoutChoices(reference));
        EXPECT_FALSE(status.hasError());
    }
}

TEST(QueryXmlReader, FailuresAreReportedThroughTheStatus)
{
    struct Case
    {
        const char* name;
        QString xml;
        const char* message; // null: any non-empty message
        // True where the error shows up no later than the root's start tag, before the reader has
        // stored anything. Later errors may leave new content in the query, so those rows skip the
        // comparison.
        bool untouched;      // the document keeps its earlier content
    };
    const std::vector<Case> cases = {
        {"empty text", "", nullptr, true},
        {"blank text", "  \n", nullptr, true},
        {"not XML", "this is not XML", nullptr, true},
        {"declaration only", "<?xml version=\"1.0\"?>", nullptr, true},
        {"capitalised root", "<Query/>", "Incorrect primary element name", true},
        {"other root with content", "<queries><query datasource=\"x\"/></queries>",
         "Incorrect primary element name", true},
        {"truncated start tag", "<query datasource=\"x", nullptr, true},
        {"wrongly nested", "<query><criteria></query></criteria>", nullptr, false},
        {"unclosed root", "<query datasource=\"x\"><property>P</property>", nullptr, false},
        {"element inside a property", "<query><property>a<b/></property></query>", nullptr, false},
        {"element inside a value", "<query><criteria><value>a<b/></value></criteria></query>",
         nullptr, false},
        {"bad entity", "<query notes=\"&nope;\"/>", nullptr, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Query query;
        // Gives the query earlier content, so that a reader which clears or overwrites it too soon
        // is noticed.
        query.setDataSource("earlier");
        query.setCriteria({item(TEXT, EQ, "earlier", {"v"})});
        const Query before = query;
        QueryXmlStatus status;
        readQueryXml(status, c.xml, query);
        EXPECT_TRUE(status.hasError());
        EXPECT_FALSE(status.errorMessage().isEmpty());
        if (c.message) {
            EXPECT_EQ(text(status.errorMessage()), c.message);
        }
        if (c.untouched) {
            EXPECT_EQ(query, before);
        }
    }
}

TEST(QueryXmlReader, WrongRootStopsReadingThereAndStatusIsNeverCleared)
{
    QueryXmlStatus status;
    // Holds two errors, a wrong root name and a mismatched end tag. Only the first may be
    // reported.
    read("<Query><criteria></Query>", status);
    ASSERT_TRUE(status.hasError());
    // The reader stops at the root, so only errors up to there can show.
    EXPECT_EQ(text(status.errorMessage()), "Incorrect primary element name");

    QueryXmlStatus reported;
    reported.setError("earlier");
    // The document itself is valid, so the error seen afterwards can only be the one set
    // beforehand.
    read("<query/>", reported);
    EXPECT_TRUE(reported.hasError()) << "the reader never clears a status";
}

TEST(QueryXmlReader, ErrorKeepsTheCriteriaReadBeforeIt)
{
    const QString xml = "<query datasource=\"D\"><property>P</property>"
                        "<criteria field=\"A\" fieldtype=\"TEXT\"><value>a</value></criteria>"
                        "<criteria field=\"B\"><value>b<i>bad</i></value></criteria>"
                        "<criteria field=\"C\"/></query>";
    QueryXmlStatus status;
    const Query query = read(xml, status);
    EXPECT_TRUE(status.hasError());
    EXPECT_EQ(text(query.dataSource()), "D");
    EXPECT_EQ(query.properties(), QStringList{"P"});
    // The element inside the value makes criterion B fail. B is dropped rather than kept half
    // read, and C is not reached, which leaves only A.
    ASSERT_EQ(query.criteria().size(), 1);
    EXPECT_EQ(query.criteria()[0], item(TEXT, EQ, "A", {"a"}));
}

namespace {

// Builds a chain of COMPOSITE criteria, each inside the one before. With depth 2 there are two
// start tags followed by two end tags. The text in before goes ahead of the chain as its sibling.
QString nested(int depth, const QString& before = {})
{
    QString xml = "<query>" + before;
    for (int i = 0; i < depth; ++i)
        xml += "<criteria fieldtype=\"COMPOSITE\">";
    for (int i = 0; i < depth; ++i)
        xml += "</criteria>";
    return xml + "</query>";
}

// Counts levels with the item itself as 1, so a chain of three gives 3. It recurses once per
// level, which is fine for items the reader has already bounded.
int depthOf(const QueryItem& item)
{
    int depth = 1;
    for (const QueryItem& subItem : item.subItems())
        depth = std::max(depth, 1 + depthOf(subItem));
    return depth;
}

} // namespace

TEST(QueryXmlReader, NestingDepthIsBounded)
{
    {
        QueryXmlStatus status;
        // The limit itself is still accepted; the first rejected depth is one more.
        const Query query = read(nested(maxCriteriaDepth), status);
        EXPECT_FALSE(status.hasError()) << text(status.errorMessage());
        ASSERT_EQ(query.criteria().size(), 1);
        EXPECT_EQ(depthOf(query.criteria()[0]), maxCriteriaDepth);
    }
    const QString earlier = "<criteria field=\"kept\"><value>1</value></criteria>";
    // Tries one level past the limit and a depth far beyond it. Both must end in an ordinary
    // error.
    for (int depth : {maxCriteriaDepth + 1, 100000}) {
        SCOPED_TRACE(depth);
        QueryXmlStatus status;
        const Query query = read(nested(depth, earlier), status);
        EXPECT_TRUE(status.hasError());
        EXPECT_TRUE(status.errorMessage().contains("nested")) << text(status.errorMessage());
        // The chain that is too deep is dropped as a whole, including its outer levels, while the
        // sibling read before it stays.
        ASSERT_EQ(query.criteria().size(), 1);
        EXPECT_EQ(text(query.criteria()[0].field()), "kept");
    }
    // Deeply nested unknown elements are skipped without recursion.
    QString unknown = "<query>";
    // The depth limit counts criteria only, so this many unknown levels must pass without an error
    // and the property after them must still be read.
    for (int i = 0; i < 100000; ++i)
        unknown += "<x>";
    for (int i = 0; i < 100000; ++i)
        unknown += "</x>";
    unknown += "<property>P</property></query>";
    QueryXmlStatus status;
    const Query query = read(unknown, status);
    EXPECT_FALSE(status.hasError()) << text(status.errorMessage());
    EXPECT_EQ(query.properties(), QStringList{"P"});
}

TEST(QueryXmlReader, ReadsHugeDocuments)
{
    Query query;
    query.setNotes(QString(2 * 1024 * 1024, QChar('n')));
    QList<QueryItem> criteria;
    for (int i = 0; i < 80000; ++i)
        criteria.append(item(TEXT, IN, QString("field%1").arg(i), {"a value", QString::number(i)}));
    query.setCriteria(criteria);
    const QString xml = write(query);
    // Each criterion takes at least 105 characters, so 80000 of them give 8.4 million, and the
    // notes add about 2.1 million.
    ASSERT_GT(xml.size(), 10 * 1000 * 1000);

    QueryXmlStatus status;
    EXPECT_EQ(read(xml, status), query);
    EXPECT_FALSE(status.hasError());

    // Cut off in the middle: an error, with the complete criteria before the cut kept.
    const QString truncated = xml.left(xml.size() / 2);
    QueryXmlStatus truncatedStatus;
    const Query partial = read(truncated, truncatedStatus);
    EXPECT_TRUE(truncatedStatus.hasError());
    ASSERT_GT(partial.criteria().size(), 1000);
    // The number of criteria kept depends on where the cut falls, so the result is compared with a
    // prefix of its own length.
    EXPECT_EQ(partial.criteria(), criteria.mid(0, partial.criteria().size()));
}

TEST(QueryXmlItem, ItemFunctionsWriteAndReadOneCriterion)
{
    QueryItem composite = item(NUMBER, LTE, "MW", {"500"});
    composite.addSubItem("Name", TEXT, {});
    QString xml;
    QXmlStreamWriter writer(&xml);
    writeQueryItemXml(writer, composite);
    // The composite repeats the field and operator of its first alternative, and a new sub-item
    // without an operator of its own is written as EXISTS.
    EXPECT_EQ(text(xml), "<criteria field=\"MW\" fieldtype=\"COMPOSITE\" operator=\"LTE\">"
                         "<criteria field=\"MW\" fieldtype=\"NUMBER\" operator=\"LTE\">"
                         "<value>500</value></criteria>"
                         "<criteria field=\"Name\" fieldtype=\"TEXT\" operator=\"EXISTS\"/>"
                         "</criteria>");

    QXmlStreamReader reader(xml);
    // The reader must already stand on the criteria start tag when readQueryItemXml is called.
    reader.readNextStartElement();
    QueryItem back;
    readQueryItemXml(reader, back, 1);
    EXPECT_FALSE(reader.hasError());
    EXPECT_EQ(back, composite);
}
