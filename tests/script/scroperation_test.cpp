/*
 * Checks ScrOperation on the ScriptTest fixture: how choosing a variant keeps or drops bindings,
 * the options and their texts, vector counts and out-of-range indices, state notices, context
 * menus, and following an edited or erased Lua function. The later tests execute an operation in
 * the calling thread. Variables are bound with ParameterVar, which makes a missing variable of the
 * parameter's type; InitializeReady marks them ready, Execute runs the step, and GeneratorOf reads
 * the results back. Objects handed to the test functions are compared with the variables' own
 * through RecordedAddresses.
 */
#include "script/scroperation.h"
#include "script/screxecute.h"

#include "scriptfixture.h"

#include "cyclesystem.h"
#include "userdriver.h"

#include "../workspace/signalrecorder.h"

#include "luaorvane/luastate.h"
#include "orvane/base/registry.h"
#include "mokrel/mokluamodel.h"

#include <lua.hpp>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QRegularExpression>

#include <memory>

using ScrOperationTest = ScriptTest;

namespace {

QStringList ActionTexts(QMenu* menu)
{
    // Separators show as "-", so a list compares the menu's layout as well as its texts.
    QStringList texts;
    for (QAction* action : menu->actions())
        texts << (action->isSeparator() ? QString("-") : action->text());
    return texts;
}

} // namespace

// Parallel: variant "Pair" (G1, G2, GRes) and "Vector" (GVector, GRes).
TEST_F(ScrOperationTest, VariantSwitchKeepsMatchingBindingsOnly)
{
    ScrOperation* op = AddOperation("Parallel");
    ASSERT_TRUE(op);
    ASSERT_EQ(op->VariantsSize(), 2);
    EXPECT_EQ(op->Variant(), 0);
    // A fresh operation starts on variant 0 and in the Error state, before any parameter is bound.
    EXPECT_EQ(op->State(), ScrOperation::Error);
    // Binding names that do not exist makes the variables, typed after the parameter: the inputs
    // as Generator, the result as System.
    op->ParameterVar("A", 0);
    op->ParameterVar("B", 1);
    op->ParameterVar("R", 2);
    EXPECT_EQ(mVariables.At("A")->OrvaneType(), "Generator");
    EXPECT_EQ(mVariables.At("R")->OrvaneType(), "System");

    // The same signature keeps every binding.
    op->Variant(QString("Pair"));
    EXPECT_EQ(op->ParameterVar(0, 0), "A");
    EXPECT_EQ(op->ParameterVar(2, 0), "R");

    // Another parameter at a position starts unbound: a vector with two elements.
    EXPECT_EQ(op->Variant("Vector"), 1);
    ASSERT_EQ(op->ParametersSize(), 2);
    EXPECT_EQ(op->VectorName(0), "GVector");
    EXPECT_EQ(op->ParameterType(0), "Generator");
    EXPECT_EQ(op->VectorCount(0), 2);
    EXPECT_EQ(op->ParameterName(0, 1), "GVector_2");
    EXPECT_EQ(op->ParameterVar(0, 0), "");
    EXPECT_EQ(op->ParameterVar(1, 0), "");

    // A vector of the same name keeps all its elements.
    op->ParameterVar("A", 0, 2);
    EXPECT_EQ(op->VectorCount(0), 3);
    op->Variant(1);
    EXPECT_EQ(op->VectorCount(0), 3);
    EXPECT_EQ(op->ParameterVar(0, 2), "A");

    // Out of range: no variant, empty lists, one notice.
    SignalRecorder changed(op, &ScrOperation::VariantChanged);
    // Index 2 is past the last variant: the call answers -1, empties the parameter and option
    // lists and emits VariantChanged once. An unknown name also gives -1.
    EXPECT_EQ(op->Variant(2), -1);
    EXPECT_EQ(op->ParametersSize(), 0);
    EXPECT_EQ(op->OptionsSize(), 0);
    EXPECT_EQ(changed.size(), 1);
    EXPECT_EQ(op->Variant("NoSuchVariant"), -1);
}

