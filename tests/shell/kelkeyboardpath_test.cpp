// The keyboard alone, from a new project to a saved composition: every step is a key
// pressed on the window that is shown and active, as the keyboard help page walks it.
#include "keyboardfixture.h"

#include "mokrel/mokgeneratorview.h"
#include "script/scroperation.h"
#include "script/scropwidget.h"
#include "script/scrprogbrowser.h"
#include "script/scrprogwidget.h"
#include "workspace/wspitemwindow.h"
#include "workspace/wsppoolview.h"
#include "workspace/wspvariable.h"
#include "workspace/wspvariablepool.h"
#include "workspace/wspvariablepoolbrowser.h"

#include <QAbstractItemView>
#include <QFile>
#include <QTabWidget>
#include <QToolButton>

namespace {

class KeyboardPathTest : public KeyboardBrowserTest {
protected:
    void SetUp() override
    {
        KeyboardBrowserTest::SetUp();
        ShowActive();
        ASSERT_TRUE(QTest::qWaitForWindowActive(mpBrowser.get()));
    }

    static int Rows(MokGeneratorView* view, int tab)
    {
        auto* table = qobject_cast<QAbstractItemView*>(view->Tables()->widget(tab));
        return table && table->model() ? table->model()->rowCount() : -1;
    }

    // Types a cycle of two states over two events into the generator window that is active:
    // states on the second tab, the first initial, events on the first, transitions on the third.
    static void TypeCycle(WspItemWindow* window, const QStringList& states, const QStringList& events)
    {
        auto* view = window->findChild<MokGeneratorView*>();
        ASSERT_NE(view, nullptr);
        ASSERT_TRUE(Typed("<Ctrl+Tab>"));
        ASSERT_EQ(view->Tables()->currentIndex(), 1);
        // Right and Space tick the first state's "Initial".
        ASSERT_TRUE(Typed("<Ins>" + states[0] + "<Return><Right> "));
        ASSERT_TRUE(Typed("<Ins>" + states[1] + "<Return>"));
        ASSERT_TRUE(Typed("<Ctrl+Shift+Tab>"));
        for (const QString& event : events)
            ASSERT_TRUE(Typed("<Ins>" + event + "<Return>"));
        ASSERT_TRUE(Typed("<Ctrl+PgUp>"));
        ASSERT_EQ(view->Tables()->currentIndex(), 2);
        for (int i = 0; i < 2; ++i)
            ASSERT_TRUE(Typed(QString("<Ins>%1<Tab>%2<Tab>%3<Return>").arg(states[i], events[i], states[1 - i])));
        EXPECT_EQ(Rows(view, 0), 2);
        EXPECT_EQ(Rows(view, 1), 2);
        EXPECT_EQ(Rows(view, 2), 2);
    }

    // Back to the main window by the Windows menu, the keyboard in its variables list.
    void BackToBrowser()
    {
        ASSERT_TRUE(Chosen("<Alt+W>", {"Browser"}));
        ASSERT_TRUE(UserDriver::WaitFor([this] { return UserDriver::IsActive(mpBrowser.get()); }));
        TabInto(mpBrowser->VariablePoolBrowser()->PoolView());
    }

    // Tab puts the keyboard into the widget of the tab shown, unless it has it already.
    static void TabInto(QWidget* widget)
    {
        if (QApplication::focusWidget() != widget) {
            ASSERT_TRUE(Typed("<Tab>"));
        }
        ASSERT_EQ(QApplication::focusWidget(), widget);
    }

    WspVariable* Variable(int row) const { return mpBrowser->VariablePool()->At(row); }
};

} // namespace

