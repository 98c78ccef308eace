/*
 * Converts a data source to and from its XML form and writes it as JSON. Both writers walk the
 * columns and let the rows of the column-detail table decide which details appear and under which
 * key; the XML reader finds the row by attribute name and lets it store the value. Texts on their
 * way into XML pass through xmlText, which removes what XML cannot hold and reports it. The reader
 * streams through the document, fills the source's own attributes at the start tag and sets the
 * collected columns at the end. The JSON writer validates first, but its messages do not stop the
 * output.
 */
#include "querydocs/DataSourceConverter.h"

#include "querydocs/ColumnDetailTable.h"
#include "querydocs/FieldTypes.h"
#include "querydocs/Units.h"

#include <QCoreApplication>
#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUuid>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace QueryDataSource {

namespace {

// Written as "sourceversion" and required by the reader wherever that attribute is present, so
// raising it makes the reader refuse texts written with the former number.
constexpr quint32 formatVersion = 1;

// Judges a single UTF-16 unit and lets surrogates through, as they lie below 0xFFFD; callers must
// test for surrogates themselves.
bool isXmlCodeUnit(char16_t unit)
{
    return unit == 0x9 || unit == 0xA || unit == 0xD || (unit >= 0x20 && unit <= 0xFFFD);
}

// Leaves out the characters that XML 1.0 cannot carry (control characters, U+FFFE, U+FFFF and
// unpaired surrogates) and says so in `dropped`.
QString xmlText(const QString& text, const QString& where, QStringList* dropped)
{
    qsizetype i = 0;
    const qsizetype size = text.size();
    // Most texts need no change, so this loop only looks for the first unit that needs care and
    // the text is returned without being rebuilt. A surrogate stops it too, even in a valid pair,
    // because pairs are judged below.
    for (; i < size; ++i) {
        const QChar c = text.at(i);
        if (c.isSurrogate() || !isXmlCodeUnit(c.unicode()))
            break;
    }
    if (i == size)
        return text;

    // Everything before i is known to be good and is taken over in one piece.
    QString result = text.left(i);
    for (; i < size; ++i) {
        const QChar c = text.at(i);
        // A valid pair is copied as two units, and ++i steps over the second so that it is not
        // judged alone. A surrogate without its partner matches neither branch and is left out.
        if (c.isHighSurrogate() && i + 1 < size && text.at(i + 1).isLowSurrogate()) {
            result += c;
            result += text.at(++i);
        } else if (!c.isSurrogate() && isXmlCodeUnit(c.unicode())) {
            result += c;
        }
    }
    // Units are only ever left out, never replaced, so a different size proves a loss: "a",
    // U+0001, "b" goes from 3 units to 2. One message is added per text, however many units were
    // lost.
    if (result.size() != size && dropped)
        dropped->append(
            QStringLiteral("Characters that XML cannot hold were left out of %1.").arg(where));
    return result;
}

QString columnPlace(const QString& attribute, const DataSource::ColumnInfo& column)
{
    return QStringLiteral("\"%1\" of column \"%2\"").arg(attribute, column.field);
}

QString translated(const char* text)
{
    return QCoreApplication::translate("DataSourceConverter", text);
}

void readSourceAttributes(const QXmlStreamAttributes& attributes, DataSource& source)
{
    struct SourceField
    {
        const char16_t* attribute;
        void (DataSource::*set)(const QString&);
    };
    static const SourceField fields[] = {
        {u"name", &DataSource::setName},           {u"connection", &DataSource::setConnection},
        {u"template", &DataSource::setTemplate},   {u"chemistry", &DataSource::setChemistry},
        {u"cartridge", &DataSource::setCartridge}, {u"database", &DataSource::setDatabase},
        {u"encrypt", &DataSource::setEncrypt},     {u"idcolumn", &DataSource::setIdColumn},
    };
    // An absent attribute leaves the source's present value alone, while an empty one overwrites
    // it with empty text.
    for (const SourceField& field : fields) {
        const QString name = QString::fromUtf16(field.attribute);
        if (attributes.hasAttribute(name))
            (source.*field.set)(attributes.value(name).toString());
    }
}

// Reads one "property" element; the reader ends on its end tag. Child elements are skipped.
DataSource::ColumnInfo readColumn(QXmlStreamReader& reader)
{
    DataSource::ColumnInfo column;
    bool fieldSeen = false;
    // The attributes belong to the start tag and must be taken before readElementText moves the
    // reader on.
    const QXmlStreamAttributes attributes = reader.attributes();
    for (const QXmlStreamAttribute& attribute : attributes) {
        const QStringView name = attribute.name();
        const QStringView value = attribute.value();
        if (name == u"field") {
            column.field = value.toString();
            fieldSeen = true;
        } else if (name == u"group") {
            column.group = value.toString();
        } else if (name == u"type") {
            column.type = CorvaneQuery::fieldTypeFromKeyword(value.toString());
        } else if (name == u"hidden") {
            // Only the exact text "yes" hides the column; anything else reads as false, and
            // indeterminate never results.
            column.hidden = value == u"yes";
        } else if (const ColumnDetailRow* row = columnDetailRowForXmlAttribute(name)) {
            // The four names above are tested first, so a table row using one of them as its key
            // would not be reached.
            row->readXml(column.details, value);
        } else {
            qDebug().noquote() << "Unknown attribute with name:" << name;
        }
    }
    column.name = reader.readElementText(QXmlStreamReader::SkipChildElements);
    // The flag tells an absent attribute from an empty one: field="" keeps the field empty, while
    // without the attribute the element text "Mass" serves as both name and field.
    if (!fieldSeen)
        column.field = column.name;
    return column;
}

} // namespace

