// Lua code typed into the console that leaves the interpreter poisoned (full, its globals
// trapped, the table workspace gone, the strings' metatable changed), followed by what makes
// the program call Lua on its own: a variable inserted in the variables list, "Supervisor
// Model" ticked, Init. in the Script tab, a function's window opened, the interpreter reset
// from the console's menu. The program goes on through each, says what failed, and works
// again after the reset.
#include "browserfixture.h"
#include "floodwatch.h"
#include "hostilechunks.h"
#include "kelnorarun.h"
#include "userdriver.h"

#include "lua/wspconsole.h"
#include "luaorvane/luastate.h"
#include "mokrel/mokcheckbox.h"
#include "mokrel/mokconsolewidget.h"
#include "orvane/base/consoleout.h"
#include "script/scroperation.h"
#include "script/scrprogbrowser.h"
#include "script/scrprogram.h"
#include "workspace/wspitemwindow.h"
#include "workspace/wsppoolview.h"
#include "workspace/wspvariable.h"
#include "workspace/wspvariablepool.h"
#include "workspace/wspvariablepoolbrowser.h"
#include "workspace/wspvariableproperties.h"

#include <QAbstractButton>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPlainTextEdit>
#include <QProcess>
#include <QSettings>
#include <QStatusBar>
#include <QTest>
#include <QTimer>

namespace {

const char* const kProject =
    "<Project application=\"Kelnora\" version=\"0.76\">\n"
    "<VariablePool>\n"
    "<Variable> N Integer <Value> <Integer> 5 </Integer> </Value> </Variable>\n"
    "<Variable> R Integer <Value> <Integer> 0 </Integer> </Value> </Variable>\n"
    "<Variable> G System </Variable>\n"
    "<Variable> Machine1 System +Visual+ <Value> <System name=\"Machine1\"> <Alphabet> alpha_1 beta_1 </Alphabet>\n"
    "<States> Idle Busy </States> <TransRel> Idle alpha_1 Busy Busy beta_1 Idle </TransRel>\n"
    "<InitStates> Idle </InitStates> <MarkedStates> Idle </MarkedStates> </System> </Value> </Variable>\n"
    "<Variable> Machine2 System +Visual+ <Value> <System name=\"Machine2\"> <Alphabet> </Alphabet>\n"
    "<States> Off </States> <TransRel> </TransRel> <InitStates> Off </InitStates> <MarkedStates> </MarkedStates>\n"
    "</System> </Value> </Variable>\n"
    "</VariablePool>\n"
    "<Functions> <WspLuaFunction> Get <MokLuaFunctionDefinition>\n"
    "<LuaFunctionDefinition name=\"Get\"> \"reads N\"\n"
    "<Signature name=\"Plain\"> n Integer +Out+ </Signature>\n"
    "<LuaCode> \"function Get() return workspace.N() end\\n\" </LuaCode>\n"
    "</LuaFunctionDefinition> </MokLuaFunctionDefinition> </WspLuaFunction> </Functions>\n"
    "<Script> <Get> Get_1 0 <Parameters> R </Parameters> <Options> </Options> </Get> </Script>\n"
    "</Project>\n";

class KelPoisonedLuaTest : public BrowserTest {
protected:
    void SetUp() override
    {
        BrowserTest::SetUp();
        // Small enough to fill at once.
        orvane::LuaState::MemoryLimit(std::size_t(48) << 20);
        const QString project = mDir + "/poison.pro";
        QFile file(project);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(kProject);
        file.close();
        UserDriver user;
        user.Press("Run");
        mpBrowser->LoadProject(project);
        ASSERT_TRUE(user.AllAnswered()) << qPrintable(user.Missed());
        mpBrowser->resize(700, 700);
        ShowActive();
        mpBrowser->ShowConsole();
        ASSERT_TRUE(UserDriver::WaitFor([this] { return ConsoleWindow() && ConsoleWindow()->isVisible(); }));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(ConsoleWindow()));
    }

    void TearDown() override
    {
        orvane::LuaState::MemoryLimit(orvane::LuaState::msDefaultMemoryLimit);
        orvane::LuaState::MemoryReserve(orvane::LuaState::msDefaultMemoryReserve);
        BrowserTest::TearDown();
    }

    MokConsoleWidget* Console() const { return mpBrowser->Console()->ConsoleWidget(); }

