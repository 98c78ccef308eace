/*
 * Turns a Query into XML text and back. Writing starts in toXml and recurses through writeItem for
 * nested criteria; text taken from the document passes through XmlTextWriter, which drops
 * unwritable characters and gathers warnings. Reading is one forward pass of a QXmlStreamReader:
 * readQueryXml takes the root and its children and hands each criterion to readItem, which
 * recurses. Errors travel in the reader's own state, so a nested read is followed by a hasError
 * check rather than a look at the returned reference.
 */
#include "querydocs/QueryXml.h"

#include "querydocs/FieldTypes.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <QtDebug>

namespace CorvaneQuery {

namespace {

// The reader compares with "True" exactly, so a change of spelling here must be made there too.
QString boolText(bool value)
{
    return value ? QStringLiteral("True") : QStringLiteral("False");
}

// Judges one UTF-16 unit at a time. Both halves of a surrogate pair pass, so characters above
// U+FFFF come through whole; 0x0B fails while a tab passes.
bool isXmlCharacter(char16_t c)
{
    if (c < 0x20)
        return c == u'\t' || c == u'\n' || c == u'\r';
    return c != 0xFFFE && c != 0xFFFF;
}

/// Writes text and attributes, leaving out the characters XML cannot hold and reporting them.
class XmlTextWriter
{
public:
    XmlTextWriter(QXmlStreamWriter& writer, QStringList* warnings)
        : m_writer(writer), m_warnings(warnings)
    {
    }

    // For element names and structure only; document text written straight to the stream would
    // bypass clean().
    QXmlStreamWriter& stream() { return m_writer; }

    void attribute(const QString& name, const QString& value)
    {
        m_writer.writeAttribute(name, clean(value, QStringLiteral("attribute \"%1\"").arg(name)));
    }

    /// An element holding text only. Carriage returns are written as character references, since
    /// a reader would turn a literal one into a line feed.
    void textElement(const QString& name, const QString& text)
    {
        // Cleaned before the split, so one warning covers the whole text rather than one per
        // piece.
        const QString cleanText = clean(text, QStringLiteral("element \"%1\"").arg(name));
        m_writer.writeStartElement(name);
        // "a\rb" splits into "a" and "b", with one reference written between them. An empty text
        // gives a single empty piece, so the element has no content.
        const QStringList lines = cleanText.split(u'\r');
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (i > 0)
                m_writer.writeEntityReference(QStringLiteral("#13"));
            if (!lines[i].isEmpty())
                m_writer.writeCharacters(lines[i]);
        }
        m_writer.writeEndElement();
    }

    /// Reports what the written document does not carry as it was meant.
    void warn(const QString& message)
    {
        qWarning().noquote() << message;
        if (m_warnings)
            m_warnings->append(message);
    }

private:
    QString clean(const QString& text, const QString& where)
    {
        // Counting first lets text without bad characters return unchanged and gives the exact
        // size to reserve. For "a", 0x01, "b" it counts 1, reserves 2 and yields "ab" with a
        // single warning.
        qsizetype dropped = 0;
        for (QChar c : text) {
            if (!isXmlCharacter(c.unicode()))
                ++dropped;
        }
        if (dropped == 0)
            return text;

        QString result;
        result.reserve(text.size() - dropped);
        for (QChar c : text) {
            if (isXmlCharacter(c.unicode()))
                result.append(c);
        }
        warn(QStringLiteral("Query XML: dropped %1 character(s) that XML cannot hold from %2")
                 .arg(dropped)
                 .arg(where));
        return result;
    }

