// The extension manager's window: its browser and the properties panel.
#include "lua/extension.h"
#include "lua/wspextensionmanager.h"

#include "extensionfixture.h"
#include "hostilepackages.h"
#include "userdriver.h"

#include "mokrel/mokcheckbox.h"
#include "workspace/wspitemwindow.h"
#include "workspace/wspitemview.h"
#include "workspace/wsppoolview.h"

#include "mokrel/mokstyle.h"

#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <QHelpEvent>
#include <QListWidget>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <QToolTip>
#include <QWindow>

#include <functional>

namespace {

// Builds on ExtensionFixture, whose Package, WriteFile and PackageText put package files into
// mDir, the directory the manager scans, and whose Lines returns the logged lines that the tests
// search.
class WspExtensionManagerTest : public ExtensionFixture {
protected:
    // Makes the named rows the whole selection of the pool. Clearing first keeps rows from a
    // previous call out of it, and an empty list leaves nothing selected.
    void Select(ExtensionPool* pool, const QStringList& names)
    {
        pool->SelectionModel()->clearSelection();
        for (const QString& name : names)
            pool->SelectionModel()->select(pool->index(pool->Index(name), 0), QItemSelectionModel::Select);
        // Lets pending events run, so the panel has taken the new selection before the caller
        // reads it.
        QCoreApplication::processEvents();
    }
};

} // namespace

// The package is written after the manager exists but before its first window, so the pool can
// only know "foo" through the scan made for that window.
TEST_F(WspExtensionManagerTest, EveryWindowBuildScansAnew)
{
    WspExtensionManager manager;
    EXPECT_EQ(manager.Name(), "Extension Manager");
    EXPECT_EQ(manager.type(), int(TypeWspExtensionManager));
    // The pool is a child of the manager, so it lives and dies with it.
    EXPECT_EQ(manager.Extensions()->parent(), &manager);
    Package("foo.olx", "foo");
    auto* window = new WspItemWindow(&manager);
    auto* browser = qobject_cast<ExtensionPoolBrowser*>(window->View()->MainWidget());
    ASSERT_TRUE(browser);
    EXPECT_EQ(manager.Extensions()->Names(), QStringList("foo"));
    EXPECT_EQ(browser->ApplyButton()->text(), "Apply");
    EXPECT_EQ(browser->QuitButton()->text(), "Quit");
    EXPECT_EQ(browser->findChildren<QPushButton*>().size(), 2) << "no hidden buttons";
    // This disables "foo" without Apply. The file stays foo.olx, so the scan for the next window
    // lists it enabled again.
    manager.Extensions()->At("foo")->Enabled(false);
    delete window;
    window = new WspItemWindow(&manager);
    EXPECT_TRUE(manager.Extensions()->At("foo")->Enabled()) << "changes not applied die with the window";
    delete window;
}

TEST_F(WspExtensionManagerTest, PanelShowsAndEditsTheSelection)
{
    Package("on.olx", "on");
    // The "_disabled" suffix marks a package disabled on disk. The panel still shows its file as
    // "off.olx", as checked below.
    Package("off.olx_disabled", "off");
    Package("on2.olx", "on2");
    WspExtensionManager manager;
    ExtensionPool* pool = manager.Extensions();
    // No window is built here, so the scan that a window would start is called directly.
    pool->Initialize();
    ExtensionProperties panel(pool);
    MokCheckBox* box = panel.EnabledBox();
    // With nothing selected, the panel shows a placeholder and a greyed, partially checked box
    // that cannot change anything.
    EXPECT_EQ(panel.FileText(), "< no item >");
    EXPECT_FALSE(box->isEnabled());
    EXPECT_EQ(box->checkState(), Qt::PartiallyChecked);

    Select(pool, {"off"});
    EXPECT_EQ(panel.FileText(), "off.olx");
    EXPECT_TRUE(box->isEnabled());
    EXPECT_EQ(box->checkState(), Qt::Unchecked);
    // The click alone changes the pool. Commit afterwards leaves "off" enabled.
    box->click();
    EXPECT_TRUE(pool->At("off")->Enabled());
    panel.Commit();
    EXPECT_TRUE(pool->At("off")->Enabled()) << "only the box's click commits";

    pool->At("off")->Enabled(false);
    // Lets the panel see the change made straight on the pool before the mixed selection is made.
    QCoreApplication::processEvents();
    Select(pool, {"on", "off"});
    EXPECT_EQ(panel.FileText(), "< selection >");
    EXPECT_TRUE(box->isEnabled());
    // One selected row enabled and one disabled show as the partial state.
    EXPECT_EQ(box->checkState(), Qt::PartiallyChecked);
    // From the partial state, a click enables every selected row. The box shows Checked only after
    // events have run.
    box->click();
    EXPECT_TRUE(pool->At("on")->Enabled());
    EXPECT_TRUE(pool->At("off")->Enabled());
    QCoreApplication::processEvents();
    EXPECT_EQ(box->checkState(), Qt::Checked);
    // The next click disables all selected rows and leaves the unselected "on2" as it was.
    box->click();
    EXPECT_FALSE(pool->At("on")->Enabled());
    EXPECT_FALSE(pool->At("off")->Enabled());
    EXPECT_TRUE(pool->At("on2")->Enabled()) << "not selected";

    Select(pool, {});
    EXPECT_EQ(panel.FileText(), "< no item >");
    EXPECT_FALSE(box->isEnabled());
}

