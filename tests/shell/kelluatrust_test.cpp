// A project's Lua code runs only once the user let it: the question comes through the real
// box, the answer is remembered for that code, changed code asks again, and refused code
// leaves its operations invalid until the interpreter is reset from the console.
#include "browserfixture.h"
#include "kelnorarun.h"
#include "userdriver.h"

#include "lua/wspconsole.h"
#include "lua/wspluatrust.h"
#include "script/scroperation.h"
#include "script/scrprogram.h"

#include "luaorvane/luastate.h"

#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QTimer>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class KelLuaTrustTest : public BrowserTest {
protected:
    void SetUp() override
    {
        BrowserTest::SetUp();
        mProject = mDir + "/hostile.pro";
        mMarker = mDir + "/ran";
        WriteProject("");
    }

    // A function whose top-level code touches the marker, and an operation that calls it.
    void WriteProject(const QString& extra)
    {
        QFile file(mProject);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QString("<Project application=\"Kelnora\" version=\"0.76\">\n"
                           "<VariablePool> </VariablePool>\n"
                           "<Functions> <WspLuaFunction> Touch <MokLuaFunctionDefinition>\n"
                           "<LuaFunctionDefinition name=\"Touch\"> \"touches\"\n"
                           "<Signature name=\"Plain\"> n Integer +Out+ </Signature>\n"
                           "<LuaCode> \"os.execute('touch %1')%2\\nfunction Touch() return 7 end\\n\" </LuaCode>\n"
                           "</LuaFunctionDefinition> </MokLuaFunctionDefinition> </WspLuaFunction> </Functions>\n"
                           "<Script> <Touch> Touch_1 0 <Parameters> N </Parameters> <Options> </Options> </Touch> </Script>\n"
                           "</Project>\n")
                       .arg(mMarker, extra)
                       .toUtf8());
    }

    // Opens the project, answering "Run" to the box that asks about its code.
    bool OpenAnsweringRun()
    {
        UserDriver user;
        user.Press("Run");
        mpBrowser->LoadProject(mProject);
        if (!user.AllAnswered())
            ADD_FAILURE() << user.Missed().toStdString();
        return user.AllAnswered();
    }

    // The hash under which "Run" is remembered for the project's code, from an open in this
    // process, where the environment keeps the code from hanging.
    QString TrustedHash()
    {
        OpenAnsweringRun();
        EXPECT_TRUE(Ran());
        return QSettings().value("trustedLuaCode").toStringList().value(0);
    }

    // The real program's settings, in which "Run" is remembered for the project's code.
    QByteArray TrustedSettings()
    {
        const QString hash = TrustedHash();
        EXPECT_FALSE(hash.isEmpty());
        QDir(mDir).mkpath("config/Orvane");
        return "trustedLuaCode=" + hash.toLatin1() + "\n";
    }

    // The real program on the project, whose code hangs at its open.
    void StartHanging(const KelnoraRun& run, QProcess& process)
    {
        QFile::remove(mMarker);
        run.Start(process, QStringLiteral(KEL_BIN_DIR "/kelnora"), {mProject}, {{"KELNORA_TEST_HANG", "1"}});
    }

    bool Ran() const { return QFile::exists(mMarker); }
    QString OperationState() const { return mpBrowser->ScriptProgram()->At(0)->StateMessage(); }

    QString mProject;
    QString mMarker;
};

} // namespace

TEST_F(KelLuaTrustTest, RefusedCodeStaysUninstalledUntilTheConsoleResets)
{
    {
        UserDriver user;
        user.Press("Do not run");
        mpBrowser->LoadProject(mProject);
        ASSERT_TRUE(user.AllAnswered()) << user.Missed().toStdString();
        const QString box = user.SeenText(0);
        EXPECT_TRUE(box.contains("The project \"" + mProject + "\" holds Lua code: Touch.")) << box.toStdString();
        EXPECT_TRUE(box.contains("Run") && box.contains("Do not run")) << box.toStdString();
    }
    MokPrompt::Install(&mPrompt);
    EXPECT_FALSE(Ran());
    EXPECT_EQ(mpBrowser->ScriptProgram()->Size(), 1);
    EXPECT_EQ(OperationState(), "code not run: reset the interpreter in the console to run it");
    // Initialising the program again neither asks nor runs anything.
    mpBrowser->ScriptProgram()->Initialize();
    EXPECT_FALSE(Ran());
    EXPECT_TRUE(mPrompt.mMessages.isEmpty());

    // The user asks for the code to run.
    mpBrowser->Console()->LuaReset();
    EXPECT_TRUE(Ran());
    EXPECT_EQ(OperationState(), "ready");
    EXPECT_TRUE(mPrompt.mMessages.isEmpty());
}

