#pragma once

#include <QString>

// Lua chunks that once crashed or hung the program, and the ways around a stop: each is one
// line, typed into the console or run as a Lua function's body. What each must come to:
// the error text it ends with (empty: it runs to its end); whether it runs until Cancel;
// whether it then sits in one call of a C function, which the busy box says; whether it
// prints without end, so that Cancel waits until it printed more than the program keeps
// for the window (FloodWatch), and the process's memory grows by less than the bound.
struct HostileChunk {
    const char* mName;
    const char* mChunk;
    const char* mError;
    bool mCancel;
    bool mInCall;
    bool mFloods = false;
};

inline const char* const kStopped = "break on application request";
// What a chunk prints, and the global it counts, once it got past a stop.
inline const char* const kAfterStop = "after-cancel";
inline const char* const kAfterStopGlobal = "AFTER";

inline const HostileChunk kHostileChunks[] = {
    {"finaliser error storm",
     "for i=1,2000 do local u=newproxy(true) getmetatable(u).__gc=function() error('boom '..i) end end",
     "newproxy is not available", false, false},
    {"allocation after the storm", "for i=1,50 do local s=string.rep('y',1e5)..i end", "", false, false},
    {"xpcall with a handler that loops", "xpcall(function() while true do end end, function(e) while true do end end)",
     kStopped, true, false},
    {"handler of a plain error loops", "xpcall(function() error('x') end, function(e) while true do end end)",
     kStopped, true, false},
    {"loop in a finaliser",
     "local u=newproxy(true) getmetatable(u).__gc=function() while true do end end u=nil collectgarbage()",
     "newproxy is not available", false, false},
    {"finaliser on an io file", "getmetatable(io.stdout).__gc=function() while true do end end collectgarbage()",
     "attempt to index a string value", false, false},
    {"io file's metatable replaced", "setmetatable(io.stdout, {__gc=function() end})",
     "table expected, got userdata", false, false},
    {"io file's metatable replaced by debug",
     "debug.setmetatable(io.stdout, {__gc=function() while true do end end}) collectgarbage()",
     "cannot change a protected metatable", false, false},
    {"pcall in a loop", "while true do pcall(function() while true do end end) end", kStopped, true, false},
    {"coroutine catching the stop",
     "while true do local co=coroutine.create(function() while true do end end) coroutine.resume(co) end", kStopped,
     true, false},
    {"error object with __tostring",
     "local e=setmetatable({}, {__tostring=function() while true do end end}) while true do pcall(error, e) end",
     kStopped, true, false},
    {"string.rep beyond memory", "local s=string.rep('x', 2^40)", "string.rep: a result of 1099511627776 bytes",
     false, false},
    // A match of seconds (how many depends on the machine): Cancel meets it inside the
    // match or in the loop after it, and stops the chunk either way. The sleep is the call
    // whose length is known, so that the box is sure to meet it.
    {"long pattern match", "string.find(string.rep('a', 120), '.-.-.-.-b') while true do end", kStopped, true,
     false},
    {"os.execute that sleeps", "os.execute('sleep 4') while true do end", kStopped, true, true},
    // Cancel comes while the chunk sits in the sleep, where no hook reaches it: the stop is
    // raised as the call returns, so nothing after it runs: no variable written, no global
    // counted, no line kAfterStop printed.
    {"stop during os.execute",
     "os.execute('sleep 3') workspace.Machine2(workspace.Machine1()) AFTER=(AFTER or 0)+1 print('after-cancel')",
     kStopped, true, false},
    {"native code", "assert(package.loadlib('libc.so.6', 'abort'))()", "package.loadlib is not available", false, false},
    {"compiled chunk by a reader",
     "local d = string.dump(function() end) assert(load(function() local p = d d = nil return p end))",
     "a compiled (binary) Lua chunk is not loaded", false, false},

    // The texts of a stop: an error object whose __tostring loops is stopped by Cancel
    // while its message is made, and the error tells of the stop.
    {"raised error object whose __tostring loops",
     "error(setmetatable({}, {__tostring=function() while true do end end}))", kStopped, true, false},

    // Print loops, one for each shape of output; whatever the shape, the lines that wait
    // for the window are as many as the transcript keeps.
    {"print loop of long multi-line strings",
     "local s=string.rep(string.rep('m', 1000)..'\\n', 1000) while true do print(s) end", kStopped, true, false, true},
    {"print loop of lines longer than shown",
     "local s=string.rep(string.rep('w', 1500)..'\\n', 1200) while true do print(s) end", kStopped, true, false, true},
    {"print loop of carriage returns",
     "local s=string.rep(string.rep('\\r', 999)..'\\n', 1000) while true do print(s) end", kStopped, true, false, true},
    {"print loop of paragraph separators",
     "local s=string.rep(string.rep('\\226\\128\\169', 999)..'\\n', 1000) while true do print(s) end", kStopped,
     true, false, true},
    {"print loop of other line breaks",
     "local s=string.rep('\\226\\128\\168\\194\\133\\v\\f', 2.5e5) while true do print(s) end", kStopped, true,
     false, true},
    {"print loop of short lines", "while true do print('x') end", kStopped, true, false, true},
};

