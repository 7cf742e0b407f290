/*
 * Tests how ProposingExecutor picks the next event and delay from event attributes (priority
 * levels and extern, delay and trigger schedules), how it reports waiting and blocking, and how
 * seeded draws and reverts reproduce a run. The helpers build executors and drive them the same
 * way each time: ask for a proposal, execute its delay, then execute its event. Reset with a seed
 * comes before proposing, so the same seed gives the same draws. The later tests compose a lamp
 * and a machine with two conditions and check that a run broken up by random reverts ends with the
 * same states, trace samples and condition figures as a run without reverts.
 */
#include "simfixture.h"

#include "orvane/sim/proposingexecutor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>

using namespace orvane;

namespace {
// Indices come from the global table shared by all tests, so they depend on the order in which
// names are first looked up.
Idx Ev(const std::string& name)
{
    return SymbolTable::GlobalEventSymbolTablep()->Index(name);
}

SimEventAttribute Priority(int level)
{
    SimEventAttribute a;
    a.SetPriority(level);
    return a;
}

// For every density used here, the first two entries of parameter are the lower and upper bounds
// of the drawn time; the bounds test checks exactly these two.
SimEventAttribute Stochastic(SimEventAttribute::StochasticType type, SimEventAttribute::DensityType density,
                             std::vector<double> parameter)
{
    SimEventAttribute a;
    a.SetStochastic(type, density, parameter);
    return a;
}

// Three events leave one state: which is proposed depends on the attributes alone.
ProposingExecutor Choice()
{
    // Every event is a self-loop on the only state, so all three stay enabled and only their
    // attributes can favour one of them.
    ProposingExecutor e;
    e.Insert(MakeTimed("C", {"x"}, {{"x", "e1", "x"}, {"x", "e2", "x"}, {"x", "e3", "x"}}));
    return e;
}

// Runs n proposals and returns the trace of (event, delay) pairs.
std::vector<ProposingExecutor::Proposal> Steps(ProposingExecutor& e, int n)
{
    std::vector<ProposingExecutor::Proposal> out;
    for (int i = 0; i < n; ++i) {
        ProposingExecutor::Proposal p = e.ProposeNextTransition();
        out.push_back(p);
        // Time goes first because the proposed event may only become enabled once the delay has
        // passed.
        e.ExecuteTime(p.second);
        e.ExecuteEvent(p.first);
    }
    return out;
}
} // namespace

TEST(ProposingExecutorTest, PriorityOrderAndTies)
{
    // Ties go to the lowest event index, and the global event table numbers events in the
    // order in which any test first named them: the winner of a tie is worked out here.
    struct Case {
        int l1, l2, l3;
        std::vector<std::string> best;
    };
    std::vector<Case> cases = {
        {0, 0, 0, {"e1", "e2", "e3"}}, {1, 5, 3, {"e2"}},       {2, 2, 7, {"e3"}},
        {-1, 0, -3, {"e2"}},           {-5, -2, -2, {"e2", "e3"}}, {-1, -1, -1, {"e1", "e2", "e3"}},
    };
    for (const Case& c : cases) {
        ProposingExecutor e = Choice();
        e.EventAttribute(Ev("e1"), Priority(c.l1));
        e.EventAttribute(Ev("e2"), Priority(c.l2));
        e.EventAttribute(Ev("e3"), Priority(c.l3));
        e.Reset(0);
        // The highest level wins: in {1, 5, 3} e2 wins with 5, and in {-1, 0, -3} e2 wins with 0.
        // Among tied events the lowest index is expected, so it is taken as the minimum over the
        // tied names rather than assumed to be the first one listed.
        Idx expected = Ev(c.best.front());
        for (const std::string& name : c.best)
            expected = std::min(expected, Ev(name));
        EXPECT_EQ(e.ProposeNextTransition(), ProposingExecutor::Proposal(expected, 0))
            << c.l1 << " " << c.l2 << " " << c.l3;
    }
}

