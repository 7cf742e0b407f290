// Whole projects through the main window: the small-factory example, written by the
// program itself, and a project with persistent and linked variables read back.
//
// KELNORA_WRITE_EXAMPLES=1 makes the example test write examples/small-factory/ instead
// of comparing against it.
#include "shell/kelprojectbrowser.h"

#include "lua/wspconsole.h"
#include "lua/wspfunction.h"
#include "lua/wspfunctionpool.h"
#include "simulator/simstatistics.h"
#include "simulator/simtrace.h"
#include "script/screxecute.h"
#include "script/scrprogbrowser.h"
#include "script/scrprogram.h"
#include "simulator/simwidget.h"
#include "workspace/wspitemwindow.h"
#include "workspace/wspvariable.h"
#include "workspace/wspvariablepool.h"

#include "mokrel/mokconsolewidget.h"
#include "mokrel/mokluamodel.h"
#include "mokrel/mokregistry.h"
#include "mokrel/mokstyle.h"
#include "mokrel/mokmodels.h"
#include "luaorvane/luafunctiondefinition.h"
#include "orvane/base/registry.h"
#include "orvane/gen/system.h"
#include "orvane/sim/vdevice.h"

#include "browserfixture.h"
#include "cyclesystem.h"
#include "userdriver.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QCoreApplication>
#include <QEvent>
#include <QDir>
#include <QFile>
#include <QGraphicsScene>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QSettings>
#include <QTabWidget>

#include <memory>

namespace {

const QString kExample = QStringLiteral(KEL_SOURCE_DIR "/examples/small-factory/small-factory.pro");

WspVariable* AddSystem(WspVariablePool* pool, const QString& name, orvane::System* system, bool plant)
{
    const int row = pool->InsertType(pool->Size(), "System");
    pool->RenameAt(row, name);
    WspVariable* variable = pool->At(row);
    variable->OrvaneObject(system);
    variable->Commit();
    variable->Plant(plant);
    variable->Persistent(true);
    return variable;
}

// Two machines, each started by a controllable and finished by an uncontrollable event,
// and a one-place buffer between them that must neither overflow nor underflow.
void BuildSmallFactory(WspVariablePool* pool)
{
    AddSystem(pool, "Machine1", NewCycleSystem({"Idle", "Busy"}, {"alpha_1", "beta_1"}, {"alpha_1"}), true);
    AddSystem(pool, "Machine2", NewCycleSystem({"Idle", "Busy"}, {"alpha_2", "beta_2"}, {"alpha_2"}), true);
    AddSystem(pool, "BufferSpec", NewCycleSystem({"Empty", "Full"}, {"beta_1", "alpha_2"}, {"alpha_2"}), false);
}

// A Lua function with a signature, its window open, and a Lua script that calls it.
void BuildFactoryFunctions(WspFunctionPool* pool)
{
    pool->Append();
    WspFunction* function = pool->At(0);
    function->Name("Sum");
    auto* model = qobject_cast<MokLuaModel*>(function->Model());
    model->Documentation("The sum of two integers");
    orvane::Signature signature("Integers");
    signature.Append("a", "Integer", orvane::Parameter::In);
    signature.Append("b", "Integer", orvane::Parameter::In);
    signature.Append("sum", "Integer", orvane::Parameter::Out);
    model->Signatures({signature});
    model->Code("-- a + b\nfunction Sum(a, b)\n  return a + b\nend\n");
    function->ShowItem(true);
    pool->Append();
    WspFunction* script = pool->At(1);
    script->Name("Report");
    script->PlainScript();
    qobject_cast<MokLuaModel*>(script->Model())->Code("print(\"machines: \" .. Sum(1, 1))\n");
}

// The example's simulated device: the machines report their ends as inputs and take their
// starts as outputs.
const char* const kFactoryDevice = R"(<SimulatedDevice name="factory">
  <TimeScale> 100 </TimeScale>
  <Inputs> beta_1 beta_2 </Inputs>
  <Outputs> alpha_1 alpha_2 </Outputs>
  <Script>
    5 beta_1  10 beta_2  15 beta_1  20 beta_2  25 beta_1  30 beta_2
    35 beta_1  40 beta_2  45 beta_1  50 beta_2
  </Script>
</SimulatedDevice>
)";

