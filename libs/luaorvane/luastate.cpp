#include "luastate.h"
#include "luabudget.h"
#include "luacall.h"
#include "luaedit.h"
#include "luafunction.h"
#include "luafunctiondefinition.h"
#include "luaguard.h"
#include "luapackage.h"
#include "luastandard.h"

#include "orvane/base/breaklistener.h"
#include "orvane/base/consoleout.h"
#include "orvane/base/exception.h"
#include "orvane/base/registry.h"

#include <lua.hpp>

#include <atomic>
#include <chrono>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <algorithm>
#include <mutex>
#include <set>
#include <utility>
#include <thread>
#include <vector>

namespace orvane {

namespace {

// Registry key of the LuaState that owns a lua_State.
const char* const kStateKey = "orvane.State";
// Instructions between two calls of the loop callback: often enough that a break request
// stops a loop at once, rare enough to cost nothing measurable.
const int kHookCount = 1000;

// A stopped chunk (LuaState::Stopping) ends with a Lua error at the line it has reached.
// From then on the hook fires on every instruction, call and return until the chunk has
// returned: code that catches the error (pcall in a loop) meets it again at its very next
// instruction, outside the pcall too, instead of running another thousand instructions each
// time. The same hook counts an instruction budget (LuaBudget) where one runs, and stops the
// code past it.
const int kStopMask = LUA_MASKCOUNT | LUA_MASKCALL | LUA_MASKRET;

void CountHook(lua_State* L, lua_Debug* event)
{
    // The program's own work in C (OwnCall on raw tables, putting back what a stopped
    // package changed) is no code to stop: only Lua code that it runs is.
    if (event->event != LUA_HOOKCOUNT && LuaState::OwnWorking(L))
        return;
    LuaBudget::Spend(L, lua_gethookcount(L));
    bool stopping = LuaState::Stopping(L);
    if (!stopping && (lua_gethookcount(L) != kHookCount || lua_gethookmask(L) != LUA_MASKCOUNT)) {
        lua_sethook(L, CountHook, LUA_MASKCOUNT, kHookCount);
        // A stop asked meanwhile, from another thread, set the hook that was just replaced.
        stopping = LuaState::Stopping(L);
    }
    if (!stopping)
        return;
    if (lua_gethookcount(L) != 1)
        lua_sethook(L, CountHook, kStopMask, 1);
    // Level 0 is the function that runs, or is called or returns: a hook has no frame of its
    // own. Where that is a C function, the Lua code that called it is where the chunk
    // stops. No C++ object may live in this frame, which lua_error leaves by longjmp.
    lua_Debug running;
    const bool inLua = lua_getstack(L, 0, &running) && lua_getinfo(L, "l", &running) && running.currentline > 0;
    luaL_where(L, inLua ? 0 : 1);
    if (LuaBudget::Exhausted(L))
        lua_pushfstring(L, "runs past its budget of %d instructions", LuaBudget::Size(L));
    else
        lua_pushstring(L, "break on application request");
    lua_concat(L, 2);
    lua_error(L);
}

// The interpreters alive, which a break request reaches in whatever call they sit.
std::mutex& LiveMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::vector<LuaState*>& Live()
{
    static std::vector<LuaState*> states;
    return states;
}

int ObjectGc(lua_State* L)
{
    if (auto** slot = static_cast<Type**>(lua_touserdata(L, 1))) {
        delete *slot;
        *slot = nullptr;
    }
    return 0;
}

int ObjectName(lua_State* L)
{
    Type& self = Self(L);
    if (lua_gettop(L) >= 2) {
        self.Name(StringArgument(L, 2, "name"));
        return 0;
    }
    lua_pushstring(L, self.Name().c_str());
    return 1;
}

int ObjectTypeName(lua_State* L)
{
    lua_pushstring(L, OrvaneTypeName(Self(L)).c_str());
    return 1;
}

int ObjectCopy(lua_State* L)
{
    LuaState::Push(L, &Self(L));
    return 1;
}

int ObjectClear(lua_State* L)
{
    Self(L).Clear();
    return 0;
}

int ObjectRead(lua_State* L)
{
    Self(L).Read(StringArgument(L, 2, "file name"));
    return 0;
}

int ObjectWrite(lua_State* L)
{
    Self(L).Write(StringArgument(L, 2, "file name"));
    return 0;
}

int ObjectText(lua_State* L)
{
    std::string text = Self(L).ToText();
    lua_pushlstring(L, text.data(), text.size());
    return 1;
}

// What getmetatable() gives for a protected metatable: a chunk can neither change nor
// replace it, so no chunk gives such an object a finaliser or changes its methods for
// every other user of the interpreter.
const char* const kProtected = "protected metatable";

// Pushes the metatable of core objects, creating it in a state that has none yet.
void PushTypeMeta(lua_State* L)
{
    if (!luaL_newmetatable(L, kTypeMeta))
        return;
    lua_pushcfunction(L, ObjectGc);
    lua_setfield(L, -2, "__gc");
    lua_pushcfunction(L, LuaGuarded<ObjectText>);
    lua_setfield(L, -2, "__tostring");
    lua_pushstring(L, kProtected);
    lua_setfield(L, -2, "__metatable");
    static const luaL_Reg methods[] = {{"Name", LuaGuarded<ObjectName>},
                                       {"TypeName", LuaGuarded<ObjectTypeName>},
                                       {"Copy", LuaGuarded<ObjectCopy>},
                                       {"Clear", LuaGuarded<ObjectClear>},
                                       {"Read", LuaGuarded<ObjectRead>},
                                       {"Write", LuaGuarded<ObjectWrite>},
                                       {"ToText", LuaGuarded<ObjectText>},
                                       {nullptr, nullptr}};
    lua_newtable(L);
    for (const luaL_Reg* m = methods; m->name; ++m) {
        lua_pushcfunction(L, m->func);
        lua_setfield(L, -2, m->name);
    }
    InstallEditMethods(L);
    lua_setfield(L, -2, "__index");
}

std::string UpvalueName(lua_State* L)
{
    return lua_tostring(L, lua_upvalueindex(1));
}

int Construct(lua_State* L)
{
    std::unique_ptr<Type> object(NewOrvaneObject(UpvalueName(L)));
    LuaState::Push(L, object.get());
    return 1;
}

bool Accepts(const Parameter& parameter, const Type& value)
{
    const TypeDefinition* definition = TypeRegistry::G()->Definitionp(parameter.mType);
    return definition && definition->Prototype() && definition->Prototype()->Cast(&value);
}

// The first variant whose In and InOut parameters take the arguments, or -1.
int FittingVariant(const FunctionDefinition& definition,
                   const std::vector<std::unique_ptr<Type>>& arguments)
{
    for (int v = 0; v < definition.VariantsSize(); ++v) {
        const Signature& signature = definition.Variant(v);
        std::size_t k = 0;
        bool fits = true;
        for (int i = 0; i < signature.Size() && fits; ++i) {
            if (signature.At(i).mAttr == Parameter::Out)
                continue;
            fits = k < arguments.size() && Accepts(signature.At(i), *arguments[k]);
            ++k;
        }
        if (fits && k == arguments.size())
            return v;
    }
    return -1;
}

int CallRegistered(lua_State* L)
{
    const std::string name = UpvalueName(L);
    const FunctionDefinition* definition = FunctionRegistry::G()->Definitionp(name);
    if (!definition)
        throw Exception("LuaState", "unknown function " + name, 49);
    std::vector<std::unique_ptr<Type>> arguments;
    const int count = lua_gettop(L);
    for (int i = 1; i <= count; ++i) {
        lua_pushvalue(L, i);
        try {
            arguments.emplace_back(LuaState::Pop(L));
        } catch (const Exception& exception) {
            throw Exception("LuaState", "argument " + std::to_string(i) + " of " + name + ": " + exception.Message(), 49);
        }
    }
    const int variant = FittingVariant(*definition, arguments);
    if (variant < 0)
        throw Exception("LuaState", "no variant of " + name + " takes these arguments", 49);
    std::unique_ptr<Function> function(definition->NewFunction());
    // A Lua function called from Lua runs in the interpreter that calls it.
    if (auto* lua = dynamic_cast<LuaFunction*>(function.get())) {
        lua->State(static_cast<LuaState*>(RegistryPointer(L, kStateKey)));
    }
    function->Variant(variant);
    const Signature& signature = definition->Variant(variant);
    std::size_t k = 0;
    for (int i = 0; i < signature.Size(); ++i)
        if (signature.At(i).mAttr != Parameter::Out)
            function->ParamValue(i, arguments[k++].get());
    function->AllocateValues();
    function->Execute();
    int results = 0;
    for (int i = 0; i < signature.Size(); ++i) {
        if (signature.At(i).mAttr == Parameter::In)
            continue;
        LuaState::Push(L, function->ParamValue(i));
        ++results;
    }
    return results;
}

// print() writes its line to the console output channel, so that it shows in the Lua
// console as well as on standard output.
int Print(lua_State* L)
{
    LuaState::JoinValues(L);
    std::size_t length = 0;
    const char* text = lua_tolstring(L, -1, &length);
    ConsoleOut::G()->Print(std::string(text, length) + "\n");
    // A loop of prints runs few instructions a print: a stop asked meanwhile is raised at
    // the next one, not a thousand long prints later.
    if (LuaState::Stopping(L))
        lua_sethook(L, CountHook, LUA_MASKCOUNT, 1);
    return 0;
}

std::atomic<std::size_t> gMemoryLimit{LuaState::msDefaultMemoryLimit};
std::atomic<std::size_t> gMemoryReserve{LuaState::msDefaultMemoryReserve};

// An error outside every protected call: Lua would end the process after this returns. It
// has reset the interpreter's stack to its top level already; the error goes on as an
// orvane::Exception to the C++ code that called Lua, as any failed call of Lua does (the
// interpreter is C built with unwind tables, so the exception passes its frames).
int Panic(lua_State* L)
{
    const char* text = lua_tostring(L, -1);
    const std::string message =
        std::string("unprotected error in call to Lua API: ") + (text ? text : "error object is not a string");
    lua_settop(L, 0);
    Warning("LuaState: " + message);
    throw Exception("LuaState", message, 49);
}

// os.exit() would end the process under the feet of the GUI and the worker threads, from
// wherever Lua runs. The program ends through its own close path only.
int RefuseExit(lua_State* L)
{
    return luaL_error(L, "os.exit is not available: end Kelnora with File > Exit");
}

// debug.sethook would put another hook in the place of CountHook, which also counts budgets, and
// with it the break request and the budget would be gone: a chunk that then loops could
// not be stopped but by killing the program. Chaining the chunk's hook behind ours would
// have to mimic Lua's own hook bookkeeping; refusing keeps ours whole. debug.gethook stays
// as it is and tells of an "external hook".
int RefuseSetHook(lua_State* L)
{
    return luaL_error(L, "debug.sethook is not available: Kelnora's own hook stops Lua code on Cancel "
                         "and at the instruction budget of extension packages");
}

// newproxy makes a userdata whose metatable Lua code fills: a __gc there runs with the
// interpreter's hooks off (Cancel cannot stop its loop) and raises its error wherever the
// collector happens to run, outside every pcall too.
int RefuseNewproxy(lua_State* L)
{
    return luaL_error(L, "newproxy is not available: the finaliser of a Lua object could stop Kelnora "
                         "where Cancel cannot reach it");
}

int RefuseDebug(lua_State* L)
{
    return luaL_error(L, "debug.%s is not available: it reaches the interpreter's own objects, which no Lua code "
                         "may change", lua_tostring(L, lua_upvalueindex(1)));
}

// A value whose metatable carries __metatable: its metatable is protected.
bool Protected(lua_State* L, int index)
{
    if (!lua_getmetatable(L, index))
        return false;
    lua_getfield(L, -1, "__metatable");
    const bool result = !lua_isnil(L, -1);
    lua_pop(L, 2);
    return result;
}

// Calls the function that a wrapper (Wrap) stands for, its first upvalue, with the
// wrapper's arguments, and returns its results.
int CallWrapped(lua_State* L, int results)
{
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, results);
    return lua_gettop(L);
}

// debug.getmetatable and debug.setmetatable keep the protection that getmetatable and
// setmetatable keep; for every other value they are the debug library's own.
int DebugGetMetatable(lua_State* L)
{
    luaL_checkany(L, 1);
    if (!lua_getmetatable(L, 1)) {
        lua_pushnil(L);
        return 1;
    }
    lua_getfield(L, -1, "__metatable");
    if (lua_isnil(L, -1))
        lua_pop(L, 1);
    return 1;
}

int DebugSetMetatable(lua_State* L)
{
    luaL_checkany(L, 1);
    if (Protected(L, 1))
        return luaL_error(L, "cannot change a protected metatable");
    return CallWrapped(L, LUA_MULTRET);
}

// A C function's upvalues are what its C code relies on (io.lines' file, say): changing
// one crashes it. Those of Lua functions are Lua's own business.
int DebugSetUpvalue(lua_State* L)
{
    if (lua_iscfunction(L, 1))
        return luaL_error(L, "cannot change an upvalue of a C function");
    return CallWrapped(L, LUA_MULTRET);
}

// A string.rep beyond what the interpreter may still take fails at once with its size, not
// after copying for seconds up to the limit.
int StringRep(lua_State* L)
{
    std::size_t length = 0;
    luaL_checklstring(L, 1, &length);
    const lua_Number count = luaL_checknumber(L, 2);
    auto* state = static_cast<LuaState*>(lua_touserdata(L, lua_upvalueindex(2)));
    const lua_Number left = lua_Number(LuaState::MemoryLimit()) - lua_Number(state->MemoryUsed());
    if (count > 0 && lua_Number(length) * count > left)
        return luaL_error(L, "string.rep: a result of %f bytes is more than the interpreter's memory limit leaves",
                          lua_Number(length) * count);
    return CallWrapped(L, 1);
}

// A compiled chunk: Lua 5.1 does not check its byte code, and a crafted one crashes the
// interpreter. Only source text is loaded.
bool Binary(const char* data, std::size_t size)
{
    return size > 0 && data[0] == LUA_SIGNATURE[0];
}

const char* const kBinaryRefused = "a compiled (binary) Lua chunk is not loaded: only Lua source text is";

int LoadString(lua_State* L)
{
    std::size_t size = 0;
    const char* text = luaL_checklstring(L, 1, &size);
    if (Binary(text, size)) {
        lua_pushnil(L);
        lua_pushstring(L, kBinaryRefused);
        return 2;
    }
    return CallWrapped(L, LUA_MULTRET);
}

// A reader of load() that hands on its reader's pieces and refuses a compiled chunk: the
// first piece decides, as it does for lua_load.
int CheckedPiece(lua_State* L)
{
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_call(L, 0, 1);
    if (lua_toboolean(L, lua_upvalueindex(2)))
        return 1;
    lua_pushboolean(L, 1);
    lua_replace(L, lua_upvalueindex(2));
    std::size_t size = 0;
    const char* piece = lua_isstring(L, -1) ? lua_tolstring(L, -1, &size) : nullptr;
    if (piece && Binary(piece, size)) {
        lua_pushstring(L, kBinaryRefused);
        return lua_error(L);
    }
    return 1;
}

int LoadPieces(lua_State* L)
{
    luaL_checktype(L, 1, LUA_TFUNCTION);
    lua_pushvalue(L, 1);
    lua_pushboolean(L, 0);
    lua_pushcclosure(L, CheckedPiece, 2);
    lua_replace(L, 1);
    return CallWrapped(L, LUA_MULTRET);
}

struct FileReader {
    std::FILE* mFile;
    bool mExtraLine;
    char mBuffer[LUAL_BUFFERSIZE];
};

const char* ReadPiece(lua_State*, void* data, std::size_t* size)
{
    auto* reader = static_cast<FileReader*>(data);
    if (reader->mExtraLine) {
        reader->mExtraLine = false;
        *size = 1;
        return "\n";
    }
    *size = std::feof(reader->mFile) ? 0 : std::fread(reader->mBuffer, 1, sizeof(reader->mBuffer), reader->mFile);
    return *size > 0 ? reader->mBuffer : nullptr;
}

// luaL_loadfile, which loads a compiled file as well, with that refused: the file (standard
// input for none) is read as text, its first line passed over when it starts with "#".
// Pushes the function, or the message of a failure.
int LoadFileText(lua_State* L, const char* fileName)
{
    const int nameIndex = lua_gettop(L) + 1;
    FileReader reader{fileName ? std::fopen(fileName, "r") : stdin, false, {}};
    const int openError = errno;
    if (fileName)
        lua_pushfstring(L, "@%s", fileName);
    else
        lua_pushliteral(L, "=stdin");
    const char* shown = fileName ? fileName : "stdin";
    if (!reader.mFile) {
        lua_pushfstring(L, "cannot open %s: %s", shown, std::strerror(openError));
        lua_remove(L, nameIndex);
        return LUA_ERRFILE;
    }
    int c = std::getc(reader.mFile);
    if (c == '#') {
        reader.mExtraLine = true;
        while ((c = std::getc(reader.mFile)) != EOF && c != '\n') {
        }
        if (c == '\n')
            c = std::getc(reader.mFile);
    }
    if (c == LUA_SIGNATURE[0]) {
        if (fileName)
            std::fclose(reader.mFile);
        lua_pushfstring(L, "%s: %s", shown, kBinaryRefused);
        lua_remove(L, nameIndex);
        return LUA_ERRSYNTAX;
    }
    if (c != EOF)
        std::ungetc(c, reader.mFile);
    const int status = lua_load(L, ReadPiece, &reader, lua_tostring(L, -1));
    const bool failed = std::ferror(reader.mFile) != 0;
    if (fileName)
        std::fclose(reader.mFile);
    if (failed) {
        lua_settop(L, nameIndex);
        lua_pushfstring(L, "cannot read %s", shown);
        lua_remove(L, nameIndex);
        return LUA_ERRFILE;
    }
    lua_remove(L, nameIndex);
    return status;
}

int LoadFile(lua_State* L)
{
    if (LoadFileText(L, luaL_optstring(L, 1, nullptr)) == 0)
        return 1;
    lua_pushnil(L);
    lua_insert(L, -2);
    return 2;
}

int DoFile(lua_State* L)
{
    const char* fileName = luaL_optstring(L, 1, nullptr);
    const int n = lua_gettop(L);
    if (LoadFileText(L, fileName) != 0)
        return lua_error(L);
    lua_call(L, 0, LUA_MULTRET);
    return lua_gettop(L) - n;
}

// require's loader of Lua files: the file of the module's name along package.path, as
// Lua's own loader finds it, loaded as text only. Its upvalue is the package table.
int LuaFileLoader(lua_State* L)
{
    const char* name = luaL_checkstring(L, 1);
    const char* module = luaL_gsub(L, name, ".", LUA_DIRSEP);
    lua_getfield(L, lua_upvalueindex(1), "path");
    const char* path = lua_tostring(L, -1);
    if (!path)
        return luaL_error(L, LUA_QL("package.path") " must be a string");
    lua_pushliteral(L, "");
    for (;;) {
        while (*path == *LUA_PATHSEP)
            ++path;
        if (*path == '\0')
            return 1;
        const char* end = std::strchr(path, *LUA_PATHSEP);
        if (!end)
            end = path + std::strlen(path);
        lua_pushlstring(L, path, std::size_t(end - path));
        path = end;
        const char* fileName = luaL_gsub(L, lua_tostring(L, -1), LUA_PATH_MARK, module);
        lua_remove(L, -2);
        if (std::FILE* file = std::fopen(fileName, "r")) {
            std::fclose(file);
            if (LoadFileText(L, fileName) != 0)
                return luaL_error(L, "error loading module " LUA_QS " from file " LUA_QS ":\n\t%s", name, fileName,
                                  lua_tostring(L, -1));
            return 1;
        }
        lua_pushfstring(L, "\n\tno file " LUA_QS, fileName);
        lua_remove(L, -2);
        lua_concat(L, 2);
    }
}

// A library of native code runs outside every hook and every protection: it could end the
// program as os.exit would, or crash it.
const char* const kNativeRefused = "Kelnora loads no native code: a C library could end or crash it where Cancel "
                                   "cannot reach";

// As a Lua built without dynamic libraries answers: nil, the reason and "absent", so that
// code which probes for a library goes on without it.
int RefuseLoadlib(lua_State* L)
{
    lua_pushnil(L);
    lua_pushfstring(L, "package.loadlib is not available: %s", kNativeRefused);
    lua_pushliteral(L, "absent");
    return 3;
}

// require's loaders of C libraries: they find nothing, and say why.
int RefuseCLoader(lua_State* L)
{
    lua_pushfstring(L, "\n\tno C module: %s (package.cpath is not searched)", kNativeRefused);
    return 1;
}

// xpcall calls its handler for a stop with the interpreter's hooks off (the stop is raised
// in the hook): a handler that loops would never end. For a stop the handler is passed
// over and the stop's message is the result; every other error goes to it as usual.
int GuardedHandler(lua_State* L)
{
    if (LuaState::Stopping(L))
        return 1;
    return CallWrapped(L, 1);
}

int XPCall(lua_State* L)
{
    luaL_checkany(L, 2);
    lua_settop(L, 2);
    lua_pushcclosure(L, GuardedHandler, 1);
    lua_insert(L, 1);
    const int status = lua_pcall(L, 0, LUA_MULTRET, 1);
    lua_pushboolean(L, status == 0);
    lua_replace(L, 1);
    return lua_gettop(L);
}

void Replace(lua_State* L, const char* library, const char* name, lua_CFunction function)
{
    lua_getglobal(L, library);
    if (lua_istable(L, -1)) {
        lua_pushcfunction(L, function);
        lua_setfield(L, -2, name);
    }
    lua_pop(L, 1);
}

// Puts function in the place of library.name, with the original as its first upvalue and
// extra (when given) as its second.
void Wrap(lua_State* L, const char* library, const char* name, lua_CFunction function, void* extra = nullptr)
{
    lua_getglobal(L, library);
    lua_getfield(L, -1, name);
    int upvalues = 1;
    if (extra) {
        lua_pushlightuserdata(L, extra);
        ++upvalues;
    }
    lua_pushcclosure(L, function, upvalues);
    lua_setfield(L, -2, name);
    lua_pop(L, 1);
}

// What loads code: only source text, and no native code.
void ProtectLoaders(lua_State* L)
{
    Wrap(L, "_G", "loadstring", LoadString);
    Wrap(L, "_G", "load", LoadPieces);
    lua_register(L, "loadfile", LoadFile);
    lua_register(L, "dofile", DoFile);
    lua_getglobal(L, "package");
    lua_pushcfunction(L, RefuseLoadlib);
    lua_setfield(L, -2, "loadlib");
    lua_getfield(L, -1, "loaders");
    lua_pushvalue(L, -2);
    lua_pushcclosure(L, LuaFileLoader, 1);
    lua_rawseti(L, -2, 2);
    for (int i : {3, 4}) {
        lua_pushcfunction(L, RefuseCLoader);
        lua_rawseti(L, -2, i);
    }
    lua_pop(L, 2);
}

void Protect(lua_State* L)
{
    Replace(L, "os", "exit", RefuseExit);
    Replace(L, "debug", "sethook", RefuseSetHook);
    lua_pushcfunction(L, RefuseNewproxy);
    lua_setglobal(L, "newproxy");
    lua_pushcfunction(L, XPCall);
    lua_setglobal(L, "xpcall");
    lua_getglobal(L, "debug");
    for (const char* name : {"getregistry", "getfenv", "setfenv"}) {
        lua_pushstring(L, name);
        lua_pushcclosure(L, RefuseDebug, 1);
        lua_setfield(L, -2, name);
    }
    lua_pushcfunction(L, DebugGetMetatable);
    lua_setfield(L, -2, "getmetatable");
    lua_pop(L, 1);
    Wrap(L, "debug", "setmetatable", DebugSetMetatable);
    Wrap(L, "debug", "setupvalue", DebugSetUpvalue);
    ProtectLoaders(L);
    luaL_getmetatable(L, LUA_FILEHANDLE);
    lua_pushstring(L, kProtected);
    lua_setfield(L, -2, "__metatable");
    lua_pop(L, 1);
}

void SetClosure(lua_State* L, const std::string& name, lua_CFunction function)
{
    lua_pushstring(L, name.c_str());
    lua_pushcclosure(L, function, 1);
    lua_setfield(L, -2, name.c_str());
}

} // namespace