TEST(ProposingExecutorTest, WaitingAndBlocking)
{
    struct Case {
        TimedGenerator g;
        ProposingExecutor::Proposal expected;
    };
    std::vector<Case> cases;
    // No transition, no invariant: wait forever.
    cases.push_back({MakeTimed("W", {"x", "y"}, {{"y", "a", "x"}}), {0, tpTime::Max}});
    // An invariant bounds the waiting; the guard opens later: the event after 3 units.
    cases.push_back({MakeTimed("G", {"x", "y"}, {{"x", "a", "y", "c GT 2"}}, {{"x", "c LE 5"}}), {Ev("a"), 3}});
    // Guard beyond the invariant: pass up to the bound, then nothing more is possible.
    cases.push_back({MakeTimed("U", {"x", "y"}, {{"x", "a", "y", "c GT 9"}}, {{"x", "c LE 4"}}), {0, 4}});
    for (Case& c : cases) {
        ProposingExecutor e;
        e.Insert(c.g);
        e.Reset(0);
        EXPECT_EQ(e.ProposeNextTransition(), c.expected) << c.g.Name();
    }
    // Case U again: before any time passes it can still wait 4 units, so it is not yet blocked.
    ProposingExecutor e;
    e.Insert(cases[2].g);
    EXPECT_FALSE(e.BreakBlocking());
    // At c = 4 the invariant c <= 4 stops time, and the guard c > 9 can never open, so the
    // proposal has neither an event nor a delay and BreakBlocking reports it.
    e.ExecuteTime(4);
    EXPECT_EQ(e.ProposeNextTransition(), ProposingExecutor::Proposal(0, tpTime::UnDef));
    EXPECT_TRUE(e.BreakBlocking());

    // A time lock: "a" is enabled, but its trigger falls beyond the invariant's bound.
    ProposingExecutor lock;
    lock.Insert(MakeTimed("L", {"x", "y"}, {{"x", "a", "y"}}, {{"x", "c LE 5"}}));
    lock.EventAttribute(Ev("a"), Stochastic(SimEventAttribute::Trigger, SimEventAttribute::Uniform, {10, 20}));
    lock.Reset(0);
    // The trigger is drawn from 10 to 20 but the invariant ends waiting at 5, so the proposal is
    // to wait 5 units with no event.
    EXPECT_EQ(lock.ProposeNextTransition(), ProposingExecutor::Proposal(0, 5));
    EXPECT_FALSE(lock.BreakBlocking());
    lock.ExecuteTime(5);
    EXPECT_EQ(lock.ProposeNextTransition(), ProposingExecutor::Proposal(0, tpTime::UnDef));
    EXPECT_TRUE(lock.BreakBlocking());
    // Reverting leaves the lock; the user may still execute the enabled event.
    EXPECT_TRUE(lock.RevertToStep(0));
    // After the revert the clock is back at 0, so time can pass again and the lock is not
    // reported.
    EXPECT_FALSE(lock.BreakBlocking());
    EXPECT_TRUE(lock.ExecuteEvent(Ev("a")));
}

TEST(ProposingExecutorTest, ProposalIsCachedAndDrawsNothing)
{
    ProposingExecutor e = Choice();
    e.EventAttribute(Ev("e1"), Stochastic(SimEventAttribute::Extern, SimEventAttribute::Exponential, {0, 100, 0.1}));
    e.EventAttribute(Ev("e2"), Stochastic(SimEventAttribute::Extern, SimEventAttribute::Uniform, {5, 50}));
    e.EventAttribute(Ev("e3"), Stochastic(SimEventAttribute::Trigger, SimEventAttribute::Gauss, {1, 60, 20, 5}));
    e.Reset(7);
    // Asking again must return the same proposal. A second call that drew new numbers would change
    // the rest of the seeded run, which the same-seed comparison below would catch.
    ProposingExecutor::Proposal first = e.ProposeNextTransition();
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(e.ProposeNextTransition(), first);
    std::vector<ProposingExecutor::Proposal> run = Steps(e, 20);
    EXPECT_EQ(run.front(), first);
    e.Reset(7);
    EXPECT_EQ(Steps(e, 20), run);
    e.Reset(8);
    // A different seed must change at least one of the 20 drawn delays or events.
    EXPECT_NE(Steps(e, 20), run);
}

