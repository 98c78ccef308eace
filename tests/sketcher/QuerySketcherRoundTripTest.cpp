// A query drawn with constraints goes out as SMARTS and back in: the SMARTS pasted into a new
// sketcher exports the same text, RDKit's reading of it matches the same NCI records as our
// search of the drawn query, and every corpus pattern pasted and exported reads back to the
// query the sketcher showed.

#include "../SdRecordTexts.h"

#include "QuerySketcherTestSupport.h"
#include "SketcherToolTestSupport.h"

#include "canvas/ChemicalDiagramWidget.h"
#include "canvas/GraphicsAtom.h"
#include "canvas/GraphicsBond.h"
#include "canvas/GraphicsMolecule.h"
#include "chemistry/Atom.h"
#include "chemistry/RingPerception.h"
#include "molfiles/ToolkitConversion.h"
#include "query/AtomConstraints.h"
#include "query/Conditions.h"
#include "query/SubstructureSearchQuery.h"
#include "query/SubstructureSearcher.h"
#include "sketcher/ChemistrySketcherButtons.h"
#include "sketcher/ConstraintEditing.h"
#include "smarts/SmartsReader.h"
#include "toolkit/ToolkitMolecule.h"
#include "utilsqt/ToolButtonWithMenu.h"

#include <GraphMol/FileParsers/FileParsers.h>
#include <GraphMol/RWMol.h>
#include <GraphMol/SmilesParse/SmilesParse.h>
#include <GraphMol/Substruct/SubstructMatch.h>

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>

#include <boost/make_shared.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using namespace querysketchertest;

namespace {

/// The NCI records read by us (Daylight-like aromaticity, as RDKit perceives it) and by RDKit.
struct NciRecords
{
    std::vector<corvane::MoleculePtr> ours;
    std::vector<std::unique_ptr<RDKit::RWMol>> theirs;
};

const NciRecords& nciRecords()
{
    static const NciRecords records = [] {
        NciRecords read;
        for (const std::string& record :
             varnextest::recordTexts(varnextest::fileText(varnextest::nciFirst200File))) {
            toolkit::ToolkitMolecule toolkitMolecule;
            corvane::MoleculePtr molecule;
            if (toolkitMolecule.readMolfile(record) &&
                toolkitMolecule.assignAromaticFlags(toolkit::AromaticityModel::Daylight)) {
                toolkitMolecule.perceiveRings();
                molecule = convertWith2DCoordinates(toolkitMolecule);
                corvane::perceiveRings(*molecule, true);
            }
            read.ours.push_back(molecule);
            read.theirs.emplace_back(RDKit::MolBlockToMol(record));
        }
        return read;
    }();
    return records;
}

/// Indices of the records our search finds the query in.
std::set<std::size_t> ourHits(const boost::shared_ptr<SubstructureSearchQuery>& query)
{
    SubstructureSearcher searcher;
    searcher.setFlag(true);
    searcher.setMaxMatches(1);
    std::set<std::size_t> hits;
    const NciRecords& records = nciRecords();
    for (std::size_t index = 0; index < records.ours.size(); ++index)
        if (records.ours[index] && !searcher.search(*records.ours[index], query).empty())
            hits.insert(index);
    return hits;
}

std::set<std::size_t> rdkitHits(const std::string& smarts)
{
    std::unique_ptr<RDKit::RWMol> pattern(RDKit::SmartsToMol(smarts));
    EXPECT_TRUE(pattern) << smarts;
    std::set<std::size_t> hits;
    if (!pattern)
        return hits;
    RDKit::SubstructMatchParameters parameters;
    parameters.useChirality = true;
    parameters.maxMatches = 1;
    const NciRecords& records = nciRecords();
    for (std::size_t index = 0; index < records.theirs.size(); ++index)
        if (records.theirs[index] &&
            !RDKit::SubstructMatch(*records.theirs[index], *pattern, parameters).empty())
            hits.insert(index);
    return hits;
}

std::vector<std::string> corpusPatterns()
{
    return varnextest::nonEmptyLines(VARNEX_SMARTS_CORPUS);
}

struct QuerySketcherRoundTrip : QuerySketcherSession
{
    /// Picks the template from the template button's menu and clicks it onto empty space.
    void placeTemplate(int menuIndex, QPoint at)
    {
        auto* button = sketcher->findChild<ChemistrySketcherTemplateButton*>(
            QStringLiteral("template_button_"));
        ASSERT_NE(button, nullptr);
        const QList<QAction*> actions = button->menu()->actions();
        ASSERT_GT(actions.size(), menuIndex);
        actions[menuIndex]->trigger();
        QTest::mouseMove(view->viewport(), at);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
    }
    void clickToolButton(const char* name)
    {
        auto* button = sketcher->findChild<QToolButton*>(QString::fromLatin1(name));
        ASSERT_NE(button, nullptr) << name;
        QTest::mouseClick(button, Qt::LeftButton);
    }
};

} // namespace

