/*
 * Checks the date pattern helpers: finding the day, month and year order of a pattern, listing the
 * patterns of an order, dropping the percent sign of unknown specifiers, and formatting a date.
 * Tables pair inputs with exact results, and SCOPED_TRACE puts the pattern of the failing row into
 * the message. The last test instead feeds generated patterns to the formatter, where mostly the
 * return itself matters.
 */
#include "querydocs/DateFunctions.h"

#include <gtest/gtest.h>

#include <random>

using namespace DateFunctions;
using boost::gregorian::date;

TEST(DateFunctions, DateOrderOfPatterns)
{
    // Two fields are enough to settle an order: "%b %y" counts as DayMonthYear and "%d %Y" as
    // MonthDayYear, while a lone "%d" settles nothing. In "%%d" the first two characters are a
    // literal percent, so no field is left. A repeated field, as in "%d%m%Y%d", makes the order
    // unknown.
    const std::pair<const char*, DateOrder> cases[] = {
        {"%d/%m/%Y", DayMonthYear},    {"%b %y", DayMonthYear},        {"%d %b", DayMonthYear},
        {"%B-%d-%Y", MonthDayYear},    {"%b %d", MonthDayYear},        {"%d %Y", MonthDayYear},
        {"%Y%m%d", YearMonthDay},      {"%Y-%m%", YearMonthDay},       {"%Y %B", YearMonthDay},
        {"", UnknownDateOrder},        {"%H:%M", UnknownDateOrder},    {"%d", UnknownDateOrder},
        {"%%d", UnknownDateOrder},     {"%Y-%d-%m", UnknownDateOrder}, {"%", UnknownDateOrder},
        {"%d%m%Y%d", UnknownDateOrder}};
    for (const auto& [pattern, order] : cases) {
        SCOPED_TRACE(pattern);
        EXPECT_EQ(dateOrder(pattern), order);
    }
}

TEST(DateFunctions, PatternsOfOrders)
{
    // Passing true offers two patterns fewer over all orders, 11 against 13.
    EXPECT_EQ(dateFormats(AllDateOrders, true).size(), 11u);
    EXPECT_EQ(dateFormats(AllDateOrders, false).size(), 13u);
    EXPECT_EQ(dateFormats(DayMonthYear, false),
              (std::vector<std::string>{"%d %b", "%b %y", "%d/%m/%Y", "%d-%b-%Y", "%d-%B-%Y"}));
    EXPECT_EQ(dateFormats(MonthDayYear, true),
              (std::vector<std::string>{"%m/%d/%Y", "%b-%d-%Y", "%B-%d-%Y"}));
    EXPECT_EQ(dateFormats(YearMonthDay, false).front(), "%Y-%b-%d");
    EXPECT_TRUE(dateFormats(UnknownDateOrder, false).empty());
    // The value -1 has all bits set, so a lookup that only tested single order bits would wrongly
    // return every pattern here.
    EXPECT_TRUE(dateFormats(DateOrder(-1), false).empty());
    // Every offered pattern names its own order again.
    for (DateOrder order : {DayMonthYear, MonthDayYear, YearMonthDay})
        for (const std::string& pattern : dateFormats(order, false))
            EXPECT_EQ(dateOrder(pattern), order) << pattern;
}

TEST(DateFunctions, SanitizeFormat)
{
    // A percent before an unknown letter is dropped together with its '#', and the letter stays:
    // "%#q" becomes "q". A percent that ends the text, or has no letter after it, is kept, as in
    // "a%" and "%#".
    const std::pair<const char*, const char*> cases[] = {
        {"%", "%"},         {"%#", "%#"},
        {"%k", "k"},        {"%Q-%d", "Q-%d"},
        {"%#q", "q"},       {"%%", "%%"},
        {"%#d", "%#d"},     {"a%", "a%"},
        {"%E%d%", "E%d%"},  {"%%%", "%%%"},
        {"%#%#x", "%#%#x"}, {"", ""},
        {"%k%k%k", "kkk"},  {"%d %b %Y", "%d %b %Y"}};
    for (const auto& [pattern, cleaned] : cases) {
        SCOPED_TRACE(pattern);
        EXPECT_EQ(sanitizeFormat(pattern), cleaned);
    }
}

TEST(DateFunctions, ToString)
{
    const date march5(2024, 3, 5);
    // Two-digit years work from 1900 to 8099; 1850 and 8100 give an empty text, while "%Y" still
    // prints 1850. "%d days" is empty for 1850 too, though it holds no "%y". Special values such
    // as infinity have no calendar day and also give an empty text.
    const std::tuple<date, const char*, const char*> cases[] = {
        {march5, "%d-%b-%Y", "05-Mar-2024"},
        {march5, "%Y%m%d", "20240305"},
        {march5, "%d %b", "05 Mar"},
        {march5, "%B-%d-%Y", "March-05-2024"},
        {march5, "%Q%d", "Q05"},
        {date(1850, 6, 1), "%b %y", ""},
        {date(1850, 6, 1), "%d/%m/%Y", "01/06/1850"},
        {date(1850, 6, 1), "%d days", ""},
        {date(1900, 1, 1), "%b %y", "Jan 00"},
        {date(8099, 12, 31), "%y", "99"},
        {date(8100, 1, 1), "%y", ""},
        {date(boost::date_time::not_a_date_time), "%d", ""},
        {date(boost::date_time::pos_infin), "%d", ""},
    };
    for (const auto& [day, pattern, text] : cases) {
        SCOPED_TRACE(pattern);
        EXPECT_EQ(DateFunctions::toString(day, pattern), text);
    }
}

TEST(DateFunctions, ToStringNeverFailsOnOddPatterns)
{
    const date day(2024, 3, 5);
    const std::string alphabet = "%#aAbBcdHIjmMpSUwWxXyYzZEOkQ -/:";
    // The fixed seed repeats the same patterns on each run with the same standard library, so a
    // failure can be reproduced.
    std::mt19937 random(7);
    std::uniform_int_distribution<std::size_t> letter(0, alphabet.size() - 1);
    for (int round = 0; round < 2000; ++round) {
        std::string pattern;
        const int length = std::uniform_int_distribution<int>(0, 12)(random);
        for (int i = 0; i < length; ++i)
            pattern += alphabet[letter(random)];
        SCOPED_TRACE(pattern);
        const std::string text = DateFunctions::toString(day, pattern);
        // Without a percent the pattern must come back unchanged, including the empty one of
        // length 0. For the others the test only requires that the call returns.
        if (pattern.find('%') == std::string::npos) {
            EXPECT_EQ(text, pattern);
        }
    }
}
