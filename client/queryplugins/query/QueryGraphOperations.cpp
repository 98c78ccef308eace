/*
 * Converts between molecules and substructure queries, and edits and measures the resulting query
 * graphs. Building starts with atoms, goes on to the bonds between the atoms taken and ends with
 * stereo constraints, which find their query atoms and bonds through the AtomBondMap filled on the
 * way. Constraints name atoms by vertex index, so merging and splitting keep an old-to-new index
 * map and renumber a clone of each constraint, while query atoms and bonds are shared by pointer.
 * The way back gives a plain molecule with the query's vertex numbering, and the bounding
 * rectangle is measured on such a molecule. Rotating and translating write into the shared query
 * atoms, so other queries holding the same atoms move with them.
 */
#include "query/QueryGraphOperations.h"

#include "chemistry/Atom.h"
#include "chemistry/Bond.h"
#include "chemistry/StereoGeometry.h"
#include "chemistry/TetrahedralCentre.h"
#include "chemistry/WedgeBookkeeping.h"
#include "query/StereoConstraints.h"
#include "query/SubstructureConstraint.h"

#include <boost/graph/connected_components.hpp>
#include <boost/make_shared.hpp>

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>
#include <optional>
#include <set>
#include <tuple>
#include <unordered_set>

using corvane::AtomBondMap;
using corvane::AtomPtr;
using corvane::BondPtr;
using corvane::Molecule;
using corvane::XYCoordinate;

namespace {

using IndexMap = std::map<QueryAtomId, QueryAtomId>;

// Element that queryToMolecule gives to a vertex whose query atom pointer is empty.
constexpr corvane::ElementType carbon = static_cast<corvane::ElementType>(6);

// True when at least one of the bits is set, so a mask of several bits would not test for all of
// them; the callers here pass a single flag. For example, 0x81 with 0x80 gives 0x80, which is
// true.
bool hasOption(QueryBuildOptions options, QueryBuildOptions bits)
{
    return (options & bits) != 0;
}

// Compares pointers: an atom is found by identity, not by equal element or position.
bool contains(const std::vector<AtomPtr>& atoms, const AtomPtr& atom)
{
    return std::find(atoms.begin(), atoms.end(), atom) != atoms.end();
}

/// Hydrogens are taken with KeepHydrogens, or with TetrahedralStereo when they sit on a stereo
/// centre (`wedgeCentres`: the molecule's wedgeStereoCentreAtoms).
bool takesHydrogen(std::size_t vertex, const Molecule& molecule, QueryBuildOptions options,
                   const std::unordered_set<const corvane::Atom*>& wedgeCentres)
{
    if (hasOption(options, QueryBuildOption::KeepHydrogens))
        return true;
    if (!hasOption(options, QueryBuildOption::TetrahedralStereo))
        return false;
    if (corvane::anyNeighbourChiral(vertex, molecule))
        return true;
    // addTetrahedralStereoConstraint needs three mapped neighbours in the query, and a hydrogen
    // left out here cannot be one of them. One listed neighbour is enough to take the hydrogen.
    for (const std::size_t neighbour : corvane::adjacentVertexRange(molecule, vertex))
        if (wedgeCentres.count(corvane::graphVertex(molecule, neighbour).get()))
            return true;
    return false;
}

// Renumbers a copy because the source query goes on using the constraint with its own indices. The
// map must already hold the new index of the atoms the constraint names.
SubstructureConstraintPtr remappedClone(const SubstructureConstraint& constraint,
                                        const IndexMap& indexMap)
{
    SubstructureConstraintPtr copy(constraint.clone());
    copy->remapAtomIds(indexMap);
    return copy;
}

} // namespace

