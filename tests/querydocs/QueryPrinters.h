/*
 * Prints criteria and whole queries as text when a GoogleTest comparison fails. GoogleTest finds
 * PrintTo through the namespace of the printed type, so both overloads must stay in CorvaneQuery.
 * The query overload hands its criteria to the item overload, which calls itself for nested sub
 * items.
 */
#pragma once

#include "querydocs/Query.h"

#include <ostream>

namespace CorvaneQuery {

// Readable test failures: items and documents as their members.
inline void PrintTo(const QueryItem& item, std::ostream* out)
{
    *out << "{" << fieldTypeToString(item.fieldType()).toStdString() << " "
         << operatorToString(item.queryOperator()).toStdString() << " \""
         << item.field().toStdString() << "\" values [";
    // The const local keeps the range-for from detaching the shared Qt list.
    const QVariantList values = item.values();
    // The type name tells apart values with equal text, such as the number 250 and the string
    // "250".
    for (const QVariant& value : values)
        *out << "\"" << value.toString().toStdString() << "\"(" << value.typeName() << ") ";
    *out << "] choices [" << item.choices().join('|').toStdString() << "] sub [";
    for (const QueryItem& subItem : item.subItems())
        PrintTo(subItem, out);
    *out << "]}";
}

inline void PrintTo(const Query& query, std::ostream* out)
{
    *out << "{source \"" << query.dataSource().toStdString() << "\" aggregator \""
         << query.aggregator().toStdString() << "\" name \"" << query.queryName().toStdString()
         << "\" notes \"" << query.notes().toStdString() << "\" telvara "
         << query.searchTelvaraValues() << " properties ["
         << query.properties().join('|').toStdString() << "] options [";
    // Iterators are needed for the keys; a range-for over a Qt map yields values only.
    for (auto it = query.options().cbegin(); it != query.options().cend(); ++it)
        *out << it.key().toStdString() << "=" << it.value().toString().toStdString() << " ";
    *out << "] criteria [";
    for (const QueryItem& item : query.criteria())
        PrintTo(item, out);
    *out << "]}";
}

} // namespace CorvaneQuery
