// Undo snapshots of whole diagrams (time and size), undo and redo, and an edit with its
// layout, on drawings of NCI structures; RDKit's binary pickle of the same molecules beside the
// snapshot.

#include "../OffscreenBenchmarkMain.h"
#include "canvas/ChemicalDiagramWidget.h"
#include "canvas/DiagramHistory.h"
#include "canvas/DiagramNotifier.h"
#include "canvas/GraphicsAtom.h"
#include "canvas/GraphicsBond.h"
#include "canvas/GraphicsMolecule.h"
#include "canvas/snapshot/CompactSnapshots.h"
#include "chemistry/Atom.h"
#include "chemistry/Bond.h"
#include "molfiles/ToolkitConversion.h"
#include "query/QueryGraphOperations.h"
#include "query/SubstructureSearchQuery.h"
#include "smarts/SmartsReader.h"

#include "BareScene.h"
#include "NciDrawings.h"

#include <GraphMol/MolOps.h>
#include <GraphMol/MolPickler.h>
#include <GraphMol/ROMol.h>
#include <GraphMol/SmilesParse/SmilesParse.h>

#include <QApplication>
#include <QGraphicsScene>

#include <benchmark/benchmark.h>
#include <boost/make_shared.hpp>

#include <fstream>
#include <functional>
#include <malloc.h>
#include <map>
#include <memory>
#include <sstream>
#include <string>

