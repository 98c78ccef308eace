#include "querydocs/DataSourceConverter.h"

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

#include <charconv>
#include <cmath>
#include <iterator>
#include <limits>
#include <string>

namespace QueryDataSource {

namespace {

/// The shortest decimal text that reads back as the same float ("0.1234567", "2147483648").
std::string shortestText(float value)
{
    char text[32];
    const std::to_chars_result result = std::to_chars(std::begin(text), std::end(text), value);
    return std::string(text, result.ptr);
}

QString floatText(float value)
{
    if (std::isnan(value))
        return QStringLiteral("nan");
    return QString::fromStdString(shortestText(value));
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

constexpr quint32 formatVersion = 1;
const QChar valueSeparator = QLatin1Char('\t');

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
    for (; i < size; ++i) {
        const QChar c = text.at(i);
        if (c.isSurrogate() || !isXmlCodeUnit(c.unicode()))
            break;
    }
    if (i == size)
        return text;

    QString result = text.left(i);
    for (; i < size; ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < size && text.at(i + 1).isLowSurrogate()) {
            result += c;
            result += text.at(++i);
        } else if (!c.isSurrogate() && isXmlCodeUnit(c.unicode())) {
            result += c;
        }
    }
    if (result.size() != size && dropped)
        dropped->append(
            QStringLiteral("Characters that XML cannot hold were left out of %1.").arg(where));
    return result;
}

QString columnPlace(const QString& attribute, const DataSource::ColumnInfo& column)
{
    return QStringLiteral("\"%1\" of column \"%2\"").arg(attribute, column.field);
}

/// The float as the double of its shortest decimal text, so that a typed 0.1 is exported as 0.1
/// and not as 0.100000001490116: the number that reads back to the stored float. Every float
/// field of the JSON export is written this way.
double typedNumber(float value)
{
    const std::string text = shortestText(value);
    double widened = value;
    std::from_chars(text.data(), text.data() + text.size(), widened);
    return widened;
}

bool isDeterminate(boost::logic::tribool value)
{
    return !boost::logic::indeterminate(value);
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
    for (const SourceField& field : fields) {
        const QString name = QString::fromUtf16(field.attribute);
        if (attributes.hasAttribute(name))
            (source.*field.set)(attributes.value(name).toString());
    }
}

bool readTrueFalse(QStringView value)
{
    return value.toString().toLower() == u"true";
}

// Reads one "property" element; the reader ends on its end tag. Child elements are skipped.
DataSource::ColumnInfo readColumn(QXmlStreamReader& reader)
{
    DataSource::ColumnInfo column;
    ColumnDetails& details = column.details;
    bool fieldSeen = false;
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
            column.hidden = value == u"yes";
        } else if (name == u"function") {
            details.function = value.toString();
        } else if (name == u"category") {
            details.category = readTrueFalse(value);
        } else if (name == u"prePopulatedValues") {
            details.prePopulatedValues = value.toString().split(valueSeparator);
        } else if (name == u"image") {
            details.image = readTrueFalse(value);
        } else if (name == u"units") {
            details.units = value.toInt();
        } else if (name == u"error") {
            details.error = floatFromText(value);
        } else if (name == u"errorcolumn" || name == u"errorColumn") {
            details.errorColumn = value.toString();
        } else if (name == u"qualifiercolumn" || name == u"qualifierColumn") {
            details.qualifierColumn = value.toString();
        } else if (name == u"display") {
            details.display = value.toString();
        } else if (name == u"precision") {
            details.precision = value.toInt();
        } else if (name == u"factor") {
            details.factor = readTrueFalse(value);
        } else if (name == u"endpointId") {
            details.endpointId = value.toString();
        } else if (name == u"assayId") {
            details.assayId = value.toString();
        } else if (name == u"format") {
            details.format = value.toString();
        } else if (name == u"dateDisplayFormat") {
            details.dateDisplayFormat = value.toString();
        } else if (name == u"dateformat" || name == u"dateInputFormat") {
            details.dateInputFormat = value.toString();
        } else {
            qDebug().noquote() << "Unknown attribute with name:" << name;
        }
    }
    column.name = reader.readElementText(QXmlStreamReader::SkipChildElements);
    if (!fieldSeen)
        column.field = column.name;
    return column;
}

} // namespace

