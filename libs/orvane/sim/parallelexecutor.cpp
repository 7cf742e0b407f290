/*
 * Runs timed generators in lock step as one composition. Each component is an Executor over its
 * own copy of a generator, and mParticipants lists, for each event of the union alphabet, the
 * components whose alphabet has it. UpdateState derives the composite state, the delays all
 * components allow and the enabled and disabled events; each method that changes a component calls
 * it last, so these caches match the components. An event runs only in its participating
 * components and counts as one step; a time step goes to every component and adds to the time.
 */
#include "parallelexecutor.h"

#include <algorithm>

namespace orvane {

ParallelExecutor::ParallelExecutor()
{
    Name("Executor");
}

ParallelExecutor::ParallelExecutor(const ParallelExecutor& other) : Type(other)
{
    Name(other.Name());
    // The copy takes the source's components, step and time through DoAssign.
    ParallelExecutor::DoAssign(other);
}

ParallelExecutor::~ParallelExecutor() = default;

void ParallelExecutor::Insert(const TimedGenerator& generator)
{
    mExecutors.emplace_back(generator);
    const EventSet& events = mExecutors.back().Alphabet();
    for (Idx ev : events.Elements())
        mAlphabet.Insert(ev);
    // Rebuilt for the whole alphabet, since a new component may share events with earlier ones;
    // built in the order of mAlphabet.Elements(), which the binary searches in EventDelays and
    // ExecuteEvent rely on.
    mParticipants.clear();
    for (Idx ev : mAlphabet.Elements()) {
        Participants p{ev, {}, {}};
        for (int i = 0; i < Size(); ++i) {
            if (mExecutors[std::size_t(i)].Alphabet().Exists(ev))
                p.mComponents.push_back(i);
        }
        mParticipants.push_back(std::move(p));
    }
    // Adding a component restarts the composition.
    Reset();
}

void ParallelExecutor::Clear()
{
    mExecutors.clear();
    mAlphabet.Clear();
    mParticipants.clear();
    Reset();
}

const TimedGenerator* ParallelExecutor::ComponentGenerator(int i) const
{
    if (i < 0 || i >= Size())
        return nullptr;
    return &mExecutors[std::size_t(i)].Generator();
}

const EventSet* ParallelExecutor::ComponentAlphabet(int i) const
{
    if (i < 0 || i >= Size())
        return nullptr;
    return &mExecutors[std::size_t(i)].Alphabet();
}

void ParallelExecutor::Reset()
{
    for (Executor& e : mExecutors)
        e.Reset();
    mStep = 0;
    mTime = 0;
    UpdateState();
}

bool ParallelExecutor::CurrentParallelState(const ParallelTimedState& state)
{
    // Needs one state and one clock vector per component.
    if (state.State.size() != mExecutors.size() || state.Value.size() != mExecutors.size())
        return false;
    // Every component is checked before any is set, so a misfit changes nothing.
    for (std::size_t i = 0; i < mExecutors.size(); ++i) {
        if (!mExecutors[i].Fits(state.State[i], state.Value[i]))
            return false;
    }
    for (std::size_t i = 0; i < mExecutors.size(); ++i)
        mExecutors[i].CurrentState(state.State[i], state.Value[i]);
    UpdateState();
    return true;
}

void ParallelExecutor::UpdateState()
{
    mState.State.resize(mExecutors.size());
    mState.Value.resize(mExecutors.size());
    // Time may pass only by delays that every component allows.
    mTimeDelays = DelaySet::All();
    for (std::size_t i = 0; i < mExecutors.size(); ++i) {
        mState.State[i] = mExecutors[i].CurrentState();
        mState.Value[i] = mExecutors[i].ClockValues();
        mTimeDelays.Intersect(mExecutors[i].EnabledDelays());
    }
    mEnabledEvents.Clear();
    mDisabledEvents.Clear();
    for (Participants& p : mParticipants) {
        // An event's delays start from the common time delays and shrink by each participant's;
        // once empty, no further component can add any.
        p.mDelays = mTimeDelays;
        for (int i : p.mComponents) {
            if (p.mDelays.Empty())
                break;
            p.mDelays.Intersect(mExecutors[std::size_t(i)].EventDelays(p.mEvent));
        }
        // Enabled means it can occur after delay 0, that is now.
        if (p.mDelays.Contains(0))
            mEnabledEvents.Inject(p.mEvent);
        else
            mDisabledEvents.Inject(p.mEvent);
    }
}

TimeInterval ParallelExecutor::EnabledTime() const
{
    return mTimeDelays.FromZero();
}

DelaySet ParallelExecutor::EventDelays(Idx ev) const
{
    auto pos = std::lower_bound(mParticipants.begin(), mParticipants.end(), ev,
                                [](const Participants& p, Idx e) { return p.mEvent < e; });
    if (pos == mParticipants.end() || pos->mEvent != ev)
        return DelaySet();
    return pos->mDelays;
}

bool ParallelExecutor::IsBlocking() const
{
    // A negative EarliestFrom(1) is taken to mean no delay of 1 or more can pass.
    return mEnabledEvents.Empty() && mTimeDelays.EarliestFrom(1) < 0;
}

bool ParallelExecutor::ExecuteTime(tpTime::Type duration)
{
    // Refused before any component moves, so a refusal leaves the state as it was.
    if (duration == tpTime::UnDef || duration == tpTime::Max || duration < 0 || !mTimeDelays.Contains(duration))
        return false;
    for (Executor& e : mExecutors)
        e.ExecuteTime(duration);
    mTime = tpTime::Sum(mTime, duration);
    UpdateState();
    return true;
}

bool ParallelExecutor::ExecuteEvent(Idx ev)
{
    if (ev == 0 || !mEnabledEvents.Exists(ev))
        return false;
    auto pos = std::lower_bound(mParticipants.begin(), mParticipants.end(), ev,
                                [](const Participants& p, Idx e) { return p.mEvent < e; });
    // pos is found, since an enabled event belongs to the alphabet and so has a Participants
    // entry.
    for (int i : pos->mComponents)
        mExecutors[std::size_t(i)].ExecuteEvent(ev);
    // One step per event, however many components took part.
    ++mStep;
    UpdateState();
    return true;
}

void ParallelExecutor::DoAssign(const Type& src)
{
    auto* other = dynamic_cast<const ParallelExecutor*>(&src);
    if (!other || other == this)
        return;
    // The name is not copied here.
    mExecutors = other->mExecutors;
    mAlphabet = other->mAlphabet;
    mParticipants = other->mParticipants;
    mStep = other->mStep;
    mTime = other->mTime;
    UpdateState();
}

bool ParallelExecutor::DoEqual(const Type& other) const
{
    auto* o = dynamic_cast<const ParallelExecutor*>(&other);
    if (!o || o->Size() != Size())
        return false;
    // Equality compares only the components' generators in order, not their states, step or time.
    for (int i = 0; i < Size(); ++i) {
        if (!(ExecutorAt(i).Generator() == o->ExecutorAt(i).Generator()))
            return false;
    }
    return true;
}

} // namespace orvane
