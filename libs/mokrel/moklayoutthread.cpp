/*
 * Runs graph layouts in a child program on one worker thread, on behalf of clients in the GUI
 * thread. Request, Cancel and Finish keep a map from each client to its pending id and callback,
 * and under mMutex they queue serialized jobs or drop them. run() takes one job at a time, and Lay
 * sends it to a long-lived child process and reads back the answer, whose size is sent first. The
 * result goes back under the mutex unless it was abandoned. A GUI-thread timer polls Deliver,
 * which matches results to pending clients by id, decodes them and calls the client's callback.
 * Ids count from 1, so 0 means "no job" throughout.
 */
#include "moklayoutthread.h"

#include "mokmodule.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QProcess>
#include <QTimer>

#include <cstdio>
#include <cstring>

namespace {

// Made by the first Instance() call and never deleted; Existing() reads it without making one.
MokLayoutThread* gInstance = nullptr;

// How often the layout thread looks whether its layout is still wanted, and the GUI thread
// whether a layout is done.
constexpr int kPollMs = 10;

// Why the program ended: the signal that ended it, and the last line it wrote to its error
// output (Graphviz's "out of memory", say), else its exit code.
QString EndReason(QProcess& program, const QByteArray& errors)
{
    // Trimming first drops the trailing newline, so "warning\nout of memory\n" gives "out of
    // memory"; no error output gives an empty string.
    const QString last = QString::fromLocal8Bit(errors.trimmed().split('\n').last().trimmed());
    QString reason;
    // A crash is reported by its exit code as a signal, named through strsignal; a normal exit
    // shows its code only when no error line explains it.
    if (program.exitStatus() == QProcess::CrashExit)
        reason = MokLayoutThread::tr("signal %1 (%2)")
                     .arg(program.exitCode())
                     .arg(QString::fromLocal8Bit(strsignal(program.exitCode())));
    else if (last.isEmpty())
        reason = MokLayoutThread::tr("exit code %1").arg(program.exitCode());
    if (last.isEmpty())
        return reason;
    // For example "signal 9 (Killed): out of memory", or the error line alone after a normal exit.
    return reason.isEmpty() ? last : reason + ": " + last;
}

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

MokLayoutThread::MokLayoutThread() : mpPoll(new QTimer(this))
{
    setObjectName("MokLayoutThread");
    // The GUI thread fetches the results itself: handing them over through Qt's event queue
    // would order them by Qt's own mutex, which the thread checker of the tests cannot see.
    mpPoll->setInterval(kPollMs);
    connect(mpPoll, &QTimer::timeout, this, [this] { Deliver(); });
    // run() starts now and sleeps on mChanged until a job is queued or Stop is called.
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
    // A client with no pending job gets a default Pending with id 0 from value(), which Drop
    // ignores.
    const quint64 id = ++mLastId;
    const quint64 older = mPending.value(client).mId;
    // This replaces the client's older entry with its callback, so a late result under the older
    // id finds no pending entry and Deliver skips it.
    mPending.insert(client, {id, std::move(done)});
    std::lock_guard<std::mutex> lock(mMutex);
    // Under the lock, the older job leaves the queue and the results; if it is running, it is
    // abandoned so that Lay ends the program.
    Drop(older);
    if (mStop)
        return;
    mQueue.push_back({id, std::move(bytes)});
    mChanged.notify_all();
    // Polling runs only while some client waits.
    mpPoll->start();
}

void MokLayoutThread::Cancel(QObject* client)
{
    // take() gives id 0 for a client that never asked, and Drop(0) does nothing.
    const quint64 id = mPending.take(client).mId;
    if (mPending.isEmpty())
        mpPoll->stop();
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
        // run() notifies after each job, and Stop notifies too. Once the job is neither queued nor
        // running, its result is in mResults unless it was abandoned.
        mChanged.wait(lock, [this, id] { return mStop || !Busy(id); });
    }
    // Calls back only if a result for id is there; other clients' results wait for the timer.
    Deliver(id);
}

void MokLayoutThread::Stop()
{
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mStop = true;
        // A running Lay sees this on its next poll and kills the program instead of waiting
        // minutes for it.
        mAbandon = true;
        mQueue.clear();
        mChanged.notify_all();
    }
    // Joins run(), which breaks out of its loop and kills the kept program.
    wait();
}

void MokLayoutThread::Drop(quint64 id)
{
    // The caller holds mMutex.
    if (id == 0)
        return;
    const auto of = [id](const auto& entry) { return entry.mId == id; };
    mQueue.erase(std::remove_if(mQueue.begin(), mQueue.end(), of), mQueue.end());
    mResults.erase(std::remove_if(mResults.begin(), mResults.end(), of), mResults.end());
    // A running job cannot be taken back: abandoning it makes Lay end the program and makes run()
    // throw its result away.
    if (mRunning == id)
        mAbandon = true;
}

bool MokLayoutThread::Busy(quint64 id) const
{
    // The caller holds mMutex.
    return mRunning == id || std::any_of(mQueue.begin(), mQueue.end(), [id](const Job& job) { return job.mId == id; });
}

