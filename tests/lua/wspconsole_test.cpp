// The console item: one console widget kept across windows, its Edit menu and the reset.
#include "lua/wspconsole.h"
#include "lua/wspconsoleview.h"

#include "luaorvane/luastate.h"
#include "mokrel/mokconsolewidget.h"
#include "orvane/base/consoleout.h"
#include "workspace/wspitemwindow.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QLabel>
#include <QPointer>

namespace {

QWidget* HostedWidget(WspItemWindow* window)
{
    return window->View()->MainWidget();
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
    EXPECT_TRUE(lines.first().endsWith("early 5"));
    EXPECT_TRUE(lines.last().endsWith(QString("early %1").arg(MokConsoleWidget::msDefaultBufferSize + 4)));
    orvane::Warning("late");
    QCoreApplication::sendPostedEvents();
    lines = widget->Transcript().split('\n');
    EXPECT_TRUE(lines.last().endsWith("late"));
    EXPECT_EQ(lines.size(), MokConsoleWidget::msDefaultBufferSize);
}