// queryVertexOf links the two passes: the atom loop records the vertex each taken atom received,
// and the bond loop skips a bond with an end that has no entry. For atoms C0, H1 and O2 with bonds
// 0-1 and 0-2, an empty query and no option that takes the hydrogen, C0 becomes vertex 0 and O2
// vertex 1; bond 0-1 is skipped and bond 0-2 becomes query bond 0-1. Neither the query nor the map
// is cleared first, so the result is added to what they hold.
void buildQueryFromMolecule(const Molecule& molecule, const corvane::MolecularFragment& fragment,
                            SubstructureSearchQuery& query, AtomBondMap& map,
                            QueryBuildOptions options)
{
    // Zero stands for "no restriction": the fragment tests below are then passed over and the
    // whole molecule is taken.
    const std::size_t fragmentAtomCount = fragment.atomCount();
    std::vector<AtomPtr> attachmentAtoms;
    if (fragmentAtomCount != 0)
        attachmentAtoms = fragment.attachmentInnerAtoms();

    // Optional rather than a plain index, because 0 is a valid query vertex and could not also
    // mean "not taken".
    std::vector<std::optional<std::size_t>> queryVertexOf(corvane::vertexCount(molecule));
    const std::unordered_set<const corvane::Atom*> wedgeCentres =
        corvane::wedgeStereoCentreAtoms(molecule);
    for (const auto vertex : corvane::vertexRange(molecule)) {
        const AtomPtr& atom = corvane::graphVertex(molecule, vertex);
        if (!atom)
            continue;
        // Comes before the fragment test, so a hydrogen that belongs to the fragment is dropped as
        // well unless the options take it.
        if (corvane::isHydrogenAtom(atom) &&
            !takesHydrogen(vertex, molecule, options, wedgeCentres))
            continue;
        if (fragmentAtomCount != 0 && !fragment.hasAtom(atom)) {
            if (!hasOption(options, QueryBuildOption::AttachmentAtoms) ||
                !fragment.isAttachmentAtom(atom))
                continue;
            // The outer atom joins the list so that the test just below drops its count
            // constraints as it does for the inner attachment atoms.
            attachmentAtoms.push_back(atom);
        }

        // A copy for this atom only; the full options must stay intact for the next atoms and for
        // the bonds.
        QueryBuildOptions atomOptions = options;
        if (contains(attachmentAtoms, atom)) {
            // The fragment is cut at such an atom, so its counts in the whole molecule are not
            // demanded of a match. Options 0xC (hydrogen and bond count) become 0 here, while
            // 0x10C, which adds AttachmentBondCount, becomes 0x108 and keeps the bond count.
            atomOptions &= ~QueryBuildOption::HydrogenCount;
            if (!hasOption(options, QueryBuildOption::AttachmentBondCount))
                atomOptions &= ~QueryBuildOption::BondCount;
        }
        QueryAtomPtr queryAtom = makeQueryAtomFromAtom(vertex, molecule, atomOptions);
        queryVertexOf[vertex] = query.addAtom(queryAtom);
        map.insertAtom(atom, queryAtom);
    }

    const auto& graph = molecule.graph();
    for (const auto& edge : corvane::edgeRange(molecule)) {
        const auto& source = queryVertexOf[boost::source(edge, graph)];
        const auto& target = queryVertexOf[boost::target(edge, graph)];
        const BondPtr& bond = corvane::graphEdge(molecule, edge);
        if (!source || !target || !bond)
            continue;
        // With a fragment it is not enough that both ends were taken: a bond between two fragment
        // atoms that is not itself part of the fragment is left out, unless it is an attachment
        // bond and those were asked for.
        const bool taken = fragmentAtomCount == 0 || fragment.containsBond(bond) ||
                           (hasOption(options, QueryBuildOption::AttachmentAtoms) &&
                            fragment.isAttachmentBond(bond));
        if (!taken)
            continue;
        QueryBondPtr queryBond = makeQueryBondFromBond(*bond, options);
        query.addBond(*source, *target, queryBond);
        map.insertBond(bond, queryBond);
    }

    // Stereo comes last because it reads neighbours from the query graph and looks up atoms and
    // bonds in the map; run earlier, it would find too few of them and add nothing.
    if (hasOption(options, QueryBuildOption::TetrahedralStereo))
        addTetrahedralStereoConstraints(
            query, molecule, map,
            hasOption(options, QueryBuildOption::TetrahedralMatchUnspecified));
    // The final false makes the constraint store the side relation found from the positions
    // instead of the value 3.
    if (hasOption(options, QueryBuildOption::DoubleBondStereo))
        addDoubleBondStereoConstraints(
            query, molecule, map, hasOption(options, QueryBuildOption::DoubleBondMatchUnspecified),
            false);
}

