// One draw-tool edit as a person makes it (a bond dragged out of a carbon, then the view's
// clean-up and stereo upkeep) on drawings of NCI structures, whole and step by step with the
// frame each step shows; undone outside the timing. Then the frames a person waits on in either
// sketcher (a bond drag's press, move and release, a template click, a typed label's keystroke
// and its commit), beside a bare Qt scene of the same drawing moving one item in a shown view.

#include "../OffscreenBenchmarkMain.h"
#include "canvas/ChemicalDiagramWidget.h"
#include "canvas/GraphicsAtom.h"
#include "canvas/GraphicsMolecule.h"
#include "chemistry/Atom.h"
#include "molfiles/ToolkitConversion.h"
#include "sketcher/ChemistrySketcherDrawTool.h"
#include "sketcher/ChemistrySketcherTemplateTool.h"
#include "sketcher/ChemistrySketcherWidget.h"
#include "sketcher/QuerySketcherWidget.h"

#include "BareScene.h"
#include "NciDrawings.h"
#include "SketcherToolTestSupport.h"

#include <QApplication>
#include <QGraphicsView>
#include <QTest>

#include <benchmark/benchmark.h>
#include <boost/make_shared.hpp>

#include <chrono>
#include <thread>

namespace {

/// Control back in the event loop after an event the benchmark sent: the posted events, and the
/// objects deleted later, which a running loop deletes then but processEvents alone never does.
void returnToEventLoop()
{
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

/// The first carbon, brought to the middle of the viewport.
GraphicsAtom* centredCarbon(ChemicalDiagramWidget& view)
{
    for (GraphicsAtom* atom : view.graphicsMolecule()->atoms())
        if (atom->atom()->elementType() == 6) {
            view.centerOn(atom->sceneBoundingRect().center());
            returnToEventLoop();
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
        returnToEventLoop();
        view->setMolecule(moleculeFromSmiles(benchdata::drawingSmiles(heavyAtoms)));
        view->clean();
        view->fitToView();
        returnToEventLoop();
        view->setTool(boost::make_shared<ChemistrySketcherDrawTool>(view.get()));
        returnToEventLoop();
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
        returnToEventLoop();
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
        returnToEventLoop();
        state.PauseTiming();
        if (!scene.undoBond(state))
            break;
        state.ResumeTiming();
    }
    state.counters["atoms"] = double(scene.atomsBefore);
}
BENCHMARK(BM_DrawToolBond)->Arg(50)->Arg(200)->Arg(500)->Unit(benchmark::kMillisecond);

/// One step of a bond dragged from one viewport point to another, timed with the frame that
/// shows it: the press (timedStep 0), the middle one of six moves (1) or the release (2); the
/// other steps and the undo after each gesture (false stops the run) go outside the timing.
template <class Undo>
void timeOneDragStep(benchmark::State& state, ChemicalDiagramWidget& view, QPoint from, QPoint to,
                     int timedStep, const Undo& undo)
{
    QWidget* viewport = view.viewport();
    constexpr int moves = 6;
    // Steps 0 (press), 1 .. moves (moves), moves + 1 (release).
    const int timed = timedStep == 0 ? 0 : timedStep == 1 ? moves / 2 : moves + 1;
    for (auto _ : state) {
        state.PauseTiming();
        sketchertest::hover(view, from);
        returnToEventLoop();
        for (int step = 0; step <= moves + 1; ++step) {
            if (step == timed)
                state.ResumeTiming();
            if (step == 0)
                QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, from);
            else if (step <= moves)
                QTest::mouseMove(viewport, from + (to - from) * step / moves);
            else
                QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, to);
            returnToEventLoop();
            if (step == timed)
                state.PauseTiming();
        }
        if (!undo())
            break;
        state.ResumeTiming();
    }
}

/// The same gesture step by step, each step with the frame that shows it, as a person waits on
/// them: the press (range 1 = 0), one move of the bond end (1), and the release with the
/// clean-up (2); the other steps run outside the timing.
void BM_DrawToolBondFrame(benchmark::State& state)
{
    DrawToolScene scene(int(state.range(0)));
    if (!scene.usable(state))
        return;
    timeOneDragStep(state, *scene.view, scene.from, scene.to, int(state.range(1)),
                    [&] { return scene.undoBond(state); });
    state.counters["atoms"] = double(scene.atomsBefore);
}
BENCHMARK(BM_DrawToolBondFrame)
    ->ArgsProduct({{200, 1000}, {0, 1, 2}})
    ->ArgNames({"atoms", "step"})
    ->Unit(benchmark::kMillisecond);

