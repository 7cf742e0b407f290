/*
 * Tests KelStartup's start-up sequence: config file, RTI file, compiled Lua extension file, then
 * installing the Lua functions, plus the disclaimer and the fatal-error box. The fixture builds a
 * throw-away application directory, runs Load with parsed command-line arguments, and keeps two
 * records. One is the start-up log lines, taken from the logger's output after their "Kelnora: "
 * marker. The other is the boxes shown, held by ScriptedPrompt, or by a UserDriver that answers
 * real dialogs. The function registry, the global Lua state and the "disclaimer2" setting outlive
 * each test, so tests repair broken definitions and restore the setting before they end.
 */
#include "shell/kelcommandline.h"
#include "shell/kelstartup.h"

#include "luaorvane/luafunctiondefinition.h"
#include "luaorvane/luastate.h"
#include "mokrel/mokorvanelogger.h"
#include "mokrel/mokregistry.h"
#include "mokrel/mokstyle.h"
#include "orvane/base/exception.h"
#include "orvane/base/registry.h"

#include "hostilepackages.h"
#include "scriptedprompt.h"
#include "testmain.h"
#include "userdriver.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QSettings>
#include <QTest>

#include <algorithm>
#include <functional>
#include <iterator>

namespace {

const QString kDataDir = QStringLiteral(KEL_SOURCE_DIR "/data");
const QString kReinstall = "<p><b>Re-installation of Kelnora may fix this issue.</b></p>";
const QString kDeleteOlx = "<p><b>Delete compiled extension file luaorvane.olx?</b></p>";
// Expected main texts of the failure box, one for each step in the order Load runs them: config,
// RTI, loading the extension file, installing its functions.
const QString kE1 = "<p><b>Error while loading config-file</b></p>";
const QString kE2 = "<p><b>Error while loading RTI-file</b></p>";
const QString kE3 = "<p><b>Error while loading Lua-extensions</b></p>";
const QString kE4 = "<p><b>Error while installing Lua-extensions</b></p>";

// An ASSERT inside this void helper returns from the helper only, not from the calling test; the
// QFile destructor closes and flushes the file.
void WriteFile(const QString& path, const QByteArray& text)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << qPrintable(path);
    file.write(text);
}

// The open is unchecked, so a missing file reads as an empty array; the moving tests rely on
// comparing such contents.
QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

// Builds an extension file with one package "T" holding one function; the code is placed between
// double quotes as given, so callers pass code without double quotes. Example: Extension("F",
// "function F() end") yields a package whose LuaCode is "function F() end".
QByteArray Extension(const QByteArray& function, const QByteArray& code)
{
    return "<LuaExtension name=\"T\"> <LuaFunctionDefinition name=\"" + function +
           "\"> <LuaCode> \"" + code + "\" </LuaCode> </LuaFunctionDefinition> </LuaExtension>";
}

// A definition whose code does not compile makes every later reset of the global
// interpreter fail: put a sound one in its place.
void RepairDefinition(const std::string& name)
{
    auto* definition = new orvane::LuaFunctionDefinition(name);
    definition->LuaCode("function " + name + "() end");
    orvane::FunctionRegistry::G()->Insert(definition);
}