// Quit reaches further than its own window: the unrelated widget "other" is hidden as well.
TEST_F(WspExtensionManagerTest, QuitClosesEveryWindowAfterTheClick)
{
    WspExtensionManager manager;
    auto* window = new WspItemWindow(&manager);
    QWidget other;
    window->show();
    other.show();
    auto* browser = qobject_cast<ExtensionPoolBrowser*>(window->View()->MainWidget());
    ASSERT_TRUE(browser);
    QPointer<WspItemWindow> guard(window);
    browser->QuitButton()->click();
    // Right after the click nothing has closed yet. The closing happens once events and deferred
    // deletes are processed.
    EXPECT_TRUE(other.isVisible());
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(other.isVisible());
    EXPECT_TRUE(guard.isNull());
}

// The list and the installer take packages by one rule: what the list shows valid and
// enabled is what Apply compiles, and what the scan ignored is marked deleted.
TEST_F(WspExtensionManagerTest, ApplyCompilesWhatTheListShowsValid)
{
    // Puts the installer binary into mApp, where Apply runs it, as the "kvrinstall:" lines below
    // show.
    QFile::link(QStringLiteral(KEL_BIN_DIR "/kvrinstall.bin"), mApp + "/kvrinstall.bin");
    // One row per file. listed is the name the pool shows it under, nullptr when the scan ignores
    // the file. reason is the expected tool tip, empty for a valid package.
    const struct {
        const char* file;
        const char* package;
        const char* function;
        const char* code;
        const char* listed;
        const char* reason;
    } cases[] = {
        {"good.olx", "good", "MgrGood", "", "good", ""},
        {"loop.olx", "loop", "MgrLoop", "while true do end", "loop",
         "error in Lua script: MgrLoop: line 1: runs past its budget of 10000000 instructions"},
        {"none.olx", "none", "MgrNone", "x = 1", "none", "the Lua code does not define the function MgrNone"},
        {"shadow.olx", "shadow", "Parallel", "function Parallel() end", "shadow",
         "function Parallel is a function of the core library"},
        {"named.olx", "named", "tostring", "function tostring() end", "named",
         "extension package named: its function tostring would replace the standard function tostring"},
        // Taking the hook away would leave the loop without a budget.
        {"hook.olx", "hook", "MgrHook", "pcall(debug.sethook) while true do end", "hook",
         "error in Lua script: MgrHook: line 1: runs past its budget of 10000000 instructions"},
        // The first by name bears the name, whichever the file system lists first.
        {"dupb.olx", "dup", "MgrDupB", "", "dupb", "doublet extension name \"dup\""},
        {"dupa.olx", "dup", "MgrDupA", "", "dup", ""},
        {"1weird.olx", "weird", "MgrWeird", "", nullptr, nullptr},
    };
    // Every file is written before the manager and its window exist, so one scan sees them all.
    for (const auto& c : cases)
        WriteFile(mDir + "/" + c.file, PackageText(c.package, c.function, c.code));
    WspExtensionManager manager;
    auto* window = new WspItemWindow(&manager);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    ExtensionPool* pool = manager.Extensions();
    QStringList lines = Lines();
    // "1weird" begins with a digit, so the scan ignores it and names it once in the log.
    EXPECT_EQ(lines.filter("Ignoring file \"1weird\": \"1weird\" is no valid name").size(), 1)
        << qPrintable(lines.join('\n'));
    EXPECT_TRUE(lines.contains("Test Extension: the Lua code does not define the function MgrNone"));
    // Nine files give eight rows: "1weird" is left out, while both "dup" files are listed, as
    // "dup" and "dupb".
    EXPECT_EQ(pool->Size(), 8);
    for (const auto& c : cases) {
        if (!c.listed)
            continue;
        Extension* extension = pool->At(c.listed);
        ASSERT_TRUE(extension) << c.file;
        EXPECT_EQ(extension->ExtensionFile(), mDir + "/" + c.file);
        // A package counts as valid exactly when its row has no reason. Its tool tip is that
        // reason, empty when valid.
        EXPECT_EQ(extension->Valid(), QString(c.reason).isEmpty()) << c.file;
        EXPECT_EQ(extension->ToolTip(), c.reason) << c.file;
        // Invalid rows, and only those, take MokStyle::Color(5) as foreground, the red of the
        // refused packages.
        EXPECT_EQ(extension->data(Qt::ForegroundRole) == QVariant(MokStyle::Color(5)), !extension->Valid()) << c.file;
    }

    auto* browser = qobject_cast<ExtensionPoolBrowser*>(window->View()->MainWidget());
    ASSERT_TRUE(browser);
    QTest::mouseClick(browser->ApplyButton(), Qt::LeftButton);
    lines = Lines();
    // Each line must appear exactly once. The loop and hook lines are matched by prefix below,
    // since the budget message follows.
    for (const char* line : {"Installing Extensions: deleting \"1weird.olx\"", "kvrinstall: good: 1 functions",
                             "kvrinstall: dup: 1 functions", "kvrinstall: dupb.olx: skipped: doublet extension name \"dup\"",
                             "kvrinstall: shadow.olx: skipped: function Parallel is a function of the core library",
                             "kvrinstall: named.olx: skipped: extension package named: its function tostring would "
                             "replace the standard function tostring"})
        EXPECT_EQ(lines.count(line), 1) << line << "\n" << qPrintable(lines.join('\n'));
    EXPECT_EQ(lines.filter("kvrinstall: loop.olx: skipped: error in Lua script: MgrLoop: line 1: runs past").size(), 1);
    EXPECT_EQ(lines.filter("kvrinstall: hook.olx: skipped: error in Lua script: MgrHook: line 1: runs past").size(), 1);
    // The installer's exit code 1 is no error: what it skipped is named, the rest compiled.
    EXPECT_TRUE(lines.contains("Installing Extensions: kvrinstall skipped dupb.olx, hook.olx, loop.olx, named.olx, "
                               "none.olx, shadow.olx; the other enabled packages were compiled"))
        << qPrintable(lines.join('\n'));
    // Exit code 1 from the installer must not be logged as an error by the manager.
    EXPECT_EQ(lines.filter("error").filter("Installing Extensions").size(), 0) << qPrintable(lines.join('\n'));
    // Apply renames the ignored file to the ".olx_deleted" suffix instead of removing it.
    EXPECT_TRUE(QFile::exists(mDir + "/1weird.olx_deleted"));
    QFile compiled(mApp + "/luaorvane.olx");
    ASSERT_TRUE(compiled.open(QIODevice::ReadOnly));
    const QByteArray text = compiled.readAll();
    // A definition element appears in the compiled file exactly for the packages shown valid. For
    // example, MgrGood and MgrDupA are in it, while MgrDupB, MgrLoop and MgrWeird, which was never
    // listed, are not.
    for (const auto& c : cases) {
        const bool shownValid = c.listed && QString(c.reason).isEmpty();
        EXPECT_EQ(text.contains(QByteArray("<LuaFunctionDefinition name=\"") + c.function + "\""), shownValid) << c.file;
    }
    delete window;
}

