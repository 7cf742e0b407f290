// Exit while Lua code sits in one call of a C function, which Cancel cannot stop: the
// program ends all the same, from the main window's Exit.
#include "browserfixture.h"

#include "lua/wspconsole.h"

#include "mokrel/mokconsolewidget.h"
#include "mokrel/mokluarunner.h"

#include "userdriver.h"

#include <QElapsedTimer>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <cstdlib>

#include <sys/stat.h>

namespace {

using QuitBusyTest = BrowserTest;

// The chunk sleeps in os.execute for longer than the bound of the wait: the program has ended through
// Exit long before; an end in any other way is another exit code.
TEST_F(QuitBusyTest, ExitEndsTheProgramWhileAChunkCannotBeStopped)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            ShowActive();
            mpBrowser->ShowConsole();
            MokConsoleWidget* console = mpBrowser->Console()->ConsoleWidget();
            QElapsedTimer clock;
            clock.start();
            QTimer poll;
            QObject::connect(&poll, &QTimer::timeout, [&] {
                QMessageBox* box = console->Runner() ? console->Runner()->BusyBox() : nullptr;
                if (clock.elapsed() > UserDriver::Bound(20000))
                    std::exit(4);
                if (!box || !box->isVisible())
                    return;
                if (!box->informativeText().contains("cannot be stopped")) {
                    box->button(QMessageBox::Cancel)->click();
                    return;
                }
                // The main window takes its commands again.
                if (QApplication::activeModalWidget())
                    std::exit(5);
                poll.stop();
                Trigger("E&xit");
                std::exit(6);
            });
            poll.start(20);
            const QString fifo = mDir + "/never-written";
            if (::mkfifo(fifo.toLocal8Bit().constData(), 0600) != 0)
                std::exit(7);
            console->Execute("io.open('" + fifo + "'):read('*a')");
            std::exit(3);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
