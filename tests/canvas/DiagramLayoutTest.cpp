// Clean-up, layout after edits, transforms and valence marks of the diagram view.

#include "CanvasTestSupport.h"
#include "DiagramViewTestSupport.h"

#include "canvas/AtomOverlaps.h"
#include "canvas/DiagramLayout.h"
#include "chemistry/Atom.h"
#include "chemistry/Bond.h"
#include "molfiles/ToolkitConversion.h"
#include "query/QueryAtom.h"

#include <QSignalSpy>
#include <QTest>

#include <boost/make_shared.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <map>

namespace {

using viewtest::drawnSmiles;
using viewtest::heavyAtomItemCount;

/// Heavy atom item centres relative to their centroid, by atom.
std::map<const corvane::Atom*, QPointF> heavyLayout(const ChemicalDiagramWidget& view)
{
    QList<GraphicsAtom*> heavy;
    for (GraphicsAtom* atom : view.graphicsMolecule()->atoms())
        if (atom->atom()->elementType() != 1)
            heavy.append(atom);
    QPointF centroid;
    for (const GraphicsAtom* atom : heavy)
        centroid += atom->centre() / double(heavy.size());
    std::map<const corvane::Atom*, QPointF> layout;
    for (const GraphicsAtom* atom : heavy)
        layout[atom->atom().get()] = atom->centre() - centroid;
    return layout;
}

void expectLayout(const ChemicalDiagramWidget& view,
                  const std::map<const corvane::Atom*, QPointF>& expected, QPointF sign)
{
    const auto layout = heavyLayout(view);
    ASSERT_EQ(layout.size(), expected.size());
    for (const auto& [atom, point] : expected) {
        EXPECT_NEAR(layout.at(atom).x(), sign.x() * point.x(), 0.5);
        EXPECT_NEAR(layout.at(atom).y(), sign.y() * point.y(), 0.5);
    }
}

class DiagramLayoutTest : public ::testing::Test
{
protected:
    void show(const char* smiles)
    {
        view.setMolecule(moleculeFromSmiles(smiles));
        ASSERT_GT(heavyAtomItemCount(view), 0);
    }
    GraphicsAtom* heavyAtom(int index) const
    {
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
    const auto toolkitLayout = heavyLayout(view);
    EXPECT_FALSE(view.alignmentReference().text().empty());

    view.clean();
    expectLayout(view, toolkitLayout, QPointF(1, 1));

    view.flipMoleculeHorizontal();
    expectLayout(view, toolkitLayout, QPointF(-1, 1));
    view.clean();
    expectLayout(view, toolkitLayout, QPointF(-1, 1));

    view.flipMoleculeVertical();
    view.clean();
    expectLayout(view, toolkitLayout, QPointF(-1, -1));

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
        ASSERT_GT(overlappingPairs(*molecule), 0);
        QList<GraphicsAtom*> hydrogens;
        QList<QPointF> hydrogenOffsets;
        for (GraphicsAtom* neighbour : last->neighbours())
            if (!neighbour->isVisible()) {
                hydrogens.append(neighbour);
                hydrogenOffsets.append(neighbour->centre() - last->centre());
            }
        ASSERT_FALSE(hydrogens.isEmpty());

        resolveAtomOverlaps(molecule);
        EXPECT_EQ(overlappingPairs(*molecule), 0);
        for (int i = 0; i < hydrogens.size(); ++i) {
            const QPointF offset = hydrogens[i]->centre() - last->centre();
            EXPECT_NEAR(offset.x(), hydrogenOffsets[i].x(), 1e-6);
            EXPECT_NEAR(offset.y(), hydrogenOffsets[i].y(), 1e-6);
        }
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
    resolveAtomOverlaps(view.graphicsMolecule());
    for (const auto& [atom, centre] : before)
        EXPECT_EQ(atom->centre(), centre);
    resolveAtomOverlaps(nullptr);
}

TEST_F(DiagramLayoutTest, RotationsTurnOnScreenAndFlipsSwapWedges)
{
    show("CO");
    view.clean();
    const int pushed = view.historySize();
    GraphicsAtom* carbon = heavyAtom(0);
    GraphicsAtom* oxygen = heavyAtom(1);
    // Make the C-O bond point right.
    const double angle = QLineF(carbon->centre(), oxygen->centre()).angle();
    view.rotateMolecule(float(-angle));
    // QLineF's angle lies in [0, 360): a hair below 0 reads as almost 360.
    EXPECT_NEAR(std::remainder(QLineF(carbon->centre(), oxygen->centre()).angle(), 360.0), 0.0,
                1e-3);
    view.rotateMolecule(90);
    QPointF step = oxygen->centre() - carbon->centre();
    EXPECT_NEAR(step.x(), 0.0, 1e-3);
    EXPECT_LT(step.y(), 0.0) << "up on screen";
    view.rotateMolecule(-180);
    step = oxygen->centre() - carbon->centre();
    EXPECT_GT(step.y(), 0.0) << "down on screen";
    EXPECT_EQ(view.historySize(), pushed + 3) << "every transform is one undo step";

    GraphicsBond* bond = carbon->bondTo(oxygen);
    for (const auto& [before, after] :
         {std::pair{2, 3}, std::pair{3, 2}, std::pair{4, 5}, std::pair{5, 4}, std::pair{0, 0}}) {
        bond->bond()->setWedge(corvane::Bond::WedgeCode(before));
        view.flipMoleculeVertical();
        EXPECT_EQ(int(bond->bond()->wedge()), after);
    }
}

TEST_F(DiagramLayoutTest, LayoutAfterEditsSettlesHydrogenItems)
{
    show("CC");
    EXPECT_EQ(view.graphicsMolecule()->atoms().size(), 8);
    GraphicsBond* bond = heavyAtom(0)->bondTo(heavyAtom(1));
    bond->bond()->setType(corvane::Bond::Double);
    view.structureEdited();
    EXPECT_EQ(view.graphicsMolecule()->atoms().size(), 6) << "one hydrogen less at each end";
    EXPECT_EQ(drawnSmiles(view), "C=C");

    GraphicsAtom* added =
        canvastest::addAtomAt(view.graphicsMolecule(), 7, heavyAtom(1)->centre() + QPointF(40, 0));
    canvastest::addBondBetween(heavyAtom(1), added, corvane::Bond::Single);
    view.structureEdited();
    EXPECT_EQ(drawnSmiles(view), "C=CN");
    int aminoHydrogens = 0;
    for (const GraphicsAtom* neighbour : added->neighbours())
        aminoHydrogens += neighbour->atom()->elementType() == 1;
    EXPECT_EQ(aminoHydrogens, 2);
}

TEST_F(DiagramLayoutTest, QueryModeTakesBondTypesFromTheQueryBonds)
{
    for (const bool queryMode : {true, false}) {
        SCOPED_TRACE(queryMode ? "query mode" : "molecule mode");
        view.setOption(QueryMode, queryMode);
        show("c1ccccc1");
        GraphicsBond* edited = heavyAtom(0)->bondTo(heavyAtom(1));
        ASSERT_NE(edited, nullptr);
        edited->bond()->setType(corvane::Bond::Single);
        edited->setQueryBond(boost::make_shared<QueryBond>(corvane::Bond::Aromatic));
        view.layoutStructure();
        int aromatic = 0;
        for (const GraphicsBond* bond : view.graphicsMolecule()->bonds())
            aromatic += corvane::isAromaticBondType(bond->bond()->type());
        EXPECT_EQ(aromatic, queryMode ? 6 : 0);
    }
}

TEST_F(DiagramLayoutTest, ValenceErrorsAreMarkedExceptOnQueryAtomsWithSeveralElements)
{
    auto molecule = boost::make_shared<corvane::Molecule>();
    const auto centre = molecule->addAtomFromText("C");
    molecule->atoms()[centre]->setPosition(corvane::XYCoordinate(0, 0));
    for (int i = 0; i < 5; ++i) {
        const auto ligand = molecule->addAtomFromText("C");
        molecule->atoms()[ligand]->setPosition(
            corvane::XYCoordinate(float(std::cos(i * 1.2566)), float(std::sin(i * 1.2566))));
        molecule->addBondOfType(centre, ligand, 1);
    }
    view.setMolecule(molecule);
    view.layoutStructure();
    GraphicsAtom* crowded = view.graphicsMolecule()->atomItem(molecule->atoms()[centre]);
    ASSERT_NE(crowded, nullptr);
    EXPECT_TRUE(crowded->itemFlags() & ValenceErrorLabel);
    EXPECT_FALSE(heavyAtom(1)->itemFlags() & ValenceErrorLabel);

    // A query atom without an element list allows several elements.
    auto query = boost::make_shared<QueryAtom>();
    crowded->setQueryAtom(query);
    markValenceErrors(view.graphicsMolecule());
    EXPECT_FALSE(crowded->itemFlags() & ValenceErrorLabel);
}

TEST_F(DiagramLayoutTest, TypedLabelBecomesOneEditWithItsHydrogens)
{
    viewtest::ShownView shown;
    shown.tool->selects = false;
    shown.view->setMolecule(moleculeFromSmiles("C"));
    GraphicsAtom* atom = nullptr;
    for (GraphicsAtom* item : shown.view->graphicsMolecule()->atoms())
        if (item->atom()->elementType() == 6)
            atom = item;
    ASSERT_NE(atom, nullptr);
    QSignalSpy snapshots(shown.view.get(), &ChemicalDiagramWidget::snapshotTaken);
    QSignalSpy changed(shown.view.get(), &ChemicalDiagramWidget::structureChanged);
    atom->setItemFlag(KeysEditLabel, true);
    atom->setEditing(true);
    QTest::keyClicks(shown.viewport(), QStringLiteral("n+"));
    QTest::qWait(GraphicsAtom::editCommitDelayMs + 200);
    EXPECT_EQ(atom->atom()->elementType(), 7);
    EXPECT_EQ(atom->atom()->formalCharge(), 1);
    EXPECT_TRUE(atom->labelText().startsWith(QStringLiteral("N")))
        << atom->labelText().toStdString();
    EXPECT_EQ(snapshots.count(), 1);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(drawnSmiles(*shown.view), "[NH4+]");
    shown.view->undo();
    EXPECT_EQ(drawnSmiles(*shown.view), "C");
}

} // namespace
