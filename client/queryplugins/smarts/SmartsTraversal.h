#pragma once

// Work records of one query traversal of the SMARTS writer, shared by the walk and the stereo
// marks.

#include "smarts/SmartsWriter.h"

#include "query/SubstructureSearchQuery.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

/// A bond of the query graph with its two vertices.
struct QueryEdgeRef
{
    std::size_t source = 0;
    std::size_t target = 0;
    QueryGraph::edge_descriptor edge;

    bool joins(std::size_t u, std::size_t v) const
    {
        return (source == u && target == v) || (source == v && target == u);
    }
};

struct RingClosure
{
    std::uint32_t number = 0;
    QueryEdgeRef bond;
};

/// One written atom position.
struct SmartsAtomEntry
{
    std::optional<QueryEdgeRef> incomingBond; ///< absent for the first atom of a fragment
    std::size_t vertex = 0;
    int openBranches = 0;  ///< "(" written in front of the atom
    int closeBranches = 0; ///< ")" written after the atom and its ring closures
    std::vector<ChiralityMark> chiralityMarks;
    std::vector<BondDirectionMark> directionMarks; ///< for the incoming bond
    std::vector<RingClosure> ringClosures;

    bool hasRingClosureOn(const QueryGraph::edge_descriptor& edge) const
    {
        for (const RingClosure& closure : ringClosures)
            if (closure.bond.edge == edge)
                return true;
        return false;
    }
};

using SmartsFragment = std::vector<SmartsAtomEntry>;

/// Terminal hydrogens folded into their tetrahedral centre.
std::set<std::size_t> implicitHydrogenAtoms(SmartsWriter& writer,
                                            const SubstructureSearchQuery& query);
/// Chirality marks on the centres' entries; records codes 4, 5 and 6.
void placeChiralityMarks(SmartsWriter& writer, const SubstructureSearchQuery& query,
                         std::vector<SmartsFragment>& fragments);
/// Direction marks on the reference bonds' entries; records code 7.
void placeDoubleBondMarks(SmartsWriter& writer, const SubstructureSearchQuery& query,
                          std::vector<SmartsFragment>& fragments);

/// Ranking invariants: degrees refined by neighbour sums in 32-bit unsigned arithmetic.
std::vector<std::size_t> rankAtoms(const SubstructureSearchQuery& query);

/// Ring numbers in order of first appearance; past 99 a number freed by a closed ring is taken
/// again.
void renumberRingClosures(SmartsFragment& fragment);
/// "1" to "9", "%10" to "%99", then "%(100)".
std::string ringNumberText(std::uint32_t number);

/// One bond to walk from a vertex, with the vertex across it.
struct WalkBond
{
    QueryEdgeRef ref;
    std::size_t other = 0;
};

class QueryWalk
{
public:
    QueryWalk(const SubstructureSearchQuery& query, const std::set<std::size_t>& folded,
              const std::vector<std::size_t>& rankPosition, bool inputOrder)
        : m_query(query), m_folded(folded), m_rankPosition(rankPosition), m_inputOrder(inputOrder),
          m_entryIndex(corvane::vertexCount(query), noEntry)
    {
    }

    SmartsFragment walkFrom(std::size_t start);

private:
    static constexpr std::size_t noEntry = static_cast<std::size_t>(-1);

    struct Frame
    {
        std::size_t entry = 0;
        std::vector<WalkBond> bonds;
        std::size_t next = 0;
    };

    std::vector<WalkBond> sortedBonds(std::size_t vertex) const;
    void placeBranches(SmartsFragment& fragment);
    void orderRingClosures(SmartsFragment& fragment) const;

    const SubstructureSearchQuery& m_query;
    const std::set<std::size_t>& m_folded;
    const std::vector<std::size_t>& m_rankPosition;
    bool m_inputOrder;
    std::vector<std::size_t> m_entryIndex;
};