// Delegates to the default constructor so that the query is fully constructed before it is filled.
// The empty fragment selects the whole molecule, and the pairing map is discarded at the end.
SubstructureSearchQuery::SubstructureSearchQuery(const Molecule& molecule,
                                                 QueryBuildOptions options)
    : SubstructureSearchQuery()
{
    AtomBondMap map;
    buildQueryFromMolecule(molecule, corvane::MolecularFragment(), *this, map, options);
}

SubstructureSearchQuery::SubstructureSearchQuery(const corvane::MolecularFragment& fragment,
                                                 AtomBondMap& map, QueryBuildOptions options)
    : SubstructureSearchQuery()
{
    // A fragment that is a lone hydrogen would otherwise be filtered out as a hydrogen and could
    // leave the query empty. The flag is added to the by-value parameter, so the caller's options
    // do not change.
    if (fragment.atomCount() == 1 && fragment.atoms().front() &&
        fragment.atoms().front()->elementType() == corvane::Hydrogen)
        options |= QueryBuildOption::KeepHydrogens;
    // Bonds and neighbours are read from the parent molecule; without one the query stays empty
    // and the map is left as it was.
    if (fragment.parent())
        buildQueryFromMolecule(*fragment.parent(), fragment, *this, map, options);
}

SubstructureSearchQueryPtr makeQueryFromMolecule(const Molecule& molecule,
                                                 QueryBuildOptions options)
{
    return boost::make_shared<SubstructureSearchQuery>(molecule, options);
}

SubstructureSearchQueryPtr makeQueryFromFragment(const corvane::MolecularFragment& fragment,
                                                 AtomBondMap& map, QueryBuildOptions options)
{
    return boost::make_shared<SubstructureSearchQuery>(fragment, map, options);
}

void addTetrahedralStereoConstraints(SubstructureSearchQuery& query, const Molecule& molecule,
                                     const AtomBondMap& map, bool matchUnspecified)
{
    const std::unordered_set<const corvane::Atom*> wedgeCentres =
        corvane::wedgeStereoCentreAtoms(molecule);
    for (const auto vertex : corvane::vertexRange(molecule)) {
        const AtomPtr& atom = corvane::graphVertex(molecule, vertex);
        if (!atom)
            continue;
        // An atom flagged chiral qualifies with any number of bonds, while one known only from its
        // wedges needs at least four in the molecule. A wedge centre with three bonds and no
        // chiral flag therefore gets no constraint.
        if (atom->isChiral() ||
            (corvane::vertexDegree(molecule, vertex) >= 4 && wedgeCentres.count(atom.get())))
            addTetrahedralStereoConstraint(query, molecule, vertex, map, matchUnspecified);
    }
}

// Perceives the centre in the molecule, then restates its parity for three neighbours in the order
// the query lists them. The query must already hold the centre's bonds, and the map must pair its
// atoms.
void addTetrahedralStereoConstraint(SubstructureSearchQuery& query, const Molecule& molecule,
                                    std::size_t vertex, const AtomBondMap& map,
                                    bool matchUnspecified)
{
    if (vertex >= corvane::vertexCount(molecule))
        return;
    corvane::TetrahedralCentre centre(vertex, molecule);
    if (!centre.hasParity())
        return;
    const QueryAtomPtr centreQueryAtom = map.mappedAtom(centre.centre());
    if (!centreQueryAtom)
        return;
    // The map yields the query atom itself, but the constraint stores vertex indices, so the atom
    // has to be located in the query graph.
    const auto [centreIndex, found] = query.indexOfAtom(centreQueryAtom);
    if (!found)
        return;

    // The two lists run in parallel: entry i of both describes the same neighbour, as a query
    // vertex for the constraint and as a molecule atom for the ligand order.
    std::vector<std::size_t> neighbourIndices;
    std::vector<AtomPtr> neighbourAtoms;
    // Walks the query's neighbours rather than the molecule's, so atoms that were not taken cannot
    // be picked. Three are enough: with their order and the parity fixed, the place of a fourth
    // ligand follows.
    for (const auto neighbour : corvane::adjacentVertexRange(query, centreIndex)) {
        const AtomPtr atom = map.atomMappedTo(corvane::graphVertex(query, neighbour));
        if (!atom)
            continue;
        neighbourIndices.push_back(neighbour);
        neighbourAtoms.push_back(atom);
        if (neighbourIndices.size() == 3)
            break;
    }
    if (neighbourIndices.size() < 3)
        return;

    // Must come before parity() is read: parity belongs to a ligand order, and swapping two
    // ligands reverses its sense.
    centre.setLigandOrder(neighbourAtoms[0], neighbourAtoms[1], neighbourAtoms[2]);
    // A neighbour that is not a ligand of the perceived centre leaves the order unchanged; its
    // parity would then describe other atoms.
    if (centre.ligand2() != neighbourAtoms[0] || centre.ligand3() != neighbourAtoms[1] ||
        centre.ligand4() != neighbourAtoms[2])
        return;

    // The order of the indices matters: it has to be the order just set on the centre.
    // queryToMolecule reads the centre back from atomId1 and the neighbours from atomId2 to
    // atomId4.
    auto constraint = boost::make_shared<TetrahedralStereoConstraint>(
        centreIndex, neighbourIndices[0], neighbourIndices[1], neighbourIndices[2],
        centre.parity());
    constraint->setMatchUnspecified(matchUnspecified);
    query.addSubstructureConstraint(constraint);
}