// Messages about left-out characters are appended to `dropped`, which may be null when the caller
// does not want them.
QString DataSourceConverter::writeDataSourceXml(QStringList* dropped) const
{
    const DataSource& source = *m_source;
    QString xml;
    QXmlStreamWriter writer(&xml);
    // Without formatting the writer adds no line breaks or indentation of its own between the
    // elements.
    writer.setAutoFormatting(false);
    writer.writeStartDocument();
    writer.writeStartElement(QStringLiteral("source"));
    // Sends each text through xmlText and names the attribute in the message. Attributes can be
    // written only while the start tag is open, so all of these calls come before the first
    // column.
    const auto attribute = [&](const QString& name, const QString& value) {
        writer.writeAttribute(
            name, xmlText(value, QStringLiteral("\"%1\" of the source").arg(name), dropped));
    };
    writer.writeAttribute(QStringLiteral("sourceversion"), QString::number(formatVersion));
    attribute(QStringLiteral("name"), source.name());
    attribute(QStringLiteral("connection"), source.connection());
    attribute(QStringLiteral("template"), source.sourceTemplate());
    attribute(QStringLiteral("chemistry"), source.chemistry());
    attribute(QStringLiteral("cartridge"), source.cartridge());
    attribute(QStringLiteral("database"), source.database());
    attribute(QStringLiteral("encrypt"), source.encrypt());
    attribute(QStringLiteral("idcolumn"), source.idColumn());
    // Each column becomes a "property" child, in list order, which is also the order in which the
    // reader appends them.
    for (const DataSource::ColumnInfo& column : source.columns())
        writeColumnInfoXml(writer, column, dropped);
    writer.writeEndElement();
    writer.writeEndDocument();
    return xml;
}

