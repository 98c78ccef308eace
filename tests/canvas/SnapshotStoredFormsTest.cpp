// A drawn query or molecule read back from its scene snapshot, through fromSnapshot as undo and
// redo read it and through pasteSnapshot as a paste reads it, writes the SMARTS or SMILES it
// wrote before: the faults met so far and queries made at random from the SMARTS corpus.

#include "../StoredFormsCorpus.h"
#include "CanvasTestSupport.h"

#include "canvas/ChemicalDiagramWidget.h"
#include "canvas/DiagramLayout.h"
#include "canvas/GraphicsMolecule.h"
#include "molfiles/ToolkitConversion.h"
#include "query/SubstructureSearchQuery.h"
#include "smarts/SmartsReader.h"
#include "smarts/SmartsWriter.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

std::string smartsOf(GraphicsMolecule& molecule)
{
    const auto query = molecule.query(1);
    if (!query)
        return "(no query)";
    SmartsWriter writer;
    return writer.querySmarts(*query);
}

/// As the canvas writes it: with the stereo perceived from the drawing.
std::string smilesOf(GraphicsMolecule& molecule)
{
    const auto built = perceivedMolecule(molecule);
    return built ? moleculeToSmiles(built, 125) : "(no molecule)";
}

/// What the drawing writes, read back from its snapshot both ways; "" when all agree.
std::string snapshotFormsDisagree(GraphicsMolecule& drawn,
                                  std::string (*written)(GraphicsMolecule&))
{
    const std::string before = written(drawn);
    const QByteArray bytes = drawn.snapshot(0);
    std::string failures;
    const std::unique_ptr<GraphicsMolecule> restored(GraphicsMolecule::fromSnapshot(bytes));
    restored->setQueryMode(drawn.queryMode());
    if (written(*restored) != before)
        failures += "fromSnapshot gave " + written(*restored) + " for " + before + "; ";
    canvastest::Diagram target;
    GraphicsMolecule* pasted = target.molecule();
    pasted->setQueryMode(drawn.queryMode());
    QList<GraphicsAtom*> atoms;
    QList<GraphicsBond*> bonds;
    if (!pasted->pasteSnapshot(bytes, atoms, bonds))
        failures += "pasteSnapshot refused what was written; ";
    else if (written(*pasted) != before)
        failures += "pasteSnapshot gave " + written(*pasted) + " for " + before + "; ";
    return failures;
}

std::string queryFormsDisagree(const std::string& text)
{
    const auto query = parseSmartsQuery(text);
    if (!query)
        return "";
    canvastest::Diagram diagram;
    GraphicsMolecule* drawn = diagram.molecule();
    drawn->setQueryMode(true);
    drawn->setQuery(query, 0);
    return snapshotFormsDisagree(*drawn, smartsOf);
}

} // namespace

TEST(SnapshotStoredForms, QueriesAndMoleculesComeBackFromTheirSnapshots)
{
    for (const char* text :
         {"[C;!$(C=O)]", "[N;H2;D1;$(N-!@C);!$(N-C=[O,N,S])]", "[$(C=O),$(C#N)]CN",
          "[#8]=[#6]-c2c1nc(-[C@H](-[#1])-[#1])cc(-[#8]-[#1])n1nc2", "F/C=C/[C@H](N)O"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(queryFormsDisagree(text), "");
    }
    for (const char* text : {"N[C@@H](C)C(=O)O", "F/C=C/F", "C[C@H]1CC[C@@H](O)CC1"}) {
        SCOPED_TRACE(text);
        canvastest::Diagram diagram;
        GraphicsMolecule* drawn = diagram.molecule();
        drawn->setMolecule(moleculeFromSmiles(text), true);
        EXPECT_EQ(snapshotFormsDisagree(*drawn, smilesOf), "");
    }
}

// Patterns made at random from the corpus; a failure names the seed and the patterns so far.
TEST(SnapshotStoredForms, RandomPatternsComeBackFromTheirSnapshots)
{
    const unsigned seed = varnextest::storedFormsSeed();
    std::mt19937 random(seed);
    const std::vector<std::string> corpus = varnextest::smartsCorpusTexts();
    ASSERT_FALSE(corpus.empty());
    std::string done;
    for (int step = 0; step < varnextest::storedFormsLength(25); ++step) {
        const std::string text = varnextest::randomPattern(random, corpus);
        done += text + "  ";
        ASSERT_EQ(queryFormsDisagree(text), "") << "seed " << seed << ", patterns: " << done;
    }
}
