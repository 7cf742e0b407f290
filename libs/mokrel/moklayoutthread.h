#pragma once

#include "mokgraphlayout.h"

#include <QList>
#include <QThread>

#include <condition_variable>
#include <functional>
#include <mutex>

// The one thread in which Graphviz runs: it keeps global state, so two layouts may never
// run at once. Layouts are queued; a newer request of a client takes the place of its
// older one, queued or running, so that only the newest layout reaches the client, in the
// client's own thread.
class MokLayoutThread : public QThread {
    Q_OBJECT
public:
    // The layout of the requested graph, or the reason why there is none.
    using Done = std::function<void(const MokGraphLayout& layout, const QString& error)>;

    static MokLayoutThread& Instance();
    // Whether the caller runs in the layout thread.
    static bool Current();

    void Request(QObject* client, const MokGraph& graph, Done done);
    // Forgets the client's layouts; one that runs still ends, but reaches nobody.
    void Cancel(QObject* client);
    // Blocks until the client's layouts are done and hands over the newest.
    void Finish(QObject* client);

protected:
    void run() override;

private:
    struct Job {
        QObject* mClient = nullptr;
        MokGraph mGraph;
        QVector<qreal> mRadii;
        Done mDone;
    };

    MokLayoutThread();
    void Drop(QObject* client);
    bool Busy(QObject* client) const;

    // Standard ones, which the thread checker of the tests sees.
    std::mutex mMutex;
    std::condition_variable mChanged;
    QList<Job> mQueue;
    QObject* mRunning = nullptr;
    bool mDeliver = false;
};
