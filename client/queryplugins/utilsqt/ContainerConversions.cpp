/*
 * Builds each result element by element, so it shares no storage with its source; the std::string
 * side is decoded and encoded as UTF-8.
 */
#include "utilsqt/ContainerConversions.h"

namespace UtilsQt {

QStringList toQStringList(const std::vector<std::string>& strings)
{
    QStringList result;
    result.reserve(qsizetype(strings.size()));
    for (const std::string& string : strings)
        result.append(QString::fromStdString(string));
    return result;
}

QVariantMap toQVariantMap(const std::map<std::string, std::string>& map)
{
    QVariantMap result;
    // Bytes that are not valid UTF-8 decode to replacement characters, so distinct keys can meet
    // in one QString, and insert then overwrites.
    for (const auto& [key, value] : map)
        result.insert(QString::fromStdString(key), QVariant(QString::fromStdString(value)));
    return result;
}

std::vector<std::string> toStdStringVector(const QStringList& strings)
{
    std::vector<std::string> result;
    result.reserve(std::size_t(strings.size()));
    for (const QString& string : strings)
        result.push_back(string.toStdString());
    return result;
}

} // namespace UtilsQt
