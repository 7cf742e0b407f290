// The script tab of the main window on a copy of the example project, used as a user does:
// menus, the Lua function's name field, the buttons and right clicks.
#include "browserfixture.h"
#include "userdriver.h"

#include "lua/wspfunction.h"
#include "lua/wspfunctionpool.h"
#include "mokrel/mokluamodel.h"
#include "script/scroperation.h"
#include "script/scropwidget.h"
#include "script/scrprogbrowser.h"
#include "script/scrprogram.h"
#include "script/scrprogwidget.h"
#include "workspace/wspitemwindow.h"
#include "workspace/wsppoolview.h"
#include "workspace/wspvariable.h"
#include "workspace/wspvariablepool.h"
#include "workspace/wspvariablepoolbrowser.h"

#include <QAbstractButton>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTest>
#include <QToolTip>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace {

class KelScriptUseTest : public BrowserTest {
protected:
    void SetUp() override
    {
        BrowserTest::SetUp();
        const QString example = QStringLiteral(KEL_SOURCE_DIR "/examples/small-factory/small-factory.pro");
        ASSERT_TRUE(QFile::copy(example, mDir + "/factory.pro"));
        ASSERT_TRUE(QFile::copy(QFileInfo(example).absolutePath() + "/small-factory.dev", mDir + "/small-factory.dev"));
        // The example's Lua code is new to this test's settings: the user lets it run.
        UserDriver user;
        user.Press("Run");
        mpBrowser->LoadProject(mDir + "/factory.pro");
        ASSERT_TRUE(user.AllAnswered()) << qPrintable(user.Missed());
        mpBrowser->resize(600, 700);
        mpBrowser->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(mpBrowser.get()));
        mpBrowser->ShowScript(true);
        QCoreApplication::processEvents();
    }

    ScrProgWidget* Editor() const { return mpBrowser->ScriptBrowser()->ProgWidget(); }
    ScrProgram* Program() const { return mpBrowser->ScriptProgram(); }

    static QLabel* LabelOf(QWidget* widget, const QString& text)
    {
        for (QLabel* label : widget->findChildren<QLabel*>())
            if (label->isVisible() && label->text() == text)
                return label;
        return nullptr;
    }

    void PressButton(const QString& text)
    {
        QAbstractButton* button = UserDriver::FindButton(mpBrowser->ScriptBrowser(), text);
        ASSERT_TRUE(button) << qPrintable(text);
        QTest::mouseClick(button, Qt::LeftButton);
        QCoreApplication::processEvents();
    }

    // Right-clicks the header of the operation at the row and answers its menu.
    void OperationMenu(int row, UserDriver& user)
    {
        ScrOpWidget* widget = Editor()->OpWidget(row);
        ASSERT_TRUE(widget);
        QLabel* header = LabelOf(widget, Program()->At(row)->FunctionName());
        ASSERT_TRUE(header);
        UserDriver::RightClick(header, header->rect().center());
        ASSERT_TRUE(UserDriver::WaitFor([&user] { return user.AllAnswered() && !QApplication::activePopupWidget(); }))
            << qPrintable(user.Missed());
    }

    // Chooses the entry at the end of the path from the menu of the free space below the
    // operations, which inserts behind the last.
    void InsertBehind(const QStringList& path)
    {
        UserDriver user;
        user.Choose(path);
        QWidget* list = Editor()->widget();
        const QPoint below(list->width() / 2, list->height() - 20);
        // The list shows the operations inserted last: the point is below all of them.
        ASSERT_TRUE(UserDriver::WaitFor([this, below] { return Editor()->IndexAt(below) == Program()->Size(); }));
        UserDriver::RightClick(list, below);
        ASSERT_TRUE(UserDriver::WaitFor([&user] { return user.AllAnswered() && !QApplication::activePopupWidget(); }))
            << qPrintable(user.Missed());
    }

    // An operation of Sum behind the example's two, from the editor's menu, bound to the
    // integers x = 2 and y = 3 and the result z.
    ScrOperation* AppendSum()
    {
        InsertBehind({"Insert Lua Code", "Sum"});
        ScrOperation* sum = Program()->At(2);
        if (!sum)
            return nullptr;
        for (const char* name : {"x", "y", "z"})
            sum->ParameterVar(name, int(*name - 'x'));
        mpBrowser->VariablePool()->At(QStringLiteral("x"))->Value(2);
        mpBrowser->VariablePool()->At(QStringLiteral("y"))->Value(3);
        return sum;
    }
};

