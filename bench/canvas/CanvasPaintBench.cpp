// Repaints of drawings of 50, 200 and 1,000 atoms into an offscreen image, through the scene as
// the diagram view paints them.

#include "CanvasTestSupport.h"

#include "chemistry/RingPerception.h"
#include "molfiles/ToolkitConversion.h"

#include <QApplication>
#include <QGraphicsScene>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <string>

namespace {

/// Chains of fused and substituted rings with heteroatoms, charges and double bonds.
std::string drawingSmiles(int atomCount)
{
    std::string smiles;
    int atoms = 0;
    for (int unit = 0; atoms < atomCount; ++unit) {
        // Each ring closes before the next opens, so ring digit 1 can be reused. Three units add 6
        // + 3 + 7 = 16 heavy atoms; asking for 50 gives 48 after nine units, 54 after the tenth,
        // and 55 with the closing carbon.
        smiles += unit % 3 == 0 ? "c1ccc(cc1)" : unit % 3 == 1 ? "C(=O)N" : "C1CC(O)CCC1";
        atoms += unit % 3 == 0 ? 6 : unit % 3 == 1 ? 3 : 7;
    }
    return smiles + "C";
}

void paintDrawing(benchmark::State& state)
{
    // The library calls this function repeatedly, but a process may hold only one QApplication,
    // which keeps references to argc and argv; all of them are therefore static.
    static int argc = 1;
    static char name[] = "canvas_bench";
    static char* argv[] = {name, nullptr};
    static QApplication application(argc, argv);
    canvastest::Diagram diagram;
    corvane::MoleculePtr model = moleculeFromSmiles(drawingSmiles(int(state.range(0))));
    if (!model) {
        state.SkipWithError("no molecule");
        return;
    }
    corvane::markRingBonds(*model);
    canvastest::addMoleculeItems(diagram.molecule(), *model);
    QGraphicsScene* scene = diagram.view->scene();
    // Measured once outside the timing; render scales this area into the same 1000 x 1000 pixels,
    // so larger drawings are painted smaller.
    const QRectF source = scene->itemsBoundingRect();
    QImage image(1000, 1000, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        // Clearing the image and setting up the painter count towards the measured time.
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        scene->render(&painter, QRectF(0, 0, 1000, 1000), source);
    }
    state.counters["atoms"] = double(model->atomCount());
    // kIsRate divides the count by the elapsed seconds: 20 paints in 0.5 s report 40.
    state.counters["paints_per_s"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

BENCHMARK(paintDrawing)->Arg(50)->Arg(200)->Arg(1000)->Unit(benchmark::kMillisecond);

} // namespace
