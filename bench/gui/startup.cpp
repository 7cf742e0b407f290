// Start-up of kelnora to a shown and closed main window against a bare Qt main window
// (bench/gui/bare), each run as its own process, taking turns so that both see the same
// load; the ratio of the mean times, that of the medians, that of the means without the
// fastest and slowest fifth, and the median of the ratios of the two runs of each turn.
// Both run under the offscreen platform, kelnora with the settings of the process tests
// (the disclaimer answered) in a directory of its own, all on one processor; one untimed
// turn first fills the file cache and lets kelnora store its window geometry, as every
// later run finds it.
// KELNORA_BENCH_PROGRAM names another kelnora to time, such as an earlier build's.
#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <numeric>
#include <sched.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

QString ExecutableDirectory()
{
    return QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).absolutePath();
}

// Seconds from spawning the program to its end, its output dropped; aborts the benchmark
// on a failed run.
double Run(const std::string& program, benchmark::State& state)
{
    char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&quiet, 1, 2);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    int status = 0;
    const bool ran = posix_spawn(&pid, program.c_str(), &quiet, nullptr, argv, environ) == 0 &&
                     waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    posix_spawn_file_actions_destroy(&quiet);
    if (!ran) {
        state.SkipWithError(("failed: " + program).c_str());
        return 0;
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double Median(std::vector<double> times)
{
    if (times.empty())
        return 0;
    const auto middle = times.begin() + times.size() / 2;
    std::nth_element(times.begin(), middle, times.end());
    return *middle;
}

// The mean of the times without the fastest and the slowest fifth.
double TrimmedMean(std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    const size_t cut = times.size() / 5;
    if (times.size() <= 2 * cut)
        return 0;
    return std::accumulate(times.begin() + cut, times.end() - cut, 0.0) / double(times.size() - 2 * cut);
}

double Ratio(double kelnora, double bare)
{
    return bare > 0 ? kelnora / bare : 0;
}

void BM_StartUp(benchmark::State& state)
{
    QTemporaryDir root;
    QDir(root.path()).mkpath(QStringLiteral("config/Orvane"));
    QFile settings(root.filePath(QStringLiteral("config/Orvane/Kelnora.conf")));
    settings.open(QIODevice::WriteOnly);
    settings.write("[General]\ndisclaimer2=dontShowDisclaimer\n");
    settings.close();
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("KELNORA_TEST_QUIT_AFTER_START", "1", 1);
    setenv("XDG_CONFIG_HOME", qPrintable(root.filePath(QStringLiteral("config"))), 1);
    const QString here = ExecutableDirectory();
    const std::string kelnora = qEnvironmentVariableIsSet("KELNORA_BENCH_PROGRAM")
                                    ? qgetenv("KELNORA_BENCH_PROGRAM").toStdString()
                                    : QDir::cleanPath(here + QStringLiteral("/../bin/kelnora")).toStdString();
    const std::string bare = (here + QStringLiteral("/barewindow")).toStdString();
    QDir::setCurrent(root.path());
    // Every run on the processor this one started on: the scheduler's choice of a processor,
    // idle or shared with others' work, would otherwise differ from one run to the next.
    cpu_set_t processor;
    CPU_ZERO(&processor);
    CPU_SET(sched_getcpu(), &processor);
    sched_setaffinity(0, sizeof processor, &processor);
    Run(bare, state);
    Run(kelnora, state);
    std::vector<double> kelnoraTimes;
    std::vector<double> bareTimes;
    std::vector<double> turnRatios;
    for (auto _ : state) {
        bareTimes.push_back(Run(bare, state));
        kelnoraTimes.push_back(Run(kelnora, state));
        turnRatios.push_back(Ratio(kelnoraTimes.back(), bareTimes.back()));
    }
    const double kelnoraTime = std::accumulate(kelnoraTimes.begin(), kelnoraTimes.end(), 0.0);
    const double bareTime = std::accumulate(bareTimes.begin(), bareTimes.end(), 0.0);
    const double runs = double(state.iterations());
    state.counters["kelnora_ms"] = 1000 * kelnoraTime / runs;
    state.counters["bare_ms"] = 1000 * bareTime / runs;
    state.counters["ratio"] = Ratio(kelnoraTime, bareTime);
    // On a loaded machine a few runs wait for a processor far longer than the rest, and the
    // speed of the whole machine drifts while others' work comes and goes: the medians and
    // trimmed means show the typical start, the ratios within a turn compare runs that saw
    // the same machine.
    state.counters["median_ratio"] = Ratio(Median(kelnoraTimes), Median(bareTimes));
    state.counters["trimmed_ratio"] = Ratio(TrimmedMean(kelnoraTimes), TrimmedMean(bareTimes));
    state.counters["turn_ratio"] = Median(turnRatios);
}

} // namespace

BENCHMARK(BM_StartUp)->Unit(benchmark::kMillisecond)->Iterations(60);

BENCHMARK_MAIN();
