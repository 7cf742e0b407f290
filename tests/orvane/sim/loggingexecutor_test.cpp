#include "coretest.h"
#include "simfixture.h"

#include "orvane/sim/loggingexecutor.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

using namespace orvane;

namespace {
Idx Ev(const std::string& name)
{
    return SymbolTable::GlobalEventSymbolTablep()->Index(name);
}

// on -> off -> on, free in time.
LoggingExecutor Toggle()
{
    LoggingExecutor e;
    e.Insert(MakeTimed("Lamp", {"off", "on"}, {{"off", "up", "on"}, {"on", "down", "off"}}));
    return e;
}
} // namespace

TEST(LoggingExecutorTest, TraceRing)
{
    LoggingExecutor e = Toggle();
    e.TraceClear(3);
    ASSERT_EQ(e.TraceLength(), 1);
    e.ExecuteTime(2);
    e.ExecuteTime(3);
    EXPECT_EQ(e.TraceLength(), 1);
    EXPECT_EQ(e.TraceCurrent()->Duration, 5);
    EXPECT_EQ(e.TraceCurrent()->Event, 0u);
    e.ExecuteEvent(Ev("up"));
    ASSERT_EQ(e.TraceLength(), 2);
    EXPECT_EQ(e.TraceAtStep(0)->Event, Ev("up"));
    EXPECT_EQ(e.TraceAtStep(0)->Duration, 5);
    EXPECT_EQ(e.TraceCurrent()->Step, 1);
    EXPECT_EQ(e.TraceCurrent()->Time, 5);
    EXPECT_EQ(e.TraceCurrent()->Duration, 0);
    e.ExecuteEvent(Ev("down"));
    e.ExecuteEvent(Ev("up"));
    // Capacity 3: step 0 is gone.
    EXPECT_EQ(e.TraceLength(), 3);
    EXPECT_EQ(e.TraceBegin()->Step, 1);
    EXPECT_EQ(e.TraceAtStep(0), nullptr);
    EXPECT_FALSE(e.RevertToStep(0));
    EXPECT_TRUE(e.RevertToStep(1));
    EXPECT_EQ(e.TraceLength(), 1);
    EXPECT_EQ(e.CurrentTime(), 5);
    EXPECT_EQ(e.ExecutorAt(0).Generator().StateName(e.CurrentParallelState().State[0]), "on");
}

TEST(LoggingExecutorTest, ConditionsSampleDensitiesWithKnownMeans)
{
    LoggingExecutor e = Toggle();
    SimConditionSet conditions;
    Idx lit = conditions.Insert("lit");
    Idx cycle = conditions.Insert("cycle");
    SimConditionAttribute state;
    state.Enabled(true);
    IndexSet on;
    on.Insert(e.ExecutorAt(0).Generator().StateIndex("on"));
    state.StateSet(0, on);
    conditions.Attribute(lit, state);
    SimConditionAttribute event;
    event.Enabled(true);
    event.Breakpoint(true);
    event.IsEventCondition(true);
    EventSet start, stop;
    start.Insert("down");
    stop.Insert("up");
    event.StartEvents(start);
    event.StopEvents(stop);
    conditions.Attribute(cycle, event);
    e.Conditions(conditions);
    e.Reset();
    // on for 2, 4, 6 units; off for 1 unit between.
    for (tpTime::Type d : {2, 4, 6}) {
        e.ExecuteTime(1);
        e.ExecuteEvent(Ev("up"));
        EXPECT_FALSE(e.BreakCondition());
        e.ExecuteTime(d);
        e.ExecuteEvent(Ev("down"));
        EXPECT_TRUE(e.BreakCondition());
    }
    SampledDensityFunction held = e.Condition(lit).mDurationDensity;
    held.Compile();
    EXPECT_EQ(held.Count(), 3);
    EXPECT_DOUBLE_EQ(held.Average(), 4.0);
    SampledDensityFunction period = e.Condition(lit).mPeriodDensity;
    period.Compile();
    // Activations at 1, 4, 9: periods 3 and 5.
    EXPECT_EQ(period.Count(), 2);
    EXPECT_DOUBLE_EQ(period.Average(), 4.0);
    SampledDensityFunction off = e.Condition(cycle).mDurationDensity;
    off.Compile();
    EXPECT_EQ(off.Count(), 2);
    EXPECT_DOUBLE_EQ(off.Average(), 1.0);
}