QString DataSourceConverter::writeDataSourceXml(QStringList* dropped) const
{
    const DataSource& source = *m_source;
    QString xml;
    QXmlStreamWriter writer(&xml);
    writer.setAutoFormatting(false);
    writer.writeStartDocument();
    writer.writeStartElement(QStringLiteral("source"));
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
    const ColumnDetails& details = column.details;
    const auto attribute = [&](const QString& name, const QString& value) {
        writer.writeAttribute(name, xmlText(value, columnPlace(name, column), dropped));
    };
    const auto textAttribute = [&](const QString& name, const QString& value) {
        if (!value.isEmpty())
            attribute(name, value);
    };
    const auto triboolAttribute = [&](const QString& name, boost::logic::tribool value) {
        if (isDeterminate(value))
            attribute(name, triboolText(value));
    };

    writer.writeStartElement(QStringLiteral("property"));
    attribute(QStringLiteral("field"), column.field);
    attribute(QStringLiteral("group"), column.group);
    attribute(QStringLiteral("type"), CorvaneQuery::fieldTypeToString(column.type));
    if (const std::optional<QString> report = CorvaneQuery::missingKeywordReport(
            column.type, QStringLiteral("column \"%1\"").arg(column.field));
        report && dropped)
        dropped->append(QStringLiteral("Data-source XML: ") + *report);
    attribute(QStringLiteral("hidden"),
              column.hidden ? QStringLiteral("yes") : QStringLiteral("no"));
    textAttribute(QStringLiteral("function"), details.function);
    triboolAttribute(QStringLiteral("category"), details.category);
    if (isDeterminate(details.category) && !details.prePopulatedValues.isEmpty())
        attribute(QStringLiteral("prePopulatedValues"),
                  details.prePopulatedValues.join(valueSeparator));
    triboolAttribute(QStringLiteral("image"), details.image);
    if (details.units)
        attribute(QStringLiteral("units"), QString::number(*details.units));
    if (details.error)
        attribute(QStringLiteral("error"), floatText(*details.error));
    textAttribute(QStringLiteral("errorcolumn"), details.errorColumn);
    textAttribute(QStringLiteral("qualifiercolumn"), details.qualifierColumn);
    textAttribute(QStringLiteral("display"), details.display);
    if (details.precision)
        attribute(QStringLiteral("precision"), QString::number(*details.precision));
    triboolAttribute(QStringLiteral("factor"), details.factor);
    textAttribute(QStringLiteral("endpointId"), details.endpointId);
    textAttribute(QStringLiteral("assayId"), details.assayId);
    textAttribute(QStringLiteral("format"), details.format);
    textAttribute(QStringLiteral("dateDisplayFormat"), details.dateDisplayFormat);
    textAttribute(QStringLiteral("dateformat"), details.dateInputFormat);

    // A carriage return in element text would read back as a line feed: write it as a reference.
    const QStringList lines =
        xmlText(column.name, columnPlace(QStringLiteral("name"), column), dropped)
            .split(QLatin1Char('\r'));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i > 0)
            writer.writeEntityReference(QStringLiteral("#13"));
        writer.writeCharacters(lines.at(i));
    }
    writer.writeEndElement();
}

