/*
 * Answers questions about units and measurement kinds from two fixed tables. A unit id or kind is
 * simply a position in its table, and the lookups check the range before indexing. The tables
 * refer to each other: a unit names its kind, and the kind lists that unit's id. A change to one
 * must be matched in the other, or the two directions of lookup would disagree.
 */
#include "querydocs/Units.h"

#include <array>

namespace QueryDataSource {

namespace {

// One row per unit id. Inserting or reordering rows would change the meaning of existing ids, so
// new units belong at the end, with the array size raised to match.
struct UnitEntry
{
    const char* text;
    // Position in kindTable(), whose row must list this unit: "nM" is unit 3 with kind 1, and row
    // 1 contains 3.
    MeasurementKind kind;
    const char* enumName;
};

// Indexed by unit id.
constexpr std::array<UnitEntry, 50> unitTable{{
    {"Other", 0, "OTHER"},
    {"uM", 1, "MICROMOLAR"},
    {"log(uM)", 1, "LOGMICROMOLAR"},
    {"nM", 1, "NANOMOLAR"},
    {"log(nM)", 1, "LOGNANOMOLAR"},
    {"pKi/pIC50", 1, "PKI"},
    {"Ratio", 3, "RATIO"},
    {"log(Ratio)", 3, "LOGRATIO"},
    {"%", 3, "PERCENT"},
    {"s", 4, "SECOND"},
    {"min", 4, "MINUTE"},
    {"h", 4, "HOUR"},
    {"d", 4, "DAY"},
    {"rad", 5, "RADIAN"},
    {"degrees", 5, "DEGREE"},
    {"ppm", 3, "PARTS_PER_MILLION"},
    {"ppb", 3, "PARTS_PER_BILLION"},
    {"ppt", 3, "PARTS_PER_TRILLION"},
    {"mM", 1, "MILLIMOLAR"},
    {"log(mM)", 1, "LOGMILLIMOLAR"},
    {"pM", 1, "PICOMOLAR"},
    {"log(pM)", 1, "LOGPICOMOLAR"},
    {"mg/mL", 2, "MILLIGRAM_PER_MILLILITRE"},
    {"ug/mL", 2, "MICROGRAM_PER_MILLILITRE"},
    {"ng/mL", 2, "NANOGRAM_PER_MILLILITRE"},
    {"ug hr/mL", 7, "MICROGRAM_HOURS_PER_MILLILITRE"},
    {"ng hr/mL", 7, "NANOGRAM_HOURS_PER_MILLILITRE"},
    {"pmol/min/mg", 8, "PICOMOLAR_PER_MINUTE_PER_MILLIGRAM"},
    {"mL/min/kg", 9, "MILLILITRE_PER_MINUTE_PER_KILOGRAM"},
    {"uL/min/mg", 9, "MICROLITRE_PER_MINUTE_PER_MILLIGRAM"},
    {"m/s", 6, "METRES_PER_SECOND"},
    {"cm/s", 6, "CENTIMETRES_PER_SECOND"},
    {"mg/kg", 10, "MILLIGRAM_PER_KILOGRAM"},
    {"mg/kg/mL", 11, "MILLIGRAM_PER_KILOGRAM_PER_MILLILITRE"},
    {"mV", 12, "MILLIVOLTS"},
    {"mL/kg", 13, "MILLILITRE_PER_KILOGRAM"},
    {"L/kg", 13, "LITRE_PER_KILOGRAM"},
    {"kg/ha", 14, "KILOGRAM_PER_HECTARE"},
    {"kg/ac", 14, "KILOGRAM_PER_ACRE"},
    {"kg/m^2", 14, "KILOGRAM_PER_SQUARE_METRE"},
    {"M", 1, "MOLAR"},
    {"log(M)", 1, "LOGMOLAR"},
    {"C", 15, "CELSIUS"},
    {"K", 15, "KELVIN"},
    {"log(mg/mL)", 2, "LOGMILLIGRAM_PER_MILLILITRE"},
    {"log(ug/mL)", 2, "LOGMICROGRAM_PER_MILLILITRE"},
    {"log(ng/mL)", 2, "LOGNANOGRAM_PER_MILLILITRE"},
    {"ug min/mL", 7, "MICROGRAM_MINUTES_PER_MILLILITRE"},
    {"ng min/mL", 7, "NANOGRAM_MINUTES_PER_MILLILITRE"},
    {"tenths", 3, "TENTHS"},
}};

// The order of the ids is meaningful and not ascending: mass concentration starts 24, 23, 22,
// which gives ng/mL, ug/mL, mg/mL.
struct KindEntry
{
    const char* text;
    QList<int> units;
};

// Kept inside a function because the QList members need construction at run time; the table is
// built on the first call and then shared.
const std::array<KindEntry, 16>& kindTable()
{
    static const std::array<KindEntry, 16> table{{
        {"Other", {0}},
        {"Concentration (Molar)", {5, 20, 3, 1, 18, 40, 21, 4, 2, 19, 41}},
        {"Concentration (Mass)", {24, 23, 22, 46, 45, 44}},
        {"Ratio", {6, 8, 7, 15, 16, 17, 49}},
        {"Time", {9, 10, 11, 12}},
        {"Angle", {13, 14}},
        {"Apparent Permeability", {31, 30}},
        {"Exposure", {26, 25, 48, 47}},
        {"Turnover per Weight", {27}},
        {"Clearance", {28, 29}},
        {"Dose", {32}},
        {"Dose per Volume", {33}},
        {"Potential", {34}},
        {"Volume of distribution", {35, 36}},
        {"Application", {37, 38, 39}},
        {"Temperature", {42, 43}},
    }};
    return table;
}

// Guards indexing at both ends: 0 and 49 pass, -1 and 50 do not.
bool isUnitId(int unitId)
{
    return unitId >= 0 && unitId < int(unitTable.size());
}

bool isKind(MeasurementKind kind)
{
    return kind >= 0 && kind < int(kindTable().size());
}

} // namespace

QString unitName(int unitId)
{
    return isUnitId(unitId) ? QString::fromLatin1(unitTable[unitId].text) : QString();
}

QString unitEnumName(int unitId)
{
    return isUnitId(unitId) ? QString::fromLatin1(unitTable[unitId].enumName) : QString();
}

// The fallback 0 is also the kind of unit 0, "Other", so the result alone does not reveal a bad
// id.
MeasurementKind measurementKindOfUnit(int unitId)
{
    return isUnitId(unitId) ? unitTable[unitId].kind : 0;
}

QString measurementKindName(MeasurementKind kind)
{
    return isKind(kind) ? QString::fromLatin1(kindTable()[kind].text) : QString();
}

// Returns a reference, so the out-of-range case needs a list that outlives the call; both the
// table and the empty list are static.
const QList<int>& measurementKindUnits(MeasurementKind kind)
{
    static const QList<int> none;
    return isKind(kind) ? kindTable()[kind].units : none;
}

const QList<MeasurementKind>& measurementKinds()
{
    // Filled once by the lambda. The count comes from kindTable(), so an added kind appears here
    // without further changes.
    static const QList<MeasurementKind> kinds = [] {
        QList<MeasurementKind> all;
        for (MeasurementKind kind = 0; kind < int(kindTable().size()); ++kind)
            all.append(kind);
        return all;
    }();
    return kinds;
}

QString numberNotationName(int index)
{
    switch (index) {
    case 1:
        return QStringLiteral("Decimal or Scientific");
    case 2:
        return QStringLiteral("Decimal");
    case 3:
        return QStringLiteral("Scientific");
    // Index 0 has no case of its own and gets its name here, together with out-of-range values.
    default:
        return QStringLiteral("Default");
    }
}

} // namespace QueryDataSource