void DataSourceConverter::writeColumnInfoXml(QXmlStreamWriter& writer,
                                             const DataSource::ColumnInfo& column,
                                             QStringList* dropped) const
{
    const auto attribute = [&](const QString& name, const QString& value) {
        writer.writeAttribute(name, xmlText(value, columnPlace(name, column), dropped));
    };

    writer.writeStartElement(QStringLiteral("property"));
    attribute(QStringLiteral("field"), column.field);
    attribute(QStringLiteral("group"), column.group);
    attribute(QStringLiteral("type"), CorvaneQuery::fieldTypeToString(column.type));
    // The report on the type's keyword is worth building only when there is a list to take it. The
    // type attribute is written either way.
    if (dropped) {
        if (const std::optional<QString> report = CorvaneQuery::missingKeywordReport(
                column.type, QStringLiteral("column \"%1\"").arg(column.field)))
            dropped->append(QStringLiteral("Data-source XML: ") + *report);
    }
    // An indeterminate tri-state is not true, so it is written as "no" and reads back as false.
    attribute(QStringLiteral("hidden"),
              column.hidden ? QStringLiteral("yes") : QStringLiteral("no"));
    for (const ColumnDetailRow& row : columnDetailRows()) {
        // A detail without a value gets no attribute. A row marked notInXml has an empty key, so
        // its writeXml must return nothing, or an attribute without a name would be written.
        if (const std::optional<QString> value = row.writeXml(column.details))
            attribute(QString::fromUtf16(row.xmlKey), *value);
    }

    // A carriage return in element text would read back as a line feed: write it as a reference.
    const QStringList lines =
        xmlText(column.name, columnPlace(QStringLiteral("name"), column), dropped)
            .split(QLatin1Char('\r'));
    // The references go between the pieces: a name of "a", carriage return, "b" splits into two
    // and is written as a&#13;b. A name without a carriage return is one piece and gets no
    // reference.
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i > 0)
            writer.writeEntityReference(QStringLiteral("#13"));
        writer.writeCharacters(lines.at(i));
    }
    writer.writeEndElement();
}

// Returns true when no problem was found. The source is changed along the way, so after a failure
// it may already hold new attributes and columns.
bool DataSourceConverter::readDataSourceXml(const QString& xml, QString* errorMessage)
{
    qDebug("Reading source");
    enum class Place
    {
        BeforeSource,
        InSource,
        AfterSource
    };
    // Moves forward only, so a second "source" element is skipped as content after the first.
    Place place = Place::BeforeSource;
    QString problem;
    QList<DataSource::ColumnInfo> columns;

    QXmlStreamReader reader(xml);
    while (!reader.atEnd() && !reader.hasError()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::StartElement) {
            const QStringView name = reader.name();
            if (place == Place::AfterSource) {
                reader.skipCurrentElement();
            } else if (name == u"property") {
                // Tested before the place, so "property" elements met before a source are
                // collected as well. readColumn consumes the element up to its end tag, which the
                // loop therefore never sees.
                columns.append(readColumn(reader));
            } else if (place == Place::BeforeSource && name == u"source") {
                place = Place::InSource;
                const QXmlStreamAttributes attributes = reader.attributes();
                const QStringView version = attributes.value(QStringLiteral("sourceversion"));
                // A missing version is accepted. One that is not a number converts to 0 and is
                // refused like any other value than 1.
                if (attributes.hasAttribute(QStringLiteral("sourceversion")) &&
                    version.toUInt() != formatVersion) {
                    // Reading goes on after this, so the columns are still collected, but the
                    // source's own attributes are not taken.
                    problem = QStringLiteral("Unsupported data-source format version \"%1\".")
                                  .arg(version);
                } else {
                    readSourceAttributes(attributes, *m_source);
                }
            } else if (place == Place::InSource) {
                qDebug().noquote() << "Skipping unknown element:" << name;
                // Skipping up to the matching end tag keeps nested end tags from being taken for
                // the end of the source.
                reader.skipCurrentElement();
            }
            // Any other element before the source: look inside it.
        } else if (token == QXmlStreamReader::EndElement && place == Place::InSource) {
            // Everything inside the source has been consumed, so this is its end tag.
            place = Place::AfterSource;
        }
    }
    // Replaces the former columns in every case, after an error with those read before it.
    m_source->setColumns(columns);

    // An XML error takes the place of an earlier version problem, since only one message is
    // returned.
    if (reader.hasError()) {
        problem = QStringLiteral("%1 (line %2, column %3)")
                      .arg(reader.errorString())
                      .arg(reader.lineNumber())
                      .arg(reader.columnNumber());
    } else if (place == Place::BeforeSource) {
        problem = QStringLiteral("The text holds no \"source\" element.");
    }
    // Also set on success, where it clears an earlier message of the caller.
    if (errorMessage)
        *errorMessage = problem;
    return problem.isEmpty();
}

