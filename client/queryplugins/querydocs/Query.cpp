/*
 * Turns operators and field types into stored keywords and back, words operators for display, and
 * implements the editing and comparison of criteria and queries. Operators are looked up in two
 * arrays indexed by operator number, field types through fieldTypeRow. An unknown number gives an
 * empty keyword, while unknown text falls back to number 0, which is EQ or NUMBER. addSubItem and
 * removeSubItem convert a criterion between its plain and COMPOSITE forms.
 */
#include "querydocs/Query.h"

#include "querydocs/FieldTypes.h"

#include <array>

namespace CorvaneQuery {

namespace {

// The position is the QueryOperator number, so entries must keep the enumeration's order, and a
// new operator needs an entry at the same index here and in operatorWords.
constexpr std::array<const char*, 13> operatorKeywords = {
    "EQ",  "GT",    "LT",      "GTE",  "LTE",    "BETWEEN",   "IN",
    "NEQ", "NOTIN", "MATCHES", "LIKE", "EXISTS", "NOT_EXISTS"};

struct DisplayWords
{
    const char* general;
    const char* date;
    const char* structure; // STRUCTURE and PREDEFINED criteria
};

// Index 6, for example, is IN: "one of" for general and date criteria, "matches" for structure
// criteria.
constexpr std::array<DisplayWords, 13> operatorWords = {{
    {"equals", "on", "equals"},
    {"greater than", "later than", "greater than"},
    {"less than", "before", "less than"},
    {"greater than or equal to", "greater than or equal to", "greater than or equal to"},
    {"less than or equal to", "less than or equal to", "less than or equal to"},
    {"between", "between", "between"},
    {"one of", "one of", "matches"},
    {"not equal to", "not equal to", "not equal to"},
    {"not one of", "not one of", "does not match"},
    {"MATCHES", "MATCHES", "MATCHES"},
    {"is like", "is like", "similar to"},
    {"exists", "exists", "exists"},
    {"does not exist", "does not exist", "does not exist"},
}};

// No match gives 0, the same as a match on the first entry, so the first keyword doubles as the
// default. The comparison is case-sensitive: "gt" yields 0 and therefore EQ, not GT.
template <std::size_t N>
int keywordIndex(const std::array<const char*, N>& keywords, const QString& text)
{
    for (std::size_t i = 0; i < N; ++i) {
        if (text == QLatin1String(keywords[i]))
            return static_cast<int>(i);
    }
    return 0;
}

template <std::size_t N> bool inRange(qint32 number)
{
    return number >= 0 && static_cast<std::size_t>(number) < N;
}

} // namespace

QString operatorToString(const QueryOperator& queryOperator)
{
    if (!inRange<operatorKeywords.size()>(queryOperator))
        return {};
    return QString::fromLatin1(operatorKeywords[queryOperator]);
}

QueryOperator operatorFromString(const QString& text)
{
    return static_cast<QueryOperator>(keywordIndex(operatorKeywords, text));
}

QString fieldTypeToString(const FieldType& fieldType)
{
    const FieldTypeRow* row = fieldTypeRow(fieldType);
    return row ? QString::fromLatin1(row->keyword) : QString();
}

FieldType fieldTypeFromString(const QString& text)
{
    for (int number = 0; number < fieldTypeCount; ++number) {
        const auto fieldType = static_cast<FieldType>(number);
        // The row needs no null test because the loop stays below fieldTypeCount.
        if (text == QLatin1String(fieldTypeRow(fieldType)->keyword))
            return fieldType;
    }
    return NUMBER;
}

FieldType fieldTypeFromKeyword(const QString& text)
{
    return fieldTypeFromString(text.toUpper());
}

bool isStructureFieldType(FieldType fieldType)
{
    const FieldTypeRow* row = fieldTypeRow(fieldType);
    return row && row->searchesStructures;
}

QString operatorDisplayText(const QueryOperator& queryOperator, const FieldType& fieldType)
{
    if (!inRange<operatorWords.size()>(queryOperator))
        return {};
    const DisplayWords& words = operatorWords[queryOperator];
    const FieldTypeRow* row = fieldTypeRow(fieldType);
    // A number that is no field type has no row and gets the general words.
    switch (row ? row->words : OperatorWords::General) {
    case OperatorWords::Date:
        return QString::fromLatin1(words.date);
    case OperatorWords::Structure:
        return QString::fromLatin1(words.structure);
    case OperatorWords::General:
        break;
    }
    return QString::fromLatin1(words.general);
}

// A default-constructed item starts with EQ instead.
QueryItem::QueryItem(FieldType fieldType) : m_fieldType(fieldType), m_queryOperator(EXISTS) {}

// Adding B to a plain A gives a COMPOSITE of A and B; adding C then only appends it. Each new
// alternative starts with EXISTS and no values.
void QueryItem::addSubItem(const QString& field, FieldType fieldType, const QStringList& choices)
{
    QueryItem alternative(fieldType);
    alternative.m_field = field;
    alternative.m_choices = choices;

    if (m_fieldType != COMPOSITE) {
        // The former criterion becomes the first alternative; field, operator and choices stay.
        QueryItem former = *this;
        m_subItems.append(former);
        m_fieldType = COMPOSITE;
        // The copy just appended carries the values, so the composite itself keeps none.
        m_values.clear();
    }
    m_subItems.append(alternative);
}

void QueryItem::removeSubItem(qsizetype position)
{
    if (position < 0 || position >= m_subItems.size())
        return;
    m_subItems.removeAt(position);
    // Only a single survivor is folded back. Removing the sole alternative leaves an empty list
    // and the item's type unchanged.
    if (m_subItems.size() != 1)
        return;

    // The survivor's field, operator and choices must replace the composite's own, which may still
    // be those of a removed first alternative: after A is removed from A and B, the item has to
    // read as B.
    const QueryItem remaining = m_subItems.constFirst();
    m_fieldType = remaining.m_fieldType;
    m_queryOperator = remaining.m_queryOperator;
    m_field = remaining.m_field;
    m_values = remaining.m_values;
    m_choices = remaining.m_choices;
    m_subItems.clear();
}

QueryItem* QueryItem::subItemAt(qsizetype position)
{
    if (position < 0 || position >= m_subItems.size())
        return nullptr;
    // The pointer leads into the list itself, so it must not be kept across a later addSubItem,
    // removeSubItem or setSubItems.
    return &m_subItems[position];
}

bool QueryItem::operator==(const QueryItem& other) const
{
    // Sub-items are compared recursively and in order. Choices count too, although they are not
    // stored, so an item read back from XML can differ from the one written.
    return m_fieldType == other.m_fieldType && m_queryOperator == other.m_queryOperator &&
           m_field == other.m_field && m_values == other.m_values &&
           m_subItems == other.m_subItems && m_choices == other.m_choices;
}

bool Query::operator==(const Query& other) const
{
    return m_dataSource == other.m_dataSource && m_aggregator == other.m_aggregator &&
           m_properties == other.m_properties && m_criteria == other.m_criteria &&
           m_notes == other.m_notes && m_queryName == other.m_queryName &&
           m_options == other.m_options && m_searchTelvaraValues == other.m_searchTelvaraValues;
}

} // namespace CorvaneQuery
