#include "mokworkerwait.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QSettings>
#include <QWidget>

#include <cstdio>
#include <cstdlib>

namespace {

// The waits now running, nested ones included; the GUI thread's alone.
int gWaits = 0;

} // namespace

void MokWaitForWorker(const std::function<bool()>& ended, const std::function<bool()>& userInput,
                      const std::function<void()>& slice, int pumpMs)
{
    struct Counted {
        Counted() { ++gWaits; }
        ~Counted() { --gWaits; }
    } counted;
    while (!ended()) {
        const QEventLoop::ProcessEventsFlags flags =
            userInput() ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents;
        if (pumpMs < 0)
            QCoreApplication::processEvents(flags);
        else
            QCoreApplication::processEvents(flags, pumpMs);
        slice();
    }
}

bool MokWorkerWaits()
{
    return gWaits > 0;
}

QString MokUnstoppableText()
{
    return QStringLiteral("Cancel did not stop it: the code is inside one call of a C function and cannot be stopped.");
}

QString MokOtherWindowsWork()
{
    return QStringLiteral("The other windows work meanwhile (Save, Exit); this box closes when the call returns.");
}

void MokUnstoppable(QWidget* box, const std::function<void(const QString&)>& addText, const QString& meanwhile)
{
    addText(MokUnstoppableText() + QLatin1Char(' ') + meanwhile);
    if (box->windowModality() == Qt::NonModal)
        return;
    // Modality changes only while the window is hidden.
    const bool shown = box->isVisible();
    box->hide();
    box->setWindowModality(Qt::NonModal);
    if (shown)
        box->show();
}

void MokEndProgramNow(int code)
{
    QSettings().sync();
    // Not fflush(nullptr): it takes every stream's lock in turn, and the worker may sit in
    // a read of standard input or a write to a full pipe that holds one for good. A stream
    // whose lock is taken is left as it is.
    for (FILE* stream : {stdout, stderr}) {
        if (::ftrylockfile(stream) != 0)
            continue;
        std::fflush(stream);
        ::funlockfile(stream);
    }
    std::_Exit(code);
}
