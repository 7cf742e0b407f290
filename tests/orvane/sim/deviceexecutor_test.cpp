#include "coretest.h"
#include "simfixture.h"

#include "orvane/sim/deviceexecutor.h"
#include "orvane/sim/executorrun.h"
#include "orvane/sim/simulateddevice.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <memory>
#include <thread>

using namespace orvane;

namespace {
Idx Ev(const std::string& name)
{
    return SymbolTable::GlobalEventSymbolTablep()->Index(name);
}

// The test's own directory, made once: TestTempPath() empties it on every call.
const std::string& Dir()
{
    static std::string dir;
    static const ::testing::TestInfo* owner = nullptr;
    const ::testing::TestInfo* current = ::testing::UnitTest::GetInstance()->current_test_info();
    if (owner != current) {
        owner = current;
        dir = TestTempPath();
    }
    return dir;
}

std::string WriteFile(const std::string& name, const std::string& text)
{
    std::string file = Dir() + "/" + name;
    std::ofstream(file) << text;
    return file;
}

const char* const kBelt = R"(<SimulatedDevice name="belt">
  <TimeScale> 10 </TimeScale>
  <Inputs> alpha_1 </Inputs>
  <Outputs> beta_1 </Outputs>
  <Script> 5 alpha_1 20 alpha_1 </Script>
</SimulatedDevice>
)";

// A virtual clock in milliseconds.
struct VirtualClock {
    std::shared_ptr<std::atomic<long long>> mMs = std::make_shared<std::atomic<long long>>(0);
    vDevice::ClockFunction Function() const
    {
        auto ms = mMs;
        return [ms] { return ms->load(); };
    }
};

DeviceExecutor Factory()
{
    DeviceExecutor e;
    for (const TimedGenerator& g : SmallFactory())
        e.Insert(g);
    return e;
}
} // namespace

TEST(DeviceExecutorTest, SimulatedDeviceOnAVirtualClock)
{
    std::unique_ptr<vDevice> device(vDevice::FromFile(WriteFile("belt.dev", kBelt)));
    EXPECT_EQ(device->Name(), "belt");
    EXPECT_EQ(device->Status(), vDevice::Down);
    VirtualClock clock;
    device->Clock(clock.Function());
    // Loading starts nothing: no input before Start, whatever the time.
    *clock.mMs = 1000;
    EXPECT_FALSE(device->InputReady());
    device->Start();
    EXPECT_EQ(device->Status(), vDevice::Up);
    EXPECT_EQ(device->StatusString(), "up, time 0");
    *clock.mMs = 1049;
    EXPECT_FALSE(device->InputReady());
    *clock.mMs = 1050;
    EXPECT_EQ(device->ReadInput(), Ev("alpha_1"));
    EXPECT_EQ(device->ReadInput(), 0u);
    device->Stop();
    EXPECT_EQ(device->Status(), vDevice::Down);
    EXPECT_EQ(device->InputsDelivered(), 1);
}

TEST(DeviceExecutorTest, SyncFollowsTheDevice)
{
    std::unique_ptr<vDevice> device(vDevice::FromFile(WriteFile("belt.dev", kBelt)));
    VirtualClock clock;
    device->Clock(clock.Function());
    DeviceExecutor e = Factory();
    e.Devicep(device.get());
    device->Start();
    e.Reset(0);
    // The device's input is the only way alpha_1 happens: give it the lowest priority.
    SimEventAttribute low;
    low.SetPriority(-9999);
    e.EventAttribute(Ev("alpha_1"), low);
    *clock.mMs = 70;  // time 7: the input of time 5 is due
    e.SyncTime();
    EXPECT_EQ(e.CurrentTime(), 7);
    EXPECT_EQ(e.SyncEvents(), Ev("alpha_1"));
    // beta_1 is a priority event due at once; executing it reaches the device as an output.
    EXPECT_EQ(e.SyncEvents(), Ev("beta_1"));
    EXPECT_EQ(device->OutputsWritten(), 1);
    EXPECT_TRUE(e.SyncWaitMs(0) == false);
    EXPECT_EQ(e.Devicep(), device.get());
    e.Clear();
    EXPECT_EQ(e.Devicep(), device.get());
}

