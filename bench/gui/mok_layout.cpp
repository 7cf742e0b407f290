// Layout and scene build of the generator graph for generators of 50, 500 and 2000 states
// (a ring with chords, as in the widget tests).
#include "../../tests/mokrel/mokexample_test.h"

#include "mokrel/mokgeneratormodel.h"
#include "mokrel/mokgraphlayout.h"
#include "mokrel/mokgraphscene.h"

#include <benchmark/benchmark.h>

#include <QApplication>

namespace {

MokGraph GraphOf(int states)
{
    MokGeneratorModel model("Generator");
    model.InsertOrvaneObject(MokRingGenerator(states).Copy());
    return model.Graph();
}

void BM_Layout(benchmark::State& state)
{
    MokGraph graph = GraphOf(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(MokGraphLayout::Compute(graph));
    state.counters["transitions"] = graph.mEdges.size();
}

void BM_SceneBuild(benchmark::State& state)
{
    MokGraph graph = GraphOf(int(state.range(0)));
    MokGraphLayout layout = MokGraphLayout::Compute(graph);
    MokGraphScene scene;
    for (auto _ : state)
        scene.Build(graph, layout);
    state.counters["items"] = scene.items().size();
}

} // namespace

BENCHMARK(BM_Layout)->Arg(50)->Arg(500)->Arg(2000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_SceneBuild)->Arg(50)->Arg(500)->Arg(2000)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
