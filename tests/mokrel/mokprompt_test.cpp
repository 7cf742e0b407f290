#include "mokrel/mokprompt.h"

#include "testmain.h"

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
