#pragma once

#include "orvane/base/exception.h"
#include "orvane/base/type.h"

#include <lua.hpp>

#include <string>

// The plumbing of the C functions that the binding gives Lua: the core object behind a
// method call and its arguments (errors go through LuaGuarded, luaguard.h).
namespace orvane {

inline const char* const kTypeMeta = "orvane.Type";

// The pointers that the binding keeps in the registry are keyed by the address of their
// key's text, not by the text: a string key is looked up in the interpreter's table of all
// its strings on every call, and a workspace of many variables makes that table large.
// The light userdata stored in the registry under key, or null.
inline void* RegistryPointer(lua_State* L, const char* key)
{
    lua_pushlightuserdata(L, const_cast<char*>(key));
    lua_rawget(L, LUA_REGISTRYINDEX);
    void* pointer = lua_touserdata(L, -1);
    lua_pop(L, 1);
    return pointer;
}

inline void RegistryPointer(lua_State* L, const char* key, void* pointer)
{
    lua_pushlightuserdata(L, const_cast<char*>(key));
    lua_pushlightuserdata(L, pointer);
    lua_rawset(L, LUA_REGISTRYINDEX);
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