// Each function's reference page names, for each variant, the options that an operation
// calling it shows, in the operation's order.
TEST_F(ScrOperationTest, ReferencePagesNameTheOptionsOfEachVariant)
{
    const QDir reference(QString(KEL_BIN_DIR) + "/../doc/reference");
    // Each h3 heading is paired lazily with the next options paragraph, so one match is one
    // variant section, in page order.
    const QRegularExpression variant("<h3>([^<]+)</h3>.*?<p class=\"options\">Options in the Script tab: ([^<]*)</p>",
                                     QRegularExpression::DotMatchesEverythingOption);
    int pages = 0;
    for (const std::string& name : orvane::FunctionRegistry::G()->Names()) {
        QFile page(reference.filePath(QString::fromStdString(name) + ".html"));
        // Functions without a page are skipped; the page count checked at the end keeps the test
        // from passing when no page is found at all.
        if (!page.open(QIODevice::ReadOnly))
            continue;
        ++pages;
        SCOPED_TRACE(name);
        ScrOperation* op = AddOperation(QString::fromStdString(name));
        ASSERT_TRUE(op);
        int v = 0;
        for (auto it = variant.globalMatch(QString::fromUtf8(page.readAll())); it.hasNext(); ++v) {
            const QRegularExpressionMatch match = it.next();
            ASSERT_LT(v, op->VariantsSize());
            op->Variant(v);
            EXPECT_EQ(match.captured(1), op->VariantName(v));
            QStringList options;
            for (int k = 0; k < op->OptionsSize(); ++k)
                options << op->OptionName(k);
            // A variant without options shows as "none" on the page; otherwise the names are
            // joined with ", " in the operation's order.
            EXPECT_EQ(match.captured(2), options.isEmpty() ? QString("none") : options.join(", "));
        }
        // The page must describe every variant, not just the first ones.
        EXPECT_EQ(v, op->VariantsSize());
    }
    EXPECT_GE(pages, 18);
}

TEST_F(ScrOperationTest, OptionsFollowTheSignature)
{
    ScrOperation* op = AddOperation("Parallel");
    // Parallel's generator result brings Minimal Realisation and Clear State Names after Clear
    // Arguments.
    ASSERT_EQ(op->OptionsSize(), 3);
    EXPECT_EQ(op->OptionName(0), "Clear Arguments");
    EXPECT_EQ(op->OptionName(1), "Minimal Realisation");
    EXPECT_EQ(op->OptionName(2), "Clear State Names");
    EXPECT_EQ(op->OptionToolTip(0), "Clear argument variables after execution (only for not persistent / "
                                     "no visual representation variables)");
    EXPECT_EQ(op->OptionWhatsThis(1), "Compute minimal realisation for generator-typed results");
    EXPECT_EQ(op->OptionToolTip(2), "Clear state names for generator-typed results");

    // An integer result offers no generator options; the texts follow their option.
    ScrOperation* loop = AddOperation("TestLoop");
    ASSERT_EQ(loop->OptionsSize(), 1);
    EXPECT_EQ(loop->OptionName(0), "Clear Arguments");
    EXPECT_EQ(loop->OptionWhatsThis(0), op->OptionWhatsThis(0));
    loop->OptionVal(true, 0);
    // Index 5 is out of range and is ignored; reading -1 or 1 on a one-option operation answers
    // false.
    loop->OptionVal(true, 5);
    EXPECT_TRUE(loop->OptionVal(0));
    EXPECT_FALSE(loop->OptionVal(-1));
    EXPECT_FALSE(loop->OptionVal(1));
}

