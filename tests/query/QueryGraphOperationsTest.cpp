/*
 * Exercises the conversion from molecules to search queries and back, along with merging,
 * splitting and moving queries. Building fills an atom and bond map that pairs molecule objects
 * with query objects, and the stereo functions read that map, so the build has to come before
 * them. Merged and split queries share atom objects with their source, while substructure
 * constraints refer to atoms by index and have to be renumbered. Small molecules with known
 * coordinates let the tests work out sides, parities and centres by hand.
 */
#include "query/QueryGraphOperations.h"

#include "chemistry/Atom.h"
#include "chemistry/Bond.h"
#include "query/AtomConstraints.h"
#include "query/BondConstraints.h"
#include "query/Conditions.h"
#include "query/LinkerConstraints.h"
#include "query/StereoConstraints.h"
#include "query/SubstructureSearcher.h"

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <cmath>
#include <optional>
#include <vector>

using corvane::AtomBondMap;
using corvane::AtomPtr;
using corvane::Bond;
using corvane::BondPtr;
using corvane::ElementType;
using corvane::MolecularFragment;
using corvane::Molecule;
using corvane::MoleculePtr;
using corvane::XYCoordinate;

namespace {

// Casts of atomic numbers; the integers expected of converted molecules further down rest on the
// same numbering.
constexpr ElementType carbon = static_cast<ElementType>(6);
constexpr ElementType nitrogen = static_cast<ElementType>(7);
constexpr ElementType oxygen = static_cast<ElementType>(8);

// Returns the new atom's index. Indices follow the order of the calls, and the tests depend on
// this when they name atoms by number.
std::size_t addAtom(Molecule& molecule, ElementType element, float x, float y)
{
    auto atom = boost::make_shared<corvane::Atom>(element);
    atom->setPosition({x, y});
    return molecule.addAtom(atom);
}

// Hands back the very bond object given to the molecule, so a caller can still set its wedge or
// stereo after it has been added. The type is a plain integer: 1 for single, 2 for double.
BondPtr addBond(Molecule& molecule, std::size_t u, std::size_t v, int type = 1)
{
    auto bond = boost::make_shared<Bond>(static_cast<Bond::Type>(type));
    molecule.addBond(u, v, bond);
    return bond;
}

/// H3C-CH3 with its six hydrogens drawn.
MoleculePtr ethaneWithHydrogens()
{
    auto molecule = boost::make_shared<Molecule>();
    const auto c0 = addAtom(*molecule, carbon, 0, 0);
    const auto c1 = addAtom(*molecule, carbon, 1.5f, 0);
    addBond(*molecule, c0, c1);
    // The hydrogens are added in turn to both carbons, which makes vertices 2, 4 and 6 belong to
    // the first carbon and 3, 5 and 7 to the second. The molecule thus has 8 atoms and 7 bonds.
    for (int index = 0; index < 3; ++index) {
        addBond(*molecule, c0, addAtom(*molecule, corvane::Hydrogen, -1, float(index)));
        addBond(*molecule, c1, addAtom(*molecule, corvane::Hydrogen, 2.5f, float(index)));
    }
    return molecule;
}

/// An R-labelled carbon at the origin with N above (solid wedge, narrow end at the carbon), O
/// to the right and a methyl lower left; the bonds leave the carbon in that order.
MoleculePtr wedgedCentre(int wedgeCode = Bond::SolidNarrowAtSource)
{
    auto molecule = boost::make_shared<Molecule>();
    const auto centre = addAtom(*molecule, carbon, 0, 0);
    // The centre is the source of the bond, so a wedge that is narrow at its source has its narrow
    // end here. Passing another code turns the drawing into its mirror image.
    addBond(*molecule, centre, addAtom(*molecule, nitrogen, 0, 1))->setWedge(wedgeCode);
    addBond(*molecule, centre, addAtom(*molecule, oxygen, 1, 0));
    addBond(*molecule, centre, addAtom(*molecule, carbon, -1, -1));
    // The label stays R whatever wedge code was passed. Tests that use a hashed wedge therefore
    // show whether the drawing or the label is decisive.
    corvane::graphVertex(*molecule, centre)->setCipLabel(corvane::CipR);
    return molecule;
}

// Adds up the constraints of one class over all query atoms, so a total of 3 may be one on each of
// three atoms. Callers use it where the number matters and not its distribution.
template <class T> std::size_t countAtomConstraints(const SubstructureSearchQuery& query)
{
    std::size_t count = 0;
    for (const auto& atom : queryAtomList(query))
        count += findAtomConstraints<T>(*atom).size();
    return count;
}

QueryAtomPtr queryAtomAt(float x, float y)
{
    auto atom = boost::make_shared<QueryAtom>(carbon);
    atom->setPosition({x, y});
    return atom;
}

} // namespace

