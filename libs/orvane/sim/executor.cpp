/*
 * Runs one timed generator step by step on tables compiled from a private, locked copy of it.
 * Compile turns each state's invariant and each transition's guard and resets into clock positions
 * and constants, grouped by source state. Delays turns any such constraint list into the range of
 * delays at which it holds for the current clock values. UpdateTime refreshes the current state's
 * allowed delays in mTimeDelays after every change, and ExecuteTime, ExecuteEvent and EventDelays
 * all check against them.
 */
#include "executor.h"

#include <algorithm>
#include <sstream>

namespace orvane {

namespace {
[[noreturn]] void Refuse(const TimedGenerator& generator, const std::string& why)
{
    std::ostringstream message;
    message << generator.Mention() << " " << why << "\n";
    throw Exception("Executor::Executor", message.str(), 200, false);
}
} // namespace

Executor::Executor(const TimedGenerator& generator) : mGenerator(generator)
{
    // Each check throws through Refuse before anything is compiled, so a refused generator never
    // yields an executor.
    if (generator.EventSymbolTablep() != SymbolTable::GlobalEventSymbolTablep())
        Refuse(generator, "names its events in another symbol table");
    if (generator.InitStates().Empty())
        Refuse(generator, "has no initial state");
    if (!generator.Valid())
        Refuse(generator, "is not valid");
    Compile();
    Reset();
}

Executor::Executor(const Executor& other) : mGenerator(other.mGenerator)
{
    // The tables are rebuilt for this object's own generator copy, locking its sets, before the
    // state is copied over.
    Compile();
    mState = other.mState;
    mValues = other.mValues;
    mTimeDelays = other.mTimeDelays;
}

Executor& Executor::operator=(const Executor& other)
{
    if (&other != this) {
        mGenerator = other.mGenerator;
        Compile();
        mState = other.mState;
        mValues = other.mValues;
        mTimeDelays = other.mTimeDelays;
    }
    return *this;
}

void Executor::Compile()
{
    // Private, locked sets: readers in other threads walk them while this executor steps.
    mGenerator.Alphabet().Lock();
    mGenerator.States().Lock();
    mGenerator.TransRel().Lock();
    mGenerator.InitStates().Lock();
    mGenerator.MarkedStates().Lock();
    mGenerator.Clocks().Lock();
    for (const Transition& t : mGenerator.TransRel().Elements())
        mGenerator.Resets(t).Lock();

    mAlphabet.Clear();
    for (Idx ev : mGenerator.Alphabet().Elements())
        mAlphabet.Insert(ev);
    mAlphabet.Lock();
    // ClockPositions and CompileConstraint look clocks up by binary search, so they rely on the
    // clocks arriving here in ascending order.
    mClocks.assign(mGenerator.Clocks().Elements().begin(), mGenerator.Clocks().Elements().end());
    mPositions.clear();
    mInfos.clear();
    for (Idx x : mGenerator.States().Elements()) {
        mPositions.emplace(x, mInfos.size());
        StateInfo info;
        info.mInvariant = CompileConstraint(mGenerator.Invariant(x));
        mInfos.push_back(std::move(info));
    }
    for (const Transition& t : mGenerator.TransRel().Elements()) {
        Edge edge{t.Ev, t.X2, CompileConstraint(mGenerator.Guard(t)), ClockPositions(mGenerator.Resets(t))};
        // Each transition's edge goes to its source state; walking TransRel in order gives each
        // state's edges the order in which ExecuteEvent tries them.
        mInfos[mPositions.at(t.X1)].mEdges.push_back(std::move(edge));
    }
    mInitialState = *mGenerator.InitStates().Elements().begin();
}

std::vector<int> Executor::ClockPositions(const ClockSet& clocks) const
{
    std::vector<int> positions;
    for (Idx clock : clocks.Elements()) {
        auto pos = std::lower_bound(mClocks.begin(), mClocks.end(), clock);
        // Clocks that the generator does not declare are left out, so a reset of one has no
        // effect.
        if (pos != mClocks.end() && *pos == clock)
            positions.push_back(int(pos - mClocks.begin()));
    }
    return positions;
}

std::vector<Executor::Constraint> Executor::CompileConstraint(const TimeConstraint& constraint) const
{
    std::vector<Constraint> out;
    for (auto it = constraint.Begin(); it != constraint.End(); ++it) {
        auto pos = std::lower_bound(mClocks.begin(), mClocks.end(), it->Clock());
        out.push_back({int(pos - mClocks.begin()), it->CompOperator(), it->TimeConstant()});
    }
    return out;
}

void Executor::Reset()
{
    mState = mInitialState;
    mValues.assign(mClocks.size(), 0);
    UpdateTime();
}

bool Executor::CurrentState(Idx state, const std::vector<tpTime::Type>& values)
{
    if (!Fits(state, values))
        return false;
    mState = state;
    mValues = values;
    UpdateTime();
    return true;
}

DelaySet Executor::Delays(const std::vector<Constraint>& constraints, const std::vector<int>* resets) const
{
    long long lo = 0;
    long long hi = DelaySet::kUnbounded;
    for (const Constraint& c : constraints) {
        bool reset = resets && std::find(resets->begin(), resets->end(), c.mClock) != resets->end();
        long long value = mValues[std::size_t(c.mClock)];
        long long k = c.mConstant;
        bool infinite = c.mConstant == tpTime::Max;
        bool upper = c.mOp == ElemConstraint::LessThan || c.mOp == ElemConstraint::LessEqual;
        if (infinite) {
            // c < inf always holds, c > inf never does.
            if (!upper)
                return DelaySet();
            continue;
        }
        if (reset) {
            // The clock stands at 0 whatever the delay.
            bool holds = c.mOp == ElemConstraint::LessThan      ? 0 < k
                         : c.mOp == ElemConstraint::LessEqual   ? 0 <= k
                         : c.mOp == ElemConstraint::GreaterThan ? 0 > k
                                                                : 0 >= k;
            if (!holds)
                return DelaySet();
            continue;
        }
        // After delay d the clock reads value + d, and each bound on that becomes a bound on d.
        // Example: value 3 with x < 5 gives hi = 1, since 3 + 1 < 5 holds but 3 + 2 < 5 does not;
        // with x >= 5 it gives lo = 2.
        switch (c.mOp) {
        case ElemConstraint::LessThan: hi = std::min(hi, k - value - 1); break;
        case ElemConstraint::LessEqual: hi = std::min(hi, k - value); break;
        case ElemConstraint::GreaterThan: lo = std::max(lo, k - value + 1); break;
        case ElemConstraint::GreaterEqual: lo = std::max(lo, k - value); break;
        }
    }
    return DelaySet(lo, hi);
}

void Executor::UpdateTime()
{
    // Time passes through every delay up to d, so the invariant must hold from 0 on.
    mTimeDelays = Delays(Info(mState).mInvariant, nullptr);
    // An invariant that fails now leaves no delay at all, which makes ExecuteTime and ExecuteEvent
    // refuse every step: the state is time-locked.
    if (!mTimeDelays.Contains(0))
        mTimeDelays = DelaySet();
}

TimeInterval Executor::EnabledTime() const
{
    return mTimeDelays.FromZero();
}

DelaySet Executor::EventDelays(Idx ev) const
{
    DelaySet delays;
    for (const Edge& edge : Info(mState).mEdges) {
        if (edge.mEvent != ev)
            continue;
        DelaySet d = Delays(edge.mGuard, nullptr);
        // The target's invariant is taken at the moment of entering, with the transition's reset
        // clocks at 0 and the others at value + d. For example, a target invariant y <= 4 with y
        // at 1 and not reset allows d up to 3.
        d.Intersect(Delays(Info(edge.mTarget).mInvariant, &edge.mResets));
        delays.Unite(d);
    }
    // A delay that the current invariant forbids cannot be waited for, whatever the guard allows.
    delays.Intersect(mTimeDelays);
    return delays;
}

EventSet Executor::EnabledEvents() const
{
    EventSet events;
    for (const Edge& edge : Info(mState).mEdges) {
        if (!events.Exists(edge.mEvent) && IsEnabled(edge.mEvent))
            events.Insert(edge.mEvent);
    }
    return events;
}

bool Executor::ExecuteTime(tpTime::Type duration)
{
    if (duration == tpTime::UnDef || duration == tpTime::Max || duration < 0 || !mTimeDelays.Contains(duration))
        return false;
    for (tpTime::Type& value : mValues)
        value = tpTime::Sum(value, duration);
    // The invariant is taken again at the new clock values. Example: with invariant x <= 10 and x
    // at 0 the delays are 0 to 10; after a delay of 4 they are 0 to 6.
    UpdateTime();
    return true;
}

bool Executor::ExecuteEvent(Idx ev)
{
    // No event may occur in a time-locked state, whose delay set is empty.
    if (!mTimeDelays.Contains(0))
        return false;
    for (const Edge& edge : Info(mState).mEdges) {
        if (edge.mEvent != ev)
            continue;
        // These are the same checks as EventDelays at delay 0, but made per edge: when an earlier
        // edge's guard or target invariant fails, a later edge with the same event is tried.
        if (!Delays(edge.mGuard, nullptr).Contains(0) || !Delays(Info(edge.mTarget).mInvariant, &edge.mResets).Contains(0))
            continue;
        for (int clock : edge.mResets)
            mValues[std::size_t(clock)] = 0;
        mState = edge.mTarget;
        UpdateTime();
        return true;
    }
    return false;
}

} // namespace orvane