/// A shown sketcher of either kind (state.range(1): 0 molecule, 1 query) with the drawing of
/// state.range(0) heavy atoms laid out and fitted, and the viewport point of its first carbon
/// brought to the middle.
struct SketcherFrames
{
    explicit SketcherFrames(benchmark::State& state)
    {
        const std::string smiles = benchdata::drawingSmiles(int(state.range(0)));
        if (state.range(1) == 0) {
            auto* sketcher = new ChemistrySketcherWidget;
            sketcher->setMolecule(moleculeFromSmiles(smiles));
            widget.reset(sketcher);
            view = sketcher->diagramWidget();
        } else {
            auto* sketcher = new QuerySketcherWidget;
            widget.reset(sketcher);
            view = sketcher->diagramWidget();
            if (!sketcher->setQueryFromText(smiles))
                view = nullptr;
        }
        if (!view) {
            state.SkipWithError("the drawing was not shown");
            return;
        }
        widget->resize(1200, 900);
        widget->show();
        returnToEventLoop();
        view->clean();
        view->fitToView();
        view->setFocus();
        returnToEventLoop();
        if (const GraphicsAtom* anchor = centredCarbon(*view))
            carbon = sketchertest::viewPointOf(*view, anchor);
        else
            state.SkipWithError("no carbon");
        atomsBefore = int(view->graphicsMolecule()->atoms().size());
    }
    bool usable() const { return view && atomsBefore > 0 && !carbon.isNull(); }
    /// Installs the tool as its toolbar button does, and gives the view.
    ChemicalDiagramWidget& install(const boost::shared_ptr<ChemistrySketcherTool>& tool) const
    {
        view->setTool(tool);
        returnToEventLoop();
        return *view;
    }
    /// Undoes the timed edit; false, with the benchmark skipped, when it changed no atom.
    bool undoEdit(benchmark::State& state)
    {
        if (int(view->graphicsMolecule()->atoms().size()) == atomsBefore) {
            state.SkipWithError("the gesture drew nothing");
            return false;
        }
        view->undo();
        returnToEventLoop();
        return true;
    }
    void setCounters(benchmark::State& state) const
    {
        state.counters["atoms"] = double(atomsBefore);
        state.counters["items"] = double(view->scene()->items().size());
    }

    std::unique_ptr<QWidget> widget;
    ChemicalDiagramWidget* view = nullptr;
    QPoint carbon;
    int atomsBefore = 0;
};

void frameArguments(benchmark::internal::Benchmark* benchmark, const std::vector<int>& steps)
{
    benchmark->ArgNames({"atoms", "query", "step"});
    for (const int atoms : {200, 1000})
        for (const int query : {0, 1})
            for (const int step : steps)
                benchmark->Args({atoms, query, step});
    benchmark->Unit(benchmark::kMillisecond);
    // Each timed frame is followed by an untimed undo that costs more than the frame.
    benchmark->Iterations(8);
}
void bondDragSteps(benchmark::internal::Benchmark* benchmark)
{
    frameArguments(benchmark, {0, 1, 2});
}
void labelSteps(benchmark::internal::Benchmark* benchmark)
{
    frameArguments(benchmark, {0, 1});
}
void oneStep(benchmark::internal::Benchmark* benchmark)
{
    frameArguments(benchmark, {0});
}

/// A bond dragged out of the carbon with the draw tool: the press (step 0), the middle one of
/// six moves (1) or the release with the clean-up (2), each with the frame that shows it.
void BM_SketcherBondDragFrame(benchmark::State& state)
{
    SketcherFrames frames(state);
    if (!frames.usable())
        return;
    ChemicalDiagramWidget& view =
        frames.install(boost::make_shared<ChemistrySketcherDrawTool>(frames.view));
    timeOneDragStep(state, view, frames.carbon, frames.carbon + QPoint(40, -25),
                    int(state.range(2)), [&] { return frames.undoEdit(state); });
    frames.setCounters(state);
}
BENCHMARK(BM_SketcherBondDragFrame)->Apply(bondDragSteps);

/// The benzene template installed on the sketcher, the view zoomed out a step so that its corner
/// is free.
ChemicalDiagramWidget& installBenzene(const SketcherFrames& frames)
{
    auto tool = boost::make_shared<ChemistrySketcherTemplateTool>(frames.view);
    tool->setTemplate(ChemistrySketcherTemplateTool::Benzene);
    ChemicalDiagramWidget& view = frames.install(tool);
    view.scale(0.7, 0.7);
    returnToEventLoop();
    return view;
}

/// The pointer arrives at the viewport point with the ring, and the frame that shows it.
void bringTemplateTo(ChemicalDiagramWidget& view, QPoint point)
{
    sketchertest::hover(view, point + QPoint(1, 0));
    sketchertest::hover(view, point);
    returnToEventLoop();
}

/// Press and release at the viewport point, and the frame that shows the new ring.
void clickTemplateAt(ChemicalDiagramWidget& view, QPoint point)
{
    QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, point);
    returnToEventLoop();
}

