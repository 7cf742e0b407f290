/*
 * Tests the Lua binding of the orvane library, one interpreter per test, with the function
 * registry loaded from the source tree's data file once for the whole suite. Run executes a chunk,
 * and Eval gives back one expression's value as a string. The tests edit generators, systems and
 * alphabets by name and by index, build vectors of them, and call each listed operation once
 * against known sizes. They also check error wording: every Lua error reaches C++ as an Exception.
 */
#include "luaorvane/luastate.h"

#include "orvane/base/consoleout.h"
#include "orvane/base/exception.h"
#include "orvane/base/registry.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <string>

using namespace orvane;

namespace {

// An interpreter with the registry's functions, where chunks report by return values.
class LuaCore : public testing::Test {
protected:
    // Static and run once per suite, so the registry file is read a single time and serves every
    // test's interpreter.
    static void SetUpTestSuite() { LoadRegistry(std::string(KEL_SOURCE_DIR) + "/data/liborvane.rti"); }
    // The chunk's one result as tostring() gives it.
    std::string Eval(const std::string& chunk)
    {
        lua_State* L = mLua.LL();
        // The chunk is wrapped as "return tostring(...)", so it must be a single expression; for
        // example "g:Size()" becomes "return tostring(g:Size())" and yields "2". Call with no
        // arguments and one result leaves that string on the top of the stack.
        LuaState::Load(L, "return tostring(" + chunk + ")", "test");
        LuaState::Call(L, 0, 1, "test");
        // The result is copied into a std::string before lua_pop, because the pointer from
        // lua_tostring points into Lua's own memory and is only good while the value stays on the
        // stack.
        std::string result = lua_tostring(L, -1);
        lua_pop(L, 1);
        return result;
    }
    // Errors in the chunk come back as Exception, which the EXPECT_THROW checks below rely on.
    void Run(const std::string& chunk) { mLua.Execute(chunk, "test"); }
    LuaState mLua;
};

TEST_F(LuaCore, EditsGeneratorsSystemsAndAlphabets)
{
    // The unnamed third state from InsState() is state 3, and DelState(3) removes it again, so two
    // states remain: idle as 1 and busy as 2. Transitions are set once by names and once by state
    // handles, to cover both forms.
    Run(R"(
        g = orvane.System()
        a = g:InsEvent("a")
        g:InsEvent("b")
        idle = g:InsState("idle")
        busy = g:InsState("busy")
        g:InsState()
        g:SetInitState("idle")
        g:SetMarkedState(idle)
        g:SetTransition("idle", "a", "busy")
        g:SetTransition(busy, "b", idle)
        g:SetControllable("a")
        g:ClrObservable("b")
        g:DelState(3)
        s = orvane.Alphabet()
        s:Insert("x")
        s:Insert("y")
        s:Erase("x")
    )");
    EXPECT_EQ(Eval("g:Size()"), "2");
    // Both sizes are 2, so the concatenation reads "22".
    EXPECT_EQ(Eval("g:AlphabetSize() .. g:TransRelSize()"), "22");
    // State 2 is named busy and idle has index 1, giving "busy1".
    EXPECT_EQ(Eval("g:StateName(2) .. g:StateIndex('idle')"), "busy1");
    EXPECT_EQ(Eval("table.concat(g:Alphabet(), ',')"), "a,b");
    EXPECT_EQ(Eval("table.concat(g:States(), ',') .. ';' .. table.concat(g:InitStates(), ',') .. ';' .. "
                   "table.concat(g:MarkedStates(), ',')"),
              "1,2;1;1");
    // The second transition is busy, b, idle, reported as state index, event name and state index:
    // "2b1".
    EXPECT_EQ(Eval("g:TransRel()[2][1] .. g:TransRel()[2][2] .. g:TransRel()[2][3]"), "2b1");
    EXPECT_EQ(Eval("g:ExistsTransition('idle', 'a', 'busy')"), "true");
    // Only a was made controllable and only b had observability cleared; forcible is false for a
    // by default.
    EXPECT_EQ(Eval("tostring(g:Controllable('a')) .. tostring(g:Observable('b')) .. tostring(g:Forcible('a'))"),
              "truefalsefalse");
    EXPECT_EQ(Eval("tostring(g:ExistsInitState(1)) .. tostring(g:ExistsMarkedState(2))"), "truefalse");
    EXPECT_EQ(Eval("s:Size() .. table.concat(s:Elements(), ',') .. tostring(s:Exists('x'))"), "1yfalse");
    // With idle-a-busy cleared, only busy-b-idle is left, and deleting b removes that one too: the
    // relation is empty, state 2 is renamed and one event remains.
    Run("g:ClrTransition(1, 'a', 2) g:StateName(2, 'working') g:DelEvent('b')");
    EXPECT_EQ(Eval("g:TransRelSize() .. g:StateName(2) .. g:AlphabetSize()"), "0working1");
    // A member of another type, and unknown states and events, are Lua errors.
    EXPECT_THROW(Run("s:InsState()"), Exception);
    EXPECT_THROW(Run("g:SetTransition('idle', 'nope', 'busy')"), Exception);
    EXPECT_THROW(Run("orvane.Generator():SetControllable('a')"), Exception);
}

// A function builds the vectors that the vector variants take: elements from 1, copies in
// and out, and only elements of the vector's kind.
TEST_F(LuaCore, VectorsOfGeneratorsAndAlphabets)
{
    // g gets the event "later" after it was pushed, so the stored copy keeps one event; v:At(1)
    // shows this below.
    Run(R"(
        v = orvane.GeneratorVector()
        g = orvane.Generator() g:InsEvent("a") g:InsState("x") g:SetInitState("x")
        s = orvane.System() s:InsEvent("b") s:InsState("y") s:SetInitState("y")
        v:PushBack(g) v:PushBack(s)
        g:InsEvent("later")
        w = orvane.EventSetVector()
        for _, ev in ipairs({"a", "b"}) do local e = orvane.Alphabet() e:Insert(ev) w:PushBack(e) end
    )");
    EXPECT_EQ(Eval("v:Size() .. w:Size()"), "22");
    // Index 1 is the first element, and the element pushed as a System keeps that type name.
    EXPECT_EQ(Eval("v:At(1):AlphabetSize() .. v:At(2):TypeName()"), "1System");
    // Parallel over alphabets {a} and {b} has two events, and the union of the two one-event sets
    // has size 2.
    EXPECT_EQ(Eval("orvane.Parallel(v):AlphabetSize() .. orvane.SetUnion(w):Size()"), "22");
    // For a vector of size 2, indices 0 and 3 are out of range; an alphabet in a generator vector,
    // a generator in an event set vector and a plain number are each rejected.
    for (const char* bad : {"v:At(0)", "v:At(3)", "v:PushBack(orvane.Alphabet())", "w:PushBack(g)", "v:PushBack(1)"})
        EXPECT_THROW(Run(bad), Exception) << bad;
    try {
        Run("v:PushBack(orvane.Alphabet())");
    } catch (const Exception& e) {
        // The message names both the vector's kind and the element kind it takes.
        EXPECT_NE(e.Message().find("a GeneratorVector takes a Generator"), std::string::npos) << e.Message();
    }
}

TEST_F(LuaCore, EveryFunctionOnce)
{
    Run(R"(
        m1 = orvane.System() m1:InsEvent("alpha_1") m1:InsEvent("beta_1")
        m1:InsState("Idle") m1:InsState("Busy") m1:SetInitState("Idle") m1:SetMarkedState("Idle")
        m1:SetTransition("Idle", "alpha_1", "Busy") m1:SetTransition("Busy", "beta_1", "Idle")
        m1:SetControllable("alpha_1")
        m2 = orvane.System() m2:InsEvent("alpha_2") m2:InsEvent("beta_2")
        m2:InsState("Idle") m2:InsState("Busy") m2:SetInitState("Idle") m2:SetMarkedState("Idle")
        m2:SetTransition("Idle", "alpha_2", "Busy") m2:SetTransition("Busy", "beta_2", "Idle")
        m2:SetControllable("alpha_2")
        spec = orvane.System() spec:InsEvent("beta_1") spec:InsEvent("alpha_2")
        spec:InsState("Empty") spec:InsState("Full") spec:SetInitState("Empty") spec:SetMarkedState("Empty")
        spec:SetTransition("Empty", "beta_1", "Full") spec:SetTransition("Full", "alpha_2", "Empty")
        p = orvane.Parallel(m1, m2)
        contr = orvane.Alphabet() contr:Insert("alpha_1") contr:Insert("alpha_2")
        obs = orvane.Alphabet() obs:Insert("alpha_1") obs:Insert("alpha_2") obs:Insert("beta_2")
    )");
    // Worked sizes: m1 and m2 have disjoint alphabets, so Parallel gives 2 × 2 = 4 states, while
    // Product(m1, m1) synchronises on every event and stays at 2. contr is {alpha_1, alpha_2} and
    // obs adds beta_2, so union 3, intersection 2 and obs minus contr 1.
    struct Row {
        const char* mChunk;
        const char* mResult;
    } rows[] = {
        {"orvane.Parallel(m1, m2):Size()", "4"},
        {"orvane.Product(m1, m1):Size()", "2"},
        {"orvane.Project(p, contr):Size()", "4"},
        {"orvane.Deterministic(p):Size()", "4"},
        {"orvane.StateMin(p):Size()", "4"},
        {"orvane.Accessible(p):Size()", "4"},
        {"orvane.Coaccessible(p):Size()", "4"},
        {"orvane.Trim(p):Size()", "4"},
        {"orvane.IsTrim(p)", "true"},
        {"orvane.IsDeterministic(p)", "true"},
        {"orvane.SetUnion(contr, obs):Size()", "3"},
        {"orvane.SetIntersection(contr, obs):Size()", "2"},
        {"orvane.SetDifference(obs, contr):Size()", "1"},
        {"orvane.SupConClosed(p, spec):Size()", "6"},
        {"orvane.SupConClosed(p, contr, spec):Size()", "6"},
        {"orvane.SupConCmplClosed(p, spec):Size()", "6"},
        {"orvane.SupConNormClosed(p, contr, obs, spec):Size()", "3"},
        {"orvane.SupConNormCmplClosed(p, contr, obs, spec):Size()", "0"},
        {"orvane.IsControllable(p, orvane.SupConClosed(p, spec))", "true"},
        {"orvane.IsControllable(p, spec)", "false"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(Eval(row.mChunk), row.mResult) << row.mChunk;
    // SupConClosed with a single argument matches none of its signatures, and the message names
    // the function.
    try {
        Run("orvane.SupConClosed(p)");
        ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
        EXPECT_NE(std::string(e.what()).find("no variant of SupConClosed"), std::string::npos) << e.what();
    }
}

// A generator made in Lua has no name: an error says so instead of leaving a gap where
// the name would be.
TEST_F(LuaCore, ErrorsCallAGeneratorWithoutNameUnnamed)
{
    // s has two a-transitions out of y, so it is not deterministic; p is a one-state self-loop on
    // a.
    Run(R"(
        p = orvane.System() p:InsEvent("a") p:InsState("x") p:SetInitState("x") p:SetTransition("x", "a", "x")
        s = orvane.Generator() s:InsEvent("a") s:InsState("y") s:InsState("z") s:SetInitState("y")
        s:SetTransition("y", "a", "y") s:SetTransition("y", "a", "z")
    )");
    struct Row {
        const char* mChunk;
        const char* mMessage;
    } rows[] = {
        {"orvane.SupConClosed(p, s)", "argument Specification: an unnamed generator is not deterministic"},
        {"orvane.IsControllable(p, s)", "argument Sup: an unnamed generator is not deterministic"},
        {"p:SetInitState('nowhere')", "state nowhere not found in an unnamed generator"},
        {"p:SetTransition('x', 'b', 'x')", "event b not found in an unnamed generator"},
        {"p:StateName(7, 'w')", "state 7 not found in an unnamed generator"},
    };
    // Every row must throw; a row that runs without error is recorded as a failure, and the loop
    // goes on to the next row.
    for (const Row& row : rows) {
        try {
            Run(row.mChunk);
            ADD_FAILURE() << row.mChunk << ": no error";
        } catch (const Exception& e) {
            EXPECT_NE(std::string(e.what()).find(row.mMessage), std::string::npos) << row.mChunk << ": " << e.what();
            // A double space after "generator" would mean an empty name was printed where the name
            // goes.
            EXPECT_EQ(std::string(e.what()).find("generator  "), std::string::npos) << e.what();
        }
    }
}

} // namespace
