#include "luastate.h"
#include "luacall.h"
#include "luaedit.h"
#include "luafunction.h"
#include "luafunctiondefinition.h"
#include "luaguard.h"
#include "luapackage.h"

#include "orvane/base/consoleout.h"
#include "orvane/base/exception.h"
#include "orvane/base/registry.h"

#include <lua.hpp>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <regex>
#include <set>
#include <vector>

namespace orvane {

namespace {

// Registry key of the LuaState that owns a lua_State.
const char* const kStateKey = "orvane.State";
// Instructions between two calls of the loop callback: often enough that a break request
// stops a loop at once, rare enough to cost nothing measurable.
const int kHookCount = 1000;

// A raised break flag stops the running chunk with a Lua error at the line it has reached.
// From then on the hook fires on every instruction until the flag is cleared: code that
// catches the error (pcall in a loop) meets it again at its very next instruction, outside
// the pcall too, instead of running another thousand instructions each time.
void CountHook(lua_State* L, lua_Debug*)
{
    const int count = BreakRequested() ? 1 : kHookCount;
    if (lua_gethookcount(L) != count)
        lua_sethook(L, CountHook, LUA_MASKCOUNT, count);
    LuaGuard(L, 0, [] {
        LoopCallback();
        return 0;
    });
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

// Pushes the metatable of core objects, creating it in a state that has none yet.
void PushTypeMeta(lua_State* L)
{
    if (!luaL_newmetatable(L, kTypeMeta))
        return;
    lua_pushcfunction(L, ObjectGc);
    lua_setfield(L, -2, "__gc");
    lua_pushcfunction(L, LuaGuarded<ObjectText>);
    lua_setfield(L, -2, "__tostring");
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
        lua_getfield(L, LUA_REGISTRYINDEX, kStateKey);
        lua->State(static_cast<LuaState*>(lua_touserdata(L, -1)));
        lua_pop(L, 1);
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
    return 0;
}

std::atomic<std::size_t> gMemoryLimit{LuaState::msDefaultMemoryLimit};

// The interpreter's allocator: growth beyond the limit fails, so that a chunk that fills
// memory ends with "not enough memory" and leaves the rest of the program what it needs.
// Lua never fails to shrink a block, so only growth is refused.
void* LimitedAlloc(void* used, void* block, std::size_t oldSize, std::size_t newSize)
{
    std::size_t& total = *static_cast<std::size_t*>(used);
    if (newSize == 0) {
        std::free(block);
        total -= oldSize;
        return nullptr;
    }
    if (newSize > oldSize && total + (newSize - oldSize) > gMemoryLimit)
        return nullptr;
    void* grown = std::realloc(block, newSize);
    if (grown)
        total = total - oldSize + newSize;
    return grown;
}

int Panic(lua_State* L)
{
    std::fprintf(stderr, "PANIC: unprotected error in call to Lua API (%s)\n", lua_tostring(L, -1));
    return 0;
}

// os.exit() would end the process under the feet of the GUI and the worker threads, from
// wherever Lua runs. The program ends through its own close path only.
int RefuseExit(lua_State* L)
{
    return luaL_error(L, "os.exit is not available: end Kelnora with File > Exit");
}

// debug.sethook would put another hook in the place of CountHook, or of a LuaBudget's, and
// with it the break request and the budget would be gone: a chunk that then loops could
// not be stopped but by killing the program. Chaining the chunk's hook behind ours would
// have to mimic Lua's own hook bookkeeping; refusing keeps ours whole. debug.gethook stays
// as it is and tells of an "external hook".
int RefuseSetHook(lua_State* L)
{
    return luaL_error(L, "debug.sethook is not available: Kelnora's own hook stops Lua code on Cancel "
                         "and at the instruction budget of extension packages");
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

void SetClosure(lua_State* L, const std::string& name, lua_CFunction function)
{
    lua_pushstring(L, name.c_str());
    lua_pushcclosure(L, function, 1);
    lua_setfield(L, -2, name.c_str());
}

} // namespace

LuaState::LuaState()
{
    Open();
}

LuaState::~LuaState()
{
    Close();
}

void LuaState::MemoryLimit(std::size_t bytes)
{
    gMemoryLimit = bytes;
}

std::size_t LuaState::MemoryLimit()
{
    return gMemoryLimit;
}

LuaState* LuaState::G()
{
    static LuaState instance;
    return &instance;
}

void LuaState::Open()
{
    mpLL = lua_newstate(LimitedAlloc, &mMemoryUsed);
    if (mpLL)
        lua_atpanic(mpLL, Panic);
    if (!mpLL)
        throw Exception("LuaState::Open", "cannot create Lua interpreter", 49);
    luaL_openlibs(mpLL);
    Replace(mpLL, "os", "exit", RefuseExit);
    Replace(mpLL, "debug", "sethook", RefuseSetHook);
    lua_register(mpLL, "print", LuaGuarded<Print>);
    lua_pushlightuserdata(mpLL, this);
    lua_setfield(mpLL, LUA_REGISTRYINDEX, kStateKey);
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
    lua_sethook(mpLL, CountHook, LUA_MASKCOUNT, kHookCount);
}

void LuaState::Close()
{
    if (mpLL)
        lua_close(mpLL);
    mpLL = nullptr;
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

void LuaState::Load(lua_State* L, const std::string& code, const std::string& name)
{
    // "=" makes Lua use the name as it stands in its messages: "name:3: ..."
    const std::string chunkName = "=" + name;
    if (luaL_loadbuffer(L, code.data(), code.size(), chunkName.c_str()) != 0)
        ThrowLuaError(L, "LuaState::Load");
}

void LuaState::Call(lua_State* L, int nargs, int nresults, const std::string& whoami)
{
    if (lua_pcall(L, nargs, nresults, 0) != 0)
        ThrowLuaError(L, whoami);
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
    if (lua_isstring(L, -1))
        return lua_tostring(L, -1);
    std::string text = "error object is not a string";
    if (luaL_getmetafield(L, -1, "__tostring")) {
        lua_pushvalue(L, -2);
        if (lua_pcall(L, 1, 1, 0) == 0 && lua_isstring(L, -1))
            text = lua_tostring(L, -1);
        lua_pop(L, 1);
    }
    return text;
}

std::string LuaState::ErrorText(const std::string& luaMessage)
{
    // Lua's own text when an allocation failed: the cap is the program's setting.
    if (luaMessage == "not enough memory")
        return "error in Lua script: not enough memory: Lua may use at most " + std::to_string(MemoryLimit() >> 20) +
               " MiB (the setting luaMemoryLimitMB)";
    static const std::regex location(R"(^([^\n]*?):([0-9]+): )");
    return "error in Lua script: " + std::regex_replace(luaMessage, location, "$1: line $2: ",
                                                        std::regex_constants::format_first_only);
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
