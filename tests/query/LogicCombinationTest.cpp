/*
 * Checks how a list of and/or operators joins a row of results, and how that list is stored and
 * read back. Small helpers turn plain ints into a LogicCombination, copy its operators out again,
 * and pass it through a byte record; handRecord builds the same bytes without the class, so the
 * two can be compared. Evaluation is tested against fixed tables and against referenceValue, which
 * computes the answer in a different way. Many tests also watch the precedence index, which
 * evaluation builds on demand and removal drops. The last tests go through Boost text archives.
 */
#include <limits>

#include <boost/archive/archive_exception.hpp>
#include <boost/archive/text_iarchive.hpp>
#include <boost/archive/text_oarchive.hpp>

#include "chemistry/ArchivePointerOwnership.h"
#include "query/LogicCombination.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace chemistry;
using corvane::ByteStreamReader;
using corvane::ByteStreamWriter;

namespace {

LogicCombination combinationOf(std::initializer_list<int> operators)
{
    LogicCombination combination;
    for (int op : operators) {
        // The cast lets a test store values outside 1 to 3, such as 7 or 300, which the tests for
        // unknown and oversized operators rely on.
        combination.addOperator(static_cast<AndOrOperatorType>(op));
    }
    return combination;
}

std::vector<int> operatorValues(const LogicCombination& combination)
{
    // The iterators do not convert to int, so the braces select the vector's range constructor and
    // not a list of two elements.
    return {combination.operators().begin(), combination.operators().end()};
}

std::string recordOf(const LogicCombination& combination)
{
    std::string output;
    ByteStreamWriter writer(output);
    combination.write(writer);
    return output;
}

LogicCombination fromRecord(const std::string& data)
{
    LogicCombination combination;
    ByteStreamReader reader(data);
    combination.read(reader);
    // A record must be used up completely. This also proves that the extra flag of a version 1
    // record is consumed, since otherwise it would be left in the reader.
    EXPECT_TRUE(reader.atEnd());
    return combination;
}

/// A record with the given version, operators and stored index.
std::string handRecord(int version, std::initializer_list<int> operators,
                       std::initializer_list<int> index, bool oldFlag = false)
{
    // The order of the writes is the record layout: version, operator count, operators, index
    // count, index. The index is taken as given, so a test can store positions that do not fit the
    // operators.
    std::string output;
    ByteStreamWriter writer(output);
    writer.writeByte(version);
    corvane::writeSizeText(writer, operators.size());
    for (int op : operators) {
        writer.writeByte(op);
    }
    corvane::writeSizeText(writer, index.size());
    for (int position : index) {
        corvane::writeIntText(writer, position);
    }
    // Records below version 2 end with one more flag, and read() throws if it is cut off.
    if (version < 2) {
        writer.writeBool(oldFlag);
    }
    return output;
}

// The expression read with value 1 binding tighter than 2 and 2 tighter than 3: an AND of
// OR-terms of AND-terms.
bool referenceValue(const std::vector<int>& operators, const std::vector<bool>& results)
{
    // inner holds the current run of 1s, middle the OR of finished runs, and outer the AND of
    // finished OR-terms. For [2, 1, 3] with false, true, true, false: the 2 moves false into
    // middle, the 1 keeps inner true, the 3 makes middle true and folds it into outer, and inner
    // ends false, so the result is false. There must be one more result than operators, and a
    // value other than 1 or 3 is treated like 2.
    bool outer = true;
    bool middle = false;
    bool inner = results[0];
    for (std::size_t k = 0; k < operators.size(); ++k) {
        const bool next = results[k + 1];
        if (operators[k] == 1) {
            inner = inner && next;
            continue;
        }
        middle = middle || inner;
        inner = next;
        if (operators[k] == 3) {
            outer = outer && middle;
            middle = false;
        }
    }
    // No operator follows the last item, so its run and the open OR-term are still pending and are
    // joined here.
    return outer && (middle || inner);
}

TEST(LogicCombinationTest, KindFollowsTheOperators)
{
    struct Case
    {
        std::vector<int> operators;
        int kind;
    };
    // Lists of only 1 and 3 give kind 1, lists of only 2 give kind 2, and a 2 next to a 1 or 3
    // gives kind 3. The order of the operators does not matter.
    const std::vector<Case> cases = {
        {{2}, 2}, {{2, 2}, 2}, {{1, 3}, 1}, {{1}, 1}, {{2, 3}, 3}, {{2, 1}, 3}, {{3, 2, 1}, 3},
    };
    for (const Case& c : cases) {
        LogicCombination combination;
        for (int op : c.operators) {
            combination.addOperator(static_cast<AndOrOperatorType>(op));
        }
        SCOPED_TRACE(::testing::PrintToString(c.operators));
        EXPECT_EQ(combination.kind(), c.kind);
        EXPECT_EQ(combination.containsOr(), c.kind >= 2);
    }

    LogicCombination combination;
    // NotComputed differs from NoOr: a new or cleared list has the first, while a removal computes
    // the kind even if the list is empty afterwards or was empty before.
    EXPECT_EQ(combination.kind(), LogicCombination::NotComputed);
    EXPECT_FALSE(combination.containsOr());
    combination.addOperator(Or);
    combination.removeOperator(0);
    EXPECT_EQ(combination.kind(), LogicCombination::NoOr);
    combination.clear();
    EXPECT_EQ(combination.kind(), LogicCombination::NotComputed);
    combination.removeOperator(0);
    EXPECT_EQ(combination.kind(), LogicCombination::NoOr);
}

TEST(LogicCombinationTest, RemovingOutsideTheListOnlyDropsTheIndex)
{
    // -1 lies before the list and 2 is one past its last position, so these are the nearest
    // invalid positions on either side.
    for (int position : {-1, 2}) {
        SCOPED_TRACE(position);
        LogicCombination combination = combinationOf({2, 1});
        // Evaluating first fills the index; without it the later check for an empty index would
        // prove nothing.
        combination.evaluate({true, false, true});
        EXPECT_FALSE(combination.precedenceIndex().empty());
        combination.removeOperator(position);
        EXPECT_EQ(operatorValues(combination), (std::vector<int>{2, 1}));
        EXPECT_TRUE(combination.precedenceIndex().empty());
        EXPECT_EQ(combination.kind(), LogicCombination::MixedOrAnd);
    }
    LogicCombination combination = combinationOf({2, 1, 3});
    combination.removeOperator(1);
    EXPECT_EQ(operatorValues(combination), (std::vector<int>{2, 3}));
}

TEST(LogicCombinationTest, PrecedenceIndexOrdersByOperatorValue)
{
    LogicCombination combination = combinationOf({2, 1, 3, 7, 1, 2});
    EXPECT_TRUE(combination.precedenceIndex().empty());
    combination.buildPrecedenceIndex();
    // Positions are grouped by operator value and stay in list order within a group: the 1s are at
    // 1 and 4, the 2s at 0 and 5, the 3 at 2. Position 3 holds a 7 and is left out, so the index
    // can be shorter than the list.
    EXPECT_EQ(combination.precedenceIndex(), (std::vector<int>{1, 4, 0, 5, 2}));
}

TEST(LogicCombinationTest, EvaluatesTheDocumentedCases)
{
    struct Case
    {
        std::vector<int> operators;
        std::vector<bool> results;
        bool expected;
    };
    const std::vector<Case> cases = {
        {{}, {}, true},
        {{}, {false}, false},
        {{1, 3}, {true, true, false}, false},
        {{1, 3}, {true, true, true}, true},
        {{2}, {false, false}, false},
        {{2}, {false, true}, true},
        {{2, 1, 3}, {false, true, true, false}, false},
        {{2, 1, 3}, {false, true, true, true}, true},
        {{2, 1, 3}, {true, false, false, true}, true},
        {{3, 2}, {true, false, true}, true},
        {{3, 2}, {false, true, true}, false},
        {{1, 2}, {true, true, false}, true},
        {{1, 2}, {true, false, false}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.operators) + " " +
                     ::testing::PrintToString(c.results));
        LogicCombination combination;
        for (int op : c.operators) {
            combination.addOperator(static_cast<AndOrOperatorType>(op));
        }
        EXPECT_EQ(combination.evaluate(c.results), c.expected);
    }
    // Adding and removing an Or leaves an empty list whose kind is computed, unlike the untouched
    // empty list in the first table row. Both must give true for no results.
    LogicCombination orOnly = combinationOf({});
    orOnly.addOperator(Or);
    orOnly.removeOperator(0);
    EXPECT_TRUE(orOnly.evaluate(std::vector<bool>{})); // an empty all-AND list is true
}

