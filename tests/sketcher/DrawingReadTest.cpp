// Reading a drawing changes nothing of it: a benzene ring fused where it cannot stay aromatic
// writes the same query after the gesture, after its undo and redo, however often the query and
// the molecule are read in between, after an edit elsewhere lays the drawing out again, and as
// its written text pasted anew.
#include "SketcherSessionSupport.h"
#include "SketcherToolTestSupport.h"

#include "canvas/ChemicalDiagramWidget.h"
#include "canvas/GraphicsAtom.h"
#include "canvas/GraphicsBond.h"
#include "canvas/GraphicsMolecule.h"
#include "canvas/ItemHelpers.h"
#include "chemistry/Bond.h"
#include "molfiles/ToolkitConversion.h"

#include <GraphMol/RWMol.h>
#include <GraphMol/SmilesParse/SmartsWrite.h>
#include <GraphMol/SmilesParse/SmilesParse.h>

#include <QApplication>
#include <QGraphicsScene>
#include <QLineF>
#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace sketchertest;

namespace {

/// The template tool's preview: the one molecule item of the scene that is not the drawing.
GraphicsMolecule* templatePreview(const ChemicalDiagramWidget& view)
{
    for (QGraphicsItem* item : view.scene()->items())
        if (auto* molecule = dynamic_cast<GraphicsMolecule*>(item);
            molecule && molecule != view.graphicsMolecule())
            return molecule;
    return nullptr;
}

bool isHeavy(const GraphicsAtom* atom)
{
    return atom && !isHydrogenAtomItem(atom);
}

/// Chooses benzene from the template menu and clicks where the preview's nearest bond lies on
/// the drawn bond of the two heavy atoms, so that the ring fuses along it.
void fuseBenzeneAlong(Sketch& sketch, int firstAtom, int secondAtom)
{
    QMenu* menu = sketch.buttonMenu("template");
    ASSERT_TRUE(menu);
    ASSERT_GE(menu->actions().size(), 4);
    menu->actions().at(3)->trigger();
    ChemicalDiagramWidget& view = *sketch.view;
    const GraphicsAtom* a = heavyAtomAt(view, firstAtom);
    const GraphicsAtom* b = heavyAtomAt(view, secondAtom);
    ASSERT_TRUE(a && b && a->bondTo(const_cast<GraphicsAtom*>(b)));
    const QPointF pa = a->sceneBoundingRect().center();
    const QPointF pb = b->sceneBoundingRect().center();
    // The ring goes to the side of the bond away from the rest of the drawing.
    const QPointF middle = (pa + pb) / 2;
    QPointF away = QLineF(pa, pb).normalVector().unitVector().p2() - pa;
    QPointF drawingCentre = view.graphicsMolecule()->sceneBoundingRect().center();
    if (QPointF::dotProduct(drawingCentre - middle, away) > 0)
        away = -away;
    QPoint pointer = view.mapFromScene(middle + away * QLineF(pa, pb).length());
    hover(view, pointer);
    GraphicsMolecule* preview = templatePreview(view);
    ASSERT_TRUE(preview);
    // The preview keeps its orientation: shift it so that one of its bonds lies on a-b.
    std::optional<QPointF> shift;
    for (const GraphicsBond* bond : preview->bonds()) {
        if (!isHeavy(bond->beginAtom()) || !isHeavy(bond->endAtom()))
            continue;
        const QPointF qa = bond->beginAtom()->sceneBoundingRect().center();
        const QPointF qb = bond->endAtom()->sceneBoundingRect().center();
        for (const auto& [from, to] : {std::pair{qa, qb}, std::pair{qb, qa}}) {
            const QLineF drawn(pa, pb);
            const QLineF shown(from, to);
            if (std::abs(drawn.angleTo(shown)) < 1.0 || std::abs(drawn.angleTo(shown) - 360) < 1.0)
                if (!shift ||
                    QLineF(QPointF(), pa - from).length() < QLineF(QPointF(), *shift).length())
                    shift = pa - from;
        }
    }
    ASSERT_TRUE(shift) << "no preview bond parallel to the drawn bond";
    pointer = view.mapFromScene(preview->sceneBoundingRect().center() + *shift);
    hover(view, pointer);
    click(view, pointer);
    QApplication::processEvents();
}

std::string drawnSmiles(ChemicalDiagramWidget& view)
{
    const corvane::MoleculePtr drawn = view.molecule();
    return drawn ? moleculeToSmiles(drawn, 125) : std::string();
}

std::vector<int> drawnBondTypes(const ChemicalDiagramWidget& view)
{
    std::vector<int> types;
    for (const GraphicsBond* bond : view.graphicsMolecule()->bonds())
        types.push_back(bond->bond() ? int(bond->bond()->type()) : -1);
    return types;
}

/// The SMARTS read by RDKit and written as canonical SMARTS, so that two queries of the same
/// graph compare equal whatever their atom order.
std::string canonicalQuery(const std::string& smarts)
{
    const std::unique_ptr<RDKit::RWMol> pattern(RDKit::SmartsToMol(smarts));
    return pattern ? RDKit::MolToSmarts(*pattern) : "unread " + smarts;
}

/// The pointer leaves the drawing for the toolbar row, as a person's hand moves on.
void moveOff(Sketch& sketch)
{
    QTest::mouseMove(sketch.widget.get(), QPoint(sketch.widget->width() / 2, 2));
    QApplication::processEvents();
}

struct FusedCase
{
    const char* pasted;
    int first;
    int second;
};

/// Benzene fused along a bond of a cyclohexanone beside its carbonyl and along the end of a
/// chain at a quaternary carbon.
const FusedCase fusedCases[] = {{"O=C1CCCCC1", 2, 3}, {"CC(C)(C)CC", 4, 5}};

} // namespace

