/*
 * Pins down the XML form of a DataSource in both directions. Some tests compare the writer's exact
 * text, with attribute order, escaping and omitted values; others give the reader hand-written
 * text to check accepted spellings, fallback values, versions and unknown elements. Round-trip
 * tests join the two: a source is written, read into a fresh one, compared, and often written
 * again. The last tests look at the list in which the writer reports what it could not store as it
 * was.
 */
#include "querydocs/DataSourceConverter.h"

#include "DataSourcePrinters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

using QueryDataSource::DataSource;
using QueryDataSource::DataSourceConverter;
using ColumnInfo = QueryDataSource::DataSource::ColumnInfo;

namespace {

// The source is copied so that const sources can be written. When a list is passed in dropped, the
// writer adds a text to it for what it left out or changed.
std::string writeXml(DataSource source, QStringList* dropped = nullptr)
{
    return DataSourceConverter(&source).writeDataSourceXml(dropped).toStdString();
}

struct ReadResult
{
    DataSource source;
    bool ok = false;
    QString message;
};

// The converter fills result.source in place, so the fields and columns read before an error are
// returned as well.
ReadResult readXml(const QString& xml)
{
    ReadResult result;
    result.ok = DataSourceConverter(&result.source).readDataSourceXml(xml, &result.message);
    return result;
}

ColumnInfo column(const QString& field, const QString& name,
                  CorvaneQuery::FieldType type = CorvaneQuery::NUMBER)
{
    ColumnInfo info;
    info.field = field;
    info.name = name;
    info.type = type;
    return info;
}

// A column with every detail set, for round trips.
ColumnInfo fullColumn()
{
    // The quotes, angle brackets and ampersand in the name cannot all stand in XML as they are and
    // so test the escaping.
    ColumnInfo info = column("ic50", "IC50 <nM> & \"more\"", CorvaneQuery::DATE);
    // A parser turns a raw tab or line break in an attribute into a space, so these come back
    // unchanged only if they are written as character references.
    info.group = "Potency\tassay\nA\rB";
    info.hidden = true;
    auto& d = info.details;
    d.function = "upper";
    d.category = true;
    // The empty middle entry has to survive: the list is stored as one text joined by tabs, here
    // x, two tabs and y.
    d.prePopulatedValues = {"x", "", "y"};
    d.image = false;
    d.units = 3;
    d.error = 0.25f;
    d.errorColumn = "ic50_err";
    d.qualifierColumn = "ic50_q";
    d.display = "Scientific";
    d.precision = -1;
    d.factor = true;
    d.endpointId = "E1";
    d.assayId = "A1";
    d.format = "molfile";
    d.dateDisplayFormat = "%d %b";
    d.dateInputFormat = "%Y-%m-%d";
    // The value range stays unset. The writer has no attribute for it, so a column with a range
    // would not compare equal after a round trip.
    return info;
}

} // namespace

// Empty strings would be written too, and sourceversion comes first. Without columns the source is
// a single self-closed element, and a line break ends the text.
TEST(DataSourceXml, WritesSourceAttributesInOrder)
{
    DataSource source;
    source.setName("Cmpds");
    source.setConnection("SQLITE@/d/c.db");
    source.setTemplate("select * from t");
    source.setChemistry("smiles");
    source.setCartridge("Brisvane");
    source.setDatabase("SQLITE");
    source.setIdColumn("ID");
    EXPECT_EQ(writeXml(source),
              "<?xml version=\"1.0\"?><source sourceversion=\"1\" name=\"Cmpds\" "
              "connection=\"SQLITE@/d/c.db\" template=\"select * from t\" chemistry=\"smiles\" "
              "cartridge=\"Brisvane\" database=\"SQLITE\" encrypt=\"UnencryptedDataSource\" "
              "idcolumn=\"ID\"/>\n");
}

