#pragma once

#include <QMessageBox>
#include <QObject>
#include <QPointer>

#include <functional>

namespace orvane {
class LuaState;
}

// Runs Lua work off the GUI thread, so that no Lua code can freeze the program. Run()
// hands the work to a worker thread that holds the interpreter's lock, clears the break
// flag before and after, and waits: posted events go on (printed lines show), user input
// waits, and after a second an application-modal box "Running Lua code ..." offers
// "Cancel", which raises the break flag, as Stop() does. The work must not touch a widget
// or a model; whatever it needs is prepared in the GUI thread before. Called outside the
// GUI thread, Run() does the work in place.
//
// The worker is one thread kept for the whole run (starting a thread costs more than a
// short chunk); a run inside a run gets a thread of its own.
class MokLuaRunner : public QObject {
    Q_OBJECT
public:
    explicit MokLuaRunner(orvane::LuaState* state = nullptr, QObject* parent = nullptr);
    ~MokLuaRunner() override;

    // Returns when the work has ended and the calls it queued for the GUI thread have run;
    // an orvane::Exception of the work is thrown here.
    void Run(const std::function<void()>& work);
    bool Running() const { return mRunning; }
    // The busy box while it shows.
    QMessageBox* BusyBox() const { return mpBox; }

    // How long the runner waits before it shows the busy box.
    static const int msBoxDelayMs = 1000;

public slots:
    // Raises the break flag while work runs: the Lua code stops with an error.
    void Stop();

private:
    orvane::LuaState* mpState;
    bool mRunning = false;
    QPointer<QMessageBox> mpBox;
};