TEST_F(ScrOperationTest, VectorCountsAndBadIndices)
{
    ScrOperation* op = AddOperation("Parallel");
    op->Variant(1);
    SignalRecorder changed(op, &ScrOperation::VectorChanged);
    // Setting the count the vector already has emits nothing. A real change emits VectorChanged
    // once with parameter index 0, and the new elements start unbound.
    EXPECT_EQ(op->VectorCount(0, 2), 2);
    EXPECT_TRUE(changed.isEmpty());
    EXPECT_EQ(op->VectorCount(0, 4), 4);
    ASSERT_EQ(changed.size(), 1);
    EXPECT_EQ(changed.first().first().toInt(), 0);
    EXPECT_EQ(op->ParameterName(0, 2), "GVector_3");
    EXPECT_EQ(op->ParameterName(0, 3), "GVector_4");
    EXPECT_EQ(op->ParameterVar(0, 3), "");

    struct Case {
        int n;
        int m;
        int result;
    };
    // A negative count, or a parameter index outside 0 and 1, answers -1 and changes nothing,
    // while 5000 is accepted, as the next check confirms.
    for (const Case& c : {Case{0, -1, -1}, Case{0, 5000, 5000}, Case{7, 1, -1}, Case{-1, 1, -1}})
        EXPECT_EQ(op->VectorCount(c.n, c.m), c.result) << c.n << " " << c.m;
    EXPECT_EQ(op->VectorCount(0), 5000);
    EXPECT_EQ(op->VectorCount(9), -1);

    // Bad indices answer false or change nothing.
    AddVariable("G", "Generator", new orvane::vGenerator);
    // TypeCheck answers false for a parameter index past the end, a negative index or a null name,
    // and true for a Generator against the GVector elements.
    EXPECT_FALSE(op->TypeCheck("G", 5, 0));
    EXPECT_FALSE(op->TypeCheck("G", -1, 0));
    EXPECT_FALSE(op->TypeCheck(nullptr, 0, 0));
    EXPECT_TRUE(op->TypeCheck("G", 0, 0));
    // Binding at a bad parameter or element index, or binding an empty name, makes no variable:
    // the pool still holds only G.
    op->ParameterVar("X", 4, 0);
    op->ParameterVar("X", 0, -1);
    EXPECT_FALSE(mVariables.At("X"));
    op->ParameterVar("", 1, 0);
    EXPECT_EQ(mVariables.Size(), 1);
}

TEST_F(ScrOperationTest, SetStateAnnouncesChanges)
{
    ScrOperation* op = AddOperation("TestLoop");
    SignalRecorder changed(op, &ScrOperation::StateChanged);
    // Repeating Waiting with the same message is announced once, while each of the two Done calls
    // is counted, for three notices in all.
    op->SetState(ScrOperation::Waiting, "waiting for x");
    op->SetState(ScrOperation::Waiting, "waiting for x");
    EXPECT_EQ(changed.size(), 1);
    op->SetState(ScrOperation::Done);
    op->SetState(ScrOperation::Done);
    EXPECT_EQ(op->StateMessage(), "done");
    EXPECT_EQ(changed.size(), 3);
}

TEST_F(ScrOperationTest, ContextMenus)
{
    // A library function's menu has one help entry, whose "Item" property names the function.
    std::unique_ptr<QMenu> library(AddOperation("Parallel")->NewContextMenu());
    EXPECT_EQ(ActionTexts(library.get()), QStringList{"Help on Parallel"});
    EXPECT_EQ(library->actions().first()->property("Item").toString(), "Parallel");

    // Inserted without a function, the operation gets an empty menu titled after the operation's
    // name.
    ScrOperation* none = mProgram.At(mProgram.Insert(0));
    std::unique_ptr<QMenu> empty(none->NewContextMenu());
    EXPECT_TRUE(empty->actions().isEmpty());
    EXPECT_EQ(empty->title(), "Op Context " + none->Name());

    AddLuaFunction("Twice", "function Twice(a) return a end", {});
    std::unique_ptr<QMenu> lua(AddOperation("Twice")->NewContextMenu());
    const QStringList texts = ActionTexts(lua.get());
    // A Lua function's menu has eight entries, starting with showing the function and ending with
    // loading, saving and the two deletions.
    ASSERT_EQ(texts.size(), 8);
    EXPECT_EQ(texts.first(), "Show \"Twice\"");
    EXPECT_EQ(texts.mid(4), (QStringList{"Load from File ...", "Save to File ...", "Delete from Script",
                                         "Delete from Project"}));
}

