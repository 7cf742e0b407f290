#pragma once

#include "vdevice.h"

#include <vector>

namespace orvane {

// The simulated device (help page "kelnora_simdevice.html"): it plays a script of input events at given device times and may
// echo outputs back as inputs. It touches no network and no hardware.
//
// File format ("*.dev", one section of the token format):
//   <SimulatedDevice name="belt">
//     <TimeScale> 100 </TimeScale>     % milliseconds per time unit, 1 ... 3600000
//     <Inputs> part_in stop </Inputs>  % the input events
//     <Outputs> part_out </Outputs>    % the output events
//     +Echo+                           % optional: an output that is also an input is
//                                      % queued as an input at once
//     <Script>                         % pairs of device time and input event, in
//       10 part_in  25 part_in         % ascending time
//       40 stop
//     </Script>
//   </SimulatedDevice>
// Every section is optional, but an event of the script must be an input. The name
// attribute gives the device's name (else "SimulatedDevice"). At most 100000 script
// entries are read. Errors are orvane::Exception with the file position.
class SimulatedDevice : public vDevice {
public:
    struct Entry {
        tpTime::Type mTime;
        Idx mInput;
        bool operator==(const Entry& other) const { return mTime == other.mTime && mInput == other.mInput; }
    };
    static constexpr std::size_t kMaxEntries = 100000;

    SimulatedDevice();
    Type* New() const override { return new SimulatedDevice; }
    Type* Copy() const override;
    const Type* Cast(const Type* other) const override { return dynamic_cast<const SimulatedDevice*>(other); }
    void Clear() override;

    void WriteOutput(Idx output) override;
    bool Echo() const { return mEcho; }
    const std::vector<Entry>& Script() const { return mScript; }
    void TimeScale(long long ms);
    long long TimeScale() const { return mTimeScale; }
    void Configure(const EventSet& inputs, const EventSet& outputs, const std::vector<Entry>& script, bool echo);

protected:
    void DoPoll(tpTime::Type now) override;
    void DoRestart() override { mNext = 0; }
    // The script has been played to its end.
    bool DoInputsEnded() const override { return mNext >= mScript.size(); }
    void DoAssign(const Type& src) override;
    bool DoEqual(const Type& other) const override;
    void DoRead(TokenReader& tr, const std::string& label, const Type* context) override;
    void DoWrite(TokenWriter& tw, const std::string& label, const Type* context) const override;

private:
    std::vector<Entry> mScript;
    std::size_t mNext = 0;
    bool mEcho = false;
};

} // namespace orvane
