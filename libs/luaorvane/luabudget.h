#pragma once

#include <lua.hpp>

namespace orvane {

// Limits the Lua code that runs in one interpreter while the guard lives to a number of
// instructions, so that code which loops while it loads (the top level of a package)
// cannot hang its caller: past the budget the running code stops with a Lua error, and
// from then on at every further instruction, so that a pcall cannot catch it for good.
// Coroutines created meanwhile are counted against the same budget.
//
// The guard's count hook takes the place of the interpreter's own hook while it lives and
// calls the loop callback as that one does, so a break request still stops the code; the
// destructor puts the previous hook back.
class LuaBudget {
public:
    // Generous for code that only defines functions, and used up within a fraction of a
    // second by code that loops.
    static const int msInstructions = 10000000;

    explicit LuaBudget(lua_State* L, int instructions = msInstructions);
    ~LuaBudget();
    LuaBudget(const LuaBudget&) = delete;
    LuaBudget& operator=(const LuaBudget&) = delete;

private:
    static void Hook(lua_State* L, lua_Debug* ar);

    lua_State* mpLL;
    lua_Hook mHook;
    int mMask;
    int mCount;
    void* mpOuter;
    int mBudget;
    long long mLeft;
};

} // namespace orvane
