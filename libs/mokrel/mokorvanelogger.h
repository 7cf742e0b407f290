#pragma once

#include "mokoutputlines.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>

class QTimer;

#include <atomic>
#include <mutex>

// The one channel from the core library's console output (what print() writes, in any
// thread) to the GUI thread: it installs itself as the channel's sink and re-emits the
// lines, queued, as NotifyOutput(QString) in the thread it lives in. What waits for that
// thread is bounded by what the console keeps (Limit() lines, each cut as MokOutputLines
// cuts it), however much and however fast code prints: the oldest lines go, and the next
// delivery says how many. While the GUI thread waits for a worker the lines come together,
// at most every msDeliveryMs and never for more than a third of the time; otherwise as
// soon as the GUI thread takes events. Lines are
// never delivered while the channel's lock is held, so a receiver may print again.
class MokOrvaneLogger : public QObject {
    Q_OBJECT

public:
    // The logger, created on first use in the application's thread.
    static MokOrvaneLogger* G();
    // Removes the sink and deletes the logger; lines not yet delivered are dropped.
    static void Destruct();

    // How many lines wait for the GUI thread at most.
    void Limit(int lines);
    // Delivers what waits now; GUI thread only.
    void Flush();

    static constexpr int msDefaultLimit = 1000;
    static constexpr int msDeliveryMs = 50;

signals:
    // One or more lines, joined by line feeds: what came since the last delivery.
    void NotifyOutput(const QString& lines);

private:
    MokOrvaneLogger();
    ~MokOrvaneLogger() override;
    Q_INVOKABLE void Arrived();

    static MokOrvaneLogger* msInstance;
    std::atomic<int> mLimit{msDefaultLimit};
    std::mutex mMutex;
    MokOutputLines mWaiting{msDefaultLimit};
    // A delivery is asked for (Arrived queued, or the timer runs) and not made yet.
    bool mAsked = false;
    QTimer* mpTimer;
    QElapsedTimer mSinceDelivery;
    // The least time between two deliveries while the GUI thread waits: twice what
    // showing the last one took.
    qint64 mGap = msDeliveryMs;
};