LuaState::LuaState()
{
    BreakListener(&LuaState::StopAll);
    {
        const std::lock_guard<std::mutex> lock(LiveMutex());
        Live().push_back(this);
    }
    Open();
}

LuaState::~LuaState()
{
    {
        const std::lock_guard<std::mutex> lock(LiveMutex());
        Live().erase(std::remove(Live().begin(), Live().end(), this), Live().end());
    }
    Close();
}

void LuaState::Stop()
{
    mStopped = true;
    const std::lock_guard<std::mutex> lock(LiveMutex());
    Arm();
}

// A break request in any thread: each interpreter stops the code it runs at its next
// instruction, call or return, also where that code sits in a call of a C function now
// (os.execute, a long match), which no hook reaches before it returns. Setting the hook
// from another thread is what the stand-alone interpreter does from its signal handler.
void LuaState::StopAll()
{
    const std::lock_guard<std::mutex> lock(LiveMutex());
    for (LuaState* state : Live())
        state->Arm();
}

void LuaState::Arm()
{
    if (mpLL)
        lua_sethook(mpLL, CountHook, kStopMask, 1);
}

void LuaState::PaceHook(lua_State* L)
{
    // Setting the hook starts its count anew: done only where it differs, so that Lua code
    // which calls into the program's own work in a loop still meets its count.
    if (lua_gethook(L) != CountHook || lua_gethookmask(L) != LUA_MASKCOUNT || lua_gethookcount(L) != kHookCount)
        lua_sethook(L, CountHook, LUA_MASKCOUNT, kHookCount);
    if (Stopping(L))
        lua_sethook(L, CountHook, kStopMask, 1);
}

