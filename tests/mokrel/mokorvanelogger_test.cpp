#include "mokrel/mokorvanelogger.h"

#include "orvane/base/consoleout.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>

#include <thread>

TEST(MokOrvaneLoggerTest, ForwardsLinesQueuedToTheGuiThread)
{
    QStringList lines;
    Qt::HANDLE receiver = nullptr;
    QObject::connect(MokOrvaneLogger::G(), &MokOrvaneLogger::NotifyOutput, [&](const QString& line) {
        lines.append(line);
        receiver = QThread::currentThreadId();
        // A receiver may print again: the line is delivered outside the channel's lock.
        if (line.contains("first"))
            orvane::Warning("echo");
    });
    orvane::Warning("first");
    EXPECT_TRUE(lines.isEmpty());
    std::thread worker([] { orvane::Warning("from worker"); });
    worker.join();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(lines, QStringList({"ORVANE_WARNING:   first\n", "ORVANE_WARNING:   from worker\n",
                                  "ORVANE_WARNING:   echo\n"}));
    EXPECT_EQ(receiver, QThread::currentThreadId());

    MokOrvaneLogger::Destruct();
    orvane::Warning("after");
    QCoreApplication::processEvents();
    EXPECT_EQ(lines.size(), 3);
}
