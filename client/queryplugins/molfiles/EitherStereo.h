#pragma once

// The "either" marks of molfiles in the model. A crossed double bond (V2000 bond stereo 3, V3000
// "CFG=2") is a double bond whose E/Z code is "either". A wavy single bond (V2000 bond stereo 4,
// V3000 "CFG=2") is a single bond whose E/Z code is "either": it leaves open the configuration of
// the stereo centre at its first atom (the edge's source) and of every double bond at its atoms.

#include "chemistry/Molecule.h"
#include "chemistry/RingPerception.h"

#include <utility>
#include <vector>

/// True for a single bond carrying the wavy "either" mark.
bool isEitherSingleBond(const corvane::Bond& bond);
/// By vertex: true for the first atom of a wavy bond, a centre whose configuration is open.
std::vector<bool> eitherCentres(const corvane::Molecule& molecule);
/// What the wavy bonds leave open becomes open in the model: the double bonds at their atoms get
/// the "either" code, and the atoms at their first ends lose their stereo centre and CIP label.
void openEitherStereo(corvane::Molecule& molecule);

/// Every double bond that could carry E or Z (see stereoCapableDoubleBonds; a hydrogen is no
/// substituent) but has no E/Z code gets the "either" code: a structure read from a text that
/// leaves the bond open keeps it open in every writer, whatever its drawn layout.
void openUnstatedDoubleBonds(corvane::Molecule& molecule);

/// The edges (in edge-list order) of the double bonds that a reader could give E or Z from the
/// drawing: `isDouble` (edge) holds, each end has a neighbour beyond the bond for which
/// `substituent` (vertex) holds, and no ring smaller than eight atoms runs through the bond.
/// Works on molecules and queries alike.
template <class Owner, class IsDouble, class Substituent>
auto stereoCapableDoubleBonds(const Owner& owner, IsDouble isDouble, Substituent substituent)
{
    const auto& graph = corvane::graphOf(owner);
    using Edge = std::decay_t<decltype(*corvane::edgeRange(owner).begin())>;
    const auto hasSubstituent = [&](std::size_t end, std::size_t across) {
        for (const std::size_t neighbour : corvane::adjacentVertexRange(owner, end))
            if (neighbour != across && substituent(neighbour))
                return true;
        return false;
    };
    std::vector<Edge> candidates;
    for (const auto& edge : corvane::edgeRange(owner)) {
        const std::size_t a = boost::source(edge, graph);
        const std::size_t b = boost::target(edge, graph);
        if (isDouble(edge) && hasSubstituent(a, b) && hasSubstituent(b, a))
            candidates.push_back(edge);
    }
    if (candidates.empty())
        return candidates;
    const auto rings = corvane::RingFinder().findRings(owner);
    const auto inSmallRing = [&](std::size_t a, std::size_t b) {
        for (const corvane::RingFinder::Ring& ring : rings) {
            if (ring.size() >= 8)
                continue;
            for (std::size_t i = 0; i < ring.size(); ++i) {
                const std::size_t next = ring[(i + 1) % ring.size()];
                if ((ring[i] == a && next == b) || (ring[i] == b && next == a))
                    return true;
            }
        }
        return false;
    };
    std::vector<Edge> capable;
    for (const auto& edge : candidates)
        if (!inSmallRing(boost::source(edge, graph), boost::target(edge, graph)))
            capable.push_back(edge);
    return capable;
}
