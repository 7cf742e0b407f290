#pragma once

#include <mutex>
#include <string>

struct lua_State;

namespace orvane {

class Type;

// A Lua interpreter with the core library installed. One global interpreter, G(), is
// shared by the Lua console (GUI thread) and script operations (worker thread): every
// use holds Lock(), a recursive mutex.
class LuaState {
public:
    LuaState();
    ~LuaState();
    LuaState(const LuaState&) = delete;
    LuaState& operator=(const LuaState&) = delete;

    static LuaState* G();

    lua_State* LL() const { return mpLL; }
    std::recursive_mutex& Mutex() { return mMutex; }

    // Rebuilds the interpreter: standard libraries, the table `orvane` with every
    // registered type and function, then every registered Lua function definition.
    void Reset();

    // Pushes a copy of obj: a Lua boolean, number or string for the elementary types,
    // a userdata holding a copy otherwise.
    void Push(const Type* obj);
    // Pops the top value into a new object (caller owns); throws when it is none.
    Type* Pop();

    // Runs a chunk; a Lua error becomes an orvane::Exception.
    void Execute(const std::string& chunk, const std::string& name = "chunk");

private:
    void Open();
    void Close();

    lua_State* mpLL = nullptr;
    std::recursive_mutex mMutex;
};

} // namespace orvane
