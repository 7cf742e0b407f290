#include "luaorvane/luastate.h"

#include "orvane/base/consoleout.h"
#include "orvane/base/exception.h"
#include "orvane/base/registry.h"

#include "testmain.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <thread>

using namespace orvane;

namespace {

// A core object that is no elementary type, so that it travels as userdata.
class Pair : public Type {
public:
    Type* New() const override { return new Pair; }
    Type* Copy() const override { return new Pair(*this); }
    const Type* Cast(const Type* other) const override { return dynamic_cast<const Pair*>(other); }
    void Name(const std::string& name) override { mName = name; }
    const std::string& Name() const override { return mName; }
    std::string mName;
    int mFirst = 0;
    int mSecond = 0;

protected:
    bool DoEqual(const Type& other) const override
    {
        auto* p = dynamic_cast<const Pair*>(&other);
        return p && p->mName == mName && p->mFirst == mFirst && p->mSecond == mSecond;
    }
};

AutoRegisterType<Pair> gRegisterPair("TestPair");

// Sum of a pair, or of two integers, as a compiled-in registered function.
class Sum : public Function {
public:
    using Function::Function;

protected:
    void DoExecute() override
    {
        if (auto* pair = Param<Pair>(0))
            Param<Integer>(1)->CValue(pair->mFirst + pair->mSecond);
        else
            Param<Integer>(2)->CValue(Param<Integer>(0)->CValue() + Param<Integer>(1)->CValue());
    }
};

void RegisterSum()
{
    auto* definition = new FunctionDefinition("TestSum");
    Signature ofPair("pair");
    ofPair.Append("p", "TestPair", Parameter::In);
    ofPair.Append("r", "Integer", Parameter::Out);
    Signature ofIntegers("integers");
    ofIntegers.Append("a", "Integer", Parameter::In);
    ofIntegers.Append("b", "Integer", Parameter::In);
    ofIntegers.Append("r", "Integer", Parameter::Out);
    definition->AppendVariant(ofPair);
    definition->AppendVariant(ofIntegers);
    definition->SetFactory([](const FunctionDefinition* d) -> Function* { return new Sum(d); });
    FunctionRegistry::G()->Insert(definition);
}

std::unique_ptr<Type> RoundTrip(LuaState& state, const Type& value)
{
    state.Push(&value);
    return std::unique_ptr<Type>(state.Pop());
}

std::string ErrorOf(LuaState& state, const std::string& chunk, const std::string& name)
{
    try {
        state.Execute(chunk, name);
    } catch (const Exception& e) {
        return e.Message();
    }
    return "no error";
}

} // namespace

TEST(LuaStateTest, PushPopRoundTrips)
{
    LuaState state;
    Pair pair;
    pair.mName = "p";
    pair.mFirst = 3;
    pair.mSecond = -4;
    const std::vector<std::shared_ptr<Type>> values = {
        std::make_shared<Boolean>(true), std::make_shared<Boolean>(false),
        std::make_shared<Integer>(0), std::make_shared<Integer>(-17),
        std::make_shared<Integer>(1LL << 52), std::make_shared<String>(""),
        std::make_shared<String>(std::string("a\0b \"q\"", 7)), std::make_shared<Pair>(pair)};
    for (const auto& value : values) {
        std::unique_ptr<Type> back = RoundTrip(state, *value);
        ASSERT_TRUE(back);
        EXPECT_EQ(typeid(*back), typeid(*value)) << value->ToString();
        EXPECT_TRUE(back->Equal(*value)) << value->ToString();
        EXPECT_NE(back.get(), value.get());
        EXPECT_EQ(lua_gettop(state.LL()), 0);
    }
}

TEST(LuaStateTest, PopRefusesValuesWithoutCoreType)
{
    LuaState state;
    const char* chunks[] = {"return nil", "return 2.5", "return {}", "return print",
                            "return io.stdout"};
    for (const char* chunk : chunks) {
        lua_State* L = state.LL();
        ASSERT_EQ(luaL_loadstring(L, chunk), 0);
        ASSERT_EQ(lua_pcall(L, 0, 1, 0), 0);
        EXPECT_THROW(state.Pop(), Exception) << chunk;
        EXPECT_EQ(lua_gettop(L), 0) << chunk;
    }
    EXPECT_THROW(state.Pop(), Exception);
}