namespace {

using benchdata::BareScene;
using benchdata::drawingSmiles;

struct Drawing
{
    /// A molecule drawing, or a query drawing shown in query mode whose carbons carry a
    /// hydrogen count and whose nitrogens and oxygens are lists of both, so that their query
    /// labels differ from their plain ones.
    explicit Drawing(int heavyAtoms, bool query = false)
    {
        const corvane::MoleculePtr molecule = moleculeFromSmiles(drawingSmiles(heavyAtoms));
        if (query) {
            using namespace QueryBuildOption;
            view.setOption(QueryMode, true);
            view.setQuery(
                boost::make_shared<SubstructureSearchQuery>(*molecule, ElementType | HydrogenCount),
                0);
            for (GraphicsAtom* atom : view.graphicsMolecule()->atoms())
                if (const int element = atom->atom()->elementType(); element == 7 || element == 8) {
                    atom->setQueryAtom(parseSmartsAtomExpression("[N,O]"));
                    atom->updateLabel();
                }
        } else {
            view.setMolecule(molecule);
        }
        view.clean();
    }
    GraphicsMolecule& molecule() const { return *view.graphicsMolecule(); }
    GraphicsAtom* firstCarbon() const
    {
        for (GraphicsAtom* atom : molecule().atoms())
            if (atom->atom()->elementType() == 6)
                return atom;
        return nullptr;
    }
    mutable ChemicalDiagramWidget view;
};

void setAtomCounters(benchmark::State& state, const GraphicsMolecule& molecule)
{
    state.counters["items"] = double(molecule.atoms().size() + molecule.bonds().size());
}

void BM_Snapshot(benchmark::State& state)
{
    const Drawing drawing(int(state.range(0)));
    QByteArray bytes;
    for (auto _ : state) {
        bytes = drawing.molecule().snapshot(0);
        benchmark::DoNotOptimize(bytes.data());
    }
    setAtomCounters(state, drawing.molecule());
    state.counters["bytes"] = double(bytes.size());
}
BENCHMARK(BM_Snapshot)->Arg(50)->Arg(200)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_RDKitPickle(benchmark::State& state)
{
    std::unique_ptr<RDKit::ROMol> parsed(RDKit::SmilesToMol(drawingSmiles(int(state.range(0)))));
    std::unique_ptr<RDKit::ROMol> molecule(RDKit::MolOps::addHs(*parsed, false, true));
    std::string bytes;
    for (auto _ : state) {
        bytes.clear();
        RDKit::MolPickler::pickleMol(*molecule, bytes, RDKit::PicklerOps::AllProps);
        benchmark::DoNotOptimize(bytes.data());
    }
    state.counters["atoms"] = double(molecule->getNumAtoms());
    state.counters["bytes"] = double(bytes.size());
}
BENCHMARK(BM_RDKitPickle)->Arg(50)->Arg(200)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_RDKitUnpickle(benchmark::State& state)
{
    std::unique_ptr<RDKit::ROMol> parsed(RDKit::SmilesToMol(drawingSmiles(int(state.range(0)))));
    std::unique_ptr<RDKit::ROMol> molecule(RDKit::MolOps::addHs(*parsed, false, true));
    std::string bytes;
    RDKit::MolPickler::pickleMol(*molecule, bytes, RDKit::PicklerOps::AllProps);
    for (auto _ : state) {
        RDKit::ROMol read;
        RDKit::MolPickler::molFromPickle(bytes, read);
        benchmark::DoNotOptimize(read.getNumAtoms());
    }
}
BENCHMARK(BM_RDKitUnpickle)->Arg(1000)->Unit(benchmark::kMillisecond);

/// The history's stored form of a drawing: the first entry of a fresh history (its bytes, the
/// store's own overhead per kept chunk and text included, and those without it; the second
/// argument 1 takes a query drawing), then a step that moved one atom (the bytes it adds). The
/// whole snapshot's bytes are the form kept before.
void BM_HistoryStoreFirst(benchmark::State& state)
{
    const Drawing drawing(int(state.range(0)), state.range(1) != 0);
    const SceneSnapshotRecords records = drawing.molecule().snapshotRecords(0);
    qsizetype bytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto history = std::make_unique<DiagramHistory>();
        state.ResumeTiming();
        history->push(records);
        bytes = history->storedBytes();
        state.PauseTiming();
        history.reset();
        state.ResumeTiming();
    }
    // What the heap really gives the history for the entry, beside the figure it counts.
    const std::size_t heapBefore = mallinfo2().uordblks;
    auto history = std::make_unique<DiagramHistory>();
    history->push(records);
    state.counters["heapBytes"] = double(mallinfo2().uordblks - heapBefore);
    history.reset();
    CompactSnapshotStore store;
    const CompactSnapshot held = store.store(records);
    state.counters["bytes"] = double(bytes);
    state.counters["formBytes"] =
        double(bytes - store.heldItems() * CompactSnapshotStore::itemOverhead);
    state.counters["snapshotBytes"] = double(encodedSceneSnapshot(records).size());
    setAtomCounters(state, drawing.molecule());
}
BENCHMARK(BM_HistoryStoreFirst)
    ->ArgsProduct({{200, 1000}, {0, 1}})
    ->ArgNames({"atoms", "query"})
    ->Unit(benchmark::kMillisecond);

void BM_HistoryStoreStep(benchmark::State& state)
{
    const Drawing drawing(int(state.range(0)));
    const SceneSnapshotRecords records = drawing.molecule().snapshotRecords(0);
    SceneSnapshotRecords moved = records;
    moved.atoms[moved.atoms.size() / 2].centre += QPointF(3, 1);
    qsizetype added = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto history = std::make_unique<DiagramHistory>();
        history->push(records);
        const qsizetype before = history->storedBytes();
        state.ResumeTiming();
        history->push(moved);
        added = history->storedBytes() - before;
        state.PauseTiming();
        history.reset();
        state.ResumeTiming();
    }
    state.counters["addedBytes"] = double(added);
}
BENCHMARK(BM_HistoryStoreStep)->Arg(200)->Arg(1000)->Unit(benchmark::kMillisecond);

/// The records of a held entry given back, as undo and redo take them.
void BM_HistoryGiveBack(benchmark::State& state)
{
    const Drawing drawing(int(state.range(0)));
    CompactSnapshotStore store;
    const CompactSnapshot held = store.store(drawing.molecule().snapshotRecords(0));
    for (auto _ : state) {
        const SceneSnapshotRecords records = store.records(held);
        benchmark::DoNotOptimize(records.atoms.constData());
    }
}
BENCHMARK(BM_HistoryGiveBack)->Arg(200)->Arg(1000)->Unit(benchmark::kMillisecond);

