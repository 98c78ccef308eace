#pragma once

// Date patterns (strftime-style) offered for date columns, their day-month-year order, and dates
// written with them. Boost Date_Time and the standard library only: no Qt.

#include <boost/date_time/gregorian/gregorian_types.hpp>

#include <string>
#include <vector>

/// Date patterns (strftime-style, UTF-8) by date order, and date formatting with them.
namespace DateFunctions {

/// Order of day, month and year in a pattern.
enum DateOrder : int
{
    DayMonthYear = 0,
    MonthDayYear = 1,
    YearMonthDay = 2,
    AllDateOrders = 3,
    UnknownDateOrder = 4,
};

/// The offered patterns of an order (all three orders joined for AllDateOrders); the patterns
/// without a year are left out when `yearRequired`. Empty for any other order.
std::vector<std::string> dateFormats(DateOrder order, bool yearRequired);

/// The order of the day, month and year conversions of a pattern; UnknownDateOrder when they
/// form none of the known orders.
DateOrder dateOrder(const std::string& format);

/// The pattern without the percent signs (and "#" flags) of conversions that are not accepted;
/// the letter after them stays as plain text.
std::string sanitizeFormat(const std::string& format);

/// The date written with the pattern in the classic locale; empty for not-a-date, for a pattern
/// holding a "y" and a date outside 1900-01-01 to 8099-12-31, and on failure.
std::string toString(const boost::gregorian::date& date, const std::string& format);

} // namespace DateFunctions