    QXmlStreamWriter& m_writer;
    // Null when the caller wants the log output only, as in writeQueryItemXml.
    QStringList* m_warnings;
};

// The attributes must all be written before the first value or nested criterion, because the
// stream accepts them only directly after the start tag.
void writeItem(XmlTextWriter& writer, const QueryItem& item)
{
    writer.stream().writeStartElement(QStringLiteral("criteria"));
    writer.attribute(QStringLiteral("field"), item.field());
    const QString fieldType = fieldTypeToString(item.fieldType());
    const QString queryOperator = operatorToString(item.queryOperator());
    // A number without a keyword is written empty, which reads back as NUMBER or EQ.
    if (const std::optional<QString> report = missingKeywordReport(
            item.fieldType(), QStringLiteral("criterion \"%1\"").arg(item.field())))
        writer.warn(QStringLiteral("Query XML: ") + *report);
    if (queryOperator.isEmpty())
        writer.warn(QStringLiteral("Query XML: criterion \"%1\" has operator %2, which has no "
                                   "keyword; it reads back as EQ")
                        .arg(item.field())
                        .arg(int(item.queryOperator())));
    writer.attribute(QStringLiteral("fieldtype"), fieldType);
    writer.attribute(QStringLiteral("operator"), queryOperator);
    // Values go out as plain text and lose their type: an integer 5 is written as "5" and comes
    // back as a string.
    const QVariantList values = item.values();
    for (const QVariant& value : values)
        writer.textElement(QStringLiteral("value"), value.toString());
    for (const QueryItem& subItem : item.subItems())
        writeItem(writer, subItem);
    writer.stream().writeEndElement();
}

// Expects the reader on a "criteria" start element and, on success, leaves it on the matching end
// element, which the caller's loop depends on. Properties whose attribute is missing keep the
// value the item came with.
QueryItem& readItem(QXmlStreamReader& reader, QueryItem& item, int version, int depth)
{
    // The outermost criterion has depth 1, so 64 levels are read and the 65th raises the error.
    // The limit bounds the recursion, and the raised error ends the loops of all enclosing levels.
    if (depth > maxCriteriaDepth) {
        reader.raiseError(
            QStringLiteral("Criteria nested deeper than %1 levels").arg(maxCriteriaDepth));
        return item;
    }

    // Taken before the loop below, since moving to a child element replaces the reader's current
    // attributes.
    const QXmlStreamAttributes attributes = reader.attributes();
    for (const QXmlStreamAttribute& attribute : attributes) {
        const QStringView name = attribute.name();
        if (name == u"field")
            item.setField(attribute.value().toString());
        else if (name == u"fieldtype")
            item.setFieldType(fieldTypeFromString(attribute.value().toString()));
        else if (name == u"operator")
            item.setQueryOperator(operatorFromString(attribute.value().toString()));
    }

    QVariantList values;
    QList<QueryItem> subItems;
    // Stops at this element's end tag or on an error. Each branch must consume its child
    // completely, or the loop would take the child's end tag for the end of this element.
    while (reader.readNextStartElement()) {
        if (reader.name() == u"value") {
            // A child element inside "value" is an error here, not text to be merged.
            const QString text = reader.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
            if (reader.hasError())
                break;
            values.append(QVariant(text));
        } else if (reader.name() == u"criteria") {
            QueryItem subItem;
            readItem(reader, subItem, version, depth + 1);
            if (reader.hasError())
                break;
            subItems.append(subItem);
        } else {
            // Unknown elements are passed over with everything inside them.
            reader.skipCurrentElement();
        }
    }
    // After an error the item has its attributes but none of the values or nested criteria
    // collected so far.
    if (reader.hasError())
        return item;

    // The field type decides which list is kept; the other is discarded. A COMPOSITE criterion
    // with a "value" child therefore loses that value.
    if (item.fieldType() == COMPOSITE)
        item.setSubItems(subItems);
    else
        item.setValues(values);
    return item;
}

} // namespace

QueryXmlWriter::QueryXmlWriter(const Query* query) : m_query(query) {}

QString QueryXmlWriter::toXml()
{
    // Cleared before the null check, so warnings() describes the latest call even when there is no
    // document.
    m_warnings.clear();
    QString xml;
    if (!m_query)
        return xml;

    QXmlStreamWriter stream(&xml);
    // Shares the stream with the direct calls below: fixed markup goes to the stream, document
    // content through the writer.
    XmlTextWriter writer(stream, &m_warnings);
    stream.writeStartDocument();
    stream.writeStartElement(QStringLiteral("query"));
    writer.attribute(QStringLiteral("datasource"), m_query->dataSource());
    writer.attribute(QStringLiteral("notes"), m_query->notes());
    writer.attribute(QStringLiteral("queryname"), m_query->queryName());
    writer.attribute(QStringLiteral("queryversion"), QStringLiteral("1"));
    writer.attribute(QStringLiteral("aggregator"), m_query->aggregator());
    writer.attribute(QStringLiteral("search_telvara_values"),
                     boolText(m_query->searchTelvaraValues()));

    // The reader sorts children by element name, so only the order within properties and within
    // criteria carries over.
    for (const QString& property : m_query->properties())
        writer.textElement(QStringLiteral("property"), property);
    for (const QueryItem& item : m_query->criteria())
        writeItem(writer, item);
    const QVariantMap& options = m_query->options();
    // Options are reduced to booleans: whatever the variant holds is written as "True" or "False".
    for (auto option = options.cbegin(); option != options.cend(); ++option) {
        // An empty element still takes the attributes that follow, and needs no end call.
        stream.writeEmptyElement(QStringLiteral("queryoption"));
        writer.attribute(QStringLiteral("optionname"), option.key());
        writer.attribute(QStringLiteral("optionvalue"), boolText(option.value().toBool()));
    }

    stream.writeEndElement();
    stream.writeEndDocument();
    return xml;
}

