// How crowded the drawings are that a paste and a Clean leave in either sketcher, beside
// RDKit's own depiction of the same molecules, in the same run: heavy-atom pairs closer than half
// a bond length, pairs closer than a tenth of one (on top of each other) and crossing bonds,
// summed over a corpus, with the drawings that have any. Corpora: the 200 NCI structures of
// rdkit-data, large natural products with a 199-atom linear peptide, and the 5,000 NCI
// structures (--benchmark_filter=/0 or /1 leaves the long one out).

#include "../../tests/LargeStructures.h"
#include "../../tests/LayoutOverlaps.h"
#include "../OffscreenBenchmarkMain.h"

#include "canvas/ChemicalDiagramWidget.h"
#include "canvas/GraphicsAtom.h"
#include "canvas/GraphicsBond.h"
#include "canvas/GraphicsMolecule.h"
#include "chemistry/Atom.h"
#include "sketcher/ChemistrySketcherWidget.h"
#include "sketcher/QuerySketcherWidget.h"

#include <GraphMol/Depictor/RDDepictor.h>
#include <GraphMol/ROMol.h>
#include <GraphMol/SmilesParse/SmilesParse.h>

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>

#include <benchmark/benchmark.h>

#include <exception>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

namespace {

using varnextest::DrawnGraph;
using varnextest::OverlapFigures;

/// SMILES of the first column of each line that RDKit reads, comment lines left out.
std::vector<std::string> smilesFile(const char* path, const char* separators)
{
    std::vector<std::string> texts;
    std::ifstream file(path);
    std::string line;
    while (std::getline(file, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        const std::string smiles = line.substr(0, line.find_first_of(separators));
        try {
            std::unique_ptr<RDKit::ROMol> read(RDKit::SmilesToMol(smiles));
            if (read && read->getNumAtoms() > 0)
                texts.push_back(smiles);
        } catch (const std::exception&) {
            // RDKit refuses some records' valences; they are left out.
        }
    }
    return texts;
}

const std::vector<std::string>& corpus(int index)
{
    static std::map<int, std::vector<std::string>> read;
    if (auto found = read.find(index); found != read.end())
        return found->second;
    std::vector<std::string> texts;
    if (index == 0) {
        texts = smilesFile("/usr/share/RDKit/Data/NCI/first_200.tpsa.csv", ",");
    } else if (index == 1) {
        for (const auto& [name, smiles] : varnextest::largeNaturalStructures())
            texts.push_back(smiles);
    } else {
        texts = smilesFile("/usr/share/RDKit/Data/NCI/first_5K.smi", " \t");
    }
    return read[index] = texts;
}

const char* corpusName(int index)
{
    return index == 0 ? "NCI 200" : index == 1 ? "natural products and peptide" : "NCI 5k";
}

/// The shown heavy atoms of the drawing and the bonds between them.
DrawnGraph drawnGraphOf(const GraphicsMolecule& molecule)
{
    DrawnGraph graph;
    std::map<const GraphicsAtom*, std::size_t> index;
    for (const GraphicsAtom* atom : molecule.atoms()) {
        if (!atom->isVisible() || !atom->atom() || atom->atom()->elementType() == corvane::Hydrogen)
            continue;
        index[atom] = graph.atoms.size();
        const QPointF centre = atom->centre();
        graph.atoms.push_back({centre.x(), centre.y()});
    }
    for (const GraphicsBond* bond : molecule.bonds()) {
        const auto first = index.find(bond->beginAtom());
        const auto second = index.find(bond->endAtom());
        if (first != index.end() && second != index.end())
            graph.bonds.emplace_back(first->second, second->second);
    }
    return graph;
}

/// Sums the figures of each drawing into the counters.
struct Tally
{
    OverlapFigures total;
    int crowdedDrawings = 0;
    int drawings = 0;

    void add(const OverlapFigures& figures)
    {
        total += figures;
        crowdedDrawings += figures.any() ? 1 : 0;
        ++drawings;
    }
    void report(benchmark::State& state, int corpusIndex) const
    {
        state.SetLabel(corpusName(corpusIndex));
        state.counters["close pairs"] = total.closePairs;
        state.counters["stacked pairs"] = total.stackedPairs;
        state.counters["crossings"] = total.crossings;
        state.counters["crowded drawings"] = crowdedDrawings;
        state.counters["drawings"] = drawings;
    }
};

void BM_RDKitDepiction(benchmark::State& state)
{
    const int corpusIndex = int(state.range(0));
    Tally tally;
    for (auto _ : state) {
        tally = {};
        for (const std::string& smiles : corpus(corpusIndex)) {
            std::unique_ptr<RDKit::ROMol> molecule(RDKit::SmilesToMol(smiles));
            RDDepict::compute2DCoords(*molecule);
            tally.add(varnextest::overlapFigures(varnextest::drawnGraphOf(*molecule)));
        }
    }
    tally.report(state, corpusIndex);
}

/// Pastes each text into the sketcher with the clipboard, as Ctrl+V does, and measures the
/// drawing; with clean, after a press of Clean.
template <typename Sketcher> void measureSketcher(benchmark::State& state, bool clean)
{
    const int corpusIndex = int(state.range(0));
    Sketcher sketcher;
    sketcher.resize(900, 700);
    sketcher.show();
    ChemicalDiagramWidget* view = sketcher.diagramWidget();
    Tally tally;
    for (auto _ : state) {
        tally = {};
        for (const std::string& smiles : corpus(corpusIndex)) {
            QGuiApplication::clipboard()->setText(QString::fromStdString(smiles));
            if constexpr (std::is_same_v<Sketcher, QuerySketcherWidget>)
                sketcher.pasteFromClipboard();
            else
                view->paste();
            QApplication::processEvents();
            if (clean) {
                QMetaObject::invokeMethod(&sketcher, "onCleanClicked");
                QApplication::processEvents();
            }
            if (const GraphicsMolecule* molecule = view->graphicsMolecule())
                tally.add(varnextest::overlapFigures(drawnGraphOf(*molecule)));
        }
    }
    tally.report(state, corpusIndex);
}

void BM_SketcherPaste(benchmark::State& state)
{
    measureSketcher<ChemistrySketcherWidget>(state, false);
}

void BM_SketcherPasteAndClean(benchmark::State& state)
{
    measureSketcher<ChemistrySketcherWidget>(state, true);
}

void BM_QuerySketcherPaste(benchmark::State& state)
{
    measureSketcher<QuerySketcherWidget>(state, false);
}

void BM_QuerySketcherPasteAndClean(benchmark::State& state)
{
    measureSketcher<QuerySketcherWidget>(state, true);
}

BENCHMARK(BM_RDKitDepiction)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_SketcherPaste)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_SketcherPasteAndClean)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_QuerySketcherPaste)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_QuerySketcherPasteAndClean)
    ->DenseRange(0, 2)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

} // namespace

VARNEX_OFFSCREEN_BENCHMARK_MAIN();