// Each test gets its own root directory and a fresh logger; Load may be called several times per
// test, each call seeing only its own log lines.
class KelStartupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        mRoot = TestTempDir();
        // A fresh logger: an earlier test may have taken the core's output channel from it.
        MokOrvaneLogger::Destruct();
        // Output may carry several lines at once, so it is split and each line with the marker is
        // kept separately. Example: "x Kelnora: loading rti file /r/app/liborvane.rti " becomes
        // "loading rti file /r/app/liborvane.rti".
        mConnection = QObject::connect(MokOrvaneLogger::G(), &MokOrvaneLogger::NotifyOutput,
                                       [this](const QString& lines) {
                                           for (const QString& line : lines.split('\n'))
                                               if (line.contains("Kelnora: "))
                                                   mLines.append(line.section("Kelnora: ", 1).trimmed());
                                       });
    }
    // The handler captures this, so the connection has to end before the fixture is destroyed.
    void TearDown() override { QObject::disconnect(mConnection); }

    // An application directory below the test's directory, with the shipped data files
    // and a plug-in directory. Its "../bin" is the test's "bin", empty unless a test fills it.
    QString MakeApp(const QString& name = "app")
    {
        // mkpath creates both the application directory and its plugins directory in one call.
        QDir(mRoot).mkpath(name + "/plugins");
        const QString app = mRoot + "/" + name;
        for (const char* file : {"mokconfig.txt", "liborvane.rti"})
            QFile::copy(kDataDir + "/" + file, app + "/" + file);
        // The compiled extension file comes from the build directory, unlike the two data files
        // copied from the source tree.
        QFile::copy(QStringLiteral(KEL_BIN_DIR "/luaorvane.olx"), app + "/luaorvane.olx");
        return app;
    }

    // The KelStartup object lives only for this call. DefaultConfigFile is handed to the parser so
    // that an empty "-c" falls back to it. processEvents runs pending events before returning, so
    // logger output that goes through the event loop is in mLines when the caller looks.
    bool Load(const QString& app, const QStringList& arguments = {})
    {
        mLines.clear();
        KelStartup startup(app);
        bool loaded = startup.Load(KelCommandLine::Parse(arguments, startup.DefaultConfigFile()));
        QCoreApplication::processEvents();
        return loaded;
    }

    QString mRoot;
    QStringList mLines;
    QMetaObject::Connection mConnection;
    // Records each box in mMessages and answers from mAnswers in turn; tests clear mMessages
    // between loads because it accumulates.
    ScriptedPrompt mPrompt;
};

} // namespace

TEST_F(KelStartupTest, GoodStartLoadsEverythingWithoutABox)
{
    const QString app = MakeApp();
    ASSERT_TRUE(Load(app));
    EXPECT_TRUE(mPrompt.mMessages.isEmpty());
    // The five lines prove the order of the steps and that the olx file in the application
    // directory is found on the first test, with no fallback.
    EXPECT_EQ(mLines, QStringList({"loading config file " + app + "/mokconfig.txt",
                                   "loading rti file " + app + "/liborvane.rti",
                                   "testing for olx file " + app + "/luaorvane.olx",
                                   "loading olx file " + app + "/luaorvane.olx",
                                   "installing lua functions"}));
    EXPECT_EQ(MokStyle::mConfigName, "Kelnora Standard");
    EXPECT_TRUE(MokFunctionRegistry::Exists("IntegerGcd"));
    EXPECT_TRUE(MokTypeRegistry::Sections().contains("LuaOrvane"));
    // Calls the extension's function through the global interpreter, proving the functions were
    // installed there and not only registered.
    orvane::LuaState::G()->Execute("assert(IntegerGcd(4, 6) == 2)");
    EXPECT_EQ(QCoreApplication::organizationName(), "Orvane");
    EXPECT_EQ(QCoreApplication::applicationName(), "Kelnora");
    EXPECT_TRUE(QCoreApplication::libraryPaths().contains(app + "/plugins"));
}

