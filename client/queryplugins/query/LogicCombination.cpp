/*
 * Joins the yes/no results of neighbouring items by the AND and OR operators held between them,
 * and stores and restores those operators. Edits drop the cached precedence index and bring the
 * kind up to date. evaluate() fills an empty index, then takes a one-pass shortcut for lists
 * without an OR and for lists of OR alone; mixed lists go through evaluateGroups(), which merges
 * intervals in the order of the index. Because the index and the kind are derived from the
 * operators, read() works them out again instead of keeping stored entries.
 */
#include "query/LogicCombination.h"

#include <boost/container/small_vector.hpp>

#include <algorithm>

namespace chemistry {
namespace {

// A value outside the three known operators counts as neither AND nor OR: {Or, 7} is OrOnly and
// {7} is NoOr.
int kindOf(const std::vector<AndOrOperatorType>& operators)
{
    const auto holds = [&](AndOrOperatorType op) {
        return std::find(operators.begin(), operators.end(), op) != operators.end();
    };
    if (!holds(Or)) {
        return LogicCombination::NoOr;
    }
    return holds(HighPrecedenceAnd) || holds(LowPrecedenceAnd) ? LogicCombination::MixedOrAnd
                                                               : LogicCombination::OrOnly;
}

std::vector<int> precedenceIndexOf(const std::vector<AndOrOperatorType>& operators)
{
    // One pass per operator value, strongest first, keeps equal operators in left-to-right order:
    // {Or, HighPrecedenceAnd, LowPrecedenceAnd, HighPrecedenceAnd} gives {1, 3, 0, 2}. Unknown
    // values get no entry.
    std::vector<int> index;
    for (AndOrOperatorType op : {HighPrecedenceAnd, Or, LowPrecedenceAnd}) {
        for (std::size_t position = 0; position < operators.size(); ++position) {
            if (operators[position] == op) {
                index.push_back(static_cast<int>(position));
            }
        }
    }
    return index;
}

} // namespace

void LogicCombination::addOperator(AndOrOperatorType op)
{
    m_operators.push_back(op);
    // buildPrecedenceIndex() refills only an empty index, so a stale one would leave out the new
    // operator.
    m_precedenceIndex.clear();
    // The kind follows from the previous one, so that building a list stays linear; the
    // first OR after no OR needs a look at the earlier operators.
    const bool isAnd = op == HighPrecedenceAnd || op == LowPrecedenceAnd;
    // In the cases not handled here the kind already holds: MixedOrAnd stays mixed whatever comes,
    // and NoOr stays NoOr after an AND.
    if (m_kind == OrOnly && isAnd)
        m_kind = MixedOrAnd;
    else if ((m_kind == NoOr && op == Or) || m_kind == NotComputed)
        updateKind();
}

void LogicCombination::removeOperator(int position)
{
    if (position >= 0 && static_cast<std::size_t>(position) < m_operators.size()) {
        m_operators.erase(m_operators.begin() + position);
    }
    m_precedenceIndex.clear();
    updateKind();
}

void LogicCombination::clear()
{
    m_operators.clear();
    m_precedenceIndex.clear();
    // With this kind the next addOperator() scans the list instead of building on the kind of the
    // old one.
    m_kind = NotComputed;
}

void LogicCombination::updateKind()
{
    m_kind = kindOf(m_operators);
}

void LogicCombination::buildPrecedenceIndex()
{
    // An index that is not empty was filled together with the kind, here or in read(), so both are
    // current.
    if (!m_precedenceIndex.empty()) {
        return;
    }
    m_precedenceIndex = precedenceIndexOf(m_operators);
    updateKind();
}

void LogicCombination::itemAppended(std::size_t itemCountBefore, AndOrOperatorType op)
{
    if (itemCountBefore > 0) {
        addOperator(op);
    }
}

void LogicCombination::itemRemoved(std::size_t position)
{
    // With items A, B, C and operators 0 and 1, removing C drops operator 1 and removing A drops
    // operator 0. For a single item there is no operator, and the range check in removeOperator()
    // ignores the call.
    removeOperator(position == 0 ? 0 : static_cast<int>(position - 1));
}

bool LogicCombination::evaluate(std::span<const bool> results)
{
    // Must run before the switch: it replaces NotComputed by a real kind and fills the index that
    // evaluateGroups() walks.
    buildPrecedenceIndex();
    switch (m_kind) {
    case NoOr:
        // No results at all count as true here, but as false for OrOnly.
        return std::find(results.begin(), results.end(), false) == results.end();
    case OrOnly:
        return std::find(results.begin(), results.end(), true) != results.end();
    default:
        return evaluateGroups(results);
    }
}

bool LogicCombination::evaluate(const std::vector<bool>& results)
{
    // std::vector<bool> packs its values into bits, so a span of bool cannot view it; up to 32
    // results are copied without a heap allocation.
    boost::container::small_vector<bool, 32> copy(results.begin(), results.end());
    return evaluate(std::span<const bool>(copy.data(), copy.size()));
}

// Operators only join neighbours, so every group is an interval of items. groupStart is kept
// at each interval's last item and groupEnd and the group's value at its first item.
bool LogicCombination::evaluateGroups(std::span<const bool> results) const
{
    const std::size_t itemCount = results.size();
    // The merges below read item left + 1, which exists for every operator only with this count.
    if (itemCount != m_operators.size() + 1) {
        return false;
    }
    boost::container::small_vector<std::size_t, 32> groupStart(itemCount);
    boost::container::small_vector<std::size_t, 32> groupEnd(itemCount);
    boost::container::small_vector<bool, 32> groupValue(results.begin(), results.end());
    for (std::size_t item = 0; item < itemCount; ++item) {
        groupStart[item] = item;
        groupEnd[item] = item;
    }
    bool result = false;
    // For results {true, false, true} and operators {Or, HighPrecedenceAnd} the index is {1, 0}.
    // Position 1 merges items 1 and 2 to false; position 0 then combines item 0 with that group,
    // true or false, and gives true.
    for (int position : m_precedenceIndex) {
        if (position < 0 || static_cast<std::size_t>(position) >= m_operators.size()) {
            continue;
        }
        const auto left = static_cast<std::size_t>(position);
        // The operator at left is not applied yet, so left is the last item of its group and left
        // + 1 the first of the next; these are the places where the bounds are kept current.
        const std::size_t first = groupStart[left];
        const std::size_t last = groupEnd[left + 1];
        const bool combined = m_operators[left] == Or ? groupValue[first] || groupValue[left + 1]
                                                      : groupValue[first] && groupValue[left + 1];
        groupValue[first] = combined;
        groupEnd[first] = last;
        groupStart[last] = first;
        result = combined;
    }
    return result;
}

void LogicCombination::write(corvane::ByteStreamWriter& writer) const
{
    writer.writeByte(recordVersion);
    corvane::writeSizeText(writer, m_operators.size());
    for (AndOrOperatorType op : m_operators) {
        writer.writeCheckedByte(op, "logic operator");
    }
    corvane::writeSizeText(writer, m_precedenceIndex.size());
    for (int position : m_precedenceIndex) {
        corvane::writeIntText(writer, position);
    }
}

void LogicCombination::read(corvane::ByteStreamReader& reader)
{
    const int version = reader.readByte();
    // Counts are not trusted for allocations: each entry needs at least one byte.
    const std::uint64_t operatorCount = corvane::readSizeText(reader);
    // Read into a local first, so that a reader call that throws leaves the object as it was.
    std::vector<AndOrOperatorType> operators;
    for (std::uint64_t index = 0; index < operatorCount; ++index) {
        operators.push_back(static_cast<AndOrOperatorType>(reader.readByte()));
    }
    const std::uint64_t indexCount = corvane::readSizeText(reader);
    for (std::uint64_t index = 0; index < indexCount; ++index) {
        // The entries are read only to move past them.
        corvane::readIntText(reader);
    }
    // Records below version 2 carry one more flag at the end, which must be consumed before
    // whatever follows in the stream.
    if (version < 2) {
        reader.readBool();
    }
    m_operators = std::move(operators);
    // The index is a function of the operators; an empty one stays empty (built on first use).
    m_precedenceIndex = indexCount == 0 ? std::vector<int>() : precedenceIndexOf(m_operators);
    updateKind();
}

} // namespace chemistry
