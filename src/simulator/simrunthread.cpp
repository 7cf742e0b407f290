#include "simrunthread.h"

#include "simwidget.h"

#include "mokrel/mokstyle.h"
#include "mokrel/mokworkerwait.h"

#include <QApplication>
#include <QKeyEvent>
#include <QProgressDialog>
#include <QWindow>

#include <mutex>

namespace {

// While a run goes the user's input reaches the progress box alone, and of the keys only
// Escape, which cancels: keys typed for another window, or queued before the box showed,
// would otherwise act there once the run has ended (a Return in the steps field starting
// a second run) or press the box's Cancel (Return, Space). Clicks reach the box.
class RunInputGuard : public QObject {
public:
    explicit RunInputGuard(QProgressDialog* box) : mpBox(box) { qApp->installEventFilter(this); }
    ~RunInputGuard() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::ShortcutOverride:
            // Taken, so that no shortcut fires; the key itself is dropped next.
            event->accept();
            return true;
        case QEvent::KeyPress:
            if (InBox(watched) && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape)
                mpBox->cancel();
            return true;
        case QEvent::KeyRelease:
        case QEvent::Shortcut:
        case QEvent::InputMethod:
            return true;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::Wheel:
        case QEvent::ContextMenu:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TabletPress:
        case QEvent::TabletRelease:
        case QEvent::TabletMove:
            return !InBox(watched);
        default:
            return false;
        }
    }

private:
    bool InBox(QObject* watched) const
    {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget) {
            auto* window = qobject_cast<QWindow*>(watched);
            return window && window == mpBox->windowHandle();
        }
        return widget == mpBox || mpBox->isAncestorOf(widget);
    }

    QProgressDialog* mpBox;
};

} // namespace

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
    const RunInputGuard guard(&dialog);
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
    // The input is taken as it comes and dropped by the guard, also before the dialog
    // shows and is modal: none is left to act once the run has ended.
    MokWaitForWorker([this] { return mRun.Ended(); }, [] { return true; }, [&] {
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
    QCoreApplication::processEvents();
    dialog.reset();
    emit ExecuteNotify();
    emit TextMessage(tr("Simulation: done"), 5000);
}