TEST(BuildQueryFromMolecule, HydrogensFollowTheOptions)
{
    const MoleculePtr ethane = ethaneWithHydrogens();
    // Without further bits drawn hydrogens are left out and ethane shrinks to two carbons and one
    // bond. Bit 0x20 keeps them, giving 8 and 7. Bit 0x80 asks for stereo, which takes a hydrogen
    // just where a stereo centre needs it.
    const struct
    {
        QueryBuildOptions options;
        std::size_t atoms;
        std::size_t bonds;
    } cases[] = {
        {0x1, 2, 1}, {0x21, 8, 7}, {0x81, 2, 1}, // no stereo centre: stereo takes no hydrogen
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options);
        SubstructureSearchQuery query;
        AtomBondMap map;
        // The empty fragment stands for the whole molecule here. A fragment that does name atoms
        // but finds none of them is treated differently and gives an empty query.
        buildQueryFromMolecule(*ethane, MolecularFragment(), query, map, c.options);
        EXPECT_EQ(corvane::vertexCount(query), c.atoms);
        EXPECT_EQ(corvane::edgeCount(query), c.bonds);
        // The map pairs the molecule's objects (first) with the query's (second), in order.
        ASSERT_EQ(map.atomPairs.size(), c.atoms);
        ASSERT_EQ(map.bondPairs.size(), c.bonds);
        for (std::size_t index = 0; index < c.atoms; ++index)
            EXPECT_EQ(map.atomPairs[index].second, corvane::graphVertex(query, index));
        EXPECT_EQ(map.atomPairs[0].first, corvane::graphVertex(*ethane, 0));
        // The carbon to carbon bond was added first in the molecule and must come first in the
        // query too, so edge order is kept even when hydrogen bonds are skipped.
        EXPECT_EQ(map.mappedBond(corvane::graphEdge(*ethane, *corvane::edgeRange(*ethane).begin())),
                  corvane::graphEdge(query, *corvane::edgeRange(query).begin()));
        // Every query atom carries its atom's element and position.
        for (const auto& [atom, queryAtom] : map.atomPairs) {
            EXPECT_TRUE(queryAtom->isSingleElement(atom->elementType()));
            EXPECT_EQ(queryAtom->position(), atom->position());
        }
    }
}

TEST(BuildQueryFromMolecule, HydrogenOnChiralCarbonIsTakenForStereo)
{
    auto molecule = boost::make_shared<Molecule>();
    const auto centre = addAtom(*molecule, carbon, 0, 0);
    addBond(*molecule, centre, addAtom(*molecule, corvane::Hydrogen, 0, 1));
    corvane::graphVertex(*molecule, centre)->setCipLabel(corvane::CipR);

    // The CIP label is what marks the carbon as chiral here, since it has a single neighbour. With
    // the stereo bit its hydrogen is taken along, giving 2 atoms; with the element bit alone the
    // hydrogen is dropped and 1 remains.
    EXPECT_EQ(corvane::vertexCount(SubstructureSearchQuery(*molecule, 0x80)), 2u);
    EXPECT_EQ(corvane::vertexCount(SubstructureSearchQuery(*molecule, 0x1)), 1u);
}

