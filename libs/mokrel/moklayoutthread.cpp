#include "moklayoutthread.h"

#include "mokmodule.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QProcess>

namespace {

MokLayoutThread* gInstance = nullptr;

// How often a waiting thread looks whether its layout is still wanted.
constexpr int kPollMs = 20;

} // namespace

MokLayoutThread& MokLayoutThread::Instance()
{
    if (!gInstance) {
        gInstance = new MokLayoutThread;
        // Before the program's libraries and statics go; never deleted, so that clients
        // that go later still find it.
        qAddPostRoutine([] { gInstance->Stop(); });
    }
    return *gInstance;
}

MokLayoutThread* MokLayoutThread::Existing()
{
    return gInstance;
}

QString MokLayoutThread::ProgramFile()
{
    return MokModuleFile(QStringLiteral("mokgraphviz"));
}

MokLayoutThread::MokLayoutThread()
{
    setObjectName("MokLayoutThread");
    start();
}

void MokLayoutThread::Request(QObject* client, const MokGraph& graph, Done done)
{
    // The font is the GUI thread's: measure the circles here.
    QVector<qreal> radii;
    radii.reserve(graph.mNodes.size());
    for (const MokGraph::Node& node : graph.mNodes)
        radii << MokGraphLayout::NodeRadius(node);
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream << graph << radii;
    const quint64 id = ++mLastId;
    const quint64 older = mPending.value(client).mId;
    mPending.insert(client, {id, std::move(done)});
    std::lock_guard<std::mutex> lock(mMutex);
    Drop(older);
    if (mStop)
        return;
    mQueue.push_back({id, std::move(bytes)});
    mChanged.notify_all();
}

void MokLayoutThread::Cancel(QObject* client)
{
    const quint64 id = mPending.take(client).mId;
    std::lock_guard<std::mutex> lock(mMutex);
    Drop(id);
}

void MokLayoutThread::Finish(QObject* client)
{
    const quint64 id = mPending.value(client).mId;
    if (id == 0)
        return;
    {
        std::unique_lock<std::mutex> lock(mMutex);
        mChanged.wait(lock, [this, id] { return mStop || !Busy(id); });
    }
    Deliver(id);
}

void MokLayoutThread::Stop()
{
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mStop = true;
        mAbandon = true;
        mQueue.clear();
        mChanged.notify_all();
    }
    wait();
}

void MokLayoutThread::Drop(quint64 id)
{
    if (id == 0)
        return;
    const auto of = [id](const auto& entry) { return entry.mId == id; };
    mQueue.erase(std::remove_if(mQueue.begin(), mQueue.end(), of), mQueue.end());
    mResults.erase(std::remove_if(mResults.begin(), mResults.end(), of), mResults.end());
    if (mRunning == id)
        mAbandon = true;
}

bool MokLayoutThread::Busy(quint64 id) const
{
    return mRunning == id || std::any_of(mQueue.begin(), mQueue.end(), [id](const Job& job) { return job.mId == id; });
}

bool MokLayoutThread::Abandoned()
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mAbandon;
}

void MokLayoutThread::run()
{
    std::unique_lock<std::mutex> lock(mMutex);
    for (;;) {
        mChanged.wait(lock, [this] { return mStop || !mQueue.empty(); });
        if (mStop)
            return;
        Job job = std::move(mQueue.front());
        mQueue.pop_front();
        mRunning = job.mId;
        mAbandon = false;
        lock.unlock();
        Result result = Lay(std::move(job));
        lock.lock();
        if (!mAbandon) {
            mResults.push_back(std::move(result));
            QMetaObject::invokeMethod(this, [this] { Deliver(); }, Qt::QueuedConnection);
        }
        mRunning = 0;
        mChanged.notify_all();
    }
}

MokLayoutThread::Result MokLayoutThread::Lay(Job job)
{
    Result result;
    result.mId = job.mId;
    QProcess process;
    process.start(ProgramFile(), QStringList());
    if (!process.waitForStarted()) {
        result.mError = tr("Cannot start the layout program %1: %2").arg(ProgramFile(), process.errorString());
        return result;
    }
    process.write(job.mGraph);
    process.closeWriteChannel();
    while (!process.waitForFinished(kPollMs) && process.state() != QProcess::NotRunning) {
        if (Abandoned()) {
            process.kill();
            process.waitForFinished(-1);
            return result;
        }
    }
    const QString reason = QString::fromUtf8(process.readAllStandardError()).trimmed();
    if (process.exitStatus() == QProcess::CrashExit)
        result.mError = tr("The layout program ended abnormally.");
    else if (process.exitCode() != 0)
        result.mError = reason.isEmpty() ? tr("The layout program failed.") : reason;
    else
        result.mLayout = process.readAllStandardOutput();
    return result;
}

void MokLayoutThread::Deliver(quint64 only)
{
    std::deque<Result> results;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        for (auto it = mResults.begin(); it != mResults.end();) {
            if (only == 0 || it->mId == only) {
                results.push_back(std::move(*it));
                it = mResults.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (Result& result : results) {
        auto pending = std::find_if(mPending.begin(), mPending.end(),
                                    [&result](const Pending& p) { return p.mId == result.mId; });
        if (pending == mPending.end())
            continue;
        const Done done = std::move(pending->mDone);
        mPending.erase(pending);
        MokGraphLayout layout;
        QString error = result.mError;
        if (error.isEmpty()) {
            QDataStream stream(result.mLayout);
            stream >> layout;
            if (stream.status() != QDataStream::Ok) {
                layout = MokGraphLayout();
                error = tr("The layout program gave an incomplete layout.");
            }
        }
        done(layout, error);
    }
}
