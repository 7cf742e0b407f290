#include "luabudget.h"
#include "luacall.h"
#include "luastate.h"

namespace orvane {

namespace {

// Registry key of the guard whose budget counts.
const char* const kBudgetKey = "orvane.Budget";

} // namespace

LuaBudget::LuaBudget(lua_State* L, int instructions) : mpLL(L), mBudget(instructions), mLeft(instructions)
{
    lua_getfield(L, LUA_REGISTRYINDEX, kBudgetKey);
    mpOuter = lua_touserdata(L, -1);
    lua_pop(L, 1);
    lua_pushlightuserdata(L, this);
    lua_setfield(L, LUA_REGISTRYINDEX, kBudgetKey);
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
    // Code stopped at the budget left the hook firing at every instruction.
    LuaState::PaceHook(mpLL);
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

void LuaBudget::Spend(lua_State* L, int instructions)
{
    LuaBudget* budget = Counting(L);
    if (budget && budget->mLeft > 0)
        budget->mLeft -= instructions;
}

int LuaBudget::Size(lua_State* L)
{
    const LuaBudget* budget = Counting(L);
    return budget ? budget->mBudget : 0;
}

} // namespace orvane
