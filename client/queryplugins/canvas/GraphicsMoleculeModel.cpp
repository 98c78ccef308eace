// The scene molecule as a model: the molecule and the query built from its items, their stereo
// shown as constraints and wedges, and the hydrogen items the toolkit asks for.

#include "canvas/GraphicsMolecule.h"

#include "canvas/CanvasGeometry.h"
#include "canvas/DiagramLayout.h"
#include "canvas/GraphicsAtom.h"
#include "canvas/GraphicsBond.h"
#include "canvas/GraphicsLinker.h"
#include "canvas/SceneItemIndex.h"
#include "chemistry/Molecule.h"
#include "chemistry/MoleculeGraph.h"
#include "chemistry/TetrahedralCentre.h"
#include "chemistry/WedgeBookkeeping.h"
#include "molfiles/KeptHydrogenCounts.h"
#include "molfiles/KeptStereoPerception.h"
#include "molfiles/OEMoleculeBridge.h"
#include "query/Conditions.h"
#include "query/LinkerConstraints.h"
#include "query/QueryAtom.h"
#include "query/QueryBond.h"
#include "query/QueryGraphOperations.h"
#include "query/StereoConstraints.h"
#include "query/SubstructureSearchQuery.h"

#include <QSet>

#include <boost/make_shared.hpp>

#include <set>
#include <unordered_map>

// Carries the drawn scene into chemistry and query objects, and carries a query's stereo back onto
// the scene. molecule() puts the items' own atoms and bonds into a new graph, and query() uses
// that graph to perceive stereo and turn linkers, wedges and double bonds into constraints. The
// apply functions go the other way, setting wedges, double-bond stereo and annotations from a
// query's constraints. The hydrogen functions edit such a graph and then bring the items into line
// with it. The graph shares its atoms and bonds with the items, so a change made through it
// reaches the scene.
corvane::MoleculePtr GraphicsMolecule::molecule() const
{
    auto drawn = boost::make_shared<corvane::Molecule>();
    // The first vertex of each atom, as indexOfAtom finds it, without a scan per bond end.
    std::unordered_map<const corvane::Atom*, std::size_t> vertexOf;
    const QList<GraphicsAtom*> atomItems = atoms();
    vertexOf.reserve(std::size_t(atomItems.size()));
    for (GraphicsAtom* item : atomItems) {
        const corvane::AtomPtr atom = item->atom();
        if (!atom)
            continue;
        // This writes into the atom the item holds, although the method is const. An atom whose
        // position is undefined keeps it so.
        if (atom->position().isDefined())
            atom->setPosition(modelPosition(item->centre(), m_sceneBondLength));
        // addAtom runs before emplace finds the key taken, so two items sharing one atom still
        // give two vertices; bonds then go to the first of them.
        vertexOf.emplace(atom.get(), drawn->addAtom(atom));
    }
    // The flag beside the vertex says whether one was found, as 0 is itself a valid vertex.
    const auto vertexOfItem = [&vertexOf](const GraphicsAtom* item) {
        const auto found = item->atom() ? vertexOf.find(item->atom().get()) : vertexOf.end();
        return found == vertexOf.end() ? std::pair<std::size_t, bool>(0, false)
                                       : std::pair<std::size_t, bool>(found->second, true);
    };
    for (GraphicsBond* item : bonds()) {
        if (!item->bond() || !item->beginAtom() || !item->endAtom())
            continue;
        const auto first = vertexOfItem(item->beginAtom());
        const auto second = vertexOfItem(item->endAtom());
        // A bond with an end that has no vertex is left out.
        if (first.second && second.second)
            drawn->addBond(first.first, second.first, item->bond());
    }
    return drawn;
}

