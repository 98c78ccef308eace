#pragma once

// Work records of one query traversal of the SMARTS writer, shared by the walk and the stereo
// marks.

#include "smarts/SmartsWriter.h"

#include "query/SubstructureSearchQuery.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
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
