#include "CriteriaTestSupport.h"
#include "PictureInk.h"
#include "QueryBuilderTestSupport.h"

#include "canvas/ChemicalDiagramWidget.h"
#include "canvas/GraphicsAtom.h"
#include "canvas/GraphicsMolecule.h"
#include "chemistry/Atom.h"
#include "chemistry/Molecule.h"
#include "molfiles/QueryMolfileWriter.h"
#include "molfiles/ToolkitConversion.h"
#include "querybuilder/StructurePixmap.h"
#include "querybuilder/StructureQueryWidget.h"
#include "sketcher/ChemistrySketcherWidget.h"
#include "sketcher/QuerySketcherWidget.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QPushButton>
#include <QTest>

using namespace CorvaneQuery;
using namespace QueryDisplay;
using namespace criteriatest;
using querybuildertest::criterion;
using widgettest::child;

namespace {

/// The drawing's box on the screen, in viewport pixels.
QRectF shownBox(ChemicalDiagramWidget* diagram)
{
    return diagram->mapFromScene(diagram->graphicsMolecule()->sceneBoundingRect()).boundingRect();
}

int inkedPixels(ChemicalDiagramWidget* diagram)
{
    return querybuildertest::inkedPixels(diagram->viewport()->grab().toImage());
}

} // namespace

class StructureEditorPictures : public CriteriaWindow
{
protected:
    /// Shows the criterion alone and opens its row; the editor that opens.
    StructureQueryWidget* open(const QueryItem& item)
    {
        display->setCriteria({item});
        settle();
        click(view(), rowPoint(view(), rows(scene()).value(0)));
        settle();
        auto* editor = qobject_cast<StructureQueryWidget*>(openEditor(scene()));
        EXPECT_NE(editor, nullptr);
        return editor;
    }
    void closeEditor()
    {
        click(view(), QPoint(80, view()->viewport()->height() - 10));
        settle();
    }
};

// A criterion opened again shows its structure at the size it was drawn at, not as a dot: the
// drawing is framed once the editor has its size, in either sketcher.
TEST_F(StructureEditorPictures, ReopenedEditorShowsItsStructureAtTheDrawingSize)
{
    struct Case
    {
        const char* text;
        QueryOperator queryOperator;
        bool smarts;
        const char* sketcher;
    };
    const Case cases[] = {
        {"c1ccc2ccccc2c1", EQ, false, "Sketcher"},
        {"CC(=O)Nc1ccc(O)cc1", LIKE, false, "Sketcher"},
        {"[nX3]1cccc1", IN, true, "Query"},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.text);
        display->setSmartsEnabled(each.smarts);
        for (int round = 0; round < 2; ++round) {
            StructureQueryWidget* editor = open(criterion(
                STRUCTURE, "Structure", each.queryOperator, {QString::fromLatin1(each.text)}));
            ASSERT_NE(editor, nullptr);
            ChemicalDiagramWidget* diagram =
                QString::fromLatin1(each.sketcher) == QLatin1String("Query")
                    ? child<QuerySketcherWidget>(editor, "Query")->diagramWidget()
                    : child<ChemistrySketcherWidget>(editor, "Sketcher")->diagramWidget();
            ASSERT_NE(diagram->graphicsMolecule(), nullptr);
            const QRectF box = shownBox(diagram);
            const QSize viewport = diagram->viewport()->size();
            // Drawn at the sketcher's own scale, or fitted to fill the view when larger.
            const bool ownScale = std::abs(diagram->transform().m11() - 1.0) < 1e-6;
            const bool fitted =
                box.width() >= 0.8 * viewport.width() || box.height() >= 0.8 * viewport.height();
            EXPECT_TRUE(ownScale || fitted)
                << "scale " << diagram->transform().m11() << ", " << box.width() << " x "
                << box.height() << " in " << viewport.width() << " x " << viewport.height();
            EXPECT_TRUE(QRectF(QPointF(0, 0), QSizeF(viewport)).contains(box));
            EXPECT_GT(inkedPixels(diagram), 200);
            if (round == 1)
                widgettest::saveScreenshot(&window,
                                           QStringLiteral("structure_editor_reopened_%1.png")
                                               .arg(QString::fromLatin1(each.sketcher).toLower()));
            closeEditor();
        }
    }
}

