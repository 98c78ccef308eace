#include "../LargeStructures.h"
#include "../SdRecordTexts.h"
#include "../TestSettingsScope.h"
#include "QueryBuilderTestSupport.h"

#include "querybuilder/StructurePixmap.h"
#include "querybuilder/StructureQueryWidget.h"

#include "canvas/ChemicalDiagramWidget.h"
#include "canvas/GraphicsAtom.h"
#include "canvas/GraphicsMolecule.h"
#include "canvas/KeptShownPerception.h"
#include "canvas/LayoutWork.h"
#include "molfiles/KeptHydrogenCounts.h"
#include "sketcher/ChemistrySketcherWidget.h"
#include "sketcher/QuerySketcherWidget.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <bit>
#include <cstddef>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using namespace CorvaneQuery;
using querybuildertest::criterion;

namespace {

struct OpenWork
{
    LayoutWork layout;
    std::size_t searches = 0;
    /// Atom items of the open sketcher with a label, shown and hidden.
    std::size_t labelsShown = 0;
    std::size_t labelsHidden = 0;
};

/// Counts the labelled atom items of the sketcher's drawing.
void countLabels(const ChemicalDiagramWidget* diagram, OpenWork& work)
{
    if (!diagram->graphicsMolecule())
        return;
    for (const GraphicsAtom* atom : diagram->graphicsMolecule()->atoms())
        if (!atom->labelText().isEmpty())
            ++(atom->isVisible() ? work.labelsShown : work.labelsHidden);
}

/// The work of building and showing the editor of a structure criterion holding the text.
OpenWork openWork(QueryOperator queryOperator, const QString& text)
{
    QueryItem item = criterion(STRUCTURE, "Structure", queryOperator, {text});
    layoutWork() = {};
    smartsFindsMoleculeSearches() = 0;
    OpenWork work;
    {
        QueryDisplay::StructureQueryWidget editor(&item, true, {}, {});
        editor.resize(640, 420);
        editor.show();
        QCoreApplication::processEvents();
        work.layout = layoutWork();
        work.searches = smartsFindsMoleculeSearches();
        countLabels(queryOperator == IN ? editor.querySketcher()->diagramWidget()
                                        : editor.moleculeSketcher()->diagramWidget(),
                    work);
    }
    return work;
}

} // namespace

// One open of a structure criterion's editor at n and 4n atoms, in both sketchers: the atom
// items and label documents it makes and the centres and distances its layout works out grow
// with the drawing, not with its square; an editor opened again on the same text makes no
// search to check it.
TEST(StructureEditorOpenWork, GrowsWithTheDrawingInBothSketchers)
{
    const varnextest::ScopedTestSettings settings;
    constexpr int units = 8;
    for (const QueryOperator queryOperator : {IN, EQ}) {
        SCOPED_TRACE(queryOperator == IN ? "query sketcher" : "molecule sketcher");
        OpenWork later[2];
        for (const int size : {0, 1}) {
            const QString text =
                QString::fromStdString(varnextest::benzamideChain(size ? 4 * units : units));
            const OpenWork first = openWork(queryOperator, text);
            later[size] = openWork(queryOperator, text);
            SCOPED_TRACE(text.toStdString());
            EXPECT_LE(first.searches, 1u);
            EXPECT_EQ(later[size].searches, 0u) << "the text's drawing keeps the answer";
            EXPECT_EQ(later[size].layout.atomItemsMade, first.layout.atomItemsMade);
            // Hidden hydrogens make no label document, so an open makes one per shown label.
            ASSERT_GT(later[size].labelsHidden, 0u);
            EXPECT_LE(later[size].layout.labelDocumentsMade, later[size].labelsShown)
                << later[size].labelsHidden << " labels hidden";
        }
        const LayoutWork& few = later[0].layout;
        const LayoutWork& many = later[1].layout;
        ASSERT_GT(few.atomItemsMade, 0u);
        ASSERT_GT(few.labelDocumentsMade, 0u);
        ASSERT_GT(few.centreComputations, 0u);
        // 4x the atoms: linear is 4x, the square of the drawing 16x.
        EXPECT_LE(many.atomItemsMade, 4.5 * few.atomItemsMade)
            << "atom items made at " << 9 * units + 1 << " atoms: " << few.atomItemsMade;
        EXPECT_LE(many.labelDocumentsMade, 4.5 * few.labelDocumentsMade)
            << "label documents made: " << few.labelDocumentsMade;
        EXPECT_LE(many.centreComputations, 5 * few.centreComputations)
            << "centres worked out: " << few.centreComputations;
        EXPECT_LE(many.distanceChecks, 6 * few.distanceChecks + 50)
            << "distances measured: " << few.distanceChecks;
        // The drawing's bounds, each a pass over all items, are worked out a few times per open
        // whatever its size (15 in the query sketcher, 11 in the molecule sketcher, at 73 atoms).
        EXPECT_GT(few.boundsUnions, 0u);
        EXPECT_LE(many.boundsUnions, few.boundsUnions + 2)
            << "bounds worked out at " << 9 * units + 1 << " atoms: " << few.boundsUnions;
        EXPECT_LE(few.boundsUnions, 16u);
    }
}