TEST_F(KelStartupTest, EachFailedStepShowsItsOwnBox)
{
    const struct {
        const char* what;
        std::function<void(const QString& app)> spoil;
        QStringList arguments;
        QString text;
        QString question;
        QString lastLine;
    } cases[] = {
        {"config missing", [](const QString& app) { QFile::remove(app + "/mokconfig.txt"); }, {}, kE1,
         kReinstall, "loading config file"},
        {"config broken", [](const QString& app) { WriteFile(app + "/mokconfig.txt", "<MokConfig> <Palette> 1"); },
         {}, kE1, kReinstall, "loading config file"},
        {"-c names no file", [](const QString&) {}, {"-c", "/nonexistent/config.txt"}, kE1, kReinstall,
         "loading config file /nonexistent/config.txt"},
        {"registry missing", [](const QString& app) { QFile::remove(app + "/liborvane.rti"); }, {}, kE2,
         kReinstall, "loading rti file"},
        {"registry broken", [](const QString& app) { WriteFile(app + "/liborvane.rti", "<Registry> 12 </Registry>"); },
         {}, kE2, kReinstall, "loading rti file"},
        {"extension file broken", [](const QString& app) { WriteFile(app + "/luaorvane.olx", "<LuaExtension>"); },
         {}, kE3, kDeleteOlx, "loading olx file"},
        {"extension code broken",
         [](const QString& app) { WriteFile(app + "/luaorvane.olx", Extension("StartupBroken", "function (")); },
         {}, kE4, kDeleteOlx, "installing lua functions"},
    };
    // Gives each case its own application directory, so a file spoiled by one case never reaches
    // the next.
    int n = 0;
    for (const auto& c : cases) {
        mPrompt.mMessages.clear();
        const QString app = MakeApp(QString::number(n++));
        c.spoil(app);
        // Every spoiled step makes Load fail with exactly one box, never a second one for the
        // steps after it.
        EXPECT_FALSE(Load(app, c.arguments)) << c.what;
        ASSERT_EQ(mPrompt.mMessages.size(), 1) << c.what;
        const MokMessage& box = mPrompt.mMessages.first();
        EXPECT_EQ(box.mTitle, "Kelnora") << c.what;
        EXPECT_EQ(box.mIcon, QMessageBox::Information) << c.what;
        EXPECT_EQ(box.mText, c.text) << c.what;
        EXPECT_TRUE(box.mInformative.startsWith("<p>Details: ")) << c.what << qPrintable(box.mInformative);
        EXPECT_TRUE(box.mInformative.endsWith("</p>" + c.question)) << c.what << qPrintable(box.mInformative);
        // Extension failures ask whether to delete the file and offer three buttons; config and
        // registry failures offer only Ok.
        const bool question = c.question == kDeleteOlx;
        EXPECT_EQ(box.mButtons, question ? QStringList({"Yes", "No", "Start Without Extensions"}) : QStringList({"Ok"}))
            << c.what;
        // mEscape is an index into mButtons: for the three-button box it is 1 ("No"), otherwise 0
        // ("Ok").
        EXPECT_EQ(box.mButtons.value(box.mEscape), question ? "No" : "Ok") << c.what;
        // The last log line names the step where start-up stopped; for "extension code broken"
        // that is "installing lua functions", since the file itself loaded.
        EXPECT_TRUE(mLines.last().startsWith(c.lastLine)) << c.what << qPrintable(mLines.join('|'));
    }
    // The last case left StartupBroken in the registry with code that does not compile; replacing
    // it keeps later interpreter resets working.
    RepairDefinition("StartupBroken");
}

TEST_F(KelStartupTest, YesMovesTheFailedExtensionFileAside)
{
    const struct {
        QString answer;
        bool moved;
    } cases[] = {{"Yes", true}, {"No", false}, {"", false}};
    int n = 0;
    for (const auto& c : cases) {
        const QString app = MakeApp(QString::number(n++));
        const QString olx = app + "/luaorvane.olx";
        WriteFile(olx, "<LuaExtension> broken");
        // A stale file already at the "_deleted" name shows that Yes overwrites it, while No
        // leaves it alone.
        WriteFile(olx + "_deleted", "stale");
        mPrompt.mAnswers = QStringList(c.answer);
        EXPECT_FALSE(Load(app));
        EXPECT_EQ(QFile::exists(olx), !c.moved) << qPrintable(c.answer);
        // Example for "Yes": luaorvane.olx no longer exists and luaorvane.olx_deleted holds
        // "<LuaExtension> broken" instead of "stale".
        EXPECT_EQ(ReadFile(olx + "_deleted"), c.moved ? "<LuaExtension> broken" : "stale") << qPrintable(c.answer);
    }
}

