// The simulator's background run as the panel starts and shows it.
#include "simwidget.h"

#include "simrunthread.h"
#include "simstatistics.h"
#include "simtrace.h"

#include "mokrel/mokprompt.h"

#include <QCoreApplication>

void SimWidget::Run(orvane::tpTime::Type duration, int steps)
{
    if (RefusedWhileRunning())
        return;
    emit TextMessage(tr("Simulation ..."), 0);
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    mDeviceRun = false;
    if (mpDevice && mpDevice->Status() == orvane::vDevice::Up) {
        mDeviceRun = true;
        mNeedReset = true;
    }
    if (mNeedReset)
        Reset();
    if (duration == 0 && steps == 0) {
        steps = mStepMode ? mSteps : -1;
        duration = mStepMode ? -1 : mDuration;
    }
    QString error;
    mRunning = true;
    {
        SimRunThread run(this);
        mpRunThread = &run;
        run.RunForeground(duration, steps);
        mpRunThread = nullptr;
        error = run.Error();
    }
    mRunning = false;
    // The worker has ended: the chart and the statistics catch up with the whole run.
    mpTrace->Update();
    mpStatistics->Update();
    // The next step or run goes back to the ordinary event attributes.
    if (mDeviceRun) {
        mDeviceRun = false;
        mNeedReset = true;
    }
    if (error.isEmpty()) {
        emit TextMessage(tr("Simulation: done"), 5000);
    } else {
        emit TextMessage(tr("Simulation: stopped by an error"), 5000);
        MokPrompt::Warning(tr("Simulation"), tr("The simulation stopped with an error."), error);
    }
    emit ExecuteNotify();
}

void SimWidget::CancelRun()
{
    if (mpRunThread)
        mpRunThread->Cancel();
}

bool SimWidget::RefusedWhileRunning()
{
    if (!mRunning)
        return false;
    emit TextMessage(tr("Not while the simulation runs."), 5000);
    return true;
}

// Only the copies are read here: the executor belongs to the run's worker.
void SimWidget::ShowRunSnapshot(const orvane::ExecutorRun::Snapshot& snapshot, int lastStep,
                                orvane::tpTime::Type lastTime)
{
    const bool stepChanged = snapshot.Step != lastStep;
    if (!stepChanged && snapshot.Time == lastTime)
        return;
    ShowStepTime(snapshot.Step, snapshot.Time);
    if (mDeviceRun) {
        if (stepChanged) {
            ShowProposal(snapshot.Proposal);
            ShowStates(snapshot.States);
            ShowHighlite(snapshot.States, snapshot.Enabled, false);
        }
        ShowEvents(snapshot.Enabled, snapshot.Disabled);
    } else if (stepChanged) {
        // The variables' views collect the states the run passes.
        ShowHighlite(snapshot.States, snapshot.Enabled, true);
    }
    emit RunSnapshot(snapshot);
}
