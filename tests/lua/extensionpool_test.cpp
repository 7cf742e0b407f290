// Scanning the extension directory, the pool's menu, and installing: the directory made to
// agree with the list, then the installer run and echoed.
#include "lua/extension.h"
#include "lua/extensionpool.h"

#include "extensionfixture.h"
#include "scriptedprompt.h"
#include "userdriver.h"

#include "orvane/base/exception.h"

#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QMenu>
#include <QRegularExpression>
#include <QTimer>
#include <QWidgetAction>

namespace {

const QStringList kScanLines{"Scanning Extensions: ..."};

// Adds one pool per test, plus helpers for a scripted installer and for directories beside the
// application directory.
class ExtensionPoolTest : public ExtensionFixture {
protected:
    // The installer: a shell script in the application directory.
    void Installer(const QByteArray& script)
    {
        const QString path = mApp + "/kvrinstall.bin";
        WriteFile(path, "#!/bin/sh\n" + script + "\n");
        // The installer must be executable by its owner for the pool to launch it. Removing this
        // file later makes the launch fail instead.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    // Installs and returns the lines of the installer's phase, without the framing lines.
    QStringList InstallerLines()
    {
        // The lines are read as soon as Install returns, so the test relies on Install coming back
        // only after its final "done." line.
        mPool.Install();
        QStringList lines = Lines();
        const int start = lines.indexOf("Installing Extensions: run kvrinstall");
        EXPECT_GE(start, 0);
        EXPECT_EQ(lines.last(), "Installing Extensions: done.");
        // Keeps only the lines between the run line and the final line. For [a, run, x, y, done],
        // start is 1, and mid(2, 5 - 1 - 2) gives x, y.
        return lines.mid(start + 1, lines.size() - start - 2);
    }

    // A directory beside the application directory.
    QString OtherDir(const QString& name)
    {
        // cleanPath resolves "bin/.." so the new directory sits beside bin, outside the extension
        // directory.
        const QString path = QDir::cleanPath(mApp + "/../" + name);
        QDir().mkpath(path);
        return path;
    }

    ExtensionPool mPool;
};

} // namespace

// The scan lists .olx and .olx_disabled files. It passes over .olx_deleted files, other files and
// a directory named like a package, with no line for any of them.
TEST_F(ExtensionPoolTest, ScanListsPackagesAndSkipsOtherFilesSilently)
{
    Package("foo.olx", "foo");
    Package("bar.olx_disabled", "bar");
    Package("x.olx_deleted", "x");
    WriteFile(mDir + "/x.txt", "text");
    QDir(mDir).mkdir("sub.olx");
    mPool.Initialize(mDir);
    EXPECT_EQ(mPool.FileDir(), mDir);
    QStringList names = mPool.Names();
    // Sorted so the check does not depend on the order in which the scan found the files.
    names.sort();
    EXPECT_EQ(names, QStringList({"bar", "foo"}));
    QStringList lines = Lines();
    EXPECT_EQ(lines.first(), "Scanning Extensions: ...");
    EXPECT_EQ(lines.last(), "Scanning Extensions: done.");
    // Drops the first and last framing lines, leaving one "Found file" line per listed package.
    lines = lines.mid(1, lines.size() - 2);
    lines.sort();
    EXPECT_EQ(lines, QStringList({"Found file \"bar\"", "Found file \"foo\""}));
    EXPECT_FALSE(mPool.At("bar")->Enabled());
    // A scan starts again from the directory: pending changes are gone.
    mPool.At("bar")->Enabled(true);
    mPool.Erase("foo");
    // A second Initialize rebuilds the list from disk, so the re-enabled "bar" and the erased
    // "foo" both return to their on-disk state.
    mPool.Initialize(mDir);
    EXPECT_EQ(mPool.Size(), 2);
    EXPECT_FALSE(mPool.At("bar")->Enabled());
}

// Both files are found, but the second with base name "a" is ignored. Its line names the rename to
// "a.olx_deleted" that Apply will make.
TEST_F(ExtensionPoolTest, SameBaseNameTwiceIgnoresTheSecond)
{
    Package("a.olx", "a");
    Package("a.olx_disabled", "a");
    mPool.Initialize(mDir);
    EXPECT_EQ(mPool.Names(), QStringList("a"));
    const QStringList lines = Lines();
    EXPECT_EQ(lines.count("Found file \"a\""), 2);
    EXPECT_EQ(lines.count("Ignoring file \"a\": \"a\" is the name of a package before it; Apply marks the file "
                          "deleted: it becomes \"a.olx_deleted\""),
              1);
}

// Each case uses a fresh application directory (a, b, c, d) under root. The package sits in
// whichever directory the default search should pick: plugins/luaextensions, then plugins, then
// luaextensions, then the application directory itself.
TEST_F(ExtensionPoolTest, DefaultDirectoryFallsBackStepByStep)
{
    const QString root = OtherDir("fallback");
    const struct {
        const char* make;
        const char* expected;
    } cases[] = {
        {"a/plugins/luaextensions", "a/plugins/luaextensions"},
        {"b/plugins", "b/plugins"},
        {"c/luaextensions", "c/luaextensions"},
        {"d", "d"},
    };
    for (const auto& c : cases) {
        QDir(root).mkpath(c.make);
        // Takes the first path component as the application directory: "b/plugins" gives root +
        // "/b".
        const QString app = root + "/" + QString(c.make).section('/', 0, 0);
        ExtensionPool::ApplicationDir(app);
        WriteFile(QDir(root).filePath(c.expected) + "/here.olx", PackageText("here"));
        // Without an argument, Initialize searches for the default directory from the application
        // directory.
        mPool.Initialize();
        EXPECT_EQ(mPool.FileDir(), QDir(QDir(root).filePath(c.expected)).canonicalPath()) << c.make;
        EXPECT_EQ(mPool.Names(), QStringList("here")) << c.make;
    }
    // A directory that does not exist leaves the pool with no directory and no packages.
    mPool.Initialize(root + "/none");
    EXPECT_TRUE(mPool.FileDir().isEmpty());
    EXPECT_EQ(mPool.Size(), 0);
}

// While muted, the scan still lists the package but writes no lines. With a break set, the scan
// still throws orvane::Exception, so the break check does not depend on any line being printed.
TEST_F(ExtensionPoolTest, MutedLinesStillCallTheLoopCallback)
{
    Package("foo.olx", "foo");
    orvane::ConsoleOut::G()->Mute(true);
    mPool.Initialize(mDir);
    EXPECT_EQ(mPool.Size(), 1);
    EXPECT_TRUE(Lines().isEmpty());
    orvane::BreakSet();
    EXPECT_THROW(mPool.Initialize(mDir), orvane::Exception);
    // Clears the break and unmutes, so later tests scan and print normally.
    orvane::BreakClr();
    orvane::ConsoleOut::G()->Mute(false);
}

TEST_F(ExtensionPoolTest, MenuImportsAndDeletes)
{
    Package("foo.olx", "foo");
    const QString other = OtherDir("other");
    WriteFile(other + "/bar.olx", PackageText("bar"));
    mPool.Initialize(mDir);
    ScriptedPrompt prompt;
    // Queued dialog answers: one file for the first import, two files for the second. The third
    // import finds no answer left, which the test treats as a cancelled dialog.
    prompt.mFiles = {{other + "/bar.olx"}, {other + "/bar.olx", mDir + "/foo.olx"}};
    // Chooses the entry with the text in the menu that runs, noting what it offered.
    QStringList offered;
    // Registers a handler for the next menu that opens. It records the title and each entry, with
    // "panel" for a widget action and " (off)" for a disabled one. It then triggers the entry with
    // the matching text by pressing Return, or closes the menu so that RunContextMenu can return.
    const auto choose = [&offered](const QString& text) {
        UserDriver::WhenMenuOpens([&offered, text](QWidget*) {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            ASSERT_TRUE(menu);
            offered = QStringList(menu->title());
            for (QAction* action : menu->actions()) {
                if (qobject_cast<QWidgetAction*>(action))
                    offered.append("panel");
                else if (!action->isSeparator())
                    offered.append(action->text() + (action->isEnabled() ? "" : " (off)"));
            }
            for (QAction* action : menu->actions()) {
                if (action->text() == text) {
                    menu->setActiveAction(action);
                    QKeyEvent key(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
                    QApplication::sendEvent(menu, &key);
                    return;
                }
            }
            menu->close();
        });
    };
    choose("Import Extension ...");
    // An empty name opens the general "Extension Menu", where Delete is disabled because no
    // package is named.
    mPool.RunContextMenu(QPoint(10, 10), QString());
    EXPECT_EQ(offered, QStringList({"Extension Menu", "Import Extension ...", "Delete Extension (off)"}));
    ASSERT_EQ(prompt.mRequests.size(), 1);
    EXPECT_EQ(prompt.mRequests[0].mTitle, "Import LuaExtension");
    EXPECT_EQ(prompt.mRequests[0].mSettingsKey, "importFileDialog");
    EXPECT_EQ(prompt.mRequests[0].mFilters, QStringList({"Extensions (*.olx)", "Any File (*.*)"}));
    EXPECT_EQ(prompt.mRequests[0].mDefaultSuffix, "olx");
    EXPECT_EQ(mPool.Names(), QStringList({"foo", "bar"}));
    // Importing appends the package but leaves its file where it was. Copying waits for Install.
    EXPECT_EQ(mPool.At("bar")->ExtensionFile(), other + "/bar.olx");
    // Two files or a cancelled dialog add nothing.
    choose("Import Extension ...");
    mPool.RunContextMenu(QPoint(10, 10), QString());
    choose("Import Extension ...");
    mPool.RunContextMenu(QPoint(10, 10), QString());
    EXPECT_EQ(mPool.Size(), 2);
    choose("Delete Extension");
    // Naming a package gives a menu titled with its name, with the properties panel and Delete
    // enabled.
    mPool.RunContextMenu(QPoint(10, 10), "foo");
    EXPECT_EQ(offered, QStringList({"foo", "panel", "Import Extension ...", "Delete Extension"}));
    EXPECT_EQ(mPool.Names(), QStringList("bar"));
    EXPECT_TRUE(QFile::exists(mDir + "/foo.olx")) << "the file goes only when installing";
}

// Install carries out pending imports, enable changes and deletions by copying, renaming to the
// .olx, .olx_disabled or .olx_deleted suffix, or deleting. It then runs the installer.
TEST_F(ExtensionPoolTest, InstallMakesTheDirectoryAgreeWithTheList)
{
    Installer("exit 0");
    const QString other = OtherDir("other");
    WriteFile(other + "/imp.olx", PackageText("imp"));
    WriteFile(other + "/gone.olx", PackageText("gone"));
    WriteFile(other + "/real.olx", PackageText("linked"));
    Package("keep.olx", "keep");
    Package("off.olx", "off");
    Package("on.olx_disabled", "on");
    Package("drop.olx", "drop");
    Package("dup.olx", "dup");
    Package("dup.olx_deleted", "dup");
    Package("clash.olx", "clash");
    Package("clash.olx_disabled", "clash");
    Package("stale.olx_deleted", "stale");
    Package("1weird.olx", "weird");
    // A symlink in the extension directory, so the rename can be shown to act on the link and not
    // on its target.
    QFile::link(other + "/real.olx", mDir + "/link.olx");
    mPool.Initialize(mDir);
    mPool.AppendFile(other + "/imp.olx");
    mPool.AppendFile(other + "/gone.olx");
    // The imported file vanishes before Install, so its copy fails.
    QFile::remove(other + "/gone.olx");
    mPool.At("imp")->Enabled(false);
    mPool.At("off")->Enabled(false);
    mPool.At("on")->Enabled(true);
    mPool.At("linked")->Enabled(false);
    mPool.Erase("drop");
    mPool.Erase("dup");
    // The scan lists clash.olx, the first by name, and ignores clash.olx_disabled, which
    // then stands in the way of the rename.
    Extension* clash = mPool.At("clash");
    const QString clashFile = clash->ExtensionFile();
    EXPECT_EQ(clashFile, mDir + "/clash.olx");
    clash->Enabled(false);
    // Discards the scan lines, so only the installation's lines are checked below.
    Lines();

    mPool.Install();
    const QStringList lines = Lines();
    // Each line must appear exactly once. Their order is not checked.
    for (const char* line :
         {"Installing Extensions: ...", "Installing Extensions: copy new extension \"imp.olx\"",
          "Installing Extensions: renaming \"imp.olx\"", "Installing Extensions: copy new extension \"gone.olx\"",
          "Installing Extensions: renaming \"off.olx\"", "Installing Extensions: renaming \"on.olx_disabled\"",
          "Installing Extensions: renaming \"link.olx\"", "Installing Extensions: deleting \"drop.olx\"",
          "Installing Extensions: deleting \"dup.olx\"", "Installing Extensions: renaming \"clash.olx\"",
          "Installing Extensions: deleting \"clash.olx_disabled\"", "Installing Extensions: deleting \"1weird.olx\"",
          "Installing Extensions: run kvrinstall",
          "Installing Extensions: done."})
        EXPECT_EQ(lines.count(line), 1) << line << "\n" << qPrintable(lines.join('\n'));
    EXPECT_FALSE(lines.contains("Installing Extensions: renaming \"gone.olx\"")) << "nothing left to rename";
    // The failed copy, the failed rename of the clash and the occupied ".olx_deleted".
    EXPECT_EQ(lines.count("Installing Extensions: i/o-error"), 3) << qPrintable(lines.join('\n'));
    EXPECT_FALSE(lines.contains("Installing Extensions: error during kvrinstall"));
    EXPECT_FALSE(lines.join('\n').contains("keep")) << "a package in its place is only kept";

    // The outcome shows on disk. dup.olx stays because dup.olx_deleted already exists. clash.olx
    // stays because clash.olx_disabled blocked its rename, and that blocker moved to
    // clash.olx_deleted. stale.olx_deleted is left as it was.
    EXPECT_EQ(Files(), QStringList({"1weird.olx_deleted", "clash.olx", "clash.olx_deleted", "drop.olx_deleted", "dup.olx",
                                    "dup.olx_deleted", "imp.olx_disabled", "keep.olx", "link.olx_disabled",
                                    "off.olx_disabled", "on.olx", "stale.olx_deleted"}));
    EXPECT_TRUE(QFile::exists(other + "/imp.olx")) << "an imported file stays where it was";
    EXPECT_TRUE(QFileInfo(mDir + "/link.olx_disabled").isSymLink());
    EXPECT_TRUE(QFile::exists(other + "/real.olx")) << "a link is renamed, not its target";
    // The pool follows each successful move: the copied imp now points into the extension
    // directory under its disabled name.
    EXPECT_EQ(mPool.At("imp")->ExtensionFile(), mDir + "/imp.olx_disabled");
    EXPECT_EQ(mPool.At("on")->ExtensionFile(), mDir + "/on.olx");
    // A failed copy leaves the entry at its original path, and a failed rename leaves clash at its
    // old file.
    EXPECT_EQ(mPool.At("gone")->ExtensionFile(), other + "/gone.olx");
    EXPECT_EQ(mPool.At("clash")->ExtensionFile(), clashFile);
}

// Each script's stdout and stderr are echoed one line at a time, and blank lines are dropped. Text
// that arrives without a newline before a pause becomes its own line. The installer gets "-olx
// <dir> -kvr .." and runs in the application directory, and cat ends at once on its input. A
// nonzero exit adds a summary, naming the skipped files when they carry the "kvrinstall: " prefix.
// A crash adds only the error line.
TEST_F(ExtensionPoolTest, InstallerOutputIsEchoedLineByLine)
{
    mPool.Initialize(mDir);
    Lines();
    const struct {
        const char* script;
        QStringList lines;
    } cases[] = {
        {"printf 'a\\n\\nb\\n'", {"a", "b"}},
        {"printf 'one'; sleep 0.3; printf ' two\\n'", {"one", " two"}},
        {"echo \"$1 $2 $3 $4\"; pwd", {"-olx " + mDir + " -kvr ..", mApp}},
        {"cat; echo read", {"read"}},
        {"echo out; echo err >&2; exit 3",
         {"out", "err", "Installing Extensions: error during kvrinstall (exit code 3): no extension file written"}},
        {"echo 'kvrinstall: a.olx: skipped: why'; echo 'kvrinstall: b.olx_disabled: skipped: why'; exit 1",
         {"kvrinstall: a.olx: skipped: why", "kvrinstall: b.olx_disabled: skipped: why",
          "Installing Extensions: kvrinstall skipped a.olx, b.olx_disabled; the other enabled packages were compiled"}},
        {"echo 'a.olx: skipped: not the installer'; exit 1",
         {"a.olx: skipped: not the installer",
          "Installing Extensions: kvrinstall skipped packages; the other enabled packages were compiled"}},
        {"kill -SEGV $$", {"Installing Extensions: error during kvrinstall"}},
    };
    for (const auto& c : cases) {
        Installer(c.script);
        EXPECT_EQ(InstallerLines(), c.lines) << c.script;
    }
    // With no installer present, the only line is the launch failure, with the path that was
    // tried.
    QFile::remove(mApp + "/kvrinstall.bin");
    EXPECT_EQ(InstallerLines(),
              QStringList("Installing Extensions: failed to launch kvrinstall at \"" + mApp + "/kvrinstall.bin\""));
}

// The zero timer fires while the first Install is still waiting on its script. That second Install
// is refused as busy. Creating "release" in the installer's working directory, the application
// directory, then lets the script finish.
TEST_F(ExtensionPoolTest, SecondInstallWhileOneRunsIsRefused)
{
    // The first installation runs until the second was asked for.
    Installer("while [ ! -e release ]; do sleep 0.02; done; echo finished");
    mPool.Initialize(mDir);
    Lines();
    QTimer::singleShot(0, &mPool, [this] {
        mPool.Install();
        QFile release(mApp + "/release");
        release.open(QIODevice::WriteOnly);
    });
    mPool.Install();
    const QStringList lines = Lines();
    EXPECT_EQ(lines.count("Installing Extensions: busy, an installation is running"), 1) << qPrintable(lines.join('\n'));
    EXPECT_EQ(lines.count("Installing Extensions: run kvrinstall"), 1);
    EXPECT_EQ(lines.count("finished"), 1);
}

TEST_F(ExtensionPoolTest, WithoutDirectoryNothingIsInstalled)
{
    Installer("echo ran");
    // A directory that does not exist leaves the pool with no directory, so Install stops before
    // running the script: "ran" never shows.
    mPool.Initialize(mApp + "/none");
    Lines();
    mPool.Install();
    EXPECT_EQ(Lines(), QStringList({"Installing Extensions: ...", "Installing Extensions: no extension directory"}));
}

// The real installer: its lines come through, and start-up's file holds the packages.
TEST_F(ExtensionPoolTest, RealInstallerCompilesTheEnabledPackages)
{
    // Links the real installer into place. Enabled packages are compiled into luaorvane.olx in the
    // application directory. The disabled "off" is left out, and "bad", with its broken Lua, is
    // skipped and named in the summary.
    QFile::link(QStringLiteral(KEL_BIN_DIR "/kvrinstall.bin"), mApp + "/kvrinstall.bin");
    WriteFile(mDir + "/good.olx", PackageText("good", "ExtPoolGood"));
    WriteFile(mDir + "/off.olx", PackageText("off", "ExtPoolOff"));
    WriteFile(mDir + "/bad.olx", "<LuaExtension name=\"bad\"> <LuaFunctionDefinition name=\"ExtPoolBad\"> "
                                 "<LuaCode> \"function ExtPoolBad(\" </LuaCode> </LuaFunctionDefinition> </LuaExtension>");
    mPool.Initialize(mDir);
    mPool.At("off")->Enabled(false);
    Lines();
    const QStringList lines = InstallerLines();
    EXPECT_TRUE(lines.contains("kvrinstall: good: 1 functions")) << qPrintable(lines.join('\n'));
    EXPECT_EQ(lines.filter(QRegularExpression("^kvrinstall: bad.olx: skipped: error in Lua script: ExtPoolBad")).size(), 1)
        << qPrintable(lines.join('\n'));
    EXPECT_TRUE(lines.contains("kvrinstall: 1 extensions compiled into " + QDir::cleanPath(mApp + "/luaorvane.olx")));
    EXPECT_TRUE(lines.contains("Installing Extensions: kvrinstall skipped bad.olx; the other enabled packages were compiled"))
        << qPrintable(lines.join('\n'));
    QFile compiled(mApp + "/luaorvane.olx");
    ASSERT_TRUE(compiled.open(QIODevice::ReadOnly));
    const QByteArray text = compiled.readAll();
    EXPECT_TRUE(text.contains("ExtPoolGood"));
    EXPECT_FALSE(text.contains("ExtPoolOff"));
    EXPECT_FALSE(text.contains("ExtPoolBad"));
}
