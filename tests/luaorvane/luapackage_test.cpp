// The instruction budget and the test of one extension package: what the installer, the
// extension manager's list and start-up's reset share.
#include "luaorvane/luabudget.h"
#include "luaorvane/luafunctiondefinition.h"
#include "luaorvane/luapackage.h"
#include "luaorvane/luastate.h"

#include "orvane/base/consoleout.h"
#include "orvane/base/exception.h"
#include "orvane/base/registry.h"

#include "testmain.h"
#include "userdriver.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <QElapsedTimer>
#include <QFile>

using namespace orvane;

namespace {

// Runs Lua chunks under an instruction budget and examines, registers and resets extension
// packages written as files into a temporary directory. ErrorUnder scopes a LuaBudget to one
// Execute call. WritePackage, Package and kNoneTaken build the inputs that LuaPackage::Examine,
// LuaFunctionDefinition::Register and LuaState::G()->Reset read. The last three tests share the
// global interpreter and FunctionRegistry, so each must leave them loadable. They clear a bad
// package by registering a good one under the same name, by erasing it, or by a final Reset, so
// later tests do not meet it.
std::string ErrorUnder(LuaState& state, int budget, const std::string& chunk)
{
    // The guard lives only until this function returns, on the error path as on the normal one, so
    // the budget covers just this one Execute.
    LuaBudget guard(state.LL(), budget);
    try {
        state.Execute(chunk, "Chunk");
    } catch (const Exception& e) {
        // Only orvane exceptions are turned into text; anything else escapes to the test
        // framework.
        return e.Message();
    }
    // This sentinel can never be mistaken for a failure, since every failure the tests expect
    // begins with other words.
    return "no error";
}

// Writes the bytes exactly as given and returns the full path, ready for Examine or Register.
std::string WritePackage(const QString& dir, const QString& name, const std::string& text)
{
    const QString path = dir + "/" + name;
    // QFile's WriteOnly truncates, so reusing one file name in a loop never leaves a longer
    // earlier package's tail behind.
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(text.data(), qint64(text.size()));
    return path.toStdString();
}

// A package declaring one function name with the given code.
std::string Package(const std::string& name, const std::string& code, const std::string& package = "Pkg")
{
    // The code sits inside double quotes unescaped, so the chunks use single-quoted Lua strings.
    // The default package name "Pkg" is what the name check in the Examine test looks for.
    return "<LuaExtension name=\"" + package + "\">\n<LuaFunctionDefinition name=\"" + name +
           "\"> \"doc\" <LuaCode> \"" + code + "\" </LuaCode> </LuaFunctionDefinition>\n</LuaExtension>\n";
}

// The predicate Examine asks whether a package name is already taken; here it never is.
const LuaPackage::Taken kNoneTaken = [](const std::string&) { return false; };

} // namespace

// Code that loops stops however it loops, and the interpreter goes on without the budget.
TEST(LuaBudgetTest, LoopsStopAndTheStateGoesOnWithoutTheBudget)
{
    // Each chunk escapes the budget a different way: a plain loop, loops behind pcall or
    // coroutines, endless recursion, taking the hook away, and looping error handlers.
    const char* loops[] = {
        "while true do end",
        "while true do pcall(function() while true do end end) end",
        "local co = coroutine.wrap(function() while true do end end) co()",
        "while true do pcall(coroutine.resume, coroutine.create(function() while true do end end)) end",
        "local function f(n) return f(n + 1) end f(0)",
        // The hook stays the budget's when code tries to take it away and catches the refusal.
        "pcall(debug.sethook, function() end, '', 0) while true do end",
        "pcall(debug.sethook, coroutine.create(function() end)) while true do end",
        // A handler that loops is not called for the stop: the interpreter runs it with
        // hooks off, where no budget counts.
        "xpcall(function() while true do end end, function(e) while true do end end)",
        "while true do xpcall(function() while true do end end, function(e) return e end) end",
    };
    // A fresh interpreter per chunk keeps whatever one escape attempt leaves behind from affecting
    // the next.
    for (const char* loop : loops) {
        LuaState state;
        QElapsedTimer clock;
        clock.start();
        // With a budget of 100000, each chunk must stop well inside the time bound rather than
        // hang the test run.
        const std::string message = ErrorUnder(state, 100000, loop);
        EXPECT_LT(clock.elapsed(), UserDriver::Bound(2000)) << loop;
        EXPECT_EQ(message.rfind("error in Lua script: Chunk: line 1: ", 0), 0u) << message;
        EXPECT_NE(message.find("runs past its budget of 100000 instructions"), std::string::npos) << message;
        // Once the guard is gone, the count hook is back at 1000, the pace a fresh LuaState has.
        EXPECT_EQ(lua_gethookcount(state.LL()), 1000) << loop;
        // 300000 iterations take more than 100000 instructions, so this would fail if the budget
        // were still in force.
        state.Execute("x = 0 for i = 1, 300000 do x = x + i end");
        EXPECT_EQ(lua_gettop(state.LL()), 0);
    }
    // Within the budget code runs to its end; a break request still stops it.
    LuaState state;
    EXPECT_EQ(ErrorUnder(state, 1000000, "x = 0 for i = 1, 1000 do x = x + i end"), "no error");
    // BreakSet raises a process-wide flag; it is cleared right after so no later test is stopped
    // by it.
    BreakSet();
    const std::string stopped = ErrorUnder(state, 1000000, "while true do end");
    BreakClr();
    EXPECT_NE(stopped.find("break on application request"), std::string::npos) << stopped;
}

