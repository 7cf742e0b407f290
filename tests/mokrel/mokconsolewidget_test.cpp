// The Lua console widget: what a chunk shows, unfinished chunks, typing, history, the
// buffer limit, find, a busy interpreter and the reset.
#include "mokrel/mokconsolewidget.h"
#include "mokrel/mokluarunner.h"

#include "luaorvane/luastate.h"
#include "orvane/base/consoleout.h"

#include "floodwatch.h"
#include "hostilechunks.h"
#include "userdriver.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPointer>
#include <QApplication>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <QElapsedTimer>

#include <atomic>
#include <functional>
#include <thread>

namespace {

// Runs act once, in the event loop, as soon as ready holds; after the bound it runs act
// anyway, so that a chunk that never gets ready still ends and the test fails on it.
void OnceReady(QObject* context, const std::function<bool()>& ready, const std::function<void()>& act)
{
    auto* poll = new QTimer(context);
    QElapsedTimer clock;
    clock.start();
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, context, [=] {
        if (!ready() && clock.elapsed() < UserDriver::Bound(10000))
            return;
        poll->stop();
        poll->deleteLater();
        act();
    });
    poll->start();
}

class MokConsoleWidgetTest : public ::testing::Test {
protected:
    void SetUp() override { orvane::LuaState::G()->Reset(); }

    // The transcript lines a chunk added.
    QStringList Run(const QString& chunk)
    {
        const QString before = mConsole.Transcript();
        EXPECT_TRUE(mConsole.Execute(chunk)) << chunk.toStdString();
        const QString after = mConsole.Transcript();
        return (before.isEmpty() ? after : after.mid(before.size() + 1)).split('\n');
    }

    void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QKeyEvent press(QEvent::KeyPress, key, modifiers);
        QCoreApplication::sendEvent(mConsole.InputEdit(), &press);
    }

    void Type(const QString& text, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        mConsole.InputEdit()->insertPlainText(text);
        Key(Qt::Key_Return, modifiers);
    }

    MokConsoleWidget mConsole;
};

} // namespace

