/*
 * Drives a device executor in passes under the run's turnstile lock and decides after each pass
 * whether the run is over. Loop repeats Pass until it reports done, pausing between passes with
 * the lock released. Pass either follows the device or executes the executor's own proposal, and
 * both paths end in Done, which sets mReason by a fixed order of checks. Take copies what a
 * watcher shows while it holds the lock.
 */
#include "executorrun.h"

#include "orvane/base/consoleout.h"
#include "orvane/base/exception.h"

#include <algorithm>
#include <chrono>
#include <limits>
#include <thread>

namespace orvane {

ExecutorRun::ExecutorRun(DeviceExecutor& executor, bool deviceRun) : mExecutor(executor), mDeviceRun(deviceRun) {}

void ExecutorRun::Limits(tpTime::Type duration, int steps)
{
    mStopTime = duration >= 0 ? tpTime::Sum(mExecutor.CurrentTime(), duration) : -1;
    // The sum is formed in long long so that a large step count cannot overflow int; e.g. step 10
    // with steps equal to the int maximum stops at that maximum.
    const long long stopStep = (long long)mExecutor.CurrentStep() + steps;
    mStopStep = steps < 0 ? -1 : int(std::min<long long>(stopStep, std::numeric_limits<int>::max()));
}

void ExecutorRun::Loop()
{
    std::string error;
    bool failed = true;
    try {
        bool done = false;
        while (!done) {
            std::string delivered;
            done = Pass(delivered);
            if (!delivered.empty())
                Progress("Execute Event: " + delivered);
            // The pause and the device wait run with the lock released, since Pass has already
            // returned.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            if (mExecutor.Devicep())
                mExecutor.SyncWaitMs(1);
        }
        failed = false;
    } catch (const Exception& exception) {
        error = exception.Message();
    } catch (const std::exception& exception) {
        error = exception.what();
    }
    // An empty message still tells the watcher that the run failed.
    if (failed && error.find_first_not_of(" \n") == std::string::npos)
        error = "error without a message";
    {
        // Error and reason are set together under the lock, so a watcher holding it never sees one
        // without the other.
        std::lock_guard<TurnstileLock> lock(mLock);
        mError = error;
        if (failed)
            mReason = StopReason::Error;
    }
    mEnded.store(true, std::memory_order_release);
}

bool ExecutorRun::Pass(std::string& delivered)
{
    std::lock_guard<TurnstileLock> lock(mLock);
    if (mDeviceRun) {
        // Time comes first, so that an input or proposed event is executed at the device's current
        // time.
        mExecutor.SyncTime();
        if (const Idx event = mExecutor.SyncEvents())
            delivered = mExecutor.EStr(event);
        mExecutor.ProposeNextTransition();
        return Done();
    }
    ProposingExecutor::Proposal proposal = mExecutor.ProposeNextTransition();
    const tpTime::Type now = mExecutor.CurrentTime();
    // now + duration > stop time, compared without the sum; waiting forever is cut too.
    if (mStopTime >= 0 && proposal.second > mStopTime - now) {
        proposal.second = mStopTime - now;
        proposal.first = 0;
    }
    if (proposal.second == tpTime::Max) {
        mReason = StopReason::Blocked;
        return true;
    }
    mExecutor.ExecuteTime(proposal.second);
    mExecutor.ExecuteEvent(proposal.first);
    return Done();
}

bool ExecutorRun::Done()
{
    // The first matching check decides: a cancel outranks the step and time limits, and bit 1 of
    // the stop flags outranks any other flag, such as flag 2 raised by SyncTime.
    mReason = StopReason::None;
    if (mCancelled)
        mReason = StopReason::Cancelled;
    else if (mStopStep >= 0 && mExecutor.CurrentStep() >= mStopStep)
        mReason = StopReason::Steps;
    else if (mStopTime >= 0 && mExecutor.CurrentTime() >= mStopTime)
        mReason = StopReason::Time;
    else if (mExecutor.StopFlags() & 1)
        mReason = StopReason::BreakCondition;
    else if (mExecutor.StopFlags() != 0)
        mReason = StopReason::Blocked;
    else if (mDeviceRun && mExecutor.Devicep()) {
        vDevice* device = mExecutor.Devicep();
        // Asked first: an input that this poll brings is seen as waiting below.
        const bool ended = device->InputsEnded();
        if (device->Status() != vDevice::Up)
            mReason = StopReason::DeviceDown;
        else if (WaitsForInput()) {
            // Without an enabled event not even an input could be taken.
            const ProposingExecutor::Proposal proposal = mExecutor.ProposeNextTransition();
            if (mExecutor.EnabledEvents().Empty() && proposal.second == tpTime::Max)
                mReason = StopReason::Blocked;
            else if (ended)
                mReason = StopReason::InputsEnded;
        }
    }
    return mReason != StopReason::None;
}

// The model proposes nothing of its own, or an input, and no waiting input is enabled.
bool ExecutorRun::WaitsForInput() const
{
    vDevice* device = mExecutor.Devicep();
    if (!device)
        return false;
    const Idx event = mExecutor.ProposeNextTransition().first;
    // A proposed event that is not a device input means the model has work of its own.
    if (event != 0 && !device->Inputs().Exists(event))
        return false;
    return !mExecutor.InputWaiting();
}

ExecutorRun::Snapshot ExecutorRun::Take(int fromStep, bool samples) const
{
    Snapshot snapshot;
    snapshot.Step = mExecutor.CurrentStep();
    snapshot.Time = mExecutor.CurrentTime();
    snapshot.States = mExecutor.CurrentParallelState();
    snapshot.Enabled = mExecutor.EnabledEvents();
    snapshot.Enabled.Lock();
    snapshot.Disabled = mExecutor.DisabledEvents();
    snapshot.Disabled.Lock();
    snapshot.Proposal = mExecutor.ProposeNextTransition();
    snapshot.WaitsForInput = mDeviceRun && WaitsForInput();
    if (samples) {
        // Samples run from fromStep up to one past the current step and stop at the first step
        // with no logged sample, so a fromStep beyond the log yields none.
        for (int step = fromStep; step <= snapshot.Step + 1; ++step) {
            const LoggingExecutor::TraceSample* sample = mExecutor.TraceAtStep(step);
            if (!sample)
                break;
            snapshot.Samples.push_back(*sample);
        }
    }
    return snapshot;
}

} // namespace orvane
