#pragma once

// The start of an application benchmark's main: a settings store of the run's own (never
// the user's), the application's names, and a muted console.
#include "orvane/base/consoleout.h"

#include <QCoreApplication>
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