// The query the gesture writes is the one of the drawn rings: the benzene's bonds stay aromatic
// query bonds. Reading the SMARTS and the molecule leaves the drawing as it is, undo then redo
// gives back that query, pasting the written text anew writes it again, and a bond drawn elsewhere
// leaves the ring aromatic.
TEST(DrawingRead, BenzeneFusedWhereItCannotStayAromaticWritesOneQuery)
{
    for (const FusedCase& row : fusedCases) {
        SCOPED_TRACE(row.pasted);
        Sketch sketch(Kind::Query);
        sketch.paste(row.pasted);
        const std::string pasted = sketch.written();
        fuseBenzeneAlong(sketch, row.first, row.second);
        moveOff(sketch);
        const std::vector<int> typesDrawn = drawnBondTypes(*sketch.view);
        const std::string written = sketch.written();
        const std::string smiles = drawnSmiles(*sketch.view);
        ASSERT_NE(written, pasted);
        EXPECT_NE(written.find(':'), std::string::npos) << written;
        EXPECT_NE(canonicalQuery(written).rfind("unread", 0), 0u) << written;
        // Reading is no edit: the drawing's bonds, the query and the molecule stay.
        EXPECT_EQ(drawnBondTypes(*sketch.view), typesDrawn);
        EXPECT_EQ(sketch.written(), written);
        EXPECT_EQ(drawnSmiles(*sketch.view), smiles);
        saveScreenshot(*sketch.widget, QStringLiteral("drawing-read-fused-%1.png").arg(row.second));

        sketch.keys(Qt::Key_Z);
        EXPECT_EQ(sketch.written(), pasted);
        sketch.keys(Qt::Key_Y);
        moveOff(sketch);
        EXPECT_EQ(sketch.written(), written);
        EXPECT_EQ(drawnSmiles(*sketch.view), smiles);
        EXPECT_EQ(drawnBondTypes(*sketch.view), typesDrawn);
        saveScreenshot(*sketch.widget,
                       QStringLiteral("drawing-read-fused-%1-redone.png").arg(row.second));

        Sketch twin(Kind::Query);
        twin.paste(written.c_str());
        EXPECT_EQ(canonicalQuery(twin.written()), canonicalQuery(written))
            << twin.written() << " pasted for " << written;

        // A bond drawn in empty space lays the drawing out again: the ring stays as it is.
        sketch.clickTool("draw");
        const QPoint from = sketch.view->viewport()->rect().bottomLeft() + QPoint(40, -40);
        drag(*sketch.view, from, from + QPoint(45, 0));
        moveOff(sketch);
        const std::string grown = sketch.written();
        EXPECT_NE(grown, written);
        const auto aromaticMarks = [](const std::string& smarts) {
            return std::count(smarts.begin(), smarts.end(), ':');
        };
        EXPECT_EQ(aromaticMarks(grown), aromaticMarks(written))
            << grown << " grown from " << written;
    }
}

// The cis/trans choice of a double bond's menu gives the bond back its E/Z code and leaves every
// other bond as drawn: the fused ring's query comes back the same through undo and redo.
TEST(DrawingRead, CisTransChoiceLeavesTheOtherBondsAsDrawn)
{
    Sketch sketch(Kind::Query);
    sketch.paste("C/C=C/CC1CCCCC1=O");
    // The ring bond beside the carbonyl carbon's ring neighbour away from the chain.
    const FusedCase ring{nullptr, 8, 7};
    ASSERT_EQ(heavyAtomCount(*sketch.view), 11);
    fuseBenzeneAlong(sketch, ring.first, ring.second);
    moveOff(sketch);
    const std::string written = sketch.written();
    ASSERT_NE(written.find(':'), std::string::npos) << written;
    const std::vector<int> typesDrawn = drawnBondTypes(*sketch.view);

    GraphicsBond* alkene = nullptr;
    for (GraphicsBond* bond : heavyBonds(*sketch.view))
        if (bond->bond() && bond->bond()->type() == corvane::Bond::Double)
            alkene = bond;
    ASSERT_TRUE(alkene);
    sketch.clickTool("select");
    click(*sketch.view, viewPointOf(*sketch.view, alkene));
    ASSERT_TRUE(alkene->isSelected());
    QMetaObject::invokeMethod(sketch.widget.get(), "onMatchCisOrTrans", Q_ARG(bool, false));
    QApplication::processEvents();
    EXPECT_EQ(drawnBondTypes(*sketch.view), typesDrawn);
    const std::string chosen = sketch.written();
    EXPECT_NE(chosen.find(':'), std::string::npos) << chosen;

    sketch.keys(Qt::Key_Z);
    sketch.keys(Qt::Key_Y);
    moveOff(sketch);
    EXPECT_EQ(sketch.written(), chosen);
}
