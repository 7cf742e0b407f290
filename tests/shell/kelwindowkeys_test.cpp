// What the keyboard page promises for item windows and the variables list, typed on the
// shown and active windows: a window that opens takes Insert at once, Return on a new name
// goes on to the next, Home and End move in the list, whose current row shows, and a value
// typed after a name is taken or refused with a word.
#include "keyboardfixture.h"

#include "mokrel/mokgeneratorview.h"
#include "workspace/wspitemwindow.h"
#include "workspace/wsppoolview.h"
#include "workspace/wspvariable.h"
#include "workspace/wspvariablepool.h"
#include "workspace/wspvariablepoolbrowser.h"

#include <QAbstractItemView>
#include <QImage>
#include <QStatusBar>
#include <QTabWidget>

namespace {

class WindowKeysTest : public KeyboardBrowserTest {
protected:
    void SetUp() override
    {
        KeyboardBrowserTest::SetUp();
        ShowActive();
        ASSERT_TRUE(QTest::qWaitForWindowActive(mpBrowser.get()));
        List()->setFocus();
    }

    // File > New Project by its keys: its first system, System_1, opens in its window.
    void NewProject()
    {
        UserDriver driver;
        driver.Choose({"New Project"});
        ASSERT_TRUE(Typed("<Alt+F>"));
        ASSERT_TRUE(UserDriver::WaitFor([&driver] { return driver.AllAnswered(); })) << qPrintable(driver.Missed());
        ASSERT_TRUE(UserDriver::WaitFor([this] { return Pool()->Size() == 1; }));
    }

    // Back to the main window by Windows > Browser, the keyboard in its variables list.
    void BackToList()
    {
        UserDriver driver;
        driver.Choose({"Browser"});
        ASSERT_TRUE(Typed("<Alt+W>"));
        ASSERT_TRUE(UserDriver::WaitFor([&driver] { return driver.AllAnswered(); })) << qPrintable(driver.Missed());
        ASSERT_TRUE(UserDriver::WaitFor([this] { return UserDriver::IsActive(mpBrowser.get()); }));
        if (QApplication::focusWidget() != List()) {
            ASSERT_TRUE(Typed("<Tab>"));
        }
        ASSERT_EQ(QApplication::focusWidget(), List());
    }

    WspPoolView* List() const { return mpBrowser->VariablePoolBrowser()->PoolView(); }
    WspVariablePool* Pool() const { return mpBrowser->VariablePool(); }

    static int Rows(WspItemWindow* window, int tab)
    {
        auto* view = window->findChild<MokGeneratorView*>();
        auto* table = view ? qobject_cast<QAbstractItemView*>(view->Tables()->widget(tab)) : nullptr;
        return table && table->model() ? table->model()->rowCount() : -1;
    }
};

} // namespace

// A window system types a capital as Shift pressed alone, then the letter: the Shift
// reaches the list from the name's editor and must not end the inserting.
TEST_F(WindowKeysTest, ACapitalTypedWithShiftKeepsReturnInserting)
{
    NewProject();
    BackToList();
    ASSERT_TRUE(Typed("<Ctrl+Home><Ins>"));
    for (const char* name : {"A", "B"}) {
        QTest::keyPress(QApplication::focusWidget(), Qt::Key_Shift);
        ASSERT_TRUE(Typed(name));
        QTest::keyRelease(QApplication::focusWidget(), Qt::Key_Shift, Qt::ShiftModifier);
        ASSERT_TRUE(Typed("<Return>"));
    }
    ASSERT_TRUE(Typed("<Esc>"));
    ASSERT_EQ(Pool()->Size(), 4);
    EXPECT_EQ(Pool()->At(1)->Name(), "A");
    EXPECT_EQ(Pool()->At(2)->Name(), "B");
    mpBrowser->CloseAllWindows();
}

// New Project's window and one opened by Ctrl+Return have the keyboard in their first
// table: Insert adds an event at once.
TEST_F(WindowKeysTest, AnOpenedWindowTakesInsertInItsFirstTable)
{
    NewProject();
    WspItemWindow* first = ActiveWindowOf(Pool()->At(0));
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(Typed("<Ins>go<Return>"));
    EXPECT_EQ(Rows(first, 0), 1);

    BackToList();
    ASSERT_TRUE(Typed("<Ins><Esc><Ctrl+Return>"));
    ASSERT_EQ(Pool()->Size(), 2);
    WspItemWindow* second = ActiveWindowOf(Pool()->At(1));
    ASSERT_NE(second, nullptr);
    ASSERT_TRUE(Typed("<Ins>stop<Return>"));
    EXPECT_EQ(Rows(second, 0), 1);
    mpBrowser->CloseAllWindows();
}

