#pragma once

#include "mokgraphlayout.h"

#include <QByteArray>
#include <QHash>
#include <QThread>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

class QProcess;
class QTimer;

// Lays graphs out one at a time in a child process, the layout program: Graphviz keeps
// global state, may take minutes and may crash, and none of it reaches this program. This
// thread feeds the program and waits for it; a layout no longer wanted ends the program, and
// the next layout starts a new one. Layouts are queued; a newer request of a client takes
// the place of its older one, queued or running, so that only the newest layout reaches the
// client, in the GUI thread. Jobs and results cross between the threads as bytes that only
// one thread holds at a time, under the thread's mutex; the client is a key that the thread
// never follows. When the application quits, the queue is dropped and a running layout ends.
class MokLayoutThread : public QThread {
    Q_OBJECT
public:
    // The layout of the requested graph, or the reason why there is none.
    using Done = std::function<void(const MokGraphLayout& layout, const QString& error)>;

    static MokLayoutThread& Instance();
    // The thread if it was made, else null: a client that never asked has nothing to cancel.
    static MokLayoutThread* Existing();
    // The program that lays a graph out.
    static QString ProgramFile();
    // The memory the program may take; a layout that needs more fails and says so. Takes
    // effect with the next program started.
    static constexpr int msMemoryLimitMB = 2048;
    void MemoryLimit(int megabytes) { mMemoryLimitMB = megabytes; }

    void Request(QObject* client, const MokGraph& graph, Done done);
    // Forgets the client's layouts, queued or running.
    void Cancel(QObject* client);
    // Blocks until the client's layout is done and hands it over.
    void Finish(QObject* client);

protected:
    void run() override;

private:
    struct Job {
        quint64 mId = 0;
        QByteArray mGraph;
    };
    struct Result {
        quint64 mId = 0;
        QByteArray mLayout;
        QString mError;
    };
    struct Pending {
        quint64 mId = 0;
        Done mDone;
    };

    MokLayoutThread();
    // Drops the queue, ends a running child and waits for the thread.
    void Stop();
    void Drop(quint64 id);
    bool Busy(quint64 id) const;
    bool Abandoned();
    // Lays the job out in the running layout program, or in a new one.
    Result Lay(std::unique_ptr<QProcess>& program, Job job);
    static void End(std::unique_ptr<QProcess>& program);
    // Passes the program's error output on to this program's, keeping its end.
    void ForwardErrors(QProcess& program);
    // Hands the results over, those of one job or all.
    void Deliver(quint64 only = 0);

    // Of the GUI thread only.
    QTimer* mpPoll;
    QHash<QObject*, Pending> mPending;
    quint64 mLastId = 0;

    // Standard ones, which the thread checker of the tests sees.
    std::mutex mMutex;
    std::condition_variable mChanged;
    std::deque<Job> mQueue;
    std::deque<Result> mResults;
    quint64 mRunning = 0;
    bool mAbandon = false;
    bool mStop = false;
    // Set in the GUI thread, read where the program starts.
    std::atomic<int> mMemoryLimitMB{msMemoryLimitMB};
    // Of the layout thread only: the bound of the running program.
    int mProgramLimitMB = 0;
    // Of the layout thread only: the end of the running program's error output.
    QByteArray mErrors;
};
