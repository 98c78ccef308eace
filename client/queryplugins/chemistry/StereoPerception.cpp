/*
 * Converts between drawn wedges and tetrahedral stereo records. In one direction the vertex
 * constructor finds a wedge whose narrow end is at the centre, sorts the neighbours by bearing and
 * turns the kind of wedge into a parity. In the other, wedgeCodeForBond reorders a copy of the
 * record around the chosen bond and turns the parity back into a wedge code. Both rest on one
 * convention: ligands run by rising bearing from ligand1, and parity 2 stands for a hashed wedge
 * to ligand1, 1 for a solid one. setLigandOrder keeps the arrangement through a reordering by
 * exchanging the parity for odd permutations.
 */
#include "chemistry/Atom.h"
#include "chemistry/Bond.h"
#include "chemistry/Molecule.h"
#include "chemistry/StereoGeometry.h"
#include "chemistry/TetrahedralCentre.h"
#include "chemistry/WedgeBookkeeping.h"

#include <boost/logic/tribool.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

namespace corvane {

namespace {

using AtomPtr = TetrahedralCentre::AtomPtr;
using BondPtr = TetrahedralCentre::BondPtr;

// Slightly less than 2π, and the largest value bearingOf returns: a ligand straight along +y sorts
// last rather than first, which leaves the cyclic order the same.
constexpr double fullTurn = 6.28318;
// Flag value of preferredWedgeBond that puts hydrogen partners first; other values rank by plain
// atomic number.
constexpr int hydrogenPreferred = 1;

/// The vector from the centre to the ligand; (0, 0) when either has no position.
XYCoordinate ligandVector(const AtomPtr& centre, const AtomPtr& ligand)
{
    // The zero vector gets the bearing fullTurn, so ligands without a position gather at the end
    // of the sorted list.
    if (!centre || !ligand || centre->position().isUndefined() || ligand->position().isUndefined())
        return {0.0f, 0.0f};
    return ligand->position().minus(centre->position());
}

/// Orders the ligands by bearing around the centre (equal bearings keep their order), then
/// turns the list until first leads.
void sortAroundCentre(std::vector<AtomPtr>& ligands, const AtomPtr& centre, const AtomPtr& first)
{
    std::vector<std::pair<double, AtomPtr>> keyed;
    keyed.reserve(ligands.size());
    for (const AtomPtr& ligand : ligands) {
        const XYCoordinate vector = ligandVector(centre, ligand);
        keyed.emplace_back(bearingOf(vector.x(), vector.y()), ligand);
    }
    // Has to be stable: coinciding or unplaced ligands keep their given order, and the order
    // decides the parity.
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (std::size_t index = 0; index < keyed.size(); ++index)
        ligands[index] = keyed[index].second;
    // Turning the list keeps the cyclic order: bearings 0.8, 2.4, 5.5 with first at 2.4 become
    // 2.4, 5.5, 0.8. When first is not in the list, the plain bearing order stays.
    const auto lead = std::find(ligands.begin(), ligands.end(), first);
    if (lead != ligands.end())
        std::rotate(ligands.begin(), lead, ligands.end());
}

/// Parity of the permutation given as target positions: true when odd.
bool isOddPermutation(const std::array<int, 4>& permutation)
{
    // Counts the pairs that stand in the wrong order: {1, 0, 2, 3} has one and is odd, {1, 2, 0,
    // 3} has two and is even. A permutation and its inverse have the same parity, so old-to-new
    // and new-to-old positions give the same answer.
    int inversions = 0;
    for (int i = 0; i < 4; ++i)
        for (int j = i + 1; j < 4; ++j)
            if (permutation[i] > permutation[j])
                ++inversions;
    return inversions % 2 == 1;
}

// Both pointers must be set, since ranksBelow dereferences them unchecked.
struct WedgeCandidate
{
    BondPtr bond;
    AtomPtr ligand;
};

/// True when candidate x is less suited than y to carry the wedge.
bool ranksBelow(const WedgeCandidate& x, const WedgeCandidate& y, const Molecule& molecule,
                int flag)
{
    // The criteria apply in turn, each when the ones before it tie: a bond outside a ring wins,
    // then the higher bond type value, then the partner's atomic number, then the partner with
    // more hydrogen neighbours. An undetermined ring state on either side skips the ring test.
    const boost::logic::tribool ringX = x.bond->inRing();
    const boost::logic::tribool ringY = y.bond->inRing();
    if (!boost::logic::indeterminate(ringX) && !boost::logic::indeterminate(ringY) &&
        bool(ringX) != bool(ringY))
        return bool(ringX);
    if (x.bond->type() != y.bond->type())
        return x.bond->type() < y.bond->type();
    const int numberX = x.ligand->atomicNumber();
    const int numberY = y.ligand->atomicNumber();
    if (numberX != numberY) {
        // Hydrogen has to be handled before the plain comparison, where 1 < 6 would rank it below
        // carbon.
        if (flag == hydrogenPreferred) {
            if (numberX == 1)
                return false;
            if (numberY == 1)
                return true;
        }
        return numberX < numberY;
    }
    return molecule.hydrogenNeighbourCountOf(x.ligand, 1) <
           molecule.hydrogenNeighbourCountOf(y.ligand, 1);
}

} // namespace

double bearingOf(float x, float y)
{
    constexpr double halfPi = std::numbers::pi / 2.0;
    // Lifts points on the x axis just above it, which avoids a division by zero: (1, 0) gives
    // atan(1e6), about π/2. The zero vector becomes (0, 1e-6) and so ends at fullTurn.
    if (y == 0.0f)
        y = 1e-6f;
    // The branches split the plane by quadrant, and the bearing rises clockwise when +y points up:
    // (1, 1) gives π/4, (1, -1) 3π/4, (-1, -1) 5π/4 and (-1, 1) about 7π/4.
    if (x > 0.0f && y > 0.0f)
        return std::atan(x / y);
    if (x >= 0.0f && y < 0.0f) {
        // On the -y axis the quotient is +infinity whatever the sign of the zero.
        const float quotient = x == 0.0f ? std::numeric_limits<float>::infinity() : -y / x;
        return std::atan(quotient) + halfPi;
    }
    if (x == 0.0f && y > 0.0f)
        return fullTurn;
    if (x < 0.0f && y < 0.0f)
        return std::atan(x / y) + std::numbers::pi;
    if (x < 0.0f && y > 0.0f)
        return fullTurn - std::atan(-x / y);
    return fullTurn; // a NaN component
}

TetrahedralCentre::TetrahedralCentre(std::size_t vertex, const Molecule& molecule)
{
    if (vertex >= molecule.atomCount())
        return;
    const auto& graph = molecule.graph();
    m_centre = graph[vertex];

    int bondCount = 0;
    int wedge = 0;
    std::vector<AtomPtr> others;
    for (const auto& edge : edgeRange(molecule)) {
        const std::size_t source = boost::source(edge, graph);
        const std::size_t target = boost::target(edge, graph);
        if (source != vertex && target != vertex)
            continue;
        ++bondCount;
        const AtomPtr& other = graph[source == vertex ? target : source];
        const BondPtr& bond = graph[edge];
        // Once a wedge has supplied ligand1, further wedges are plain neighbours, as are those
        // whose narrow end is at the other atom.
        if (wedge == 0 && bond) {
            const auto [narrow, found] = wedgeEndOf(bond->wedge(), source, target, 1);
            if (found && narrow == vertex) {
                m_ligand1 = other;
                wedge = bond->wedge();
                continue;
            }
        }
        // Keeps at most three, while bondCount goes on counting, so that a centre with five bonds
        // is still recognised below.
        if (others.size() < 3)
            others.push_back(other);
    }
    // Pads with empty pointers, so the three reads below are valid for any number of neighbours.
    others.resize(3);
    m_ligand2 = others[0];
    m_ligand3 = others[1];
    m_ligand4 = others[2];

    // Leaves with parity 0 and the ligands in edge order. Without a wedge ligand1 is empty and a
    // fourth neighbour is not recorded.
    if ((bondCount != 3 && bondCount != 4) || wedge == 0)
        return;
    std::vector<AtomPtr> ligands{m_ligand1, m_ligand2, m_ligand3};
    if (m_ligand4)
        ligands.push_back(m_ligand4);
    sortAroundCentre(ligands, m_centre, m_ligand1);
    // With three bonds this adds the empty slot, which therefore ends up as ligand4.
    ligands.resize(4);
    setLigands(ligands[0], ligands[1], ligands[2], ligands[3]);
    m_parity = wedge == Bond::HashedNarrowAtTarget || wedge == Bond::HashedNarrowAtSource ? 2 : 1;
}

TetrahedralCentre::TetrahedralCentre(const Molecule& molecule, const AtomPtr& centre,
                                     const AtomPtr& a, const AtomPtr& b, const AtomPtr& c,
                                     int parity)
    : m_centre(centre), m_ligand2(a), m_ligand3(b), m_ligand4(c), m_parity(parity)
{
    std::vector<AtomPtr> neighbours;
    const auto& graph = molecule.graph();
    for (const auto& edge : molecule.outEdgesOfAtom(centre)) {
        const AtomPtr& neighbour = graph[boost::target(edge, graph)];
        // The neighbour that is none of a, b and c becomes ligand1. It stays empty when there is
        // no such neighbour; with several, the last one visited wins.
        if (neighbour != a && neighbour != b && neighbour != c)
            m_ligand1 = neighbour;
        neighbours.push_back(neighbour);
    }
    auto isNeighbour = [&](const AtomPtr& atom) {
        return atom && std::find(neighbours.begin(), neighbours.end(), atom) != neighbours.end();
    };
    // A repeated ligand describes no arrangement, so it carries no stereo either.
    const bool distinct = a != b && a != c && b != c;
    if (!distinct || !isNeighbour(a) || !isNeighbour(b) || !isNeighbour(c)) {
        m_ligand2.reset();
        m_ligand3.reset();
        m_ligand4.reset();
        m_parity = 0;
    }
}

void TetrahedralCentre::setLigandOrder(const AtomPtr& a, const AtomPtr& b, const AtomPtr& c)
{
    const std::array<AtomPtr, 4> current{m_ligand1, m_ligand2, m_ligand3, m_ligand4};
    auto isLigand = [&](const AtomPtr& atom) {
        return std::find(current.begin(), current.end(), atom) != current.end();
    };
    if (!isLigand(a) || !isLigand(b) || !isLigand(c))
        return;

    // When a, b and c name all of ligands 2 to 4, ligand1 remains; otherwise the first of those
    // three that is not named does.
    AtomPtr remaining = m_ligand1;
    for (const AtomPtr* ligand : {&m_ligand2, &m_ligand3, &m_ligand4})
        if (*ligand != a && *ligand != b && *ligand != c) {
            remaining = *ligand;
            break;
        }

    // Match each new slot to an unused old one; repeated arguments that would drop a ligand
    // match no permutation and leave the record as it is.
    const std::array<AtomPtr, 4> reordered{remaining, a, b, c};
    // Marks old slots as taken, so that two equal slots, such as two empty ones, do not match the
    // same old one. Members are written only after the whole permutation is known.
    std::array<bool, 4> used{};
    std::array<int, 4> permutation{};
    for (int slot = 0; slot < 4; ++slot) {
        int match = -1;
        for (int old = 0; old < 4 && match < 0; ++old)
            if (!used[old] && current[old] == reordered[slot])
                match = old;
        if (match < 0)
            return;
        used[match] = true;
        permutation[slot] = match;
    }
    // Naming A, C, D in the record (A, B, C, D) gives (B, A, C, D) and the permutation {1, 0, 2,
    // 3}: one inversion, so parity 1 becomes 2 and the arrangement stays the same.
    if (isOddPermutation(permutation))
        invertStereoValue(m_parity);
    // The array holds copies, so arguments that refer to this record's own members, as the ligand
    // getters return them, are not overwritten halfway.
    setLigands(reordered[0], reordered[1], reordered[2], reordered[3]);
}

void TetrahedralCentre::reorderFrom(const AtomPtr& x)
{
    if (!x || (x != m_ligand1 && x != m_ligand2 && x != m_ligand3 && x != m_ligand4))
        return;
    // An empty ligand (an implicit neighbour) has no bearing; it stays last.
    std::vector<AtomPtr> ligands;
    for (const AtomPtr* ligand : {&m_ligand1, &m_ligand2, &m_ligand3, &m_ligand4})
        if (*ligand)
            ligands.push_back(*ligand);
    // The drawing supplies just the order; setLigandOrder derives the parity. If (A, B, C, D) with
    // parity 1 already runs by bearing, x = B gives (B, C, D, A): three inversions, so parity 2.
    sortAroundCentre(ligands, m_centre, x);
    ligands.resize(4);
    setLigandOrder(ligands[1], ligands[2], ligands[3]);
}

BondPtr TetrahedralCentre::preferredWedgeBond(const Molecule& molecule, int flag) const
{
    auto bondTo = [&](const AtomPtr& ligand) -> BondPtr {
        return ligand ? molecule.bondBetween(m_centre, ligand) : BondPtr();
    };
    const BondPtr bond1 = bondTo(m_ligand1);
    const BondPtr bond2 = bondTo(m_ligand2);
    const BondPtr bond3 = bondTo(m_ligand3);
    const BondPtr bond4 = bondTo(m_ligand4);
    // Needs three bonds around the centre: to ligands 2, 3 and 1, or to ligands 2, 3 and 4 when
    // ligand1 is an implicit neighbour. A ligand4 that is not bonded is no candidate.
    if (!bond2 || !bond3 || (m_ligand1 ? !bond1 : !bond4))
        return {};

    std::vector<WedgeCandidate> candidates{{bond2, m_ligand2}, {bond3, m_ligand3}};
    if (bond4)
        candidates.push_back({bond4, m_ligand4});
    if (bond1)
        candidates.push_back({bond1, m_ligand1});
    // Replaced only by a strictly better candidate, so a tie goes to the earlier one in the order
    // ligand 2, 3, 4, 1.
    const WedgeCandidate* best = &candidates.front();
    for (const WedgeCandidate& candidate : candidates)
        if (ranksBelow(*best, candidate, molecule, flag))
            best = &candidate;
    return best->bond;
}

int TetrahedralCentre::wedgeCodeForBond(const BondPtr& bond, const Molecule& molecule) const
{
    if (m_parity == 0 || !m_centre)
        return 0;
    const AtomPtr source = molecule.bondSourceAtom(bond);
    const AtomPtr target = molecule.bondTargetAtom(bond);
    if (!source || !target || source == target)
        return 0;
    AtomPtr other;
    if (m_centre == source)
        other = target;
    else if (m_centre == target)
        other = source;
    else
        return 0;
    // A wedge towards an atom that is no ligand would draw no arrangement of this record.
    if (other != m_ligand1 && other != m_ligand2 && other != m_ligand3 && other != m_ligand4)
        return 0;
    // Works on a copy because reordering would change this record. With the bond's ligand leading,
    // the parity reads directly as the kind of wedge.
    TetrahedralCentre reordered = *this;
    reordered.reorderFrom(other);
    const bool hashed = reordered.m_parity == 2;
    // The narrow end belongs at the centre, which is the bond's target when the ligand is its
    // source.
    if (other == source)
        return hashed ? Bond::HashedNarrowAtTarget : Bond::SolidNarrowAtTarget;
    return hashed ? Bond::HashedNarrowAtSource : Bond::SolidNarrowAtSource;
}

TetrahedralCentre Molecule::computeTetrahedralCentre(const AtomPtr& atom) const
{
    const auto [vertex, found] = indexOfAtom(atom);
    if (!found)
        return TetrahedralCentre(atom);
    return TetrahedralCentre(vertex, *this);
}

bool Molecule::addTetrahedralCentre(const AtomPtr& centre, const AtomPtr& a, const AtomPtr& b,
                                    const AtomPtr& c, int parity)
{
    // Parity 0 describes no stereo, so it removes the centre's entry instead of setting one.
    if (parity == 0)
        return removeStereoCentre(centre);
    return setTetrahedralCentre(TetrahedralCentre(*this, centre, a, b, c, parity));
}

} // namespace corvane
