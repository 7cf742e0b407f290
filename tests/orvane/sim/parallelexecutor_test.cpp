#include "simfixture.h"

#include "orvane/sim/parallelexecutor.h"

#include <gtest/gtest.h>

using namespace orvane;

namespace {
Idx Ev(const std::string& name)
{
    return SymbolTable::GlobalEventSymbolTablep()->Index(name);
}

// G1 with a, s (shared); G2 with s, b; G3 lacks a transition for s in its initial state.
ParallelExecutor Composition()
{
    ParallelExecutor e;
    e.Insert(MakeTimed("G1", {"p", "q"}, {{"p", "a", "q"}, {"q", "s", "p"}}));
    e.Insert(MakeTimed("G2", {"u", "v"}, {{"u", "s", "v"}, {"v", "b", "u"}}));
    return e;
}
} // namespace

TEST(ParallelExecutorTest, SharedAndPrivateEvents)
{
    ParallelExecutor e = Composition();
    struct Case {
        std::string event;
        bool executes;
        std::vector<std::string> states;  // after the event
    };
    // a is private to G1; s needs both (G1 in q, G2 in u); b needs G2 in v.
    std::vector<Case> cases = {
        {"s", false, {"p", "u"}}, {"b", false, {"p", "u"}}, {"a", true, {"q", "u"}},
        {"a", false, {"q", "u"}}, {"s", true, {"p", "v"}},  {"b", true, {"p", "u"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(e.ExecuteEvent(Ev(c.event)), c.executes) << c.event;
        for (int i = 0; i < 2; ++i)
            EXPECT_EQ(e.ExecutorAt(i).Generator().StateName(e.CurrentParallelState().State[std::size_t(i)]),
                      c.states[std::size_t(i)])
                << c.event;
    }
    EXPECT_EQ(e.CurrentStep(), 3);
    // Enabled and disabled events split the alphabet.
    EventSet all = e.EnabledEvents();
    all.InsertSet(e.DisabledEvents());
    EXPECT_EQ(all, e.Alphabet());
    EXPECT_TRUE(e.EnabledEvents().Exists(Ev("a")));
    EXPECT_FALSE(e.DisabledEvents().Exists(Ev("a")));
}

TEST(ParallelExecutorTest, ComponentLackingTheEventBlocksIt)
{
    ParallelExecutor e = Composition();
    e.Insert(MakeTimed("G3", {"w", "z"}, {{"z", "s", "w"}, {"w", "c", "z"}}));
    e.ExecuteEvent(Ev("a"));
    EXPECT_FALSE(e.IsEnabled(Ev("s")));
    EXPECT_TRUE(e.ExecuteEvent(Ev("c")));
    EXPECT_TRUE(e.ExecuteEvent(Ev("s")));
}

TEST(ParallelExecutorTest, RefusedGenerators)
{
    ParallelExecutor e;
    TimedGenerator noInit;
    noInit.InsState("x");
    TimedGenerator foreign = MakeTimed("F", {"x"}, {{"x", "a", "x"}});
    SymbolTable other;
    foreign.EventSymbolTablep(&other);
    for (const TimedGenerator* g : {&noInit, &foreign}) {
        try {
            e.Insert(*g);
            ADD_FAILURE() << "inserted";
        } catch (const Exception& ex) {
            EXPECT_EQ(ex.Id(), 200u);
        }
    }
    EXPECT_EQ(e.Size(), 0);
    EXPECT_EQ(e.ComponentGenerator(0), nullptr);
    EXPECT_EQ(e.ComponentAlphabet(-1), nullptr);
}

TEST(ParallelExecutorTest, TimeWithGuardsInvariantsAndResets)
{
    // p: c <= 5; a guarded by c > 2 resets c; q: no invariant; b guarded c >= 3.
    ParallelExecutor e;
    e.Insert(MakeTimed("T", {"p", "q"}, {{"p", "a", "q", "c GT 2", "c"}, {"q", "b", "p", "c GE 3"}}, {{"p", "c LE 5"}}));
    struct Step {
        std::string what;  // "t" time, else event name
        tpTime::Type delay;
        bool ok;
        tpTime::Type time;
        std::string enabled;
    };
    std::vector<Step> steps = {
        {"a", 0, false, 0, ""},   {"t", 6, false, 0, ""},  {"t", -1, false, 0, ""}, {"t", tpTime::UnDef, false, 0, ""},
        {"t", 2, true, 2, ""},    {"a", 0, false, 2, ""},  {"t", 1, true, 3, "a"},  {"t", 2, true, 5, "a"},
        {"t", 1, false, 5, "a"},  {"a", 0, true, 5, ""},   {"t", 3, true, 8, "b"},  {"b", 0, true, 8, "a"},
    };
    for (const Step& s : steps) {
        bool ok = s.what == "t" ? e.ExecuteTime(s.delay) : e.ExecuteEvent(Ev(s.what));
        EXPECT_EQ(ok, s.ok) << s.what << " " << s.delay;
        EXPECT_EQ(e.CurrentTime(), s.time) << s.what << " " << s.delay;
        std::string enabled;
        for (Idx ev : e.EnabledEvents().Elements())
            enabled += e.EStr(ev);
        EXPECT_EQ(enabled, s.enabled) << s.what << " " << s.delay;
    }
    // Back in p after b: c was not reset by b (c = 3), so only 2 more units may pass.
    EXPECT_EQ(e.EnabledTime().UB(), 2);
    EXPECT_FALSE(e.EnabledTime().In(3));
}

TEST(ParallelExecutorTest, TimeSaturatesBelowInfinity)
{
    EXPECT_EQ(tpTime::Sum(tpTime::Max - 1, 5), tpTime::Max - 1);
    EXPECT_EQ(tpTime::Sum(tpTime::Min + 1, -5), tpTime::Min + 1);
    EXPECT_EQ(tpTime::Sum(tpTime::Max, 1), tpTime::Max);
    EXPECT_EQ(tpTime::Sum(tpTime::UnDef, 1), tpTime::UnDef);
    EXPECT_EQ(tpTime::Sum(3, 4), 7);
    ParallelExecutor e;
    e.Insert(MakeTimed("L", {"x"}, {{"x", "a", "x"}}));
    EXPECT_TRUE(e.ExecuteTime(tpTime::Max - 1));
    EXPECT_TRUE(e.ExecuteTime(tpTime::Max - 1));
    EXPECT_EQ(e.CurrentTime(), tpTime::Max - 1);
    EXPECT_FALSE(e.ExecuteTime(tpTime::Max));
}

TEST(ParallelExecutorTest, SmallFactoryComposes)
{
    ParallelExecutor e;
    for (const TimedGenerator& g : SmallFactory())
        e.Insert(g);
    ASSERT_EQ(e.Size(), 3);
    EXPECT_EQ(e.Alphabet().Size(), 4u);
    // Only alpha_1 can start: beta_1 needs Machine1 busy, alpha_2 a full buffer.
    EXPECT_EQ(e.EnabledEvents().Size(), 1u);
    EXPECT_TRUE(e.ExecuteEvent(Ev("alpha_1")));
    EXPECT_TRUE(e.ExecuteEvent(Ev("beta_1")));
    EXPECT_TRUE(e.IsEnabled(Ev("alpha_2")));
    EXPECT_FALSE(e.IsEnabled(Ev("beta_1")));
    EXPECT_TRUE(e.EnabledTime().In(1000));
}
