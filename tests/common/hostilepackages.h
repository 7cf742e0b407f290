#pragma once

// Lua code that must never take the program down when an extension package runs it while
// it loads, nor leave the interpreter unusable after it: each is the top level of a
// package's function. Some are stopped by the
// instruction budget or refused by the interpreter, the others only by the wall-clock bound
// of the installer's child process, or they end that process: each way the package is
// refused with a reason and the others load.

#include <QByteArray>

struct HostileChunk {
    const char* mName;
    QByteArray mCode;
    // The start of the refusal's reason where it is always the same; empty where it
    // depends on how the interpreter stops the code.
    const char* mReason;
    // The code ends at once, so that the program itself may load the package: start-up
    // refuses it with the same reason.
    bool mEndsAtOnce = false;
};

inline const HostileChunk kHostileChunks[] = {
    // A storm of finaliser errors, then code that allocates.
    {"storm",
     "for i=1,2000 do local u=newproxy(true) getmetatable(u).__gc=function() error('boom '..i) end end "
     "for i=1,50 do local s=string.rep('y',1e5)..i end",
     ""},
    // An error handler that loops catches the stop of the loop it handles.
    {"handler", "xpcall(function() while true do end end, function(e) while true do end end)", ""},
    // A loop in a finaliser, where the interpreter turns hooks off.
    {"finaliser", "local u=newproxy(true) getmetatable(u).__gc=function() while true do end end u=nil collectgarbage()",
     ""},
    // One C call that never ends: no hook reaches it.
    {"pattern", "string.find(string.rep('a', 1e5), '.-.-.-.-.-b')", "took longer than "},
    {"spin", "while true do end", ""},
    {"exits", "os.exit(3)", ""},
    // Native code, which would end the process under the installer's feet, and a compiled
    // chunk, whose byte code Lua does not check: both refused by the interpreter.
    {"native", "assert(package.loadlib('libc.so.6', 'abort'))()",
     "error in Lua script: Hostile_native: line 1: package.loadlib is not available: Kelnora loads no native code"},
    {"compiled", "local d = string.dump(function() end) assert(load(function() local p = d d = nil return p end))",
     "error in Lua script: Hostile_compiled: line 1: a compiled (binary) Lua chunk is not loaded"},
    // Code that loads and defines its function, but changes what every later chunk meets:
    // a metatable on the globals table (which answers for every undefined global, or takes
    // every new one), the strings' metatable, the libraries that require hands out.
    {"strict",
     "function Hostile_strict() end setmetatable(_G, {__newindex=function(t, k) error('strict: '..tostring(k)) end})",
     "extension package strict: it gives the globals table a metatable", true},
    {"swallow", "function Hostile_swallow() end setmetatable(_G, {__newindex=function() end})",
     "extension package swallow: it gives the globals table a metatable", true},
    {"gmeta", "setmetatable(_G, {__index = function() return function() return 'GMETA' end end})",
     "extension package gmeta: it gives the globals table a metatable", true},
    {"gloop", "setmetatable(_G, {__index = function() while true do end end})",
     "extension package gloop: it gives the globals table a metatable", true},
    {"strings", "getmetatable('').__index = {}", "extension package strings: it changes the string metatable", true},
    {"strupper", "getmetatable('').__index = {upper = function() return 'X' end}",
     "extension package strupper: it changes the string metatable", true},
    {"strmeta", "debug.setmetatable('', {__index = string})",
     "extension package strmeta: it changes the string metatable", true},
    {"loadedg", "package.loaded._G = {}", "extension package loadedg: it replaces package.loaded._G", true},
    {"loadedstr", "package.loaded.string = {upper = function() return 'X' end}",
     "extension package loadedstr: it replaces package.loaded.string", true},
    {"noloaded", "package.loaded = {}", "extension package noloaded: it replaces the standard table package.loaded",
     true},

    // Code that replaces or removes what every later chunk relies on: a standard function,
    // a library function or table, the program's own tables, the globals table itself.
    {"tostr", "tostring = function() error('no tostring', 0) end",
     "extension package tostr: it replaces the standard function tostring", true},
    {"printer", "function print() end", "extension package printer: it replaces the standard function print", true},
    {"noorvane", "orvane = nil", "extension package noorvane: it removes the standard table orvane", true},
    {"nostring", "string = nil", "extension package nostring: it removes the standard table string", true},
    {"pairsfree", "table.insert = nil pairs = next", "extension package pairsfree: it replaces the standard function pairs",
     true},
    {"ownworkspace", "workspace = {}", "extension package ownworkspace: it replaces the standard table workspace", true},
    {"envzero", "setfenv(0, {})",
     "the Lua code replaces the globals table (setfenv(0, ...)), which holds the standard functions and the function "
     "Hostile_envzero",
     true},
};

// A package named name whose function Hostile_<name> runs code at its top level.
inline QByteArray HostilePackage(const HostileChunk& chunk)
{
    const QByteArray function = QByteArray("Hostile_") + chunk.mName;
    return QByteArray("<LuaExtension name=\"") + chunk.mName + "\">\n<LuaFunctionDefinition name=\"" + function +
           "\"> <LuaCode> \"" + chunk.mCode + " function " + function + "() end\" </LuaCode> "
           "</LuaFunctionDefinition>\n</LuaExtension>\n";
}