TEST(LuaStateTest, UserdataIsACopyWithMethods)
{
    LuaState state;
    Pair pair;
    pair.mName = "before";
    state.Push(&pair);
    lua_setglobal(state.LL(), "p");
    state.Execute("assert(p:Name() == 'before'); p:Name('after'); q = p:Copy(); q:Name('copy');"
                  "assert(p:TypeName() == 'TestPair'); assert(tostring(p) == p:ToText())");
    EXPECT_EQ(pair.mName, "before");
    lua_getglobal(state.LL(), "p");
    std::unique_ptr<Type> back(state.Pop());
    EXPECT_EQ(back->Name(), "after");
    lua_getglobal(state.LL(), "q");
    back.reset(state.Pop());
    EXPECT_EQ(back->Name(), "copy");
}

TEST(LuaStateTest, OrvaneTableHoldsTypeConstructors)
{
    LuaState state;
    state.Execute("assert(orvane.Integer() == 0); assert(orvane.String() == '');"
                  "assert(orvane.Boolean() == false); assert(orvane.TestPair():TypeName() == 'TestPair')");
}

TEST(LuaStateTest, OrvaneTableCallsRegisteredFunctionsByVariant)
{
    RegisterSum();
    LuaState state;
    Pair pair;
    pair.mFirst = 3;
    pair.mSecond = 4;
    state.Push(&pair);
    lua_setglobal(state.LL(), "p");
    state.Execute("assert(orvane.TestSum(p) == 7); assert(orvane.TestSum(10, -2) == 8)");
    const char* misfits[] = {"orvane.TestSum()", "orvane.TestSum('a', 'b')", "orvane.TestSum(p, 1)",
                             "orvane.TestSum(1.5, 2)"};
    for (const char* chunk : misfits)
        EXPECT_THROW(state.Execute(chunk), Exception) << chunk;
    EXPECT_EQ(lua_gettop(state.LL()), 0);
}

TEST(LuaStateTest, LuaErrorBecomesExceptionWithItsLine)
{
    LuaState state;
    EXPECT_EQ(ErrorOf(state, "x = 1\nerror('boom')", "MyScript"),
              "error in Lua script: MyScript: line 2: boom");
    EXPECT_EQ(ErrorOf(state, "\n\nlocal t = nil\nreturn t.field", "F"),
              "error in Lua script: F: line 4: attempt to index local 't' (a nil value)");
    EXPECT_EQ(ErrorOf(state, "x = = 1", "Syntax"),
              "error in Lua script: Syntax: line 1: unexpected symbol near '='");
    // A core error inside a core call carries the caller's line.
    EXPECT_EQ(ErrorOf(state, "\nlocal p = orvane.TestPair()\np:Read('/nonexistent/file')", "Io").rfind(
                  "error in Lua script: Io: line 3: ", 0),
              0u);
    EXPECT_EQ(ErrorOf(state, "orvane.NoSuchType()", "X"),
              "error in Lua script: X: line 1: attempt to call field 'NoSuchType' (a nil value)");
    EXPECT_EQ(lua_gettop(state.LL()), 0);
    EXPECT_EQ(ErrorOf(state, "\x1b" "Lua", "Compiled"),
              "error in Lua script: Compiled: a compiled (binary) Lua chunk is not loaded: only Lua source text is");
}

TEST(LuaStateTest, BreakFlagStopsARunningLoop)
{
    // The loop that catches every error stops too: once raised, the flag meets it outside
    // its pcall, and the next chunk runs with the hook back at its normal pace.
    const struct {
        const char* mCode;
        const char* mLine;
    } cases[] = {
        {"local n = 0\nwhile true do n = n + 1 end", "line 2: "},
        {"while true do\n pcall(function() while true do end end)\nend", "line "},
    };
    for (const auto& c : cases) {
        LuaState state;
        BreakClr();
        auto running = std::async(std::launch::async, [&state, &c] { return ErrorOf(state, c.mCode, "Forever"); });
        ASSERT_EQ(running.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout) << c.mCode;
        BreakSet();
        ASSERT_EQ(running.wait_for(std::chrono::seconds(10)), std::future_status::ready) << c.mCode;
        BreakClr();
        std::string message = running.get();
        EXPECT_EQ(message.rfind(std::string("error in Lua script: Forever: ") + c.mLine, 0), 0u) << message;
        EXPECT_NE(message.find("break on application request"), std::string::npos) << message;
        // The interpreter stays usable.
        state.Execute("x = 0 for i = 1, 100000 do x = x + i end");
        EXPECT_EQ(lua_gethookcount(state.LL()), 1000);
    }
}

