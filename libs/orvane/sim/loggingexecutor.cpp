/*
 * Runs the parallel composition while keeping a bounded trace of its steps, watching conditions
 * and writing a log. OpenSample appends the sample of each new step together with a copy of the
 * condition states at that step's start, so mTrace and mConditionMemo have equal length and are
 * trimmed together. ExecuteEvent closes the current sample, logs it, evaluates the conditions and
 * opens the next sample; ExecuteTime only lengthens the current one. Each density sample a
 * condition takes is recorded with its step in mTakenSamples, which lets RevertToStep take back
 * exactly the samples of the steps it discards. Condition states point into mConditions'
 * attributes, so each replacement of that set rebuilds the states, memos and taken samples.
 */
#include "loggingexecutor.h"

#include "orvane/base/consoleout.h"
#include "orvane/base/exception.h"
#include "orvane/base/regularfile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <utility>

namespace orvane {

LoggingExecutor::LoggingExecutor()
{
    // Opens the first current sample at step 0, so the trace is not empty and mTrace.back() is
    // valid from construction on.
    OpenSample();
}

LoggingExecutor::LoggingExecutor(const LoggingExecutor& other) : ParallelExecutor(other)
{
    // The copy gets no log and no trace of the source: DoAssign ends in Reset, which restarts the
    // components and opens a fresh trace at step 0.
    LoggingExecutor::DoAssign(other);
}

LoggingExecutor::~LoggingExecutor()
{
    // Writes the line of the still open step, and with mode bit 8 the statistics, before the file
    // goes.
    LogClose();
}

void LoggingExecutor::DoAssign(const Type& src)
{
    ParallelExecutor::DoAssign(src);
    // Only another LoggingExecutor passes on its trace capacity and conditions; any other source
    // still ends in the Reset below.
    if (auto* o = dynamic_cast<const LoggingExecutor*>(&src)) {
        // Self-assignment returns before Reset, so the running trace and conditions stay
        // untouched.
        if (o == this)
            return;
        mTraceCapacity = o->mTraceCapacity;
        // Goes through the setter, so this executor owns a locked copy whose densities start
        // empty.
        Conditions(o->mConditions);
    }
    LoggingExecutor::Reset();
}

void LoggingExecutor::Reset()
{
    ParallelExecutor::Reset();
    // Flags start cleared; only the blocking test below may raise one again.
    mStopFlags = 0;
    // Conditions are evaluated at the start state before TraceClear opens the first sample, so
    // that sample's memo holds the evaluated states.
    ResetConditions();
    TraceClear();
    if (IsBlocking())
        RaiseStopFlag(2);
    // The marker becomes due only while a log is open; it is written before the next log line or
    // by LogReset.
    mLogResetDue = mLog != nullptr;
}

void LoggingExecutor::TraceClear(int capacity)
{
    // A capacity below 1 leaves the former one, so it stays at least 1 and OpenSample never trims
    // the trace to empty.
    if (capacity > 0)
        mTraceCapacity = std::size_t(capacity);
    mTrace.clear();
    // Cleared with the trace so that memo i keeps belonging to sample i.
    mConditionMemo.clear();
    OpenSample();
}

void LoggingExecutor::OpenSample()
{
    TraceSample sample;
    // The sample records the state at the start of its step; its event and duration are filled in
    // as the step runs.
    sample.State = CurrentParallelState();
    sample.Step = CurrentStep();
    sample.Time = CurrentTime();
    mTrace.push_back(std::move(sample));
    mConditionMemo.push_back(mConditionStates);
    // Trims from the front, both deques together. Example: capacity 3 holding steps 0 to 2;
    // opening step 3 drops step 0, leaving steps 1 to 3.
    while (mTrace.size() > mTraceCapacity) {
        mTrace.pop_front();
        mConditionMemo.pop_front();
    }
    // Samples taken before the oldest kept step can no longer be reverted; mTakenSamples is in
    // step order, so they sit at its front.
    while (!mTakenSamples.empty() && mTakenSamples.front().mStep < mTrace.front().Step)
        mTakenSamples.pop_front();
}

const LoggingExecutor::TraceSample* LoggingExecutor::TraceAtStep(int step) const
{
    if (mTrace.empty() || step < mTrace.front().Step || step > mTrace.back().Step)
        return nullptr;
    // Kept steps are consecutive, one sample each. Example: front step 5 and step 7 give index 2.
    return &mTrace[std::size_t(step - mTrace.front().Step)];
}

bool LoggingExecutor::ExecuteTime(tpTime::Type duration)
{
    if (!ParallelExecutor::ExecuteTime(duration))
        return false;
    // Flags are recomputed by every step; conditions are evaluated only after events, so a time
    // step can raise only the blocking flag.
    mStopFlags = 0;
    TraceSample& current = mTrace.back();
    // The sample keeps the state at the start of its step (clocks included): a revert
    // to this step goes back there.
    current.Duration = tpTime::Sum(current.Duration, duration);
    if (IsBlocking())
        RaiseStopFlag(2);
    return true;
}

bool LoggingExecutor::ExecuteEvent(Idx ev)
{
    // The base has already counted the step, so samples taken by EvaluateConditions carry the
    // number of the step being opened. Example: an event at step 4 opens step 5 and its samples
    // are tagged 5; reverting to 5 keeps them and reverting to 4 takes them back.
    if (!ParallelExecutor::ExecuteEvent(ev))
        return false;
    mStopFlags = 0;
    mTrace.back().Event = ev;
    LogStep(mTrace.back());
    // Evaluation comes before OpenSample so the new step's memo holds the states after this event.
    EvaluateConditions(ev);
    OpenSample();
    if (IsBlocking())
        RaiseStopFlag(2);
    return true;
}

bool LoggingExecutor::RevertToStep(int step)
{
    const TraceSample* sample = TraceAtStep(step);
    if (!sample)
        return false;
    // The number of samples to keep, the target being the last. Example: front step 4 and target 6
    // give 3.
    std::size_t keep = std::size_t(step - mTrace.front().Step) + 1;
    TraceSample target = *sample;
    // A misfit leaves everything unchanged, since the base checks every component before setting
    // any.
    if (!ParallelExecutor::CurrentParallelState(target.State))
        return false;
    // The base setter restores only the components; the step and time come from the sample.
    CurrentStepTime(target.Step, target.Time);
    UpdateState();
    mTrace.resize(keep);
    mConditionMemo.resize(keep);
    // The target becomes the open step again, so its duration and event are cleared.
    mTrace.back().Duration = 0;
    mTrace.back().Event = 0;
    // The memo holds pointers into this executor's own condition set, which is unchanged.
    mConditionStates = mConditionMemo.back();
    // Samples of steps after the target are taken back from their densities, newest first.
    while (!mTakenSamples.empty() && mTakenSamples.back().mStep > step) {
        mTakenSamples.back().mpDensity->Unsample(mTakenSamples.back().mValue);
        mTakenSamples.pop_back();
    }
    // The break flag is not restored; only blocking can be flagged after a revert.
    mStopFlags = IsBlocking() ? 2 : 0;
    // Written through at once, as a step is: whoever follows the log sees the revert now.
    if (mLog) {
        // A pending reset marker goes out before the revert line, keeping the log in order.
        LogResetMarker();
        *mLog << "% revert to step " << step << "\n";
        CheckLog();
    }
    return true;
}

void LoggingExecutor::Conditions(const SimConditionSet& conditions)
{
    mConditions = conditions;
    // Private data, so that the pointers to its attributes stay valid.
    mConditions.Lock();
    // Only enabled conditions have their densities cleared here and get a state below.
    for (Idx c : mConditions.Elements()) {
        if (mConditions.Attribute(c).Enabled()) {
            SimConditionAttribute* attr = mConditions.Attributep(c);
            attr->mDurationDensity.Clear();
            attr->mPeriodDensity.Clear();
        }
    }
    // Rebuilds the states against the new set, since the former ones point into the replaced
    // attributes.
    ResetConditions();
    // The memos hold the former states too, so the trace restarts at the current step and earlier
    // steps cannot be reverted to.
    TraceClear();
}

std::vector<Idx> LoggingExecutor::ConditionChanges(const SimConditionSet& conditions) const
{
    // A std::set yields the result in index order. Example: executor {1,2}, given {2,3} with 2
    // unchanged, gives {1,3}.
    std::set<Idx> changes;
    for (Idx c : mConditions.Elements())
        if (!conditions.Exists(c) || conditions.Attribute(c) != mConditions.Attribute(c))
            changes.insert(c);
    for (Idx c : conditions.Elements())
        if (!mConditions.Exists(c))
            changes.insert(c);
    return {changes.begin(), changes.end()};
}

void LoggingExecutor::ChangeConditions(const SimConditionSet& conditions)
{
    const std::vector<Idx> changes = ConditionChanges(conditions);
    std::set<Idx> kept;
    // Kept means in the new set and not among the changes; changes is sorted, so binary_search
    // applies.
    for (Idx c : conditions.Elements())
        if (!std::binary_search(changes.begin(), changes.end(), c))
            kept.insert(c);
    // What the kept conditions gathered, and which of their densities each taken sample
    // went to, read before their attributes are replaced.
    std::map<Idx, std::pair<SampledDensityFunction, SampledDensityFunction>> gathered;
    std::map<const SampledDensityFunction*, std::pair<Idx, bool>> densityOf;
    for (const ConditionState& state : mConditionStates) {
        if (!kept.count(state.mCondition))
            continue;
        // Copied now, because replacing mConditions below replaces the attributes these pointers
        // reach.
        gathered[state.mCondition] = {state.mpAttribute->mDurationDensity, state.mpAttribute->mPeriodDensity};
        // Keyed by the former densities' addresses, so each taken sample can be traced to its
        // condition and to which density it fed (true for the period one).
        densityOf[&state.mpAttribute->mDurationDensity] = {state.mCondition, false};
        densityOf[&state.mpAttribute->mPeriodDensity] = {state.mCondition, true};
    }
    struct Taken {
        int mStep;
        Idx mCondition;
        bool mPeriod;
        long long mValue;
    };
    std::vector<Taken> taken;
    for (const TakenSample& sample : mTakenSamples) {
        const auto owner = densityOf.find(sample.mpDensity);
        // Samples that fed a removed or redefined condition are dropped, as its densities start
        // empty.
        if (owner != densityOf.end())
            taken.push_back({sample.mStep, owner->second.first, owner->second.second, sample.mValue});
    }

    mConditions = conditions;
    mConditions.Lock();
    for (Idx c : mConditions.Elements()) {
        if (!mConditions.Attribute(c).Enabled())
            continue;
        SimConditionAttribute* attr = mConditions.Attributep(c);
        const auto own = gathered.find(c);
        // A kept condition resumes with the densities it gathered; a new or redefined one starts
        // empty.
        if (own != gathered.end()) {
            attr->mDurationDensity = own->second.first;
            attr->mPeriodDensity = own->second.second;
        } else {
            attr->mDurationDensity.Clear();
            attr->mPeriodDensity.Clear();
        }
    }
    // Rewrites each step's memo with the new pointers; new conditions are judged on that sample's
    // discrete states and time, so a revert finds them as at that step's start.
    for (std::size_t i = 0; i < mConditionMemo.size() && i < mTrace.size(); ++i)
        mConditionMemo[i] = CarryConditions(mConditionMemo[i], kept, mTrace[i].State.State, mTrace[i].Time);
    mConditionStates = CarryConditions(mConditionStates, kept, CurrentParallelState().State, CurrentTime());
    mTakenSamples.clear();
    // Rebuilt in the former order, pointing at the densities of the new set.
    for (const Taken& sample : taken) {
        SimConditionAttribute* attr = mConditions.Attributep(sample.mCondition);
        mTakenSamples.push_back(
            {sample.mStep, sample.mPeriod ? &attr->mPeriodDensity : &attr->mDurationDensity, sample.mValue});
    }
}

std::vector<LoggingExecutor::ConditionState> LoggingExecutor::CarryConditions(const std::vector<ConditionState>& states,
                                                                              const std::set<Idx>& kept,
                                                                              const std::vector<Idx>& at,
                                                                              tpTime::Type since)
{
    std::vector<ConditionState> carried;
    // The result follows the order of the enabled conditions, each with its attribute pointer
    // taken from mConditions.
    for (Idx c : mConditions.Elements()) {
        if (!mConditions.Attribute(c).Enabled())
            continue;
        SimConditionAttribute* attr = mConditions.Attributep(c);
        const auto old = std::find_if(states.begin(), states.end(),
                                      [c](const ConditionState& state) { return state.mCondition == c; });
        // Only a kept condition with a former state keeps its activity and times.
        if (kept.count(c) && old != states.end()) {
            carried.push_back({c, attr, old->mActive, old->mSince, old->mLastActivation});
            continue;
        }
        // As a reset would have found it: a state condition that holds is active from here.
        const bool active = !attr->IsEventCondition() && attr->Holds(at);
        // Example: a state condition holding at since = 40 starts active with both times 40, so
        // its first deactivation samples a duration from 40 and its next activation a period from
        // 40. Event conditions start inactive.
        carried.push_back({c, attr, active, since, active ? since : tpTime::UnDef});
    }
    return carried;
}

void LoggingExecutor::ResetConditions()
{
    mConditionStates.clear();
    // The densities are emptied below, so no earlier sample can be taken back.
    mTakenSamples.clear();
    for (Idx c : mConditions.Elements()) {
        if (!mConditions.Attribute(c).Enabled())
            continue;
        SimConditionAttribute* attr = mConditions.Attributep(c);
        attr->mDurationDensity.Clear();
        attr->mPeriodDensity.Clear();
        mConditionStates.push_back({c, attr, false, 0, tpTime::UnDef});
    }
    // Activates the state conditions that hold now; having no former activation, they take no
    // period sample.
    EvaluateConditions(0);
}

void LoggingExecutor::Activate(ConditionState& c, bool active)
{
    // Only a change counts, so repeated evaluations take no samples.
    if (active == c.mActive)
        return;
    c.mActive = active;
    if (active) {
        if (c.mLastActivation != tpTime::UnDef)
            TakeSample(c.mpAttribute->mPeriodDensity, (long long)CurrentTime() - c.mLastActivation);
        c.mLastActivation = CurrentTime();
        c.mSince = CurrentTime();
        if (c.mpAttribute->Breakpoint())
            RaiseStopFlag(1);
    } else {
        // Example: active from 25 and inactive at 31 samples a duration of 6.
        TakeSample(c.mpAttribute->mDurationDensity, (long long)CurrentTime() - c.mSince);
    }
}

void LoggingExecutor::TakeSample(SampledDensityFunction& density, long long value)
{
    density.Sample(value);
    // Records the step so that a revert past it can Unsample the value.
    mTakenSamples.push_back({CurrentStep(), &density, value});
}

void LoggingExecutor::EvaluateConditions(Idx ev)
{
    // State conditions follow Holds on the current discrete states at every evaluation. Event
    // conditions change only on a real event (ev 0, as from ResetConditions, leaves them alone):
    // an inactive one starts on a start event, an active one stops on a stop event, so an event in
    // both sets toggles it.
    for (ConditionState& c : mConditionStates) {
        const SimConditionAttribute& attr = *c.mpAttribute;
        if (!attr.IsEventCondition())
            Activate(c, attr.Holds(CurrentParallelState().State));
        else if (ev != 0 && !c.mActive && attr.StartEvents().Exists(ev))
            Activate(c, true);
        else if (ev != 0 && c.mActive && attr.StopEvents().Exists(ev))
            Activate(c, false);
    }
}

// Only a regular file takes the log: opening a FIFO would block until a reader comes, and
// its writes end the program once the reader goes.
void LoggingExecutor::LogOpen(const std::string& fileName, int mode, std::ios::openmode openMode)
{
    // A log already open is closed first, writing its final step line.
    LogClose();
    const std::string target = WriteTarget(fileName, "LoggingExecutor::LogOpen");
    // std::ios::out is always added to the given mode.
    auto log = std::make_unique<std::ofstream>(target, openMode | std::ios::out);
    if (!log->is_open())
        throw Exception("LoggingExecutor::LogOpen",
                        "cannot open log file \"" + fileName + "\": " + std::strerror(errno), 2);
    *log << "% Kelnora simulation log\n% components:";
    for (int i = 0; i < Size(); ++i)
        *log << " " << ExecutorAt(i).Generator().Name();
    *log << "\n";
    // The member is set only once the header is written; a failed header write closes it again in
    // CheckLog.
    mLog = std::move(log);
    mLogName = fileName;
    mLogMode = mode;
    mLogError.clear();
    CheckLog();
}

void LoggingExecutor::LogClose()
{
    if (!mLog)
        return;
    // The open step has Event 0, so its line has no event field.
    LogStep(mTrace.back());
    // LogStep may have closed the log after a failed write, hence the second test.
    if (mLog && (mLogMode & 8)) {
        LogStatistics();
        CheckLog();
    }
    mLog.reset();
}

void LoggingExecutor::LogReset()
{
    if (!mLog || !mLogResetDue)
        return;
    LogResetMarker();
    CheckLog();
}

std::string LoggingExecutor::TakeLogError()
{
    // Returns the message and empties it, so each failure is reported once.
    return std::exchange(mLogError, std::string());
}

// A write that failed (a full disk) closes the log with one warning: every later step
// would fail the same way.
void LoggingExecutor::CheckLog()
{
    // Flushing after each line makes a failure show at the write that caused it.
    mLog->flush();
    if (mLog->good())
        return;
    mLogError = "cannot write log file \"" + mLogName + "\": " + std::strerror(errno) + "; the log is closed";
    Warning(mLogError);
    mLog.reset();
}

void LoggingExecutor::LogStep(const TraceSample& sample)
{
    if (!mLog)
        return;
    // The reset marker precedes the first line after a reset.
    LogResetMarker();
    std::ostream& log = *mLog;
    log << "step " << sample.Step;
    if (mLogMode & 4)
        log << " time " << tpTime::Str(sample.Time) << " duration " << tpTime::Str(sample.Duration);
    if (mLogMode & 1) {
        log << " states (";
        for (std::size_t i = 0; i < sample.State.State.size(); ++i)
            log << (i ? "," : "") << ExecutorAt(int(i)).Generator().SStr(sample.State.State[i]);
        log << ")";
    }
    if ((mLogMode & 2) && sample.Event != 0)
        log << " event " << EStr(sample.Event);
    log << "\n";
    CheckLog();
}

void LoggingExecutor::LogResetMarker()
{
    if (!mLogResetDue)
        return;
    // Cleared first, so the marker appears once per reset.
    mLogResetDue = false;
    *mLog << "% reset\n% components:";
    for (int i = 0; i < Size(); ++i)
        *mLog << " " << ExecutorAt(i).Generator().Name();
    *mLog << "\n";
}

void LoggingExecutor::LogStatistics()
{
    // One block per condition with a state, each enabled one: its duration density, then its
    // period density.
    for (const ConditionState& c : mConditionStates) {
        *mLog << "% condition " << mConditions.SymbolicName(c.mCondition) << "\n";
        for (const SampledDensityFunction* density : {&c.mpAttribute->mDurationDensity, &c.mpAttribute->mPeriodDensity}) {
            // Compiled on a copy so the live densities stay as sampled.
            SampledDensityFunction compiled(*density);
            compiled.Compile();
            *mLog << compiled.Str();
        }
    }
}

} // namespace orvane
