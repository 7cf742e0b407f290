#include "variablefixture.h"
#include "testitem.h"

#include "luaorvane/luastate.h"
#include "orvane/base/exception.h"

#include "userdriver.h"

#include <lua.hpp>

#include <QCoreApplication>

#include <atomic>
#include <future>
#include <thread>

class WspVariableLuaTest : public VariableTest {
protected:
    void SetUp() override
    {
        VariableTest::SetUp();
        mPool = std::make_unique<WspVariablePool>();
        mN = mPool->At(mPool->InsertType(0, "Integer"));
        mN->Name("n");
        mN->Value(7);
        mG = mPool->At(mPool->InsertType(1, "Generator"));
        mG->Name("G");
        mG->OrvaneObject(NewGenerator());
        mG->Commit();
        mN->Modified(false);
    }

    static void Run(const std::string& chunk) { orvane::LuaState::G()->Execute(chunk, "test"); }

    // The error message of a chunk that must fail.
    static std::string Error(const std::string& chunk)
    {
        try {
            Run(chunk);
        } catch (const orvane::Exception& exception) {
            return exception.Message();
        }
        return "no error";
    }

    std::unique_ptr<WspVariablePool> mPool;
    WspVariable* mN;
    WspVariable* mG;
};

TEST_F(WspVariableLuaTest, GetAndSet)
{
    Run("assert(workspace.n() == 7)");
    Run("workspace.n(12)");
    EXPECT_EQ(mN->IntegerValue(), 12);
    EXPECT_TRUE(mN->Modified());
    Run("assert(workspace['.get_value'](workspace['.pool'], 'n') == 12)");
    Run("local g = workspace.G() assert(g:TypeName() == 'Generator') workspace.G(g)");
    EXPECT_EQ(GeneratorOf(mG)->Size(), 2u);
    EXPECT_EQ(mG->OrvaneObject(), mG->Model()->OrvaneObject());
    // Two arguments: nothing happens.
    Run("assert(workspace.n(1, 2) == nil)");
    EXPECT_EQ(mN->IntegerValue(), 12);
}

TEST_F(WspVariableLuaTest, Errors)
{
    struct Case {
        const char* chunk;
        const char* message;
    };
    lua_State* L = orvane::LuaState::G()->LL();
    int notAPool = 0;
    lua_pushlightuserdata(L, &notAPool);
    lua_setglobal(L, "fake");
    const Case cases[] = {
        {"workspace.n('abc')", "WspSetValue: orvane type mismatch: \"n\" holds Integer, not String"},
        {"workspace.n(true)", "WspSetValue: orvane type mismatch: \"n\" holds Integer, not Boolean"},
        {"workspace.n({})", "WspSetValue: failed to retrieve value"},
        {"workspace['.get_value'](workspace['.pool'])", "WspGetValue: two arguments required"},
        {"workspace['.set_value'](workspace['.pool'], 'n')", "WspSetValue: three arguments required"},
        {"workspace['.get_value'](1, 'n')", "WspGetValue: first arg must specify vbariable pool"},
        {"workspace['.get_value'](io.stdout, 'n')", "WspGetValue: first arg must specify vbariable pool"},
        {"workspace['.get_value'](fake, 'n')", "WspGetValue: first arg must specify vbariable pool"},
        {"workspace['.set_value'](fake, 'n', 1)", "WspSetValue: first arg must specify variable pool"},
        {"workspace['.get_value'](workspace['.pool'], {})", "WspGetValue: scond arg must specify variable"},
        {"workspace['.set_value'](workspace['.pool'], {}, 1)", "WspSetValue: scond arg must specify the variable"},
        {"workspace['.get_value'](workspace['.pool'], 5)", "WspGetValue: failed to retrieve variable"},
        {"workspace['.set_value'](workspace['.pool'], 'nobody', 1)", "WspSetValue: failed to locate variable"},
    };
    for (const Case& c : cases) {
        const std::string error = Error(c.chunk);
        EXPECT_NE(error.find(c.message), std::string::npos) << c.chunk << ": " << error;
    }
    EXPECT_EQ(mN->IntegerValue(), 7);
    EXPECT_FALSE(mN->Modified());
}

