#include "mokrel/mokorvanelogger.h"

#include "orvane/base/consoleout.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>

#include <thread>

TEST(MokOrvaneLoggerTest, ForwardsLinesQueuedToTheGuiThread)
{
    QStringList deliveries;
    Qt::HANDLE receiver = nullptr;
    QObject::connect(MokOrvaneLogger::G(), &MokOrvaneLogger::NotifyOutput, [&](const QString& lines) {
        deliveries.append(lines);
        receiver = QThread::currentThreadId();
        // A receiver may print again: the lines are delivered outside the channel's lock.
        if (lines.contains("first"))
            orvane::Warning("echo");
    });
    orvane::Warning("first");
    EXPECT_TRUE(deliveries.isEmpty());
    std::thread worker([] { orvane::Warning("from worker"); });
    worker.join();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(deliveries, QStringList({"ORVANE_WARNING:   first\nORVANE_WARNING:   from worker",
                                       "ORVANE_WARNING:   echo"}));
    EXPECT_EQ(receiver, QThread::currentThreadId());

    MokOrvaneLogger::Destruct();
    orvane::Warning("after");
    QCoreApplication::processEvents();
    EXPECT_EQ(deliveries.size(), 2);
}

// Threads that print while the GUI thread takes no events leave no more than the limit
// waiting for it, each line cut, however much they print; the delivery says how many lines
// went and ends with the last ones printed.
TEST(MokOrvaneLoggerTest, WhatWaitsIsBoundedByTheLimit)
{
    orvane::ConsoleOut::G()->EchoTo([](const std::string&) {});
    QStringList deliveries;
    QObject::connect(MokOrvaneLogger::G(), &MokOrvaneLogger::NotifyOutput,
                     [&](const QString& lines) { deliveries.append(lines); });
    MokOrvaneLogger::G()->Limit(100);
    const std::string wide(5000, 'w');
    const auto print = [&wide](int thread) {
        for (int i = 0; i < 2000; ++i)
            orvane::ConsoleOut::G()->Print(wide + "\n" + std::to_string(thread) + ":" + std::to_string(i) + "\n");
    };
    std::thread first(print, 1);
    std::thread second(print, 2);
    first.join();
    second.join();
    QCoreApplication::processEvents();
    ASSERT_EQ(deliveries.size(), 1);
    const QStringList lines = deliveries.first().split('\n');
    ASSERT_EQ(lines.size(), 100);
    EXPECT_EQ(lines.first(), "… 7,901 lines not shown");
    EXPECT_TRUE(lines.last() == "1:1999" || lines.last() == "2:1999") << qPrintable(lines.last());
    for (const QString& line : lines.mid(1))
        EXPECT_LE(line.size(), 1000 + int(sizeof("… 4,000 more characters"))) << qPrintable(line.left(40));
    orvane::ConsoleOut::G()->EchoTo({});
    MokOrvaneLogger::Destruct();
}
