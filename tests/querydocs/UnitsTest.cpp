/*
 * Pins down the tables of units, measurement kinds and number notations. Lookups are checked in
 * both directions, from a unit to its kind and from a kind to its units, so the two cannot drift
 * apart unnoticed.
 */
#include "querydocs/Units.h"

#include <gtest/gtest.h>

#include <QSet>

using namespace QueryDataSource;

TEST(Units, TextsAndKindsOfUnits)
{
    // Each row holds a unit id, its name and its kind. Ids outside 0 to 49 give an empty name and
    // kind 0, which is also the kind of unit 0, so only the name tells them apart.
    const std::tuple<int, const char*, int> cases[] = {
        {0, "Other", 0},     {5, "pKi/pIC50", 1}, {8, "%", 3},   {14, "degrees", 5},
        {25, "ug hr/mL", 7}, {39, "kg/m^2", 14},  {42, "C", 15}, {46, "log(ng/mL)", 2},
        {49, "tenths", 3},   {50, "", 0},         {-1, "", 0},   {1000, "", 0}};
    for (const auto& [id, text, kind] : cases) {
        SCOPED_TRACE(id);
        EXPECT_EQ(unitName(id).toStdString(), text);
        EXPECT_EQ(measurementKindOfUnit(id), kind);
    }
}

TEST(Units, EveryUnitIsListedOnceUnderItsKind)
{
    QSet<int> seen;
    for (MeasurementKind kind : measurementKinds()) {
        for (int unit : measurementKindUnits(kind)) {
            SCOPED_TRACE(unit);
            EXPECT_EQ(measurementKindOfUnit(unit), kind);
            EXPECT_FALSE(seen.contains(unit));
            seen.insert(unit);
        }
    }
    // Together with the loop below, this proves that the listed units are exactly 0 to 49.
    EXPECT_EQ(seen.size(), 50);
    for (int unit = 0; unit < 50; ++unit) {
        EXPECT_TRUE(seen.contains(unit));
        EXPECT_FALSE(unitEnumName(unit).isEmpty());
    }
}

TEST(Units, MeasurementKinds)
{
    ASSERT_EQ(measurementKinds().size(), 16);
    const QList<int> firstUnits = {0, 5, 24, 6, 9, 13, 31, 26, 27, 28, 32, 33, 34, 35, 37, 42};
    for (MeasurementKind kind = 0; kind < 16; ++kind) {
        EXPECT_EQ(measurementKinds()[kind], kind);
        EXPECT_EQ(measurementKindUnits(kind).first(), firstUnits[kind]);
        EXPECT_FALSE(measurementKindName(kind).isEmpty());
    }
    EXPECT_EQ(measurementKindName(1), "Concentration (Molar)");
    EXPECT_EQ(measurementKindName(13), "Volume of distribution");
    EXPECT_EQ(measurementKindName(15), "Temperature");
    // The comparison includes the order, which is not numeric: unit 5 comes first.
    EXPECT_EQ(measurementKindUnits(1), (QList<int>{5, 20, 3, 1, 18, 40, 21, 4, 2, 19, 41}));
    EXPECT_EQ(measurementKindUnits(3), (QList<int>{6, 8, 7, 15, 16, 17, 49}));
    // The nearest invalid kinds on either side of 0 to 15.
    for (int kind : {-1, 16}) {
        EXPECT_TRUE(measurementKindName(kind).isEmpty());
        EXPECT_TRUE(measurementKindUnits(kind).isEmpty());
    }
}

TEST(Units, NumberNotations)
{
    EXPECT_EQ(numberNotationName(0), "Default");
    EXPECT_EQ(numberNotationName(1), "Decimal or Scientific");
    EXPECT_EQ(numberNotationName(2), "Decimal");
    EXPECT_EQ(numberNotationName(3), "Scientific");
    // Values outside 0 to 3 fall back to the default name.
    EXPECT_EQ(numberNotationName(4), "Default");
    EXPECT_EQ(numberNotationName(-1), "Default");
}
