// A setting stored again with its value leaves the settings file as it was: closing an
// unchanged window does not rewrite and sync it.
#include "gui/kelsettings.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// The file's inode: the settings store writes a new file and renames it over the old one.
ino_t Inode(const QString& fileName)
{
    struct stat info {};
    return ::stat(qPrintable(fileName), &info) == 0 ? info.st_ino : 0;
}

} // namespace

TEST(KelSettings, AnUnchangedValueIsNotWrittenAgain)
{
    const QString key = QStringLiteral("test:kelsettings");
    KelStoreSetting(key, QByteArray("one"));
    QSettings settings;
    settings.sync();
    const ino_t first = Inode(settings.fileName());
    ASSERT_NE(first, ino_t(0));
    KelStoreSetting(key, QByteArray("one"));
    settings.sync();
    EXPECT_EQ(Inode(settings.fileName()), first);
    KelStoreSetting(key, QByteArray("two"));
    settings.sync();
    EXPECT_EQ(settings.value(key).toByteArray(), "two");
    EXPECT_NE(Inode(settings.fileName()), first);
    settings.remove(key);
}
