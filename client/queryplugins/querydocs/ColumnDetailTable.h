#pragma once

// The column-detail table: one row per member of ColumnDetails with its data-source XML key, the
// old spelling the reader also takes, its JSON key, and how the detail is written, read, compared
// and merged over several selected columns. The data-source XML and JSON (DataSourceConverter),
// the equality of details (DataSource.cpp) and commonColumnInfo all go through it, so a detail is
// added as one member and one row. Qt Core and the records of DataSource.h only.

#include "querydocs/DataSource.h"

#include <QJsonValue>
#include <QString>
#include <QStringView>

#include <optional>
#include <span>

namespace QueryDataSource {

/// The column details by member name, in declaration order.
enum class ColumnDetail
{
#define VARNEX_COLUMN_DETAIL_ENUMERATOR(Type, name, initial) name,
    VARNEX_COLUMN_DETAILS(VARNEX_COLUMN_DETAIL_ENUMERATOR)
#undef VARNEX_COLUMN_DETAIL_ENUMERATOR
};

#define VARNEX_COLUMN_DETAIL_ONE(Type, name, initial) +1
inline constexpr int columnDetailCount = 0 VARNEX_COLUMN_DETAILS(VARNEX_COLUMN_DETAIL_ONE);
#undef VARNEX_COLUMN_DETAIL_ONE

/// Key markers of a row: a detail that a format does not carry, a key without another spelling.
/// A null key is a forgotten one and fails to compile.
inline constexpr const char16_t* notInXml = u"";
inline constexpr const char16_t* noOldSpelling = u"";
inline constexpr const char* notInJson = "";

/// One column detail. Rows are made with every member given.
struct ColumnDetailRow
{
    /// The value of the detail's attribute; nothing when the attribute is left out.
    using WriteXml = std::optional<QString> (*)(const ColumnDetails&);
    /// Takes the value of the detail's attribute (or its old spelling).
    using ReadXml = void (*)(ColumnDetails&, QStringView value);
    /// The value of the detail's member of the JSON "details" object; nothing when left out.
    using WriteJson = std::optional<QJsonValue> (*)(const ColumnDetails&);
    using Same = bool (*)(const ColumnDetails&, const ColumnDetails&);
    /// Merges the detail of one more selected column into the merged record.
    using Merge = void (*)(ColumnDetails& merged, const ColumnDetails& column);

    constexpr ColumnDetailRow(ColumnDetail detail, const char16_t* xmlKey,
                              const char16_t* oldXmlKey, const char* jsonKey, WriteXml writeXml,
                              ReadXml readXml, WriteJson writeJson, Same same, Merge merge)
        : detail(detail), xmlKey(xmlKey), oldXmlKey(oldXmlKey), jsonKey(jsonKey),
          writeXml(writeXml), readXml(readXml), writeJson(writeJson), same(same), merge(merge)
    {
    }

    /// True when an attribute of this name carries the detail.
    bool readsXmlAttribute(QStringView name) const;

    ColumnDetail detail;
    /// The attribute the writer writes, or notInXml.
    const char16_t* xmlKey;
    /// Another attribute name the reader takes for the same detail, or noOldSpelling.
    const char16_t* oldXmlKey;
    /// The member of the JSON "details" object, or notInJson.
    const char* jsonKey;
    WriteXml writeXml;
    ReadXml readXml;
    WriteJson writeJson;
    Same same;
    Merge merge;
};

/// Every column detail once, in the order the data-source XML writes their attributes.
std::span<const ColumnDetailRow> columnDetailRows();

/// The row whose attribute (or old spelling) is `name`; null for any other name.
const ColumnDetailRow* columnDetailRowForXmlAttribute(QStringView name);

/// The member name of a detail ("errorColumn").
const char* columnDetailName(ColumnDetail detail);

/// Merge rules of the selected columns, shared with the column's own members: a text that
/// differs becomes empty; tri-states that are both determinate and differ become indeterminate
/// (an indeterminate side changes nothing).
void mergeText(QString& merged, const QString& value);
void mergeTribool(boost::logic::tribool& merged, boost::logic::tribool value);

} // namespace QueryDataSource
