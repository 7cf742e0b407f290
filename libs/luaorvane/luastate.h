#pragma once

#include <cstddef>
#include <mutex>
#include <string>

struct lua_State;

namespace orvane {

class Type;

// A Lua 5.1 interpreter with the core library installed. One global interpreter, G(), is
// shared by the Lua console (GUI thread) and script operations (worker thread): every use
// holds Mutex(), a recursive mutex, for as long as it works on the Lua stack.
//
// The table `orvane` holds a constructor for every registered type (orvane.Integer() ...)
// and every registered function as orvane.<Name>(...). A registered function takes its
// In and InOut parameters as arguments, in signature order, and returns its Out and InOut
// parameters, in signature order; the first variant that fits the arguments' number and
// types is run. Core objects other than the elementary types live in Lua as userdata
// holding a copy, with the methods Name(), Name(text), TypeName(), Copy(), Clear(),
// Read(file), Write(file) and ToText(); tostring() gives their token form.
//
// A count hook calls LoopCallback() every few thousand instructions, so that a raised break
// flag stops any running chunk with a Lua error. Lua code cannot take that hook away:
// debug.sethook raises an error, and os.exit too.
class LuaState {
public:
    LuaState();
    ~LuaState();
    LuaState(const LuaState&) = delete;
    LuaState& operator=(const LuaState&) = delete;

    static LuaState* G();

    // The memory every interpreter may take; an allocation beyond it fails with Lua's
    // "not enough memory". Shared by all interpreters, set from the settings at start-up.
    static void MemoryLimit(std::size_t bytes);
    static std::size_t MemoryLimit();
    static constexpr std::size_t msDefaultMemoryLimit = std::size_t(1) << 30;
    // The memory this interpreter holds now.
    std::size_t MemoryUsed() const { return mMemoryUsed; }

    lua_State* LL() const { return mpLL; }
    std::recursive_mutex& Mutex() { return mMutex; }

    // Rebuilds the interpreter: standard libraries, the table `orvane`, then every
    // registered Lua function definition, each as LuaPackage::Install does (within an
    // instruction budget). Throws when a definition fails to install; the interpreter then
    // holds the definitions installed before it.
    void Reset();

    // Pushes a copy of obj: a Lua boolean, number or string for Boolean, Integer and
    // String, a userdata holding a copy otherwise. obj stays the caller's.
    static void Push(lua_State* L, const Type* obj);
    // Removes the top value and makes a new object of it (caller owns): Boolean, Integer
    // (whole numbers only), String, or a copy of the object a userdata holds. Throws for
    // any other value; the value is removed either way.
    static Type* Pop(lua_State* L);
    void Push(const Type* obj);
    Type* Pop();

    // Runs a chunk; a Lua error becomes an orvane::Exception. name names the chunk in
    // the error message.
    void Execute(const std::string& chunk, const std::string& name = "chunk");

    // Loads code as a function named `name` for error messages and leaves it on the stack;
    // throws for a syntax error.
    static void Load(lua_State* L, const std::string& code, const std::string& name);
    // Calls the function below nargs arguments on the stack, as lua_pcall does; throws
    // the Lua error as an orvane::Exception.
    static void Call(lua_State* L, int nargs, int nresults, const std::string& whoami);

    // A Lua C function: its arguments as tostring() shows them, joined by tabs, as one
    // string result (what print() writes, without the newline).
    static int JoinValues(lua_State* L);

    // "error in Lua script: <chunk>: line N: <message>" of a Lua error message.
    static std::string ErrorText(const std::string& luaMessage);
    // The message of the error object on top of the stack, which stays there: a string or
    // number as it is, another value by its __tostring, else "error object is not a string".
    static std::string ErrorObjectText(lua_State* L);

    // True for a Lua identifier: [A-Za-z_][A-Za-z0-9_]* and not a Lua keyword.
    static bool ValidName(const std::string& name);
    static bool Keyword(const std::string& name);
    // The rule of names, for messages that refuse one.
    static std::string NameRule();

private:
    void Open();
    void Close();

    lua_State* mpLL = nullptr;
    std::size_t mMemoryUsed = 0;
    std::recursive_mutex mMutex;
};

} // namespace orvane
