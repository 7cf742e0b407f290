/*
 * Simulates a device that plays a script of timed input events, queuing each entry once a poll
 * reaches its time, and can echo outputs that are also inputs straight back into the input queue.
 * mNext is the index of the next script entry still to play; Configure, DoAssign and DoRestart
 * reset it to 0. Clear, TimeScale, Configure, WriteOutput, DoAssign and DoWrite take mMutex.
 * DoRead checks the whole section into locals and applies it only at the end, so a failed read
 * leaves the device unchanged.
 */
#include "simulateddevice.h"

#include "orvane/base/exception.h"
#include "orvane/base/tokenreader.h"
#include "orvane/base/tokenwriter.h"

namespace orvane {

SimulatedDevice::SimulatedDevice()
{
    mName = "SimulatedDevice";
}

Type* SimulatedDevice::Copy() const
{
    auto* device = new SimulatedDevice;
    device->Assign(*this);
    return device;
}

void SimulatedDevice::Clear()
{
    std::lock_guard<std::mutex> lock(mMutex);
    mInputs.Clear();
    mOutputs.Clear();
    mScript.clear();
    mNext = 0;
    mEcho = false;
    mTimeScale = 1;
    mQueue.clear();
}

void SimulatedDevice::TimeScale(long long ms)
{
    std::lock_guard<std::mutex> lock(mMutex);
    // Out-of-range values are clamped and not rejected: 0 becomes 1 and 5000000 becomes 3600000,
    // whereas DoRead throws for them.
    mTimeScale = std::clamp(ms, 1LL, 3600000LL);
}

// Resetting mNext makes the new script play from its start; the time scale and the queue are left
// as they are.
void SimulatedDevice::Configure(const EventSet& inputs, const EventSet& outputs, const std::vector<Entry>& script, bool echo)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mInputs.Assign(inputs);
    mOutputs.Assign(outputs);
    mScript = script;
    mNext = 0;
    mEcho = echo;
}

void SimulatedDevice::WriteOutput(Idx output)
{
    // The base class handles the output first; the echo is queued only while the device is Up and
    // the event is both an output and an input.
    vDevice::WriteOutput(output);
    std::lock_guard<std::mutex> lock(mMutex);
    if (mEcho && mStatus == Up && mOutputs.Exists(output) && mInputs.Exists(output))
        Enqueue(output);
}

// Enqueues every entry due at or before now, in script order. Example: times 10, 25, 40 and now =
// 30 enqueue the first two and leave mNext at 2.
void SimulatedDevice::DoPoll(tpTime::Type now)
{
    while (mNext < mScript.size() && mScript[mNext].mTime <= now)
        Enqueue(mScript[mNext++].mInput);
}

// The self-check comes before locking, because locking the same mutex twice is undefined;
// std::scoped_lock takes both mutexes without deadlocking on opposite orders. Only the
// configuration is copied, not the queue or status, and playback restarts at entry 0.
void SimulatedDevice::DoAssign(const Type& src)
{
    auto* o = dynamic_cast<const SimulatedDevice*>(&src);
    if (!o || o == this)
        return;
    std::scoped_lock lock(mMutex, o->mMutex);
    mName = o->mName;
    mInputs.Assign(o->mInputs);
    mOutputs.Assign(o->mOutputs);
    mScript = o->mScript;
    mEcho = o->mEcho;
    mTimeScale = o->mTimeScale;
    mNext = 0;
}

// Compares configuration only, not the playback position or queued inputs.
bool SimulatedDevice::DoEqual(const Type& other) const
{
    auto* o = dynamic_cast<const SimulatedDevice*>(&other);
    return o && mName == o->mName && mInputs == o->mInputs && mOutputs == o->mOutputs && mScript == o->mScript
           && mEcho == o->mEcho && mTimeScale == o->mTimeScale;
}