// A compiled file that does not load or whose functions do not install: the start goes on
// without it on "Start Without Extensions", with none of its functions registered and the
// file where it was.
TEST_F(KelStartupTest, StartWithoutExtensionsLeavesTheFailedFileOut)
{
    // The third case installs a metatable on _G that raises on every new global, so the checks
    // below also prove the interpreter was reset after the package was dropped.
    const struct {
        const char* what;
        QByteArray olx;
        QString text;
    } cases[] = {
        {"extension file broken", "<LuaExtension>", kE3},
        {"extension code broken",
         "<LuaExtension name=\"T\"> <LuaFunctionDefinition name=\"StartupSound\"> <LuaCode> \"function StartupSound() "
         "end\" </LuaCode> </LuaFunctionDefinition> <LuaFunctionDefinition name=\"StartupFailing\"> <LuaCode> "
         "\"error('no')\" </LuaCode> </LuaFunctionDefinition> </LuaExtension>",
         kE4},
        {"extension traps the globals",
         Extension("StartupSound", "function StartupSound() end setmetatable(_G, {__newindex=function(t, k) "
                                   "error('strict: '..tostring(k)) end})"),
         kE4},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        mPrompt.mMessages.clear();
        const QString app = MakeApp(QString::number(n++));
        WriteFile(app + "/luaorvane.olx", c.olx);
        mPrompt.mAnswers = QStringList("Start Without Extensions");
        // Load succeeds on this answer although a step failed; the box still appears exactly once.
        EXPECT_TRUE(Load(app));
        ASSERT_EQ(mPrompt.mMessages.size(), 1);
        EXPECT_EQ(mPrompt.mMessages.first().mText, c.text);
        EXPECT_TRUE(mPrompt.mMessages.first().mInformative.contains("Start without extensions this time"));
        EXPECT_TRUE(mLines.contains("starting without olx file " + app + "/luaorvane.olx")) << qPrintable(mLines.join('|'));
        // Neither the sound nor the failing function of a rejected package is registered: the
        // package is left out whole, not function by function.
        EXPECT_FALSE(orvane::FunctionRegistry::G()->Exists("StartupSound"));
        EXPECT_FALSE(orvane::FunctionRegistry::G()->Exists("StartupFailing"));
        // The file is kept byte for byte; only Yes moves it.
        EXPECT_EQ(ReadFile(app + "/luaorvane.olx"), c.olx);
        // The standard orvane table is present again, but nothing from the rejected package is.
        orvane::LuaState::G()->Execute("assert(orvane and not StartupSound)");
    }
}

// A compiled file written before the installer refused such packages, or by hand: the start
// names the package and what it replaced, offers to start without it, and then runs with
// the standard functions whole.
TEST_F(KelStartupTest, PackageThatReplacesAStandardFunctionIsLeftOut)
{
    int n = 0;
    for (const HostileChunk& chunk : kHostileChunks) {
        // Only the chunks marked as ending at once are loaded at start-up here; the others are
        // skipped.
        if (!chunk.mEndsAtOnce)
            continue;
        SCOPED_TRACE(chunk.mName);
        mPrompt.mMessages.clear();
        const QString app = MakeApp(QString("replacing%1").arg(n++));
        WriteFile(app + "/luaorvane.olx", HostilePackage(chunk));
        mPrompt.mAnswers = QStringList("Start Without Extensions");
        EXPECT_TRUE(Load(app));
        ASSERT_EQ(mPrompt.mMessages.size(), 1);
        const MokMessage& box = mPrompt.mMessages.first();
        EXPECT_EQ(box.mText, kE4);
        // The informative text is HTML, so the reason appears there escaped.
        EXPECT_TRUE(box.mInformative.contains(QString(chunk.mReason).toHtmlEscaped())) << qPrintable(box.mInformative);
        EXPECT_TRUE(box.mInformative.contains(QString("extension package ") + chunk.mName)) << qPrintable(box.mInformative);
        EXPECT_EQ(box.mButtons, QStringList({"Yes", "No", "Start Without Extensions"}));
        // Index 2 is "Start Without Extensions", so Return chooses it.
        EXPECT_EQ(box.mDefault, 2);
        EXPECT_TRUE(mLines.contains("starting without olx file " + app + "/luaorvane.olx")) << qPrintable(mLines.join('|'));
        EXPECT_FALSE(orvane::FunctionRegistry::G()->Exists(std::string("Hostile_") + chunk.mName));
        // After the refused package is dropped, the standard functions must be whole: tostring,
        // the orvane table and string.rep still work, pairs is not replaced by next, print exists,
        // and no workspace global is left.
        orvane::LuaState::G()->Execute("assert(tostring(1) == '1' and type(orvane) == 'table' and string.rep and "
                                       "pairs ~= next and print ~= nil and workspace == nil)");
        // The globals table has no metatable, undefined names read as nil, string methods work
        // through the string metatable, and package.loaded maps _G and string to the real tables.
        orvane::LuaState::G()->Execute("assert(getmetatable(_G) == nil and nosuch == nil and ('s'):upper() == 'S' and "
                                       "getmetatable('').__index == string and package.loaded._G == _G and "
                                       "package.loaded.string == string and require('string') == string)");
    }
}

