#pragma once

#include "orvane/base/type.h"
#include "orvane/sets/nameset.h"
#include "orvane/sets/tptime.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

namespace orvane {

// An input/output device of a simulation: it delivers input events and takes output
// events. Its Status() is one of the values of DeviceStatus.
//
// Loading a device (FromFile) only reads its configuration: nothing is started, opened or
// connected before Start(). The status, its text and the queue of input events are
// guarded by the device's own mutex, so that a simulation worker and the user interface
// may use one device at the same time.
//
// Device time counts whole time units since Start (or Reset while up), from a clock of
// milliseconds that tests replace with a virtual one.
class vDevice : public Type {
public:
    using ClockFunction = std::function<long long()>;

    ~vDevice() override;

    // A new device (caller owns) configured by the file, whose first section names the
    // device type. Throws orvane::Exception for a missing, unknown or malformed file;
    // nothing is left half-built.
    static vDevice* FromFile(const std::string& fileName);

    void Name(const std::string& name) override;
    const std::string& Name() const override;
    enum DeviceStatus { Down = 0, Starting = 1, Up = 2, Stopping = 3 };
    int Status() const;
    std::string StatusString() const;

    virtual void Start();
    virtual void Stop();
    virtual void Reset();

    const EventSet& Inputs() const { return mInputs; }
    const EventSet& Outputs() const { return mOutputs; }
    // Passes an output event on; other events are ignored.
    virtual void WriteOutput(Idx output);
    // True when an input event is waiting; waits up to ms milliseconds for one.
    bool WaitInputs(int ms);
    bool InputReady() { return WaitInputs(0); }
    // The waiting input events, oldest first.
    std::deque<Idx> PendingInputs();
    // Takes the oldest waiting input event; 0 when there is none.
    Idx ReadInput();
    // Takes this waiting input event; false when it is not waiting.
    bool TakeInput(Idx input);
    // True when the device will deliver no new input of its own (an output it echoes
    // aside): what is still to come is what already waits. False while it is not up.
    bool InputsEnded();

    tpTime::Type CurrentTime();
    void Clock(ClockFunction clock);
    // Starts counting delivered inputs and written outputs anew.
    virtual void ResetPerformance();
    long long InputsDelivered() const;
    long long OutputsWritten() const;

protected:
    vDevice();
    vDevice(const vDevice&) = delete;

    // Called with the mutex held: queue inputs that are due by the time `now` (time units).
    virtual void DoPoll(tpTime::Type now) = 0;
    // Called with the mutex held when the device (re)starts counting time.
    virtual void DoRestart() = 0;
    // Called with the mutex held, after a poll: no input of its own is due any more.
    virtual bool DoInputsEnded() const { return false; }
    void Enqueue(Idx input);
    long long NowMs() const { return mClock(); }

    mutable std::mutex mMutex;
    std::condition_variable mWake;
    std::string mName = "Device";
    EventSet mInputs;
    EventSet mOutputs;
    long long mTimeScale = 1;  // milliseconds per time unit
    int mStatus = 0;
    std::deque<Idx> mQueue;
    long long mStartMs = 0;
    tpTime::Type mStoppedTime = 0;
    long long mDelivered = 0;
    long long mWritten = 0;

private:
    tpTime::Type TimeLocked() const;
    ClockFunction mClock;
};

} // namespace orvane