// A package received from elsewhere that loops while it loads: imported through the list's
// menu and the real file dialog it shows red with its reason, and Apply copies it in
// without compiling it.
TEST_F(WspExtensionManagerTest, ImportedPackageThatLoopsShowsRedAndIsNotCompiled)
{
    QFile::link(QStringLiteral(KEL_BIN_DIR "/kvrinstall.bin"), mApp + "/kvrinstall.bin");
    // The package to import lies outside mDir, so only the import can bring it into the list.
    const QString received = QDir::cleanPath(mApp + "/../received");
    QDir().mkpath(received);
    WriteFile(received + "/spin.olx", PackageText("spin", "MgrSpin", "while true do end"));
    WspExtensionManager manager;
    auto* window = new WspItemWindow(&manager);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    auto* browser = qobject_cast<ExtensionPoolBrowser*>(window->View()->MainWidget());
    ASSERT_TRUE(browser);

    UserDriver user;
    // Queues the user's answers: the menu entry first, then the file in the file dialog that
    // follows.
    user.Choose({"Import Extension ..."}).ChooseFile(received + "/spin.olx");
    QWidget* viewport = browser->PoolView()->viewport();
    // A right click inside the pool view opens the list's menu. It is sent to the window's handle
    // at the viewport point mapped into the window.
    QTest::mouseClick(window->windowHandle(), Qt::RightButton, {}, viewport->mapTo(window, QPoint(20, 20)));
    // The import is waited for, not assumed to be done when the click returns.
    ASSERT_TRUE(UserDriver::WaitFor([&] { return manager.Extensions()->At("spin"); }));
    EXPECT_TRUE(user.AllAnswered()) << qPrintable(user.Missed());
    Extension* spin = manager.Extensions()->At("spin");
    EXPECT_FALSE(spin->Valid());
    EXPECT_EQ(spin->ToolTip(), "error in Lua script: MgrSpin: line 1: runs past its budget of 10000000 instructions");

    Lines();
    QTest::mouseClick(browser->ApplyButton(), Qt::LeftButton);
    const QStringList lines = Lines();
    // Apply copies the imported file into mDir. The installer then skips it with the reason
    // already shown in the list.
    EXPECT_TRUE(lines.contains("Installing Extensions: copy new extension \"spin.olx\"")) << qPrintable(lines.join('\n'));
    EXPECT_EQ(lines.filter("kvrinstall: spin.olx: skipped: error in Lua script: MgrSpin").size(), 1);
    EXPECT_TRUE(QFile::exists(mDir + "/spin.olx"));
    QFile compiled(mApp + "/luaorvane.olx");
    ASSERT_TRUE(compiled.open(QIODevice::ReadOnly));
    EXPECT_FALSE(compiled.readAll().contains("MgrSpin"));
    delete window;
}

