#pragma once

#include <atomic>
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
// flag stops any running chunk with a Lua error. A stop stays a stop: once the hook has met
// a break request, or Stop() was called, every further instruction of the chunk raises it
// again until the chunk has returned to the C++ code that called it, so an error handler, a
// pcall or a coroutine that catches it is stopped in turn (xpcall's handler is not called
// for a stop at all: the interpreter runs it with hooks off).
//
// Lua code can neither take that hook away nor end or crash the program: debug.sethook and
// os.exit raise an error; newproxy (with which Lua code would attach finalisers, which the
// interpreter runs with hooks off and outside any pcall) is refused; the metatables of the
// binding's objects and of the io library's files are protected, and the debug functions
// that would reach around that protection (getregistry, getfenv, setfenv, setupvalue of a
// C function, setmetatable of a protected value) raise an error. An error that escapes
// every protected call (an allocation that fails in C++ code) reaches the panic handler,
// which reports it and throws it as an orvane::Exception instead of ending the process.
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
    // Takes the interpreter's lock for work off the GUI thread: waits in slices while
    // another thread holds it and throws LoopCallback's exception when a break is requested
    // meanwhile, so that a cancelled wait ends even while the lock's holder cannot.
    std::unique_lock<std::recursive_mutex> Acquire();

    // Stops the chunk that runs now, from any thread, as a break request does: at its next
    // instruction, and at every one after until it has returned.
    void Stop() { mStopped = true; }
    // Takes back a Stop() that came after the chunk had returned already.
    void ClearStop() { mStopped = false; }
    // Whether the chunk that runs in L is being stopped: Stop(), a break request met by the
    // hook, or an instruction budget (LuaBudget) used up.
    static bool Stopping(lua_State* L);
    // Calls the function below nargs arguments as lua_pcall does (no error handler); the
    // call from C++ that starts a chunk (no Lua function runs in L) starts it unstopped,
    // and it ends so.
    static int ProtectedCall(lua_State* L, int nargs, int nresults);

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

    static LuaState* Owner(lua_State* L);

    lua_State* mpLL = nullptr;
    std::size_t mMemoryUsed = 0;
    std::recursive_mutex mMutex;
    std::atomic<bool> mStopped{false};
};

} // namespace orvane
