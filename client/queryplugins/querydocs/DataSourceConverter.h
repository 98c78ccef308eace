#pragma once

// The data-source XML of a definition (writer and reader) and its hosted-database JSON export
// with the export's validation. Qt Core's XML stream and JSON classes on the records of
// DataSource.h; no widgets.

#include "querydocs/DataSource.h"

#include <QString>
#include <QStringList>

class QXmlStreamWriter;

namespace QueryDataSource {

/// Writes and reads the data-source XML of a definition and writes its hosted-database JSON.
class DataSourceConverter
{
public:
    /// The converter works on `source`, which must outlive it.
    explicit DataSourceConverter(DataSource* source) : m_source(source) {}

    /// The definition as XML text with root element "source". Characters that XML cannot carry
    /// are left out, and a column type that is no field type is written as the empty keyword
    /// (read back as NUMBER); when `dropped` is given, one message per shortened text and per
    /// such column is appended to it.
    QString writeDataSourceXml(QStringList* dropped = nullptr) const;
    /// Writes one "property" element for `column`.
    void writeColumnInfoXml(QXmlStreamWriter& writer, const DataSource::ColumnInfo& column,
                            QStringList* dropped = nullptr) const;

    /// Fills the definition from XML text. Attributes missing from the text leave the fields as
    /// they are; the column list is replaced by the properties read, even when the text turns out
    /// to be malformed further on. Elements other than "property" inside "source" are skipped with
    /// their content. Returns false, with a message in `errorMessage` when given, for malformed
    /// XML, text without a "source" element, or an unsupported format version.
    bool readDataSourceXml(const QString& xml, QString* errorMessage = nullptr);

    /// The hosted-database JSON document of the definition, compact. Validation messages are
    /// appended to `messages`; the document is built whatever they say.
    QString writeTelvaraSourceJson(QStringList& messages) const;
    /// Appends the messages for an unsupported database kind and a missing ID column, in that
    /// order. True when it appended none.
    bool validateDataSource(QStringList& messages) const;

    /// Upper-case unit name of a unit id for the JSON export; empty for an unknown id.
    static QString unitEnumName(int unitId);
    /// "true" or "false"; only asked for determinate values.
    static QString triboolText(boost::logic::tribool value);

private:
    DataSource* m_source;
};

} // namespace QueryDataSource