TEST(BuildQueryFromMolecule, FragmentWithAttachments)
{
    // C0-C1-C2 with the fragment {C1}.
    auto chain = boost::make_shared<Molecule>();
    for (int index = 0; index < 3; ++index)
        addAtom(*chain, carbon, float(index), 0);
    addBond(*chain, 0, 1);
    addBond(*chain, 1, 2);
    MolecularFragment fragment(chain);
    // The fragment holds the middle atom but neither of its bonds, so both bonds lead out of the
    // fragment and are attachment bonds.
    fragment.addAtom(corvane::graphVertex(*chain, 1));

    // Atoms whose bonds are cut do not get counts from the whole molecule, because a count would
    // forbid or demand neighbours that the fragment says nothing about. Bit 0x40 brings the outer
    // atoms in, and 0x100 restores the bond counts but not the hydrogen counts.
    const struct
    {
        QueryBuildOptions options;
        std::size_t atoms;
        std::size_t bondCounts;
    } cases[] = {
        {0x1 | 0x4 | 0x8, 1, 0},                // inner atom only, no hydrogen or bond count
        {0x1 | 0x40 | 0x4 | 0x8, 3, 0},         // outer atoms and attachment bonds taken
        {0x1 | 0x40 | 0x4 | 0x8 | 0x100, 3, 3}, // bond counts kept on attachment atoms
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options);
        AtomBondMap map;
        const auto query = makeQueryFromFragment(fragment, map, c.options);
        EXPECT_EQ(corvane::vertexCount(*query), c.atoms);
        // The atoms taken form an unbranched chain, so there is one bond fewer than atoms: none
        // for the single atom and two for all three.
        EXPECT_EQ(corvane::edgeCount(*query), c.atoms - 1);
        EXPECT_EQ(countAtomConstraints<HydrogenCountConstraint>(*query), 0u);
        EXPECT_EQ(countAtomConstraints<BondCountConstraint>(*query), c.bondCounts);
        // Query atoms keep the molecule's vertex order. Alone, the middle atom is query atom 0;
        // with the outer atoms included, chain atom 0 takes that place.
        EXPECT_EQ(map.atomMappedTo(corvane::graphVertex(*query, 0)),
                  corvane::graphVertex(*chain, c.atoms == 1 ? 1 : 0));
    }
}

TEST(BuildQueryFromMolecule, BadInputGivesEmptyQueries)
{
    const MoleculePtr ethane = ethaneWithHydrogens();
    AtomBondMap map;

    EXPECT_EQ(corvane::vertexCount(*makeQueryFromMolecule(Molecule(), 0xEC0A1)), 0u);

    // A fragment naming atoms of another molecule selects nothing of this one.
    MolecularFragment foreign(ethane);
    foreign.addAtom(boost::make_shared<corvane::Atom>(carbon));
    // The fragment is not empty, so it must not fall back to the whole molecule. Nothing it names
    // can be found, and the query has no atoms.
    EXPECT_EQ(corvane::vertexCount(*makeQueryFromFragment(foreign, map, 0x41)), 0u);

    // Without a parent there is nothing to build from.
    MolecularFragment orphan;
    orphan.addAtom(corvane::graphVertex(*ethane, 0));
    EXPECT_EQ(corvane::vertexCount(*makeQueryFromFragment(orphan, map, 0x1)), 0u);
    // Neither failed build may leave pairs behind. The stereo calls below also need this map to be
    // empty.
    EXPECT_TRUE(map.atomPairs.empty());

    // A stereo centre outside the molecule, or not mapped, adds nothing.
    SubstructureSearchQuery query;
    addTetrahedralStereoConstraint(query, *wedgedCentre(), 99, map, false);
    // Vertex 0 is a true stereo centre, unlike 99, but with an empty map it has no partner in the
    // query, so no constraint can name it.
    addTetrahedralStereoConstraint(query, *wedgedCentre(), 0, map, false);
    EXPECT_TRUE(query.substructureConstraints().empty());
}

TEST(BuildQueryFromMolecule, LoneHydrogenFragmentKeepsItsHydrogen)
{
    const MoleculePtr ethane = ethaneWithHydrogens();
    MolecularFragment fragment(ethane);
    // Vertex 2 is a hydrogen. The options would normally leave it out, but that would empty the
    // query, so a fragment made up of one hydrogen keeps it.
    fragment.addAtom(corvane::graphVertex(*ethane, 2));
    AtomBondMap map;
    const SubstructureSearchQuery query(fragment, map, 0x1);
    ASSERT_EQ(corvane::vertexCount(query), 1u);
    EXPECT_TRUE(corvane::graphVertex(query, 0)->isSingleElement(corvane::Hydrogen));
    EXPECT_EQ(map.atomPairs.size(), 1u);
}

