// The texts a user reads after what went wrong in a script, a Lua function or the
// console: each says what happened and, where the user can act, what to do. One table,
// each row acted out through the window the user works in.
#include "editorfixture.h"

#include "userdriver.h"

#include "script/scropwidget.h"
#include "lua/wspconsole.h"
#include "workspace/wspitemwindow.h"

#include "luaorvane/luastate.h"
#include "mokrel/mokconsolewidget.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTest>
#include <QToolTip>

#include <functional>
#include <memory>

namespace {

// Fixture that records every TextMessage the editor emits and opens a console window on demand, so
// each row can read the status bar text, the first operation's status label or the console's last
// transcript line.
class ScriptTextsTest : public EditorTest {
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        // The spy is made after the base SetUp, once mEditor exists; it keeps every message, whose
        // first argument LastMessage and Step read.
        mMessages = std::make_unique<QSignalSpy>(mEditor.get(), &ScrProgWidget::TextMessage);
    }

    // Gives an empty QString when nothing was emitted, so a row whose action sent no message
    // compares against empty text instead of reading past the spy's end.
    QString LastMessage() const { return mMessages->isEmpty() ? QString() : mMessages->last().at(0).toString(); }

    // What the console answers to the chunk typed into its input line.
    QString Console(const QString& chunk)
    {
        // The window is created once and reused by later rows; it must be shown and exposed before
        // its input line can take focus.
        if (!mConsoleWindow) {
            mConsoleWindow = std::make_unique<WspItemWindow>(&mConsole);
            mConsoleWindow->show();
            EXPECT_TRUE(QTest::qWaitForWindowExposed(mConsoleWindow.get()));
        }
        MokConsoleWidget* widget = mConsole.ConsoleWidget();
        mConsoleWindow->activateWindow();
        widget->InputEdit()->setFocus();
        // Typed keys go to the focused widget, so waiting for focus first keeps the chunk from
        // landing elsewhere.
        EXPECT_TRUE(UserDriver::WaitFor([widget] { return widget->InputEdit()->hasFocus(); }));
        EXPECT_TRUE(UserDriver::Type(chunk + "<Return>"));
        // The wait ends once Runner() is null; the 20000 ms timeout leaves room for the memory
        // row, whose loop runs until Lua reaches its limit.
        EXPECT_TRUE(UserDriver::WaitFor([widget] { return !widget->Runner(); }, 20000));
        // section('\n', -1) keeps the text after the last newline, so the answer is the
        // transcript's last line: "a\nb" gives "b".
        return widget->Transcript().section('\n', -1);
    }

    // The status line of the first operation's widget.
    QString StatusLine() const
    {
        // Labels added to a shown widget show once the events are through.
        QCoreApplication::processEvents();
        // The first pass returns a label only if it is visible in the widget and its text equals
        // the operation's StateMessage.
        for (QLabel* label : mEditor->OpWidget(0)->findChildren<QLabel*>())
            if (label->isVisibleTo(mEditor->OpWidget(0)) && label->text() == Program()->At(0)->StateMessage())
                return label->text();
        // With no such label, the returned text lists the visible labels joined by '|', so a
        // failing EXPECT prints what the widget does show.
        QStringList shown;
        for (QLabel* label : mEditor->OpWidget(0)->findChildren<QLabel*>())
            if (label->isVisibleTo(mEditor->OpWidget(0)))
                shown.append(label->text());
        return QStringLiteral("no status line; the widget shows %1").arg(shown.join('|'));
    }

    // Exec. of the first operation; the status bar's text after it.
    QString Step()
    {
        // Execute(0) runs only the first operation; the status bar text is then the last
        // TextMessage.
        mEditor->Execute(0);
        return LastMessage();
    }

    // Members are destroyed in reverse order, so mConsoleWindow, declared after mConsole, goes
    // before the console it shows.
    WspConsole mConsole;
    std::unique_ptr<WspItemWindow> mConsoleWindow;
    std::unique_ptr<QSignalSpy> mMessages;
};

