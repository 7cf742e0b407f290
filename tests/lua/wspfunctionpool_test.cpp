// The function pool: names kept apart from registered functions, definitions by name,
// installation into Lua, loading a code file into a new item, and the insert menus.
#include "functionfixture.h"

#include "mokrel/mokstyle.h"
#include "luaorvane/luastate.h"

#include "scriptedprompt.h"

#include <lua.hpp>

#include <QFile>
#include <QMenu>

namespace {

bool Defined(orvane::LuaState& state, const char* name)
{
    lua_getglobal(state.LL(), name);
    const bool defined = lua_isfunction(state.LL(), -1);
    lua_pop(state.LL(), 1);
    return defined;
}

QStringList Texts(const QMenu* menu)
{
    QStringList texts;
    for (QAction* action : menu->actions())
        texts << (action->isSeparator() ? "-" : action->text());
    return texts;
}

} // namespace

TEST_F(FunctionTest, PoolKeepsRegisteredNamesApartAndFindsDefinitions)
{
    EXPECT_EQ(mPool.Append(), 0);
    EXPECT_EQ(mPool.At(0)->Name(), "LuaFunction_1");
    EXPECT_FALSE(mPool.At(0)->Modified());
    EXPECT_FALSE(mPool.ValidNewName("Registered"));
    EXPECT_FALSE(mPool.Rename("LuaFunction_1", "Registered"));
    EXPECT_EQ(mPool.Insert(0, "Registered"), -1);
    EXPECT_EQ(mPool.Insert(0, new WspItem), -1);

    EXPECT_EQ(mPool.Definition("LuaFunction_1"), mPool.At(0)->FunctionDefinition());
    EXPECT_EQ(mPool.Definition("Registered"), MokFunctionRegistry::Definition("Registered"));
    EXPECT_EQ(mPool.Definition("Nothing"), nullptr);
}

// The second of three fails: the first is in, the third is not, and the console says
// which one failed and why. An empty function stops nothing.
TEST_F(FunctionTest, InstallationStopsAtTheFirstFailureWithOneWarning)
{
    Add("Empty", "");
    Add("First", "function First() return 1 end");
    Add("Second", "error('broken on purpose')");
    Add("Third", "function Third() end");
    orvane::LuaState state;
    ConsoleCapture console;
    mPool.LuaInstall(&state);
    EXPECT_TRUE(Defined(state, "First"));
    EXPECT_FALSE(Defined(state, "Third"));
    ASSERT_EQ(console.mLines.size(), 1u);
    EXPECT_NE(console.mLines.front().find("\"Second\""), std::string::npos) << console.mLines.front();
    EXPECT_NE(console.mLines.front().find("broken on purpose"), std::string::npos) << console.mLines.front();
}

