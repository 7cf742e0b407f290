#pragma once

#include "executor.h"

#include "orvane/base/type.h"

#include <vector>

namespace orvane {

// The synchronous product of timed generators, in insertion order.
//
// All components name their events in the one global event symbol table. An event is
// enabled when every component whose alphabet has it enables it; a component without the
// event does not take part. Time may pass by d when every component lets it pass
// (EnabledTime() is the intersection). CurrentStep() counts executed events,
// CurrentTime() sums the time steps (saturating below tpTime::Max).
//
// ExecuteTime and ExecuteEvent check their arguments themselves: an undefined, negative or
// too long delay, or an event that is not enabled, gives false and changes nothing, so a
// worker thread may call them without the guards of a user interface.
class ParallelExecutor : public Type {
public:
    // One discrete state per component, and each component's clock values (in the order
    // of that component's Clocks()).
    struct ParallelTimedState {
        std::vector<Idx> State;
        std::vector<std::vector<tpTime::Type>> Value;
        bool operator==(const ParallelTimedState& other) const
        {
            return State == other.State && Value == other.Value;
        }
        bool operator!=(const ParallelTimedState& other) const { return !(*this == other); }
    };

    ParallelExecutor();
    ParallelExecutor(const ParallelExecutor& other);
    ~ParallelExecutor() override;

    void Name(const std::string& name) override { mName = name; }
    const std::string& Name() const override { return mName; }

    // Appends a component running a copy of the generator; throws orvane::Exception (200)
    // for a generator the Executor refuses.
    virtual void Insert(const TimedGenerator& generator);
    void Clear() override;
    int Size() const { return int(mExecutors.size()); }
    // Component i (0 <= i < Size()).
    const Executor& ExecutorAt(int i) const { return mExecutors.at(std::size_t(i)); }
    // Null outside 0 ... Size()-1.
    const TimedGenerator* ComponentGenerator(int i) const;
    const EventSet* ComponentAlphabet(int i) const;
    // The union of the components' alphabets.
    const EventSet& Alphabet() const { return mAlphabet; }
    // The event's name, or its index when it has none.
    std::string EStr(Idx ev) const { return mAlphabet.Str(ev); }

    virtual void Reset();
    int CurrentStep() const { return mStep; }
    tpTime::Type CurrentTime() const { return mTime; }
    const ParallelTimedState& CurrentParallelState() const { return mState; }
    // Sets the state of every component, the step and the time; false and no change for a
    // state that does not fit the components.
    virtual bool CurrentParallelState(const ParallelTimedState& state);

    const EventSet& EnabledEvents() const { return mEnabledEvents; }
    const EventSet& DisabledEvents() const { return mDisabledEvents; }
    TimeInterval EnabledTime() const;
    const DelaySet& EnabledDelays() const { return mTimeDelays; }
    // The delays after which ev could occur: inside EnabledDelays(), in every component.
    DelaySet EventDelays(Idx ev) const;
    bool IsEnabled(Idx ev) const { return mEnabledEvents.Exists(ev); }
    // No event is enabled and no time can pass.
    bool IsBlocking() const;

    virtual bool ExecuteTime(tpTime::Type duration);
    virtual bool ExecuteEvent(Idx ev);

protected:
    void DoAssign(const Type& src) override;
    bool DoEqual(const Type& other) const override;
    // Called after every change of the state.
    void UpdateState();
    void CurrentStepTime(int step, tpTime::Type time)
    {
        mStep = step;
        mTime = time;
    }

private:
    std::string mName;
    std::vector<Executor> mExecutors;
    EventSet mAlphabet;
    // For each event of the alphabet, in index order, the components that have it and the
    // delays after which it could occur from the current state.
    struct Participants {
        Idx mEvent;
        std::vector<int> mComponents;
        DelaySet mDelays;
    };
    std::vector<Participants> mParticipants;
    int mStep = 0;
    tpTime::Type mTime = 0;
    ParallelTimedState mState;
    EventSet mEnabledEvents;
    EventSet mDisabledEvents;
    DelaySet mTimeDelays;
};

} // namespace orvane