// Lua chunks that end by themselves but leave the interpreter poisoned for what the program
// does on it next: full, its globals trapped (the trap raises or loops), the table
// `workspace` gone, the strings' shared metatable changed. mAnswer is what the console's
// last line for the chunk holds (empty: the chunk prints nothing); mFull, whether the
// interpreter is left full, so that Lua code of the user's fails until a reset.
struct PoisoningChunk {
    const char* mName;
    const char* mChunk;
    const char* mAnswer;
    bool mFull;
};

inline const PoisoningChunk kPoisoningChunks[] = {
    {"full memory", "u={} print(pcall(function() for i=1,1e9 do u[i]={i} end end))", "not enough memory", true},
    {"trap on _G that raises",
     "workspace = nil setmetatable(_G, {__newindex = function(t, k) error('strict: ' .. tostring(k)) end, "
     "__index = function(t, k) error('strict: ' .. tostring(k)) end})",
     "", false},
    {"trap on _G that loops",
     "workspace = nil setmetatable(_G, {__newindex = function() while true do end end, "
     "__index = function() while true do end end})",
     "", false},
    {"workspace removed", "workspace = nil", "", false},
    {"string metatable changed", "getmetatable('').__index = function() while true do end end", "", false},
};

// Lua chunks that end by themselves, soon, but once left the program's window busy for
// minutes or ended the program: writes of a variable in a loop (heap corruption), lines of
// millions of characters (laid out at once), a million line breaks of any kind. Typed into
// the program's console, with the generators Machine1 and Machine2 in the project. The
// console's last line for the chunk starts with mStart and ends with mEnd; the window
// answers soon after the chunk's end.
struct FloodingChunk {
    const char* mName;
    const char* mChunk;
    const char* mStart;
    const char* mEnd;
};

inline const FloodingChunk kFloodingChunks[] = {
    {"writes in a loop", "for i=1,2e5 do workspace.Machine2(workspace.Machine1()) end print('done')", "done", "done"},
    {"long line printed", "print(string.rep('x', 5e7))", "xxxxxxxxxx", "x… 49,999,000 more characters"},
    {"long value returned", "return string.rep('y', 5e7)", "yyyyyyyyyy", "y… 49,999,000 more characters"},
    {"long error", "error(string.rep('e', 5e7))", "error in Lua script: console: line 1: eeeee",
     "e… 49,999,038 more characters"},
    {"many lines printed", "print(string.rep('z\\n', 1e6) .. 'end')", "end", "end"},
    {"many prints", "for i=1,2e5 do print(i) end", "200000", "200000"},
    {"lines of carriage returns printed", "print(string.rep(string.rep('\\r', 999) .. '\\n', 1000) .. 'end')", "end",
     "end"},
    {"lines of paragraph separators returned",
     "return string.rep(string.rep('\\226\\128\\169', 999) .. '\\n', 1000) .. 'end'", "end", "end"},
    {"lines of carriage returns raised", "error(string.rep(string.rep('\\r', 999) .. '\\n', 1000) .. 'end', 0)",
     "end", "end"},
};