// The real box for a compiled file with a refused package: Return starts the program without
// the extensions and keeps the file; the box says that its other choices end the program.
TEST_F(KelStartupTest, ReturnInTheRefusalBoxStartsWithoutExtensions)
{
    const QString app = MakeApp();
    const HostileChunk& gmeta = *std::find_if(std::begin(kHostileChunks), std::end(kHostileChunks),
                                              [](const HostileChunk& c) { return QByteArray(c.mName) == "gmeta"; });
    WriteFile(app + "/luaorvane.olx", HostilePackage(gmeta));
    QString informative;
    UserDriver driver;
    // For the modal dialog the driver meets, the handler saves a message box's informative text,
    // then presses Return, which takes the default button.
    driver.Then([&informative](QWidget* modal) {
        if (auto* box = qobject_cast<QMessageBox*>(modal))
            informative = box->informativeText();
        QTest::keyClick(modal, Qt::Key_Return);
    });
    EXPECT_TRUE(Load(app));
    EXPECT_TRUE(driver.AllAnswered()) << qPrintable(driver.Missed());
    EXPECT_TRUE(informative.contains("Yes and No end Kelnora now")) << qPrintable(informative);
    EXPECT_TRUE(mLines.contains("starting without olx file " + app + "/luaorvane.olx")) << qPrintable(mLines.join('|'));
    // Starting without extensions keeps the compiled file in place.
    EXPECT_TRUE(QFile::exists(app + "/luaorvane.olx"));
    orvane::LuaState::G()->Execute("assert(getmetatable(_G) == nil and nosuch == nil)");
}

// With no olx file anywhere, a definition that does not compile still makes the install step fail;
// the answer Yes then has no file to move, so the stale "_deleted" file in bin must stay
// untouched.
TEST_F(KelStartupTest, FailedResetWithoutExtensionFileMovesNothing)
{
    const QString app = MakeApp();
    QFile::remove(app + "/luaorvane.olx");
    QDir(mRoot).mkpath("bin");
    const QString stale = mRoot + "/bin/luaorvane.olx_deleted";
    WriteFile(stale, "stale");
    auto* broken = new orvane::LuaFunctionDefinition("StartupUnloadable");
    broken->LuaCode("function (");
    orvane::FunctionRegistry::G()->Insert(broken);
    mPrompt.mAnswers = QStringList("Yes");
    EXPECT_FALSE(Load(app));
    // The repair comes right after Load and before the ASSERT, so an early return from a failed
    // assertion cannot leave the broken definition for later tests.
    RepairDefinition("StartupUnloadable");
    ASSERT_EQ(mPrompt.mMessages.size(), 1);
    EXPECT_EQ(mPrompt.mMessages.first().mText, kE4);
    EXPECT_TRUE(mPrompt.mMessages.first().mInformative.endsWith(kDeleteOlx));
    EXPECT_EQ(ReadFile(stale), "stale");
}

