// The field-type table drives the keywords, display words, operator choices and checks of every
// field type; each type is walked through the places that store or show it, so a type that one
// of them misses fails here.

#include "querydocs/FieldTypes.h"
#include "querydocs/DataSourceConverter.h"
#include "querydocs/QueryXml.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtGlobal>

#include <gtest/gtest.h>

#include <set>
#include <string>

using namespace CorvaneQuery;

namespace {

std::string plain(const QString& s)
{
    return s.toStdString();
}

// Casts each number from 0 to fieldTypeCount - 1, so a type added within that range joins the
// tests by itself. This relies on the enum values being contiguous from zero.
std::vector<FieldType> everyFieldType()
{
    std::vector<FieldType> types;
    for (int number = 0; number < fieldTypeCount; ++number)
        types.push_back(static_cast<FieldType>(number));
    return types;
}

// Builds a criterion complete enough to be written without warnings. A composite carries its
// content in sub items, so it gets two alternatives instead of a value. The other types all get
// "1", even DATE and the structure types; that is enough because the round trip below compares the
// field type and not the value.
QueryItem criterionOf(FieldType type)
{
    QueryItem criterion(type);
    criterion.setField(QStringLiteral("Field"));
    criterion.setQueryOperator(EQ);
    if (type == COMPOSITE) {
        criterion.setSubItems({QueryItem(NUMBER), QueryItem(TEXT)});
    } else {
        criterion.setValues({QStringLiteral("1")});
    }
    return criterion;
}

} // namespace

TEST(FieldTypeTable, EveryTypeHasItsOwnKeywordAndWordColumn)
{
    std::set<std::string> keywords;
    for (const FieldType type : everyFieldType()) {
        SCOPED_TRACE(int(type));
        const FieldTypeRow* row = fieldTypeRow(type);
        // The assertion ends the test on a missing row, since the next lines dereference the
        // pointer.
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->type, type);
        const QString keyword = fieldTypeToString(type);
        EXPECT_FALSE(keyword.isEmpty());
        // insert().second is false when the keyword is already in the set, so two types sharing
        // one keyword fail here.
        EXPECT_TRUE(keywords.insert(plain(keyword)).second) << plain(keyword);
        EXPECT_EQ(fieldTypeFromString(keyword), type);
        // This lookup must accept lower case, unlike fieldTypeFromString, for which "text" is no
        // keyword and reads as NUMBER.
        EXPECT_EQ(fieldTypeFromKeyword(keyword.toLower()), type);
        // The word column decides how the operators read: "on" for dates, "matches" for
        // structures.
        const char* expectedEq = row->words == OperatorWords::Date ? "on" : "equals";
        const char* expectedIn = row->words == OperatorWords::Structure ? "matches" : "one of";
        EXPECT_EQ(plain(operatorDisplayText(EQ, type)), expectedEq);
        EXPECT_EQ(plain(operatorDisplayText(IN, type)), expectedIn);
        EXPECT_EQ(isStructureFieldType(type), row->searchesStructures);
    }
    // These are the first numbers on either side of the valid range; the lookup must answer null
    // instead of indexing outside the table.
    EXPECT_EQ(fieldTypeRow(static_cast<FieldType>(fieldTypeCount)), nullptr);
    EXPECT_EQ(fieldTypeRow(static_cast<FieldType>(-1)), nullptr);
    EXPECT_TRUE(operatorChoices(static_cast<FieldType>(fieldTypeCount)).isEmpty());
}

TEST(FieldTypeTable, RowsHoldTheEditorsOperatorListsAndChecks)
{
    // Joining the labels with '|' lets a single string comparison check their wording, number and
    // order. An empty list gives an empty string, which is what CATEGORY and COMPOSITE expect.
    const auto labels = [](const QList<OperatorChoice>& choices) {
        QStringList result;
        for (const OperatorChoice& choice : choices)
            result.append(choice.label);
        return plain(result.join(QLatin1Char('|')));
    };
    const struct
    {
        FieldType type;
        std::string operatorLabels;
        bool structure;
    } cases[] = {
        {NUMBER, "EXISTS|=|!=|>|>=|<|<=|BETWEEN|MISSING", false},
        {TEXT, "EXISTS|=|!=|LIKE|IN|NOT IN|MISSING", false},
        {STRUCTURE, "SUBSTRUCTURE|NO MATCH|SIMILARITY|EXACT MATCH", true},
        {CATEGORY, "", false},
        {DATE, "BEFORE|SINCE|ON|BETWEEN", false},
        {COMPOSITE, "", false},
        {PREDEFINED, "SUBSTRUCTURE|NO MATCH|SIMILARITY|EXACT MATCH", true},
    };
    // Fails as soon as a type is added without a row in this table, so a new type cannot slip past
    // the expectations.
    ASSERT_EQ(std::size(cases), std::size_t(fieldTypeCount));
    for (const auto& each : cases) {
        SCOPED_TRACE(plain(fieldTypeToString(each.type)));
        EXPECT_EQ(labels(operatorChoices(each.type)), each.operatorLabels);
        EXPECT_EQ(isStructureFieldType(each.type), each.structure);
    }

    // The check of each row: an empty value is a problem for the types that take values.
    const struct
    {
        FieldType type;
        bool emptyValueIsAProblem;
    } checks[] = {{NUMBER, true}, {TEXT, true},       {STRUCTURE, true}, {CATEGORY, false},
                  {DATE, true},   {COMPOSITE, false}, {PREDEFINED, true}};
    ASSERT_EQ(std::size(checks), std::size_t(fieldTypeCount));
    for (const auto& each : checks) {
        SCOPED_TRACE(plain(fieldTypeToString(each.type)));
        QueryItem criterion(each.type);
        criterion.setField(QStringLiteral("Field"));
        criterion.setQueryOperator(EQ);
        // The list holds one null string, so this tests a blank value and not a missing one.
        // CATEGORY and COMPOSITE report no problem for it; the other five types do.
        criterion.setValues({QString()});
        EXPECT_EQ(criterionProblem(criterion).has_value(), each.emptyValueIsAProblem);
    }
}

