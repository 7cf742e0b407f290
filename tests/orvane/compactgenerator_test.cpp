#include "orvane/gen/compactgenerator.h"
#include "orvane/sets/symboltable.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <vector>

using namespace orvane;

namespace {

// The states reached from seeds over the transitions, forward or backward, by sweeping the
// whole relation until nothing changes.
std::set<Idx> Fixpoint(const vGenerator& g, const StateSet& seeds, bool backward)
{
    std::set<Idx> reached(seeds.Elements().begin(), seeds.Elements().end());
    for (bool changed = true; changed;) {
        changed = false;
        for (const Transition& t : g.TransRel().Elements()) {
            const Idx from = backward ? t.X2 : t.X1, to = backward ? t.X1 : t.X2;
            if (reached.count(from) && reached.insert(to).second)
                changed = true;
        }
    }
    return reached;
}

std::set<Idx> Elements(const StateSet& set)
{
    return {set.Elements().begin(), set.Elements().end()};
}

} // namespace

// Dense and sparse state indices (positions through an array or a search), events of the
// global table and of a table whose indices are far apart: the compact form keeps every
// transition, and the reachable sets agree with a plain sweep over the relation.
TEST(CompactGeneratorTest, RandomGeneratorsAgreeWithPlainSweeps)
{
    SymbolTable sparse;
    for (int i = 0; i < 5000; ++i)
        sparse.InsEntry("filler" + std::to_string(i));
    std::mt19937 random(41);
    for (int round = 0; round < 120; ++round) {
        Generator g;
        if (round % 2)
            g.EventSymbolTablep(&sparse);
        std::vector<Idx> events;
        for (int e = 0; e < 1 + int(random() % 4); ++e)
            events.push_back(g.InsEvent("ev" + std::to_string(e)));
        const Idx n = 1 + random() % 30;
        const Idx spread = round % 3 == 0 ? 100000 : 2 * n;
        std::vector<Idx> states;
        while (states.size() < n) {
            const Idx x = 1 + random() % spread;
            if (g.InsState(x))
                states.push_back(x);
        }
        for (Idx x : states) {
            if (random() % 4 == 0)
                g.SetMarkedState(x);
            if (random() % 6 == 0)
                g.SetInitState(x);
            for (Idx ev : events) {
                for (int t = int(random() % 3); t > 0; --t)
                    g.SetTransition(x, ev, states[random() % states.size()]);
            }
        }

        const CompactGenerator c(g);
        std::vector<Transition> back;
        for (std::uint32_t q = 0; q < c.Size(); ++q) {
            for (const CompactGenerator::Edge* edge = c.Begin(q); edge != c.End(q); ++edge)
                back.emplace_back(c.StateIndex(q), c.Event(edge->mEv), c.StateIndex(edge->mTo));
        }
        ASSERT_EQ(back, std::vector<Transition>(g.TransRel().Elements().begin(), g.TransRel().Elements().end()))
            << g.ToString();
        EXPECT_EQ(Elements(g.AccessibleSet()), Fixpoint(g, g.InitStates(), false)) << g.ToString();
        EXPECT_EQ(Elements(g.CoaccessibleSet()), Fixpoint(g, g.MarkedStates(), true)) << g.ToString();
    }
}