// The JSON is returned even when validation adds messages, so the caller has to look at `messages`
// to learn whether the source was complete. The encryption marker is not part of this form.
QString DataSourceConverter::writeTelvaraSourceJson(QStringList& messages) const
{
    validateDataSource(messages);
    const DataSource& source = *m_source;

    QJsonArray properties;
    for (const DataSource::ColumnInfo& column : source.columns()) {
        QJsonObject detailsObject;
        for (const ColumnDetailRow& row : columnDetailRows()) {
            // A detail that is left out has no member at all, not a null one. A row marked
            // notInJson must return nothing here, as its key is empty.
            if (const std::optional<QJsonValue> value = row.writeJson(column.details))
                detailsObject.insert(QLatin1String(row.jsonKey), *value);
        }

        QJsonObject columnObject;
        columnObject.insert(QLatin1String("columnName"), column.name);
        columnObject.insert(QLatin1String("columnType"),
                            CorvaneQuery::fieldTypeToString(column.type));
        // Inserted even when empty, so a column without written details still has a "details"
        // object; the group below is left out when empty.
        columnObject.insert(QLatin1String("details"), detailsObject);
        columnObject.insert(QLatin1String("fieldName"), column.field);
        if (!column.group.isEmpty())
            columnObject.insert(QLatin1String("group"), column.group);
        // JSON has no third state here: indeterminate becomes false.
        columnObject.insert(QLatin1String("hidden"), bool(column.hidden));
        properties.append(columnObject);
    }

    // An empty database is written as "None", one of the names validateDataSource accepts.
    const QString database =
        source.database().isEmpty() ? QStringLiteral("None") : source.database();
    QJsonObject root;
    root.insert(QLatin1String("additionalMetadata"), QJsonObject{{"telvaraEnabled", true}});
    root.insert(QLatin1String("availableProperties"), properties);
    root.insert(QLatin1String("cartridge"), source.cartridge());
    root.insert(QLatin1String("cartridgeColumn"), source.chemistry());
    root.insert(QLatin1String("connection"), source.connection());
    root.insert(QLatin1String("database"), database);
    root.insert(QLatin1String("idColumn"), source.idColumn());
    root.insert(QLatin1String("name"), source.name());
    // A new id is made on each call, so two outputs of an unchanged source differ in this member.
    root.insert(QLatin1String("sourceId"), QUuid::createUuid().toString(QUuid::WithoutBraces));
    root.insert(QLatin1String("template"), source.sourceTemplate());
    return QString::fromUtf8(QJsonDocument(root).toJson(QJsonDocument::Compact));
}

bool DataSourceConverter::validateDataSource(QStringList& messages) const
{
    static const QStringList databases = {QStringLiteral("Oracle"),   QStringLiteral("MySQL"),
                                          QStringLiteral("Postgres"), QStringLiteral("SQLServer"),
                                          QStringLiteral("MSAccess"), QStringLiteral("SQLITE"),
                                          QStringLiteral("None")};
    // The list may already hold messages of the caller, so success means that none were added, not
    // that it is empty.
    const qsizetype before = messages.size();
    const QString database = m_source->database();
    // The spelling must match exactly: "oracle" is reported. An empty name passes because the JSON
    // writer replaces it.
    if (!database.isEmpty() && !databases.contains(database, Qt::CaseSensitive))
        messages.append(translated("'database': ['Must be one of: Oracle, MySQL, Postgres, "
                                   "SQLServer, MSAccess, SQLITE, None.'"));
    if (m_source->idColumn().isEmpty())
        messages.append(translated("'idColumn': ['Missing required field']"));
    return messages.size() == before;
}

QString DataSourceConverter::unitEnumName(int unitId)
{
    // The qualified name selects the function of the namespace; unqualified, this method would
    // call itself.
    return QueryDataSource::unitEnumName(unitId);
}

QString DataSourceConverter::triboolText(boost::logic::tribool value)
{
    // Indeterminate gives "false", as only a determinate true counts as true in the condition.
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

} // namespace QueryDataSource
