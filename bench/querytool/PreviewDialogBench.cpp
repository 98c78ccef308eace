// Showing a query preview: the preview dialog built from rows of the NCI set (SMILES and TPSA),
// structure cells drawn as 140 x 70 pictures as they come into view, for growing row counts.
#include "../OffscreenBenchmarkMain.h"
#include "querytool/PreviewDialog.h"

#include <QApplication>
#include <QFile>
#include <QStringList>

#include <benchmark/benchmark.h>

namespace {

/// Header "SMILES,TPSA" and the data lines of the file, at most `limit` of them.
QStringList previewRows(int limit)
{
    QFile file(QStringLiteral("/usr/share/RDKit/Data/NCI/first_5k.tpsa.csv"));
    QStringList rows{QStringLiteral("SMILES,TPSA")};
    if (!file.open(QIODevice::ReadOnly))
        return rows;
    while (!file.atEnd() && rows.size() <= limit) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (!line.isEmpty() && !line.startsWith(QLatin1Char('#')))
            rows.append(line);
    }
    return rows;
}

void previewDialog(benchmark::State& state)
{
    const QStringList rows = previewRows(int(state.range(0)));
    if (rows.size() <= 1) {
        state.SkipWithError("first_5k.tpsa.csv not found (Debian package rdkit-data)");
        return;
    }
    for (auto _ : state) {
        PreviewDialog dialog(rows, {QStringLiteral("SMILES")});
        benchmark::DoNotOptimize(dialog.tableWidget());
    }
    state.counters["rows"] = double(rows.size() - 1);
    state.SetItemsProcessed(state.iterations() * (rows.size() - 1));
}
BENCHMARK(previewDialog)->Arg(10)->Arg(100)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);

} // namespace

VARNEX_OFFSCREEN_BENCHMARK_MAIN()
