// Clean in both sketchers as a person uses it: load a structure, press Clean, look at the
// drawing. Chains of sp3 atoms zig-zag (only atoms with a triple bond or two double bonds are
// drawn straight) and no two atom boxes overlap, on the NCI records and the SMARTS corpus.

#include "../SdRecordTexts.h"

#include "QuerySketcherTestSupport.h"

#include "canvas/CanvasGeometry.h"
#include "canvas/ChemicalDiagramWidget.h"
#include "canvas/GraphicsAtom.h"
#include "canvas/GraphicsBond.h"
#include "canvas/GraphicsMolecule.h"
#include "chemistry/Atom.h"
#include "chemistry/Bond.h"
#include "molfiles/ToolkitConversion.h"
#include "sketcher/ChemistrySketcherWidget.h"

#include <GraphMol/Depictor/RDDepictor.h>
#include <GraphMol/FileParsers/FileParsers.h>
#include <GraphMol/RWMol.h>

#include <QDir>
#include <QLineF>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

namespace {

// In degrees. It lies between the 120 or so of a regular zig-zag and the 180 of a straight line,
// which leaves room for bends that are wider than ideal.
constexpr double straightLimit = 150.0;

/// What a clean-up left on the screen.
struct DrawingFigures
{
    /// Largest bond angle at a shown atom with two shown neighbours that may bend.
    double largestAngle = 0;
    /// Such atoms drawn above the limit.
    int straightAtoms = 0;
    /// Pairs of shown atoms whose boxes overlap.
    int overlaps = 0;
};

/// An atom with a triple bond or two double bonds is drawn straight on purpose.
bool drawnStraightOnPurpose(const GraphicsAtom& atom)
{
    int doubles = 0;
    for (const GraphicsBond* bond : atom.bonds()) {
        // A drawn bond without a chemical bond behind it has no type to read, so it counts for
        // nothing here.
        if (!bond->bond())
            continue;
        const int type = bond->bond()->type();
        // One triple bond settles the matter, while double bonds have to be counted: a single one,
        // as in an alkene, still leaves a bent atom.
        if (type == corvane::Bond::Triple)
            return true;
        doubles += type == corvane::Bond::Double ? 1 : 0;
    }
    return doubles >= 2;
}

// Keeps the order of the molecule's atom list and leaves out hidden items, which take up no room
// in the drawing.
QList<GraphicsAtom*> shownAtoms(const GraphicsMolecule& molecule)
{
    QList<GraphicsAtom*> shown;
    for (GraphicsAtom* atom : molecule.atoms())
        if (atom->isVisible())
            shown.append(atom);
    return shown;
}

// Makes two passes over the shown atoms: the first measures the angle at each atom with two shown
// neighbours, the second compares the boxes of every pair. An atom that is straight on purpose is
// left out of the angles but still takes part in the overlaps.
DrawingFigures drawingFigures(const GraphicsMolecule& molecule)
{
    DrawingFigures figures;
    const QList<GraphicsAtom*> shown = shownAtoms(molecule);
    for (const GraphicsAtom* atom : shown) {
        QList<GraphicsAtom*> neighbours;
        // Neighbours are filtered as well, so an atom with three neighbours of which one is hidden
        // is measured as the two-neighbour atom that a viewer sees.
        for (GraphicsAtom* neighbour : atom->neighbours())
            if (neighbour->isVisible())
                neighbours.append(neighbour);
        if (neighbours.size() != 2 || drawnStraightOnPurpose(*atom))
            continue;
        const QLineF first(atom->centre(), neighbours[0]->centre());
        const QLineF second(atom->centre(), neighbours[1]->centre());
        double angle = std::abs(first.angleTo(second));
        // angleTo() runs counter-clockwise from 0 to 360, so the same bend can read 120 or 240
        // depending on the order of the neighbours. Taking the smaller of the angle and its
        // complement turns 240 into 120.
        angle = std::min(angle, 360.0 - angle);
        figures.largestAngle = std::max(figures.largestAngle, angle);
        figures.straightAtoms += angle > straightLimit ? 1 : 0;
    }
    // Starting j at i + 1 compares each pair once and no atom with itself. The test uses bounding
    // rectangles, so boxes can overlap where the letters inside them do not touch.
    for (int i = 0; i < shown.size(); ++i)
        for (int j = i + 1; j < shown.size(); ++j)
            figures.overlaps +=
                shown[i]->sceneBoundingRect().intersects(shown[j]->sceneBoundingRect()) ? 1 : 0;
    return figures;
}

/// The figures of many drawings: the largest angle and the totals.
struct FigureTally
{
    double largestAngle = 0;
    int straightAtoms = 0;
    int overlaps = 0;
    // Counts drawings, not pairs: a drawing with three overlapping pairs adds three to overlaps
    // but one here.
    int drawingsWithOverlaps = 0;

