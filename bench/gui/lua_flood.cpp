// Endless print loops of every shape in the shown Lua console: each prints for two seconds
// after its busy box shows, then Cancel is clicked. The time measured is the one from the
// click to the window's answer (a timer of the GUI thread that fires once the chunk has
// ended); the counters give the process's resident memory at its peak while the loop ran,
// its growth over the start of the run, and the longest pause of a 20 ms timer of the GUI
// thread during the loop. Then the chunks that flood the console and end by themselves:
// the time from Return to the window's answer, and the longest pause of the timer.
#include "../../tests/common/floodwatch.h"
#include "../../tests/common/hostilechunks.h"

#include "mokrel/mokconsolewidget.h"
#include "mokrel/mokluarunner.h"
#include "luaorvane/luastate.h"
#include "orvane/base/consoleout.h"

#include <benchmark/benchmark.h>

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QTimer>

#include <functional>

namespace {

const int kFloodMs = 2000;

// Runs the chunk in the console with a 20 ms timer of the GUI thread, which calls tick
// after it measured its pause; returns once the window answers after the chunk.
qint64 RunTicking(MokConsoleWidget& console, const QString& chunk, const std::function<void()>& tick)
{
    qint64 longestPause = 0;
    QElapsedTimer sinceTick;
    sinceTick.start();
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        longestPause = qMax(longestPause, sinceTick.restart());
        tick();
    });
    ticker.start(20);
    console.Execute(chunk);
    ticker.stop();
    bool answered = false;
    QTimer::singleShot(0, [&answered] { answered = true; });
    while (!answered)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return qMax(longestPause, sinceTick.elapsed());
}

// The console, shown, with the echo of its output to standard output off.
struct ShownConsole {
    ShownConsole()
    {
        orvane::ConsoleOut::G()->EchoTo([](const std::string&) {});
        mConsole.resize(800, 600);
        mConsole.show();
    }
    ~ShownConsole() { orvane::ConsoleOut::G()->EchoTo({}); }
    MokConsoleWidget mConsole;
};

qint64 StatusKb(const char* field)
{
    return FloodWatch::StatusKb(QStringLiteral("/proc/self/status"), field);
}

void BM_PrintLoopCancel(benchmark::State& state, const HostileChunk* chunk)
{
    ShownConsole shown;
    MokConsoleWidget& console = shown.mConsole;
    for (auto _ : state) {
        const qint64 start = StatusKb("VmRSS:");
        qint64 peak = start;
        QElapsedTimer sinceCancel;
        QElapsedTimer flooding;
        const qint64 longestPause = RunTicking(console, QString::fromUtf8(chunk->mChunk), [&] {
            peak = qMax(peak, StatusKb("VmRSS:"));
            QMessageBox* box = console.Runner() ? console.Runner()->BusyBox() : nullptr;
            if (!box || !box->isVisible() || sinceCancel.isValid())
                return;
            if (!flooding.isValid())
                flooding.start();
            if (flooding.elapsed() < kFloodMs)
                return;
            sinceCancel.start();
            box->button(QMessageBox::Cancel)->click();
        });
        if (!sinceCancel.isValid()) {
            state.SkipWithError("the chunk ended before Cancel");
            break;
        }
        state.SetIterationTime(double(sinceCancel.nsecsElapsed()) / 1e9);
        state.counters["peak_MiB"] = double(peak) / 1024;
        state.counters["growth_MiB"] = double(peak - start) / 1024;
        state.counters["longest_pause_ms"] = double(longestPause);
        state.counters["VmHWM_MiB"] = double(StatusKb("VmHWM:")) / 1024;
    }
}

void BM_FloodingChunk(benchmark::State& state, const FloodingChunk* chunk)
{
    ShownConsole shown;
    MokConsoleWidget& console = shown.mConsole;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        const qint64 longestPause = RunTicking(console, QString::fromUtf8(chunk->mChunk), [] {});
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
        state.counters["longest_pause_ms"] = double(longestPause);
    }
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    for (const HostileChunk& chunk : kHostileChunks)
        if (chunk.mFloods)
            benchmark::RegisterBenchmark(chunk.mName, BM_PrintLoopCancel, &chunk)
                ->UseManualTime()
                ->Iterations(1)
                ->Unit(benchmark::kMillisecond);
    // Not the writes of a variable: the console here has no workspace.
    for (const FloodingChunk& chunk : kFloodingChunks)
        if (!QByteArray(chunk.mChunk).contains("workspace"))
            benchmark::RegisterBenchmark(chunk.mName, BM_FloodingChunk, &chunk)
                ->UseManualTime()
                ->Iterations(3)
                ->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
