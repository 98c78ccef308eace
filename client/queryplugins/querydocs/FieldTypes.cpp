/*
 * Keeps the constant table of what the query documents know about each field type, and looks rows
 * up by the type's number. Because the number is used directly as the index, the row order
 * matters, and compile-time checks stop the build when a row is out of place. fieldTypeRow does
 * the range check, and the other lookups go through it and take a null row to mean that the number
 * is no field type.
 */
#include "querydocs/FieldTypes.h"

#include <array>
#include <string_view>

namespace CorvaneQuery {

namespace {

// Fills the rows of types without operators of their own, so operatorChoices can call the row's
// function without a null test.
QList<OperatorChoice> noOperatorChoices()
{
    return {};
}

using enum OperatorWords;

// One row per field type, in the order of their stored numbers.
constexpr std::array<FieldTypeRow, fieldTypeCount> rows = {{
    {NUMBER, "NUMBER", General, false, numberOperatorChoices, numberCriterionCheck},
    {TEXT, "TEXT", General, false, textOperatorChoices, textCriterionCheck},
    {STRUCTURE, "STRUCTURE", Structure, true, structureOperatorChoices, structureCriterionCheck},
    {CATEGORY, "CATEGORY", General, false, noOperatorChoices, categoryCriterionCheck},
    {DATE, "DATE", Date, false, dateOperatorChoices, dateCriterionCheck},
    {COMPOSITE, "COMPOSITE", General, false, noOperatorChoices, compositeCriterionCheck},
    {PREDEFINED, "PREDEFINED", Structure, true, structureOperatorChoices, structureCriterionCheck},
}};

// The list that declares the enumerators is expanded again here, so the check below compares the
// rows with the enumeration itself.
#define VARNEX_FIELD_TYPE_NAME(Name, Number) std::string_view(#Name),
constexpr std::string_view enumeratorNames[] = {VARNEX_FIELD_TYPES(VARNEX_FIELD_TYPE_NAME)};
#undef VARNEX_FIELD_TYPE_NAME
#define VARNEX_FIELD_TYPE_NUMBER(Name, Number) Number,
constexpr int enumeratorNumbers[] = {VARNEX_FIELD_TYPES(VARNEX_FIELD_TYPE_NUMBER)};
#undef VARNEX_FIELD_TYPE_NUMBER

// Also refuses gaps in the stored numbers: with 0, 1, 3 the comparison fails at index 2.
constexpr bool rowsMatchTheEnumeration()
{
    for (int i = 0; i < fieldTypeCount; ++i) {
        const FieldTypeRow& row = rows[i];
        if (enumeratorNumbers[i] != i || row.type != i || row.keyword == nullptr ||
            std::string_view(row.keyword) != enumeratorNames[i])
            return false;
    }
    return true;
}

constexpr bool rowsHaveEveryFunction()
{
    for (const FieldTypeRow& row : rows)
        if (row.operatorChoices == nullptr || row.check == nullptr)
            return false;
    return true;
}

static_assert(rowsMatchTheEnumeration(),
              "field-type rows must follow the enumeration: one row per type, in number order, "
              "its keyword the enumerator's name");
// The undefined-behaviour sanitizer takes a function's address for a run-time value.
#if !defined(__SANITIZE_ADDRESS__)
static_assert(rowsHaveEveryFunction(), "every field-type row needs its operator choices and check");
#endif

} // namespace

const FieldTypeRow* fieldTypeRow(FieldType fieldType)
{
    // The enumeration is a plain qint32 underneath, so a cast number can be anything; -1 or 7
    // gives null here instead of an access outside the rows.
    if (fieldType < 0 || fieldType >= fieldTypeCount)
        return nullptr;
    return &rows[fieldType];
}

QList<OperatorChoice> operatorChoices(FieldType fieldType)
{
    const FieldTypeRow* row = fieldTypeRow(fieldType);
    return row ? row->operatorChoices() : QList<OperatorChoice>();
}

std::optional<QString> missingKeywordReport(FieldType fieldType, const QString& holder)
{
    if (fieldTypeRow(fieldType))
        return std::nullopt;
    return QStringLiteral("%1 has field type %2, which has no keyword; it reads back as NUMBER")
        .arg(holder)
        .arg(int(fieldType));
}

} // namespace CorvaneQuery
