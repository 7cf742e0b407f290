// The Lua function item: both kinds, records, loading and saving definition files with
// their naming rules, PlainScript() under an open window, and the context menu.
#include "functionfixture.h"

#include "workspace/wspitemview.h"
#include "workspace/wspitemwindow.h"

#include "mokrel/mokview.h"

#include "mokrel/mokstyle.h"
#include "orvane/base/tokenreader.h"
#include "orvane/base/tokenwriter.h"

#include <QMenu>
#include <QPointer>

namespace {

std::string Record(WspFunction& function)
{
    orvane::TokenWriter tw(orvane::TokenWriter::String);
    function.Write(tw, QString());
    return tw.Str();
}

void ReadRecord(WspFunction& function, const std::string& text)
{
    orvane::TokenReader tr(orvane::TokenReader::String, text);
    function.Read(tr, QString());
}

} // namespace

TEST_F(FunctionTest, KindsCarryTheirFileSettings)
{
    WspFunction function;
    EXPECT_EQ(function.type(), int(TypeWspFunction));
    EXPECT_TRUE(function.Visual());
    EXPECT_TRUE(function.Persistent());
    EXPECT_FALSE(function.IsPlainScript());
    EXPECT_EQ(function.DefaultSuffix(), "rti");
    EXPECT_EQ(function.FileFilters(), (QStringList{"Lua functions (*.rti)", "Any File (*.*)"}));
    function.PlainScript();
    EXPECT_TRUE(function.IsPlainScript());
    EXPECT_EQ(function.DefaultSuffix(), "lua");
    EXPECT_EQ(function.FileFilters(), (QStringList{"Lua scripts (*.lua)", "Any File (*.*)"}));
    EXPECT_EQ(function.FileDialogTitle(), "Lua Script \"%1\"");
    EXPECT_FALSE(function.Modified());
}

TEST_F(FunctionTest, RecordsRoundTripWhateverTheyHoldBeside)
{
    for (bool script : {false, true}) {
        WspFunction function;
        function.Name("Code");
        if (script)
            function.PlainScript();
        LuaModel(&function)->Code("function Code() return 3 end");
        function.Shown(true);
        const std::string record = Record(function);

        WspFunction copy;
        ReadRecord(copy, record);
        EXPECT_EQ(copy.Name(), "Code");
        EXPECT_EQ(copy.IsPlainScript(), script);
        EXPECT_EQ(LuaModel(&copy)->Code(), "function Code() return 3 end");
        EXPECT_TRUE(copy.Shown());
        EXPECT_TRUE(copy.Persistent());
        EXPECT_EQ(copy.FunctionDefinition()->Name(), "Code");
    }
    // "Shown" after the model's section and unknown tokens between: the same function.
    WspFunction function;
    function.Name("Other");
    LuaModel(&function)->Code("function Other() end");
    std::string record = Record(function);
    const std::size_t end = record.rfind("</WspLuaFunction>");
    record.insert(end, " +Shown+ 17 \"stray\" ");
    record.insert(record.find("Other") + 5, " +Unknown+ ");
    WspFunction copy;
    ReadRecord(copy, record);
    EXPECT_TRUE(copy.Shown());
    EXPECT_EQ(LuaModel(&copy)->Code(), "function Other() end");
}

// A record stores its name twice; Lua knows the function by the item's name.
TEST_F(FunctionTest, ObjectTakesTheRecordsItemName)
{
    WspFunction function;
    ReadRecord(function, "<WspLuaFunction> Listed <MokLuaFunctionDefinition> <LuaFunctionDefinition name=\"Stored\">"
                         "<LuaCode> \"function Listed() end\" </LuaCode> </LuaFunctionDefinition>"
                         "</MokLuaFunctionDefinition> </WspLuaFunction>");
    EXPECT_EQ(function.FunctionDefinition()->Name(), "Listed");
}

