#pragma once

#include "delayset.h"

#include "orvane/gen/timedgenerator.h"
#include "orvane/sets/timeinterval.h"

#include <unordered_map>
#include <vector>

namespace orvane {

// Executes one timed generator: its current discrete state and the values of its clocks.
//
// The executor keeps a copy of the generator whose sets are locked when it is made and
// never changed afterwards, so that another thread may read them (by untracked walks over
// their elements) while this executor steps. Stepping itself never touches those sets: the
// guards, invariants and resets are compiled into plain tables on construction.
//
// Semantics, in whole time units:
// - Time may pass by d when the invariant of the current state holds at every delay from 0
//   to d (EnabledTime); clocks then grow by d, saturating below tpTime::Max.
// - An event is enabled when a transition with it leaves the current state whose guard
//   holds now and whose target's invariant holds after the transition's resets.
// - Executing an event takes the first such transition in (from, event, to) order, resets
//   its clocks to 0 and enters its target.
// - Reset enters the lowest initial state with every clock at 0.
class Executor {
public:
    // Throws orvane::Exception (id 200) for a generator without an initial state, one that
    // fails Valid(), or one whose events are not named in the global event symbol table.
    explicit Executor(const TimedGenerator& generator);
    Executor(const Executor& other);
    Executor& operator=(const Executor& other);

    const TimedGenerator& Generator() const { return mGenerator; }
    const EventSet& Alphabet() const { return mAlphabet; }
    // The generator's clocks, in the order of ClockValues().
    const std::vector<Idx>& Clocks() const { return mClocks; }

    void Reset();
    Idx CurrentState() const { return mState; }
    const std::vector<tpTime::Type>& ClockValues() const { return mValues; }
    // Restores a state taken from CurrentState() and ClockValues(); false (and no change)
    // for a state the generator lacks or a clock vector of another size.
    bool CurrentState(Idx state, const std::vector<tpTime::Type>& values);
    bool Fits(Idx state, const std::vector<tpTime::Type>& values) const
    {
        return mPositions.count(state) && values.size() == mClocks.size();
    }

    // The delays d >= 0 that the invariant of the current state allows.
    const DelaySet& EnabledDelays() const { return mTimeDelays; }
    TimeInterval EnabledTime() const;
    // The delays after which ev could occur (inside EnabledDelays()); empty for an event
    // that no transition from the current state carries.
    DelaySet EventDelays(Idx ev) const;
    bool IsEnabled(Idx ev) const { return EventDelays(ev).Contains(0); }
    EventSet EnabledEvents() const;

    // False and no change for a delay that is undefined, infinite, negative or not allowed.
    bool ExecuteTime(tpTime::Type duration);
    // False and no change for an event that is not enabled.
    bool ExecuteEvent(Idx ev);

private:
    struct Constraint {
        int mClock;
        ElemConstraint::Operator mOp;
        tpTime::Type mConstant;
    };
    struct Edge {
        Idx mEvent;
        Idx mTarget;
        std::vector<Constraint> mGuard;
        std::vector<int> mResets;
    };
    struct StateInfo {
        std::vector<Constraint> mInvariant;
        std::vector<Edge> mEdges;  // in (event, target) order
    };

    void Compile();
    void UpdateTime();
    const StateInfo& Info(Idx state) const { return mInfos[mPositions.at(state)]; }
    // The delays at which every constraint holds, the clock values given (reset clocks 0).
    DelaySet Delays(const std::vector<Constraint>& constraints, const std::vector<int>* resets) const;
    std::vector<int> ClockPositions(const ClockSet& clocks) const;
    std::vector<Constraint> CompileConstraint(const TimeConstraint& constraint) const;

    TimedGenerator mGenerator;
    EventSet mAlphabet;
    std::vector<Idx> mClocks;
    std::unordered_map<Idx, std::size_t> mPositions;
    std::vector<StateInfo> mInfos;
    Idx mInitialState = 0;

    Idx mState = 0;
    std::vector<tpTime::Type> mValues;
    DelaySet mTimeDelays;
};

} // namespace orvane
