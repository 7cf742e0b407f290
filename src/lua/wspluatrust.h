#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Whether Lua code that came with a project file may run. Such code runs with the whole
// standard library (files, programs), so it runs only once the user agreed. The agreement
// is kept in the settings as a hash of the code, so that a project the user wrote or
// trusted before opens without a question, and a changed one asks again. The agreement is
// kept only once the code has run to its end by itself: while it runs, a note
// (WspLuaRunNote) says so, and an open that finds the note of its code left by a run that
// never ended or was cancelled asks first whether to open the project without running its
// code.
class WspLuaTrust {
public:
    static bool Known(const QByteArray& hash);
    static void Remember(const QByteArray& hash);
    // The question, naming the project and its functions: true for "Run".
    static bool Ask(const QString& project, const QStringList& functions);

    // Whether a run of the code with that hash began and never ended.
    static bool Unfinished(const QByteArray& hash);
    // The question after such a run: true for "Try Again", false for opening the project
    // without running its code.
    static bool AskUnfinished(const QString& project);
    // The note's key while a project's code runs.
    static const char* const msRunningKey;

    static const int msKept = 200;  // hashes kept, the most recent ones
};

// A note in the settings, written to disk at once, that lives while Lua code runs which
// may never end or may take the program down: a run that does not come back leaves it, and
// the next start finds it (Left) and can ask before it runs the code again. Beside it the
// note names the program that runs the code: the note of another program that still runs
// is no note left behind, since that run may be going on well.
class WspLuaRunNote {
public:
    WspLuaRunNote(const QString& key, const QString& value);
    ~WspLuaRunNote();
    WspLuaRunNote(const WspLuaRunNote&) = delete;
    WspLuaRunNote& operator=(const WspLuaRunNote&) = delete;

    // The run did not come back by itself (it was cancelled): the note stays.
    void Keep();

    // The note that a run left under the key; empty when there is none, and while the
    // program that wrote it still runs the noted code.
    static QString Left(const QString& key);

private:
    QString mKey;
    bool mKept = false;
};
