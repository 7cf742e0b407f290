#include "mokorvanelogger.h"

#include "orvane/base/consoleout.h"

#include <QCoreApplication>
#include <QThread>

MokOrvaneLogger* MokOrvaneLogger::msInstance = nullptr;

MokOrvaneLogger* MokOrvaneLogger::G()
{
    if (!msInstance)
        msInstance = new MokOrvaneLogger;
    return msInstance;
}

void MokOrvaneLogger::Destruct()
{
    delete msInstance;
    msInstance = nullptr;
}

MokOrvaneLogger::MokOrvaneLogger()
{
    if (QCoreApplication::instance())
        moveToThread(QCoreApplication::instance()->thread());
    orvane::ConsoleOut::G()->SetSink([this](const std::string& line) {
        const QString text = QString::fromUtf8(line.data(), int(line.size()));
        QMetaObject::invokeMethod(this, [this, text] { emit NotifyOutput(text); }, Qt::QueuedConnection);
    });
}

MokOrvaneLogger::~MokOrvaneLogger()
{
    // Takes the channel's lock: no line is being forwarded once this returns.
    orvane::ConsoleOut::G()->SetSink({});
}