// A Lua function renamed by any of its three ways keeps the operation that calls it: the
// operation shows the new name, is ready after "Init.", runs the renamed code and is saved
// under the new name, with code that defines the function under it.
TEST_F(KelScriptUseTest, RenamedLuaFunctionKeepsItsOperation)
{
    ScrOperation* sum = AppendSum();
    ASSERT_TRUE(sum);
    ASSERT_EQ(sum->FunctionName(), "Sum");
    std::unique_ptr<QWidget> properties;
    const std::vector<std::pair<QString, std::function<void(const QString&)>>> renames = {
        {"FromMenu", [this](const QString& name) {
             UserDriver user;
             user.InMenu([name](QWidget* menu) {
                 QLineEdit* edit = menu->findChild<QLineEdit*>();
                 ASSERT_TRUE(edit);
                 QTest::mouseClick(edit, Qt::LeftButton);
                 edit->selectAll();
                 QTest::keyClicks(edit, name);
                 QTest::keyClick(edit, Qt::Key_Tab);
                 QTest::keyClick(menu, Qt::Key_Escape);
             });
             OperationMenu(2, user);
         }},
        {"FromProperties", [this, &properties](const QString& name) {
             properties.reset(mpBrowser->FunctionPool()->At(Program()->At(2)->FunctionName())->NewPropertiesWidget());
             properties->show();
             ASSERT_TRUE(QTest::qWaitForWindowExposed(properties.get()));
             QLineEdit* edit = properties->findChild<QLineEdit*>();
             QTest::mouseClick(edit, Qt::LeftButton);
             edit->selectAll();
             QTest::keyClicks(edit, name);
             QTest::keyClick(edit, Qt::Key_Return);
         }},
        {"FromPool", [this](const QString& name) {
             mpBrowser->FunctionPool()->Rename(Program()->At(2)->FunctionName(), name);
         }},
    };
    for (const auto& [name, rename] : renames) {
        rename(name);
        QCoreApplication::processEvents();
        WspFunction* function = mpBrowser->FunctionPool()->At(name);
        ASSERT_TRUE(function) << qPrintable(name);
        EXPECT_TRUE(qobject_cast<MokLuaModel*>(function->Model())->Code().contains("function " + name + "("))
            << qPrintable(name);
        ASSERT_EQ(Program()->At(2), sum);
        EXPECT_EQ(sum->FunctionName(), name);
        EXPECT_TRUE(LabelOf(Editor()->OpWidget(2), name)) << qPrintable(name);
        PressButton("Init.");
        EXPECT_EQ(sum->State(), ScrOperation::Ready) << qPrintable(name + ": " + sum->StateMessage());
        EXPECT_EQ(sum->ParametersSize(), 3);
    }

    PressButton("Exec.");
    EXPECT_EQ(sum->State(), ScrOperation::Done) << qPrintable(sum->StateMessage());
    EXPECT_EQ(mpBrowser->VariablePool()->At(QStringLiteral("z"))->IntegerValue(), 5);

    ASSERT_EQ(mpBrowser->SaveProject(mDir + "/renamed.pro"), 1);
    QFile saved(mDir + "/renamed.pro");
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(saved.readAll());
    EXPECT_TRUE(text.contains("<FromPool>")) << qPrintable(text);
    EXPECT_TRUE(text.contains("function FromPool(a, b)")) << qPrintable(text);
    EXPECT_FALSE(text.contains("<Sum>")) << qPrintable(text);
}

