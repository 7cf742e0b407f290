// A native's exception of any kind comes back as the Lua error of the protected call, with
// or without the caller's location; a native that does not throw keeps its results.
#include "luaorvane/luaguard.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <cstring>
#include <stdexcept>
#include <string>

namespace {

int Two(lua_State* L)
{
    return orvane::LuaGuard(L, -1, [L] {
        lua_pushinteger(L, 1);
        lua_pushinteger(L, 2);
        return 2;
    });
}

int CoreError(lua_State* L)
{
    return orvane::LuaGuard(L, -1, []() -> int { throw orvane::Exception("Test", "core refusal"); });
}

int StdError(lua_State* L)
{
    return orvane::LuaGuard(L, -1, []() -> int { throw std::runtime_error("std refusal"); });
}

int OtherError(lua_State* L)
{
    return orvane::LuaGuard(L, -1, []() -> int { throw 42; });
}

int Located(lua_State*)
{
    throw orvane::Exception("Test", "located refusal");
}

class LuaGuardTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        mL = luaL_newstate();
        luaL_openlibs(mL);
        lua_register(mL, "two", Two);
        lua_register(mL, "core", CoreError);
        lua_register(mL, "std", StdError);
        lua_register(mL, "other", OtherError);
        lua_register(mL, "located", orvane::LuaGuarded<Located>);
    }
    void TearDown() override { lua_close(mL); }

    // The error of running chunk, empty when it ran through.
    std::string Error(const char* chunk)
    {
        if (luaL_loadbuffer(mL, chunk, std::strlen(chunk), "=chunk") == 0 && lua_pcall(mL, 0, 0, 0) == 0)
            return {};
        std::string error = lua_tostring(mL, -1);
        lua_pop(mL, 1);
        return error;
    }

    lua_State* mL = nullptr;
};

} // namespace

TEST_F(LuaGuardTest, ExceptionsBecomeLuaErrors)
{
    EXPECT_EQ(Error("local a, b = two() assert(a == 1 and b == 2)"), "");
    EXPECT_EQ(Error("core()"), "core refusal");
    EXPECT_EQ(Error("std()"), "std refusal");
    EXPECT_EQ(Error("other()"), "unknown C++ exception");
    EXPECT_EQ(Error("\nlocated()"), "chunk:2: located refusal");
    // The interpreter goes on working after each of them.
    EXPECT_EQ(Error("assert(pcall(core) == false) assert(select(2, two()) == 2)"), "");
}
