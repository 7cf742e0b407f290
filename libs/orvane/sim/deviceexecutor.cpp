/*
 * Couples a proposing executor to a vDevice that it does not own, translating between the two
 * clocks through mDeviceOffset. SyncTime lets the executor catch up with the device's lead.
 * SyncEvents then executes a waiting enabled input or a proposal that is due now. ExecuteEvent
 * writes each executed device output back to the device. The device pointer is copied with the
 * executor but kept out of equality and out of the token form.
 */
#include "deviceexecutor.h"

#include "orvane/base/tokenreader.h"
#include "orvane/base/tokenwriter.h"

namespace orvane {

namespace {
AutoRegisterType<DeviceExecutor> gRegisterDeviceExecutor("DeviceExecutor");
}

DeviceExecutor::DeviceExecutor() = default;

DeviceExecutor::DeviceExecutor(const DeviceExecutor& other) : ProposingExecutor(other)
{
    mpDevice = other.mpDevice;
    mDeviceFile = other.mDeviceFile;
}

void DeviceExecutor::DoAssign(const Type& src)
{
    ProposingExecutor::DoAssign(src);
    if (auto* o = dynamic_cast<const DeviceExecutor*>(&src)) {
        mpDevice = o->mpDevice;
        mDeviceFile = o->mDeviceFile;
    }
}

bool DeviceExecutor::DoEqual(const Type& other) const
{
    auto* o = dynamic_cast<const DeviceExecutor*>(&other);
    // The device pointer takes no part here: two executors on different devices compare equal when
    // their device file and base configuration match.
    return o && mDeviceFile == o->mDeviceFile && ProposingExecutor::DoEqual(other);
}

void DeviceExecutor::Devicep(vDevice* device)
{
    mpDevice = device;
    // Executor time 0 is tied to the device's present time.
    mDeviceOffset = device ? device->CurrentTime() : 0;
}

void DeviceExecutor::Reset()
{
    ProposingExecutor::Reset();
    mDeviceOffset = mpDevice ? mpDevice->CurrentTime() : 0;
}

bool DeviceExecutor::ExecuteEvent(Idx ev)
{
    if (!ProposingExecutor::ExecuteEvent(ev))
        return false;
    if (mpDevice && mpDevice->Outputs().Exists(ev))
        mpDevice->WriteOutput(ev);
    return true;
}

void DeviceExecutor::AlignDeviceTime()
{
    // Example: a device at 1500 and an executor at 200 give offset 1300, so a later device time of
    // 1510 makes SyncTime see a lag of 10.
    mDeviceOffset = mpDevice ? (long long)mpDevice->CurrentTime() - CurrentTime() : 0;
}

void DeviceExecutor::SyncTime()
{
    if (!mpDevice || mpDevice->Status() != vDevice::Up)
        return;
    long long lag = (long long)mpDevice->CurrentTime() - mDeviceOffset - CurrentTime();
    if (lag <= 0)
        return;
    Proposal proposal = ProposeNextTransition();
    // A proposed event other than a device input that falls due before the lag is reached shortens
    // the step, so the executor stops at its time and SyncEvents can execute it; e.g. lag 10 and
    // proposal (e, 3) advance by 3.
    if (proposal.first != 0 && !mpDevice->Inputs().Exists(proposal.first) && proposal.second >= 0
        && proposal.second < lag)
        lag = proposal.second;
    if (lag == 0)
        return;
    // How far the current state lets time pass: the upper end of the first range of
    // EnabledDelays(), or 0 when none is allowed.
    long long reach = EnabledDelays().Empty() ? 0 : EnabledDelays().Ranges().front().second;
    // Example: lag 10 and reach 4 advance by 4 and then raise stop flag 2, since the device time
    // cannot be reached.
    if (reach < lag) {
        if (reach > 0)
            ExecuteTime(tpTime::Type(reach));
        RaiseStopFlag(2);
        return;
    }
    ExecuteTime(tpTime::Type(lag));
}

Idx DeviceExecutor::SyncEvents()
{
    if (!mpDevice)
        return 0;
    if (const Idx input = ExecuteInput())
        return input;
    Proposal proposal = ProposeNextTransition();
    // Device inputs are executed only when the device delivers them, in ExecuteInput, never as a
    // proposal; any other proposal runs only when it is due at delay 0.
    if (proposal.first == 0 || proposal.second != 0 || mpDevice->Inputs().Exists(proposal.first))
        return 0;
    return ExecuteEvent(proposal.first) ? proposal.first : 0;
}

Idx DeviceExecutor::ExecuteInput()
{
    if (!mpDevice)
        return 0;
    for (Idx input : mpDevice->PendingInputs()) {
        // TakeInput is asked only for inputs that are enabled now, so the others stay waiting in
        // the device.
        if (IsEnabled(input) && mpDevice->TakeInput(input) && ExecuteEvent(input))
            return input;
    }
    return 0;
}

bool DeviceExecutor::InputWaiting() const
{
    if (!mpDevice)
        return false;
    for (Idx input : mpDevice->PendingInputs())
        if (IsEnabled(input))
            return true;
    return false;
}

bool DeviceExecutor::SyncWaitMs(int ms)
{
    vDevice* device = mpDevice;
    return device && device->WaitInputs(ms);
}

void DeviceExecutor::DoWrite(TokenWriter& tw, const std::string& label, const Type*) const
{
    std::string tag = label.empty() ? "Executor" : label;
    tw.WriteBegin(tag);
    tw.WriteBegin("Generators");
    for (int i = 0; i < Size(); ++i)
        ExecutorAt(i).Generator().Write(tw, "TimedGenerator");
    tw.WriteEnd("Generators");
    Alphabet().Write(tw, "SimEvents");
    Conditions().Write(tw, "Conditions");
    tw.WriteBegin("DeviceFile");
    tw.WriteString(mDeviceFile);
    tw.WriteEnd("DeviceFile");
    tw.WriteEnd(tag);
}

void DeviceExecutor::DoRead(TokenReader& tr, const std::string& label, const Type*)
{
    // Everything is read into a fresh executor first: a failure leaves this one as it was.
    DeviceExecutor read;
    TaNameSet<SimEventAttribute> attributes;
    SimConditionSet conditions;
    Token begin;
    tr.ReadBegin(label.empty() ? "Executor" : label, begin);
    std::string tag = begin.StringValue();
    while (!tr.Eos(tag)) {
        Token token;
        tr.Peek(token);
        if (token.IsBegin("Generators")) {
            tr.ReadBegin("Generators");
            while (!tr.Eos("Generators")) {
                TimedGenerator generator;
                generator.Read(tr);
                read.Insert(generator);
            }
            tr.ReadEnd("Generators");
        } else if (token.IsBegin("SimEvents")) {
            attributes.Read(tr, "SimEvents");
        } else if (token.IsBegin("Conditions")) {
            conditions.Read(tr, "Conditions");
        } else if (token.IsBegin("DeviceFile")) {
            tr.ReadBegin("DeviceFile");
            read.mDeviceFile = tr.Eos("DeviceFile") ? std::string() : tr.ReadString();
            tr.ReadEnd("DeviceFile");
        } else if (token.IsBegin()) {
            // Any other section is read past by its begin and end tokens and otherwise ignored.
            tr.ReadBegin(token.StringValue());
            tr.ReadEnd(token.StringValue());
        } else {
            throw Exception("DeviceExecutor::DoRead", "unexpected token " + tr.FileLine(), 50);
        }
    }
    tr.ReadEnd(tag);
    read.Alphabet(attributes);
    read.Conditions(conditions);
    read.Name(Name());
    // The device is not part of the file: it is saved across Clear and the assignment, then set
    // back.
    vDevice* device = mpDevice;
    Clear();
    DoAssign(read);
    mpDevice = device;
}

} // namespace orvane
