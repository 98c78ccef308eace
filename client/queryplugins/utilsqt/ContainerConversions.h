#pragma once

#include <QStringList>
#include <QVariantMap>

#include <map>
#include <string>
#include <vector>

namespace UtilsQt {

// Conversions between standard and Qt containers of UTF-8 text; order and count are kept.

QStringList toQStringList(const std::vector<std::string>& strings);
/// Values become QString variants; keys that read as the same QString keep the later value.
QVariantMap toQVariantMap(const std::map<std::string, std::string>& map);
std::vector<std::string> toStdStringVector(const QStringList& strings);

} // namespace UtilsQt