bool MokLayoutThread::Abandoned()
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mAbandon;
}

void MokLayoutThread::run()
{
    // Started with the first layout and kept for the next: Graphviz loads its plug-ins once.
    std::unique_ptr<QProcess> program;
    // Held except while Lay runs, so the GUI thread can queue or drop jobs during a long layout.
    std::unique_lock<std::mutex> lock(mMutex);
    for (;;) {
        mChanged.wait(lock, [this] { return mStop || !mQueue.empty(); });
        if (mStop)
            break;
        Job job = std::move(mQueue.front());
        mQueue.pop_front();
        mRunning = job.mId;
        // Reset for each job, so an abandon meant for the previous job does not end this one.
        mAbandon = false;
        lock.unlock();
        Result result = Lay(program, std::move(job));
        lock.lock();
        // A result that was dropped while it ran must not reach mResults.
        if (!mAbandon)
            mResults.push_back(std::move(result));
        mRunning = 0;
        // Wakes a Finish that waits for this id.
        mChanged.notify_all();
    }
    lock.unlock();
    End(program);
}

void MokLayoutThread::End(std::unique_ptr<QProcess>& program)
{
    if (!program)
        return;
    // The child never ends on its own while its input stays open, so it is killed and reaped
    // before its QProcess is deleted.
    program->kill();
    program->waitForFinished(-1);
    program.reset();
}

MokLayoutThread::Result MokLayoutThread::Lay(std::unique_ptr<QProcess>& program, Job job)
{
    Result result;
    result.mId = job.mId;
    // A new program is started when the old one has died or the memory limit changed since it
    // started.
    if (program && (program->state() != QProcess::Running || mProgramLimitMB != mMemoryLimitMB))
        End(program);
    if (!program) {
        mProgramLimitMB = mMemoryLimitMB;
        program = std::make_unique<QProcess>();
        mErrors.clear();
        // The program takes its memory bound in MiB as its only argument.
        program->start(ProgramFile(), QStringList{QString::number(mProgramLimitMB)});
        if (!program->waitForStarted()) {
            result.mError = tr("Cannot start the layout program %1: %2").arg(ProgramFile(), program->errorString());
            program.reset();
            return result;
        }
    }
    // The framing is an 8-byte size in native byte order, then the bytes, as the program reads
    // them with fread.
    const qint64 size = job.mGraph.size();
    program->write(reinterpret_cast<const char*>(&size), sizeof size);
    program->write(job.mGraph);
    // -1 means the answer's size has not been read yet.
    qint64 answer = -1;
    for (;;) {
        ForwardErrors(*program);
        if (answer < 0 && program->bytesAvailable() >= qint64(sizeof answer))
            program->read(reinterpret_cast<char*>(&answer), sizeof answer);
        // For example, with answer 120, this waits until all 120 bytes are buffered.
        if (answer >= 0 && program->bytesAvailable() >= answer) {
            result.mLayout = program->read(answer);
            return result;
        }
        // Checked after reading, so an answer fully written before the program ended still counts.
        if (program->state() == QProcess::NotRunning) {
            ForwardErrors(*program);
            result.mError = tr("The layout program ended abnormally: %1. A large graph may need more than the %2 MiB "
                               "that a layout may take.")
                                .arg(EndReason(*program, mErrors))
                                .arg(mProgramLimitMB);
            // The next job then starts a new program.
            program.reset();
            return result;
        }
        if (Abandoned()) {
            End(program);
            // Returns with neither layout nor error; run() discards it because mAbandon is set.
            return result;
        }
        // Waits at most kPollMs, so an abandon is noticed within about 10 ms.
        program->waitForReadyRead(kPollMs);
    }
}

void MokLayoutThread::ForwardErrors(QProcess& program)
{
    // Graphviz's warnings go where they went when it ran in the program itself; the last
    // ones are kept, to tell why the program ended.
    const QByteArray errors = program.readAllStandardError();
    if (errors.isEmpty())
        return;
    std::fwrite(errors.constData(), 1, std::size_t(errors.size()), stderr);
    // Only the last 4096 bytes are kept, which is enough for EndReason's last line.
    mErrors = (mErrors + errors).right(4096);
}

void MokLayoutThread::Deliver(quint64 only)
{
    std::deque<Result> results;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        // Results are moved out under the lock, and callbacks run after it is released, so a
        // callback may call Request, which takes the same non-recursive mutex.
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
        // The callback is taken and its entry erased before the call, so the callback may Request
        // again for the same client.
        const Done done = std::move(pending->mDone);
        mPending.erase(pending);
        if (mPending.isEmpty())
            mpPoll->stop();
        MokGraphLayout layout;
        QString error = result.mError;
        if (error.isEmpty()) {
            QDataStream stream(result.mLayout);
            // The same order the layout program writes them: the error string, then the layout.
            stream >> error >> layout;
            if (stream.status() != QDataStream::Ok) {
                // A partly read layout is not handed on.
                layout = MokGraphLayout();
                error = tr("The layout program gave an incomplete layout.");
            }
        }
        done(layout, error);
    }
}