// Writes a plain column beside a full one. The plain column shows what is always there: field,
// group, type and hidden even when empty or default, and the three detail flags when they are
// false. The full one shows where each optional attribute goes.
TEST(DataSourceXml, WritesColumnAttributesInOrder)
{
    DataSource source;
    source.setColumns({column("ID", "ID", CorvaneQuery::TEXT), fullColumn()});
    const std::string xml = writeXml(source);
    const std::string head = "<?xml version=\"1.0\"?><source sourceversion=\"1\" name=\"\" "
                             "connection=\"\" template=\"\" chemistry=\"\" cartridge=\"\" "
                             "database=\"\" encrypt=\"UnencryptedDataSource\" idcolumn=\"\">";
    // The hidden flag is written as yes or no, the flags in the details as true or false. The date
    // input format goes out under the name dateformat.
    EXPECT_EQ(xml, head + "<property field=\"ID\" group=\"\" type=\"TEXT\" hidden=\"no\" "
                          "category=\"false\" image=\"false\" factor=\"false\">ID</property>"
                          "<property field=\"ic50\" group=\"Potency&#9;assay&#10;A&#13;B\" "
                          "type=\"DATE\" hidden=\"yes\" function=\"upper\" category=\"true\" "
                          "prePopulatedValues=\"x&#9;&#9;y\" image=\"false\" units=\"3\" "
                          "error=\"0.25\" errorcolumn=\"ic50_err\" qualifiercolumn=\"ic50_q\" "
                          "display=\"Scientific\" precision=\"-1\" factor=\"true\" "
                          "endpointId=\"E1\" assayId=\"A1\" format=\"molfile\" "
                          "dateDisplayFormat=\"%d %b\" dateformat=\"%Y-%m-%d\">"
                          "IC50 &lt;nM&gt; &amp; &quot;more&quot;</property></source>\n");
}

// Indeterminate detail flags leave no attribute, but an indeterminate hidden is written as "no",
// so that state is lost in a save. With category indeterminate, the pre-populated value is left
// out as well.
TEST(DataSourceXml, LeavesOutIndeterminateAndUnsetValues)
{
    ColumnInfo info = column("a", "");
    info.hidden = boost::logic::indeterminate;
    info.details.category = boost::logic::indeterminate;
    info.details.prePopulatedValues = {"v"};
    info.details.image = boost::logic::indeterminate;
    info.details.factor = boost::logic::indeterminate;
    // A range is not part of the XML, so nothing about it may appear in the expected text.
    info.details.valueRange = QueryDataSource::ValueRange{1, 2, false};
    DataSource source;
    source.setColumns({info});
    const std::string xml = writeXml(source);
    // The expected text runs from the first attribute to the end tag without a gap, so any further
    // attribute would break the match. An empty name still gives a start and an end tag.
    EXPECT_NE(xml.find("<property field=\"a\" group=\"\" type=\"NUMBER\" hidden=\"no\">"
                       "</property></source>"),
              std::string::npos)
        << xml;
}

// The float nearest to 0.1 is about 0.10000000149, yet "0.1" is enough to get it back. Large whole
// numbers such as 2147483648 are written out, while 1e-7 uses an exponent of two digits.
TEST(DataSourceXml, WritesErrorInItsShortestFormThatReadsBackEqual)
{
    const std::pair<float, const char*> cases[] = {
        {0.5f, "0.5"},    {1234567.0f, "1234567"},         {0.1f, "0.1"},
        {-2.0f, "-2"},    {0.1234567f, "0.1234567"},       {2147483648.0f, "2147483648"},
        {1e-7f, "1e-07"}, {3.4028235e38f, "3.4028235e+38"}};
    for (const auto& [value, text] : cases) {
        SCOPED_TRACE(text);
        ColumnInfo info = column("e", "e");
        info.details.error = value;
        DataSource source;
        source.setColumns({info});
        const QString xml = DataSourceConverter(&source).writeDataSourceXml();
        // The closing quote is part of the search, so a text with extra digits after the expected
        // ones does not match.
        EXPECT_NE(xml.toStdString().find(std::string("error=\"") + text + "\""), std::string::npos)
            << xml.toStdString();
        DataSource read;
        DataSourceConverter(&read).readDataSourceXml(xml);
        ASSERT_EQ(read.columns().size(), 1);
        // Guards the dereference below, as the error is optional.
        ASSERT_TRUE(read.columns().front().details.error);
        EXPECT_EQ(*read.columns().front().details.error, value);
    }
}

