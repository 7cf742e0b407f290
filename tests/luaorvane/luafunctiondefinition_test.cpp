/*
 * Tests Lua-coded functions as entries of the global FunctionRegistry: extension files registered
 * from disk, their code installed into an interpreter, and calls through the Function interface
 * with Integer or String parameters. It also covers plain scripts, the token form, and installs
 * and calls after Lua code has damaged the interpreter. Helpers write a file into the test
 * temporary directory, build a one-function extension text, and call a registered integer
 * function. Registrations go into the one global registry, so names registered by one test can
 * still be there in later ones.
 */
#include "luaorvane/luafunction.h"
#include "luaorvane/luafunctiondefinition.h"
#include "luaorvane/luastate.h"

#include "orvane/base/exception.h"
#include "orvane/base/tokenreader.h"
#include "orvane/base/tokenwriter.h"

#include "testmain.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <QFile>

#include <memory>

using namespace orvane;

namespace {

// Adjacent string literals join the build directory macro and the file name into one path.
const std::string kShippedOlx = KEL_BIN_DIR "/luaorvane.olx";

// Writes into the test temporary directory and returns the path. A file of the same name is
// overwritten, which lets the tests reuse "bad.olx".
std::string WriteFile(const QString& name, const std::string& text)
{
    QString path = TestTempDir() + "/" + name;
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(text.data(), qint64(text.size()));
    return path.toStdString();
}

// Builds a LuaExtension with one definition: a doc string, one signature named "one" (by default
// Integer a in and Integer r out), and the code set between double quotes as given. The tests'
// code therefore writes Lua strings with single quotes.
std::string Extension(const std::string& name, const std::string& code,
                      const std::string& signature = "a Integer +In+ r Integer +Out+")
{
    return "<LuaExtension name=\"Test\">\n<LuaFunctionDefinition name=\"" + name + "\">\n"
           "\"doc\"\n<Signature name=\"one\"> " + signature + " </Signature>\n"
           "<LuaCode>\n\"" + code + "\"\n</LuaCode>\n</LuaFunctionDefinition>\n</LuaExtension>\n";
}

// Looks up the definition, makes a Function from it, gives it the interpreter to run in, executes
// it, and returns the last parameter read as an Integer. The caller's signature must therefore end
// with the Integer output.
long long CallInteger(const std::string& function, std::vector<long long> in, LuaState* state = nullptr)
{
    const FunctionDefinition* definition = FunctionRegistry::G()->Definitionp(function);
    EXPECT_TRUE(definition);
    std::unique_ptr<Function> call(definition->NewFunction());
    static_cast<LuaFunction*>(call.get())->State(state);
    // The vector is filled at construction and never grows, so the element addresses handed to
    // ParamValue stay valid until Execute.
    std::vector<Integer> values(in.begin(), in.end());
    for (std::size_t i = 0; i < values.size(); ++i)
        call->ParamValue(int(i), &values[i]);
    // After the inputs are set by pointer, this gives the remaining parameters, here the output r,
    // values for Execute to fill.
    call->AllocateValues();
    call->Execute();
    return static_cast<Integer*>(call->ParamValue(call->ParamsSize() - 1))->CValue();
}

} // namespace

TEST(LuaFunctionDefinitionTest, ShippedExtensionRegistersAndRuns)
{
    // The shipped file defines IntegerGcd in section LuaOrvane with one variant of three
    // parameters: two inputs and the output that CallInteger reads.
    LuaFunctionDefinition::Register(kShippedOlx);
    const FunctionDefinition* gcd = FunctionRegistry::G()->Definitionp("IntegerGcd");
    ASSERT_TRUE(dynamic_cast<const LuaFunctionDefinition*>(gcd));
    EXPECT_EQ(gcd->Section(), "LuaOrvane");
    EXPECT_FALSE(gcd->TextDoc().empty());
    ASSERT_EQ(gcd->VariantsSize(), 1);
    EXPECT_EQ(gcd->Variant(0).Size(), 3);

    // The global interpreter is reset before the calls that pass no state of their own.
    LuaState::G()->Reset();
    // The result is positive even with a negative input, and gcd(0, 0) is 0.
    EXPECT_EQ(CallInteger("IntegerGcd", {12, -18}), 6);
    EXPECT_EQ(CallInteger("IntegerGcd", {0, 0}), 0);
    // Registered functions are reachable from Lua as orvane.Name; StringIndexed is also reachable
    // as a bare global.
    LuaState::G()->Execute("assert(orvane.IntegerGcd(21, 14) == 7);"
                           "assert(orvane.StringIndexed('s', 3) == 's3');"
                           "assert(StringIndexed('e', -1) == 'e-1')");
}

