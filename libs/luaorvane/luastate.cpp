#include "luastate.h"

#include "orvane/base/exception.h"

#include <lua.hpp>

namespace orvane {

LuaState::LuaState()
{
    Open();
}

LuaState::~LuaState()
{
    Close();
}

LuaState* LuaState::G()
{
    static LuaState instance;
    return &instance;
}

void LuaState::Open()
{
    mpLL = luaL_newstate();
    if (!mpLL)
        throw Exception("LuaState::Open", "cannot create Lua interpreter", 49);
    luaL_openlibs(mpLL);
}

void LuaState::Close()
{
    if (mpLL)
        lua_close(mpLL);
    mpLL = nullptr;
}

void LuaState::Reset()
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    Close();
    Open();
}

void LuaState::Execute(const std::string& chunk, const std::string& name)
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    if (luaL_loadbuffer(mpLL, chunk.data(), chunk.size(), name.c_str()) != 0 ||
        lua_pcall(mpLL, 0, 0, 0) != 0) {
        std::string message = lua_isstring(mpLL, -1) ? lua_tostring(mpLL, -1) : "unknown error";
        lua_pop(mpLL, 1);
        throw Exception("LuaState::Execute", "error in Lua script: " + message, 49);
    }
}

} // namespace orvane