TEST(LoggingExecutorTest, LogFile)
{
    std::string file = TestTempPath() + "/run.log";
    LoggingExecutor e = Toggle();
    e.LogOpen(file, 15);
    e.ExecuteTime(3);
    e.ExecuteEvent(Ev("up"));
    e.LogClose();
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "% Kelnora simulation log\n% components: Lamp\n"
                          "step 0 time 0 duration 3 states (off) event up\n"
                          "step 1 time 3 duration 0 states (on)\n");
    try {
        e.LogOpen(TestTempPath() + "/no/such/dir/run.log");
        ADD_FAILURE() << "opened";
    } catch (const Exception&) {
    }
    EXPECT_FALSE(e.LogOpened());
}

TEST(LoggingExecutorTest, LogMarksEachResetWithTheComponentsOfThatRun)
{
    std::string file = TestTempPath() + "/resets.log";
    LoggingExecutor e = Toggle();
    e.LogOpen(file, 2);
    e.ExecuteEvent(Ev("up"));
    // Several resets in a row give one marker, written before the next line.
    e.Reset();
    e.Insert(MakeTimed("Fan", {"still"}, {{"still", "spin", "still"}}));
    e.Reset();
    e.ExecuteEvent(Ev("spin"));
    e.LogClose();
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "% Kelnora simulation log\n% components: Lamp\n"
                          "step 0 event up\n"
                          "% reset\n% components: Lamp Fan\n"
                          "step 0 event spin\n"
                          "step 1\n");
}

// A revert used to reach the file only with the next step's line.
TEST(LoggingExecutorTest, RevertLineIsInTheFileAtOnce)
{
    std::string file = TestTempPath() + "/revert.log";
    LoggingExecutor e = Toggle();
    e.LogOpen(file, 2);
    e.ExecuteEvent(Ev("up"));
    e.ExecuteEvent(Ev("down"));
    ASSERT_TRUE(e.RevertToStep(1));
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "% Kelnora simulation log\n% components: Lamp\n"
                          "step 0 event up\n"
                          "step 1 event down\n"
                          "% revert to step 1\n");
    e.LogClose();
}

// Init. used to leave its marker out of the file until the next step's line.
TEST(LoggingExecutorTest, ResetMarkerIsInTheFileOnceTheResetIsDone)
{
    std::string file = TestTempPath() + "/init.log";
    LoggingExecutor e = Toggle();
    e.LogOpen(file, 2);
    e.ExecuteEvent(Ev("up"));
    e.Reset();
    e.Reset();
    e.LogReset();
    e.LogReset();
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "% Kelnora simulation log\n% components: Lamp\n"
                          "step 0 event up\n"
                          "% reset\n% components: Lamp\n");
    e.LogClose();
}