TEST(TetrahedralStereoConstraints, WedgedCentreGetsItsConstraintAndMatchesItself)
{
    const MoleculePtr molecule = wedgedCentre();
    const auto query = makeQueryFromMolecule(*molecule, QueryBuildOption::SketcherStructure);
    const auto constraints = findSubstructureConstraints<TetrahedralStereoConstraint>(*query);
    ASSERT_EQ(constraints.size(), 1u);
    const auto& constraint = *constraints.front();
    // The centre comes first, followed by its neighbours in the order in which their bonds leave
    // it: nitrogen, oxygen and the methyl carbon. Three neighbours are enough; the place of the
    // fourth is left open.
    EXPECT_EQ(constraint.atomIds(), (std::vector<QueryAtomId>{0, 1, 2, 3}));
    // Perceived (N, O, C) with parity 1; reordered to (none, N, O, C): a four-cycle, odd.
    EXPECT_EQ(constraint.stereoValue(), 2);
    EXPECT_FALSE(constraint.matchUnspecified()); // the sketcher's word lacks 0x10000

    SubstructureSearcher searcher;
    // The structure has to find itself exactly once: the centre is the one carbon with three
    // neighbours, and those are three different elements.
    EXPECT_EQ(searcher.search(*molecule, query).size(), 1u);
    // The hashed drawing has the same atoms, bonds and CIP label, so the wedge alone makes the
    // difference. The search compares the drawn geometry and rejects the mirror image.
    EXPECT_TRUE(searcher.search(*wedgedCentre(Bond::HashedNarrowAtSource), query).empty());
}

TEST(TetrahedralStereoConstraints, CentreWithTwoMappedNeighboursGetsNone)
{
    const MoleculePtr molecule = wedgedCentre();
    MolecularFragment fragment(molecule);
    // Takes the centre, the nitrogen and the oxygen but leaves out the methyl carbon. The wedge
    // and the R label are still there, yet two neighbours do not fix a handedness and no
    // constraint may result.
    for (std::size_t vertex = 0; vertex < 3; ++vertex)
        fragment.addAtom(corvane::graphVertex(*molecule, vertex));
    fragment.addBond(molecule->bondBetween(corvane::graphVertex(*molecule, 0),
                                           corvane::graphVertex(*molecule, 1)));
    fragment.addBond(molecule->bondBetween(corvane::graphVertex(*molecule, 0),
                                           corvane::graphVertex(*molecule, 2)));
    AtomBondMap map;
    const auto query = makeQueryFromFragment(fragment, map, 0x81);
    EXPECT_EQ(corvane::vertexCount(*query), 3u);
    EXPECT_TRUE(query->substructureConstraints().empty());
}

