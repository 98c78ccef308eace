// Pasting a SMILES text of a carbon chain of 500, 1,000 and 2,000 atoms, as Ctrl+V does: into the
// query sketcher (parsed, read through the toolkit, shown as a query) and into the molecule
// diagram (read through the toolkit and laid out). Each doubling should cost about twice. RDKit's
// reading and 2D layout of the same text beside them.
// A text of 400 atoms whose stereo must be set anew in the toolkit on every query, an all-trans
// polyene of 200 double bonds or a chain of 133 sulfoxides, should cost a small factor of a plain
// chain of the same size.
// RDKit's reading, layout and CIP labelling of the same texts beside them.
// Ctrl+V of six shapes (chain, ring chain, polyene, S=O chain, spiro chain, cyclohexylene chain)
// of 400 and 800 atoms into either sketcher, as a person pastes: 800 atoms should cost about
// twice 400. A paste of the text pasted just before reads the kept result of that paste; the
// "NewText" ones let a paste of another text come first, outside the timing, so that each one
// reads and lays the text out as a person's first paste of it does. With VARNEX_PASTE_POSITIONS
// naming a file, every atom item's centre after each paste is written there, to compare the
// drawings of two builds.
// The CIP ranks by which the layout orders the bonds around each atom: ours beside RDKit's
// ranking, which gives the same ranks in time that grows with the square of a chain.

#include "../OffscreenBenchmarkMain.h"
#include "PasteShapes.h"
#include "canvas/ChemicalDiagramWidget.h"
#include "canvas/DiagramClipboard.h"
#include "canvas/GraphicsAtom.h"
#include "canvas/GraphicsMolecule.h"
#include "chemistry/Atom.h"
#include "molfiles/ToolkitConversion.h"
#include "sketcher/QuerySketcherWidget.h"
#include "toolkit/CipRanks.h"

#include <CIPLabeler/CIPLabeler.h>
#include <GraphMol/Chirality.h>
#include <GraphMol/Depictor/RDDepictor.h>
#include <GraphMol/ROMol.h>
#include <GraphMol/SmilesParse/SmilesParse.h>

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QTest>
#include <QTextStream>

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

using benchdata::Shape;
using benchdata::shapeText;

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
    Sulfoxide,
};

