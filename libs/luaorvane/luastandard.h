#pragma once

#include <lua.hpp>

#include <string>

namespace orvane {

// The interpreter's standard globals, which everything after an extension package relies
// on: the functions and tables of a fresh interpreter's globals table (print, tostring,
// pcall, require, string, io, orvane ...), the functions in its library tables (string.format,
// table.insert ...) and the table workspace, which the program installs. A package may add
// globals and library functions of its own, but neither replace nor remove these: a
// package that did would change what every later chunk of the user's does, without a word.
//
// Record keeps the values of a fresh interpreter in its registry; Note keeps the table
// workspace before a package's code runs, and Restore then puts back whatever that code
// replaced or removed and says what it was. All work on raw tables: no metamethod that the
// code set runs.
class LuaStandard {
public:
    // Once the interpreter has its libraries and the table orvane. Unprotected, as the
    // rest of the interpreter's opening is.
    static void Record(lua_State* L);
    // What a function named name would replace: "the standard function print", or empty
    // when it is no standard global.
    static std::string Replaced(lua_State* L, const std::string& name);
    // Notes the table workspace as it is now, for Restore.
    static void Note(lua_State* L);
    // Puts back every standard global and library function that differs from what Record
    // and Note kept, and says what the code did to the first one ("it replaces the
    // standard function tostring", "it removes the standard table string"); empty when
    // nothing differs.
    static std::string Restore(lua_State* L);
};

} // namespace orvane