bool LuaState::OwnWorking(lua_State* L)
{
    const LuaState* owner = Owner(L);
    return owner && owner->mOwnWork > 0;
}

bool LuaState::HookIntact(lua_State* L)
{
    return lua_gethook(L) == CountHook && (lua_gethookmask(L) & LUA_MASKCOUNT) != 0;
}

void LuaState::MemoryLimit(std::size_t bytes)
{
    gMemoryLimit = bytes;
}

std::size_t LuaState::MemoryLimit()
{
    return gMemoryLimit;
}

void LuaState::MemoryReserve(std::size_t bytes)
{
    gMemoryReserve = bytes;
}

std::size_t LuaState::MemoryReserve()
{
    return gMemoryReserve;
}

// The interpreter's allocator: growth beyond the limit (with the reserve, for the program's
// own work) fails, so that a chunk that fills memory ends with "not enough memory" and
// leaves the rest of the program what it needs. Lua never fails to shrink a block, so only
// growth is refused.
void* LuaState::Allocate(void* state, void* block, std::size_t oldSize, std::size_t newSize)
{
    auto* self = static_cast<LuaState*>(state);
    std::size_t& total = self->mMemoryUsed;
    if (newSize == 0) {
        std::free(block);
        total -= oldSize;
        return nullptr;
    }
    const std::size_t limit = gMemoryLimit + (self->mOwnWork > 0 ? gMemoryReserve.load() : 0);
    if (newSize > oldSize && total + (newSize - oldSize) > limit)
        return nullptr;
    void* grown = std::realloc(block, newSize);
    if (grown)
        total = total - oldSize + newSize;
    return grown;
}

