// Background runs through the panel: their stop rules, what the panel shows and refuses
// meanwhile, device runs and a failure inside the run.
#include "simulator/simrunthread.h"
#include "simulator/simtrace.h"

#include "simlogevents.h"
#include "simpanelfixture.h"
#include "scriptedprompt.h"
#include "testmain.h"
#include "userdriver.h"
#include "../workspace/signalrecorder.h"

#include "simulator/simdevicewidget.h"

#include "mokrel/mokstyle.h"
#include "orvane/sim/vdevice.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <functional>

namespace {

class SimRunTest : public SimWidgetTest {
protected:
    void SetUp() override
    {
        SimWidgetTest::SetUp();
        Animate(false, true);  // P1 (a b) and P2 (c d), each a cycle
    }

    // Types into the panel's field of that mode, as the user does.
    void Mode(bool stepMode, const QString& value)
    {
        auto* combo = mSim.findChild<QComboBox*>();
        combo->setCurrentIndex(stepMode ? 0 : 1);
        emit combo->activated(combo->currentIndex());
        QLineEdit* field = Field(stepMode);
        field->setText(value);
        emit field->textEdited(value);
    }
    QLineEdit* Field(bool stepMode)
    {
        const QString text = stepMode ? QString::number(mSim.Steps()) : QString::number(mSim.Duration());
        for (QLineEdit* edit : mSim.findChildren<QLineEdit*>())
            if (!edit->isReadOnly() && edit->validator() && edit->text() == text && edit->isVisibleTo(&mSim))
                return edit;
        return nullptr;
    }

    // Every event takes exactly 2 time units once it may occur.
    void EveryEventTakesTwo()
    {
        orvane::SimEventAttribute two;
        two.SetStochastic(orvane::SimEventAttribute::Delay, orvane::SimEventAttribute::Uniform, {2, 2});
        for (const char* ev : {"a", "b", "c", "d"})
            mSim.EventAttribute(ev, two);
        mSim.Reset();
    }

    void Later(int ms, std::function<void()> work) { QTimer::singleShot(ms, &mSim, std::move(work)); }

    // A simulated device whose input a comes every time unit of a millisecond.
    QString DeviceFile()
    {
        QString script;
        for (int t = 1; t <= 5000; ++t)
            script += QStringLiteral(" %1 a").arg(t);
        const QString file = TestTempDir() + "/belt.dev";
        QFile out(file);
        out.open(QIODevice::WriteOnly);
        out.write(QStringLiteral("<SimulatedDevice name=\"belt\"> <TimeScale> 1 </TimeScale> <Inputs> a </Inputs>"
                                 " <Script>%1 </Script> </SimulatedDevice>\n")
                      .arg(script)
                      .toUtf8());
        return file;
    }

    ScriptedPrompt mPrompt;
};

struct RunCase {
    const char* name;
    bool stepMode;
    QString value;
    int step;
    orvane::tpTime::Type time;
};

} // namespace

TEST_F(SimRunTest, RunsEndByTheirMode)
{
    const RunCase cases[] = {
        {"five steps", true, "5", 5, 0},
        {"an empty steps field still makes one pass", true, "", 1, 0},
        // Events at 2, 2, 4, 4, 6, 6; the next one would pass 7 and is cut without its event.
        {"time", false, "7", 6, 7},
    };
    for (const RunCase& c : cases) {
        SCOPED_TRACE(c.name);
        EveryEventTakesTwo();
        if (c.stepMode)
            mSim.Reset();
        Mode(c.stepMode, c.value);
        if (c.stepMode) {
            // Priorities again: the events come at once.
            for (const char* ev : {"a", "b", "c", "d"})
                mSim.EventAttribute(ev, orvane::SimEventAttribute());
            mSim.Reset();
        }
        mSim.Trace()->TraceEnable(true);
        SignalRecorder messages(&mSim, &SimWidget::TextMessage);
        mSim.Run();
        EXPECT_EQ(mSim.Executor().CurrentStep(), c.step);
        EXPECT_EQ(mSim.Executor().CurrentTime(), c.time);
        EXPECT_FALSE(mSim.Running());
        // The chart has caught up with the run.
        EXPECT_EQ(mSim.Trace()->StepEnd(), c.step + 1);
        ASSERT_FALSE(messages.isEmpty());
        EXPECT_EQ(messages.front().at(0).toString(), "Simulation ...");
        EXPECT_EQ(messages.back().at(0).toString(), "Simulation: done");
        ProcessEvents();
        EXPECT_EQ(mSim.StepTimeText(), QString::number(c.stepMode ? c.step : int(c.time)));
    }
}