// A start of machine 1 before all else, the machines' ends at random, the device beside
// the project.
void BuildFactorySimulator(SimWidget* sim, const QString& dir)
{
    // The example animates every generator: neither entry of Configure is checked.
    sim->AnimatePlantAction()->setChecked(false);
    sim->AnimateSupervisorAction()->setChecked(false);
    sim->Reset();
    orvane::SimEventAttribute first;
    first.SetPriority(2);
    sim->EventAttribute("alpha_1", first);
    orvane::SimEventAttribute work;
    work.SetStochastic(orvane::SimEventAttribute::Delay, orvane::SimEventAttribute::Uniform, {1, 4});
    sim->EventAttribute("beta_1", work);
    orvane::SimEventAttribute finish;
    finish.SetStochastic(orvane::SimEventAttribute::Trigger, orvane::SimEventAttribute::Gauss, {2, 8, 5, 1.5});
    sim->EventAttribute("beta_2", finish);
    const QString device = dir + "/small-factory.dev";
    QFile file(device);
    file.open(QIODevice::WriteOnly);
    file.write(kFactoryDevice);
    file.close();
    sim->DevFile(device);
}

// The script: the plant composed of the two machines, then its supervisor for the buffer.
// The results are left to the bindings, which make them when the project is read.
void BuildFactoryScript(ScrProgram* program, WspVariablePool* pool)
{
    ScrOperation* parallel = program->At(program->Insert(0, "Parallel"));
    parallel->ParameterVar("Machine1", 0);
    parallel->ParameterVar("Machine2", 1);
    parallel->ParameterVar("Plant", 2);
    ScrOperation* supcon = program->At(program->Insert(1, "SupConClosed"));
    supcon->ParameterVar("Plant", 0);
    supcon->ParameterVar("BufferSpec", 1);
    supcon->ParameterVar("Supervisor", 2);
    pool->Erase("Plant");
    pool->Erase("Supervisor");
}

orvane::System* SystemOf(WspVariablePool* pool, const QString& name)
{
    WspVariable* variable = pool->At(name);
    return variable ? dynamic_cast<orvane::System*>(variable->OrvaneObject()) : nullptr;
}

class KelProjectTest : public BrowserTest {
protected:
    void SetUp() override
    {
        mPreviousDir = QDir::currentPath();
        BrowserTest::SetUp();
    }
    void TearDown() override { QDir::setCurrent(mPreviousDir); }

    QString mPreviousDir;
};

} // namespace

TEST_F(KelProjectTest, SmallFactoryExampleIsWhatTheProgramWrites)
{
    BuildSmallFactory(mpBrowser->VariablePool());
    BuildFactoryFunctions(mpBrowser->FunctionPool());
    BuildFactorySimulator(mpBrowser->Simulator(), mDir);
    BuildFactoryScript(mpBrowser->ScriptProgram(), mpBrowser->VariablePool());
    const QString written = mDir + "/small-factory.pro";
    ASSERT_EQ(mpBrowser->SaveProject(written), 1);
    const QString exampleDevice = QFileInfo(kExample).absolutePath() + "/small-factory.dev";
    if (qEnvironmentVariableIsSet("KELNORA_WRITE_EXAMPLES")) {
        QDir().mkpath(QFileInfo(kExample).absolutePath());
        QFile::remove(kExample);
        ASSERT_TRUE(QFile::copy(written, kExample));
        QFile::remove(exampleDevice);
        ASSERT_TRUE(QFile::copy(mDir + "/small-factory.dev", exampleDevice));
    }
    EXPECT_EQ(FileBytes(written), FileBytes(kExample)) << "run with KELNORA_WRITE_EXAMPLES=1 to rewrite the example";
    EXPECT_EQ(FileBytes(mDir + "/small-factory.dev"), FileBytes(exampleDevice));

    auto browser = NewBrowser();
    browser->LoadProject(kExample);
    EXPECT_TRUE(mPrompt.mMessages.isEmpty());
    WspVariablePool* pool = browser->VariablePool();
    // The script's bindings made the results.
    EXPECT_EQ(pool->Names(), (QStringList{"Machine1", "Machine2", "BufferSpec", "Plant", "Supervisor"}));
    EXPECT_EQ(pool->At("Plant")->OrvaneType(), "System");
    EXPECT_EQ(pool->At("Supervisor")->OrvaneType(), "System");
    EXPECT_TRUE(pool->At("Machine1")->Plant());
    EXPECT_FALSE(pool->At("BufferSpec")->Plant());
    orvane::System* machine = SystemOf(pool, "Machine2");
    ASSERT_TRUE(machine);
    EXPECT_TRUE(machine->Controllable("alpha_2"));
    EXPECT_FALSE(machine->Controllable("beta_2"));
    EXPECT_EQ(machine->TransRelSize(), 2u);
    WspFunctionPool* functions = browser->FunctionPool();
    ASSERT_EQ(functions->Names(), (QStringList{"Sum", "Report"}));
    WspFunction* sum = functions->At("Sum");
    EXPECT_FALSE(sum->IsPlainScript());
    ASSERT_EQ(sum->FunctionDefinition()->VariantsSize(), 1);
    EXPECT_EQ(sum->FunctionDefinition()->Variant(0).Size(), 3);
    EXPECT_TRUE(functions->At("Report")->IsPlainScript());
    EXPECT_EQ(functions->At("Report")->FunctionDefinition()->Name(), "Report");
    EXPECT_TRUE(KelProjectBrowser::FindItemWindow(sum->Id()));
    EXPECT_FALSE(KelProjectBrowser::FindItemWindow(functions->At("Report")->Id()));
    EXPECT_FALSE(browser->Modified());
    EXPECT_EQ(browser->windowTitle(), "small-factory.pro[*] - Kelnora");
    // The simulator has its attributes and its device, which nothing has started.
    SimWidget* sim = browser->Simulator();
    EXPECT_EQ(sim->DevFile(), exampleDevice);
    ASSERT_TRUE(sim->Device());
    EXPECT_EQ(sim->Device()->Name(), "factory");
    EXPECT_EQ(sim->Device()->Status(), orvane::vDevice::Down);
    EXPECT_EQ(sim->EventAttribute("alpha_1").PriorityLevel(), 2);
    EXPECT_EQ(sim->EventAttribute("beta_2").Density(), orvane::SimEventAttribute::Gauss);
    sim->Step(0);
    EXPECT_EQ(sim->ComponentNames(), (QStringList{"Machine1", "Machine2", "BufferSpec"}));

    // The script runs to the supervisor.
    ScrProgram* program = browser->ScriptProgram();
    ASSERT_EQ(program->Size(), 2);
    ASSERT_EQ(program->Initialize(), ProgramReady);
    for (int row = 0; row < program->Size(); ++row) {
        ScrExecute execute(program->At(row));
        EXPECT_EQ(execute.Execute(), ScrOperation::Done) << qPrintable(program->At(row)->StateMessage());
    }
    ASSERT_TRUE(SystemOf(pool, "Supervisor"));
    EXPECT_EQ(SystemOf(pool, "Supervisor")->Size(), 6u);
    EXPECT_EQ(program->State(), ProgramDone);

    // After a reset the function and the script run by name.
    browser->Console()->LuaReset();
    MokConsoleWidget* console = browser->Console()->ConsoleWidget();
    console->Execute("Report()");
    console->Execute("Sum(20, 22)");
    EXPECT_TRUE(console->Transcript().contains("machines: 2")) << qPrintable(console->Transcript());
    EXPECT_TRUE(console->Transcript().endsWith("42")) << qPrintable(console->Transcript());
}

