/*
 * Runs one sample value per detail through the XML writer and reader, the JSON writer, equality
 * and commonColumnInfo, and checks that each of them handles exactly that detail. The table rows
 * come from columnDetailRows() and the values from samples(); sampleOf() joins the two by the enum
 * value. A sample changes one member of a plainColumn(), so a difference from the plain column's
 * output can come only from that member. A row without a sample fails the first test by the set
 * comparison and makes the second throw.
 */
#include "querydocs/ColumnDetailTable.h"

#include "querydocs/CommonColumnInfo.h"
#include "querydocs/DataSourceConverter.h"

#include "DataSourcePrinters.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <functional>
#include <memory>
#include <set>
#include <stdexcept>

using QueryDataSource::ColumnDetail;
using QueryDataSource::ColumnDetailRow;
using QueryDataSource::ColumnDetails;
using QueryDataSource::DataSource;
using QueryDataSource::DataSourceConverter;
using ColumnInfo = QueryDataSource::DataSource::ColumnInfo;

namespace {

/// For each detail: a value other than the initial one, a second value other than both, what the
/// merge of the two shows, and the JSON the first value is exported as (undefined when the
/// detail is not exported).
struct Sample
{
    // The key sampleOf() searches by. The helpers text() and triState() leave it
    // value-initialised, and with() then fills it in.
    ColumnDetail detail;
    std::function<void(ColumnDetails&)> set;
    std::function<void(ColumnDetails&)> setOther;
    std::function<void(ColumnDetails&)> setMerged;
    QJsonValue json;
};

// Gives setters for members of different types one common signature. Value is deduced from both
// arguments and must come out the same, which is why callers wrap values, as in Int(5) or
// QString(value).
template <typename Value>
std::function<void(ColumnDetails&)> assign(Value ColumnDetails::*member, Value value)
{
    // Captures by value, because the returned function outlives this call.
    return [member, value](ColumnDetails& details) {
        details.*member = value;
    };
}

// The list is built on the first call and kept until the program ends, so references into it, such
// as those sampleOf() returns, stay valid.
const std::vector<Sample>& samples()
{
    using D = ColumnDetails;
    using tribool = boost::logic::tribool;
    using Int = boost::optional<qint32>;
    // Fits members whose differing texts merge to an empty string and whose text is exported
    // unchanged. Units need their own entry, since 5 is exported as "PKI".
    const auto text = [](QString D::*member, const char* value, const char* other) {
        return Sample{ColumnDetail{}, assign(member, QString(value)),
                      assign(member, QString(other)), assign(member, QString()), QJsonValue(value)};
    };
    // Merging true with false gives indeterminate, so that is the merged value here.
    const auto triState = [](tribool D::*member) {
        return Sample{ColumnDetail{}, assign(member, tribool(true)), assign(member, tribool(false)),
                      assign(member, tribool(boost::logic::indeterminate)), QJsonValue(true)};
    };
    const auto with = [](ColumnDetail detail, Sample sample) {
        sample.detail = detail;
        return sample;
    };
    const QueryDataSource::ValueRange range{1, 10, false};
    // The error 0.25 has an exact binary form, so the float still equals the JSON double after
    // widening; 0.1f would not equal 0.1. The valueRange sample 1 to 10 is exported as an object
    // holding just its two bounds.
    static const std::vector<Sample> all = {
        with(ColumnDetail::function, text(&D::function, "upper", "CS")),
        with(ColumnDetail::category, triState(&D::category)),
        with(ColumnDetail::image, triState(&D::image)),
        {ColumnDetail::units, assign(&D::units, Int(5)), assign(&D::units, Int(3)),
         assign(&D::units, Int()), QJsonValue("PKI")},
        {ColumnDetail::error, assign(&D::error, boost::optional<float>(0.25f)),
         assign(&D::error, boost::optional<float>(1.5f)),
         assign(&D::error, boost::optional<float>()), QJsonValue(0.25)},
        with(ColumnDetail::errorColumn, text(&D::errorColumn, "ic50_err", "other_err")),
        with(ColumnDetail::qualifierColumn, text(&D::qualifierColumn, "ic50_q", "other_q")),
        with(ColumnDetail::display, text(&D::display, "Scientific", "Decimal")),
        {ColumnDetail::precision, assign(&D::precision, Int(-1)), assign(&D::precision, Int(4)),
         assign(&D::precision, Int()), QJsonValue(-1)},
        with(ColumnDetail::factor, triState(&D::factor)),
        with(ColumnDetail::endpointId, text(&D::endpointId, "E1", "E2")),
        with(ColumnDetail::assayId, text(&D::assayId, "A1", "A2")),
        with(ColumnDetail::format, text(&D::format, "molfile", "smiles")),
        with(ColumnDetail::dateDisplayFormat, text(&D::dateDisplayFormat, "%d %b", "%Y")),
        with(ColumnDetail::dateInputFormat, text(&D::dateInputFormat, "%Y-%m-%d", "%d/%m/%Y")),
        {ColumnDetail::valueRange,
         assign(&D::valueRange, boost::optional<QueryDataSource::ValueRange>(range)),
         assign(&D::valueRange,
                boost::optional<QueryDataSource::ValueRange>(QueryDataSource::ValueRange{2, 3})),
         assign(&D::valueRange, boost::optional<QueryDataSource::ValueRange>()),
         QJsonObject{{"maximum", 10}, {"minimum", 1}}},
        // A merge shows the first column's values.
        {ColumnDetail::prePopulatedValues,
         assign(&D::prePopulatedValues, QStringList{"a", "", "b"}),
         assign(&D::prePopulatedValues, QStringList{"c"}),
         assign(&D::prePopulatedValues, QStringList{"a", "", "b"}),
         QJsonValue(QJsonValue::Undefined)},
    };
    return all;
}

// Returns the first match and throws when there is none, so a missing sample fails the test
// instead of pairing a row with the wrong value.
const Sample& sampleOf(ColumnDetail detail)
{
    for (const Sample& sample : samples())
        if (sample.detail == detail)
            return sample;
    throw std::logic_error("no sample");
}

// The baseline for all comparisons. Field and name are both non-empty, so the merge checks can
// tell whether they were cleared.
ColumnInfo plainColumn()
{
    ColumnInfo column;
    column.field = QStringLiteral("f");
    column.name = QStringLiteral("F");
    return column;
}

// The setter gets the details alone, so field and name stay equal across all columns built here.
ColumnInfo columnWith(const std::function<void(ColumnDetails&)>& set)
{
    ColumnInfo column = plainColumn();
    set(column.details);
    return column;
}

QString xmlOf(const ColumnInfo& column)
{
    DataSource source;
    source.setColumns({column});
    return DataSourceConverter(&source).writeDataSourceXml();
}

// Uses EXPECT because gtest's ASSERT macros need a function returning void. If no column was read,
// value(0) yields a default column, so the caller's comparison still runs.
ColumnInfo readBack(const QString& xml)
{
    DataSource source;
    EXPECT_TRUE(DataSourceConverter(&source).readDataSourceXml(xml));
    EXPECT_EQ(source.columns().size(), 1);
    return source.columns().value(0);
}

// Digs out availableProperties[0].details. Each Qt JSON step turns a missing or wrongly typed
// value into an empty one, so a broken export shows up as an empty object rather than a crash.
QJsonObject jsonDetailsOf(const ColumnInfo& column)
{
    DataSource source;
    source.setColumns({column});
    QStringList messages;
    const QJsonObject root =
        QJsonDocument::fromJson(
            DataSourceConverter(&source).writeTelvaraSourceJson(messages).toUtf8())
            .object();
    return root.value("availableProperties").toArray().at(0).toObject().value("details").toObject();
}

ColumnInfo merged(const ColumnInfo& a, const ColumnInfo& b)
{
    // Must stay false: both columns start from plainColumn() and so have the same type.
    bool typesDiffer = false;
    ColumnInfo result = QueryDataSource::commonColumnInfo(
        {std::make_shared<ColumnInfo>(a), std::make_shared<ColumnInfo>(b)}, &typesDiffer);
    EXPECT_FALSE(typesDiffer);
    return result;
}

} // namespace

