/*
 * Exercises conditions on int, double and string values from four sides: which values they accept,
 * how they print, what bytes they write, and how they pass through Boost archives. Small helpers
 * fill a string through a ByteStreamWriter, and fromRecord turns such a string into a condition
 * with createCondition followed by read. The table from allKinds() drives the round-trip and
 * damage tests, and in the round trips its records are both the input and the expected output. Two
 * byte forms must be kept apart: the value record holds the operands alone, so the reader must
 * already know the type code, while the pointer form puts a presence byte and the type code in
 * front.
 */
#include <limits>

#include <boost/archive/archive_exception.hpp>
#include <boost/archive/binary_iarchive.hpp>
#include <boost/archive/binary_oarchive.hpp>
#include <boost/archive/text_iarchive.hpp>
#include <boost/archive/text_oarchive.hpp>

#include "chemistry/ArchivePointerOwnership.h"
#include "query/Conditions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <sstream>
#include <typeinfo>

using namespace Conditions;
using corvane::ByteStreamReader;
using corvane::ByteStreamWriter;

#if defined(__SANITIZE_ADDRESS__)
// Boost 1.74 never frees an object it allocated for a pointer when loading that object's body
// fails (it is not yet marked as loaded, so delete_created_pointers skips it). The failed-load
// tests below provoke exactly that.
extern "C" const char* __lsan_default_suppressions()
{
    // LeakSanitizer compares the text after the colon with the frames of a leak's allocation
    // stack, so leaks allocated through other code are still reported.
    return "leak:boost::archive::detail::pointer_iserializer\n";
}
#endif

