#pragma once

#include "orvane/base/exception.h"
#include "orvane/base/type.h"

#include <lua.hpp>

#include <string>

// The plumbing of the C functions that the binding gives Lua: exceptions turned into
// Lua errors, and the core object behind a method call.
namespace orvane {

inline const char* const kTypeMeta = "orvane.Type";

// Runs Body, turning every C++ exception into a Lua error. The interpreter is C and reports
// its own errors by longjmp, so no C++ exception may unwind through it, and no C++ object
// may be alive in this frame when lua_error jumps.
template <int (*Body)(lua_State*)>
int Guarded(lua_State* L)
{
    int results = -1;
    try {
        results = Body(L);
    } catch (const Exception& e) {
        luaL_where(L, 1);
        lua_pushstring(L, e.MessageText());
        lua_concat(L, 2);
    } catch (const std::exception& e) {
        luaL_where(L, 1);
        lua_pushstring(L, e.what());
        lua_concat(L, 2);
    }
    if (results < 0)
        return lua_error(L);
    return results;
}

// The core object a userdata at index holds, or null when the value is none of ours.
inline Type* ObjectAt(lua_State* L, int index)
{
    if (lua_type(L, index) != LUA_TUSERDATA || !lua_getmetatable(L, index))
        return nullptr;
    luaL_getmetatable(L, kTypeMeta);
    bool ours = lua_rawequal(L, -1, -2);
    lua_pop(L, 2);
    return ours ? *static_cast<Type**>(lua_touserdata(L, index)) : nullptr;
}

inline Type& Self(lua_State* L)
{
    Type* self = ObjectAt(L, 1);
    if (!self)
        throw Exception("LuaState", "method called without core object", 49);
    return *self;
}

inline std::string StringArgument(lua_State* L, int index, const char* what)
{
    if (lua_type(L, index) != LUA_TSTRING)
        throw Exception("LuaState", std::string(what) + " expected as argument", 49);
    std::size_t length = 0;
    const char* text = lua_tolstring(L, index, &length);
    return std::string(text, length);
}

} // namespace orvane