TEST_F(ScrOperationTest, EditedLuaFunctionRebindsAndDeletedOneIsDropped)
{
    orvane::Signature one = IntegerInOut();
    WspFunction* function = AddLuaFunction("Copy", "function Copy(a) return a end", {one});
    ScrOperation* op = AddOperation("Copy");
    ASSERT_EQ(op->ParametersSize(), 2);
    op->ParameterVar("In1", 0);
    SignalRecorder rebound(op, &ScrOperation::NotifySignatureChange);

    // Changing the model's signatures emits NotifySignatureChange; the new out parameter is added,
    // and the binding at position 0 is kept.
    one.Append("extra", "Integer", orvane::Parameter::Out);
    qobject_cast<MokLuaModel*>(function->Model())->Signatures({one});
    ASSERT_FALSE(rebound.isEmpty());
    EXPECT_EQ(op->ParametersSize(), 3);
    EXPECT_EQ(op->ParameterVar(0, 0), "In1");

    // Renaming the function re-binds under the new name.
    function->Name("Copied");
    EXPECT_EQ(op->FunctionName(), "Copied");
    EXPECT_EQ(op->ParametersSize(), 3);
    EXPECT_EQ(op->ParameterVar(0, 0), "In1");
    op->Initialize();
    EXPECT_NE(op->StateMessage(), "invalid function");

    // Erasing the function leaves the operation in Error with "invalid function", and Initialize
    // cannot bring it back.
    mFunctions.Erase("Copied");
    EXPECT_EQ(op->State(), ScrOperation::Error);
    EXPECT_EQ(op->StateMessage(), "invalid function");
    EXPECT_EQ(op->Initialize(), ScrOperation::Error);
    EXPECT_EQ(op->ReconfigureSignatures(), 1);
}

// Execution of the phases in the calling thread ------------------------------------------

namespace {

// x1 -a-> x2 -a-> x1, both marked: one state when minimal.
orvane::vGenerator* NewRedundant()
{
    auto* g = new orvane::vGenerator;
    const auto x1 = g->InsState("x1");
    const auto x2 = g->InsState("x2");
    const auto a = g->InsEvent("a");
    g->SetTransition(x1, a, x2);
    g->SetTransition(x2, a, x1);
    g->SetInitState(x1);
    g->SetMarkedState(x1);
    g->SetMarkedState(x2);
    return g;
}

} // namespace

TEST_F(ScrOperationTest, InputsAreSharedOtherParametersCopied)
{
    AddVariable("G", "Generator", NewRedundant());
    AddVariable("IO", "Generator", NewRedundant());
    AddVariable("O", "Generator", new orvane::vGenerator);
    ScrOperation* op = AddOperation("TestRecord");
    op->ParameterVar("G", 0);
    op->ParameterVar("IO", 1);
    op->ParameterVar("O", 2);
    const orvane::Type* g = GeneratorOf("G");
    const orvane::Type* io = GeneratorOf("IO");
    const orvane::Type* o = GeneratorOf("O");
    InitializeReady();
    // Only the In parameter is handed the variable's own object. InOut and Out get other objects,
    // whose results are written back: IO gains the state "written", and O becomes a two-state copy
    // of G under its own name, marked modified.
    EXPECT_EQ(op->Execute(), ScrOperation::Done) << qPrintable(op->StateMessage());
    EXPECT_EQ(RecordedAddresses::mIn.load(), g);
    EXPECT_NE(RecordedAddresses::mInOut.load(), io);
    EXPECT_NE(RecordedAddresses::mOut.load(), o);
    EXPECT_EQ(GeneratorOf("G"), g);
    EXPECT_EQ(GeneratorOf("G")->Size(), 2u);
    EXPECT_TRUE(GeneratorOf("IO")->ExistsState("written"));
    EXPECT_EQ(GeneratorOf("O")->Size(), 2u);
    EXPECT_EQ(GeneratorOf("O")->Name(), "O");
    EXPECT_TRUE(mVariables.At("O")->Modified());
}