/// The form kept before: the records written as snapshot bytes, and read back from them.
void BM_SnapshotBytesOfRecords(benchmark::State& state)
{
    const Drawing drawing(int(state.range(0)));
    const SceneSnapshotRecords records = drawing.molecule().snapshotRecords(0);
    for (auto _ : state) {
        const QByteArray bytes = encodedSceneSnapshot(records);
        benchmark::DoNotOptimize(bytes.constData());
    }
}
BENCHMARK(BM_SnapshotBytesOfRecords)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_RecordsOfSnapshotBytes(benchmark::State& state)
{
    const Drawing drawing(int(state.range(0)));
    const QByteArray bytes = drawing.molecule().snapshot(0);
    for (auto _ : state) {
        SceneSnapshotRecords records;
        decodeSceneSnapshot(bytes, records);
        benchmark::DoNotOptimize(records.atoms.constData());
    }
}
BENCHMARK(BM_RecordsOfSnapshotBytes)->Arg(1000)->Unit(benchmark::kMillisecond);

/// One undo and one redo per iteration, each rebuilding the whole scene from a snapshot; the
/// second argument 1 takes a query drawing in query mode.
void BM_UndoRedo(benchmark::State& state)
{
    Drawing drawing(int(state.range(0)), state.range(1) != 0);
    drawing.view.takeSnapshot(2);
    drawing.view.graphicsMolecule()->removeAtom(drawing.firstCarbon());
    drawing.view.structureEdited();
    for (auto _ : state) {
        drawing.view.undo();
        drawing.view.redo();
    }
    setAtomCounters(state, drawing.molecule());
}
BENCHMARK(BM_UndoRedo)
    ->ArgsProduct({{50, 200, 1000}, {0, 1}})
    ->ArgNames({"atoms", "query"})
    ->Unit(benchmark::kMillisecond);

/// The two edits undone and redone by the benchmarks below: one atom moved, as a drag moves it,
/// and the whole drawing turned, as Clean or a rotation moves every atom.
enum class UndoneEdit
{
    MoveOneAtom,
    TurnTheDrawing,
    /// One atom moved in a drawing whose hydrogens the layout has placed, as every drawing a
    /// person edits has them: the states before and after differ in that atom only.
    MoveOneAtomOfALaidOutDrawing,
    /// The turn, with the query a sketcher reads after every change: the query atoms take their
    /// new positions too.
    TurnTheDrawingReadAsAQuery,
};

void makeUndoneEdit(Drawing& drawing, UndoneEdit edit)
{
    if (edit == UndoneEdit::TurnTheDrawing || edit == UndoneEdit::TurnTheDrawingReadAsAQuery) {
        const bool readQuery = edit == UndoneEdit::TurnTheDrawingReadAsAQuery;
        if (readQuery)
            drawing.view.query(0);
        drawing.view.rotateMolecule(90);
        if (readQuery)
            drawing.view.query(0);
        return;
    }
    if (edit == UndoneEdit::MoveOneAtomOfALaidOutDrawing)
        drawing.view.layoutStructure();
    drawing.view.takeSnapshot(2);
    GraphicsAtom* atom = drawing.firstCarbon();
    atom->setCentre(atom->centre() + QPointF(9, -5));
    drawing.view.structureEdited();
}

/// The undo a person makes right after an edit, which also stores the drawing shown for redo:
/// one per iteration, each after a new edit made outside the timing.
void BM_FirstUndoAfterAnEdit(benchmark::State& state)
{
    Drawing drawing(int(state.range(0)), state.range(1) != 0);
    for (auto _ : state) {
        state.PauseTiming();
        makeUndoneEdit(drawing, UndoneEdit::MoveOneAtom);
        state.ResumeTiming();
        drawing.view.undo();
    }
    setAtomCounters(state, drawing.molecule());
}
BENCHMARK(BM_FirstUndoAfterAnEdit)
    ->ArgsProduct({{200, 1000}, {0, 1}})
    ->ArgNames({"atoms", "query"})
    ->Unit(benchmark::kMillisecond);