bool DataSourceConverter::readDataSourceXml(const QString& xml, QString* errorMessage)
{
    qDebug("Reading source");
    enum class Place
    {
        BeforeSource,
        InSource,
        AfterSource
    };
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
                columns.append(readColumn(reader));
            } else if (place == Place::BeforeSource && name == u"source") {
                place = Place::InSource;
                const QXmlStreamAttributes attributes = reader.attributes();
                const QStringView version = attributes.value(QStringLiteral("sourceversion"));
                if (attributes.hasAttribute(QStringLiteral("sourceversion")) &&
                    version.toUInt() != formatVersion) {
                    problem = QStringLiteral("Unsupported data-source format version \"%1\".")
                                  .arg(version);
                } else {
                    readSourceAttributes(attributes, *m_source);
                }
            } else if (place == Place::InSource) {
                qDebug().noquote() << "Skipping unknown element:" << name;
                reader.skipCurrentElement();
            }
            // Any other element before the source: look inside it.
        } else if (token == QXmlStreamReader::EndElement && place == Place::InSource) {
            // Everything inside the source has been consumed, so this is its end tag.
            place = Place::AfterSource;
        }
    }
    m_source->setColumns(columns);

    if (reader.hasError()) {
        problem = QStringLiteral("%1 (line %2, column %3)")
                      .arg(reader.errorString())
                      .arg(reader.lineNumber())
                      .arg(reader.columnNumber());
    } else if (place == Place::BeforeSource) {
        problem = QStringLiteral("The text holds no \"source\" element.");
    }
    if (errorMessage)
        *errorMessage = problem;
    return problem.isEmpty();
}

QString DataSourceConverter::writeTelvaraSourceJson(QStringList& messages) const
{
    validateDataSource(messages);
    const DataSource& source = *m_source;

    QJsonArray properties;
    for (const DataSource::ColumnInfo& column : source.columns()) {
        const ColumnDetails& details = column.details;
        QJsonObject detailsObject;
        const auto text = [&](const char* key, const QString& value) {
            if (!value.isEmpty())
                detailsObject.insert(QLatin1String(key), value);
        };
        const auto tribool = [&](const char* key, boost::logic::tribool value) {
            if (isDeterminate(value))
                detailsObject.insert(QLatin1String(key), bool(value));
        };
        text("assayId", details.assayId);
        tribool("category", details.category);
        text("dateDisplayFormat", details.dateDisplayFormat);
        text("dateInputFormat", details.dateInputFormat);
        text("display", details.display);
        text("endpointId", details.endpointId);
        if (details.error)
            detailsObject.insert(QLatin1String("error"), typedNumber(*details.error));
        text("errorColumn", details.errorColumn);
        tribool("factor", details.factor);
        text("format", details.format);
        text("function", details.function);
        tribool("image", details.image);
        if (details.precision)
            detailsObject.insert(QLatin1String("precision"), *details.precision);
        text("qualifierColumn", details.qualifierColumn);
        if (details.units)
            detailsObject.insert(QLatin1String("units"), unitEnumName(*details.units));
        if (details.valueRange) {
            // An open end (an infinite bound) has no JSON number: it is left out.
            QJsonObject range;
            if (std::isfinite(details.valueRange->maximum))
                range.insert(QLatin1String("maximum"), typedNumber(details.valueRange->maximum));
            if (std::isfinite(details.valueRange->minimum))
                range.insert(QLatin1String("minimum"), typedNumber(details.valueRange->minimum));
            detailsObject.insert(QLatin1String("valueRange"), range);
        }

        QJsonObject columnObject;
        columnObject.insert(QLatin1String("columnName"), column.name);
        columnObject.insert(QLatin1String("columnType"),
                            CorvaneQuery::fieldTypeToString(column.type));
        columnObject.insert(QLatin1String("details"), detailsObject);
        columnObject.insert(QLatin1String("fieldName"), column.field);
        if (!column.group.isEmpty())
            columnObject.insert(QLatin1String("group"), column.group);
        columnObject.insert(QLatin1String("hidden"), bool(column.hidden));
        properties.append(columnObject);
    }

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
    const qsizetype before = messages.size();
    const QString database = m_source->database();
    if (!database.isEmpty() && !databases.contains(database, Qt::CaseSensitive))
        messages.append(translated("'database': ['Must be one of: Oracle, MySQL, Postgres, "
                                   "SQLServer, MSAccess, SQLITE, None.'"));
    if (m_source->idColumn().isEmpty())
        messages.append(translated("'idColumn': ['Missing required field']"));
    return messages.size() == before;
}

QString DataSourceConverter::unitEnumName(int unitId)
{
    return QueryDataSource::unitEnumName(unitId);
}

QString DataSourceConverter::triboolText(boost::logic::tribool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

} // namespace QueryDataSource
