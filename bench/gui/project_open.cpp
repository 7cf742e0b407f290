// Opening a project of many Integer variables: kelnora started (as its own process, see
// kelnorarun.h) on the example project with N variables added to its pool, taking turns
// with its start on the example alone and with a raw token pass over the same file in this
// process, so that all three see the same load.
// The counters: the times (open_ms, example_ms, token_ms), the open against the token pass
// (open_token) and against the example's start (open_example, whose target is at most 15
// at 100000 variables), both as ratios of the medians; the peak resident memory of the
// open (peak_mb) and what it holds a variable above the example's start (kb_per_variable,
// whose target is at most 1.5), from the medians of the peaks. Beside it, the example with
// one section nested thousands deep in a record.
#include "kelnorarun.h"

#include "orvane/base/token.h"
#include "orvane/base/tokenreader.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>

#include <chrono>
#include <string>
#include <vector>

namespace {

// The example with n Integer variables at the end of its pool, as the program writes them.
QString ProjectWithIntegers(const QTemporaryDir& root, const QString& example, int n)
{
    QFile in(example);
    in.open(QIODevice::ReadOnly);
    QByteArray text = in.readAll();
    QByteArray variables;
    for (int i = 1; i <= n; ++i)
        variables += QByteArray("    <Variable> V") + QByteArray::number(i).rightJustified(6, '0') +
                     " Integer <Value> <Integer> " + QByteArray::number(i) + " </Integer> </Value> </Variable>\n";
    text.replace("  </VariablePool>", variables + "  </VariablePool>");
    const QString file = root.filePath(QStringLiteral("integers%1.pro").arg(n));
    QFile out(file);
    out.open(QIODevice::WriteOnly);
    out.write(text);
    return file;
}

// Seconds to read every token of the file, their integers summed into sum.
double TokenPass(const QString& file, long long& sum)
{
    const auto start = std::chrono::steady_clock::now();
    orvane::TokenReader reader(file.toStdString());
    orvane::Token token;
    while (reader.Get(token))
        if (token.IsInteger())
            sum += token.IntegerValue();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

std::vector<double> Peaks(const std::vector<KelRun>& runs)
{
    std::vector<double> peaks;
    for (const KelRun& run : runs)
        peaks.push_back(double(run.mPeakKb));
    return peaks;
}

std::vector<double> Times(const std::vector<KelRun>& runs)
{
    std::vector<double> times;
    for (const KelRun& run : runs)
        times.push_back(run.mSeconds);
    return times;
}

void BM_OpenIntegerVariables(benchmark::State& state)
{
    const int n = int(state.range(0));
    QTemporaryDir root;
    const QString example = KelPrepareRuns(root, state);
    if (example.isEmpty())
        return;
    const QString project = ProjectWithIntegers(root, example, n);
    const std::string kelnora = KelnoraProgram();
    const std::vector<std::string> onExample{kelnora, example.toStdString()};
    const std::vector<std::string> onProject{kelnora, project.toStdString()};
    if (!KelStartsWithoutBox(onExample, root, state) || !KelStartsWithoutBox(onProject, root, state))
        return;
    std::vector<KelRun> exampleRuns;
    std::vector<KelRun> projectRuns;
    std::vector<double> tokenTimes;
    long long sum = 0;
    for (auto _ : state) {
        exampleRuns.push_back(KelRunProgram(onExample, state));
        projectRuns.push_back(KelRunProgram(onProject, state));
        tokenTimes.push_back(TokenPass(project, sum));
    }
    benchmark::DoNotOptimize(sum);
    const std::vector<double> exampleTimes = Times(exampleRuns);
    const std::vector<double> projectTimes = Times(projectRuns);
    state.counters["open_ms"] = 1000 * KelMedian(projectTimes);
    state.counters["example_ms"] = 1000 * KelMedian(exampleTimes);
    state.counters["token_ms"] = 1000 * KelMedian(tokenTimes);
    KelRatioCounters(state, "open_token", projectTimes, tokenTimes);
    KelRatioCounters(state, "open_example", projectTimes, exampleTimes);
    const double projectPeak = KelMedian(Peaks(projectRuns));
    const double examplePeak = KelMedian(Peaks(exampleRuns));
    state.counters["peak_mb"] = projectPeak / 1024;
    state.counters["example_peak_mb"] = examplePeak / 1024;
    state.counters["kb_per_variable"] = (projectPeak - examplePeak) / n;
}

// The example with a section nested depth deep in one of its records: Machine1's value
// (0), Sum's definition (1) or the simulator's events (2). The records' check names it, and
// the save writes the record back as read.
QString ProjectWithDeepSection(const QTemporaryDir& root, const QString& example, int depth, int where)
{
    static const char* const places[] = {"          <States>\n            Idle Busy",
                                         "          \"The sum of two integers\"", "      beta_1\n      <SimEvent>"};
    QFile in(example);
    in.open(QIODevice::ReadOnly);
    QByteArray text = in.readAll();
    const QByteArray place = places[where];
    const QByteArray nest = QByteArray("<D>").repeated(depth) + " x " + QByteArray("</D>").repeated(depth);
    text.replace(text.indexOf(place), place.size(), nest + "\n" + place);
    const QString file = root.filePath(QStringLiteral("deep%1-%2.pro").arg(depth).arg(where));
    QFile out(file);
    out.open(QIODevice::WriteOnly);
    out.write(text);
    return file;
}

// The counters: the open's time (open_ms) beside the example's (example_ms), and the most
// memory the open held above the example's (above_example_mb), from the medians. The targets:
// within a second, and 100 MB above the example, at 100,000.
void BM_OpenDeepSection(benchmark::State& state)
{
    const int depth = int(state.range(0));
    QTemporaryDir root;
    const QString example = KelPrepareRuns(root, state);
    if (example.isEmpty())
        return;
    const QString project = ProjectWithDeepSection(root, example, depth, int(state.range(1)));
    const std::string kelnora = KelnoraProgram();
    const std::vector<std::string> onExample{kelnora, example.toStdString()};
    const std::vector<std::string> onProject{kelnora, project.toStdString()};
    std::vector<KelRun> exampleRuns;
    std::vector<KelRun> projectRuns;
    for (auto _ : state) {
        exampleRuns.push_back(KelRunProgram(onExample, state));
        projectRuns.push_back(KelRunProgram(onProject, state));
    }
    state.counters["open_ms"] = 1000 * KelMedian(Times(projectRuns));
    state.counters["example_ms"] = 1000 * KelMedian(Times(exampleRuns));
    state.counters["above_example_mb"] = (KelMedian(Peaks(projectRuns)) - KelMedian(Peaks(exampleRuns))) / 1024;
}

} // namespace

BENCHMARK(BM_OpenIntegerVariables)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_OpenDeepSection)
    ->ArgsProduct({{30000, 100000}, {0, 1, 2}})
    ->ArgNames({"depth", "where"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

BENCHMARK_MAIN();
