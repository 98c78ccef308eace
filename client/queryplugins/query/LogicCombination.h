#pragma once

// How the items of a constraint list are joined: AND binding tightly, OR, AND binding loosely.

#include "chemistry/ArchiveCollections.h"
#include "chemistry/ByteStream.h"
#include "query/ClassVersion.h"

#include <boost/serialization/access.hpp>
#include <boost/serialization/split_member.hpp>
#include <boost/serialization/vector.hpp>
#include <boost/serialization/version.hpp>

#include <cstddef>
#include <span>
#include <vector>

namespace chemistry {

/// Stored as int; any other value is kept but never applied.
enum AndOrOperatorType : int
{
    HighPrecedenceAnd = 1, ///< applied before every OR
    Or = 2,
    LowPrecedenceAnd = 3, ///< applied after every OR
};

/// Archived operator lists are read one item at a time (the stored count is not trusted).
template <class Archive>
void serialize(Archive& archive, std::vector<AndOrOperatorType>& operators,
               const unsigned int /*version*/)
{
    corvane::serializeCollectionBody(archive, operators);
}

/// One operator between each pair of neighbouring items: operator k joins item k and item
/// k+1, so a list of n items carries n-1 operators. The precedence index and the kind are caches
/// over the operators; evaluation fills them, so one object must not be evaluated from two
/// threads at once.
class LogicCombination
{
public:
    /// Summary of the operators held in `kind`.
    enum Kind : int
    {
        NotComputed = 0,
        NoOr = 1,      ///< all AND (an empty list included)
        OrOnly = 2,    ///< OR and no AND of either precedence
        MixedOrAnd = 3 ///< OR together with an AND
    };

    static constexpr int recordVersion = 2;

    LogicCombination() = default;

    void addOperator(AndOrOperatorType op);
    /// Erases the operator when 0 <= position < count; always drops the index and updates kind.
    void removeOperator(int position);
    void clear();
    void updateKind();
    /// Fills the index (the positions of value 1, then 2, then 3) when it is empty.
    void buildPrecedenceIndex();
    bool containsOr() const { return m_kind == OrOnly || m_kind == MixedOrAnd; }
    /// The operator that joins a constraint added to the whole list: the low-precedence AND
    /// once an OR is held, so that it applies to every alternative; else the plain AND.
    AndOrOperatorType joiningOperator() const
    {
        return containsOr() ? LowPrecedenceAnd : HighPrecedenceAnd;
    }

    // Bookkeeping of a list of items: the first item gets no operator; removing item k removes
    // the operator before it (the first operator for the first item).
    void itemAppended(std::size_t itemCountBefore, AndOrOperatorType op = HighPrecedenceAnd);
    void itemRemoved(std::size_t position);

    const std::vector<AndOrOperatorType>& operators() const { return m_operators; }
    const std::vector<int>& precedenceIndex() const { return m_precedenceIndex; }
    int kind() const { return m_kind; }

    /// Combined truth value of one result per item, AND of value 1 binding tighter than OR and
    /// OR tighter than AND of value 3. Mixed lists need exactly one result more than there are
    /// operators and evaluate to false otherwise.
    bool evaluate(std::span<const bool> results);
    bool evaluate(const std::vector<bool>& results);

    /// Byte-stream record. The stored precedence index is not trusted: a non-empty one is
    /// rebuilt from the operators.
    void write(corvane::ByteStreamWriter& writer) const;
    void read(corvane::ByteStreamReader& reader);

private:
    friend class boost::serialization::access;
    template <class Archive> void save(Archive& archive, const unsigned int) const
    {
        archive << m_operators;
    }
    template <class Archive> void load(Archive& archive, const unsigned int version)
    {
        corvane::refuseNewerClassVersion<LogicCombination, Archive>(version,
                                                                    "chemistry::LogicCombination");
        archive >> m_operators;
        m_precedenceIndex.clear();
        updateKind();
    }
    BOOST_SERIALIZATION_SPLIT_MEMBER()

    bool evaluateGroups(std::span<const bool> results) const;

    std::vector<AndOrOperatorType> m_operators;
    std::vector<int> m_precedenceIndex;
    int m_kind = NotComputed;
};

} // namespace chemistry

BOOST_CLASS_VERSION(chemistry::LogicCombination, 0)
