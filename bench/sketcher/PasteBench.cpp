// Pasting a SMILES text of a carbon chain of 500, 1,000 and 2,000 atoms, as Ctrl+V does: into the
// query sketcher (parsed, read through the toolkit, shown as a query) and into the molecule
// diagram (read through the toolkit and laid out). Each doubling should cost about twice. RDKit's
// reading and 2D layout of the same text beside them.
// A text of 400 atoms whose stereo must be set anew in the toolkit on every query, an all-trans
// polyene of 200 double bonds or a chain of 133 sulfoxides, should cost a small factor of a plain
// chain of the same size.
// RDKit's reading, layout and CIP labelling of the same texts beside them.

#include "../OffscreenBenchmarkMain.h"
#include "canvas/ChemicalDiagramWidget.h"
#include "canvas/GraphicsMolecule.h"
#include "molfiles/ToolkitConversion.h"
#include "sketcher/QuerySketcherWidget.h"

#include <CIPLabeler/CIPLabeler.h>
#include <GraphMol/Depictor/RDDepictor.h>
#include <GraphMol/ROMol.h>
#include <GraphMol/SmilesParse/SmilesParse.h>

#include <QApplication>

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

std::string chain(benchmark::State& state)
{
    return std::string(std::size_t(state.range(0)), 'C');
}

void setItemCounter(benchmark::State& state, const ChemicalDiagramWidget& view)
{
    if (const GraphicsMolecule* molecule = view.graphicsMolecule())
        state.counters["items"] = double(molecule->atoms().size() + molecule->bonds().size());
}

void BM_QuerySketcherPaste(benchmark::State& state)
{
    const std::string text = chain(state);
    QuerySketcherWidget sketcher;
    for (auto _ : state) {
        if (!sketcher.setQueryFromText(text)) {
            state.SkipWithError("the chain was not pasted");
            return;
        }
        QApplication::processEvents();
    }
    setItemCounter(state, *sketcher.diagramWidget());
}
BENCHMARK(BM_QuerySketcherPaste)
    ->Arg(500)
    ->Arg(1000)
    ->Arg(2000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

void BM_DiagramPaste(benchmark::State& state)
{
    const std::string text = chain(state);
    ChemicalDiagramWidget view;
    view.setOption(MoleculePaste, true);
    for (auto _ : state) {
        const corvane::MoleculePtr molecule = moleculeFromSmiles(text);
        if (!molecule) {
            state.SkipWithError("the chain was not read");
            return;
        }
        view.setStructure(molecule);
        QApplication::processEvents();
    }
    setItemCounter(state, view);
}
BENCHMARK(BM_DiagramPaste)
    ->Arg(500)
    ->Arg(1000)
    ->Arg(2000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

void BM_RDKitReadAndLayOut(benchmark::State& state)
{
    const std::string text = chain(state);
    for (auto _ : state) {
        std::unique_ptr<RDKit::ROMol> molecule(RDKit::SmilesToMol(text));
        RDDepict::compute2DCoords(*molecule);
        benchmark::DoNotOptimize(molecule.get());
    }
}
// Its layout of a chain grows faster than the square of the length: 2,000 atoms take about a
// minute.
BENCHMARK(BM_RDKitReadAndLayOut)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(1);

enum class Stereo : int
{
    Chain,
    Polyene,
    /// CS(=O) repeated: every sulfur a stereo centre the text leaves open.
    Sulfoxide,
};

std::string repeated(const std::string& unit, std::size_t count)
{
    std::string text;
    for (std::size_t i = 0; i < count; ++i)
        text += unit;
    return text;
}

/// A text of about `atoms` heavy atoms of the kind.
std::string stereoText(Stereo kind, std::size_t atoms)
{
    switch (kind) {
    case Stereo::Polyene:
        return "C" + repeated("/C=C", (atoms - 2) / 2) + "/C";
    case Stereo::Sulfoxide:
        return repeated("CS(=O)", atoms / 3);
    case Stereo::Chain:
        break;
    }
    return std::string(atoms, 'C');
}

void stereoArguments(benchmark::internal::Benchmark* benchmark)
{
    benchmark->ArgNames({"atoms", "kind"});
    for (const Stereo kind : {Stereo::Chain, Stereo::Polyene, Stereo::Sulfoxide})
        benchmark->Args({400, int(kind)});
}

void BM_QuerySketcherPasteWithStereo(benchmark::State& state)
{
    const std::string text = stereoText(Stereo(state.range(1)), std::size_t(state.range(0)));
    QuerySketcherWidget sketcher;
    for (auto _ : state) {
        if (!sketcher.setQueryFromText(text)) {
            state.SkipWithError("the text was not pasted");
            return;
        }
        QApplication::processEvents();
        // The query the sketcher hands on, with its stereo constraints.
        benchmark::DoNotOptimize(sketcher.diagramWidget()->graphicsMolecule()->query(1));
    }
    setItemCounter(state, *sketcher.diagramWidget());
}
BENCHMARK(BM_QuerySketcherPasteWithStereo)
    ->Apply(stereoArguments)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

void BM_RDKitReadLayOutAndLabel(benchmark::State& state)
{
    const std::string text = stereoText(Stereo(state.range(1)), std::size_t(state.range(0)));
    for (auto _ : state) {
        std::unique_ptr<RDKit::ROMol> molecule(RDKit::SmilesToMol(text));
        RDDepict::compute2DCoords(*molecule);
        RDKit::CIPLabeler::assignCIPLabels(*molecule);
        benchmark::DoNotOptimize(molecule.get());
    }
}
BENCHMARK(BM_RDKitReadLayOutAndLabel)
    ->Apply(stereoArguments)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

} // namespace

VARNEX_OFFSCREEN_BENCHMARK_MAIN();
