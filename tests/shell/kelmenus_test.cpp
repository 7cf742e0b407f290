// The menus of the main window and of every kind of item window, as the keyboard reaches
// them: each menu opens with its Alt key, and each of its entries has a key of its own; the
// context menus open by the keyboard at the current row, with Alt keys of their own as
// well, and so do the buttons of every window and dialog; a project is made, computed and
// saved with the keyboard alone.
#include "browserfixture.h"
#include "userdriver.h"

#include "lua/wspconsole.h"
#include "mokrel/mokaltkeys.h"
#include "mokrel/mokelementtable.h"
#include "mokrel/mokgeneratorview.h"
#include "mokrel/mokgraphview.h"
#include "orvane/gen/vgenerator.h"
#include "script/scrprogbrowser.h"
#include "script/scrprogram.h"
#include "script/scrprogwidget.h"
#include "shell/wsporvaneimportdialog.h"
#include "workspace/wsppoolview.h"
#include "workspace/wspvariablepoolbrowser.h"
#include "lua/wspfunction.h"
#include "lua/wspfunctionpool.h"
#include "lua/wspextensionmanager.h"
#include "simulator/simstatistics.h"
#include "simulator/simtrace.h"
#include "simulator/simwidget.h"
#include "workspace/wspitemwindow.h"
#include "workspace/wspvariable.h"
#include "workspace/wspvariablepool.h"

#include <QAbstractButton>
#include <QFileDialog>
#include <QMenu>
#include <QMenuBar>
#include <QSettings>
#include <QFile>
#include <QTabWidget>
#include <QToolButton>

#include <algorithm>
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

// The text of entry has an Alt key that none of keys (those before it) has; it joins them.
void ExpectKeyOfItsOwn(const QString& text, const QString& entry, QMap<int, QString>& keys)
{
    const int key = Mnemonic(text);
    EXPECT_NE(key, 0) << "no Alt key: " << qPrintable(entry);
    if (key && keys.contains(key))
        ADD_FAILURE() << "the Alt key of " << qPrintable(entry) << " is that of " << qPrintable(keys[key]);
    keys.insert(key, text);
}

