/*
 * Tests the widgets that show a workspace item: WspItemView, which holds the item's main widget
 * and an optional satellite widget in a two-pane splitter, and WspItemWindow, a top-level window
 * around such a view. FakeMenus records which window asked for each menu and returns plain titled
 * menus, so the menu bar's order can be checked. Fixture puts one visual TestItem "G" into a
 * TestPool and clears the pool's flag. The window tests cover the title with its modified mark,
 * status messages, the close question driven by ScriptedPrompt, geometry stored in QSettings under
 * the item's name, and closing when the item leaves the pool.
 */
#include "testitem.h"
#include "testmain.h"
#include "scriptedprompt.h"

#include "workspace/wspitemview.h"
#include "workspace/wspitemwindow.h"
#include "workspace/wspmenufactory.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QSettings>
#include <QSplitter>
#include "signalrecorder.h"
#include <QStatusBar>

namespace {

// Each override builds its menu through Make, parented to the asking window so the window deletes
// it.
class FakeMenus : public WspMenuFactory {
public:
    QMenu* NewFileMenu(QWidget* window) override { return Make("&File", window); }
    QMenu* NewEditMenu(QWidget* window) override { return Make("&Edit", window); }
    QMenu* NewViewMenu(QWidget* window) override { return Make("&View", window); }
    QMenu* NewWindowsMenu(QWidget* window) override { return Make("&Windows", window); }
    QMenu* NewHelpMenu(QWidget* window) override { return Make("&Help", window); }
    // One entry per menu made, in the order asked; a window with a menu factory asks for five.
    QList<QWidget*> mWindows;

private:
    QMenu* Make(const QString& title, QWidget* window)
    {
        mWindows << window;
        return new QMenu(title, window);
    }
};

// The item is made visual so views build widgets for it, and the pool's flag is cleared so each
// test starts unmodified.
struct Fixture {
    Fixture()
    {
        pool.InsertItem(0, new TestItem("G", "value"));
        // At returns a WspItem pointer; the cast reaches TestItem's setters such as SetSatelite.
        item = static_cast<TestItem*>(pool.At(0));
        item->SetVisual(true);
        pool.Modified(false);
    }
    TestPool pool;
    TestItem* item;
};

} // namespace

TEST(WspItemView, BindsTheItemsWidgets)
{
    Fixture f;
    WspItemView view(nullptr);
    // A null item leaves the view with no main widget.
    view.SetItem(nullptr);
    EXPECT_EQ(view.MainWidget(), nullptr);

    SignalRecorder content(&view, &WspItemView::NotifyContent);
    view.SetItem(f.item);
    EXPECT_NE(view.MainWidget(), nullptr);
    EXPECT_EQ(view.SateliteWidget(), nullptr);
    // Without a satellite the splitter's second pane is hidden.
    EXPECT_TRUE(view.Splitter()->widget(1)->isHidden());
    // Binding the item emits NotifyContent once.
    EXPECT_EQ(content.count(), 1);

    // SetItem on the same item builds new widgets and deletes the old ones, which the QPointer
    // sees as null.
    QPointer<QWidget> old = view.MainWidget();
    f.item->SetSatelite(true);
    view.Splitter()->resize(600, 100);
    view.SetItem(f.item);
    EXPECT_TRUE(old.isNull());
    ASSERT_NE(view.SateliteWidget(), nullptr);
    EXPECT_FALSE(view.Splitter()->widget(1)->isHidden());

    // An item that is not visual gives empty panes.
    f.item->SetVisual(false);
    view.SetItem(f.item);
    EXPECT_EQ(view.MainWidget(), nullptr);
    EXPECT_EQ(view.SateliteWidget(), nullptr);
}

TEST(WspItemView, SatelliteStartsAtItsMinimumWidth)
{
    WspItemView view(nullptr);
    view.resize(600, 100);
    view.show();
    view.Splitter()->resize(600, 100);
    auto* satellite = new QWidget;
    satellite->setMinimumWidth(200);
    view.SetSateliteWidget(satellite);
    // The satellite gets its 200-pixel minimum and the main pane takes the rest of the 600 pixels.
    EXPECT_EQ(view.Splitter()->sizes(), (QList<int>{400, 200}));
}

TEST(WspItemView, FollowsThePoolsShowRequests)
{
    Fixture f;
    WspItemView view(&f.pool);
    // ShowItem with no arguments binds nothing.
    view.ShowItem();
    EXPECT_EQ(view.Item(), nullptr);
    f.pool.ShowItem("G", true);
    EXPECT_EQ(view.Item(), f.item);
    // A hide request for another name is ignored; only one for the bound item's name unbinds the
    // view.
    view.ShowItem("other", false);
    EXPECT_EQ(view.Item(), f.item);
    view.ShowItem("G", false);
    EXPECT_EQ(view.Item(), nullptr);
}

