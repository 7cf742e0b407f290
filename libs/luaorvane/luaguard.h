#pragma once

#include "orvane/base/exception.h"

#include <lua.hpp>

#include <exception>

namespace orvane {

// Pushes text as a Lua error message, after the location of the Lua code at call level
// where (as luaL_where gives it) when where is not negative.
inline void PushLuaError(lua_State* L, int where, const char* text)
{
    if (where >= 0)
        luaL_where(L, where);
    lua_pushstring(L, text);
    if (where >= 0)
        lua_concat(L, 2);
}

// Runs body, the work of a function that Lua calls, and returns its result: the number of
// values it left on the stack. An exception from body becomes a Lua error with the
// exception's message (see PushLuaError for where). The interpreter is C and reports its
// errors by longjmp: no C++ exception may unwind through its frames, and no C++ object may
// be alive in a frame that lua_error leaves, so the error is raised here, once body's
// frames are gone.
template <class Body>
int LuaGuard(lua_State* L, int where, Body&& body)
{
    bool failed = true;
    int results = 0;
    try {
        results = body();
        failed = false;
    } catch (const Exception& e) {
        PushLuaError(L, where, e.MessageText());
    } catch (const std::exception& e) {
        PushLuaError(L, where, e.what());
    } catch (...) {
        PushLuaError(L, where, "unknown C++ exception");
    }
    if (failed)
        return lua_error(L);
    return results;
}

// A Lua C function of Body, guarded as LuaGuard does, with the location of the calling
// Lua code in front of an error message.
template <int (*Body)(lua_State*)>
int LuaGuarded(lua_State* L)
{
    return LuaGuard(L, 1, [L] { return Body(L); });
}

} // namespace orvane
