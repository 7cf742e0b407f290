#include "coretest.h"
#include "simfixture.h"

#include "orvane/base/exception.h"
#include "orvane/sim/executorrun.h"
#include "orvane/sim/simulateddevice.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <limits>
#include <memory>
#include <thread>
#include <utility>

using namespace orvane;

namespace {

// Each kind of model the stop rules meet.
enum Model { Ticker, Silent, Blocking, TimeLock };

// Ticker: "tick" every 3 time units. Silent: nothing ever happens, time may pass for
// ever. Blocking: time passes up to 5 and then nothing can happen. TimeLock: "late" is
// enabled but triggered only after 10 to 20 units, while the invariant stops time at 5.
DeviceExecutor MakeExecutor(Model model)
{
    DeviceExecutor e;
    switch (model) {
    case Ticker:
        e.Insert(MakeTimed("T", {"x"}, {{"x", "tick", "x", "c GE 3", "c"}}));
        break;
    case Silent:
        e.Insert(MakeTimed("S", {"x", "y"}, {{"y", "never", "x"}}));
        break;
    case Blocking:
        e.Insert(MakeTimed("B", {"x", "y"}, {{"y", "late", "x"}}, {{"x", "c LE 5"}}));
        break;
    case TimeLock: {
        e.Insert(MakeTimed("L", {"x", "y"}, {{"x", "late", "y"}}, {{"x", "c LE 5"}}));
        SimEventAttribute trigger;
        trigger.SetStochastic(SimEventAttribute::Trigger, SimEventAttribute::Uniform, {10, 20});
        e.EventAttribute(e.ParallelExecutor::Alphabet().Index("late"), trigger);
        break;
    }
    }
    e.TraceClear(1000);
    e.Reset(0);
    return e;
}

// Stops the run by its first snapshot instead of a stop rule.
class ThrowingExecutor : public DeviceExecutor {
public:
    explicit ThrowingExecutor(std::string message = "step failed") : mMessage(std::move(message))
    {
        Insert(MakeTimed("T", {"x"}, {{"x", "tick", "x"}}));
        Reset(0);
    }
    bool ExecuteEvent(Idx) override { throw Exception("ThrowingExecutor", mMessage, 1); }
    std::string mMessage;
};

} // namespace

struct StopCase {
    const char* name;
    Model model;
    tpTime::Type duration;
    int steps;
    int step;
    tpTime::Type time;
    ExecutorRun::StopReason reason;
};

TEST(ExecutorRunTest, StopRules)
{
    using R = ExecutorRun::StopReason;
    const StopCase cases[] = {
        {"five steps", Ticker, -1, 5, 5, 15, R::Steps},
        {"no steps still makes one pass", Ticker, -1, 0, 1, 3, R::Steps},
        {"time cuts the last proposal without its event", Ticker, 100, -1, 33, 100, R::Time},
        {"both limits, the time first", Ticker, 10, 50, 3, 10, R::Time},
        {"waiting for ever ends a step run at once", Silent, -1, 5, 0, 0, R::Blocked},
        {"waiting for ever lets a time run reach its end", Silent, 40, -1, 0, 40, R::Time},
        {"blocking ends an unbounded run", Blocking, -1, -1, 0, 5, R::Blocked},
        {"a time lock ends a step run", TimeLock, -1, 5, 0, 5, R::Blocked},
        {"a time lock ends a time run before its end", TimeLock, 100, -1, 0, 5, R::Blocked},
    };
    for (const StopCase& c : cases) {
        SCOPED_TRACE(c.name);
        DeviceExecutor e = MakeExecutor(c.model);
        ExecutorRun run(e, false);
        run.Limits(c.duration, c.steps);
        run.Loop();
        EXPECT_TRUE(run.Error().empty()) << run.Error();
        EXPECT_EQ(e.CurrentStep(), c.step);
        EXPECT_EQ(e.CurrentTime(), c.time);
        EXPECT_EQ(run.Reason(), c.reason);
    }
}