void setRestoreCounters(benchmark::State& state, const GraphicsMolecule& molecule)
{
    setAtomCounters(state, molecule);
    const GraphicsMolecule::RestoreWork& work = molecule.lastRestoreWork();
    state.counters["renewed"] = double(work.atomsRenewed + work.bondsRenewed);
    state.counters["moved"] = double(work.atomsMoved);
}

/// One undo per iteration, redone outside the timing, each after `change` when given (outside
/// the timing too).
void timeUndos(benchmark::State& state, Drawing& drawing, const std::function<void()>& change)
{
    for (auto _ : state) {
        if (change) {
            state.PauseTiming();
            change();
            state.ResumeTiming();
        }
        drawing.view.undo();
        state.PauseTiming();
        drawing.view.redo();
        state.ResumeTiming();
    }
    drawing.view.undo();
    setRestoreCounters(state, drawing.molecule());
}

/// One undo of an edit per iteration (the edit is redone outside the timing); the second
/// argument 1 takes a query drawing in query mode. "renewed" counts the items the last undo
/// made over, "moved" the atom items it only moved.
void BM_UndoOf(benchmark::State& state, UndoneEdit edit)
{
    Drawing drawing(int(state.range(0)), state.range(1) != 0);
    makeUndoneEdit(drawing, edit);
    timeUndos(state, drawing, {});
}

/// One redo per iteration (the undo is made outside the timing).
void BM_RedoOf(benchmark::State& state, UndoneEdit edit)
{
    Drawing drawing(int(state.range(0)), state.range(1) != 0);
    makeUndoneEdit(drawing, edit);
    for (auto _ : state) {
        state.PauseTiming();
        drawing.view.undo();
        state.ResumeTiming();
        drawing.view.redo();
    }
    setRestoreCounters(state, drawing.molecule());
}

BENCHMARK_CAPTURE(BM_UndoOf, MoveOneAtom, UndoneEdit::MoveOneAtom)
    ->ArgsProduct({{200, 1000}, {0, 1}})
    ->ArgNames({"atoms", "query"})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RedoOf, MoveOneAtom, UndoneEdit::MoveOneAtom)
    ->ArgsProduct({{200, 1000}, {0, 1}})
    ->ArgNames({"atoms", "query"})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_UndoOf, MoveOneAtomOfALaidOutDrawing, UndoneEdit::MoveOneAtomOfALaidOutDrawing)
    ->ArgsProduct({{200, 1000}, {0, 1}})
    ->ArgNames({"atoms", "query"})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RedoOf, MoveOneAtomOfALaidOutDrawing, UndoneEdit::MoveOneAtomOfALaidOutDrawing)
    ->ArgsProduct({{200, 1000}, {0, 1}})
    ->ArgNames({"atoms", "query"})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_UndoOf, TurnTheDrawing, UndoneEdit::TurnTheDrawing)
    ->ArgsProduct({{200, 1000}, {0, 1}})
    ->ArgNames({"atoms", "query"})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RedoOf, TurnTheDrawing, UndoneEdit::TurnTheDrawing)
    ->ArgsProduct({{200, 1000}, {0, 1}})
    ->ArgNames({"atoms", "query"})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_UndoOf, TurnTheDrawingReadAsAQuery, UndoneEdit::TurnTheDrawingReadAsAQuery)
    ->ArgsProduct({{200, 1000}, {0, 1}})
    ->ArgNames({"atoms", "query"})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RedoOf, TurnTheDrawingReadAsAQuery, UndoneEdit::TurnTheDrawingReadAsAQuery)
    ->ArgsProduct({{200, 1000}, {0, 1}})
    ->ArgNames({"atoms", "query"})
    ->Unit(benchmark::kMillisecond);