TEST_F(KeyboardPathTest, NewProjectComposedRunOpenedAndSavedByKeysAlone)
{
    WspVariablePool* pool = mpBrowser->VariablePool();
    mpBrowser->VariablePoolBrowser()->PoolView()->setFocus();

    // File > New Project opens the window of its first system.
    ASSERT_TRUE(Chosen("<Alt+F>", {"New Project"}));
    ASSERT_TRUE(UserDriver::WaitFor([pool] { return pool->Size() == 1; }));
    WspItemWindow* first = ActiveWindowOf(Variable(0));
    ASSERT_NE(first, nullptr);
    TypeCycle(first, {"Idle", "Busy"}, {"a1", "b1"});

    // A second variable from the list, its window by Ctrl+Return.
    BackToBrowser();
    ASSERT_TRUE(Typed("<Ins><Esc>"));
    ASSERT_EQ(pool->Size(), 2);
    ASSERT_TRUE(Typed("<Ctrl+Return>"));
    WspItemWindow* second = ActiveWindowOf(Variable(1));
    ASSERT_NE(second, nullptr);
    TypeCycle(second, {"Up", "Down"}, {"a2", "b2"});

    // Parallel from the operation list's menu, through the section's submenu.
    BackToBrowser();
    ASSERT_TRUE(Typed("<Ctrl+Tab>"));
    ScrProgWidget* operations = mpBrowser->ScriptBrowser()->ProgWidget();
    ASSERT_TRUE(operations->isVisible());
    TabInto(operations);
    ASSERT_TRUE(Chosen("<Menu>", {"Insert Operation", "CoreOrvane", "Parallel"}));
    ASSERT_EQ(operations->Program()->Size(), 1);

    // Tab goes from the list to the operation's arrow; Space opens its parameter boxes, and
    // Tab takes each name typed.
    ASSERT_TRUE(Typed("<Tab>"));
    auto* arrow = qobject_cast<QToolButton*>(QApplication::focusWidget());
    ASSERT_NE(arrow, nullptr);
    ASSERT_TRUE(operations->OpWidget(0)->isAncestorOf(arrow));
    const QString firstName = Variable(0)->Name();
    const QString secondName = Variable(1)->Name();
    ASSERT_TRUE(Typed(QString(" <Tab><Tab>%1<Tab>%2<Tab>Result<Tab>").arg(firstName, secondName)));
    ScrOperation* parallel = operations->Program()->At(0);
    EXPECT_EQ(parallel->ParameterVar(0, 0), firstName);
    EXPECT_EQ(parallel->ParameterVar(1, 0), secondName);
    EXPECT_EQ(parallel->ParameterVar(2, 0), "Result");

    // Init. and Exec. by their Alt keys make the result.
    ASSERT_TRUE(Typed("<Alt+I>"));
    ASSERT_TRUE(Typed("<Alt+X>"));
    ASSERT_TRUE(UserDriver::WaitFor([pool] { return pool->At("Result") != nullptr; }));
    // The run's busy box is gone and the keyboard is back in the main window.
    ASSERT_TRUE(UserDriver::WaitFor([this] {
        return UserDriver::IsActive(mpBrowser.get()) && QApplication::focusWidget();
    })) << "focus: " << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "none")
        << ", active: " << (QApplication::activeWindow() ? QApplication::activeWindow()->metaObject()->className() : "none");

    // The result's window from the Variables tab.
    ASSERT_TRUE(Typed("<Ctrl+Shift+Tab>"));
    TabInto(mpBrowser->VariablePoolBrowser()->PoolView());
    ASSERT_TRUE(Typed("<Ctrl+End><Ctrl+Return>"));
    WspItemWindow* result = ActiveWindowOf(pool->At("Result"));
    ASSERT_NE(result, nullptr);
    auto* resultView = result->findChild<MokGeneratorView*>();
    ASSERT_NE(resultView, nullptr);
    // Both alphabets and every pair of states, reached from the initial pair.
    EXPECT_EQ(Rows(resultView, 0), 4);
    EXPECT_EQ(Rows(resultView, 1), 4);

    // Save As by its key, the real file dialog answered.
    ASSERT_TRUE(Chosen("<Alt+W>", {"Browser"}));
    ASSERT_TRUE(UserDriver::WaitFor([this] { return UserDriver::IsActive(mpBrowser.get()); }));
    const QString path = mDir + "/composed.pro";
    UserDriver driver;
    driver.ChooseFile(path);
    ASSERT_TRUE(Typed("<Ctrl+Shift+S>"));
    ASSERT_TRUE(UserDriver::WaitFor([&driver] { return driver.AllAnswered(); })) << qPrintable(driver.Missed());
    QFile saved(path);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QByteArray text = saved.readAll();
    EXPECT_TRUE(text.contains("Result"));
    EXPECT_TRUE(text.contains("Parallel"));
    mpBrowser->CloseAllWindows();
}