    /// Counts one drawing and expects it to have no straight atom and no overlap; true when
    /// it fails either, so that a screenshot shows it.
    bool add(const DrawingFigures& figures)
    {
        largestAngle = std::max(largestAngle, figures.largestAngle);
        straightAtoms += figures.straightAtoms;
        overlaps += figures.overlaps;
        drawingsWithOverlaps += figures.overlaps > 0 ? 1 : 0;
        // EXPECT rather than ASSERT, so one bad drawing is reported and the walk through the
        // remaining ones goes on.
        EXPECT_EQ(figures.straightAtoms, 0) << "largest angle " << figures.largestAngle;
        EXPECT_EQ(figures.overlaps, 0);
        return figures.straightAtoms > 0 || figures.overlaps > 0;
    }
};

/// Every hydrogen item bonded to one atom sits next to that atom.
void expectHydrogensBesideTheirAtoms(const ChemicalDiagramWidget& view)
{
    for (GraphicsAtom* atom : view.graphicsMolecule()->atoms()) {
        // Needs exactly one neighbour, so that front() exists and there is only one atom the
        // hydrogen can belong to.
        if (atom->atom()->elementType() == corvane::Hydrogen && atom->neighbours().size() == 1) {
            // The limit scales with the view's bond length. Half a length of slack allows for
            // uneven bonds but catches a hydrogen that stayed behind when its atom moved.
            EXPECT_LT(QLineF(atom->centre(), atom->neighbours().front()->centre()).length(),
                      view.settings().bondLength() * 1.5);
        }
    }
}

/// RDKit's own layout of the record: the largest angle at an atom with two neighbours that
/// has neither a triple bond nor two double bonds.
double rdkitLargestAngle(const std::string& record)
{
    // MolBlockToMol returns a pointer the caller owns, hence the unique_ptr. By default it also
    // strips explicit hydrogens, so the degree below counts mostly heavy neighbours.
    std::unique_ptr<RDKit::RWMol> mol(RDKit::MolBlockToMol(record));
    // Zero is neutral for the caller, which only takes the maximum over all records.
    if (!mol)
        return 0;
    // Replaces the coordinates read from the record, so the conformer fetched next holds RDKit's
    // layout and not the file's. The order of these two lines matters.
    RDDepict::compute2DCoords(*mol);
    const RDKit::Conformer& conformer = mol->getConformer();
    double largest = 0;
    for (const RDKit::Atom* atom : mol->atoms()) {
        if (atom->getDegree() != 2)
            continue;
        int doubles = 0;
        bool triple = false;
        std::vector<unsigned int> ends;
        for (const RDKit::Bond* bond : mol->atomBonds(atom)) {
            triple = triple || bond->getBondType() == RDKit::Bond::TRIPLE;
            doubles += bond->getBondType() == RDKit::Bond::DOUBLE ? 1 : 0;
            // Degree two was checked above, so exactly two indexes are collected and ends[0] and
            // ends[1] exist.
            ends.push_back(bond->getOtherAtomIdx(atom->getIdx()));
        }
        if (triple || doubles >= 2)
            continue;
        const RDGeom::Point3D centre = conformer.getAtomPos(atom->getIdx());
        const RDGeom::Point3D a = conformer.getAtomPos(ends[0]) - centre;
        const RDGeom::Point3D b = conformer.getAtomPos(ends[1]) - centre;
        // Point3D::angleTo() gives radians from 0 to pi, so unlike the QLineF angles it needs no
        // folding, only the conversion to degrees.
        largest = std::max(largest, a.angleTo(b) * 180.0 / M_PI);
    }
    return largest;
}

/// Records whose screenshots are kept: a plain one, and two that the toolkit lays out with
/// rings on top of each other.
bool shownRecord(std::size_t index)
{
    // Indexes count from zero, as in the loops and in the screenshot file names.
    return index == 0 || index == 57 || index == 193;
}

std::vector<std::string> nciRecords()
{
    return varnextest::recordTexts(varnextest::fileText(varnextest::nciFirst200File));
}

std::vector<std::string> corpusPatterns()
{
    return varnextest::nonEmptyLines(VARNEX_SMARTS_CORPUS);
}

QString outputPath(const QString& fileName)
{
    // Saving an image does not create directories, so the path is made first; mkpath also succeeds
    // when it exists already.
    QDir().mkpath(QStringLiteral(VARNEX_TEST_OUTPUT_DIR));
    // The directory macro has to be a string literal, because it is joined to the slash at compile
    // time.
    return QStringLiteral(VARNEX_TEST_OUTPUT_DIR "/") + fileName;
}

// Gives each test its own shown sketcher, so no drawing carries over from one test to another. The
// tests go through loadAndClean and then look at the same view.
struct MoleculeSketcherClean : ::testing::Test
{
    void SetUp() override
    {
        sketcher = std::make_unique<ChemistrySketcherWidget>();
        sketcher->resize(700, 560);
        sketcher->show();
        // A fatal failure in SetUp keeps gtest from running the test body, so no test clicks on a
        // window that never appeared.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(sketcher.get()));
        view = sketcher->diagramWidget();
    }

