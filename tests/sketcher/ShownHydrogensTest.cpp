// Hydrogens the sketcher shows for display never enter the written query: a structure pasted or
// drawn in the query sketcher writes SMARTS that RDKit finds in that very structure, the same
// text whether the host shows heteroatom hydrogens or not.

#include "../TestSettingsScope.h"
#include "QuerySketcherTestSupport.h"
#include "SketcherSessionSupport.h"
#include "SketcherToolTestSupport.h"

#include "canvas/ChemicalDiagramWidget.h"
#include "canvas/GraphicsAtom.h"
#include "canvas/GraphicsBond.h"
#include "canvas/GraphicsMolecule.h"
#include "chemistry/Atom.h"
#include "chemistry/Bond.h"
#include "molfiles/ToolkitConversion.h"
#include "sketcher/HostDisplaySettings.h"

#include <GraphMol/RWMol.h>
#include <GraphMol/SmilesParse/SmilesParse.h>
#include <GraphMol/Substruct/SubstructMatch.h>

#include <QApplication>
#include <QSettings>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

using namespace sketchertest;
using querysketchertest::QuerySketcherDriver;

namespace {

/// A shown query sketcher made while the host shows heteroatom hydrogens, or does not.
std::unique_ptr<QuerySketcherDriver> openSketcher(bool heteroHydrogensShown)
{
    const varnextest::ScopedTestSettings settings;
    QSettings().setValue(showHeteroHydrogensKey, heteroHydrogensShown);
    auto driver = std::make_unique<QuerySketcherDriver>();
    driver->open();
    EXPECT_EQ((driver->view->settings().flags() & ShowHeteroHydrogens) != 0, heteroHydrogensShown);
    return driver;
}

/// Whether RDKit finds the SMARTS in the molecule it reads from the SMILES (no added hydrogens).
bool rdkitFinds(const std::string& smarts, const std::string& smiles)
{
    const std::unique_ptr<RDKit::RWMol> pattern(RDKit::SmartsToMol(smarts));
    const std::unique_ptr<RDKit::RWMol> molecule(RDKit::SmilesToMol(smiles));
    if (!pattern || !molecule)
        return false;
    RDKit::MatchVectType match;
    return RDKit::SubstructMatch(*molecule, *pattern, match);
}

int visibleHydrogens(const ChemicalDiagramWidget& view)
{
    int count = 0;
    for (const GraphicsAtom* atom : view.graphicsMolecule()->atoms())
        count += atom->isVisible() && atom->atom() && atom->atom()->atomicNumber() == 1;
    return count;
}

void undoRedo(ChemicalDiagramWidget& view, Qt::Key key)
{
    hover(view, QPoint(5, 5));
    QTest::keyClick(&view, key, Qt::ControlModifier);
    QApplication::processEvents();
}

struct Row
{
    const char* name;
    /// What the chemist pastes first.
    const char* pasted;
    /// What the chemist does on the pasted drawing (nothing for a plain paste).
    std::function<void(QuerySketcherDriver&)> edit;
    /// The drawn structure as SMILES, which the written SMARTS must find.
    const char* drawn;
    /// The screenshot's name stem, or none.
    const char* screenshot = nullptr;
};

/// N typed on the heavy atom of that index (child order, which is the pasted SMILES' order).
std::function<void(QuerySketcherDriver&)> typeNitrogenOn(int index)
{
    return [index](QuerySketcherDriver& driver) {
        retype(*driver.view, heavyAtomAt(*driver.view, index), QStringLiteral("N"));
    };
}

/// O typed on the heavy atom, undone and redone, then N typed on it.
std::function<void(QuerySketcherDriver&)> nitrogenAfterUndoneOxygenOn(int index)
{
    return [index](QuerySketcherDriver& driver) {
        ChemicalDiagramWidget& view = *driver.view;
        retype(view, heavyAtomAt(view, index), QStringLiteral("O"));
        undoRedo(view, Qt::Key_Z);
        undoRedo(view, Qt::Key_Y);
        retype(view, heavyAtomAt(view, index), QStringLiteral("N"));
    };
}

} // namespace

