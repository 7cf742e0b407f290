// The simulator's background run: passes per second of the worker, with a watcher that
// copies the executor every 200 ms as the panel does, against the same loop with empty
// work and the 1 ms pause; and how long a copy holds the run's lock.
#include "simring.h"

#include "orvane/sim/executorrun.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

using namespace orvane;

namespace {

constexpr int kPasses = 500;
using Clock = std::chrono::steady_clock;

// The worker's loop without its work: the lock taken and given back, the 1 ms pause.
double EmptyLoopSeconds()
{
    TurnstileLock lock;
    const Clock::time_point start = Clock::now();
    for (int i = 0; i < kPasses; ++i) {
        { std::lock_guard<TurnstileLock> hold(lock); }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void BM_EmptyLoop(benchmark::State& state)
{
    double seconds = 0;
    for (auto _ : state)
        seconds += EmptyLoopSeconds();
    state.counters["passes_per_s"] = double(kPasses) * double(state.iterations()) / seconds;
}
BENCHMARK(BM_EmptyLoop)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_RunPasses(benchmark::State& state)
{
    const bool stochastic = state.range(1) != 0;
    double seconds = 0;
    // Measured beside each run, so that both meet the same load of the machine.
    double empty = 0;
    for (auto _ : state) {
        state.PauseTiming();
        empty += EmptyLoopSeconds();
        DeviceExecutor e = Ring(int(state.range(0)), 10, stochastic);
        ExecutorRun run(e, false);
        run.Limits(-1, kPasses);
        std::atomic<bool> done{false};
        // The panel's copies: every 200 ms under the lock, with the logged steps.
        std::thread watcher([&] {
            int last = 0;
            while (!done) {
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
                std::lock_guard<TurnstileLock> lock(run.Lock());
                last = run.Take(last, true).Step;
            }
        });
        state.ResumeTiming();
        const Clock::time_point start = Clock::now();
        run.Loop();
        seconds += std::chrono::duration<double>(Clock::now() - start).count();
        state.PauseTiming();
        done = true;
        watcher.join();
        if (e.CurrentStep() != kPasses)
            state.SkipWithError("the run ended early");
        state.ResumeTiming();
    }
    state.counters["passes_per_s"] = double(kPasses) * double(state.iterations()) / seconds;
    state.counters["efficiency"] = empty / seconds;
}
BENCHMARK(BM_RunPasses)
    ->ArgsProduct({{1, 2, 4, 8, 16}, {0, 1}})
    ->ArgNames({"comps", "stoch"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

// One copy as the panel takes it, timed from the moment it holds the lock; 200 logged
// steps are copied with it (a device run's 200 ms), or none.
void BM_SnapshotLockHold(benchmark::State& state)
{
    DeviceExecutor e = Ring(int(state.range(0)), 10, true);
    ExecutorRun run(e, false);
    run.Limits(-1, 400);
    for (int i = 0; i < 400; ++i) {
        std::string delivered;
        run.Pass(delivered);
    }
    const bool samples = state.range(1) != 0;
    std::vector<double> held;
    for (auto _ : state) {
        std::lock_guard<TurnstileLock> lock(run.Lock());
        const Clock::time_point start = Clock::now();
        ExecutorRun::Snapshot snapshot = run.Take(e.CurrentStep() - 200, samples);
        held.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
        benchmark::DoNotOptimize(snapshot);
    }
    std::sort(held.begin(), held.end());
    double sum = 0;
    for (double us : held)
        sum += us;
    state.counters["mean_us"] = sum / double(held.size());
    state.counters["p99_us"] = held.at(std::min(held.size() - 1, held.size() * 99 / 100));
}
BENCHMARK(BM_SnapshotLockHold)->ArgsProduct({{1, 4, 16}, {0, 1}})->ArgNames({"comps", "samples"});

} // namespace

BENCHMARK_MAIN();
