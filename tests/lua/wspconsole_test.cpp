// The console item: one console widget kept across windows, its Edit menu and the reset.
#include "lua/wspconsole.h"
#include "lua/wspconsoleview.h"

#include "luaorvane/luastate.h"
#include "mokrel/mokconsolewidget.h"
#include "orvane/base/consoleout.h"
#include "workspace/wspitemwindow.h"

#include "userdriver.h"

#include "mokrel/mokluarunner.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTest>

namespace {

QWidget* HostedWidget(WspItemWindow* window)
{
    return window->View()->MainWidget();
}

// Types keys into the console's input box of its shown window, as a user does after
// clicking into it: returns once the box has taken them (Return runs the chunk).
bool TypeInto(QWidget* window, MokConsoleWidget* console, const QString& keys)
{
    window->activateWindow();
    console->InputEdit()->setFocus();
    return UserDriver::WaitFor([&] { return console->InputEdit()->hasFocus(); }) && UserDriver::Type(keys);
}

QString LastLine(MokConsoleWidget* console)
{
    return console->Transcript().section('\n', -1);
}

} // namespace

TEST(WspConsole, IsAVisualItemOutsideEveryPool)
{
    WspConsole console;
    EXPECT_EQ(console.Name(), "Console");
    EXPECT_EQ(console.type(), int(TypeWspConsole));
    EXPECT_TRUE(console.Visual());
    EXPECT_FALSE(console.Persistent());
    EXPECT_FALSE(console.HasSatelite());
    EXPECT_EQ(console.Pool(), nullptr);
}

TEST(WspConsole, ReopenedWindowShowsTheSameWidgetWithItsText)
{
    WspConsole console;
    MokConsoleWidget* widget = console.ConsoleWidget();
    auto* window = new WspItemWindow(&console);
    ASSERT_EQ(widget->parentWidget(), HostedWidget(window));
    widget->Execute("'kept text'");
    window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(widget->parent(), nullptr);

    QPointer<WspItemWindow> again = new WspItemWindow(&console);
    EXPECT_EQ(widget->parentWidget(), HostedWidget(again));
    EXPECT_TRUE(widget->Transcript().contains("kept text"));
    delete again;
    EXPECT_EQ(widget->parent(), nullptr);
}

TEST(WspConsole, SecondMainWidgetShowsTheFailureLabel)
{
    WspConsole console;
    std::unique_ptr<QWidget> first(console.NewMainWidget());
    std::unique_ptr<QWidget> second(console.NewMainWidget());
    EXPECT_EQ(console.ConsoleWidget()->parentWidget(), first.get());
    const QList<QLabel*> labels = second->findChildren<QLabel*>();
    ASSERT_EQ(labels.size(), 1);
    EXPECT_EQ(labels.first()->text(), "Failed to load console. Sorry.");
    second.reset();
    EXPECT_EQ(console.ConsoleWidget()->parentWidget(), first.get());
}

// Whichever goes first, the console widget is deleted exactly once.
TEST(WspConsole, ConsoleDeletedWhileItsWindowIsOpen)
{
    auto* console = new WspConsole;
    QPointer<MokConsoleWidget> widget = console->ConsoleWidget();
    QPointer<WspItemWindow> window = new WspItemWindow(console);
    delete console;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    delete window.data();
    EXPECT_TRUE(widget.isNull());
}

TEST(WspConsoleView, EditMenuAndItsWiring)
{
    WspConsole console;
    WspItemWindow window(&console);
    QStringList texts;
    QList<QAction*> actions = window.EditActions();
    for (QAction* action : actions)
        texts.append(action->isSeparator() ? QString("--") : action->text());
    EXPECT_EQ(texts, (QStringList{"&Undo", "&Redo", "--", "Cu&t", "&Copy", "&Paste", "--", "C&lear", "&Find",
                                  "Find &Again", "--", "Reset &Inerpreter"}));
    EXPECT_FALSE(actions.at(0)->isEnabled());
    EXPECT_FALSE(actions.at(1)->isEnabled());
    EXPECT_EQ(actions.at(1)->shortcut(), QKeySequence("Ctrl+Y"));
    EXPECT_EQ(actions.at(9)->shortcut(), QKeySequence("Ctrl+G"));
    EXPECT_EQ(actions.at(5)->shortcutContext(), Qt::WidgetWithChildrenShortcut);

    console.ConsoleWidget()->Execute("'some text'");
    actions.at(7)->trigger();
    EXPECT_TRUE(console.ConsoleWidget()->Transcript().isEmpty());

    orvane::LuaState::G()->Execute("resetMe = 1");
    int resets = 0;
    QObject::connect(&console, &WspConsole::NotifyLuaReset, [&resets] { ++resets; });
    actions.at(11)->trigger();
    EXPECT_EQ(resets, 1);
    console.ConsoleWidget()->Execute("resetMe");
    EXPECT_TRUE(console.ConsoleWidget()->Transcript().endsWith("> resetMe\nnil"));
}

