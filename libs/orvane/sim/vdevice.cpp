/*
 * Implements the device base: a mutex-guarded status, a queue of input events and a device clock,
 * with subclasses supplying inputs through DoPoll, DoRestart and DoInputsEnded. WaitInputs,
 * PendingInputs, ReadInput and InputsEnded first let the subclass poll at the current device time
 * while the device is up. The subclass's Enqueue calls fill the queue and wake waiters. Start and
 * Reset restart the time count and empty the queue, and while the device is not up its time reads
 * as mStoppedTime. FromFile builds the one device type it knows from a token file.
 */
#include "vdevice.h"

#include "simulateddevice.h"

#include "orvane/base/exception.h"
#include "orvane/base/tokenreader.h"

#include <chrono>
#include <memory>

namespace orvane {

namespace {
// Milliseconds of the monotonic steady clock, the default device clock; its epoch is unspecified,
// so only differences against mStartMs carry meaning.
long long SteadyMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}
} // namespace

vDevice::vDevice() : mClock(SteadyMs)
{
    mInputs.Name("Inputs");
    mOutputs.Name("Outputs");
}

vDevice::~vDevice() = default;

// The unique_ptr deletes a device whose Read throws, so the caller gets either a complete device
// or an exception; the first token is only peeked, not taken.
vDevice* vDevice::FromFile(const std::string& fileName)
{
    std::unique_ptr<vDevice> device;
    try {
        TokenReader tr(fileName);
        Token token;
        if (!tr.Peek(token) || !token.IsBegin())
            throw Exception("vDevice::FromFile", "no device section " + tr.FileLine(), 50);
        if (token.StringValue() != "SimulatedDevice")
            throw Exception("vDevice::FromFile", "unknown device type \"" + token.StringValue() + "\" " + tr.FileLine(), 50);
        device = std::make_unique<SimulatedDevice>();
        device->Read(tr);
    } catch (const Exception&) {
        // orvane exceptions pass unchanged, and any other standard exception is wrapped, so
        // callers need catch only orvane::Exception.
        throw;
    } catch (const std::exception& e) {
        throw Exception("vDevice::FromFile", std::string("cannot read device file: ") + e.what(), 50);
    }
    return device.release();
}

void vDevice::Name(const std::string& name)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mName = name;
}

const std::string& vDevice::Name() const
{
    return mName;
}

int vDevice::Status() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mStatus;
}

std::string vDevice::StatusString() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    static const char* const names[] = {"down", "starting", "up", "stopping"};
    // Statuses outside 0..3 read as "unknown", and the device time is appended only while up.
    std::string text = mStatus >= 0 && mStatus <= 3 ? names[mStatus] : "unknown";
    if (mStatus == Up)
        text += ", time " + tpTime::Str(TimeLocked());
    return text;
}

void vDevice::Start()
{
    std::lock_guard<std::mutex> lock(mMutex);
    // Starting a device that is already up does nothing, so its time and queue survive.
    if (mStatus == Up)
        return;
    mStatus = Starting;
    mStartMs = NowMs();
    mQueue.clear();
    // The subclass restarts its own schedule with the mutex held and before the status turns Up,
    // so no poll can run in between.
    DoRestart();
    mStatus = Up;
}

void vDevice::Stop()
{
    {
        std::lock_guard<std::mutex> lock(mMutex);
        if (mStatus == Down)
            return;
        mStatus = Stopping;
        mStoppedTime = TimeLocked();
        mStatus = Down;
    }
    // Notified after the lock is released, so a thread in WaitInputs wakes at once instead of
    // sleeping out its timeout.
    mWake.notify_all();
}

void vDevice::Reset()
{
    std::lock_guard<std::mutex> lock(mMutex);
    mStartMs = NowMs();
    mStoppedTime = 0;
    mQueue.clear();
    // Unlike Start, this runs whatever the status; while down, zeroing mStoppedTime makes
    // CurrentTime read 0.
    DoRestart();
}

void vDevice::WriteOutput(Idx output)
{
    std::lock_guard<std::mutex> lock(mMutex);
    // Only events of the output set are counted.
    if (mOutputs.Exists(output))
        ++mWritten;
}

tpTime::Type vDevice::TimeLocked() const
{
    if (mStatus != Up)
        return mStoppedTime;
    // Example: started at 1000 ms, now 3500 ms, 10 ms per unit gives (3500 - 1000) / 10 = 250
    // units; a clock running backwards clamps to 0 and a huge span to tpTime::Max - 1.
    long long units = (NowMs() - mStartMs) / mTimeScale;
    return tpTime::Type(std::min<long long>(std::max(units, 0LL), tpTime::Max - 1));
}

tpTime::Type vDevice::CurrentTime()
{
    std::lock_guard<std::mutex> lock(mMutex);
    return TimeLocked();
}

bool vDevice::WaitInputs(int ms)
{
    std::unique_lock<std::mutex> lock(mMutex);
    if (mStatus == Up)
        DoPoll(TimeLocked());
    // One bounded wait: Enqueue or Stop may end it early, and the second poll catches inputs that
    // fell due during the wait.
    if (mQueue.empty() && ms > 0) {
        mWake.wait_for(lock, std::chrono::milliseconds(ms));
        if (mStatus == Up)
            DoPoll(TimeLocked());
    }
    return !mQueue.empty();
}

std::deque<Idx> vDevice::PendingInputs()
{
    std::lock_guard<std::mutex> lock(mMutex);
    if (mStatus == Up)
        DoPoll(TimeLocked());
    return mQueue;
}

Idx vDevice::ReadInput()
{
    std::lock_guard<std::mutex> lock(mMutex);
    if (mStatus == Up)
        DoPoll(TimeLocked());
    // An empty queue yields 0 without counting a delivery.
    if (mQueue.empty())
        return 0;
    Idx input = mQueue.front();
    mQueue.pop_front();
    ++mDelivered;
    return input;
}

bool vDevice::TakeInput(Idx input)
{
    std::lock_guard<std::mutex> lock(mMutex);
    // Removes only the first occurrence of a duplicated event; no poll happens here, so only
    // inputs already queued can be taken.
    auto pos = std::find(mQueue.begin(), mQueue.end(), input);
    if (pos == mQueue.end())
        return false;
    mQueue.erase(pos);
    ++mDelivered;
    return true;
}

bool vDevice::InputsEnded()
{
    std::lock_guard<std::mutex> lock(mMutex);
    if (mStatus != Up)
        return false;
    DoPoll(TimeLocked());
    return DoInputsEnded();
}

// Expects the mutex to be held, as it is inside DoPoll, and wakes any thread waiting in
// WaitInputs.
void vDevice::Enqueue(Idx input)
{
    mQueue.push_back(input);
    mWake.notify_all();
}

void vDevice::Clock(ClockFunction clock)
{
    std::lock_guard<std::mutex> lock(mMutex);
    // An empty function restores the steady clock, so NowMs always has a clock to call.
    mClock = clock ? std::move(clock) : ClockFunction(SteadyMs);
}

void vDevice::ResetPerformance()
{
    std::lock_guard<std::mutex> lock(mMutex);
    mDelivered = 0;
    mWritten = 0;
}

long long vDevice::InputsDelivered() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mDelivered;
}

long long vDevice::OutputsWritten() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mWritten;
}

} // namespace orvane