namespace {

LuaState* gToStop = nullptr;

// Lua's stop(): what Cancel does, from inside the chunk, so that each way around a stop
// meets it at a known point.
int StopHere(lua_State*)
{
    gToStop->Stop();
    return 0;
}

} // namespace

// Once stopped, a chunk stops however it catches the stop: each further instruction raises
// it again until the chunk has returned, and the next chunk runs unstopped.
TEST(LuaStateTest, AStopStaysAStopUntilTheChunkReturns)
{
    const char* chunks[] = {
        "stop() xpcall(function() while true do end end, function(e) while true do end end)",
        "xpcall(function() error('x') end, function(e) stop() while true do end end)",
        "stop() while true do xpcall(function() while true do end end, function(e) return e end) end",
        "stop() while true do pcall(function() while true do end end) end",
        "stop() while true do local co = coroutine.create(function() while true do end end) coroutine.resume(co) end",
        "stop() while true do pcall(coroutine.wrap(function() while true do end end)) end",
        "stop() local e = setmetatable({}, {__tostring = function() while true do end end}) "
        "while true do pcall(error, e) end",
        "stop() local t = setmetatable({}, {__tostring = function() while true do end end}) "
        "while true do pcall(tostring, t) end",
        "stop() while true do pcall(string.gsub, 'aaa', 'a', function() while true do end end) end",
        "stop() while true do pcall(table.sort, {3, 2, 1}, function() while true do end end) end",
    };
    LuaState state;
    gToStop = &state;
    lua_register(state.LL(), "stop", StopHere);
    for (const char* chunk : chunks) {
        const std::string message = ErrorOf(state, chunk, "Hostile");
        EXPECT_EQ(message.rfind("error in Lua script: Hostile: line 1: ", 0), 0u) << chunk << ": " << message;
        EXPECT_NE(message.find("break on application request"), std::string::npos) << chunk << ": " << message;
        EXPECT_EQ(ErrorOf(state, "x = 0 for i = 1, 100000 do x = x + i end", "After"), "no error") << chunk;
        EXPECT_EQ(lua_gethookcount(state.LL()), 1000) << chunk;
        EXPECT_EQ(lua_gettop(state.LL()), 0) << chunk;
    }
    // An error handler still handles every other error.
    EXPECT_EQ(ErrorOf(state, "local ok, e = xpcall(function() error('x', 0) end, function(e) return e .. '!' end) "
                             "assert(not ok and e == 'x!')",
                      "Handler"),
              "no error");
    gToStop = nullptr;
}

namespace {

std::atomic<bool> gInCall{false};
std::atomic<bool> gRelease{false};

// A call of a C function that no hook reaches, as os.execute is: it returns once the test
// has asked the stop; block(true) then does the program's own work on the interpreter, as
// a call into the workspace does, which sets the hook's pace anew.
int Block(lua_State* L)
{
    const bool own = lua_toboolean(L, 1) != 0;
    gInCall = true;
    while (!gRelease)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    gInCall = false;
    if (own)
        LuaState::OwnCall(L, "Block", [](lua_State* L) { lua_pushnil(L); });
    return 0;
}

} // namespace

// A stop asked while the chunk sits in a call of a C function, by a break request or by
// Stop() from another thread, is raised as the call returns: nothing after it runs, also
// where a pcall catches it or the call did the program's own work on its way back.
TEST(LuaStateTest, AStopDuringACCallIsRaisedAsItReturns)
{
    const char* chunks[] = {
        "block() AFTER = 1",
        "block(true) AFTER = 1",
        "pcall(block) AFTER = 1",
        "local co = coroutine.wrap(function() block() end) co() AFTER = 1",
    };
    for (const bool byBreak : {true, false}) {
        for (const char* chunk : chunks) {
            SCOPED_TRACE(chunk);
            LuaState state;
            lua_register(state.LL(), "block", Block);
            gInCall = false;
            gRelease = false;
            auto running = std::async(std::launch::async, [&state, chunk] { return ErrorOf(state, chunk, "Blocked"); });
            const auto since = std::chrono::steady_clock::now();
            while (!gInCall && std::chrono::steady_clock::now() - since < std::chrono::seconds(20))
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            ASSERT_TRUE(gInCall);
            if (byBreak)
                BreakSet();
            else
                state.Stop();
            gRelease = true;
            ASSERT_EQ(running.wait_for(std::chrono::seconds(20)), std::future_status::ready);
            BreakClr();
            state.ClearStop();
            const std::string message = running.get();
            EXPECT_EQ(message.rfind("error in Lua script: Blocked: line 1: break on application request", 0), 0u)
                << message;
            EXPECT_EQ(ErrorOf(state, "assert(AFTER == nil)", "After"), "no error");
            EXPECT_EQ(lua_gethookcount(state.LL()), 1000);
        }
    }
}