TEST_F(FunctionTest, AppendFromFileByItsCases)
{
    const QString dir = TestTempDir();
    QFile source(dir + "/fresh.lua");
    ASSERT_TRUE(source.open(QIODevice::WriteOnly));
    source.write("print('fresh')\n");
    source.close();
    orvane::LuaFunctionDefinition registered("Registered");
    registered.Write(MokStyle::LfnFromQStr(dir + "/registered.rti"));
    orvane::LuaFunctionDefinition hollow("Hollow");
    hollow.Write(MokStyle::LfnFromQStr(dir + "/hollow.rti"));
    QFile broken(dir + "/broken.rti");
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("<LuaFunctionDefinition> <LuaCode>");
    broken.close();

    ScriptedPrompt prompt;
    // Cancelled: nothing, no box.
    EXPECT_EQ(mPool.UserAppendFromFile(), -1);
    ASSERT_EQ(prompt.mRequests.size(), 1);
    EXPECT_EQ(prompt.mRequests.at(0).mTitle, "Load Lua Code from file");
    EXPECT_EQ(prompt.mRequests.at(0).mFilters,
              (QStringList{"Lua scripts (*.lua)", "Lua functions (*.rti)", "Any File (*.*)"}));
    EXPECT_TRUE(prompt.mMessages.isEmpty());

    // A ".lua" file is a script named after the file.
    prompt.mFiles << QStringList{dir + "/fresh.lua"};
    EXPECT_EQ(mPool.UserAppendFromFile(), 0);
    EXPECT_TRUE(mPool.At("fresh")->IsPlainScript());

    // The same name again, a registered name, an unreadable file: a box each, nothing added.
    prompt.mFiles << QStringList{dir + "/fresh.lua"} << QStringList{dir + "/registered.rti"}
                  << QStringList{dir + "/broken.rti"};
    EXPECT_EQ(mPool.UserAppendFromFile(), -1);
    EXPECT_EQ(mPool.UserAppendFromFile(), -1);
    EXPECT_EQ(mPool.UserAppendFromFile(), -1);
    ASSERT_EQ(prompt.mMessages.size(), 3);
    EXPECT_EQ(prompt.mMessages.at(0).mText, "Failed to load function from file");
    EXPECT_TRUE(prompt.mMessages.at(0).mInformative.startsWith("Function \"fresh\" already exists."));
    EXPECT_EQ(prompt.mMessages.at(1).mText, "Failed to load function from file");
    EXPECT_EQ(prompt.mMessages.at(2).mText, "Cannot read file " + dir + "/broken.rti");
    EXPECT_TRUE(prompt.mMessages.at(2).mInformative.startsWith("libORVANE Error: "));
    EXPECT_EQ(mPool.Size(), 1);

    // A pool item of the name without definition: its row, and the pool unchanged.
    // (An item without a model: the registry had no model type when it was made.)
    MokTypeRegistry::RegisterModel("LuaFunctionDefinition", [] { return nullptr; });
    auto* script = new WspFunction;
    MokRegisterModels();
    EXPECT_FALSE(script->Visual());
    script->Name("Hollow");
    ASSERT_EQ(mPool.Append(script), 1);
    prompt.mFiles << QStringList{dir + "/hollow.rti"};
    EXPECT_EQ(mPool.UserAppendFromFile(), 1);
    EXPECT_EQ(mPool.Size(), 2);
    EXPECT_EQ(mPool.At(1), script);
}

TEST_F(FunctionTest, InsertMenusListRegistryAndPool)
{
    WspFunctionInsertMenu menus(&mPool);
    EXPECT_EQ(menus.OperationMenu()->title(), "Insert Operation");
    QStringList sections;
    for (QAction* action : menus.OperationMenu()->actions())
        if (action->menu())
            sections << action->menu()->title();
    QStringList expected = MokTypeRegistry::Sections();
    expected.sort();
    if (expected.removeAll("CoreOrvane"))
        expected.prepend("CoreOrvane");
    for (const QString& section : qAsConst(expected))
        if (MokFunctionRegistry::Functions(section).isEmpty())
            expected.removeAll(section);
    EXPECT_EQ(sections, expected);

    auto show = [&menus] { QMetaObject::invokeMethod(menus.LuaCodeMenu(), "aboutToShow"); };
    show();
    EXPECT_EQ(Texts(menus.LuaCodeMenu()), (QStringList{"New Lua Script", "New Lua Function", "Load From File ..."}));
    Add("b", "");
    Add("A", "");
    show();
    EXPECT_EQ(Texts(menus.LuaCodeMenu()),
              (QStringList{"New Lua Script", "New Lua Function", "Load From File ...", "-", "A", "b"}));
    EXPECT_EQ(menus.LuaCodeMenu()->actions().last()->property("Function").toString(), "b");
    // Asked by anyone else, the menu stays as it is.
    Add("c", "");
    menus.UpdateExtMenu();
    EXPECT_EQ(menus.LuaCodeMenu()->actions().size(), 6);
}
