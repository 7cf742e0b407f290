#pragma once

#include "orvane/base/consoleout.h"

#include <QFile>
#include <QTimer>

#include <atomic>

// Watches Lua code that prints without end: counts what print() writes (kept from standard
// output meanwhile) and samples the process's resident memory from a timer of the GUI
// thread, which waits for the code.
class FloodWatch {
public:
    // What the program may hold beyond the interpreter's own memory while code floods it.
    static constexpr qint64 msMemoryBound = qint64(256) << 20;

    FloodWatch()
    {
        orvane::ConsoleOut::G()->EchoTo([this](const std::string& text) {
            mBytes += qint64(text.size());
            ++mPrints;
        });
        QObject::connect(&mTimer, &QTimer::timeout, [this] { mPeak = qMax(mPeak, Resident()); });
        mTimer.start(10);
        Start();
    }
    ~FloodWatch() { orvane::ConsoleOut::G()->EchoTo({}); }

    void Start()
    {
        mBytes = 0;
        mPrints = 0;
        mStart = Resident();
        mPeak = mStart;
    }
    // The code printed several times more than the program keeps for the window.
    bool Flooded() const { return mBytes >= 2 * msMemoryBound || mPrints >= 1000000; }
    // How much the resident memory grew since Start, at its peak.
    qint64 Growth() const { return mPeak - mStart; }

    static qint64 Resident() { return StatusKb("/proc/self/status", "VmRSS:") << 10; }
    // A field of a process's status file ("VmRSS:", "VmHWM:") in KiB; 0 where it cannot be read.
    static qint64 StatusKb(const QString& file, const char* field)
    {
        QFile status(file);
        if (!status.open(QIODevice::ReadOnly))
            return 0;
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith(field))
                return line.mid(int(qstrlen(field))).trimmed().split(' ').value(0).toLongLong();
        return 0;
    }

private:
    std::atomic<qint64> mBytes{0};
    std::atomic<qint64> mPrints{0};
    qint64 mStart = 0;
    qint64 mPeak = 0;
    QTimer mTimer;
};
