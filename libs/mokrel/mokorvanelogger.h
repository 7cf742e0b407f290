#pragma once

#include <QObject>
#include <QString>

// Forwards the lines of the core library's console output channel to the GUI thread: it
// installs itself as the channel's sink and re-emits every line, queued, as
// NotifyOutput(QString) in the thread it lives in. Lines may come from any thread; they are
// never delivered while the channel's lock is held, so a receiver may print again.
class MokOrvaneLogger : public QObject {
    Q_OBJECT

public:
    // The logger, created on first use in the application's thread.
    static MokOrvaneLogger* G();
    // Removes the sink and deletes the logger; lines not yet delivered are dropped.
    static void Destruct();

signals:
    void NotifyOutput(const QString& line);

private:
    MokOrvaneLogger();
    ~MokOrvaneLogger() override;

    static MokOrvaneLogger* msInstance;
};