void SimulatedDevice::DoRead(TokenReader& tr, const std::string& label, const Type*)
{
    std::string tag = label.empty() ? "SimulatedDevice" : label;
    Token begin;
    tr.ReadBegin(tag, begin);
    std::string name = begin.ExistsAttributeString("name") ? begin.AttributeStringValue("name") : "SimulatedDevice";
    EventSet inputs, outputs;
    std::vector<Entry> script;
    bool echo = false;
    long long scale = 1;
    auto fail = [&tr](const std::string& what) {
        throw Exception("SimulatedDevice::DoRead", what + " " + tr.FileLine(), 50);
    };
    // Time, event and the line of the event, which an event that is no input is told with.
    struct Row {
        long long mTime;
        std::string mEvent;
        int mLine;
    };
    // Script events stay names until the whole section is read, because the Inputs section may
    // follow the Script.
    std::vector<Row> rows;
    while (!tr.Eos(tag)) {
        Token token;
        tr.Peek(token);
        if (token.IsOption()) {
            if (tr.ReadOption() != "Echo")
                fail("unknown option");
            echo = true;
        } else if (token.IsBegin("TimeScale")) {
            tr.ReadBegin("TimeScale");
            scale = tr.ReadInteger();
            if (scale < 1 || scale > 3600000)
                fail("time scale out of range");
            tr.ReadEnd("TimeScale");
        } else if (token.IsBegin("Inputs")) {
            inputs.Read(tr, "Inputs");
        } else if (token.IsBegin("Outputs")) {
            outputs.Read(tr, "Outputs");
        } else if (token.IsBegin("Script")) {
            tr.ReadBegin("Script");
            while (!tr.Eos("Script")) {
                // The limit is checked before each entry is read, so at most kMaxEntries entries
                // are accepted.
                if (rows.size() >= kMaxEntries)
                    fail("too many script entries");
                tr.Peek(token);
                // A time must be an integer in [0, tpTime::Max); equal successive times are
                // allowed below.
                if (!token.IsInteger() || token.IntegerValue() < 0 || token.IntegerValue() >= tpTime::Max)
                    fail("device time expected");
                long long time = tr.ReadInteger();
                if (!rows.empty() && time < rows.back().mTime)
                    fail("script times must not decrease");
                tr.Peek(token);
                if (!token.IsString())
                    fail("input event expected");
                // The line is taken before the name is read, so a later error points at this
                // entry.
                const int line = tr.Line();
                rows.push_back({time, tr.ReadString(), line});
            }
            tr.ReadEnd("Script");
        } else {
            fail("unexpected token");
        }
    }
    for (const Row& row : rows) {
        Idx input = inputs.Index(row.mEvent);
        // A name unknown to the symbol table, or one not among the inputs, is rejected.
        if (input == 0 || !inputs.Exists(input))
            throw Exception("SimulatedDevice::DoRead",
                            "script event \"" + row.mEvent + "\" is no input " + tr.FileLine(row.mLine), 50);
        script.push_back({tpTime::Type(row.mTime), input});
    }
    tr.ReadEnd(tag);
    // Configure resets playback; the name is set last.
    Configure(inputs, outputs, script, echo);
    TimeScale(scale);
    Name(name);
}

void SimulatedDevice::DoWrite(TokenWriter& tw, const std::string& label, const Type*) const
{
    std::lock_guard<std::mutex> lock(mMutex);
    std::string tag = label.empty() ? "SimulatedDevice" : label;
    tw.WriteBegin(tag);
    // Writes the sections in a fixed order, each script entry as a time followed by its input's
    // name.
    tw.WriteBegin("TimeScale");
    tw.WriteInteger(mTimeScale);
    tw.WriteEnd("TimeScale");
    mInputs.Write(tw, "Inputs");
    mOutputs.Write(tw, "Outputs");
    if (mEcho)
        tw.WriteOption("Echo");
    tw.WriteBegin("Script");
    for (const Entry& e : mScript) {
        tw.WriteInteger(e.mTime);
        tw.WriteString(mInputs.SymbolicName(e.mInput));
    }
    tw.WriteEnd("Script");
    tw.WriteEnd(tag);
}

} // namespace orvane
