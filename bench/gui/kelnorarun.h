#pragma once

// Timing kelnora's start as its own process, for the start-up benchmarks: the runs, the
// settings they start with, and the statistics of a series of runs.
// Every run goes under the offscreen platform with the settings of the process tests (the
// disclaimer answered) in a directory of its own, the project's Lua code trusted there as
// after a user's "Run", so that a project loads without a question; all on one processor.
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
#include <QString>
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
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

// One run of a program: from its spawn to its end, and the most memory it held.
struct KelRun {
    double mSeconds = 0;
    // The peak resident set, in kilobytes.
    long mPeakKb = 0;
};

inline QString KelExecutableDirectory()
{
    return QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).absolutePath();
}

// Runs the program with its arguments; its standard output is dropped, its standard error
// too unless errors names a file for it. Aborts the benchmark on a failed run.
inline KelRun KelRunProgram(const std::vector<std::string>& command, benchmark::State& state,
                            const char* errors = "/dev/null")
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
    struct rusage usage {};
    const bool ran = posix_spawn(&pid, argv[0], &quiet, nullptr, argv.data(), environ) == 0 &&
                     wait4(pid, &status, 0, &usage) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    posix_spawn_file_actions_destroy(&quiet);
    KelRun run;
    if (!ran) {
        state.SkipWithError(("failed: " + command.back()).c_str());
        return run;
    }
    run.mSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.mPeakKb = usage.ru_maxrss;
    return run;
}

// The fingerprint under which kelnora keeps the project's Lua code trusted.
inline QString KelLuaCodeHash(const QString& project)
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

// Copies the example project (with its device file) into root, makes root the settings'
// home and the working directory, and pins this process and its children to the processor
// it runs on: the scheduler's choice of a processor, idle or shared with others' work,
// would otherwise differ from one run to the next. Returns the copied project, empty (with
// the benchmark aborted) when its code cannot be read.
inline QString KelPrepareRuns(const QTemporaryDir& root, benchmark::State& state)
{
    QDir(root.path()).mkpath(QStringLiteral("config/Orvane"));
    const QString example = QStringLiteral(KEL_SOURCE_DIR "/examples/small-factory/");
    const QString project = root.filePath(QStringLiteral("small-factory.pro"));
    QFile::copy(example + QStringLiteral("small-factory.pro"), project);
    QFile::copy(example + QStringLiteral("small-factory.dev"), root.filePath(QStringLiteral("small-factory.dev")));
    {
        QSettings settings(root.filePath(QStringLiteral("config/Orvane/Kelnora.conf")), QSettings::IniFormat);
        settings.setValue(QStringLiteral("disclaimer2"), QStringLiteral("dontShowDisclaimer"));
        try {
            settings.setValue(QStringLiteral("trustedLuaCode"), QStringList(KelLuaCodeHash(project)));
        } catch (const orvane::Exception& exception) {
            state.SkipWithError(("cannot read the example project: " + exception.Message()).c_str());
            return QString();
        }
    }
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("KELNORA_TEST_QUIT_AFTER_START", "1", 1);
    setenv("XDG_CONFIG_HOME", qPrintable(root.filePath(QStringLiteral("config"))), 1);
    QDir::setCurrent(root.path());
    cpu_set_t processor;
    CPU_ZERO(&processor);
    CPU_SET(sched_getcpu(), &processor);
    sched_setaffinity(0, sizeof processor, &processor);
    return project;
}

// The kelnora to time: KELNORA_BENCH_PROGRAM names another, such as an earlier build's.
inline std::string KelnoraProgram()
{
    if (qEnvironmentVariableIsSet("KELNORA_BENCH_PROGRAM"))
        return qgetenv("KELNORA_BENCH_PROGRAM").toStdString();
    return QDir::cleanPath(KelExecutableDirectory() + QStringLiteral("/../bin/kelnora")).toStdString();
}

// One untimed run, which also fills the file cache; false (with the benchmark aborted) when
// it showed a box: a box (the question about the Lua code above all) would leave the start
// without the work that a user's start does.
inline bool KelStartsWithoutBox(const std::vector<std::string>& command, const QTemporaryDir& root,
                                benchmark::State& state)
{
    const QString errors = root.filePath(QStringLiteral("errors.txt"));
    KelRunProgram(command, state, qPrintable(errors));
    QFile errorFile(errors);
    errorFile.open(QIODevice::ReadOnly);
    const QByteArray said = errorFile.readAll();
    if (!said.contains("kelnora box"))
        return true;
    state.SkipWithError(("the project's start showed a box: " + said.toStdString()).c_str());
    return false;
}

inline double KelMedian(std::vector<double> times)
{
    if (times.empty())
        return 0;
    const auto middle = times.begin() + times.size() / 2;
    std::nth_element(times.begin(), middle, times.end());
    return *middle;
}

// The mean of the times without the fastest and the slowest fifth.
inline double KelTrimmedMean(std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    const size_t cut = times.size() / 5;
    if (times.size() <= 2 * cut)
        return 0;
    return std::accumulate(times.begin() + cut, times.end() - cut, 0.0) / double(times.size() - 2 * cut);
}

inline double KelMean(const std::vector<double>& times)
{
    return times.empty() ? 0 : std::accumulate(times.begin(), times.end(), 0.0) / double(times.size());
}

inline double KelRatio(double time, double reference)
{
    return reference > 0 ? time / reference : 0;
}

// The ratios of one series of runs to another, taken in the same turns, as counters named
// after both.
inline void KelRatioCounters(benchmark::State& state, const std::string& name, const std::vector<double>& times,
                             const std::vector<double>& references)
{
    std::vector<double> turnRatios;
    for (size_t i = 0; i < times.size() && i < references.size(); ++i)
        turnRatios.push_back(KelRatio(times[i], references[i]));
    // On a loaded machine a few runs wait for a processor far longer than the rest, and the
    // speed of the whole machine drifts while others' work comes and goes: the medians and
    // trimmed means show the typical start, the ratios within a turn compare runs that saw
    // the same machine.
    state.counters[name] = KelRatio(KelMean(times), KelMean(references));
    state.counters[name + "_median"] = KelRatio(KelMedian(times), KelMedian(references));
    state.counters[name + "_trimmed"] = KelRatio(KelTrimmedMean(times), KelTrimmedMean(references));
    state.counters[name + "_turn"] = KelMedian(turnRatios);
}
