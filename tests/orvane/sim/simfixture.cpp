/*
 * Builds small timed generators for the simulation tests from compact text, and loads the
 * generators of an example project. MakeTimed inserts all states and makes the first one initial.
 * For each transition it inserts the event and the transition, parses the guard text through the
 * local Constraint helper, registers every clock that the guard or the reset list names, and
 * attaches guard and resets. Invariants are parsed the same way and attached to their named
 * states. SmallFactory walks the tokens of the project file and reads each System section it
 * finds.
 */
#include "simfixture.h"

#include "orvane/base/tokenreader.h"
#include "orvane/gen/system.h"

#include <sstream>

using namespace orvane;

namespace {
// Parses blank-separated triples of clock name, operator text and integer constant: "c GT 2 d LE
// 5" gives two elementary constraints. Reading stops at the first triple that fails to parse, so
// empty text gives an empty constraint.
TimeConstraint Constraint(const std::string& text)
{
    TimeConstraint c;
    std::istringstream in(text);
    std::string clock, op;
    long long k;
    while (in >> clock >> op >> k) {
        ElemConstraint::Operator o;
        ElemConstraint::OperatorFromText(op, o);
        c.Insert(clock, o, tpTime::Type(k));
    }
    return c;
}
} // namespace

TimedGenerator MakeTimed(const std::string& name, const std::vector<std::string>& states,
                         const std::vector<SimTrans>& transitions,
                         const std::vector<std::pair<std::string, std::string>>& invariants)
{
    TimedGenerator g;
    g.Name(name);
    for (const std::string& x : states)
        g.InsState(x);
    g.SetInitState(states.front());
    for (const SimTrans& t : transitions) {
        g.InsEvent(t.ev);
        g.SetTransition(t.x1, t.ev, t.x2);
        // Guard and resets are keyed by this index triple, which uses the indices that the two
        // states and the event now have.
        Transition tr(g.StateIndex(t.x1), g.EventIndex(t.ev), g.StateIndex(t.x2));
        TimeConstraint guard = Constraint(t.guard);
        // Every clock the guard mentions is entered into the generator before the guard is
        // attached.
        ClockSet used = guard.ActiveClocks();
        for (Idx c : used.Elements())
            g.InsClock(guard.ClockName(c));
        g.Guard(tr, guard);
        std::istringstream in(t.resets);
        ClockSet resets;
        std::string clock;
        while (in >> clock) {
            g.InsClock(clock);
            resets.Insert(clock);
        }
        g.Resets(tr, resets);
    }
    for (const auto& inv : invariants) {
        TimeConstraint c = Constraint(inv.second);
        ClockSet used = c.ActiveClocks();
        for (Idx clock : used.Elements())
            g.InsClock(c.ClockName(clock));
        g.Invariant(g.StateIndex(inv.first), c);
    }
    return g;
}

std::vector<TimedGenerator> SmallFactory()
{
    TokenReader tr(std::string(KEL_SOURCE_DIR) + "/examples/small-factory/small-factory.pro");
    std::vector<TimedGenerator> out;
    Token token;
    // Each System section is read whole and converted. Any other token is consumed singly so that
    // Peek moves on, and the loop ends when no token is left.
    while (tr.Peek(token)) {
        if (token.IsBegin("System")) {
            System system;
            system.Read(tr);
            out.emplace_back(system);
        } else {
            tr.Get(token);
        }
    }
    return out;
}
