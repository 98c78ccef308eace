// The scene molecule: scale rule, items from molecules and queries, selection forms, look-ups,
// adding and removing, and the molecule and query taken back from the drawing with their stereo.

#include "CanvasTestSupport.h"

#include "canvas/DiagramZoom.h"
#include "canvas/KeptShownPerception.h"
#include "canvas/LayoutWork.h"

#include "chemistry/MoleculeGraph.h"
#include "molfiles/OEMoleculeBridge.h"
#include "molfiles/ToolkitConversion.h"
#include "query/QueryGraphOperations.h"
#include "query/StereoConstraints.h"
#include "query/SubstructureSearchQuery.h"
#include "query/SubstructureSearcher.h"

#include <boost/make_shared.hpp>

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <sstream>
#include <string>

namespace {

using corvane::Atom;
using corvane::AtomPtr;
using corvane::Bond;
using corvane::Molecule;
using corvane::MoleculePtr;
using corvane::XYCoordinate;

AtomPtr atomAt(int element, float x, float y)
{
    auto atom = boost::make_shared<Atom>(corvane::ElementType(element));
    atom->setPosition(XYCoordinate(x, y));
    return atom;
}

/// O–C(H)(H)–C with bond lengths of the given size; the hydrogens are atoms 2 and 3.
MoleculePtr ethanolSkeleton(float length)
{
    auto molecule = boost::make_shared<Molecule>();
    molecule->addAtom(atomAt(8, -length, 0));
    molecule->addAtom(atomAt(6, 0, 0));
    molecule->addAtom(atomAt(1, 0, length));
    molecule->addAtom(atomAt(1, 0, -length));
    molecule->addAtom(atomAt(6, length, 0));
    // The indices follow the order of the addAtom calls: 0 is the oxygen, 1 the middle carbon that
    // carries all four bonds, and 4 the end carbon. Tests that index the scene's atoms and bonds
    // rely on this order.
    for (const auto& [u, v] : {std::pair{0, 1}, {1, 2}, {1, 3}, {1, 4}})
        molecule->addBondOfType(u, v, Bond::Single);
    return molecule;
}

template <class T> std::size_t constraintCount(const SubstructureSearchQuery& query)
{
    return findSubstructureConstraints<T>(query).size();
}

class GraphicsMoleculeTest : public ::testing::Test
{
protected:
    GraphicsMolecule* scene() const { return diagram.molecule(); }
    canvastest::Diagram diagram;
};

TEST_F(GraphicsMoleculeTest, ModelPointsAreShownAtTheScaleWithYUpwards)
{
    // Scene y grows downwards and model y upwards, so the sign of y turns both ways: (1.5, 2.0) at
    // scale 10 is shown at (15, -20). An undefined coordinate has to stay undefined instead of
    // turning into a real point.
    EXPECT_EQ(modelToSceneCoordinate(XYCoordinate(1.5f, 2.0f), 10.0), XYCoordinate(15.0f, -20.0f));
    EXPECT_TRUE(modelToSceneCoordinate(XYCoordinate(), 10.0).isUndefined());
    EXPECT_EQ(sceneToModelCoordinate(QPointF(15, -20), 10.0), QPointF(1.5, 2.0));

    // The second argument of bondLengthScale is the bond length wanted in the scene. Model lengths
    // of 0.6, 1.0 and 1.2 keep 34 as the scale, 1.54 is scaled to fit with 34 / 1.54, about 22.08,
    // and a length of zero gives 1 instead of a division by zero. The casts repeat the rounding to
    // single precision, which EXPECT_DOUBLE_EQ would otherwise report as a difference.
    const struct
    {
        float length;
        double scale;
    } cases[] = {{1.2f, 34.0},
                 {1.54f, double(float(34.0 / 1.54f))},
                 {0.6f, 34.0},
                 {1.0f, 34.0},
                 {0.0f, 1.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        EXPECT_DOUBLE_EQ(bondLengthScale(*ethanolSkeleton(c.length), 34.0), c.scale);
    }

    scene()->setMolecule(ethanolSkeleton(1.54f), true);
    EXPECT_DOUBLE_EQ(scene()->bondLength(), double(float(34.0 / 1.54f)));
    const GraphicsAtom* oxygen = scene()->atoms().front();
    // The oxygen is at -1.54 in the model, and -1.54 times 22.08 brings it to -34, one full scene
    // bond length left of the carbon.
    EXPECT_NEAR(oxygen->centre().x(), -34.0, 1e-3);
    EXPECT_NEAR(oxygen->centre().y(), 0.0, 1e-3);
}

TEST_F(GraphicsMoleculeTest, AddingAtomsBondsAndLinkers)
{
    const double length = scene()->bondLength();
    auto unplaced = boost::make_shared<Atom>(corvane::ElementType(6));
    GraphicsAtom* first = scene()->addAtom(unplaced, QPointF(10, 20), 0);
    EXPECT_TRUE(unplaced->position().isUndefined()) << "mode 0 keeps an atom without position";
    EXPECT_NEAR(first->centre().x(), 10, 1e-6);
    auto placed = boost::make_shared<Atom>(corvane::ElementType(7));
    // Mode 1 writes the place back into the model atom: the scene point (40, 20) divided by the
    // scale, with y turned, is (40 / length, -20 / length).
    GraphicsAtom* second = scene()->addAtom(placed, QPointF(40, 20), 1);
    EXPECT_FLOAT_EQ(placed->position().x(), float(40 / length));
    EXPECT_FLOAT_EQ(placed->position().y(), float(-20 / length));

    // The query bond made along with a model bond lists plain Aromatic, not the AromaticDouble of
    // the bond it came from.
    auto aromatic = boost::make_shared<Bond>(Bond::AromaticDouble);
    GraphicsBond* bond = scene()->addBond(first, second, aromatic);
    ASSERT_TRUE(bond);
    EXPECT_EQ(bond->queryBond()->bondTypes(), std::vector<Bond::Type>{Bond::Aromatic});
    GraphicsBond* queryBond = scene()->addQueryBond(first, second, boost::make_shared<QueryBond>());
    EXPECT_EQ(queryBond->bond()->type(), Bond::Single) << "no listed type: single";

    GraphicsLinker* linker = scene()->addLinker(first, second);
    ASSERT_TRUE(linker);
    EXPECT_EQ(linker->lengthText(), "1-3");

    // A null atom or a null end makes each of the adding methods return null instead of an item
    // that is only half connected.
    EXPECT_FALSE(scene()->addAtom(nullptr, QPointF(), 1));
    EXPECT_FALSE(scene()->addBond(first, nullptr, aromatic));
    EXPECT_FALSE(scene()->addQueryBond(nullptr, second, boost::make_shared<QueryBond>()));
    EXPECT_FALSE(scene()->addLinker(first, nullptr));
    // Look-ups go by the identity of the shared object: a new atom that was never added finds no
    // item.
    EXPECT_EQ(scene()->atomItem(placed), second);
    EXPECT_EQ(scene()->bondItem(aromatic), bond);
    EXPECT_EQ(scene()->queryAtomItem(second->queryAtom()), second);
    EXPECT_FALSE(scene()->atomItem(boost::make_shared<Atom>()));

    // The first atom now carries two bonds and a linker. Removing it has to take all three away
    // and also clear them from the bond list of the atom that stays, or that atom would keep
    // pointers to removed items.
    scene()->removeAtom(first);
    EXPECT_EQ(scene()->atoms(), QList<GraphicsAtom*>{second});
    EXPECT_TRUE(scene()->bonds().isEmpty());
    EXPECT_TRUE(scene()->linkers().isEmpty()) << "a linker goes with its atom";
    EXPECT_TRUE(second->bonds().isEmpty());
    scene()->removeAtom(nullptr);
    scene()->removeBond(nullptr);
    scene()->removeLinker(nullptr);
}

TEST_F(GraphicsMoleculeTest, SelectionFormsCarryHiddenHydrogens)
{
    // The second argument decides whether hydrogens get items at all. With false only O, C and C
    // remain, joined by two bonds; with true all five atoms have items, and the hydrogens on
    // carbon are merely hidden.
    scene()->setMolecule(ethanolSkeleton(1.0f), false);
    EXPECT_EQ(scene()->atoms().size(), 3);
    EXPECT_EQ(scene()->bonds().size(), 2) << "no items for hydrogens or their bonds";

    scene()->setMolecule(ethanolSkeleton(1.0f), true);
    const QList<GraphicsAtom*> atoms = scene()->atoms();
    ASSERT_EQ(atoms.size(), 5);
    ASSERT_FALSE(atoms[2]->isVisible()) << "carbon hydrogens are hidden by default";
    // QGraphicsItem::setSelected does nothing on an item that lacks the selectable flag, so
    // without this loop the selections below would stay empty.
    for (GraphicsAtom* atom : atoms)
        atom->setFlag(QGraphicsItem::ItemIsSelectable, true); // as the selection tools do
    atoms[1]->setSelected(true);
    // With false, a selected heavy atom brings its hidden hydrogens along, so that an action on
    // the selection does not leave them behind. With true, just the atom that was selected itself
    // is returned.
    EXPECT_EQ(scene()->selectedAtoms(false), (QList<GraphicsAtom*>{atoms[1], atoms[2], atoms[3]}));
    EXPECT_EQ(scene()->selectedAtoms(true), QList<GraphicsAtom*>{atoms[1]});
    const QList<GraphicsBond*> bonds = scene()->bonds();
    // Bonds 1 and 2 join the selected carbon to its hidden hydrogens, so they count as selected
    // with it. Bonds 0 and 3 lead to the oxygen and the other carbon, which are not selected.
    EXPECT_EQ(scene()->selectedBonds(false), (QList<GraphicsBond*>{bonds[1], bonds[2]}));
    EXPECT_TRUE(scene()->selectedBonds(true).isEmpty());
    atoms[2]->setSelected(true);
    EXPECT_EQ(scene()->selectedAtoms(false).size(), 3) << "never an atom twice";
}

TEST_F(GraphicsMoleculeTest, AtomNearPrefersHeavyAtomsWhateverTheChildOrder)
{
    // The dragged oxygen at x = 1 is one unit from the hydrogen at 0 and two from the carbon at 3,
    // so distance alone would choose the hydrogen. Both orders of creation are tried because a
    // search that takes the first colliding child would give the right answer in one of them by
    // chance.
    for (bool hydrogenFirst : {true, false}) {
        SCOPED_TRACE(hydrogenFirst);
        canvastest::Diagram local;
        GraphicsMolecule* molecule = local.molecule();
        GraphicsAtom* hydrogen = nullptr;
        GraphicsAtom* carbon = nullptr;
        if (hydrogenFirst)
            hydrogen = molecule->addAtom(boost::make_shared<Atom>(corvane::Hydrogen), {0, 0}, 1);
        carbon = molecule->addAtom(boost::make_shared<Atom>(corvane::ElementType(6)), {3, 0}, 1);
        if (!hydrogenFirst)
            hydrogen = molecule->addAtom(boost::make_shared<Atom>(corvane::Hydrogen), {0, 0}, 1);
        GraphicsAtom* dragged =
            molecule->addAtom(boost::make_shared<Atom>(corvane::ElementType(8)), {1, 0}, 1);
        canvastest::refreshItems(molecule);
        // Both neighbours must collide; otherwise the carbon could be returned for being the only
        // candidate, and the preference would go untested.
        EXPECT_EQ(molecule->collidingAtoms(dragged, true, Qt::IntersectsItemShape).size(), 2);
        EXPECT_EQ(molecule->atomNear(dragged, true, Qt::IntersectsItemShape), carbon);
        EXPECT_FALSE(molecule->atomNear(nullptr, true, Qt::IntersectsItemShape));
        (void)hydrogen;
    }
}

TEST_F(GraphicsMoleculeTest, QueryLeavesOutHiddenHydrogensAndFollowsTheItems)
{
    scene()->setMolecule(ethanolSkeleton(1.0f), true);
    // Argument 0 leaves the two hidden hydrogens and their bonds out of the query graph, giving 3
    // vertices and 2 edges; argument 1 keeps all 5 atoms. The scene's own molecule keeps its
    // hydrogens in either case.
    const SubstructureSearchQueryPtr withoutHydrogens = scene()->query(0);
    const SubstructureSearchQueryPtr withHydrogens = scene()->query(1);
    EXPECT_EQ(corvane::vertexCount(withoutHydrogens->graph()), 3u);
    EXPECT_EQ(corvane::edgeCount(withoutHydrogens->graph()), 2u);
    EXPECT_EQ(corvane::vertexCount(withHydrogens->graph()), 5u);
    EXPECT_EQ(scene()->molecule()->atomCount(), 5u);

    GraphicsAtom* oxygen = scene()->atoms().front();
    // At a model bond length of 1 the scale is 34, so the oxygen goes from (-34, 0) to (0, 68) in
    // the scene, which is (0, -2) in the model. The position is read after query(0) has run.
    oxygen->moveBy(34.0, 68.0);
    scene()->query(0);
    const XYCoordinate moved = oxygen->queryAtom()->position();
    EXPECT_NEAR(moved.x(), 0.0, 1e-5);
    EXPECT_NEAR(moved.y(), -2.0, 1e-5);
    // Taking the query a second time without a move must give exactly the same position, with no
    // drift from converting between scene and model again. The model atom has to agree with the
    // query atom as well.
    scene()->query(0);
    EXPECT_EQ(oxygen->queryAtom()->position(), moved);
    EXPECT_EQ(scene()->molecule()->atoms().front()->position(), moved);
}

TEST_F(GraphicsMoleculeTest, DoubleBondStereoBecomesAConstraintUnlessTheBondSaysNo)
{
    const MoleculePtr alkene = moleculeFromSmiles("C/C=C/C");
    ASSERT_TRUE(alkene);
    scene()->setMolecule(alkene, false);
    GraphicsBond* doubleBond = nullptr;
    // The double bond is looked up by its type, so the test does not depend on the order of the
    // bond items.
    for (GraphicsBond* bond : scene()->bonds())
        if (bond->bond()->type() == Bond::Double)
            doubleBond = bond;
    ASSERT_TRUE(doubleBond);
    ASSERT_EQ(doubleBond->bond()->doubleBondStereo(), corvane::StereoE);

    auto constraints = findSubstructureConstraints<DoubleBondStereoConstraint>(*scene()->query(0));
    ASSERT_EQ(constraints.size(), 1u);
    EXPECT_TRUE(constraints.front()->matchUnspecified()) << "absent key means true";
    EXPECT_EQ(constraints.front()->stereoValue(), 1) << "opposite sides";

    // The annotation is set on the item and read when the next query is taken, so the constraints
    // have to be fetched again; those from the earlier query do not tell of the change.
    doubleBond->annotations().setValue(QStringLiteral("MatchUnspecifiedCisTrans"), false);
    constraints = findSubstructureConstraints<DoubleBondStereoConstraint>(*scene()->query(0));
    ASSERT_EQ(constraints.size(), 1u);
    EXPECT_FALSE(constraints.front()->matchUnspecified());

    // This annotation wins over the one set above, which is still present: the bond gives no
    // stereo constraint at all, although it is still drawn as E.
    doubleBond->annotations().setValue(QStringLiteral("NoDoubleBondStereoConstraint"), true);
    EXPECT_EQ(constraintCount<DoubleBondStereoConstraint>(*scene()->query(0)), 0u);
}

TEST_F(GraphicsMoleculeTest, TwoWedgesAtOneCentreGiveOneConstraint)
{
    const MoleculePtr chiral = moleculeFromSmiles("C[C@H](N)O");
    ASSERT_TRUE(chiral);
    scene()->setMolecule(chiral, false);
    // The bonds are compared through this molecule further down, because wedgeAtom, bondSourceAtom
    // and bondTargetAtom need the molecule that holds the bonds of the items.
    const MoleculePtr drawn = scene()->molecule();
    GraphicsBond* wedged = nullptr;
    for (GraphicsBond* bond : scene()->bonds())
        if (bond->bond()->wedge() != 0)
            wedged = bond;
    ASSERT_TRUE(wedged) << "the toolkit's depiction wedges the centre";
    ASSERT_EQ(constraintCount<TetrahedralStereoConstraint>(*scene()->query(0)), 1u);

    const AtomPtr centre = drawn->wedgeAtom(wedged->bond(), 1);
    ASSERT_TRUE(centre);
    // Gives one more bond at the same centre a wedge, so that the centre is marked twice, then
    // stops.
    for (GraphicsBond* bond : scene()->bonds()) {
        if (bond == wedged)
            continue;
        const bool centreIsSource = drawn->bondSourceAtom(bond->bond()) == centre;
        const bool centreIsTarget = drawn->bondTargetAtom(bond->bond()) == centre;
        if (centreIsSource || centreIsTarget) {
            // The narrow end of a wedge marks the atom whose stereo it describes. It therefore has
            // to be put at whichever end of the bond is the centre; the wrong end would describe
            // the neighbour instead.
            bond->bond()->setWedge(centreIsSource ? Bond::HashedNarrowAtSource
                                                  : Bond::HashedNarrowAtTarget);
            break;
        }
    }
    // Constraints belong to centres, not to wedges: counting one for each wedged bond would give 2
    // here.
    EXPECT_EQ(constraintCount<TetrahedralStereoConstraint>(*scene()->query(0)), 1u);
}

TEST_F(GraphicsMoleculeTest, AShownQueryPutsItsStereoBackOntoTheDrawing)
{
    // A query drawn with a wedge and an "either" double bond, shown on a fresh scene and taken
    // back: the same stereo constraints come out again, and it still matches its molecule only
    // in the drawn sense.
    const MoleculePtr molecule = moleculeFromSmiles("C[C@H](N)C=CC");
    ASSERT_TRUE(molecule);
    scene()->setMolecule(molecule, false);
    // The SMILES gives no direction at the double bond, so "either" is set by hand on the bond
    // before the query is taken. It comes out as a constraint with the value 3, which has to
    // survive the round trip below.
    for (GraphicsBond* bond : scene()->bonds())
        if (bond->bond()->type() == Bond::Double)
            bond->bond()->setDoubleBondStereo(corvane::StereoEither);
    const SubstructureSearchQueryPtr drawnQuery = scene()->query(0);
    ASSERT_EQ(constraintCount<TetrahedralStereoConstraint>(*drawnQuery), 1u);
    auto either = findSubstructureConstraints<DoubleBondStereoConstraint>(*drawnQuery);
    ASSERT_EQ(either.size(), 1u);
    EXPECT_EQ(either.front()->stereoValue(), 3);

    // A second diagram makes sure that wedge and double bond stereo come from the query's
    // constraints and not from anything the first scene still holds.
    canvastest::Diagram shown;
    shown.molecule()->setQuery(drawnQuery, 0);
    int wedges = 0;
    GraphicsBond* shownDouble = nullptr;
    for (GraphicsBond* bond : shown.molecule()->bonds()) {
        // The comparison adds 1 for a wedged bond and 0 for a plain one. Exactly one wedge is
        // expected, since one is enough to mark the single centre.
        wedges += bond->bond()->wedge() != 0;
        if (bond->bond()->type() == Bond::Double)
            shownDouble = bond;
    }
    EXPECT_EQ(wedges, 1);
    ASSERT_TRUE(shownDouble);
    EXPECT_EQ(shownDouble->bond()->doubleBondStereo(), corvane::StereoEither);

    const SubstructureSearchQueryPtr back = shown.molecule()->query(0);
    EXPECT_EQ(constraintCount<TetrahedralStereoConstraint>(*back), 1u);
    either = findSubstructureConstraints<DoubleBondStereoConstraint>(*back);
    ASSERT_EQ(either.size(), 1u);
    EXPECT_EQ(either.front()->stereoValue(), 3);

    SubstructureSearcher searcher;
    // The two targets differ only in the sense of the centre. Neither has stereo marked at the
    // double bond, so the first search also shows that the "either" constraint does not rule out
    // such a bond.
    const MoleculePtr same = moleculeFromSmiles("C[C@H](N)C=CC");
    const MoleculePtr mirror = moleculeFromSmiles("C[C@@H](N)C=CC");
    EXPECT_FALSE(searcher.search(*same, back).empty());
    EXPECT_TRUE(searcher.search(*mirror, back).empty());
}

TEST_F(GraphicsMoleculeTest, AShownQueryWithoutStereoOnADoubleBondTakesNoneBack)
{
    // The SMILES is an E alkene, but build options of 0 take no stereo over into the query. The
    // shown drawing still has a geometry at the double bond, and reading a constraint out of that
    // geometry would narrow the query without the user asking for it.
    auto query = boost::make_shared<SubstructureSearchQuery>(*moleculeFromSmiles("C/C=C/C"),
                                                             QueryBuildOptions(0));
    scene()->setQuery(query, 0);
    EXPECT_EQ(constraintCount<DoubleBondStereoConstraint>(*scene()->query(0)), 0u);
    EXPECT_EQ(corvane::vertexCount(scene()->query(0)->graph()), 4u);
}

TEST_F(GraphicsMoleculeTest, AShownQueryLabelsItsAtomsAsItemsMadeOneAtATime)
{
    // The labels of a shown query are laid out once, after its bonds; they end as those of
    // items each labelled when made, bonded, then labelled again.
    for (const char* smiles :
         {"C", "CC", "CCO", "C[N+](=O)[O-]", "c1ccccc1N", "OC(=O)CCl", "[NH4+]"}) {
        SCOPED_TRACE(smiles);
        // Both scenes are built from this one query and share its atoms, which is what allows
        // their items to be paired by pointer further down.
        auto query = boost::make_shared<SubstructureSearchQuery>(*moleculeFromSmiles(smiles),
                                                                 QueryBuildOptions(0));
        canvastest::Diagram shown;
        shown.molecule()->setQuery(query, 0);
        canvastest::Diagram reference;
        std::map<const QueryAtom*, GraphicsAtom*> made;
        // Builds the reference the slow way: an item for each query atom, then the bonds between
        // them. The map leads from a query atom to its item, so that each edge of the graph can
        // find its two ends.
        for (const std::size_t vertex : corvane::vertexRange(query->graph())) {
            const QueryAtomPtr& atom = corvane::graphVertex(query->graph(), vertex);
            made[atom.get()] = new GraphicsAtom(atom, reference.molecule());
        }
        for (const auto& edge : corvane::edgeRange(query->graph()))
            reference.molecule()->addQueryBond(
                made[corvane::edgeSourceAtom(query->graph(), edge).get()],
                made[corvane::edgeTargetAtom(query->graph(), edge).get()],
                corvane::graphEdge(query->graph(), edge));
        // Labels are laid out again once all bonds exist, because the text and its side can depend
        // on the bonds; an item labelled when it was made had none yet.
        for (GraphicsAtom* item : reference.molecule()->atoms())
            item->updateLabel();
        int compared = 0;
        for (GraphicsAtom* item : shown.molecule()->atoms()) {
            const auto found = made.find(item->queryAtom().get());
            // An item without a partner is skipped here, but not silently accepted: the count at
            // the end has to equal the number of reference items, so a reference atom that was not
            // compared makes the test fail.
            if (found == made.end())
                continue;
            ++compared;
            const GraphicsAtom* expected = found->second;
            EXPECT_EQ(item->labelText(), expected->labelText());
            EXPECT_EQ(item->font(), expected->font());
            EXPECT_EQ(item->labelRect(), expected->labelRect());
            // The label is centred on the atom's place (the views scale their bonds apart).
            const QPointF centre = item->centre();
            // Placing the item again must not move its centre. If the label had been laid out
            // without centring it, this call would shift the item.
            item->updatePosition();
            EXPECT_EQ(item->centre(), centre);
            EXPECT_EQ(item->labelColour(), expected->labelColour());
        }
        EXPECT_EQ(compared, int(made.size()));
    }
}

// The bounds kept while framing are the union worked out afresh: held across moves of the
// molecule item and the view's framing, nested, and dropped with the last holder, so that every
// item change after it shows at once.
TEST_F(GraphicsMoleculeTest, KeptBoundsAreAFreshUnionAndEndWithTheirHolder)
{
    diagram.view->setMolecule(ethanolSkeleton(1.5f));
    GraphicsMolecule* molecule = scene();
    ASSERT_EQ(molecule->atoms().size(), 5);
    // Taken before any holder exists, this is the value that kept bounds have to reproduce.
    const QRectF fresh = molecule->boundingRect();
    QRectF keptInScene;
    {
        const GraphicsMolecule::KeptBounds outer(*molecule);
        // The counters start again after the outer holder is made, so the single union expected
        // below is one made on use, not while the holder was constructed.
        layoutWork() = {};
        EXPECT_EQ(molecule->boundingRect(), fresh);
        // Moving the molecule item changes its place in the scene but not its bounds in its own
        // coordinates, so what is kept stays valid at each of these points.
        for (const QPointF point : {QPointF(40, -25), QPointF(0, 0), QPointF(-3.5, 7.25)}) {
            molecule->setCentre(point);
            {
                // The inner holder ends before the next check. Its end must not drop the bounds
                // while the outer one is still alive, or the count of unions would rise.
                const GraphicsMolecule::KeptBounds inner(*molecule);
                showWholeDrawing(*diagram.view);
            }
            EXPECT_EQ(molecule->boundingRect(), fresh);
        }
        EXPECT_EQ(layoutWork().boundsUnions, 1u) << "one union while held";
        keptInScene = molecule->sceneBoundingRect();
    }
    // With no holder left, boundingRect and sceneBoundingRect each work out their own union, which
    // makes two.
    layoutWork() = {};
    EXPECT_EQ(molecule->boundingRect(), fresh);
    EXPECT_EQ(molecule->sceneBoundingRect(), keptInScene);
    EXPECT_EQ(layoutWork().boundsUnions, 2u) << "nothing kept after the holder";

    // The changes run one after the other on the same molecule. Each touches an atom at the edge
    // of the drawing, the leftmost oxygen or the rightmost carbon, so the bounds are certain to
    // differ afterwards.
    const struct
    {
        const char* name;
        std::function<void()> change;
    } changes[] = {
        {"an atom moved",
         [&] {
             GraphicsAtom* atom = molecule->atoms().front();
             atom->setCentre(atom->centre() + QPointF(-60, 0));
         }},
        {"an atom hidden",
         [&] {
             molecule->atoms().back()->setVisible(false);
         }},
        {"an atom removed",
         [&] {
             molecule->removeAtom(molecule->atoms().front());
         }},
    };
    for (const auto& [name, change] : changes) {
        SCOPED_TRACE(name);
        QRectF before;
        {
            // Fills the kept bounds with the state before the change and lets them go. Bounds that
            // outlived this holder would turn up again below and make the two rectangles equal.
            const GraphicsMolecule::KeptBounds held(*molecule);
            before = molecule->boundingRect();
        }
        change();
        const GraphicsMolecule::KeptBounds held(*molecule);
        const QRectF after = molecule->boundingRect();
        EXPECT_NE(after, before);
        // The expected bounds are built independently: the visible children's rectangles mapped
        // into the molecule's coordinates, united, then widened by the margin on each side. Hidden
        // items must not count, which the second change depends on.
        QRectF expected;
        for (const QGraphicsItem* child : molecule->childItems())
            if (child->isVisible())
                expected |= child->mapRectToParent(child->boundingRect());
        const double margin = molecule->settings().margin();
        expected.adjust(-margin, -margin, margin, margin);
        EXPECT_NEAR(after.left(), expected.left(), 1e-9);
        EXPECT_NEAR(after.top(), expected.top(), 1e-9);
        EXPECT_NEAR(after.right(), expected.right(), 1e-9);
        EXPECT_NEAR(after.bottom(), expected.bottom(), 1e-9);
    }
}

} // namespace

namespace {

/// A laid-out molecule with stereo centres, an E double bond, an aromatic ring with an NH and a
/// charged pair, read afresh each time.
MoleculePtr shownSource()
{
    // The cases further down pick atoms by index in SMILES order: 0 is the methyl, 1 and 2 the
    // ends of the C=C bond, and 3 the first stereo centre. The depiction supplies the coordinates
    // that several of those cases change.
    MoleculePtr molecule =
        moleculeFromSmiles("C/C=C/[C@@H](Cl)c1cc[nH]c1.[C@H](F)(Cl)CC(=O)[O-].[NH4+]");
    EXPECT_TRUE(molecule && generate2DDepiction(*molecule));
    return molecule;
}

/// The pasted-query form: elements, hydrogen counts, hydrogens and stereo taken over.
SubstructureSearchQueryPtr shownQueryOf(const Molecule& molecule)
{
    using namespace QueryBuildOption;
    return boost::make_shared<SubstructureSearchQuery>(
        molecule, ElementType | HydrogenCount | KeepHydrogens | TetrahedralStereo | EZLabel);
}

/// Every value the shown drawing's atoms and bonds hold and where its items lie.
std::string shownValues(const GraphicsMolecule& scene)
{
    // The text stands in for the whole drawing, so that two scenes can be compared with one string
    // comparison and a failure shows both sides.
    std::ostringstream text;
    for (const GraphicsAtom* item : scene.atoms()) {
        const Atom& atom = *item->atom();
        // A stream prints six significant digits by default, which would hide a difference in the
        // last bit. Model positions are therefore written as the raw bits of their floats, while
        // the places of the items are compared as printed.
        text << int(atom.elementType()) << ' ' << atom.formalCharge() << ' ' << int(atom.cipLabel())
             << ' ' << std::bit_cast<std::uint32_t>(atom.position().x()) << ' '
             << std::bit_cast<std::uint32_t>(atom.position().y()) << ' ' << item->pos().x() << ','
             << item->pos().y() << ' ' << item->isVisible() << ';';
    }
    text << '\n';
    for (const GraphicsBond* item : scene.bonds()) {
        const Bond& bond = *item->bond();
        text << int(bond.type()) << ' ' << bond.wedge() << ' ' << int(bond.inRing().value) << ' '
             << int(bond.doubleBondStereo()) << ' ' << item->annotations().keys().size() << ';';
    }
    return text.str();
}

} // namespace

// A query shown again with the same values takes the perception it was given, and one changed in
// any value the perception reads is perceived afresh: either way the drawing holds what a fresh
// perception leaves.
TEST(KeptShownPerception, AQueryShownAgainDrawsWhatAFreshPerceptionDraws)
{
    // The flag tells whether the edited molecule must be perceived again (true) or may take the
    // perception kept from the unedited one (false).
    const struct
    {
        const char* name;
        std::function<void(Molecule&)> change;
        bool changes;
    } cases[] = {
        {"nothing", [](Molecule&) {}, false},
        {"an atom moved",
         [](Molecule& m) {
             const AtomPtr atom = m.atoms()[3];
             atom->setPosition(XYCoordinate(atom->position().x() + 0.3f, atom->position().y()));
         },
         true},
        {"an atom moved by its last bit",
         [](Molecule& m) {
             // nextafter gives the very next float upwards, the smallest change a position can
             // have. A comparison that rounds or allows a tolerance would wrongly take the kept
             // perception.
             const AtomPtr atom = m.atoms()[3];
             atom->setPosition(
                 XYCoordinate(std::nextafter(atom->position().x(), 1e9f), atom->position().y()));
         },
         true},
        {"the drawing mirrored",
         [](Molecule& m) {
             // Mirroring keeps all distances between atoms and turns only the handedness, so
             // comparing distances alone would not notice it.
             for (const AtomPtr& atom : m.atoms())
                 atom->setPosition(XYCoordinate(-atom->position().x(), atom->position().y()));
         },
         true},
        {"a double bond's end turned to the other side, which makes it Z",
         [](Molecule& m) {
             // The methyl of C/C=C/ across the line of its double bond.
             const auto& a = m.atoms()[1]->position();
             const auto& b = m.atoms()[2]->position();
             const AtomPtr end = m.atoms()[0];
             const double dx = b.x() - a.x(), dy = b.y() - a.y();
             const double px = end->position().x() - a.x(), py = end->position().y() - a.y();
             // Reflects the methyl in the line through a and b. The foot of the perpendicular lies
             // at along times (dx, dy), and the mirror point is twice the foot minus p. With a =
             // (0, 0), b = (1, 0) and p = (-0.5, 0.8), along is -0.5 and the result is (-0.5,
             // -0.8).
             const double along = (px * dx + py * dy) / (dx * dx + dy * dy);
             end->setPosition(XYCoordinate(float(a.x() + 2 * along * dx - px),
                                           float(a.y() + 2 * along * dy - py)));
         },
         true},
        {"an element changed",
         [](Molecule& m) {
             // Turns only the first chlorine into bromine; the second keeps its element, so the
             // two molecules differ in a single atom.
             for (const AtomPtr& atom : m.atoms())
                 if (atom->elementType() == corvane::ElementType(17)) {
                     atom->setElementType(corvane::ElementType(35));
                     break;
                 }
         },
         true},
        {"the double bond made single",
         [](Molecule& m) {
             for (const corvane::BondPtr& bond : m.bonds())
                 if (bond->type() == Bond::Double) {
                     bond->setType(Bond::Single);
                     break;
                 }
         },
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with nothing kept, so a perception left by an earlier case cannot
        // answer for this one.
        detail::forgetKeptShownPerceptions();
        {
            // Shows the unedited molecule to fill the store. The diagram is gone before the second
            // showing, so what is reused must not depend on the scene that made it.
            canvastest::Diagram first;
            first.molecule()->setQuery(shownQueryOf(*shownSource()), 0);
        }
        // The change edits a molecule in place, so the two diagrams get separate sources with the
        // same edit.
        const MoleculePtr keptSource = shownSource();
        const MoleculePtr freshSource = shownSource();
        c.change(*keptSource);
        c.change(*freshSource);
        canvastest::Diagram kept;
        // The counter is read just before the query is shown, and only the difference counts: 1
        // when a new perception was made, 0 when the kept one was taken.
        const std::uint64_t made = detail::keptShownPerceptionsMade();
        kept.molecule()->setQuery(shownQueryOf(*keptSource), 0);
        EXPECT_EQ(detail::keptShownPerceptionsMade() - made, c.changes ? 1u : 0u);
        // Without this the last diagram would take the perception just used by the one before, and
        // the comparison would no longer be against a fresh result.
        detail::forgetKeptShownPerceptions();
        canvastest::Diagram fresh;
        fresh.molecule()->setQuery(shownQueryOf(*freshSource), 0);
        EXPECT_EQ(shownValues(*kept.molecule()), shownValues(*fresh.molecule()));
        EXPECT_FALSE(shownValues(*fresh.molecule()).empty());
    }
}