// Lua code cannot attach a finaliser, change the binding's or the io library's objects for
// every other user, or reach around that through the debug library; a string.rep beyond
// the memory limit fails at once.
TEST(LuaStateTest, ChunksCannotReachFinalisersOrProtectedMetatables)
{
    LuaState state;
    const struct {
        const char* mChunk;
        const char* mError;
    } cases[] = {
        {"local u = newproxy(true) getmetatable(u).__gc = function() error('boom') end", "newproxy is not available"},
        {"getmetatable(io.stdout).__gc = function() end", "attempt to index a string value"},
        {"getmetatable(orvane.TestPair()).__index = {}", "attempt to index a string value"},
        {"setmetatable(io.stdout, {})", "table expected, got userdata"},
        {"debug.setmetatable(io.stdout, {__gc = function() end})", "cannot change a protected metatable"},
        {"debug.setmetatable(orvane.TestPair(), nil)", "cannot change a protected metatable"},
        {"debug.getregistry()", "debug.getregistry is not available"},
        {"debug.getfenv(io.stdout).__close = print", "debug.getfenv is not available"},
        {"debug.setfenv(io.stdout, {})", "debug.setfenv is not available"},
        {"debug.setupvalue(io.lines('/dev/null'), 1, 'x')", "cannot change an upvalue of a C function"},
        {"local s = string.rep('x', 2^40)", "string.rep: a result of 1099511627776 bytes is more than"},
        {"local s = ('xy'):rep(2^40)", "string.rep: a result of 2199023255552 bytes is more than"},
        {"assert(loadstring(string.dump(function() end)))", "a compiled (binary) Lua chunk is not loaded"},
    };
    for (const auto& c : cases) {
        const std::string message = ErrorOf(state, c.mChunk, "Reach");
        EXPECT_NE(message.find(c.mError), std::string::npos) << c.mChunk << ": " << message;
    }
    EXPECT_EQ(ErrorOf(state,
                      "assert(getmetatable(io.stdout) == 'protected metatable') "
                      "assert(debug.getmetatable(orvane.TestPair()) == 'protected metatable') "
                      "local t = {} debug.setmetatable(t, {__index = {a = 1}}) assert(t.a == 1) "
                      "assert(debug.getmetatable(t).__index.a == 1) "
                      "local function f() return t end assert(debug.setupvalue(f, 1, 2) == 't') "
                      "assert(#string.rep('ab', 3) == 6 and ('x'):rep(0) == '') "
                      "assert(loadstring('return 7')() == 7) "
                      "io.stdout:write('')",
                      "Allowed"),
              "no error");
}

