#pragma once

// The model of the simulation benchmarks.
#include "orvane/sim/deviceexecutor.h"

#include <string>

namespace orvane {

// n components of `states` states in a ring each. Component i moves on its private event
// in even states and on "s<i>" in odd ones; component i+1 follows "s<i>" in every state
// with a self-loop, so every shared event synchronises two components and nothing blocks.
inline DeviceExecutor Ring(int n, int states, bool stochastic)
{
    DeviceExecutor e;
    for (int i = 0; i < n; ++i) {
        TimedGenerator g;
        g.Name("C" + std::to_string(i));
        for (int x = 1; x <= states; ++x)
            g.InsState("x" + std::to_string(x));
        g.SetInitState("x1");
        std::string own = "s" + std::to_string(i);
        std::string before = "s" + std::to_string((i + n - 1) % n);
        g.InsEvent(own);
        g.InsEvent(before);
        g.InsEvent("p" + std::to_string(i));
        for (int x = 1; x <= states; ++x) {
            std::string from = "x" + std::to_string(x);
            std::string to = "x" + std::to_string(x % states + 1);
            g.SetTransition(from, x % 2 ? own : "p" + std::to_string(i), to);
            if (before != own)
                g.SetTransition(from, before, from);
        }
        e.Insert(g);
    }
    if (stochastic) {
        for (Idx ev : e.ParallelExecutor::Alphabet().Elements()) {
            SimEventAttribute a;
            a.SetStochastic(SimEventAttribute::Trigger, SimEventAttribute::Exponential, {0, 100, 0.2});
            e.EventAttribute(ev, a);
        }
    }
    e.TraceClear(1000);
    e.Reset(0);
    return e;
}

} // namespace orvane