namespace {

/// What an open editor shows and writes: every atom item of the open sketcher with its place,
/// bounds, label and visibility, the drawing's snapshot bytes, and the editor's texts.
std::string openedDrawing(QueryOperator queryOperator, const QString& text)
{
    QueryItem item = criterion(STRUCTURE, "Structure", queryOperator, {text});
    QueryDisplay::StructureQueryWidget editor(&item, true, {}, {});
    editor.resize(640, 420);
    editor.show();
    QCoreApplication::processEvents();
    const ChemicalDiagramWidget* diagram = queryOperator == IN
                                               ? editor.querySketcher()->diagramWidget()
                                               : editor.moleculeSketcher()->diagramWidget();
    std::ostringstream drawn;
    if (const GraphicsMolecule* molecule = diagram->graphicsMolecule()) {
        const auto bits = [](double value) {
            return std::bit_cast<std::uint64_t>(value);
        };
        for (const GraphicsAtom* atom : molecule->atoms()) {
            const QRectF rect = atom->boundingRect();
            drawn << bits(atom->pos().x()) << ' ' << bits(atom->pos().y()) << ' '
                  << bits(atom->centre().x()) << ' ' << bits(atom->centre().y()) << ' '
                  << bits(rect.x()) << ' ' << bits(rect.y()) << ' ' << bits(rect.width()) << ' '
                  << bits(rect.height()) << ' ' << atom->isVisible() << ' '
                  << atom->labelText().toStdString() << ';';
        }
        drawn << '\n' << molecule->snapshot(0).toBase64().toStdString() << '\n';
    }
    for (const QueryOperator written : {IN, EQ})
        for (const bool molfile : {false, true})
            drawn << editor.queryText(written, molfile).toStdString() << '\n';
    return drawn.str();
}

/// Makes the next open work everything out afresh.
void forgetWhatOpensKeep()
{
    detail::forgetKeptHydrogenCounts();
    detail::forgetKeptShownPerceptions();
}

} // namespace

// The hydrogen counts and the shown query's perception an open works out are kept by the values
// of the drawing: an editor opened again on the same text makes no toolkit conversion for them,
// at n and 4n atoms, and the first open makes as many at any size.
TEST(StructureEditorOpenWork, ALaterOpenMakesNoConversionForHydrogensOrPerception)
{
    const varnextest::ScopedTestSettings settings;
    constexpr int units = 8;
    for (const QueryOperator queryOperator : {IN, EQ}) {
        SCOPED_TRACE(queryOperator == IN ? "query sketcher" : "molecule sketcher");
        std::uint64_t firstConversions[2] = {};
        for (const int size : {0, 1}) {
            const QString text =
                QString::fromStdString(varnextest::benzamideChain(size ? 4 * units : units));
            SCOPED_TRACE(text.toStdString());
            forgetWhatOpensKeep();
            const std::uint64_t before = detail::keptHydrogenCountsMade();
            const std::uint64_t perceivedBefore = detail::keptShownPerceptionsMade();
            openWork(queryOperator, text);
            const std::uint64_t afterFirst = detail::keptHydrogenCountsMade();
            const std::uint64_t perceivedFirst = detail::keptShownPerceptionsMade();
            openWork(queryOperator, text);
            EXPECT_EQ(perceivedFirst - perceivedBefore, queryOperator == IN ? 1u : 0u);
            EXPECT_EQ(detail::keptShownPerceptionsMade(), perceivedFirst)
                << "the shown query's perception is kept";
            firstConversions[size] = afterFirst - before;
            // The molecule sketcher shows a molecule whose hydrogens the reading completed.
            if (queryOperator == IN)
                EXPECT_EQ(firstConversions[size], 2u) << "one for the query, one for its layout";
            EXPECT_EQ(detail::keptHydrogenCountsMade(), afterFirst);
        }
        EXPECT_EQ(firstConversions[1], firstConversions[0]);
    }
}

// An editor opened with the kept hydrogen counts and perception shows and writes, bit for bit,
// what one opened with fresh conversions shows and writes, in both sketchers, on the NCI
// structures and a large chain, and opened again it makes neither afresh.
TEST(StructureEditorOpenWork, AnOpenWithWhatIsKeptShowsWhatAFreshOpenShows)
{
    const varnextest::ScopedTestSettings settings;
    std::vector<std::string> texts;
    // Every fifth SMILES of rdkit-data's NCI records.
    std::ifstream records(varnextest::nciFirst200File);
    std::size_t read = 0;
    for (std::string line; std::getline(records, line);)
        if (line.rfind(">  <SMILES>", 0) == 0 && std::getline(records, line) && read++ % 5 == 0)
            texts.push_back(line);
    texts.push_back(varnextest::benzamideChain(12));
    texts.push_back("C[C@H](N)C(=O)O.[NH4+].[O-]c1ccccc1");
    texts.push_back("C/C=C/[C@@H](Cl)c1cc[nH]c1");
    ASSERT_GT(texts.size(), 30u);
    for (const QueryOperator queryOperator : {IN, EQ})
        for (const std::string& text : texts) {
            SCOPED_TRACE((queryOperator == IN ? "query sketcher: " : "molecule sketcher: ") + text);
            forgetWhatOpensKeep();
            const std::string fresh = openedDrawing(queryOperator, QString::fromStdString(text));
            const std::uint64_t counted = detail::keptHydrogenCountsMade();
            const std::uint64_t perceived = detail::keptShownPerceptionsMade();
            EXPECT_EQ(openedDrawing(queryOperator, QString::fromStdString(text)), fresh);
            EXPECT_EQ(detail::keptHydrogenCountsMade(), counted);
            EXPECT_EQ(detail::keptShownPerceptionsMade(), perceived);
        }
}
