#pragma once

// Query XML: the writer of a query document, the reader with its status, and the reading and
// writing of one "criteria" element. Qt Core's XML stream classes on the records of Query.h.

#include "querydocs/Query.h"

#include <QString>
#include <QStringList>

class QXmlStreamReader;
class QXmlStreamWriter;

namespace CorvaneQuery {

/// Deepest nesting of "criteria" elements the reader follows; deeper documents are an error.
inline constexpr int maxCriteriaDepth = 64;

/// Writes a query document as query XML.
class QueryXmlWriter
{
public:
    /// The document is not owned and must outlive the writer.
    explicit QueryXmlWriter(const Query* query);

    QString toXml();
    /// Writing has no failure path; callers check the flag all the same.
    bool hasError() const { return m_error; }
    QString errorMessage() const { return m_errorMessage; }
    /// What the last toXml() had to leave out (characters XML cannot hold), one line per text.
    QStringList warnings() const { return m_warnings; }

private:
    const Query* m_query = nullptr;
    bool m_error = false;
    QString m_errorMessage;
    QStringList m_warnings;
};

/// Result of reading query XML; the reader only ever sets the error, so use a fresh one per read.
class QueryXmlStatus
{
public:
    bool hasError() const { return m_error; }
    QString errorMessage() const { return m_errorMessage; }
    void setError(const QString& message)
    {
        m_error = true;
        m_errorMessage = message;
    }

private:
    bool m_error = false;
    QString m_errorMessage;
};

/// Reads query XML text into a freshly constructed document; failures go to the status, and what
/// was read before an XML error is kept.
Query& readQueryXml(QueryXmlStatus& status, const QString& xml, Query& query);
/// Reads the "criteria" element the reader is positioned on (its start element) into the item.
QueryItem& readQueryItemXml(QXmlStreamReader& reader, QueryItem& item, int version);
/// Writes one "criteria" element with its values and nested alternatives.
void writeQueryItemXml(QXmlStreamWriter& writer, const QueryItem& item);

} // namespace CorvaneQuery
