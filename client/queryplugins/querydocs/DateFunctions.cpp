/*
 * Offers strftime-style date patterns grouped by day, month and year order, finds the order of a
 * given pattern, and writes dates with a pattern. The offered patterns sit in constant tables that
 * dateFormats filters and joins, while dateOrder works on the pattern text alone and does not
 * consult them. toString runs the pattern through sanitizeFormat before handing it to Boost, and
 * answers with empty text when a date cannot be written.
 */
#include "querydocs/DateFunctions.h"

#include <boost/date_time/gregorian/gregorian_io.hpp>

#include <exception>
#include <iostream>
#include <locale>
#include <sstream>
#include <string_view>

namespace DateFunctions {

namespace {

struct Pattern
{
    const char* text;
    // Set by hand to agree with the text, because dateFormats filters on this flag and does not
    // look into the pattern.
    bool hasYear;
};

// The tables are static, so the returned reference stays valid. AllDateOrders gets the empty table
// here, which is why dateFormats expands it into the three orders first.
const std::vector<Pattern>& patternsOf(DateOrder order)
{
    static const std::vector<Pattern> dayMonthYear = {{"%d %b", false},
                                                      {"%b %y", true},
                                                      {"%d/%m/%Y", true},
                                                      {"%d-%b-%Y", true},
                                                      {"%d-%B-%Y", true}};
    static const std::vector<Pattern> monthDayYear = {
        {"%b %d", false}, {"%m/%d/%Y", true}, {"%b-%d-%Y", true}, {"%B-%d-%Y", true}};
    static const std::vector<Pattern> yearMonthDay = {
        {"%Y-%b-%d", true}, {"%Y-%B-%d", true}, {"%Y-%m-%d", true}, {"%Y%m%d", true}};
    static const std::vector<Pattern> none;
    switch (order) {
    case DayMonthYear:
        return dayMonthYear;
    case MonthDayYear:
        return monthDayYear;
    case YearMonthDay:
        return yearMonthDay;
    default:
        return none;
    }
}

bool isAcceptedConversion(char c)
{
    static constexpr std::string_view accepted = "aAbBcdHIjmMpSUwWxXyYzZ%";
    return accepted.find(c) != std::string_view::npos;
}

} // namespace

// Patterns keep their table order, with the orders joined as listed. AllDateOrders gives 5 + 4 + 4
// = 13 patterns, or 4 + 3 + 4 = 11 when the year is required.
std::vector<std::string> dateFormats(DateOrder order, bool yearRequired)
{
    std::vector<DateOrder> orders;
    if (order == AllDateOrders)
        orders = {DayMonthYear, MonthDayYear, YearMonthDay};
    else
        orders = {order};

    std::vector<std::string> formats;
    for (DateOrder each : orders)
        for (const Pattern& pattern : patternsOf(each))
            if (pattern.hasYear || !yearRequired)
                formats.emplace_back(pattern.text);
    return formats;
}

// Gathers one letter per day, month or year conversion and compares the whole signature:
// "%d/%m/%Y" gives "DMY", and "%b %y" gives "MY", which also counts as DayMonthYear. A repeated
// part such as "DMYY" matches nothing and ends as UnknownDateOrder.
DateOrder dateOrder(const std::string& format)
{
    if (format.empty())
        return UnknownDateOrder;
    std::string signature;
    for (std::size_t i = 0; i + 1 < format.size(); ++i) {
        if (format[i] != '%')
            continue;
        switch (format[i + 1]) {
        case 'Y':
        case 'y':
            signature += 'Y';
            break;
        case 'B':
        case 'b':
        case 'm':
            signature += 'M';
            break;
        case 'd':
            signature += 'D';
            break;
        default:
            break;
        }
    }
    if (signature == "DMY" || signature == "DM" || signature == "MY")
        return DayMonthYear;
    if (signature == "MDY" || signature == "DY" || signature == "MD")
        return MonthDayYear;
    if (signature == "YMD" || signature == "YM")
        return YearMonthDay;
    return UnknownDateOrder;
}

std::string sanitizeFormat(const std::string& format)
{
    std::string text = format;
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] != '%') {
            ++i;
            continue;
        }
        if (i + 1 >= text.size())
            break; // a trailing percent sign stays
        if (text[i + 1] == '#') {
            if (i + 2 >= text.size())
                break; // a trailing percent sign and hash stay
            if (isAcceptedConversion(text[i + 2])) {
                i += 3;
            } else {
                // The index then steps over the character left behind, which cannot be a percent
                // sign because that is accepted: "%#Q-%d" becomes "Q-%d".
                text.erase(i, 2);
                i += 1;
            }
        } else if (isAcceptedConversion(text[i + 1])) {
            i += 2;
        } else {
            text.erase(i, 1);
            i += 1;
        }
    }
    return text;
}

std::string toString(const boost::gregorian::date& date, const std::string& format)
{
    if (date.is_special())
        return {};
    // The search is case-sensitive and covers plain text too, so "%Y" alone does not switch the
    // range check on.
    if (format.find('y') != std::string::npos) {
        static const boost::gregorian::date first(1900, 1, 1);
        static const boost::gregorian::date last(8099, 12, 31);
        if (date < first || date > last)
            return {};
    }
    try {
        // Conversions that are not accepted must go before the facet is made, since the standard
        // library defines no result for unknown ones.
        const std::string pattern = sanitizeFormat(format);
        // The classic locale keeps month names English whatever the global locale is: 5 March 2024
        // with "%d-%b-%Y" gives "05-Mar-2024".
        std::ostringstream stream;
        // The locale owns the facet.
        stream.imbue(
            std::locale(std::locale::classic(), new boost::gregorian::date_facet(pattern.c_str())));
        stream << date;
        return stream.str();
    } catch (const std::exception&) {
        std::cout << "caught in DateFunctions::toString\n";
    } catch (...) {
        std::cout << "caught in DateFunctions::toString 2nd catch\n";
    }
    return {};
}

} // namespace DateFunctions