// The files that the list leaves out show below it, greyed, each with its reason as tool
// tip, with the scan's line giving the same reason; an import the list refuses joins them.
// Apply marks those of the directory deleted, and they leave the window.
TEST_F(WspExtensionManagerTest, IgnoredFilesShowGreyedWithTheirReason)
{
    QFile::link(QStringLiteral(KEL_BIN_DIR "/kvrinstall.bin"), mApp + "/kvrinstall.bin");
    Package("a.olx", "a");
    // Both files carry the package name "a". a.olx is listed, and the disabled file is ignored as
    // a name already taken by a package before it.
    Package("a.olx_disabled", "a");
    Package("2nd.olx", "second");
    Package("my-pack.olx", "mypack");
    Package("end.olx_disabled", "ending");
    const QString received = QDir::cleanPath(mApp + "/../received");
    QDir().mkpath(received);
    WriteFile(received + "/x-y.olx", PackageText("xy"));
    const QString rule = "is no valid name: a name consists of letters, digits and \"_\" and begins with a letter or \"_\"";
    // Builds the tail of a reason: deleted("2nd") gives "; Apply marks the file deleted: it
    // becomes \"2nd.olx_deleted\"".
    const auto deleted = [](const QString& base) {
        return QString("; Apply marks the file deleted: it becomes \"%1.olx_deleted\"").arg(base);
    };
    // Listed in the order of the view's rows. Only the imported x-y.olx stays after Apply, since
    // it never was in mDir and so has no file there to mark.
    const struct {
        QString file;
        QString reason;
        bool staysAfterApply;
    } ignored[] = {
        {"2nd.olx", "\"2nd\" " + rule + deleted("2nd"), false},
        {"a.olx_disabled", "\"a\" is the name of a package before it" + deleted("a"), false},
        {"end.olx_disabled", "\"end\" is a keyword of Lua" + deleted("end"), false},
        {"my-pack.olx", "\"my-pack\" " + rule + deleted("my-pack"), false},
        {"x-y.olx", "\"x-y\" " + rule + "; the file is not imported", true},
    };

    WspExtensionManager manager;
    auto* window = new WspItemWindow(&manager);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    auto* browser = qobject_cast<ExtensionPoolBrowser*>(window->View()->MainWidget());
    ASSERT_TRUE(browser);
    QListWidget* view = browser->IgnoredView();
    // The ignored list is visible because the scan left files out.
    EXPECT_TRUE(view->isVisible());
    UserDriver user;
    user.Choose({"Import Extension ..."}).ChooseFile(received + "/x-y.olx");
    QWidget* viewport = browser->PoolView()->viewport();
    // Opens the list's menu with a right click near the bottom edge of the viewport.
    UserDriver::RightClick(viewport, QPoint(20, viewport->height() - 5));
    // Five rows: the four files the scan ignored plus the refused import.
    ASSERT_TRUE(UserDriver::WaitFor([&] { return view->count() == 5; })) << view->count();
    EXPECT_TRUE(user.AllAnswered()) << qPrintable(user.Missed());
    // Of all these files only a.olx is listed; second, mypack, ending and xy are not.
    EXPECT_EQ(manager.Extensions()->Names(), QStringList("a"));
    const QStringList lines = Lines();
    for (int row = 0; row < 5; ++row) {
        const auto& c = ignored[row];
        QListWidgetItem* item = view->item(row);
        EXPECT_EQ(item->text(), c.file);
        // Greyed means MokStyle::Color(3) as foreground.
        EXPECT_EQ(item->foreground().color(), MokStyle::Color(3)) << qPrintable(c.file);
        const QPoint over = view->visualItemRect(item).center();
        // A tool-tip event at the row's centre shows that row's tool tip, which the test then
        // reads from QToolTip.
        QHelpEvent help(QEvent::ToolTip, over, view->viewport()->mapToGlobal(over));
        QApplication::sendEvent(view->viewport(), &help);
        EXPECT_EQ(QToolTip::text(), c.reason);
        // The log names the file by its base name, so "a.olx_disabled" is logged as "Ignoring file
        // \"a\": …".
        const QString line = QString("Ignoring file \"%1\": %2").arg(QFileInfo(c.file).baseName(), c.reason);
        EXPECT_EQ(lines.count(line), 1) << qPrintable(line) << "\n" << qPrintable(lines.join('\n'));
    }

    // After Apply the rows of the marked files are gone, leaving the view equal to the staying
    // list.
    QTest::mouseClick(browser->ApplyButton(), Qt::LeftButton);
    QStringList after;
    for (int row = 0; row < view->count(); ++row)
        after.append(view->item(row)->text());
    QStringList staying;
    for (const auto& c : ignored) {
        if (c.staysAfterApply)
            staying.append(c.file);
        else
            EXPECT_TRUE(QFile::exists(mDir + "/" + QFileInfo(c.file).baseName() + ".olx_deleted")) << qPrintable(c.file);
    }
    EXPECT_EQ(after, staying);
    delete window;
}

