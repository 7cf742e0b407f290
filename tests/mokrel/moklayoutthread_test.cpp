#include "mokexample_test.h"
#include "testmain.h"

#include "mokrel/mokgeneratormodel.h"
#include "mokrel/moklayoutthread.h"

#include "orvane/base/exception.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <memory>

namespace {

MokGraph Ring(int states)
{
    MokGeneratorModel model("Generator");
    model.InsertOrvaneObject(MokRingGenerator(states).Copy());
    return model.Graph();
}

// What reached a client: the node counts of its layouts and the threads they came in.
struct Client : QObject {
    QList<int> mNodes;
    QList<QThread*> mThreads;
    QStringList mErrors;

    MokLayoutThread::Done Done()
    {
        return [this](const MokGraphLayout& layout, const QString& error) {
            mNodes << layout.mNodes.size();
            mThreads << QThread::currentThread();
            if (!error.isEmpty())
                mErrors << error;
        };
    }
};

} // namespace

TEST(MokLayoutThread, OnlyTheNewestLayoutOfAClientArrivesInItsThread)
{
    MokLayoutThread& thread = MokLayoutThread::Instance();
    Client a, b;
    thread.Request(&a, Ring(300), a.Done());
    thread.Request(&b, Ring(30), b.Done());
    thread.Request(&a, Ring(10), a.Done());
    thread.Request(&a, Ring(20), a.Done());
    thread.Finish(&a);
    thread.Finish(&b);
    EXPECT_EQ(a.mNodes, QList<int>{20});
    EXPECT_EQ(b.mNodes, QList<int>{30});
    EXPECT_EQ(a.mThreads, QList<QThread*>{QCoreApplication::instance()->thread()});
    EXPECT_TRUE(a.mErrors.isEmpty() && b.mErrors.isEmpty());
    // Nothing more comes later.
    QCoreApplication::processEvents();
    EXPECT_EQ(a.mNodes.size(), 1);
}

TEST(MokLayoutThread, ACancelledClientGetsNothing)
{
    MokLayoutThread& thread = MokLayoutThread::Instance();
    auto gone = std::make_unique<Client>();
    Client other;
    thread.Request(gone.get(), Ring(200), gone->Done());
    thread.Request(gone.get(), Ring(5), gone->Done());
    thread.Request(&other, Ring(5), other.Done());
    thread.Cancel(gone.get());
    const QList<int> got = gone->mNodes;
    gone.reset();
    thread.Finish(&other);
    QCoreApplication::processEvents();
    EXPECT_TRUE(got.isEmpty());
    EXPECT_EQ(other.mNodes, QList<int>{5});
}

// Graphviz keeps global state: no other thread may run it.
TEST(MokLayoutThread, GraphvizRefusesToRunOutsideTheLayoutThread)
{
    const MokGraph graph = Ring(5);
    EXPECT_FALSE(MokLayoutThread::Current());
    EXPECT_THROW(MokGraphLayout::Compute(graph, QVector<qreal>(graph.mNodes.size(), 15)), orvane::Exception);
}