// Query atoms go in first, because bonds and linker constraints name them by vertex; stereo comes
// last, as it needs the perceived drawing. With includeHiddenHydrogens at 0 the display-only
// hydrogens get no vertex, so their bonds and linkers drop out in the lookups below.
SubstructureSearchQueryPtr GraphicsMolecule::query(int includeHiddenHydrogens) const
{
    auto query = boost::make_shared<SubstructureSearchQuery>();
    // Lookups built once per call, so that each step below is linear in the scene: the first
    // vertex of each query atom (as indexOfAtom finds it), and the ends of each drawn bond.
    std::unordered_map<const QueryAtom*, std::size_t> queryVertexOf;
    for (GraphicsAtom* item : atoms()) {
        if (includeHiddenHydrogens == 0 && item->isDisplayOnlyHydrogen())
            continue;
        if (const QueryAtomPtr queryAtom = item->queryAtom()) {
            // Unlike in molecule(), the position is set even where none was defined before.
            queryAtom->setPosition(modelPosition(item->centre(), m_sceneBondLength));
            queryVertexOf.emplace(queryAtom.get(), query->addAtom(queryAtom));
        }
    }
    const auto queryVertex = [&queryVertexOf](const QueryAtomPtr& atom) {
        const auto found = atom ? queryVertexOf.find(atom.get()) : queryVertexOf.end();
        return found == queryVertexOf.end() ? std::pair<std::size_t, bool>(0, false)
                                            : std::pair<std::size_t, bool>(found->second, true);
    };
    // The perception of a drawing read before, unchanged since, serves again.
    if (!m_keptStereo)
        m_keptStereo = std::make_shared<KeptStereoPerception>();
    // molecule() does not filter display-only hydrogens, so vertices here and in the query can
    // differ. For a carbon, a hidden hydrogen and an oxygen, the oxygen is vertex 2 in the drawing
    // but 1 in the query when hidden hydrogens are left out.
    const corvane::MoleculePtr drawn = m_keptStereo->perceived(
        molecule(), [](corvane::Molecule& read) { perceiveStereoKeepingBondTypes(read); });

    for (GraphicsBond* item : bonds()) {
        if (!item->queryBond() || !item->beginAtom() || !item->endAtom())
            continue;
        const auto first = queryVertex(item->beginAtom()->queryAtom());
        const auto second = queryVertex(item->endAtom()->queryAtom());
        if (first.second && second.second)
            query->addBond(first.first, second.first, item->queryBond());
    }
    for (GraphicsLinker* item : linkers()) {
        if (!item->firstAtom() || !item->secondAtom())
            continue;
        const auto first = queryVertex(item->firstAtom()->queryAtom());
        const auto second = queryVertex(item->secondAtom()->queryAtom());
        if (!first.second || !second.second)
            continue;
        // The constraint holds query vertices, not those of the drawn molecule.
        auto constraint = boost::make_shared<LinkerConstraint>(first.first, second.first,
                                                               item->lengthCondition());
        constraint->setCyclicity(item->cyclicity());
        constraint->setLabel(item->label().toStdString());
        query->addSubstructureConstraint(constraint);
    }

    // Pairs drawn atoms and bonds with their query counterparts, so that stereo found on the drawn
    // graph can be expressed on the query.
    const corvane::AtomBondMap map = sceneAtomBondMap(*this);
    // The first edge of each bond, as edgeOfBond finds it.
    std::unordered_map<const corvane::Bond*, corvane::Molecule::Edge> edgeOf;
    for (const auto& edge : corvane::edgeRange(*drawn))
        if (const corvane::BondPtr& bond = corvane::graphEdge(*drawn, edge))
            edgeOf.emplace(bond.get(), edge);
    // A centre gets one constraint, however many wedges start at it. If two bonds are wedged from
    // vertex 4, the second insert fails and the first bond's annotation alone decides
    // matchUnspecified.
    std::set<std::size_t> handledCentres;
    for (GraphicsBond* item : bonds()) {
        const corvane::BondPtr bond = item->bond();
        if (!bond)
            continue;
        const auto edge = edgeOf.find(bond.get());
        if (edge == edgeOf.end())
            continue;
        const bool matchUnspecified = item->annotations().boolValue(matchUnspecifiedChiralityKey);
        // The narrow end of a wedge, as wedgeAtom gives it; its atom is at that vertex, which
        // indexOfAtom would find first unless the atom stands in the graph twice.
        if (const auto [centre, wedged] =
                corvane::wedgeEndOf(bond->wedge(), boost::source(edge->second, drawn->graph()),
                                    boost::target(edge->second, drawn->graph()), 1);
            wedged && corvane::graphVertex(*drawn, centre) && handledCentres.insert(centre).second)
            addTetrahedralStereoConstraint(*query, *drawn, centre, map, matchUnspecified);
        // Three things must hold: the drawn bond has stereo, the query bond still takes a double
        // bond, and the item is not marked as free of a constraint by
        // applyDoubleBondStereoConstraints.
        if (bond->doubleBondStereo() != corvane::NoEZStereo && item->queryBond() &&
            hasBondType(*item->queryBond(), corvane::Bond::Double) &&
            !item->annotations().boolValue(noDoubleBondStereoConstraintKey)) {
            // A missing annotation counts as true, so only a stored false makes the constraint
            // refuse unspecified cis/trans.
            const bool matchUnspecifiedCisTrans =
                !item->annotations().contains(matchUnspecifiedCisTransKey) ||
                item->annotations().boolValue(matchUnspecifiedCisTransKey);
            addDoubleBondStereoConstraint(*query, *drawn, edge->second, map,
                                          matchUnspecifiedCisTrans,
                                          bond->doubleBondStereo() == corvane::StereoEither);
        }
    }
    return query;
}