TEST(ExecutorRunTest, LimitsSaturate)
{
    DeviceExecutor e = MakeExecutor(Ticker);
    e.ExecuteTime(3);
    e.ExecuteEvent(e.ProposeNextTransition().first);
    ExecutorRun run(e, false);
    run.Limits(tpTime::Max - 1, std::numeric_limits<int>::max());
    EXPECT_EQ(run.StopTime(), tpTime::Max - 1);
    EXPECT_EQ(run.StopStep(), std::numeric_limits<int>::max());
    run.Limits(-5, -1);
    EXPECT_EQ(run.StopTime(), -1);
    EXPECT_EQ(run.StopStep(), -1);
}

TEST(ExecutorRunTest, ExceptionEndsTheRunAndReleasesTheLock)
{
    // A failure without a message is still one.
    for (const char* message : {"step failed", ""}) {
        SCOPED_TRACE(message);
        ThrowingExecutor e(message);
        ExecutorRun run(e, false);
        run.Limits(-1, 10);
        run.Loop();
        EXPECT_EQ(run.Error(), *message ? message : "error without a message");
        EXPECT_EQ(run.Reason(), ExecutorRun::StopReason::Error);
        // The lock is free again: taking it returns.
        std::lock_guard<TurnstileLock> lock(run.Lock());
        EXPECT_EQ(e.CurrentStep(), 0);
    }
}

// A watcher that sees the run ended reads its error and the executor while the worker
// thread is still there: the end flag alone orders them (a ThreadSanitizer build checks).
TEST(ExecutorRunTest, EndedHandsTheResultToTheWatcher)
{
    ThrowingExecutor e;
    ExecutorRun run(e, false);
    run.Limits(-1, 10);
    EXPECT_FALSE(run.Ended());
    std::atomic<bool> release{false};
    std::thread worker([&] {
        run.Loop();
        while (!release.load(std::memory_order_relaxed))
            std::this_thread::yield();
    });
    while (!run.Ended())
        std::this_thread::yield();
    EXPECT_EQ(run.Error(), "step failed");
    EXPECT_EQ(e.CurrentStep(), 0);
    release = true;
    worker.join();
}