TEST(LogicCombinationTest, MatchesThePrecedenceReadingForEveryShortList)
{
    for (int length = 0; length <= 5; ++length) {
        int combinations = 1;
        for (int i = 0; i < length; ++i) {
            combinations *= 3;
        }
        // The base-3 digits of code, each plus 1, are the operators, lowest digit first. With
        // length 2, code 5 gives 5 % 3 + 1 = 3 and then 1 % 3 + 1 = 2, so [3, 2].
        for (int code = 0; code < combinations; ++code) {
            std::vector<int> operators;
            LogicCombination combination;
            for (int i = 0, rest = code; i < length; ++i, rest /= 3) {
                operators.push_back(rest % 3 + 1);
                combination.addOperator(static_cast<AndOrOperatorType>(operators.back()));
            }
            // Every true/false pattern of length + 1 results is tried on the same combination, so
            // an index built by one evaluation must also serve the next.
            for (int bits = 0; bits < (1 << (length + 1)); ++bits) {
                std::vector<bool> results;
                for (int i = 0; i <= length; ++i) {
                    results.push_back(((bits >> i) & 1) != 0);
                }
                ASSERT_EQ(combination.evaluate(results), referenceValue(operators, results))
                    << ::testing::PrintToString(operators) << " "
                    << ::testing::PrintToString(results);
            }
        }
    }
}