LuaState::OwnWork::OwnWork(lua_State* L) : mpState(Owner(L))
{
    if (mpState)
        ++mpState->mOwnWork;
}

LuaState::OwnWork::~OwnWork()
{
    if (mpState)
        --mpState->mOwnWork;
}

LuaState* LuaState::G()
{
    static LuaState instance;
    return &instance;
}

void LuaState::Open()
{
    // The libraries and the table `orvane` are the program's own: they take the reserve.
    struct Own {
        int& mDepth;
        ~Own() { --mDepth; }
    } own{++mOwnWork};
    lua_State* L = lua_newstate(Allocate, this);
    if (!L)
        throw Exception("LuaState::Open", "cannot create Lua interpreter", 49);
    lua_atpanic(L, Panic);
    {
        const std::lock_guard<std::mutex> lock(LiveMutex());
        mpLL = L;
    }
    luaL_openlibs(mpLL);
    Protect(mpLL);
    Wrap(mpLL, "string", "rep", StringRep, this);
    lua_register(mpLL, "print", LuaGuarded<Print>);
    RegistryPointer(mpLL, kStateKey, this);
    LuaBudget::Prepare(mpLL);
    PushTypeMeta(mpLL);
    lua_pop(mpLL, 1);
    lua_newtable(mpLL);
    for (const std::string& name : TypeRegistry::G()->Names()) {
        const TypeDefinition* definition = TypeRegistry::G()->Definitionp(name);
        if (definition && definition->Prototype())
            SetClosure(mpLL, name, LuaGuarded<Construct>);
    }
    for (const std::string& name : FunctionRegistry::G()->Names())
        if (FunctionRegistry::G()->Definitionp(name)->HasFactory())
            SetClosure(mpLL, name, LuaGuarded<CallRegistered>);
    lua_setglobal(mpLL, "orvane");
    // Last of the globals: what a package must leave as it is, the program's own wrappers
    // included.
    LuaStandard::Record(mpLL);
    PaceHook(mpLL);
}

