#include "gui/kelassistant.h"

#include "testmain.h"
#include "scriptedprompt.h"
#include "userdriver.h"

#include "orvane/base/consoleout.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMainWindow>
#include <QProcess>
#include <QStatusBar>
#include <QTest>
#include <QThread>

#include <memory>
#include <string>
#include <vector>

namespace {

const QString kCommand = "setSource qthelp://org.kelnora.doc/doc/";

// A stand-in for the help browser: it records its arguments, ends a registration run at
// once and copies its standard input to a file.
QString WriteFakeAssistant(const QString& dir)
{
    const QString path = dir + "/assistant";
    QFile script(path);
    script.open(QIODevice::WriteOnly);
    script.write("#!/bin/sh\n"
                 "dir=$(dirname \"$0\")\n"
                 "echo \"$@\" >> \"$dir/args.txt\"\n"
                 "if [ \"$1\" = \"-register\" ]; then exit 0; fi\n"
                 "exec cat >> \"$dir/stdin.txt\"\n");
    script.close();
    script.setPermissions(script.permissions() | QFile::ExeOwner);
    return path;
}

// The collection that the build made from doc/, copied into dir; its file name.
QString CopyBuiltCollection(const QString& dir)
{
    const QString built = QString(KEL_BIN_DIR) + "/../doc";
    for (const char* name : {"kelnora.qhc", "kelnora.qch"})
        QFile::copy(built + "/" + name, dir + "/" + name);
    return dir + "/kelnora.qhc";
}

// Whether the process ends within the time: gone, or a zombie not reaped yet.
bool EndsWithin(qint64 pid, int milliseconds)
{
    auto running = [pid] {
        QFile stat(QString("/proc/%1/stat").arg(pid));
        return stat.open(QIODevice::ReadOnly) && !stat.readAll().contains(") Z ");
    };
    QElapsedTimer ending;
    ending.start();
    while (running() && ending.elapsed() < milliseconds)
        QThread::msleep(20);
    return !running();
}

QString Text(const QString& file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// The file's text once it has as many lines as expected (or after five seconds).
QString WaitForLines(const QString& file, int lines)
{
    QElapsedTimer timer;
    timer.start();
    while (Text(file).count('\n') < lines && timer.elapsed() < UserDriver::Bound(5000))
        QThread::msleep(10);
    return Text(file);
}

// Sets an environment variable for the length of a scope.
class EnvironmentGuard {
public:
    EnvironmentGuard(const char* name, const QString& value) : mName(name), mOld(qgetenv(name))
    {
        qputenv(name, value.toUtf8());
    }
    ~EnvironmentGuard() { qputenv(mName, mOld); }

private:
    const char* mName;
    QByteArray mOld;
};

} // namespace

TEST(KelAssistant, StartsOnceAndSendsEveryPage)
{
    const QString dir = TestTempDir();
    const QString fake = WriteFakeAssistant(dir);
    QFile notExecutable(dir + "/plain");
    notExecutable.open(QIODevice::WriteOnly);
    notExecutable.close();
    const QString collection = CopyBuiltCollection(dir);

    ConsoleCapture console;
    auto assistant = std::make_unique<KelAssistant>(QStringList{dir + "/missing", dir + "/plain", fake},
                                                    QStringList{dir + "/missing.qhc", collection});
    assistant->showDocumentation("kelnora_intro.html#workspace");
    assistant->showDocumentation("");
    EXPECT_EQ(WaitForLines(dir + "/stdin.txt", 2),
              kCommand + "kelnora_intro.html#workspace\n" + kCommand + "kelnora_intro.html\n");
    EXPECT_EQ(Text(dir + "/args.txt"),
              "-register " + collection + "\n-collectionFile " + collection + " -enableRemoteControl\n");
    const QString w = "ORVANE_DEBUG:     KelAssistant::startProcess: ";
    QStringList lines;
    for (const std::string& line : console.mLines)
        lines << QString::fromStdString(line);
    EXPECT_EQ(lines, (QStringList{w + "assistant at " + fake + "\n", w + "helpcollection at " + collection + "\n",
                                  w + "register\n", w + "launch\n", w + "up and running\n"}));

    // The browser goes with the launcher.
    const qint64 pid = assistant->Process()->processId();
    ASSERT_GT(pid, 0);
    assistant.reset();
    EXPECT_FALSE(QFileInfo::exists(QString("/proc/%1").arg(pid)));
}

TEST(KelAssistant, APageNameCarriesNoSecondCommand)
{
    const QString dir = TestTempDir();
    KelAssistant assistant({WriteFakeAssistant(dir)}, {dir + "/none.qhc"});
    assistant.showDocumentation(QString("a\nregister /tmp/evil.qch;b\r\x01\x7f") + QChar(0x2028) + ".html");
    // No collection holds such a page: only the introduction's command goes out.
    EXPECT_EQ(WaitForLines(dir + "/stdin.txt", 1), kCommand + "kelnora_intro.html\n");
    EXPECT_TRUE(Text(dir + "/args.txt").startsWith("-register cannot find helpcollection\n"));
}

TEST(KelAssistant, NoBrowserShowsTheFailureBox)
{
    ScriptedPrompt prompt;
    orvane::ConsoleOut::G()->Mute(true);
    KelAssistant assistant({"/nonexistent/assistant"}, {"/nonexistent/kelnora.qhc"});
    assistant.showDocumentation("x.html");
    orvane::ConsoleOut::G()->Mute(false);
    ASSERT_EQ(prompt.mMessages.size(), 1);
    const MokMessage& box = prompt.mMessages[0];
    EXPECT_EQ(box.mIcon, QMessageBox::Critical);
    EXPECT_EQ(box.mTitle, "Kelnora Help");
    EXPECT_EQ(box.mText, "Unable to launch help browser (cannot find help browser for cannot find helpcollection)");
    EXPECT_EQ(box.mButtons, QStringList{"Ok"});
    orvane::ConsoleOut::G()->Mute(true);
    EXPECT_FALSE(assistant.startProcess());
    orvane::ConsoleOut::G()->Mute(false);
    EXPECT_EQ(prompt.mMessages.size(), 2);
}

TEST(KelAssistant, StandardCandidates)
{
    const QString app = QCoreApplication::applicationDirPath();
    const QStringList browsers = KelAssistant::BrowserCandidates();
    ASSERT_EQ(browsers.size(), 7);
    EXPECT_EQ(browsers.at(0), app + "/../lib/assistant.bin");
    EXPECT_EQ(browsers.at(3), "/usr/bin/assistant");
    EXPECT_EQ(KelAssistant::CollectionCandidates().first(), app + "/../doc/kelnora.qhc");
}

// Qt Assistant itself, on the collection the build made from doc/.
// A browser that takes a while to close, as Qt Assistant does under a window manager:
// the program's quit does not wait for it, and it still ends.
TEST(KelAssistant, QuitDoesNotWaitForASlowBrowser)
{
    const QString dir = TestTempDir();
    const QString path = dir + "/assistant";
    QFile script(path);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\n"
                 "if [ \"$1\" = \"-register\" ]; then exit 0; fi\n"
                 "trap 'sleep 3; exit 0' TERM\n"
                 ": > \"$(dirname \"$0\")/ready\"\n"
                 "while :; do sleep 0.05; done\n");
    script.close();
    script.setPermissions(script.permissions() | QFile::ExeOwner);
    auto assistant = std::make_unique<KelAssistant>(QStringList{path}, QStringList{dir + "/none.qhc"});
    orvane::ConsoleOut::G()->Mute(true);
    ASSERT_TRUE(assistant->startProcess());
    orvane::ConsoleOut::G()->Mute(false);
    // The browser answers the request to end once it has set up its handler.
    ASSERT_TRUE(UserDriver::WaitFor([&dir] { return QFile::exists(dir + "/ready"); }));
    const qint64 pid = assistant->Process()->processId();
    assistant.reset();
    // Had the quit waited for the browser, the browser would have ended.
    EXPECT_FALSE(EndsWithin(pid, 0));
    EXPECT_TRUE(EndsWithin(pid, UserDriver::Bound(10000)));
}

