/*
 * Builds small molecules as canvas items, checks how their labels and bond lines lie, and saves a
 * picture of each scene. Most tests go through the fixture in one order: show() turns a SMILES
 * into a model and its items, the test adjusts or inspects them, expectChemistsDrawing() checks
 * the layout and save() writes the image. The linker test places its query atoms by hand instead.
 * The fixture's diagram owns the view that the items and the picture belong to.
 */
#include "CanvasTestSupport.h"

#include "canvas/CanvasGeometry.h"
#include "canvas/ItemHelpers.h"
#include "chemistry/RingPerception.h"
#include "molfiles/ToolkitConversion.h"
#include "query/Conditions.h"

#include <QFileInfo>

#include <boost/make_shared.hpp>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using corvane::Bond;

/// Hand-built scenes drawn as a chemist would see them, saved as pictures; the checks look at
/// the items, not at pixels.
class CanvasScreenshotTest : public ::testing::Test
{
protected:
    canvastest::BuiltItems show(const char* smiles)
    {
        corvane::MoleculePtr model = moleculeFromSmiles(smiles);
        // EXPECT and an early return, because ASSERT macros only work in functions returning void.
        // The empty lists returned make the loops over items do nothing.
        EXPECT_TRUE(model) << smiles;
        if (!model)
            return {};
        corvane::markRingBonds(*model);
        models.push_back(model);
        return canvastest::addMoleculeItems(diagram.molecule(), *model);
    }

    void save(const char* name)
    {
        // An empty path means that the image could not be written; the size check also catches a
        // file with nothing in it.
        const QString path =
            canvastest::saveSceneImage(diagram.view.get(), QString::fromLatin1(name));
        EXPECT_FALSE(path.isEmpty());
        EXPECT_GT(QFileInfo(path).size(), 0);
    }

    /// Every label is centred on its atom, and no drawn bond line enters a label.
    void expectChemistsDrawing(const canvastest::BuiltItems& items)
    {
        // addMoleculeItems sets this length from the model, so it is the scale that turns model
        // positions into the scene points expected below.
        const double scale = diagram.molecule()->bondLength();
        for (GraphicsAtom* atom : items.atoms) {
            if (!atom->isVisible())
                continue;
            const corvane::XYCoordinate& p = atom->atom()->position();
            const QPointF expected = modelToScene(QPointF(p.x(), p.y()), scale);
            EXPECT_NEAR(atom->centre().x(), expected.x(), 1e-3);
            EXPECT_NEAR(atom->centre().y(), expected.y(), 1e-3);
        }
        for (GraphicsBond* bond : items.bonds) {
            if (!bond->isVisible())
                continue;
            for (const QLineF& line : bond->bondLines())
                for (GraphicsAtom* atom : items.atoms) {
                    // Atoms drawn without a label, such as plain chain carbons, have no text for a
                    // line to run into.
                    if (atom->labelText().isEmpty() || !atom->isVisible())
                        continue;
                    // The box is shrunk by half a unit on each side, so a line that ends right at
                    // the label's edge passes. Line ends are mapped to the parent's coordinates
                    // because the box is given in them.
                    const QRectF inside = boundingRectInParent(atom).adjusted(0.5, 0.5, -0.5, -0.5);
                    EXPECT_FALSE(inside.contains(bond->mapToParent(line.p1())) ||
                                 inside.contains(bond->mapToParent(line.p2())))
                        << "a bond line runs into " << atom->labelText().toStdString();
                }
        }
    }

    canvastest::Diagram diagram;
    std::vector<corvane::MoleculePtr> models;
};

TEST_F(CanvasScreenshotTest, Cyclohexene)
{
    const canvastest::BuiltItems items = show("C1=CCCCC1");
    expectChemistsDrawing(items);
    QPointF ringCentre = graphicsAtomsCentroid(items.atoms);
    int doubles = 0;
    for (GraphicsBond* bond : items.bonds) {
        if (bond->bond()->type() != Bond::Double)
            continue;
        ++doubles;
        const QList<QLineF> lines = bond->bondLines();
        // Fatal, since both lines are indexed below.
        ASSERT_EQ(lines.size(), 2);
        // The first line runs along the bond and the second is offset from it; the one whose
        // middle is nearer the ring centre must be the second.
        EXPECT_LT(vectorLength(bond->mapToParent(lines[1].center()), ringCentre),
                  vectorLength(bond->mapToParent(lines[0].center()), ringCentre))
            << "second line inside the ring";
    }
    // Without this count the test would also pass if no double bond had been found.
    EXPECT_EQ(doubles, 1);
    save("canvas-cyclohexene.png");
}

TEST_F(CanvasScreenshotTest, TerminalCarbonyl)
{
    const canvastest::BuiltItems items = show("CC(C)=O");
    expectChemistsDrawing(items);
    for (GraphicsBond* bond : items.bonds)
        if (bond->bond()->type() == Bond::Double) {
            EXPECT_TRUE(doubleBondSideCandidates(bond).isEmpty());
        }
    save("canvas-terminal-carbonyl.png");
}

