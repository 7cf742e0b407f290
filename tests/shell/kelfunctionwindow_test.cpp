// A Lua function's window by keys: its Edit menu names the step that Undo takes, every cell
// of its signature table opens by keys, a refused name changes nothing, and keys leave the
// code for the fields around it.
#include "keyboardfixture.h"

#include "lua/wspfunction.h"
#include "lua/wspfunctionpool.h"

#include "mokrel/mokluamodel.h"
#include "luaorvane/luafunctiondefinition.h"

#include <Qsci/qsciscintilla.h>

#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QTreeWidget>
#include <QUndoStack>

namespace {

const QString kExample = QStringLiteral(KEL_SOURCE_DIR "/examples/small-factory/small-factory.pro");

// The example's function Sum (a, b Integer In; sum Integer Out) in its window, with the
// keyboard in its code.
class FunctionWindowTest : public KeyboardBrowserTest {
protected:
    void SetUp() override
    {
        KeyboardBrowserTest::SetUp();
        mpBrowser->LoadProject(kExample);
        ShowActive();
        mpFunction = mpBrowser->FunctionPool()->At(QStringLiteral("Sum"));
        ASSERT_NE(mpFunction, nullptr);
        mpFunction->ShowItem(true);
        mpWindow = KelProjectBrowser::FindItemWindow(mpFunction->Id());
        ASSERT_NE(mpWindow, nullptr);
        mpWindow->activateWindow();
        QApplication::setActiveWindow(mpWindow);
        ASSERT_TRUE(UserDriver::WaitFor([this] { return UserDriver::IsActive(mpWindow); }));
        mpCode = mpWindow->findChild<QsciScintilla*>();
        mpTable = mpWindow->findChild<QTreeWidget*>();
        ASSERT_TRUE(mpCode && mpTable);
        mpModel = qobject_cast<MokLuaModel*>(mpFunction->Model());
        FocusCode();
    }

    void TearDown() override { mpBrowser->CloseAllWindows(); }

    void FocusCode()
    {
        mpCode->setFocus();
        ASSERT_TRUE(UserDriver::WaitFor([this] { return QApplication::focusWidget() == mpCode; }));
    }

    // Line 3 of the code ("  return a + b"), as its window shows it.
    QString CodeLine() const { return mpCode->text(2).trimmed(); }

    QString Parameter(int i) const
    {
        const orvane::Parameter& p = mpModel->Definition()->Variant(0).At(i);
        return QString::fromStdString(p.mName + " " + p.mType + " " + orvane::Parameter::AStr(p.mAttr));
    }

    QModelIndex Cell(int row, int column) const
    {
        return mpTable->model()->index(row, column, mpTable->model()->index(0, 0));
    }

    void ClickCell(int row, int column)
    {
        QTest::mouseClick(mpTable->viewport(), Qt::LeftButton, Qt::NoModifier, mpTable->visualRect(Cell(row, column)).center());
    }

    QString Status() const { return mpWindow->statusBar()->currentMessage(); }

    // The texts of the Edit menu's Undo and Redo entries, read in the menu as it shows.
    QStringList EditMenuOpenedBy(const std::function<void()>& open)
    {
        QStringList texts;
        UserDriver driver;
        driver.InMenu([&texts](QWidget* menu) {
            const QList<QAction*> actions = menu->actions();
            texts << actions.value(0)->text() << actions.value(1)->text();
            QTest::keyClick(menu, Qt::Key_Escape);
        });
        open();
        EXPECT_TRUE(UserDriver::WaitFor([&driver] { return driver.AllAnswered(); })) << qPrintable(driver.Missed());
        return texts;
    }

    WspFunction* mpFunction = nullptr;
    QMainWindow* mpWindow = nullptr;
    QsciScintilla* mpCode = nullptr;
    QTreeWidget* mpTable = nullptr;
    MokLuaModel* mpModel = nullptr;
};

// Opened by click or by Alt+E, the menu says "Undo Typing" and leaves the typing pending:
// Undo then takes back the typing alone, and the menu says "Redo Typing".
TEST_F(FunctionWindowTest, EditMenuNamesPendingTypingWithoutCommittingIt)
{
    mpCode->setCursorPosition(2, mpCode->text(2).size() - 1);
    ASSERT_TRUE(Typed(QStringLiteral(" + 0")));
    const QString code = mpModel->Code();
    const int steps = mpModel->UndoStack()->count();
    QMenuBar* bar = mpWindow->menuBar();
    QAction* edit = nullptr;
    for (QAction* title : bar->actions())
        if (title->text() == QStringLiteral("&Edit"))
            edit = title;
    ASSERT_NE(edit, nullptr);
    const std::function<void()> openers[] = {
        [] { ASSERT_TRUE(UserDriver::Type(QStringLiteral("<Alt+E>"))); },
        [bar, edit] { QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->actionGeometry(edit).center()); },
    };
    for (const auto& open : openers) {
        EXPECT_EQ(EditMenuOpenedBy(open), QStringList({"&Undo Typing", "&Redo"}));
        EXPECT_EQ(mpModel->Code(), code);
        EXPECT_EQ(mpModel->UndoStack()->count(), steps);
        FocusCode();
    }
    ASSERT_TRUE(Typed(QStringLiteral("<Ctrl+Z>")));
    EXPECT_EQ(CodeLine(), QStringLiteral("return a + b"));
    EXPECT_EQ(EditMenuOpenedBy([] { ASSERT_TRUE(UserDriver::Type(QStringLiteral("<Alt+E>"))); }).value(1),
              QStringLiteral("&Redo Typing"));
}