TEST_F(MokConsoleWidgetTest, ShowsValuesOutputAndErrors)
{
    struct Case {
        const char* chunk;
        QStringList lines;
    } cases[] = {
        {"1 + 2", {"> 1 + 2", "3"}},
        {"x = 5", {"> x = 5"}},
        {"x, 'a', nil, true", {"> x, 'a', nil, true", "5\ta\tnil\ttrue"}},
        {"print('one', 2) return 'after'", {"> print('one', 2) return 'after'", "one\t2", "after"}},
        {"for i = 1, 2 do\nprint(i)\nend", {"> for i = 1, 2 do", ">> print(i)", ">> end", "1", "2"}},
        {"nosuch()", {"> nosuch()", "error in Lua script: console: line 1: attempt to call global 'nosuch' (a nil value)"}},
        {"x = = 1", {"> x = = 1", "error in Lua script: console: line 1: unexpected symbol near '='"}},
        {"error({})", {"> error({})", "error in Lua script: error object is not a string"}},
        {"setmetatable({}, {__tostring = function() error('no text') end})",
         {"> setmetatable({}, {__tostring = function() error('no text') end})",
          "error in Lua script: console: line 1: no text"}},
        // Whole, a NUL shown as a mark, in a value, an error and a printed line alike.
        {"return 'c\\0d', 'tail'", {"> return 'c\\0d', 'tail'", "c\u2400d\ttail"}},
        {"error('a\\0b', 0)", {"> error('a\\0b', 0)", "error in Lua script: a\u2400b"}},
        {"print('p\\0q')", {"> print('p\\0q')", "p\u2400q"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Run(c.chunk), c.lines) << c.chunk;
    // Core objects show their token form.
    EXPECT_TRUE(Run("orvane.Generator()").join('\n').contains("<Generator"));
}

TEST_F(MokConsoleWidgetTest, UnfinishedChunksWaitForMoreLines)
{
    EXPECT_FALSE(mConsole.Execute("for i = 1, 2 do"));
    EXPECT_FALSE(mConsole.Execute("y = "));
    EXPECT_TRUE(mConsole.Transcript().isEmpty());

    Type("function f(a)");
    EXPECT_EQ(mConsole.InputEdit()->toPlainText(), "function f(a)\n");
    Type("return a * 2", Qt::ShiftModifier);
    Type("end");
    EXPECT_TRUE(mConsole.InputEdit()->toPlainText().isEmpty());
    Type("f(21)");
    EXPECT_EQ(mConsole.Transcript().split('\n').last(), "42");
    EXPECT_EQ(mConsole.History(), (QStringList{"function f(a)\nreturn a * 2\nend", "f(21)"}));
}

TEST_F(MokConsoleWidgetTest, HistoryWalksBackAndForthAndKeepsTheDraft)
{
    Type("1");
    Type("2");
    Type("2");
    EXPECT_EQ(mConsole.History(), (QStringList{"1", "2"}));
    QPlainTextEdit* input = mConsole.InputEdit();
    input->insertPlainText("dra");
    Key(Qt::Key_Up);
    EXPECT_EQ(input->toPlainText(), "2");
    Key(Qt::Key_Up);
    Key(Qt::Key_Up);
    EXPECT_EQ(input->toPlainText(), "1");
    Key(Qt::Key_Down);
    Key(Qt::Key_Down);
    EXPECT_EQ(input->toPlainText(), "dra");
}

TEST_F(MokConsoleWidgetTest, BufferLimitAndConsoleLines)
{
    mConsole.BufferSize(3);
    for (int i = 0; i < 5; ++i)
        orvane::Warning("line " + std::to_string(i));
    QCoreApplication::processEvents();
    EXPECT_EQ(mConsole.Transcript(),
              "… 3 lines not shown\nORVANE_WARNING:   line 3\nORVANE_WARNING:   line 4");
    mConsole.Clear();
    EXPECT_TRUE(mConsole.Transcript().isEmpty());
}

// A line longer than the transcript lays out at once shows cut, with how many characters
// it left out; of a text longer than the buffer only its last lines are looked at, the
// first saying how many went. Every break that the transcript lays out starts a line.
TEST(MokConsoleShownText, LongLinesShowCutAndOnlyTheKeptLinesCount)
{
    const int shown = MokConsoleWidget::msShownLineLength;
    const QString pair = QString::fromUcs4(U"\U0001F600");
    const QString nul(QChar(0x2400));
    struct Case {
        const char* name;
        QString text;
        int lines;
        QString expected;
    } cases[] = {
        {"short", "abc\ndef", 10, "abc\ndef"},
        {"at the bound", QString(shown, 'a'), 10, QString(shown, 'a')},
        {"one over", QString(shown + 1, 'a'), 10, QString(shown, 'a') + "… 1 more character"},
        {"millions", QString(10000000, 'x'), 10, QString(shown, 'x') + "… 9,999,000 more characters"},
        {"only the long line of several", "a\n" + QString(shown + 5, 'b') + "\nc", 10,
         "a\n" + QString(shown, 'b') + "… 5 more characters\nc"},
        {"characters, not halves of a pair", QString(shown - 1, 'p') + pair + pair, 10,
         QString(shown - 1, 'p') + pair + "… 1 more character"},
        {"characters, not UTF-16 units", pair.repeated(1200), 10, pair.repeated(shown) + "… 200 more characters"},
        {"the last lines", "1\n2\n3\n4", 3, "… 2 lines not shown\n3\n4"},
        {"one line not shown", "1\n2", 1, "… 1 line not shown\n2"},
        {"an empty first line kept", "\nx", 5, "\nx"},
        {"the last lines of millions", QString("z\n").repeated(1000000) + "end", 3,
         "… 999,999 lines not shown\nz\nend"},
        {"every line break", QString::fromUtf8("a\rb\r\nc\vd\fe\u0085f\u2028g\u2029h\nj"), 20,
         "a\nb\nc\nd\ne\nf\ng\nh\nj"},
        {"carriage returns counted", QString("\r").repeated(999) + "\nend", 3, "… 998 lines not shown\n\nend"},
        {"paragraph separators counted", QString(QChar(0x2029)).repeated(2000) + "end", 2,
         "… 2,000 lines not shown\nend"},
        {"NUL shown", QString("c") + QChar(0) + "d", 10, "c" + nul + "d"},
        {"NUL counted as a character", QString(QChar(0)).repeated(shown + 1), 10,
         nul.repeated(shown) + "… 1 more character"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MokConsoleWidget::ShownText(c.text, c.lines), c.expected) << c.name;
}

// What a chunk prints, returns or raises shows cut alike; the chunk's own values are whole.
TEST_F(MokConsoleWidgetTest, LongOutputShowsCutAndTheBufferBoundsTheLines)
{
    // What print() echoes to standard output is not the test's.
    orvane::ConsoleOut::G()->EchoTo([](const std::string&) {});
    const QString cut = "… 9,999,000 more characters";
    EXPECT_TRUE(Run("print(string.rep('x', 1e7))").last().endsWith("x" + cut));
    EXPECT_TRUE(Run("return string.rep('y', 1e7)").last().endsWith("y" + cut));
    const QString error = Run("error(string.rep('e', 1e7), 0)").last();
    EXPECT_TRUE(error.startsWith("error in Lua script: eee") && error.endsWith("e… 9,999,021 more characters"))
        << qPrintable(error.right(60));
    EXPECT_EQ(Run("s = string.rep('x', 1e7) return #s").last(), "10000000");
    // Lines printed while the chunk runs are cut once, as they come.
    const QStringList printed = Run("for i = 1, 3 do print(s) end");
    ASSERT_EQ(printed.size(), 4);
    for (const QString& line : printed.mid(1))
        EXPECT_EQ(line, QString(MokConsoleWidget::msShownLineLength, 'x') + cut);
    mConsole.BufferSize(50);
    Run("print(string.rep('z\\n', 1e6) .. 'end')");
    const QStringList lines = mConsole.Transcript().split('\n');
    EXPECT_EQ(lines.size(), 50);
    EXPECT_EQ(lines.last(), "end");
    orvane::ConsoleOut::G()->EchoTo({});
}

TEST_F(MokConsoleWidgetTest, FindWrapsAroundAndSaysWhenNothingMatches)
{
    Run("'alpha'");
    Run("'beta'");
    Run("'alpha'");
    mConsole.FindDialog();
    mConsole.FindEdit()->setText("alpha");
    QList<int> found;
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(mConsole.FindAgain());
        found.append(mConsole.TranscriptEdit()->textCursor().blockNumber());
    }
    // Each match twice: in the echoed chunk and in its value.
    EXPECT_EQ(found, (QList<int>{0, 1, 4, 5, 0}));
    mConsole.FindEdit()->setText("gamma");
    EXPECT_FALSE(mConsole.FindAgain());
}

// A chunk entered while a script holds the interpreter is refused at once instead of
// freezing the window.
TEST_F(MokConsoleWidgetTest, BusyInterpreterRefusesInsteadOfBlocking)
{
    std::atomic<bool> held{false}, release{false};
    std::thread worker([&] {
        std::lock_guard<std::recursive_mutex> lock(orvane::LuaState::G()->Mutex());
        held = true;
        while (!release)
            std::this_thread::yield();
    });
    while (!held)
        std::this_thread::yield();
    EXPECT_TRUE(mConsole.Execute("z = 1"));
    release = true;
    worker.join();
    EXPECT_TRUE(mConsole.Transcript().endsWith("busy with a running script; try again when it has finished."));
    EXPECT_EQ(Run("z"), (QStringList{"> z", "nil"}));
}

TEST_F(MokConsoleWidgetTest, ResetForgetsTheChunksState)
{
    Run("kept = 3");
    mConsole.Reset();
    EXPECT_EQ(Run("kept"), (QStringList{"> kept", "nil"}));
    EXPECT_TRUE(mConsole.Transcript().contains("-- Lua interpreter reset"));
    EXPECT_EQ(Run("orvane ~= nil"), (QStringList{"> orvane ~= nil", "true"}));
}

// os.exit() used to abort the whole program from the worker thread; typed in the console,
// also after a reset, it is a Lua error that names the way to end the program.
TEST_F(MokConsoleWidgetTest, OsExitIsRefusedWithTheWayOut)
{
    const QString refused = "error in Lua script: console: line 1: os.exit is not available: end Kelnora with File > Exit";
    Type("os.exit(3)");
    EXPECT_TRUE(mConsole.Transcript().endsWith(refused)) << mConsole.Transcript().toStdString();
    mConsole.Reset();
    Type("pcall(os.exit) os.exit()");
    EXPECT_TRUE(mConsole.Transcript().endsWith(refused)) << mConsole.Transcript().toStdString();
    EXPECT_EQ(Run("1 + 1"), (QStringList{"> 1 + 1", "2"}));
}

// A chunk that fills memory used to take all of it, so that Qt failed to paint: it now
// fails at the interpreter's limit, its memory is given back, and the console goes on.
TEST_F(MokConsoleWidgetTest, ChunkThatFillsMemoryFailsAtTheLimit)
{
    const std::size_t saved = orvane::LuaState::MemoryLimit();
    orvane::LuaState::MemoryLimit(64 << 20);
    Type("local t = {} for i = 1, 1e9 do t[i] = tostring(i) end");
    EXPECT_TRUE(mConsole.Transcript().endsWith("not enough memory: Lua may use at most 64 MiB (the setting "
                                               "luaMemoryLimitMB)"))
        << mConsole.Transcript().right(200).toStdString();
    EXPECT_LT(orvane::LuaState::G()->MemoryUsed(), std::size_t(8 << 20));
    EXPECT_EQ(Run("#string.rep('x', 1000)"), (QStringList{"> #string.rep('x', 1000)", "1000"}));
    orvane::LuaState::MemoryLimit(saved);
}

// A chunk runs off the GUI thread: Stop() (or the busy box's Cancel) ends even loops that
// catch every error, the transcript keeps what the chunk printed and its error line, and
// the interpreter takes the next chunk as usual.
TEST_F(MokConsoleWidgetTest, StopEndsARunningChunk)
{
    const char* chunks[] = {
        "while true do end",
        "while true do pcall(function() while true do end end) end",
        "print('before') while true do end",
    };
    for (const char* chunk : chunks) {
        // Stopped once it runs, after what it prints first.
        const bool prints = QString(chunk).startsWith("print");
        OnceReady(&mConsole, [this, prints] {
            return mConsole.Runner() && (!prints || mConsole.Transcript().split('\n').contains("before"));
        }, [this] { mConsole.Stop(); });
        const QStringList lines = Run(chunk);
        EXPECT_EQ(mConsole.Runner(), nullptr);
        ASSERT_GE(lines.size(), 2) << chunk;
        EXPECT_TRUE(lines.last().startsWith("error in Lua script: console: line 1: ")) << qPrintable(lines.last());
        EXPECT_TRUE(lines.last().contains("break on application request")) << qPrintable(lines.last());
        if (QString(chunk).startsWith("print")) {
            EXPECT_EQ(lines.at(1), "before");
        }
        EXPECT_EQ(Run("return 1+1"), (QStringList{"> return 1+1", "2"})) << chunk;
    }
}

TEST_F(MokConsoleWidgetTest, LongChunkShowsTheBusyBoxWhoseCancelStopsIt)
{
    QPointer<QMessageBox> seen;
    bool shown = false;
    const auto box = [this]() -> QMessageBox* { return mConsole.Runner() ? mConsole.Runner()->BusyBox() : nullptr; };
    OnceReady(&mConsole, [box] { return UserDriver::IsActive(box()); }, [this, box, &seen, &shown] {
        seen = box();
        if (!seen)
            mConsole.Stop();
        shown = seen;
        if (seen) {
            EXPECT_EQ(seen->text(), "Running Lua code ...");
            EXPECT_TRUE(seen->isVisible());
            EXPECT_EQ(seen->windowModality(), Qt::ApplicationModal);
            seen->button(QMessageBox::Cancel)->click();
        }
    });
    const QStringList lines = Run("while true do end");
    EXPECT_TRUE(lines.last().contains("break on application request")) << qPrintable(lines.join('\n'));
    EXPECT_TRUE(shown);
    EXPECT_TRUE(seen.isNull()) << "the box goes with the chunk";
    EXPECT_FALSE(orvane::BreakRequested());
}

// The busy box shows while the user may still be typing into the console: letters,
// Space and Return go nowhere, as its Cancel's mnemonic or as the button with the focus;
// Escape stops the chunk.
TEST_F(MokConsoleWidgetTest, TypingIntoTheBusyBoxPressesNothing)
{
    mConsole.show();
    mConsole.activateWindow();
    mConsole.InputEdit()->setFocus();
    ASSERT_TRUE(UserDriver::WaitFor([this] { return UserDriver::IsActive(&mConsole); }));
    const auto box = [this]() -> QMessageBox* { return mConsole.Runner() ? mConsole.Runner()->BusyBox() : nullptr; };
    QString typedInto;
    bool ranOn = false;
    OnceReady(&mConsole, [box] { return UserDriver::IsActive(box()); }, [&] {
        typedInto = box() ? box()->button(QMessageBox::Cancel)->text() : QString();
        ASSERT_TRUE(UserDriver::Type("cancel C <Return><Enter>"));
        QTest::qWait(500);
        ranOn = box() && box()->isVisible() && !orvane::BreakRequested();
        ASSERT_TRUE(UserDriver::Type("<Esc>"));
    });
    ASSERT_TRUE(UserDriver::Type("while true do end<Return>"));
    EXPECT_TRUE(ranOn) << "typing pressed " << qPrintable(typedInto);
    EXPECT_TRUE(mConsole.Transcript().endsWith("break on application request")) << qPrintable(mConsole.Transcript());
    EXPECT_EQ(mConsole.Runner(), nullptr);
}

// Each hostile chunk, typed into the shown console: it is refused, or Cancel in its busy
// box stops it; where it sits in one C call the box says so and lets go of the other
// windows until the call returns, and the chunk then stops at once: nothing after the stop
// runs, also where Cancel came during a call. A timer of the GUI thread fires all the
// while, and the interpreter takes the next chunk. A print loop is cancelled once it
// printed far more than the transcript keeps: the transcript says how many lines it did
// not show, and the process held no more than the bound meanwhile.
TEST(MokConsoleHostile, EveryChunkIsRefusedOrStoppedAndTheWindowAnswers)
{
    orvane::LuaState::G()->Reset();
    MokConsoleWidget console;
    console.show();
    console.activateWindow();
    console.InputEdit()->setFocus();
    ASSERT_TRUE(UserDriver::WaitFor([&console] { return UserDriver::IsActive(&console); }));
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
    ticker.start(20);
    const auto box = [&console]() -> QMessageBox* { return console.Runner() ? console.Runner()->BusyBox() : nullptr; };
    FloodWatch flood;
    for (const HostileChunk& c : kHostileChunks) {
        const int ticksAtStart = ticks;
        int ticksAtCancel = -1;
        int ticksInCall = -1;
        bool saidInCall = false;
        bool modalInCall = true;
        bool saidHidden = false;
        flood.Start();
        if (c.mCancel) {
            static const QRegularExpression hidden("^… [0-9,]+ lines not shown$", QRegularExpression::MultilineOption);
            const auto ready = [&] {
                return UserDriver::IsActive(box()) &&
                       (!c.mFloods || (flood.Flooded() && console.Transcript().contains(hidden)));
            };
            OnceReady(&console, ready, [&] {
                saidHidden = console.Transcript().contains(hidden);
                ticksAtCancel = ticks;
                if (box())
                    box()->button(QMessageBox::Cancel)->click();
            });
        }
        if (c.mInCall) {
            OnceReady(&console, [box] { return box() && box()->informativeText().contains("cannot be stopped"); }, [&] {
                saidInCall = box() && box()->informativeText().contains(
                                          "the code is inside one call of a C function and cannot be stopped");
                modalInCall = QApplication::activeModalWidget() != nullptr;
                ticksInCall = ticks;
            });
        }
        ASSERT_TRUE(UserDriver::Type(QString::fromUtf8(c.mChunk) + "<Return>")) << c.mName;
        const QStringList transcript = console.Transcript().split('\n');
        // Of a print loop only the last lines stay.
        const QStringList lines = transcript.mid(c.mFloods ? 0 : transcript.lastIndexOf("> " + QString::fromUtf8(c.mChunk)));
        if (c.mFloods) {
            EXPECT_TRUE(saidHidden) << c.mName;
            EXPECT_LE(lines.size(), console.BufferSize()) << c.mName;
            EXPECT_LT(flood.Growth(), FloodWatch::msMemoryBound) << c.mName;
        } else {
            EXPECT_EQ(lines.first(), "> " + QString::fromUtf8(c.mChunk)) << c.mName;
        }
        if (*c.mError) {
            EXPECT_TRUE(lines.last().startsWith("error in Lua script: ") && lines.last().contains(c.mError))
                << c.mName << ": " << qPrintable(lines.last());
        } else {
            EXPECT_EQ(lines.size(), 1) << c.mName << ": " << qPrintable(lines.join('\n'));
        }
        if (c.mCancel) {
            EXPECT_GT(ticksAtCancel, ticksAtStart + 10) << c.mName << ": the GUI thread's timer fired while it ran";
        }
        if (c.mInCall) {
            EXPECT_TRUE(saidInCall) << c.mName;
            EXPECT_FALSE(modalInCall) << c.mName << ": the other windows take input";
            EXPECT_GT(ticks, ticksInCall + 2) << c.mName << ": the GUI thread's timer fired while it sat in the call";
        }
        EXPECT_FALSE(lines.contains(kAfterStop)) << c.mName;
        EXPECT_EQ(console.Runner(), nullptr) << c.mName;
        EXPECT_FALSE(orvane::BreakRequested()) << c.mName;
        const QString probe = QString("1+1, %1").arg(kAfterStopGlobal);
        ASSERT_TRUE(UserDriver::Type(probe + "<Return>")) << c.mName;
        EXPECT_TRUE(console.Transcript().endsWith("> " + probe + "\n2\tnil")) << c.mName;
    }
}

// After each chunk that poisons the interpreter the console still reads and runs what the
// user types next: in a full one the chunk that frees it compiles (the console's own work
// has a reserve above the limit), and a reset leaves a fresh interpreter.
TEST(MokConsoleHostile, APoisonedInterpreterStillTakesTheNextChunk)
{
    orvane::LuaState::MemoryLimit(std::size_t(48) << 20);
    orvane::LuaState::G()->Reset();
    MokConsoleWidget console;
    console.show();
    console.activateWindow();
    console.InputEdit()->setFocus();
    ASSERT_TRUE(UserDriver::WaitFor([&console] { return UserDriver::IsActive(&console); }));
    for (const PoisoningChunk& c : kPoisoningChunks) {
        ASSERT_TRUE(UserDriver::Type(QString::fromUtf8(c.mChunk) + "<Return>")) << c.mName;
        if (*c.mAnswer) {
            EXPECT_TRUE(console.Transcript().split('\n').last().contains(c.mAnswer)) << c.mName;
        }
        ASSERT_TRUE(UserDriver::Type("rawset(_G, 'u', nil) collectgarbage()<Return>")) << c.mName;
        EXPECT_TRUE(console.Transcript().endsWith("> rawset(_G, 'u', nil) collectgarbage()")) << c.mName << ": "
                                                                                << qPrintable(console.Transcript());
        ASSERT_TRUE(UserDriver::Type("1+1<Return>")) << c.mName;
        EXPECT_TRUE(console.Transcript().endsWith("> 1+1\n2")) << c.mName;
        console.Reset();
        ASSERT_TRUE(UserDriver::Type("('ab'):upper()<Return>")) << c.mName;
        EXPECT_TRUE(console.Transcript().endsWith("AB")) << c.mName;
    }
    orvane::LuaState::MemoryLimit(orvane::LuaState::msDefaultMemoryLimit);
}

// Going away stops the chunk that runs; the caller's frame touches nothing of the widget.
TEST(MokConsoleWidgetEnd, DeletedWhileAChunkRunsStopsIt)
{
    orvane::LuaState::G()->Reset();
    auto* console = new MokConsoleWidget;
    QTimer::singleShot(200, [console] { delete console; });
    EXPECT_TRUE(console->Execute("while true do end"));
    EXPECT_FALSE(orvane::BreakRequested());
    orvane::LuaState::G()->Execute("y = 1");
}
