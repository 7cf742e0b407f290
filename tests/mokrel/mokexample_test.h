#pragma once

#include "orvane/gen/system.h"

#include <string>
#include <vector>

// The small factory of two machines and a buffer between them, composed by hand: machine
// i starts with the controllable ai and finishes with bi; the buffer takes what machine 1
// finishes and gives it to machine 2. States are named after their parts, e.g. "I1_W2_F"
// (machine 1 idle, machine 2 working, buffer full).
inline orvane::System MokExampleFactory()
{
    orvane::System sys;
    sys.Name("factory");
    for (const char* ev : {"a1", "b1", "a2", "b2"})
        sys.InsEvent(ev);
    sys.SetControllable("a1");
    sys.SetControllable("a2");
    auto name = [](int m1, int m2, int b) {
        return std::string(m1 ? "W1" : "I1") + "_" + (m2 ? "W2" : "I2") + "_" + (b ? "F" : "E");
    };
    for (int m1 = 0; m1 < 2; ++m1)
        for (int m2 = 0; m2 < 2; ++m2)
            for (int b = 0; b < 2; ++b)
                sys.InsState(name(m1, m2, b));
    for (int m1 = 0; m1 < 2; ++m1)
        for (int m2 = 0; m2 < 2; ++m2)
            for (int b = 0; b < 2; ++b) {
                std::string x = name(m1, m2, b);
                if (!m1)
                    sys.SetTransition(x, "a1", name(1, m2, b));
                if (m1 && !b)
                    sys.SetTransition(x, "b1", name(0, m2, 1));
                if (!m2 && b)
                    sys.SetTransition(x, "a2", name(m1, 1, 0));
                if (m2)
                    sys.SetTransition(x, "b2", name(m1, 0, b));
            }
    sys.SetInitState(name(0, 0, 0));
    sys.SetMarkedState(name(0, 0, 0));
    return sys;
}

// A generator of n states in a ring with a few chords, for the size tests.
inline orvane::Generator MokRingGenerator(int n)
{
    orvane::Generator gen;
    gen.InsEvent("next");
    gen.InsEvent("skip");
    gen.InsEvent("back");
    std::vector<orvane::Idx> states;
    for (int i = 0; i < n; ++i)
        states.push_back(gen.InsState("q" + std::to_string(i)));
    for (int i = 0; i < n; ++i) {
        gen.SetTransition(states[i], gen.EventIndex("next"), states[(i + 1) % n]);
        if (i % 5 == 0)
            gen.SetTransition(states[i], gen.EventIndex("skip"), states[(i + 7) % n]);
        if (i % 11 == 0)
            gen.SetTransition(states[i], gen.EventIndex("back"), states[(i + n - 3) % n]);
    }
    gen.SetInitState(states[0]);
    gen.SetMarkedState(states[0]);
    return gen;
}