/// A text of about `atoms` heavy atoms of the kind.
std::string stereoText(Stereo kind, std::size_t atoms)
{
    switch (kind) {
    case Stereo::Polyene:
        return shapeText(Shape::Polyene, atoms);
    case Stereo::Sulfoxide:
        return shapeText(Shape::Sulfoxide, atoms);
    case Stereo::Chain:
        break;
    }
    return shapeText(Shape::Chain, atoms);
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

void shapeArguments(benchmark::internal::Benchmark* benchmark)
{
    benchmark->ArgNames({"atoms", "shape"});
    for (int shape = int(Shape::Chain); shape <= int(Shape::Cyclohexylene); ++shape)
        for (const int atoms : {400, 800})
            benchmark->Args({atoms, shape});
}

/// Every atom item's element, visibility and centre, after the benchmark's name, appended to
/// the file that VARNEX_PASTE_POSITIONS names.
void writePositions(const benchmark::State& state, const char* name,
                    const ChemicalDiagramWidget& view)
{
    const QString path = qEnvironmentVariable("VARNEX_PASTE_POSITIONS");
    const GraphicsMolecule* molecule = view.graphicsMolecule();
    if (path.isEmpty() || !molecule)
        return;
    QFile file(path);
    if (!file.open(QIODevice::Append | QIODevice::Text))
        return;
    QTextStream out(&file);
    out << name << " " << state.range(0) << " " << state.range(1) << "\n";
    for (const GraphicsAtom* atom : molecule->atoms()) {
        const QPointF centre = atom->centre();
        out << (atom->atom() ? int(atom->atom()->elementType()) : 0) << " " << atom->isVisible()
            << " " << QString::number(centre.x(), 'f', 4) << " "
            << QString::number(centre.y(), 'f', 4) << "\n";
    }
}

/// Ctrl+V of the shape's text on the view, the event loop run until the change is reported.
/// With `newText`, a paste of another text comes first outside the timing, so that the timed one
/// finds no kept result of its own text.
template <class Sketcher>
void pasteWithKeys(benchmark::State& state, Sketcher& sketcher, ChemicalDiagramWidget& view,
                   const char* name, bool newText = false)
{
    const std::string text = shapeText(Shape(state.range(1)), std::size_t(state.range(0)));
    QGuiApplication::clipboard()->setText(QString::fromStdString(text));
    sketcher.show();
    for (auto _ : state) {
        if (newText) {
            state.PauseTiming();
            benchmark::DoNotOptimize(pastedSmilesMolecule("CO"));
            state.ResumeTiming();
        }
        QTest::keyClick(&view, Qt::Key_V, Qt::ControlModifier);
        QApplication::processEvents();
    }
    setItemCounter(state, view);
    writePositions(state, name, view);
}

void BM_QuerySketcherKeyPaste(benchmark::State& state)
{
    QuerySketcherWidget sketcher;
    pasteWithKeys(state, sketcher, *sketcher.diagramWidget(), "query");
}
BENCHMARK(BM_QuerySketcherKeyPaste)
    ->Apply(shapeArguments)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

void BM_DiagramKeyPaste(benchmark::State& state)
{
    ChemicalDiagramWidget view;
    view.setOption(MoleculePaste, true);
    pasteWithKeys(state, view, view, "molecule");
}
BENCHMARK(BM_DiagramKeyPaste)->Apply(shapeArguments)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_QuerySketcherKeyPasteNewText(benchmark::State& state)
{
    QuerySketcherWidget sketcher;
    pasteWithKeys(state, sketcher, *sketcher.diagramWidget(), "query", true);
}
BENCHMARK(BM_QuerySketcherKeyPasteNewText)
    ->Apply(shapeArguments)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

void BM_DiagramKeyPasteNewText(benchmark::State& state)
{
    ChemicalDiagramWidget view;
    view.setOption(MoleculePaste, true);
    pasteWithKeys(state, view, view, "molecule", true);
}
BENCHMARK(BM_DiagramKeyPasteNewText)
    ->Apply(shapeArguments)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

void BM_RDKitShapeReadAndLayOut(benchmark::State& state)
{
    const std::string text = shapeText(Shape(state.range(1)), std::size_t(state.range(0)));
    for (auto _ : state) {
        std::unique_ptr<RDKit::ROMol> molecule(RDKit::SmilesToMol(text));
        RDDepict::compute2DCoords(*molecule);
        benchmark::DoNotOptimize(molecule.get());
    }
}
BENCHMARK(BM_RDKitShapeReadAndLayOut)
    ->Apply(shapeArguments)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

/// The shape's RDKit molecule, read once outside the timing.
std::unique_ptr<RDKit::ROMol> shapeMolecule(const benchmark::State& state)
{
    return std::unique_ptr<RDKit::ROMol>(
        RDKit::SmilesToMol(shapeText(Shape(state.range(1)), std::size_t(state.range(0)))));
}

void BM_LayoutCipRanks(benchmark::State& state)
{
    const auto molecule = shapeMolecule(state);
    for (auto _ : state)
        benchmark::DoNotOptimize(toolkit::detail::assignLegacyCipRanks(*molecule));
}
BENCHMARK(BM_LayoutCipRanks)->Apply(shapeArguments)->Unit(benchmark::kMillisecond);

void BM_RDKitCipRanks(benchmark::State& state)
{
    const auto molecule = shapeMolecule(state);
    for (auto _ : state) {
        RDKit::UINT_VECT ranks;
        RDKit::Chirality::assignAtomCIPRanks(*molecule, ranks);
        benchmark::DoNotOptimize(ranks.data());
    }
}
BENCHMARK(BM_RDKitCipRanks)->Apply(shapeArguments)->Unit(benchmark::kMillisecond);

} // namespace

VARNEX_OFFSCREEN_BENCHMARK_MAIN();