/// The undo of a turn by an angle not met before, as after a Clean: the turned drawing's texts
/// are new to every kept value. One per iteration, after one restore made outside the timing;
/// the third argument 1 reads the query after the turn, as a sketcher does.
void BM_UndoOfANewTurn(benchmark::State& state)
{
    Drawing drawing(int(state.range(0)), state.range(1) != 0);
    const bool readQuery = state.range(2) != 0;
    makeUndoneEdit(drawing, UndoneEdit::TurnTheDrawing);
    drawing.view.undo();
    drawing.view.redo();
    float angle = 17.0f;
    timeUndos(state, drawing, [&] {
        drawing.view.rotateMolecule(angle);
        angle += 0.37f;
        if (readQuery)
            drawing.view.query(0);
    });
}
BENCHMARK(BM_UndoOfANewTurn)
    ->ArgsProduct({{200, 1000}, {0, 1}, {0, 1}})
    ->ArgNames({"atoms", "query", "read"})
    ->Unit(benchmark::kMillisecond);

/// One action per iteration, each after a change made outside the timing.
void timeAfterEachChange(benchmark::State& state, const std::function<void(Drawing&)>& change,
                         const std::function<void(Drawing&)>& action)
{
    Drawing drawing(int(state.range(0)), state.range(1) != 0);
    for (auto _ : state) {
        state.PauseTiming();
        change(drawing);
        state.ResumeTiming();
        action(drawing);
    }
    setAtomCounters(state, drawing.molecule());
}

void moveFirstCarbon(Drawing& drawing)
{
    GraphicsAtom* atom = drawing.firstCarbon();
    atom->setCentre(atom->centre() + QPointF(1, 0));
}

/// The snapshot a press stores before a drag (takeSnapshot(0)), each after one atom moved, as
/// the drag before it moved one.
void BM_PressAfterAnEdit(benchmark::State& state)
{
    timeAfterEachChange(state, moveFirstCarbon,
                        [](Drawing& drawing) { drawing.view.takeSnapshot(0); });
}

/// What the first keystroke of a typed label stores: the drawing as it was before the label
/// edit, each after one atom moved.
void BM_LabelEditStart(benchmark::State& state)
{
    timeAfterEachChange(state, moveFirstCarbon, [](Drawing& drawing) {
        emit drawing.molecule().notifier()->labelEditStarted();
    });
}

/// The undo step a button such as Clean records before it moves every atom, each after the
/// whole drawing was turned, as the Clean before it moved it.
void BM_StepAfterEveryAtomMoved(benchmark::State& state)
{
    timeAfterEachChange(
        state, [](Drawing& drawing) { drawing.view.rotateMolecule(90); },
        [](Drawing& drawing) { drawing.view.takeSnapshot(2); });
}

BENCHMARK(BM_PressAfterAnEdit)
    ->ArgsProduct({{200, 1000}, {0, 1}})
    ->ArgNames({"atoms", "query"})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LabelEditStart)
    ->ArgsProduct({{200, 1000}, {0, 1}})
    ->ArgNames({"atoms", "query"})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StepAfterEveryAtomMoved)
    ->ArgsProduct({{200, 1000}, {0, 1}})
    ->ArgNames({"atoms", "query"})
    ->Unit(benchmark::kMillisecond);

/// The reference an incremental restore must not fall behind: every item made anew from the
/// state's snapshot, as a view that keeps no item reads it (a new scene molecule from the bytes,
/// its labels laid out, in a scene, and the one before deleted, as the restore of old replaced
/// the scene molecule). One per iteration, of the drawing before the edit.
void BM_FreshRead(benchmark::State& state, UndoneEdit edit)
{
    Drawing drawing(int(state.range(0)), state.range(1) != 0);
    makeUndoneEdit(drawing, edit);
    drawing.view.undo();
    const QByteArray bytes = drawing.molecule().snapshot(0);
    const bool queryMode = state.range(1) != 0;
    QGraphicsScene scene;
    std::unique_ptr<GraphicsMolecule> shown;
    for (auto _ : state) {
        shown.reset();
        shown.reset(GraphicsMolecule::fromSnapshot(bytes));
        shown->setQueryMode(queryMode);
        scene.addItem(shown.get());
        for (GraphicsAtom* atom : shown->atoms())
            atom->updateLabel();
    }
    setAtomCounters(state, drawing.molecule());
}
BENCHMARK_CAPTURE(BM_FreshRead, MoveOneAtom, UndoneEdit::MoveOneAtom)
    ->ArgsProduct({{200, 1000}, {0, 1}})
    ->ArgNames({"atoms", "query"})
    ->Unit(benchmark::kMillisecond);