// An operation is named after its function and its number, and so is its record: a rename
// of the function renames the operation, and its status names the function as it is now
// named, in the window and in the file saved and read again.
TEST_F(KelScriptUseTest, ARenamedFunctionRenamesItsOperation)
{
    InsertBehind({"Insert Lua Code", "Sum"});
    ASSERT_EQ(Program()->Size(), 3);
    EXPECT_EQ(Program()->At(2)->Name(), "Sum_3");
    EXPECT_TRUE(Program()->At(2)->StateDetail().contains("parameter a of Sum")) << qPrintable(Program()->At(2)->StateDetail());

    UserDriver user;
    user.InMenu([](QWidget* menu) {
        QLineEdit* edit = menu->findChild<QLineEdit*>();
        ASSERT_TRUE(edit);
        QTest::mouseClick(edit, Qt::LeftButton);
        edit->selectAll();
        QTest::keyClicks(edit, "Total");
        QTest::keyClick(edit, Qt::Key_Return);
        QTest::keyClick(menu, Qt::Key_Escape);
    });
    OperationMenu(2, user);
    ScrOperation* total = Program()->At(2);
    ASSERT_EQ(total->FunctionName(), "Total");
    EXPECT_EQ(total->Name(), "Total_3");
    EXPECT_TRUE(total->StateDetail().contains("parameter a of Total")) << qPrintable(total->StateDetail());
    // The detailed view shows the status's detail.
    ScrOpWidget* widget = Editor()->OpWidget(2);
    widget->More();
    EXPECT_TRUE(UserDriver::WaitFor([widget] {
        for (QLabel* label : widget->findChildren<QLabel*>())
            if (label->isVisible() && label->text().contains("parameter a of Total"))
                return true;
        return false;
    }));
    // An operation named otherwise keeps its name.
    EXPECT_EQ(Program()->At(0)->Name(), "Parallel_1");

    ASSERT_EQ(mpBrowser->SaveProject(mDir + "/renamed.pro"), 1);
    const QString text = QString::fromUtf8(FileBytes(mDir + "/renamed.pro"));
    EXPECT_TRUE(text.contains("<Total>\n      Total_3 0")) << qPrintable(text);
    EXPECT_FALSE(text.contains("Sum_3")) << qPrintable(text);
    mpBrowser->LoadProject(mDir + "/renamed.pro");
    ASSERT_EQ(Program()->Size(), 3);
    EXPECT_EQ(Program()->At(2)->Name(), "Total_3");
    EXPECT_EQ(Program()->At(2)->FunctionName(), "Total");
}

// The nonblocking help page's program, built as the page says: its two checks go behind
// every operation, from the menu of the free space below them, and their new result names
// make Boolean variables that read true after Exec.
TEST_F(KelScriptUseTest, TheNonblockingPagesChecksRunBehindItsProgram)
{
    QFile page(KEL_SOURCE_DIR "/doc/kelnora_nonblocking.html");
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    const QString html = QString::fromUtf8(page.readAll());
    const QString begin = "<pre id=\"nonblocking-code\">";
    const int start = html.indexOf(begin) + begin.size();
    const QString code = html.mid(start, html.indexOf("</pre>", start) - start);
    ASSERT_TRUE(code.contains("function SupConNonblocking(plant, spec)")) << qPrintable(code);
    orvane::Signature signature("SupConNonblocking");
    signature.Append("Plant", "System", orvane::Parameter::In);
    signature.Append("Spec", "Generator", orvane::Parameter::In);
    signature.Append("Sup", "System", orvane::Parameter::Out);
    WspFunctionPool* functions = mpBrowser->FunctionPool();
    WspFunction* function = functions->At(functions->Append());
    function->Name("SupConNonblocking");
    auto* model = qobject_cast<MokLuaModel*>(function->Model());
    model->Signatures({signature});
    model->Code(code);
    // The page's example: the function's operation between the example's two.
    ScrOperation* nonblocking = Program()->At(Program()->Insert(1, "SupConNonblocking"));
    ASSERT_TRUE(nonblocking);
    const QStringList bound{"Plant", "BufferSpec", "Nonblocking"};
    for (int i = 0; i < bound.size(); ++i)
        nonblocking->ParameterVar(bound.at(i), i);

    // Each name typed into the row's boxes in order, each followed by Return.
    const auto typeInto = [this](int row, const QStringList& names) {
        for (int i = 0; i < names.size(); ++i) {
            ScrOpWidget* widget = Editor()->OpWidget(row);
            ASSERT_TRUE(widget);
            if (!widget->Detailed())
                widget->More();
            QList<ParameterComboBox*> boxes;
            ASSERT_TRUE(UserDriver::WaitFor([widget, &boxes] {
                boxes.clear();
                for (ParameterComboBox* box : widget->findChildren<ParameterComboBox*>())
                    if (box->isVisible())
                        boxes << box;
                return !boxes.isEmpty();
            }));
            ASSERT_LT(i, boxes.size());
            QLineEdit* edit = boxes.at(i)->lineEdit();
            QTest::mouseClick(edit, Qt::LeftButton);
            ASSERT_TRUE(UserDriver::WaitFor([edit] { return edit->hasFocus(); }));
            edit->selectAll();
            ASSERT_TRUE(UserDriver::Type(names.at(i) + "<Return>"));
            ASSERT_TRUE(UserDriver::WaitFor([this, row, i, &names] {
                return Program()->At(row)->ParameterVar(i, 0) == names.at(i);
            }));
        }
    };
    InsertBehind({"Insert Operation", "CoreOrvane", "IsTrim"});
    InsertBehind({"Insert Operation", "Synthesis", "IsControllable"});
    ASSERT_EQ(Program()->Size(), 5);
    EXPECT_EQ(Program()->At(3)->FunctionName(), "IsTrim");
    EXPECT_EQ(Program()->At(4)->FunctionName(), "IsControllable");
    typeInto(3, {"Nonblocking", "NonblockingTrim"});
    typeInto(4, {"Plant", "Nonblocking", "NonblockingControllable"});
    EXPECT_EQ(Program()->At(4)->ParameterVar(2, 0), "NonblockingControllable");

    QSignalSpy messages(mpBrowser->ScriptBrowser(), &ScrProgBrowser::TextMessage);
    PressButton("Init.");
    PressButton("Exec.");
    ASSERT_FALSE(messages.isEmpty());
    EXPECT_EQ(messages.last().at(0).toString().toStdString(), "Running script: done.");
    for (const char* result : {"NonblockingTrim", "NonblockingControllable"}) {
        WspVariable* variable = mpBrowser->VariablePool()->At(QString::fromLatin1(result));
        ASSERT_TRUE(variable) << result;
        EXPECT_EQ(variable->OrvaneType(), "Boolean") << result;
        EXPECT_TRUE(variable->BooleanValue()) << result;
        EXPECT_TRUE(variable->ToolTip().endsWith("[=True]")) << result << ": " << qPrintable(variable->ToolTip());
    }
}

