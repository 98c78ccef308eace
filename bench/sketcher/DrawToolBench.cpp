// One draw-tool edit as a person makes it (a bond dragged out of a carbon, then the view's
// clean-up and stereo upkeep) on drawings of NCI structures, whole and step by step with the
// frame each step shows; undone outside the timing.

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
#include <QTest>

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

/// A shown view of the drawing with the draw tool, and the viewport points of a bond dragged
/// out of its first carbon.
struct DrawToolScene
{
    explicit DrawToolScene(int heavyAtoms)
    {
        view->resize(1200, 900);
        QApplication::processEvents();
        view->setMolecule(moleculeFromSmiles(benchdata::drawingSmiles(heavyAtoms)));
        view->clean();
        view->fitToView();
        QApplication::processEvents();
        view->setTool(boost::make_shared<ChemistrySketcherDrawTool>(view.get()));
        QApplication::processEvents();
        if (const GraphicsAtom* anchor = centredCarbon(*view)) {
            from = sketchertest::viewPointOf(*view, anchor);
            to = from + QPoint(40, -25);
            ready = true;
        }
        atomsBefore = int(view->graphicsMolecule()->atoms().size());
    }
    /// False, with the benchmark skipped, when the drawing has no carbon to drag from.
    bool usable(benchmark::State& state) const
    {
        if (!ready)
            state.SkipWithError("no carbon");
        return ready;
    }
    /// Undoes the drawn bond; false, with the benchmark skipped, when the gesture drew nothing.
    bool undoBond(benchmark::State& state)
    {
        if (int(view->graphicsMolecule()->atoms().size()) == atomsBefore) {
            state.SkipWithError("the drag drew nothing");
            return false;
        }
        view->undo();
        QApplication::processEvents();
        return true;
    }

    std::unique_ptr<ChemicalDiagramWidget> view = sketchertest::shownView();
    QPoint from;
    QPoint to;
    int atomsBefore = 0;
    bool ready = false;
};

/// The whole gesture, press to release, then the frame that shows it.
void BM_DrawToolBond(benchmark::State& state)
{
    DrawToolScene scene(int(state.range(0)));
    if (!scene.usable(state))
        return;
    ChemicalDiagramWidget& view = *scene.view;
    for (auto _ : state) {
        sketchertest::drag(view, scene.from, scene.to);
        QApplication::processEvents();
        state.PauseTiming();
        if (!scene.undoBond(state))
            break;
        state.ResumeTiming();
    }
    state.counters["atoms"] = double(scene.atomsBefore);
}
BENCHMARK(BM_DrawToolBond)->Arg(50)->Arg(200)->Arg(500)->Unit(benchmark::kMillisecond);

/// The same gesture step by step, each step with the frame that shows it, as a person waits on
/// them: the press (range 1 = 0), one move of the bond end (1), and the release with the
/// clean-up (2); the other steps run outside the timing.
void BM_DrawToolBondFrame(benchmark::State& state)
{
    DrawToolScene scene(int(state.range(0)));
    if (!scene.usable(state))
        return;
    ChemicalDiagramWidget& view = *scene.view;
    QWidget* viewport = view.viewport();
    const int timedStep = int(state.range(1));
    constexpr int moves = 6;
    // Steps 0 (press), 1 .. moves (moves), moves + 1 (release); step 1 stands for a move.
    const int timed = timedStep == 0 ? 0 : timedStep == 1 ? moves / 2 : moves + 1;
    for (auto _ : state) {
        state.PauseTiming();
        sketchertest::hover(view, scene.from);
        QApplication::processEvents();
        for (int step = 0; step <= moves + 1; ++step) {
            if (step == timed)
                state.ResumeTiming();
            if (step == 0)
                QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, scene.from);
            else if (step <= moves)
                QTest::mouseMove(viewport, scene.from + (scene.to - scene.from) * step / moves);
            else
                QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, scene.to);
            QApplication::processEvents();
            if (step == timed)
                state.PauseTiming();
        }
        if (!scene.undoBond(state))
            break;
        state.ResumeTiming();
    }
    state.counters["atoms"] = double(scene.atomsBefore);
}
BENCHMARK(BM_DrawToolBondFrame)
    ->ArgsProduct({{200, 1000}, {0, 1, 2}})
    ->ArgNames({"atoms", "step"})
    ->Unit(benchmark::kMillisecond);

} // namespace

VARNEX_OFFSCREEN_BENCHMARK_MAIN()