TEST(KelAssistant, RealAssistantStartsAndStops)
{
    const QString built = QString(KEL_BIN_DIR) + "/../doc";
    ASSERT_TRUE(QFile::exists(built + "/kelnora.qhc")) << "the build makes the help collection";
    ASSERT_TRUE(QFileInfo("/usr/bin/assistant").isExecutable());
    // The browser writes its settings and caches: keep them out of the user's home.
    const QString dir = TestTempDir();
    for (const char* name : {"kelnora.qhc", "kelnora.qch"})
        ASSERT_TRUE(QFile::copy(built + "/" + name, dir + "/" + name));
    EnvironmentGuard home("HOME", dir);
    EnvironmentGuard data("XDG_DATA_HOME", dir + "/data");
    EnvironmentGuard cache("XDG_CACHE_HOME", dir + "/cache");
    EnvironmentGuard config("XDG_CONFIG_HOME", dir + "/config");

    auto assistant = std::make_unique<KelAssistant>(QStringList{"/usr/bin/assistant"},
                                                    QStringList{dir + "/kelnora.qhc"});
    orvane::ConsoleOut::G()->Mute(true);
    assistant->showDocumentation("");
    orvane::ConsoleOut::G()->Mute(false);
    ASSERT_NE(assistant->Process(), nullptr);
    EXPECT_EQ(assistant->Process()->state(), QProcess::Running);
    EXPECT_TRUE(assistant->startProcess());
    QThread::msleep(500);
    EXPECT_EQ(assistant->Process()->state(), QProcess::Running);
    const qint64 pid = assistant->Process()->processId();
    // The program's quit waits for the browser a moment only; it ends by itself soon after.
    QElapsedTimer quit;
    quit.start();
    assistant.reset();
    // A moment: far less than the browser's own closing takes.
    EXPECT_LT(quit.elapsed(), UserDriver::Bound(1500));
    EXPECT_TRUE(EndsWithin(pid, UserDriver::Bound(10000)));
}

// A page the collection lacks shows the introduction and says so in the status bar of the
// active window, never a blank page.
TEST(KelAssistant, AMissingPageShowsTheIntroductionAndSaysSo)
{
    const QString dir = TestTempDir();
    const QString collection = CopyBuiltCollection(dir);
    EXPECT_TRUE(KelAssistant::PageExists(collection, "kelnora_intro.html"));
    EXPECT_FALSE(KelAssistant::PageExists(collection, "reference/NoSuchType.html"));
    EXPECT_FALSE(KelAssistant::PageExists(dir + "/none.qhc", "kelnora_intro.html"));
    QString notice;
    EXPECT_EQ(KelAssistant::PageToShow(collection, "kelnora_intro.html#workspace", &notice),
              "kelnora_intro.html#workspace");
    EXPECT_TRUE(notice.isEmpty());

    QMainWindow window;
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    orvane::ConsoleOut::G()->Mute(true);
    KelAssistant assistant({WriteFakeAssistant(dir)}, {collection});
    assistant.showDocumentation("reference/NoSuchType.html");
    orvane::ConsoleOut::G()->Mute(false);
    EXPECT_EQ(WaitForLines(dir + "/stdin.txt", 1), kCommand + "kelnora_intro.html\n");
    EXPECT_EQ(window.statusBar()->currentMessage(), "No help page \"reference/NoSuchType.html\": showing the introduction");
}
