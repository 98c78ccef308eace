#pragma once

// SMARTS writing of queries, query atoms and query bonds, with the report of every constraint
// that could not be written.

#include "query/AtomConstraints.h"
#include "query/BondConstraints.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class QueryAtom;
class QueryBond;
class SubstructureSearchQuery;

/// Bits of the atom writer's 32-bit flag word.
struct AtomSmartsFlags
{
    static constexpr std::uint32_t BracketAtom = 0x1;          ///< always in brackets
    static constexpr std::uint32_t KeepConstraintOrder = 0x20; ///< keep each group's order
    static constexpr std::uint32_t HydrogenSymbols = 0x40;     ///< "H", "2H", "3H" for hydrogens
};

/// A chirality mark printed on an atom. Value 1 is "@@", 2 is "@".
struct ChiralityMark
{
    int operatorCode = 1; ///< joins this mark to the atom's previous mark
    int value = 0;
    bool orUnspecified = false;
    bool implicitHydrogen = false; ///< the neighbour order counts an implicit hydrogen
};

/// A bond direction mark ("/" or "\") printed on a bond.
struct BondDirectionMark
{
    int operatorCode = 1;
    bool backslash = false;
    bool orUnspecified = false;
};

/// Report codes; 1 to 3 make the whole query unrepresentable.
enum SmartsErrorCode : int
{
    NoSmartsError = 0,
    UnwritableAtomConstraint = 1,
    UnwritableBondConstraint = 2,
    UnwritableSubstructureConstraint = 3,
    ChiralityHydrogenCountConflict = 4,
    InsufficientChiralNeighbours = 5,
    TooManyChiralNeighbours = 6,
    UnwritableDoubleBondStereo = 7,
    UnnegatableIsotope = 8,
};

/// "No Error", "Could not write atom constraint", ...; "Unknown Error Condition" for any code
/// outside 0..8.
std::string smartsErrorText(int code);

class SmartsWriter
{
public:
    static constexpr std::uint32_t KeepConstraintOrder = 1; ///< atoms keep their stored order
    static constexpr std::uint32_t InputOrder = 2; ///< no ranking: index and bond-list order

    explicit SmartsWriter(std::uint32_t flags = 0);
    ~SmartsWriter();

    std::uint32_t flags() const { return m_flags; }

    /// The recorded codes in recording order, repeats kept.
    std::vector<int> droppedConstraints() const { return m_droppedCodes; }
    bool hasDroppedConstraints() const { return !m_droppedCodes.empty(); }
    bool hasUnrepresentableConstraints() const { return m_unrepresentableCount != 0; }

    void recordDroppedCode(int code);
    /// Appends the codes of another writer, in order.
    void recordDroppedCodes(const SmartsWriter& other);
    void clearDroppedCodes();

    /// The whole query; empty for a query without atoms or when an atom or bond cannot be
    /// written. Starts a fresh report.
    std::string querySmarts(const SubstructureSearchQuery& query);
    /// The components' SMARTS joined by "."; empty for no components or when one has no SMARTS.
    /// The report holds the codes of every component written.
    std::string componentsSmarts(const std::vector<SubstructureSearchQuery>& components);

    /// One query atom; empty when it cannot be represented.
    std::string atomSmarts(const QueryAtom& atom, std::uint32_t atomFlags,
                           const std::vector<ChiralityMark>& marks, bool clearDroppedFirst);
    /// One query bond; empty when it cannot be represented (or for "single or aromatic").
    std::string bondSmarts(const QueryBond& bond, std::uint32_t flags,
                           const std::vector<BondDirectionMark>& marks, bool clearDroppedFirst);

    /// The primitive of one constraint; records codes 1 and 8.
    std::string atomConstraintSmarts(const AtomConstraintPtr& constraint, std::uint32_t atomFlags);
    /// The primitive of one bond constraint; records code 2.
    std::string bondConstraintSmarts(const BondConstraintPtr& constraint);

private:
    std::vector<int> m_droppedCodes;
    /// 1, 2 and 3, in ascending order.
    std::array<int, 3> m_unrepresentableCodes;
    std::uint32_t m_flags = 0;
    std::size_t m_unrepresentableCount = 0;
};