// Tab indents the code; Ctrl+Shift+Tab goes back to the signature table and Ctrl+Tab on to
// the documentation. In the table F2, Return and typing open a cell, and Tab in an open cell
// goes along its row.
TEST_F(FunctionWindowTest, KeysReachEveryCellAndLeaveTheCode)
{
    mpCode->setCursorPosition(2, 0);
    ASSERT_TRUE(Typed(QStringLiteral("<Tab>")));
    EXPECT_EQ(QApplication::focusWidget(), mpCode);
    EXPECT_NE(mpCode->text(2), QStringLiteral("  return a + b\n"));
    ASSERT_TRUE(Typed(QStringLiteral("<Ctrl+Z><Ctrl+Tab>")));
    EXPECT_EQ(QApplication::focusWidget(), mpWindow->findChild<QPlainTextEdit*>());
    FocusCode();
    ASSERT_TRUE(Typed(QStringLiteral("<Ctrl+Shift+Tab>")));
    ASSERT_EQ(QApplication::focusWidget(), mpTable);
    EXPECT_EQ(CodeLine(), QStringLiteral("return a + b"));

    ASSERT_TRUE(Typed(QStringLiteral("<Home><Down><F2>x<Tab>Generator<Tab>Out<Return>")));
    EXPECT_EQ(Parameter(0), QStringLiteral("x Generator Out"));
    ASSERT_TRUE(Typed(QStringLiteral("<Down><Return>InOut<Return><Left>System<Return>")));
    EXPECT_EQ(Parameter(1), QStringLiteral("b System InOut"));
    EXPECT_EQ(mpTable->currentIndex(), Cell(1, 1));
}

struct Refusal {
    int mColumn;
    const char* mName;
    const char* mReason;
};

// A refused name, type or direction changes nothing: Return and Tab keep it, selected, with its reason in the
// status bar, so that the next name typed replaces it; Escape gives back the old name, and a
// click away drops the refused one and says why.
TEST_F(FunctionWindowTest, ARefusedNameChangesNothing)
{
    const Refusal refusals[] = {{0, "b", "names another parameter"}, {0, "end", "keyword of Lua"},
                                {0, "1x", "is no name"},             {0, "", "needs a name"},
                                {1, "NoSuchType", "is no type"},     {2, "Sideways", "is no direction"}};
    const QStringList before{"a", "Integer", "In"};
    const char* const exits[] = {"<Return>", "<Tab>", "<Esc>", "click"};
    const int steps = mpModel->UndoStack()->count();
    for (const Refusal& refusal : refusals) {
        for (const char* exit : exits) {
            SCOPED_TRACE(std::string(refusal.mName) + " " + exit);
            mpWindow->statusBar()->clearMessage();
            ClickCell(0, refusal.mColumn);
            const QString name = QString::fromLatin1(refusal.mName);
            ASSERT_TRUE(Typed("<F2>" + (name.isEmpty() ? QStringLiteral("<Backspace>") : name)));
            auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
            ASSERT_NE(editor, nullptr);
            const QString key = QString::fromLatin1(exit);
            if (key == QLatin1String("click")) {
                QTest::mouseClick(mpCode->viewport(), Qt::LeftButton);
            } else {
                ASSERT_TRUE(Typed(key));
            }
            if (key == QLatin1String("<Return>") || key == QLatin1String("<Tab>")) {
                EXPECT_EQ(QApplication::focusWidget(), editor);
                EXPECT_EQ(editor->text(), name);
                EXPECT_EQ(editor->selectedText(), name);
                ASSERT_TRUE(Typed(QStringLiteral("<Esc>")));
            }
            if (key != QLatin1String("<Esc>")) {
                EXPECT_TRUE(Status().contains(QString::fromLatin1(refusal.mReason))) << qPrintable(Status());
            }
            EXPECT_TRUE(UserDriver::WaitFor([&] { return !mpTable->indexWidget(Cell(0, refusal.mColumn)); }));
            EXPECT_EQ(Cell(0, refusal.mColumn).data().toString(), before.at(refusal.mColumn));
            EXPECT_EQ(Parameter(0), QStringLiteral("a Integer In"));
            EXPECT_EQ(mpModel->UndoStack()->count(), steps);
        }
    }
    // The name typed after a refusal replaces the refused one.
    ClickCell(0, 0);
    ASSERT_TRUE(Typed(QStringLiteral("<F2>end<Return>n<Return>")));
    EXPECT_EQ(Parameter(0), QStringLiteral("n Integer In"));
}

} // namespace
