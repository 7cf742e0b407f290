#pragma once

// The real program started as a process on the offscreen platform, with a settings store
// of its own below root: for runs that hang on purpose, are killed, and start again.

#include "userdriver.h"

#include <QFile>
#include <QMap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

class KelnoraRun {
public:
    // The store under root/config, the disclaimer answered, with further lines.
    explicit KelnoraRun(const QString& root, const QByteArray& settings = {}) : mRoot(root)
    {
        QFile file(SettingsFile());
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write("[General]\ndisclaimer2=dontShowDisclaimer\n" + settings);
    }

    QString SettingsFile() const { return mRoot + "/config/Orvane/Kelnora.conf"; }

    // Starts program with the arguments; every box is answered with its escape button and
    // the window closes once the event loop runs, so a run that does not hang ends.
    void Start(QProcess& process, const QString& program, const QStringList& arguments,
               const QMap<QString, QString>& variables = {}) const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        environment.insert("KELNORA_TEST_QUIT_AFTER_START", "1");
        environment.insert("XDG_CONFIG_HOME", mRoot + "/config");
        for (auto it = variables.cbegin(); it != variables.cend(); ++it)
            environment.insert(it.key(), it.value());
        process.setProcessEnvironment(environment);
        process.setWorkingDirectory(mRoot);
        process.start(program, arguments);
    }

    // Waits, with a bound, until the store holds the key while the process runs.
    bool WaitForSetting(QProcess& process, const QString& key) const
    {
        return UserDriver::WaitFor(
            [&] {
                QFile file(SettingsFile());
                return process.state() == QProcess::Running && file.open(QIODevice::ReadOnly) &&
                       file.readAll().contains(key.toUtf8() + "=");
            },
            30000);
    }

    // A run that ends by itself, with a bound: its standard error, up to the kill after the
    // bound (the exit status then tells the crash).
    static QString Finish(QProcess& process)
    {
        if (!process.waitForFinished(UserDriver::Bound(60000))) {
            process.kill();
            process.waitForFinished();
        }
        return QString::fromUtf8(process.readAllStandardError());
    }

private:
    QString mRoot;
};
