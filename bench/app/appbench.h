#pragma once

// The start of an application benchmark's main: a settings store of the run's own (never
// the user's), the application's names, and a muted console.
#include "orvane/base/consoleout.h"

#include <QCoreApplication>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

inline void AppBenchSettings(const QTemporaryDir& dir)
{
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir.filePath("settings"));
    QCoreApplication::setApplicationName("Kelnora");
    QCoreApplication::setOrganizationName("Orvane");
    orvane::ConsoleOut::G()->Mute(true);
}

// The project file of n Integer variables, name(1) to name(n) holding 1 to n, as the
// program writes it; written into dir once for each n.
inline QString IntegerProject(const QTemporaryDir& dir, int n, QString (*name)(int))
{
    const QString file = dir.filePath(QString("integers%1.pro").arg(n));
    if (QFile::exists(file))
        return file;
    QFile out(file);
    out.open(QIODevice::WriteOnly);
    out.write("<Project application=\"Kelnora\" version=\"0.76\">\n<VariablePool>\n");
    for (int i = 1; i <= n; ++i)
        out.write(QString("<Variable> %1 Integer <Value> <Integer> %2 </Integer> </Value> </Variable>\n")
                      .arg(name(i))
                      .arg(i)
                      .toUtf8());
    out.write("</VariablePool>\n</Project>\n");
    return file;
}
