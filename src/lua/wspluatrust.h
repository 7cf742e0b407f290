#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Whether Lua code that came with a project file may run. Such code runs with the whole
// standard library (files, programs), so it runs only once the user agreed. The agreement
// is kept in the settings as a hash of the code, so that a project the user wrote or
// trusted before opens without a question, and a changed one asks again.
class WspLuaTrust {
public:
    static bool Known(const QByteArray& hash);
    static void Remember(const QByteArray& hash);
    // The question, naming the project and its functions: true for "Run".
    static bool Ask(const QString& project, const QStringList& functions);

    static const int msKept = 200;  // hashes kept, the most recent ones
};