// A model that waits for ever after its one event ends even an unbounded run.
TEST_F(SimRunTest, WaitingForEverEndsAnUnboundedRun)
{
    WspVariablePool pool;
    auto* dead = new orvane::vGenerator;
    dead->Name("Dead");
    dead->SetTransition(dead->InsInitState("x0"), dead->InsEvent("z"), dead->InsState("x1"));
    AddGenerator(pool, "Dead", dead, true, false);
    mSim.VariablePool(&pool);
    SignalRecorder messages(&mSim, &SimWidget::TextMessage);
    mSim.Run(-1, -1);
    EXPECT_EQ(mSim.Executor().CurrentStep(), 1);
    ProcessEvents();
    EXPECT_EQ(mSim.ProposalText(), "deadlock");
    // The stop names the state of each component, after a run and after a step.
    const QString deadlock = QStringLiteral("Simulation: deadlock at step 1: Dead in x1");
    EXPECT_EQ(messages.back().at(0).toString(), deadlock);
    mSim.Step();
    EXPECT_EQ(messages.back().at(0).toString(), deadlock);
    mSim.VariablePool(&mPool);
}

// Cancel ends an unbounded run; meanwhile the panel shows the copies, lets the statistics
// read under the lock about once a second, and refuses what would touch the executor.
TEST_F(SimRunTest, CancelEndsAnUnboundedRunAndTheExecutorIsLeftAlone)
{
    QList<int> steps;
    QObject::connect(&mSim, &SimWidget::RunSnapshot, &mSim,
            [&](const orvane::ExecutorRun::Snapshot& snapshot) { steps.append(snapshot.Step); });
    int statistics = 0;
    QObject::connect(&mSim, &SimWidget::RunStatisticsDue, &mSim, [&] { ++statistics; });
    SignalRecorder messages(&mSim, &SimWidget::TextMessage);
    int refusedAt = -1;
    Later(300, [&] {
        EXPECT_TRUE(mSim.Running());
        mSim.Step(5);
        mSim.Reset();
        mSim.ExecuteEvent(std::string("a"));
        refusedAt = messages.size();
    });
    // Cancelled once the refusals were tried and the panel showed copies and the statistics
    // (or after the bound, to fail on what is missing).
    QTimer cancel;
    cancel.setInterval(10);
    QElapsedTimer running;
    running.start();
    QObject::connect(&cancel, &QTimer::timeout, &mSim, [&] {
        if ((refusedAt >= 0 && steps.size() >= 3 && statistics >= 1) || running.elapsed() > UserDriver::Bound(30000)) {
            cancel.stop();
            mSim.CancelRun();
        }
    });
    cancel.start();
    mSim.Run(-1, -1);
    EXPECT_FALSE(mSim.Running());
    ASSERT_GE(steps.size(), 3);
    EXPECT_GT(steps.front(), 0);
    EXPECT_TRUE(std::is_sorted(steps.begin(), steps.end()));
    EXPECT_EQ(statistics, 1);
    ASSERT_GE(refusedAt, 3);
    for (int i = refusedAt - 3; i < refusedAt; ++i)
        EXPECT_EQ(messages.at(i).at(0).toString(), "Not while the simulation runs.");
    // The run went on to the cancel: the step reached is at least the last one shown.
    EXPECT_GE(mSim.Executor().CurrentStep(), steps.back());
    ProcessEvents();
    EXPECT_EQ(mSim.StepTimeText(), QString::number(mSim.Executor().CurrentStep()));
}

