/*
 * Proposes the next transition from per-event attributes: priority levels for deterministic events
 * and drawn times for stochastic ones. Each stochastic event has a Schedule, a due time or a
 * remaining measure of time during which it is possible, drawn from mRandom, which Reset reseeds
 * from mSeed so runs repeat. Time steps wear down remaining measures, events redraw or drop
 * schedules, and Remember stores schedules and generator state per step so that RevertToStep
 * restores them alongside the trace. Compute's proposal is cached until a change invalidates it,
 * and FlagBlockingProposal raises stop flag 2 when there is none.
 */
#include "proposingexecutor.h"

#include <algorithm>
#include <cmath>
#include <tuple>

namespace orvane {

ProposingExecutor::ProposingExecutor()
{
    mSimEvents.Name("SimEvents");
}

ProposingExecutor::ProposingExecutor(const ProposingExecutor& other) : LoggingExecutor(other)
{
    mSimEvents.Name("SimEvents");
    ProposingExecutor::DoAssign(other);
}

void ProposingExecutor::DoAssign(const Type& src)
{
    LoggingExecutor::DoAssign(src);
    if (auto* o = dynamic_cast<const ProposingExecutor*>(&src)) {
        if (o != this) {
            mSimEvents = o->mSimEvents;
            // The seed is copied but the run is not: Reset below reseeds, so the copy restarts
            // from the seed.
            mSeed = o->mSeed;
        }
    }
    ProposingExecutor::Reset();
}

bool ProposingExecutor::DoEqual(const Type& other) const
{
    auto* o = dynamic_cast<const ProposingExecutor*>(&other);
    // The seed and the current state take no part in equality.
    if (!o || !ParallelExecutor::DoEqual(other) || !(mSimEvents.Elements() == o->mSimEvents.Elements()))
        return false;
    for (Idx ev : mSimEvents.Elements()) {
        if (!mSimEvents.Attribute(ev).Equal(o->mSimEvents.Attribute(ev)))
            return false;
    }
    return Conditions().Equal(o->Conditions());
}

void ProposingExecutor::Insert(const TimedGenerator& generator)
{
    // The base Insert already runs this class's Reset before the new events have attributes; they
    // are added here with defaults and Reset runs again so schedules cover them.
    LoggingExecutor::Insert(generator);
    for (Idx ev : ParallelExecutor::Alphabet().Elements()) {
        if (!mSimEvents.Exists(ev))
            mSimEvents.Insert(ev);
    }
    Reset();
}

void ProposingExecutor::Clear()
{
    // Events go first, so the Reset inside the base Clear finds none to schedule.
    mSimEvents.Clear();
    LoggingExecutor::Clear();
}

void ProposingExecutor::Alphabet(const TaNameSet<SimEventAttribute>& attributes)
{
    if (attributes.SymbolTablep() != SymbolTable::GlobalEventSymbolTablep())
        throw Exception("ProposingExecutor::Alphabet", "event attributes over another symbol table\n", 200);
    // Events missing from the given set get the default attribute, given events outside the
    // alphabet are ignored, and existing schedules are not redrawn.
    for (Idx ev : mSimEvents.Elements())
        mSimEvents.Attribute(ev, attributes.Exists(ev) ? attributes.Attribute(ev) : SimEventAttribute());
    mProposalValid = false;
}

const SimEventAttribute& ProposingExecutor::EventAttribute(Idx ev) const
{
    // Events outside the alphabet read as the default attribute.
    static const SimEventAttribute none;
    return mSimEvents.Exists(ev) ? mSimEvents.Attribute(ev) : none;
}

void ProposingExecutor::EventAttribute(Idx ev, const SimEventAttribute& attr)
{
    if (!mSimEvents.Exists(ev))
        return;
    mSimEvents.Attribute(ev, attr);
    mProposalValid = false;
}

void ProposingExecutor::Reset(long int seed)
{
    mSeed = seed;
    Reset();
}

void ProposingExecutor::Reset()
{
    LoggingExecutor::Reset();
    // Seeding before InitSchedules makes the initial draws repeat for the same seed.
    mRandom.seed(std::uint64_t(mSeed));
    InitSchedules();
    // The memos restart with that of the current step.
    mMemos.clear();
    Remember();
    FlagBlockingProposal();
}

void ProposingExecutor::InitSchedules()
{
    mSchedules.clear();
    for (Idx ev : mSimEvents.Elements()) {
        const SimEventAttribute& attr = mSimEvents.Attribute(ev);
        if (!attr.Stochastic())
            continue;
        Schedule s{ev, false, tpTime::Max, 0};
        if (attr.Stochastics() == SimEventAttribute::Extern) {
            s.mScheduled = true;
            // An external event is due at now plus a draw, capped below tpTime::Max.
            s.mTime = tpTime::Type(std::min<long long>(CurrentTime() + Draw(attr), tpTime::Max - 1));
        } else if (attr.Stochastics() == SimEventAttribute::Delay) {
            s.mScheduled = true;
            // A delay event waits for a drawn measure of time during which it is possible.
            s.mRemaining = Draw(attr);
        }
        mSchedules.push_back(s);
    }
    // Triggers enabled at the start are scheduled here.
    UpdateSchedules(0);
}

void ProposingExecutor::UpdateSchedules(Idx occurred)
{
    tpTime::Type now = CurrentTime();
    auto due = [this, now](const SimEventAttribute& attr) {
        return tpTime::Type(std::min<long long>((long long)now + Draw(attr), tpTime::Max - 1));
    };
    for (Schedule& s : mSchedules) {
        const SimEventAttribute& attr = mSimEvents.Attribute(s.mEvent);
        switch (attr.Stochastics()) {
        case SimEventAttribute::Extern:
            // Redrawn when it occurred or its due time passed without it.
            if (s.mEvent == occurred || s.mTime < now)
                s.mTime = due(attr);
            break;
        case SimEventAttribute::Trigger:
            // A trigger loses its schedule when it occurred or is disabled, and gets a fresh draw
            // when enabled without a current one. Example: enabled at time 10 with a draw of 5 it
            // is due at 15; disabled at 12, it is redrawn once enabled again.
            if (s.mEvent == occurred || !IsEnabled(s.mEvent))
                s.mScheduled = false;
            if (IsEnabled(s.mEvent) && (!s.mScheduled || s.mTime < now)) {
                s.mScheduled = true;
                s.mTime = due(attr);
            }
            break;
        case SimEventAttribute::Delay:
            if (s.mEvent == occurred)
                s.mRemaining = Draw(attr);
            break;
        }
    }
    mProposalValid = false;
}

void ProposingExecutor::Remember()
{
    mMemos.push_back({CurrentStep(), mSchedules, mRandom});
    // Memos of steps before the oldest trace sample are dropped, as RevertToStep cannot reach
    // them.
    int first = TraceBegin() == TraceEnd() ? CurrentStep() : TraceBegin()->Step;
    while (!mMemos.empty() && mMemos.front().mStep < first)
        mMemos.pop_front();
}

bool ProposingExecutor::ExecuteTime(tpTime::Type duration)
{
    std::vector<long long> passed;
    // Measured from the delays of the state before the step: the part of the step during which
    // each scheduled event was possible, as MeasureUpTo gives it.
    for (const Schedule& s : mSchedules)
        passed.push_back(duration >= 0 ? EventDelays(s.mEvent).MeasureUpTo(duration) : 0);
    if (!LoggingExecutor::ExecuteTime(duration))
        return false;
    for (std::size_t i = 0; i < mSchedules.size(); ++i)
        mSchedules[i].mRemaining = std::max(0LL, mSchedules[i].mRemaining - passed[i]);
    UpdateSchedules(0);
    FlagBlockingProposal();
    return true;
}

bool ProposingExecutor::ExecuteEvent(Idx ev)
{
    if (!LoggingExecutor::ExecuteEvent(ev))
        return false;
    UpdateSchedules(ev);
    // After the update, so the memo holds the schedules for the step just opened.
    Remember();
    FlagBlockingProposal();
    return true;
}

bool ProposingExecutor::RevertToStep(int step)
{
    auto memo = std::find_if(mMemos.begin(), mMemos.end(), [step](const Memo& m) { return m.mStep == step; });
    // The memo is looked up first, so a step without one leaves everything unchanged.
    if (memo == mMemos.end() || !LoggingExecutor::RevertToStep(step))
        return false;
    mSchedules = memo->mSchedules;
    mRandom = memo->mRandom;
    // The target's memo stays, as it belongs to the step now open again.
    mMemos.erase(memo + 1, mMemos.end());
    mProposalValid = false;
    FlagBlockingProposal();
    return true;
}

void ProposingExecutor::FlagBlockingProposal()
{
    if (ProposeNextTransition().second == tpTime::UnDef)
        RaiseStopFlag(2);
}

double ProposingExecutor::Uniform01()
{
    // 53 random bits: the same value on every platform, unlike the standard distributions.
    return double(mRandom() >> 11) * 0x1.0p-53;
}

long long ProposingExecutor::Draw(const SimEventAttribute& attr)
{
    const std::vector<double>& p = attr.Parameter();
    // p[0] is the lower bound, not below 0; p[1] the upper bound, not below p[0]; both stay below
    // tpTime::Max.
    double tmin = p.size() > 0 ? std::max(0.0, p[0]) : 0.0;
    double tmax = p.size() > 1 ? std::max(tmin, p[1]) : double(tpTime::Max - 1);
    tmax = std::min(tmax, double(tpTime::Max - 1));
    double x = tmin;
    switch (attr.Density()) {
    case SimEventAttribute::Exponential: {
        // p[2] is the rate, 1 when missing or not positive.
        double lambda = p.size() > 2 && p[2] > 0 ? p[2] : 1.0;
        // Inverse of the distribution function restricted to [tmin, tmax].
        double fa = 1 - std::exp(-lambda * tmin);
        double fb = 1 - std::exp(-lambda * tmax);
        // Choosing u between F(tmin) and F(tmax) keeps x within the bounds; with tmin 0, fa is 0.
        double u = fa + Uniform01() * (fb - fa);
        x = -std::log(1 - u) / lambda;
        break;
    }
    case SimEventAttribute::Uniform:
        // Integers tmin to tmax inclusive. Example: tmin 2 and tmax 4 give floor(u*3) in 0 to 2,
        // so 2, 3 or 4.
        x = tmin + std::floor(Uniform01() * (tmax - tmin + 1));
        break;
    case SimEventAttribute::Gauss: {
        // p[2] is the mean (midway by default), p[3] the deviation (1 by default).
        double mue = p.size() > 2 ? p[2] : (tmin + tmax) / 2;
        double sigma = p.size() > 3 && p[3] > 0 ? p[3] : 1.0;
        x = mue;
        for (int attempt = 0; attempt < 100; ++attempt) {
            // 1 - u lies in (0, 1], so the logarithm is finite.
            double u1 = 1 - Uniform01();
            double u2 = Uniform01();
            double g = mue + sigma * std::sqrt(-2 * std::log(u1)) * std::cos(2 * M_PI * u2);
            // Up to 100 Box-Muller draws are tried for one inside the bounds; if none is, the mean
            // stays.
            if (g >= tmin && g <= tmax) {
                x = g;
                break;
            }
        }
        break;
    }
    }
    // Any other density leaves x at tmin; the result is clamped to the bounds and rounded.
    return (long long)std::llround(std::clamp(x, tmin, tmax));
}

ProposingExecutor::Proposal ProposingExecutor::ProposeNextTransition() const
{
    // Computed once and kept until mProposalValid is cleared.
    if (!mProposalValid) {
        mProposal = Compute();
        mProposalValid = true;
    }
    return mProposal;
}

ProposingExecutor::Proposal ProposingExecutor::Compute() const
{
    // Rules 1 and 3: enabled priority events, the non-negative levels first.
    Idx bestNow = 0, bestNegative = 0;
    int levelNow = 0, levelNegative = 0;
    // Among enabled deterministic events the highest level wins; at equal levels the first in
    // element order stays, since only a strictly higher level replaces it.
    for (Idx ev : EnabledEvents().Elements()) {
        const SimEventAttribute& attr = EventAttribute(ev);
        if (attr.Stochastic())
            continue;
        int level = attr.PriorityLevel();
        if (level >= 0 && (bestNow == 0 || level > levelNow)) {
            bestNow = ev;
            levelNow = level;
        } else if (level < 0 && (bestNegative == 0 || level > levelNegative)) {
            bestNegative = ev;
            levelNegative = level;
        }
    }
    // An enabled event of non-negative level is proposed at once, before any time passes.
    if (bestNow != 0)
        return {bestNow, 0};

    // Rule 2: (delay, kind, -level, event) ordered, the event to propose beside it.
    using Key = std::tuple<long long, int, int, Idx>;
    bool found = false;
    Key best;
    Idx proposed = 0;
    // Candidates compare by delay, then kind (0 deterministic, 1 scheduled stochastic, 2 trigger
    // still to be scheduled), then higher level, then lower index. Example: a deterministic event
    // at delay 5 beats a stochastic one due at 5. Negative delays and those from tpTime::Max on
    // are ignored.
    auto offer = [&](long long d, int kind, int level, Idx ev, Idx propose) {
        if (d < 0 || d >= tpTime::Max)
            return;
        Key key(d, kind, -level, ev);
        if (!found || key < best) {
            found = true;
            best = key;
            proposed = propose;
        }
    };
    for (Idx ev : ParallelExecutor::Alphabet().Elements()) {
        const SimEventAttribute& attr = EventAttribute(ev);
        // Negative levels are left for rule 3.
        if (attr.Stochastic() || attr.PriorityLevel() < 0)
            continue;
        DelaySet delays = EventDelays(ev);
        if (!delays.Empty())
            offer(delays.Earliest(), 0, attr.PriorityLevel(), ev, ev);
    }
    tpTime::Type now = CurrentTime();
    for (const Schedule& s : mSchedules) {
        DelaySet delays = EventDelays(s.mEvent);
        switch (EventAttribute(s.mEvent).Stochastics()) {
        case SimEventAttribute::Delay:
            // A delay event occurs once its remaining measure has passed within its delays.
            offer(delays.DelayAfterMeasure(s.mRemaining), 1, 0, s.mEvent, s.mEvent);
            break;
        case SimEventAttribute::Trigger:
            if (!s.mScheduled) {
                // An unscheduled trigger proposes only passing time (event 0) up to the earliest
                // delay of 1 or more at which it is possible, where it gets a schedule.
                offer(delays.EarliestFrom(1), 2, 0, s.mEvent, 0);
                break;
            }
            [[fallthrough]];
        case SimEventAttribute::Extern:
            // A scheduled event is offered only when its due time is a delay at which it is
            // possible.
            if (s.mScheduled && delays.Contains((long long)s.mTime - now))
                offer((long long)s.mTime - now, 1, 0, s.mEvent, s.mEvent);
            break;
        }
    }
    if (found)
        return {proposed, tpTime::Type(std::get<0>(best))};
    // A negative-level enabled event comes only when nothing else can be proposed.
    if (bestNegative != 0)
        return {bestNegative, 0};

    // Rule 4: no event at all; without a delay to pass either, the composition is locked.
    const DelaySet& delays = EnabledDelays();
    // Only time can pass: up to the end of the first delay range when that range contains 0.
    long long hi = delays.Contains(0) ? delays.Ranges().front().second : 0;
    // UnDef marks the composition as locked, which FlagBlockingProposal turns into stop flag 2.
    if (hi < 1)
        return {0, tpTime::UnDef};
    if (hi == DelaySet::kUnbounded)
        return {0, tpTime::Max};
    return {0, tpTime::Type(hi)};
}

} // namespace orvane
