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
    // A device run goes on from the step shown, as any run: the device's inputs take their
    // priority for it, and the device's time counts from here.
    mDeviceRun = mpDevice && mpDevice->Status() == orvane::vDevice::Up;
    QString reason;
    if (!ResetIfStale(reason) && mDeviceRun) {
        GiveDeviceInputsTheirPriority();
        mExecutor.AlignDeviceTime();
    }
    if (duration == 0 && steps == 0) {
        steps = mStepMode ? mSteps : -1;
        duration = mStepMode ? -1 : mDuration;
    }
    QString error;
    orvane::ExecutorRun::StopReason stop = orvane::ExecutorRun::StopReason::None;
    mRunning = true;
    {
        SimRunThread run(this);
        mpRunThread = &run;
        run.RunForeground(duration, steps);
        mpRunThread = nullptr;
        error = run.Error();
        stop = run.Reason();
    }
    mRunning = false;
    // The worker has ended: the chart and the statistics catch up with the whole run.
    mpTrace->Update();
    mpStatistics->Update();
    // The device's inputs take their own attributes again; the run goes on from here.
    if (mDeviceRun) {
        mDeviceRun = false;
        mExecutor.Alphabet(mSimEvents);
    }
    if (error.isEmpty()) {
        ReportDone(reason, RunEndText(stop));
    } else {
        ReportDone(reason, tr("Simulation: stopped by an error"));
        MokPrompt::Warning(tr("Simulation"), tr("The simulation stopped with an error."), error);
    }
    emit ExecuteNotify();
}

QString SimWidget::RunEndText(orvane::ExecutorRun::StopReason stop) const
{
    using StopReason = orvane::ExecutorRun::StopReason;
    const int step = mExecutor.CurrentStep();
    switch (stop) {
    case StopReason::Cancelled:
        return tr("Simulation: cancelled at step %1").arg(step);
    case StopReason::BreakCondition:
        return tr("Simulation: a break condition became active at step %1").arg(step);
    case StopReason::DeviceDown:
        return tr("Simulation: ended at step %1: the device is no longer up").arg(step);
    case StopReason::InputsEnded:
        return tr("Simulation: ended at step %1: the device's script has ended").arg(step);
    default:
        break;
    }
    const QString blocked = BlockedText();
    return blocked.isEmpty() ? tr("Simulation: done") : blocked;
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
            const bool deadlock = Deadlocked(snapshot.Proposal, snapshot.Enabled, snapshot.States.State.size());
            ShowProposal(snapshot.Proposal, deadlock);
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
