#pragma once

// The criteria view's field-type table: one row per field type with the editor that edits a
// criterion of the type and how its row shows it (the words of its values, a structure picture,
// the row's height). What the query documents know of a type is in querydocs/FieldTypes.h.

#include "querydocs/Query.h"

#include <QString>
#include <QtGlobal>

namespace QueryDisplay {

class QueryEditor;
class QueryEditorFactory;

/// How a criterion's row is laid out.
enum class CriterionRowLayout
{
    /// The criterion's words across the row.
    Words,
    /// The words in a column 200 wide, the first value's structure picture beside them.
    WordsBesidePicture,
    /// "Composite query"; the alternatives have rows of their own.
    CompositeLabel
};

/// How the criteria view shows and edits one field type. Rows are made with every member given.
struct CriterionTypeRow
{
    using MakeEditor = QueryEditor* (*)(CorvaneQuery::QueryItem* criterion,
                                        const QueryEditorFactory& factory);
    /// Appends the words of the criterion's values to text; width bounds a list of values.
    using DescribeValues = void (*)(QString& text, const CorvaneQuery::QueryItem& criterion,
                                    qreal width);

    constexpr CriterionTypeRow(CorvaneQuery::FieldType type, MakeEditor makeEditor,
                               DescribeValues describeValues, CriterionRowLayout layout,
                               qreal rowHeight)
        : type(type), makeEditor(makeEditor), describeValues(describeValues), layout(layout),
          rowHeight(rowHeight)
    {
    }

    CorvaneQuery::FieldType type;
    /// A new editor without parent, or none for a type that is not edited as a whole.
    MakeEditor makeEditor;
    DescribeValues describeValues;
    CriterionRowLayout layout;
    /// The minimum and preferred height of the row.
    qreal rowHeight;
};

/// The row of a field type; null for a number that is no field type.
const CriterionTypeRow* criterionTypeRow(CorvaneQuery::FieldType fieldType);

} // namespace QueryDisplay