TEST(LogicCombinationTest, MismatchedResultCountsDoNotReachPastTheList)
{
    LogicCombination combination = combinationOf({2, 1, 3});
    // Three operators need exactly four results. Too few, too many or none give false even if
    // every result is true.
    EXPECT_FALSE(combination.evaluate({true, true}));
    EXPECT_FALSE(combination.evaluate({true, true, true, true, true}));
    EXPECT_FALSE(combination.evaluate(std::vector<bool>{}));
    EXPECT_TRUE(combination.evaluate({true, true, true, true}));
}

TEST(LogicCombinationTest, UnknownOperatorValuesAreNeverApplied)
{
    // [1, 7, 2]: A and B, then C or D; 7 joins nothing, so the result is the last step's.
    LogicCombination combination = combinationOf({1, 7, 2});
    // The 7 splits the list, and only C or D decides: true here, though A and B is false. The next
    // line swaps the halves and gets false.
    EXPECT_TRUE(combination.evaluate({false, false, true, false}));
    EXPECT_FALSE(combination.evaluate({true, true, false, false}));
}

TEST(LogicCombinationTest, ItemBookkeepingKeepsOneOperatorFewerThanItems)
{
    LogicCombination combination;
    // The first item has nothing before it to be joined to, so no operator is added. Later items
    // add one, which is 1 unless another is passed.
    combination.itemAppended(0);
    EXPECT_TRUE(combination.operators().empty());
    combination.itemAppended(1);
    combination.itemAppended(2, Or);
    combination.itemAppended(3, LowPrecedenceAnd);
    EXPECT_EQ(operatorValues(combination), (std::vector<int>{1, 2, 3}));
    combination.itemRemoved(2); // removes the operator before item 2
    EXPECT_EQ(operatorValues(combination), (std::vector<int>{1, 3}));
    combination.itemRemoved(0); // the first item takes the first operator with it
    EXPECT_EQ(operatorValues(combination), (std::vector<int>{3}));
}