// The device run follows the device, writes a progress line per delivered event and ends
// when the device goes down.
TEST(ExecutorRunTest, DeviceRunFollowsTheDeviceUntilItStops)
{
    const std::string file = TestTempPath() + "/belt.dev";
    std::ofstream(file) << "<SimulatedDevice name=\"belt\"> <TimeScale> 1 </TimeScale> <Inputs> tick </Inputs>"
                           " <Script> 1 tick 2 tick 10000000 tick </Script> </SimulatedDevice>\n";
    std::unique_ptr<vDevice> device(vDevice::FromFile(file));
    DeviceExecutor e;
    e.Insert(MakeTimed("T", {"x"}, {{"x", "tick", "x"}}));
    e.Devicep(device.get());
    SimEventAttribute low;
    low.SetPriority(-9999);
    e.Reset(0);
    e.EventAttribute(e.ParallelExecutor::Alphabet().Index("tick"), low);
    device->Start();
    ConsoleCapture console;
    ExecutorRun run(e, true);
    run.Limits(-1, -1);
    std::thread worker([&] { run.Loop(); });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (device->InputsDelivered() < 2 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    device->Stop();
    worker.join();
    EXPECT_TRUE(run.Error().empty()) << run.Error();
    EXPECT_EQ(run.Reason(), ExecutorRun::StopReason::DeviceDown);
    EXPECT_EQ(console.mLines, (std::vector<std::string>{"ORVANE_PROGRESS:  Execute Event: tick\n",
                                                       "ORVANE_PROGRESS:  Execute Event: tick\n"}));
}

// A device run whose model waits for an input ends once the device's script has ended and
// no input that waits is enabled; each input is executed once, in order, also those that
// came before the run. A model that can take no event at all ends the run at once.
TEST(ExecutorRunTest, DeviceRunEndsWhenNoInputCanCome)
{
    const std::string file = TestTempPath() + "/feed.dev";
    std::ofstream(file) << "<SimulatedDevice name=\"feed\"> <TimeScale> 1 </TimeScale> <Inputs> in1 in2 stray </Inputs>"
                           " <Script> 0 in1 0 in2 0 stray 0 in1 30 in2 </Script> </SimulatedDevice>\n";
    std::unique_ptr<vDevice> device(vDevice::FromFile(file));
    for (bool deadlocked : {false, true}) {
        SCOPED_TRACE(deadlocked ? "deadlocked" : "alternating");
        DeviceExecutor e;
        if (deadlocked)
            e.Insert(MakeTimed("D", {"x", "y"}, {{"y", "in1", "x"}}));
        else
            e.Insert(MakeTimed("A", {"x", "y"}, {{"x", "in1", "y"}, {"y", "in2", "x"}}));
        e.Devicep(device.get());
        e.TraceClear(1000);
        device->Start();
        // The first inputs are there before the run starts.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (device->PendingInputs().size() < 4 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        e.Reset(0);
        ExecutorRun run(e, true);
        run.Limits(-1, -1);
        {
            // The alternating model has an input to take first.
            std::lock_guard<TurnstileLock> lock(run.Lock());
            EXPECT_EQ(run.Take(0, false).WaitsForInput, deadlocked);
        }
        run.Loop();
        EXPECT_TRUE(run.Error().empty()) << run.Error();
        if (deadlocked) {
            EXPECT_EQ(run.Reason(), ExecutorRun::StopReason::Blocked);
            EXPECT_EQ(e.CurrentStep(), 0);
        } else {
            EXPECT_EQ(run.Reason(), ExecutorRun::StopReason::InputsEnded);
            std::vector<std::string> events;
            for (auto it = e.TraceBegin(); it != e.TraceEnd(); ++it)
                if (it->Event)
                    events.push_back(e.EStr(it->Event));
            EXPECT_EQ(events, (std::vector<std::string>{"in1", "in2", "in1", "in2"}));
            // The input the model cannot take still waits.
            EXPECT_EQ(device->PendingInputs().size(), 1u);
            std::lock_guard<TurnstileLock> lock(run.Lock());
            EXPECT_TRUE(run.Take(0, false).WaitsForInput);
        }
        device->Stop();
    }
}

// A watcher that copies while the worker runs sees the steps go on, and the samples it
// copies continue where the last copy ended; Cancel ends the run.
TEST(ExecutorRunTest, SnapshotsWhileTheWorkerRunsAndCancel)
{
    DeviceExecutor e = MakeExecutor(Ticker);
    ExecutorRun run(e, false);
    run.Limits(-1, -1);
    std::thread worker([&] { run.Loop(); });
    int last = 0;
    // Twenty copies at least, and on until the worker has made a step.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (int i = 0; i < 20 || (last == 0 && std::chrono::steady_clock::now() < deadline); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        std::lock_guard<TurnstileLock> lock(run.Lock());
        ExecutorRun::Snapshot snapshot = run.Take(last, true);
        EXPECT_GE(snapshot.Step, last);
        ASSERT_FALSE(snapshot.Samples.empty());
        EXPECT_EQ(snapshot.Samples.front().Step, last);
        EXPECT_EQ(snapshot.Samples.back().Step, snapshot.Step);
        EXPECT_EQ(snapshot.Proposal.first, e.ParallelExecutor::Alphabet().Index("tick"));
        EXPECT_EQ(snapshot.Enabled.Size() + snapshot.Disabled.Size(), 1u);
        last = snapshot.Step;
    }
    {
        std::lock_guard<TurnstileLock> lock(run.Lock());
        run.Cancel();
        last = e.CurrentStep();
    }
    worker.join();
    EXPECT_LE(e.CurrentStep(), last + 1);
    EXPECT_GT(last, 0);
}
