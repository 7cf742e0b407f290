#pragma once

#include "workspace/wspitem.h"

#include "mokrel/mokconsolewidget.h"

#include <QMetaObject>
#include <QPointer>
#include <QSet>
#include <QWidget>

class QVBoxLayout;
class WspPool;

// The Lua console of the workspace. It owns the console widget for the whole run, so that
// the transcript survives closing and reopening the console's window; a window's main
// widget only hosts it. The widget is made when first asked for, so that a start-up that
// never opens the console builds none: until then the console keeps the core's output
// lines for its transcript. The console stands in no pool and writes no record.
class WspConsole : public WspItem {
    Q_OBJECT

public:
    explicit WspConsole(QObject* parent = nullptr);
    ~WspConsole() override;

    QWidget* NewMainWidget() override;
    WspItemView* NewView() override;
    MokConsoleWidget* ConsoleWidget();
    // A Lua function whose code changed (a new one gets its code so) is called by the
    // console only once it is installed again: the console says so on its next line, once
    // a function until a reset. Reading a project installs its functions with its script.
    void WatchFunctions(WspPool* functions);
    static QString FunctionHint(const QString& name);

public slots:
    // Resets the interpreter, then asks the owner to install its Lua access again.
    void LuaReset();
    void FunctionChanged(const QString& name);

signals:
    void NotifyLuaReset();

private:
    MokConsoleWidget* mConsoleWidget = nullptr;
    // The output lines that came before the widget, at most as many as it keeps.
    MokOutputLines mEarlyOutput{MokConsoleWidget::msDefaultBufferSize};
    QMetaObject::Connection mEarlyConnection;
    QSet<QString> mHinted;
    QSet<QObject*> mWatched;
};

// The console's main widget in its window: hosts the console widget while it lives and
// hands it back, undeleted, when it goes.
class WspConsoleMainWidget : public QWidget {
    Q_OBJECT

public:
    explicit WspConsoleMainWidget(QWidget* parent = nullptr);
    ~WspConsoleMainWidget() override;

    void SetConsole(WspConsole* console);

private:
    // Guarded: a console deleted while its window is open leaves the widget to this one.
    QPointer<WspConsole> mConsole;
    QVBoxLayout* mpLayout;
};
