#include "script/screxecute.h"

#include "scriptfixture.h"

#include "floodwatch.h"
#include "hostilechunks.h"
#include "userdriver.h"

#include "luaorvane/luastate.h"
#include "mokrel/mokstyle.h"
#include "orvane/base/consoleout.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProgressDialog>
#include <QTimer>
#include <QWidget>

#include <memory>

using ScrExecuteTest = ScriptTest;

// The small factory's script: the plant composed, then the supervisor synthesised.
TEST_F(ScrExecuteTest, FactoryScriptGivesTheSupervisor)
{
    AddFactory();
    ScrOperation* parallel = AddOperation("Parallel");
    ASSERT_TRUE(parallel);
    parallel->ParameterVar("Machine1", 0);
    parallel->ParameterVar("Machine2", 1);
    parallel->ParameterVar("Plant", 2);
    ScrOperation* supcon = AddOperation("SupConClosed");
    ASSERT_TRUE(supcon);
    supcon->ParameterVar("Plant", 0);
    supcon->ParameterVar("BufferSpec", 1);
    supcon->ParameterVar("Supervisor", 2);
    ASSERT_EQ(mVariables.At("Plant")->OrvaneType(), "System");

    ASSERT_EQ(mProgram.Initialize(), ProgramReady);
    EXPECT_EQ(parallel->State(), ScrOperation::Ready);
    EXPECT_EQ(supcon->State(), ScrOperation::Waiting);
    EXPECT_EQ(supcon->StateMessage(), "waiting for Plant");

    for (ScrOperation* operation : {parallel, supcon}) {
        ScrExecute execute(operation);
        EXPECT_EQ(execute.Execute(), ScrOperation::Done) << qPrintable(operation->StateMessage());
    }
    ASSERT_TRUE(GeneratorOf("Supervisor"));
    EXPECT_EQ(GeneratorOf("Plant")->Size(), 4u);
    EXPECT_EQ(GeneratorOf("Supervisor")->Size(), 6u);
    EXPECT_EQ(mProgram.State(), ProgramDone);
}

// Cancel raises the break once the dialog takes input; the dialog stays until the worker
// ends, and the break request is cleared afterwards.
TEST_F(ScrExecuteTest, CancelBreaksTheFunctionAndTheDialogStays)
{
    AddVariable("N", "Integer", new orvane::Integer(60000));
    ScrOperation* op = AddOperation("TestLoop");
    op->ParameterVar("N", 0);
    op->ParameterVar("R", 1);
    ASSERT_EQ(mProgram.Initialize(), ProgramReady);

    ScrExecute execute(op);
    bool visibleAtOnce = false;
    bool visibleAfterCancel = false;
    bool modal = false;
    QTimer::singleShot(100, [&] { visibleAtOnce = execute.Dialog() && execute.Dialog()->isVisible(); });
    // After the first stage, which takes no user input.
    QTimer::singleShot(2300, [&] {
        QProgressDialog* dialog = execute.Dialog();
        ASSERT_TRUE(dialog);
        modal = dialog->windowModality() == Qt::ApplicationModal;
        emit dialog->canceled();
        emit dialog->canceled();
        visibleAfterCancel = dialog->isVisible();
    });
    EXPECT_EQ(execute.Execute(), ScrOperation::Error);
    EXPECT_TRUE(visibleAtOnce);
    EXPECT_TRUE(visibleAfterCancel);
    EXPECT_TRUE(modal);
    EXPECT_EQ(op->StateMessage(), "orvane exec error");
    EXPECT_EQ(op->StateDetail(), "break on application request");
    EXPECT_LT(RecordedAddresses::mLoopRounds.load(), 60000);
    EXPECT_FALSE(orvane::BreakRequested());
    EXPECT_FALSE(execute.Dialog());
}