void addDoubleBondStereoConstraints(SubstructureSearchQuery& query, const Molecule& molecule,
                                    const AtomBondMap& map, bool matchUnspecified, bool either)
{
    for (const auto& edge : corvane::edgeRange(molecule)) {
        const BondPtr& bond = corvane::graphEdge(molecule, edge);
        if (bond && bond->doubleBondStereo() != corvane::NoEZStereo)
            addDoubleBondStereoConstraint(query, molecule, edge, map, matchUnspecified, either);
    }
}

// The bond's E/Z code only decides whether a constraint is wanted. The stored value comes from the
// 2D positions of the query atoms, so these must be set before the call.
void addDoubleBondStereoConstraint(SubstructureSearchQuery& query, const Molecule& molecule,
                                   const Molecule::Edge& edge, const AtomBondMap& map,
                                   bool matchUnspecified, bool either)
{
    const BondPtr& bond = corvane::graphEdge(molecule, edge);
    if (!bond || bond->type() != corvane::Bond::Double ||
        bond->doubleBondStereo() == corvane::NoEZStereo)
        return;
    const QueryBondPtr queryBond = map.mappedBond(bond);
    if (!queryBond)
        return;

    const auto& graph = query.graph();
    std::optional<SubstructureSearchQuery::Edge> queryEdge;
    // The map gives the bond object, not its edge, so the edge is found by comparing pointers; the
    // first edge holding that bond is used.
    for (const auto& candidate : corvane::edgeRange(query))
        if (graph[candidate] == queryBond) {
            queryEdge = candidate;
            break;
        }
    if (!queryEdge)
        return;
    const std::size_t u = boost::source(*queryEdge, graph);
    const std::size_t v = boost::target(*queryEdge, graph);

    // Takes the first neighbour in adjacency order. Which substituent it is does not matter, since
    // the constraint stores the chosen atoms together with the relation measured between them.
    const auto firstNeighbourOtherThan = [&](std::size_t vertex,
                                             std::size_t other) -> std::optional<std::size_t> {
        for (const auto neighbour : corvane::adjacentVertexRange(query, vertex))
            if (neighbour != other)
                return neighbour;
        return std::nullopt;
    };
    const auto h = firstNeighbourOtherThan(u, v);
    const auto t = firstNeighbourOtherThan(v, u);
    if (!h || !t)
        return;

    const auto positionAt = [&](std::size_t vertex) {
        const QueryAtomPtr& atom = graph[vertex];
        return atom ? atom->position() : XYCoordinate();
    };
    // With h at (-1, 1), u at (0, 0), v at (1, 0) and t at (2, 1), h and t lie on the same side of
    // the line through u and v, the case queryToMolecule recognises by the value 0 and marks as Z.
    // Moving t to (2, -1) puts them on opposite sides.
    const int relation =
        corvane::sideRelation(positionAt(*h), positionAt(u), positionAt(v), positionAt(*t));
    // Applies with either as well: the value 3 is stored only where the positions would have
    // determined a side.
    if (relation == corvane::DoubleBondArrangement::Undetermined)
        return;

    auto constraint =
        boost::make_shared<DoubleBondStereoConstraint>(*h, u, v, *t, either ? 3 : relation);
    constraint->setMatchUnspecified(matchUnspecified);
    query.addSubstructureConstraint(constraint);
}