// A change sets only its own entries: what Lua code keeps in the table stays, until the
// pool is made anew. A table that Lua code put in its place is made anew at the next change.
TEST_F(WspVariableLuaTest, TableFollowsThePool)
{
    ConsoleCapture console;
    Run("workspace.extra = 1 kept = workspace");
    ASSERT_TRUE(mPool->Rename("n", "m"));
    ASSERT_GE(mPool->Insert(0, QString("first")), 0);
    ASSERT_TRUE(mPool->Erase("G"));
    Run("assert(workspace == kept and workspace.extra == 1)");
    Run("assert(workspace.n == nil and workspace.m() == 7 and workspace.G == nil and workspace.first)");
    Run("workspace = {}");
    ASSERT_TRUE(mPool->Rename("m", "n"));
    Run("assert(workspace.n() == 7 and type(workspace.first) == 'function' and workspace['.pool'])");
    mPool->Clear();
    Run("local k = 0 for _ in pairs(workspace) do k = k + 1 end assert(k == 3)");
    EXPECT_TRUE(console.mLines.empty());
}

// A worker running Lua holds the interpreter: the table is rebuilt after it has left, and
// a value it stores is committed in the GUI thread. The GUI thread goes on with its events
// meanwhile, as it does in the program while a worker runs.
TEST_F(WspVariableLuaTest, WorkerThread)
{
    std::promise<void> started;
    std::promise<void> proceed;
    std::atomic<bool> finished{false};
    std::thread worker([&] {
        std::lock_guard<std::recursive_mutex> lock(orvane::LuaState::G()->Mutex());
        started.set_value();
        proceed.get_future().wait();
        Run("workspace.n(21) assert(workspace.n() == 21) workspace.G(workspace.G())");
        finished = true;
    });
    started.get_future().wait();
    ASSERT_EQ(mPool->Append("late"), 2);
    mPool->At(2)->OrvaneType("Integer");
    proceed.set_value();
    EXPECT_TRUE(UserDriver::WaitFor([&finished] { return finished.load(); }));
    worker.join();
    // The commit is queued to the GUI thread.
    EXPECT_TRUE(UserDriver::WaitFor([this] { return mN->Modified(); }));
    EXPECT_EQ(mN->IntegerValue(), 21);
    // Reading takes in what is not committed yet: the model holds it then.
    const orvane::Type* held = mG->OrvaneObject();
    EXPECT_EQ(held, mG->Model()->OrvaneObject());
    EXPECT_EQ(GeneratorOf(mG)->Size(), 2u);
    // The table is rebuilt once the worker has left the interpreter.
    EXPECT_TRUE(UserDriver::WaitFor([] { return Error("assert(workspace.late)") == "no error"; }));
    Run("workspace.late(3)");
    EXPECT_EQ(mPool->At("late")->IntegerValue(), 3);
}

// A worker writes in a loop what it reads, while the GUI thread commits the values and
// copies the variables' values as its windows do: the worker's values share nothing with
// the GUI thread's (under the sanitizers this once corrupted the heap). The commits come in
// the order written, and the last value is the one kept.
TEST_F(WspVariableLuaTest, WorkerWritesInALoopWhileTheGuiThreadCommits)
{
    WspVariable* copy = mPool->At(mPool->InsertType(2, "Generator"));
    copy->Name("H");
    // Below every value written, so that the first commit counts as in order.
    mN->Value(0);
    std::atomic<bool> finished{false};
    std::thread worker([&finished] {
        const std::unique_lock<std::recursive_mutex> lock = orvane::LuaState::G()->Acquire();
        Run("for i = 1, 3000 do workspace.H(workspace.G()) workspace.n(i) end");
        finished = true;
    });
    int last = 0;
    bool ordered = true;
    const auto progress = [&] {
        const std::unique_ptr<orvane::Type> shown(mG->OrvaneObject()->Copy());
        const std::unique_ptr<orvane::Type> written(copy->OrvaneObject()->Copy());
        ordered = ordered && mN->IntegerValue() >= last;
        last = mN->IntegerValue();
        return finished.load();
    };
    EXPECT_TRUE(UserDriver::WaitFor(progress, 60000));
    worker.join();
    EXPECT_TRUE(UserDriver::WaitFor([this] { return mN->IntegerValue() == 3000; }));
    EXPECT_TRUE(ordered);
    EXPECT_EQ(GeneratorOf(copy)->Size(), 2u);
    EXPECT_EQ(GeneratorOf(copy)->Name(), "H");
    const orvane::Type* held = copy->OrvaneObject();
    EXPECT_EQ(held, copy->Model()->OrvaneObject());
    EXPECT_TRUE(copy->Modified());
}