TEST_F(ScrOperationTest, ResultOptions)
{
    struct Case {
        bool minimal;
        bool clearNames;
        unsigned states;
        bool named;
    };
    // Each case is minimal, clearNames, expected states, initial state named. Clearing names alone
    // keeps 2 unnamed states, and minimal realisation with cleared names merges them into 1.
    for (const Case& c : {Case{false, false, 2, true}, Case{false, true, 2, false}, Case{true, true, 1, false}}) {
        // Both pools are emptied, so each case starts from fresh variables and a single operation.
        mVariables.Clear();
        mProgram.Clear();
        AddVariable("G", "Generator", NewRedundant());
        AddVariable("IO", "Generator", NewRedundant());
        ScrOperation* op = AddOperation("TestRecord");
        op->ParameterVar("G", 0);
        op->ParameterVar("IO", 1);
        op->ParameterVar("O", 2);
        ASSERT_EQ(op->OptionName(1), "Minimal Realisation");
        op->OptionVal(c.minimal, 1);
        op->OptionVal(c.clearNames, 2);
        InitializeReady();
        ASSERT_EQ(op->Execute(), ScrOperation::Done) << qPrintable(op->StateMessage());
        orvane::vGenerator* o = GeneratorOf("O");
        EXPECT_EQ(o->Size(), c.states) << c.minimal << c.clearNames;
        // The name is read on the initial state, which exists whether the result has one state or
        // two.
        EXPECT_EQ(!o->StateName(*o->InitStates().Elements().begin()).empty(), c.named) << c.minimal << c.clearNames;
        // The mode is set on the copies only: the inputs keep their names.
        EXPECT_EQ(GeneratorOf("G")->StateName(1), "x1");
    }
}

TEST_F(ScrOperationTest, ClearArgumentsSparesKeptAndResultVariables)
{
    // Plain is neither persistent nor visual, Kept is persistent, and R is the result, so Clear
    // Arguments empties only Plain. R has 2 states: Plain and Kept both step on a, so their
    // product goes from (x1,x1) to (x2,x2) and back.
    AddVariable("Plain", "Generator", NewRedundant())->Persistent(false);
    AddVariable("Kept", "Generator", NewRedundant());
    AddVariable("Shown", "Generator", NewRedundant(), true)->Persistent(false);
    ScrOperation* op = AddOperation("Parallel");
    op->ParameterVar("Plain", 0);
    op->ParameterVar("Kept", 1);
    op->ParameterVar("R", 2);
    op->OptionVal(true, 0);
    InitializeReady();
    ASSERT_EQ(op->Execute(), ScrOperation::Done) << qPrintable(op->StateMessage());
    EXPECT_EQ(GeneratorOf("Plain")->Size(), 0u);
    EXPECT_EQ(GeneratorOf("Kept")->Size(), 2u);
    EXPECT_EQ(GeneratorOf("R")->Size(), 2u);

    // An input that is also the result keeps the result.
    AddVariable("Acc", "System", NewCycleSystem({"x1", "x2"}, {"a", "a"}, {}))->Persistent(false);
    ScrOperation* acc = AddOperation("Parallel");
    acc->ParameterVar("Acc", 0);
    acc->ParameterVar("Shown", 1);
    acc->ParameterVar("Acc", 2);
    acc->OptionVal(true, 0);
    InitializeReady();
    ASSERT_EQ(acc->Execute(), ScrOperation::Done) << qPrintable(acc->StateMessage());
    EXPECT_EQ(GeneratorOf("Acc")->Size(), 2u);
    EXPECT_EQ(GeneratorOf("Shown")->Size(), 2u);

    // Nothing is cleared after a failed step.
    AddVariable("Also", "Generator", NewRedundant())->Persistent(false);
    // TestThrow's exception fails the step, with the exception's message as its detail, and Also
    // keeps its 2 states.
    ScrOperation* fails = AddOperation("TestThrow");
    fails->ParameterVar("Also", 0);
    fails->ParameterVar("Out", 1);
    fails->OptionVal(true, 0);
    InitializeReady();
    EXPECT_EQ(fails->Execute(), ScrOperation::Error);
    EXPECT_EQ(fails->StateDetail(), "thrown on purpose");
    EXPECT_EQ(GeneratorOf("Also")->Size(), 2u);
}