// A run that fails says which operation, counted from 1 as the console and the operations'
// names count, and why; the status bar keeps it until the next run, and the failed
// operation shows why too.
TEST_F(KelScriptUseTest, AFailedRunStaysReadableUntilTheNextRun)
{
    ScrOperation* sum = AppendSum();
    ASSERT_TRUE(sum);
    auto* code = qobject_cast<MokLuaModel*>(mpBrowser->FunctionPool()->At("Sum")->Model());
    code->Code("function Sum(a, b)\n  error(\"the belt is jammed\")\nend\n");
    QSignalSpy messages(mpBrowser->ScriptBrowser(), &ScrProgBrowser::TextMessage);
    PressButton("Exec.");
    ASSERT_FALSE(messages.isEmpty());
    QStringList texts;
    for (const QList<QVariant>& message : messages)
        texts << message.at(0).toString();
    EXPECT_TRUE(texts.contains("1: Parallel: done.")) << qPrintable(texts.join('|'));
    const QString failed = messages.last().at(0).toString();
    EXPECT_TRUE(failed.startsWith("Running script: 2 of 3 operations done; failed at 3: Sum: ")) << qPrintable(failed);
    EXPECT_TRUE(failed.contains("the belt is jammed")) << qPrintable(failed);
    EXPECT_EQ(messages.last().at(1).toInt(), 0);
    EXPECT_EQ(mpBrowser->statusBar()->currentMessage(), failed);
    ScrOpWidget* widget = Editor()->OpWidget(2);
    ASSERT_TRUE(widget);
    EXPECT_TRUE(UserDriver::WaitFor([widget] {
        for (QLabel* label : widget->findChildren<QLabel*>())
            if (label->isVisible() && label->text().contains("the belt is jammed"))
                return true;
        return false;
    }));

    code->Code("function Sum(a, b)\n  return a + b\nend\n");
    messages.clear();
    mpBrowser->ShowScript(true);
    PressButton("Exec.");
    ASSERT_FALSE(messages.isEmpty());
    EXPECT_EQ(messages.first().at(0).toString(), "Running script ...");
    EXPECT_EQ(messages.last().at(0).toString().toStdString(), "Running script: done.");
}

