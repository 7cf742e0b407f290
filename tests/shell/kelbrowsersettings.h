#pragma once

#include <QSettings>
#include <QString>

// Removes what the main window stores in the settings (the trusted Lua code too, so that
// every test meets a project's code as new); the rest (the disclaimer's answer
// that the test main gave) stays.
inline void ClearBrowserSettings()
{
    QSettings settings;
    for (const QString& key : settings.allKeys())
        if (key == "recentFileList" || key.startsWith("geometry:") || key == "trustedLuaCode")
            settings.remove(key);
}
