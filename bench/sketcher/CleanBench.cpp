// Clean in either sketcher, clicked as a person does, on drawings of NCI structures of 200 and
// 1,000 heavy atoms: the first clean after the drawing is shown (no reference to fit onto) and
// a later one (fitted onto the previous result), the diagram's clean-up alone without the
// button's undo step, and that undo step alone; in the query sketcher also the criterion's write
// of the drawing and a Clean after it. RDKit's 2D layout of the same text beside them.

#include "../OffscreenBenchmarkMain.h"
#include "../canvas/NciDrawings.h"
#include "canvas/ChemicalDiagramWidget.h"
#include "canvas/GraphicsMolecule.h"
#include "molfiles/ToolkitConversion.h"
#include "sketcher/ChemistrySketcherWidget.h"
#include "sketcher/QuerySketcherWidget.h"

#include <GraphMol/Depictor/RDDepictor.h>
#include <GraphMol/ROMol.h>
#include <GraphMol/SmilesParse/SmilesParse.h>

#include <QAbstractButton>
#include <QApplication>
#include <QTest>

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

using benchdata::drawingSmiles;

QAbstractButton* cleanButton(QWidget& sketcher)
{
    return sketcher.findChild<QAbstractButton*>(QStringLiteral("clean_button_"));
}

/// Clicks Clean once per iteration; with a second argument of 1 a first clean runs before the
/// timing, so that every timed one fits onto a reference.
template <class Sketcher> void cleanClicks(benchmark::State& state, Sketcher& sketcher)
{
    QAbstractButton* button = cleanButton(sketcher);
    if (!button) {
        state.SkipWithError("no clean button");
        return;
    }
    sketcher.show();
    QApplication::processEvents();
    if (state.range(1) != 0)
        QTest::mouseClick(button, Qt::LeftButton);
    for (auto _ : state) {
        QTest::mouseClick(button, Qt::LeftButton);
        QApplication::processEvents();
    }
    if (const GraphicsMolecule* molecule = sketcher.diagramWidget()->graphicsMolecule())
        state.counters["items"] = double(molecule->atoms().size() + molecule->bonds().size());
}

void cleanArguments(benchmark::internal::Benchmark* benchmark)
{
    benchmark->ArgNames({"atoms", "refit"});
    for (const int atoms : {200, 1000})
        for (const int refit : {0, 1})
            benchmark->Args({atoms, refit});
}

/// The body run on a sketcher of either kind showing the drawing of state.range(0) heavy atoms.
template <class Body> void inMoleculeSketcher(benchmark::State& state, const Body& body)
{
    ChemistrySketcherWidget sketcher;
    sketcher.setMolecule(moleculeFromSmiles(drawingSmiles(int(state.range(0)))));
    body(sketcher);
}

template <class Body> void inQuerySketcher(benchmark::State& state, const Body& body)
{
    QuerySketcherWidget sketcher;
    if (!sketcher.setQueryFromText(drawingSmiles(int(state.range(0))))) {
        state.SkipWithError("the drawing was not shown");
        return;
    }
    body(sketcher);
}

void BM_MoleculeSketcherClean(benchmark::State& state)
{
    inMoleculeSketcher(state, [&state](auto& sketcher) { cleanClicks(state, sketcher); });
}
BENCHMARK(BM_MoleculeSketcherClean)
    ->Apply(cleanArguments)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

void BM_QuerySketcherClean(benchmark::State& state)
{
    inQuerySketcher(state, [&state](auto& sketcher) { cleanClicks(state, sketcher); });
}
BENCHMARK(BM_QuerySketcherClean)
    ->Apply(cleanArguments)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

/// The diagram's own clean-up of the molecule sketcher's drawing, without the undo step the
/// button takes first.
void BM_DiagramClean(benchmark::State& state)
{
    inMoleculeSketcher(state, [&state](ChemistrySketcherWidget& sketcher) {
        ChemicalDiagramWidget* view = sketcher.diagramWidget();
        if (state.range(1) != 0)
            view->clean();
        for (auto _ : state)
            view->clean();
    });
}
BENCHMARK(BM_DiagramClean)->Apply(cleanArguments)->Unit(benchmark::kMillisecond)->Iterations(1);

/// The undo step the button records before its clean-up (a snapshot of the whole drawing), alone,
/// in either sketcher; the button less this is what the clean-up around it costs.
template <class Sketcher> void undoStepAlone(benchmark::State& state, Sketcher& sketcher)
{
    ChemicalDiagramWidget* view = sketcher.diagramWidget();
    for (auto _ : state)
        view->recordStep();
}

void undoStepArguments(benchmark::internal::Benchmark* benchmark)
{
    benchmark->ArgName("atoms")->Arg(200)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(1);
}

void BM_MoleculeSketcherCleanUndoStep(benchmark::State& state)
{
    inMoleculeSketcher(state, [&state](auto& sketcher) { undoStepAlone(state, sketcher); });
}
BENCHMARK(BM_MoleculeSketcherCleanUndoStep)->Apply(undoStepArguments);

void BM_QuerySketcherCleanUndoStep(benchmark::State& state)
{
    inQuerySketcher(state, [&state](auto& sketcher) { undoStepAlone(state, sketcher); });
}
BENCHMARK(BM_QuerySketcherCleanUndoStep)->Apply(undoStepArguments);

/// The structure criterion's write of the query sketcher's drawing: the query, then its SMARTS
/// (which takes the query again), as the criterion editor writes a substructure criterion.
void writeCriterion(QuerySketcherWidget& sketcher)
{
    std::string report;
    benchmark::DoNotOptimize(sketcher.query());
    benchmark::DoNotOptimize(sketcher.smarts(report));
}

void BM_QuerySketcherCriterionWrite(benchmark::State& state)
{
    inQuerySketcher(state, [&state](QuerySketcherWidget& sketcher) {
        sketcher.show();
        QApplication::processEvents();
        for (auto _ : state)
            writeCriterion(sketcher);
    });
}
BENCHMARK(BM_QuerySketcherCriterionWrite)->Apply(undoStepArguments);

/// Clean clicked after the criterion was written from the drawing (the write not timed), fitted
/// onto a first Clean.
void BM_QuerySketcherCleanAfterWrite(benchmark::State& state)
{
    inQuerySketcher(state, [&state](QuerySketcherWidget& sketcher) {
        QAbstractButton* button = cleanButton(sketcher);
        sketcher.show();
        QApplication::processEvents();
        QTest::mouseClick(button, Qt::LeftButton);
        for (auto _ : state) {
            state.PauseTiming();
            writeCriterion(sketcher);
            state.ResumeTiming();
            QTest::mouseClick(button, Qt::LeftButton);
            QApplication::processEvents();
        }
    });
}
BENCHMARK(BM_QuerySketcherCleanAfterWrite)->Apply(undoStepArguments);

void BM_RDKitLayOut(benchmark::State& state)
{
    std::unique_ptr<RDKit::ROMol> molecule(RDKit::SmilesToMol(drawingSmiles(int(state.range(0)))));
    for (auto _ : state) {
        RDDepict::compute2DCoords(*molecule);
        benchmark::DoNotOptimize(molecule->getNumConformers());
    }
}
BENCHMARK(BM_RDKitLayOut)->Arg(200)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

VARNEX_OFFSCREEN_BENCHMARK_MAIN();