void LuaState::Close()
{
    lua_State* L = nullptr;
    {
        const std::lock_guard<std::mutex> lock(LiveMutex());
        std::swap(L, mpLL);
    }
    if (L)
        lua_close(L);
}

void LuaState::Reset()
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    Close();
    Open();
    for (const std::string& name : FunctionRegistry::G()->Names())
        if (auto* definition = dynamic_cast<const LuaFunctionDefinition*>(
                FunctionRegistry::G()->Definitionp(name)))
            LuaPackage::Install(*definition, this);
}

void LuaState::Push(lua_State* L, const Type* obj)
{
    if (!obj)
        throw Exception("LuaState::Push", "no object to push", 49);
    if (auto* b = dynamic_cast<const Boolean*>(obj)) {
        lua_pushboolean(L, b->CValue());
    } else if (auto* i = dynamic_cast<const Integer*>(obj)) {
        lua_pushnumber(L, lua_Number(i->CValue()));
    } else if (auto* s = dynamic_cast<const String*>(obj)) {
        lua_pushlstring(L, s->CValue().data(), s->CValue().size());
    } else {
        std::unique_ptr<Type> copy(obj->Copy());
        auto** slot = static_cast<Type**>(lua_newuserdata(L, sizeof(Type*)));
        *slot = copy.release();
        PushTypeMeta(L);
        lua_setmetatable(L, -2);
    }
}

