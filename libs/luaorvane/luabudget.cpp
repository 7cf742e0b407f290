#include "luabudget.h"
#include "luacall.h"
#include "luastate.h"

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

void LuaBudget::Prepare(lua_State* L)
{
    lua_pushlightuserdata(L, nullptr);
    lua_setfield(L, LUA_REGISTRYINDEX, kBudgetKey);
}

LuaBudget::~LuaBudget()
{
    lua_pushlightuserdata(mpLL, mpOuter);
    lua_setfield(mpLL, LUA_REGISTRYINDEX, kBudgetKey);
    lua_sethook(mpLL, mHook, mMask, mCount);
}

LuaBudget* LuaBudget::Counting(lua_State* L)
{
    return static_cast<LuaBudget*>(RegistryPointer(L, kBudgetKey));
}

bool LuaBudget::Exhausted(lua_State* L)
{
    const LuaBudget* budget = Counting(L);
    return budget && budget->mLeft <= 0;
}

void LuaBudget::Hook(lua_State* L, lua_Debug*)
{
    LuaBudget* budget = Counting(L);
    if (budget && budget->mLeft > 0)
        budget->mLeft -= lua_gethookcount(L);
    const bool exhausted = budget && budget->mLeft <= 0;
    if (!exhausted && !LuaState::Stopping(L))
        return;
    if (lua_gethookcount(L) != 1)
        lua_sethook(L, Hook, LUA_MASKCOUNT, 1);
    // Level 0 is the Lua function that runs: a hook has no frame of its own. No C++ object
    // may live in this frame, which lua_error leaves by longjmp.
    luaL_where(L, 0);
    if (exhausted)
        lua_pushfstring(L, "runs past its budget of %d instructions", budget->mBudget);
    else
        lua_pushstring(L, "break on application request");
    lua_concat(L, 2);
    lua_error(L);
}

} // namespace orvane