TEST_F(FunctionTest, LoadingNamesByTheRulesInAndOutsideAPool)
{
    const QString dir = TestTempDir();
    WspFunction* taken = Add("Taken", "function Taken() end");
    WspFunction* inPool = Add("InPool", "");
    orvane::LuaFunctionDefinition definition("Taken");
    definition.LuaCode("function Taken() return 2 end");
    definition.Write(MokStyle::LfnFromQStr(dir + "/taken.rti"));
    orvane::LuaFunctionDefinition anonymous;
    anonymous.LuaCode("function mine() end");
    anonymous.Write(MokStyle::LfnFromQStr(dir + "/mine.rti"));

    // Outside a pool the file names the item.
    WspFunction loose;
    loose.ImportFile(dir + "/mine.rti", QString());
    EXPECT_EQ(loose.Name(), "mine");
    EXPECT_FALSE(loose.Modified());

    // Inside, the item keeps its name and gives it to the object.
    inPool->ImportFile(dir + "/taken.rti", QString());
    EXPECT_EQ(inPool->Name(), "InPool");
    EXPECT_EQ(inPool->FunctionDefinition()->Name(), "InPool");
    EXPECT_EQ(LuaModel(inPool)->Code(), "function Taken() return 2 end");

    // LoadDefinition takes the file's name when the pool lets it.
    EXPECT_EQ(inPool->LoadDefinition(dir + "/taken.rti"), 2);
    EXPECT_EQ(inPool->Name(), "InPool");
    EXPECT_EQ(inPool->FunctionDefinition()->Name(), "InPool");
    EXPECT_EQ(inPool->LoadDefinition(dir + "/mine.rti"), 0);
    EXPECT_EQ(inPool->Name(), "mine");
    EXPECT_EQ(inPool->LoadDefinition(dir + "/missing.rti"), 1);
    EXPECT_EQ(taken->Name(), "Taken");

    EXPECT_EQ(taken->SaveDefinition(dir + "/saved.rti"), 0);
    EXPECT_EQ(taken->SaveDefinition(""), 1);
    WspFunction back;
    EXPECT_EQ(back.LoadDefinition(dir + "/saved.rti"), 0);
    EXPECT_EQ(back.Name(), "Taken");
    EXPECT_EQ(LuaModel(&back)->Code(), "function Taken() end");
}

// The window's editor shows the old model: the window closes before the model goes and
// opens again on the new one.
TEST_F(FunctionTest, PlainScriptUnderAnOpenWindowReopensIt)
{
    WspFunction* function = Add("Shown", "function Shown() end");
    QPointer<WspItemWindow> window;
    QObject shell;
    // Counted, not compared by address: a new window may take the deleted one's memory.
    int opened = 0;
    QObject::connect(&mPool, &WspPool::ShowItemRequest, &shell, [&window, &opened, function](const QString&, bool show) {
        delete window;
        if (show) {
            window = new WspItemWindow(function);
            ++opened;
        }
    });
    function->ShowItem(true);
    ASSERT_TRUE(window);
    function->PlainScript();
    ASSERT_TRUE(window);
    EXPECT_EQ(opened, 2);
    EXPECT_TRUE(function->Shown());
    auto* view = qobject_cast<MokView*>(window->View()->MainWidget());
    ASSERT_TRUE(view);
    EXPECT_EQ(view->Model(), function->Model());
    LuaModel(function)->Code("print(1)");
    function->Flush();
    delete window;
}

TEST_F(FunctionTest, ContextMenuOffersShowLoadAndSave)
{
    WspFunction* function = Add("Menu", "");
    std::unique_ptr<QMenu> menu(function->NewContextMenu());
    QStringList texts;
    for (QAction* action : menu->actions())
        texts << (action->isSeparator() ? "-" : action->text());
    EXPECT_EQ(texts, (QStringList{"Show \"Menu\"", "-", "Load from File ...", "Save to File ..."}));
    EXPECT_TRUE(menu->actions().first()->isEnabled());
}

// Renaming a function renames the statement that defines it, and nothing else, so that
// the code still installs; a script defines nothing by its code and keeps it.
TEST_F(FunctionTest, RenamingRenamesTheDefiningStatement)
{
    struct Case {
        QString code;
        QString renamed;
    };
    const Case cases[] = {
        {"function Old(a) return a end", "function New(a) return a end"},
        {"local function Old (a)\n  return Old(a)\nend", "local function New (a)\n  return Old(a)\nend"},
        {"-- Old\nfunction Older(a) end\nx = Old", "-- Old\nfunction Older(a) end\nx = Old"},
        {"function M.Old(a) end", "function M.Old(a) end"},
    };
    for (const Case& c : cases) {
        WspFunction* function = Add("Old", c.code);
        ASSERT_TRUE(mPool.Rename("Old", "New"));
        EXPECT_EQ(LuaModel(function)->Code(), c.renamed);
        EXPECT_EQ(LuaModel(function)->OrvaneName(), "New");
        mPool.Erase("New");
    }

    WspFunction* script = Add("Old", QString());
    script->PlainScript();
    LuaModel(script)->Code("function Old() end");
    ASSERT_TRUE(mPool.Rename("Old", "New"));
    EXPECT_EQ(LuaModel(script)->Code(), "function Old() end");
}
