// Special files picked where a user picks a file: each ends at once with a box (or a status
// line) that names the file, and none is replaced. A FIFO used to block the program for
// ever, a link to /dev/zero to fill memory, a save to replace the FIFO or the device.
#include "browserfixture.h"
#include "userdriver.h"

#include "lua/wspfunctionpool.h"
#include "simulator/simwidget.h"
#include "workspace/wspvariable.h"
#include "workspace/wspvariablepool.h"

#include <QAction>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStatusBar>

#include <functional>

#include <sys/stat.h>

namespace {

const QString kExample = QStringLiteral(KEL_SOURCE_DIR "/examples/small-factory/small-factory.pro");

class KelSpecialFilesTest : public BrowserTest {
protected:
    void SetUp() override
    {
        BrowserTest::SetUp();
        ASSERT_EQ(mkfifo(qPrintable(mDir + "/fifo.lua"), 0600), 0);
        ASSERT_TRUE(QFile::link("/dev/zero", mDir + "/zero.lua"));
        ASSERT_TRUE(QFile::link(mDir + "/gone", mDir + "/dangling.lua"));
        ASSERT_TRUE(QDir(mDir).mkdir("dir.lua"));
    }

    // What a file is, to see that nothing replaced it.
    static QString Kind(const QString& path)
    {
        struct stat info;
        if (lstat(qPrintable(path), &info) != 0)
            return "none";
        if (S_ISLNK(info.st_mode))
            return "link to " + QFileInfo(path).symLinkTarget();
        return S_ISFIFO(info.st_mode) ? "fifo" : S_ISDIR(info.st_mode) ? "dir" : S_ISCHR(info.st_mode) ? "device" : "file";
    }

    // What the user was told: the boxes' texts and the status bar.
    QString Told() const
    {
        QString told = mpBrowser->statusBar()->currentMessage();
        for (const MokMessage& message : mPrompt.mMessages)
            told += "\n" + message.mText + "\n" + message.mInformative;
        return told;
    }
};

} // namespace

TEST_F(KelSpecialFilesTest, EveryPlaceThatReadsOrWritesRefusesThemAtOnce)
{
    // A failed project load clears the workspace: the variable is looked up each time.
    const auto variable = [this] { return mpBrowser->VariablePool()->At("Machine1"); };
    struct Place {
        const char* name;
        bool writes;
        std::function<void()> act;
    } places[] = {
        {"open project", false, [&] { mpBrowser->Open(); }},
        {"load variable", false, [&] { variable()->UserLoad(); }},
        {"load Lua code", false, [&] { mpBrowser->FunctionPool()->UserAppendFromFile(); }},
        {"device file", false, [&] { mpBrowser->Simulator()->UserDevFile(true); }},
        {"log file", true, [&] { mpBrowser->Simulator()->UserLogFile(true); }},
        {"save variable", true, [&] { variable()->UserSave(); }},
    };
    QStringList files{mDir + "/fifo.lua", "/dev/null", mDir + "/zero.lua", mDir + "/dir.lua", mDir + "/dangling.lua"};
    for (const Place& place : places) {
        mpBrowser->LoadProject(kExample);
        ASSERT_TRUE(variable());
        for (const QString& file : files) {
            // A dangling link is where a save creates its file.
            if (place.writes && file.endsWith("dangling.lua"))
                continue;
            const QString before = Kind(file);
            mPrompt.mMessages.clear();
            mpBrowser->statusBar()->clearMessage();
            mPrompt.mFiles = {{file}};
            QElapsedTimer timer;
            timer.start();
            place.act();
            EXPECT_LT(timer.elapsed(), UserDriver::Bound(5000)) << place.name << " " << qPrintable(file);
            EXPECT_TRUE(Told().contains(file)) << place.name << " " << qPrintable(file) << ": " << qPrintable(Told());
            EXPECT_EQ(Kind(file), before) << place.name << " " << qPrintable(file);
        }
    }
    EXPECT_TRUE(mpBrowser->Simulator()->LogFile().isEmpty());
}

// The real dialogs: a FIFO chosen for "Load From File ..." ends with the error box at once
// instead of blocking in the read.
TEST_F(KelSpecialFilesTest, FifoChosenInTheRealDialogIsRefused)
{
    UserDriver user;
    user.ChooseFile(mDir + "/fifo.lua").Press("Ok");
    EXPECT_EQ(mpBrowser->FunctionPool()->UserAppendFromFile(), -1);
    ASSERT_TRUE(user.AllAnswered()) << user.Missed().toStdString();
    const QString box = user.SeenText(1);
    EXPECT_TRUE(box.contains(mDir + "/fifo.lua: not a regular file")) << box.toStdString();
    EXPECT_EQ(Kind(mDir + "/fifo.lua"), "fifo");
    EXPECT_EQ(mpBrowser->FunctionPool()->Size(), 0);
}

// A linked file that is a symbolic link used to be replaced by a regular file, leaving the
// link's target with the old content.
TEST_F(KelSpecialFilesTest, SaveThroughALinkUpdatesItsTarget)
{
    mpBrowser->LoadProject(kExample);
    WspVariable* variable = mpBrowser->VariablePool()->At("Machine1");
    ASSERT_TRUE(variable && QDir(mDir).mkdir("real"));
    QFile target(mDir + "/real/m.mok");
    ASSERT_TRUE(target.open(QIODevice::WriteOnly));
    target.write("old");
    target.close();
    ASSERT_TRUE(QFile::link("real/m.mok", mDir + "/m.mok"));
    variable->Filename(mDir + "/m.mok");
    variable->Modified(true);
    EXPECT_EQ(variable->Save(), 0);
    EXPECT_EQ(Kind(mDir + "/m.mok"), "link to " + mDir + "/real/m.mok");
    ASSERT_TRUE(target.open(QIODevice::ReadOnly));
    EXPECT_TRUE(target.readAll().contains("Machine1"));
}

// A project whose device file is a FIFO opens at once; the box at the end of the open
// says why the device is not loaded.
TEST_F(KelSpecialFilesTest, ProjectWithAFifoAsDeviceFileSaysSo)
{
    QFile project(mDir + "/device.pro");
    ASSERT_TRUE(project.open(QIODevice::WriteOnly));
    project.write("<Project application=\"Kelnora\" version=\"0.76\">\n<VariablePool> </VariablePool>\n"
                  "<Simulator> <DevFile> fifo.lua </DevFile> </Simulator>\n</Project>\n");
    project.close();
    mpBrowser->LoadProject(mDir + "/device.pro");
    EXPECT_EQ(mpBrowser->statusBar()->currentMessage(), "Loading: done");
    ASSERT_EQ(mPrompt.mMessages.size(), 1);
    const QString told = mPrompt.mMessages.at(0).mInformative;
    EXPECT_TRUE(told.contains("line 3: section \"DevFile\": the device file \"" + mDir + "/fifo.lua\" is not loaded"))
        << qPrintable(told);
    EXPECT_TRUE(told.contains("fifo.lua: not a regular file")) << qPrintable(told);
}
