#pragma once

#include <functional>

// The GUI thread's side of work that runs in a worker thread behind an application-modal
// box: until ended() holds, the events are pumped, so that the program stays drawn and the
// box can be answered, and then slice() runs (its wait, progress, Cancel). User input
// passes only while userInput() holds, i.e. once the box shows: before, a click would reach
// windows that the work may be changing. pumpMs bounds each pump (-1: what is pending).
void MokWaitForWorker(const std::function<bool()>& ended, const std::function<bool()>& userInput,
                      const std::function<void()>& slice, int pumpMs = -1);
