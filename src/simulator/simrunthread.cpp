#include "simrunthread.h"

#include "simwidget.h"

#include "mokrel/mokstyle.h"
#include "mokrel/mokworkerwait.h"

#include <QCoreApplication>
#include <QProgressDialog>

#include <mutex>

SimRunThread::SimRunThread(SimWidget* owner)
    : QThread(owner), mpSimWidget(owner), mpExecutor(&owner->Executor()), mRun(owner->Executor(), owner->mDeviceRun)
{
}

// The run's object never outlives its worker.
SimRunThread::~SimRunThread()
{
    wait();
}

QString SimRunThread::Error() const
{
    return MokStyle::QStrFromStr(mRun.Error());
}

void SimRunThread::RunBackground()
{
    mRun.Loop();
}

void SimRunThread::RunForeground(orvane::tpTime::Type duration, int steps)
{
    emit TextMessage(tr("Simulation ..."), 0);
    const orvane::tpTime::Type t0 = mpExecutor->CurrentTime();
    const int s0 = mpExecutor->CurrentStep();
    mRun.Limits(duration, steps);
    const bool byTime = mRun.StopTime() >= 0;
    QProgressDialog dialog(tr("Running Simulation"), tr("Cancel"), byTime ? t0 : s0,
                           byTime ? mRun.StopTime() : qMax(s0, mRun.StopStep()), mpSimWidget);
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.setValue(dialog.minimum());
    dialog.setMinimumDuration(2000);
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    int lastStep = s0;
    orvane::tpTime::Type lastTime = t0;
    const bool deviceRun = mRun.DeviceRun() && mpExecutor->Devicep();
    if (deviceRun)
        mpExecutor->Devicep()->ResetPerformance();
    start();
    int slice = 0;
    bool statisticsDue = false;
    bool waitsForInput = false;
    // The run's own end flag, not the thread's: it orders the worker's last writes before
    // what the panel reads next in a way ThreadSanitizer sees.
    // Until the dialog shows it is not modal yet: user input waits meanwhile.
    MokWaitForWorker([this] { return mRun.Ended(); }, [&dialog] { return dialog.isVisible(); }, [&] {
        wait(50);
        ++slice;
        if (slice % 20 == 0)
            statisticsDue = true;
        if (slice % 4 != 0)
            return;
        orvane::ExecutorRun::Snapshot snapshot;
        {
            std::lock_guard<orvane::TurnstileLock> lock(mRun.Lock());
            if (dialog.wasCanceled() || mCancel)
                mRun.Cancel();
            snapshot = mRun.Take(lastStep, deviceRun);
            if (statisticsDue && snapshot.Step != lastStep) {
                emit mpSimWidget->RunStatisticsDue();
                statisticsDue = false;
            }
        }
        // Set outside the lock: a shown modal dialog processes events in setValue.
        dialog.setValue(qBound(dialog.minimum(), byTime ? snapshot.Time : snapshot.Step, dialog.maximum()));
        if (snapshot.WaitsForInput != waitsForInput) {
            waitsForInput = snapshot.WaitsForInput;
            dialog.setLabelText(waitsForInput ? tr("Running Simulation\nwaiting for an input of the device")
                                              : tr("Running Simulation"));
        }
        mpSimWidget->ShowRunSnapshot(snapshot, lastStep, lastTime);
        lastStep = snapshot.Step;
        lastTime = snapshot.Time;
    });
    // The worker's last pass and its error are seen through the lock they were made under.
    { std::lock_guard<orvane::TurnstileLock> lock(mRun.Lock()); }
    dialog.reset();
    emit ExecuteNotify();
    emit TextMessage(tr("Simulation: done"), 5000);
}