// Keys typed while a run went used to act afterwards: a Return in the steps field started
// a second run, and one typed into the shown progress box cancelled it. Now they reach no
// window; Escape in the box cancels.
TEST_F(SimRunTest, KeysDuringARunReachNoWindowAndOnlyEscapeCancels)
{
    mSim.resize(600, 500);
    mSim.show();
    QApplication::setActiveWindow(&mSim);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&mSim));
    Mode(true, "1000000");
    QLineEdit* steps = Field(true);
    ASSERT_NE(steps, nullptr);
    steps->setFocus();
    ASSERT_TRUE(UserDriver::WaitFor([steps] { return steps->hasFocus(); }));
    SignalRecorder messages(&mSim, &SimWidget::TextMessage);
    enum { Typing, BoxShown, ReturnGiven, Done } phase = Typing;
    bool cancelledByReturn = false;
    QTimer keys;
    keys.setInterval(20);
    QElapsedTimer running;
    running.start();
    QObject::connect(&keys, &QTimer::timeout, &mSim, [&] {
        auto* box = mSim.findChild<QProgressDialog*>();
        if (running.elapsed() > UserDriver::Bound(30000)) {
            keys.stop();
            mSim.CancelRun();
            return;
        }
        switch (phase) {
        case Typing:
            if (!mSim.Running())
                return;
            // Before the box shows, through the window and to the field itself.
            QTest::keyClick(mSim.windowHandle(), '1');
            QTest::keyClick(mSim.windowHandle(), '2');
            QTest::keyClick(mSim.windowHandle(), Qt::Key_Return);
            QTest::keyClick(steps, Qt::Key_Return);
            phase = BoxShown;
            break;
        case BoxShown:
            if (!box || !box->isVisible() || !box->windowHandle())
                return;
            QTest::keyClick(mSim.windowHandle(), 'a');
            QTest::keyClick(box->windowHandle(), Qt::Key_Space);
            QTest::keyClick(box->windowHandle(), Qt::Key_Return);
            phase = ReturnGiven;
            break;
        case ReturnGiven:
            cancelledByReturn = !box || box->wasCanceled();
            if (box)
                QTest::keyClick(box->windowHandle(), Qt::Key_Escape);
            phase = Done;
            keys.stop();
            break;
        case Done:
            break;
        }
    });
    keys.start();
    QTest::keyClick(steps, Qt::Key_Return);
    EXPECT_FALSE(mSim.Running());
    EXPECT_EQ(phase, Done);
    EXPECT_FALSE(cancelledByReturn);
    const int step = mSim.Executor().CurrentStep();
    EXPECT_GT(step, 0);
    EXPECT_LT(step, 1000000);
    EXPECT_EQ(messages.back().at(0).toString(), QStringLiteral("Simulation: cancelled at step %1").arg(step));
    EXPECT_EQ(steps->text(), "1000000");
    for (const QList<QVariant>& message : messages)
        EXPECT_NE(message.at(0).toString().toStdString(), "Not while the simulation runs.");
    // Nothing typed during the run acts now.
    const int said = messages.size();
    ProcessEvents();
    EXPECT_EQ(mSim.Executor().CurrentStep(), step);
    EXPECT_EQ(messages.size(), said);
}

// With a device that is up the run follows it until it goes down, and says so; afterwards
// the inputs have their ordinary attributes again and the next step goes on from there.
TEST_F(SimRunTest, DeviceRunEndsWhenTheDeviceStops)
{
    mSim.DevFile(DeviceFile());
    ASSERT_TRUE(mSim.Device());
    mSim.Device()->Start();
    // Stopped once the run shows a step made.
    QMetaObject::Connection stepped;
    stepped = QObject::connect(&mSim, &SimWidget::RunSnapshot, &mSim, [&](const orvane::ExecutorRun::Snapshot& snapshot) {
        if (snapshot.Step > 0) {
            QObject::disconnect(stepped);
            mSim.Device()->Stop();
        }
    });
    SignalRecorder messages(&mSim, &SimWidget::TextMessage);
    mSim.Run(-1, -1);
    EXPECT_FALSE(mSim.Running());
    const int step = mSim.Executor().CurrentStep();
    EXPECT_GT(step, 0);
    EXPECT_EQ(messages.back().at(0).toString(),
              QStringLiteral("Simulation: ended at step %1: the device is no longer up").arg(step));
    EXPECT_EQ(mSim.Executor().EventAttribute(Event("a")).PriorityLevel(), 0);
    EXPECT_EQ(mSim.EventAttribute("a").PriorityLevel(), 0);
    mSim.Step();
    EXPECT_EQ(mSim.Executor().CurrentStep(), step + 1);
}