Type* LuaState::Pop(lua_State* L)
{
    if (lua_gettop(L) == 0)
        throw Exception("LuaState::Pop", "no value on the Lua stack", 49);
    std::unique_ptr<Type> result;
    std::string error;
    switch (lua_type(L, -1)) {
    case LUA_TBOOLEAN:
        result = std::make_unique<Boolean>(lua_toboolean(L, -1) != 0);
        break;
    case LUA_TNUMBER: {
        const lua_Number n = lua_tonumber(L, -1);
        if (n == std::floor(n) && std::fabs(n) < 9.2e18)
            result = std::make_unique<Integer>(static_cast<long long>(n));
        else
            error = "the number is not a whole number";
        break;
    }
    case LUA_TSTRING: {
        std::size_t length = 0;
        const char* text = lua_tolstring(L, -1, &length);
        result = std::make_unique<String>(std::string(text, length));
        break;
    }
    default:
        if (Type* object = ObjectAt(L, -1))
            result.reset(object->Copy());
        else
            error = std::string("a Lua ") + luaL_typename(L, -1) + " is no core object";
    }
    lua_pop(L, 1);
    if (!result)
        throw Exception("LuaState::Pop", error, 49);
    return result.release();
}

void LuaState::Push(const Type* obj)
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    Push(mpLL, obj);
}

