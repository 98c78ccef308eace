#include "querydocs/ColumnDetailTable.h"

#include "querydocs/DataSourceConverter.h"
#include "querydocs/Units.h"

#include <QJsonObject>

#include <array>
#include <charconv>
#include <cmath>
#include <iterator>
#include <limits>
#include <string>
#include <string_view>

namespace QueryDataSource {

namespace {

/// The shortest decimal text that reads back as the same float ("0.1234567", "2147483648").
std::string shortestFloatText(float value)
{
    char text[32];
    const std::to_chars_result result = std::to_chars(std::begin(text), std::end(text), value);
    return std::string(text, result.ptr);
}

QString floatText(float value)
{
    if (std::isnan(value))
        return QStringLiteral("nan");
    return QString::fromStdString(shortestFloatText(value));
}

/// The float nearest to a number text; NaN for the "nan" that floatText writes; 0 for a text that
/// is no number, below the smallest float or beyond the largest (infinity spellings included: no
/// column holds one). Qt's own conversion takes "3.4028235e+38", the shortest text
/// of the largest float, for an overflow.
float floatFromText(QStringView text)
{
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (ok && std::isnan(value))
        return std::numeric_limits<float>::quiet_NaN();
    if (!ok && !std::isinf(value))
        return 0;
    if (!std::isfinite(value))
        return 0;
    constexpr double largest = std::numeric_limits<float>::max();
    // Halfway between the largest float and the next power of two, where rounding goes up.
    const double roundsToInfinity = largest + std::ldexp(1.0, 103);
    if (std::fabs(value) > largest)
        return std::fabs(value) < roundsToInfinity ? float(std::copysign(largest, value)) : 0;
    const float nearest = float(value);
    return value != 0 && nearest == 0 ? 0 : nearest;
}

/// The float as the double of its shortest decimal text, so that a typed 0.1 is exported as 0.1
/// and not as 0.100000001490116: the number that reads back to the stored float. Every float
/// field of the JSON export is written this way.
double typedNumber(float value)
{
    const std::string text = shortestFloatText(value);
    double widened = value;
    std::from_chars(text.data(), text.data() + text.size(), widened);
    return widened;
}

const QChar valueSeparator = QLatin1Char('\t');

bool isDeterminate(boost::logic::tribool value)
{
    return !boost::logic::indeterminate(value);
}

template <typename T>
void mergeOptional(boost::optional<T>& merged, const boost::optional<T>& value)
{
    if (!merged || !value || !(*merged == *value))
        merged.reset();
}

// How each kind of detail is written, read, compared and merged. A row takes its functions from
// one of these, or from a struct of the detail's own.

/// A text, left out when empty.
template <QString ColumnDetails::*detail> struct TextDetail
{
    static constexpr auto member = detail;
    static std::optional<QString> writeXml(const ColumnDetails& details)
    {
        if ((details.*detail).isEmpty())
            return std::nullopt;
        return details.*detail;
    }
    static void readXml(ColumnDetails& details, QStringView value)
    {
        details.*detail = value.toString();
    }
    static std::optional<QJsonValue> writeJson(const ColumnDetails& details)
    {
        if ((details.*detail).isEmpty())
            return std::nullopt;
        return QJsonValue(details.*detail);
    }
    static bool same(const ColumnDetails& a, const ColumnDetails& b)
    {
        return a.*detail == b.*detail;
    }
    static void merge(ColumnDetails& merged, const ColumnDetails& column)
    {
        mergeText(merged.*detail, column.*detail);
    }
};

/// A tri-state, "true" or "false", left out when indeterminate; read as true for "true" in any
/// letter case.
template <boost::logic::tribool ColumnDetails::*detail> struct TriStateDetail
{
    static constexpr auto member = detail;
    static std::optional<QString> writeXml(const ColumnDetails& details)
    {
        if (!isDeterminate(details.*detail))
            return std::nullopt;
        return DataSourceConverter::triboolText(details.*detail);
    }
    static void readXml(ColumnDetails& details, QStringView value)
    {
        details.*detail = value.toString().toLower() == u"true";
    }
    static std::optional<QJsonValue> writeJson(const ColumnDetails& details)
    {
        if (!isDeterminate(details.*detail))
            return std::nullopt;
        return QJsonValue(bool(details.*detail));
    }
    static bool same(const ColumnDetails& a, const ColumnDetails& b)
    {
        return sameTribool(a.*detail, b.*detail);
    }
    static void merge(ColumnDetails& merged, const ColumnDetails& column)
    {
        mergeTribool(merged.*detail, column.*detail);
    }
};

/// An optional integer, a decimal number when set; a text that is no 32-bit number reads as 0.
template <boost::optional<qint32> ColumnDetails::*detail> struct IntegerDetail
{
    static constexpr auto member = detail;
    static std::optional<QString> writeXml(const ColumnDetails& details)
    {
        if (!(details.*detail))
            return std::nullopt;
        return QString::number(*(details.*detail));
    }
    static void readXml(ColumnDetails& details, QStringView value)
    {
        details.*detail = value.toInt();
    }
    static std::optional<QJsonValue> writeJson(const ColumnDetails& details)
    {
        if (!(details.*detail))
            return std::nullopt;
        return QJsonValue(*(details.*detail));
    }
    static bool same(const ColumnDetails& a, const ColumnDetails& b)
    {
        return a.*detail == b.*detail;
    }
    static void merge(ColumnDetails& merged, const ColumnDetails& column)
    {
        mergeOptional(merged.*detail, column.*detail);
    }
};

/// The unit id: a number in the XML, the unit's name in the JSON.
struct UnitsDetail : IntegerDetail<&ColumnDetails::units>
{
    static std::optional<QJsonValue> writeJson(const ColumnDetails& details)
    {
        if (!details.units)
            return std::nullopt;
        return QJsonValue(unitEnumName(*details.units));
    }
};

/// The default error: the shortest text that reads back as the float ("nan" for a NaN).
struct ErrorDetail
{
    static constexpr auto member = &ColumnDetails::error;
    static std::optional<QString> writeXml(const ColumnDetails& details)
    {
        if (!details.error)
            return std::nullopt;
        return floatText(*details.error);
    }
    static void readXml(ColumnDetails& details, QStringView value)
    {
        details.error = floatFromText(value);
    }
    static std::optional<QJsonValue> writeJson(const ColumnDetails& details)
    {
        if (!details.error)
            return std::nullopt;
        return QJsonValue(typedNumber(*details.error));
    }
    static bool same(const ColumnDetails& a, const ColumnDetails& b) { return a.error == b.error; }
    static void merge(ColumnDetails& merged, const ColumnDetails& column)
    {
        mergeOptional(merged.error, column.error);
    }
};

/// The range of the data: not in the XML; in the JSON an object of its finite bounds.
struct RangeDetail
{
    static constexpr auto member = &ColumnDetails::valueRange;
    static std::optional<QString> writeXml(const ColumnDetails&) { return std::nullopt; }
    static void readXml(ColumnDetails&, QStringView) {}
    static std::optional<QJsonValue> writeJson(const ColumnDetails& details)
    {
        if (!details.valueRange)
            return std::nullopt;
        // An open end (an infinite bound) has no JSON number: it is left out.
        QJsonObject range;
        if (std::isfinite(details.valueRange->maximum))
            range.insert(QLatin1String("maximum"), typedNumber(details.valueRange->maximum));
        if (std::isfinite(details.valueRange->minimum))
            range.insert(QLatin1String("minimum"), typedNumber(details.valueRange->minimum));
        return QJsonValue(range);
    }
    static bool same(const ColumnDetails& a, const ColumnDetails& b)
    {
        return a.valueRange == b.valueRange;
    }
    static void merge(ColumnDetails& merged, const ColumnDetails& column)
    {
        mergeOptional(merged.valueRange, column.valueRange);
    }
};

/// The values of a category column, joined by tabs; written only beside a determinate category,
/// not exported, and in a merge the first column's.
struct PrePopulatedValuesDetail
{
    static constexpr auto member = &ColumnDetails::prePopulatedValues;
    static std::optional<QString> writeXml(const ColumnDetails& details)
    {
        if (!isDeterminate(details.category) || details.prePopulatedValues.isEmpty())
            return std::nullopt;
        return details.prePopulatedValues.join(valueSeparator);
    }
    static void readXml(ColumnDetails& details, QStringView value)
    {
        details.prePopulatedValues = value.toString().split(valueSeparator);
    }
    static std::optional<QJsonValue> writeJson(const ColumnDetails&) { return std::nullopt; }
    static bool same(const ColumnDetails& a, const ColumnDetails& b)
    {
        return a.prePopulatedValues == b.prePopulatedValues;
    }
    static void merge(ColumnDetails&, const ColumnDetails&) {}
};

/// The detail a member pointer names; only the members of the detail list have one.
template <auto member> constexpr ColumnDetail detailOf() = delete;
#define VARNEX_COLUMN_DETAIL_OF(Type, name, initial)                                               \
    template <> constexpr ColumnDetail detailOf<&ColumnDetails::name>()                            \
    {                                                                                              \
        return ColumnDetail::name;                                                                 \
    }
VARNEX_COLUMN_DETAILS(VARNEX_COLUMN_DETAIL_OF)
#undef VARNEX_COLUMN_DETAIL_OF

template <typename Kind>
constexpr ColumnDetailRow detailRow(const char16_t* xmlKey, const char16_t* oldXmlKey,
                                    const char* jsonKey)
{
    return {
        detailOf<Kind::member>(), xmlKey,     oldXmlKey,  jsonKey, Kind::writeXml, Kind::readXml,
        Kind::writeJson,          Kind::same, Kind::merge};
}

// In the order the XML writer writes the attributes.
constexpr std::array detailRows = {
    detailRow<TextDetail<&ColumnDetails::function>>(u"function", noOldSpelling, "function"),
    detailRow<TriStateDetail<&ColumnDetails::category>>(u"category", noOldSpelling, "category"),
    detailRow<PrePopulatedValuesDetail>(u"prePopulatedValues", noOldSpelling, notInJson),
    detailRow<TriStateDetail<&ColumnDetails::image>>(u"image", noOldSpelling, "image"),
    detailRow<UnitsDetail>(u"units", noOldSpelling, "units"),
    detailRow<ErrorDetail>(u"error", noOldSpelling, "error"),
    detailRow<TextDetail<&ColumnDetails::errorColumn>>(u"errorcolumn", u"errorColumn",
                                                       "errorColumn"),
    detailRow<TextDetail<&ColumnDetails::qualifierColumn>>(u"qualifiercolumn", u"qualifierColumn",
                                                           "qualifierColumn"),
    detailRow<TextDetail<&ColumnDetails::display>>(u"display", noOldSpelling, "display"),
    detailRow<IntegerDetail<&ColumnDetails::precision>>(u"precision", noOldSpelling, "precision"),
    detailRow<TriStateDetail<&ColumnDetails::factor>>(u"factor", noOldSpelling, "factor"),
    detailRow<TextDetail<&ColumnDetails::endpointId>>(u"endpointId", noOldSpelling, "endpointId"),
    detailRow<TextDetail<&ColumnDetails::assayId>>(u"assayId", noOldSpelling, "assayId"),
    detailRow<TextDetail<&ColumnDetails::format>>(u"format", noOldSpelling, "format"),
    detailRow<TextDetail<&ColumnDetails::dateDisplayFormat>>(u"dateDisplayFormat", noOldSpelling,
                                                             "dateDisplayFormat"),
    detailRow<TextDetail<&ColumnDetails::dateInputFormat>>(u"dateformat", u"dateInputFormat",
                                                           "dateInputFormat"),
    detailRow<RangeDetail>(notInXml, noOldSpelling, "valueRange"),
};

#define VARNEX_COLUMN_DETAIL_NAME(Type, name, initial) #name,
constexpr const char* detailNames[] = {VARNEX_COLUMN_DETAILS(VARNEX_COLUMN_DETAIL_NAME)};
#undef VARNEX_COLUMN_DETAIL_NAME

constexpr bool everyDetailHasOneRow()
{
    if (detailRows.size() != columnDetailCount)
        return false;
    for (int detail = 0; detail < columnDetailCount; ++detail) {
        int count = 0;
        for (const ColumnDetailRow& each : detailRows)
            count += int(each.detail) == detail;
        if (count != 1)
            return false;
    }
    return true;
}

constexpr bool everyRowHasItsKeys()
{
    for (const ColumnDetailRow& each : detailRows)
        if (each.xmlKey == nullptr || each.oldXmlKey == nullptr || each.jsonKey == nullptr)
            return false;
    return true;
}

constexpr bool everyRowHasItsFunctions()
{
    for (const ColumnDetailRow& each : detailRows)
        if (each.writeXml == nullptr || each.readXml == nullptr || each.writeJson == nullptr ||
            each.same == nullptr || each.merge == nullptr)
            return false;
    return true;
}

template <typename Char> constexpr bool sameKey(const Char* a, const Char* b)
{
    return std::basic_string_view<Char>(a) == std::basic_string_view<Char>(b);
}

/// An attribute name reads one thing only: no two rows share an XML key or spelling (nor with the
/// column's own attributes), and no two share a JSON key.
constexpr bool everyKeyIsUsedOnce()
{
    if (!everyRowHasItsKeys())
        return false;
    std::array<const char16_t*, 4 + 2 * columnDetailCount> xmlNames{u"field", u"group", u"type",
                                                                    u"hidden"};
    std::size_t xmlCount = 4;
    std::array<const char*, columnDetailCount> jsonNames{};
    std::size_t jsonCount = 0;
    for (const ColumnDetailRow& each : detailRows) {
        for (const char16_t* key : {each.xmlKey, each.oldXmlKey})
            if (*key != u'\0')
                xmlNames[xmlCount++] = key;
        if (*each.jsonKey != '\0')
            jsonNames[jsonCount++] = each.jsonKey;
    }
    for (std::size_t i = 0; i < xmlCount; ++i)
        for (std::size_t j = i + 1; j < xmlCount; ++j)
            if (sameKey(xmlNames[i], xmlNames[j]))
                return false;
    for (std::size_t i = 0; i < jsonCount; ++i)
        for (std::size_t j = i + 1; j < jsonCount; ++j)
            if (sameKey(jsonNames[i], jsonNames[j]))
                return false;
    return true;
}

static_assert(everyDetailHasOneRow(), "every column detail needs exactly one row");
static_assert(everyRowHasItsKeys(),
              "every column-detail row names its XML key, old spelling and JSON key (or the "
              "notInXml, noOldSpelling and notInJson markers)");
static_assert(everyKeyIsUsedOnce(), "a column-detail key or old spelling is used twice");
// The undefined-behaviour sanitizer takes a function's address for a run-time value.
#if !defined(__SANITIZE_ADDRESS__)
static_assert(everyRowHasItsFunctions(),
              "every column-detail row needs its XML writer and reader, JSON writer, comparison "
              "and merge");
#endif

} // namespace

bool ColumnDetailRow::readsXmlAttribute(QStringView name) const
{
    const auto is = [name](const char16_t* key) {
        return *key != u'\0' && name == QStringView(key);
    };
    return is(xmlKey) || is(oldXmlKey);
}

std::span<const ColumnDetailRow> columnDetailRows()
{
    return detailRows;
}

const ColumnDetailRow* columnDetailRowForXmlAttribute(QStringView name)
{
    for (const ColumnDetailRow& each : detailRows)
        if (each.readsXmlAttribute(name))
            return &each;
    return nullptr;
}

const char* columnDetailName(ColumnDetail detail)
{
    return detailNames[int(detail)];
}

void mergeText(QString& merged, const QString& value)
{
    if (merged != value)
        merged.clear();
}

void mergeTribool(boost::logic::tribool& merged, boost::logic::tribool value)
{
    if (boost::logic::indeterminate(merged) || boost::logic::indeterminate(value))
        return;
    if (bool(merged) != bool(value))
        merged = boost::logic::indeterminate;
}

} // namespace QueryDataSource
