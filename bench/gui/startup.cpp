// Start-up of kelnora to a shown and closed main window, empty and on (a copy of) the
// example project, against a bare Qt main window (bench/gui/bare), each run as its own
// process, taking turns so that all three see the same load. For the project against the
// empty start, and for the empty start against the bare window: the ratio of the mean
// times, that of the medians, that of the means without the fastest and slowest fifth, and
// the median of the ratios of the runs of each turn.
// All run under the offscreen platform, kelnora with the settings of the process tests
// (the disclaimer answered) in a directory of its own, all on one processor; the project's
// Lua code is trusted there, as after a user's "Run", so that it loads without a question.
// One untimed turn first fills the file cache and lets kelnora store its window geometry,
// as every later run finds it; it fails the benchmark if the project's start shows a box.
// KELNORA_BENCH_PROGRAM names another kelnora to time, such as an earlier build's.
#include "kelnorarun.h"

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include <string>
#include <vector>

namespace {

void BM_StartUp(benchmark::State& state)
{
    QTemporaryDir root;
    const QString project = KelPrepareRuns(root, state);
    if (project.isEmpty())
        return;
    const std::string kelnora = KelnoraProgram();
    const std::vector<std::string> bare{(KelExecutableDirectory() + QStringLiteral("/barewindow")).toStdString()};
    const std::vector<std::string> empty{kelnora};
    const std::vector<std::string> onProject{kelnora, project.toStdString()};
    KelRunProgram(bare, state);
    KelRunProgram(empty, state);
    if (!KelStartsWithoutBox(onProject, root, state))
        return;
    std::vector<double> bareTimes;
    std::vector<double> emptyTimes;
    std::vector<double> projectTimes;
    for (auto _ : state) {
        bareTimes.push_back(KelRunProgram(bare, state).mSeconds);
        emptyTimes.push_back(KelRunProgram(empty, state).mSeconds);
        projectTimes.push_back(KelRunProgram(onProject, state).mSeconds);
    }
    state.counters["bare_ms"] = 1000 * KelMean(bareTimes);
    state.counters["empty_ms"] = 1000 * KelMean(emptyTimes);
    state.counters["project_ms"] = 1000 * KelMean(projectTimes);
    KelRatioCounters(state, "project_empty", projectTimes, emptyTimes);
    KelRatioCounters(state, "empty_bare", emptyTimes, bareTimes);
}

} // namespace

BENCHMARK(BM_StartUp)->Unit(benchmark::kMillisecond)->Iterations(60);

BENCHMARK_MAIN();