// If the target holds three atoms and the source two, source vertices 0 and 1 become 3 and 4, bond
// 0-1 is added as 3-4, and a constraint on atom 1 is cloned to name atom 4. Atoms must go first,
// since bonds and constraints both need the complete index map.
void mergeQueryInto(SubstructureSearchQuery& target, const SubstructureSearchQuery& source)
{
    // Snapshots, so that merging a query into itself reads only what it held before.
    const std::vector<QueryAtomPtr> atoms = queryAtomList(source);
    std::vector<std::tuple<std::size_t, std::size_t, QueryBondPtr>> bonds;
    const auto& sourceGraph = source.graph();
    for (const auto& edge : corvane::edgeRange(source))
        bonds.emplace_back(boost::source(edge, sourceGraph), boost::target(edge, sourceGraph),
                           sourceGraph[edge]);
    const SubstructureSearchQuery::SubstructureConstraintList constraints =
        source.substructureConstraints();

    // Both hold the same numbering: newIndex for direct lookup when adding bonds, indexMap in the
    // form remapAtomIds takes.
    IndexMap indexMap;
    std::vector<std::size_t> newIndex(atoms.size());
    for (std::size_t index = 0; index < atoms.size(); ++index) {
        // addAtom refuses an empty payload; such a vertex is given an empty query atom instead,
        // so that the indices after it stay aligned.
        const QueryAtomPtr atom = atoms[index] ? atoms[index] : boost::make_shared<QueryAtom>();
        newIndex[index] = target.addAtom(atom);
        indexMap[index] = newIndex[index];
    }
    for (const auto& [u, v, bond] : bonds)
        target.addBond(newIndex[u], newIndex[v], bond);
    for (const auto& constraint : constraints)
        if (constraint)
            target.addSubstructureConstraint(remappedClone(*constraint, indexMap));
}

// Example: four atoms with bonds 0-2 and 1-3 give two queries. The first maps 0 to 0 and 2 to 1,
// the second 1 to 0 and 3 to 1. A constraint on atoms 1 and 3 goes to the second as 0 and 1; one
// on atoms 0 and 1 spans both and is dropped.
std::vector<SubstructureSearchQuery> splitQueryIntoComponents(const SubstructureSearchQuery& query)
{
    const auto& graph = query.graph();
    const std::size_t atomCount = corvane::vertexCount(query);
    // An empty query gives an empty list, not a list with one empty query. It also ensures that
    // component 0 exists for the constraints handled below.
    if (atomCount == 0)
        return {};

    std::vector<int> componentOf(atomCount);
    // Fills componentOf with labels from 0 to componentCount - 1. A plain pointer serves as the
    // property map because the vertices are integer indices.
    const int componentCount = boost::connected_components(graph, componentOf.data());
    std::vector<SubstructureSearchQuery> components(static_cast<std::size_t>(componentCount));
    std::vector<IndexMap> indexMaps(components.size());

    // Ascending order keeps the atoms of a component in their original relative order.
    for (std::size_t vertex = 0; vertex < atomCount; ++vertex) {
        const auto component = static_cast<std::size_t>(componentOf[vertex]);
        const QueryAtomPtr atom = graph[vertex] ? graph[vertex] : boost::make_shared<QueryAtom>();
        indexMaps[component][vertex] = components[component].addAtom(atom);
    }
    for (const auto& edge : corvane::edgeRange(query)) {
        const std::size_t u = boost::source(edge, graph);
        const std::size_t v = boost::target(edge, graph);
        // The label of one end is enough, since a bond joins atoms of the same component; at()
        // therefore finds both ends in that component's map.
        const auto component = static_cast<std::size_t>(componentOf[u]);
        const IndexMap& indexMap = indexMaps[component];
        components[component].addBond(indexMap.at(u), indexMap.at(v), graph[edge]);
    }

    for (const auto& constraint : query.substructureConstraints()) {
        if (!constraint)
            continue;
        const std::vector<QueryAtomId> ids = constraint->atomIds();
        std::set<int> touched;
        // The label -1 marks an id beyond the last vertex and keeps componentOf from being read
        // out of range. Labels form a set, so several atoms of one component count once.
        for (const QueryAtomId id : ids)
            touched.insert(id < atomCount ? componentOf[id] : -1);
        // Atoms in several components, or an id that names no atom: the constraint has no
        // component to go to.
        if (touched.size() > 1 || touched.count(-1) != 0)
            continue;
        // A constraint that names no atoms is bound to no component and goes to the first.
        const auto component = touched.empty() ? 0 : static_cast<std::size_t>(*touched.begin());
        components[component].addSubstructureConstraint(
            remappedClone(*constraint, indexMaps[component]));
    }
    return components;
}