// A NaN error margin was written as "nan" and read back as 0, a margin the user never gave.
TEST(DataSourceXml, NanErrorReadsBackAsNan)
{
    ColumnInfo info = column("e", "e");
    info.details.error = std::numeric_limits<float>::quiet_NaN();
    DataSource source;
    source.setColumns({info});
    const QString xml = DataSourceConverter(&source).writeDataSourceXml();
    EXPECT_TRUE(xml.contains(QStringLiteral("error=\"nan\""))) << xml.toStdString();
    DataSource read;
    EXPECT_TRUE(DataSourceConverter(&read).readDataSourceXml(xml));
    ASSERT_EQ(read.columns().size(), 1);
    const auto& error = read.columns().front().details.error;
    ASSERT_TRUE(error);
    // NaN is not equal to itself, so isnan has to take the place of a comparison.
    EXPECT_TRUE(std::isnan(*error)) << *error;
    // For the same reason the sources are compared through their text, which must come out
    // unchanged.
    EXPECT_EQ(DataSourceConverter(&read).writeDataSourceXml(), xml);
}

TEST(DataSourceXml, RoundTripsDefinitions)
{
    DataSource full;
    full.setName("N \"<&>\"\t1");
    full.setConnection("FILE@C:\\data\\x.csv");
    full.setTemplate("%s");
    full.setChemistry("Structure");
    full.setCartridge("Brisvane");
    full.setDatabase("None");
    full.setEncrypt("Other");
    full.setIdColumn("ID");
    ColumnInfo emptyName = column("", "");
    // A list with one empty entry differs from an empty list, and a save has to keep them apart.
    ColumnInfo oneEmptyValue = column("c", "c", CorvaneQuery::CATEGORY);
    oneEmptyValue.details.prePopulatedValues = {""};
    // The last column tests element text. A parser turns a raw carriage return, alone or before a
    // line feed, into a line feed, so the name matches only if the writer escapes it.
    full.setColumns({column("ID", "ID", CorvaneQuery::TEXT), fullColumn(), emptyName, oneEmptyValue,
                     column("p", "P", CorvaneQuery::PREDEFINED),
                     column("cr", "line1\rline2\nline3\r\n")});

    // The untouched source is included because its empty texts and default marker must also come
    // back equal.
    for (const DataSource& original : {DataSource{}, full}) {
        const QString xml = QString::fromStdString(writeXml(original));
        SCOPED_TRACE(xml.toStdString());
        const ReadResult read = readXml(xml);
        EXPECT_TRUE(read.ok) << read.message.toStdString();
        EXPECT_EQ(read.source, original);
        // The second save has to repeat the first exactly, so saving again does not change the
        // text.
        EXPECT_EQ(writeXml(read.source), xml.toStdString());
    }
}

