#pragma once

#include <atomic>
#include <cstddef>
#include <mutex>
#include <string>
#include <type_traits>

#include <lua.hpp>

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
// for a stop at all: the interpreter runs it with hooks off). A break request or Stop() that
// comes while the chunk sits in a call of a C function (os.execute) sets the hook to fire at
// once, so the stop is raised at the first instruction after that call returns, and nothing
// of the chunk after the call runs.
//
// Lua code can neither take that hook away nor end or crash the program: debug.sethook and
// os.exit raise an error; newproxy (with which Lua code would attach finalisers, which the
// interpreter runs with hooks off and outside any pcall) is refused; the metatables of the
// binding's objects and of the io library's files are protected, and the debug functions
// that would reach around that protection (getregistry, getfenv, setfenv, setupvalue of a
// C function, setmetatable of a protected value) raise an error. No Lua code loads native
// code: package.loadlib loads nothing and answers as a Lua without dynamic libraries does
// (nil, its reason, "absent"), the C loaders of require are refused, and so are compiled
// (binary) chunks, by every loader (loadstring, load, loadfile, dofile, require). An error
// that escapes every protected call (an allocation that fails in C++ code) reaches the
// panic handler, which reports it and throws it as an orvane::Exception instead of ending
// the process.
//
// The program's own work on an interpreter (installing the workspace table or a function,
// reading a global, compiling a console chunk) runs as OwnWork, which may take a reserve of
// memory above the limit, so that Lua code which filled the interpreter leaves it room;
// OwnCall runs such work in a protected call too, on raw tables.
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
    // The memory that the program's own work (OwnWork) may take above the limit.
    static void MemoryReserve(std::size_t bytes);
    static std::size_t MemoryReserve();
    static constexpr std::size_t msDefaultMemoryReserve = std::size_t(64) << 20;

    // Marks the program's own work on the interpreter of L while it lives: its allocations
    // may take the reserve. Lua code that ProtectedCall runs meanwhile gets no reserve.
    class OwnWork {
    public:
        explicit OwnWork(lua_State* L);
        ~OwnWork();
        OwnWork(const OwnWork&) = delete;
        OwnWork& operator=(const OwnWork&) = delete;

    private:
        LuaState* mpState;
    };

    // Runs body(L), the program's own work on L, as OwnWork, within an instruction budget
    // and in a protected call: a Lua error on the way (no memory, the budget, a stop, an
    // error that body raises itself) becomes an orvane::Exception from whoami, and none
    // reaches the panic handler. Body starts on an empty stack of its own and works on raw
    // tables only (lua_rawget, lua_rawset), so that no metamethod which Lua code set runs;
    // no object with a destructor may live in its frames across a Lua call, which a Lua
    // error leaves by longjmp.
    template <class Body>
    static void OwnCall(lua_State* L, const std::string& whoami, Body&& body)
    {
        using Plain = std::remove_reference_t<Body>;
        OwnCall(L, whoami, &RunBody<Plain>, &body);
    }

    lua_State* LL() const { return mpLL; }
    std::recursive_mutex& Mutex() { return mMutex; }
    // Takes the interpreter's lock for work off the GUI thread: waits in slices while
    // another thread holds it and throws LoopCallback's exception when a break is requested
    // meanwhile, so that a cancelled wait ends even while the lock's holder cannot.
    std::unique_lock<std::recursive_mutex> Acquire();

    // Stops the chunk that runs now, from any thread, as a break request does: at its next
    // instruction, call or return (the first after the call of a C function that it sits in
    // now), and at every one after until it has returned.
    void Stop();
    // What a break request does to every interpreter alive (orvane::BreakListener).
    static void StopAll();
    // Puts the interpreter's own hook in place at its usual pace, or at every instruction
    // while a stop is pending, so that none is lost.
    static void PaceHook(lua_State* L);
    // Whether the program's own work (OwnWork) runs in the interpreter of L now, and no Lua
    // code that it called.
    static bool OwnWorking(lua_State* L);
    // Whether the interpreter's own hook is in place and counts.
    static bool HookIntact(lua_State* L);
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
    // instruction budget, standard globals kept). Throws when a definition fails to
    // install; the interpreter then holds the definitions installed before it, and its
    // standard functions as a fresh one has them.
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
    // throws for a syntax error or a compiled chunk.
    static void Load(lua_State* L, const std::string& code, const std::string& name);
    // Throws when code is a compiled (binary) chunk, which no loader takes.
    static void RefuseBinary(const std::string& code, const std::string& name);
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
    // Sets the hook that stops the code at its next instruction, call or return; the caller
    // holds the lock of the interpreters alive.
    void Arm();

    static LuaState* Owner(lua_State* L);
    static void* Allocate(void* state, void* block, std::size_t oldSize, std::size_t newSize);
    static void OwnCall(lua_State* L, const std::string& whoami, int (*run)(lua_State*), void* body);
    template <class Body>
    static int RunBody(lua_State* L)
    {
        auto* body = static_cast<Body*>(lua_touserdata(L, 1));
        lua_pop(L, 1);
        (*body)(L);
        return 0;
    }

    lua_State* mpLL = nullptr;
    std::size_t mMemoryUsed = 0;
    // Depth of the program's own work (OwnWork) now; 0 while Lua code runs.
    int mOwnWork = 0;
    std::recursive_mutex mMutex;
    std::atomic<bool> mStopped{false};
};

} // namespace orvane