// Atoms are added in vertex order, one per query vertex even where the query atom is empty, so a
// query index is also the molecule's index. Bonds and constraint ids rely on this and are used
// without translation.
corvane::MoleculePtr queryToMolecule(AtomBondMap& map, const SubstructureSearchQuery& query)
{
    auto molecule = boost::make_shared<Molecule>();
    map.clear();
    const auto& graph = query.graph();

    std::vector<AtomPtr> atomAt;
    for (const auto vertex : corvane::vertexRange(query)) {
        const QueryAtomPtr& queryAtom = graph[vertex];
        auto atom = boost::make_shared<corvane::Atom>(queryAtom ? representativeElement(*queryAtom)
                                                                : carbon);
        if (queryAtom && queryAtom->position().isDefined())
            atom->setPosition(queryAtom->position());
        molecule->addAtom(atom);
        // A new atom has no pair yet: appended without the search insertAtom makes.
        map.atomPairs.emplace_back(atom, queryAtom);
        atomAt.push_back(atom);
    }

    for (const auto& edge : corvane::edgeRange(query)) {
        const QueryBondPtr& queryBond = graph[edge];
        corvane::Bond::Type type = corvane::Bond::Single;
        if (queryBond) {
            const auto types = queryBond->bondTypes();
            // A query bond may allow several types but a molecule bond has one; taking the minimum
            // makes the choice independent of the order in which they are listed.
            if (!types.empty())
                type = *std::min_element(types.begin(), types.end());
        }
        auto bond = boost::make_shared<corvane::Bond>(type);
        // Added by vertex index, so that the bond gets an id and a query atom held at two
        // vertices cannot misplace it.
        molecule->addBond(boost::source(edge, graph), boost::target(edge, graph), bond);
        map.bondPairs.emplace_back(bond, queryBond);
    }

    // An id beyond the last vertex gives an empty pointer, and both loops below then skip the
    // constraint.
    const auto atomOf = [&](QueryAtomId id) -> AtomPtr {
        return id < atomAt.size() ? atomAt[id] : AtomPtr();
    };
    for (const auto& constraint : findSubstructureConstraints<DoubleBondStereoConstraint>(query)) {
        // Only the value 0 is turned into a Z mark; bonds under constraints with other values get
        // no stereo code here.
        if (constraint->stereoValue() != 0)
            continue;
        // Ids 2 and 3 are the ends of the double bond; ids 1 and 4 are the neighbours that define
        // the side and are not needed to find it.
        const AtomPtr a = atomOf(constraint->atomId2());
        const AtomPtr b = atomOf(constraint->atomId3());
        if (!a || !b)
            continue;
        if (const BondPtr bond = molecule->bondBetween(a, b))
            bond->setDoubleBondStereo(corvane::StereoZ);
    }
    for (const auto& constraint : findSubstructureConstraints<TetrahedralStereoConstraint>(query)) {
        const AtomPtr centre = atomOf(constraint->atomId1());
        const AtomPtr a = atomOf(constraint->atomId2());
        const AtomPtr b = atomOf(constraint->atomId3());
        const AtomPtr c = atomOf(constraint->atomId4());
        if (!centre || !a || !b || !c)
            continue;
        // Done after all bonds are in place, because the centre is constructed from the molecule
        // together with its atoms.
        molecule->setTetrahedralCentre(
            corvane::TetrahedralCentre(*molecule, centre, a, b, c, constraint->stereoValue()));
    }
    return molecule;
}