// Each file has a well-formed Fine1 ahead of its fault, and Fine1 must not appear afterwards: a
// malformed file registers none of its definitions.
TEST(LuaFunctionDefinitionTest, MalformedExtensionRegistersNothing)
{
    const std::string good = "<LuaFunctionDefinition name=\"Fine1\"><LuaCode> \"function Fine1() end\" "
                             "</LuaCode></LuaFunctionDefinition>\n";
    struct Case {
        // The cases are: the first section is not LuaExtension, a missing end tag, a stray number,
        // a definition without code, the Lua keyword "end" used as a name, an unknown parameter
        // attribute +Up+, and an empty file.
        const char* what;
        std::string text;
    } cases[] = {
        {"other first section", "<Registry>" + good + "</Registry>"},
        {"truncated", "<LuaExtension name=\"T\">" + good},
        {"stray token", "<LuaExtension name=\"T\">" + good + " 12 </LuaExtension>"},
        {"no Lua code", "<LuaExtension name=\"T\">" + good +
                            "<LuaFunctionDefinition name=\"Fine2\"></LuaFunctionDefinition></LuaExtension>"},
        {"name no Lua identifier", "<LuaExtension name=\"T\">" + good +
                                       "<LuaFunctionDefinition name=\"end\"><LuaCode> \"x=1\" </LuaCode>"
                                       "</LuaFunctionDefinition></LuaExtension>"},
        {"bad parameter attribute", "<LuaExtension name=\"T\">" + good +
                                        "<LuaFunctionDefinition name=\"Fine3\"><Signature> a Integer +Up+ "
                                        "</Signature></LuaFunctionDefinition></LuaExtension>"},
        {"empty file", ""},
    };
    for (const Case& c : cases) {
        EXPECT_THROW(LuaFunctionDefinition::Register(WriteFile("bad.olx", c.text)), Exception) << c.what;
        EXPECT_FALSE(FunctionRegistry::G()->Exists("Fine1")) << c.what;
    }
    // A file that does not exist also throws.
    EXPECT_THROW(LuaFunctionDefinition::Register(TestTempDir().toStdString() + "/missing.olx"), Exception);
}

TEST(LuaFunctionDefinitionTest, ForeignSectionsAreSkipped)
{
    std::string text = Extension("Skipper", "function Skipper(a) return a end");
    // Inserts, right after the opening LuaExtension line, a section with a nested section that
    // registration does not know; it is skipped whole, and the definition after it still
    // registers.
    text.insert(text.find('\n') + 1, "<Documentation> \"<p>page</p>\" <Nested> 1 </Nested> </Documentation>\n");
    LuaFunctionDefinition::Register(WriteFile("skip.olx", text));
    EXPECT_TRUE(FunctionRegistry::G()->Exists("Skipper"));
}

// Registering does not install into an interpreter: a new one has no global Twice until Install.
// The chunk-level local k stays reachable from Twice, so Twice(4) is 8 and 21 gives 42.
TEST(LuaFunctionDefinitionTest, InstallIntoOwnStateThenCall)
{
    LuaFunctionDefinition::Register(
        WriteFile("own.olx", Extension("Twice", "local k = 2\nfunction Twice(a)\n  return k * a\nend")));
    LuaState own;
    lua_getglobal(own.LL(), "Twice");
    EXPECT_TRUE(lua_isnil(own.LL(), -1));
    lua_pop(own.LL(), 1);
    auto* twice = static_cast<const LuaFunctionDefinition*>(FunctionRegistry::G()->Definitionp("Twice"));
    twice->Install(&own);
    own.Execute("assert(Twice(4) == 8)");
    EXPECT_EQ(CallInteger("Twice", {21}, &own), 42);
}