// Insert, a name, Return: the next new item opens below with its name editor, as the
// intro page says; Home and End go to the first and the last row.
TEST_F(WindowKeysTest, ReturnOnANewNameInsertsTheNextAndHomeAndEndMove)
{
    NewProject();
    BackToList();
    ASSERT_TRUE(Typed("<Ctrl+Home><Ins>A<Return>B<Return>C<Return><Esc>"));
    ASSERT_EQ(Pool()->Size(), 5);
    EXPECT_EQ(Pool()->At(1)->Name(), "A");
    EXPECT_EQ(Pool()->At(2)->Name(), "B");
    EXPECT_EQ(Pool()->At(3)->Name(), "C");
    ASSERT_TRUE(Typed("<Home>"));
    EXPECT_EQ(List()->currentIndex().row(), 0);
    ASSERT_TRUE(Typed("<End>"));
    EXPECT_EQ(List()->currentIndex().row(), 4);
    ASSERT_TRUE(Typed("<Home><Shift+End>"));
    EXPECT_EQ(Pool()->SelectedNames().size(), 5);
    mpBrowser->CloseAllWindows();
}

// The row that has the keyboard shows it, also when it is not selected (Ctrl+Down moves
// the keyboard alone).
TEST_F(WindowKeysTest, TheCurrentRowShowsTheKeyboard)
{
    NewProject();
    BackToList();
    for (const char* name : {"A", "B"})
        Pool()->Append(name);
    ASSERT_TRUE(Typed("<Home><Ctrl+Down>"));
    ASSERT_EQ(List()->currentIndex().row(), 1);
    ASSERT_EQ(Pool()->SelectedNames(), QStringList{"System_1"});
    const QRect row = List()->visualRect(List()->currentIndex());
    const QImage focused = List()->viewport()->grab().toImage();
    mpBrowser->setFocus();
    ASSERT_FALSE(List()->hasFocus());
    const QImage unfocused = List()->viewport()->grab().toImage();
    const QImage a = focused.copy(row);
    const QImage b = unfocused.copy(row);
    EXPECT_NE(a, b) << "the current row looks the same with and without the keyboard";
    mpBrowser->CloseAllWindows();
}

// A value after a name: a System takes none and the status bar says so, an Integer takes
// it; a Boolean takes only true or false.
TEST_F(WindowKeysTest, AValueAfterANewNameIsTakenOrRefusedWithAWord)
{
    NewProject();
    BackToList();
    ASSERT_TRUE(Typed("<Ins>K [=4]<Return><Esc>"));
    WspVariable* k = Pool()->At("K");
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(k->OrvaneType(), "System");
    const QString said = mpBrowser->statusBar()->currentMessage();
    EXPECT_TRUE(said.contains("K is a System") && said.contains("[=4] was not taken")) << qPrintable(said);

    struct Case {
        const char* type;
        const char* typed;
        const char* shown;
        bool refused;
    };
    const Case cases[] = {{"Integer", "N [=12]", "N    [=12]", false},
                          {"Boolean", "B [=maybe]", "B    [=False]", true},
                          {"Boolean", "B [=true]", "B    [=True]", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        WspVariable* variable = Pool()->At(QString(c.typed).left(1));
        if (!variable) {
            variable = Pool()->At(Pool()->InsertType(Pool()->Size(), c.type));
            variable->Name(QString(c.typed).left(1));
        }
        mpBrowser->statusBar()->clearMessage();
        List()->setCurrentIndex(Pool()->index(Pool()->Index(variable->Name()), 0));
        ASSERT_TRUE(Typed(" "));
        ASSERT_TRUE(Typed("<Ctrl+A>" + QString(c.typed) + "<Return><Esc>"));
        EXPECT_EQ(variable->DisplayText(), c.shown);
        EXPECT_EQ(mpBrowser->statusBar()->currentMessage().contains("was not taken"), c.refused)
            << qPrintable(mpBrowser->statusBar()->currentMessage());
    }
    mpBrowser->CloseAllWindows();
}
