// The main window: modified flag and title, recent files, menus, project commands and the
// question about unsaved changes, all answered through the prompt seam.
#include "shell/kelprojectbrowser.h"

#include "lua/extensionpool.h"
#include "lua/wspextensionmanager.h"
#include "simulator/simwidget.h"
#include "workspace/wspvariablepool.h"
#include "workspace/wspitemview.h"
#include "workspace/wspitemwindow.h"
#include "workspace/wsppoolview.h"

#include "../workspace/variablefixture.h"
#include "kelbrowsersettings.h"
#include "scriptedprompt.h"
#include "testmain.h"
#include "userdriver.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QEvent>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QSettings>
#include <QTimer>
#include <QWindow>

#include <memory>

namespace {

// Each test gets a new browser made from cleared settings, plus a temporary directory for project
// files. The ScriptedPrompt answers every question and file dialog the browser raises.
// Delete-on-close is turned off so that close() only hides the window. Otherwise the widget would
// delete itself while the unique_ptr still owns it.
class KelProjectBrowserTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The settings are cleared before the browser is constructed, so whatever it reads at
        // start comes from an empty store, not from an earlier test.
        ClearBrowserSettings();
        mDir = TestTempDir();
        mpBrowser.reset(new KelProjectBrowser);
        mpBrowser->setAttribute(Qt::WA_DeleteOnClose, false);
    }

    // The index follows the menu bar order checked in MenuBarAndFixedMenus: 0 File, 1 Edit, 2
    // View, 3 Windows, 4 Help.
    QMenu* Menu(int index) const { return mpBrowser->menuBar()->actions().at(index)->menu(); }

    // The menu as it shows: refreshed by its aboutToShow.
    QStringList Texts(QMenu* menu) const
    {
        // Emitting aboutToShow by hand runs the menu's refresh without showing it on screen. The
        // actions read below are those the refresh left behind.
        emit menu->aboutToShow();
        QStringList texts;
        for (QAction* action : menu->actions())
            texts.append(action->isSeparator() ? QString("--") : action->text());
        return texts;
    }

    // Members are destroyed in reverse order, so the browser goes before the prompt that answers
    // for it.
    ScriptedPrompt mPrompt;
    QString mDir;
    std::unique_ptr<KelProjectBrowser> mpBrowser;
};

} // namespace

TEST_F(KelProjectBrowserTest, ModifiedFlagAndTitle)
{
    // The [*] placeholder is what Qt replaces with a mark when isWindowModified() is true.
    EXPECT_EQ(mpBrowser->windowTitle(), "Kelnora[*]");
    EXPECT_FALSE(mpBrowser->isWindowModified());
    QList<bool> spy;
    QObject::connect(mpBrowser.get(), &KelProjectBrowser::NotifyModified, [&spy](bool on) { spy.append(on); });
    // A child reporting "not modified" leaves the flag clear.
    mpBrowser->ChildModified(false);
    EXPECT_FALSE(mpBrowser->Modified());
    // ChildModified(true) followed by Modified(true) yields a single true notification, and the
    // second Modified(false) yields none. The spy therefore shows that NotifyModified fires only
    // on a change of state.
    mpBrowser->ChildModified(true);
    mpBrowser->Modified(true);
    EXPECT_TRUE(mpBrowser->isWindowModified());
    mpBrowser->Modified(false);
    mpBrowser->Modified(false);
    EXPECT_EQ(spy, (QList<bool>{true, false}));
    EXPECT_FALSE(mpBrowser->isWindowModified());
}

