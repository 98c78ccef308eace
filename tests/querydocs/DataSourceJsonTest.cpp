/*
 * Compares the JSON that DataSourceConverter writes for a DataSource with exact expected text, and
 * checks the validation messages and unit names that go with it. The column tests wrap their
 * columns with withColumns and pass the source to exportJson, which swaps the random source id for
 * the fixed text "ID". Where a whole document with columns is compared, documentWith supplies the
 * text around them. Messages travel in a list owned by the caller, to which the writer and
 * validateDataSource append.
 */
#include "querydocs/DataSourceConverter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

using QueryDataSource::DataSource;
using QueryDataSource::DataSourceConverter;
using ColumnInfo = QueryDataSource::DataSource::ColumnInfo;

namespace {

// Matches only a lower-case version 4 UUID: the third group must start with 4 and the fourth with
// 8, 9, a or b. The brackets capture the id alone, so the key and its quotes stay in place when
// the id is replaced.
const QRegularExpression sourceIdPattern(
    "\"sourceId\":\"([0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12})\"");

struct Export
{
    std::string json; // with the source id replaced by "ID"
    QString sourceId;
    QStringList messages;
};

// The source comes by value, so the converter gets a pointer to a changeable copy and callers may
// pass const sources and temporaries. If the pattern finds no id, sourceId stays empty and the
// JSON keeps its own text, which then differs from an expected document holding "ID".
Export exportJson(DataSource source)
{
    Export result;
    QString json = DataSourceConverter(&source).writeTelvaraSourceJson(result.messages);
    const QRegularExpressionMatch match = sourceIdPattern.match(json);
    if (match.hasMatch()) {
        result.sourceId = match.captured(1);
        // The captured offsets refer to the text as it was matched, so this has to be the first
        // change made to it.
        json.replace(match.capturedStart(1), match.capturedLength(1), "ID");
    }
    result.json = json.toStdString();
    return result;
}

// The fixed parts agree with what withColumns builds: empty texts and the id column "id". The
// database defaults to "None" because that is how an empty database is exported. The properties
// are the comma-separated column objects without their square brackets.
std::string documentWith(const std::string& properties, const std::string& database = "None",
                         const std::string& idColumn = "id")
{
    return "{\"additionalMetadata\":{\"telvaraEnabled\":true},\"availableProperties\":[" +
           properties +
           "],\"cartridge\":\"\",\"cartridgeColumn\":\"\",\"connection\":\"\",\"database\":\"" +
           database + "\",\"idColumn\":\"" + idColumn +
           "\",\"name\":\"\",\"sourceId\":\"ID\",\"template\":\"\"}";
}

DataSource withColumns(const QList<ColumnInfo>& columns)
{
    DataSource source;
    // An empty id column would add a "Missing required field" message to the export.
    source.setIdColumn("id");
    source.setColumns(columns);
    return source;
}

} // namespace

// The expected keys are in alphabetical order without spaces. The chemistry column appears as
// "cartridgeColumn", and the line break and quotes of the template have to come out escaped.
TEST(DataSourceJson, WritesTheSourceFieldsCompactlyInKeyOrder)
{
    DataSource source;
    source.setName("Cmpds");
    source.setConnection("SQLITE@/d/c.db");
    source.setTemplate("select *\nfrom \"t\"");
    source.setChemistry("smiles");
    source.setCartridge("Brisvane");
    source.setDatabase("SQLITE");
    // Nothing in the expected text carries this marker, so the comparison also shows that it is
    // not exported.
    source.setEncrypt("EncryptedDataSource");
    source.setIdColumn("ID");
    const Export result = exportJson(source);
    EXPECT_TRUE(result.messages.isEmpty());
    EXPECT_EQ(
        result.json,
        "{\"additionalMetadata\":{\"telvaraEnabled\":true},\"availableProperties\":[],"
        "\"cartridge\":\"Brisvane\",\"cartridgeColumn\":\"smiles\",\"connection\":\"SQLITE@/"
        "d/c.db\",\"database\":\"SQLITE\",\"idColumn\":\"ID\",\"name\":\"Cmpds\",\"sourceId\":"
        "\"ID\",\"template\":\"select *\\nfrom \\\"t\\\"\"}");
}

