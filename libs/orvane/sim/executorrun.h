#pragma once

#include "deviceexecutor.h"

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

namespace orvane {

// A lock that two threads take in turn: a thread takes the gate, then the step mutex, and
// lets the gate go. While one thread holds the step mutex, the other waits for it holding
// the gate, so the first blocks at the gate when it comes back and the waiting thread gets
// its turn. A watcher thus reaches the executor between two passes of a worker, however
// fast the worker runs. Usable with std::lock_guard.
class TurnstileLock {
public:
    void lock()
    {
        std::lock_guard<std::mutex> gate(mGateMutex);
        mStepMutex.lock();
    }
    void unlock() { mStepMutex.unlock(); }

private:
    std::mutex mGateMutex;
    std::mutex mStepMutex;
};

// One background run of a device executor: the worker's passes with their stop rules, and
// the copies that a watcher takes of the executor while it holds the run's lock.
//
// A pass follows the device in a device run (synchronise time, then events), else it
// executes the proposal, cut to the stop time without its event when it would pass it.
// The run ends after the pass that reaches the stop step or the stop time, raises a stop
// flag of the executor, meets a proposal that waits forever, or, in a device run, finds
// the device no longer up, or the model waiting for an input that cannot come: none is
// enabled at all, or the device's inputs have ended and none that waits is enabled.
// Reason() tells which. Each event the device delivered is written as a progress line.
// Limits saturate: a stop time beyond the time range is the last finite time.
//
// The worker holds the lock for every call on the executor; the watcher holds it for
// Cancel() and Take(), and whatever else reads the executor during the run.
class ExecutorRun {
public:
    // What the watcher shows of the executor: private copies only, so that nothing it
    // shows shares data with the executor's sets.
    struct Snapshot {
        int Step = 0;
        tpTime::Type Time = 0;
        ParallelExecutor::ParallelTimedState States;
        EventSet Enabled;
        EventSet Disabled;
        ProposingExecutor::Proposal Proposal;
        // The logged steps from the asked one up to the current one, when asked for.
        std::vector<LoggingExecutor::TraceSample> Samples;
        // In a device run: the model has nothing to do until the device delivers an input.
        bool WaitsForInput = false;
    };

    // Why the run ended. Blocked: nothing more can happen (a deadlock, a time lock, or no
    // event that will ever be due); the executor tells which.
    enum class StopReason { None, Steps, Time, Cancelled, Blocked, BreakCondition, DeviceDown, InputsEnded, Error };

    ExecutorRun(DeviceExecutor& executor, bool deviceRun);

    // From the executor's current step and time; a negative value sets no limit.
    void Limits(tpTime::Type duration, int steps);
    int StopStep() const { return mStopStep; }
    tpTime::Type StopTime() const { return mStopTime; }
    bool DeviceRun() const { return mDeviceRun; }

    // Worker: passes until the run is done, with the 1 ms pause between two. An exception
    // of the work ends the run and is kept as Error(), set under the lock: a watcher that
    // takes the lock once after the worker ended sees all the worker did.
    void Loop();
    // One pass under the lock; true when the run is done. A delivered device event's name
    // goes to delivered.
    bool Pass(std::string& delivered);
    const std::string& Error() const { return mError; }
    // True once Loop() has returned: what the worker did, Error() included, is in view of
    // the thread that sees it true.
    bool Ended() const { return mEnded.load(std::memory_order_acquire); }

    // Read once Ended() is seen, or with the lock held.
    StopReason Reason() const { return mReason; }

    TurnstileLock& Lock() { return mLock; }
    // With the lock held: the run stops after the pass under way.
    void Cancel()
    {
        mStopStep = 0;
        mCancelled = true;
    }
    // With the lock held: the copies, with the samples from step fromStep when samples.
    Snapshot Take(int fromStep, bool samples) const;

private:
    // With the lock held: whether the run is done, with its reason kept.
    bool Done();
    bool WaitsForInput() const;

    DeviceExecutor& mExecutor;
    const bool mDeviceRun;
    int mStopStep = -1;
    tpTime::Type mStopTime = -1;
    bool mCancelled = false;
    StopReason mReason = StopReason::None;
    TurnstileLock mLock;
    std::string mError;
    std::atomic<bool> mEnded{false};
};

} // namespace orvane