TEST(LogicCombinationTest, RecordBytes)
{
    LogicCombination combination = combinationOf({2, 1, 3});
    EXPECT_EQ(recordOf(combination), handRecord(2, {2, 1, 3}, {}));
    combination.evaluate({true, true, true, true});
    // evaluate() changes what is written: the index it built now goes into the record, where the
    // one above had an empty index.
    EXPECT_EQ(recordOf(combination), handRecord(2, {2, 1, 3}, {1, 0, 2}));
    // An empty combination takes 7 bytes: the version, then two counts of three bytes each. The
    // explicit length keeps the zero bytes in the string, and the split literals stop the digit 0
    // from being read as part of the hex escape before it.
    EXPECT_EQ(recordOf(LogicCombination()), std::string("\x02\x01\x00"
                                                        "0\x01\x00"
                                                        "0",
                                                        7));
}

TEST(LogicCombinationTest, RecordsRoundTripToTheSameBytes)
{
    // A filled index survives only if it matches the operators, because reading rebuilds it. For
    // [3, 3, 2] that is 2, 0, 1.
    for (const std::string& data :
         {handRecord(2, {}, {}), handRecord(2, {2, 1, 3}, {}), handRecord(2, {2, 1, 3}, {1, 0, 2}),
          handRecord(2, {3, 3, 2}, {2, 0, 1})}) {
        LogicCombination combination = fromRecord(data);
        EXPECT_EQ(recordOf(combination), data);
    }
}

TEST(LogicCombinationTest, ReadsVersionOneRecordsWithTheirExtraByte)
{
    const LogicCombination current = fromRecord(handRecord(2, {2, 1}, {1, 0}));
    // The flag is set to true here to show that its value affects neither the operators, the index
    // nor the kind.
    const LogicCombination old = fromRecord(handRecord(1, {2, 1}, {1, 0}, true));
    EXPECT_EQ(old.operators(), current.operators());
    EXPECT_EQ(old.precedenceIndex(), current.precedenceIndex());
    EXPECT_EQ(old.kind(), LogicCombination::MixedOrAnd);
}

TEST(LogicCombinationTest, StoredIndexIsRebuiltFromTheOperators)
{
    // The stored indexes have positions out of range, too few entries, or repeated and surplus
    // ones. A stored index that is not empty only causes a rebuild; its entries are not used.
    for (const std::string& data :
         {handRecord(2, {2, 1, 3}, {7, -3, 0}), handRecord(2, {2, 1, 3}, {99}),
          handRecord(2, {2, 1, 3}, {0, 0, 0, 0, 0, 0})}) {
        LogicCombination combination = fromRecord(data);
        EXPECT_EQ(combination.precedenceIndex(), (std::vector<int>{1, 0, 2}));
        EXPECT_FALSE(combination.evaluate({false, true, true, false}));
        // This tells precedence from plain left-to-right order: A or (B and C), then and D is
        // true, while going left to right would give false.
        EXPECT_TRUE(combination.evaluate({true, false, false, true}));
    }
    // An empty stored index stays empty until the first evaluation builds it.
    LogicCombination lazy = fromRecord(handRecord(2, {2}, {}));
    EXPECT_TRUE(lazy.containsOr());
    EXPECT_TRUE(lazy.precedenceIndex().empty());
    EXPECT_TRUE(lazy.evaluate({false, true}));
    EXPECT_EQ(lazy.precedenceIndex(), std::vector<int>{0});
}

TEST(LogicCombinationTest, ReadFailureLeavesTheCombinationUnchanged)
{
    // Version 1 is used so that the cuts also reach the trailing flag.
    const std::string valid = handRecord(1, {2, 1, 3}, {1, 0, 2});
    for (std::size_t length = 0; length < valid.size(); ++length) {
        LogicCombination combination = combinationOf({3});
        const std::string truncated = valid.substr(0, length);
        ByteStreamReader reader(truncated);
        EXPECT_ANY_THROW(combination.read(reader)) << "length " << length;
        // The old operator 3 must survive each failed read, so read() may not change the
        // combination before the whole record has been parsed.
        EXPECT_EQ(operatorValues(combination), std::vector<int>{3});
    }
    // A huge count fails at the end of the data.
    std::string huge;
    ByteStreamWriter writer(huge);
    writer.writeByte(2);
    corvane::writeSizeText(writer, std::numeric_limits<std::uint64_t>::max());
    LogicCombination combination;
    ByteStreamReader reader(huge);
    // The exact type matters: an attempt to allocate room for the count up front would throw a
    // different exception.
    EXPECT_THROW(combination.read(reader), std::out_of_range);
}