// A run's time counts from its start: an input whose device time had passed when the run
// began waits already and is taken as soon as the composition enables it; a later one
// comes at its device time less the device time at the run's start. The example's inputs
// at device times 5 ... 50, with the device up for 19 units before the run.
TEST(DeviceExecutorTest, RunTimeCountsFromTheRunsStart)
{
    std::unique_ptr<vDevice> device(vDevice::FromFile(KEL_SOURCE_DIR "/examples/small-factory/small-factory.dev"));
    VirtualClock clock;
    device->Clock(clock.Function());
    DeviceExecutor e = Factory();
    e.Devicep(device.get());
    device->Start();
    *clock.mMs = 1900;
    e.Reset(0);
    SimEventAttribute low;
    low.SetPriority(-9999);
    for (const char* input : {"beta_1", "beta_2"})
        e.EventAttribute(Ev(input), low);
    ExecutorRun run(e, true);
    run.Limits(-1, -1);
    // The simulation times of the inputs, five passes to a time unit.
    std::vector<tpTime::Type> taken;
    bool done = false;
    for (int pass = 0; pass < 2000 && !done; ++pass) {
        std::string delivered;
        done = run.Pass(delivered);
        if (delivered.rfind("beta_", 0) == 0)
            taken.push_back(e.CurrentTime());
        *clock.mMs += 20;
    }
    EXPECT_EQ(run.Reason(), ExecutorRun::StopReason::InputsEnded);
    // Device times 5, 10 and 15 had passed: taken at once, as the machines allow; 20 ... 50
    // come at 1 ... 31.
    EXPECT_EQ(taken, (std::vector<tpTime::Type>{0, 0, 1, 1, 6, 11, 16, 21, 26, 31}));
}

TEST(DeviceExecutorTest, MalformedDeviceFiles)
{
    std::vector<std::string> bad = {
        "",
        "<OtherDevice> </OtherDevice>",
        "<SimulatedDevice> <Inputs> a </Inputs> <Script> 5 b </Script> </SimulatedDevice>",
        "<SimulatedDevice> <Inputs> a </Inputs> <Script> 5 a 3 a </Script> </SimulatedDevice>",
        "<SimulatedDevice> <TimeScale> 0 </TimeScale> </SimulatedDevice>",
        "<SimulatedDevice> <Script> 5 </Script> </SimulatedDevice>",
        "<SimulatedDevice> <Inputs> a </Inputs>",
        "<SimulatedDevice> +Network+ </SimulatedDevice>",
    };
    for (const std::string& text : bad) {
        try {
            delete vDevice::FromFile(WriteFile("bad.dev", text));
            ADD_FAILURE() << text;
        } catch (const Exception& e) {
            EXPECT_FALSE(e.Message().empty()) << text;
        }
    }
    EXPECT_THROW(vDevice::FromFile(Dir() + "/missing.dev"), Exception);
}

TEST(DeviceExecutorTest, DeviceFileRoundTrip)
{
    std::unique_ptr<vDevice> device(vDevice::FromFile(WriteFile("belt.dev", kBelt)));
    std::string again = Dir() + "/again.dev";
    device->Write(again);
    std::unique_ptr<vDevice> copy(vDevice::FromFile(again));
    EXPECT_TRUE(copy->Equal(*device));
    EXPECT_EQ(static_cast<SimulatedDevice&>(*copy).Script().size(), 2u);
}

