// Clean-up, layout after edits, transforms and valence marks of the diagram view.

#include "CanvasTestSupport.h"
#include "DiagramViewTestSupport.h"

#include "canvas/AtomOverlaps.h"
#include "canvas/DiagramLayout.h"
#include "canvas/KeptLayout.h"
#include "canvas/LayoutWork.h"
#include "canvas/SceneItemIndex.h"
#include "chemistry/Atom.h"
#include "chemistry/Bond.h"
#include "molfiles/ToolkitConversion.h"
#include "query/QueryAtom.h"
#include "query/StructureAlignment.h"

#include <QGraphicsScene>
#include <QSignalSpy>
#include <QTest>

#include <boost/make_shared.hpp>

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <numbers>
#include <string>

namespace {

using viewtest::drawnSmiles;
using viewtest::heavyAtomItemCount;

/// Heavy atom item centres relative to their centroid, by atom.
std::map<const corvane::Atom*, QPointF> heavyLayout(const GraphicsMolecule& molecule)
{
    QList<GraphicsAtom*> heavy;
    for (GraphicsAtom* atom : molecule.atoms())
        if (atom->atom()->elementType() != 1)
            heavy.append(atom);
    // Each centre is divided by the count before it is added, so the sum is already the mean. With
    // no heavy atoms the loop body never runs, so nothing is divided by zero and the map stays
    // empty.
    QPointF centroid;
    for (const GraphicsAtom* atom : heavy)
        centroid += atom->centre() / double(heavy.size());
    // The keys are raw pointers to model atoms. Two layouts can be compared only while those atoms
    // live and the drawing still shows the same ones, not copies of them.
    std::map<const corvane::Atom*, QPointF> layout;
    for (const GraphicsAtom* atom : heavy)
        layout[atom->atom().get()] = atom->centre() - centroid;
    return layout;
}

std::map<const corvane::Atom*, QPointF> heavyLayout(const ChemicalDiagramWidget& view)
{
    return heavyLayout(*view.graphicsMolecule());
}

// The sign is one factor per axis: with (-1, 1) an atom expected at (12, 5) has to lie near (-12,
// 5). Both layouts are relative to their centroids, so a shift of the whole drawing passes, while
// a turn or an unexpected mirror image fails.
void expectLayout(const GraphicsMolecule& molecule,
                  const std::map<const corvane::Atom*, QPointF>& expected, QPointF sign)
{
    const auto layout = heavyLayout(molecule);
    // The sizes are checked first because the loop looks only for the expected atoms and would not
    // notice extra ones. An expected atom that is gone makes at() throw, which also fails the
    // test.
    ASSERT_EQ(layout.size(), expected.size());
    for (const auto& [atom, point] : expected) {
        EXPECT_NEAR(layout.at(atom).x(), sign.x() * point.x(), 0.5);
        EXPECT_NEAR(layout.at(atom).y(), sign.y() * point.y(), 0.5);
    }
}

void expectLayout(const ChemicalDiagramWidget& view,
                  const std::map<const corvane::Atom*, QPointF>& expected, QPointF sign)
{
    expectLayout(*view.graphicsMolecule(), expected, sign);
}

// GoogleTest makes a new fixture for each test, so each starts with its own view and no history or
// alignment reference left from another test.
class DiagramLayoutTest : public ::testing::Test
{
protected:
    void show(const char* smiles)
    {
        view.setMolecule(moleculeFromSmiles(smiles));
        // Catches a SMILES that gave no drawing. The assertion returns from show() only, not from
        // the test that called it.
        ASSERT_GT(heavyAtomItemCount(view), 0);
    }
    GraphicsAtom* heavyAtom(int index) const
    {
        // The index is counted down only at heavy atoms, since the && stops before the decrement
        // at a hydrogen. Index 1 is therefore the second heavy item in the molecule's item order,
        // and an index past the last one gives nullptr.
        for (GraphicsAtom* atom : view.graphicsMolecule()->atoms())
            if (atom->atom()->elementType() != 1 && index-- == 0)
                return atom;
        return nullptr;
    }
    ChemicalDiagramWidget view;
};

TEST_F(DiagramLayoutTest, CleanKeepsFlipsAndStartsAfreshAfterClear)
{
    // Asymmetric enough that a mirror image cannot be turned onto the original.
    show("CC(=O)Nc1ccc(cc1)C(C)(O)CC");
    view.clean();
    // The first clean-up of a new view has no earlier orientation to keep, so this layout serves
    // as the baseline for all the later comparisons.
    const auto toolkitLayout = heavyLayout(view);
    EXPECT_FALSE(view.alignmentReference().text().empty());

    view.clean();
    expectLayout(view, toolkitLayout, QPointF(1, 1));

    // A flip has to change the drawing at once and also the orientation that the next clean-up
    // fits to. If only the items were mirrored, the clean-up after it would bring back (1, 1).
    view.flipMoleculeHorizontal();
    expectLayout(view, toolkitLayout, QPointF(-1, 1));
    view.clean();
    expectLayout(view, toolkitLayout, QPointF(-1, 1));

    // The flips add up: the drawing is already at (-1, 1), so mirroring the other axis gives (-1,
    // -1).
    view.flipMoleculeVertical();
    view.clean();
    expectLayout(view, toolkitLayout, QPointF(-1, -1));

    // This shared pointer keeps the molecule and its atoms alive through clear(). The baseline is
    // keyed by those atoms, so the last comparison depends on showing the same molecule again.
    const corvane::MoleculePtr shown = view.molecule();
    view.clear(0);
    EXPECT_TRUE(view.alignmentReference().text().empty());
    view.setMolecule(shown);
    view.clean();
    expectLayout(view, toolkitLayout, QPointF(1, 1));
}

/// Pairs of shown atom items whose boxes overlap.
int overlappingPairs(const GraphicsMolecule& molecule)
{
    QList<GraphicsAtom*> shown;
    for (GraphicsAtom* atom : molecule.atoms())
        if (atom->isVisible())
            shown.append(atom);
    int pairs = 0;
    // Starting j after i counts each pair once and never an item with itself. Three items that all
    // overlap one another count as 3.
    for (int i = 0; i < shown.size(); ++i)
        for (int j = i + 1; j < shown.size(); ++j)
            pairs += shown[i]->sceneBoundingRect().intersects(shown[j]->sceneBoundingRect());
    return pairs;
}

TEST_F(DiagramLayoutTest, OverlappingAtomsPartWithTheirHydrogensAndModelPositions)
{
    struct Case
    {
        const char* name;
        const char* smiles;
        QPointF offset; // of the last heavy atom from the first
    };
    // The offsets cover different ways to overlap. At (0, 0) the two centres coincide and give no
    // direction to part along; the other two rows start mostly sideways and straight down.
    for (const Case& row : {Case{"on one point", "CC(C)CO", QPointF(0, 0)},
                            Case{"labels side by side", "NCCCO", QPointF(6, 2)},
                            Case{"one above the other", "CCCCC", QPointF(0, 4)}}) {
        SCOPED_TRACE(row.name);
        show(row.smiles);
        view.clean();
        GraphicsMolecule* molecule = view.graphicsMolecule();
        const int heavyCount = heavyAtomItemCount(view);
        GraphicsAtom* first = heavyAtom(0);
        GraphicsAtom* last = heavyAtom(heavyCount - 1);
        last->setCentre(first->centre() + row.offset);
        // Confirms that the move really made an overlap; otherwise the check for none after the
        // call would prove nothing.
        ASSERT_GT(overlappingPairs(*molecule), 0);
        // The offsets are recorded after the last atom was moved, so they describe the state that
        // parting has to preserve, wherever the move left the hydrogens.
        QList<GraphicsAtom*> hydrogens;
        QList<QPointF> hydrogenOffsets;
        for (GraphicsAtom* neighbour : last->neighbours())
            if (!neighbour->isVisible()) {
                hydrogens.append(neighbour);
                hydrogenOffsets.append(neighbour->centre() - last->centre());
            }
        // Without a hidden neighbour the loop over the offsets would be empty and would pass
        // without checking anything.
        ASSERT_FALSE(hydrogens.isEmpty());

        resolveAtomOverlaps(molecule);
        EXPECT_EQ(overlappingPairs(*molecule), 0);
        // The hidden hydrogens have to travel with their atom by the same vector, so their offsets
        // from it stay as they were although the atom itself may have moved.
        for (int i = 0; i < hydrogens.size(); ++i) {
            const QPointF offset = hydrogens[i]->centre() - last->centre();
            EXPECT_NEAR(offset.x(), hydrogenOffsets[i].x(), 1e-6);
            EXPECT_NEAR(offset.y(), hydrogenOffsets[i].y(), 1e-6);
        }
        // Parting moves items in the scene, and the model has to follow. The item's centre is
        // converted to model units with the molecule's bond length; the tolerance leaves room for
        // the float coordinates of the model.
        for (GraphicsAtom* atom : {first, last}) {
            const QPointF model = sceneToModelCoordinate(atom->centre(), molecule->bondLength());
            EXPECT_NEAR(atom->atom()->position().x(), model.x(), 1e-4);
            EXPECT_NEAR(atom->atom()->position().y(), model.y(), 1e-4);
        }
    }
}

TEST_F(DiagramLayoutTest, AtomsApartStayWhereTheyAre)
{
    show("CC(=O)Nc1ccc(cc1)C(C)(O)CC");
    view.clean();
    std::map<GraphicsAtom*, QPointF> before;
    for (GraphicsAtom* atom : view.graphicsMolecule()->atoms())
        before[atom] = atom->centre();
    // No shown boxes overlap after the clean-up of this structure, so the call must leave every
    // item in place, hidden hydrogens included.
    resolveAtomOverlaps(view.graphicsMolecule());
    for (const auto& [atom, centre] : before)
        EXPECT_EQ(atom->centre(), centre);
    // A null molecule is accepted; the check is simply that the call returns.
    resolveAtomOverlaps(nullptr);
}

TEST_F(DiagramLayoutTest, RotationsTurnOnScreenAndFlipsSwapWedges)
{
    show("CO");
    view.clean();
    // Read after the clean-up, so the difference taken below counts the three rotations alone.
    const int pushed = view.historySize();
    GraphicsAtom* carbon = heavyAtom(0);
    GraphicsAtom* oxygen = heavyAtom(1);
    // Make the C-O bond point right.
    const double angle = QLineF(carbon->centre(), oxygen->centre()).angle();
    // QLineF measures angles counter-clockwise as seen on screen, and rotateMolecule has to turn
    // the same way for this to work: a bond at 30 degrees turned by -30 ends at 0, pointing right.
    view.rotateMolecule(float(-angle));
    // QLineF's angle lies in [0, 360): a hair below 0 reads as almost 360.
    EXPECT_NEAR(std::remainder(QLineF(carbon->centre(), oxygen->centre()).angle(), 360.0), 0.0,
                1e-3);
    // A quarter turn counter-clockwise takes the bond from right to up. Scene y grows downwards,
    // so up means a negative y step.
    view.rotateMolecule(90);
    QPointF step = oxygen->centre() - carbon->centre();
    EXPECT_NEAR(step.x(), 0.0, 1e-3);
    EXPECT_LT(step.y(), 0.0) << "up on screen";
    // Half a turn from pointing up leaves the bond pointing down, so the y step changes its sign.
    view.rotateMolecule(-180);
    step = oxygen->centre() - carbon->centre();
    EXPECT_GT(step.y(), 0.0) << "down on screen";
    EXPECT_EQ(view.historySize(), pushed + 3) << "every transform is one undo step";

    // The pairs give the wedge code before and after one flip: 2 and 3 change places, so do 4 and
    // 5, and 0 stays 0.
    GraphicsBond* bond = carbon->bondTo(oxygen);
    for (const auto& [before, after] :
         {std::pair{2, 3}, std::pair{3, 2}, std::pair{4, 5}, std::pair{5, 4}, std::pair{0, 0}}) {
        // The code is set anew for every row, so a row does not depend on what the flip before it
        // left behind.
        bond->bond()->setWedge(corvane::Bond::WedgeCode(before));
        view.flipMoleculeVertical();
        EXPECT_EQ(int(bond->bond()->wedge()), after);
    }
}

TEST_F(DiagramLayoutTest, LayoutAfterEditsSettlesHydrogenItems)
{
    show("CC");
    // Ethane has two carbons and six hydrogens, and hydrogens have items of their own even where
    // they are not shown, hence 8.
    EXPECT_EQ(view.graphicsMolecule()->atoms().size(), 8);
    GraphicsBond* bond = heavyAtom(0)->bondTo(heavyAtom(1));
    // Only the model bond is changed here. The hydrogen items are out of step with it until
    // structureEdited() runs the layout, which leaves two carbons with two hydrogens each, 6
    // items.
    bond->bond()->setType(corvane::Bond::Double);
    view.structureEdited();
    EXPECT_EQ(view.graphicsMolecule()->atoms().size(), 6) << "one hydrogen less at each end";
    EXPECT_EQ(drawnSmiles(view), "C=C");

    // Adds a nitrogen, element 7, to the right of the second carbon. It has no hydrogens yet; the
    // layout after the edit has to make them.
    GraphicsAtom* added =
        canvastest::addAtomAt(view.graphicsMolecule(), 7, heavyAtom(1)->centre() + QPointF(40, 0));
    canvastest::addBondBetween(heavyAtom(1), added, corvane::Bond::Single);
    view.structureEdited();
    EXPECT_EQ(drawnSmiles(view), "C=CN");
    int aminoHydrogens = 0;
    for (const GraphicsAtom* neighbour : added->neighbours())
        aminoHydrogens += neighbour->atom()->elementType() == 1;
    // Nitrogen with three bonds has one to the carbon and two left, which the layout fills with
    // hydrogen items.
    EXPECT_EQ(aminoHydrogens, 2);
}

TEST_F(DiagramLayoutTest, QueryModeTakesBondTypesFromTheQueryBonds)
{
    for (const bool queryMode : {true, false}) {
        SCOPED_TRACE(queryMode ? "query mode" : "molecule mode");
        // Both rounds use the same view, so the option is set each time and before the molecule is
        // shown.
        view.setOption(QueryMode, queryMode);
        show("c1ccccc1");
        GraphicsBond* edited = heavyAtom(0)->bondTo(heavyAtom(1));
        ASSERT_NE(edited, nullptr);
        // The model bond and its query bond are made to disagree, which shows the one the layout
        // follows. In query mode the aromatic query bond wins and all 6 ring bonds count as
        // aromatic; outside it none does.
        edited->bond()->setType(corvane::Bond::Single);
        edited->setQueryBond(boost::make_shared<QueryBond>(corvane::Bond::Aromatic));
        view.layoutStructure();
        int aromatic = 0;
        for (const GraphicsBond* bond : view.graphicsMolecule()->bonds())
            aromatic += corvane::isAromaticBondType(bond->bond()->type());
        EXPECT_EQ(aromatic, queryMode ? 6 : 0);
    }
}

// Has to match the order in which crowdedCarbon() adds its atoms: the centre goes in first and so
// has index 0.
constexpr std::size_t crowdedIndex = 0;

/// A carbon with five carbon neighbours, the crowded one at crowdedIndex.
corvane::MoleculePtr crowdedCarbon()
{
    auto molecule = boost::make_shared<corvane::Molecule>();
    const auto centre = molecule->addAtomFromText("C");
    molecule->atoms()[centre]->setPosition(corvane::XYCoordinate(0, 0));
    // The neighbours lie on a unit circle about 72 degrees apart, as 1.2566 is close to a fifth of
    // a full turn in radians; i = 1 gives roughly (0.31, 0.95). Five bonds are one more than
    // carbon's usual four, which is what makes the valence error.
    for (int i = 0; i < 5; ++i) {
        const auto ligand = molecule->addAtomFromText("C");
        molecule->atoms()[ligand]->setPosition(
            corvane::XYCoordinate(float(std::cos(i * 1.2566)), float(std::sin(i * 1.2566))));
        molecule->addBondOfType(centre, ligand, 1);
    }
    return molecule;
}

TEST_F(DiagramLayoutTest, ValenceErrorsAreMarkedExceptOnQueryAtomsWithSeveralElements)
{
    const corvane::MoleculePtr molecule = crowdedCarbon();
    // No option is set in this test, so the mark checked below comes from the view's default
    // behaviour at layout.
    view.setMolecule(molecule);
    view.layoutStructure();
    GraphicsAtom* crowded = view.graphicsMolecule()->atomItem(molecule->atoms()[crowdedIndex]);
    ASSERT_NE(crowded, nullptr);
    EXPECT_TRUE(crowded->itemFlags() & ValenceErrorLabel);
    // This is one of the outer carbons, with a single carbon neighbour, so only the centre may
    // carry the mark.
    EXPECT_FALSE(heavyAtom(1)->itemFlags() & ValenceErrorLabel);

    // A query atom without an element list allows several elements.
    auto query = boost::make_shared<QueryAtom>();
    crowded->setQueryAtom(query);
    // Marking again has to take away a mark set earlier as well as add new ones: the flag was on
    // before the query atom was attached.
    markValenceErrors(view.graphicsMolecule());
    EXPECT_FALSE(crowded->itemFlags() & ValenceErrorLabel);
}

TEST_F(DiagramLayoutTest, LayoutMarksValenceErrorsOnlyWithTheOption)
{
    for (const bool marking : {true, false}) {
        SCOPED_TRACE(marking ? "marking" : "not marking");
        // The option is switched off before the molecule is loaded, so the item starts unmarked in
        // both rounds and any mark at the end comes from the layout below.
        view.setOption(MarkValenceErrors, false);
        const corvane::MoleculePtr molecule = crowdedCarbon();
        view.setMolecule(molecule);
        GraphicsAtom* crowded = view.graphicsMolecule()->atomItem(molecule->atoms()[crowdedIndex]);
        ASSERT_NE(crowded, nullptr);
        ASSERT_FALSE(crowded->itemFlags() & ValenceErrorLabel);
        view.setOption(MarkValenceErrors, marking);
        view.layoutStructure();
        // The masked flag is compared with 0 to turn it into a bool that can be matched with the
        // option.
        EXPECT_EQ((crowded->itemFlags() & ValenceErrorLabel) != 0, marking);
    }
}

TEST_F(DiagramLayoutTest, TypedLabelBecomesOneEditWithItsHydrogens)
{
    // The label is typed with real key events, so this test uses a shown view and its viewport
    // instead of the fixture's own view.
    viewtest::ShownView shown;
    shown.tool->selects = false;
    shown.view->setMolecule(moleculeFromSmiles("C"));
    GraphicsAtom* atom = nullptr;
    // Methane has one carbon item and four hydrogen items; the loop picks out the carbon.
    for (GraphicsAtom* item : shown.view->graphicsMolecule()->atoms())
        if (item->atom()->elementType() == 6)
            atom = item;
    ASSERT_NE(atom, nullptr);
    // The spies are connected after the molecule is loaded, so they count only what the typing
    // causes.
    QSignalSpy snapshots(shown.view.get(), &ChemicalDiagramWidget::snapshotTaken);
    QSignalSpy changed(shown.view.get(), &ChemicalDiagramWidget::structureChanged);
    atom->setItemFlag(KeysEditLabel, true);
    atom->setEditing(true);
    QTest::keyClicks(shown.viewport(), QStringLiteral("n+"));
    // The typed text is committed after a delay, so the test waits 200 ms beyond it with the event
    // loop running. Both keys, typed in quick succession, have to end in one commit, which the
    // count of one snapshot confirms.
    QTest::qWait(GraphicsAtom::editCommitDelayMs + 200);
    EXPECT_EQ(atom->atom()->elementType(), 7);
    EXPECT_EQ(atom->atom()->formalCharge(), 1);
    EXPECT_TRUE(atom->labelText().startsWith(QStringLiteral("N")))
        << atom->labelText().toStdString();
    EXPECT_EQ(snapshots.count(), 1);
    EXPECT_EQ(changed.count(), 1);
    // A nitrogen with charge +1 and no heavy neighbour holds four hydrogens, so the label, the
    // charge and the hydrogens all have to agree.
    EXPECT_EQ(drawnSmiles(*shown.view), "[NH4+]");
    // A single undo restores methane, so the new element, the charge and the hydrogens were
    // recorded as one step.
    shown.view->undo();
    EXPECT_EQ(drawnSmiles(*shown.view), "C");
}

/// A scene molecule in a scene that no view shows.
class SceneLayoutTest : public ::testing::Test
{
protected:
    // The scene takes ownership of an added item while the unique_ptr holds it too. This works
    // because a QGraphicsItem leaves its scene when it is deleted, so the scene no longer owns a
    // molecule that the pointer has destroyed.
    SceneLayoutTest() { scene.addItem(molecule.get()); }
    std::string smiles() const
    {
        return moleculeToSmiles(perceivedMolecule(*molecule), 0x01 | 0x20 | 0x40);
    }
    // Must stay declared before the molecule. Members are destroyed in reverse order, so the
    // molecule goes first and leaves the scene; the other way round the scene would delete the
    // item and the unique_ptr would delete it again.
    QGraphicsScene scene;
    std::unique_ptr<GraphicsMolecule> molecule = std::make_unique<GraphicsMolecule>();
};

/// Six carbons in a ring of single model bonds whose query bonds allow only aromatic bonds.
void drawAromaticQueryRing(GraphicsMolecule& molecule)
{
    // The corners lie 60 degrees apart on a circle of radius 34. A regular hexagon's side equals
    // that radius, so each bond is 34 long; the second corner is at about (17, 29.4).
    QList<GraphicsAtom*> ring;
    for (int i = 0; i < 6; ++i)
        ring.append(canvastest::addAtomAt(&molecule, 6,
                                          QPointF(34 * std::cos(i * std::numbers::pi / 3),
                                                  34 * std::sin(i * std::numbers::pi / 3))));
    // The remainder closes the ring: for i = 5 the partner is (5 + 1) % 6 = 0. The query bond is
    // attached to the item only, and the model bond stays single until a layout changes it.
    for (int i = 0; i < 6; ++i)
        canvastest::addBondBetween(ring[i], ring[(i + 1) % 6], corvane::Bond::Single)
            ->setQueryBond(boost::make_shared<QueryBond>(corvane::Bond::Aromatic));
}

TEST_F(SceneLayoutTest, LayoutSettlesHydrogensAndBondTypesWithoutAView)
{
    struct Case
    {
        const char* name;
        std::function<void(GraphicsMolecule&)> draw;
        bool queryMode;
        const char* smiles;
        int atomItems;
        int aromaticBonds;
    };
    // The item counts include hydrogens: methane 1 + 4 = 5, ethene 2 + 4 = 6, benzene 6 + 6 = 12
    // and cyclohexane 6 + 12 = 18. The last two rows draw the same ring, so only the query mode
    // makes the difference.
    const Case cases[] = {
        {"a drawn carbon gets its hydrogens",
         [](GraphicsMolecule& molecule) { canvastest::addAtomAt(&molecule, 6, QPointF()); }, false,
         "C", 5, 0},
        {"a double bond drawn over ethane drops a hydrogen at each end",
         [](GraphicsMolecule& molecule) {
             molecule.setMolecule(moleculeFromSmiles("CC"), true);
             // The bonds to hydrogen are passed over, so only the one between the two carbons
             // becomes double.
             for (GraphicsBond* bond : molecule.bonds())
                 if (bond->beginAtom()->atom()->elementType() == 6 &&
                     bond->endAtom()->atom()->elementType() == 6)
                     bond->bond()->setType(corvane::Bond::Double);
         },
         false, "C=C", 6, 0},
        {"in query mode aromatic query bonds make the ring aromatic", drawAromaticQueryRing, true,
         "c1ccccc1", 12, 6},
        {"outside query mode the model bonds stay single", drawAromaticQueryRing, false, "C1CCCCC1",
         18, 0},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        // Replacing the pointer deletes the previous row's molecule, which leaves the scene, so
        // the new one has to be added again.
        molecule = std::make_unique<GraphicsMolecule>();
        scene.addItem(molecule.get());
        row.draw(*molecule);
        layoutDrawnStructure(*molecule, {.queryMode = row.queryMode});
        EXPECT_EQ(smiles(), row.smiles);
        EXPECT_EQ(molecule->atoms().size(), row.atomItems);
        int aromatic = 0;
        for (const GraphicsBond* bond : molecule->bonds())
            aromatic += corvane::isAromaticBondType(bond->bond()->type());
        EXPECT_EQ(aromatic, row.aromaticBonds);
        for (GraphicsAtom* item : molecule->atoms()) {
            if (item->atom()->elementType() != 1)
                continue;
            const QList<GraphicsAtom*> neighbours = item->neighbours();
            // A dropped hydrogen must not stay behind without a bond, and a new one must be joined
            // to exactly one atom. All the heavy atoms in these rows are carbon.
            ASSERT_EQ(neighbours.size(), 1);
            EXPECT_EQ(neighbours.first()->atom()->elementType(), 6) << "a hydrogen item per bond";
        }
    }
}

TEST_F(SceneLayoutTest, LayoutLeavesValenceMarksToMarkValenceErrors)
{
    const corvane::MoleculePtr drawn = crowdedCarbon();
    molecule->setMolecule(drawn, true);
    GraphicsAtom* crowded = molecule->atomItem(drawn->atoms()[crowdedIndex]);
    ASSERT_NE(crowded, nullptr);
    // Even with a carbon of five bonds the layout by itself sets no mark; marking is a separate
    // step for the caller to run.
    layoutDrawnStructure(*molecule, {});
    EXPECT_FALSE(crowded->itemFlags() & ValenceErrorLabel);
    markValenceErrors(molecule.get());
    EXPECT_TRUE(crowded->itemFlags() & ValenceErrorLabel);
}

TEST_F(SceneLayoutTest, ANewItemWhereAKeptItemLayInMemoryIsNotTakenForIt)
{
    // The chloride is a part of its own with no hydrogens, so its single item can be removed and
    // made again without touching the ethanol.
    molecule->setMolecule(moleculeFromSmiles("CCO.[Cl-]"), true);
    cleanUpStructure(*molecule, corvane::MoleculeText(std::string(), 1));
    KeptLayout kept;
    // The drawing is laid out twice with the same record, so the record describes a settled
    // drawing before the item is exchanged.
    layoutDrawnStructure(*molecule, {.kept = &kept});
    layoutDrawnStructure(*molecule, {.kept = &kept});
    GraphicsAtom* chloride = nullptr;
    for (GraphicsAtom* item : molecule->atoms())
        if (item->atom()->elementType() == 17)
            chloride = item;
    ASSERT_NE(chloride, nullptr);
    // Kept only to compare addresses; it is never dereferenced after the item is gone.
    const void* freed = chloride;
    // Holding the atom by shared pointer keeps it alive when its item is removed, so the new item
    // can be made for the very same atom. The other values have to be read before the removal too.
    const corvane::AtomPtr atom = chloride->atom();
    const QPointF pos = chloride->pos();
    const QPointF chlorideCentre = chloride->centre();
    const bool visible = chloride->isVisible();
    const std::uint32_t flags = chloride->itemFlags();
    molecule->removeAtom(chloride);
    // The allocator hands the freed memory to one of the next items of the same kind.
    GraphicsAtom* fresh = nullptr;
    QList<GraphicsAtom*> others;
    // Items at other addresses are kept until the loop ends, because freeing one at once could let
    // the allocator hand out that same block on every try. After 64 tries the search gives up.
    for (int attempt = 0; attempt < 64 && !fresh; ++attempt) {
        GraphicsAtom* made = molecule->createAtomItem(atom);
        if (static_cast<const void*>(made) == freed)
            fresh = made;
        else
            others.append(made);
    }
    for (GraphicsAtom* other : others)
        molecule->removeAtom(other);
    // The allocator may give the memory to something else the new items make: nothing to test.
    if (!fresh)
        GTEST_SKIP() << "no new item took the freed item's memory";
    // The same atom, shown alike, at the same position and centre bit for bit, but scaled about
    // its centre, so that it does not lie where moving it to its atom puts it.
    fresh->updateVisibility();
    fresh->setPos(pos);
    const QPointF centre = fresh->labelRect().center();
    // Scaling between the two translations leaves the centre fixed. With the centre at (3, 4),
    // that point maps to itself while (5, 4) moves to (7, 4), so the item differs from the old one
    // although its centre does not.
    fresh->setTransform(QTransform::fromTranslate(centre.x(), centre.y())
                            .scale(2, 2)
                            .translate(-centre.x(), -centre.y()));
    // These checks make sure that address, centre, visibility and flags cannot tell the new item
    // from the removed one. Otherwise the layout could notice the exchange by an easier sign.
    ASSERT_EQ(fresh->centre(), chlorideCentre);
    ASSERT_EQ(fresh->isVisible(), visible);
    ASSERT_EQ(fresh->itemFlags(), flags);

    // The counters are cleared so that they hold the work of the next layout alone.
    layoutWork() = {};
    layoutDrawnStructure(*molecule, {.kept = &kept});
    EXPECT_EQ(layoutWork().atomsLaidOut, 0u) << "the part is the one kept, by its values";
    EXPECT_EQ(layoutWork().itemsRefreshed, 1u) << "the new item is moved to its atom";
    const QPointF laidOut = fresh->pos();
    // Moving the item to its atom once more must change nothing. The bits are compared because ==
    // on QPointF allows for rounding and == on double takes 0.0 and -0.0 as equal.
    fresh->updatePosition();
    EXPECT_EQ(std::bit_cast<std::uint64_t>(laidOut.x()),
              std::bit_cast<std::uint64_t>(fresh->pos().x()));
    EXPECT_EQ(std::bit_cast<std::uint64_t>(laidOut.y()),
              std::bit_cast<std::uint64_t>(fresh->pos().y()));
}

TEST_F(SceneLayoutTest, AnIndexOfSomeItemsFindsWhatTheMoleculesOwnLookUpsFind)
{
    molecule->setMolecule(moleculeFromSmiles("CCO.c1ccccc1N.[Na+]"), true);
    const QList<GraphicsAtom*> atoms = molecule->atoms();
    struct Case
    {
        const char* name;
        std::vector<GraphicsAtom*> indexed;
    };
    // Half of the items are left out on purpose. The index has to find them all the same, so an
    // item it was not given must not be reported as missing.
    std::vector<GraphicsAtom*> everyOther;
    for (qsizetype i = 0; i < atoms.size(); i += 2)
        everyOther.push_back(atoms[i]);
    const Case cases[] = {
        {"none", {}},
        {"every other item", everyOther},
        {"all", std::vector<GraphicsAtom*>(atoms.begin(), atoms.end())},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        SceneItemIndex index(*molecule, row.indexed);
        // An item made afterwards is added, as the layout adds the hydrogens it makes.
        GraphicsAtom* made = molecule->createAtomItem(boost::make_shared<corvane::Atom>(1));
        index.add(made);
        for (const GraphicsAtom* item : molecule->atoms()) {
            // The molecule's own look-up supplies the expected value for every item, whether it
            // was indexed at the start, left out or added later.
            EXPECT_EQ(index.atomItem(item->atom()), molecule->atomItem(item->atom()));
            EXPECT_EQ(index.queryAtomItem(item->queryAtom()),
                      molecule->queryAtomItem(item->queryAtom()));
        }
        for (const GraphicsBond* item : molecule->bonds())
            EXPECT_EQ(index.bondItem(item->bond()), molecule->bondItem(item->bond()));
        // An atom that no item shows and a null pointer both have to give nullptr, not some other
        // item.
        EXPECT_EQ(index.atomItem(boost::make_shared<corvane::Atom>(6)), nullptr);
        EXPECT_EQ(index.atomItem(nullptr), nullptr);
        EXPECT_EQ(index.bondItem(nullptr), nullptr);
        // Takes the extra hydrogen away again, so each row starts with the same items.
        molecule->removeAtom(made);
    }
}

TEST_F(SceneLayoutTest, CleanUpGivesBackTheReferenceThatKeepsItsOrientation)
{
    const corvane::MoleculeText none(std::string(), 1);
    // Two bond lengths show that the result follows the settings and not a fixed scale.
    for (const double bondLength : {34.0, 50.0}) {
        SCOPED_TRACE(bondLength);
        ChemicalDiagramSettings settings;
        settings.setBondLength(bondLength);
        molecule->setSettings(settings);
        molecule->setMolecule(moleculeFromSmiles("CC(=O)Nc1ccc(cc1)C(C)(O)CC"), true);
        // Drawn at another scale: the clean-up brings the bonds to the settings' length.
        molecule->setBondLength(molecule->bondLength() / 3);
        const corvane::MoleculeText reference = cleanUpStructure(*molecule, none);
        ASSERT_FALSE(reference.text().empty());
        const corvane::MoleculePtr referenced = corvane::MoleculeText::toMolecule(reference);
        ASSERT_NE(referenced, nullptr);
        EXPECT_EQ(referenced->atoms().size(), std::size_t(molecule->atoms().size()));
        for (const GraphicsBond* bond : molecule->bonds()) {
            // Only bonds between two shown items are measured; those to hidden items are not held
            // to the settings' length.
            if (bond->beginAtom()->isVisible() && bond->endAtom()->isVisible()) {
                EXPECT_NEAR(QLineF(bond->beginAtom()->centre(), bond->endAtom()->centre()).length(),
                            bondLength, 0.5);
            }
        }
    }
    // Goes on with the molecule of the last round, at bond length 50. Cleaning without a reference
    // gives the baseline, and cleaning again with the returned reference must reproduce it.
    const corvane::MoleculeText reference = cleanUpStructure(*molecule, none);
    const auto toolkitLayout = heavyLayout(*molecule);
    cleanUpStructure(*molecule, reference);
    expectLayout(*molecule, toolkitLayout, QPointF(1, 1));

    // A mirrored drawing as the reference: the clean-up fits onto it, and what it gives back
    // keeps the mirror image through the next clean-up.
    flipGraphicsMolecule(molecule.get(), false);
    // The reference is written from the model molecule, so the flip has to have reached the
    // model's positions and not just the items.
    const corvane::MoleculeText mirrored =
        cleanUpStructure(*molecule, corvane::MoleculeText::fromMolecule(*molecule->molecule()));
    expectLayout(*molecule, toolkitLayout, QPointF(-1, 1));
    cleanUpStructure(*molecule, mirrored);
    expectLayout(*molecule, toolkitLayout, QPointF(-1, 1));

    // Without a reference the mirror image is lost. The molecule does not remember its orientation
    // between clean-ups; it lives only in the reference the caller passes back.
    cleanUpStructure(*molecule, none);
    expectLayout(*molecule, toolkitLayout, QPointF(1, 1));
}

// The copy goes through the text form and has atoms of its own, so it can be turned or aligned
// without moving the original. The tests compare by index and rely on the atoms keeping their
// order.
corvane::MoleculePtr copyOf(const corvane::Molecule& molecule)
{
    return corvane::MoleculeText::toMolecule(corvane::MoleculeText::fromMolecule(molecule));
}

/// The molecule's defined positions turned about the origin and mirrored when asked.
void turn(corvane::Molecule& molecule, double degrees, bool mirrored)
{
    const double angle = degrees * std::numbers::pi / 180;
    for (const corvane::AtomPtr& atom : molecule.atoms()) {
        // Turning an undefined position would make it look like a real one, so such atoms are left
        // as they are.
        if (atom->position().isUndefined())
            continue;
        const double x = atom->position().x();
        // The mirroring comes before the turn. At 90 degrees (0, 1) goes to (-1, 0), but mirrored
        // it first becomes (0, -1) and then goes to (1, 0).
        const double y = mirrored ? -atom->position().y() : atom->position().y();
        atom->setPosition(corvane::XYCoordinate(float(x * std::cos(angle) - y * std::sin(angle)),
                                                float(x * std::sin(angle) + y * std::cos(angle))));
    }
}

struct FitCase
{
    const char* name;
    const char* smiles;
    double degrees;
    bool mirrored;
};

TEST(CleanUpFit, ReferenceOfTheSameAtomsPutsEveryAtomOnItsOwnPlace)
{
    // A benzene ring fits just as well with its atoms turned round: only each atom's own place
    // keeps constraints and labels where they were.
    const FitCase cases[] = {
        {"benzene ring", "c1ccccc1", 40, false},
        {"mirrored ring with a chain", "c1ccccc1CCN", 40, true},
        {"asymmetric structure", "CN1CCC[C@H]1c1cccnc1", 40, false},
    };
    for (const FitCase& test : cases) {
        SCOPED_TRACE(test.name);
        const corvane::MoleculePtr laidOut = moleculeFromSmiles(test.smiles);
        ASSERT_NE(laidOut, nullptr);
        const corvane::MoleculePtr reference = copyOf(*laidOut);
        // Only the reference is turned, so the fit has a known movement to reproduce, with the
        // mirroring included where the row asks for it.
        turn(*reference, test.degrees, test.mirrored);
        // The fit a common substructure gives, on a copy, for a structure without symmetry.
        const corvane::MoleculePtr bySubstructure = copyOf(*laidOut);
        AlignmentOptions options;
        alignToReference(options, bySubstructure, reference);
        // The substructure fit is straightened separately so that it can be compared with
        // fitToAlignmentReference(), whose result is expected to be straightened already.
        bySubstructure->orientByBondAngles();

        fitToAlignmentReference(laidOut, corvane::MoleculeText::fromMolecule(*reference));
        // Every atom on its own atom's place, straightened as the reference would be.
        const corvane::MoleculePtr straightened = copyOf(*reference);
        straightened->orientByBondAngles();
        const auto atoms = laidOut->atoms();
        const auto referenceAtoms = straightened->atoms();
        const auto substructureAtoms = bySubstructure->atoms();
        for (std::size_t i = 0; i < atoms.size(); ++i) {
            if (atoms[i]->position().isUndefined())
                continue;
            EXPECT_NEAR(atoms[i]->position().x(), referenceAtoms[i]->position().x(), 1e-3);
            EXPECT_NEAR(atoms[i]->position().y(), referenceAtoms[i]->position().y(), 1e-3);
            // The substructure match is compared only here because this structure has just one way
            // to match itself. A symmetric ring could be matched turned round, with its atoms on
            // each other's places. The text has to equal the name in the table.
            if (std::string(test.name) == "asymmetric structure") {
                EXPECT_NEAR(atoms[i]->position().x(), substructureAtoms[i]->position().x(), 1e-3);
                EXPECT_NEAR(atoms[i]->position().y(), substructureAtoms[i]->position().y(), 1e-3);
            }
        }
    }
}

TEST(CleanUpFit, ReferenceOfOtherAtomsIsFittedByTheirCommonPart)
{
    // One atom more in the drawing than in the reference: the common part is fitted.
    const corvane::MoleculePtr laidOut = moleculeFromSmiles("CN1CCC[C@H]1c1cccnc1C");
    const corvane::MoleculePtr reference = moleculeFromSmiles("CN1CCC[C@H]1c1cccnc1");
    ASSERT_TRUE(laidOut && reference);
    turn(*reference, 40, false);
    const corvane::MoleculePtr bySubstructure = copyOf(*laidOut);
    AlignmentOptions options;
    alignToReference(options, bySubstructure, reference);
    bySubstructure->orientByBondAngles();
    fitToAlignmentReference(laidOut, corvane::MoleculeText::fromMolecule(*reference));
    const auto atoms = laidOut->atoms();
    const auto expected = bySubstructure->atoms();
    // The two results are compared without a tolerance: for unequal atoms the fit must take the
    // same steps as the substructure alignment and straightening done by hand above.
    for (std::size_t i = 0; i < atoms.size(); ++i) {
        EXPECT_EQ(atoms[i]->position().x(), expected[i]->position().x());
        EXPECT_EQ(atoms[i]->position().y(), expected[i]->position().y());
    }
}

} // namespace

