#pragma once

// The field-type table: one row per criterion field type with what the query documents know of
// it (keyword, the words an operator is shown with, the operator choices of its editor, the check
// of its criteria). The widgets that show and edit criteria keep their own rows in
// querybuilder/CriterionTypes.h. Qt Core only.

#include "querydocs/CriterionCheck.h"
#include "querydocs/OperatorChoices.h"
#include "querydocs/Query.h"

#include <QList>

#include <optional>

namespace CorvaneQuery {

/// The column of operator words a criterion of the type is described with.
enum class OperatorWords
{
    General,
    Date,
    /// "matches", "does not match", "similar to".
    Structure
};

/// What the query documents know of one field type. Rows are made with every member given.
struct FieldTypeRow
{
    using OperatorChoices = QList<OperatorChoice> (*)();
    using Check = std::optional<CriterionProblem> (*)(const QueryItem&);

    constexpr FieldTypeRow(FieldType type, const char* keyword, OperatorWords words,
                           bool searchesStructures, OperatorChoices operatorChoices, Check check)
        : type(type), keyword(keyword), words(words), searchesStructures(searchesStructures),
          operatorChoices(operatorChoices), check(check)
    {
    }

    FieldType type;
    /// The stored keyword: the enumerator's name.
    const char* keyword;
    OperatorWords words;
    /// Criteria of the type search a structure column and are edited as structures.
    bool searchesStructures;
    /// The labelled operators its editor offers (none for a type without operators of its own).
    OperatorChoices operatorChoices;
    /// The first problem of a criterion of the type, nothing when it can run.
    Check check;
};

/// The row of a field type; null for a number that is no field type.
const FieldTypeRow* fieldTypeRow(FieldType fieldType);

/// The labelled operators an editor of the field type offers; empty when it has none.
QList<OperatorChoice> operatorChoices(FieldType fieldType);

/// What a writer reports when the field type of `holder` (for example `criterion "Weight"`) is a
/// number that is no field type: it is written as the empty keyword, which reads back as NUMBER.
/// Nothing for a field type.
std::optional<QString> missingKeywordReport(FieldType fieldType, const QString& holder);

} // namespace CorvaneQuery
