#include "luabudget.h"
#include "luaguard.h"

#include "orvane/base/consoleout.h"

namespace orvane {

namespace {

// Registry key of the guard whose budget counts.
const char* const kBudgetKey = "orvane.Budget";
// Instructions between two looks at the budget.
const int kStep = 1000;

} // namespace

LuaBudget::LuaBudget(lua_State* L, int instructions)
    : mpLL(L), mHook(lua_gethook(L)), mMask(lua_gethookmask(L)), mCount(lua_gethookcount(L)),
      mBudget(instructions), mLeft(instructions)
{
    lua_getfield(L, LUA_REGISTRYINDEX, kBudgetKey);
    mpOuter = lua_touserdata(L, -1);
    lua_pop(L, 1);
    lua_pushlightuserdata(L, this);
    lua_setfield(L, LUA_REGISTRYINDEX, kBudgetKey);
    lua_sethook(L, Hook, LUA_MASKCOUNT, kStep);
}

LuaBudget::~LuaBudget()
{
    lua_pushlightuserdata(mpLL, mpOuter);
    lua_setfield(mpLL, LUA_REGISTRYINDEX, kBudgetKey);
    lua_sethook(mpLL, mHook, mMask, mCount);
}

void LuaBudget::Hook(lua_State* L, lua_Debug*)
{
    lua_getfield(L, LUA_REGISTRYINDEX, kBudgetKey);
    auto* budget = static_cast<LuaBudget*>(lua_touserdata(L, -1));
    lua_pop(L, 1);
    if (budget) {
        budget->mLeft -= lua_gethookcount(L);
        if (budget->mLeft <= 0) {
            lua_sethook(L, Hook, LUA_MASKCOUNT, 1);
            // Level 0 is the Lua function that runs: a hook has no frame of its own. No C++
            // object may live in this frame, which lua_error leaves by longjmp.
            luaL_where(L, 0);
            lua_pushfstring(L, "runs past its budget of %d instructions", budget->mBudget);
            lua_concat(L, 2);
            lua_error(L);
        }
    }
    LuaGuard(L, 0, [] {
        LoopCallback();
        return 0;
    });
}

} // namespace orvane