TEST(LuaFunctionDefinitionTest, InstallAndCallReportTheirErrors)
{
    struct Case {
        const char* what;
        std::string code;
        std::string message;
    } cases[] = {
        {"syntax", "function Bad(a)\n  return a +\nend", "error in Lua script: Bad: line 3: unexpected symbol near 'end'"},
        {"undefined", "function NotBad(a) return a end", "the Lua code does not define the function Bad"},
        {"runtime", "function Bad(a)\n\n  return nil .. a\nend",
         "error in Lua script: Bad: line 3: attempt to concatenate a nil value"},
        {"no result", "function Bad(a) end", "Bad returned no value for parameter r"},
        {"wrong type", "function Bad(a) return 'text' end", "Bad returned a value of another type for parameter r"},
    };
    for (const Case& c : cases) {
        LuaFunctionDefinition::Register(WriteFile("bad.olx", Extension("Bad", c.code)));
        LuaState own;
        try {
            CallInteger("Bad", {1}, &own);
            ADD_FAILURE() << c.what;
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), c.message) << c.what;
        }
        // Every failure leaves the interpreter's stack empty.
        EXPECT_EQ(lua_gettop(own.LL()), 0) << c.what;
    }
}

// Both parameters are InOut and both are given, so no AllocateValues is needed: Execute writes the
// swapped results back into a and b themselves.
TEST(LuaFunctionDefinitionTest, InOutParametersComeBack)
{
    LuaFunctionDefinition::Register(WriteFile(
        "inout.olx", Extension("Swap", "function Swap(a, b) return b, a end",
                               "a String +InOut+ b String +InOut+")));
    LuaState own;
    std::unique_ptr<Function> swap(FunctionRegistry::G()->Definitionp("Swap")->NewFunction());
    static_cast<LuaFunction*>(swap.get())->State(&own);
    String a("left"), b("right");
    swap->ParamValue(0, &a);
    swap->ParamValue(1, &b);
    swap->Execute();
    EXPECT_EQ(a.CValue(), "right");
    EXPECT_EQ(b.CValue(), "left");
    own.Execute("local x, y = orvane.Swap('1', '2'); assert(x == '2' and y == '1')");
    // Called from Lua, it ran in the calling interpreter only.
    std::lock_guard<std::recursive_mutex> lock(LuaState::G()->Mutex());
    lua_getglobal(LuaState::G()->LL(), "Swap");
    EXPECT_TRUE(lua_isnil(LuaState::G()->LL(), -1));
    lua_pop(LuaState::G()->LL(), 1);
    // Numbers where the signature expects String make the call from Lua fail.
    EXPECT_THROW(own.Execute("orvane.Swap(1, 2)"), Exception);
}

// Install does not run a plain script: counter is still nil afterwards. Each Evaluate runs the
// whole chunk, so two evaluations leave counter at 2, and a script has no variant, hence index -1.
TEST(LuaFunctionDefinitionTest, PlainScriptRunsAsAWhole)
{
    LuaPlainScript script("Setup");
    script.LuaCode("counter = (counter or 0) + 1");
    LuaState own;
    script.Install(&own);
    own.Execute("assert(counter == nil)");
    LuaFunction run(&script);
    run.State(&own);
    EXPECT_EQ(run.VariantIndex(), -1);
    run.Evaluate();
    run.Evaluate();
    own.Execute("assert(counter == 2)");
}

TEST(LuaFunctionDefinitionTest, TokenFormRoundTrips)
{
    LuaFunctionDefinition definition("Quote");
    definition.Section("Texts");
    definition.Package("Quoting");
    definition.TextDoc("Puts \"quotes\" around a text.");
    Signature signature("one");
    signature.Append("s", "String", Parameter::In);
    signature.Append("r", "String", Parameter::Out);
    definition.AppendVariant(signature);
    // The code holds double quotes, a backslash, a percent sign and a comment, so the written form
    // must escape them and read them back unchanged.
    definition.LuaCode("function Quote(s)\n  return '\"' .. s .. '\\\\' -- 100%\nend\n");
    TokenWriter tw(TokenWriter::String);
    definition.Write(tw);
    LuaFunctionDefinition back;
    TokenReader tr(TokenReader::String, tw.Str());
    back.Read(tr);
    EXPECT_TRUE(back.Equal(definition)) << tw.Str();

    // Code and a package name that are a single line break come back as such.
    definition.LuaCode("\n");
    definition.Package("\n");
    TokenWriter nw(TokenWriter::String);
    definition.Write(nw);
    TokenReader nr(TokenReader::String, nw.Str());
    back.Read(nr);
    EXPECT_EQ(back.LuaCode(), "\n") << nw.Str();
    EXPECT_EQ(back.Package(), "\n") << nw.Str();

    LuaPlainScript script("S");
    script.LuaCode("print(1)");
    TokenWriter sw(TokenWriter::String);
    script.Write(sw);
    // A plain script writes under its own section name, and NewOrvaneObject makes one from that
    // name that reads back equal.
    EXPECT_NE(sw.Str().find("<LuaPlainScript"), std::string::npos);
    std::unique_ptr<Type> made(NewOrvaneObject("LuaPlainScript"));
    TokenReader sr(TokenReader::String, sw.Str());
    made->Read(sr);
    EXPECT_TRUE(made->Equal(script));
    EXPECT_EQ(OrvaneTypeName(*made), "LuaPlainScript");
}