TEST(WspConsoleView, ResetWithoutConsoleDoesNothing)
{
    WspConsoleView view(nullptr);
    view.Reset();
    EXPECT_EQ(view.Item(), nullptr);
}

// The widget is made when first asked for; what the core printed before is in its
// transcript, in order, as far as the transcript's length reaches.
TEST(WspConsole, LinesBeforeTheWidgetReachItsTranscript)
{
    WspConsole console;
    for (int i = 0; i < MokConsoleWidget::msDefaultBufferSize + 5; ++i)
        orvane::Warning("early " + std::to_string(i));
    QCoreApplication::sendPostedEvents();
    MokConsoleWidget* widget = console.ConsoleWidget();
    QStringList lines = widget->Transcript().split('\n');
    ASSERT_EQ(lines.size(), MokConsoleWidget::msDefaultBufferSize);
    // The note of the lines that went takes a line of its own.
    EXPECT_EQ(lines.first(), "… 6 lines not shown");
    EXPECT_TRUE(lines.at(1).endsWith("early 6"));
    EXPECT_TRUE(lines.last().endsWith(QString("early %1").arg(MokConsoleWidget::msDefaultBufferSize + 4)));
    orvane::Warning("late");
    QCoreApplication::sendPostedEvents();
    lines = widget->Transcript().split('\n');
    EXPECT_TRUE(lines.last().endsWith("late"));
    EXPECT_EQ(lines.size(), MokConsoleWidget::msDefaultBufferSize);
}

// A chunk cannot take away the hook through which Cancel stops Lua code: whether it is
// refused outright or the refusal is caught, the loop typed next still ends when the user
// answers the busy box with Cancel, and the console takes the next chunk.
TEST(WspConsole, CancelStopsALoopAfterAChunkTriedToReplaceTheHook)
{
    orvane::LuaState::G()->Reset();
    WspConsole console;
    MokConsoleWidget* widget = console.ConsoleWidget();
    WspItemWindow window(&console);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const struct {
        const char* chunk;
        const char* answer;
    } cases[] = {
        {"debug.sethook(function() end, \"\", 0)",
         "error in Lua script: console: line 1: debug.sethook is not available: Kelnora's own hook stops Lua code "
         "on Cancel"},
        {"print(pcall(debug.sethook), debug.gethook())", "false\t"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chunk);
        ASSERT_TRUE(TypeInto(&window, widget, QString(c.chunk) + "<Return>"));
        EXPECT_TRUE(LastLine(widget).startsWith(c.answer)) << qPrintable(LastLine(widget));
        UserDriver user;
        user.Then([](QWidget* box) {
            EXPECT_TRUE(UserDriver::Texts(box).contains("Running Lua code ..."));
            EXPECT_TRUE(UserDriver::Click(box, "Cancel"));
        }, MokLuaRunner::msBoxDelayMs + 10000);
        ASSERT_TRUE(TypeInto(&window, widget, "while true do end<Return>"));
        ASSERT_TRUE(UserDriver::WaitFor([&] { return !widget->Runner(); }, 10000));
        EXPECT_TRUE(user.AllAnswered()) << qPrintable(user.Missed());
        EXPECT_TRUE(LastLine(widget).contains("break on application request")) << qPrintable(LastLine(widget));
        ASSERT_TRUE(TypeInto(&window, widget, "1+1<Return>"));
        EXPECT_EQ(LastLine(widget), "2");
    }
}
