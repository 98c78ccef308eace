#include "sketcher/QueryMoleculeConverter.h"

#include "canvas/CanvasGeometry.h"
#include "chemistry/Atom.h"
#include "chemistry/Bond.h"
#include "chemistry/RingPerception.h"
#include "molfiles/OEMoleculeBridge.h"
#include "query/LinkerConstraints.h"
#include "query/QueryGraphOperations.h"

#include <QLineF>
#include <QList>
#include <QPointF>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <utility>

using corvane::AtomPtr;
using corvane::Bond;
using corvane::Molecule;

namespace {

constexpr int ringLinker = 0;
constexpr int chainLinker = 1;
/// The toolkit's bond length, for a layout without a bond between positioned heavy atoms.
constexpr double defaultBondLength = 1.5;

QPointF pointOf(const corvane::Atom& atom)
{
    return {atom.position().x(), atom.position().y()};
}

/// The vertices of the linker's two end atoms, which are the query's (and any molecule built by
/// queryToMolecule's) vertices at its atom ids; none unless they are two distinct vertices.
std::optional<std::pair<std::size_t, std::size_t>> endVertices(const LinkerConstraint& linker,
                                                               std::size_t vertexCount)
{
    const QueryAtomId first = linker.atomId1();
    const QueryAtomId second = linker.atomId2();
    if (first >= vertexCount || second >= vertexCount || first == second)
        return std::nullopt;
    return std::make_pair(static_cast<std::size_t>(first), static_cast<std::size_t>(second));
}

std::atomic<std::uint64_t> clearanceChecks{0};

/// Atom centres by square cell of a bond length's side, for the clearance of a point.
class NearbyCentres
{
public:
    explicit NearbyCentres(double cellSize) : m_cellSize(cellSize) {}

    void add(QPointF centre) { m_cells[cellOf(centre)].push_back(centre); }
    /// The distance from the point to the nearest centre, at most the cell size.
    double clearance(QPointF point) const
    {
        double nearest = m_cellSize;
        const auto [column, row] = cellOf(point);
        for (std::int64_t dx = -1; dx <= 1; ++dx)
            for (std::int64_t dy = -1; dy <= 1; ++dy)
                if (const auto found = m_cells.find({column + dx, row + dy});
                    found != m_cells.end())
                    for (const QPointF& centre : found->second) {
                        nearest = std::min(nearest, QLineF(point, centre).length());
                        clearanceChecks.fetch_add(1, std::memory_order_relaxed);
                    }
        return nearest;
    }

private:
    using Cell = std::pair<std::int64_t, std::int64_t>;
    Cell cellOf(QPointF point) const
    {
        return {std::int64_t(std::floor(point.x() / m_cellSize)),
                std::int64_t(std::floor(point.y() / m_cellSize))};
    }

    double m_cellSize;
    std::map<Cell, std::vector<QPointF>> m_cells;
};

/// Directions tried around an atom for one of its hydrogens.
constexpr int hydrogenDirections = 36;

/// The point at the distance from the centre that lies farthest from every other atom, starting
/// from the widest direction that the atom's neighbours leave free, which wins a tie.
QPointF freeHydrogenPoint(QPointF centre, double distance, const QList<QPointF>& neighbours,
                          const NearbyCentres& centres)
{
    const QLineF preferred(centre, freeDirectionPoint(centre, distance, neighbours));
    QPointF best = preferred.p2();
    double bestClearance = centres.clearance(best);
    for (int step = 1; step < hydrogenDirections; ++step) {
        const QPointF point =
            centre +
            QLineF::fromPolar(distance, preferred.angle() + 360.0 * step / hydrogenDirections).p2();
        const double clearance = centres.clearance(point);
        if (clearance > bestClearance + 1e-6) {
            bestClearance = clearance;
            best = point;
        }
    }
    return best;
}

/// Sets the hydrogens around their atoms once the skeleton is laid out, a median bond length
/// away: one placed at another distance (a wedged centre's hydrogen) keeps its direction unless
/// that brings it within half a bond length of another atom; one without a position, or so
/// near another atom, goes where it lies farthest from the other atoms; a lone one that the
/// layout put at the origin stays there.
void placeHydrogensAroundSkeleton(Molecule& molecule)
{
    double length = molecule.medianBondLength(std::numeric_limits<unsigned int>::max());
    if (length <= 0.0)
        length = defaultBondLength;
    const auto& graph = std::as_const(molecule).graph();
    const std::size_t count = molecule.atomCount();
    std::vector<AtomPtr> placedHydrogens;
    for (std::size_t vertex = 0; vertex < count; ++vertex) {
        const AtomPtr& hydrogen = graph[vertex];
        if (!corvane::isHydrogenAtom(hydrogen) || hydrogen->position().isUndefined() ||
            boost::out_degree(vertex, graph) != 1)
            continue;
        const AtomPtr& bearer = graph[*corvane::adjacentVertexRange(graph, vertex).begin()];
        if (!bearer || corvane::isHydrogenAtom(bearer) || bearer->position().isUndefined())
            continue;
        QLineF bond(pointOf(*bearer), pointOf(*hydrogen));
        if (bond.length() < 1e-6)
            continue;
        bond.setLength(length);
        hydrogen->setPosition(corvane::XYCoordinate(float(bond.p2().x()), float(bond.p2().y())));
        placedHydrogens.push_back(hydrogen);
    }
    NearbyCentres centres(length);
    std::vector<AtomPtr> sortedHydrogens = placedHydrogens;
    std::sort(sortedHydrogens.begin(), sortedHydrogens.end());
    for (const AtomPtr& atom : molecule.atoms())
        if (atom && atom->position().isDefined() &&
            !std::binary_search(sortedHydrogens.begin(), sortedHydrogens.end(), atom))
            centres.add(pointOf(*atom));
    for (const AtomPtr& hydrogen : placedHydrogens) {
        if (centres.clearance(pointOf(*hydrogen)) < 0.5 * length)
            hydrogen->setPosition(corvane::XYCoordinate());
        else
            centres.add(pointOf(*hydrogen));
    }
    for (std::size_t vertex = 0; vertex < count; ++vertex) {
        const AtomPtr& bearer = graph[vertex];
        if (!bearer || bearer->position().isUndefined())
            continue;
        std::vector<AtomPtr> unpositioned;
        QList<QPointF> occupied;
        for (const std::size_t neighbour : corvane::adjacentVertexRange(graph, vertex)) {
            const AtomPtr& atom = graph[neighbour];
            if (!atom)
                continue;
            if (corvane::isHydrogenAtom(atom) && atom->position().isUndefined())
                unpositioned.push_back(atom);
            else if (atom->position().isDefined())
                occupied.append(pointOf(*atom));
        }
        const QPointF centre = pointOf(*bearer);
        for (const AtomPtr& hydrogen : unpositioned) {
            const QPointF placed = freeHydrogenPoint(centre, length, occupied, centres);
            hydrogen->setPosition(corvane::XYCoordinate(float(placed.x()), float(placed.y())));
            occupied.append(placed);
            centres.add(placed);
        }
    }
    for (const AtomPtr& atom : molecule.atoms())
        if (corvane::isHydrogenAtom(atom) && atom->position().isUndefined())
            atom->setPosition(corvane::XYCoordinate(0.0f, 0.0f));
}

} // namespace