TEST(LuaPackageTest, ExamineTellsWhatStartUpWouldMeet)
{
    // TestTempDir() empties the directory on every call.
    const QString dir = TestTempDir();
    // A valid case expects an empty reason and exactly one definition; an invalid one expects the
    // reason's prefix and no definitions.
    const struct {
        const char* what;
        std::string text;
        bool valid;
        std::string reason;
    } cases[] = {
        {"good", Package("PkgGood", "local i = orvane.Integer() function PkgGood() return 1 end"), true, ""},
        {"loops", Package("PkgLoop", "while true do end function PkgLoop() end"), false,
         "error in Lua script: PkgLoop: line 1: runs past its budget of 10000000 instructions"},
        {"defines nothing", Package("PkgNone", "function Other() end"), false,
         "the Lua code does not define the function PkgNone"},
        {"syntax", Package("PkgSyntax", "function PkgSyntax("), false, "error in Lua script: PkgSyntax: line 1: "},
        {"fails", Package("PkgFails", "error('no') function PkgFails() end"), false,
         "error in Lua script: PkgFails: line 1: no"},
        {"core function", Package("Parallel", "function Parallel() end"), false,
         "function Parallel is a function of the core library"},
        // Nor the metatables that every chunk meets: not even an empty one on the globals.
        {"traps new globals",
         Package("PkgStrict", "function PkgStrict() end setmetatable(_G, {__newindex=function(t, k) "
                              "error('strict: '..tostring(k)) end})"),
         false, "extension package Pkg: it gives the globals table a metatable"},
        {"takes the strings' methods",
         Package("PkgStrings", "getmetatable('').__index = {} function PkgStrings() end"), false,
         "extension package Pkg: it changes the string metatable"},
        {"gives the globals an empty metatable", Package("PkgMeta", "setmetatable(_G, {}) function PkgMeta() end"),
         false, "extension package Pkg: it gives the globals table a metatable"},
        {"gives numbers a metatable", Package("PkgNumber", "debug.setmetatable(0, {}) function PkgNumber() end"),
         false, "extension package Pkg: it gives numbers a metatable"},
        {"removes what require hands out",
         Package("PkgLoaded", "package.loaded.table = nil function PkgLoaded() end"), false,
         "extension package Pkg: it removes package.loaded.table"},
        // The standard globals stay as they are; adding to them is fine.
        {"replaces tostring",
         Package("PkgToStr", "function PkgToStr() end tostring = function() error('no tostring', 0) end"), false,
         "extension package Pkg: it replaces the standard function tostring"},
        {"function named print", Package("print", "function print() end"), false,
         "extension package Pkg: its function print would replace the standard function print"},
        {"function named workspace", Package("workspace", "function workspace() end"), false,
         "extension package Pkg: its function workspace would replace the standard table workspace"},
        {"removes orvane", Package("PkgNoOrvane", "function PkgNoOrvane() end orvane = nil"), false,
         "extension package Pkg: it removes the standard table orvane"},
        {"replaces a library function", Package("PkgInsert", "function PkgInsert() end table.insert = print"), false,
         "extension package Pkg: it replaces the standard function table.insert"},
        {"replaces a library table", Package("PkgMath", "function PkgMath() end math = {}"), false,
         "extension package Pkg: it replaces the standard table math"},
        {"sets workspace", Package("PkgWsp", "function PkgWsp() end workspace = {}"), false,
         "extension package Pkg: it replaces the standard table workspace"},
        {"fails after replacing", Package("PkgHalf", "print = nil error('half')"), false,
         "error in Lua script: PkgHalf: line 1: half"},
        {"replaces the globals table", Package("PkgEnv", "function PkgEnv() end setfenv(0, {})"), false,
         "the Lua code replaces the globals table (setfenv(0, ...)), which holds the standard functions and the "
         "function PkgEnv"},
        {"adds to a library and puts back what it borrowed",
         Package("PkgAdds", "function string.trim(s) return s end local p = print print = nil print = p "
                            "function PkgAdds() end"),
         true, ""},
        {"bad body", "<LuaExtension name=\"Pkg\"> <LuaFunctionDefinition name=\"1x\"> <LuaCode> \"x\" </LuaCode> "
                     "</LuaFunctionDefinition> </LuaExtension>",
         false, "invalid Lua function name \"1x\""},
        {"no name", "<LuaExtension> </LuaExtension>", false, "extension name not provided"},
        {"no tag", "% nothing\n", false, "could not read LuaExtension tag: "},
    };
    for (const auto& c : cases) {
        // Every case reuses p.olx with base name "p", so a package without a usable name attribute
        // is named "p".
        const LuaPackage::Test test = LuaPackage::Examine(WritePackage(dir, "p.olx", c.text), "p", kNoneTaken);
        EXPECT_EQ(test.mValid, c.valid) << c.what;
        // An empty expected reason is a prefix of anything, so valid cases check only mValid here.
        EXPECT_EQ(test.mReason.rfind(c.reason, 0), 0u) << c.what << ": " << test.mReason;
        EXPECT_EQ(test.mDefinitions.size(), c.valid ? 1u : 0u) << c.what;
        // "bad body" is invalid yet named "Pkg" because its attribute is read. "no name" and "no
        // tag" fall back to "p".
        EXPECT_EQ(test.mName, c.text.find("name=\"Pkg\"") != std::string::npos ? "Pkg" : "p") << c.what;
    }
    // An unreadable file has no name either; a taken name is a doublet and names the
    // package no longer; a name that is no valid name leaves the base name.
    const LuaPackage::Test missing = LuaPackage::Examine(dir.toStdString() + "/none.olx", "none", kNoneTaken);
    // A file that cannot be opened yields two problems, in this order, not one.
    EXPECT_EQ(missing.mProblems,
              std::vector<std::string>({"could not read LuaExtension tag", "extension name not provided"}));
    const std::string good = WritePackage(dir, "good.olx", Package("PkgGood", "function PkgGood() end"));
    // The predicate claims "Pkg", so the package is refused as a doublet and keeps only its base
    // name "good".
    const LuaPackage::Test doublet = LuaPackage::Examine(good, "good", [](const std::string& n) { return n == "Pkg"; });
    EXPECT_FALSE(doublet.mValid);
    EXPECT_EQ(doublet.mName, "good");
    EXPECT_EQ(doublet.mProblems, std::vector<std::string>({"doublet extension name"}));
    EXPECT_EQ(doublet.mReason, "doublet extension name \"Pkg\"");
    const LuaPackage::Test keyword = LuaPackage::Examine(
        WritePackage(dir, "kw.olx", "<LuaExtension name=\"end\"> </LuaExtension>"), "kw", kNoneTaken);
    // "end" is a Lua keyword and no valid name, but that alone does not make the package invalid;
    // it just keeps the base name "kw".
    EXPECT_TRUE(keyword.mValid);
    EXPECT_EQ(keyword.mName, "kw");
}