// Changed while the run goes on: a condition defined as before keeps what it gathered and
// whether it holds, a new one starts watching at the current step, and a revert behind
// the change takes back the kept one's later samples and finds the new one as it would
// have been at that step.
TEST(LoggingExecutorTest, ConditionsChangedWhileTheRunGoesOn)
{
    LoggingExecutor e = Toggle();
    const Generator& lamp = e.ExecutorAt(0).Generator();
    const auto inState = [&](const char* name) {
        SimConditionAttribute condition;
        condition.Enabled(true);
        IndexSet states;
        states.Insert(lamp.StateIndex(name));
        condition.StateSet(0, states);
        return condition;
    };
    SimConditionSet conditions;
    const Idx lit = conditions.Insert("lit");
    conditions.Attribute(lit, inState("on"));
    e.Conditions(conditions);
    e.Reset();
    using Figures = std::pair<long long, double>;
    const auto count = [&](Idx condition, bool period) {
        SampledDensityFunction density =
            period ? e.Condition(condition).mPeriodDensity : e.Condition(condition).mDurationDensity;
        density.Compile();
        return Figures(density.Count(), density.Count() ? density.Average() : 0.0);
    };
    // on from 1 to 3 and from 4 to 8, on again from 9 at step 5.
    for (tpTime::Type d : {2, 4}) {
        e.ExecuteTime(1);
        e.ExecuteEvent(Ev("up"));
        e.ExecuteTime(d);
        e.ExecuteEvent(Ev("down"));
    }
    e.ExecuteTime(1);
    e.ExecuteEvent(Ev("up"));
    ASSERT_EQ(e.CurrentStep(), 5);

    SimConditionSet more = conditions;
    const Idx dark = more.Insert("dark");
    more.Attribute(dark, inState("off"));
    EXPECT_EQ(e.ConditionChanges(conditions), std::vector<Idx>{});
    EXPECT_EQ(e.ConditionChanges(more), std::vector<Idx>{dark});
    e.ChangeConditions(more);
    EXPECT_EQ(e.CurrentStep(), 5);
    EXPECT_EQ(count(lit, false), Figures(2, 3.0));
    EXPECT_EQ(count(dark, false).first, 0);
    // lit ends at 12 and goes on at 14; dark holds from 12 to 14.
    e.ExecuteTime(3);
    e.ExecuteEvent(Ev("down"));
    e.ExecuteTime(2);
    e.ExecuteEvent(Ev("up"));
    EXPECT_EQ(count(lit, false), Figures(3, 3.0));
    EXPECT_EQ(count(lit, true).first, 3);
    EXPECT_NEAR(count(lit, true).second, 13.0 / 3, 1e-9);
    EXPECT_EQ(count(dark, false), Figures(1, 2.0));

    // Step 4 began off at 8: dark holds from there, and lit has its first two figures.
    ASSERT_TRUE(e.RevertToStep(4));
    EXPECT_EQ(count(lit, false), Figures(2, 3.0));
    EXPECT_EQ(count(lit, true).first, 1);
    EXPECT_EQ(count(dark, false).first, 0);
    e.ExecuteTime(1);
    e.ExecuteEvent(Ev("up"));
    EXPECT_EQ(count(dark, false), Figures(1, 1.0));

    // Unticked, a condition is no longer watched; the run stays where it is.
    SimConditionSet fewer = more;
    SimConditionAttribute off = fewer.Attribute(lit);
    off.Enabled(false);
    fewer.Attribute(lit, off);
    EXPECT_EQ(e.ConditionChanges(fewer), std::vector<Idx>{lit});
    e.ChangeConditions(fewer);
    EXPECT_EQ(e.CurrentStep(), 5);
    e.ExecuteEvent(Ev("down"));
    EXPECT_EQ(count(dark, false), Figures(1, 1.0));
    EXPECT_EQ(count(lit, false).first, 0);
}

// A FIFO as the log used to block the open until a reader came; a write that fails (here
// beyond the file-size limit, as on a full disk) used to cut the log mid-line unnoticed.
TEST(LoggingExecutorTest, SpecialFilesAreRefusedAndAFailedWriteClosesTheLogOnce)
{
    const std::string dir = TestTempPath();
    ASSERT_EQ(mkfifo((dir + "/fifo.log").c_str(), 0600), 0);
    LoggingExecutor e = Toggle();
    for (const std::string& file : {dir + "/fifo.log", std::string("/dev/null"), dir}) {
        try {
            e.LogOpen(file);
            ADD_FAILURE() << "opened " << file;
        } catch (const Exception& exception) {
            EXPECT_EQ(exception.Message(), "cannot write file " + file + ": not a regular file");
        }
        EXPECT_FALSE(e.LogOpened());
    }

    rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    e.LogOpen(dir + "/full.log");
    rlimit small = saved;
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    ConsoleCapture console;
    for (int i = 0; i < 2000 && e.LogOpened(); ++i)
        e.ExecuteEvent(Ev(i % 2 ? "down" : "up"));
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    EXPECT_FALSE(e.LogOpened());
    const std::string error = e.TakeLogError();
    EXPECT_EQ(error, "cannot write log file \"" + dir + "/full.log\": File too large; the log is closed");
    EXPECT_EQ(e.TakeLogError(), "");
    ASSERT_EQ(console.mLines.size(), 1u);
    EXPECT_NE(console.mLines.front().find(error), std::string::npos);
    e.LogClose();
}
