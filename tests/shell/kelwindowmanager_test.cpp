// The real program on a real X server under a real window manager, which frames its windows:
// what it stores of a window's place must bring the window back to that place at the next
// start, frame or no frame. Needs Xvfb, openbox, xdotool, xprop and xwininfo (./setup
// installs them).

#include "testmain.h"
#include "userdriver.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QPoint>
#include <QProcess>
#include <QRegExp>
#include <QStandardPaths>

namespace {

const QString kBinDir = QStringLiteral(KEL_BIN_DIR);

// Every process this test starts is ended when the test ends, whatever it found.
void Stop(QProcess& process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(5000);
    }
}

// Ends the process when it goes out of scope.
struct Ending {
    QProcess& mProcess;
    ~Ending() { Stop(mProcess); }
};

// An X server of its own with the window manager running on it.
class Display {
public:
    bool Start(QString& error)
    {
        // The server picks a free display and names it on its standard output.
        mServer.start(QStringLiteral("Xvfb"), {"-displayfd", "1", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"});
        if (!UserDriver::WaitFor([this] { return mServer.canReadLine(); }, 20000)) {
            error = "Xvfb named no display: " + QString::fromLocal8Bit(mServer.readAllStandardError());
            return false;
        }
        mName = ":" + QString::fromLatin1(mServer.readLine()).trimmed();
        mWindowManager.setProcessEnvironment(Environment());
        mWindowManager.start(QStringLiteral("openbox"), {"--sm-disable"});
        // A window manager announces itself on the root window.
        if (!UserDriver::WaitFor([this] { return Run("xprop", {"-root", "_NET_SUPPORTING_WM_CHECK"}).contains("window id"); },
                                 20000)) {
            error = "openbox did not start on " + mName;
            return false;
        }
        return true;
    }

    ~Display()
    {
        Stop(mWindowManager);
        Stop(mServer);
    }

    QProcessEnvironment Environment() const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("DISPLAY", mName);
        environment.remove("XAUTHORITY");
        return environment;
    }

    // A tool's standard output; empty when it failed.
    QString Run(const QString& tool, const QStringList& arguments) const
    {
        QProcess process;
        process.setProcessEnvironment(Environment());
        process.start(tool, arguments);
        if (!process.waitForFinished(10000)) {
            Stop(process);
            return {};
        }
        return process.exitCode() == 0 ? QString::fromLocal8Bit(process.readAllStandardOutput()) : QString();
    }

    // The shown window of that title, once the window manager has framed it; 0 for none.
    QString Framed(const QString& title) const
    {
        const QStringList ids = Run("xdotool", {"search", "--onlyvisible", "--name", "^" + QRegExp::escape(title) + "$"})
                                    .split('\n', Qt::SkipEmptyParts);
        if (ids.size() != 1 || !Run("xprop", {"-id", ids.first(), "_NET_FRAME_EXTENTS"}).contains("="))
            return {};
        return ids.first();
    }

    // Where the window's content stands on the screen, as the window manager left it.
    QPoint Position(const QString& id) const
    {
        QPoint position(-1, -1);
        for (const QString& line : Run("xwininfo", {"-id", id}).split('\n')) {
            const QString text = line.trimmed();
            if (text.startsWith("Absolute upper-left X:"))
                position.setX(text.section(':', 1).toInt());
            else if (text.startsWith("Absolute upper-left Y:"))
                position.setY(text.section(':', 1).toInt());
        }
        return position;
    }

private:
    QProcess mServer;
    QProcess mWindowManager;
    QString mName;
};

QString Missing()
{
    QStringList missing;
    for (const char* tool : {"Xvfb", "openbox", "xdotool", "xprop", "xwininfo"})
        if (QStandardPaths::findExecutable(tool).isEmpty())
            missing << tool;
    return missing.join(", ");
}

std::string Text(const QPoint& p)
{
    return QString("%1,%2").arg(p.x()).arg(p.y()).toStdString();
}

} // namespace

// A user moves a variable's window, quits with Ctrl+Q and starts again: the window and the
// main window open where they were, each time.
TEST(KelnoraUnderWindowManager, WindowsReopenWhereTheyWere)
{
    const QString missing = Missing();
    if (!missing.isEmpty())
        GTEST_SKIP() << "not installed: " << qPrintable(missing) << " (./setup installs them)";
    Display display;
    QString error;
    ASSERT_TRUE(display.Start(error)) << qPrintable(error);

    const QString root = TestTempDir();
    QDir(root).mkpath("config/Orvane");
    QFile settings(root + "/config/Orvane/Kelnora.conf");
    ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
    settings.write("[General]\ndisclaimer2=dontShowDisclaimer\n");
    settings.close();
    QFile project(root + "/places.pro");
    ASSERT_TRUE(project.open(QIODevice::WriteOnly));
    project.write("<Project application=\"Kelnora\" version=\"0.76\">\n<VariablePool>\n"
                  "<Variable> G Generator +Visual+ +Shown+ </Variable>\n</VariablePool>\n</Project>\n");
    project.close();

    const QString mainTitle = QStringLiteral("places.pro - Kelnora");
    QPoint itemWas, mainWas;
    for (int start = 1; start <= 3; ++start) {
        SCOPED_TRACE("start " + std::to_string(start));
        QProcess kelnora;
        QProcessEnvironment environment = display.Environment();
        environment.insert("QT_QPA_PLATFORM", "xcb");
        environment.insert("XDG_CONFIG_HOME", root + "/config");
        kelnora.setProcessEnvironment(environment);
        kelnora.setWorkingDirectory(root);
        kelnora.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        kelnora.start(kBinDir + "/kelnora", {root + "/places.pro"});
        const Ending ending{kelnora};

        QString item, main;
        ASSERT_TRUE(UserDriver::WaitFor(
            [&] {
                item = display.Framed("G");
                main = display.Framed(mainTitle);
                return !item.isEmpty() && !main.isEmpty();
            },
            30000))
            << "the windows did not show framed";
        if (start == 1) {
            // Somewhere else than where it first opened, wholly on the screen.
            const QPoint opened = display.Position(item);
            display.Run("xdotool", {"windowmove", "--sync", item, "300", "200"});
            EXPECT_TRUE(UserDriver::WaitFor([&] { return display.Position(item) != opened; }, 10000));
            itemWas = display.Position(item);
            mainWas = display.Position(main);
        } else {
            // The window manager may place it in steps: the place it ends in counts.
            UserDriver::WaitFor([&] { return display.Position(item) == itemWas; }, 10000);
            EXPECT_EQ(Text(display.Position(item)), Text(itemWas));
            EXPECT_EQ(Text(display.Position(main)), Text(mainWas));
        }

        display.Run("xdotool", {"windowactivate", "--sync", main});
        display.Run("xdotool", {"key", "--clearmodifiers", "ctrl+q"});
        ASSERT_TRUE(kelnora.waitForFinished(30000)) << "Ctrl+Q did not end the program";
        EXPECT_EQ(kelnora.exitCode(), 0);
    }
}