// Every shown entry of the menu and of its submenus has an Alt key that no other entry of
// the same menu has; where, for the failure message. With keysOnShow, a submenu gets the
// keys that showing it gives.
void ExpectOwnKeys(QMenu* menu, const QString& where, bool keysOnShow = false)
{
    QMap<int, QString> keys;
    for (QAction* action : menu->actions()) {
        // An entry of widgets (a variable's properties) has no text of its own.
        if (action->isSeparator() || !action->isVisible() || action->text().isEmpty())
            continue;
        const QString entry = where + " > " + action->text();
        ExpectKeyOfItsOwn(action->text(), entry, keys);
        if (QMenu* submenu = action->menu()) {
            emit submenu->aboutToShow();
            if (keysOnShow)
                MokAltKeys::Assign(submenu);
            ExpectOwnKeys(submenu, entry, keysOnShow);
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


// The entries of a menu, without their Alt keys.
QStringList Entries(QMenu* menu)
{
    QStringList entries;
    for (QAction* action : menu->actions())
        entries << QString(action->text()).remove('&');
    return entries;
}

// Every shown button of the window has an Alt key that no other button, labelled field or
// menu of the window has.
// The shown buttons that take an Alt key: a text without letter or digit ("+") has
// nothing to underline, and a tool button shows its action's text.
QList<QAbstractButton*> KeyableButtons(QWidget* window)
{
    QList<QAbstractButton*> keyable;
    for (QAbstractButton* button : window->findChildren<QAbstractButton*>())
        if (button->isVisible() && !qobject_cast<QToolButton*>(button) &&
            std::any_of(button->text().cbegin(), button->text().cend(), [](QChar c) { return c.isLetterOrNumber(); }))
            keyable << button;
    return keyable;
}

// The Alt keys of the window's menus, each with what has it.
QMap<int, QString> MenuKeys(QWidget* window)
{
    QMap<int, QString> keys;
    if (auto* main = qobject_cast<QMainWindow*>(window))
        for (QAction* title : main->menuBar()->actions())
            keys.insert(Mnemonic(title->text()), "menu " + title->text());
    return keys;
}

// Every shown button has an Alt key that no menu and no button before it has.
bool ButtonKeysOwn(QWidget* window)
{
    QMap<int, QString> keys = MenuKeys(window);
    for (QAbstractButton* button : KeyableButtons(window)) {
        const int key = Mnemonic(button->text());
        if (!key || keys.contains(key))
            return false;
        keys.insert(key, button->text());
    }
    return true;
}

void ExpectOwnButtonKeys(QWidget* window, const QString& where)
{
    // The buttons of a page shown after its window get their keys in a queued call, and a
    // button shown later (a layout that runs a while) gets its own then: until the keys
    // are given, however long a loaded machine takes.
    UserDriver::WaitFor([window] { return ButtonKeysOwn(window); }, 30000);
    QMap<int, QString> keys = MenuKeys(window);
    for (QAbstractButton* button : KeyableButtons(window))
        ExpectKeyOfItsOwn(button->text(), where + " > " + button->text(), keys);
}

class KeyboardTest : public MenuKeysTest {
protected:
    void SetUp() override
    {
        MenuKeysTest::SetUp();
        MokAltKeys::Install();
        mpBrowser->LoadProject(kExample);
        ShowActive();
        ASSERT_TRUE(QTest::qWaitForWindowActive(mpBrowser.get()));
    }

public:
    QTabWidget* Tabs() const { return mpBrowser->findChild<QTabWidget*>(); }

    // The variables list with the keyboard, at the variable's row.
    QWidget* Variables(const QString& name)
    {
        QApplication::setActiveWindow(mpBrowser.get());
        Tabs()->setCurrentIndex(0);
        WspPoolView* view = mpBrowser->VariablePoolBrowser()->PoolView();
        view->setFocus();
        view->setCurrentIndex(view->model()->index(mpBrowser->VariablePool()->Index(name), 0));
        return view;
    }

    ScrProgWidget* Operations()
    {
        ScrProgBrowser* script = mpBrowser->ScriptBrowser();
        QApplication::setActiveWindow(mpBrowser.get());
        Tabs()->setCurrentWidget(Tabs()->widget(1));
        script->ProgWidget()->setFocus();
        return script->ProgWidget();
    }

    // The generator window of Machine1, active, with the keyboard on the table of the tab.
    MokGeneratorView* Generator(int tab)
    {
        mpBrowser->ShowVariable("Machine1");
        WspItemWindow* window = KelProjectBrowser::FindItemWindow(mpBrowser->VariablePool()->At("Machine1")->Id());
        if (!window)
            return nullptr;
        window->activateWindow();
        QApplication::setActiveWindow(window);
        if (!QTest::qWaitForWindowActive(window))
            return nullptr;
        auto* view = window->findChild<MokGeneratorView*>();
        view->Tables()->setCurrentIndex(tab);
        view->Tables()->currentWidget()->setFocus();
        return view;
    }

    bool Typed(const QString& keys)
    {
        const bool typed = UserDriver::Type(keys);
        QApplication::processEvents();
        return typed;
    }
};

struct MenuKey {
    const char* where;
    const char* keys;
    // Puts the keyboard where the user has it.
    std::function<bool(KeyboardTest&)> focus;
    // An entry of the menu that must open.
    const char* entry;
};

} // namespace

// The Menu key and Shift+F10 open the context menu of the current row of every list and
// table, whose entries have Alt keys of their own.
TEST_F(KeyboardTest, ContextMenusOpenByTheKeyboard)
{
    const auto variables = [](KeyboardTest& t) { return t.Variables("Machine1") != nullptr; };
    const auto operations = [](KeyboardTest& t) { return t.Operations() != nullptr; };
    const auto table = [](int tab) { return [tab](KeyboardTest& t) { return t.Generator(tab) != nullptr; }; };
    const MenuKey cases[] = {
        {"variables list", "<Menu>", variables, "Show \"Machine1\""},
        {"variables list", "<Shift+F10>", variables, "Duplicate Variable"},
        {"operation list", "<Menu>", operations, "Delete Operation"},
        {"operation list", "<Shift+F10>", operations, "Insert Operation"},
        {"event table", "<Menu>", table(0), "Add Event"},
        {"state table", "<Shift+F10>", table(1), "Add State"},
        {"transition table", "<Menu>", table(2), "Add Transition"},
    };
    for (const MenuKey& c : cases) {
        const QString where = QString("%1 %2").arg(c.where, c.keys);
        SCOPED_TRACE(where.toStdString());
        ASSERT_TRUE(c.focus(*this));
        QStringList entries;
        UserDriver::WhenMenuOpens([&](QWidget* popup) {
            auto* menu = qobject_cast<QMenu*>(popup);
            ASSERT_NE(menu, nullptr);
            entries = Entries(menu);
            ExpectOwnKeys(menu, where, true);
            QTest::keyClick(menu, Qt::Key_Escape);
        });
        ASSERT_TRUE(Typed(c.keys));
        ASSERT_TRUE(UserDriver::WaitFor([&entries] { return !entries.isEmpty(); }));
        EXPECT_TRUE(entries.contains(c.entry)) << qPrintable(entries.join(" | "));
    }
}

// What the other keys open or do, each on the window where the user presses it.
TEST_F(KeyboardTest, KeysOpenWindowsSwitchTabsAndLeaveTables)
{
    // Ctrl+Return opens the current variable's window, as its menu's "Show" says.
    ASSERT_TRUE(Variables("Machine1"));
    ASSERT_TRUE(Typed("<Ctrl+Return>"));
    WspItemWindow* window = KelProjectBrowser::FindItemWindow(mpBrowser->VariablePool()->At("Machine1")->Id());
    ASSERT_NE(window, nullptr);

    struct TabKey {
        const char* keys;
        int from;
        int to;
    };
    const TabKey tabs[] = {{"<Ctrl+Tab>", 0, 1}, {"<Ctrl+PgDown>", 1, 2}, {"<Ctrl+PgDown>", 2, 0},
                           {"<Ctrl+PgUp>", 0, 2}, {"<Ctrl+Shift+Tab>", 1, 0}};
    for (const TabKey& key : tabs) {
        SCOPED_TRACE(key.keys);
        MokGeneratorView* view = Generator(key.from);
        ASSERT_NE(view, nullptr);
        ASSERT_TRUE(Typed(key.keys));
        EXPECT_EQ(view->Tables()->currentIndex(), key.to);
        // The keys go on to the new tab's table.
        EXPECT_EQ(QApplication::focusWidget(), view->Tables()->currentWidget());
    }
    // Tab leaves the table for the next widget.
    MokGeneratorView* view = Generator(1);
    ASSERT_TRUE(Typed("<Tab>"));
    EXPECT_FALSE(view->Tables()->isAncestorOf(QApplication::focusWidget()));
    mpBrowser->CloseAllWindows();

    // Save As has the platform's key.
    ShowActive();
    ASSERT_TRUE(QTest::qWaitForWindowActive(mpBrowser.get()));
    UserDriver driver;
    bool fileDialog = false;
    driver.Then([&fileDialog](QWidget* modal) {
        fileDialog = qobject_cast<QFileDialog*>(modal) != nullptr;
        QTest::keyClick(modal, Qt::Key_Escape);
    });
    mpBrowser->VariablePoolBrowser()->PoolView()->setFocus();
    ASSERT_TRUE(Typed("<Ctrl+Shift+S>"));
    EXPECT_TRUE(UserDriver::WaitFor([&driver] { return driver.AllAnswered(); })) << qPrintable(driver.Missed());
    EXPECT_TRUE(fileDialog);
}

// Return in the import dialog presses Import, also once Browse chose the files.
TEST_F(KeyboardTest, ReturnInTheImportDialogImports)
{
    const QString file = mDir + "/typed.gen";
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write("<Generator name=\"typed\"> <Alphabet> a </Alphabet> <States> x </States> <TransRel> </TransRel> "
              "<InitStates> x </InitStates> <MarkedStates> </MarkedStates> </Generator>\n");
    out.close();
    UserDriver driver;
    driver.Then([](QWidget* dialog) {
        ExpectOwnButtonKeys(dialog, "import dialog");
        // Browse has the focus as the user pressed it.
        UserDriver::FindButton(dialog, "Browse")->setFocus();
        UserDriver::Click(dialog, "Browse");
        // On the widget that has the keyboard now.
        QTest::keyClick(dialog->focusWidget() ? dialog->focusWidget() : dialog, Qt::Key_Return);
    });
    driver.ChooseFile(file);
    mpBrowser->OrvaneImport();
    EXPECT_TRUE(UserDriver::WaitFor([&driver] { return driver.AllAnswered(); })) << qPrintable(driver.Missed());
    EXPECT_NE(mpBrowser->VariablePool()->At("typed"), nullptr) << qPrintable(mpBrowser->VariablePool()->Names().join(", "));
}

// The buttons of the main window's pages, of every kind of item window and of the boxes
// have Alt keys of their own within their window.
TEST_F(KeyboardTest, EveryButtonHasAnAltKeyOfItsOwn)
{
    for (int page = 0; page < Tabs()->count(); ++page) {
        Tabs()->setCurrentIndex(page);
        ASSERT_TRUE(UserDriver::WaitFor([this, page] { return Tabs()->widget(page)->isVisible(); }));
        ExpectOwnButtonKeys(mpBrowser.get(), "main window, " + Tabs()->tabText(page));
    }
    for (const WindowKind& kind : kWindows) {
        QMainWindow* window = kind.open(*mpBrowser);
        ASSERT_NE(window, nullptr) << kind.name;
        window->show();
        ASSERT_TRUE(UserDriver::WaitFor([window] { return window->isVisible(); })) << kind.name;
        ExpectOwnButtonKeys(window, kind.name);
    }
    UserDriver driver;
    driver.Then([](QWidget* box) {
        ExpectOwnButtonKeys(box, "About box");
        QTest::keyClick(box, Qt::Key_Escape);
    });
    mpBrowser->About();
    EXPECT_TRUE(driver.AllAnswered()) << qPrintable(driver.Missed());
}

