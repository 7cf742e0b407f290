#pragma once

#include "orvane/sim/executorrun.h"

#include <QString>
#include <QThread>

class SimWidget;

// One background run of the simulator's executor. The worker thread executes one pass at
// a time under the run's lock; the GUI thread waits in slices of 50 ms behind the
// "Running Simulation" progress dialog, which shows once the run lasts 2000 ms, and takes
// the lock on every fourth slice to copy what the panel shows. Meanwhile the user's input
// reaches the dialog alone, and of the keys only Escape (Cancel); what was typed or
// clicked elsewhere is dropped. The panel refreshes its displays from these copies only.
class SimRunThread : public QThread {
    Q_OBJECT
public:
    explicit SimRunThread(SimWidget* owner);
    ~SimRunThread() override;

    // The GUI side: starts the worker and returns when it has finished.
    void RunForeground(orvane::tpTime::Type duration, int steps);
    // The run stops at the next copy, as with the dialog's "Cancel".
    void Cancel() { mCancel = true; }
    // What ended the run when its work failed; empty otherwise.
    QString Error() const;
    // Why the run ended; read after RunForeground.
    orvane::ExecutorRun::StopReason Reason() const { return mRun.Reason(); }

public slots:
    void RunBackground();

signals:
    void ExecuteNotify();
    void TextMessage(const QString& message, int time);

protected:
    void run() override { RunBackground(); }

private:
    SimWidget* mpSimWidget;
    orvane::DeviceExecutor* mpExecutor;
    orvane::ExecutorRun mRun;
    bool mCancel = false;
};