// No route loads native code or a compiled chunk: package.loadlib answers as a Lua without
// dynamic libraries (nil, its reason, "absent"), require's C loaders are refused with their
// reason, and load with a reader, loadfile, dofile and require's Lua
// loader refuse a compiled file (also behind a "#!" line) as loadstring does. Source text
// still loads by each of them.
TEST(LuaStateTest, NoLoaderTakesNativeOrCompiledCode)
{
    const std::string dir = TestTempDir().toStdString();
    LuaState state;
    state.Execute("local function put(name, text) local f = assert(io.open('" + dir +
                  "/' .. name, 'wb')) f:write(text) f:close() end "
                  "local dumped = string.dump(function() return 1 end) "
                  "put('bin.lua', dumped) put('hashbin.lua', '#!/usr/bin/lua\\n' .. dumped) "
                  "put('text.lua', 'return 7') put('native.so', 'not a library') "
                  "package.path = '" + dir + "/?.lua' package.cpath = '" + dir + "/?.so' "
                  "bin = dumped",
                  "Setup");
    const std::string binary = "a compiled (binary) Lua chunk is not loaded";
    const std::string native = "Kelnora loads no native code";
    const struct {
        const char* mChunk;
        std::string mError;
    } cases[] = {
        {"assert(package.loadlib('libc.so.6', 'abort'))()", "package.loadlib is not available: " + native},
        {"require('native')", "no C module: " + native},
        {"require('native.sub')", "no C module: " + native},
        {"assert(type(package.loaders[3]('native')) == 'string') error(package.loaders[4]('native.sub'))", native},
        {"local once = bin assert(load(function() local p = once once = nil return p end))", binary},
        {"assert(loadfile(DIR .. '/bin.lua'))", binary},
        {"assert(loadfile(DIR .. '/hashbin.lua'))", binary},
        {"dofile(DIR .. '/bin.lua')", binary},
        {"require('bin')", "error loading module 'bin' from file '" + dir + "/bin.lua':\n\t" + dir + "/bin.lua: " +
                               binary},
        {"require('hashbin')", binary},
    };
    state.Execute("DIR = '" + dir + "'", "Setup");
    for (const auto& c : cases) {
        const std::string message = ErrorOf(state, c.mChunk, "Route");
        EXPECT_NE(message.find(c.mError), std::string::npos) << c.mChunk << ": " << message;
    }
    EXPECT_EQ(ErrorOf(state,
                      "local parts = {'return ', '3', ' + 4'} local i = 0 "
                      "assert(load(function() i = i + 1 return parts[i] end)() == 7) "
                      "assert(loadfile(DIR .. '/text.lua')() == 7) assert(dofile(DIR .. '/text.lua') == 7) "
                      "assert(require('text') == 7) "
                      "local f, e = loadfile(DIR .. '/missing.lua') assert(not f and e:find('cannot open')) "
                      "local lib, why, where = package.loadlib(DIR .. '/native.so', 'luaopen_native') "
                      "assert(lib == nil and why:find('" + native + "') and where == 'absent') "
                      "local ok, m = pcall(require, 'missing') assert(not ok and m:find('no file'))",
                      "Allowed"),
              "no error");
}

// An error outside every protected call (here a global's __index, read from C++) becomes
// an orvane::Exception instead of ending the process, and the interpreter goes on.
TEST(LuaStateTest, AnUnprotectedErrorIsThrownNotFatal)
{
    LuaState state;
    state.Execute("setmetatable(_G, {__index = function(t, k) error('no ' .. k, 0) end})");
    lua_State* L = state.LL();
    try {
        lua_getglobal(L, "missing");
        ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "unprotected error in call to Lua API: no missing");
    }
    EXPECT_EQ(ErrorOf(state, "setmetatable(_G, nil) x = 0 for i = 1, 10000 do x = x + i end", "After"), "no error");
}

// The count hook is the interpreter's: Lua code may read it but not replace or clear it,
// else a break request would no longer stop it.
TEST(LuaStateTest, HookCannotBeReplaced)
{
    LuaState state;
    for (const char* chunk : {"debug.sethook(function() end, '', 0)", "debug.sethook()",
                              "debug.sethook(coroutine.create(function() end), print, 'l')"})
        EXPECT_EQ(ErrorOf(state, chunk, "Hook"),
                  "error in Lua script: Hook: line 1: debug.sethook is not available: Kelnora's own hook stops Lua "
                  "code on Cancel and at the instruction budget of extension packages")
            << chunk;
    EXPECT_EQ(ErrorOf(state, "assert(debug.gethook() == 'external hook')", "Hook"), "no error");
    EXPECT_EQ(lua_gethook(state.LL()), lua_gethook(LuaState().LL())) << "the hook is still the interpreter's";
    EXPECT_EQ(lua_gethookmask(state.LL()), LUA_MASKCOUNT);
}

TEST(LuaStateTest, ErrorTextKeepsMessagesWithoutLocation)
{
    const std::string huge(50000000, 'e');
    const struct {
        std::string message;
        std::string text;
    } cases[] = {
        {"plain", "plain"},
        {"A:12: x: 3: y", "A: line 12: x: 3: y"},
        {"a:b:7: x", "a:b: line 7: x"},
        {"A:12:x", "A:12:x"},
        {"A:: x", "A:: x"},
        {"A\nB:3: x", "A\nB:3: x"},
        {"console:1: " + huge, "console: line 1: " + huge},
        {huge, huge},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LuaState::ErrorText(c.message), "error in Lua script: " + c.text) << c.message.substr(0, 40);
}

TEST(LuaStateTest, ValidNamesAreIdentifiersThatAreNoKeywords)
{
    for (const char* name : {"f", "_", "Sum", "_x1", "a_B_9"})
        EXPECT_TRUE(LuaState::ValidName(name)) << name;
    for (const char* name : {"", "1x", "a-b", "a b", "Ext::Stored", "end", "function", "caf\xc3\xa9", "x\n"})
        EXPECT_FALSE(LuaState::ValidName(name)) << name;
}