// Each hostile chunk as a Lua function that Exec. runs, cancelled in its busy dialog where
// it runs on: it fails with its refusal or the stop; where it sits in one C call the
// dialog says so and lets go of the other windows until the call returns. A timer of the
// GUI thread fires all the while, and a Lua function runs as usual after it. A print loop
// is cancelled once it printed far more than the console keeps, and the process held no
// more than the bound meanwhile.
TEST_F(ScrExecuteTest, HostileFunctionsFailOrStopAndTheWindowAnswers)
{
    const orvane::Signature one = IntegerInOut();
    AddVariable("N", "Integer", new orvane::Integer(1));
    AddVariable("R", "Integer");
    AddFactory();
    mVariables.LuaInstall();
    const std::string machine2 = GeneratorOf("Machine2")->ToText();
    AddLuaFunction("Plain", "function Plain(a) return a + 1 end", {one});
    QList<ScrOperation*> hostile;
    int k = 0;
    for (const HostileChunk& c : kHostileChunks) {
        const QString name = QString("Hostile%1").arg(++k);
        AddLuaFunction(name, QString("function %1(a) %2 return a end").arg(name, c.mChunk), {one});
        hostile.append(AddOperation(name));
        hostile.last()->ParameterVar("N", 0);
        hostile.last()->ParameterVar("R", 1);
    }
    ScrOperation* plain = AddOperation("Plain");
    plain->ParameterVar("N", 0);
    plain->ParameterVar("P", 1);
    ASSERT_EQ(mProgram.Initialize(), ProgramReady);

    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
    ticker.start(20);
    FloodWatch flood;
    k = 0;
    for (const HostileChunk& c : kHostileChunks) {
        ScrOperation* op = hostile.at(k++);
        flood.Start();
        QElapsedTimer clock;
        clock.start();
        ScrExecute execute(op);
        const int ticksAtStart = ticks;
        int ticksAtCancel = -1;
        int ticksInCall = -1;
        bool saidInCall = false;
        bool modalInCall = true;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            QProgressDialog* dialog = execute.Dialog();
            if (!dialog)
                return;
            const bool printedEnough = !c.mFloods || flood.Flooded() || clock.elapsed() > UserDriver::Bound(10000);
            if (c.mCancel && ticksAtCancel < 0 && UserDriver::IsActive(dialog) && printedEnough) {
                ticksAtCancel = ticks;
                UserDriver::Click(dialog, "Cancel");
            }
            if (c.mInCall && !saidInCall && dialog->labelText().contains("cannot be stopped")) {
                saidInCall = dialog->labelText().contains(
                    "the code is inside one call of a C function and cannot be stopped");
                modalInCall = QApplication::activeModalWidget() != nullptr;
                ticksInCall = ticks;
            }
        });
        poll.start(10);
        mVariables.At("R")->OrvaneObject(new orvane::Integer(-1));
        const ScrOperation::OperationState state = execute.Execute();
        poll.stop();
        if (*c.mError) {
            EXPECT_EQ(state, ScrOperation::Error) << c.mName;
            EXPECT_TRUE(op->StateDetail().contains(c.mError)) << c.mName << ": " << qPrintable(op->StateDetail());
            // A function that failed or was stopped writes nothing, in the workspace or in Lua.
            EXPECT_EQ(mVariables.At("R")->IntegerValue(), -1) << c.mName;
            EXPECT_EQ(GeneratorOf("Machine2")->ToText(), machine2) << c.mName;
            EXPECT_NO_THROW(orvane::LuaState::G()->Execute(std::string("assert(") + kAfterStopGlobal + " == nil)"))
                << c.mName;
            EXPECT_EQ(op->Cancelled(), c.mCancel) << c.mName;
        } else {
            EXPECT_EQ(state, ScrOperation::Done) << c.mName << ": " << qPrintable(op->StateDetail());
        }
        if (c.mCancel) {
            EXPECT_GT(ticks, ticksAtStart + 10) << c.mName << ": the GUI thread's timer fired while it ran";
        }
        if (c.mInCall) {
            EXPECT_TRUE(saidInCall) << c.mName;
            EXPECT_FALSE(modalInCall) << c.mName << ": the other windows take input";
            EXPECT_GT(ticks, ticksInCall + 2) << c.mName << ": the GUI thread's timer fired while it sat in the call";
        }
        if (c.mFloods) {
            EXPECT_LT(flood.Growth(), FloodWatch::msMemoryBound) << c.mName;
        }
        EXPECT_FALSE(orvane::BreakRequested()) << c.mName;
        ScrExecute after(plain);
        EXPECT_EQ(after.Execute(), ScrOperation::Done) << c.mName << ": " << qPrintable(plain->StateDetail());
        EXPECT_EQ(mVariables.At("P")->IntegerValue(), 2) << c.mName;
    }
}