// Each case puts its attributes and text into one property element and checks the column read from
// it. None of the odd values is an error: the reader falls back to a default and goes on.
TEST(DataSourceXml, ReadsAttributeSpellingsAndKeywords)
{
    struct Case
    {
        const char* attributes;
        const char* text;
        std::function<bool(const ColumnInfo&)> check;
    };
    const Case cases[] = {
        {"", "Weight",
         [](const ColumnInfo& c) {
             // Without a field attribute the field takes the element text.
             return c.field == "Weight" && c.name == "Weight";
         }},
        {"field=\"\"", "W",
         [](const ColumnInfo& c) {
             // An attribute that is present but empty counts as given, so the field does not fall
             // back to the name.
             return c.field.isEmpty() && c.name == "W";
         }},
        {"hidden=\"YES\"", "",
         [](const ColumnInfo& c) {
             // Only the exact lower-case "yes" hides a column; the detail flags further down
             // accept "true" in any mix of cases instead.
             return QueryDataSource::sameTribool(c.hidden, false);
         }},
        {"hidden=\"true\"", "",
         [](const ColumnInfo& c) {
             return QueryDataSource::sameTribool(c.hidden, false);
         }},
        {"hidden=\"yes\"", "",
         [](const ColumnInfo& c) {
             return QueryDataSource::sameTribool(c.hidden, true);
         }},
        {"category=\"TRUE\"", "",
         [](const ColumnInfo& c) {
             return QueryDataSource::sameTribool(c.details.category, true);
         }},
        {"category=\"yes\"", "",
         [](const ColumnInfo& c) {
             return QueryDataSource::sameTribool(c.details.category, false);
         }},
        {"image=\"True\" factor=\"tRuE\"", "",
         [](const ColumnInfo& c) {
             return QueryDataSource::sameTribool(c.details.image, true) &&
                    QueryDataSource::sameTribool(c.details.factor, true);
         }},
        {"type=\"text\"", "",
         [](const ColumnInfo& c) {
             return c.type == CorvaneQuery::TEXT;
         }},
        {"type=\"Structure\"", "",
         [](const ColumnInfo& c) {
             return c.type == CorvaneQuery::STRUCTURE;
         }},
        {"type=\"BLOB\"", "",
         [](const ColumnInfo& c) {
             // An unknown type keyword gives NUMBER, the type a new column has.
             return c.type == CorvaneQuery::NUMBER;
         }},
        {"units=\"abc\"", "",
         [](const ColumnInfo& c) {
             // A number that cannot be read becomes 0 and not unset; an unset optional would not
             // compare equal to 0.
             return c.details.units == 0;
         }},
        {"units=\"-7\" precision=\"x\"", "",
         [](const ColumnInfo& c) {
             return c.details.units == -7 && c.details.precision == 0;
         }},
        {"units=\"99999999999\"", "",
         [](const ColumnInfo& c) {
             // The value is above 2147483647, the largest a 32-bit integer can hold, and also ends
             // up as 0.
             return c.details.units == 0;
         }},
        {"error=\"no\"", "",
         [](const ColumnInfo& c) {
             return c.details.error == 0.0f;
         }},
        {"error=\"1.5\"", "",
         [](const ColumnInfo& c) {
             return c.details.error == 1.5f;
         }},
        // NaN as the writer writes it ("nan") reads back as NaN; other spellings, an infinity
        // (no error margin) and a text beyond the largest float read as no number.
        {"error=\"nan\"", "",
         [](const ColumnInfo& c) {
             return c.details.error && std::isnan(*c.details.error);
         }},
        {"error=\"-NaN\"", "",
         [](const ColumnInfo& c) {
             return c.details.error == 0.0f;
         }},
        {"error=\"inf\"", "",
         [](const ColumnInfo& c) {
             return c.details.error == 0.0f;
         }},
        {"error=\"-infinity\"", "",
         [](const ColumnInfo& c) {
             return c.details.error == 0.0f;
         }},
        {"error=\"1e39\"", "",
         [](const ColumnInfo& c) {
             return c.details.error == 0.0f;
         }},
        {"errorColumn=\"e1\"", "",
         [](const ColumnInfo& c) {
             // Two spellings of this attribute are read, and the writer uses the lower-case one.
             // The qualifier column and the date input format have two accepted names in the same
             // way.
             return c.details.errorColumn == "e1";
         }},
        {"errorcolumn=\"e2\"", "",
         [](const ColumnInfo& c) {
             return c.details.errorColumn == "e2";
         }},
        {"qualifierColumn=\"q1\"", "",
         [](const ColumnInfo& c) {
             return c.details.qualifierColumn == "q1";
         }},
        {"dateInputFormat=\"%d\"", "",
         [](const ColumnInfo& c) {
             return c.details.dateInputFormat == "%d";
         }},
        {"dateformat=\"%m\"", "",
         [](const ColumnInfo& c) {
             return c.details.dateInputFormat == "%m";
         }},
        {"prePopulatedValues=\"a&#9;b&#9;\"", "",
         [](const ColumnInfo& c) {
             // The tab at the end starts one more entry, so the list ends with an empty text.
             return c.details.prePopulatedValues == QStringList{"a", "b", ""};
         }},
        {"colour=\"red\" field=\"f\"", "n",
         [](const ColumnInfo& c) {
             // An unknown attribute is passed over, and the ones after it are still read.
             return c.field == "f" && c.name == "n";
         }},
    };
    for (const Case& testCase : cases) {
        // Passing both texts in one arg call fills the two places in a single pass, so a percent
        // sign inside the attributes cannot be taken for a place marker.
        const QString xml = QStringLiteral("<source sourceversion=\"1\"><property %1>%2</property>"
                                           "</source>")
                                .arg(testCase.attributes, testCase.text);
        SCOPED_TRACE(xml.toStdString());
        const ReadResult read = readXml(xml);
        EXPECT_TRUE(read.ok);
        // Exactly one column is needed before first() may be called.
        ASSERT_EQ(read.source.columns().size(), 1);
        EXPECT_TRUE(testCase.check(read.source.columns().first()));
    }
}

