#pragma once

#include <QSettings>
#include <QString>
#include <QVariant>

// Stores a setting only when it changed: every change makes the settings store write its
// file back and sync it to disk, which a program that closes unchanged need not wait for.
inline void KelStoreSetting(const QString& key, const QVariant& value)
{
    QSettings settings;
    if (settings.value(key) != value)
        settings.setValue(key, value);
}
