#pragma once

#include "querydocs/Query.h"

#include <QString>

#include <optional>

namespace CorvaneQuery {

/// A number as criteria store it: the whole text (blanks around it aside) in C notation, with a
/// decimal point and no group separators, finite. Nothing for any other text.
std::optional<double> numberFromText(const QString& text);

/// Why a number field's text is not a number, as a sentence part ("\"3,5\" is not a number
/// ..."); empty for a number.
QString numberTextProblem(const QString& text);

/// A criterion that cannot run as it stands, and why.
struct CriterionProblem
{
    QString field;
    QString reason;
};

/// The first problem of the criterion: a number that does not read, BETWEEN bounds missing or
/// out of order, a structure criterion without a structure or library entry; for a COMPOSITE
/// criterion the first problem of its alternatives. Nothing when the criterion can run.
std::optional<CriterionProblem> criterionProblem(const QueryItem& criterion);

/// The first problem of the criteria, in order.
std::optional<CriterionProblem> criteriaProblem(const QList<QueryItem>& criteria);

} // namespace CorvaneQuery