TEST_F(KelProjectBrowserTest, MenuBarAndFixedMenus)
{
    QStringList titles;
    for (QAction* action : mpBrowser->menuBar()->actions())
        titles.append(action->text());
    // "&Help " with its trailing space is the title as the menu bar carries it.
    EXPECT_EQ(titles, (QStringList{"&File", "&Edit", "&View", "&Windows", "&Help "}));
    EXPECT_EQ(Texts(Menu(1)), (QStringList{"&Undo", "&Redo", "--", "Cu&t", "&Copy", "&Paste"}));
    // The check passes for separators and for disabled actions, so every real Edit action must be
    // disabled.
    for (QAction* action : Menu(1)->actions())
        EXPECT_FALSE(action->isEnabled() && !action->isSeparator());
    EXPECT_EQ(Texts(Menu(2)), (QStringList{"Zoom &In", "Zoom &Out"}));
    EXPECT_FALSE(Menu(2)->isEnabled());
    EXPECT_EQ(Texts(Menu(4)), (QStringList{"&About", "&Help Contents", "&?"}));
    const QList<QAction*> file = Menu(0)->actions();
    // Entry 1 of the File menu is Open; entry 2 is the recent-files entry used in RecentFileList.
    EXPECT_EQ(file.at(1)->shortcut(), QKeySequence("Ctrl+O"));
    EXPECT_EQ(file.at(1)->statusTip(), "Open an existing project");
}

// What a refresh makes belongs to the menu and goes with the next refresh.
TEST_F(KelProjectBrowserTest, MenusDoNotGrowWithEveryShowing)
{
    QMenu* windows = Menu(3);
    EXPECT_EQ(Texts(windows), (QStringList{"&Browser", "&Trace", "&Statistics", "&Console", "--", "Bring all to &front", "Close &all"}));
    QMenu* file = Menu(0);
    // The File menu is refreshed once before its children are counted, so the baseline already
    // holds what a refresh makes.
    Texts(file);
    const int children = windows->findChildren<QObject*>().size();
    const int fileChildren = file->findChildren<QObject*>().size();
    for (int i = 0; i < 5; ++i) {
        Texts(windows);
        Texts(file);
    }
    // A refresh may drop its old objects with deleteLater; flushing DeferredDelete removes them
    // before the counts are compared.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(windows->findChildren<QObject*>().size(), children);
    EXPECT_EQ(file->findChildren<QObject*>().size(), fileChildren);
}

TEST_F(KelProjectBrowserTest, RecentFileList)
{
    QMenu* file = Menu(0);
    Texts(file);
    // Before any save there are no recent files, so the recent-files entry is disabled.
    EXPECT_FALSE(file->actions().at(2)->isEnabled());
    // Eight saves, with p3 saved twice. The list keeps the newest first, moves a repeated path to
    // the front and holds five paths. That gives p3, a&b, p6, p5, p4; p1, p2 and the earlier p3
    // drop out.
    for (const char* name : {"p1", "p2", "p3", "p4", "p5", "p6", "a&b", "p3"})
        ASSERT_EQ(mpBrowser->SaveProject(mDir + "/" + name + ".pro"), 1);
    const QStringList expected = {mDir + "/p3.pro", mDir + "/a&b.pro", mDir + "/p6.pro", mDir + "/p5.pro",
                                  mDir + "/p4.pro"};
    EXPECT_EQ(QSettings().value("recentFileList").toStringList(), expected);
    // After a save the title carries the file name, with the application name after it.
    EXPECT_EQ(mpBrowser->windowTitle(), "p3.pro[*] - Kelnora");

    Texts(file);
    QMenu* submenu = file->actions().at(2)->menu();
    ASSERT_TRUE(submenu);
    EXPECT_TRUE(submenu->isEnabled());
    QStringList texts;
    // Only visible actions are counted, since the submenu may hold more entries than there are
    // recent files.
    for (QAction* action : submenu->actions())
        if (action->isVisible())
            texts.append(action->text());
    EXPECT_EQ(texts, (QStringList{"&1 p3.pro", "&2 a&&b.pro", "&3 p6.pro", "&4 p5.pro", "&5 p4.pro"}));
    EXPECT_EQ(submenu->actions().at(1)->data().toString(), mDir + "/a&b.pro");
}