TEST(ShownHydrogensSession, WrittenSmartsFindsTheDrawnStructureWithHydrogensShownOrNot)
{
    const Row rows[] = {
        {"acetanilide", "CC(=O)Nc1ccccc1", nullptr, "CC(=O)Nc1ccccc1"},
        {"phenol", "Oc1ccccc1", nullptr, "Oc1ccccc1"},
        {"aniline", "Nc1ccccc1", nullptr, "Nc1ccccc1"},
        {"ethanol", "CCO", nullptr, "CCO"},
        {"methylcarbamic acid", "CNC(=O)O", nullptr, "CNC(=O)O"},
        {"N on the methyl of toluene", "Cc1ccccc1", typeNitrogenOn(0), "Nc1ccccc1"},
        {"N on the end of propane", "CCC", typeNitrogenOn(0), "NCC"},
        {"N in the middle of propane", "CCC", typeNitrogenOn(1), "CNC"},
        {"N on the end of propane after an undone O", "CCC", nitrogenAfterUndoneOxygenOn(0), "NCC"},
        {"N in the middle of propane after an undone O", "CCC", nitrogenAfterUndoneOxygenOn(1),
         "CNC", "shown-hydrogens-typed"},
        {"acetaminophen", "CC(=O)Nc1ccc(O)cc1", nullptr, "CC(=O)Nc1ccc(O)cc1",
         "shown-hydrogens-pasted"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::string written[2];
        int shownHydrogens[2] = {0, 0};
        for (const bool shown : {false, true}) {
            SCOPED_TRACE(shown ? "heteroatom hydrogens shown" : "heteroatom hydrogens hidden");
            const std::unique_ptr<QuerySketcherDriver> driver = openSketcher(shown);
            driver->pasteWithKeys(QString::fromLatin1(row.pasted));
            QTest::qWait(30);
            if (row.edit)
                row.edit(*driver);
            written[shown] = driver->exportedSmarts();
            shownHydrogens[shown] = visibleHydrogens(*driver->view);
            EXPECT_TRUE(rdkitFinds(written[shown], row.drawn)) << written[shown];
            EXPECT_EQ(written[shown].find("[H]"), std::string::npos) << written[shown];
            if (row.screenshot) {
                EXPECT_FALSE(driver
                                 ->saveScreenshot(QStringLiteral("%1-%2.png")
                                                      .arg(QLatin1String(row.screenshot),
                                                           QLatin1String(shown ? "on" : "off")))
                                 .isEmpty());
            }
            driver->close();
        }
        EXPECT_EQ(written[true], written[false]);
        EXPECT_EQ(shownHydrogens[false], 0);
        EXPECT_GT(shownHydrogens[true], 0) << "the display shows the heteroatom's hydrogens";
    }
}

/// A wedge whose narrow end a double click moves from a carbon with two methyls onto the
/// nitrogen: the nitrogen's hydrogen is shown for the nitrogen's label, and no stereo of the
/// query holds it.
TEST(ShownHydrogensSession, HydrogenShownOnAWedgedNitrogenStaysOutOfTheSmarts)
{
    Sketch sketch(Kind::Query);
    ChemicalDiagramWidget& view = *sketch.view;
    sketch.paste("CC(C)(NC)C(=O)O");
    QTest::qWait(30);
    GraphicsAtom* carbon = heavyAtomAt(view, 1);
    GraphicsAtom* nitrogen = heavyAtomAt(view, 3);
    ASSERT_EQ(nitrogen->atom()->atomicNumber(), 7);
    GraphicsBond* bond = carbon->bondTo(nitrogen);
    ASSERT_TRUE(bond);
    const QPoint point = viewPointOf(view, bond);
    sketch.clickTool(SketcherTool::Wedge);
    QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, point);
    ASSERT_NE(bond->bond()->wedge(), 0);
    sketch.clickTool(SketcherTool::Select);
    QTest::mouseDClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, point);
    QTest::mouseRelease(view.viewport(), Qt::LeftButton, Qt::NoModifier, point);
    QApplication::processEvents();

    GraphicsAtom* hydrogen = nitrogen->neighboursOfElement(1).value(0);
    ASSERT_TRUE(hydrogen);
    EXPECT_TRUE(nitrogen->atom()->isChiral());
    EXPECT_TRUE(hydrogen->isVisible()) << "the display is as before";
    const std::string written = sketch.written();
    const std::string drawn = moleculeToSmiles(view.molecule(), 125);
    EXPECT_TRUE(rdkitFinds(written, drawn)) << written << " in " << drawn;
    EXPECT_EQ(written.find("[H]"), std::string::npos) << written;
}
