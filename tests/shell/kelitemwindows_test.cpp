// Item windows of every kind, opened from the example project on a small and a large
// screen: where they open, how large, and how a minimised one comes back.
#include "browserfixture.h"

#include "gui/kelwindowplace.h"
#include "lua/wspconsole.h"
#include "lua/wspextensionmanager.h"
#include "lua/wspfunction.h"
#include "lua/wspfunctionpool.h"
#include "simulator/simstatistics.h"
#include "simulator/simtrace.h"
#include "simulator/simwidget.h"
#include "workspace/wspitemwindow.h"
#include "workspace/wspvariable.h"
#include "workspace/wspvariablepool.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include <functional>

// Rectangles in failure messages.
inline void PrintTo(const QRect& r, std::ostream* os)
{
    *os << r.x() << "," << r.y() << " " << r.width() << "x" << r.height();
}

namespace {

const QString kExample = QStringLiteral(KEL_SOURCE_DIR "/examples/small-factory/small-factory.pro");

struct WindowKind {
    const char* name;
    // Makes the item where the example has none, and gives it.
    std::function<WspItem*(KelProjectBrowser&)> item;
    // The menu entry of the Windows menu that opens the kind, or empty for a show request.
    QString entry;
    // For an item outside the pools and the menu: how it opens.
    void (KelProjectBrowser::*open)() = nullptr;
};

WspItem* NewVariable(KelProjectBrowser& b, const QString& type, const QString& name)
{
    WspVariablePool* pool = b.VariablePool();
    WspVariable* variable = pool->At(pool->InsertType(pool->Size(), type));
    variable->Name(name);
    variable->Visual(true);
    return variable;
}

const WindowKind kKinds[] = {
    {"generator editor", [](KelProjectBrowser& b) -> WspItem* { return b.VariablePool()->At("Machine1"); }, {}},
    {"alphabet editor", [](KelProjectBrowser& b) { return NewVariable(b, "Alphabet", "Events"); }, {}},
    {"token editor", [](KelProjectBrowser& b) { return NewVariable(b, "DeviceExecutor", "Executor"); }, {}},
    {"Lua function", [](KelProjectBrowser& b) -> WspItem* { return b.FunctionPool()->At("Sum"); }, {}},
    {"Lua script", [](KelProjectBrowser& b) -> WspItem* { return b.FunctionPool()->At("Report"); }, {}},
    {"console", [](KelProjectBrowser& b) -> WspItem* { return b.Console(); }, "&Console"},
    {"trace", [](KelProjectBrowser& b) -> WspItem* { return b.Simulator()->Trace(); }, "&Trace"},
    {"statistics", [](KelProjectBrowser& b) -> WspItem* { return b.Simulator()->Statistics(); }, "&Statistics"},
    {"extension manager", [](KelProjectBrowser& b) -> WspItem* { return b.ExtensionManager(); }, {},
     &KelProjectBrowser::ShowExtensionManager},
};

const QRect kScreens[] = {QRect(0, 0, 1024, 768), QRect(0, 0, 1600, 1000)};

class ItemWindowsTest : public BrowserTest {
protected:
    void TearDown() override { KelWindowPlace::OverrideAvailable(QRect()); }

