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
// stops the code as that one does (LuaState::Stopping), so a break request still stops it;
// the destructor puts the previous hook back.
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
    LuaBudget(const LuaBudget&) = delete;
    LuaBudget& operator=(const LuaBudget&) = delete;

private:
    static void Hook(lua_State* L, lua_Debug* ar);
    static LuaBudget* Counting(lua_State* L);

    lua_State* mpLL;
    lua_Hook mHook;
    int mMask;
    int mCount;
    void* mpOuter;
    int mBudget;
    long long mLeft;
};

} // namespace orvane
