/*
 * Finds the first reason why a criterion cannot run and words it for the user. criterionProblem
 * looks up the row of the field type and calls its check; the check gets a reason text from a
 * helper for its kind of value, and an empty reason means no problem. Numbers and dates share one
 * template that picks the values to test by operator and is given the functions that judge and
 * read a text. COMPOSITE criteria go back through criteriaProblem, so the checks recurse into the
 * alternatives. Nothing here keeps state or changes a criterion.
 */
#include "querydocs/CriterionCheck.h"

#include "querydocs/FieldTypes.h"

#include <QCoreApplication>
#include <QDate>
#include <QLocale>

#include <cmath>

namespace CorvaneQuery {

namespace {

// A free function with the fixed context "CriterionCheck", since there is no QObject class here to
// supply one.
QString tr(const char* text)
{
    return QCoreApplication::translate("CriterionCheck", text);
}

// A missing value reads as empty text, so a BETWEEN with one value is reported as having an empty
// second bound instead of reading past the list.
QString valueText(const QVariantList& values, qsizetype position)
{
    return position < values.size() ? values.at(position).toString() : QString();
}

// Blank text gets the caller's own wording, which says which value is missing; numberTextProblem
// would only call it not a number.
QString numberProblem(const QString& text, const char* emptyReason)
{
    if (text.trimmed().isEmpty())
        return tr(emptyReason);
    return numberTextProblem(text);
}

/// What a BETWEEN criterion says when a bound is missing or the bounds are out of order.
struct BoundsTexts
{
    const char* firstEmpty;
    const char* secondEmpty;
    const char* outOfOrder;
};

/// BETWEEN bounds: each must read (problemOf says why not), the first not above the second.
template <typename Problem, typename Read>
QString boundsProblem(const QVariantList& values, Problem problemOf, Read read,
                      const BoundsTexts& texts)
{
    const QString first = valueText(values, 0);
    const QString second = valueText(values, 1);
    // Both texts must pass problemOf before read is called on either, because the reader for
    // numbers dereferences its result without a test.
    if (QString reason = problemOf(first, texts.firstEmpty); !reason.isEmpty())
        return reason;
    if (QString reason = problemOf(second, texts.secondEmpty); !reason.isEmpty())
        return reason;
    // The values are compared, not the texts: 9 and 10 are in order although "9" sorts after "10"
    // as text. Equal bounds pass.
    if (read(first) > read(second))
        return tr(texts.outOfOrder).arg(first.trimmed(), second.trimmed());
    return {};
}

/// What a criterion of numbers or dates says when a value is missing or does not read.
struct ValueTexts
{
    BoundsTexts bounds;
    const char* valueEmpty;
    /// Null when an IN list is checked by its first value only.
    const char* listValueEmpty;
};

/// The values the operator takes: both BETWEEN bounds, every value of a checked IN list, or the
/// first value.
template <typename Problem, typename Read>
QString valuesProblem(const QueryItem& criterion, Problem problemOf, Read read,
                      const ValueTexts& texts)
{
    const QVariantList values = criterion.values();
    const QueryOperator queryOperator = criterion.queryOperator();
    // These two operators take no value, so they are let through before the value list is looked
    // at.
    if (queryOperator == EXISTS || queryOperator == NOT_EXISTS)
        return {};
    if (queryOperator == BETWEEN)
        return boundsProblem(values, problemOf, read, texts.bounds);
    // BETWEEN is handled above and names the missing bound, so this general message is for the
    // other operators.
    if (values.isEmpty())
        return tr("no value is given");
    if ((queryOperator == IN || queryOperator == NOTIN) && texts.listValueEmpty) {
        // The first bad value ends the search: for 1, x, y the reason names x.
        for (const QVariant& value : values)
            if (QString reason = problemOf(value.toString(), texts.listValueEmpty);
                !reason.isEmpty())
                return reason;
        return {};
    }
    return problemOf(valueText(values, 0), texts.valueEmpty);
}

QString numberCriterionProblem(const QueryItem& criterion)
{
    // The lambda may dereference because boundsProblem, the only place that calls it, has already
    // had numberProblem accept the text.
    return valuesProblem(criterion, numberProblem,
                         [](const QString& text) { return *numberFromText(text); },
                         {{"the lower bound is empty", "the upper bound is empty",
                           "the lower bound %1 is above the upper bound %2"},
                          "the value is empty",
                          "a value is empty"});
}

QString textCriterionProblem(const QueryItem& criterion)
{
    // Nothing typed for =, != or LIKE is as incomplete as a list without any value.
    const QueryOperator queryOperator = criterion.queryOperator();
    if (queryOperator == EXISTS || queryOperator == NOT_EXISTS)
        return {};
    const QVariantList values = criterion.values();
    // A list needs only one entry, and its texts are not looked at. Any other operator needs a
    // first value that is more than blanks: "  " with = gives the same message as no value.
    if (values.isEmpty() ||
        (queryOperator != IN && queryOperator != NOTIN && valueText(values, 0).trimmed().isEmpty()))
        return tr("no value is given");
    return {};
}

QString dateProblem(const QString& text, const char* emptyReason)
{
    if (text.trimmed().isEmpty())
        return tr(emptyReason);
    // A text in the right form but with an impossible day, as 2023-02-30, is invalid too.
    if (!dateFromText(text).isValid())
        return tr("\"%1\" is not a date written as yyyy-MM-dd").arg(text);
    return {};
}

QString dateCriterionProblem(const QueryItem& criterion)
{
    // dateFromText is the reader here and gives a QDate, so the bounds compare by calendar order.
    // The null last text sends IN and NOTIN to the check of the first value.
    return valuesProblem(criterion, dateProblem, dateFromText,
                         {{"the first date is empty", "the second date is empty",
                           "the first date %1 is after the second date %2"},
                          "the date is empty",
                          nullptr});
}

QString structureCriterionProblem(const QueryItem& criterion)
{
    const QueryOperator queryOperator = criterion.queryOperator();
    if (queryOperator == EXISTS || queryOperator == NOT_EXISTS)
        return {};
    // Only the presence of a text is tested; whether it is a readable structure or an existing
    // entry is not decided here.
    if (!valueText(criterion.values(), 0).trimmed().isEmpty())
        return {};
    return criterion.fieldType() == PREDEFINED ? tr("no library entry is chosen")
                                               : tr("no structure is drawn");
}

} // namespace

QDate dateFromText(const QString& text)
{
    return QDate::fromString(text.trimmed(), QStringLiteral("yyyy-MM-dd"));
}

std::optional<double> numberFromText(const QString& text)
{
    // The C locale keeps the result independent of the user's settings. " 3.5 " gives 3.5, while
    // "3,5" and "1,200" give nothing because the comma is a group separator here and is rejected.
    QLocale c = QLocale::c();
    c.setNumberOptions(QLocale::RejectGroupSeparator | QLocale::OmitGroupSeparator);
    bool ok = false;
    const double value = c.toDouble(text.trimmed(), &ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

QString numberTextProblem(const QString& text)
{
    if (numberFromText(text))
        return {};
    // A comma is the likely trace of another number format, so this message shows how to write the
    // number. It is tested only after the text failed to read.
    if (text.contains(QLatin1Char(',')))
        return tr("\"%1\" is not a number: write decimals with a point and no group "
                  "separators, as 3.5 or 1200")
            .arg(text);
    return tr("\"%1\" is not a number").arg(text);
}

namespace {

// Turns the reason texts of the helpers into the result of the public checks: empty becomes no
// problem, anything else is paired with the criterion's field.
std::optional<CriterionProblem> problemOf(const QueryItem& criterion, const QString& reason)
{
    if (reason.isEmpty())
        return std::nullopt;
    return CriterionProblem{criterion.field(), reason};
}

} // namespace

std::optional<CriterionProblem> numberCriterionCheck(const QueryItem& criterion)
{
    return problemOf(criterion, numberCriterionProblem(criterion));
}

std::optional<CriterionProblem> textCriterionCheck(const QueryItem& criterion)
{
    return problemOf(criterion, textCriterionProblem(criterion));
}

std::optional<CriterionProblem> dateCriterionCheck(const QueryItem& criterion)
{
    return problemOf(criterion, dateCriterionProblem(criterion));
}

std::optional<CriterionProblem> structureCriterionCheck(const QueryItem& criterion)
{
    return problemOf(criterion, structureCriterionProblem(criterion));
}

std::optional<CriterionProblem> categoryCriterionCheck(const QueryItem&)
{
    return std::nullopt;
}

std::optional<CriterionProblem> compositeCriterionCheck(const QueryItem& criterion)
{
    // The problem carries the field of the alternative that failed, not that of the COMPOSITE
    // criterion. Without alternatives there is no problem.
    return criteriaProblem(criterion.subItems());
}

std::optional<CriterionProblem> criterionProblem(const QueryItem& criterion)
{
    const FieldTypeRow* row = fieldTypeRow(criterion.fieldType());
    // A field type without a row in the table has no check and counts as having no problem.
    return row ? row->check(criterion) : std::nullopt;
}

std::optional<CriterionProblem> criteriaProblem(const QList<QueryItem>& criteria)
{
    for (const QueryItem& criterion : criteria)
        if (std::optional<CriterionProblem> problem = criterionProblem(criterion))
            return problem;
    return std::nullopt;
}

} // namespace CorvaneQuery
