// Structure pictures of the 200 NCI structures at the criteria-row and preview-cell size of
// 140 x 70, beside RDKit drawing the same SMILES into an SVG of that size; and rebuilding a
// criteria view of 50 rows (then painting it, where structure rows draw their pictures). Large
// benzamide chains read and laid out beside RDKit's layout, the 1,999-atom one pasted into a
// structure criterion until its row shows, and editors opened and closed beside its row
// (with --on-display on the X display of DISPLAY, as a person sees them).

#include "../OffscreenBenchmarkMain.h"
#include "canvas/ChemicalDiagramWidget.h"
#include "canvas/GraphicsMolecule.h"
#include "querybuilder/QueryDisplayItems.h"
#include "querybuilder/QueryDisplayScene.h"
#include "querybuilder/QueryDisplayWidget.h"
#include "querybuilder/StructurePixmap.h"
#include "querybuilder/StructureQueryWidget.h"
#include "sketcher/ChemistrySketcherWidget.h"
#include "sketcher/QuerySketcherWidget.h"

#include "molfiles/ToolkitConversion.h"

#include <GraphMol/Depictor/RDDepictor.h>
#include <GraphMol/MolDraw2D/MolDraw2DSVG.h>
#include <GraphMol/RWMol.h>
#include <GraphMol/SmilesParse/SmilesParse.h>

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QGraphicsProxyWidget>
#include <QGraphicsView>
#include <QImage>
#include <QPainter>
#include <QTest>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

const char nciFile[] = "/usr/share/RDKit/Data/NCI/first_200.props.sdf";

const std::vector<std::string>& nciSmiles()
{
    static const std::vector<std::string> texts = [] {
        std::ifstream in(nciFile);
        if (!in)
            throw std::runtime_error(std::string("cannot open ") + nciFile);
        std::vector<std::string> found;
        for (std::string line; std::getline(in, line);)
            if (line.rfind(">  <SMILES>", 0) == 0 && std::getline(in, line))
                found.push_back(line);
        return found;
    }();
    return texts;
}

void structurePictures(benchmark::State& state)
{
    std::vector<QString> texts;
    for (const std::string& smiles : nciSmiles())
        texts.push_back(QString::fromStdString(smiles));
    int drawn = 0;
    for (auto _ : state) {
        drawn = 0;
        for (const QString& text : texts)
            drawn += structurePixmap(text, QSize(140, 70)).isNull() ? 0 : 1;
    }
    state.counters["drawn"] = drawn;
    state.SetItemsProcessed(std::int64_t(state.iterations() * texts.size()));
}
BENCHMARK(structurePictures)->Name("nci200/structurePixmap")->Unit(benchmark::kMillisecond);

void rdkitPictures(benchmark::State& state)
{
    for (auto _ : state) {
        for (const std::string& smiles : nciSmiles()) {
            try {
                std::unique_ptr<RDKit::RWMol> molecule(RDKit::SmilesToMol(smiles));
                if (!molecule)
                    continue;
                RDKit::MolDraw2DSVG drawer(140, 70);
                drawer.drawMolecule(*molecule);
                drawer.finishDrawing();
                benchmark::DoNotOptimize(drawer.getDrawingText());
            } catch (...) {
            }
        }
    }
    state.SetItemsProcessed(std::int64_t(state.iterations() * nciSmiles().size()));
}
BENCHMARK(rdkitPictures)->Name("nci200/RDKit MolDraw2DSVG")->Unit(benchmark::kMillisecond);

/// A benzamide repeated and a methyl: 9 atoms a unit.
std::string benzamideChain(int units)
{
    std::string text;
    for (int i = 0; i < units; ++i)
        text += "c1ccc(cc1)C(=O)N";
    return text + "C";
}

/// 1,999 atoms: a benzamide repeated 222 times and a methyl.
std::string largeSmiles()
{
    return benzamideChain(222);
}