// Start-up's reset stops at a definition that loops, naming its package and function; a
// compiled file cannot replace a core function.
TEST(LuaPackageTest, ResetAndRegisterRefuseWhatWouldHangOrShadow)
{
    const QString dir = TestTempDir();
    // The package is named "Looping", so Reset's error must carry both the package name and the
    // function name.
    LuaFunctionDefinition::Register(
        WritePackage(dir, "loop.olx", Package("PkgLoopAtStart", "while true do end", "Looping")));
    QElapsedTimer clock;
    clock.start();
    try {
        // Reset runs every registered package's code, so the loop must be stopped by the budget
        // and thrown, not hang.
        LuaState::G()->Reset();
        ADD_FAILURE() << "the reset ended";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message().rfind("extension package Looping: error in Lua script: PkgLoopAtStart: line 1: runs past", 0), 0u)
            << e.Message();
    }
    // The looping package must end in a bounded wall-clock time, measured against
    // UserDriver::Bound.
    EXPECT_LT(clock.elapsed(), UserDriver::Bound(5000));
    // Registering the same function name again is what lets the Reset below succeed; the shared
    // interpreter depends on it for later tests.
    LuaFunctionDefinition::Register(
        WritePackage(dir, "fixed.olx", Package("PkgLoopAtStart", "function PkgLoopAtStart() end", "Looping")));
    LuaState::G()->Reset();

    try {
        // Parallel is a compiled core function, so Register must refuse it before anything is
        // inserted.
        LuaFunctionDefinition::Register(WritePackage(dir, "shadow.olx", Package("Parallel", "function Parallel() end")));
        ADD_FAILURE() << "registered";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "function Parallel is a function of the core library");
    }
    // The registry entry for Parallel, if any, must not be a Lua definition; the core function
    // stays.
    EXPECT_FALSE(dynamic_cast<const LuaFunctionDefinition*>(FunctionRegistry::G()->Definitionp("Parallel")));
}