TEST(ProposingExecutorTest, StochasticSchedulesStayInTheirBounds)
{
    struct Case {
        SimEventAttribute attr;
        long long lo, hi;
    };
    std::vector<Case> cases = {
        {Stochastic(SimEventAttribute::Extern, SimEventAttribute::Uniform, {3, 7}), 3, 7},
        {Stochastic(SimEventAttribute::Delay, SimEventAttribute::Exponential, {2, 9, 0.5}), 2, 9},
        {Stochastic(SimEventAttribute::Trigger, SimEventAttribute::Gauss, {10, 12, 11, 4}), 10, 12},
    };
    for (const Case& c : cases) {
        ProposingExecutor e;
        e.Insert(MakeTimed("S", {"x"}, {{"x", "s", "x"}}));
        e.EventAttribute(Ev("s"), c.attr);
        e.Reset(1);
        // last stays 0, so the final check only asserts that 50 draws moved time forward at all.
        tpTime::Type last = 0;
        for (const auto& p : Steps(e, 50)) {
            EXPECT_EQ(p.first, Ev("s"));
            EXPECT_GE(p.second, c.lo);
            EXPECT_LE(p.second, c.hi);
        }
        EXPECT_EQ(e.CurrentStep(), 50);
        EXPECT_GT(e.CurrentTime(), last);
    }
}

// Uniform gives each whole number from tmin to tmax the same chance, the bounds too.
TEST(ProposingExecutorTest, UniformDrawsEachWholeNumberAlike)
{
    ProposingExecutor e;
    e.Insert(MakeTimed("S", {"x"}, {{"x", "s", "x"}}));
    e.EventAttribute(Ev("s"), Stochastic(SimEventAttribute::Extern, SimEventAttribute::Uniform, {4, 8}));
    e.Reset(3);
    // With five values from 4 to 8, each should come up about 1000 times; the tolerance is 200.
    const int draws = 5000;
    std::map<tpTime::Type, int> counts;
    for (const auto& p : Steps(e, draws))
        ++counts[p.second];
    ASSERT_EQ(counts.size(), 5u);
    EXPECT_EQ(counts.begin()->first, 4);
    EXPECT_EQ(counts.rbegin()->first, 8);
    for (const auto& [delay, count] : counts)
        EXPECT_NEAR(count, draws / 5, draws / 25) << delay;
}

TEST(ProposingExecutorTest, DelayIsFrozenWhileDisabled)
{
    // d is possible in x only; a toggles between x and y every 4 units by priority guards.
    ProposingExecutor e;
    e.Insert(MakeTimed("D", {"x", "y"},
                       {{"x", "d", "x"}, {"x", "a", "y", "c GE 4", "c"}, {"y", "b", "x", "c GE 4", "c"}},
                       {{"x", "c LE 4"}, {"y", "c LE 4"}}));
    // A uniform schedule from 6 to 6 fixes the delay at exactly 6 units of enabled time.
    e.EventAttribute(Ev("d"), Stochastic(SimEventAttribute::Delay, SimEventAttribute::Uniform, {6, 6}));
    e.Reset(0);
    // 4 units in x (d at 4 of 6), 4 in y (frozen), 2 more in x: d occurs at time 10.
    std::vector<ProposingExecutor::Proposal> run = Steps(e, 3);
    EXPECT_EQ(run[0], ProposingExecutor::Proposal(Ev("a"), 4));
    EXPECT_EQ(run[1], ProposingExecutor::Proposal(Ev("b"), 4));
    EXPECT_EQ(run[2], ProposingExecutor::Proposal(Ev("d"), 2));
    EXPECT_EQ(e.CurrentTime(), 10);
}

