#include "mokexample_test.h"
#include "testmain.h"
#include "userdriver.h"

#include "mokrel/mokgeneratormodel.h"
#include "mokrel/moklayoutthread.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDataStream>
#include <QFile>
#include <QProcess>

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

// A layout program that crashes takes the program down with it no more: the client gets
// the reason, and the next layout starts a new layout program.
TEST(MokLayoutThread, ACrashOfTheLayoutProgramEndsInAnError)
{
    MokLayoutThread& thread = MokLayoutThread::Instance();
    MokGraph broken = Ring(3);
    // Graphviz follows the edge to a node that does not exist.
    broken.mEdges[0].mTo = 1000;
    Client client;
    thread.Request(&client, broken, client.Done());
    thread.Finish(&client);
    thread.Request(&client, Ring(4), client.Done());
    thread.Finish(&client);
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    // A sanitizer takes the signal and ends the program itself, its report the last line.
    const QString crash = "The layout program ended abnormally: ";
#else
    const QString crash = "The layout program ended abnormally: signal 11";
#endif
    ASSERT_EQ(client.mErrors.size(), 1);
    EXPECT_TRUE(client.mErrors.first().startsWith(crash)) << qPrintable(client.mErrors.first());
    EXPECT_EQ(client.mNodes, (QList<int>{0, 4}));
}

namespace {

QByteArray Message(const QByteArray& bytes)
{
    const qint64 size = bytes.size();
    return QByteArray(reinterpret_cast<const char*>(&size), sizeof size) + bytes;
}

} // namespace

// The layout program lays out graph after graph, and says why when a graph is cut off.
TEST(MokLayoutThread, TheLayoutProgramAnswersEachGraph)
{
    const MokGraph graph = Ring(12);
    QByteArray job;
    QDataStream stream(&job, QIODevice::WriteOnly);
    stream << graph << QVector<qreal>(graph.mNodes.size(), 15);
    QProcess program;
    program.start(MokLayoutThread::ProgramFile(), QStringList());
    program.write(Message(job) + Message(job.left(job.size() - 3)) + Message(job));
    program.closeWriteChannel();
    ASSERT_TRUE(program.waitForFinished(30000));
    EXPECT_EQ(program.exitCode(), 0);
    QDataStream answers(program.readAllStandardOutput());
    for (const bool whole : {true, false, true}) {
        qint64 size = 0;
        answers.readRawData(reinterpret_cast<char*>(&size), sizeof size);
        QString error;
        MokGraphLayout layout;
        answers >> error >> layout;
        EXPECT_EQ(error, whole ? QString() : QString("The layout program got an incomplete graph."));
        EXPECT_EQ(layout.mNodes.size(), whole ? 12 : 0);
        EXPECT_EQ(layout.mEdges.size(), whole ? graph.mEdges.size() : 0);
        EXPECT_EQ(layout.mEntries.size(), whole ? 1 : 0);
    }
    EXPECT_EQ(answers.status(), QDataStream::Ok);
    EXPECT_TRUE(answers.atEnd());
}

// The layout program takes no more memory than it is given: Graphviz takes gigabytes for a
// large graph. Under the sanitizers, which reserve terabytes for themselves, it is unbound.
TEST(MokLayoutThread, TheLayoutProgramsMemoryIsBounded)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers' address space is not bounded";
#endif
    QProcess program;
    program.start(MokLayoutThread::ProgramFile(), {QString::number(MokLayoutThread::msMemoryLimitMB)});
    ASSERT_TRUE(program.waitForStarted());
    QFile limits(QStringLiteral("/proc/%1/limits").arg(program.processId()));
    QString addressSpace;
    // The program bounds itself as it starts.
    ASSERT_TRUE(UserDriver::WaitFor([&] {
        if (!limits.open(QIODevice::ReadOnly))
            return false;
        for (const QString& line : QString::fromLatin1(limits.readAll()).split('\n'))
            if (line.startsWith("Max address space"))
                addressSpace = line.simplified();
        limits.close();
        return !addressSpace.contains("unlimited");
    })) << qPrintable(addressSpace);
    EXPECT_TRUE(addressSpace.startsWith(
        QStringLiteral("Max address space %1").arg(qint64(MokLayoutThread::msMemoryLimitMB) << 20)))
        << qPrintable(addressSpace);
    program.kill();
    program.waitForFinished();

    // A graph that needs more than the program has ends it, and the thread says so; the
    // next program has the bound given then.
    MokLayoutThread& thread = MokLayoutThread::Instance();
    Client client;
    thread.MemoryLimit(1);
    thread.Request(&client, Ring(200), client.Done());
    thread.Finish(&client);
    thread.MemoryLimit(MokLayoutThread::msMemoryLimitMB);
    thread.Request(&client, Ring(20), client.Done());
    thread.Finish(&client);
    ASSERT_EQ(client.mErrors.size(), 1);
    EXPECT_TRUE(client.mErrors.first().contains("1 MiB")) << qPrintable(client.mErrors.first());
    EXPECT_EQ(client.mNodes, (QList<int>{0, 20}));
}