// Inputs that the device delivers while no run goes wait for the simulation: the box shows
// them without taking them, a step executes the oldest, and the run the others in their
// order. While the model waits for the device the progress box says so; once the device's
// script has ended the run ends and says why. The device's clock is the test's.
TEST_F(SimRunTest, DeviceInputsWaitForTheSimulationAndTheRunEndsWithTheScript)
{
    WspVariablePool pool;
    AddGenerator(pool, "P1", NewCycle("P1", "a", "b"), true, false);
    mSim.VariablePool(&pool);
    const QString dir = TestTempDir();
    const QString log = dir + "/device.log";
    mSim.LogFile(log);
    const QString file = dir + "/feed.dev";
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write("<SimulatedDevice name=\"feed\"> <TimeScale> 1 </TimeScale> <Inputs> a b </Inputs>"
              " <Script> 1 a 2 b 3 a 4 b 1000 a </Script> </SimulatedDevice>\n");
    out.close();
    mSim.DevFile(file);
    ASSERT_TRUE(mSim.Device());
    auto now = std::make_shared<std::atomic<long long>>(0);
    mSim.Device()->Clock([now] { return now->load(); });
    SimDeviceWidget* box = mSim.DeviceWidget();
    QPushButton* start = nullptr;
    for (QPushButton* button : box->findChildren<QPushButton*>())
        if (button->text() == "Start")
            start = button;
    ASSERT_NE(start, nullptr);
    start->click();
    ASSERT_EQ(mSim.Device()->Status(), orvane::vDevice::Up);
    now->store(10);
    // The box's own refresh shows the newest input and leaves all four waiting.
    ASSERT_TRUE(UserDriver::WaitFor([box] { return box->StatusText() == "rec. b"; }, 10000)) << box->StatusText().toStdString();
    EXPECT_EQ(mSim.Device()->PendingInputs().size(), 4u);

    mSim.Step();
    EXPECT_EQ(mSim.Executor().CurrentStep(), 1);
    EXPECT_EQ(mSim.Device()->PendingInputs().size(), 3u);

    // The last input comes once the progress box has said what the run waits for.
    bool waitingShown = false;
    QTimer watch;
    watch.setInterval(10);
    QElapsedTimer running;
    running.start();
    QObject::connect(&watch, &QTimer::timeout, &mSim, [&] {
        auto* dialog = mSim.findChild<QProgressDialog*>();
        if (dialog && dialog->labelText().contains("waiting for an input of the device"))
            waitingShown = true;
        if (waitingShown || running.elapsed() > UserDriver::Bound(30000)) {
            watch.stop();
            now->store(2000);
        }
    });
    watch.start();
    SignalRecorder messages(&mSim, &SimWidget::TextMessage);
    mSim.Run(-1, -1);
    EXPECT_TRUE(waitingShown);
    EXPECT_EQ(mSim.Executor().CurrentStep(), 5);
    EXPECT_EQ(messages.back().at(0).toString(),
              "Simulation: ended at step 5: the device's script has ended");
    mSim.Device()->Stop();
    mSim.LogFile(QString());

    // Each input once, in its order; the run goes on from the step.
    EXPECT_EQ(SimLogEvents(log), (QStringList{"reset", "a", "b", "a", "b", "a"}));
    mSim.VariablePool(&mPool);
}

// A failure inside the run ends it and is shown after it, in the GUI thread.
TEST_F(SimRunTest, FailureInTheRunIsReported)
{
    mSim.DevFile(DeviceFile());
    mSim.Device()->Start();
    MokStyle::OrvaneBreakSet();
    mSim.Run(-1, 100);
    MokStyle::OrvaneBreakClr();
    EXPECT_FALSE(mSim.Running());
    ASSERT_EQ(mPrompt.mMessages.size(), 1);
    EXPECT_EQ(mPrompt.mMessages.at(0).mText, "The simulation stopped with an error.");
    EXPECT_FALSE(mPrompt.mMessages.at(0).mInformative.isEmpty());
    EXPECT_LT(mSim.Executor().CurrentStep(), 100);
    mSim.Device()->Stop();
}
