/*
 * Implements the core library's console channel and its break flag. Print works under one mutex,
 * so lines from worker threads do not interleave and the echo and sink cannot be replaced during a
 * call. The break flag is an atomic that LoopCallback polls and turns into an exception with id
 * 110; BreakSet also calls the installed listener.
 */
#include "consoleout.h"
#include "breaklistener.h"
#include "exception.h"

#include <atomic>
#include <cstdio>

namespace orvane {

namespace {
std::atomic<bool> gBreak{false};
std::atomic<void (*)()> gBreakListener{nullptr};
}

ConsoleOut* ConsoleOut::G()
{
    // A function-local static, built once on first use, also under concurrent first calls.
    static ConsoleOut instance;
    return &instance;
}

void ConsoleOut::Print(const std::string& message, int, int)
{
    // The echo and the sink run with this non-recursive mutex held, so they must not print through
    // the channel themselves, or they would deadlock.
    std::lock_guard<std::mutex> lock(mMutex);
    if (mMute)
        return;
    if (mEcho) {
        mEcho(message);
    } else {
        std::fwrite(message.data(), 1, message.size(), stdout);
        // Each message is flushed at once, so its output is not held back in the buffer.
        std::fflush(stdout);
    }
    if (mSink)
        mSink(message);
}

void ConsoleOut::Mute(bool on)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mMute = on;
}

bool ConsoleOut::Muted() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mMute;
}

void ConsoleOut::EchoTo(Sink echo)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mEcho = std::move(echo);
}

void ConsoleOut::SetSink(Sink sink)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mSink = std::move(sink);
}

void Warning(const std::string& text)
{
    ConsoleOut::G()->Print("ORVANE_WARNING:   " + text + "\n", 0, 0);
}

void Debug(const std::string& text)
{
    ConsoleOut::G()->Print("ORVANE_DEBUG:     " + text + "\n", 0, 0);
}

void Progress(const std::string& text)
{
    ConsoleOut::G()->Print("ORVANE_PROGRESS:  " + text + "\n", 0, 0);
    // Every progress line is also a break point.
    LoopCallback();
}

void LoopCallback()
{
    // Relaxed order suffices: the flag carries no other data.
    if (gBreak.load(std::memory_order_relaxed))
        throw Exception("LoopCallback", "break on application request", 110);
}

void BreakSet()
{
    gBreak = true;
    // The listener is read once and runs in the caller's thread, after the flag is up.
    if (void (*listener)() = gBreakListener.load())
        listener();
}

void BreakListener(void (*listener)()) { gBreakListener = listener; }
void BreakClr() { gBreak = false; }
bool BreakRequested() { return gBreak; }

std::string VersionString() { return "liborvane 1.0"; }
std::string ContributorsString() { return "The Kelnora developers"; }

std::string ToStringInteger(long long value) { return std::to_string(value); }

} // namespace orvane
