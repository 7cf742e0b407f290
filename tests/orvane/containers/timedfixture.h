#pragma once

#include "orvane/gen/timedgenerator.h"

// p -a-> q -b-> p, with a clock c1: p has the invariant c1 <= 5, a is guarded by c1 > 2
// and resets c1; p is initial, q marked.
struct TimedFixture {
    orvane::Idx a = 0, b = 0, p = 0, q = 0;
    orvane::Transition pa, qb;

    void Build(orvane::TimedGenerator& g)
    {
        using orvane::ElemConstraint;
        g.Name("timed");
        a = g.InsEvent("a");
        b = g.InsEvent("b");
        p = g.InsInitState("p");
        q = g.InsMarkedState("q");
        pa = orvane::Transition(p, a, q);
        qb = orvane::Transition(q, b, p);
        g.SetTransition(pa);
        g.SetTransition(qb);
        g.InsClock("c1");
        orvane::TimeConstraint guard;
        guard.Insert("c1", ElemConstraint::GreaterThan, 2);
        g.Guard(pa, guard);
        orvane::ClockSet resets;
        resets.Insert("c1");
        g.Resets(pa, resets);
        orvane::TimeConstraint invariant;
        invariant.Insert("c1", ElemConstraint::LessEqual, 5);
        g.Invariant(p, invariant);
    }
};