// Hostile packages in the directory and one imported: the manager opens, lists each
// refused with its reason while its window keeps answering (a timer of the GUI thread
// fires during the test of the import), and Apply compiles only the package that loads.
TEST_F(WspExtensionManagerTest, HostilePackagesAreRefusedAndTheManagerAnswers)
{
    QFile::link(QStringLiteral(KEL_BIN_DIR "/kvrinstall.bin"), mApp + "/kvrinstall.bin");
    // Sets the load time limit to 3 s, which the "took longer than 3 s to load" tool tips below
    // repeat. It is removed at the end so other tests get the default.
    QSettings().setValue("extensionLoadSeconds", 3);
    for (const HostileChunk& chunk : kHostileChunks)
        WriteFile(mDir + "/" + chunk.mName + ".olx", HostilePackage(chunk));
    Package("good.olx", "good");
    const QString received = QDir::cleanPath(mApp + "/../received");
    QDir().mkpath(received);
    // Reuses the code of the fourth hostile chunk under a new name. The expected tool tip below
    // shows that it runs past the load limit.
    WriteFile(received + "/slow.olx", HostilePackage({"slow", kHostileChunks[3].mCode, ""}));
    WspExtensionManager manager;
    auto* window = new WspItemWindow(&manager);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    ExtensionPool* pool = manager.Extensions();
    for (const HostileChunk& chunk : kHostileChunks) {
        Extension* extension = pool->At(chunk.mName);
        ASSERT_TRUE(extension) << chunk.mName;
        EXPECT_FALSE(extension->Valid()) << chunk.mName;
        // Each tool tip begins with its chunk's expected reason and is never empty, even where
        // that reason is empty.
        EXPECT_TRUE(extension->ToolTip().startsWith(chunk.mReason)) << qPrintable(extension->ToolTip());
        EXPECT_FALSE(extension->ToolTip().isEmpty()) << chunk.mName;
    }
    EXPECT_EQ(pool->At("pattern")->ToolTip(), "took longer than 3 s to load");
    EXPECT_TRUE(pool->At("good")->Valid());

    auto* browser = qobject_cast<ExtensionPoolBrowser*>(window->View()->MainWidget());
    ASSERT_TRUE(browser);
    // Counts timer ticks of the GUI thread every 100 ms while the import loads for up to the 3 s
    // limit. A GUI thread blocked by the load would let no run of ten ticks through.
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
    ticker.start(100);
    UserDriver user;
    user.Choose({"Import Extension ..."}).ChooseFile(received + "/slow.olx");
    QWidget* viewport = browser->PoolView()->viewport();
    QTest::mouseClick(window->windowHandle(), Qt::RightButton, {}, viewport->mapTo(window, QPoint(20, 20)));
    // The long wait leaves room for the 3 s limit and the load around it.
    ASSERT_TRUE(UserDriver::WaitFor([&] { return pool->At("slow"); }, 20000)) << qPrintable(user.Missed());
    EXPECT_TRUE(user.AllAnswered()) << qPrintable(user.Missed());
    EXPECT_EQ(pool->At("slow")->ToolTip(), "took longer than 3 s to load");
    EXPECT_GE(ticks, 10) << "the window did not answer while the package loaded";

    Lines();
    QTest::mouseClick(browser->ApplyButton(), Qt::LeftButton);
    const QStringList lines = Lines();
    for (const HostileChunk& chunk : kHostileChunks)
        EXPECT_EQ(lines.filter(QString("kvrinstall: %1.olx: skipped: %2").arg(chunk.mName, chunk.mReason)).size(), 1)
            << chunk.mName << "\n" << qPrintable(lines.join('\n'));
    EXPECT_TRUE(lines.contains("kvrinstall: good: 1 functions")) << qPrintable(lines.join('\n'));
    QFile compiled(mApp + "/luaorvane.olx");
    ASSERT_TRUE(compiled.open(QIODevice::ReadOnly));
    const QByteArray text = compiled.readAll();
    EXPECT_TRUE(text.contains("ExtFixture_good"));
    EXPECT_FALSE(text.contains("Hostile_"));
    QSettings().remove("extensionLoadSeconds");
    delete window;
}