namespace {

// Takes ints so that values such as 0xFF need no narrowing cast at the call. Zero bytes are kept,
// because the string is built by push_back and not from a C string: bytes({0x01, 0x00}) has size
// 2.
std::string bytes(std::initializer_list<int> values)
{
    std::string result;
    for (int value : values) {
        result.push_back(static_cast<char>(value));
    }
    return result;
}

// The string is returned while the writer still exists and without a flush, so whatever fill
// writes must already be in the output when fill returns.
std::string record(const std::function<void(ByteStreamWriter&)>& fill)
{
    std::string output;
    ByteStreamWriter writer(output);
    fill(writer);
    return output;
}

// Writes the values one after another with no count in front. Each is decimal text behind a
// two-byte length, low byte first: 3 becomes 01 00 33 and -2 becomes 02 00 2D 32.
std::string intsRecord(std::initializer_list<int> values)
{
    return record([&](ByteStreamWriter& writer) {
        for (int value : values) {
            corvane::writeIntText(writer, value);
        }
    });
}

// Has the same framing as intsRecord, but the text carries up to 17 significant digits, so 0.1 is
// written as 0.10000000000000001.
std::string doublesRecord(std::initializer_list<double> values)
{
    return record([&](ByteStreamWriter& writer) {
        for (double value : values) {
            corvane::writeDoubleText(writer, value);
        }
    });
}

// Strings get the same length prefix as the number texts, which is why a number's record can be
// compared with stringsRecord of its digits.
std::string stringsRecord(std::initializer_list<std::string> values)
{
    return record([&](ByteStreamWriter& writer) {
        for (const std::string& value : values) {
            writer.writeString(value);
        }
    });
}

/// A list record: the count as size text, then the values.
std::string listRecord(std::size_t count, const std::string& values)
{
    // The count is passed separately from the values so that a test can announce more values than
    // follow, as HugeListCountFailsAtTheEndOfTheData does.
    return record([&](ByteStreamWriter& writer) { corvane::writeSizeText(writer, count); }) +
           values;
}

/// A condition of the code read from its whole value record.
template <typename T> boost::shared_ptr<Condition<T>> fromRecord(int code, const std::string& data)
{
    // An unknown code gives a null pointer. The check is an EXPECT because ASSERT needs a function
    // returning void, so the null reaches the caller, and callers that dereference must pass a
    // code valid for T or assert first.
    auto condition = createCondition<T>(code);
    EXPECT_TRUE(condition) << "code " << code;
    if (condition) {
        ByteStreamReader reader(data);
        condition->read(reader);
        // A record must be used up exactly. Bytes left over would mean that the writer and the
        // reader disagree about the layout.
        EXPECT_TRUE(reader.atEnd());
    }
    return condition;
}

// Gives the operands without the type code, so equal records prove equal conditions only when the
// kinds are known to be equal too.
template <typename T> std::string valueRecordOf(const Condition<T>& condition)
{
    return record([&](ByteStreamWriter& writer) { condition.write(writer); });
}

// Adds the presence byte and the type code, and also accepts a null pointer, which becomes a
// single zero byte.
std::string pointerRecordOf(const IntConditionPtr& condition)
{
    return record([&](ByteStreamWriter& writer) { writeIntCondition(writer, condition); });
}

/// Loads one condition saved through its base pointer.
template <typename T> boost::shared_ptr<Condition<T>> loadCondition(const std::string& text)
{
    // The archive reads from this stream by reference, so the stream is declared first and
    // destroyed last. T must be the value type the condition was saved with, since the archive
    // resolves the stored key against that base class.
    std::istringstream stream(text);
    boost::archive::text_iarchive archive(stream);
    boost::shared_ptr<Condition<T>> loaded;
    archive >> loaded;
    return loaded;
}

// One row: a ready condition, the type code and text it must report, and sample values on both
// sides of its boundary.
struct IntCase
{
    IntConditionPtr condition;
    int code;
    std::string text;
    std::vector<int> accepted;
    std::vector<int> rejected;
};

TEST(ConditionsTest, IntKindsTestAndShowTheirValues)
{
    // The range is built with its bounds swapped and must still show as [2,5]. The list 1,4,7,4
    // keeps its order and its duplicate. With no values, code 9 accepts nothing and code 10
    // accepts everything, and both print as an empty text.
    const std::vector<IntCase> cases = {
        {makeEqualTo(3), 1, "=3", {3}, {2, 4}},
        {makeNotEqualTo(-2), 2, "!=-2", {0, -1, 2}, {-2}},
        {makeLessThan(2), 3, "<2", {1, -5}, {2, 3}},
        {makeLessThanOrEqualTo(2), 4, "<=2", {2, 1}, {3}},
        {makeGreaterThan(-1), 5, ">-1", {0, 5}, {-1, -2}},
        {makeGreaterThanOrEqualTo(0), 6, ">=0", {0, 7}, {-1}},
        {makeInclusiveRange(5, 2), 7, "[2,5]", {2, 3, 5}, {1, 6}},
        {fromRecord<int>(8, intsRecord({2, 5})), 8, "![2,5]", {1, 6}, {2, 3, 5}},
        {boost::make_shared<OneOf<int>>(std::vector<int>{1, 4, 7, 4}),
         9,
         "1,4,7,4",
         {1, 4, 7},
         {0, 2}},
        {fromRecord<int>(10, listRecord(2, intsRecord({1, 2}))), 10, "!1,!2", {0, 3}, {1, 2}},
        {boost::make_shared<OneOf<int>>(std::vector<int>{}), 9, "", {}, {0, 1}},
        {fromRecord<int>(10, listRecord(0, "")), 10, "", {0, 1}, {}},
    };
    for (const IntCase& c : cases) {
        SCOPED_TRACE(c.text);
        ASSERT_TRUE(c.condition);
        EXPECT_EQ(c.condition->typeCode(), c.code);
        EXPECT_EQ(c.condition->toString(), c.text);
        for (int value : c.accepted) {
            EXPECT_TRUE(c.condition->test(value)) << value;
        }
        for (int value : c.rejected) {
            EXPECT_FALSE(c.condition->test(value)) << value;
        }
    }
    // The text and the tests above would also pass if the bounds were swapped on each use, so this
    // checks that the stored bounds themselves are in order.
    auto range = boost::dynamic_pointer_cast<InclusiveRange<int>>(makeInclusiveRange(5, 2));
    ASSERT_TRUE(range);
    EXPECT_EQ(range->lower(), 2);
    EXPECT_EQ(range->upper(), 5);
}

// Text and comparison use different precision. 123456789 prints as 1.23457e+08, six significant
// digits, yet 123456788 is rejected by the >= condition although it would print the same.
TEST(ConditionsTest, DoubleKindsShowGeneralFormatAndCompareWithoutTolerance)
{
    struct Case
    {
        int code;
        std::string record;
        std::string text;
        std::vector<double> accepted;
        std::vector<double> rejected;
    };
    // Rows use a value very near the operand where rounding could hide an error: 2.5000000001 must
    // not equal 2.5, and 999999.5 must still be below 1e6.
    const std::vector<Case> cases = {
        {1, doublesRecord({2.5}), "=2.5", {2.5}, {2.5000000001}},
        {2, doublesRecord({1.0}), "!=1", {0.999}, {1.0}},
        {3, doublesRecord({1e6}), "<1e+06", {999999.5}, {1e6}},
        {4, doublesRecord({1e-7}), "<=1e-07", {1e-7, 0.0}, {2e-7}},
        {5, doublesRecord({-0.25}), ">-0.25", {0.0}, {-0.25}},
        {6, doublesRecord({123456789.0}), ">=1.23457e+08", {123456789.0}, {123456788.0}},
        {7, doublesRecord({0.5, 1.5}), "[0.5,1.5]", {0.5, 1.0, 1.5}, {0.49, 1.51}},
        {8, doublesRecord({0.5, 1.5}), "![0.5,1.5]", {0.49, 1.51}, {0.5, 1.5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto condition = fromRecord<double>(c.code, c.record);
        ASSERT_TRUE(condition);
        EXPECT_EQ(condition->toString(), c.text);
        for (double value : c.accepted) {
            EXPECT_TRUE(condition->test(value)) << value;
        }
        for (double value : c.rejected) {
            EXPECT_FALSE(condition->test(value)) << value;
        }
    }
}

TEST(ConditionsTest, NanMatchesOnlyNotEqualTo)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (int code = 1; code <= 8; ++code) {
        SCOPED_TRACE(code);
        // Codes 7 and 8 read two bounds and the others one, so the record must fit the code or
        // fromRecord would fail before NaN is tested.
        const std::string data = code >= 7 ? doublesRecord({0.0, 1.0}) : doublesRecord({0.5});
        // Comparisons with NaN are false except for !=. Code 8 must reject NaN as well, so it
        // cannot be written as the negation of the code 7 range test, which would turn that false
        // into true.
        EXPECT_EQ(fromRecord<double>(code, data)->test(nan), code == 2);
    }
}

TEST(ConditionsTest, RecordsRefuseNanAndInfiniteBounds)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    for (int code = 1; code <= 8; ++code) {
        for (double bound : {nan, inf, -inf}) {
            SCOPED_TRACE(testing::Message() << "code " << code << ", bound " << bound);
            // For the ranges the bad bound comes second, behind a valid 0.0, so a good value has
            // already been read when the record turns out to be unusable.
            const std::string data =
                code >= 7 ? doublesRecord({0.0, bound}) : doublesRecord({bound});
            const auto condition = createCondition<double>(code);
            ASSERT_TRUE(condition);
            // Taken before the read so that the comparison below can show that the refused operand
            // did not overwrite the one held.
            const std::string before = valueRecordOf(*condition);
            ByteStreamReader reader(data);
            // The type matters: std::domain_error marks a value that was read but is not allowed,
            // while data that ends too early gives std::out_of_range.
            EXPECT_THROW(condition->read(reader), std::domain_error);
            EXPECT_EQ(valueRecordOf(*condition), before) << "a refused record changes nothing";
        }
    }
}

// The short text is for display only. Seventeen significant digits are enough to bring back any
// double exactly, so the last check can compare with 0.1 without a tolerance.
TEST(ConditionsTest, DoubleRecordKeepsSeventeenDigits)
{
    const std::string data = doublesRecord({0.1});
    auto condition = fromRecord<double>(1, data);
    EXPECT_EQ(condition->toString(), "=0.1");
    EXPECT_EQ(data, stringsRecord({"0.10000000000000001"}));
    auto equal = boost::dynamic_pointer_cast<EqualTo<double>>(condition);
    ASSERT_TRUE(equal);
    EXPECT_EQ(equal->value(), 0.1);
}

// Case and trailing blanks count, so "ABC" and "abc " both differ from "abc". An inner blank is
// part of the value too.
TEST(ConditionsTest, StringKindsCompareBytes)
{
    auto equal = fromRecord<std::string>(1, stringsRecord({"abc"}));
    EXPECT_EQ(equal->toString(), "=abc");
    EXPECT_TRUE(equal->test("abc"));
    EXPECT_FALSE(equal->test("ABC"));
    EXPECT_FALSE(equal->test("abc "));

    auto notEqual = fromRecord<std::string>(2, stringsRecord({"a b"}));
    EXPECT_EQ(notEqual->toString(), "!=a b");
    EXPECT_TRUE(notEqual->test("ab"));
    EXPECT_FALSE(notEqual->test("a b"));

    auto oneOf = fromRecord<std::string>(9, listRecord(2, stringsRecord({"a", "b"})));
    EXPECT_EQ(oneOf->toString(), "a,b");
    EXPECT_TRUE(oneOf->test("b"));
    EXPECT_FALSE(oneOf->test("c"));

    // An empty string is a list value like any other: it is rejected by the test and leaves a bare
    // "!" after the comma in the text.
    auto notOneOf = fromRecord<std::string>(10, listRecord(2, stringsRecord({"a", ""})));
    EXPECT_EQ(notOneOf->toString(), "!a,!");
    EXPECT_FALSE(notOneOf->test(""));
    EXPECT_TRUE(notOneOf->test("c"));
}

// Int has all ten kinds, double lacks the two list kinds, and string has only equality and lists,
// so codes 3 to 8 must give null for it.
TEST(ConditionsTest, FactoryKnowsTheKindsOfEachValueType)
{
    // Runs from 0 to 12 so that codes just outside the range 1 to 10 are tried at both ends.
    for (std::uint64_t code = 0; code <= 12; ++code) {
        SCOPED_TRACE(code);
        const bool intKind = code >= 1 && code <= 10;
        const bool doubleKind = code >= 1 && code <= 8;
        const bool stringKind = code == 1 || code == 2 || code == 9 || code == 10;
        auto intCondition = createCondition<int>(code);
        EXPECT_EQ(static_cast<bool>(intCondition), intKind);
        EXPECT_EQ(static_cast<bool>(createCondition<double>(code)), doubleKind);
        EXPECT_EQ(static_cast<bool>(createCondition<std::string>(code)), stringKind);
        if (intCondition) {
            EXPECT_EQ(intCondition->typeCode(), static_cast<int>(code));
        }
    }
}

TEST(ConditionsTest, PointerFormBytes)
{
    // Presence byte 01, then the type code as text, 01 00 31 for "1", then the operand, 01 00 33
    // for "3".
    EXPECT_EQ(pointerRecordOf(makeEqualTo(3)), bytes({0x01, 0x01, 0x00, 0x31, 0x01, 0x00, 0x33}));
    EXPECT_EQ(pointerRecordOf(IntConditionPtr()), bytes({0x00}));
    // The bounds were given as 5 and -2, so the bytes also prove that the lower bound is written
    // first.
    EXPECT_EQ(pointerRecordOf(makeInclusiveRange(5, -2)),
              bytes({0x01, 0x01, 0x00, '7', 0x02, 0x00, '-', '2', 0x01, 0x00, '5'}));
}

TEST(ConditionsTest, ReadingThePointerForm)
{
    // Only a presence byte of 1 counts; any other byte is all that is consumed.
    for (int presence : {0, 2, 0xFF}) {
        SCOPED_TRACE(presence);
        // A complete record follows the leading byte, so the second read succeeds only if the
        // first consumed exactly that one byte.
        const std::string data = bytes({presence}) + pointerRecordOf(makeEqualTo(4));
        ByteStreamReader reader(data);
        EXPECT_FALSE(readIntCondition(reader));
        EXPECT_EQ(reader.position(), 1u);
        auto next = readIntCondition(reader);
        ASSERT_TRUE(next);
        EXPECT_EQ(next->toString(), "=4");
        EXPECT_TRUE(reader.atEnd());
    }
}

TEST(ConditionsTest, UnknownTypeCodeFailsTheRead)
{
    // These are the codes just below and just above the known ones, and the largest 64-bit value,
    // which would turn into -1 if it were narrowed to int.
    for (const char* code : {"0", "11", "18446744073709551615"}) {
        SCOPED_TRACE(code);
        // The operand after the code is well formed, so the code is the only possible cause of the
        // error.
        const std::string data = record([&](ByteStreamWriter& writer) {
            writer.writeByte(1);
            writer.writeString(code);
            corvane::writeIntText(writer, 3);
        });
        ByteStreamReader reader(data);
        try {
            readIntCondition(reader);
            ADD_FAILURE() << "no error";
        } catch (const std::runtime_error& error) {
            // The message must quote the code in full, which also shows that it was not narrowed
            // on the way: 18446744073709551615 has to appear with all its digits.
            EXPECT_NE(std::string(error.what()).find(std::string("type code ") + code),
                      std::string::npos)
                << error.what();
        }
    }
}

// Every kind with a value record that exercises it; the same table drives the archive tests.
struct KindCase
{
    // Names the value type as text because one table covers three template instantiations. The
    // tests compare it to choose T at run time.
    std::string valueType;
    int code;
    std::string record;
    std::string exportKey; // empty: no archive form through a base pointer
};

// Builds 22 rows: ten int kinds, eight double kinds and four string kinds. Rows with an empty
// exportKey are skipped by the archive test.
std::vector<KindCase> allKinds()
{
    std::vector<KindCase> cases;
    // The int keys are plain names, while the double and string keys are composed from names[]
    // with a blank inside each angle bracket. The keys are part of the archive text, so both
    // spellings must stay exactly as they are.
    const char* intKeys[] = {"IntEqualTo",
                             "IntNotEqualTo",
                             "IntLessThan",
                             "IntLessThanOrEqualTo",
                             "IntGreaterThan",
                             "IntGreaterThanOrEqualTo",
                             "IntInclusiveRange",
                             "IntNotWithinRange",
                             "",
                             ""};
    const char* names[] = {"EqualTo",           "NotEqualTo",     "LessThan",
                           "LessThanOrEqualTo", "GreaterThan",    "GreaterThanOrEqualTo",
                           "InclusiveRange",    "NotWithinRange", "OneOf",
                           "NotOneOf"};
    for (int code = 1; code <= 10; ++code) {
        // Codes 1 to 6 take one operand, 7 and 8 take two bounds, and the lists take a count and
        // values. The list 1, -2, 1 would reveal sorting or the removal of duplicates.
        const std::string data = code <= 6   ? intsRecord({-7})
                                 : code <= 8 ? intsRecord({2, 5})
                                             : listRecord(3, intsRecord({1, -2, 1}));
        cases.push_back({"int", code, data, intKeys[code - 1]});
    }
    for (int code = 1; code <= 8; ++code) {
        // The upper bound is the largest finite double, which must not be mistaken for infinity,
        // and 1e-300 tests a very small exponent.
        const std::string data =
            code <= 6 ? doublesRecord({-0.1}) : doublesRecord({1e-300, 1.7976931348623157e308});
        cases.push_back(
            {"double", code, data, std::string("Conditions::") + names[code - 1] + "< double >"});
    }
    for (int code : {1, 2, 9, 10}) {
        // Blanks, a line break and an empty string show that the stored length, not a separator,
        // decides where a string ends.
        const std::string data =
            code <= 2 ? stringsRecord({"a b\n c"}) : listRecord(2, stringsRecord({"x y", ""}));
        cases.push_back({"string", code, data,
                         std::string("Conditions::") + names[code - 1] + "< std::string >"});
    }
    return cases;
}

template <typename T> void checkRecordRoundTrip(const KindCase& c)
{
    // Reading and writing again must reproduce the same bytes, so this also catches an operand
    // that is read correctly but formatted differently.
    auto condition = fromRecord<T>(c.code, c.record);
    ASSERT_TRUE(condition);
    EXPECT_EQ(valueRecordOf(*condition), c.record);
}

TEST(ConditionsTest, ValueRecordsRoundTripToTheSameBytes)
{
    for (const KindCase& c : allKinds()) {
        SCOPED_TRACE(c.valueType + " " + std::to_string(c.code));
        if (c.valueType == "int") {
            // The pointer form has functions for int conditions here, so this second round trip is
            // made for int rows only.
            checkRecordRoundTrip<int>(c);
            // And through the pointer form.
            const std::string data = pointerRecordOf(fromRecord<int>(c.code, c.record));
            ByteStreamReader reader(data);
            EXPECT_EQ(pointerRecordOf(readIntCondition(reader)), data);
            EXPECT_TRUE(reader.atEnd());
        } else if (c.valueType == "double") {
            checkRecordRoundTrip<double>(c);
        } else {
            checkRecordRoundTrip<std::string>(c);
        }
    }
}

template <class OArchive, class IArchive, typename T>
void checkArchiveRoundTrip(const KindCase& c, bool text)
{
    // The static type is the base class on purpose: saving through it makes Boost store the export
    // key, which is what later selects the derived class.
    const boost::shared_ptr<Condition<T>> saved = fromRecord<T>(c.code, c.record);
    std::stringstream stream;
    {
        // The inner block destroys the archive before the stream is read, because an archive may
        // still write when it is closed.
        OArchive archive(stream);
        archive << saved;
    }
    if (text) {
        // A text archive stores a string as its length, a blank and its characters, so the key
        // IntEqualTo appears as "10 IntEqualTo". The binary form lays this out differently and is
        // not searched.
        EXPECT_NE(stream.str().find(std::to_string(c.exportKey.size()) + " " + c.exportKey),
                  std::string::npos)
            << stream.str();
    }
    boost::shared_ptr<Condition<T>> loaded;
    {
        IArchive archive(stream);
        archive >> loaded;
    }
    ASSERT_TRUE(loaded);
    // Dereferencing makes typeid report the dynamic type. Comparing the pointers' own types would
    // succeed for any two conditions of the same value type.
    EXPECT_EQ(typeid(*loaded), typeid(*saved));
    EXPECT_EQ(loaded->toString(), saved->toString());
    EXPECT_EQ(valueRecordOf(*loaded), c.record);
}

template <typename T> void checkArchiveRoundTrips(const KindCase& c)
{
    using namespace boost::archive;
    checkArchiveRoundTrip<text_oarchive, text_iarchive, T>(c, true);
    checkArchiveRoundTrip<binary_oarchive, binary_iarchive, T>(c, false);
}

TEST(ConditionsTest, ArchivesRoundTripThroughTheBasePointerUnderEachKey)
{
    int keyed = 0;
    for (const KindCase& c : allKinds()) {
        if (c.exportKey.empty()) {
            continue;
        }
        SCOPED_TRACE(c.exportKey);
        ++keyed;
        if (c.valueType == "int") {
            checkArchiveRoundTrips<int>(c);
        } else if (c.valueType == "double") {
            checkArchiveRoundTrips<double>(c);
        } else {
            checkArchiveRoundTrips<std::string>(c);
        }
    }
    // Guards against rows being skipped unnoticed: 8 int, 8 double and 4 string kinds have a key.
    EXPECT_EQ(keyed, 20);
}

// Codes 9 and 10 for int have no export key, so saving them through the base pointer throws. They
// can still be archived as plain objects, as the next test shows.
TEST(ConditionsTest, IntListsHaveNoBasePointerArchive)
{
    for (int code : {9, 10}) {
        SCOPED_TRACE(code);
        const IntConditionPtr condition = createCondition<int>(code);
        std::ostringstream stream;
        boost::archive::text_oarchive archive(stream);
        EXPECT_THROW(archive << condition, boost::archive::archive_exception);
    }
}

TEST(ConditionsTest, IntOneOfArchivesAsAMemberObject)
{
    // The static type is known here, so no key is needed. The repeated 3 shows that order and
    // duplicates survive.
    const OneOf<int> saved(std::vector<int>{3, 1, 3});
    std::stringstream stream;
    {
        boost::archive::text_oarchive archive(stream);
        archive << saved;
    }
    OneOf<int> loaded;
    {
        boost::archive::text_iarchive archive(stream);
        archive >> loaded;
    }
    EXPECT_EQ(loaded.values(), saved.values());
}

// Archive texts as this program writes them, kept as fixtures of class version 0.
const char* const equalToArchive = "22 serialization::archive 18 0 1 1 10 IntEqualTo 1 0\n"
                                   "0 0 0 3\n";
// After the leading numbers the text holds the count 2, a further 0, then each string with its
// length: "1 a" and "3 b c". The second string contains a blank, so its length must be respected.
const char* const stringOneOfArchive =
    "22 serialization::archive 18 0 1 1 32 Conditions::OneOf< std::string > 1 0\n"
    "0 0 0 0 0 2 0 1 a 3 b c\n";

// The round trips would still pass if a key or the field order changed in saving and loading
// alike. Fixed texts fail in that case and so protect archives already stored.
TEST(ConditionsTest, ReadsStoredArchiveTexts)
{
    const IntConditionPtr equal = loadCondition<int>(equalToArchive);
    ASSERT_TRUE(equal);
    EXPECT_EQ(equal->toString(), "=3");
    const auto oneOf = loadCondition<std::string>(stringOneOfArchive);
    ASSERT_TRUE(oneOf);
    EXPECT_EQ(oneOf->toString(), "a,b c");
}

TEST(ConditionsTest, RefusesANewerClassVersion)
{
    std::string text = equalToArchive;
    // The last digit of the matched 14 characters is the class version, so only that number
    // changes from 0 to 1 and the value 3 stays valid.
    text.replace(text.find("IntEqualTo 1 0"), 14, "IntEqualTo 1 1");
    try {
        loadCondition<int>(text);
        ADD_FAILURE() << "loaded";
    } catch (const boost::archive::archive_exception& error) {
        EXPECT_EQ(error.code, boost::archive::archive_exception::unsupported_class_version);
    }
}

TEST(ConditionsTest, ArchiveWithAnImpossibleListCountFails)
{
    std::string text = stringOneOfArchive;
    // Replaces the count 2 in the list by the largest 64-bit value. Which exception follows is
    // left open, since the container or the archive may be the first to object.
    text.replace(text.find("0 0 0 0 0 2 0"), 13, "0 0 0 0 0 18446744073709551615 0");
    EXPECT_ANY_THROW(loadCondition<std::string>(text));
}

/// Loads the text or fails with an exception; a loaded condition must be usable.
template <typename T> void loadOrThrow(const std::string& text)
{
    try {
        // Damage can also produce a valid null pointer, which is accepted. Calling toString makes
        // the test touch the operands, so a half-built object would show.
        if (const auto loaded = loadCondition<T>(text)) {
            loaded->toString();
        }
    } catch (const std::exception&) {
    }
}

TEST(ConditionsTest, CorruptedArchiveTextsFailCleanly)
{
    for (const std::string& text : {std::string(equalToArchive), std::string(stringOneOfArchive)}) {
        // Each proper prefix is tried, from the empty text up to one character short, and with
        // both base classes although only one of them fits the stored key.
        for (std::size_t length = 0; length < text.size(); ++length) {
            loadOrThrow<std::string>(text.substr(0, length));
            loadOrThrow<int>(text.substr(0, length));
        }
        // Boost 1.74 indexes past its class table when the class id of a new pointer exceeds
        // the next free id, so that one field is left out.
        const std::size_t classIdPosition = std::string("22 serialization::archive 18 0 1 ").size();
        for (std::size_t position = 0; position < text.size(); ++position) {
            if (position == classIdPosition) {
                continue;
            }
            // Covers larger and smaller digits, a letter, a blank that splits a token and a minus
            // sign. Where the replacement equals the original character the text stays valid, so
            // loading is allowed to succeed.
            for (char replacement : {'9', '0', 'x', ' ', '-', '2'}) {
                std::string corrupted = text;
                corrupted[position] = replacement;
                loadOrThrow<std::string>(corrupted);
                loadOrThrow<int>(corrupted);
            }
        }
    }
    // Cutting the value off is always an error.
    const std::string cut(equalToArchive, std::string(equalToArchive).size() - 2);
    EXPECT_THROW(loadCondition<int>(cut), boost::archive::archive_exception);
}

// Fuzz-style: every truncation of a valid record fails with an exception, and every byte flip
// either fails with an exception or gives a condition whose record reads back the same.
TEST(ConditionsTest, TruncatedAndFlippedRecordsFailCleanly)
{
    for (const KindCase& c : allKinds()) {
        SCOPED_TRACE(c.valueType + " " + std::to_string(c.code));
        // Int rows go through the pointer form, so their flips also hit the presence byte and the
        // type code. The other rows read a bare value record with the row's own code.
        const auto readInto = [&](const std::string& data) {
            ByteStreamReader reader(data);
            if (c.valueType == "int") {
                const IntConditionPtr condition = readIntCondition(reader);
                // A flipped presence byte gives null without an error, and then there is nothing
                // to write again.
                if (condition) {
                    const std::string again = pointerRecordOf(condition);
                    ByteStreamReader rereader(again);
                    EXPECT_EQ(pointerRecordOf(readIntCondition(rereader)), again);
                }
            } else if (c.valueType == "double") {
                createCondition<double>(c.code)->read(reader);
            } else {
                createCondition<std::string>(c.code)->read(reader);
            }
        };
        const std::string valid =
            c.valueType == "int" ? pointerRecordOf(fromRecord<int>(c.code, c.record)) : c.record;
        for (std::size_t length = 0; length < valid.size(); ++length) {
            EXPECT_ANY_THROW(readInto(valid.substr(0, length))) << "length " << length;
        }
        for (std::size_t position = 0; position < valid.size(); ++position) {
            // A flip may leave valid data: '3' with mask 0x01 becomes '2', while 0x10 turns it
            // into '#'. The same masks on a length byte shift where the next field begins.
            for (int mask : {0x01, 0x02, 0x10, 0x80, 0xFF}) {
                std::string flipped = valid;
                flipped[position] = static_cast<char>(flipped[position] ^ mask);
                try {
                    readInto(flipped);
                } catch (const std::exception&) {
                }
            }
        }
    }
}

TEST(ConditionsTest, HugeListCountFailsAtTheEndOfTheData)
{
    const std::string data = listRecord(std::numeric_limits<std::uint64_t>::max(), intsRecord({1}));
    auto condition = createCondition<int>(9);
    ByteStreamReader reader(data);
    // std::out_of_range shows that reading went on until the data ran out after one value.
    // Reserving space for the announced count first would throw a different exception.
    EXPECT_THROW(condition->read(reader), std::out_of_range);
    EXPECT_EQ(condition->toString(), ""); // a failed read leaves the condition unchanged
}

} // namespace
