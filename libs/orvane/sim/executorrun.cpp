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
        std::lock_guard<TurnstileLock> lock(mLock);
        mError = error;
    }
    mEnded.store(true, std::memory_order_release);
}

bool ExecutorRun::Pass(std::string& delivered)
{
    std::lock_guard<TurnstileLock> lock(mLock);
    if (mDeviceRun) {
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
    if (proposal.second == tpTime::Max)
        return true;
    mExecutor.ExecuteTime(proposal.second);
    mExecutor.ExecuteEvent(proposal.first);
    return Done();
}

bool ExecutorRun::Done() const
{
    if (mStopStep >= 0 && mExecutor.CurrentStep() >= mStopStep)
        return true;
    if (mStopTime >= 0 && mExecutor.CurrentTime() >= mStopTime)
        return true;
    if (mExecutor.StopFlags() != 0)
        return true;
    return mDeviceRun && mExecutor.Devicep() && mExecutor.Devicep()->Status() != vDevice::Up;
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
    if (samples) {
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