// A package that defines a function which an enabled package before it defines shows
// refused with the reason, until the user disables the earlier one.
TEST_F(WspExtensionManagerTest, PackageRedefiningAFunctionShowsRefused)
{
    // Two packages defining the same function: "a" comes first, so it keeps the function and "b"
    // is refused.
    WriteFile(mDir + "/a.olx", PackageText("a", "MgrShared"));
    WriteFile(mDir + "/b.olx", PackageText("b", "MgrShared"));
    WspExtensionManager manager;
    auto* window = new WspItemWindow(&manager);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    ExtensionPool* pool = manager.Extensions();
    EXPECT_TRUE(pool->At("a")->Valid());
    EXPECT_FALSE(pool->At("b")->Valid());
    EXPECT_EQ(pool->At("b")->ToolTip(), "function MgrShared is defined by package a already");
    EXPECT_EQ(pool->At("b")->data(Qt::ForegroundRole), QVariant(MokStyle::Color(5)));
    EXPECT_EQ(pool->At("b")->data(Qt::ToolTipRole).toString(), "function MgrShared is defined by package a already");
    EXPECT_TRUE(Lines().contains("Test Extension: function MgrShared is defined by package a already"));

    auto* browser = qobject_cast<ExtensionPoolBrowser*>(window->View()->MainWidget());
    ASSERT_TRUE(browser);
    Select(pool, {"a"});
    // Disabling "a" through the panel's box makes "b" valid and clears its tool tip, so validity
    // is worked out again when a package is enabled or disabled.
    browser->findChild<MokCheckBox*>()->click();
    EXPECT_FALSE(pool->At("a")->Enabled());
    EXPECT_TRUE(pool->At("b")->Valid());
    EXPECT_TRUE(pool->At("b")->ToolTip().isEmpty());
    // Enabling "a" again refuses "b" again. Erasing "a" from the pool frees the function for "b".
    pool->At("a")->Enabled(true);
    EXPECT_FALSE(pool->At("b")->Valid());
    pool->Erase("a");
    EXPECT_TRUE(pool->At("b")->Valid());
    delete window;
}

