#pragma once

// Whether a criterion can run as it stands: number and date texts as criteria store them, and
// the first problem of a criterion or a list of criteria, worded for the user. Query documents
// only: Qt Core, no widgets.

#include "querydocs/Query.h"

#include <QDate>
#include <QString>

#include <optional>

namespace CorvaneQuery {

/// A number as criteria store it: the whole text (blanks around it aside) in C notation, with a
/// decimal point and no group separators, finite. Nothing for any other text.
std::optional<double> numberFromText(const QString& text);

/// A date as criteria store it, yyyy-MM-dd (blanks around it aside); invalid for any other text.
QDate dateFromText(const QString& text);

/// Why a number field's text is not a number, as a sentence part ("\"3,5\" is not a number
/// ..."); empty for a number.
QString numberTextProblem(const QString& text);

/// A criterion that cannot run as it stands, and why.
struct CriterionProblem
{
    QString field;
    QString reason;
};

/// The first problem of the criterion: a number or date that does not read, BETWEEN bounds
/// missing or out of order, a text criterion without any value, a
/// structure criterion without a structure or library entry; for a COMPOSITE
/// criterion the first problem of its alternatives. Nothing when the criterion can run.
std::optional<CriterionProblem> criterionProblem(const QueryItem& criterion);

/// The checks of the field-type table (querydocs/FieldTypes.h), one per kind of criterion.
std::optional<CriterionProblem> numberCriterionCheck(const QueryItem& criterion);
std::optional<CriterionProblem> textCriterionCheck(const QueryItem& criterion);
std::optional<CriterionProblem> dateCriterionCheck(const QueryItem& criterion);
/// STRUCTURE and PREDEFINED criteria.
std::optional<CriterionProblem> structureCriterionCheck(const QueryItem& criterion);
/// Category criteria have nothing to check: their editor writes no values.
std::optional<CriterionProblem> categoryCriterionCheck(const QueryItem& criterion);
/// The first problem of the alternatives.
std::optional<CriterionProblem> compositeCriterionCheck(const QueryItem& criterion);

/// The first problem of the criteria, in order.
std::optional<CriterionProblem> criteriaProblem(const QList<QueryItem>& criteria);

} // namespace CorvaneQuery
