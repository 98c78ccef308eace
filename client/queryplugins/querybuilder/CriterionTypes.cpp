/*
 * Ties each field type to the functions and layout the criteria view uses for it. The table is a
 * constexpr array indexed by the type's number, so criterionTypeRow is a range check and a lookup,
 * and a static_assert stops the build if an entry sits at the wrong index. The editor makers share
 * one signature, as do the value describers, so that plain function pointers fit in the table. The
 * describers append to the caller's text and leave what is already there.
 */
#include "querybuilder/CriterionTypes.h"

#include "querybuilder/CategoryQueryWidget.h"
#include "querybuilder/DateQueryWidget.h"
#include "querybuilder/NumberQueryWidget.h"
#include "querybuilder/QueryEditor.h"
#include "querybuilder/StructureQueryWidget.h"
#include "querybuilder/TextQueryWidget.h"

#include <QFont>
#include <QFontMetricsF>

#include <array>

namespace QueryDisplay {

using namespace CorvaneQuery;

namespace {

// The factory is ignored here but has to stay in the signature, because the table stores these as
// MakeEditor pointers. The editor has no parent, so the caller must give it one or delete it.
template <class Editor> QueryEditor* makeEditor(QueryItem* criterion, const QueryEditorFactory&)
{
    return new Editor(criterion);
}

QueryEditor* makeStructureEditor(QueryItem* criterion, const QueryEditorFactory& factory)
{
    return new StructureQueryWidget(criterion, factory.smartsEnabled(),
                                    factory.structureQueryOutput(), factory.supportedOperators());
}

// A function that returns null, not a null pointer in the table: makeEditor can be called for each
// row, but its result must be checked.
QueryEditor* noEditor(QueryItem*, const QueryEditorFactory&)
{
    return nullptr;
}

bool isExistenceTest(QueryOperator queryOperator)
{
    return queryOperator == EXISTS || queryOperator == NOT_EXISTS;
}

/// The values an operator other than EXISTS and NOT_EXISTS compares with.
QVariantList comparedValues(const QueryItem& criterion)
{
    return isExistenceTest(criterion.queryOperator()) ? QVariantList() : criterion.values();
}

/// The first value, then " and " and the second.
void describeRange(QString& text, const QueryItem& criterion, qreal)
{
    // Values "1" and "5" add " 1 and 5"; a third value would be ignored.
    const QVariantList values = comparedValues(criterion);
    if (values.isEmpty())
        return;
    text += QLatin1Char(' ') + values.first().toString();
    if (values.size() > 1)
        text += QStringLiteral(" and ") + values.at(1).toString();
}

/// As a range; a number criterion without values compares with 0.0.
void describeNumbers(QString& text, const QueryItem& criterion, qreal width)
{
    if (!isExistenceTest(criterion.queryOperator()) && criterion.values().isEmpty())
        text += QStringLiteral(" 0.0");
    else
        describeRange(text, criterion, width);
}

/// The first value, then as many ", value" pieces as fit the width, then "..." when some did not.
void describeValueList(QString& text, const QueryItem& criterion, qreal width)
{
    const QVariantList values = comparedValues(criterion);
    if (values.isEmpty())
        return;
    text += QLatin1Char(' ') + values.first().toString();
    const QFontMetricsF metrics{QFont()};
    const qreal ellipsisWidth = metrics.horizontalAdvance(QStringLiteral("..."));
    qreal used = 0;
    for (qsizetype i = 1; i < values.size(); ++i) {
        const QString piece = QStringLiteral(", ") + values.at(i).toString();
        if (used + metrics.horizontalAdvance(piece) >= width) {
            // When the text so far leaves no room for the dots, its last three characters give way
            // to them. With width 100, text at 95 and dots of 9, 95 + 9 >= 100, so " Alpha, Beta"
            // ends as " Alpha, B...".
            if (used + ellipsisWidth >= width)
                text.chop(3);
            text += QStringLiteral("...");
            return;
        }
        text += piece;
        // Measures the whole text, including what the caller had put in it, so later pieces are
        // weighed against the full line.
        used = metrics.horizontalAdvance(text);
    }
}

/// No value words (the picture shows the structure); a similarity search names its threshold.
void describeStructure(QString& text, const QueryItem& criterion, qreal)
{
    const QVariantList values = criterion.values();
    if (criterion.queryOperator() == LIKE && values.size() > 1)
        text +=
            QStringLiteral("\n(Tanimoto similarity ") + values.at(1).toString() + QLatin1Char(')');
}

using enum CriterionRowLayout;

// One row per field type, in the order of their stored numbers.
constexpr std::array<CriterionTypeRow, fieldTypeCount> rows = {{
    {NUMBER, makeEditor<NumberQueryWidget>, describeNumbers, Words, 30},
    {TEXT, makeEditor<TextQueryWidget>, describeValueList, Words, 30},
    {STRUCTURE, makeStructureEditor, describeStructure, WordsBesidePicture, 100},
    {CATEGORY, makeEditor<CategoryQueryWidget>, describeValueList, Words, 30},
    {DATE, makeEditor<DateQueryWidget>, describeRange, Words, 30},
    {COMPOSITE, noEditor, describeRange, CompositeLabel, 30},
    {PREDEFINED, makeStructureEditor, describeRange, Words, 100},
}};

constexpr bool rowsFollowTheEnumeration()
{
    // DATE placed at index 3 would fail the type comparison and stop the build. noEditor passes,
    // since the pointer to it is not null.
    for (int i = 0; i < fieldTypeCount; ++i)
        if (rows[i].type != i || rows[i].makeEditor == nullptr ||
            rows[i].describeValues == nullptr || rows[i].rowHeight <= 0)
            return false;
    return true;
}

static_assert(rowsFollowTheEnumeration(),
              "criterion-type rows must follow the enumeration, one per type in number order, "
              "each with its editor, value words and row height");

} // namespace

const CriterionTypeRow* criterionTypeRow(FieldType fieldType)
{
    if (fieldType < 0 || fieldType >= fieldTypeCount)
        return nullptr;
    // The table has static storage, so the pointer stays valid and callers must not delete it.
    return &rows[fieldType];
}

} // namespace QueryDisplay
