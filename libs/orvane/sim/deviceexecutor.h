#pragma once

#include "proposingexecutor.h"
#include "vdevice.h"

namespace orvane {

// A proposing executor that follows an input/output device, registered as
// "DeviceExecutor". The device is not owned and survives Clear().
//
// SyncTime() lets the executor's time catch up with the device's time (not past an event
// other than a device input that the proposal has due earlier); SyncEvents() executes an enabled waiting input of
// the device, else a proposed event that is due now, and reports an executed output to
// the device. A device time that the composition cannot reach raises stop flag 2.
// SyncWaitMs(ms) waits for the device alone and touches nothing of the executor.
//
// Reading replaces the whole configuration; a malformed file throws and leaves an empty
// executor (the device pointer stays), never a part of the file's components.
//
// Its token form is the ".sim" file, the simulator's configuration:
//   <Executor> <Generators> <TimedGenerator name="g1"> ... </TimedGenerator> ... </Generators>
//     <SimEvents> ... </SimEvents> <Conditions> ... </Conditions>
//     <DeviceFile> "belt.dev" </DeviceFile> </Executor>
class DeviceExecutor : public ProposingExecutor {
public:
    DeviceExecutor();
    DeviceExecutor(const DeviceExecutor& other);

    Type* New() const override { return new DeviceExecutor; }
    Type* Copy() const override { return new DeviceExecutor(*this); }
    const Type* Cast(const Type* other) const override { return dynamic_cast<const DeviceExecutor*>(other); }

    vDevice* Devicep() const { return mpDevice; }
    void Devicep(vDevice* device);
    // The device file named in the ".sim" file; the executor does not load it.
    const std::string& DeviceFile() const { return mDeviceFile; }
    void DeviceFile(const std::string& name) { mDeviceFile = name; }

    using ProposingExecutor::Reset;
    void Reset() override;
    bool ExecuteEvent(Idx ev) override;
    // The device's time from now on is the executor's current time.
    void AlignDeviceTime();
    void SyncTime();
    Idx SyncEvents();
    // Executes the oldest waiting input of the device that is enabled now; 0 when none is.
    // Inputs that are not enabled keep waiting, in their order.
    Idx ExecuteInput();
    // Whether a waiting input of the device is enabled now.
    bool InputWaiting() const;
    bool SyncWaitMs(int ms);

protected:
    void DoAssign(const Type& src) override;
    bool DoEqual(const Type& other) const override;
    void DoRead(TokenReader& tr, const std::string& label, const Type* context) override;
    void DoWrite(TokenWriter& tw, const std::string& label, const Type* context) const override;

private:
    vDevice* mpDevice = nullptr;
    std::string mDeviceFile;
    // The device time at the executor's time 0.
    long long mDeviceOffset = 0;
};

} // namespace orvane
