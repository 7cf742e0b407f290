#pragma once

#include <functional>
#include <mutex>
#include <string>

namespace orvane {

// The console output channel of the core library. Thread-safe: script operations and the
// simulator's run thread write to it from worker threads. A muted channel writes nothing.
// Lines are echoed (to standard output unless told otherwise) and, when one is installed,
// go to a sink (the widget library forwards them to the Lua console).
class ConsoleOut {
public:
    using Sink = std::function<void(const std::string&)>;

    static ConsoleOut* G();

    void Print(const std::string& message, int type = 0, int verbosity = 0);
    void Mute(bool on);
    bool Muted() const;
    void EchoTo(Sink echo);   // where echoed lines go; empty: standard output
    void SetSink(Sink sink);  // empty sink: none

private:
    ConsoleOut() = default;
    mutable std::mutex mMutex;
    bool mMute = false;
    Sink mEcho;
    Sink mSink;
};

// "ORVANE_WARNING:   " + text + newline, unless muted.
void Warning(const std::string& text);
// "ORVANE_DEBUG:     " + text + newline, unless muted: what developers follow, no fault.
void Debug(const std::string& text);
// "ORVANE_PROGRESS:  " + text + newline, unless muted, then the loop callback.
void Progress(const std::string& text);

// Long loops call this; it throws when the break flag is raised.
void LoopCallback();
void BreakSet();
void BreakClr();
bool BreakRequested();

std::string VersionString();
std::string ContributorsString();
std::string ToStringInteger(long long value);

} // namespace orvane