// When the application directory has no olx file, Load tries the application directory's "../bin"
// next.
TEST_F(KelStartupTest, ExtensionFileIsLookedForInBinBesideTheApplicationDirectory)
{
    const QString app = MakeApp();
    QFile::remove(app + "/luaorvane.olx");
    QDir(mRoot).mkpath("bin");
    WriteFile(mRoot + "/bin/luaorvane.olx", Extension("StartupFromBin", "function StartupFromBin() end"));
    ASSERT_TRUE(Load(app));
    EXPECT_TRUE(mPrompt.mMessages.isEmpty());
    // The fallback path is logged without normalizing "..", so the expected text keeps it
    // literally.
    const QString fallback = app + "/../bin/luaorvane.olx";
    // mid(2, 3) skips the config and RTI lines and takes the two tests plus the load.
    EXPECT_EQ(mLines.mid(2, 3), QStringList({"testing for olx file " + app + "/luaorvane.olx",
                                             "testing for olx file " + fallback,
                                             "loading olx file " + fallback}));
    EXPECT_TRUE(orvane::FunctionRegistry::G()->Exists("StartupFromBin"));
}

TEST_F(KelStartupTest, NoExtensionFileAtAllStillResetsLua)
{
    const QString app = MakeApp();
    QFile::remove(app + "/luaorvane.olx");
    ASSERT_TRUE(Load(app));
    EXPECT_TRUE(mPrompt.mMessages.isEmpty());
    // Both places are tested, nothing is loaded, and the install step still runs last.
    EXPECT_EQ(mLines.filter("testing for olx file").size(), 2);
    EXPECT_TRUE(mLines.filter("loading olx file").isEmpty());
    EXPECT_EQ(mLines.last(), "installing lua functions");
}

TEST_F(KelStartupTest, EmptyConfigurationArgumentMeansTheDefault)
{
    const QString app = MakeApp();
    // An empty value for "-c" selects the same default file as giving no option.
    ASSERT_TRUE(Load(app, {"-c", ""}));
    EXPECT_EQ(mLines.first(), "loading config file " + app + "/mokconfig.txt");
}

TEST_F(KelStartupTest, Disclaimer)
{
    const QString app = MakeApp();
    const struct {
        QString answer;
        bool proceeds;
        bool remembered;
    } cases[] = {{"No", false, false}, {"", false, false}, {"Yes", true, false},
                 {"Yes, dont ask again", true, true}};
    for (const auto& c : cases) {
        // Removing the setting makes the disclaimer appear in every case, whatever the previous
        // case stored.
        QSettings().remove("disclaimer2");
        mPrompt.mMessages.clear();
        mPrompt.mAnswers = QStringList(c.answer);
        EXPECT_EQ(Load(app), c.proceeds) << qPrintable(c.answer);
        ASSERT_EQ(mPrompt.mMessages.size(), 1) << qPrintable(c.answer);
        const MokMessage& box = mPrompt.mMessages.first();
        EXPECT_EQ(box.mTitle, "Kelnora");
        EXPECT_EQ(box.mText, "<p><b>This software is provided as a developer preview.</b></p>"
                             "<p><b>Do you want to proceed?</b></p>");
        EXPECT_EQ(box.mInformative, "<p>This software should be functional, however, it may not always "
                                    "behave well. Don't trust undo/ redo/ autosave etc. </p><p> " +
                                        MokStyle::mLicenseText + " </p>");
        EXPECT_EQ(box.mButtons, QStringList({"No", "Yes, dont ask again", "Yes"}));
        EXPECT_EQ(box.mRoles, QList<QMessageBox::ButtonRole>(
                                  {QMessageBox::NoRole, QMessageBox::YesRole, QMessageBox::YesRole}));
        // Escape maps to "No", the first button, so closing the box refuses.
        EXPECT_EQ(box.mEscape, 0);
        // A refusal ends the start-up before the registry is loaded.
        EXPECT_EQ(mLines.size() > 1, c.proceeds) << qPrintable(c.answer);

        // A second load answered Yes shows whether the choice was stored: only "Yes, dont ask
        // again" suppresses the box.
        mPrompt.mMessages.clear();
        mPrompt.mAnswers = QStringList("Yes");
        EXPECT_TRUE(Load(app));
        EXPECT_EQ(mPrompt.mMessages.size(), c.remembered ? 0 : 1) << qPrintable(c.answer);
    }
    // Stores the "do not show" value so that later starts in other tests skip the disclaimer.
    QSettings().setValue("disclaimer2", "dontShowDisclaimer");
}

