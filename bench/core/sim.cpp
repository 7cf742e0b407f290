// Passes per second of the simulation executors: one pass is a proposal with its time and
// event step, as the simulator's run performs it.
#include "simring.h"

#include <benchmark/benchmark.h>

#include <string>

using namespace orvane;

namespace {

// Takes the proposed time first and then the event, both from the same proposal. When
// BreakBlocking returns true, the executor is reset to time 0, so the benchmark loop can keep
// taking passes.
void Pass(DeviceExecutor& e)
{
    auto p = e.ProposeNextTransition();
    e.ExecuteTime(p.second);
    e.ExecuteEvent(p.first);
    if (e.BreakBlocking())
        e.Reset(0);
}

void BM_Pass(benchmark::State& state)
{
    DeviceExecutor e = Ring(int(state.range(0)), int(state.range(1)), state.range(2) != 0);
    for (auto _ : state)
        Pass(e);
    state.SetItemsProcessed(state.iterations());
}
// 6 × 2 × 2 = 24 runs, covering each combination of component count, states per component and
// stochastic timing.
BENCHMARK(BM_Pass)->ArgsProduct({{1, 2, 4, 8, 16, 32}, {10, 100}, {0, 1}})->ArgNames({"comps", "states", "stoch"});

void BM_PassLogged(benchmark::State& state)
{
    DeviceExecutor e = Ring(int(state.range(0)), 10, false);
    // Opening and closing the log stay outside the timed loop; only the logged passes are
    // measured.
    e.LogOpen("/dev/null", 15);
    for (auto _ : state)
        Pass(e);
    e.LogClose();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PassLogged)->Arg(16)->ArgName("comps");

void BM_ProposeCached(benchmark::State& state)
{
    DeviceExecutor e = Ring(16, 10, true);
    for (auto _ : state)
        benchmark::DoNotOptimize(e.ProposeNextTransition());
}
BENCHMARK(BM_ProposeCached);

// A fresh proposal: an attribute change drops the cached one.
void BM_ProposeFresh(benchmark::State& state)
{
    DeviceExecutor e = Ring(16, 10, true);
    // Any event of the alphabet works; the first one is taken.
    Idx ev = *e.ParallelExecutor::Alphabet().Elements().begin();
    SimEventAttribute a = e.EventAttribute(ev);
    for (auto _ : state) {
        // Re-setting the same attribute each iteration leaves the model unchanged while forcing a
        // fresh proposal.
        e.EventAttribute(ev, a);
        benchmark::DoNotOptimize(e.ProposeNextTransition());
    }
}
BENCHMARK(BM_ProposeFresh);

void BM_RevertToStep(benchmark::State& state)
{
    DeviceExecutor e = Ring(16, 10, true);
    int k = int(state.range(0));
    // 1000 passes first, so that a history at least k steps long exists before the first revert.
    for (int i = 0; i < 1000; ++i)
        Pass(e);
    int base = e.CurrentStep() - k;
    for (auto _ : state) {
        // Reverting k steps and replaying them untimed returns the executor to the same step, so
        // every iteration reverts the same distance.
        e.RevertToStep(base);
        state.PauseTiming();
        for (int i = 0; i < k; ++i)
            Pass(e);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_RevertToStep)->Arg(1)->Arg(10)->Arg(100)->Arg(500)->ArgName("k");

void BM_Conditions(benchmark::State& state)
{
    DeviceExecutor e = Ring(16, 10, false);
    SimConditionSet conditions;
    for (int c = 0; c < state.range(0); ++c) {
        SimConditionAttribute attr;
        attr.Enabled(true);
        IndexSet states;
        // Condition c names state c % 10 + 1 of component c % 16, matching the 16 components and
        // 10 states of this ring.
        states.Insert(Idx(c % 10 + 1));
        attr.StateSet(c % 16, states);
        conditions.Attribute(conditions.Insert("c" + std::to_string(c)), attr);
    }
    e.Conditions(conditions);
    // Reset after installing the conditions, before any pass is timed.
    e.Reset(0);
    for (auto _ : state)
        Pass(e);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Conditions)->Arg(0)->Arg(5)->Arg(20)->ArgName("conds");

} // namespace

BENCHMARK_MAIN();