// Lua code that leaves the interpreter poisoned (full, its globals trapped, the string
// metatable changed): the program's own installs and calls still work, raw and protected,
// and a trap that loops ends in the instruction budget of the program's own call. Where
// even the reserve is too small an install fails with an exception, never past it.
TEST(LuaFunctionDefinitionTest, OwnInstallsAndCallsSurviveAPoisonedInterpreter)
{
    LuaFunctionDefinition::Register(WriteFile("add.olx", Extension("AddOne", "function AddOne(a) return a + 1 end")));
    LuaPlainScript script("Tally");
    script.LuaCode("rawset(_G, 'tally', (rawget(_G, 'tally') or 0) + 1)");
    // The limit is set to 32 << 20 bytes (32 MiB) for the loop and put back at the end, together
    // with the reserve.
    const std::size_t limit = LuaState::MemoryLimit();
    LuaState::MemoryLimit(std::size_t(32) << 20);
    // In order, the poisons: fill memory until an allocation fails under pcall, make every global
    // access raise an error, make every global access loop forever, and make string indexing loop
    // forever.
    const char* const poisons[] = {
        "u = {} pcall(function() for i = 1, 1e9 do u[i] = {i} end end)",
        "setmetatable(_G, {__newindex = function(t, k) error('strict: ' .. tostring(k)) end, "
        "__index = function(t, k) error('strict: ' .. tostring(k)) end})",
        "setmetatable(_G, {__newindex = function() while true do end end, __index = function() while true do end end})",
        "getmetatable('').__index = function() while true do end end",
    };
    for (const char* poison : poisons) {
        LuaState own;
        // Installed before: its code assigns a global that is there, past the trap.
        EXPECT_EQ(CallInteger("AddOne", {1}, &own), 2);
        own.Execute(poison);
        // Installed after the poison; the raw lookup below bypasses any metatable that the poison
        // set on _G.
        script.Install(&own);
        {
            std::lock_guard<std::recursive_mutex> lock(own.Mutex());
            lua_pushliteral(own.LL(), "Tally");
            lua_rawget(own.LL(), LUA_GLOBALSINDEX);
            EXPECT_TRUE(lua_isfunction(own.LL(), -1)) << poison;
            lua_pop(own.LL(), 1);
        }
        // In the full one the code of the user's gets no reserve: it may fail.
        if (std::string(poison).find("u = {}") == 0)
            continue;
        LuaFunction run(&script);
        run.State(&own);
        // The script uses only rawget and rawset, so the global traps do not touch it, and tally
        // ends at 1.
        run.Evaluate();
        EXPECT_EQ(CallInteger("AddOne", {41}, &own), 42) << poison;
        own.Execute("assert(rawget(_G, 'tally') == 1)");
    }
    // With no reserve, installing into the full interpreter must throw "not enough memory" and
    // leave the stack empty. Once u is freed and garbage is collected, the same install succeeds.
    LuaState::MemoryReserve(0);
    {
        LuaState own;
        own.Execute(poisons[0]);
        try {
            script.Install(&own);
            ADD_FAILURE() << "installed without a reserve";
        } catch (const Exception& e) {
            EXPECT_NE(e.Message().find("not enough memory"), std::string::npos) << e.Message();
        }
        EXPECT_EQ(lua_gettop(own.LL()), 0);
        own.Execute("u = nil collectgarbage()");
        script.Install(&own);
    }
    // Puts the reserve and the limit back for later tests.
    LuaState::MemoryReserve(LuaState::msDefaultMemoryReserve);
    LuaState::MemoryLimit(limit);
}