TEST_F(ScriptTextsTest, EachTextSaysWhatHappenedAndWhatToDo)
{
    orvane::Signature half("Variant_1");
    half.Append("n", "Integer", orvane::Parameter::In);
    half.Append("r", "Integer", orvane::Parameter::Out);
    AddLuaFunction(QStringLiteral("Half"), QStringLiteral("function Half(n)\n  return n / 2\nend"), {half});
    orvane::Signature empty("Variant_1");
    empty.Append("r", "Generator", orvane::Parameter::Out);
    AddLuaFunction(QStringLiteral("Nothing"), QStringLiteral("function Nothing()\n  return orvane.Generator()\nend"),
                   {empty});
    AddVariable(QStringLiteral("Three"), QStringLiteral("Integer"), new orvane::Integer(3));
    ShowEditor();

    // Each row builds its own program, acts as the user would and returns what the user reads; the
    // loop checks that mContains is in it and, when mAbsent is non-empty, that mAbsent is not.
    const struct Row {
        const char* mWhat;
        std::function<QString()> mAct;  // what the user then reads
        QString mContains;
        QString mAbsent;
    } rows[] = {
        {"a new variable's name typed into a parameter box, then Return",
         [this] {
             Append(QStringLiteral("Parallel"));
             mEditor->Update();
             ScrOpWidget* widget = mEditor->OpWidget(0);
             widget->More();
             auto* box = widget->findChildren<ParameterComboBox*>().value(0);
             QTest::mouseClick(box->lineEdit(), Qt::LeftButton);
             UserDriver::Type(QStringLiteral("Fresh<Return>"));
             // The three texts are joined with '|': "Fresh|" passes when the first parameter's
             // bound name ends in Fresh, and "< new >" must appear in none of them.
             return QStringLiteral("%1|%2|%3").arg(Program()->At(0)->ParameterVar(0, 0), QToolTip::text(),
                                                   LastMessage());
         },
         QStringLiteral("Fresh|"), QStringLiteral("< new >")},
        {"workspace.NEW(value) in the console for a name without variable",
         [this] { return Console(QStringLiteral("workspace.NEW(1)")); },
         QStringLiteral("there is no variable \"NEW\": workspace.NEW() reads and workspace.NEW(value) writes only "
                        "a variable that exists. Make it first: Insert Variable in the Variables tab"),
         QString()},
        {"Lua out of memory",
         [this] {
             // The old limit is saved and put back after the chunk so later rows run under it; 64
             // << 20 bytes is the 64 MiB the expected text names.
             const std::size_t limit = orvane::LuaState::MemoryLimit();
             orvane::LuaState::MemoryLimit(std::size_t(64) << 20);
             const QString answer = Console(QStringLiteral("local t = {} for i = 1, 1e9 do t[i] = i end"));
             orvane::LuaState::MemoryLimit(limit);
             return answer;
         },
         QStringLiteral("not enough memory: Lua may use at most 64 MiB (the setting luaMemoryLimitMB)"), QString()},
        {"an error object with __tostring",
         [this] {
             return Console(QStringLiteral(
                 "error(setmetatable({}, {__tostring = function() return \"the belt is jammed\" end}))"));
         },
         QStringLiteral("error in Lua script: the belt is jammed"), QStringLiteral("not a string")},
        {"Parallel switched from Pair to Vector",
         [this] {
             AddSystem(QStringLiteral("A"));
             AddSystem(QStringLiteral("B"), "b");
             Append(QStringLiteral("Parallel"), {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("X")});
             mEditor->Update();
             ScrOpWidget* widget = mEditor->OpWidget(0);
             widget->More();
             // setCurrentIndex does not emit activated, which Qt sends only on user interaction,
             // so the signal is emitted by hand to reach the code that handles the user's choice.
             for (QComboBox* box : widget->findChildren<QComboBox*>())
                 if (box->findText(QStringLiteral("Vector")) >= 0) {
                     box->setCurrentIndex(box->findText(QStringLiteral("Vector")));
                     emit box->activated(box->currentIndex());
                 }
             // No step runs in this row, so the text is read from the operation's status label.
             return StatusLine();
         },
         QStringLiteral("no variable bound to parameter GVector_1"), QString()},
        {"a synthesis whose result is empty",
         [this] {
             Append(QStringLiteral("Nothing"), {QStringLiteral("Supervisor")});
             return Step();
         },
         QStringLiteral("1: Nothing: done: Supervisor is empty (no states)."), QString()},
        {"Step before Init. on a persistent variable",
         [this] {
             AddSystem(QStringLiteral("P"));
             AddSystem(QStringLiteral("Q"), "q");
             Append(QStringLiteral("Parallel"), {QStringLiteral("P"), QStringLiteral("Q"), QStringLiteral("PQ")});
             // No Initialize runs before this step; the row passes only if the step reports done
             // and no text containing "cannot read".
             return Step();
         },
         QStringLiteral("1: Parallel: done."), QStringLiteral("cannot read")},
        {"a variable that cannot be made",
         [this] {
             ScrOperation* operation = Append(QStringLiteral("Parallel"));
             // Per the expected text, a step cannot allocate a variable named 2x, here bound to
             // parameter G1.
             operation->ParameterVar(QStringLiteral("2x"), 0);
             return Step();
         },
         QStringLiteral("1: Parallel: failed: cannot allocate variable 2x for parameter G1."), QString()},
        {"a Lua result that is no whole number",
         [this] {
             // Lua's / always yields a float, so Half(3) returns 1.5, which the Integer parameter
             // r refuses.
             Append(QStringLiteral("Half"), {QStringLiteral("Three"), QStringLiteral("R")});
             return Step();
         },
         QStringLiteral("1: Half: failed: Half returned for parameter r (Integer) what it cannot take: the number "
                        "is not a whole number."),
         QString()},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.mWhat);
        // Clearing the program and the spy keeps one row's operations and messages out of the
        // next; variables and the console window from earlier rows stay.
        Program()->Clear();
        mMessages->clear();
        const QString text = row.mAct();
        EXPECT_TRUE(text.contains(row.mContains)) << qPrintable(text);
        if (!row.mAbsent.isEmpty()) {
            EXPECT_FALSE(text.contains(row.mAbsent)) << qPrintable(text);
        }
    }
}

} // namespace