TEST_F(ScrOperationTest, LinkedResultIsSaved)
{
    AddVariable("G", "Generator", NewRedundant());
    AddVariable("H", "Generator", NewRedundant());
    WspVariable* result = AddVariable("R", "System", new orvane::System);
    // With a filename set, a successful step writes the result to that file and leaves the
    // variable ready.
    result->Visual(false);
    const QString file = TestTempDir() + "/r.gen";
    result->Filename(file);
    ScrOperation* op = AddOperation("Parallel");
    op->ParameterVar("G", 0);
    op->ParameterVar("H", 1);
    op->ParameterVar("R", 2);
    InitializeReady();
    EXPECT_EQ(op->Execute(), ScrOperation::Done) << qPrintable(op->StateMessage());
    EXPECT_TRUE(QFileInfo::exists(file));
    EXPECT_TRUE(result->ScriptReady());

    // A path under folders that do not exist cannot be written, so the same step now ends in Error
    // with "cannot write R".
    result->Filename(TestTempDir() + "/missing/dir/r.gen");
    InitializeReady();
    EXPECT_EQ(op->Execute(), ScrOperation::Error);
    EXPECT_EQ(op->StateMessage(), "cannot write R");
}

// Whether the call ran in the GUI thread or in the worker, the requests reach the GUI thread
// queued: the function's window is asked for, its line is marked and the status says it.
// An operation deleted before the GUI thread takes its report takes the report with it.
TEST_F(ScrOperationTest, LuaErrorIsReportedWithItsLine)
{
    const orvane::Signature one = IntegerInOut();
    AddLuaFunction("Bad", "function Bad(a)\n" + QString("\n").repeated(10) + "  error(\"T\")\nend\n", {one});
    AddVariable("A", "Integer", new orvane::Integer(1));
    ScrOperation* op = AddOperation("Bad");
    op->ParameterVar("A", 0);
    op->ParameterVar("R", 1);
    MokModel* model = mFunctions.At("Bad")->Model();
    // The same call runs first in this thread, then through ScrExecute; HighliteClear before each
    // pass lets the model's marks be compared exactly.
    for (const bool worker : {false, true}) {
        SignalRecorder status(op, &ScrOperation::StatusMessageRequest);
        SignalRecorder highlight(op,
                                 qOverload<const QString&, const MokElement&, bool>(&ScrOperation::HighliteRequest));
        SignalRecorder shown(&mFunctions, &WspPool::ShowItemRequest);
        model->HighliteClear();
        InitializeReady();
        if (worker) {
            ScrExecute execute(op);
            EXPECT_EQ(execute.Execute(), ScrOperation::Error);
        } else {
            EXPECT_EQ(op->Execute(), ScrOperation::Error);
            // In the calling thread the status request is queued, so none has arrived right after
            // Execute; WaitFor then waits until it does.
            EXPECT_TRUE(status.isEmpty());
        }
        EXPECT_EQ(op->StateMessage(), "orvane exec error");
        EXPECT_TRUE(op->StateDetail().startsWith("error in Lua script:")) << qPrintable(op->StateDetail());
        ASSERT_TRUE(UserDriver::WaitFor([&status] { return !status.isEmpty(); }));
        ASSERT_EQ(status.size(), 1);
        EXPECT_EQ(status.first(), (QVariantList{"Bad", "line 12: T"}));
        ASSERT_EQ(highlight.size(), 1);
        EXPECT_EQ(highlight.first().at(1).value<MokElement>(), MokElement::FromLine(12));
        ASSERT_FALSE(shown.isEmpty());
        EXPECT_EQ(shown.first(), (QVariantList{"Bad", true}));
        // The function's model carries the mark, for its editor open now or later.
        EXPECT_EQ(model->Highlites(), QSet<MokElement>{MokElement::FromLine(12)});
    }

    // The item's own request comes after the pool's, queued.
    QCoreApplication::processEvents();
    SignalRecorder shown(&mFunctions, &WspPool::ShowItemRequest);
    InitializeReady();
    EXPECT_EQ(op->Execute(), ScrOperation::Error);
    // The operation is removed before its queued report is processed, so no ShowItemRequest
    // reaches the pool afterwards.
    ASSERT_TRUE(mProgram.RemoveAt(mProgram.Index(op->Name())));
    QCoreApplication::processEvents();
    EXPECT_TRUE(shown.isEmpty());
}

