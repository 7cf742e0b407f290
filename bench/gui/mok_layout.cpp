// The generator graph for generators of 50 to 10000 states (a ring with chords, as in the
// widget tests): its layout in the layout thread, the scene built from a layout, an edit in
// a shown editor while the layout thread is busy, opening an editor, and the edits a user
// makes through the editor's tables and actions.
#include "../../tests/mokrel/mokexample_test.h"

#include "mokrel/mokelementtable.h"
#include "mokrel/mokgeneratormodel.h"
#include "mokrel/mokgeneratorview.h"
#include "mokrel/mokgraphscene.h"
#include "mokrel/mokgraphview.h"
#include "mokrel/moklayoutthread.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTabWidget>
#include <QUndoStack>

#include "orvane/gen/vgenerator.h"

#include <memory>

namespace {

std::unique_ptr<MokGeneratorModel> ModelOf(int states)
{
    auto model = std::make_unique<MokGeneratorModel>("Generator");
    model->InsertOrvaneObject(MokRingGenerator(states).Copy());
    return model;
}

// Lays graph out in the layout thread and waits for it.
MokGraphLayout LayoutOf(const MokGraph& graph)
{
    QObject client;
    MokGraphLayout result;
    MokLayoutThread::Instance().Request(&client, graph, [&result](const MokGraphLayout& layout, const QString&) {
        result = layout;
    });
    MokLayoutThread::Instance().Finish(&client);
    return result;
}

void BM_Layout(benchmark::State& state)
{
    MokGraph graph = ModelOf(int(state.range(0)))->Graph();
    for (auto _ : state)
        benchmark::DoNotOptimize(LayoutOf(graph));
    state.counters["transitions"] = graph.mEdges.size();
}

// States on a grid and straight transitions: the scene's cost depends on the number of
// items, not on where Graphviz puts them, and a real layout of 10000 states takes minutes.
MokGraphLayout GridLayout(const MokGraph& graph)
{
    MokGraphLayout layout;
    const int columns = 100;
    for (int i = 0; i < graph.mNodes.size(); ++i)
        layout.mNodes.append({QPointF(60.0 * (i % columns), 60.0 * (i / columns)), 20});
    for (const MokGraph::Edge& edge : graph.mEdges) {
        MokGraphLayout::EdgeGeometry geometry;
        geometry.mPath.moveTo(layout.mNodes[edge.mFrom].mCenter);
        geometry.mPath.lineTo(layout.mNodes[edge.mTo].mCenter);
        geometry.mLabelCenter = geometry.mPath.pointAtPercent(0.5);
        geometry.mLabelSide = QPointF(0, -1);
        layout.mEdges << geometry;
    }
    layout.mBounds = QRectF(0, 0, 60.0 * columns, 60.0 * (graph.mNodes.size() / columns + 1));
    return layout;
}

// The scene built from a grid layout, or from Graphviz's own curves.
void BM_SceneBuild(benchmark::State& state, MokGraphLayout (*layoutOf)(const MokGraph&))
{
    MokGraph graph = ModelOf(int(state.range(0)))->Graph();
    MokGraphLayout layout = layoutOf(graph);
    MokGraphScene scene;
    for (auto _ : state)
        scene.Build(graph, layout);
    state.counters["items"] = scene.items().size();
}

// Adds a state in a shown editor while the layout thread lays the graph out: the time is
// what the edit costs the GUI thread (its tables, the graph's model, the request).
void BM_EditWhileLayingOut(benchmark::State& state)
{
    auto model = ModelOf(int(state.range(0)));
    std::unique_ptr<MokView> base(model->NewView());
    auto* view = static_cast<MokGeneratorView*>(base.get());
    view->resize(1200, 800);
    view->show();
    view->GraphView()->DrawGraph();
    QApplication::processEvents();
    for (auto _ : state) {
        model->AddState(model->FreeStateName());
        QApplication::processEvents();
    }
}

// A new editor of the generator, shown and painted.
void BM_OpenEditor(benchmark::State& state)
{
    auto model = ModelOf(int(state.range(0)));
    for (auto _ : state) {
        std::unique_ptr<MokView> view(model->NewView());
        view->resize(1200, 800);
        view->show();
        QApplication::processEvents();
    }
}

// One edit as the editor's widgets make it; the iteration number tells which state or
// name it takes.
using EditStep = void (*)(MokGeneratorView& view, MokGeneratorModel& model, int step);

void SetText(MokElementTable* table, int row, int column, const QString& text)
{
    table->model()->setData(table->model()->index(row, column), text);
}

void AddState(MokGeneratorView& view, MokGeneratorModel&, int)
{
    view.UserAddState();
    view.StateTable()->CommitEditor();
}

void RenameState(MokGeneratorView& view, MokGeneratorModel&, int step)
{
    SetText(view.StateTable(), 3, 0, step % 2 ? QStringLiteral("q3") : QStringLiteral("renamed"));
}

// A new transition typed into its row: from a state, by the first event, to q1.
void AddTransition(MokGeneratorView& view, MokGeneratorModel& model, int step)
{
    const MokElement from = view.StateTable()->Element(2 * step);
    view.UserAddTransition();
    MokElementTable* trans = view.TransTable();
    const int row = trans->currentIndex().row();
    SetText(trans, row, 0, model.StateText(from.State()));
    SetText(trans, row, 1, model.EventText(*model.Generator().AlphabetBegin()));
    SetText(trans, row, 2, QStringLiteral("q1"));
    trans->CommitEditor();
}

void DeleteState(MokGeneratorView& view, MokGeneratorModel&, int step)
{
    MokElementTable* states = view.StateTable();
    states->setCurrentIndex(states->model()->index(10 + step, 0));
    view.UserDelete();
}

void MarkState(MokGeneratorView& view, MokGeneratorModel&, int step)
{
    view.StateTable()->model()->setData(view.StateTable()->model()->index(5, 2), step % 2 ? Qt::Unchecked : Qt::Checked,
                                        Qt::CheckStateRole);
}

void RenameEvent(MokGeneratorView& view, MokGeneratorModel&, int step)
{
    SetText(view.EventTable(), 1, 0, QStringLiteral("skip%1").arg(step));
}

void UndoRedo(MokGeneratorView&, MokGeneratorModel& model, int step)
{
    step % 2 ? model.UndoStack()->redo() : model.UndoStack()->undo();
}

// The time of an edit in a shown editor whose graph is drawn up to the size that is drawn
// without a request, and waits for the user's request above it.
void BM_EditInEditor(benchmark::State& state, EditStep edit, int tab)
{
    auto model = ModelOf(int(state.range(0)));
    // Something to undo.
    model->AddState();
    std::unique_ptr<MokView> base(model->NewView());
    auto* view = static_cast<MokGeneratorView*>(base.get());
    view->resize(1200, 800);
    view->show();
    view->Tables()->setCurrentIndex(tab);
    QApplication::processEvents();
    int step = 0;
    for (auto _ : state) {
        edit(*view, *model, step++);
        QApplication::processEvents();
    }
    state.counters["states"] = model->Generator().Size();
}

} // namespace

// A small graph repeatedly: what a layout costs beyond Graphviz's own work.
BENCHMARK(BM_Layout)->Arg(10)->Arg(50)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Layout)
    ->Arg(500)->Arg(1000)->Arg(2000)->Arg(5000)->Arg(10000)
    ->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_SceneBuild, grid, &GridLayout)
    ->Arg(50)->Arg(500)->Arg(1000)->Arg(2000)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SceneBuild, graphviz, &LayoutOf)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EditWhileLayingOut)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_OpenEditor)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_EditInEditor, add_state, &AddState, 1)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK_CAPTURE(BM_EditInEditor, rename_state, &RenameState, 1)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK_CAPTURE(BM_EditInEditor, mark_state, &MarkState, 1)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK_CAPTURE(BM_EditInEditor, delete_state, &DeleteState, 1)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK_CAPTURE(BM_EditInEditor, add_transition, &AddTransition, 1)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK_CAPTURE(BM_EditInEditor, rename_event, &RenameEvent, 0)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK_CAPTURE(BM_EditInEditor, undo_redo, &UndoRedo, 1)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(20);

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
