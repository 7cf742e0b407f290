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
    // The signal by name: a functor made in the printing thread and called in this one
    // would pass between them through Qt's queue alone, which ThreadSanitizer does not see.
    orvane::ConsoleOut::G()->SetSink([this](const std::string& line) {
        QMetaObject::invokeMethod(this, "NotifyOutput", Qt::QueuedConnection,
                                  Q_ARG(QString, QString::fromUtf8(line.data(), int(line.size()))));
    });
}

MokOrvaneLogger::~MokOrvaneLogger()
{
    // Takes the channel's lock: no line is being forwarded once this returns.
    orvane::ConsoleOut::G()->SetSink({});
}