// The drawn bond types come back however the perception ends: with its result, or with an error
// it raises part way, after it gave the bonds the toolkit's aromatic types.
TEST(PerceptionKeepingBondTypes, DrawnTypesComeBackHoweverThePerceptionEnds)
{
    struct Case
    {
        const char* name;
        bool throws;
        bool result;
    };
    for (const Case& c : {Case{"returns true", false, true}, Case{"returns false", false, false},
                          Case{"throws", true, false}}) {
        SCOPED_TRACE(c.name);
        // The ring is written with alternating bonds, and there are bonds outside it as well, so a
        // restore that handled only the ring or only one bond type would show.
        const corvane::MoleculePtr drawn = moleculeFromSmiles("C1=CC=CC=C1C=O");
        ASSERT_TRUE(drawn);
        std::vector<corvane::Bond::Type> before;
        for (const corvane::BondPtr& bond : drawn->bonds())
            before.push_back(bond->type());
        // Plays the part of the perception: it overwrites every bond type first and only then
        // throws or returns, so there is something to restore on each way out.
        const auto perception = [&c](corvane::Molecule& molecule) {
            for (const corvane::BondPtr& bond : molecule.bonds())
                bond->setType(corvane::Bond::Aromatic);
            if (c.throws)
                throw std::bad_alloc();
            return c.result;
        };
        // EXPECT_THROW catches the exception, so the comparison below also runs for the throwing
        // row. In the other rows the perception's own result has to be passed through unchanged.
        if (c.throws)
            EXPECT_THROW(keepingBondTypes(*drawn, perception), std::bad_alloc);
        else
            EXPECT_EQ(keepingBondTypes(*drawn, perception), c.result);
        std::vector<corvane::Bond::Type> after;
        for (const corvane::BondPtr& bond : drawn->bonds())
            after.push_back(bond->type());
        // Types are compared in bond order, so restoring the right types to the wrong bonds fails
        // as well.
        EXPECT_EQ(after, before);
    }
}