TEST_F(KelProjectBrowserTest, FailedSaveKeepsProjectAsItWas)
{
    ASSERT_EQ(mpBrowser->SaveProject(mDir + "/good.pro"), 1);
    mpBrowser->Modified(true);
    // A directory in the way: the file cannot be put there.
    QDir(mDir).mkpath("taken.pro/inside");
    // SaveProject returns 1 on success and 2 on failure, as these tests use it. The failure raises
    // exactly one message box.
    EXPECT_EQ(mpBrowser->SaveProject(mDir + "/taken.pro"), 2);
    ASSERT_EQ(mPrompt.mMessages.size(), 1);
    EXPECT_EQ(mPrompt.mMessages.at(0).mText, "Cannot write file " + mDir + "/taken.pro");
    // The box says which file failed and why.
    EXPECT_EQ(mPrompt.mMessages.at(0).mInformative,
              "libORVANE Error: cannot write file " + mDir + "/taken.pro: not a regular file");
    // The failed save leaves the current file, the title and the modified flag as they were.
    EXPECT_EQ(mpBrowser->CurrentFile(), mDir + "/good.pro");
    EXPECT_EQ(mpBrowser->windowTitle(), "good.pro[*] - Kelnora");
    EXPECT_TRUE(mpBrowser->Modified());
}

TEST_F(KelProjectBrowserTest, FailedLoadLeavesAnUntitledEmptyProject)
{
    ASSERT_EQ(mpBrowser->SaveProject(mDir + "/good.pro"), 1);
    mpBrowser->LoadProject(mDir + "/missing.pro");
    ASSERT_EQ(mPrompt.mMessages.size(), 1);
    EXPECT_EQ(mPrompt.mMessages.at(0).mText, "Cannot read file " + mDir + "/missing.pro");
    EXPECT_TRUE(mPrompt.mMessages.at(0).mInformative.startsWith("libORVANE Error: "));
    // After the failed read the project is untitled again, even though good.pro had been current.
    EXPECT_TRUE(mpBrowser->CurrentFile().isEmpty());
    EXPECT_EQ(mpBrowser->windowTitle(), "Kelnora[*]");
    // A later Save asks for a name instead of overwriting the good project.
    EXPECT_EQ(mpBrowser->Save(), 2);
    ASSERT_EQ(mPrompt.mRequests.size(), 1);
    EXPECT_EQ(mPrompt.mRequests.at(0).mKind, MokFileRequest::SaveFile);
}

// Open asks first when the project is modified; each answer of the question.
TEST_F(KelProjectBrowserTest, QuestionAboutUnsavedChanges)
{
    const QString saved = mDir + "/saved.pro";
    struct Case {
        const char* mAnswer;
        bool mStaysModified;
        int mFileDialogs;  // Save As for "Save", then Open's own
    };
    // Cancel keeps the flag and opens no dialog. Discard clears it, and only Open's dialog
    // follows. Save first goes through Save As, and Open's dialog comes after it.
    for (const Case& c : {Case{"Cancel", true, 0}, Case{"Discard", false, 1}, Case{"Save", false, 2}}) {
        SCOPED_TRACE(c.mAnswer);
        // The prompt's records are cleared per case, so the counts below belong to this case
        // alone.
        mPrompt.mMessages.clear();
        mPrompt.mRequests.clear();
        mpBrowser->Modified(true);
        mPrompt.mAnswers = QStringList{c.mAnswer};
        // Only the Save case scripts a file: a single list, taken by Save As. Open's own dialog
        // gets nothing, so saved.pro stays current for the checks after the loop.
        if (QByteArray(c.mAnswer) == "Save")
            mPrompt.mFiles = {QStringList{saved}};
        mpBrowser->Open();
        ASSERT_EQ(mPrompt.mMessages.size(), 1);
        const MokMessage& question = mPrompt.mMessages.at(0);
        EXPECT_EQ(question.mText, "<p><b>The document has been modified.</b></p> ");
        EXPECT_EQ(question.mButtons, (QStringList{"Save", "Discard", "Cancel"}));
        EXPECT_EQ(mpBrowser->Modified(), c.mStaysModified);
        EXPECT_EQ(mPrompt.mRequests.size(), c.mFileDialogs);
    }
    EXPECT_TRUE(QFile::exists(saved));
    EXPECT_EQ(mpBrowser->CurrentFile(), saved);
    // Titled now: the question names the file.
    mpBrowser->Modified(true);
    mPrompt.mMessages.clear();
    mPrompt.mAnswers = QStringList{"Cancel"};
    mpBrowser->Open();
    // Once the project has a file, the informative text quotes its full path.
    EXPECT_EQ(mPrompt.mMessages.at(0).mInformative, "<p>Do you want to save your changes to \"" + saved + "\"?</p>");
}

