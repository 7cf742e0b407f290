#pragma once

#include <lua.hpp>

#include <string>

namespace orvane {

// The interpreter's standard state, which everything after an extension package relies
// on: the functions and tables of a fresh interpreter's globals table (print, tostring,
// pcall, require, string, io, orvane ...), the functions and tables in its library tables
// (string.format, table.insert, package.loaded ...), the libraries that require hands out
// (package.loaded._G, package.loaded.string ...), the table workspace, which the program
// installs, the metatables that every chunk meets (that of the globals table, which
// answers for every undefined global, and those of strings, numbers, booleans, functions
// and nil) and the interpreter's own hook. A package may add globals and library functions
// of its own, but change none of these: a package that did would change what every later
// chunk of the user's does, without a word.
//
// Record keeps the values of a fresh interpreter in its registry; Note keeps the table
// workspace and the metatables before a package's code runs, and Restore then puts back
// whatever that code changed and says what it was. All work on raw tables: no metamethod
// that the code set runs.
class LuaStandard {
public:
    // Once the interpreter has its libraries and the table orvane. Unprotected, as the
    // rest of the interpreter's opening is.
    static void Record(lua_State* L);
    // What a function named name would replace: "the standard function print", or empty
    // when it is no standard global.
    static std::string Replaced(lua_State* L, const std::string& name);
    // Notes the table workspace and the metatables as they are now, for Restore.
    static void Note(lua_State* L);
    // Puts back everything of the standard state that differs from what Record and Note
    // kept, and says what the code did to the first one ("it replaces the standard
    // function tostring", "it removes the standard table string", "it replaces
    // package.loaded._G", "it gives the globals table a metatable", "it changes the string
    // metatable"); empty when nothing differs.
    static std::string Restore(lua_State* L);
};

} // namespace orvane