// Each poisoning chunk as the body of a Lua function that Exec. runs: it ends by itself, and
// what follows still works: a new variable gets its accessor, Init. installs the functions
// again and a function that reads the workspace runs (in a full interpreter the user's code
// may fail for want of memory, and says so), until the interpreter is reset.
TEST_F(ScrExecuteTest, PoisoningFunctionsLeaveTheProgramWorking)
{
    orvane::LuaState::MemoryLimit(std::size_t(48) << 20);
    const orvane::Signature one = IntegerInOut("one");
    AddVariable("N", "Integer", new orvane::Integer(5));
    AddLuaFunction("Get", "function Get(a) return workspace.N() + a end", {one});
    ScrOperation* get = AddOperation("Get");
    get->ParameterVar("N", 0);
    get->ParameterVar("P", 1);
    int k = 0;
    for (const PoisoningChunk& c : kPoisoningChunks) {
        const QString name = QString("Poison%1").arg(++k);
        AddLuaFunction(name, QString("function %1(a) %2 return a end").arg(name, c.mChunk), {one});
        ScrOperation* poison = AddOperation(name);
        poison->ParameterVar("N", 0);
        poison->ParameterVar("R", 1);
        ASSERT_EQ(mProgram.Initialize(), ProgramReady) << c.mName;
        ScrExecute execute(poison);
        const ScrOperation::OperationState state = execute.Execute();
        if (!c.mFull || state != ScrOperation::Done) {
            EXPECT_EQ(state, c.mFull ? ScrOperation::Error : ScrOperation::Done) << c.mName;
            EXPECT_TRUE(!c.mFull || poison->StateDetail().contains("not enough memory")) << c.mName;
        }
        AddVariable(name + "_new", "Integer", new orvane::Integer(1));
        mProgram.Initialize();
        ScrExecute after(get);
        const ScrOperation::OperationState got = after.Execute();
        if (!c.mFull || got == ScrOperation::Done) {
            EXPECT_EQ(got, ScrOperation::Done) << c.mName << ": " << qPrintable(get->StateDetail());
            EXPECT_EQ(mVariables.At("P")->IntegerValue(), 10) << c.mName;
        } else {
            EXPECT_TRUE((get->StateMessage() + get->StateDetail()).contains("not enough memory"))
                << c.mName << ": " << qPrintable(get->StateMessage() + get->StateDetail());
        }
        orvane::LuaState::G()->Reset();
        mVariables.LuaInstall();
        mProgram.Initialize();
        ScrExecute healthy(get);
        EXPECT_EQ(healthy.Execute(), ScrOperation::Done) << c.mName << ": " << qPrintable(get->StateDetail());
    }
    orvane::LuaState::MemoryLimit(orvane::LuaState::msDefaultMemoryLimit);
}

// A visual input whose views repaint while the worker reads it, a Lua function that reads
// the workspace, and results linked to files.
TEST_F(ScrExecuteTest, WorkerLeavesViewsAndLinkedFilesToTheGuiThread)
{
    AddFactory();
    WspVariable* machine = mVariables.At("Machine1");
    machine->Visual(true);
    std::unique_ptr<QWidget> view(machine->NewMainWidget());
    ASSERT_TRUE(view);
    view->show();
    WspVariable* input = AddVariable("Count", "Integer", new orvane::Integer(3));
    input->Persistent(false);
    input->Visual(false);
    const QString dir = TestTempDir();
    input->Filename(dir + "/count.otx");
    ASSERT_EQ(input->Save(), 0);
    const orvane::Signature one = IntegerInOut();
    AddLuaFunction("Scale", "function Scale(a)\n  return a * workspace.Count()\nend\n", {one});

    ScrOperation* parallel = AddOperation("Parallel");
    parallel->ParameterVar("Machine1", 0);
    parallel->ParameterVar("Machine2", 1);
    parallel->ParameterVar("Plant", 2);
    ScrOperation* scale = AddOperation("Scale");
    scale->ParameterVar("Count", 0);
    scale->ParameterVar("Scaled", 1);
    ASSERT_EQ(mProgram.Initialize(), ProgramReady);
    mVariables.At("Plant")->Visual(false);
    mVariables.At("Plant")->Filename(dir + "/plant.gen");
    mVariables.At("Scaled")->Visual(false);
    mVariables.At("Scaled")->Filename(dir + "/scaled.otx");
    for (ScrOperation* op : {parallel, scale}) {
        ScrExecute execute(op);
        EXPECT_EQ(execute.Execute(), ScrOperation::Done) << qPrintable(op->StateMessage() + " " + op->StateDetail());
    }
    view->repaint();
    EXPECT_EQ(mVariables.At("Scaled")->IntegerValue(), 9);
    EXPECT_TRUE(input->ScriptReady());
    EXPECT_TRUE(QFileInfo::exists(dir + "/plant.gen"));
    EXPECT_TRUE(QFileInfo::exists(dir + "/scaled.otx"));
    QCoreApplication::processEvents();
    EXPECT_FALSE(mVariables.At("Scaled")->Modified());
}