/// The reference: the bare scene of the same drawing, rebuilt whole, or with one item moved,
/// per iteration.
void BM_BareSceneRebuild(benchmark::State& state)
{
    const Drawing drawing(int(state.range(0)));
    BareScene bare(drawing.molecule());
    for (auto _ : state)
        bare.build();
    state.counters["items"] = double(bare.scene.items().size());
}
BENCHMARK(BM_BareSceneRebuild)->Arg(200)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_BareSceneMoveOne(benchmark::State& state)
{
    const Drawing drawing(int(state.range(0)));
    BareScene bare(drawing.molecule());
    QGraphicsItem* item = bare.scene.items().front();
    double step = 1;
    for (auto _ : state) {
        item->setPos(item->pos() + QPointF(step, 0));
        step = -step;
    }
    state.counters["items"] = double(bare.scene.items().size());
}
BENCHMARK(BM_BareSceneMoveOne)->Arg(200)->Arg(1000)->Unit(benchmark::kMillisecond);

/// A new carbon bonded to the drawing, as the drawing tool adds it, with the snapshot before
/// and the layout after; the carbon is taken away again outside the timing.
void BM_EditWithLayout(benchmark::State& state)
{
    Drawing drawing(int(state.range(0)));
    ChemicalDiagramWidget& view = drawing.view;
    for (auto _ : state) {
        GraphicsAtom* anchor = drawing.firstCarbon();
        view.takeSnapshot(2);
        auto atom = boost::make_shared<corvane::Atom>(corvane::ElementType(6));
        GraphicsAtom* added =
            view.graphicsMolecule()->addAtom(atom, anchor->centre() + QPointF(30, 17), 1);
        view.graphicsMolecule()->addBond(anchor, added,
                                         boost::make_shared<corvane::Bond>(corvane::Bond::Single));
        view.structureEdited();
        state.PauseTiming();
        for (GraphicsAtom* neighbour : added->neighbours())
            if (neighbour->atom()->elementType() == 1)
                view.graphicsMolecule()->removeAtom(neighbour);
        view.graphicsMolecule()->removeAtom(added);
        view.layoutStructure();
        state.ResumeTiming();
    }
    setAtomCounters(state, drawing.molecule());
}
BENCHMARK(BM_EditWithLayout)->Arg(50)->Arg(200)->Arg(1000)->Unit(benchmark::kMillisecond);

/// A single bond between carbons, one of them with hydrogens, turned double and back, one edit
/// per iteration: the layout removes or adds hydrogens.
void BM_BondEditWithLayout(benchmark::State& state)
{
    Drawing drawing(int(state.range(0)));
    ChemicalDiagramWidget& view = drawing.view;
    auto carriesHydrogen = [](const GraphicsAtom* atom) {
        for (const GraphicsAtom* neighbour : atom->neighbours())
            if (neighbour->atom()->elementType() == 1)
                return true;
        return false;
    };
    corvane::BondPtr edited;
    for (GraphicsBond* bond : view.graphicsMolecule()->bonds())
        if (bond->bond()->type() == corvane::Bond::Single &&
            bond->beginAtom()->atom()->elementType() == 6 &&
            bond->endAtom()->atom()->elementType() == 6 &&
            (carriesHydrogen(bond->beginAtom()) || carriesHydrogen(bond->endAtom()))) {
            edited = bond->bond();
            break;
        }
    if (!edited) {
        state.SkipWithError("no C-C single bond");
        return;
    }
    for (auto _ : state) {
        view.takeSnapshot(2);
        edited->setType(edited->type() == corvane::Bond::Single ? corvane::Bond::Double
                                                                : corvane::Bond::Single);
        view.structureEdited();
    }
    setAtomCounters(state, drawing.molecule());
}
BENCHMARK(BM_BondEditWithLayout)->Arg(50)->Arg(200)->Arg(1000)->Unit(benchmark::kMillisecond);