    QWidget* ConsoleWindow() const
    {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* window = qobject_cast<WspItemWindow*>(top); window && window->Item() == mpBrowser->Console())
                return window;
        return nullptr;
    }

    static void Activate(QWidget* window)
    {
        window->activateWindow();
        QApplication::setActiveWindow(window);
        ASSERT_TRUE(UserDriver::WaitFor([window] { return UserDriver::IsActive(window); }));
    }

    // Types the chunk into the console and returns the lines it answered with.
    QStringList Type(const QString& chunk)
    {
        Activate(ConsoleWindow());
        Console()->InputEdit()->setFocus();
        const int before = Console()->Transcript().isEmpty() ? 0 : Console()->Transcript().split('\n').size();
        EXPECT_TRUE(UserDriver::Type(chunk + "<Return>")) << qPrintable(chunk);
        return Console()->Transcript().split('\n').mid(before);
    }

    QString LastLine(const QString& chunk) { return Type(chunk).value(1); }

    // Insert in the variables list, then Escape to take the name it offers: its name.
    QString InsertVariable()
    {
        mpBrowser->ShowVariables(true);
        WspPoolView* view = mpBrowser->VariablePoolBrowser()->PoolView();
        Activate(mpBrowser.get());
        view->setFocus();
        const int size = mpBrowser->VariablePool()->Size();
        EXPECT_TRUE(UserDriver::Type("<Ins><Esc>"));
        EXPECT_EQ(mpBrowser->VariablePool()->Size(), size + 1);
        return mpBrowser->VariablePool()->Names().value(view->currentIndex().row());
    }

    void TickSupervisor(bool on)
    {
        mpBrowser->ShowVariables(true);
        WspPoolView* view = mpBrowser->VariablePoolBrowser()->PoolView();
        view->UserSelect("G", true);
        MokCheckBox* box = mpBrowser->VariablePoolBrowser()->Properties()->SupervisorBox();
        ASSERT_TRUE(UserDriver::WaitFor([box] { return box->isVisible() && box->isEnabled(); }));
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(4, box->height() / 2));
        EXPECT_EQ(mpBrowser->VariablePool()->At("G")->Supervisor(), on);
    }

    ScrOperation* Operation() const { return mpBrowser->ScriptProgram()->At(0); }

    void PressInit()
    {
        mpBrowser->ShowScript(true);
        QAbstractButton* init = UserDriver::FindButton(mpBrowser->ScriptBrowser(), "Init.");
        ASSERT_TRUE(init);
        QTest::mouseClick(init, Qt::LeftButton);
    }

    void OpenFunction()
    {
        mpBrowser->ShowFunction("Get", true);
        ASSERT_TRUE(UserDriver::WaitFor([] {
            for (QWidget* top : QApplication::topLevelWidgets())
                if (auto* window = qobject_cast<WspItemWindow*>(top);
                    window && window->isVisible() && window->Item()->Name() == "Get")
                    return true;
            return false;
        }));
    }

    void Reset()
    {
        Activate(ConsoleWindow());
        QAction* reset = nullptr;
        for (QAction* action : ConsoleWindow()->findChildren<QAction*>())
            if (action->text() == "Reset &Inerpreter")
                reset = action;
        ASSERT_TRUE(reset);
        reset->trigger();
        EXPECT_TRUE(Console()->Transcript().endsWith("-- Lua interpreter reset")) << qPrintable(Console()->Transcript());
    }

    // The operation's Lua function did not install for want of memory, and it says how to
    // mend that.
    void ExpectFull(const char* name)
    {
        EXPECT_TRUE(Operation()->StateMessage().contains("not enough memory"))
            << name << ": " << qPrintable(Operation()->StateMessage());
        EXPECT_TRUE(Operation()->StateDetail().contains(
            "\"Get\" was not installed: the Lua interpreter is full; reset it in the console (\"Reset Inerpreter\")"))
            << name << ": " << qPrintable(Operation()->StateDetail());
    }

    // After a reset everything answers as on a fresh interpreter.
    void ExpectHealthy(const char* name)
    {
        EXPECT_EQ(LastLine("return workspace.N()"), "5") << name;
        EXPECT_EQ(LastLine("return ('ab'):upper()"), "AB") << name;
        PressInit();
        EXPECT_EQ(Operation()->StateMessage(), "ready") << name << ": " << qPrintable(Operation()->StateDetail());
    }
};

} // namespace