// A version other than the supported one makes the read fail with a message. The name and id
// column of the text are then not taken over, but its columns still are.
TEST(DataSourceXml, UnsupportedVersionKeepsSourceFieldsButReadsProperties)
{
    for (const char* version : {"2", "one", "0"}) {
        SCOPED_TRACE(version);
        const ReadResult read =
            readXml(QStringLiteral("<source sourceversion=\"%1\" name=\"New\" idcolumn=\"ID\">"
                                   "<property>A</property></source>")
                        .arg(version));
        EXPECT_FALSE(read.ok);
        EXPECT_FALSE(read.message.isEmpty());
        EXPECT_TRUE(read.source.name().isEmpty());
        EXPECT_TRUE(read.source.idColumn().isEmpty());
        EXPECT_EQ(read.source.columns().size(), 1);
    }
    // Without a version the attributes are taken; unknown ones are ignored.
    const ReadResult read = readXml("<source name=\"Old\" colour=\"red\"/>");
    EXPECT_TRUE(read.ok);
    EXPECT_EQ(read.source.name(), "Old");
    // The text has no encrypt attribute, so the value a new source starts with remains.
    EXPECT_EQ(read.source.encrypt(), "UnencryptedDataSource");
}

// An unknown element is skipped with everything in it, so the property inside layout does not
// become a column. Inside a property the child's text is dropped and the text on both sides is
// joined, which gives "CD".
TEST(DataSourceXml, SkipsUnknownElementsWithTheirContent)
{
    const ReadResult read = readXml("<source name=\"S\"><property>A</property>"
                                    "<note/><property>B</property>"
                                    "<layout><property>Inside</property><x><y/></x></layout>"
                                    "<property>C<child>dropped</child>D</property></source>");
    EXPECT_TRUE(read.ok) << read.message.toStdString();
    EXPECT_EQ(read.source.name(), "S");
    QStringList names;
    for (const ColumnInfo& info : read.source.columns())
        names << info.name;
    EXPECT_EQ(names, (QStringList{"A", "B", "CD"}));

    // Saved again, the columns after the unknown element are still there.
    const ReadResult again = readXml(QString::fromStdString(writeXml(read.source)));
    EXPECT_EQ(again.source.columns(), read.source.columns());
}

// Reading replaces the column list instead of adding to it, so the column set before is gone even
// though the text brings no new ones.
TEST(DataSourceXml, TextWithoutPropertiesEmptiesTheColumns)
{
    DataSource source;
    source.setColumns({column("a", "a")});
    // The converter works on the source through its pointer, so the checks below look at the
    // source itself.
    DataSourceConverter converter(&source);
    EXPECT_TRUE(converter.readDataSourceXml("<source name=\"x\"></source>"));
    EXPECT_TRUE(source.columns().isEmpty());
    EXPECT_EQ(source.name(), "x");
}

