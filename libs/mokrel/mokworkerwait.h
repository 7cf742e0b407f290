#pragma once

#include <QString>

#include <functional>

class QWidget;

// The GUI thread's side of work that runs in a worker thread behind an application-modal
// box: until ended() holds, the events are pumped, so that the program stays drawn and the
// box can be answered, and then slice() runs (its wait, progress, Cancel). User input
// passes only while userInput() holds, i.e. once the box shows: before, a click would reach
// windows that the work may be changing. pumpMs bounds each pump (-1: what is pending).
void MokWaitForWorker(const std::function<bool()>& ended, const std::function<bool()>& userInput,
                      const std::function<void()>& slice, int pumpMs = -1);

// Whether the GUI thread waits for a worker now (a MokWaitForWorker runs).
bool MokWorkerWaits();

// How long a cancelled worker may take to stop before its box says that it cannot be
// stopped (MokUnstoppable).
constexpr int kMokStopGraceMs = 500;

// For work that Cancel did not stop: it sits in one call of a C function, which nothing
// reaches until it returns. The busy box says so and stops being modal, so that the other
// windows, their menus, Save and Exit work while the box waits for the call's end. The
// text (MokUnstoppableText, then meanwhile: what the user can do now) follows box's own,
// after an empty line.
QString MokUnstoppableText();
QString MokOtherWindowsWork();
void MokUnstoppable(QWidget* box, const std::function<void(const QString&)>& addText,
                    const QString& meanwhile = MokOtherWindowsWork());

// Ends the program at once, for a quit while a worker that cannot be stopped still runs:
// the worker's frames and the GUI thread's wait for it never return, so nothing after them
// may run. The settings are written first; what the user chose to save is saved already.
[[noreturn]] void MokEndProgramNow(int code = 0);