Query& readQueryXml(QueryXmlStatus& status, const QString& xml, Query& query)
{
    QXmlStreamReader reader(xml);
    // Skips the XML declaration and comments in front of the root element.
    while (!reader.atEnd() && !reader.isStartElement())
        reader.readNext();
    if (reader.hasError() || !reader.isStartElement()) {
        status.setError(reader.hasError() ? reader.errorString()
                                          : QStringLiteral("No root element found"));
        return query;
    }

    // A wrong root name leaves the query untouched.
    if (reader.name() != u"query") {
        status.setError(QStringLiteral("Incorrect primary element name"));
    } else {
        int version = 0;
        QString aggregator;
        const QXmlStreamAttributes attributes = reader.attributes();
        for (const QXmlStreamAttribute& attribute : attributes) {
            const QStringView name = attribute.name();
            const QString value = attribute.value().toString();
            if (name == u"queryversion") {
                bool ok = false;
                // Text that is not a whole decimal number, such as "1.0", counts as version 0.
                version = value.toInt(&ok, 10);
                if (!ok)
                    version = 0;
            } else if (name == u"datasource") {
                query.setDataSource(value);
            } else if (name == u"notes") {
                query.setNotes(value);
            } else if (name == u"queryname") {
                query.setQueryName(value);
            } else if (name == u"search_telvara_values") {
                query.setSearchTelvaraValues(value == u"True");
            } else if (name == u"aggregator") {
                aggregator = value;
            }
        }
        // Set even when the attribute is absent, which passes an empty string; the other
        // properties are left alone when their attribute is missing.
        query.setAggregator(aggregator);

        QStringList properties;
        QList<QueryItem> criteria;
        QVariantMap options;
        while (reader.readNextStartElement()) {
            // A view into the reader's current token, so it may be compared only until a branch
            // moves the reader on.
            const QStringView name = reader.name();
            if (name == u"property") {
                const QString text =
                    reader.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
                if (reader.hasError())
                    break;
                properties.append(text);
            } else if (name == u"criteria") {
                QueryItem item;
                readItem(reader, item, version, 1);
                if (reader.hasError())
                    break;
                criteria.append(item);
            } else if (name == u"queryoption") {
                // Defaults for missing attributes: an element with neither is stored as "option"
                // with false.
                QString optionName = QStringLiteral("option");
                QString optionValue = QStringLiteral("False");
                const QXmlStreamAttributes optionAttributes = reader.attributes();
                for (const QXmlStreamAttribute& attribute : optionAttributes) {
                    if (attribute.name() == u"optionname")
                        optionName = attribute.value().toString();
                    else if (attribute.name() == u"optionvalue")
                        optionValue = attribute.value().toString();
                }
                // Moves to the end tag so that the loop continues with the next sibling; the
                // attributes had to be read before this.
                reader.skipCurrentElement();
                if (reader.hasError())
                    break;
                // A repeated option name replaces the earlier entry.
                options.insert(optionName, QVariant(optionValue == u"True"));
            } else {
                reader.skipCurrentElement();
            }
        }
        // A break above leaves only the loop, so these run after an error too. If the third
        // property is broken, the first two are still stored, and a half-read criterion is not.
        query.setProperties(properties);
        query.setCriteria(criteria);
        query.setOptions(options);
    }

    if (reader.hasError())
        status.setError(reader.errorString());
    return query;
}

// Starts at depth 1, giving the same nesting limit as a whole document. Failures show only in the
// reader's error state, which the caller has to check.
QueryItem& readQueryItemXml(QXmlStreamReader& reader, QueryItem& item, int version)
{
    return readItem(reader, item, version, 1);
}

// With no warning list, dropped characters and missing keywords are reported to the log alone.
void writeQueryItemXml(QXmlStreamWriter& writer, const QueryItem& item)
{
    XmlTextWriter textWriter(writer, nullptr);
    writeItem(textWriter, item);
}

} // namespace CorvaneQuery
