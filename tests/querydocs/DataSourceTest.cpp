/*
 * Checks the DataSource classes as plain values: what a new source and column hold, what clear
 * resets, how copies and comparisons treat optional and three-state fields, and how a range is
 * made from two entered bounds. No converter takes part.
 */
#include "querydocs/DataSource.h"

#include "DataSourcePrinters.h"

#include <gtest/gtest.h>

#include <limits>

using QueryDataSource::ColumnDetails;
using QueryDataSource::DataSource;
using QueryDataSource::ValueRange;
using ColumnInfo = QueryDataSource::DataSource::ColumnInfo;

TEST(DataSource, DefaultHoldsOnlyTheEncryptionMarker)
{
    const DataSource source;
    EXPECT_EQ(source.encrypt(), "UnencryptedDataSource");
    for (const QString& text :
         {source.name(), source.connection(), source.sourceTemplate(), source.chemistry(),
          source.cartridge(), source.database(), source.idColumn()})
        EXPECT_TRUE(text.isEmpty());
    // An empty QString may also be null; the id column has to start as empty but not null.
    EXPECT_FALSE(source.idColumn().isNull());
    EXPECT_TRUE(source.columns().isEmpty());
}

// Every field gets a value first, so the fields that clear resets can be told from the four it
// keeps.
TEST(DataSource, ClearKeepsCartridgeDatabaseEncryptAndIdColumn)
{
    DataSource source;
    source.setName("Compounds");
    source.setConnection("FILE@/data/c.csv");
    source.setTemplate("%s");
    source.setChemistry("Smiles");
    source.setCartridge("Brisvane");
    source.setDatabase("SQLITE");
    source.setEncrypt("EncryptedDataSource");
    source.setIdColumn("ID");
    source.setColumns({ColumnInfo{}, ColumnInfo{}});

    source.clear();

    EXPECT_TRUE(source.name().isEmpty());
    EXPECT_TRUE(source.connection().isEmpty());
    EXPECT_TRUE(source.sourceTemplate().isEmpty());
    EXPECT_TRUE(source.chemistry().isEmpty());
    EXPECT_TRUE(source.columns().isEmpty());
    EXPECT_EQ(source.cartridge(), "Brisvane");
    EXPECT_EQ(source.database(), "SQLITE");
    EXPECT_EQ(source.encrypt(), "EncryptedDataSource");
    EXPECT_EQ(source.idColumn(), "ID");
}

TEST(DataSource, NewColumnIsAPlainNumberColumn)
{
    const ColumnInfo column;
    EXPECT_EQ(column.type, CorvaneQuery::NUMBER);
    // Comparing an indeterminate flag gives indeterminate, which does not pass as true, so these
    // checks accept only a definite false.
    EXPECT_TRUE(column.hidden == false);
    EXPECT_TRUE(column.details.category == false);
    EXPECT_TRUE(column.details.image == false);
    EXPECT_TRUE(column.details.factor == false);
    EXPECT_FALSE(column.details.units);
    EXPECT_FALSE(column.details.error);
    EXPECT_FALSE(column.details.precision);
    EXPECT_FALSE(column.details.valueRange);
}

TEST(DataSource, CopiesCarryOptionalValuesByTheirFlag)
{
    ColumnInfo withoutRange;
    EXPECT_FALSE(ColumnInfo(withoutRange).details.valueRange);

    ColumnInfo withRange;
    withRange.details.valueRange = ValueRange{-1.5f, 4.0f, true};
    const ColumnInfo copy(withRange);
    // Stops the test before an unset optional would be dereferenced.
    ASSERT_TRUE(copy.details.valueRange);
    EXPECT_EQ(*copy.details.valueRange, (ValueRange{-1.5f, 4.0f, true}));

    // Assigning unset values clears the target's flags.
    ColumnDetails target;
    target.units = 3;
    target.error = 0.5f;
    target.valueRange = ValueRange{0, 1, false};
    target = ColumnDetails{};
    EXPECT_FALSE(target.units);
    EXPECT_FALSE(target.error);
    EXPECT_FALSE(target.valueRange);
}

// The == of tribool gives indeterminate when either side is so, yet two columns that are both
// indeterminate must count as equal.
TEST(DataSource, EqualityTellsTriStatesApart)
{
    ColumnInfo a, b;
    EXPECT_EQ(a, b);
    a.hidden = boost::logic::indeterminate;
    EXPECT_NE(a, b);
    b.hidden = boost::logic::indeterminate;
    EXPECT_EQ(a, b);
    // Units set to 0 are not the same as unset units.
    b.details.units = 0;
    EXPECT_NE(a, b);
}

// Finite bounds are put in order, so 10 and 5 become 5 to 10. With an infinite bound the entered
// order stays, even for 3 and -inf, and the range is marked unbounded.
TEST(DataSource, RangeFromEnteredBounds)
{
    const float inf = std::numeric_limits<float>::infinity();
    const std::tuple<float, float, ValueRange> cases[] = {
        {0, 5, {0, 5, false}},    {-5, 0, {-5, 0, false}},    {10, 5, {5, 10, false}},
        {inf, 3, {inf, 3, true}}, {3, -inf, {3, -inf, true}}, {2, 2, {2, 2, false}}};
    for (const auto& [lower, upper, expected] : cases) {
        SCOPED_TRACE(testing::Message() << lower << " " << upper);
        EXPECT_EQ(ValueRange::fromBounds(lower, upper), expected);
    }
}
