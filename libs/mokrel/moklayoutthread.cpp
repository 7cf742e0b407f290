#include "moklayoutthread.h"

#include "mokstyle.h"

#include "orvane/base/exception.h"

#include <QCoreApplication>

MokLayoutThread& MokLayoutThread::Instance()
{
    // Never deleted: the layout of a large graph may take minutes, and quitting the
    // program does not wait for it.
    static MokLayoutThread* instance = new MokLayoutThread;
    return *instance;
}

bool MokLayoutThread::Current()
{
    return QThread::currentThread() == &Instance();
}

MokLayoutThread::MokLayoutThread()
{
    setObjectName("MokLayoutThread");
    start(QThread::LowPriority);
}

void MokLayoutThread::Request(QObject* client, const MokGraph& graph, Done done)
{
    // The font is the GUI thread's: measure the circles here.
    QVector<qreal> radii;
    radii.reserve(graph.mNodes.size());
    for (const MokGraph::Node& node : graph.mNodes)
        radii << MokGraphLayout::NodeRadius(node);
    std::unique_lock<std::mutex> lock(mMutex);
    Drop(client);
    mQueue.append({client, graph, radii, std::move(done)});
    mChanged.notify_all();
}

void MokLayoutThread::Cancel(QObject* client)
{
    std::unique_lock<std::mutex> lock(mMutex);
    Drop(client);
}

void MokLayoutThread::Finish(QObject* client)
{
    {
        std::unique_lock<std::mutex> lock(mMutex);
        while (Busy(client))
            mChanged.wait(lock);
    }
    QCoreApplication::sendPostedEvents(client, QEvent::MetaCall);
}

void MokLayoutThread::Drop(QObject* client)
{
    for (auto it = mQueue.begin(); it != mQueue.end();)
        it = it->mClient == client ? mQueue.erase(it) : it + 1;
    if (mRunning == client)
        mDeliver = false;
}

bool MokLayoutThread::Busy(QObject* client) const
{
    if (mRunning == client)
        return true;
    for (const Job& job : mQueue)
        if (job.mClient == client)
            return true;
    return false;
}

void MokLayoutThread::run()
{
    std::unique_lock<std::mutex> lock(mMutex);
    for (;;) {
        if (mQueue.isEmpty()) {
            mChanged.wait(lock);
            continue;
        }
        Job job = mQueue.takeFirst();
        mRunning = job.mClient;
        mDeliver = true;
        lock.unlock();
        MokGraphLayout layout;
        QString error;
        try {
            layout = MokGraphLayout::Compute(job.mGraph, job.mRadii);
        } catch (const orvane::Exception& e) {
            error = MokStyle::QStrFromStr(e.Message());
        }
        lock.lock();
        // Under the lock: a client cancels before it goes, so it is still there.
        if (mDeliver)
            QMetaObject::invokeMethod(job.mClient, [done = std::move(job.mDone), layout, error] { done(layout, error); },
                                      Qt::QueuedConnection);
        mRunning = nullptr;
        mChanged.notify_all();
    }
}