// The "Script" tab edits and runs the project's program; its edits mark the project, and
// New and a failed load leave no operation behind.
TEST_F(KelProjectTest, ScriptTabRunsTheExampleAndGoesWithTheProject)
{
    mpBrowser->LoadProject(kExample);
    auto* tabs = qobject_cast<QTabWidget*>(mpBrowser->centralWidget());
    ASSERT_TRUE(tabs);
    EXPECT_EQ(tabs->tabText(1), QStringLiteral("Script"));
    mpBrowser->ShowScript(true);
    EXPECT_EQ(tabs->currentIndex(), 1);
    ScrProgWidget* editor = mpBrowser->ScriptBrowser()->ProgWidget();
    ASSERT_TRUE(editor->OpWidget(1));
    EXPECT_EQ(editor->Run(), ProgramDone);
    ASSERT_TRUE(SystemOf(mpBrowser->VariablePool(), "Supervisor"));
    EXPECT_EQ(SystemOf(mpBrowser->VariablePool(), "Supervisor")->Size(), 6u);

    mpBrowser->Modified(false);
    editor->OperationMove(1, 0);
    EXPECT_TRUE(mpBrowser->Modified());
    const QString saved = mDir + "/moved.pro";
    ASSERT_EQ(mpBrowser->SaveProject(saved), 1);
    EXPECT_FALSE(editor->Modified());
    auto browser = NewBrowser();
    browser->LoadProject(saved);
    EXPECT_EQ(browser->ScriptProgram()->At(0)->FunctionName(), QStringLiteral("SupConClosed"));
    EXPECT_TRUE(browser->ScriptBrowser()->ProgWidget()->OpWidget(1));

    const QString broken = mDir + "/broken.pro";
    QFile file(broken);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("<Project> <VariablePool> </VariablePool> <Script> <Parallel> ");
    file.close();
    browser->LoadProject(broken);
    EXPECT_EQ(browser->ScriptProgram()->Size(), 0);
    EXPECT_FALSE(browser->ScriptBrowser()->ProgWidget()->OpWidget(0));

    mPrompt.mAnswers << QStringLiteral("Discard");
    mpBrowser->New();
    EXPECT_EQ(mpBrowser->ScriptProgram()->Size(), 0);
    EXPECT_FALSE(editor->OpWidget(0));
}