// Every way of closing the manager's window with changes not applied asks, as the main
// window's Quit does: Cancel keeps the window with the changes, Apply installs first,
// Discard drops the changes; without changes it asks nothing. The window system's close
// is what the close button and Alt+F4 send.
TEST_F(WspExtensionManagerTest, ClosingWithPendingChangesAsks)
{
    QFile::link(QStringLiteral(KEL_BIN_DIR "/kvrinstall.bin"), mApp + "/kvrinstall.bin");
    // Three ways to close the window, each tried with every answer below.
    const struct {
        const char* way;
        std::function<void(WspItemWindow*, ExtensionPoolBrowser*)> close;
    } ways[] = {
        {"Quit", [](WspItemWindow*, ExtensionPoolBrowser* browser) {
             QTest::mouseClick(browser->QuitButton(), Qt::LeftButton);
         }},
        {"window system's close", [](WspItemWindow* window, ExtensionPoolBrowser*) { window->windowHandle()->close(); }},
        {"close()", [](WspItemWindow* window, ExtensionPoolBrowser*) { window->close(); }},
    };
    // The button to press in the question, and whether the window should close and the installer
    // run. nullptr means no change was made, so no question may appear.
    const struct {
        const char* answer;
        bool closes;
        bool installs;
    } answers[] = {{"Cancel", false, false}, {"Apply", true, true}, {"Discard", true, false}, {nullptr, true, false}};
    for (const auto& way : ways) {
        for (const auto& c : answers) {
            const QString what = QString("%1, %2").arg(way.way, c.answer ? c.answer : "no change");
            // Apply in an earlier round renamed foo.olx to foo.olx_disabled. Removing it and
            // writing foo.olx again starts each round with one enabled "foo".
            QFile::remove(mDir + "/foo.olx_disabled");
            Package("foo.olx", "foo");
            WspExtensionManager manager;
            QPointer<WspItemWindow> window = new WspItemWindow(&manager);
            window->show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
            auto* browser = qobject_cast<ExtensionPoolBrowser*>(window->View()->MainWidget());
            ASSERT_TRUE(browser);
            // Disabling "foo" is the pending change that makes the close ask.
            if (c.answer)
                manager.Extensions()->At("foo")->Enabled(false);
            Lines();
            UserDriver user;
            // Press queues the answer to the question. NoDialog expects that no dialog comes at
            // all.
            if (c.answer)
                user.Press(c.answer);
            else
                user.NoDialog();
            way.close(window, browser);
            EXPECT_TRUE(UserDriver::WaitFor([&] { return user.AllAnswered(); })) << qPrintable(what) << qPrintable(user.Missed());
            if (c.answer) {
                EXPECT_TRUE(user.SeenText(0).contains("The extension list has been modified."))
                    << qPrintable(user.SeenText(0));
            }
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            // When the window should close, the wait allows 5 s. When it should stay, 300 ms is
            // enough to see that it does not close.
            EXPECT_EQ(UserDriver::WaitFor([&] { return window.isNull(); }, c.closes ? 5000 : 300), c.closes)
                << qPrintable(what);
            EXPECT_EQ(Lines().contains("Installing Extensions: done."), c.installs) << qPrintable(what);
            // Only Apply renames foo.olx to its disabled form. Discard and Cancel leave the file
            // as it was.
            EXPECT_EQ(QFile::exists(mDir + "/foo.olx_disabled"), c.installs) << qPrintable(what);
            // The window survives only under Cancel: it stays shown, and the disabled "foo" and
            // the pool's modified state are kept.
            if (window) {
                EXPECT_TRUE(window->isVisible()) << qPrintable(what);
                EXPECT_FALSE(manager.Extensions()->At("foo")->Enabled()) << qPrintable(what) << ": the change is kept";
                EXPECT_TRUE(manager.Extensions()->Modified()) << qPrintable(what);
                delete window;
            }
        }
    }
}