TEST(DoubleBondStereoConstraints, SidesOfTheSubstituents)
{
    // The double bond lies on the x axis, so the sign of y gives a substituent's side. Same side
    // is 0, opposite sides are 1, and the either flag overrides both with 3. A substituent at (-1,
    // 0) lies on the axis and has no side, so there is no constraint, even with the either flag
    // set.
    const struct
    {
        const char* name;
        XYCoordinate first;
        XYCoordinate last;
        bool either;
        std::optional<int> stereoValue;
    } cases[] = {
        {"both above", {0, 1}, {1, 1}, false, 0},
        {"above and below", {0, 1}, {1, -1}, false, 1},
        {"either", {0, 1}, {1, -1}, true, 3},
        {"on the bond's line", {-1, 0}, {1, 1}, true, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // C0-C1=C2-C3 with C1 at (0, 0) and C2 at (1, 0).
        Molecule butene;
        addAtom(butene, carbon, c.first.x(), c.first.y());
        addAtom(butene, carbon, 0, 0);
        addAtom(butene, carbon, 1, 0);
        addAtom(butene, carbon, c.last.x(), c.last.y());
        addBond(butene, 0, 1);
        // Every row carries the same E label although the expected values differ. The value is
        // thus taken from the coordinates and not from the label.
        addBond(butene, 1, 2, 2)->setDoubleBondStereo(corvane::StereoE);
        addBond(butene, 2, 3);

        SubstructureSearchQuery query;
        AtomBondMap map;
        // Built without the stereo option, so that the query has no stereo constraint yet and the
        // map is filled. The next call needs the map to translate the molecule's atoms into query
        // indices.
        buildQueryFromMolecule(butene, MolecularFragment(), query, map, 0x1);
        // The fourth argument becomes the constraint's flag for accepting unspecified stereo,
        // which is checked below; the fifth is the either flag of the row.
        addDoubleBondStereoConstraints(query, butene, map, true, c.either);
        const auto constraints = findSubstructureConstraints<DoubleBondStereoConstraint>(query);
        if (!c.stereoValue) {
            EXPECT_TRUE(constraints.empty());
            continue;
        }
        ASSERT_EQ(constraints.size(), 1u);
        EXPECT_EQ(constraints.front()->atomIds(), (std::vector<QueryAtomId>{0, 1, 2, 3}));
        EXPECT_EQ(constraints.front()->stereoValue(), *c.stereoValue);
        EXPECT_TRUE(constraints.front()->matchUnspecified());
    }
}

TEST(DoubleBondStereoConstraints, BuilderAddsThemUnderItsOption)
{
    Molecule butene;
    for (const XYCoordinate& position :
         {XYCoordinate(0, 1), XYCoordinate(0, 0), XYCoordinate(1, 0), XYCoordinate(1, 1)})
        addAtom(butene, carbon, position.x(), position.y());
    addBond(butene, 0, 1);
    addBond(butene, 1, 2, 2)->setDoubleBondStereo(corvane::StereoZ);
    addBond(butene, 2, 3);
    // Both outer atoms have y = 1 and the double bond lies at y = 0, so they are on the same side
    // and the value is 0. Here the builder adds the constraint by itself, while the plain element
    // option in the last check adds none.
    const auto constraints = findSubstructureConstraints<DoubleBondStereoConstraint>(
        *makeQueryFromMolecule(butene, QueryBuildOption::SketcherStructure));
    ASSERT_EQ(constraints.size(), 1u);
    EXPECT_EQ(constraints.front()->stereoValue(), 0);
    EXPECT_TRUE(constraints.front()->matchUnspecified()); // 0x80000
    EXPECT_TRUE(makeQueryFromMolecule(butene, 0x1)->substructureConstraints().empty());
}

TEST(MergeQueryInto, SharesAtomsAndJoinsConstraintsByAnd)
{
    SubstructureSearchQuery target;
    target.addAtomOfElement(carbon);

    SubstructureSearchQuery source;
    for (int index = 0; index < 4; ++index)
        source.addAtomOfElement(nitrogen);
    source.addBondOfType(0, 1, Bond::Single);
    source.addBondOfType(2, 3, Bond::Double);
    source.addSubstructureConstraint(
        boost::make_shared<TetrahedralStereoConstraint>(0, 1, 2, 3, 1));
    source.addSubstructureConstraintWithOperator(
        chemistry::Or, boost::make_shared<LinkerConstraint>(1, 3, Conditions::makeEqualTo(2)));

    // The target already holds one atom, so every source index goes up by 1: the constraint on 0,
    // 1, 2, 3 becomes 1, 2, 3, 4 and the linker between 1 and 3 becomes 2 and 4.
    mergeQueryInto(target, source);
    ASSERT_EQ(corvane::vertexCount(target), 5u);
    EXPECT_EQ(corvane::edgeCount(target), 2u);
    // Atoms are shared by pointer, so editing one through either query changes both. The
    // constraints are separate copies, because renumbering them in place would break the source.
    for (std::size_t index = 0; index < 4; ++index)
        EXPECT_EQ(corvane::graphVertex(target, index + 1), corvane::graphVertex(source, index));
    ASSERT_EQ(target.substructureConstraints().size(), 2u);
    EXPECT_NE(target.substructureConstraints()[0], source.substructureConstraints()[0]);
    EXPECT_EQ(target.substructureConstraints()[0]->atomIds(),
              (std::vector<QueryAtomId>{1, 2, 3, 4}));
    EXPECT_EQ(target.substructureConstraints()[1]->atomIds(), (std::vector<QueryAtomId>{2, 4}));
    // The source joined its linker constraint with OR. In the target it arrives with the default
    // AND, so the operators of a source do not survive a merge.
    EXPECT_EQ(target.operatorBefore(target.substructureConstraints()[1]),
              chemistry::HighPrecedenceAnd);
    // The source is untouched.
    EXPECT_EQ(source.substructureConstraints()[0]->atomIds(),
              (std::vector<QueryAtomId>{0, 1, 2, 3}));

    // Merging a query into itself doubles it once.
    mergeQueryInto(source, source);
    EXPECT_EQ(corvane::vertexCount(source), 8u);
    EXPECT_EQ(corvane::edgeCount(source), 4u);
    EXPECT_EQ(source.substructureConstraints().size(), 4u);
}

TEST(SplitQueryIntoComponents, ConstraintsFollowTheirAtoms)
{
    // Component A: 0-1; component B: 2-3, 2-4, 2-5 (vertex order interleaved with A's).
    SubstructureSearchQuery query;
    for (int index = 0; index < 6; ++index)
        query.addAtomOfElement(carbon);
    query.addBondOfType(2, 3, Bond::Single);
    query.addBondOfType(0, 1, Bond::Single);
    query.addBondOfType(2, 4, Bond::Single);
    query.addBondOfType(2, 5, Bond::Single);
    query.addSubstructureConstraint(
        boost::make_shared<LinkerConstraint>(1, 3, Conditions::makeEqualTo(2))); // across: dropped
    query.addSubstructureConstraint(boost::make_shared<TetrahedralStereoConstraint>(2, 3, 4, 5, 1));
    query.addSubstructureConstraint(
        boost::make_shared<TetrahedralStereoConstraint>(2, 3, 4, 77, 1)); // no atom 77: dropped

    // Components come in the order of their lowest vertex. Although bond 2-3 was added first, the
    // pair holding vertex 0 is component 0.
    const auto components = splitQueryIntoComponents(query);
    ASSERT_EQ(components.size(), 2u);
    EXPECT_EQ(corvane::vertexCount(components[0]), 2u);
    EXPECT_EQ(corvane::edgeCount(components[0]), 1u);
    EXPECT_EQ(corvane::vertexCount(components[1]), 4u);
    EXPECT_EQ(corvane::edgeCount(components[1]), 3u);
    // The components share atoms and bonds with the query. Just the indices differ: query atom 2
    // is atom 0 of the second component.
    EXPECT_EQ(corvane::graphVertex(components[0], 1), corvane::graphVertex(query, 1));
    EXPECT_EQ(corvane::graphVertex(components[1], 0), corvane::graphVertex(query, 2));
    EXPECT_EQ(corvane::graphEdge(components[1], *corvane::edgeRange(components[1]).begin()),
              corvane::graphEdge(query, *corvane::edgeRange(query).begin()));

    // A constraint needs all its atoms inside one component. The linker from 1 to 3 spans both and
    // is lost, and so is the one naming atom 77. The constraint on 2, 3, 4, 5 fits and is
    // renumbered to 0, 1, 2, 3.
    EXPECT_TRUE(components[0].substructureConstraints().empty());
    ASSERT_EQ(components[1].substructureConstraints().size(), 1u);
    EXPECT_EQ(components[1].substructureConstraints()[0]->atomIds(),
              (std::vector<QueryAtomId>{0, 1, 2, 3}));

    EXPECT_TRUE(splitQueryIntoComponents(SubstructureSearchQuery()).empty());
}

TEST(QueryToMolecule, RepresentativeAtomsBondsAndStereo)
{
    // 0(N)-1(no constraint)=2(H or O)-3-4, bond 0-1 double or single, 1-2 unconstrained,
    // 2-3 double, 3-4 single.
    SubstructureSearchQuery query;
    query.addAtom(queryAtomAt(0, 0));
    auto first = boost::make_shared<QueryAtom>(nitrogen);
    query.addAtom(first); // vertex 1 has no position
    auto third = boost::make_shared<QueryAtom>();
    third->addConstraint(boost::make_shared<ElementTypeConstraint>(
        std::vector<ElementType>{corvane::Hydrogen, oxygen}));
    third->setPosition({2, 0});
    query.addAtom(third);
    query.addAtom(queryAtomAt(3, 0));
    query.addAtom(queryAtomAt(4, 1));
    auto singleOrDouble = boost::make_shared<QueryBond>(Bond::Double);
    // Adds single to the same constraint that already holds double, so the bond has one list with
    // two alternatives and not two constraints to be met together.
    boost::dynamic_pointer_cast<BondTypeConstraint>(singleOrDouble->constraints().front())
        ->addBondType(Bond::Single);
    query.addBond(0, 1, singleOrDouble);
    query.addBond(1, 2, boost::make_shared<QueryBond>());
    query.addBondOfType(2, 3, Bond::Double);
    query.addBondOfType(3, 4, Bond::Single);
    query.addSubstructureConstraint(boost::make_shared<DoubleBondStereoConstraint>(1, 2, 3, 4, 0));
    query.addSubstructureConstraint(boost::make_shared<TetrahedralStereoConstraint>(9, 1, 2, 3, 1));

    AtomBondMap map;
    // Puts an outdated pair into the map. Had it survived, there would be six atom pairs and the
    // first one would not belong to the new molecule.
    map.insertAtom(boost::make_shared<corvane::Atom>(carbon), first); // cleared first
    const MoleculePtr molecule = queryToMolecule(map, query);
    ASSERT_EQ(molecule->atomCount(), 5u);
    // The third atom allows hydrogen or oxygen and becomes oxygen, as hydrogen is passed over when
    // another element is listed.
    const std::vector<int> elements = {6, 7, 8, 6, 6};
    // The first bond lists double ahead of single and still becomes single, so the conversion does
    // not follow list order as representativeBondType does. The unconstrained bond also becomes
    // single.
    const std::vector<int> bondTypes = {1, 1, 2, 1};
    ASSERT_EQ(map.atomPairs.size(), 5u);
    ASSERT_EQ(map.bondPairs.size(), 4u);
    for (std::size_t index = 0; index < 5; ++index) {
        const AtomPtr& atom = corvane::graphVertex(*molecule, index);
        EXPECT_EQ(atom->elementType(), elements[index]);
        EXPECT_EQ(map.atomPairs[index].first, atom);
        EXPECT_EQ(map.atomPairs[index].second, corvane::graphVertex(query, index));
    }
    EXPECT_TRUE(corvane::graphVertex(*molecule, 1)->position().isUndefined());
    EXPECT_EQ(corvane::graphVertex(*molecule, 2)->position(), XYCoordinate(2, 0));
    std::size_t index = 0;
    for (const auto& edge : corvane::edgeRange(*molecule)) {
        const BondPtr& bond = corvane::graphEdge(*molecule, edge);
        EXPECT_EQ(bond->type(), bondTypes[index]);
        EXPECT_EQ(bond->id(), int(index));
        // The stereo constraint names atoms 1, 2, 3 and 4, so it concerns the bond between the
        // middle two, which is bond 2. Its value 0, same side, comes out as Z; the other bonds get
        // no stereo.
        EXPECT_EQ(bond->doubleBondStereo(), index == 2 ? corvane::StereoZ : corvane::NoEZStereo);
        EXPECT_EQ(map.bondPairs[index].first, bond);
        ++index;
    }
    // A tetrahedral constraint naming an atom the query does not have sets no centre.
    EXPECT_TRUE(molecule->stereoCentres().empty());
}

TEST(QueryToMolecule, TetrahedralConstraintBecomesACentre)
{
    const MoleculePtr source = wedgedCentre();
    const auto query = makeQueryFromMolecule(*source, QueryBuildOption::SketcherStructure);
    AtomBondMap map;
    const MoleculePtr molecule = queryToMolecule(map, *query);
    ASSERT_EQ(molecule->stereoCentres().size(), 1u);
    const auto& centre = molecule->stereoCentres().front();
    EXPECT_EQ(centre.centre(), corvane::graphVertex(*molecule, 0));
    // The constraint lists three neighbours with the open place in front, so the nitrogen at
    // vertex 1 is the second ligand and not the first. Keeping that order lets the stereo value 2
    // pass over unchanged as the parity.
    EXPECT_EQ(centre.ligand2(), corvane::graphVertex(*molecule, 1));
    EXPECT_EQ(centre.parity(), 2);
}

TEST(QueryGeometry, PositionsAndMeasures)
{
    SubstructureSearchQuery empty;
    EXPECT_TRUE(queryCentroid(empty).isUndefined());
    EXPECT_EQ(firstBondLength(empty), 0.0);
    EXPECT_FALSE(hasAnyDefinedPosition(empty));
    EXPECT_FALSE(hasAnyPosition(empty));

    SubstructureSearchQuery unplaced;
    unplaced.addAtomOfElement(carbon);
    unplaced.addAtomOfElement(carbon);
    // Atoms without positions must not enter the rectangle, otherwise the unset coordinate would
    // end up as one of its edges. The result is the default rectangle.
    EXPECT_EQ(queryBoundingRect(unplaced), QueryRect{});

    SubstructureSearchQuery halfPlaced;
    // Here x is set and y is not. The two predicates differ on this case: a defined position needs
    // both coordinates, while having any position needs just one.
    halfPlaced.addAtom(queryAtomAt(1, corvane::unsetCoordinate));
    EXPECT_FALSE(hasAnyDefinedPosition(halfPlaced));
    EXPECT_TRUE(hasAnyPosition(halfPlaced));

    SubstructureSearchQuery chain;
    chain.addAtom(queryAtomAt(0, 0));
    chain.addAtom(queryAtomAt(1.5f, 0));
    chain.addAtom(queryAtomAt(1.5f, 3));
    chain.addBondOfType(0, 1, Bond::Single);
    chain.addBondOfType(1, 2, Bond::Single);
    EXPECT_DOUBLE_EQ(firstBondLength(chain), 1.5);
    const QueryRect rect = queryBoundingRect(chain);
    EXPECT_DOUBLE_EQ(rect.left, 0.0);
    // The top edge is the smallest y, so the rectangle extends from (0, 0) by 1.5 in width and 3
    // in height.
    EXPECT_DOUBLE_EQ(rect.top, 0.0);
    EXPECT_FLOAT_EQ(float(rect.width), 1.5f);
    EXPECT_FLOAT_EQ(float(rect.height), 3.0f);
    EXPECT_TRUE(hasAnyDefinedPosition(chain));
    // The centroid is the mean of the atoms and not the middle of the rectangle: (0 + 1.5 + 1.5) /
    // 3 = 1 and (0 + 0 + 3) / 3 = 1, whereas the rectangle's middle is (0.75, 1.5).
    EXPECT_EQ(queryCentroid(chain), XYCoordinate(1, 1));
}

TEST(QueryGeometry, MovesKeepUndefinedPositions)
{
    SubstructureSearchQuery query;
    query.addAtom(queryAtomAt(0, 0));
    query.addAtom(queryAtomAt(2, 0));
    query.addAtom(boost::make_shared<QueryAtom>(carbon)); // no position

    // Shifting an undefined position would turn it into an ordinary point somewhere far off, so
    // the unplaced atom has to be passed over.
    translateQuery(query, 1, 2);
    EXPECT_EQ(corvane::graphVertex(query, 0)->position(), XYCoordinate(1, 2));
    EXPECT_EQ(corvane::graphVertex(query, 1)->position(), XYCoordinate(3, 2));
    EXPECT_TRUE(corvane::graphVertex(query, 2)->position().isUndefined());

    // A full turn has to bring the atoms back to where they were. The comparison needs a tolerance
    // because the sine and cosine of the angle are rounded.
    rotateQuery(query, 360);
    EXPECT_NEAR(corvane::graphVertex(query, 0)->position().x(), 1, 1e-5);
    EXPECT_NEAR(corvane::graphVertex(query, 0)->position().y(), 2, 1e-5);
    EXPECT_NEAR(corvane::graphVertex(query, 1)->position().x(), 3, 1e-5);

    // A quarter turn about the centre of the placed atoms (2, 2), as Molecule::rotate turns.
    rotateQuery(query, 90);
    EXPECT_NEAR(corvane::graphVertex(query, 0)->position().x(), 2, 1e-5);
    EXPECT_NEAR(corvane::graphVertex(query, 0)->position().y(), 3, 1e-5);
    EXPECT_NEAR(corvane::graphVertex(query, 1)->position().x(), 2, 1e-5);
    EXPECT_NEAR(corvane::graphVertex(query, 1)->position().y(), 1, 1e-5);
    EXPECT_TRUE(corvane::graphVertex(query, 2)->position().isUndefined());
}
