#pragma once

#include <QElapsedTimer>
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
// "Cancel", which stops the Lua code, as Stop() does; the box takes no text typed for the
// console meanwhile (Escape and a click answer it). The work must not touch a widget or a
// model; whatever it needs is prepared in the GUI thread before. Called outside the GUI
// thread, Run() does the work in place.
//
// Work that Cancel does not stop within kMokStopGraceMs sits in one call of a C function
// (a pattern match, io.read): the box then says so and is no longer modal, so that the
// program goes on around it; Exit still ends the program (MokEndProgramNow).
//
// The worker is one thread kept for the whole run (starting a thread costs more than a
// short chunk); a run inside a run gets a thread of its own. The GUI thread never waits
// for the interpreter's lock: a run while other code holds it is refused at once.
class MokLuaRunner : public QObject {
    Q_OBJECT
public:
    explicit MokLuaRunner(orvane::LuaState* state = nullptr, QObject* parent = nullptr);
    ~MokLuaRunner() override;

    // Returns when the work has ended and the calls it queued for the GUI thread have run;
    // an orvane::Exception of the work is thrown here, and one saying that the interpreter
    // is busy when other code holds it.
    void Run(const std::function<void()>& work);
    bool Running() const { return mRunning; }
    // Whether the last run was asked to stop (Cancel): work that ended after that did not
    // come back by itself, however it ended.
    bool Stopped() const { return mStopped.isValid(); }
    // Work during which no other window may offer Exit (a project's code at its open, before
    // the main window shows): once Cancel did not stop it, the busy box offers "Exit",
    // which asks for it with ExitRequest(), and says what works meanwhile: Exit, and no
    // save of the project that is not open yet.
    void OfferExit(bool on) { mOfferExit = on; }
    // The busy box while it shows.
    QMessageBox* BusyBox() const { return mpBox; }

    // How long the runner waits before it shows the busy box.
    static const int msBoxDelayMs = 1000;

signals:
    void ExitRequest();

public slots:
    // Stops the Lua code while work runs (the break flag and LuaState::Stop): it ends with
    // an error.
    void Stop();

private:
    void ShowBox();
    QString OpenMeanwhile() const;

    orvane::LuaState* mpState;
    bool mRunning = false;
    bool mOfferExit = false;
    QPointer<QMessageBox> mpBox;
    // Since when the work was asked to stop; invalid while it was not.
    QElapsedTimer mStopped;
};