TEST_F(KelPoisonedLuaTest, ThePoisonedInterpreterNeitherEndsNorFreezesTheProgram)
{
    ExpectHealthy("before");
    for (const PoisoningChunk& c : kPoisoningChunks) {
        const QStringList answer = Type(c.mChunk);
        if (*c.mAnswer) {
            EXPECT_TRUE(answer.value(1).contains(c.mAnswer)) << c.mName << ": " << qPrintable(answer.join('\n'));
        } else {
            EXPECT_EQ(answer.size(), 1) << c.mName << ": " << qPrintable(answer.join('\n'));
        }

        // The program's own calls: the workspace table and its accessors go in again, raw.
        const QString inserted = InsertVariable();
        TickSupervisor(true);
        EXPECT_FALSE(mpBrowser->statusBar()->currentMessage().contains("not installed"))
            << c.mName << ": " << qPrintable(mpBrowser->statusBar()->currentMessage());
        if (!c.mFull) {
            EXPECT_EQ(LastLine("return workspace.N()"), "5") << c.mName;
            EXPECT_EQ(LastLine("return type(workspace." + inserted + ")"), "function") << c.mName;
        }
        PressInit();
        // The functions' code is the user's: in a full interpreter it fails, unless what
        // the program's own work left for collection gave it room.
        if (!c.mFull) {
            EXPECT_EQ(Operation()->StateMessage(), "ready") << c.mName << ": " << qPrintable(Operation()->StateDetail());
        } else if (Operation()->StateMessage() != "ready") {
            ExpectFull(c.mName);
        }
        OpenFunction();

        Reset();
        ExpectHealthy(c.mName);
        TickSupervisor(false);
    }
}

// An interpreter without any memory left, not even a reserve, refuses the program's own
// installs too: the status bar says what failed and how to mend it, Init. says it of the
// function, and the reset mends both.
TEST_F(KelPoisonedLuaTest, AnInstallThatFailsSaysSoAndTheResetMendsIt)
{
    orvane::LuaState::MemoryReserve(0);
    orvane::LuaState::MemoryLimit(1);
    InsertVariable();
    const QString message = mpBrowser->statusBar()->currentMessage();
    EXPECT_TRUE(message.startsWith("Lua: the table workspace was not installed: error in Lua script: not enough memory"))
        << qPrintable(message);
    EXPECT_TRUE(message.endsWith("Reset the interpreter (\"Reset Inerpreter\" in the console's Edit menu) to mend it"))
        << qPrintable(message);
    EXPECT_TRUE(Console()->Transcript().contains("ORVANE_WARNING:   " + message));
    PressInit();
    ExpectFull("no memory");
    orvane::LuaState::MemoryLimit(std::size_t(48) << 20);
    orvane::LuaState::MemoryReserve(orvane::LuaState::msDefaultMemoryReserve);
    Reset();
    ExpectHealthy("after the reset");
}

// Chunks that end by themselves but once ended the program (a variable written in a loop
// from the console's worker while its window is shown) or kept its window busy for
// minutes (lines of millions of characters, a million line breaks): each ends with its own
// last line, the GUI thread's timer fires again soon after, never held up for anything
// like those minutes, the next chunk runs, Machine2's window shows what the loop wrote,
// and the saved project holds it. How soon the window answers is measured by
// bench/gui/lua_flood.
TEST_F(KelPoisonedLuaTest, FloodingChunksEndAndTheWindowAnswers)
{
    // The program's own limit: the lines are a fifth of it.
    orvane::LuaState::MemoryLimit(orvane::LuaState::msDefaultMemoryLimit);
    // What print() echoes to standard output is not the test's.
    orvane::ConsoleOut::G()->EchoTo([](const std::string&) {});
    mpBrowser->ShowVariable("Machine2", true);
    qint64 longestWait = 0;
    int ticks = 0;
    QElapsedTimer sinceTick;
    sinceTick.start();
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        longestWait = qMax(longestWait, sinceTick.restart());
        ++ticks;
    });
    ticker.start(20);
    // The transcript is full after the many lines: the last line is the chunk's answer.
    const auto lastLine = [this](const QString& chunk) {
        Type(chunk);
        return Console()->Transcript().section('\n', -1);
    };
    for (const FloodingChunk& c : kFloodingChunks) {
        const QString answer = lastLine(c.mChunk);
        // The console's own lines for it are painted, and the timer fired after that.
        ConsoleWindow()->repaint();
        const int ticked = ticks;
        ASSERT_TRUE(UserDriver::WaitFor([&] { return ticks > ticked; })) << c.mName;
        EXPECT_LT(longestWait, UserDriver::Bound(15000)) << c.mName << ": the window was busy";
        EXPECT_TRUE(answer.startsWith(c.mStart) && answer.endsWith(c.mEnd))
            << c.mName << ": " << qPrintable(answer.left(80)) << " ... " << qPrintable(answer.right(80));
        EXPECT_EQ(lastLine("1+1"), "2") << c.mName;
        longestWait = 0;
    }
    orvane::ConsoleOut::G()->EchoTo({});
    WspVariable* written = mpBrowser->VariablePool()->At("Machine2");
    EXPECT_TRUE(QString::fromStdString(written->OrvaneObject()->ToText()).contains("beta_1"))
        << written->OrvaneObject()->ToText();
    EXPECT_EQ(written->OrvaneObject()->Name(), "Machine2");
    const QString saved = mDir + "/written.pro";
    // G has no value and no file: the save asks about it, and the answer saves without.
    UserDriver user;
    user.Press("Discard");
    ASSERT_EQ(mpBrowser->SaveProject(saved), 1);
    EXPECT_TRUE(user.AllAnswered()) << qPrintable(user.Missed());
    QFile file(saved);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    const int machine2 = text.indexOf("<System name=\"Machine2\">");
    ASSERT_GE(machine2, 0) << qPrintable(text);
    EXPECT_TRUE(text.mid(machine2, text.indexOf("</System>", machine2) - machine2).contains("Busy beta_1 Idle"))
        << qPrintable(text);
}

