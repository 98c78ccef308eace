// One draw-tool edit as a person makes it (a bond dragged out of a carbon, then the view's
// clean-up and stereo upkeep) on drawings of NCI structures; undone outside the timing.

#include "../OffscreenBenchmarkMain.h"
#include "canvas/ChemicalDiagramWidget.h"
#include "canvas/GraphicsAtom.h"
#include "canvas/GraphicsMolecule.h"
#include "chemistry/Atom.h"
#include "molfiles/ToolkitConversion.h"
#include "sketcher/ChemistrySketcherDrawTool.h"

#include "NciDrawings.h"
#include "SketcherToolTestSupport.h"

#include <QApplication>

#include <benchmark/benchmark.h>
#include <boost/make_shared.hpp>

namespace {

/// The first carbon, brought to the middle of the viewport.
GraphicsAtom* centredCarbon(ChemicalDiagramWidget& view)
{
    for (GraphicsAtom* atom : view.graphicsMolecule()->atoms())
        if (atom->atom()->elementType() == 6) {
            view.centerOn(atom->sceneBoundingRect().center());
            QApplication::processEvents();
            return atom;
        }
    return nullptr;
}

void BM_DrawToolBond(benchmark::State& state)
{
    const int heavyAtoms = int(state.range(0));
    std::unique_ptr<ChemicalDiagramWidget> view = sketchertest::shownView();
    view->resize(1200, 900);
    QApplication::processEvents();
    view->setMolecule(moleculeFromSmiles(benchdata::drawingSmiles(heavyAtoms)));
    view->clean();
    view->fitToView();
    QApplication::processEvents();
    view->setTool(boost::make_shared<ChemistrySketcherDrawTool>(view.get()));
    QApplication::processEvents();
    const GraphicsAtom* anchor = centredCarbon(*view);
    if (!anchor) {
        state.SkipWithError("no carbon");
        return;
    }
    const QPoint from = sketchertest::viewPointOf(*view, anchor);
    const QPoint to = from + QPoint(40, -25);
    const int atomsBefore = int(view->graphicsMolecule()->atoms().size());
    for (auto _ : state) {
        sketchertest::drag(*view, from, to);
        QApplication::processEvents();
        state.PauseTiming();
        if (int(view->graphicsMolecule()->atoms().size()) == atomsBefore) {
            state.SkipWithError("the drag drew nothing");
            break;
        }
        view->undo();
        QApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["atoms"] = double(atomsBefore);
}
BENCHMARK(BM_DrawToolBond)->Arg(50)->Arg(200)->Arg(500)->Unit(benchmark::kMillisecond);

} // namespace

VARNEX_OFFSCREEN_BENCHMARK_MAIN()