// A reset restores the standard functions before the packages load, and a package that
// replaced one, or failed after it did, is refused and leaves them as a fresh interpreter
// has them, the console's reset and start-up's included.
TEST(LuaPackageTest, ResetLeavesTheStandardFunctionsWhateverAPackageDid)
{
    const QString dir = TestTempDir();
    // Damages the shared interpreter's globals first to show that Reset brings the standard
    // functions back.
    LuaState::G()->Execute("tostring = nil string = nil");
    LuaState::G()->Reset();
    LuaState::G()->Execute("assert(tostring(1) == '1' and string.format('%d', 2) == '2')");
    const struct {
        const char* code;
        const char* message;
    } cases[] = {
        {"function PkgAtStart() end tostring = function() error('no tostring', 0) end",
         "extension package Replacing: it replaces the standard function tostring"},
        {"function PkgAtStart() end setfenv(0, {})",
         "extension package Replacing: the Lua code replaces the globals table (setfenv(0, ...))"},
        {"tostring = nil string.format = nil error('half')",
         "extension package Replacing: error in Lua script: PkgAtStart: line 1: half"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        // Each case overwrites the same file and registers it again, so the Reset below meets only
        // the current case's code.
        LuaFunctionDefinition::Register(WritePackage(dir, "replacing.olx", Package("PkgAtStart", c.code, "Replacing")));
        try {
            LuaState::G()->Reset();
            ADD_FAILURE() << "the reset loaded it";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message().rfind(c.message, 0), 0u) << e.Message();
        }
        // The standard functions and the orvane table must be intact even when the refused package
        // changed them before failing.
        LuaState::G()->Execute("assert(tostring(1) == '1' and string.format('%d', 2) == '2' and type(orvane) == 'table')");
        // Without erasing, the next case's Reset would still meet PkgAtStart as the previous case
        // registered it.
        FunctionRegistry::G()->Erase("PkgAtStart");
    }
    // A final Reset, with PkgAtStart erased, leaves the shared interpreter loaded for the tests
    // after this one.
    LuaState::G()->Reset();
}

TEST(LuaPackageTest, FilesAreThePackagesByName)
{
    const QString dir = TestTempDir();
    // Files ending ".olx" or ".olx_disabled" are expected, except the hidden ".h.olx". The base
    // name is not checked for validity, since "1x.olx" is listed.
    for (const char* name : {"b.olx", "a.olx_disabled", "c.olx_deleted", "d.txt", ".h.olx", "1x.olx", "a.b.olx"})
        WritePackage(dir, name, "");
    // The expected list is in byte order, so "1x.olx" sorts before the names starting with a
    // letter.
    EXPECT_EQ(LuaPackage::Files(dir.toStdString()),
              std::vector<std::string>({"1x.olx", "a.b.olx", "a.olx_disabled", "b.olx"}));
    // A directory that does not exist throws, where an empty one would give an empty list.
    EXPECT_THROW(LuaPackage::Files(dir.toStdString() + "/none"), Exception);
}