TEST_F(KelStartupTest, FatalErrorBox)
{
    // The detail is HTML-escaped inside the box. Example: "it broke at <Project> & more" becomes
    // "it broke at &lt;Project&gt; &amp; more".
    KelStartup::FatalErrorBox(orvane::Exception("Test", "it broke at <Project> & more", 1));
    ASSERT_EQ(mPrompt.mMessages.size(), 1);
    const MokMessage& box = mPrompt.mMessages.first();
    EXPECT_EQ(box.mTitle, "Kelnora");
    EXPECT_EQ(box.mText, "<p><b>libORVANE/Kelnora Exception</b></p>");
    EXPECT_EQ(box.mInformative, "<p>Details: it broke at &lt;Project&gt; &amp; more</p>"
                                "<p><b>This indicates a fatal error. Sorry.</b></p>");
    EXPECT_EQ(box.mButtons, QStringList({"Ok"}));
    EXPECT_EQ(box.mEscape, 0);
}

// The start's boxes are real boxes that a user answers: the disclaimer, a failed step, the
// question about a broken extension file and the box of a fatal error.
TEST_F(KelStartupTest, StartBoxesAreAnsweredLikeAUser)
{
    // Each case spoils one thing, presses the named button in the real dialog and checks the text
    // of the first dialog seen.
    const struct {
        const char* what;
        std::function<void(const QString& app)> spoil;
        QString button;
        QString text;
        bool loads;
    } cases[] = {
        {"disclaimer", [](const QString&) { QSettings().remove("disclaimer2"); }, "Yes, dont ask again",
         "developer preview", true},
        {"config missing", [](const QString& app) { QFile::remove(app + "/mokconfig.txt"); }, "Ok", kE1, false},
        {"extension file broken", [](const QString& app) { WriteFile(app + "/luaorvane.olx", "<LuaExtension>"); },
         "No", kDeleteOlx, false},
        {"extension code broken",
         [](const QString& app) { WriteFile(app + "/luaorvane.olx", Extension("StartupRefused", "error('no')")); },
         "Start Without Extensions", "Start without extensions this time", true},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString app = MakeApp("real" + QString::number(n++));
        c.spoil(app);
        UserDriver user;
        user.Press(c.button).NoDialog(200);
        EXPECT_EQ(Load(app), c.loads);
        // The answers are awaited after Load returns, within the driver's time limit.
        ASSERT_TRUE(UserDriver::WaitFor([&] { return user.AllAnswered(); })) << qPrintable(user.Missed());
        EXPECT_TRUE(user.SeenText(0).contains(c.text)) << qPrintable(user.SeenText(0));
    }
    // The disclaimer case removed the setting; restoring it keeps later tests free of the
    // disclaimer.
    QSettings().setValue("disclaimer2", "dontShowDisclaimer");

    // The fatal-error box is shown outside Load, so it is driven on its own with a single "Ok".
    UserDriver user;
    user.Press("Ok");
    KelStartup::FatalErrorBox(orvane::Exception("Test", "it broke", 1));
    ASSERT_TRUE(user.AllAnswered()) << qPrintable(user.Missed());
    EXPECT_TRUE(user.SeenText(0).contains("libORVANE/Kelnora Exception")) << qPrintable(user.SeenText(0));
}
