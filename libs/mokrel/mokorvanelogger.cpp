#include "mokorvanelogger.h"

#include "mokworkerwait.h"

#include "orvane/base/consoleout.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>

MokOrvaneLogger* MokOrvaneLogger::msInstance = nullptr;

MokOrvaneLogger* MokOrvaneLogger::G()
{
    if (!msInstance)
        msInstance = new MokOrvaneLogger;
    return msInstance;
}

void MokOrvaneLogger::Destruct()
{
    delete msInstance;
    msInstance = nullptr;
}

MokOrvaneLogger::MokOrvaneLogger() : mpTimer(new QTimer(this))
{
    if (QCoreApplication::instance())
        moveToThread(QCoreApplication::instance()->thread());
    mpTimer->setSingleShot(true);
    connect(mpTimer, &QTimer::timeout, this, &MokOrvaneLogger::Flush);
    orvane::ConsoleOut::G()->SetSink([this](const std::string& text) {
        // Cut in the printing thread, outside the lock: a line of millions of characters
        // is not kept whole until shown.
        MokOutputLines lines(mLimit);
        lines.Append(text.data(), text.size());
        bool ask = false;
        {
            const std::lock_guard<std::mutex> lock(mMutex);
            mWaiting.Append(lines);
            ask = !mAsked;
            mAsked = true;
        }
        // By name: a functor made in the printing thread and called in this one would pass
        // between them through Qt's queue alone, which ThreadSanitizer does not see.
        if (ask)
            QMetaObject::invokeMethod(this, "Arrived", Qt::QueuedConnection);
    });
}

MokOrvaneLogger::~MokOrvaneLogger()
{
    // Takes the channel's lock: no line is being forwarded once this returns.
    orvane::ConsoleOut::G()->SetSink({});
}

void MokOrvaneLogger::Limit(int lines)
{
    mLimit = qMax(1, lines);
    const std::lock_guard<std::mutex> lock(mMutex);
    mWaiting.Limit(lines);
}

void MokOrvaneLogger::Arrived()
{
    // Code that runs prints faster than the transcript takes lines one by one: while the
    // GUI thread waits for it, what it printed goes in together, and the window shows
    // lines for no more than a third of the time, so that Cancel is answered.
    const qint64 since = mSinceDelivery.isValid() ? mSinceDelivery.elapsed() : mGap;
    if (MokWorkerWaits() && since < mGap) {
        if (!mpTimer->isActive())
            mpTimer->start(int(mGap - since));
        return;
    }
    Flush();
}

void MokOrvaneLogger::Flush()
{
    mpTimer->stop();
    QString text;
    bool any = false;
    {
        const std::lock_guard<std::mutex> lock(mMutex);
        mAsked = false;
        any = !mWaiting.IsEmpty();
        if (any)
            text = mWaiting.Take();
    }
    if (!any)
        return;
    QElapsedTimer showing;
    showing.start();
    emit NotifyOutput(text);
    mGap = qMax<qint64>(msDeliveryMs, 2 * showing.elapsed());
    mSinceDelivery.start();
}