// The simulator's settings travel with the project; its edits mark the project modified.
TEST_F(KelProjectTest, SimulatorSettingsReadBack)
{
    BuildSmallFactory(mpBrowser->VariablePool());
    SimWidget* sim = mpBrowser->Simulator();
    sim->AnimatePlantAction()->setChecked(true);
    sim->AnimateSupervisorAction()->setChecked(false);
    sim->Reset();
    orvane::SimEventAttribute urgent;
    urgent.SetPriority(7);
    orvane::SimEventAttribute lower;
    lower.SetPriority(3);
    sim->EventAttribute("alpha_1", lower);
    EXPECT_TRUE(mpBrowser->Modified());
    // A project whose flag was cleared without saving is marked again by the next edit.
    mpBrowser->Modified(false);
    sim->EventAttribute("alpha_2", urgent);
    EXPECT_TRUE(mpBrowser->Modified());
    const QString file = mDir + "/sim.pro";
    ASSERT_EQ(mpBrowser->SaveProject(file), 1);

    auto browser = NewBrowser();
    browser->LoadProject(file);
    EXPECT_TRUE(mPrompt.mMessages.isEmpty());
    EXPECT_FALSE(browser->Modified());
    SimWidget* read = browser->Simulator();
    EXPECT_TRUE(read->AnimatePlantAction()->isChecked());
    EXPECT_FALSE(read->AnimateSupervisorAction()->isChecked());
    EXPECT_EQ(read->EventAttribute("alpha_2").PriorityLevel(), 7);
    read->Step(0);
    EXPECT_EQ(read->ComponentNames(), (QStringList{"Machine1", "Machine2"}));
    EXPECT_EQ(read->ProposalText(), "alpha_2");
}

TEST_F(KelProjectTest, PersistentAndLinkedVariablesReadBack)
{
    WspVariablePool* pool = mpBrowser->VariablePool();
    BuildSmallFactory(pool);
    WspVariable* linked = pool->At("Machine2");
    linked->Persistent(false);
    QDir(mDir).mkpath("data");
    linked->Filename(mDir + "/data/machine2.mok");
    ASSERT_EQ(linked->Save(), 0);
    const QString project = mDir + "/factory.pro";
    ASSERT_EQ(mpBrowser->SaveProject(project), 1);
    EXPECT_EQ(QDir::current(), QDir(mDir));
    const QByteArray text = FileBytes(project);
    EXPECT_TRUE(text.contains("<GuiState>"));
    EXPECT_LT(text.indexOf("</VariablePool>"), text.indexOf("<GuiState>"));

    // The linked file is changed behind the project's back: reading the project loads it.
    orvane::System* changed = SystemOf(pool, "Machine2");
    changed->InsState("Broken");
    ASSERT_EQ(linked->Save(), 0);

    auto browser = NewBrowser();
    browser->LoadProject(project);
    EXPECT_TRUE(mPrompt.mMessages.isEmpty());
    WspVariablePool* read = browser->VariablePool();
    EXPECT_EQ(read->Names(), (QStringList{"Machine1", "Machine2", "BufferSpec"}));
    EXPECT_EQ(read->At("Machine2")->Filename(), mDir + "/data/machine2.mok");
    ASSERT_TRUE(SystemOf(read, "Machine2"));
    EXPECT_TRUE(SystemOf(read, "Machine2")->ExistsState("Broken"));
    ASSERT_TRUE(SystemOf(read, "Machine1"));
    EXPECT_EQ(SystemOf(read, "Machine1")->Size(), 2u);
    EXPECT_FALSE(browser->Modified());
    EXPECT_EQ(browser->CurrentFile(), QFileInfo(project).canonicalFilePath());
}

TEST_F(KelProjectTest, CancelledSaveKeepsTheProjectDirectory)
{
    WspVariablePool* pool = mpBrowser->VariablePool();
    BuildSmallFactory(pool);
    ASSERT_EQ(mpBrowser->SaveProject(mDir + "/factory.pro"), 1);
    QDir(mDir).mkpath("elsewhere/taken.pro");
    EXPECT_EQ(mpBrowser->SaveProject(mDir + "/elsewhere/taken.pro"), 2);
    EXPECT_EQ(pool->FileDir(), mDir);
    // A relative link still resolves against the project it belongs to.
    pool->At("Machine1")->Filename("m1.mok");
    EXPECT_EQ(pool->At("Machine1")->Filename(), mDir + "/m1.mok");
}