TEST(WspItemWindow, TitleModifiedMarkAndMenus)
{
    Fixture f;
    FakeMenus menus;
    auto* window = new WspItemWindow(f.item, &menus);
    // "[*]" is Qt's placeholder for the modified mark, shown only while isWindowModified is true.
    EXPECT_EQ(window->windowTitle(), "G[*]");
    EXPECT_EQ(window->Name(), "G");
    EXPECT_EQ(window->Id(), f.item->Id());
    // Closing deletes the window, so the tests create windows with new.
    EXPECT_TRUE(window->testAttribute(Qt::WA_DeleteOnClose));
    EXPECT_FALSE(window->isWindowModified());
    // The item's modified flag reaches the window's mark at once.
    f.item->Modified(true);
    EXPECT_TRUE(window->isWindowModified());

    QStringList titles;
    for (QAction* action : window->menuBar()->actions())
        titles << action->text();
    EXPECT_EQ(titles, (QStringList{"&File", "&Edit", "&View", "&Windows", "&Help"}));
    // Each of the five menus was made for this window.
    EXPECT_EQ(menus.mWindows.size(), 5);
    EXPECT_TRUE(window->FileActions().isEmpty());

    // A rename rebuilds the view and the title.
    QPointer<WspItemView> old = window->View();
    // The rename gives a new title, keeps the modified mark and replaces the view by one bound to
    // the same item.
    f.item->Name("H");
    EXPECT_EQ(window->windowTitle(), "H[*]");
    EXPECT_TRUE(window->isWindowModified());
    EXPECT_NE(window->View(), old.data());
    EXPECT_EQ(window->View()->Item(), f.item);
    delete window;
}

TEST(WspItemWindow, WithoutMainWindowNoMenusButStatusMessages)
{
    Fixture f;
    WspItemWindow window(f.item);
    // Without a menu factory the window has no menu bar widget.
    EXPECT_EQ(window.menuWidget(), nullptr);
    // The item's status messages show in the window's status bar, as do the window's own.
    f.item->EmitStatusMessage("saved");
    EXPECT_EQ(window.statusBar()->currentMessage(), "saved");
    window.StatusBarMessage("again", 5000);
    EXPECT_EQ(window.statusBar()->currentMessage(), "again");
}

TEST(WspItemWindow, CloseQuestion)
{
    Fixture f;
    ScriptedPrompt prompt;
    const QString file = TestTempDir() + "/g.test";
    // Removing the stored geometry first lets the check below prove that the close stored it.
    QSettings().remove("geometry:item:G");

    // Modified but not linked, or linked but not modified: no question.
    f.item->Modified(true);
    auto* unlinked = new WspItemWindow(f.item);
    unlinked->show();
    EXPECT_TRUE(unlinked->close());
    f.item->Modified(false);
    f.item->Filename(file);
    auto* plain = new WspItemWindow(f.item);
    // Shown is set so the test can see the close clear it.
    f.item->Shown(true);
    QPointer<WspItemWindow> guard = plain;
    plain->show();
    EXPECT_TRUE(plain->close());
    EXPECT_TRUE(prompt.mMessages.isEmpty());
    EXPECT_FALSE(f.item->Shown());
    // Delete-on-close goes through deleteLater; flushing the posted deferred deletes runs it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull());

    // Cancel keeps the window open, the geometry is stored all the same.
    f.item->Modified(true);
    f.item->Shown(true);
    WspItemWindow* window = new WspItemWindow(f.item);
    window->show();
    prompt.mAnswers = QStringList{"Cancel"};
    // Cancel refuses the close; the question offers Save, Discard and Cancel with Save, index 0,
    // as default.
    EXPECT_FALSE(window->close());
    ASSERT_EQ(prompt.mMessages.size(), 1);
    const MokMessage& question = prompt.mMessages[0];
    EXPECT_EQ(question.mTitle, "Kelnora");
    EXPECT_EQ(question.mText, "Variable \"G\" has been modified.");
    EXPECT_EQ(question.mButtons, (QStringList{"Save", "Discard", "Cancel"}));
    EXPECT_EQ(question.mDefault, 0);
    EXPECT_TRUE(f.item->Shown());
    EXPECT_TRUE(QSettings().contains("geometry:item:G"));

    // Discard clears the flag without writing, so the linked file still does not exist.
    prompt.mAnswers = QStringList{"Discard"};
    EXPECT_TRUE(window->close());
    EXPECT_FALSE(f.item->Modified());
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_FALSE(f.item->Shown());

    f.item->Modified(true);
    window = new WspItemWindow(f.item);
    window->show();
    // Save writes the linked file before the window closes.
    prompt.mAnswers = QStringList{"Save"};
    f.item->mValue = "kept";
    EXPECT_TRUE(window->close());
    EXPECT_TRUE(QFile::exists(file));
    EXPECT_FALSE(f.item->Modified());
}

TEST(WspItemWindow, GeometryIsKeptPerName)
{
    Fixture f;
    QSettings().remove("geometry:item:G");
    QSettings().remove("geometry:item:K");
    auto* window = new WspItemWindow(f.item);
    window->setGeometry(40, 50, 420, 310);
    window->show();
    // Renamed before closing, the window stores its geometry under the new name only.
    f.item->Name("K");
    window->close();
    EXPECT_FALSE(QSettings().contains("geometry:item:G"));
    ASSERT_TRUE(QSettings().contains("geometry:item:K"));

    // A new window for the item restores the size stored under "K".
    WspItemWindow again(f.item);
    EXPECT_EQ(again.size(), QSize(420, 310));
}

TEST(WspItemWindow, ClosesWhenItsItemGoes)
{
    Fixture f;
    QPointer<WspItemWindow> window = new WspItemWindow(f.item);
    // Erasing the item closes its window, which is deleted once the posted deletes run.
    f.pool.Erase("G");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull());
}
