#pragma once

// The comparison-term keywords of setSupportedCompTerms and the operators they stand for.

#include "querydocs/Query.h"

#include <QList>
#include <QStringList>

#include <optional>

namespace VarnexPython {

inline constexpr const char* invalidCompTermMessage =
    "Invalid comp term provided. Must be one of: EQ, ISIN, NOTIN, LIKE";

/// "EQ", "ISIN", "NOTIN" and "LIKE" (any letter case) as EQ, IN, NOTIN and LIKE, in order,
/// repeats kept; nothing at the first other text.
inline std::optional<QList<CorvaneQuery::QueryOperator>>
operatorsOfCompTerms(const QStringList& terms)
{
    struct Keyword
    {
        const char* text;
        CorvaneQuery::QueryOperator queryOperator;
    };
    static constexpr Keyword keywords[] = {{"EQ", CorvaneQuery::EQ},
                                           {"ISIN", CorvaneQuery::IN},
                                           {"NOTIN", CorvaneQuery::NOTIN},
                                           {"LIKE", CorvaneQuery::LIKE}};
    QList<CorvaneQuery::QueryOperator> operators;
    for (const QString& term : terms) {
        const Keyword* found = nullptr;
        for (const Keyword& keyword : keywords)
            if (term.compare(QLatin1String(keyword.text), Qt::CaseInsensitive) == 0)
                found = &keyword;
        if (!found)
            return std::nullopt;
        operators.append(found->queryOperator);
    }
    return operators;
}

} // namespace VarnexPython
