/*
 * Runs one operation's phases across two threads. Execute, in the GUI thread, runs ExecutePreA,
 * shows a modal busy dialog and starts this thread, whose run performs ExecutePreB, ExecuteOrvane
 * and ExecutePostA. The GUI thread then polls in slices until the worker ends, and finishes with
 * ExecutePostB. A press on Cancel only sets a flag, which the polling step turns into the core
 * library's break request.
 */
#include "screxecute.h"

#include "workspace/wspvariable.h"

#include "mokrel/mokstyle.h"
#include "mokrel/mokworkerwait.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProgressDialog>

namespace {

// Hands what the GUI thread painted to the window system at once.
void FlushWindowSystem()
{
    if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance())
        dispatcher->flush();
}

} // namespace

ScrExecute::ScrExecute(ScrOperation* operation) : QThread(operation), mpOperation(operation)
{
}

ScrExecute::~ScrExecute()
{
    // Blocks until run has returned, so the thread object does not go while the worker still uses
    // the operation.
    wait();
}

void ScrExecute::run()
{
    Operate();
}

void ScrExecute::Operate()
{
    mpOperation->ExecutePreB();
    mpOperation->ExecuteOrvane();
    mpOperation->ExecutePostA();
    // The release store pairs with the acquire loop in Execute, which reads the phases' results
    // only after it has seen this flag.
    mPhasesDone.store(true, std::memory_order_release);
    exit(0);
}

ScrOperation::OperationState ScrExecute::Execute()
{
    // PreA may leave the state Error or Waiting. The worker's phases then return at once, since
    // they work only while the state is Running or, for ExecutePostA, Done.
    mpOperation->ExecutePreA();
    QCoreApplication::processEvents();
    FlushWindowSystem();

    // A range of 0 to 0 makes the progress dialog a busy indicator with no percentage.
    QProgressDialog dialog("Executing: " + mpOperation->FunctionName(), "Cancel", 0, 0);
    dialog.setWindowModality(Qt::ApplicationModal);
    // Shown at once: the user sees why the application takes no input.
    dialog.setMinimumDuration(0);
    // Cancel raises the break request; the dialog stays up until the worker ends.
    dialog.setAutoClose(false);
    dialog.setAutoReset(false);
    bool cancelled = false;
    // The dialog's own connection (made by name) would hide and reset it at once.
    QObject::disconnect(&dialog, SIGNAL(canceled()), &dialog, SLOT(cancel()));
    // The lambda only records the press; the polling step acts on it once 99 slices have passed.
    connect(&dialog, &QProgressDialog::canceled, &dialog, [&cancelled] { cancelled = true; });
    dialog.setValue(0);
    dialog.show();
    mpDialog = &dialog;
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    FlushWindowSystem();

    MokStyle::OrvaneBreakClr();
    mPhasesDone = false;
    WspVariable::WorkerRunning(true);
    start(QThread::InheritPriority);
    // The first second of slices lets no user input through.
    int round = 0;
    bool breakRaised = false;
    QElapsedTimer sinceCancel;
    bool unstoppable = false;
    // Each step waits up to 10 ms on the thread, so round 99 comes after about a second. A Cancel
    // pressed earlier takes effect then.
    MokWaitForWorker([this] { return !isRunning(); }, [&round] { return round >= 99; },
                     [&] {
                         FlushWindowSystem();
                         if (round >= 99) {
                             // The break request is raised once per execution; the timer then
                             // measures how long the worker ignores it.
                             if (cancelled && !breakRaised) {
                                 MokStyle::OrvaneBreakSet();
                                 breakRaised = true;
                                 sinceCancel.start();
                             }
                             // After kMokStopGraceMs without an end, the dialog's label gets
                             // MokUnstoppable's text appended once, below the label it had.
                             if (breakRaised && !unstoppable && sinceCancel.elapsed() >= kMokStopGraceMs) {
                                 unstoppable = true;
                                 const QString label = dialog.labelText();
                                 MokUnstoppable(&dialog, [&dialog, label](const QString& text) {
                                     dialog.setLabelText(label + "\n\n" + text);
                                 });
                             }
                             dialog.setValue(1);
                         }
                         wait(10);
                         ++round;
                     },
                     10);
    // Once polling sees the thread stopped, wait returns at once. The spin loop then makes the
    // phases' writes visible to this thread through the acquire load.
    wait();
    while (!mPhasesDone.load(std::memory_order_acquire))
        QThread::yieldCurrentThread();
    WspVariable::WorkerRunning(false);
    // The break request is cleared again, so that it does not stop the next execution.
    MokStyle::OrvaneBreakClr();
    mpOperation->ExecutePostB();
    // Dialog() reports null again before the dialog, a local, goes out of scope.
    mpDialog = nullptr;
    dialog.reset();
    return mpOperation->State();
}
