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
    mpOuter = RegistryPointer(L, kBudgetKey);
    RegistryPointer(L, kBudgetKey, this);
}

void LuaBudget::Prepare(lua_State* L)
{
    RegistryPointer(L, kBudgetKey, nullptr);
}

LuaBudget::~LuaBudget()
{
    RegistryPointer(mpLL, kBudgetKey, mpOuter);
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
