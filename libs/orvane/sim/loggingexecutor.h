#pragma once

#include "parallelexecutor.h"
#include "simconditionset.h"

#include <deque>
#include <fstream>
#include <memory>
#include <set>
#include <vector>

namespace orvane {

// A parallel executor that keeps a trace of its steps, evaluates conditions and writes a
// log file.
//
// Trace: a ring of at most TraceClear(n) samples, one per step. The current sample is the
// last one; a time step grows its duration, an event closes it (its Event becomes the
// event) and opens the sample of the next step at the time the event occurred.
//
// Conditions (see SimConditionSet) are evaluated after every event and reset; reverting
// restores whether each was active and takes back the samples of the reverted steps, so
// that the densities equal those of a run that never went past the target. Stop flags, recomputed by every step: 1 when a break
// condition became active, 2 when the composition blocks (no event is enabled and no time
// can pass) or a device synchronisation failed.
//
// Log file, one line per closed step and one for the current step at LogClose:
//   step <n> [time <t> duration <d>] [states (<x1>,<x2>,...)] [event <name>]
// with the fields that the mode selects (1 states, 2 events, 4 time); lines starting with
// "%" are comments: a header naming the components, a marker before the first line after
// each reset (naming the components again, which may have changed), reverts, and with mode
// bit 8 the statistics of every enabled condition at LogClose.
class LoggingExecutor : public ParallelExecutor {
public:
    struct TraceSample {
        ParallelTimedState State;
        int Step = 0;
        tpTime::Type Time = 0;
        tpTime::Type Duration = 0;
        Idx Event = 0;  // the event that left the step, 0 while the step is current
    };
    using TraceIterator = std::deque<TraceSample>::const_iterator;

    LoggingExecutor();
    LoggingExecutor(const LoggingExecutor& other);
    ~LoggingExecutor() override;

    void Reset() override;
    bool ExecuteTime(tpTime::Type duration) override;
    bool ExecuteEvent(Idx ev) override;
    // Back to the state at the start of step k; false (and no change) when step k is not
    // in the trace.
    virtual bool RevertToStep(int step);

    // Empties the trace, keeps at most capacity samples from now on (capacity < 1: keeps
    // the former one), and opens the current sample.
    void TraceClear(int capacity = -1);
    const TraceSample* TraceCurrent() const { return mTrace.empty() ? nullptr : &mTrace.back(); }
    const TraceSample* TraceAtStep(int step) const;
    TraceIterator TraceBegin() const { return mTrace.begin(); }
    TraceIterator TraceEnd() const { return mTrace.end(); }
    int TraceLength() const { return int(mTrace.size()); }
    // The most samples the trace keeps.
    int TraceCapacity() const { return int(mTraceCapacity); }

    const SimConditionSet& Conditions() const { return mConditions; }
    // Takes a copy of the conditions; their densities start empty.
    void Conditions(const SimConditionSet& conditions);
    // The conditions that the given ones add, remove or define otherwise than the
    // executor's (their densities aside), in index order.
    std::vector<Idx> ConditionChanges(const SimConditionSet& conditions) const;
    // Takes a copy of the conditions and goes on from the current step: a condition
    // defined as before keeps its state and its densities; a new or redefined one starts
    // watching now, without samples, and a revert to an earlier step finds it as it would
    // have been at that step's start. The stop flags stay as they are.
    void ChangeConditions(const SimConditionSet& conditions);
    SimConditionSet::Iterator ConditionsBegin() const { return mConditions.Begin(); }
    SimConditionSet::Iterator ConditionsEnd() const { return mConditions.End(); }
    const SimConditionAttribute& Condition(Idx condition) const { return mConditions.Attribute(condition); }

    // Opens the log file; throws orvane::Exception when it cannot be opened or is no
    // regular file (a FIFO, a device). A symbolic link logs into the file it points to.
    void LogOpen(const std::string& fileName, int mode = 15, std::ios::openmode openMode = std::ios::out | std::ios::trunc);
    void LogClose();
    // Writes the marker of the last reset now rather than before the next line, so that
    // whoever follows the log sees the reset once it is done.
    void LogReset();
    bool LogOpened() const { return mLog != nullptr; }
    // Why the log closed itself after a failed write, once; empty when it did not.
    std::string TakeLogError();

    bool BreakCondition() const { return mStopFlags & 1; }
    bool BreakBlocking() const { return mStopFlags & 2; }
    int StopFlags() const { return mStopFlags; }

protected:
    void DoAssign(const Type& src) override;
    void RaiseStopFlag(int flag) { mStopFlags |= flag; }

private:
    struct ConditionState {
        Idx mCondition;
        SimConditionAttribute* mpAttribute;
        bool mActive;
        tpTime::Type mSince;
        tpTime::Type mLastActivation;
    };
    void OpenSample();
    void ResetConditions();
    // The states of the enabled conditions at a sample's start: kept ones from states,
    // those not in kept fresh (as if they began watching at time since in those states).
    std::vector<ConditionState> CarryConditions(const std::vector<ConditionState>& states, const std::set<Idx>& kept,
                                                const std::vector<Idx>& at, tpTime::Type since);
    void EvaluateConditions(Idx ev);
    void Activate(ConditionState& c, bool active);
    void TakeSample(SampledDensityFunction& density, long long value);
    void LogResetMarker();
    void LogStep(const TraceSample& sample);
    void LogStatistics();
    void CheckLog();

    std::deque<TraceSample> mTrace;
    // Beside each sample, the conditions' state at its start.
    std::deque<std::vector<ConditionState>> mConditionMemo;
    std::size_t mTraceCapacity = 1000;
    SimConditionSet mConditions;
    std::vector<ConditionState> mConditionStates;
    // Every sample the conditions took, with the step it was taken at, so that a revert
    // can take back those of the reverted steps.
    struct TakenSample {
        int mStep;
        SampledDensityFunction* mpDensity;
        long long mValue;
    };
    std::deque<TakenSample> mTakenSamples;
    std::unique_ptr<std::ofstream> mLog;
    int mLogMode = 0;
    bool mLogResetDue = false;
    std::string mLogName;
    std::string mLogError;
    int mStopFlags = 0;
};

} // namespace orvane
