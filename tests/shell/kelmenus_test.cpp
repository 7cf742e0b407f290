// The menus of the main window and of every kind of item window, as the keyboard reaches
// them: each menu opens with its Alt key, and each of its entries has a key of its own.
#include "browserfixture.h"
#include "userdriver.h"

#include "lua/wspconsole.h"
#include "lua/wspfunction.h"
#include "lua/wspfunctionpool.h"
#include "lua/wspextensionmanager.h"
#include "simulator/simstatistics.h"
#include "simulator/simtrace.h"
#include "simulator/simwidget.h"
#include "workspace/wspitemwindow.h"
#include "workspace/wspvariable.h"
#include "workspace/wspvariablepool.h"

#include <QMenu>
#include <QMenuBar>
#include <QSettings>

#include <functional>

namespace {

const QString kExample = QStringLiteral(KEL_SOURCE_DIR "/examples/small-factory/small-factory.pro");

struct WindowKind {
    const char* name;
    // Opens the window as the program does and gives it.
    std::function<QMainWindow*(KelProjectBrowser&)> open;
};

QMainWindow* ItemWindow(WspItem* item)
{
    item->ShowItem(true);
    return KelProjectBrowser::FindItemWindow(item->Id());
}

WspVariable* NewVariable(KelProjectBrowser& b, const QString& type, const QString& name)
{
    WspVariablePool* pool = b.VariablePool();
    WspVariable* variable = pool->At(pool->InsertType(pool->Size(), type));
    variable->Name(name);
    variable->Visual(true);
    return variable;
}

const WindowKind kWindows[] = {
    {"generator editor", [](KelProjectBrowser& b) { return ItemWindow(b.VariablePool()->At("Machine1")); }},
    {"alphabet editor", [](KelProjectBrowser& b) { return ItemWindow(NewVariable(b, "Alphabet", "Events")); }},
    {"token editor", [](KelProjectBrowser& b) { return ItemWindow(NewVariable(b, "DeviceExecutor", "Executor")); }},
    {"Lua function", [](KelProjectBrowser& b) { return ItemWindow(b.FunctionPool()->At("Sum")); }},
    {"Lua script", [](KelProjectBrowser& b) { return ItemWindow(b.FunctionPool()->At("Report")); }},
    {"console", [](KelProjectBrowser& b) {
         b.ShowConsole();
         return KelProjectBrowser::FindItemWindow(b.Console()->Id());
     }},
    {"trace", [](KelProjectBrowser& b) {
         b.ShowTrace();
         return KelProjectBrowser::FindItemWindow(b.Simulator()->Trace()->Id());
     }},
    {"statistics", [](KelProjectBrowser& b) {
         b.ShowStatistics();
         return KelProjectBrowser::FindItemWindow(b.Simulator()->Statistics()->Id());
     }},
    {"extension manager", [](KelProjectBrowser& b) {
         b.ShowExtensionManager();
         return KelProjectBrowser::FindItemWindow(b.ExtensionManager()->Id());
     }},
    // Last: the main window, whose Windows menu then lists all the others.
    {"main window", [](KelProjectBrowser& b) -> QMainWindow* { return &b; }},
};

int Mnemonic(const QString& text)
{
    const QKeySequence key = QKeySequence::mnemonic(text);
    return key.isEmpty() ? 0 : key[0];
}

// Every shown entry of the menu and of its submenus has an Alt key that no other entry of
// the same menu has; where, for the failure message.
void ExpectOwnKeys(QMenu* menu, const QString& where)
{
    QMap<int, QString> keys;
    for (QAction* action : menu->actions()) {
        if (action->isSeparator() || !action->isVisible())
            continue;
        const QString entry = where + " > " + action->text();
        const int key = Mnemonic(action->text());
        EXPECT_NE(key, 0) << "no Alt key: " << qPrintable(entry);
        if (key && keys.contains(key))
            ADD_FAILURE() << "the Alt key of " << qPrintable(entry) << " is that of " << qPrintable(keys[key]);
        keys.insert(key, action->text());
        if (QMenu* submenu = action->menu()) {
            emit submenu->aboutToShow();
            ExpectOwnKeys(submenu, entry);
        }
    }
}

class MenuKeysTest : public BrowserTest {
protected:
    void TearDown() override
    {
        mpBrowser->CloseAllWindows();
        mpBrowser->ShowTrace(false);
        mpBrowser->ShowStatistics(false);
        mpBrowser->ShowConsole(false);
        mpBrowser->ShowExtensionManager(false);
    }
};

TEST_F(MenuKeysTest, EveryMenuAndEntryHasAnAltKeyOfItsOwn)
{
    mpBrowser->LoadProject(kExample);
    // Two recent projects, so that their numbered entries show.
    QSettings().setValue("recentFileList", QStringList{mDir + "/one.pro", mDir + "/two.pro"});
    ShowActive();
    QList<QMainWindow*> windows;
    for (const WindowKind& kind : kWindows) {
        windows << kind.open(*mpBrowser);
        ASSERT_NE(windows.last(), nullptr) << kind.name;
    }
    for (int i = 0; i < windows.size(); ++i) {
        const QString name = kWindows[i].name;
        QMainWindow* window = windows[i];
        window->show();
        QMap<int, QString> titles;
        for (QAction* title : window->menuBar()->actions()) {
            const QString where = name + ": " + title->text();
            const int key = Mnemonic(title->text());
            ASSERT_NE(key, 0) << "no Alt key: " << qPrintable(where);
            EXPECT_FALSE(titles.contains(key)) << qPrintable(where) << " has the Alt key of " << qPrintable(titles[key]);
            titles.insert(key, title->text());
            QMenu* menu = title->menu();
            // The menus fill themselves from the active window.
            window->activateWindow();
            QApplication::setActiveWindow(window);
            ASSERT_TRUE(QTest::qWaitForWindowActive(window)) << qPrintable(where);
            if (title->isEnabled()) {
                // As the user opens it: its Alt key on the window.
                QTest::keyClick(window, Qt::Key(key & ~Qt::MODIFIER_MASK), Qt::AltModifier);
                ASSERT_TRUE(UserDriver::WaitFor([menu] { return menu->isVisible(); })) << "did not open: " << qPrintable(where);
            } else {
                emit menu->aboutToShow();
            }
            ExpectOwnKeys(menu, where);
            if (menu->isVisible()) {
                QTest::keyClick(menu, Qt::Key_Escape);
                ASSERT_TRUE(UserDriver::WaitFor([menu] { return !menu->isVisible(); })) << "did not close: " << qPrintable(where);
            }
        }
    }
}

} // namespace
