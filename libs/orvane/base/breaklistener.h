#pragma once

namespace orvane {

// Called by BreakSet(), in the thread that raises the break flag, after it is raised: code
// that sits in a call which no loop callback reaches (the Lua binding) arranges to stop
// once that call returns. Null: none.
void BreakListener(void (*listener)());

} // namespace orvane