TEST(ProposingExecutorTest, RevertThenStepReproduces)
{
    ProposingExecutor e = Choice();
    e.EventAttribute(Ev("e1"), Stochastic(SimEventAttribute::Extern, SimEventAttribute::Exponential, {0, 1000, 0.05}));
    e.EventAttribute(Ev("e2"), Stochastic(SimEventAttribute::Delay, SimEventAttribute::Uniform, {1, 30}));
    e.EventAttribute(Ev("e3"), Stochastic(SimEventAttribute::Trigger, SimEventAttribute::Gauss, {0, 40, 15, 6}));
    e.Reset(3);
    // The first ten steps only bring the run to step 10; the next ten are recorded as the tail to
    // replay.
    Steps(e, 10);
    std::vector<ProposingExecutor::Proposal> tail = Steps(e, 10);
    tpTime::Type endTime = e.CurrentTime();
    EXPECT_TRUE(e.RevertToStep(10));
    EXPECT_EQ(e.CurrentStep(), 10);
    EXPECT_EQ(Steps(e, 10), tail);
    EXPECT_EQ(e.CurrentTime(), endTime);
    // Step 21 lies beyond the current step 20, and -1 lies before step 0.
    EXPECT_FALSE(e.RevertToStep(21));
    EXPECT_FALSE(e.RevertToStep(-1));
    // After the trace is cleared to capacity 5, step 10 is no longer recorded and cannot be
    // reached.
    e.TraceClear(5);
    EXPECT_FALSE(e.RevertToStep(10));
}

namespace {
// A lamp on for 3 and off for 5 units beside a machine whose start is stochastic and whose
// work takes a triggered time, with one condition on the lamp's state and one between the
// machine's events.
ProposingExecutor LampAndMachine()
{
    ProposingExecutor e;
    // Guards and invariants on the same clock, reset on each change, fix the lamp at exactly 3
    // units on and 5 units off.
    e.Insert(MakeTimed("Lamp", {"on", "off"}, {{"on", "dark", "off", "c GE 3", "c"}, {"off", "lit", "on", "c GE 5", "c"}},
                       {{"on", "c LE 3"}, {"off", "c LE 5"}}));
    // start resets d; stop needs d >= 1 and busy forces d <= 9, so the trigger drawn from 1 to 8
    // always falls inside that window.
    e.Insert(MakeTimed("Machine", {"idle", "busy"}, {{"idle", "start", "busy", "", "d"}, {"busy", "stop", "idle", "d GE 1"}},
                       {{"busy", "d LE 9"}}));
    e.EventAttribute(Ev("start"), Stochastic(SimEventAttribute::Extern, SimEventAttribute::Exponential, {0, 30, 0.2}));
    e.EventAttribute(Ev("stop"), Stochastic(SimEventAttribute::Trigger, SimEventAttribute::Uniform, {1, 8}));
    SimConditionSet conditions;
    SimConditionAttribute off;
    off.Enabled(true);
    IndexSet offStates;
    // The "off" condition holds while component 0, the lamp, is in off.
    offStates.Insert(e.ExecutorAt(0).Generator().StateIndex("off"));
    off.StateSet(0, offStates);
    conditions.Attribute(conditions.Insert("off"), off);
    SimConditionAttribute working;
    working.Enabled(true);
    // "working" holds from each start until the next stop, so it measures the machine's busy
    // spells.
    working.IsEventCondition(true);
    EventSet start, stop;
    start.Insert("start");
    stop.Insert("stop");
    working.StartEvents(start);
    working.StopEvents(stop);
    conditions.Attribute(conditions.Insert("working"), working);
    e.Conditions(conditions);
    return e;
}

// Proposals until the step is reached.
void StepTo(ProposingExecutor& e, int step)
{
    while (e.CurrentStep() < step) {
        ProposingExecutor::Proposal p = e.ProposeNextTransition();
        // A step with no delay means the run is blocked. The assertion ends only this helper; the
        // caller goes on.
        ASSERT_NE(p.second, tpTime::UnDef);
        e.ExecuteTime(p.second);
        e.ExecuteEvent(p.first);
    }
}

std::vector<std::pair<long long, double>> Figures(const ProposingExecutor& e)
{
    std::vector<std::pair<long long, double>> out;
    for (Idx c : e.Conditions().Elements()) {
        // Each density is copied before Compile, so the executor's own samples are left as they
        // were. Every condition adds two figures: duration, then period.
        for (SampledDensityFunction d : {e.Condition(c).mDurationDensity, e.Condition(c).mPeriodDensity}) {
            d.Compile();
            out.emplace_back(d.Count(), d.Average());
        }
    }
    return out;
}
} // namespace

