// Filtering a data source's property tree of 10,000 properties as the user types one keystroke:
// the model's filter pass alone, and the search widget's whole response (filter, reset, opening
// the tree and laying it out).
#include "../../tests/querybuilder/PropertyDetailsSamples.h"
#include "../OffscreenBenchmarkMain.h"

#include "querybuilder/PropertySearchModel.h"
#include "querybuilder/PropertySearchWidget.h"

#include <QApplication>
#include <QLineEdit>
#include <QTreeView>

#include <benchmark/benchmark.h>

namespace {

const QString details = propertysamples::manyProperties(100, 100);

void modelFilterKeystroke(benchmark::State& state)
{
    CorvaneQuery::PropertySearchModel model;
    model.loadPropertyDetailsXml(details);
    bool longer = false;
    for (auto _ : state) {
        model.setFilter(longer ? QStringLiteral("42-") : QStringLiteral("42"), false);
        longer = !longer;
    }
}
BENCHMARK(modelFilterKeystroke)->Unit(benchmark::kMillisecond);

/// Range 0: a keystroke that keeps one group; 1: one that keeps every property open.
void widgetKeystroke(benchmark::State& state)
{
    const bool everything = state.range(0) == 1;
    const QString first = everything ? QStringLiteral("a") : QStringLiteral("42");
    const QString second = everything ? QStringLiteral("as") : QStringLiteral("42-");
    CorvaneQuery::PropertySearchModel model;
    model.loadPropertyDetailsXml(details);
    CorvaneQuery::PropertySearchWidget widget(&model);
    widget.resize(320, 600);
    widget.show();
    QApplication::processEvents();
    bool longer = false;
    for (auto _ : state) {
        widget.searchEdit()->setText(longer ? second : first);
        QApplication::processEvents(); // the tree lays itself out and paints
        longer = !longer;
    }
    state.counters["visibleGroups"] = model.rowCount();
}
BENCHMARK(widgetKeystroke)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

VARNEX_OFFSCREEN_BENCHMARK_MAIN()