// Accessors called by a worker while the GUI thread inserts, renames and removes other
// variables: the worker finds its variables through an index of its own, so nothing it
// reads changes under it (a ThreadSanitizer build sees no race here).
TEST_F(WspVariableLuaTest, WorkerLooksUpWhileThePoolChanges)
{
    std::atomic<bool> stop{false};
    std::atomic<int> calls{0};
    std::atomic<int> wrong{0};
    std::thread worker([&] {
        while (!stop) {
            try {
                Run("assert(workspace['.get_value'](workspace['.pool'], 'n') == 7)");
            } catch (const orvane::Exception&) {
                ++wrong;
            }
            ++calls;
        }
    });
    for (int i = 0; i < 200 || calls < 50; ++i) {
        const QString name = QString("v%1").arg(i);
        const int row = mPool->Append(name);
        ASSERT_GE(row, 0);
        ASSERT_TRUE(mPool->Rename(name, name + "_r"));
        ASSERT_TRUE(mPool->Erase(name + "_r"));
        QCoreApplication::processEvents();
    }
    stop = true;
    worker.join();
    EXPECT_EQ(wrong, 0);
}

// A variable that Lua code cannot name (a keyword) ends the installation at its row, with
// the warning: the variables before it have accessors, it and those after it have none.
TEST_F(WspVariableLuaTest, AKeywordEndsTheInstallationAtItsRow)
{
    ConsoleCapture console;
    const int row = mPool->Insert(1, QString("end"));
    ASSERT_EQ(row, 1);
    mPool->At(row)->OrvaneType("Integer");
    Run("assert(workspace.n() == 7 and rawget(workspace, 'end') == nil and workspace.G == nil)");
    ASSERT_FALSE(console.mLines.empty());
    for (const std::string& line : console.mLines)
        EXPECT_EQ(line, "ORVANE_WARNING:   Workspace: could not install access functions\n");
    ASSERT_TRUE(mPool->Erase("end"));
    Run("assert(workspace.G():TypeName() == 'Generator')");
}

// While a read holds the table, the pool's changes leave it as it is; the release installs
// it once with all of them.
TEST_F(WspVariableLuaTest, AHeldTableIsInstalledAtTheRelease)
{
    mPool->HoldLuaInstall(true);
    ASSERT_EQ(mPool->Append("late"), 2);
    ASSERT_TRUE(mPool->Rename("n", "m"));
    Run("assert(workspace.late == nil and workspace.m == nil and type(workspace.n) == 'function')");
    mPool->HoldLuaInstall(false);
    Run("assert(workspace.n == nil and workspace.m() == 7 and type(workspace.late) == 'function')");
}

// A worker reads every variable, each for the first time, while the GUI thread does not
// come round: each read copies what the GUI thread made ready after the variable changed.
TEST_F(WspVariableLuaTest, AWorkerReadsWithoutWaitingForTheGuiThread)
{
    for (int i = 0; i < 50; ++i)
        mPool->At(mPool->InsertType(mPool->Size(), "Integer"))->Value(i);
    mN->Value(8);
    QCoreApplication::processEvents();
    auto reads = std::async(std::launch::async, [] {
        std::lock_guard<std::recursive_mutex> lock(orvane::LuaState::G()->Mutex());
        Run("local sum = 0 for i = 3, 52 do sum = sum + workspace['Integer_' .. i]() end "
            "assert(sum == 49 * 50 / 2 and workspace.n() == 8 and workspace.G():Size() == 2)");
    });
    // Not waiting would leave the worker waiting for this thread for good.
    const bool inTime = reads.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
    while (reads.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready)
        QCoreApplication::processEvents();
    EXPECT_TRUE(inTime);
    EXPECT_NO_THROW(reads.get());
}

// While the GUI thread gives a variable one value after another, a worker reading it sees
// each time one of them whole.
TEST_F(WspVariableLuaTest, AReadDuringAWriteSeesOneValueWhole)
{
    WspVariable* text = mPool->At(mPool->InsertType(2, "String"));
    text->Name("text");
    const QString as(4000, 'a');
    const QString bs(6000, 'b');
    text->Value(as);
    QCoreApplication::processEvents();
    std::atomic<bool> stop{false};
    std::atomic<int> reads{0};
    std::thread worker([&] {
        while (!stop) {
            std::lock_guard<std::recursive_mutex> lock(orvane::LuaState::G()->Mutex());
            try {
                Run("local t = workspace.text() "
                    "assert(t == string.rep('a', 4000) or t == string.rep('b', 6000)) "
                    "local g = workspace.G() assert(g:Size() == 2 or g:Size() == 3)");
            } catch (const orvane::Exception& exception) {
                ADD_FAILURE() << exception.Message();
            }
            ++reads;
        }
    });
    for (int i = 0; i < 300 || reads < 100; ++i) {
        text->Value(i % 2 ? as : bs);
        orvane::vGenerator* generator = NewGenerator();
        if (i % 2 == 0)
            generator->InsState("x3");
        mG->OrvaneObject(generator);
        mG->Commit();
        QCoreApplication::processEvents();
    }
    stop = true;
    worker.join();
}
