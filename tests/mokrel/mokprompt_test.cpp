#include "mokrel/mokprompt.h"

#include "testmain.h"
#include "userdriver.h"

#include <gtest/gtest.h>

#include <QDir>

// A remembered directory that is gone (or was never a directory) gives way to the home.
TEST(MokPrompt, FileDialogsStartAtHomeWhenTheRememberedDirectoryIsGone)
{
    const QString dir = TestTempDir();
    EXPECT_EQ(MokPrompt::StartDirectory(dir), dir);
    EXPECT_EQ(MokPrompt::StartDirectory(dir + "/gone"), QDir::homePath());
    EXPECT_EQ(MokPrompt::StartDirectory(QString()), QDir::homePath());
}

// The real prompt's boxes and file dialogs open and are answered as a user answers them.
TEST(MokPrompt, RealBoxesAndFileDialogsAreAnsweredLikeAUser)
{
    UserDriver user;
    user.Press("No");
    MokMessage message;
    message.mTitle = "Question";
    message.mText = "Go on?";
    message.mButtons = QStringList{"Yes", "No"};
    message.mRoles = {QMessageBox::YesRole, QMessageBox::NoRole};
    message.mEscape = 1;
    EXPECT_EQ(MokPrompt::Ask(message), 1);
    ASSERT_TRUE(user.AllAnswered()) << user.Missed().toStdString();
    EXPECT_TRUE(user.Seen().at(0).contains("Go on?"));

    const QString file = TestTempDir() + "/chosen.txt";
    user.ChooseFile(file);
    MokFileRequest request;
    request.mTitle = "Save";
    request.mConfirmOverwrite = false;
    EXPECT_EQ(MokPrompt::SaveFileName(request), file);
    EXPECT_TRUE(user.AllAnswered()) << user.Missed().toStdString();
}

// A step whose dialog never opens is reported, not waited for.
TEST(MokPrompt, DriverReportsADialogThatNeverOpened)
{
    UserDriver user;
    user.Press("Ok", 200);
    EXPECT_FALSE(UserDriver::WaitFor([&] { return user.AllAnswered(); }, 600));
    EXPECT_FALSE(user.Missed().isEmpty());
}