// The real program opens a trusted project whose code prints long multi-line strings at its
// open, when the environment says so, until its busy box is cancelled. The program goes on
// and ends as usual, and at its peak it held no more than the bound beyond what the same
// open without the prints holds.
TEST_F(KelPoisonedLuaTest, PrintsAtAnOpenKeepTheProgramsMemoryBounded)
{
    const QString project = mDir + "/flood.pro";
    QFile file(project);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("<Project application=\"Kelnora\" version=\"0.76\">\n"
               "<VariablePool> </VariablePool>\n"
               "<Functions> <WspLuaFunction> Flood <MokLuaFunctionDefinition>\n"
               "<LuaFunctionDefinition name=\"Flood\"> \"prints\"\n"
               "<Signature name=\"Plain\"> n Integer +Out+ </Signature>\n"
               "<LuaCode> \"if os.getenv('KELNORA_TEST_FLOOD') then local s=string.rep(string.rep('m', 1000)..'\\\\n', "
               "1000) while true do print(s) end end\\nfunction Flood() return 1 end\\n\" </LuaCode>\n"
               "</LuaFunctionDefinition> </MokLuaFunctionDefinition> </WspLuaFunction> </Functions>\n"
               "<Script> <Flood> Flood_1 0 <Parameters> N </Parameters> <Options> </Options> </Flood> </Script>\n"
               "</Project>\n");
    file.close();
    UserDriver user;
    user.Press("Run");
    mpBrowser->LoadProject(project);
    ASSERT_TRUE(user.AllAnswered()) << qPrintable(user.Missed());
    const QStringList trusted = QSettings().value("trustedLuaCode").toStringList();
    ASSERT_FALSE(trusted.isEmpty());
    QDir(mDir).mkpath("config/Orvane");
    const KelnoraRun run(mDir, "trustedLuaCode=" + trusted.join(", ").toLatin1() + "\n");
    // The peak resident memory of a run, read while it runs.
    const auto peak = [&](const QMap<QString, QString>& variables, QString* errors) {
        QProcess process;
        // What print() echoes is not the test's: a pipe that nobody reads would hold it up.
        process.setStandardOutputFile(QProcess::nullDevice());
        run.Start(process, QStringLiteral(KEL_BIN_DIR "/kelnora"), {project}, variables);
        EXPECT_TRUE(process.waitForStarted());
        qint64 peakKb = 0;
        UserDriver::WaitFor(
            [&] {
                peakKb = qMax(peakKb,
                              FloodWatch::StatusKb(QString("/proc/%1/status").arg(process.processId()), "VmHWM:"));
                return process.state() != QProcess::Running;
            },
            60000);
        *errors = KelnoraRun::Finish(process);
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << qPrintable(*errors);
        EXPECT_EQ(process.exitCode(), 0) << qPrintable(*errors);
        return peakKb << 10;
    };
    QString errors;
    const qint64 quiet = peak({}, &errors);
    const qint64 flooded = peak({{"KELNORA_TEST_FLOOD", "1"}}, &errors);
    EXPECT_TRUE(errors.contains("kelnora box: Running Lua code ... (Cancel)")) << qPrintable(errors);
    EXPECT_TRUE(errors.contains("kelnora test: shown flood.pro")) << qPrintable(errors);
    EXPECT_LT(flooded - quiet, FloodWatch::msMemoryBound) << "peaks " << quiet << " and " << flooded;
}