TEST_F(QuerySketcherRoundTrip, DrawnQueryGoesOutAsSmartsAndComesBackTheSame)
{
    // A benzene ring from the template menu, a substituent drawn from one ring atom.
    placeTemplate(3, QPoint(260, 220));
    ASSERT_EQ(heavyAtoms().size(), 6);
    GraphicsAtom* anchor = heavyAtoms()[0];
    clickToolButton("draw_button_");
    const QPoint from = sketchertest::viewPointOf(*view, anchor);
    const QPoint outward = from + (from - QPoint(260, 220)) * 2;
    sketchertest::drag(*view, from, outward);
    ASSERT_EQ(heavyAtoms().size(), 7);
    GraphicsAtom* substituent = heavyAtoms()[6];
    QList<GraphicsAtom*> ring = heavyAtoms().mid(0, 6);
    // The ring atoms opposite the substituent and next to it.
    GraphicsAtom* listAtom = ring[3];
    GraphicsAtom* chargedAtom = ring[1];
    clickToolButton("select_button_");

    // Atom list: Elements > Other... opens "Set Elements"; the person types the list.
    {
        auto driver = editingtest::editDialog(
            [](QWidget* dialog) {
                auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("elementsEdit_"));
                ASSERT_NE(edit, nullptr);
                edit->selectAll();
                QTest::keyClicks(edit, QStringLiteral("c, n"));
            },
            true);
        chooseAtomMenuPath(listAtom, {QStringLiteral("Elements"), QStringLiteral("Other...")});
        EXPECT_TRUE(driver->ran());
    }
    // Charge from the atom's menu.
    chooseAtomMenuPath(chargedAtom, {QStringLiteral("Charge"), QStringLiteral("0")});
    // Ring count: no menu entry or dialog row offers it, so the editing API sets it.
    applyAtomConstraintToAtoms({anchor}, view,
                               boost::make_shared<RingCountConstraint>(Conditions::makeEqualTo(1)));
    // A recursive SMARTS through the atom dialog's SMARTS page, on the selected substituent.
    const QPoint substituentPoint = sketchertest::viewPointOf(*view, substituent);
    sketchertest::hover(*view, substituentPoint);
    sketchertest::click(*view, substituentPoint);
    ASSERT_TRUE(substituent->isSelected()) << substituent->atom()->atomicNumber();
    {
        auto driver = editingtest::editDialog(
            [](QWidget* dialog) {
                auto* smartsRadio =
                    dialog->findChild<QRadioButton*>(QStringLiteral("smartsRadio_"));
                ASSERT_NE(smartsRadio, nullptr);
                ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
                QTest::mouseClick(smartsRadio, Qt::LeftButton, {},
                                  QPoint(8, smartsRadio->height() / 2));
                ASSERT_TRUE(smartsRadio->isChecked());
                auto* edit = dialog->findChild<QPlainTextEdit*>(QStringLiteral("smartsEdit_"));
                ASSERT_NE(edit, nullptr);
                edit->selectAll();
                QTest::keyClicks(edit, QStringLiteral("[$(C=O),$(C#N)]"));
            },
            true);
        auto* constraints = sketcher->findChild<UtilsQt::ToolButtonWithMenu*>(
            QStringLiteral("edit_constraints_button_"));
        ASSERT_NE(constraints, nullptr);
        constraints->menu()->actions().first()->trigger();
        EXPECT_TRUE(driver->ran());
    }
    saveScreenshot(QStringLiteral("query-sketcher-drawn-query.png"));

    const std::string exported = exportedSmarts();
    SCOPED_TRACE(exported);
    for (const char* part : {"$(C=O)", "$(C#N)", "R1", "+0", ","})
        EXPECT_NE(exported.find(part), std::string::npos) << part;

    // RDKit's reading of the SMARTS and our search of the drawing find the same records.
    const std::set<std::size_t> ours = ourHits(sketcher->query());
    EXPECT_FALSE(ours.empty()) << "the query should occur among the NCI records";
    EXPECT_EQ(rdkitHits(exported), ours);
    std::cout << exported << " matches " << ours.size() << " of " << nciRecords().ours.size()
              << " NCI records" << std::endl;

    // Pasted into a new sketcher, it exports the same text.
    {
        QuerySketcherDriver second;
        second.open();
        second.pasteWithKeys(QString::fromStdString(exported));
        EXPECT_EQ(second.exportedSmarts(), exported);
        EXPECT_EQ(ourHits(second.sketcher->query()), ours);
        second.saveScreenshot(QStringLiteral("query-sketcher-drawn-query-pasted.png"));
        second.close();
    }

    // A linker drawn with the linker tool from the substituent onto a ring atom keeps the
    // SMARTS of the atoms and bonds and is reported.
    clickToolButton("linker_button_");
    sketchertest::drag(*view, sketchertest::viewPointOf(*view, substituent),
                       sketchertest::viewPointOf(*view, listAtom));
    ASSERT_EQ(view->graphicsMolecule()->linkers().size(), 1);
    saveScreenshot(QStringLiteral("query-sketcher-drawn-query-linker.png"));
    std::string report;
    EXPECT_EQ(sketcher->smarts(report), exported);
    EXPECT_EQ(report, "This query cannot be represented as a SMARTS pattern\n"
                      "due to the following constraints:\n\nbond path length constraint\n");
}

