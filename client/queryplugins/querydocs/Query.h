#pragma once

// The property-query document: the operator and field-type vocabulary with its stored keywords,
// one criterion (QueryItem) and the document (Query). Plain values over Qt Core; the XML form is
// in QueryXml.h.

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>
#include <QtGlobal>

namespace CorvaneQuery {

/// Comparison operator of a criterion; the enumerator names are the keywords stored in query XML.
enum QueryOperator : qint32
{
    EQ = 0,
    GT = 1,
    LT = 2,
    GTE = 3,
    LTE = 4,
    BETWEEN = 5,
    IN = 6,
    NEQ = 7,
    NOTIN = 8,
    MATCHES = 9,
    LIKE = 10,
    EXISTS = 11,
    NOT_EXISTS = 12,
};

/// The field types, one entry each: name (the stored keyword) and stored number. A type added here
/// has no keyword, display words, check or editor until it has its rows in the field-type tables
/// (querydocs/FieldTypes.cpp, querybuilder/CriterionTypes.cpp), and fails to compile there.
#define VARNEX_FIELD_TYPES(X)                                                                      \
    X(NUMBER, 0)                                                                                   \
    X(TEXT, 1)                                                                                     \
    X(STRUCTURE, 2)                                                                                \
    X(CATEGORY, 3)                                                                                 \
    X(DATE, 4)                                                                                     \
    X(COMPOSITE, 5)                                                                                \
    X(PREDEFINED, 6)

/// Field type of a criterion or a data-source column; the enumerator names are the stored keywords.
enum FieldType : qint32
{
#define VARNEX_FIELD_TYPE_ENUMERATOR(Name, Number) Name = Number,
    VARNEX_FIELD_TYPES(VARNEX_FIELD_TYPE_ENUMERATOR)
#undef VARNEX_FIELD_TYPE_ENUMERATOR
};

#define VARNEX_FIELD_TYPE_ONE(Name, Number) +1
/// The number of field types; their stored numbers run from 0 to fieldTypeCount - 1.
inline constexpr int fieldTypeCount = 0 VARNEX_FIELD_TYPES(VARNEX_FIELD_TYPE_ONE);
#undef VARNEX_FIELD_TYPE_ONE

/// Keyword of an operator; empty for a number that is no operator.
QString operatorToString(const QueryOperator& queryOperator);
/// Operator of an exact, case-sensitive keyword; EQ for any other text.
QueryOperator operatorFromString(const QString& text);
/// Keyword of a field type; empty for a number that is no field type.
QString fieldTypeToString(const FieldType& fieldType);
/// Field type of an exact, case-sensitive keyword; NUMBER for any other text.
FieldType fieldTypeFromString(const QString& text);
/// Field type of a keyword in any case, as property details and column records give it.
FieldType fieldTypeFromKeyword(const QString& text);
/// True for the criteria a structure editor shows: STRUCTURE and PREDEFINED.
bool isStructureFieldType(FieldType fieldType);
/// The words a criteria editor shows for an operator of a criterion of the given field type.
QString operatorDisplayText(const QueryOperator& queryOperator, const FieldType& fieldType);

/// One criterion of a query; a COMPOSITE item holds alternatives (an OR of its sub-items).
class QueryItem
{
public:
    QueryItem() = default;
    /// An item of the given field type with operator EXISTS.
    explicit QueryItem(FieldType fieldType);

    FieldType fieldType() const { return m_fieldType; }
    QueryOperator queryOperator() const { return m_queryOperator; }
    QString field() const { return m_field; }
    QVariantList values() const { return m_values; }
    const QList<QueryItem>& subItems() const { return m_subItems; }
    /// Values the user may pick for the field; kept in memory only, never written to query XML.
    QStringList choices() const { return m_choices; }

    void setFieldType(FieldType fieldType) { m_fieldType = fieldType; }
    void setQueryOperator(QueryOperator queryOperator) { m_queryOperator = queryOperator; }
    void setField(const QString& field) { m_field = field; }
    void setValues(const QVariantList& values) { m_values = values; }
    void setSubItems(const QList<QueryItem>& subItems) { m_subItems = subItems; }
    void setChoices(const QStringList& choices) { m_choices = choices; }

    /// Adds an alternative; a plain item first becomes a COMPOSITE whose first alternative is
    /// its former self.
    void addSubItem(const QString& field, FieldType fieldType, const QStringList& choices);
    /// Removes the alternative at position (ignored when out of range); an item left with one
    /// alternative becomes that alternative.
    void removeSubItem(qsizetype position);
    /// The alternative at position for editing in place (the list is made unshared first);
    /// null when out of range.
    QueryItem* subItemAt(qsizetype position);

    bool operator==(const QueryItem& other) const;
    bool operator!=(const QueryItem& other) const { return !(*this == other); }

private:
    FieldType m_fieldType = NUMBER;
    QueryOperator m_queryOperator = EQ;
    QString m_field;
    QVariantList m_values;
    QList<QueryItem> m_subItems;
    QStringList m_choices;
};

/// A property query document.
class Query
{
public:
    const QString& dataSource() const { return m_dataSource; }
    const QString& aggregator() const { return m_aggregator; }
    const QStringList& properties() const { return m_properties; }
    const QList<QueryItem>& criteria() const { return m_criteria; }
    const QString& notes() const { return m_notes; }
    QString queryName() const { return m_queryName; }
    /// Option key to a boolean variant, in key order.
    const QVariantMap& options() const { return m_options; }
    bool searchTelvaraValues() const { return m_searchTelvaraValues; }

    void setDataSource(const QString& dataSource) { m_dataSource = dataSource; }
    void setAggregator(const QString& aggregator) { m_aggregator = aggregator; }
    void setProperties(const QStringList& properties) { m_properties = properties; }
    void setCriteria(const QList<QueryItem>& criteria) { m_criteria = criteria; }
    void setNotes(const QString& notes) { m_notes = notes; }
    void setQueryName(const QString& queryName) { m_queryName = queryName; }
    void setOptions(const QVariantMap& options) { m_options = options; }
    void setSearchTelvaraValues(bool search) { m_searchTelvaraValues = search; }

    bool operator==(const Query& other) const;
    bool operator!=(const Query& other) const { return !(*this == other); }

private:
    QString m_dataSource;
    QString m_aggregator;
    QStringList m_properties;
    QList<QueryItem> m_criteria;
    QString m_notes;
    QString m_queryName;
    QVariantMap m_options;
    bool m_searchTelvaraValues = false;
};

} // namespace CorvaneQuery