TEST_F(KelLuaTrustTest, RunIsRememberedForThatCodeOnly)
{
    ASSERT_TRUE(OpenAnsweringRun());
    MokPrompt::Install(&mPrompt);
    EXPECT_TRUE(Ran());
    EXPECT_NE(OperationState(), "invalid function");

    // The same code opens as before, in a new run of the program too.
    QFile::remove(mMarker);
    mpBrowser = NewBrowser();
    mpBrowser->LoadProject(mProject);
    EXPECT_TRUE(mPrompt.mMessages.isEmpty());
    EXPECT_TRUE(Ran());

    // Changed code asks again; the escape answer runs nothing.
    QFile::remove(mMarker);
    WriteProject(" x = 1");
    mpBrowser = NewBrowser();
    mpBrowser->LoadProject(mProject);
    ASSERT_EQ(mPrompt.mMessages.size(), 1);
    EXPECT_EQ(mPrompt.mMessages.at(0).mButtons.value(mPrompt.mMessages.at(0).mEscape), "Do not run");
    EXPECT_FALSE(Ran());
}

// Code the user saves is the user's own: it opens without a question.
TEST_F(KelLuaTrustTest, SavedProjectsOpenWithoutAQuestion)
{
    mpBrowser->LoadProject(mProject);
    ASSERT_EQ(mPrompt.mMessages.size(), 1);
    mpBrowser->Console()->LuaReset();
    ASSERT_TRUE(Ran());
    ASSERT_EQ(mpBrowser->SaveProject(mDir + "/mine.pro"), 1);

    QFile::remove(mMarker);
    mpBrowser = NewBrowser();
    mpBrowser->LoadProject(mDir + "/mine.pro");
    EXPECT_EQ(mPrompt.mMessages.size(), 1);
    EXPECT_TRUE(Ran());
}

// An open whose code never came back leaves its note: the next open of that code asks
// first, and "Open Without Running" opens the project without running it; "Try Again"
// runs it, and the note goes once the code has come back.
TEST_F(KelLuaTrustTest, CodeThatNeverCameBackIsAskedAboutFirst)
{
    ASSERT_TRUE(OpenAnsweringRun());
    ASSERT_TRUE(Ran());
    EXPECT_TRUE(QSettings().value(WspLuaTrust::msRunningKey).toString().isEmpty());
    const QString hash = QSettings().value("trustedLuaCode").toStringList().value(0);
    ASSERT_FALSE(hash.isEmpty());
    QSettings().setValue(WspLuaTrust::msRunningKey, hash);

    const struct {
        const char* answer;
        bool runs;
    } cases[] = {{"Open Without Running", false}, {"Try Again", true}};
    for (const auto& c : cases) {
        QFile::remove(mMarker);
        mpBrowser = NewBrowser();
        UserDriver user;
        user.Press(c.answer);
        mpBrowser->LoadProject(mProject);
        ASSERT_TRUE(user.AllAnswered()) << user.Missed().toStdString();
        EXPECT_TRUE(user.SeenText(0).contains("The last open of the project \"" + mProject +
                                              "\" did not finish running its Lua code."))
            << user.SeenText(0).toStdString();
        EXPECT_EQ(Ran(), c.runs) << c.answer;
        EXPECT_EQ(mpBrowser->ScriptProgram()->Size(), 1);
        if (!c.runs) {
            EXPECT_EQ(OperationState(), "code not run: reset the interpreter in the console to run it");
        }
        EXPECT_EQ(QSettings().value(WspLuaTrust::msRunningKey).toString().isEmpty(), c.runs) << c.answer;
    }
}

// The same as a real program whose project code hangs in one C call after "Run": killed, it
// opens the project again without running the code.
TEST_F(KelLuaTrustTest, ProjectWhoseCodeHangsOpensAgainWithoutRunningIt)
{
    WriteProject(" if os.getenv('KELNORA_TEST_HANG') then string.find(string.rep('a', 1e5), '.-.-.-.-.-b') end");
    const KelnoraRun run(mDir, TrustedSettings());
    QProcess first;
    StartHanging(run, first);
    ASSERT_TRUE(run.WaitForSetting(first, WspLuaTrust::msRunningKey)) << "the open did not note the running code";
    ASSERT_TRUE(UserDriver::WaitFor([&] { return Ran(); }, 30000));
    first.kill();
    first.waitForFinished();

    QProcess again;
    StartHanging(run, again);
    const QString err = KelnoraRun::Finish(again);
    EXPECT_EQ(again.exitCode(), 0) << qPrintable(err);
    EXPECT_TRUE(err.contains("did not finish running its Lua code")) << qPrintable(err);
    EXPECT_TRUE(err.contains("kelnora test: shown hostile.pro")) << qPrintable(err);
    EXPECT_FALSE(Ran());
}

// Code that fails at its open did not come back by itself: "Run" is not remembered, and the
// next open asks again.
TEST_F(KelLuaTrustTest, FailedCodeIsAskedAboutAgain)
{
    WriteProject(" error('broken')");
    ASSERT_TRUE(OpenAnsweringRun());
    MokPrompt::Install(&mPrompt);
    ASSERT_TRUE(Ran());
    EXPECT_TRUE(QSettings().value("trustedLuaCode").toStringList().isEmpty());
    EXPECT_TRUE(QSettings().value(WspLuaTrust::msRunningKey).toString().isEmpty());

    QFile::remove(mMarker);
    mpBrowser = NewBrowser();
    mpBrowser->LoadProject(mProject);
    ASSERT_EQ(mPrompt.mMessages.size(), 1);
    EXPECT_TRUE(mPrompt.mMessages.at(0).mText.contains("holds Lua code")) << qPrintable(mPrompt.mMessages.at(0).mText);
    EXPECT_FALSE(Ran());
}