TEST(DeviceExecutorTest, SimFileRoundTrip)
{
    DeviceExecutor e = Factory();
    SimEventAttribute stochastic;
    stochastic.SetStochastic(SimEventAttribute::Trigger, SimEventAttribute::Gauss, {1, 9, 5, 2});
    e.EventAttribute(Ev("beta_2"), stochastic);
    SimConditionSet conditions;
    Idx busy = conditions.Insert("busy");
    SimConditionAttribute attr;
    attr.Enabled(true);
    IndexSet states;
    states.Insert(2);
    attr.StateSet(1, states);
    conditions.Attribute(busy, attr);
    e.Conditions(conditions);
    e.DeviceFile("belt.dev");
    std::string file = Dir() + "/factory.sim";
    e.Write(file);
    DeviceExecutor read;
    read.Read(file);
    EXPECT_TRUE(read.Equal(e));
    EXPECT_EQ(read.Size(), 3);
    EXPECT_TRUE(read.EventAttribute(Ev("beta_2")).Stochastic());
    EXPECT_EQ(read.DeviceFile(), "belt.dev");
    std::string again = Dir() + "/again.sim";
    read.Write(again);
    std::ifstream a(file), b(again);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(a), {}), std::string(std::istreambuf_iterator<char>(b), {}));
    EXPECT_EQ(read.TypeName(), "DeviceExecutor");
}

TEST(DeviceExecutorTest, MalformedSimFileLeavesNothingHalfBuilt)
{
    DeviceExecutor e = Factory();
    std::vector<std::string> bad = {
        "<Executor> <Generators> <TimedGenerator> <States> x </States> </TimedGenerator> </Generators> </Executor>",
        "<Executor> <Generators> </Generators> 17 </Executor>",
        "<Executor> <Generators>",
        "<Executor> <SimEvents> a <SimEvent> <Stochastic> +Sometimes+ </Stochastic> </SimEvent> </SimEvents> </Executor>",
    };
    for (const std::string& text : bad) {
        EXPECT_THROW(e.Read(WriteFile("bad.sim", text)), Exception) << text;
        EXPECT_EQ(e.Size(), 0) << text;
    }
}

TEST(DeviceExecutorTest, SmallFactoryStepsProposesRevertsAndLogs)
{
    DeviceExecutor e = Factory();
    e.LogOpen(Dir() + "/factory.log");
    e.Reset(0);
    std::vector<Idx> events;
    for (int i = 0; i < 12; ++i) {
        auto p = e.ProposeNextTransition();
        ASSERT_NE(p.first, 0u);
        e.ExecuteTime(p.second);
        ASSERT_TRUE(e.ExecuteEvent(p.first));
        events.push_back(p.first);
    }
    ASSERT_TRUE(e.RevertToStep(4));
    for (int i = 4; i < 12; ++i) {
        auto p = e.ProposeNextTransition();
        e.ExecuteTime(p.second);
        e.ExecuteEvent(p.first);
        EXPECT_EQ(p.first, events[std::size_t(i)]);
    }
    e.LogClose();
    std::ifstream log(Dir() + "/factory.log");
    int lines = 0;
    for (std::string line; std::getline(log, line);)
        lines += line.rfind("step ", 0) == 0;
    EXPECT_EQ(lines, 21);
}

// A worker steps while another thread reads the locked sets of the components and asks the
// device for its status; run under ThreadSanitizer this shows that neither writes what
// the other reads.
TEST(DeviceExecutorTest, WorkerStepsWhileOthersRead)
{
    std::unique_ptr<vDevice> device(vDevice::FromFile(WriteFile("belt.dev", kBelt)));
    device->Start();
    DeviceExecutor e = Factory();
    e.Devicep(device.get());
    e.Reset(0);
    std::atomic<bool> done{false};
    std::thread worker([&] {
        for (int i = 0; i < 2000; ++i) {
            auto p = e.ProposeNextTransition();
            e.ExecuteTime(p.second);
            e.ExecuteEvent(p.first);
            e.SyncWaitMs(0);
        }
        done = true;
    });
    std::size_t seen = 0;
    while (!done) {
        for (int i = 0; i < e.Size(); ++i) {
            const TimedGenerator* g = e.ComponentGenerator(i);
            seen += g->States().Elements().size() + g->TransRel().Elements().size() + g->Alphabet().Elements().size();
        }
        seen += std::size_t(device->Status()) + device->StatusString().size();
    }
    worker.join();
    EXPECT_GT(seen, 0u);
    EXPECT_EQ(e.CurrentStep(), 2000);
}