// Three columns cover the defaults, nearly every detail set, and values outside the known lists.
// Unset optional values and empty detail texts leave no key behind, while empty column texts such
// as columnName are still written, except for the group.
TEST(DataSourceJson, WritesColumns)
{
    ColumnInfo weight;
    weight.field = "weight";
    weight.name = "Weight";

    ColumnInfo full;
    full.field = "f";
    full.name = "F";
    full.type = CorvaneQuery::DATE;
    full.group = "G";
    full.hidden = true;
    auto& d = full.details;
    d.assayId = "A";
    d.category = true;
    d.dateDisplayFormat = "%d";
    d.dateInputFormat = "%m";
    d.display = "Decimal";
    d.endpointId = "E";
    d.error = 0.5f;
    d.errorColumn = "ec";
    // An indeterminate detail flag is left out altogether, unlike false, which is written. The
    // same holds for image below and for category in the third column.
    d.factor = boost::logic::indeterminate;
    d.format = "smiles";
    d.function = "CS";
    d.image = boost::logic::indeterminate;
    d.precision = 3;
    d.qualifierColumn = "qc";
    d.units = 5;
    // The unbounded flag does not appear in the export. Both ends are finite here, so both are
    // written although the flag is set.
    d.valueRange = QueryDataSource::ValueRange{1, 10, true};
    d.prePopulatedValues = {"not", "exported"};

    ColumnInfo odd;
    // A type number without a keyword gives an empty columnType, and the column itself is still
    // exported.
    odd.type = CorvaneQuery::FieldType(9);
    // Outside the details an indeterminate flag is not dropped: hidden comes out as false.
    odd.hidden = boost::logic::indeterminate;
    odd.details.category = boost::logic::indeterminate;
    // Units without a name keep their key with an empty text, whereas unset units have no key at
    // all.
    odd.details.units = 50;

    const Export result = exportJson(withColumns({weight, full, odd}));
    EXPECT_EQ(
        result.json,
        documentWith("{\"columnName\":\"Weight\",\"columnType\":\"NUMBER\",\"details\":{"
                     "\"category\":false,\"factor\":false,\"image\":false},\"fieldName\":"
                     "\"weight\",\"hidden\":false},"
                     "{\"columnName\":\"F\",\"columnType\":\"DATE\",\"details\":{\"assayId\":"
                     "\"A\",\"category\":true,\"dateDisplayFormat\":\"%d\",\"dateInputFormat\":"
                     "\"%m\",\"display\":\"Decimal\",\"endpointId\":\"E\",\"error\":0.5,"
                     "\"errorColumn\":\"ec\",\"format\":\"smiles\",\"function\":\"CS\","
                     "\"precision\":3,\"qualifierColumn\":\"qc\",\"units\":\"PKI\","
                     "\"valueRange\":{\"maximum\":10,\"minimum\":1}},\"fieldName\":\"f\","
                     "\"group\":\"G\",\"hidden\":true},"
                     "{\"columnName\":\"\",\"columnType\":\"\",\"details\":{\"factor\":false,"
                     "\"image\":false,\"units\":\"\"},\"fieldName\":\"\",\"hidden\":false}"));
}

// A bound is written as the number that was typed: 0.1f widened to double would be about
// 0.10000000149, but 0.1 is expected. An infinite end loses its key, so a range from 0.5 upwards
// becomes an object with a minimum only.
TEST(DataSourceJson, RangesExportTheTypedBoundsAndLeaveOpenEndsOut)
{
    constexpr float endless = std::numeric_limits<float>::infinity();
    struct Case
    {
        QueryDataSource::ValueRange range;
        const char* json;
    };
    const Case cases[] = {
        {{0.1f, 2.5f, false}, "{\"maximum\":2.5,\"minimum\":0.1}"},
        {{0.5f, endless, true}, "{\"minimum\":0.5}"},
        {{-endless, 7.0f, true}, "{\"maximum\":7}"},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.json);
        ColumnInfo column;
        column.name = "W";
        column.field = "w";
        column.details.valueRange = each.range;
        const Export result = exportJson(withColumns({column}));
        // The expected text holds both braces of the range object, so an extra or missing bound
        // breaks the match.
        EXPECT_NE(result.json.find(std::string("\"valueRange\":") + each.json), std::string::npos)
            << result.json;
    }
}

// Every float field is written by one rule: the shortest number that reads back to the stored
// float, so the error margin and the range bounds of one value have one text.
TEST(DataSourceJson, FloatFieldsWriteTheShortestNumberThatReadsBackToTheFloat)
{
    const struct
    {
        float value;
        const char* text; // empty where only the reading back is checked
    } cases[] = {
        {0.1f, "0.1"},     {0.3f, "0.3"},       {2.5f, "2.5"},         {7.0f, "7"},
        {-0.05f, "-0.05"}, {1.0f / 3, ""},      {123456.79f, ""},      {16777216.0f, "16777216"},
        {1e-7f, ""},       {3.4028235e38f, ""}, {1.17549435e-38f, ""},
    };
    // Cuts the raw number text out of the JSON, since a parsed value could not show how it was
    // written. The 3 stands for the two quotes and the colon: for "error" the number starts 8
    // characters after the opening quote. It ends at the next comma or brace, and a missing key
    // gives an empty text.
    const auto numberAfter = [](const std::string& json, const std::string& key) {
        const std::size_t at = json.find("\"" + key + "\":");
        if (at == std::string::npos)
            return std::string();
        const std::size_t begin = at + key.size() + 3;
        return json.substr(begin, json.find_first_of(",}", begin) - begin);
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        ColumnInfo column;
        column.name = "W";
        column.field = "w";
        column.details.error = c.value;
        // The same value goes into the error and both bounds, so the three texts can be compared
        // with one another.
        column.details.valueRange = QueryDataSource::ValueRange{c.value, c.value, false};
        const Export result = exportJson(withColumns({column}));
        const std::string error = numberAfter(result.json, "error");
        // An empty text has to stop the case here, because strtof would read it as 0.
        ASSERT_FALSE(error.empty()) << result.json;
        EXPECT_EQ(numberAfter(result.json, "minimum"), error);
        EXPECT_EQ(numberAfter(result.json, "maximum"), error);
        if (*c.text)
            EXPECT_EQ(error, c.text);
        // The text must give the float back when parsed directly as a float, and below also when
        // it is parsed as a double first and then narrowed, as a JSON reader does.
        EXPECT_EQ(std::strtof(error.c_str(), nullptr), c.value) << error;

        const QJsonObject details = QJsonDocument::fromJson(QByteArray::fromStdString(result.json))
                                        .object()["availableProperties"]
                                        .toArray()[0]
                                        .toObject()["details"]
                                        .toObject();
        EXPECT_EQ(float(details["error"].toDouble()), c.value);
        EXPECT_EQ(float(details["valueRange"].toObject()["minimum"].toDouble()), c.value);
    }
}