    // The main window on a screen of that size, with the example loaded.
    void OnScreen(const QRect& screen)
    {
        KelWindowPlace::OverrideAvailable(screen);
        ClearBrowserSettings();
        mpBrowser = NewBrowser();
        mpBrowser->show();
        mpBrowser->LoadProject(kExample);
        mpBrowser->CloseAllWindows();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    QMenu* WindowsMenu() const
    {
        QMenu* menu = mpBrowser->menuBar()->actions().at(3)->menu();
        emit menu->aboutToShow();
        return menu;
    }

    QAction* Entry(const std::function<bool(QAction*)>& fits) const
    {
        for (QAction* action : WindowsMenu()->actions())
            if (fits(action))
                return action;
        return nullptr;
    }

    QAction* Entry(const QString& text) const
    {
        return Entry([&text](QAction* action) { return action->text() == text; });
    }

    // Opens the kind as a user does: its Windows menu entry, else the item's show request.
    void Open(const WindowKind& kind, WspItem* item) const
    {
        if (kind.open)
            (mpBrowser.get()->*kind.open)();
        else if (kind.entry.isEmpty())
            item->ShowItem(true);
        else
            Entry(kind.entry)->trigger();
    }
};

TEST_F(ItemWindowsTest, EveryKindOpensOnScreenAtItsSizeAndComesBackWhenMinimised)
{
    for (const QRect& screen : kScreens) {
        OnScreen(screen);
        for (const WindowKind& kind : kKinds) {
            SCOPED_TRACE(QString("%1 on %2x%3").arg(kind.name).arg(screen.width()).arg(screen.height()).toStdString());
            WspItem* item = kind.item(*mpBrowser);
            ASSERT_NE(item, nullptr);
            Open(kind, item);
            WspItemWindow* window = mpBrowser->FindItemWindow(item->Id());
            ASSERT_NE(window, nullptr);
            ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
            EXPECT_TRUE(screen.contains(window->frameGeometry()));
            const QSize hint = window->ContentSize();
            EXPECT_GE(window->width(), hint.width());
            EXPECT_GE(window->height(), hint.height());
            EXPECT_FALSE(window->frameGeometry().contains(mpBrowser->frameGeometry()));

            // Each of the three ways brings it back from the task bar.
            const int id = item->Id();
            const std::function<void()> ways[] = {
                [&] { Open(kind, item); },
                [&] {
                    // Its own entry; the console's and the manager's are not listed.
                    if (QAction* own = Entry([id](QAction* a) { return a->property("ActivateId") == id; }))
                        own->trigger();
                    else
                        Open(kind, item);
                },
                [&] { Entry("Bring all to &front")->trigger(); },
            };
            for (const auto& way : ways) {
                window->showMinimized();
                ASSERT_TRUE(window->isMinimized());
                way();
                EXPECT_FALSE(window->isMinimized());
                EXPECT_TRUE(window->isVisible());
                EXPECT_EQ(mpBrowser->FindItemWindow(id), window);
            }
            window->close();
        }
    }
}

// Generator windows opened one after another, each cascaded a step further over the main
// window, all open wholly on a small screen.
TEST_F(ItemWindowsTest, CascadedWindowsOpenOnTheScreen)
{
    const QRect screen = kScreens[0];
    OnScreen(screen);
    QList<WspItemWindow*> windows;
    QList<WspItem*> items{mpBrowser->VariablePool()->At("Machine1"), mpBrowser->VariablePool()->At("Machine2"),
                          mpBrowser->VariablePool()->At("BufferSpec"), mpBrowser->FunctionPool()->At("Sum"),
                          mpBrowser->FunctionPool()->At("Report")};
    for (int i = 0; i < 4; ++i)
        items << NewVariable(*mpBrowser, "System", QString("Cascade%1").arg(i));
    for (WspItem* item : items) {
        SCOPED_TRACE(item->Name().toStdString());
        item->ShowItem(true);
        WspItemWindow* window = mpBrowser->FindItemWindow(item->Id());
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        windows << window;
    }
    // Where the window manager framed them, once it did.
    QApplication::processEvents();
    for (WspItemWindow* window : windows) {
        SCOPED_TRACE(window->Name().toStdString());
        EXPECT_TRUE(screen.contains(window->frameGeometry())) << ::testing::PrintToString(window->frameGeometry());
    }
    mpBrowser->CloseAllWindows();
}

TEST(WindowPlace, BesideOrOverTheMainWindowNeverCoveringIt)
{
    const QRect screen(0, 0, 1024, 768);
    const QMargins frame(1, 20, 1, 1);
    const QRect main(0, 0, 562, 700);
    // Room on the right: beside it, each further window a step down and right.
    EXPECT_EQ(KelWindowPlace::Place(QSize(300, 400), screen, main, 0, frame), QRect(562, 0, 302, 421));
    EXPECT_EQ(KelWindowPlace::Place(QSize(300, 400), screen, main, 2, frame), QRect(610, 48, 302, 421));
    // None: over it from its left edge, within the screen.
    EXPECT_EQ(KelWindowPlace::Place(QSize(900, 600), screen, main, 0, frame), QRect(48, 0, 902, 621));
    // A window as large as the screen leaves the main window's left strip free.
    const QRect full = KelWindowPlace::Place(QSize(2000, 2000), screen, main, 0, frame);
    EXPECT_TRUE(screen.contains(full));
    EXPECT_FALSE(full.contains(main));
    // A main window at the right edge: beside it on the left.
    EXPECT_EQ(KelWindowPlace::Place(QSize(300, 400), screen, QRect(600, 100, 424, 600), 0, frame),
              QRect(298, 100, 302, 421));
    // A stored place from a larger screen comes back onto this one.
    EXPECT_EQ(KelWindowPlace::OnScreen(QRect(1500, 900, 400, 300), screen), QRect(624, 468, 400, 300));
    EXPECT_EQ(KelWindowPlace::OnScreen(QRect(-50, -50, 1400, 900), screen), screen);
}

} // namespace