// Erasing a function's operations from the script is an edit: the title shows it and a new
// project asks before it is lost.
TEST_F(KelScriptUseTest, DeleteFromScriptMarksTheProjectChanged)
{
    ASSERT_TRUE(AppendSum());
    ASSERT_EQ(mpBrowser->SaveProject(mDir + "/factory.pro"), 1);
    ASSERT_FALSE(mpBrowser->isWindowModified());

    UserDriver user;
    user.Choose({"Delete from Script"});
    OperationMenu(2, user);
    ASSERT_TRUE(UserDriver::WaitFor([this] { return Program()->Size() == 2; }));
    EXPECT_TRUE(mpBrowser->isWindowModified());

    user.Press("Cancel");
    mpBrowser->New();
    EXPECT_TRUE(user.AllAnswered()) << qPrintable(user.Missed());
    EXPECT_TRUE(user.SeenText(1).contains("Do you want to save your changes")) << qPrintable(user.SeenText(1));
    EXPECT_EQ(Program()->Size(), 2);
}

// A tip asked for with a right click stays up until the mouse leaves the widget; one asked
// for from a menu stays when the menu has gone.
TEST_F(KelScriptUseTest, StatusTipStaysUntilTheMouseLeaves)
{
    ScrOperation* sum = AppendSum();
    ASSERT_TRUE(sum);
    mpBrowser->FunctionPool()->Erase(QStringLiteral("Sum"));
    ASSERT_EQ(sum->StateDetail(), "cannot instantiate function object");
    QLabel* status = LabelOf(Editor()->OpWidget(2), sum->StateMessage());
    ASSERT_TRUE(status);
    QToolTip::hideText();
    UserDriver::RightClick(status, status->rect().center());
    ASSERT_TRUE(UserDriver::WaitFor([] { return QToolTip::isVisible(); }));
    EXPECT_TRUE(QToolTip::text().contains("cannot instantiate function object")) << qPrintable(QToolTip::text());
    UserDriver::MouseMove(status, status->rect().center() + QPoint(1, 0));
    QTest::qWait(50);
    EXPECT_TRUE(QToolTip::isVisible());
    UserDriver::MouseMove(status, QPoint(-40, -40));
    EXPECT_TRUE(UserDriver::WaitFor([] { return !QToolTip::isVisible(); }));
}

TEST_F(KelScriptUseTest, StatisticsTipOutlivesItsMenu)
{
    QToolTip::hideText();
    mpBrowser->ShowVariables(true);
    auto* view = mpBrowser->VariablePoolBrowser()->findChild<WspPoolView*>();
    ASSERT_TRUE(view);
    const QModelIndex first = view->model()->index(0, 0);
    UserDriver user;
    user.Choose({"Show Statistics"});
    UserDriver::RightClick(view->viewport(), view->visualRect(first).center());
    ASSERT_TRUE(UserDriver::WaitFor([&user] { return user.AllAnswered() && !QApplication::activePopupWidget(); }))
        << qPrintable(user.Missed());
    ASSERT_TRUE(UserDriver::WaitFor([] { return QToolTip::isVisible(); }));
    EXPECT_TRUE(QToolTip::text().contains("States:")) << qPrintable(QToolTip::text());
    QTest::qWait(100);
    EXPECT_TRUE(QToolTip::isVisible());
}

// Broken code typed into a Lua function's window is reported in its status bar with the
// error's text, not by the marker alone.
TEST_F(KelScriptUseTest, SyntaxErrorReachesTheFunctionWindow)
{
    mpBrowser->ShowFunction(QStringLiteral("Sum"), true);
    WspItemWindow* window = nullptr;
    ASSERT_TRUE(UserDriver::WaitFor([&window] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* candidate = qobject_cast<WspItemWindow*>(top);
                candidate && candidate->isVisible() && candidate->Item()->Name() == "Sum")
                window = candidate;
        return window != nullptr;
    }));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    QWidget* editor = nullptr;
    for (QWidget* child : window->findChildren<QWidget*>())
        if (QByteArray(child->metaObject()->className()) == "QsciScintilla")
            editor = child;
    ASSERT_TRUE(editor);
    auto* documentation = window->findChild<QPlainTextEdit*>();
    ASSERT_TRUE(documentation);
    window->activateWindow();
    QTest::mouseClick(editor->findChild<QWidget*>("qt_scrollarea_viewport"), Qt::LeftButton);
    ASSERT_TRUE(UserDriver::WaitFor([editor] { return editor->hasFocus(); }));
    QTest::keyClicks(editor, "if then");
    QTest::mouseClick(documentation, Qt::LeftButton);
    ASSERT_TRUE(UserDriver::WaitFor([window] { return !window->statusBar()->currentMessage().isEmpty(); }));
    EXPECT_TRUE(window->statusBar()->currentMessage().contains("line")) << qPrintable(window->statusBar()->currentMessage());
}

} // namespace
