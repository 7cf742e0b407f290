#pragma once

#include "loggingexecutor.h"

#include "orvane/sets/simeventattribute.h"

#include <random>
#include <utility>

namespace orvane {

// A logging executor that proposes the next transition from the events' simulation
// attributes (SimEventAttribute) and draws stochastic event times.
//
// ProposeNextTransition() returns (event, delay), the same pair until the state or the
// time changes; it never changes the executor and never draws a random number. In order:
// 1. the enabled priority event of the highest level >= 0 (ties: lowest index), delay 0;
// 2. the earliest of: a priority event of level >= 0 that becomes enabled after a delay;
//    a stochastic event at its scheduled time, when it is enabled then; and (0, d) for a
//    trigger event that becomes enabled after d and so still has to be drawn. At equal
//    delays a priority event (higher level first) goes before a stochastic event before
//    passing time, then the lower index;
// 3. the enabled priority event of the highest negative level, delay 0;
// 4. (0, inf) when time may pass for ever, (0, u) up to the last delay u the invariants
//    allow, (0, undef) when the composition blocks: also when events are enabled but none
//    may be proposed now and the invariants let no time pass (a time lock, such as a
//    trigger scheduled beyond the invariant's bound). A blocking proposal raises the
//    blocking stop flag 2, so that a run ends there.
//
// Stochastic events are drawn from their density (Exponential: tmin, tmax, lambda;
// Uniform: tmin, tmax; Gauss: tmin, tmax, mue, sigma), truncated to [tmin, tmax] and
// rounded to whole time units, with a private std::mt19937_64 seeded by Reset(seed):
// - Trigger: drawn when the event is enabled after a step, dropped when it is not;
// - Delay: a remaining time that counts down only while the event could occur;
// - Extern: drawn from the reset on and again after it occurred (or when its time passed
//   while the event could not occur).
// Every draw happens while a step is executed; RevertToStep(k) restores the schedules and
// the generator's state stored with step k, so that stepping on reproduces the run.
class ProposingExecutor : public LoggingExecutor {
public:
    using Proposal = std::pair<Idx, tpTime::Type>;

    ProposingExecutor();
    ProposingExecutor(const ProposingExecutor& other);

    void Insert(const TimedGenerator& generator) override;
    void Clear() override;
    void Reset() override;
    void Reset(long int seed);
    bool ExecuteTime(tpTime::Type duration) override;
    bool ExecuteEvent(Idx ev) override;
    bool RevertToStep(int step) override;

    // The alphabet with each event's simulation attribute.
    const TaNameSet<SimEventAttribute>& Alphabet() const { return mSimEvents; }
    // Takes the attributes of the events that the alphabet has. Throws orvane::Exception
    // (200) for a set over another symbol table than the global event table.
    void Alphabet(const TaNameSet<SimEventAttribute>& attributes);
    const SimEventAttribute& EventAttribute(Idx ev) const;
    // Ignored for an event outside the alphabet.
    void EventAttribute(Idx ev, const SimEventAttribute& attr);

    Proposal ProposeNextTransition() const;

protected:
    void DoAssign(const Type& src) override;
    bool DoEqual(const Type& other) const override;

private:
    struct Schedule {
        Idx mEvent;
        bool mScheduled;
        tpTime::Type mTime;      // Trigger, Extern: when it is due
        long long mRemaining;    // Delay: how long it must still be possible
    };
    struct Memo {
        int mStep;
        std::vector<Schedule> mSchedules;
        std::mt19937_64 mRandom;
    };

    void InitSchedules();
    void UpdateSchedules(Idx occurred);
    void Remember();
    void FlagBlockingProposal();
    long long Draw(const SimEventAttribute& attr);
    double Uniform01();
    Proposal Compute() const;

    TaNameSet<SimEventAttribute> mSimEvents;
    long int mSeed = 0;
    std::mt19937_64 mRandom;
    std::vector<Schedule> mSchedules;
    std::deque<Memo> mMemos;
    mutable bool mProposalValid = false;
    mutable Proposal mProposal;
};

} // namespace orvane