// Items lacking an atom, bond or query object are not filtered out here, so a pair may hold null
// on either side.
corvane::AtomBondMap sceneAtomBondMap(const GraphicsMolecule& scene)
{
    corvane::AtomBondMap map;
    std::vector<std::pair<corvane::AtomPtr, corvane::AtomBondMap::QueryAtomPtr>> atomPairs;
    for (GraphicsAtom* atom : scene.atoms())
        atomPairs.emplace_back(atom->atom(), atom->queryAtom());
    map.insertAtoms(std::move(atomPairs));
    std::vector<std::pair<corvane::BondPtr, corvane::AtomBondMap::QueryBondPtr>> bondPairs;
    for (GraphicsBond* bond : scene.bonds())
        bondPairs.emplace_back(bond->bond(), bond->queryBond());
    map.insertBonds(std::move(bondPairs));
    return map;
}

// Redraws the wedges from the query's tetrahedral constraints. A constraint is skipped when one of
// its four atoms has no item or no bond suits a wedge; its centre then stays without a wedge from
// here.
void applyChiralityConstraints(GraphicsMolecule& scene, const SubstructureSearchQuery& query,
                               int wedgeOption)
{
    // All wedges are cleared before the first centre is handled; clearing them centre by centre
    // could wipe one just set for a neighbouring centre.
    for (GraphicsBond* bond : scene.bonds())
        if (bond->bond())
            bond->bond()->setWedge(corvane::Bond::PlainWedge);
    // Building the molecule also copies the items' present centres into the atom positions.
    const corvane::MoleculePtr drawn = scene.molecule();
    const SceneItemIndex items(scene);
    for (const auto& constraint : findSubstructureConstraints<TetrahedralStereoConstraint>(query)) {
        GraphicsAtom* centre = items.queryAtomItem(queryAtomAt(query, constraint->atomId1()));
        GraphicsAtom* first = items.queryAtomItem(queryAtomAt(query, constraint->atomId2()));
        GraphicsAtom* second = items.queryAtomItem(queryAtomAt(query, constraint->atomId3()));
        GraphicsAtom* third = items.queryAtomItem(queryAtomAt(query, constraint->atomId4()));
        if (!centre || !first || !second || !third)
            continue;
        const corvane::TetrahedralCentre record(*drawn, centre->atom(), first->atom(),
                                                second->atom(), third->atom(),
                                                constraint->stereoValue());
        const corvane::BondPtr wedgeBond = record.preferredWedgeBond(*drawn, wedgeOption);
        if (!wedgeBond)
            continue;
        wedgeBond->setWedge(record.wedgeCodeForBond(wedgeBond, *drawn));
        // query() reads this annotation back from the wedged bond's item, so the setting survives
        // the round trip.
        if (GraphicsBond* item = items.bondItem(wedgeBond))
            item->annotations().setValue(matchUnspecifiedChiralityKey,
                                         constraint->matchUnspecified());
    }
}

