// Structure pictures at 300 by 300 for the 200 NCI records: our renderer beside RDKit's Cairo
// (PNG) and SVG drawers, on the same molecules in the same run.

#include "../OffscreenBenchmarkMain.h"
#include "canvas/MoleculeImageRenderer.h"
#include "molfiles/MolfileReader.h"
#include "molfiles/MolfileRecord.h"

#include <GraphMol/FileParsers/MolSupplier.h>
#include <GraphMol/MolDraw2D/MolDraw2DCairo.h>
#include <GraphMol/MolDraw2D/MolDraw2DSVG.h>
#include <GraphMol/ROMol.h>

#include <QApplication>
#include <QBuffer>
#include <QPixmap>

#include <benchmark/benchmark.h>

#include <fstream>
#include <memory>
#include <vector>

namespace {

// Times turning one SD file into pictures four ways: to pixmaps, to PNG bytes, and through RDKit's
// two drawers. Our reader and RDKit's each parse the file into a list that is built on first use
// and then shared by the benchmarks of that side. A benchmark draws its whole list once per
// iteration and derives its rate from the size of that same list, so the figures stay comparable
// even if the two readers keep different numbers of records.
const char nciFile[] = "/usr/share/RDKit/Data/NCI/first_200.props.sdf";
constexpr int side = 300;

const std::vector<corvane::MoleculePtr>& ourMolecules()
{
    static const std::vector<corvane::MoleculePtr> molecules = [] {
        std::vector<corvane::MoleculePtr> result;
        std::ifstream input(nciFile);
        MolfileReader reader;
        // peek() notices the end of the file before another record is attempted. If the file
        // cannot be opened, good() is false at once and the list stays empty.
        while (input.good() && input.peek() != EOF) {
            MolfileRecord record;
            reader.readRecord(record, input);
            // Records without atoms are dropped here, so they do not count in the rate either.
            if (record.molecule() && record.molecule()->atomCount() > 0)
                result.push_back(record.molecule());
        }
        return result;
    }();
    return molecules;
}

const std::vector<std::unique_ptr<RDKit::ROMol>>& rdkitMolecules()
{
    static const std::vector<std::unique_ptr<RDKit::ROMol>> molecules = [] {
        std::vector<std::unique_ptr<RDKit::ROMol>> result;
        RDKit::SDMolSupplier supplier(nciFile);
        // next() gives null for a record RDKit cannot parse; other results are owned by the
        // caller, so they go straight into a unique_ptr.
        while (!supplier.atEnd())
            if (RDKit::ROMol* molecule = supplier.next())
                result.emplace_back(molecule);
        return result;
    }();
    return molecules;
}

void setImagesPerSecond(benchmark::State& state, std::size_t count)
{
    // kIsRate divides the total by the elapsed time: 10 iterations over 200 pictures in 4 seconds
    // give 2000 / 4 = 500 images/s.
    state.counters["images/s"] =
        benchmark::Counter(double(state.iterations()) * double(count), benchmark::Counter::kIsRate);
}

void BM_OurPixmaps(benchmark::State& state)
{
    MoleculeImageRenderer renderer;
    for (auto _ : state)
        for (const corvane::MoleculePtr& molecule : ourMolecules())
            benchmark::DoNotOptimize(renderer.renderMolecule(molecule, QSize(side, side)));
    setImagesPerSecond(state, ourMolecules().size());
}
BENCHMARK(BM_OurPixmaps)->Unit(benchmark::kMillisecond);

void BM_OurPngs(benchmark::State& state)
{
    MoleculeImageRenderer renderer;
    for (auto _ : state) {
        for (const corvane::MoleculePtr& molecule : ourMolecules()) {
            // A new byte array for each picture keeps the output from piling up. It is declared
            // before the buffer that writes into it, so it outlives that buffer.
            QByteArray png;
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            renderer.renderMolecule(molecule, QSize(side, side)).save(&buffer, "PNG");
            benchmark::DoNotOptimize(png.data());
        }
    }
    setImagesPerSecond(state, ourMolecules().size());
}
BENCHMARK(BM_OurPngs)->Unit(benchmark::kMillisecond);

/// One RDKit drawer per picture, its whole output text fetched.
template <class Drawer> void drawWithRdkit(benchmark::State& state)
{
    for (auto _ : state) {
        for (const auto& molecule : rdkitMolecules()) {
            Drawer drawer(side, side);
            drawer.drawMolecule(*molecule);
            // Must come before the text is fetched, since this call writes the closing tag of an
            // SVG.
            drawer.finishDrawing();
            benchmark::DoNotOptimize(drawer.getDrawingText());
        }
    }
    setImagesPerSecond(state, rdkitMolecules().size());
}

void BM_RdkitCairoPngs(benchmark::State& state)
{
    drawWithRdkit<RDKit::MolDraw2DCairo>(state);
}
BENCHMARK(BM_RdkitCairoPngs)->Unit(benchmark::kMillisecond);

void BM_RdkitSvgTexts(benchmark::State& state)
{
    drawWithRdkit<RDKit::MolDraw2DSVG>(state);
}
BENCHMARK(BM_RdkitSvgTexts)->Unit(benchmark::kMillisecond);

} // namespace

VARNEX_OFFSCREEN_BENCHMARK_MAIN()