/// A label typed on the first carbon that carries two hydrogens or more, as its commit makes it:
/// the state before stored, the carbon an oxygen, the layout after it dropping hydrogens early in
/// the drawing's atom list. False when no carbon carries two.
bool typeAnOxygenOnACarbon(Drawing& drawing)
{
    for (GraphicsAtom* atom : drawing.molecule().atoms()) {
        if (atom->atom()->elementType() != 6 ||
            atom->neighboursOfElement(corvane::Hydrogen).size() < 2)
            continue;
        emit drawing.molecule().notifier()->labelEditStarted();
        atom->atom()->setIsotope(corvane::Atom(corvane::ElementType(8)).isotope());
        if (drawing.view.options() & QueryMode)
            atom->setQueryAtom(parseSmartsAtomExpression("[#8]"));
        atom->updateLabel();
        emit drawing.molecule().notifier()->labelCommitted();
        return true;
    }
    return false;
}

/// The undo and the redo of that label, one of each per iteration, after one of each made
/// outside the timing (the restores then know what the items stand for); the second argument 1
/// takes a query drawing. "renewed" counts the items the last redo made over.
void BM_UndoRedoOfALabelThatDropsHydrogens(benchmark::State& state)
{
    Drawing drawing(int(state.range(0)), state.range(1) != 0);
    const qsizetype atomsBefore = drawing.molecule().atoms().size();
    if (!typeAnOxygenOnACarbon(drawing) || drawing.molecule().atoms().size() >= atomsBefore) {
        state.SkipWithError("the label dropped no hydrogen");
        return;
    }
    drawing.view.undo();
    drawing.view.redo();
    for (auto _ : state) {
        drawing.view.undo();
        drawing.view.redo();
    }
    setRestoreCounters(state, drawing.molecule());
    state.counters["dropped"] = double(atomsBefore - drawing.molecule().atoms().size());
}
BENCHMARK(BM_UndoRedoOfALabelThatDropsHydrogens)
    ->ArgsProduct({{200, 1000}, {0, 1}})
    ->ArgNames({"atoms", "query"})
    ->Unit(benchmark::kMillisecond);

/// The reference: the states before and after that label, each read anew as a view that keeps
/// no item reads it, one of each per iteration.
void BM_FreshReadsOfALabelThatDropsHydrogens(benchmark::State& state)
{
    Drawing drawing(int(state.range(0)), state.range(1) != 0);
    const QByteArray before = drawing.molecule().snapshot(0);
    if (!typeAnOxygenOnACarbon(drawing)) {
        state.SkipWithError("no carbon carries two hydrogens");
        return;
    }
    const QByteArray after = drawing.molecule().snapshot(0);
    const bool queryMode = state.range(1) != 0;
    QGraphicsScene scene;
    std::unique_ptr<GraphicsMolecule> shown;
    for (auto _ : state)
        for (const QByteArray* bytes : {&before, &after}) {
            shown.reset();
            shown.reset(GraphicsMolecule::fromSnapshot(*bytes));
            shown->setQueryMode(queryMode);
            scene.addItem(shown.get());
            for (GraphicsAtom* atom : shown->atoms())
                atom->updateLabel();
        }
    setAtomCounters(state, drawing.molecule());
}
BENCHMARK(BM_FreshReadsOfALabelThatDropsHydrogens)
    ->ArgsProduct({{200, 1000}, {0, 1}})
    ->ArgNames({"atoms", "query"})
    ->Unit(benchmark::kMillisecond);

} // namespace

VARNEX_OFFSCREEN_BENCHMARK_MAIN()