TEST_F(CanvasScreenshotTest, HashedWedge)
{
    const canvastest::BuiltItems items = show("CC(O)CC");
    GraphicsBond* wedged = nullptr;
    for (GraphicsBond* bond : items.bonds) {
        // Either end may come first in the bond, so both orders of carbon and oxygen are accepted.
        // The molecule has one such bond.
        const int first = bond->beginAtom()->atom()->elementType();
        const int second = bond->endAtom()->atom()->elementType();
        if ((first == 8 && second == 6) || (first == 6 && second == 8))
            wedged = bond;
    }
    ASSERT_TRUE(wedged);
    // The wedge value depends on the bond's direction: 2 when it begins at the oxygen, 4 when it
    // begins at the carbon. The outcome then doesn't hang on the order in which the SMILES reader
    // stored the ends.
    wedged->bond()->setWedge(wedged->beginAtom()->atom()->elementType() == 8 ? 2 : 4);
    wedged->update();
    expectChemistsDrawing(items);
    EXPECT_TRUE(wedged->isVisible());
    save("canvas-hashed-wedge.png");
}

TEST_F(CanvasScreenshotTest, OxygenNitrogenBond)
{
    const canvastest::BuiltItems items = show("CON(C)C");
    expectChemistsDrawing(items);
    save("canvas-oxygen-nitrogen.png");
}

TEST_F(CanvasScreenshotTest, SingleOrDoubleQueryBond)
{
    diagram.view->setOption(QueryMode, true);
    const canvastest::BuiltItems items = show("CCCC");
    auto either = boost::make_shared<BondTypeConstraint>();
    either->addBondType(Bond::Single);
    either->addBondType(Bond::Double);
    auto query = boost::make_shared<QueryBond>();
    query->addConstraintWithOperator(chemistry::AndOrOperatorType(1), either);
    // This replaces the query bond that addMoleculeItems made from the model type. The model bond
    // remains single, so the two lines expected next can only come from the query's type list.
    items.bonds[1]->setQueryBond(query);
    EXPECT_EQ(items.bonds[1]->bondLines().size(), 2);
    expectChemistsDrawing(items);
    save("canvas-single-or-double-query-bond.png");
}

TEST_F(CanvasScreenshotTest, Linker)
{
    diagram.view->setOption(QueryMode, true);
    GraphicsMolecule* molecule = diagram.molecule();
    GraphicsAtom* nitrogen = canvastest::addQueryAtomAt(
        molecule, boost::make_shared<QueryAtom>(corvane::ElementType(7)), {0, 0});
    GraphicsAtom* carbon = canvastest::addQueryAtomAt(
        molecule, boost::make_shared<QueryAtom>(corvane::ElementType(6)), {-29, 17});
    GraphicsAtom* oxygen = canvastest::addQueryAtomAt(
        molecule, boost::make_shared<QueryAtom>(corvane::ElementType(8)), {90, 0});
    canvastest::addBondBetween(carbon, nitrogen, Bond::Single);
    // Nitrogen and oxygen get no bond; the linker alone joins them.
    GraphicsLinker* linker = createLinkerItem(nitrogen, oxygen, molecule);
    linker->setLengthCondition(boost::make_shared<Conditions::InclusiveRange<int>>(2, 5));
    // Atoms added by hand have not had their labels worked out yet, and the "N" checked below
    // needs that.
    canvastest::refreshItems(molecule);
    EXPECT_EQ(linker->lengthText(), "2-5");
    EXPECT_EQ(nitrogen->labelText(), QStringLiteral("N"));
    save("canvas-linker.png");
}

TEST_F(CanvasScreenshotTest, ChargedAromaticRingWithIsotopeLabel)
{
    const canvastest::BuiltItems items = show("C[n+]1ccc(cc1)C");
    for (GraphicsAtom* atom : items.atoms) {
        const QList<GraphicsAtom*> heavy = atom->neighbours();
        const auto heavyCount = std::count_if(heavy.begin(), heavy.end(), [](GraphicsAtom* n) {
            return n->atom()->elementType() != 1;
        });
        // Picks the methyl on the ring carbon: its one heavy neighbour is a carbon. The methyl on
        // the nitrogen also has one heavy neighbour but no carbon among its neighbours, and ring
        // carbons have at least two heavy ones. Hydrogens are left out of the count because they
        // may be items too.
        if (atom->atom()->elementType() == 6 && heavyCount == 1 &&
            atom->neighboursOfElement(6).size() == 1) {
            atom->atom()->setName("13C");
            atom->setItemFlag(ShowsAtomName, true);
            atom->updateLabel();
        }
    }
    bool charged = false;
    for (GraphicsAtom* atom : items.atoms)
        if (atom->labelText() == QStringLiteral("N+"))
            charged = true;
    EXPECT_TRUE(charged);
    expectChemistsDrawing(items);
    save("canvas-charged-aromatic-ring.png");
}

} // namespace
