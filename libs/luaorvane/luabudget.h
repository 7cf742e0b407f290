#pragma once

#include <lua.hpp>

namespace orvane {

// Limits the Lua code that runs in one interpreter while the guard lives to a number of
// instructions, so that code which loops while it loads (the top level of a package)
// cannot hang its caller: past the budget the running code stops with a Lua error, and
// from then on at every further instruction, so that a pcall cannot catch it for good.
// Coroutines created meanwhile are counted against the same budget.
//
// The interpreter's own count hook (LuaState) spends the budget and stops the code: the
// guard leaves the hook in place, so that a stop asked meanwhile stays pending, and only
// sets its pace back when it ends.
class LuaBudget {
public:
    // Generous for code that only defines functions, and used up within a fraction of a
    // second by code that loops.
    static const int msInstructions = 10000000;

    explicit LuaBudget(lua_State* L, int instructions = msInstructions);
    ~LuaBudget();
    // Makes room for the guards of a new interpreter, so that a guard takes no memory from
    // it: one may be needed where it has none left.
    static void Prepare(lua_State* L);
    // Whether the budget of the guard that counts in L is used up.
    static bool Exhausted(lua_State* L);
    // Takes instructions from the budget of the guard that counts in L, if any.
    static void Spend(lua_State* L, int instructions);
    // The budget of the guard that counts in L; 0 without one.
    static int Size(lua_State* L);
    LuaBudget(const LuaBudget&) = delete;
    LuaBudget& operator=(const LuaBudget&) = delete;

private:
    static LuaBudget* Counting(lua_State* L);

    lua_State* mpLL;
    void* mpOuter;
    int mBudget;
    long long mLeft;
};

} // namespace orvane