// An empty database is accepted and exported as "None". Other values must match a listed name
// exactly, so "sqlite" and "Oracle " with its trailing blank are reported. The database message
// comes before the id column message when both apply.
TEST(DataSourceJson, ValidatesDatabaseKindAndIdColumn)
{
    const QString databaseMessage = "'database': ['Must be one of: Oracle, MySQL, Postgres, "
                                    "SQLServer, MSAccess, SQLITE, None.'";
    const QString idMessage = "'idColumn': ['Missing required field']";
    struct Case
    {
        const char* database;
        const char* idColumn;
        QStringList messages;
        const char* exported;
    };
    const Case cases[] = {
        {"", "id", {}, "None"},
        {"Oracle", "id", {}, "Oracle"},
        {"MSAccess", "id", {}, "MSAccess"},
        {"None", "id", {}, "None"},
        {"sqlite", "id", {databaseMessage}, "sqlite"},
        {"Oracle ", "id", {databaseMessage}, "Oracle "},
        {"", "", {idMessage}, "None"},
        {"DB2", "", {databaseMessage, idMessage}, "DB2"},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.database);
        DataSource source;
        source.setDatabase(testCase.database);
        source.setIdColumn(testCase.idColumn);
        Export result;
        // The entry already in the list has to survive, which shows that messages are appended and
        // the list is not cleared.
        result.messages = {"earlier"};
        QString json = DataSourceConverter(&source).writeTelvaraSourceJson(result.messages);
        EXPECT_EQ(result.messages, QStringList{"earlier"} + testCase.messages);
        // A rejected value does not stop the export: "DB2" is reported and still written as it
        // stands.
        EXPECT_TRUE(json.contains(QStringLiteral("\"database\":\"%1\"")
                                      .arg(testCase.database[0] ? testCase.database : "None")));
        EXPECT_TRUE(json.contains(QStringLiteral("\"idColumn\":\"%1\"").arg(testCase.idColumn)));

        // True exactly when it found nothing to say, whatever the list held before.
        QStringList direct = {"earlier"};
        EXPECT_EQ(DataSourceConverter(&source).validateDataSource(direct),
                  testCase.messages.isEmpty());
        EXPECT_EQ(direct, QStringList{"earlier"} + testCase.messages);
    }
}

// The id is drawn for each export and not stored with the source, so two exports of one const
// source differ in the id and agree in the rest.
TEST(DataSourceJson, EachExportDrawsAFreshSourceId)
{
    ColumnInfo column;
    column.name = "c";
    const DataSource source = withColumns({column});
    const Export first = exportJson(source);
    const Export second = exportJson(source);
    // A filled id shows that the pattern matched, so the comparison of the two documents below
    // really has "ID" in both.
    ASSERT_FALSE(first.sourceId.isEmpty());
    ASSERT_FALSE(second.sourceId.isEmpty());
    EXPECT_NE(first.sourceId, second.sourceId);
    EXPECT_EQ(first.json, second.json);
}

// The samples put the last name at 49. The numbers 50, -1 and 1 << 30 must give an empty text and
// not reach outside the list of names.
TEST(DataSourceJson, UnitNames)
{
    const std::pair<int, const char*> cases[] = {{0, "OTHER"},
                                                 {5, "PKI"},
                                                 {24, "NANOGRAM_PER_MILLILITRE"},
                                                 {39, "KILOGRAM_PER_SQUARE_METRE"},
                                                 {49, "TENTHS"},
                                                 {50, ""},
                                                 {-1, ""},
                                                 {1 << 30, ""}};
    for (const auto& [id, name] : cases) {
        SCOPED_TRACE(id);
        EXPECT_EQ(DataSourceConverter::unitEnumName(id).toStdString(), name);
    }
}