TEST_F(KelProjectTest, NewAndDiscardLeaveEveryFlagClear)
{
    WspVariablePool* pool = mpBrowser->VariablePool();
    BuildSmallFactory(pool);
    mpBrowser->Modified(true);
    mPrompt.mAnswers = QStringList{"Discard"};
    mpBrowser->New();
    EXPECT_FALSE(mpBrowser->Modified());
    EXPECT_FALSE(pool->Modified());
    ASSERT_EQ(pool->Size(), 1);
    EXPECT_EQ(pool->At(0)->OrvaneType(), "System");
    EXPECT_FALSE(pool->At(0)->Modified());
    // A later change asks again.
    pool->At(0)->Plant(true);
    EXPECT_TRUE(mpBrowser->Modified());
    mpBrowser->CloseAllWindows();
}

// File > New Project opens its first variable's window as the user would: the save keeps
// it shown, so that the next open shows it again.
TEST_F(KelProjectTest, NewProjectsWindowComesBackAfterSaveAndOpen)
{
    QMenu* file = mpBrowser->menuBar()->actions().at(0)->menu();
    QAction* newProject = nullptr;
    for (QAction* action : file->actions())
        if (action->text() == "&New Project")
            newProject = action;
    ASSERT_TRUE(newProject);
    newProject->trigger();
    WspVariablePool* pool = mpBrowser->VariablePool();
    ASSERT_TRUE(UserDriver::WaitFor([pool] { return pool->Size() == 1; }));
    EXPECT_TRUE(KelProjectBrowser::FindItemWindow(pool->At(0)->Id()));
    const QString saved = mDir + "/new.pro";
    ASSERT_EQ(mpBrowser->SaveProject(saved), 1);
    EXPECT_TRUE(FileBytes(saved).contains("System_1 System +Visual+ +Shown+")) << FileBytes(saved).toStdString();
    mpBrowser->CloseAllWindows();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    mpBrowser->LoadProject(saved);
    ASSERT_TRUE(pool->At("System_1"));
    EXPECT_TRUE(KelProjectBrowser::FindItemWindow(pool->At("System_1")->Id()));
    mpBrowser->CloseAllWindows();
}

// The untitled project of the start and File > New Project begin alike: both choices of
// what the Animation tab animates are checked, in the tab and in the saved file.
TEST_F(KelProjectTest, TheStartUpProjectBeginsAsANewProjectDoes)
{
    const auto simulatorSection = [](const QString& file) {
        const QByteArray text = FileBytes(file);
        const int begin = text.indexOf("<Simulator>");
        return text.mid(begin, text.indexOf("</Simulator>") - begin);
    };
    mpBrowser->ShowSimulator(true);
    SimWidget* simulator = mpBrowser->Simulator();
    EXPECT_TRUE(simulator->AnimatePlantAction()->isChecked());
    EXPECT_TRUE(simulator->AnimateSupervisorAction()->isChecked());
    EXPECT_FALSE(mpBrowser->Modified());
    ASSERT_EQ(mpBrowser->SaveProject(mDir + "/start.pro"), 1);
    Trigger("&New Project");
    ASSERT_EQ(mpBrowser->SaveProject(mDir + "/new.pro"), 1);
    EXPECT_TRUE(simulatorSection(mDir + "/new.pro").contains("Plant")) << FileBytes(mDir + "/new.pro").toStdString();
    EXPECT_EQ(simulatorSection(mDir + "/start.pro"), simulatorSection(mDir + "/new.pro"));
    mpBrowser->CloseAllWindows();
}

// "Nothing to animate" tells why the last Init. animated nothing: opening a project takes
// it back, and the empty table asks for Init. again.
TEST_F(KelProjectTest, OpeningAProjectDropsTheReasonForNothingToAnimate)
{
    mpBrowser->LoadProject(kExample);
    mpBrowser->ShowSimulator(true);
    SimWidget* simulator = mpBrowser->Simulator();
    const auto shown = [simulator](const QString& start) {
        for (QLabel* label : simulator->findChildren<QLabel*>())
            if (label->isVisibleTo(simulator) && label->text().startsWith(start))
                return true;
        return false;
    };
    // The user's choice: no generator of the example is ticked as a supervisor.
    simulator->AnimateSupervisorAction()->trigger();
    ASSERT_TRUE(shown("Nothing to animate: no generator has \"Supervisor Model\" ticked"));
    mPrompt.mAnswers = QStringList{"Discard"};
    mpBrowser->LoadProject(kExample);
    EXPECT_FALSE(shown("Nothing to animate"));
    EXPECT_TRUE(shown("Press Init."));
}