// Empty pointers are kept, so that position i in the list is always vertex i; mergeQueryInto
// depends on this for its numbering.
std::vector<QueryAtomPtr> queryAtomList(const SubstructureSearchQuery& query)
{
    std::vector<QueryAtomPtr> atoms;
    atoms.reserve(corvane::vertexCount(query));
    for (const auto vertex : corvane::vertexRange(query))
        atoms.push_back(corvane::graphVertex(query, vertex));
    return atoms;
}

// Also returns 0 when an end of the first bond has no query atom, so 0 does not prove that there
// are no bonds. Ends at (0, 0) and (3, 4) give 5.
double firstBondLength(const SubstructureSearchQuery& query)
{
    if (corvane::edgeCount(query) == 0)
        return 0.0;
    const auto& edge = *corvane::edgeRange(query).begin();
    const QueryAtomPtr& source = corvane::edgeSourceAtom(query, edge);
    const QueryAtomPtr& target = corvane::edgeTargetAtom(query, edge);
    if (!source || !target)
        return 0.0;
    const float dx = target->position().x() - source->position().x();
    const float dy = target->position().y() - source->position().y();
    return static_cast<double>(std::sqrt(dx * dx + dy * dy));
}

// Measures a temporary molecule, so each call converts the whole query; the map is needed only for
// that conversion and is thrown away.
QueryRect queryBoundingRect(const SubstructureSearchQuery& query)
{
    AtomBondMap map;
    const corvane::LayoutRect rect = queryToMolecule(map, query)->boundingRect();
    return {rect.x, rect.y, rect.width, rect.height};
}

bool hasAnyDefinedPosition(const SubstructureSearchQuery& query)
{
    for (const auto vertex : corvane::vertexRange(query)) {
        const QueryAtomPtr& atom = corvane::graphVertex(query, vertex);
        if (atom && atom->position().isDefined())
            return true;
    }
    return false;
}

// Weaker than hasAnyDefinedPosition: a position with just one component set counts here but not
// there.
bool hasAnyPosition(const SubstructureSearchQuery& query)
{
    const XYCoordinate unset;
    for (const auto vertex : corvane::vertexRange(query)) {
        const QueryAtomPtr& atom = corvane::graphVertex(query, vertex);
        if (atom && atom->position().differs(unset))
            return true;
    }
    return false;
}

XYCoordinate queryCentroid(const SubstructureSearchQuery& query)
{
    return centroidOfQueryAtoms(queryAtomList(query));
}

// The early return avoids dividing by zero. An empty pointer contributes a default position and
// still counts in the divisor. Positions (0, 0), (2, 0) and (1, 3) sum to (3, 3) and give (1, 1).
XYCoordinate centroidOfQueryAtoms(const std::vector<QueryAtomPtr>& atoms)
{
    if (atoms.empty())
        return {};
    float sumX = 0.0f;
    float sumY = 0.0f;
    for (const auto& atom : atoms) {
        const XYCoordinate position = atom ? atom->position() : XYCoordinate();
        sumX += position.x();
        sumY += position.y();
    }
    const auto count = static_cast<float>(atoms.size());
    return {sumX / count, sumY / count};
}

void rotateQuery(SubstructureSearchQuery& query, double degrees)
{
    // The centre is that of the defined positions: unset ones would pull it toward the origin
    // and shift the drawing.
    std::vector<QueryAtomPtr> placed;
    for (const auto& atom : queryAtomList(query))
        if (atom && atom->position().isDefined())
            placed.push_back(atom);
    if (placed.empty())
        return;
    // Fixed before the first atom moves, so that all atoms turn about the same point and the
    // drawing keeps its shape.
    const XYCoordinate centre = centroidOfQueryAtoms(placed);
    // Degrees to radians: 90 gives 90 * pi / 180, about 1.571.
    const float radians = static_cast<float>(degrees * std::numbers::pi_v<double>) / 180.0f;
    for (const auto& atom : placed) {
        XYCoordinate position = atom->position();
        position.rotateAbout(radians, centre);
        atom->setPosition(position);
    }
}

void translateQuery(SubstructureSearchQuery& query, float dx, float dy)
{
    for (const auto& atom : queryAtomList(query)) {
        // An atom without a position is left as it is, so shifting the drawing does not make it
        // look placed.
        if (!atom || atom->position().isUndefined())
            continue;
        atom->setPosition(XYCoordinate(atom->position().x() + dx, atom->position().y() + dy));
    }
}