/// A benzene template clicked on empty space beside the drawing, press and release with the
/// frame that shows the new ring; the pointer arrives outside the timing.
void BM_SketcherTemplateClick(benchmark::State& state)
{
    SketcherFrames frames(state);
    if (!frames.usable())
        return;
    ChemicalDiagramWidget& view = installBenzene(frames);
    const QPoint corner(60, 60);
    for (auto _ : state) {
        state.PauseTiming();
        bringTemplateTo(view, corner);
        state.ResumeTiming();
        clickTemplateAt(view, corner);
        state.PauseTiming();
        if (!frames.undoEdit(state))
            break;
        state.ResumeTiming();
    }
    frames.setCounters(state);
}
BENCHMARK(BM_SketcherTemplateClick)->Apply(oneStep);

/// A label typed on the hovered carbon with the draw tool: the keystroke of "N" (step 0) or,
/// after the commit delay has passed, the commit that applies it (1), each with its frame.
void BM_SketcherTypedLabelFrame(benchmark::State& state)
{
    SketcherFrames frames(state);
    if (!frames.usable())
        return;
    ChemicalDiagramWidget& view =
        frames.install(boost::make_shared<ChemistrySketcherDrawTool>(frames.view));
    const bool commit = state.range(2) != 0;
    for (auto _ : state) {
        state.PauseTiming();
        sketchertest::hover(view, QPoint(5, 5));
        sketchertest::hover(view, frames.carbon);
        returnToEventLoop();
        const int stepsBefore = view.historySize();
        if (!commit)
            state.ResumeTiming();
        sketchertest::typeAsKeyboard(view, QStringLiteral("N"));
        returnToEventLoop();
        if (!commit)
            state.PauseTiming();
        // The commit timer fires in the first event pass after its delay.
        std::this_thread::sleep_for(
            std::chrono::milliseconds(GraphicsAtom::editCommitDelayMs + 50));
        if (commit)
            state.ResumeTiming();
        returnToEventLoop();
        if (commit)
            state.PauseTiming();
        if (view.historySize() == stepsBefore) {
            state.SkipWithError("the label took no step");
            break;
        }
        sketchertest::hover(view, QPoint(5, 5));
        view.undo();
        returnToEventLoop();
        state.ResumeTiming();
    }
    frames.setCounters(state);
}
BENCHMARK(BM_SketcherTypedLabelFrame)->Apply(labelSteps);

/// The reference: the bare scene of the same drawing in a shown view of the same size, one item
/// moved per iteration with the frame that shows it.
void BM_BareSceneMoveOneFrame(benchmark::State& state)
{
    SketcherFrames frames(state);
    if (!frames.usable())
        return;
    benchdata::BareScene bare(*frames.view->graphicsMolecule());
    frames.widget.reset();
    QGraphicsView view(&bare.scene);
    view.resize(1200, 900);
    view.show();
    view.fitInView(bare.scene.itemsBoundingRect(), Qt::KeepAspectRatio);
    returnToEventLoop();
    QGraphicsItem* item = bare.scene.items().front();
    double step = 1;
    for (auto _ : state) {
        item->setPos(item->pos() + QPointF(step, 0));
        step = -step;
        returnToEventLoop();
    }
    state.counters["items"] = double(bare.scene.items().size());
}
BENCHMARK(BM_BareSceneMoveOneFrame)->Apply(oneStep)->Iterations(50);

/// The template click of BM_SketcherTemplateClick after another one on empty space beside it, so
/// that an edit, not the undo of the last iteration, came before it; both undone outside the
/// timing.
void BM_SketcherTemplateClickAfterAClick(benchmark::State& state)
{
    SketcherFrames frames(state);
    if (!frames.usable())
        return;
    ChemicalDiagramWidget& view = installBenzene(frames);
    const QPoint before(60, 160);
    const QPoint corner(60, 60);
    for (auto _ : state) {
        state.PauseTiming();
        bringTemplateTo(view, before);
        clickTemplateAt(view, before);
        bringTemplateTo(view, corner);
        state.ResumeTiming();
        clickTemplateAt(view, corner);
        state.PauseTiming();
        if (int(view.graphicsMolecule()->atoms().size()) - frames.atomsBefore < 24) {
            state.SkipWithError("a click drew no ring");
            break;
        }
        view.undo();
        view.undo();
        returnToEventLoop();
        state.ResumeTiming();
    }
    frames.setCounters(state);
}
BENCHMARK(BM_SketcherTemplateClickAfterAClick)->Apply(oneStep);

/// One move of the benzene template over the drawing's carbon, with the frame that shows the
/// ring and the marks of the atoms it would land on.
void BM_SketcherTemplateMoveFrame(benchmark::State& state)
{
    SketcherFrames frames(state);
    if (!frames.usable())
        return;
    ChemicalDiagramWidget& view = installBenzene(frames);
    bringTemplateTo(view, frames.carbon);
    int step = 0;
    for (auto _ : state) {
        sketchertest::hover(view, frames.carbon + QPoint(step, 0));
        returnToEventLoop();
        step = 3 - step;
    }
    frames.setCounters(state);
}
BENCHMARK(BM_SketcherTemplateMoveFrame)->Apply(oneStep);

} // namespace

VARNEX_OFFSCREEN_BENCHMARK_MAIN()