TEST(DataSourceXml, MalformedTextKeepsWhatWasReadBeforeTheError)
{
    const ReadResult read =
        readXml("<source name=\"S\"><property>A</property><property>B</property><property>C");
    EXPECT_FALSE(read.ok);
    EXPECT_FALSE(read.message.isEmpty());
    EXPECT_EQ(read.source.name(), "S");
    // At least two, because the third column was cut off and this test leaves open whether it is
    // kept.
    ASSERT_GE(read.source.columns().size(), 2);
    EXPECT_EQ(read.source.columns()[0].name, "A");
    EXPECT_EQ(read.source.columns()[1].name, "B");
}

// Control characters, U+FFFF and lone surrogates have no place in XML 1.0. The writer removes
// them, keeps the rest of the text and reports the loss.
TEST(DataSourceXml, WriterLeavesOutCharactersXmlCannotHoldAndSaysSo)
{
    DataSource source;
    // The literal is split because a hex escape takes in all hex digits that follow, and b is one.
    source.setName(QStringLiteral("a\x01"
                                  "b"));
    ColumnInfo info = column("f", QString("n") + QChar(0xFFFF) + QChar(0xD800));
    source.setColumns({info, column("g", "g")});
    QStringList dropped;
    const QString xml = QString::fromStdString(writeXml(source, &dropped));
    // Three characters are lost but only two texts are affected, the name of the source and that
    // of the first column. The reports are thus counted by text and not by character.
    EXPECT_EQ(dropped.size(), 2);
    const ReadResult read = readXml(xml);
    EXPECT_TRUE(read.ok) << read.message.toStdString();
    EXPECT_EQ(read.source.name(), "ab");
    ASSERT_EQ(read.source.columns().size(), 2);
    EXPECT_EQ(read.source.columns()[0].name, "n");
    EXPECT_EQ(read.source.columns()[1].name, "g");
}

// A type number that is no field type has no keyword: the writer wrote type="" (read back as
// NUMBER) without a word. It still writes the column, and says what it changed.
TEST(DataSourceXml, WriterReportsATypeWithoutKeyword)
{
    // fieldTypeCount is one past the last field type, so the first column has a type without a
    // keyword. The second, valid column shows that only the first one is reported.
    DataSource source;
    source.setColumns(
        {column("odd", "Odd", static_cast<CorvaneQuery::FieldType>(CorvaneQuery::fieldTypeCount)),
         column("g", "g", CorvaneQuery::TEXT)});
    QStringList dropped;
    const QString xml = QString::fromStdString(writeXml(source, &dropped));
    ASSERT_EQ(dropped.size(), 1) << dropped.join('\n').toStdString();
    // The report has to name the column by its field and state the type that it will have when it
    // is read back.
    EXPECT_TRUE(dropped.front().contains(QStringLiteral("\"odd\"")))
        << dropped.front().toStdString();
    EXPECT_TRUE(dropped.front().contains(QStringLiteral("NUMBER")))
        << dropped.front().toStdString();

    const ReadResult read = readXml(xml);
    EXPECT_TRUE(read.ok) << read.message.toStdString();
    ASSERT_EQ(read.source.columns().size(), 2);
    // Only the type changes; the name is kept, and so is the column after it.
    EXPECT_EQ(read.source.columns()[0].type, CorvaneQuery::NUMBER);
    EXPECT_EQ(read.source.columns()[0].name, "Odd");
    EXPECT_EQ(read.source.columns()[1].type, CorvaneQuery::TEXT);

    // Every field type is written without a report.
    for (int type = 0; type < CorvaneQuery::fieldTypeCount; ++type) {
        SCOPED_TRACE(type);
        DataSource plain;
        plain.setColumns({column("c", "c", static_cast<CorvaneQuery::FieldType>(type))});
        QStringList none;
        // The text itself does not matter here, only that the list stays empty.
        writeXml(plain, &none);
        EXPECT_TRUE(none.isEmpty()) << none.join('\n').toStdString();
    }
}