TEST_F(QuerySketcherRoundTrip, EveryCorpusPatternPastedAndExportedReadsBackToTheShownQuery)
{
    const std::vector<std::string> patterns = corpusPatterns();
    ASSERT_GT(patterns.size(), 300u);
    const std::set<std::string> screenshots = {
        "[NX3;H2,H1;!$(NC=O)]", "[$([NX3](=O)=O),$([NX3+](=O)[O-])][!#8]", "[OX2H]c1ccccc1"};
    int reported = 0;
    for (const std::string& pattern : patterns) {
        SCOPED_TRACE(pattern);
        ASSERT_TRUE(sketcher->setQueryFromText(pattern));
        const boost::shared_ptr<SubstructureSearchQuery> shown = sketcher->query();
        ASSERT_TRUE(shown);
        std::string report;
        const std::string exported = sketcher->smarts(report);
        if (!report.empty()) {
            // What was dropped is named, one reason a line.
            ++reported;
            EXPECT_EQ(report.back(), '\n');
            continue;
        }
        ASSERT_FALSE(exported.empty());
        const auto readBack = parseSmartsQuery(exported);
        ASSERT_TRUE(readBack) << exported;
        EXPECT_EQ(ourHits(readBack), ourHits(shown)) << exported;
        // Pasting the export shows the same query again (plain SMILES text is shown as its
        // molecule, so the text itself may change).
        ASSERT_TRUE(sketcher->setQueryFromText(exported));
        EXPECT_EQ(ourHits(sketcher->query()), ourHits(shown)) << exported;
        if (screenshots.count(pattern))
            saveScreenshot(QStringLiteral("query-sketcher-corpus-%1.png")
                               .arg(std::distance(screenshots.begin(), screenshots.find(pattern))));
    }
    std::cout << reported << " of " << patterns.size() << " corpus patterns exported with a report"
              << std::endl;
}
