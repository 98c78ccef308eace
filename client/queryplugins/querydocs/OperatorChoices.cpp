/*
 * Builds the labelled operator lists for the criteria editors and the default aggregation levels,
 * each as a new list in a fixed order. A label belongs to one list only, so the operator beside it
 * is what identifies a choice: EQ is "ON" for dates, "=" for numbers and text, and "EXACT MATCH"
 * for structures.
 */
#include "querydocs/OperatorChoices.h"

namespace CorvaneQuery {

QList<OperatorChoice> dateOperatorChoices()
{
    return {{QStringLiteral("BEFORE"), LT},
            {QStringLiteral("SINCE"), GT},
            {QStringLiteral("ON"), EQ},
            {QStringLiteral("BETWEEN"), BETWEEN}};
}

QList<OperatorChoice> numberOperatorChoices()
{
    return {{QStringLiteral("EXISTS"), EXISTS},
            {QStringLiteral("="), EQ},
            {QStringLiteral("!="), NEQ},
            {QStringLiteral(">"), GT},
            {QStringLiteral(">="), GTE},
            {QStringLiteral("<"), LT},
            {QStringLiteral("<="), LTE},
            {QStringLiteral("BETWEEN"), BETWEEN},
            {QStringLiteral("MISSING"), NOT_EXISTS}};
}

// General operators are reused with a structure meaning, so a substructure search is held as IN
// and a similarity search as LIKE. The structure column in operatorDisplayText words the same
// operators as "matches" and "similar to".
QList<OperatorChoice> structureOperatorChoices()
{
    return {{QStringLiteral("SUBSTRUCTURE"), IN},
            {QStringLiteral("NO MATCH"), NOTIN},
            {QStringLiteral("SIMILARITY"), LIKE},
            {QStringLiteral("EXACT MATCH"), EQ}};
}

QList<OperatorChoice> textOperatorChoices()
{
    return {{QStringLiteral("EXISTS"), EXISTS},
            {QStringLiteral("="), EQ},
            {QStringLiteral("!="), NEQ},
            {QStringLiteral("LIKE"), LIKE},
            {QStringLiteral("IN"), IN},
            {QStringLiteral("NOT IN"), NOTIN},
            {QStringLiteral("MISSING"), NOT_EXISTS}};
}

QList<AggregationLevel> defaultAggregationLevels()
{
    return {
        {QStringLiteral("Concept"), 1}, {QStringLiteral("Salt"), 2}, {QStringLiteral("Lot"), 3}};
}

} // namespace CorvaneQuery