TEST_F(ScrOperationTest, ScriptsRunWithoutVariant)
{
    WspFunction* script = AddLuaFunction("Script1", "", {});
    script->PlainScript();
    qobject_cast<MokLuaModel*>(script->Model())->Code("ScriptRan = 42\n");
    ScrOperation* op = AddOperation("Script1");
    // A plain script has no variant, yet Execute runs its code in the shared Lua state.
    ASSERT_EQ(op->Variant(), -1);
    InitializeReady();
    EXPECT_EQ(op->Execute(), ScrOperation::Done) << qPrintable(op->StateDetail());
    orvane::LuaState* lua = orvane::LuaState::G();
    // The global is read under the state's recursive mutex: lua_getglobal pushes it, and lua_pop
    // restores the stack.
    std::lock_guard<std::recursive_mutex> lock(lua->Mutex());
    lua_getglobal(lua->LL(), "ScriptRan");
    EXPECT_EQ(lua_tointeger(lua->LL(), -1), 42);
    lua_pop(lua->LL(), 1);

    // Neither variant nor Lua: nothing runs, and the step is done.
    ScrOperation* none = AddOperation("TestNoVariant");
    ASSERT_EQ(none->Variant(), -1);
    InitializeReady();
    EXPECT_EQ(none->Execute(), ScrOperation::Done);
}

// The vector holds private copies: the variables keep their own objects, untouched.
TEST_F(ScrOperationTest, VectorElementsAreCopies)
{
    AddFactory();
    ScrOperation* op = AddOperation("Parallel");
    op->Variant("Vector");
    const QStringList names{"Machine1", "Machine2", "BufferSpec"};
    std::vector<const orvane::Type*> objects;
    for (int j = 0; j < names.size(); ++j) {
        // Element j of the vector is bound to the j-th system, and the objects are noted so the
        // test can check afterwards that the variables still hold them.
        op->ParameterVar(names.at(j), 0, j);
        objects.push_back(GeneratorOf(names.at(j)));
    }
    op->ParameterVar("All", 1);
    InitializeReady();
    ASSERT_EQ(op->Execute(), ScrOperation::Done) << qPrintable(op->StateMessage());
    for (int j = 0; j < names.size(); ++j) {
        EXPECT_EQ(GeneratorOf(names.at(j)), objects[std::size_t(j)]);
        EXPECT_EQ(GeneratorOf(names.at(j))->Size(), 2u);
    }
    // 8 is 2 × 2 × 2: every combination of the three two-state systems is reached in the
    // composition.
    EXPECT_EQ(GeneratorOf("All")->Size(), 8u);
}