TEST(ProposingExecutorTest, RevertedRunsEqualTheStraightRun)
{
    const int steps = 60;
    for (long int seed : {1, 2, 3, 4, 5}) {
        SCOPED_TRACE(seed);
        ProposingExecutor straight = LampAndMachine();
        straight.Reset(seed);
        StepTo(straight, steps);

        ProposingExecutor replay = LampAndMachine();
        replay.Reset(seed);
        // A separate generator picks step counts and revert targets, so the executor's own seeded
        // draws are not disturbed.
        std::mt19937 choose{std::uint32_t(seed)};
        for (int reverts = 0; reverts < 15; ++reverts) {
            // Moves forward 0 to 8 steps, never past step 60.
            StepTo(replay, std::min(steps, replay.CurrentStep() + int(choose() % 9)));
            // Into the step a while, then back to a random earlier step.
            replay.ExecuteTime(std::min<tpTime::Type>(1, replay.ProposeNextTransition().second));
            // The target is any step from 0 to the current one, both included.
            int target = int(choose() % std::uint32_t(replay.CurrentStep() + 1));
            ASSERT_TRUE(replay.RevertToStep(target));
            // The straight run's sample at the target holds the state and time at which that step
            // began, which the revert must restore exactly.
            const LoggingExecutor::TraceSample& start = *straight.TraceAtStep(target);
            EXPECT_EQ(replay.CurrentParallelState(), start.State) << "step " << target;
            EXPECT_EQ(replay.CurrentTime(), start.Time);
        }
        StepTo(replay, steps);
        EXPECT_EQ(replay.CurrentParallelState(), straight.CurrentParallelState());
        EXPECT_EQ(replay.CurrentTime(), straight.CurrentTime());
        // Equal next proposals show that the revert also restored the state of the random draws.
        EXPECT_EQ(replay.ProposeNextTransition(), straight.ProposeNextTransition());
        // Compares every sample up to step 60, including the durations and events that the reverts
        // rewrote.
        for (int k = 0; k <= steps; ++k) {
            const LoggingExecutor::TraceSample* a = replay.TraceAtStep(k);
            const LoggingExecutor::TraceSample* b = straight.TraceAtStep(k);
            ASSERT_TRUE(a && b) << k;
            EXPECT_TRUE(a->State == b->State && a->Time == b->Time && a->Duration == b->Duration && a->Event == b->Event)
                << "sample " << k;
        }
        // The condition figures must match too, so each revert has to remove the samples gathered
        // after its target.
        EXPECT_EQ(Figures(replay), Figures(straight));
    }
}

TEST(ProposingExecutorTest, RevertGoesBackToTheClocksOfTheStepStart)
{
    ProposingExecutor e;
    e.Insert(MakeTimed("G", {"s0", "s1"}, {{"s0", "a", "s1", "c GE 3"}}));
    e.Reset(0);
    e.ExecuteTime(3);
    ASSERT_TRUE(e.ExecuteEvent(Ev("a")));
    ASSERT_TRUE(e.RevertToStep(0));
    EXPECT_EQ(e.CurrentTime(), 0);
    // The clock is 3 when a fires. The revert must bring it back to the 0 of the step start, not
    // keep the value at which a fired.
    EXPECT_EQ(e.CurrentParallelState().Value, std::vector<std::vector<tpTime::Type>>{{0}});
    // With the clock back at 0, the guard c >= 3 again needs 3 units of waiting.
    EXPECT_EQ(e.ProposeNextTransition(), ProposingExecutor::Proposal(Ev("a"), 3));
}

TEST(ProposingExecutorTest, ForeignAttributeTableIsRefused)
{
    ProposingExecutor e = Choice();
    TaNameSet<SimEventAttribute> foreign;
    SymbolTable other;
    foreign.SymbolTablep(&other);
    // A table built on another symbol table is refused with error 200.
    try {
        e.Alphabet(foreign);
        ADD_FAILURE() << "accepted";
    } catch (const Exception& ex) {
        EXPECT_EQ(ex.Id(), 200u);
    }
    TaNameSet<SimEventAttribute> attrs;
    attrs.Insert(Ev("e2"), Priority(4));
    e.Alphabet(attrs);
    EXPECT_EQ(e.EventAttribute(Ev("e2")).PriorityLevel(), 4);
    // The alphabet is still the three events of the composition.
    EXPECT_EQ(e.Alphabet().Size(), 3u);
}