TEST_F(KelProjectBrowserTest, NewAsksAndCanBeCancelled)
{
    ASSERT_EQ(mpBrowser->SaveProject(mDir + "/old.pro"), 1);
    mpBrowser->Modified(true);
    mPrompt.mAnswers = QStringList{"Cancel"};
    // New raises the same unsaved-changes question. Cancel keeps both the file and the flag;
    // Discard leaves an untitled, unmodified project.
    mpBrowser->New();
    // Worded as the question before an open.
    EXPECT_EQ(mPrompt.mMessages.at(0).mText, "<p><b>The document has been modified.</b></p> ");
    EXPECT_EQ(mPrompt.mMessages.at(0).mInformative,
              "<p>Do you want to save your changes to \"" + mDir + "/old.pro\"?</p>");
    EXPECT_EQ(mpBrowser->CurrentFile(), mDir + "/old.pro");
    EXPECT_TRUE(mpBrowser->Modified());
    mPrompt.mAnswers = QStringList{"Discard"};
    mpBrowser->New();
    EXPECT_TRUE(mpBrowser->CurrentFile().isEmpty());
    EXPECT_FALSE(mpBrowser->Modified());
}

TEST_F(KelProjectBrowserTest, CloseWithCancelKeepsWindowAndStoresGeometry)
{
    mpBrowser->Modified(true);
    mPrompt.mAnswers = QStringList{"Cancel"};
    // close() returns false when the question is cancelled. The geometry is stored under
    // "geometry:browser:" even then.
    EXPECT_FALSE(mpBrowser->close());
    EXPECT_TRUE(QSettings().contains("geometry:browser:"));
    mPrompt.mAnswers = QStringList{"Discard"};
    // Discard lets the close go through. The object survives because delete-on-close is off.
    EXPECT_TRUE(mpBrowser->close());
}

// Closing the window while the simulator runs stops the run first; the window closes once
// the run has ended.
TEST_F(KelProjectBrowserTest, CloseDuringASimulationRunStopsItFirst)
{
    EnsureVariableModels();
    WspVariablePool* pool = mpBrowser->VariablePool();
    // The variable gets a generator with a single initial state x and a self-loop on "tick", and
    // is then committed and marked as plant.
    WspVariable* variable = pool->At(pool->InsertType(0, "Generator"));
    auto* cycle = new orvane::vGenerator;
    const orvane::Idx x = cycle->InsInitState("x");
    cycle->SetTransition(x, cycle->InsEvent("tick"), x);
    variable->OrvaneObject(cycle);
    variable->Commit();
    variable->Plant(true);
    // The flag is cleared so that the close below raises no question about unsaved changes.
    mpBrowser->Modified(false);
    mpBrowser->show();
    SimWidget* simulator = mpBrowser->Simulator();
    bool closed = true;
    // Closed once the run shows a step made.
    QMetaObject::Connection stepped;
    stepped = QObject::connect(simulator, &SimWidget::RunSnapshot, mpBrowser.get(),
                               [&](const orvane::ExecutorRun::Snapshot& snapshot) {
                                   if (snapshot.Step > 0) {
                                       QObject::disconnect(stepped);
                                       closed = mpBrowser->close();
                                   }
                               });
    simulator->Run(-1, -1);
    // These checks run right after Run returns. They show the handler had already run inside Run
    // and the window was still shown.
    EXPECT_FALSE(closed);
    EXPECT_GT(simulator->Executor().CurrentStep(), 0);
    EXPECT_TRUE(mpBrowser->isVisible());
    // One round of event processing is enough for the postponed close to hide the window.
    QCoreApplication::processEvents();
    EXPECT_FALSE(mpBrowser->isVisible());
}