TEST(ColumnDetailTable, EveryDetailHasOneRowAndOneSample)
{
    std::set<int> rows, sampled;
    for (const ColumnDetailRow& row : QueryDataSource::columnDetailRows())
        EXPECT_TRUE(rows.insert(int(row.detail)).second)
            << QueryDataSource::columnDetailName(row.detail);
    for (const Sample& sample : samples())
        EXPECT_TRUE(sampled.insert(int(sample.detail)).second);
    // insert() above catches duplicates and the size catches gaps, so together they prove one row
    // per detail. Equal sets then carry that over to the samples.
    EXPECT_EQ(int(rows.size()), QueryDataSource::columnDetailCount);
    EXPECT_EQ(rows, sampled);
}

// Each detail alone: written and read under its key (and its old spelling), exported under its
// JSON key, told apart by equality, kept by a merge of equal columns and blanked by a merge of
// differing ones.
TEST(ColumnDetailTable, EveryRowCarriesComparesAndMergesItsDetail)
{
    const ColumnInfo plain = plainColumn();
    const QString plainXml = xmlOf(plain);
    const QJsonObject plainJson = jsonDetailsOf(plain);

    for (const ColumnDetailRow& row : QueryDataSource::columnDetailRows()) {
        const char* name = QueryDataSource::columnDetailName(row.detail);
        SCOPED_TRACE(name);
        const Sample& sample = sampleOf(row.detail);
        const ColumnInfo column = columnWith(sample.set);
        const ColumnInfo other = columnWith(sample.setOther);

        // XML.
        const QString xml = xmlOf(column);
        const QString xmlKey = QString::fromUtf16(row.xmlKey);
        // A detail without an XML key must leave no trace in the output, so reading it back gives
        // the plain column and the detail is lost.
        if (xmlKey.isEmpty()) {
            EXPECT_EQ(xml, plainXml);
            EXPECT_EQ(readBack(xml), plain);
        } else {
            // The leading space and the =" make this match a whole attribute name. Without the
            // space, a key "format" would also be found at the end of dateformat=".
            EXPECT_TRUE(xml.contains(QStringLiteral(" %1=\"").arg(xmlKey))) << xml.toStdString();
            EXPECT_NE(xml, plainXml);
            EXPECT_EQ(readBack(xml), column);
            const QString oldKey = QString::fromUtf16(row.oldXmlKey);
            if (!oldKey.isEmpty()) {
                QString oldXml = xml;
                // Renames the attribute and keeps its value, so the old spelling has to read back
                // as the very same column.
                oldXml.replace(QStringLiteral(" %1=\"").arg(xmlKey),
                               QStringLiteral(" %1=\"").arg(oldKey));
                EXPECT_EQ(readBack(oldXml), column) << oldXml.toStdString();
            }
        }

        // JSON.
        const QJsonObject json = jsonDetailsOf(column);
        const QString jsonKey = QString::fromLatin1(row.jsonKey);
        // Without a JSON key the sample must say so too, and the export must equal the plain one.
        if (jsonKey.isEmpty()) {
            EXPECT_TRUE(sample.json.isUndefined());
            EXPECT_EQ(json, plainJson);
        } else {
            EXPECT_EQ(json.value(jsonKey), sample.json)
                << QJsonDocument(json).toJson().toStdString();
            // The key is removed from both sides because the plain export may hold it with a
            // default value. What remains must match, which shows that the detail changes no other
            // key.
            QJsonObject rest = json;
            rest.remove(jsonKey);
            QJsonObject plainRest = plainJson;
            plainRest.remove(jsonKey);
            EXPECT_EQ(rest, plainRest);
        }

        // Equality.
        EXPECT_FALSE(column == plain);
        EXPECT_FALSE(column == other);
        EXPECT_TRUE(column == ColumnInfo(column));
        // The row's own comparison is checked apart from operator==, as a row comparing the wrong
        // member would call these two columns the same.
        EXPECT_TRUE(row.same(column.details, column.details));
        EXPECT_FALSE(row.same(column.details, other.details));

        // Merge of selected columns.
        ColumnInfo kept = column;
        // A merge clears field and name even when both columns agree on them, so the expected
        // column needs that as well.
        kept.field.clear();
        kept.name.clear();
        EXPECT_EQ(merged(column, column), kept);
        ColumnInfo blanked = kept;
        // Applied on top of the kept column, so just this detail may differ from it. For
        // prePopulatedValues the first list is set again and nothing changes.
        sample.setMerged(blanked.details);
        EXPECT_EQ(merged(column, other), blanked);
    }
}

// Two spellings of a key are accepted but "ErrorColumn" is not, so case is not simply ignored. The
// empty name must find nothing, even though rows without an XML key have an empty one.
TEST(ColumnDetailTable, AttributesReadOnlyUnderTheirKeysAndSpellings)
{
    const struct
    {
        const char* name;
        bool detail;
    } cases[] = {{"errorcolumn", true},  {"errorColumn", true},
                 {"dateformat", true},   {"dateInputFormat", true},
                 {"ErrorColumn", false}, {"valueRange", false},
                 {"field", false},       {"", false}};
    for (const auto& each : cases) {
        SCOPED_TRACE(each.name);
        EXPECT_EQ(QueryDataSource::columnDetailRowForXmlAttribute(QString::fromLatin1(each.name)) !=
                      nullptr,
                  each.detail);
    }
}