Type* LuaState::Pop()
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    return Pop(mpLL);
}

void LuaState::Execute(const std::string& chunk, const std::string& name)
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    Load(mpLL, chunk, name);
    Call(mpLL, 0, 0, "LuaState::Execute");
}

namespace {

// Takes the error message off the stack and throws it.
[[noreturn]] void ThrowLuaError(lua_State* L, const std::string& whoami)
{
    std::string message = LuaState::ErrorObjectText(L);
    lua_pop(L, 1);
    // What the failed chunk left behind goes at once, not at some later allocation.
    lua_gc(L, LUA_GCCOLLECT, 0);
    throw Exception(whoami, LuaState::ErrorText(message), 49);
}

} // namespace

void LuaState::RefuseBinary(const std::string& code, const std::string& name)
{
    if (Binary(code.data(), code.size()))
        throw Exception("LuaState::Load", ErrorText(name + ": " + kBinaryRefused), 49);
}

void LuaState::Load(lua_State* L, const std::string& code, const std::string& name)
{
    RefuseBinary(code, name);
    // "=" makes Lua use the name as it stands in its messages: "name:3: ..."
    const std::string chunkName = "=" + name;
    if (luaL_loadbuffer(L, code.data(), code.size(), chunkName.c_str()) != 0)
        ThrowLuaError(L, "LuaState::Load");
}

void LuaState::Call(lua_State* L, int nargs, int nresults, const std::string& whoami)
{
    if (ProtectedCall(L, nargs, nresults) != 0)
        ThrowLuaError(L, whoami);
}

LuaState* LuaState::Owner(lua_State* L)
{
    return static_cast<LuaState*>(RegistryPointer(L, kStateKey));
}