TEST_F(KelProjectTest, VariableWindowsOpenOnceAndAreListed)
{
    WspVariablePool* pool = mpBrowser->VariablePool();
    BuildSmallFactory(pool);
    QStringList shown;
    QObject::connect(mpBrowser.get(), &KelProjectBrowser::ShowItemNotify,
                     [&shown](const QString& name, bool) { shown.append(name); });
    mpBrowser->ShowVariable("Machine2");
    mpBrowser->ShowVariable("Machine2");
    mpBrowser->ShowVariable("BufferSpec");
    EXPECT_EQ(shown, (QStringList{"Machine2", "Machine2", "BufferSpec"}));
    const int id = pool->At("Machine2")->Id();
    ASSERT_TRUE(KelProjectBrowser::FindItemWindow(id));
    // The console's, the trace's and the statistics' windows are reached through their fixed
    // entries only.
    mpBrowser->ShowConsole();
    mpBrowser->ShowTrace();
    mpBrowser->ShowStatistics();
    QMenu* windows = mpBrowser->menuBar()->actions().at(3)->menu();
    emit windows->aboutToShow();
    QStringList texts;
    for (QAction* action : windows->actions())
        texts.append(action->isSeparator() ? QString("--") : action->text());
    EXPECT_EQ(texts, (QStringList{"&Browser", "&Trace", "&Statistics", "&Console", "--", "B&ufferSpec", "&Machine2", "--",
                                  "Bring all to &front", "Close &all"}));
    mpBrowser->ShowVariable("Machine2", false);
    EXPECT_FALSE(KelProjectBrowser::FindItemWindow(id));
    mpBrowser->CloseAllWindows();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(KelProjectBrowser::FindItemWindow(pool->At("BufferSpec")->Id()));
}

TEST_F(KelProjectTest, FailedLoadClearsTheWorkspaceAndLeavesItUntitled)
{
    mpBrowser->LoadProject(kExample);
    ASSERT_EQ(mpBrowser->VariablePool()->Size(), 5);
    mPrompt.mMessages.clear();
    const QString broken = mDir + "/broken.pro";
    QFile file(broken);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("<Project application=\"Kelnora\" version=\"0.76\">\n<Functions> </Functions>\n"
               "<VariablePool> </VariablePool>\n</Project>\n");
    file.close();
    mpBrowser->LoadProject(broken);
    ASSERT_EQ(mPrompt.mMessages.size(), 1);
    EXPECT_EQ(mPrompt.mMessages.at(0).mText, "Cannot read file " + broken);
    EXPECT_EQ(mpBrowser->VariablePool()->Size(), 0);
    EXPECT_TRUE(mpBrowser->CurrentFile().isEmpty());
    // The good project stays first among the recent files, untouched.
    EXPECT_EQ(QSettings().value("recentFileList").toStringList().value(0), QFileInfo(kExample).canonicalFilePath());
    EXPECT_EQ(mpBrowser->Save(), 2);
}

TEST_F(KelProjectTest, CancelledExternalSaveWritesNothing)
{
    WspVariablePool* pool = mpBrowser->VariablePool();
    BuildSmallFactory(pool);
    ASSERT_EQ(mpBrowser->SaveProject(mDir + "/factory.pro"), 1);
    // Neither persistent nor linked: the external save lists it, and the user cancels.
    pool->At("BufferSpec")->Persistent(false);
    mpBrowser->Modified(true);
    mPrompt.mDialogs.append([](QDialog& dialog) {
        dialog.reject();
        return int(QDialog::Rejected);
    });
    QDir(mDir).mkpath("other");
    EXPECT_EQ(mpBrowser->SaveProject(mDir + "/other/copy.pro"), 2);
    EXPECT_EQ(mPrompt.mDialogsRun, 1);
    EXPECT_FALSE(QFile::exists(mDir + "/other/copy.pro"));
    EXPECT_EQ(pool->FileDir(), mDir);
    EXPECT_EQ(mpBrowser->CurrentFile(), mDir + "/factory.pro");
    EXPECT_TRUE(mpBrowser->Modified());
}

TEST_F(KelProjectTest, SaveAsStoresTheGeometryUnderThePreviousName)
{
    BuildSmallFactory(mpBrowser->VariablePool());
    ASSERT_EQ(mpBrowser->SaveProject(mDir + "/a.pro"), 1);
    ASSERT_EQ(mpBrowser->SaveProject(mDir + "/b.pro"), 1);
    QSettings settings;
    EXPECT_TRUE(settings.contains("geometry:browser:a.pro"));
    EXPECT_FALSE(settings.contains("geometry:browser:b.pro"));
}

TEST_F(KelProjectTest, ExitCancelledThroughACancelledSaveAs)
{
    mpBrowser->show();
    mpBrowser->Modified(true);
    mPrompt.mAnswers = QStringList{"Save"};
    mpBrowser->Exit();
    ASSERT_EQ(mPrompt.mRequests.size(), 1);
    EXPECT_EQ(mPrompt.mRequests.at(0).mKind, MokFileRequest::SaveFile);
    EXPECT_TRUE(mpBrowser->isVisible());
    EXPECT_TRUE(mpBrowser->Modified());
    mPrompt.mAnswers = QStringList{"Discard"};
    mpBrowser->Exit();
    EXPECT_FALSE(mpBrowser->isVisible());
}