// The manager is made by the first opening of its window, which then shows its pool; a
// second opening finds the same manager and window.
TEST_F(KelProjectBrowserTest, ExtensionManagerMadeByItsFirstWindow)
{
    mpBrowser->ShowExtensionManager(false);
    mpBrowser->ShowExtensionManager();
    WspExtensionManager* manager = mpBrowser->ExtensionManager();
    WspItemWindow* window = KelProjectBrowser::FindItemWindow(manager->Id());
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->Item(), manager);
    // The window's main widget is the extension pool browser, viewing the manager's Extensions
    // pool.
    auto* browser = qobject_cast<ExtensionPoolBrowser*>(window->View()->MainWidget());
    ASSERT_TRUE(browser);
    EXPECT_EQ(browser->PoolView()->Pool(), manager->Extensions());
    // A second opening creates neither a new manager nor a new window.
    mpBrowser->ShowExtensionManager();
    EXPECT_EQ(mpBrowser->ExtensionManager(), manager);
    EXPECT_EQ(KelProjectBrowser::FindItemWindow(manager->Id()), window);
}

// The manager opened from the main window asks on every close with changes not applied,
// as with "-x": the window system's close (its close button, Alt+F4) answered Cancel keeps
// the window and the change, Discard closes it.
TEST_F(KelProjectBrowserTest, ExtensionManagerFromTheMainWindowAsksWhenClosed)
{
    mpBrowser->show();
    mpBrowser->ShowExtensionManager();
    WspExtensionManager* manager = mpBrowser->ExtensionManager();
    QPointer<WspItemWindow> window = KelProjectBrowser::FindItemWindow(manager->Id());
    ASSERT_TRUE(window);
    // The test waits until the native window is exposed, so the close below goes through the
    // window system rather than through QWidget::close.
    ASSERT_TRUE(UserDriver::WaitFor([&] { return window->windowHandle() && window->windowHandle()->isExposed(); }));
    // Marking the pool modified is what makes the close ask.
    manager->Extensions()->Modified(true);
    for (const char* answer : {"Cancel", "Discard"}) {
        // A new UserDriver per answer presses that one button on the box the close raises.
        UserDriver user;
        user.Press(answer);
        window->windowHandle()->close();
        EXPECT_TRUE(UserDriver::WaitFor([&] { return user.AllAnswered(); })) << answer << qPrintable(user.Missed());
        EXPECT_TRUE(user.SeenText(0).contains("The extension list has been modified.")) << qPrintable(user.SeenText(0));
        // Flushing deferred deletes lets a window closed by Discard be destroyed, so the QPointer
        // can become null.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(window.isNull(), QByteArray(answer) == "Discard") << answer;
    }
    EXPECT_TRUE(mpBrowser->isVisible());
}

// The manager's window opens through an action in no menu, and the Windows menu does not
// list it.
TEST_F(KelProjectBrowserTest, ExtensionManagerWindow)
{
    // The action is found by its text among the browser's children. No menu is searched, since
    // none holds it.
    QAction* extensions = nullptr;
    for (QAction* action : mpBrowser->findChildren<QAction*>())
        if (action->text() == "Extensions")
            extensions = action;
    ASSERT_TRUE(extensions);
    EXPECT_EQ(extensions->statusTip(), "show extension manager");
    // No associated widgets means no menu or toolbar shows the action.
    EXPECT_TRUE(extensions->associatedWidgets().isEmpty());
    const int id = mpBrowser->ExtensionManager()->Id();
    extensions->trigger();
    WspItemWindow* window = KelProjectBrowser::FindItemWindow(id);
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->isVisible());
    mpBrowser->ShowExtensionManager();
    EXPECT_EQ(KelProjectBrowser::FindItemWindow(id), window);
    EXPECT_EQ(Texts(Menu(3)), (QStringList{"&Browser", "&Trace", "&Statistics", "&Console", "--", "Bring all to &front", "Close &all"}));
    // Passing false closes the manager's window, and it can no longer be found by the manager's
    // id.
    mpBrowser->ShowExtensionManager(false);
    EXPECT_FALSE(KelProjectBrowser::FindItemWindow(id));
    // An open manager's window goes with the main window, before the manager's pool.
    mpBrowser->ShowExtensionManager();
    QPointer<WspItemWindow> open(KelProjectBrowser::FindItemWindow(id));
    // Destroying the browser takes the open manager window with it, as the null QPointer shows.
    mpBrowser.reset();
    EXPECT_TRUE(open.isNull());
}