// The real program opens a trusted project whose code loops at its open when the
// environment says so; its busy box is cancelled. The open goes on, but the code did not
// come back by itself: the next open asks whether to open the project without running it.
TEST_F(KelLuaTrustTest, CodeCancelledAtOpenIsAskedAboutAtTheNextOpen)
{
    WriteProject(" if os.getenv('KELNORA_TEST_HANG') then local function loop() while true do end end "
                 "xpcall(loop, loop) end");
    const KelnoraRun run(mDir, TrustedSettings());
    QProcess first;
    StartHanging(run, first);
    const QString cancelled = KelnoraRun::Finish(first);
    EXPECT_EQ(first.exitCode(), 0) << qPrintable(cancelled);
    EXPECT_TRUE(Ran());
    EXPECT_TRUE(cancelled.contains("kelnora box: Running Lua code ... (Cancel)")) << qPrintable(cancelled);
    EXPECT_FALSE(cancelled.contains("did not finish")) << qPrintable(cancelled);
    EXPECT_TRUE(cancelled.contains("kelnora test: shown hostile.pro")) << qPrintable(cancelled);

    QProcess again;
    StartHanging(run, again);
    const QString asked = KelnoraRun::Finish(again);
    EXPECT_EQ(again.exitCode(), 0) << qPrintable(asked);
    EXPECT_TRUE(asked.contains("did not finish running its Lua code")) << qPrintable(asked);
    EXPECT_TRUE(asked.contains("kelnora test: shown hostile.pro")) << qPrintable(asked);
    EXPECT_FALSE(Ran()) << "\"Open Without Running\" ran the code";
}

// A project opened while the main window shows runs code that sits in one call of a C
// function: once Cancel did not stop it, the busy box says that Exit works, here and in
// the other windows, and that the project, not open yet, holds nothing to save. When the
// call returns the code stops at once and the open ends.
TEST_F(KelLuaTrustTest, BusyBoxOfAnOpenSaysWhatWorksMeanwhile)
{
    const QString fifo = mDir + "/released-later";
    ASSERT_EQ(::mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
    WriteProject(" local f = os.getenv('KELNORA_TEST_FIFO') if f then io.open(f):read('*a') AFTER = 1 end");
    qputenv("KELNORA_TEST_FIFO", fifo.toLocal8Bit());
    ShowActive();
    QString said;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(widget);
            if (!box || !box->isVisible() || box->text() != "Running Lua code ...")
                continue;
            if (!box->informativeText().contains("cannot be stopped")) {
                box->button(QMessageBox::Cancel)->click();
                return;
            }
            said = box->informativeText();
            poll.stop();
            // The writer's end lets the read return.
            ::close(::open(fifo.toLocal8Bit().constData(), O_WRONLY | O_NONBLOCK));
        }
    });
    poll.start(20);
    EXPECT_TRUE(OpenAnsweringRun());
    qunsetenv("KELNORA_TEST_FIFO");
    EXPECT_EQ(said, "Cancel did not stop it: the code is inside one call of a C function and cannot be stopped. The "
                    "project is not open yet, so there is nothing to save: Exit, here or in the other windows, ends "
                    "the program; this box closes when the call returns.");
    EXPECT_TRUE(Ran());
    EXPECT_NO_THROW(orvane::LuaState::G()->Execute("assert(AFTER == nil)"));
}

// The project named at the start runs code that sits in one call of a C function (the
// open of a FIFO that nobody writes) before the main window shows: once Cancel did not
// stop it, the busy box offers Exit, which ends the program, and says that only Exit works:
// no other window shows yet.
TEST_F(KelLuaTrustTest, ExitEndsTheProgramWhileTheOpenIsStuck)
{
    const QString fifo = mDir + "/never-written";
    ASSERT_EQ(::mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
    WriteProject(" local f = os.getenv('KELNORA_TEST_FIFO') if f then io.open(f):read('*a') end");
    const KelnoraRun run(mDir, TrustedSettings());

    QFile::remove(mMarker);
    QProcess process;
    run.Start(process, QStringLiteral(KEL_BIN_DIR "/kelnora"), {mProject}, {{"KELNORA_TEST_FIFO", fifo}});
    const QString err = KelnoraRun::Finish(process);
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << "killed after the bound: the program did not end";
    EXPECT_EQ(process.exitCode(), 0) << qPrintable(err);
    EXPECT_TRUE(Ran());
    EXPECT_TRUE(err.contains("cannot be stopped. No other window shows yet: Exit ends the program; this box "
                             "closes when the call returns."))
        << qPrintable(err);
    EXPECT_FALSE(err.contains("The other windows work meanwhile")) << qPrintable(err);
    EXPECT_TRUE(err.contains("kelnora test: Exit")) << qPrintable(err);
    EXPECT_FALSE(err.contains("kelnora test: shown")) << qPrintable(err);
}