std::uint64_t detail::hydrogenClearanceChecks()
{
    return clearanceChecks.load(std::memory_order_relaxed);
}

QueryMoleculeConverter::QueryMoleculeConverter(boost::shared_ptr<SubstructureSearchQuery> query)
    : query(std::move(query))
{
    if (this->query)
        molecule = queryToMolecule(map, *this->query);
}

QueryMoleculeConverter::~QueryMoleculeConverter() = default;

std::vector<boost::shared_ptr<LinkerConstraint>>
QueryMoleculeConverter::linkersOfKind(int kind) const
{
    if (!query)
        return {};
    const auto linkers = findSubstructureConstraints<LinkerConstraint>(*query);
    if (linkers.empty())
        return {};
    corvane::AtomBondMap scratchMap;
    const corvane::MoleculePtr scratch = queryToMolecule(scratchMap, *query);
    const std::size_t vertexCount = scratch->atomCount();
    for (const auto& linker : linkers)
        if (const auto ends = endVertices(*linker, vertexCount))
            scratch->addBondOfType(ends->first, ends->second, Bond::Single);
    corvane::perceiveRings(*scratch, false);

    std::vector<boost::shared_ptr<LinkerConstraint>> found;
    for (const auto& linker : linkers) {
        const auto ends = endVertices(*linker, vertexCount);
        if (!ends)
            continue;
        const bool inRing = std::as_const(*scratch).ringMembership().shareRing(
            corvane::graphVertex(*scratch, ends->first),
            corvane::graphVertex(*scratch, ends->second));
        if ((inRing ? ringLinker : chainLinker) == kind)
            found.push_back(linker);
    }
    return found;
}

void QueryMoleculeConverter::addLinkerPlaceholders()
{
    const std::size_t vertexCount = corvane::vertexCount(*query);
    for (const auto& linker : linkersOfKind(ringLinker)) {
        const auto ends = endVertices(*linker, vertexCount);
        const std::size_t bridge = molecule->addAtomFromText("C");
        molecule->addBondOfType(ends->first, bridge, Bond::Single);
        molecule->addBondOfType(ends->second, bridge, Bond::Single);
    }
    for (const auto& linker : linkersOfKind(chainLinker)) {
        const auto ends = endVertices(*linker, vertexCount);
        const std::size_t first = molecule->addAtomFromText("C");
        const std::size_t second = molecule->addAtomFromText("C");
        molecule->addBondOfType(ends->first, first, Bond::Single);
        molecule->addBondOfType(first, second, Bond::Triple);
        molecule->addBondOfType(second, ends->second, Bond::Single);
    }
}

void QueryMoleculeConverter::generateCoordinates()
{
    if (!query || !molecule)
        return;
    addLinkerPlaceholders();
    OEMoleculeBridge bridge(molecule.get());
    bridge.kekulize();
    std::vector<Molecule::Edge> zBonds;
    for (const auto& edge : corvane::edgeRange(*molecule)) {
        const corvane::BondPtr& bond = corvane::graphEdge(*molecule, edge);
        if (bond && bond->doubleBondStereo() == corvane::StereoZ)
            zBonds.push_back(edge);
    }
    for (const auto& edge : zBonds)
        molecule->enforceDoubleBondGeometry(edge);
    // The skeleton is laid out without the hydrogens of carbon, as the molecule sketcher's
    // Clean lays out a drawing: laid out as atoms they would straighten chains and crowd large
    // structures. They are set around their atoms afterwards. Hydrogens that the query does
    // not hold as atoms take no place.
    if (generate2DDepiction(*molecule, DepictedHydrogens::Query))
        placeHydrogensAroundSkeleton(*molecule);
    // The pairs are in vertex order; placeholder atoms have none.
    for (const auto& [atom, queryAtom] : map.atomPairs)
        if (atom && queryAtom)
            queryAtom->setPosition(atom->position());
    bridge.clear();
}