// Sorts the double bonds into those the query constrains, which keep its matchUnspecified setting,
// and the rest, which are marked so that query() adds no constraint for them.
void applyDoubleBondStereoConstraints(GraphicsMolecule& scene, const SubstructureSearchQuery& query)
{
    // Called for its side effect of writing the items' centres into their atoms; the graph itself
    // is not used.
    scene.molecule();
    const SceneItemIndex items(scene);
    QSet<GraphicsBond*> constrained;
    for (const auto& constraint : findSubstructureConstraints<DoubleBondStereoConstraint>(query)) {
        // The constraint's second and third atoms are the ends of the double bond, so the outer
        // two are not needed to find it.
        GraphicsAtom* first = items.queryAtomItem(queryAtomAt(query, constraint->atomId2()));
        GraphicsAtom* second = items.queryAtomItem(queryAtomAt(query, constraint->atomId3()));
        GraphicsBond* bond = first && second ? first->bondTo(second) : nullptr;
        if (!bond)
            continue;
        constrained.insert(bond);
        // Only "either" is written to the bond; a cis or trans value in the constraint leaves the
        // bond's stereo as it is.
        if (constraint->stereoValue() == corvane::StereoEither && bond->bond())
            bond->bond()->setDoubleBondStereo(corvane::StereoEither);
        // A false must be stored too, since query() takes a missing value as true.
        bond->annotations().setValue(matchUnspecifiedCisTransKey, constraint->matchUnspecified());
    }
    // Every other double bond carries no constraint, also one whose cis/trans the drawing only
    // gives once more atoms are drawn on it.
    for (GraphicsBond* bond : scene.bonds())
        if (bond->bond() && !constrained.contains(bond) &&
            (bond->bond()->doubleBondStereo() != corvane::NoEZStereo ||
             (bond->queryBond() && hasBondType(*bond->queryBond(), corvane::Bond::Double))))
            bond->annotations().setValue(noDoubleBondStereoConstraintKey, true);
}

// Completes the hydrogens on the graph first, then adds and removes items to match the edit.
void updateHydrogenItems(GraphicsMolecule& scene)
{
    const corvane::MoleculePtr drawn = scene.molecule();
    if (!drawn)
        return;
    OEMoleculeBridge bridge(drawn.get());
    const HydrogenEdit edit = completeHydrogensKeepingCounts(bridge);
    // One index serves the whole edit; addHydrogenAtomItem enters each new item in it.
    SceneItemIndex items(scene);
    for (const corvane::AtomPtr& hydrogen : edit.added)
        addHydrogenAtomItem(hydrogen, *drawn, scene, items);
    for (const corvane::AtomPtr& hydrogen : edit.removed)
        if (GraphicsAtom* item = items.atomItem(hydrogen))
            scene.removeAtom(item);
}

// Builds an index of the whole scene for a single hydrogen; a caller with several should share one
// through the other overload.
GraphicsAtom* addHydrogenAtomItem(const corvane::AtomPtr& hydrogen,
                                  const corvane::Molecule& molecule, GraphicsMolecule& scene)
{
    SceneItemIndex items(scene);
    return addHydrogenAtomItem(hydrogen, molecule, scene, items);
}

// Gives the hydrogen an item bonded to each neighbour whose item takes hydrogens. Returns null for
// anything but a hydrogen, and also when no neighbour qualifies.
GraphicsAtom* addHydrogenAtomItem(const corvane::AtomPtr& hydrogen,
                                  const corvane::Molecule& molecule, GraphicsMolecule& scene,
                                  SceneItemIndex& items)
{
    if (!hydrogen || hydrogen->elementType() != corvane::Hydrogen)
        return nullptr;
    GraphicsAtom* item = nullptr;
    for (const auto& edge : molecule.outEdgesOfAtom(hydrogen)) {
        GraphicsAtom* neighbour = items.atomItem(molecule.neighbourAcross(edge, hydrogen));
        if (!neighbour || !(neighbour->itemFlags() & TakesHydrogens))
            continue;
        // The item is made only at the first neighbour that qualifies, so no unbonded hydrogen is
        // left in the scene. With two such neighbours it is still one item, with two bonds.
        if (!item) {
            item = scene.createAtomItem(hydrogen);
            items.add(item);
        }
        GraphicsBond* bond =
            scene.addBond(item, neighbour, corvane::graphEdge(molecule.graph(), edge));
        // With several neighbours the last one's tool flag stays on the atom, while each bond
        // takes that of its own neighbour.
        item->setToolFlag(neighbour->toolFlag());
        if (bond)
            bond->setToolFlag(neighbour->toolFlag());
    }
    return item;
}