    /// Shows the molecule and presses Clean.
    DrawingFigures loadAndClean(const corvane::MoleculePtr& molecule)
    {
        sketcher->setMolecule(molecule);
        auto* clean = sketcher->findChild<QPushButton*>(QStringLiteral("clean_button_"));
        EXPECT_NE(clean, nullptr);
        // The EXPECT above does not stop the function, so the click is guarded separately against
        // a missing button.
        if (clean)
            QTest::mouseClick(clean, Qt::LeftButton);
        // The figures are read after the click. Without a drawn molecule they are all zero, which
        // would satisfy the limits, so tests that depend on the content check it in other ways.
        return view->graphicsMolecule() ? drawingFigures(*view->graphicsMolecule())
                                        : DrawingFigures{};
    }

    void saveScreenshot(const QString& fileName) const
    {
        EXPECT_TRUE(sketcher->grab().save(outputPath(fileName)));
    }

    int heavyAtomCount() const
    {
        // Goes through all atom items, shown or hidden, and leaves out only hydrogens.
        int count = 0;
        for (const GraphicsAtom* atom : view->graphicsMolecule()->atoms())
            count += atom->atom()->elementType() != corvane::Hydrogen ? 1 : 0;
        return count;
    }

    std::unique_ptr<ChemistrySketcherWidget> sketcher;
    // Taken from the sketcher in SetUp and not deleted by the fixture.
    ChemicalDiagramWidget* view = nullptr;
};

TEST_F(MoleculeSketcherClean, IbuprofenZigZags)
{
    const DrawingFigures figures =
        loadAndClean(moleculeFromSmiles("CC(C)CC1=CC=C(C=C1)C(C)C(=O)O"));
    // Saved before the expectations, so the picture is there to look at when one of them fails.
    saveScreenshot(QStringLiteral("molecule-sketcher-clean-ibuprofen.png"));
    EXPECT_LE(figures.largestAngle, straightLimit);
    EXPECT_EQ(figures.overlaps, 0);
}

TEST_F(MoleculeSketcherClean, LongArylEthylAmineChainZigZags)
{
    // Fourteen aryl-CH2-CH2-N-CH2-CH2 links: about 150 heavy atoms.
    std::string smiles = "c1ccccc1";
    // Each round adds eleven heavy atoms, five in the chain and six in the ring. With the first
    // ring and the final CCN that makes 6 + 13 * 11 + 3 = 152.
    for (int link = 0; link < 13; ++link)
        smiles += "CCNCCc1ccc(cc1)";
    smiles += "CCN";
    const DrawingFigures figures = loadAndClean(moleculeFromSmiles(smiles));
    saveScreenshot(QStringLiteral("molecule-sketcher-clean-long-chain.png"));
    // Makes sure that the whole chain was loaded; a shortened or empty drawing would pass the two
    // checks below too easily.
    EXPECT_GE(heavyAtomCount(), 150);
    EXPECT_EQ(figures.straightAtoms, 0) << "largest angle " << figures.largestAngle;
    EXPECT_EQ(figures.overlaps, 0);
}

TEST_F(MoleculeSketcherClean, StraightOnlyAtTripleBondsAndCumulatedDoubleBonds)
{
    const DrawingFigures figures = loadAndClean(moleculeFromSmiles("CCC#CCC=C=CCCCN"));
    saveScreenshot(QStringLiteral("molecule-sketcher-clean-sp-atoms.png"));
    // This figure already leaves out the sp atoms, so it speaks only for the atoms that should
    // bend.
    EXPECT_LE(figures.largestAngle, straightLimit);
    // The sp atoms themselves are straight.
    int straight = 0;
    for (const GraphicsAtom* atom : shownAtoms(*view->graphicsMolecule())) {
        if (!drawnStraightOnPurpose(*atom) || atom->neighbours().size() != 2)
            continue;
        const QLineF first(atom->centre(), atom->neighbours()[0]->centre());
        const QLineF second(atom->centre(), atom->neighbours()[1]->centre());
        const double angle = std::abs(first.angleTo(second));
        // No folding is needed near 180: a slightly bent line reads 178 from one side and 182 from
        // the other, and both lie within the tolerance of 5.
        straight += std::abs(angle - 180.0) < 5.0 ? 1 : 0;
    }
    // The two atoms of the triple bond and the middle one of C=C=C; the outer atoms of the latter
    // have one double bond each and bend.
    EXPECT_EQ(straight, 3);
}

TEST_F(MoleculeSketcherClean, StereoSurvivesCleanAndHydrogensStayBesideTheirAtoms)
{
    // Both texts are written with the same flags, so they can be compared as strings.
    constexpr unsigned smilesFlags = 0x01 | 0x20 | 0x40;
    for (const char* smiles :
         {"C[C@H](N)C(=O)O", "C[C@@H]1CCCC[C@H]1O", "C/C=C/CC/C=C\\CN", "O[C@@H]1C[C@H](N)C1",
          "CC(C)C[C@H](NC(=O)[C@@H](N)Cc1ccccc1)C(=O)O"}) {
        SCOPED_TRACE(smiles);
        // Written from the parsed molecule without the sketcher, so the comparison covers the
        // loading into the sketcher as well as the clean-up.
        const std::string before = moleculeToSmiles(moleculeFromSmiles(smiles), smilesFlags);
        const DrawingFigures figures = loadAndClean(moleculeFromSmiles(smiles));
        EXPECT_LE(figures.largestAngle, straightLimit);
        EXPECT_EQ(moleculeToSmiles(sketcher->molecule(), smilesFlags), before);
        expectHydrogensBesideTheirAtoms(*view);
    }
    // Outside the loop, so the picture shows the last molecule of the list.
    saveScreenshot(QStringLiteral("molecule-sketcher-clean-stereo.png"));
}

TEST_F(MoleculeSketcherClean, NciRecordsZigZagWithoutOverlaps)
{
    const std::vector<std::string> records = nciRecords();
    ASSERT_EQ(records.size(), 200u);
    FigureTally tally;
    double rdkitLargest = 0;
    for (std::size_t index = 0; index < records.size(); ++index) {
        SCOPED_TRACE(index);
        const corvane::MoleculePtr molecule = moleculeFromMolfile(records[index]);
        ASSERT_TRUE(molecule);
        // Gathered only for the printed summary; no expectation depends on RDKit's own layout.
        rdkitLargest = std::max(rdkitLargest, rdkitLargestAngle(records[index]));
        // add() has to stand on the left of the ||. The other way round, short-circuiting would
        // leave the records with a fixed screenshot out of the tally and its checks.
        if (tally.add(loadAndClean(molecule)) || shownRecord(index))
            saveScreenshot(QStringLiteral("molecule-sketcher-clean-nci-%1.png").arg(index));
    }
    std::cout << "NCI records after Clean: largest angle " << tally.largestAngle
              << " (RDKit's own layout " << rdkitLargest << "), " << tally.straightAtoms
              << " straight atoms, " << tally.overlaps << " overlapping atom pairs in "
              << tally.drawingsWithOverlaps << " records\n";
}

using QuerySketcherClean = querysketchertest::QuerySketcherSession;

// The counterpart of loadAndClean for the query sketcher, but without the loading, since the tests
// here fill the sketcher in different ways: by paste, from text or from a molecule.
DrawingFigures pressClean(QuerySketcherWidget& sketcher, ChemicalDiagramWidget& view)
{
    auto* clean = sketcher.findChild<QPushButton*>(QStringLiteral("clean_button_"));
    EXPECT_NE(clean, nullptr);
    if (clean)
        QTest::mouseClick(clean, Qt::LeftButton);
    return view.graphicsMolecule() ? drawingFigures(*view.graphicsMolecule()) : DrawingFigures{};
}

TEST_F(QuerySketcherClean, CrowdedPasteCleansWithEveryAtomInSight)
{
    // The toolkit lays two of the four phenyls on top of each other.
    pasteWithKeys(QStringLiteral("N(C(c1ccccc1)c2ccccc2)C(c3ccccc3)c4ccccc4"));
    // One nitrogen, two carbons and four phenyls of six atoms make 27, so the paste arrived whole
    // before anything is measured.
    ASSERT_EQ(heavyAtoms().size(), 27);
    const std::string pasted = exportedSmarts();
    const DrawingFigures figures = pressClean(*sketcher, *view);
    saveScreenshot(QStringLiteral("query-sketcher-clean-crowded.png"));
    EXPECT_EQ(figures.overlaps, 0);
    EXPECT_EQ(figures.straightAtoms, 0) << "largest angle " << figures.largestAngle;
    // A clean-up may move atoms but must not change the query, so the exported text has to be
    // identical.
    EXPECT_EQ(exportedSmarts(), pasted);
    // A second clean-up keeps the drawing apart.
    EXPECT_EQ(pressClean(*sketcher, *view).overlaps, 0);
}

TEST_F(QuerySketcherClean, StereoQueriesSurviveCleanWithHydrogensBesideTheirAtoms)
{
    for (const char* smarts : {"C[C@H](N)C(=O)O", "C[C@@H]1CCCC[C@H]1O", "C/C=C/CC/C=C\\CN",
                               "CC(C)C[C@H](NC(=O)[C@@H](N)Cc1ccccc1)C(=O)O"}) {
        SCOPED_TRACE(smarts);
        ASSERT_TRUE(sketcher->setQueryFromText(smarts));
        // Read back from the sketcher after loading, so any rewriting of the text during loading
        // is left out and only the effect of Clean is compared.
        const std::string before = exportedSmarts();
        const DrawingFigures figures = pressClean(*sketcher, *view);
        EXPECT_LE(figures.largestAngle, straightLimit);
        EXPECT_EQ(figures.overlaps, 0);
        EXPECT_EQ(exportedSmarts(), before);
        expectHydrogensBesideTheirAtoms(*view);
    }
    saveScreenshot(QStringLiteral("query-sketcher-clean-stereo.png"));
}

TEST_F(QuerySketcherClean, NciRecordsZigZagWithoutOverlaps)
{
    const std::vector<std::string> records = nciRecords();
    ASSERT_EQ(records.size(), 200u);
    FigureTally tally;
    for (std::size_t index = 0; index < records.size(); ++index) {
        SCOPED_TRACE(index);
        const corvane::MoleculePtr molecule = moleculeFromMolfile(records[index]);
        ASSERT_TRUE(molecule);
        sketcher->setQuery(molecule, {});
        // As in the molecule sketcher's test, add() comes first so that it runs for every record.
        if (tally.add(pressClean(*sketcher, *view)) || shownRecord(index))
            saveScreenshot(QStringLiteral("query-sketcher-clean-nci-%1.png").arg(index));
    }
    std::cout << "NCI records after the query sketcher's Clean: largest angle "
              << tally.largestAngle << ", " << tally.straightAtoms << " straight atoms, "
              << tally.overlaps << " overlapping atom pairs\n";
}

TEST_F(QuerySketcherClean, CorpusPatternsZigZagWithoutOverlaps)
{
    const std::vector<std::string> patterns = corpusPatterns();
    // An empty corpus would let the loop pass without a single check.
    ASSERT_FALSE(patterns.empty());
    FigureTally tally;
    for (std::size_t index = 0; index < patterns.size(); ++index) {
        SCOPED_TRACE(patterns[index]);
        // Patterns that the sketcher does not accept are skipped without a failure, so the totals
        // cover only the accepted ones. The index still counts all patterns, and the number in a
        // file name is the position in the corpus.
        if (!sketcher->setQueryFromText(patterns[index]))
            continue;
        if (tally.add(pressClean(*sketcher, *view)))
            saveScreenshot(QStringLiteral("query-sketcher-clean-corpus-%1.png").arg(index));
    }
    std::cout << "Corpus patterns after Clean: largest angle " << tally.largestAngle << ", "
              << tally.straightAtoms << " straight atoms, " << tally.overlaps
              << " overlapping atom pairs\n";
}

} // namespace
