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
#include "luaorvane/luafunctiondefinition.h"
#include "mokrel/mokluacodehash.h"
#include "orvane/base/exception.h"
#include "orvane/base/token.h"
#include "orvane/base/tokenreader.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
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

// Seconds from spawning the program with its arguments to its end; its standard output is
// dropped, its standard error too unless errors names a file for it. Aborts the benchmark
// on a failed run.
double Run(const std::vector<std::string>& command, benchmark::State& state, const char* errors = "/dev/null")
{
    std::vector<char*> argv;
    for (const std::string& argument : command)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&quiet, 2, errors, O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    int status = 0;
    const bool ran = posix_spawn(&pid, argv[0], &quiet, nullptr, argv.data(), environ) == 0 &&
                     waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    posix_spawn_file_actions_destroy(&quiet);
    if (!ran) {
        state.SkipWithError(("failed: " + command.back()).c_str());
        return 0;
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The fingerprint under which kelnora keeps the project's Lua code trusted.
QString LuaCodeHash(const QString& project)
{
    orvane::TokenReader reader(project.toStdString());
    std::vector<std::unique_ptr<orvane::LuaFunctionDefinition>> definitions;
    orvane::Token token;
    while (reader.Peek(token)) {
        if (token.IsBegin("LuaFunctionDefinition")) {
            definitions.push_back(std::make_unique<orvane::LuaFunctionDefinition>());
        } else if (token.IsBegin("LuaPlainScript")) {
            definitions.push_back(std::make_unique<orvane::LuaPlainScript>());
        } else {
            reader.Get(token);
            continue;
        }
        definitions.back()->Read(reader);
    }
    std::vector<const orvane::LuaFunctionDefinition*> code;
    for (const auto& definition : definitions)
        code.push_back(definition.get());
    return QString::fromLatin1(MokLuaCodeHash(code));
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

double Mean(const std::vector<double>& times)
{
    return times.empty() ? 0 : std::accumulate(times.begin(), times.end(), 0.0) / double(times.size());
}

double Ratio(double time, double reference)
{
    return reference > 0 ? time / reference : 0;
}

// The ratios of one series of runs to another, taken in the same turns, as counters named
// after both.
void RatioCounters(benchmark::State& state, const std::string& name, const std::vector<double>& times,
                   const std::vector<double>& references)
{
    std::vector<double> turnRatios;
    for (size_t i = 0; i < times.size() && i < references.size(); ++i)
        turnRatios.push_back(Ratio(times[i], references[i]));
    // On a loaded machine a few runs wait for a processor far longer than the rest, and the
    // speed of the whole machine drifts while others' work comes and goes: the medians and
    // trimmed means show the typical start, the ratios within a turn compare runs that saw
    // the same machine.
    state.counters[name] = Ratio(Mean(times), Mean(references));
    state.counters[name + "_median"] = Ratio(Median(times), Median(references));
    state.counters[name + "_trimmed"] = Ratio(TrimmedMean(times), TrimmedMean(references));
    state.counters[name + "_turn"] = Median(turnRatios);
}

void BM_StartUp(benchmark::State& state)
{
    QTemporaryDir root;
    QDir(root.path()).mkpath(QStringLiteral("config/Orvane"));
    const QString example = QStringLiteral(KEL_SOURCE_DIR "/examples/small-factory/");
    const QString project = root.filePath(QStringLiteral("small-factory.pro"));
    QFile::copy(example + QStringLiteral("small-factory.pro"), project);
    QFile::copy(example + QStringLiteral("small-factory.dev"), root.filePath(QStringLiteral("small-factory.dev")));
    {
        QSettings settings(root.filePath(QStringLiteral("config/Orvane/Kelnora.conf")), QSettings::IniFormat);
        settings.setValue(QStringLiteral("disclaimer2"), QStringLiteral("dontShowDisclaimer"));
        try {
            settings.setValue(QStringLiteral("trustedLuaCode"), QStringList(LuaCodeHash(project)));
        } catch (const orvane::Exception& exception) {
            state.SkipWithError(("cannot read the example project: " + exception.Message()).c_str());
            return;
        }
    }
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("KELNORA_TEST_QUIT_AFTER_START", "1", 1);
    setenv("XDG_CONFIG_HOME", qPrintable(root.filePath(QStringLiteral("config"))), 1);
    const QString here = ExecutableDirectory();
    const std::string kelnora = qEnvironmentVariableIsSet("KELNORA_BENCH_PROGRAM")
                                    ? qgetenv("KELNORA_BENCH_PROGRAM").toStdString()
                                    : QDir::cleanPath(here + QStringLiteral("/../bin/kelnora")).toStdString();
    const std::vector<std::string> bare{(here + QStringLiteral("/barewindow")).toStdString()};
    const std::vector<std::string> empty{kelnora};
    const std::vector<std::string> onProject{kelnora, project.toStdString()};
    QDir::setCurrent(root.path());
    // Every run on the processor this one started on: the scheduler's choice of a processor,
    // idle or shared with others' work, would otherwise differ from one run to the next.
    cpu_set_t processor;
    CPU_ZERO(&processor);
    CPU_SET(sched_getcpu(), &processor);
    sched_setaffinity(0, sizeof processor, &processor);
    Run(bare, state);
    Run(empty, state);
    // A box (the question about the Lua code above all) would leave the project's start
    // without the work that a user's start does.
    const QString errors = root.filePath(QStringLiteral("errors.txt"));
    Run(onProject, state, qPrintable(errors));
    QFile errorFile(errors);
    errorFile.open(QIODevice::ReadOnly);
    const QByteArray said = errorFile.readAll();
    if (said.contains("kelnora box")) {
        state.SkipWithError(("the project's start showed a box: " + said.toStdString()).c_str());
        return;
    }
    std::vector<double> bareTimes;
    std::vector<double> emptyTimes;
    std::vector<double> projectTimes;
    for (auto _ : state) {
        bareTimes.push_back(Run(bare, state));
        emptyTimes.push_back(Run(empty, state));
        projectTimes.push_back(Run(onProject, state));
    }
    state.counters["bare_ms"] = 1000 * Mean(bareTimes);
    state.counters["empty_ms"] = 1000 * Mean(emptyTimes);
    state.counters["project_ms"] = 1000 * Mean(projectTimes);
    RatioCounters(state, "project_empty", projectTimes, emptyTimes);
    RatioCounters(state, "empty_bare", emptyTimes, bareTimes);
}

} // namespace

BENCHMARK(BM_StartUp)->Unit(benchmark::kMillisecond)->Iterations(60);

BENCHMARK_MAIN();
