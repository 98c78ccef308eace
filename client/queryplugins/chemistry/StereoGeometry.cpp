#include "chemistry/StereoGeometry.h"

#include "chemistry/Atom.h"
#include "chemistry/Bond.h"
#include "chemistry/Molecule.h"
#include "chemistry/WedgeBookkeeping.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <optional>
#include <vector>

namespace corvane {

namespace {

const std::string stereoHydrogenName = "StereoHydrogen";

/// The cis layout of a double bond A=B: chosen and other substituent of A, A, B, chosen and
/// other substituent of B.
const std::array<XYCoordinate, 6> cisTemplate{{
    {2.53694f, -1.06f},
    {2.0f, 0.25f},
    {2.53694f, -0.06f},
    {3.40296f, 0.44f},
    {4.26899f, 0.06f},
    {3.40296f, 1.06f},
}};

float cross(const XYCoordinate& u, const XYCoordinate& v)
{
    return u.x() * v.y() - u.y() * v.x();
}

bool hasPosition(const AtomPtr& atom)
{
    return atom && atom->position().isDefined();
}

/// The relation of (p; q = r; s) that a kept configuration of the bond q-r gives: that of the
/// configuration's substituents, changed once for each end where the other substituent is
/// asked for. Undetermined without a configuration that still fits the molecule.
int configuredRelation(const Molecule& molecule,
                       const std::vector<DoubleBondConfiguration>& configurations,
                       const std::array<std::size_t, 4>& vertices)
{
    if (configurations.empty())
        return DoubleBondArrangement::Undetermined;
    const auto& graph = molecule.graph();
    const auto [edge, found] = findEdge(molecule, vertices[1], vertices[2]);
    if (!found)
        return DoubleBondArrangement::Undetermined;
    const BondPtr& bond = graph[edge];
    const auto kept =
        std::find_if(configurations.begin(), configurations.end(),
                     [&](const DoubleBondConfiguration& entry) { return entry.bond == bond; });
    if (kept == configurations.end() || !bond || bond->type() != Bond::Double ||
        (bond->doubleBondStereo() != StereoE && bond->doubleBondStereo() != StereoZ))
        return DoubleBondArrangement::Undetermined;
    // Which substituent of the end the configuration names: 0 that one, 1 the other, -1 none.
    auto side = [&](std::size_t substituent, std::size_t end, std::size_t across,
                    const AtomPtr& named) {
        const auto [namedVertex, inMolecule] = molecule.indexOfAtom(named);
        if (!inMolecule || namedVertex == across || !findEdge(molecule, end, namedVertex).second ||
            !findEdge(molecule, end, substituent).second)
            return -1;
        return substituent == namedVertex ? 0 : 1;
    };
    const auto [firstVertex, firstFound] = molecule.indexOfAtom(kept->first);
    const bool firstAtQ = firstFound && findEdge(molecule, vertices[1], firstVertex).second &&
                          firstVertex != vertices[2];
    const AtomPtr& atQ = firstAtQ ? kept->first : kept->second;
    const AtomPtr& atR = firstAtQ ? kept->second : kept->first;
    const int p = side(vertices[0], vertices[1], vertices[2], atQ);
    const int s = side(vertices[3], vertices[2], vertices[1], atR);
    if (p < 0 || s < 0)
        return DoubleBondArrangement::Undetermined;
    return kept->relation ^ p ^ s;
}

/// Where the hydrogen of a centre at c goes, given its three heavy neighbours and the wedge
/// partner w; none when every candidate direction vanishes.
std::optional<XYCoordinate> stereoHydrogenPosition(const XYCoordinate& c,
                                                   const std::array<XYCoordinate, 3>& p,
                                                   const XYCoordinate& w)
{
    std::array<float, 3> angles{angleBetween(c, p[0], c, p[1]), angleBetween(c, p[0], c, p[2]),
                                angleBetween(c, p[1], c, p[2])};
    std::sort(angles.begin(), angles.end());
    if (floatsNearlyEqual(angles[0] + angles[1], angles[2])) {
        // All three lie within a half turn: opposite the wedge partner.
        return XYCoordinate(2.0f * c.x() - w.x(), 2.0f * c.y() - w.y());
    }
    // The neighbours surround the centre: the bisector point nearest to the wedge partner.
    std::optional<XYCoordinate> nearest;
    float nearestDistance = 0.0f;
    for (const auto& [first, second] : {std::pair{0, 1}, std::pair{1, 2}, std::pair{2, 0}}) {
        const XYCoordinate sum = p[first].minus(c).plus(p[second].minus(c));
        const float length = std::sqrt(sum.x() * sum.x() + sum.y() * sum.y());
        if (!(length > 0.0f) || !std::isfinite(length))
            continue;
        const XYCoordinate candidate = c.plus(sum.scaled(1.0f / length));
        const float distance = distanceBetween(candidate, w);
        if (!nearest || distance < nearestDistance) {
            nearest = candidate;
            nearestDistance = distance;
        }
    }
    return nearest;
}

/// The neighbours of a other than a itself and b, each once, in out-edge order.
std::vector<AtomPtr> substituentsOf(const Molecule& molecule, std::size_t a, std::size_t b)
{
    std::vector<AtomPtr> result;
    for (std::size_t neighbour : adjacentVertexRange(molecule, a)) {
        const AtomPtr& atom = graphVertex(molecule, neighbour);
        if (neighbour == a || neighbour == b || !atom)
            continue;
        if (std::find(result.begin(), result.end(), atom) == result.end())
            result.push_back(atom);
    }
    return result;
}

/// (chosen, other): of two substituents the one with the higher atomic number (the second on a
/// tie) is chosen; otherwise the first, with no other.
std::pair<AtomPtr, AtomPtr> chooseSubstituent(const std::vector<AtomPtr>& substituents)
{
    if (substituents.size() == 2) {
        if (substituents[0]->atomicNumber() > substituents[1]->atomicNumber())
            return {substituents[0], substituents[1]};
        return {substituents[1], substituents[0]};
    }
    return {substituents.front(), AtomPtr()};
}

bool isEdgeOf(const Molecule& molecule, const Molecule::Edge& edge)
{
    return edge.get_property() != nullptr &&
           boost::source(edge, molecule.graph()) < molecule.atomCount() &&
           boost::target(edge, molecule.graph()) < molecule.atomCount();
}

} // namespace

int sideRelation(const XYCoordinate& p, const XYCoordinate& q, const XYCoordinate& r,
                 const XYCoordinate& s)
{
    const float first = cross(q.minus(p), r.minus(p));
    if (!(std::fabs(first) >= 1e-8f))
        return DoubleBondArrangement::Undetermined;
    const float second = cross(r.minus(q), s.minus(q));
    if (!(std::fabs(second) >= 1e-8f))
        return DoubleBondArrangement::Undetermined;
    return (first > 0.0f) == (second > 0.0f) ? DoubleBondArrangement::Cis
                                             : DoubleBondArrangement::Trans;
}

std::vector<AtomPtr> Molecule::placeStereoHydrogens(int mode)
{
    std::vector<AtomPtr> placed;
    if (!hasAnyDefinedPosition())
        return placed;

    // The narrow end of each wedged bond, looked up by bond (the first edge carrying it).
    std::map<const Bond*, VertexIndex> narrowEnds;
    std::vector<bool> isCentre(atomCount(), false);
    for (const auto& edge : edgeRange(*this)) {
        const BondPtr& bond = m_graph[edge];
        if (!bond)
            continue;
        const auto [end, found] = wedgeEndOf(bond->wedge(), boost::source(edge, m_graph),
                                             boost::target(edge, m_graph), 1);
        if (!found)
            continue;
        narrowEnds.emplace(bond.get(), end);
        if (m_graph[end])
            isCentre[end] = true;
    }

    for (VertexIndex vertex = 0; vertex < atomCount(); ++vertex) {
        const AtomPtr& centre = m_graph[vertex];
        if (!isCentre[vertex] || isHydrogenAtom(centre) || !hasPosition(centre))
            continue;
        AtomPtr hydrogen;
        std::vector<XYCoordinate> heavy;
        std::optional<XYCoordinate> wedgePartner;
        for (const auto& edge : outEdgeRange(*this, vertex)) {
            const AtomPtr& neighbour = m_graph[boost::target(edge, m_graph)];
            if (isHydrogenAtom(neighbour)) {
                hydrogen = neighbour;
                continue;
            }
            if (!hasPosition(neighbour))
                continue;
            heavy.push_back(neighbour->position());
            const BondPtr& bond = m_graph[edge];
            const auto end = bond ? narrowEnds.find(bond.get()) : narrowEnds.end();
            if (end != narrowEnds.end() && m_graph[end->second] == centre)
                wedgePartner = neighbour->position();
        }
        std::optional<XYCoordinate> position;
        if (hydrogen && heavy.size() == 3 && wedgePartner &&
            (mode != 1 || hydrogen->position().isUndefined()))
            position = stereoHydrogenPosition(centre->position(), {heavy[0], heavy[1], heavy[2]},
                                              *wedgePartner);
        if (!position) {
            placed.push_back(AtomPtr());
            continue;
        }
        hydrogen->setPosition(*position);
        hydrogen->setName(stereoHydrogenName);
        placed.push_back(hydrogen);
    }
    return placed;
}

int Molecule::doubleBondGeometry(VertexIndex p, VertexIndex q, VertexIndex r, VertexIndex s) const
{
    std::array<const XYCoordinate*, 4> positions{};
    const std::array<VertexIndex, 4> vertices{p, q, r, s};
    if (std::any_of(vertices.begin(), vertices.end(),
                    [this](VertexIndex vertex) { return vertex >= atomCount(); }))
        return DoubleBondArrangement::Undetermined;
    for (std::size_t index = 0; index < 4; ++index) {
        // A missing position would take part as the marker, a point near the origin.
        if (!hasPosition(m_graph[vertices[index]]))
            return configuredRelation(*this, m_doubleBondConfigurations, vertices);
        positions[index] = &m_graph[vertices[index]]->position();
    }
    return sideRelation(*positions[0], *positions[1], *positions[2], *positions[3]);
}

void Molecule::setDoubleBondConfiguration(const DoubleBondConfiguration& configuration)
{
    std::erase_if(m_doubleBondConfigurations, [&](const DoubleBondConfiguration& kept) {
        return kept.bond == configuration.bond;
    });
    if (configuration.bond && configuration.first && configuration.second &&
        (configuration.relation == DoubleBondArrangement::Cis ||
         configuration.relation == DoubleBondArrangement::Trans))
        m_doubleBondConfigurations.push_back(configuration);
}

DoubleBondArrangement Molecule::perceiveDoubleBondStereo(const Edge& edge) const
{
    DoubleBondArrangement arrangement;
    if (!isEdgeOf(*this, edge))
        return arrangement;
    const VertexIndex a = boost::source(edge, m_graph);
    const VertexIndex b = boost::target(edge, m_graph);
    auto firstSubstituent = [&](VertexIndex atom,
                                VertexIndex across) -> std::optional<VertexIndex> {
        for (std::size_t neighbour : adjacentVertexRange(*this, atom))
            if (neighbour != across && !isHydrogenAtom(m_graph[neighbour]))
                return neighbour;
        return std::nullopt;
    };
    const std::optional<VertexIndex> substituentA = firstSubstituent(a, b);
    if (!substituentA)
        return arrangement;
    const std::optional<VertexIndex> substituentB = firstSubstituent(b, a);
    if (!substituentB)
        return arrangement;
    if (!m_graph[*substituentA] || !m_graph[a] || !m_graph[b] || !m_graph[*substituentB])
        return arrangement;
    arrangement.atoms = {m_graph[*substituentA], m_graph[a], m_graph[b], m_graph[*substituentB]};
    arrangement.relation = doubleBondGeometry(*substituentA, a, b, *substituentB);
    return arrangement;
}

void Molecule::enforceDoubleBondGeometry(const Edge& edge)
{
    if (!isEdgeOf(*this, edge))
        return;
    const BondPtr& bond = m_graph[edge];
    if (!bond || bond->type() != Bond::Double)
        return;
    const VertexIndex a = boost::source(edge, m_graph);
    const VertexIndex b = boost::target(edge, m_graph);
    const std::vector<AtomPtr> substituentsA = substituentsOf(*this, a, b);
    const std::vector<AtomPtr> substituentsB = substituentsOf(*this, b, a);
    if (substituentsA.empty() || substituentsB.empty())
        return;
    const auto [chosenA, otherA] = chooseSubstituent(substituentsA);
    const auto [chosenB, otherB] = chooseSubstituent(substituentsB);
    const AtomPtr atomA = m_graph[a];
    const AtomPtr atomB = m_graph[b];
    // Without the positions of the chain there is no layout to correct.
    if (!hasPosition(chosenA) || !hasPosition(atomA) || !hasPosition(atomB) ||
        !hasPosition(chosenB))
        return;
    if (sideRelation(chosenA->position(), atomA->position(), atomB->position(),
                     chosenB->position()) == DoubleBondArrangement::Cis)
        return;

    // Lay the template with slot 0 on the chosen substituent of A and turn it so that slot 2
    // lies in the direction of A. rotateAbout turns clockwise for a positive angle, which takes
    // the template's upward slot 0 -> 2 onto a direction with x >= 0; mirror it for x < 0.
    const XYCoordinate anchor = chosenA->position();
    const XYCoordinate towardsA = atomA->position().minus(anchor);
    float angle = angleBetween(anchor, atomA->position(), cisTemplate[0], cisTemplate[2]);
    if (towardsA.x() < 0.0f)
        angle = -angle;
    std::array<XYCoordinate, 6> slots;
    for (std::size_t slot = 0; slot < slots.size(); ++slot) {
        slots[slot] = cisTemplate[slot].minus(cisTemplate[0]).plus(anchor);
        slots[slot].rotateAbout(angle, anchor);
    }
    chosenA->setPosition(slots[0]);
    if (otherA)
        otherA->setPosition(slots[1]);
    atomA->setPosition(slots[2]);
    atomB->setPosition(slots[3]);
    chosenB->setPosition(slots[4]);
    if (otherB)
        otherB->setPosition(slots[5]);
}

} // namespace corvane