TEST_F(KelProjectTest, NoWindowForAVariableWithoutVisualRepresentation)
{
    WspVariablePool* pool = mpBrowser->VariablePool();
    const int row = pool->InsertType(0, "Integer");
    mpBrowser->ShowVariable(pool->At(row)->Name());
    EXPECT_FALSE(KelProjectBrowser::FindItemWindow(pool->At(row)->Id()));
}

// The table workspace is installed once the whole file is read: the variables that the
// script's operations make while it is read have their accessors as well.
TEST_F(KelProjectTest, EveryVariableOfAnOpenedProjectHasItsAccessor)
{
    mpBrowser->LoadProject(kExample);
    ASSERT_TRUE(mpBrowser->VariablePool()->Exists("Supervisor"));
    mpBrowser->ShowConsole();
    MokConsoleWidget* console = mpBrowser->Console()->ConsoleWidget();
    console->Execute("type(workspace.Machine1) .. type(workspace.Plant) .. type(workspace.Supervisor)");
    EXPECT_TRUE(console->Transcript().endsWith("\nfunctionfunctionfunction")) << console->Transcript().toStdString();
}

// What a user does in the console of the running program: read a variable, write another.
TEST_F(KelProjectTest, ConsoleReadsAndWritesTheWorkspacesVariables)
{
    mpBrowser->LoadProject(kExample);
    mpBrowser->ShowConsole();
    MokConsoleWidget* console = mpBrowser->Console()->ConsoleWidget();
    ASSERT_TRUE(console->isVisible());
    console->Execute("g = workspace.Machine1()");
    console->Execute("g:Name()");
    EXPECT_TRUE(console->Transcript().endsWith("> g:Name()\nMachine1")) << console->Transcript().toStdString();
    EXPECT_FALSE(mpBrowser->Modified());
    console->Execute("workspace.Machine2(g)");
    EXPECT_TRUE(*SystemOf(mpBrowser->VariablePool(), "Machine2") == *SystemOf(mpBrowser->VariablePool(), "Machine1"));
    EXPECT_TRUE(mpBrowser->Modified());
    console->Execute("workspace.Machine2(7)");
    EXPECT_TRUE(console->Transcript().contains("error in Lua script")) << console->Transcript().toStdString();

    // A reset from the console clears the interpreter; the main window puts the workspace back.
    console->Execute("mine = 1");
    mpBrowser->Console()->LuaReset();
    console->Execute("mine == nil and workspace.BufferSpec():Name()");
    EXPECT_TRUE(console->Transcript().endsWith("\nBufferSpec")) << console->Transcript().toStdString();

    // The console is no part of the project.
    ASSERT_EQ(mpBrowser->SaveProject(mDir + "/with-console.pro"), 1);
    EXPECT_FALSE(FileBytes(mDir + "/with-console.pro").contains("Console"));
}

TEST_F(KelProjectTest, ConsoleWindowOpensOnceAndGoesWithoutQuestion)
{
    const int id = mpBrowser->Console()->Id();
    mpBrowser->ShowConsole(false);
    mpBrowser->ShowConsole();
    WspItemWindow* window = KelProjectBrowser::FindItemWindow(id);
    ASSERT_TRUE(window);
    mpBrowser->ShowConsole();
    EXPECT_EQ(KelProjectBrowser::FindItemWindow(id), window);
    mpBrowser->ShowConsole(false);
    EXPECT_FALSE(KelProjectBrowser::FindItemWindow(id));
    EXPECT_TRUE(mPrompt.mMessages.isEmpty());
    EXPECT_EQ(mpBrowser->Console()->ConsoleWidget()->parent(), nullptr);

    // An open console window goes with the main window.
    mpBrowser->ShowConsole();
    mpBrowser.reset();
    EXPECT_FALSE(KelProjectBrowser::FindItemWindow(id));
}

// The trace window shows nothing of a run of the project opened before.
TEST_F(KelProjectTest, OpeningAProjectClearsTheTrace)
{
    mpBrowser->LoadProject(kExample);
    mpBrowser->ShowTrace();
    SimWidget* simulator = mpBrowser->Simulator();
    simulator->Reset();
    simulator->Step(20);
    SimTrace* trace = simulator->Trace();
    ASSERT_GE(trace->StepEnd(), 20);
    mpBrowser->LoadProject(kExample);
    EXPECT_LE(trace->StepEnd(), 1);
    EXPECT_LE(trace->Samples().size(), 1);
    EXPECT_TRUE(trace->Scene()->items().size() < 5) << trace->Scene()->items().size();
}