/// Either side of the size above which the quick layout takes over from RDKit's: 793 and 802
/// atoms.
void chainRead(benchmark::State& state)
{
    const std::string text = benzamideChain(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(moleculeFromSmiles(text));
    state.SetLabel(std::to_string(9 * state.range(0) + 1) + " atoms");
}
BENCHMARK(chainRead)
    ->Name("benzamide chain/moleculeFromSmiles")
    ->Arg(88)
    ->Arg(89)
    ->Unit(benchmark::kMillisecond);

void rdkitChainRead(benchmark::State& state)
{
    const std::string text = benzamideChain(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        std::unique_ptr<RDKit::RWMol> molecule(RDKit::SmilesToMol(text));
        RDDepict::compute2DCoords(*molecule);
        benchmark::DoNotOptimize(molecule->getNumConformers());
    }
    state.SetLabel(std::to_string(9 * state.range(0) + 1) + " atoms");
}
BENCHMARK(rdkitChainRead)
    ->Name("benzamide chain/RDKit SmilesToMol + compute2DCoords")
    ->Arg(88)
    ->Arg(89)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

void largeStructureRead(benchmark::State& state)
{
    const std::string text = largeSmiles();
    for (auto _ : state)
        benchmark::DoNotOptimize(moleculeFromSmiles(text));
}
BENCHMARK(largeStructureRead)
    ->Name("1999 atoms/moleculeFromSmiles (read and lay out)")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

void rdkitLargeStructureRead(benchmark::State& state)
{
    const std::string text = largeSmiles();
    for (auto _ : state) {
        std::unique_ptr<RDKit::RWMol> molecule(RDKit::SmilesToMol(text));
        RDDepict::compute2DCoords(*molecule);
        benchmark::DoNotOptimize(molecule->getNumConformers());
    }
}
BENCHMARK(rdkitLargeStructureRead)
    ->Name("1999 atoms/RDKit SmilesToMol + compute2DCoords")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

void settle()
{
    for (int round = 0; round < 3; ++round) {
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

/// The processor time of the calling thread so far.
double threadProcessorMs()
{
    timespec spent{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &spent);
    return double(spent.tv_sec) * 1e3 + double(spent.tv_nsec) / 1e6;
}

bool onDisplay()
{
    return QGuiApplication::platformName() != QLatin1String("offscreen");
}

/// Shows the window; on a display, waits until the window system has mapped it.
void showWindow(QWidget& window)
{
    window.show();
    if (onDisplay() && !QTest::qWaitForWindowExposed(&window))
        throw std::runtime_error("the window was not exposed");
    settle();
}

/// The view painted as the user sees it: on a display into the window and out to the screen,
/// offscreen into a picture.
void paintView(QGraphicsView* view)
{
    if (onDisplay()) {
        view->viewport()->repaint();
        QApplication::sync();
    } else {
        benchmark::DoNotOptimize(view->grab());
    }
}

/// The 1,999-atom SMILES pasted into an open structure criterion's sketcher, the editor closed
/// by a press on empty space, and the view painted with the criterion's row and picture.
void largeStructurePaste(benchmark::State& state)
{
    QueryDisplay::QueryDisplayWidget widget;
    widget.resize(700, 300);
    widget.show();
    const QString smiles = QString::fromStdString(largeSmiles());
    QueryDisplay::QueryDisplayView* view = widget.view();
    const auto rowPoint = [view]() -> QPoint {
        for (QGraphicsItem* item : view->scene()->items())
            if (qgraphicsitem_cast<QueryDisplay::QueryGraphicsItem*>(item))
                return view->mapFromScene(item->sceneBoundingRect().center());
        return {};
    };
    for (auto _ : state) {
        state.PauseTiming();
        CorvaneQuery::QueryItem item(CorvaneQuery::STRUCTURE);
        item.setField(QStringLiteral("Structure"));
        item.setQueryOperator(CorvaneQuery::EQ);
        item.setValues({QStringLiteral("C")});
        widget.setCriteria({item});
        settle();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, rowPoint());
        settle();
        ChemicalDiagramWidget* diagram = nullptr;
        for (QGraphicsItem* sceneItem : view->scene()->items())
            if (auto* proxy = qgraphicsitem_cast<QGraphicsProxyWidget*>(sceneItem))
                if (auto* sketcher = proxy->widget()->findChild<ChemistrySketcherWidget*>())
                    diagram = sketcher->diagramWidget();
        if (!diagram) {
            state.SkipWithError("no structure editor");
            break;
        }
        QGuiApplication::clipboard()->setText(smiles);
        diagram->setFocus();
        state.ResumeTiming();
        QTest::keyClick(diagram, Qt::Key_V, Qt::ControlModifier);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                          QPoint(80, view->viewport()->height() - 20));
        settle();
        benchmark::DoNotOptimize(view->grab());
    }
    state.SetLabel("key press to the row painted with its picture");
}
BENCHMARK(largeStructurePaste)
    ->Name("1999 atoms/paste into the sketcher to the row shown")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

void largeStructureRow(benchmark::State& state)
{
    QueryDisplay::QueryDisplayWidget widget;
    widget.resize(700, 300);
    widget.show();
    CorvaneQuery::QueryItem item(CorvaneQuery::STRUCTURE);
    item.setField(QStringLiteral("Structure"));
    item.setQueryOperator(CorvaneQuery::EQ);
    item.setValues({QString::fromStdString(largeSmiles())});
    widget.setCriteria({item});
    QApplication::processEvents();
    benchmark::DoNotOptimize(widget.view()->grab());
    for (auto _ : state)
        benchmark::DoNotOptimize(widget.view()->grab());
    state.SetLabel("repaint of a row whose picture is made");
}
BENCHMARK(largeStructureRow)
    ->Name("1999 atoms/criteria row repaint")
    ->Unit(benchmark::kMillisecond);

/// The view as shown, and the open sketcher's whole drawing at a scale where labels can be
/// told apart, beside it ("-scene" before the extension).
void saveEditorPictures(QGraphicsView& view, const QString& path)
{
    view.viewport()->grab().save(path);
    QGraphicsScene* drawing = nullptr;
    for (QGraphicsItem* item : view.scene()->items())
        if (auto* proxy = qgraphicsitem_cast<QGraphicsProxyWidget*>(item))
            for (auto* diagram : proxy->widget()->findChildren<ChemicalDiagramWidget*>())
                if (!drawing || diagram->scene()->items().size() > drawing->items().size())
                    drawing = diagram->scene();
    if (!drawing)
        return;
    const QRectF drawn = drawing->itemsBoundingRect();
    const double scale = 12000.0 / std::max(1.0, drawn.width());
    QImage picture((drawn.size() * scale).toSize().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    drawing->render(&painter, picture.rect(), drawn);
    painter.end();
    QString scenePath = path;
    picture.save(scenePath.insert(scenePath.lastIndexOf('.'), "-scene"));
}

/// What the open structure editor writes for its match type, as text and as molfile, into a
/// file beside the picture (".txt" for the extension).
void saveEditorTexts(QGraphicsView& view, const QString& path)
{
    for (QGraphicsItem* item : view.scene()->items()) {
        auto* proxy = qgraphicsitem_cast<QGraphicsProxyWidget*>(item);
        auto* editor =
            proxy ? qobject_cast<QueryDisplay::StructureQueryWidget*>(proxy->widget()) : nullptr;
        if (!editor)
            continue;
        QFile file(path.left(path.lastIndexOf('.')) + ".txt");
        if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
            return;
        for (const int queryOperator : {CorvaneQuery::IN, CorvaneQuery::EQ})
            for (const bool molfile : {false, true})
                file.write(editor->queryText(queryOperator, molfile).toUtf8() + "\n");
        // And the snapshots of both drawings, as the clipboard and the history hold them.
        for (const ChemicalDiagramWidget* diagram : {editor->moleculeSketcher()->diagramWidget(),
                                                     editor->querySketcher()->diagramWidget()})
            if (const GraphicsMolecule* drawing = diagram->graphicsMolecule())
                file.write(drawing->snapshot(0).toBase64() + "\n");
        return;
    }
}

/// A criteria view holding a benzamide chain of the third argument's units (55: 496 atoms, 111:
/// 1,000, 222: 1,999) as a structure criterion between two number criteria: the editor of a
/// number row (first argument 0) or of the big criterion (1) opened by a press on its row and
/// closed by a press on empty space, each until the view is painted again; the structure as an
/// exact-match criterion (second argument 0) or as a substructure criterion of a SMARTS source,
/// in the query sketcher (1). The counters give the first open, the later opens and the close
/// apart.
/// With --on-display the window is on the X display and each step ends with the view painted
/// to the screen, as a person sees it.
void largeStructureBesideOthers(benchmark::State& state)
{
    const bool bigOne = state.range(0) != 0;
    const bool smarts = state.range(1) != 0;
    const std::string chain = benzamideChain(static_cast<int>(state.range(2)));
    QueryDisplay::QueryDisplayWidget widget;
    widget.resize(700, 600);
    widget.setSmartsEnabled(smarts);
    showWindow(widget);
    QList<CorvaneQuery::QueryItem> criteria;
    for (int i = 0; i < 3; ++i) {
        const bool structure = i == 1;
        CorvaneQuery::QueryItem item(structure ? CorvaneQuery::STRUCTURE : CorvaneQuery::NUMBER);
        item.setField(structure ? QStringLiteral("Structure") : QStringLiteral("AMW %1").arg(i));
        item.setQueryOperator(structure ? (smarts ? CorvaneQuery::IN : CorvaneQuery::EQ)
                                        : CorvaneQuery::GT);
        item.setValues({structure ? QString::fromStdString(chain) : QStringLiteral("1")});
        criteria.append(item);
    }
    widget.setCriteria(criteria);
    settle();
    QueryDisplay::QueryDisplayView* view = widget.view();
    paintView(view);
    const auto rowPoint = [view](int index) -> QPoint {
        for (QGraphicsItem* item : view->scene()->items())
            if (auto* row = qgraphicsitem_cast<QueryDisplay::QueryGraphicsItem*>(item))
                if (row->index() == index)
                    return view->mapFromScene(row->sceneBoundingRect().center() -
                                              QPointF(row->sceneBoundingRect().width() / 4, 0));
        return {};
    };
    // Wall clock and the GUI thread's processor time: on a busy machine the first waits for a
    // processor too, the second is the work itself.
    struct Spent
    {
        double wall = 0;
        double processor = 0;
    };
    const auto press = [view](QPoint point, Spent& spent) {
        const auto start = std::chrono::steady_clock::now();
        const double startProcessor = threadProcessorMs();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, point);
        settle();
        paintView(view);
        spent.processor += threadProcessorMs() - startProcessor;
        spent.wall +=
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count();
    };
    const int opened = bigOne ? 1 : 2;
    Spent open;
    Spent close;
    // A picture of the open editor and what it writes, to compare between builds.
    const QString shot = qEnvironmentVariable("VARNEX_EDITOR_SHOT");
    // The first open apart: the structure's kept perception is made then.
    Spent firstOpen;
    bool first = true;
    for (auto _ : state) {
        press(rowPoint(opened), first ? firstOpen : open);
        first = false;
        if (!shot.isEmpty()) {
            saveEditorPictures(*view, shot.arg(state.range(2)));
            saveEditorTexts(*view, shot.arg(state.range(2)));
        }
        press(QPoint(80, view->viewport()->height() - 20), close);
    }
    if (widget.scene()->editIndex() != -1 || widget.criteria().value(1).values().isEmpty())
        state.SkipWithError("the editor did not close or the structure was lost");
    const double iterations = double(state.iterations());
    // The open counters are those of the opens after the first.
    state.counters["open ms"] = open.wall / std::max(1.0, iterations - 1);
    state.counters["close ms"] = close.wall / iterations;
    state.counters["open cpu ms"] = open.processor / std::max(1.0, iterations - 1);
    state.counters["close cpu ms"] = close.processor / iterations;
    state.counters["first open ms"] = firstOpen.wall;
    state.counters["first open cpu ms"] = firstOpen.processor;
    state.SetLabel(std::to_string(9 * state.range(2) + 1) + " atoms, " +
                   (bigOne ? "the structure's own editor" : "a number row's editor") +
                   (smarts ? ", substructure in the query sketcher" : ", exact match"));
}
BENCHMARK(largeStructureBesideOthers)
    ->Name("benzamide chain/beside other rows, editor opened and closed")
    ->ArgsProduct({{0, 1}, {0, 1}, {55, 111, 222}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

/// 50 criteria; with structures, every fifth is a structure criterion with an NCI SMILES.
QList<CorvaneQuery::QueryItem> fiftyCriteria(bool structures)
{
    QList<CorvaneQuery::QueryItem> criteria;
    for (int i = 0; i < 50; ++i) {
        const bool structure = structures && i % 5 == 0;
        CorvaneQuery::QueryItem item(structure ? CorvaneQuery::STRUCTURE : CorvaneQuery::NUMBER);
        item.setField(QStringLiteral("Property %1").arg(i));
        item.setQueryOperator(structure ? CorvaneQuery::IN : CorvaneQuery::GT);
        item.setValues({structure ? QString::fromStdString(nciSmiles()[i]) : QStringLiteral("1")});
        criteria.append(item);
    }
    return criteria;
}

void rebuildView(benchmark::State& state)
{
    const bool paint = state.range(0) != 0;
    QueryDisplay::QueryDisplayWidget widget;
    widget.resize(700, 600);
    widget.show();
    const QList<CorvaneQuery::QueryItem> criteria = fiftyCriteria(paint);
    for (auto _ : state) {
        widget.setCriteria(criteria);
        QApplication::processEvents();
        if (paint)
            benchmark::DoNotOptimize(widget.view()->grab());
    }
    state.SetLabel(paint ? "rebuild and paint, 10 structure rows" : "rebuild only");
}
BENCHMARK(rebuildView)
    ->Name("QueryDisplayWidget::setCriteria/50 rows")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond);

} // namespace

VARNEX_OFFSCREEN_BENCHMARK_MAIN()
