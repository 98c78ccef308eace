/*
 * Lets GoogleTest show columns and sources as readable text in failure messages. It finds the
 * PrintTo functions by argument-dependent lookup, so they must stay in the namespace of the types
 * they print. The column printer passes each field to the printValue overload for its type and
 * takes the details from the VARNEX_COLUMN_DETAILS list, so a detail added there is printed too.
 */
#pragma once

#include "querydocs/DataSource.h"

#include <ostream>

namespace QueryDataSource {

namespace printers {

inline void printValue(std::ostream* out, const QString& text)
{
    *out << '"' << text.toStdString() << '"';
}

// An empty list and a list with one empty text both print as "".
inline void printValue(std::ostream* out, const QStringList& texts)
{
    printValue(out, texts.join('|'));
}

// Indeterminate is tested first, since as a condition it counts as not true and would print
// "false".
inline void printValue(std::ostream* out, boost::logic::tribool value)
{
    *out << (boost::logic::indeterminate(value) ? "indeterminate" : value ? "true" : "false");
}

inline void printValue(std::ostream* out, qint32 value)
{
    *out << value;
}

inline void printValue(std::ostream* out, float value)
{
    *out << value;
}

inline void printValue(std::ostream* out, const ValueRange& range)
{
    *out << range.minimum << ".." << range.maximum << (range.unbounded ? " unbounded" : "");
}

// Has to follow the overloads for plain values, or the call inside would not find them for types
// from outside this namespace.
template <typename T> void printValue(std::ostream* out, const boost::optional<T>& value)
{
    if (value)
        printValue(out, *value);
    else
        *out << "unset";
}

} // namespace printers

// Readable test failures: the column as its fields, every detail included.
inline void PrintTo(const DataSource::ColumnInfo& column, std::ostream* out)
{
    using printers::printValue;
    *out << "{type " << int(column.type) << ", field ";
    printValue(out, column.field);
    *out << ", name ";
    printValue(out, column.name);
    *out << ", group ";
    printValue(out, column.group);
    *out << ", hidden ";
    printValue(out, column.hidden);
#define VARNEX_PRINT_COLUMN_DETAIL(Type, name, initial)                                            \
    *out << ", " #name " ";                                                                        \
    printValue(out, column.details.name);
    VARNEX_COLUMN_DETAILS(VARNEX_PRINT_COLUMN_DETAIL)
#undef VARNEX_PRINT_COLUMN_DETAIL
    *out << "}";
}

inline void PrintTo(const DataSource& source, std::ostream* out)
{
    *out << "{name \"" << source.name().toStdString() << "\", " << source.columns().size()
         << " columns}";
}

} // namespace QueryDataSource