// Sends each type through three formats. Both XML forms are written and read back into fresh
// objects, so nothing can survive from the source object; the JSON export is only written, and its
// column type is inspected directly.
TEST(FieldTypeTable, EveryTypeSurvivesQueryXmlDataSourceXmlAndJson)
{
    for (const FieldType type : everyFieldType()) {
        SCOPED_TRACE(plain(fieldTypeToString(type)));

        Query query;
        query.setCriteria({criterionOf(type)});
        QueryXmlWriter writer(&query);
        const QString xml = writer.toXml();
        EXPECT_TRUE(writer.warnings().isEmpty()) << plain(writer.warnings().join('\n'));
        // Checks the written text as well as the later reading, because a missing keyword would
        // read back as NUMBER and hide the loss for that one type.
        EXPECT_TRUE(xml.contains(QStringLiteral("fieldtype=\"%1\"").arg(fieldTypeToString(type))))
            << plain(xml);
        QueryXmlStatus status;
        Query read;
        readQueryXml(status, xml, read);
        ASSERT_FALSE(status.hasError()) << plain(status.errorMessage());
        // The size is asserted before first() is called, since first() on an empty QList is not
        // allowed.
        ASSERT_EQ(read.criteria().size(), 1);
        EXPECT_EQ(read.criteria().first().fieldType(), type);

        QueryDataSource::DataSource source;
        QueryDataSource::DataSource::ColumnInfo column;
        column.type = type;
        column.field = column.name = QStringLiteral("Column");
        source.setColumns({column});
        const QString sourceXml =
            QueryDataSource::DataSourceConverter(&source).writeDataSourceXml();
        QueryDataSource::DataSource readSource;
        ASSERT_TRUE(QueryDataSource::DataSourceConverter(&readSource).readDataSourceXml(sourceXml));
        ASSERT_EQ(readSource.columns().size(), 1);
        EXPECT_EQ(readSource.columns().first().type, type);

        QStringList messages;
        const QJsonObject json =
            QJsonDocument::fromJson(QueryDataSource::DataSourceConverter(&source)
                                        .writeTelvaraSourceJson(messages)
                                        .toUtf8())
                .object();
        // Qt answers a missing key or array element with an undefined value that converts to an
        // empty array or object. A changed layout therefore shows up below as an empty column
        // type, not as a crash.
        const QJsonObject exported = json.value("availableProperties").toArray().first().toObject();
        EXPECT_EQ(plain(exported.value("columnType").toString()), plain(fieldTypeToString(type)));
    }
}

TEST(FieldTypeTable, QueryXmlReportsATypeOrOperatorWithoutKeyword)
{
    // A number that is no field type has no keyword: it is written empty, which reads back as
    // NUMBER, and the writer says so instead of changing the criterion silently.
    QueryItem criterion(static_cast<FieldType>(fieldTypeCount));
    criterion.setField(QStringLiteral("Odd"));
    // The valid operators end at 12, so 13 has no keyword, just as the field type has none.
    criterion.setQueryOperator(static_cast<QueryOperator>(13));
    Query query;
    query.setCriteria({criterion});
    QueryXmlWriter writer(&query);
    const QString xml = writer.toXml();
    // One warning belongs to the type and one to the operator, in that order. The first names the
    // criterion's field, and each names the keyword that the empty text will read back as: NUMBER
    // and EQ.
    ASSERT_EQ(writer.warnings().size(), 2) << plain(writer.warnings().join('\n'));
    EXPECT_TRUE(writer.warnings().at(0).contains(QStringLiteral("\"Odd\"")));
    EXPECT_TRUE(writer.warnings().at(0).contains(QStringLiteral("NUMBER")));
    EXPECT_TRUE(writer.warnings().at(1).contains(QStringLiteral("EQ")));

    // Reading keeps to the stored vocabulary: a text that is no keyword is NUMBER, without error.
    QueryXmlStatus status;
    Query read;
    readQueryXml(status, xml, read);
    EXPECT_FALSE(status.hasError());
    ASSERT_EQ(read.criteria().size(), 1);
    EXPECT_EQ(read.criteria().first().fieldType(), NUMBER);
    // The operator falls back in the same way: its empty keyword reads as EQ.
    EXPECT_EQ(read.criteria().first().queryOperator(), EQ);
}