bool LuaState::Stopping(lua_State* L)
{
    LuaState* owner = Owner(L);
    if (owner && BreakRequested())
        owner->mStopped = true;
    return (owner && owner->mStopped) || LuaBudget::Exhausted(L);
}

int LuaState::ProtectedCall(lua_State* L, int nargs, int nresults)
{
    lua_Debug running;
    LuaState* state = Owner(L);
    LuaState* owner = lua_getstack(L, 0, &running) ? nullptr : state;
    if (owner)
        owner->mStopped = false;
    // The Lua code called takes no reserve: the limit is for it.
    const int ownWork = state ? state->mOwnWork : 0;
    if (state)
        state->mOwnWork = 0;
    const int status = lua_pcall(L, nargs, nresults, 0);
    if (state)
        state->mOwnWork = ownWork;
    if (owner)
        owner->mStopped = false;
    return status;
}

void LuaState::OwnCall(lua_State* L, const std::string& whoami, int (*run)(lua_State*), void* body)
{
    OwnWork own(L);
    LuaBudget budget(L);
    if (lua_cpcall(L, run, body) != 0)
        ThrowLuaError(L, whoami);
}

std::unique_lock<std::recursive_mutex> LuaState::Acquire()
{
    std::unique_lock<std::recursive_mutex> lock(mMutex, std::try_to_lock);
    while (!lock.owns_lock()) {
        LoopCallback();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        lock.try_lock();
    }
    return lock;
}

// No C++ object lives in this frame: tostring() may raise a Lua error.
int LuaState::JoinValues(lua_State* L)
{
    const int n = lua_gettop(L);
    lua_getglobal(L, "tostring");
    for (int i = 1; i <= n; ++i) {
        lua_pushvalue(L, n + 1);
        lua_pushvalue(L, i);
        lua_call(L, 1, 1);
        if (!lua_isstring(L, -1))
            return luaL_error(L, "'tostring' must return a string");
        if (i < n)
            lua_pushliteral(L, "\t");
    }
    lua_concat(L, lua_gettop(L) - n - 1);
    return 1;
}

std::string LuaState::ErrorObjectText(lua_State* L)
{
    // Whole: a NUL in the message does not end it.
    const auto text = [L] {
        std::size_t length = 0;
        const char* chars = lua_tolstring(L, -1, &length);
        return std::string(chars, length);
    };
    if (lua_isstring(L, -1))
        return text();
    std::string message = "error object is not a string";
    if (luaL_getmetafield(L, -1, "__tostring")) {
        lua_pushvalue(L, -2);
        const int status = lua_pcall(L, 1, 1, 0);
        // A __tostring that Cancel stopped tells of the stop, not of the object.
        if ((status == 0 || Stopping(L)) && lua_isstring(L, -1))
            message = text();
        lua_pop(L, 1);
    }
    return message;
}

std::string LuaState::ErrorText(const std::string& luaMessage)
{
    // Lua's own text when an allocation failed: the cap is the program's setting.
    if (luaMessage == "not enough memory")
        return "error in Lua script: not enough memory: Lua may use at most " + std::to_string(MemoryLimit() >> 20) +
               " MiB (the setting luaMemoryLimitMB)";
    // "chunk:12: text" says "chunk: line 12: text": the first place on the first line where
    // a colon, digits and ": " follow each other. A plain scan: a regular expression recurses
    // once a character, and a message of millions of them ran out of stack.
    const std::string prefix = "error in Lua script: ";
    const std::size_t lineEnd = std::min(luaMessage.find('\n'), luaMessage.size());
    for (std::size_t colon = luaMessage.find(':'); colon < lineEnd; colon = luaMessage.find(':', colon + 1)) {
        std::size_t end = colon + 1;
        while (end < luaMessage.size() && luaMessage[end] >= '0' && luaMessage[end] <= '9')
            ++end;
        if (end > colon + 1 && luaMessage.compare(end, 2, ": ") == 0)
            return prefix + luaMessage.substr(0, colon) + ": line " + luaMessage.substr(colon + 1, end - colon - 1) +
                   luaMessage.substr(end);
    }
    return prefix + luaMessage;
}

// Every function of the extension file passes here at start-up: a plain scan, as a regular
// expression costs more to build than the whole check.
bool LuaState::ValidName(const std::string& name)
{
    const auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; };
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    if (name.empty() || !letter(name.front()))
        return false;
    for (const char c : name)
        if (!letter(c) && !digit(c))
            return false;
    return !Keyword(name);
}

bool LuaState::Keyword(const std::string& name)
{
    static const std::set<std::string> keywords = {
        "and", "break", "do", "else", "elseif", "end", "false", "for", "function", "if", "in",
        "local", "nil", "not", "or", "repeat", "return", "then", "true", "until", "while"};
    return keywords.count(name) > 0;
}

std::string LuaState::NameRule()
{
    return "a name consists of letters, digits and \"_\" and begins with a letter or \"_\"";
}

} // namespace orvane
