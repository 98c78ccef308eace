#include "sketcher/QueryMoleculeConverter.h"

#include "chemistry/Atom.h"
#include "chemistry/Bond.h"
#include "chemistry/RingPerception.h"
#include "molfiles/OEMoleculeBridge.h"
#include "query/LinkerConstraints.h"
#include "query/QueryGraphOperations.h"

#include <optional>
#include <utility>

using corvane::AtomPtr;
using corvane::Bond;
using corvane::Molecule;

namespace {

constexpr int ringLinker = 0;
constexpr int chainLinker = 1;
constexpr auto carbon = static_cast<corvane::ElementType>(6);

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

} // namespace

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

void QueryMoleculeConverter::hydrogensToCarbon()
{
    std::vector<AtomPtr> kept;
    for (const AtomPtr& atom : molecule->atoms()) {
        if (!atom || atom->elementType() != carbon)
            continue;
        for (const AtomPtr& hydrogen : molecule->hydrogenNeighbours(atom, -1))
            if (map.mappedAtom(hydrogen))
                kept.push_back(hydrogen);
    }
    for (const AtomPtr& hydrogen : kept)
        hydrogen->setElementType(carbon);
}

void QueryMoleculeConverter::generateCoordinates()
{
    if (!query || !molecule)
        return;
    addLinkerPlaceholders();
    OEMoleculeBridge bridge(molecule.get());
    bridge.kekulize();
    hydrogensToCarbon();
    std::vector<Molecule::Edge> zBonds;
    for (const auto& edge : corvane::edgeRange(*molecule)) {
        const corvane::BondPtr& bond = corvane::graphEdge(*molecule, edge);
        if (bond && bond->doubleBondStereo() == corvane::StereoZ)
            zBonds.push_back(edge);
    }
    for (const auto& edge : zBonds)
        molecule->enforceDoubleBondGeometry(edge);
    generate2DCoordinates(*molecule);
    // The pairs are in vertex order; placeholder atoms have none.
    for (const auto& [atom, queryAtom] : map.atomPairs)
        if (atom && queryAtom)
            queryAtom->setPosition(atom->position());
    bridge.clear();
}