// The editor starts from the molecule its row has laid out; the copy it edits is its own, the
// same as a fresh reading, and an edit leaves the row's drawing as it was.
TEST_F(StructureEditorPictures, EditorStartsFromTheRowsLayoutAndEditsItsOwnCopy)
{
    const QString text = QStringLiteral("CC(=O)Nc1ccc(O)cc1");
    StructureQueryWidget* editor = open(criterion(STRUCTURE, "Structure", EQ, {text}));
    ASSERT_NE(editor, nullptr);
    auto* sketcher = child<ChemistrySketcherWidget>(editor, "Sketcher");
    const corvane::MoleculePtr fresh = moleculeFromSmiles(text.toStdString());
    const corvane::MoleculePtr shown = sketcher->molecule();
    ASSERT_TRUE(fresh && shown);
    EXPECT_EQ(moleculeToSmiles(shown, 125), moleculeToSmiles(fresh, 125));
    ASSERT_EQ(shown->atomCount(), fresh->atomCount());
    const auto kept = recentStructureDrawing(text)->molecule();
    ASSERT_TRUE(kept);
    const std::string keptSmiles = moleculeToSmiles(
        corvane::MoleculeText::toMolecule(corvane::MoleculeText::fromMolecule(*kept)), 125);

    QGuiApplication::clipboard()->setText(QStringLiteral("CCN"));
    sketcher->diagramWidget()->setFocus();
    QTest::keyClick(sketcher->diagramWidget(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(moleculeToSmiles(sketcher->molecule(), 125), "CCN");
    EXPECT_EQ(recentStructureDrawing(text)->molecule(), kept);
    EXPECT_EQ(
        moleculeToSmiles(
            corvane::MoleculeText::toMolecule(corvane::MoleculeText::fromMolecule(*kept)), 125),
        keptSmiles);
    closeEditor();
    EXPECT_EQ(summary(display->criteria()), QStringList{"Structure:EQ:CCN"});
}

// A substructure editor starts its query sketcher from the molecule its row has laid out: the
// query, its SMARTS and its query molfile (with the positions) are those of a fresh reading of
// the text, and an edit in the sketcher leaves the row's drawing as it was.
TEST_F(StructureEditorPictures, QueryEditorStartsFromTheRowsLayoutAsAFreshReadingDoes)
{
    display->setSmartsEnabled(true);
    for (const char* smiles : {"CC(=O)Nc1ccc(O)cc1", "C[C@H](N)C(=O)O", "F/C=C/Cl",
                               "c1ccc2c(c1)[nH]c1ccccc12", "OC1CCCCC1"}) {
        SCOPED_TRACE(smiles);
        const QString text = QString::fromLatin1(smiles);
        StructureQueryWidget* editor = open(criterion(STRUCTURE, "Structure", IN, {text}));
        ASSERT_NE(editor, nullptr);
        auto* sketcher = child<QuerySketcherWidget>(editor, "Query");
        QuerySketcherWidget fresh(new ChemicalDiagramWidget());
        ASSERT_TRUE(fresh.setQueryFromText(smiles));
        const auto shown = sketcher->query();
        const auto read = fresh.query();
        ASSERT_TRUE(shown && read);
        std::string report;
        EXPECT_EQ(sketcher->smarts(report), fresh.smarts(report));
        EXPECT_EQ(writeQueryMolfileV2000(*shown), writeQueryMolfileV2000(*read));

        const auto kept = recentStructureDrawing(text)->molecule();
        ASSERT_TRUE(kept);
        const auto smilesOfKept = [&kept] {
            return moleculeToSmiles(
                corvane::MoleculeText::toMolecule(corvane::MoleculeText::fromMolecule(*kept)), 125);
        };
        const std::string keptBefore = smilesOfKept();
        QGuiApplication::clipboard()->setText(QStringLiteral("CCN"));
        sketcher->diagramWidget()->setFocus();
        QTest::keyClick(sketcher->diagramWidget(), Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(sketcher->smarts(report), "[#6]-[#6]-[#7]");
        EXPECT_EQ(recentStructureDrawing(text)->molecule(), kept);
        EXPECT_EQ(smilesOfKept(), keptBefore);
        closeEditor();
        EXPECT_EQ(summary(display->criteria()), QStringList{"Structure:IN:[#6]-[#6]-[#7]"});
    }
}

// Reset, then a pasted single carbon: it is drawn (a label in the middle of the view) and
// saved as what is drawn.
TEST_F(StructureEditorPictures, SingleAtomPastedAfterResetIsDrawnAndSaved)
{
    StructureQueryWidget* editor =
        open(criterion(STRUCTURE, "Structure", EQ, {QStringLiteral("c1ccccc1")}));
    ASSERT_NE(editor, nullptr);
    auto* sketcher = child<ChemistrySketcherWidget>(editor, "Sketcher");
    ChemicalDiagramWidget* diagram = sketcher->diagramWidget();
    QTest::mouseClick(child<QPushButton>(sketcher, "reset_button_"), Qt::LeftButton);
    settle();
    EXPECT_TRUE(diagram->isEmpty());
    QGuiApplication::clipboard()->setText(QStringLiteral("C"));
    diagram->setFocus();
    QTest::keyClick(diagram, Qt::Key_V, Qt::ControlModifier);
    settle();
    QList<const GraphicsAtom*> carbons;
    for (const GraphicsAtom* atom : diagram->graphicsMolecule()->atoms())
        if (atom->atom() && atom->atom()->elementType() == 6)
            carbons.append(atom);
    ASSERT_EQ(carbons.size(), 1);
    EXPECT_TRUE(carbons.front()->isVisible());
    EXPECT_FALSE(carbons.front()->toPlainText().isEmpty()) << "a lone carbon shows its label";
    const QRectF box = shownBox(diagram);
    EXPECT_TRUE(QRectF(QPointF(0, 0), QSizeF(diagram->viewport()->size())).contains(box));
    EXPECT_GT(inkedPixels(diagram), 30);
    widgettest::saveScreenshot(&window, "structure_editor_reset_then_carbon.png");
    closeEditor();
    EXPECT_EQ(summary(display->criteria()), QStringList{"Structure:EQ:C"});
}