TEST(LogicCombinationTest, FlippedRecordsFailOrEvaluateSafely)
{
    const std::string valid = handRecord(2, {2, 1, 3, 2}, {1, 0, 3, 2});
    for (std::size_t position = 0; position < valid.size(); ++position) {
        for (int mask : {0x01, 0x02, 0x04, 0x10, 0x80, 0xFF}) {
            std::string flipped = valid;
            // XOR flips the bits set in the mask: one bit for most masks, the whole byte for 0xFF.
            flipped[position] = static_cast<char>(flipped[position] ^ mask);
            LogicCombination combination;
            ByteStreamReader reader(flipped);
            try {
                combination.read(reader);
            } catch (const std::exception&) {
                // Rejecting a changed record is a valid outcome, but only with a std::exception;
                // another type would escape and fail the test.
                continue;
            }
            // Records that still parse have no known answer, so no value is checked. One call gets
            // a matching number of results, the next a single result, which is too few unless the
            // list is empty.
            const std::vector<bool> results(combination.operators().size() + 1, true);
            combination.evaluate(results);
            combination.evaluate({true});
        }
    }
}

TEST(LogicCombinationTest, WriteRefusesOperatorsOutsideAByte)
{
    LogicCombination combination = combinationOf({300});
    std::string output;
    ByteStreamWriter writer(output);
    EXPECT_THROW(combination.write(writer), std::out_of_range);
}

LogicCombination archived(const LogicCombination& saved)
{
    std::stringstream stream;
    {
        boost::archive::text_oarchive archive(stream);
        archive << saved;
    }
    LogicCombination loaded;
    boost::archive::text_iarchive archive(stream);
    archive >> loaded;
    return loaded;
}

TEST(LogicCombinationTest, ArchiveRestoresOperatorsAndKind)
{
    LogicCombination saved = combinationOf({2, 1, 3});
    saved.evaluate({true, true, true, true});
    const LogicCombination loaded = archived(saved);
    EXPECT_EQ(loaded.operators(), saved.operators());
    // The index was filled before saving, so finding it empty shows that the archive does not
    // carry it.
    EXPECT_TRUE(loaded.precedenceIndex().empty());
    EXPECT_EQ(loaded.kind(), LogicCombination::MixedOrAnd);

    const LogicCombination orOnly = archived(combinationOf({2}));
    EXPECT_TRUE(orOnly.containsOr());
    // Loading computes the kind from the operators, so a combination saved as NotComputed comes
    // back as NoOr.
    EXPECT_EQ(archived(LogicCombination()).kind(), LogicCombination::NoOr);
}

// As this program writes [2, 1]: class information of the combination and of the vector, then
// the vector (count, item version, items).
const char* const storedArchive = "22 serialization::archive 18 0 0 0 0 2 0 2 1\n";

TEST(LogicCombinationTest, ReadsAStoredArchiveText)
{
    std::istringstream stream(storedArchive);
    boost::archive::text_iarchive archive(stream);
    LogicCombination loaded;
    archive >> loaded;
    EXPECT_EQ(operatorValues(loaded), (std::vector<int>{2, 1}));
    EXPECT_TRUE(loaded.evaluate({false, true, true}));
}

TEST(LogicCombinationTest, BadArchiveTextsFail)
{
    const std::string text = storedArchive;
    // The first text loses its last item, the second has a 1 in the combination's class
    // information, and the third announces 2^64 - 1 items but holds two. All keep a valid archive
    // header, because the archive is constructed outside the check for a throw.
    for (const std::string& bad :
         {text.substr(0, text.size() - 3),
          std::string("22 serialization::archive 18 0 1 0 0 2 0 2 1"),
          std::string("22 serialization::archive 18 0 0 0 0 18446744073709551615 0 2 1")}) {
        SCOPED_TRACE(bad);
        std::istringstream stream(bad);
        boost::archive::text_iarchive archive(stream);
        LogicCombination loaded = combinationOf({3});
        EXPECT_ANY_THROW(archive >> loaded);
    }
}

} // namespace
