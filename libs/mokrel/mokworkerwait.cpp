#include "mokworkerwait.h"

#include <QCoreApplication>
#include <QEventLoop>

void MokWaitForWorker(const std::function<bool()>& ended, const std::function<bool()>& userInput,
                      const std::function<void()>& slice, int pumpMs)
{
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