TEST_F(KelProjectTest, ProjectRemembersTheTraceAndStatisticsWindows)
{
    const int trace = mpBrowser->Simulator()->Trace()->Id();
    const int statistics = mpBrowser->Simulator()->Statistics()->Id();
    mpBrowser->ShowTrace();
    WspItemWindow* window = KelProjectBrowser::FindItemWindow(trace);
    ASSERT_TRUE(window);
    mpBrowser->ShowTrace();
    EXPECT_EQ(KelProjectBrowser::FindItemWindow(trace), window);
    const QString file = mDir + "/windows.pro";
    ASSERT_EQ(mpBrowser->SaveProject(file), 1);
    const QByteArray text = FileBytes(file);
    const int state = text.indexOf("<GuiState>");
    EXPECT_GT(text.indexOf("+Trace+"), state);
    EXPECT_LT(text.indexOf("+Trace+"), text.indexOf("</GuiState>"));
    EXPECT_FALSE(text.contains("+Statistics+"));

    mpBrowser->ShowTrace(false);
    EXPECT_FALSE(KelProjectBrowser::FindItemWindow(trace));
    mpBrowser->LoadProject(file);
    EXPECT_TRUE(KelProjectBrowser::FindItemWindow(trace));
    EXPECT_FALSE(KelProjectBrowser::FindItemWindow(statistics));
    EXPECT_TRUE(mpBrowser->Simulator()->Trace()->TraceEnabled());

    // Both windows go with the main window.
    mpBrowser->ShowStatistics();
    EXPECT_TRUE(mpBrowser->Simulator()->Statistics()->StatisticsEnabled());
    mpBrowser.reset();
    EXPECT_FALSE(KelProjectBrowser::FindItemWindow(trace));
    EXPECT_FALSE(KelProjectBrowser::FindItemWindow(statistics));
}

// The reset installs the workspace table before the functions, whose code may use it; a
// new project empties the function pool.
TEST_F(KelProjectTest, ResetInstallsWorkspaceThenFunctionsAndNewClearsThem)
{
    WspFunctionPool* functions = mpBrowser->FunctionPool();
    functions->Append();
    WspFunction* function = functions->At(0);
    function->Name("UsesWorkspace");
    qobject_cast<MokLuaModel*>(function->Model())
        ->Code("assert(workspace ~= nil, 'no workspace')\nfunction UsesWorkspace() return 7 end\n");
    EXPECT_TRUE(mpBrowser->Modified());
    mpBrowser->Modified(false);
    EXPECT_FALSE(functions->Modified());
    EXPECT_FALSE(function->Modified());

    ConsoleCapture console;
    mpBrowser->Console()->LuaReset();
    EXPECT_TRUE(console.mLines.empty()) << console.mLines.front();
    MokConsoleWidget* widget = mpBrowser->Console()->ConsoleWidget();
    widget->Execute("UsesWorkspace()");
    EXPECT_TRUE(widget->Transcript().endsWith("7")) << qPrintable(widget->Transcript());

    mpBrowser->New();
    EXPECT_EQ(functions->Size(), 0);
}

// Hand-written project files: an empty "File" string links nothing, a variable named with a
// Lua keyword loads (only its accessor is missing), and sections of components that do not
// exist yet (the script, the window state) come back unchanged.
TEST_F(KelProjectTest, HandWrittenProjectsLoadAndSaveWithoutLoss)
{
    const QString file = mDir + "/hand.pro";
    {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write("<Project application=\"Kelnora\" version=\"0.76\">\n"
                  "<VariablePool>\n"
                  "<Variable> \"empty\" \"Integer\" <File> \"\" </File> <Value> <Integer> 4 </Integer> </Value> </Variable>\n"
                  "<Variable> \"end\" \"Integer\" <Value> <Integer> 7 </Integer> </Value> </Variable>\n"
                  "</VariablePool>\n"
                  "<GuiState> +Trace+ +Statistics+ </GuiState>\n"
                  "</Project>\n");
    }
    WspVariablePool* pool = mpBrowser->VariablePool();
    mpBrowser->LoadProject(file);
    EXPECT_TRUE(mPrompt.mMessages.isEmpty());
    ASSERT_NE(pool->At("empty"), nullptr);
    EXPECT_FALSE(pool->At("empty")->HasFile());
    ASSERT_NE(pool->At("end"), nullptr);
    EXPECT_EQ(pool->At("end")->IntegerValue(), 7);

    ASSERT_EQ(mpBrowser->SaveProject(file), 1);
    const QByteArray text = FileBytes(file).simplified();
    EXPECT_FALSE(text.contains("<File>")) << text.constData();
    // Bare words are written without quotes.
    EXPECT_TRUE(text.contains("<Variable> end Integer")) << text.constData();
    for (const char* kept : {"<GuiState> +Trace+ +Statistics+ </GuiState>"})
        EXPECT_TRUE(text.contains(kept)) << kept << "\n" << text.constData();
}
