#pragma once

// The data-source definition: how a source is reached and its columns with their display and
// measurement details, as plain value records with member-wise equality. Qt Core and Boost
// (tri-states, optionals) only; the XML and JSON forms are in DataSourceConverter.h.

#include "querydocs/Query.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <boost/logic/tribool.hpp>
#include <boost/optional.hpp>

namespace QueryDataSource {

/// Expected range of a numeric column's values.
struct ValueRange
{
    float minimum = 0.0f;
    float maximum = 0.0f;
    bool unbounded = false;

    /// The range a number editor stores for two entered bounds: in order, the smaller first, when
    /// both are finite; as entered, and unbounded, when either is infinite.
    static ValueRange fromBounds(float lower, float upper);

    /// Floats compared as floats, so a NaN bound never compares equal.
    friend bool operator==(const ValueRange&, const ValueRange&) = default;
};

/// The details of a column, one entry each: type, member name and initial value (empty for the
/// type's default), in declaration order. A detail added here fails to compile until it has its
/// row in the column-detail table (ColumnDetailTable.cpp), which says how the data-source XML and
/// JSON carry it and how equality and the merge of selected columns treat it.
#define VARNEX_COLUMN_DETAILS(X)                                                                   \
    X(QString, function, ) /* "CS", "upper" or "lower" */                                          \
    X(boost::logic::tribool, category, = false)                                                    \
    X(boost::logic::tribool, image, = false)                                                       \
    X(boost::optional<qint32>, units, ) /* unit id, see Units.h */                                 \
    X(boost::optional<float>, error, )                                                             \
    X(QString, errorColumn, )                                                                      \
    X(QString, qualifierColumn, )                                                                  \
    X(QString, display, )                                                                          \
    X(boost::optional<qint32>, precision, )                                                        \
    X(boost::logic::tribool, factor, = false)                                                      \
    X(QString, endpointId, )                                                                       \
    X(QString, assayId, )                                                                          \
    X(QString, format, ) /* "smiles" or "molfile" */                                               \
    X(QString, dateDisplayFormat, )                                                                \
    X(QString, dateInputFormat, )                                                                  \
    X(boost::optional<ValueRange>, valueRange, )                                                   \
    X(QStringList, prePopulatedValues, )

/// Display and measurement details of one column. Empty texts mean "absent".
struct ColumnDetails
{
    ColumnDetails() = default;
    ColumnDetails(const ColumnDetails&) = default;
    ColumnDetails(ColumnDetails&&) = default;
    ColumnDetails& operator=(const ColumnDetails&) = default;
    ColumnDetails& operator=(ColumnDetails&&) = default;

#define VARNEX_COLUMN_DETAIL_MEMBER(Type, name, initial) Type name initial;
    VARNEX_COLUMN_DETAILS(VARNEX_COLUMN_DETAIL_MEMBER)
#undef VARNEX_COLUMN_DETAIL_MEMBER
};

/// Definition of one data source: how it is reached and how its columns are shown.
class DataSource
{
public:
    /// One column of a data source.
    struct ColumnInfo
    {
        CorvaneQuery::FieldType type = CorvaneQuery::NUMBER;
        QString field;
        QString name;
        QString group;
        boost::logic::tribool hidden = false;
        ColumnDetails details;
    };

    QString name() const { return m_name; }
    QString connection() const { return m_connection; }
    QString sourceTemplate() const { return m_sourceTemplate; }
    QString chemistry() const { return m_chemistry; }
    QString cartridge() const { return m_cartridge; }
    QString database() const { return m_database; }
    QList<ColumnInfo>& columns() { return m_columns; }
    const QList<ColumnInfo>& columns() const { return m_columns; }
    QString encrypt() const { return m_encrypt; }
    QString idColumn() const { return m_idColumn; }

    void setName(const QString& name) { m_name = name; }
    void setConnection(const QString& connection) { m_connection = connection; }
    void setTemplate(const QString& sourceTemplate) { m_sourceTemplate = sourceTemplate; }
    void setChemistry(const QString& chemistry) { m_chemistry = chemistry; }
    void setCartridge(const QString& cartridge) { m_cartridge = cartridge; }
    void setDatabase(const QString& database) { m_database = database; }
    void setColumns(const QList<ColumnInfo>& columns) { m_columns = columns; }
    void setEncrypt(const QString& encrypt) { m_encrypt = encrypt; }
    void setIdColumn(const QString& idColumn) { m_idColumn = idColumn; }

    /// Empties the columns, name, chemistry, connection and template; the cartridge, database,
    /// encryption marker and ID column keep their values.
    void clear();

private:
    QString m_name;
    QString m_connection;
    QString m_sourceTemplate;
    QString m_chemistry;
    QString m_cartridge;
    QString m_database;
    QList<ColumnInfo> m_columns;
    QString m_encrypt = QStringLiteral("UnencryptedDataSource");
    QString m_idColumn = QStringLiteral("");
};

/// True when both tri-states hold the same one of false, true and indeterminate.
bool sameTribool(boost::logic::tribool a, boost::logic::tribool b);

/// Equality of every detail, as the column-detail table compares it: tri-states by state,
/// optionals by presence and value, floats as floats.
bool operator==(const ColumnDetails& a, const ColumnDetails& b);
bool operator==(const DataSource::ColumnInfo& a, const DataSource::ColumnInfo& b);
bool operator==(const DataSource& a, const DataSource& b);

} // namespace QueryDataSource
