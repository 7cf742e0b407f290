#include "gui/kelfilestamp.h"

#include "testmain.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QFile>

#include <functional>

namespace {

int gSeconds = 0;

void WriteBytes(const QString& fileName, const QByteArray& bytes)
{
    QFile file(fileName);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
    file.close();
    // File times are coarser than the test: a write now must show as a later time.
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(++gSeconds), QFileDevice::FileModificationTime));
}

} // namespace

// A file counts as changed only when another writer gave it other content: a file rewritten
// with the same bytes (a new modification time), one that is gone and one never noted are
// no reason to ask before a save.
TEST(KelFileStamp, TellsAChangedFileFromATouchedOne)
{
    const struct {
        const char* name;
        std::function<void(const QString& file)> change;
        bool changed;
    } cases[] = {
        {"untouched", [](const QString&) {}, false},
        {"same bytes written again", [](const QString& file) { WriteBytes(file, "<A> 1 </A>\n"); }, false},
        {"same size, other bytes", [](const QString& file) { WriteBytes(file, "<A> 2 </A>\n"); }, true},
        {"longer", [](const QString& file) { WriteBytes(file, "<A> 1 2 </A>\n"); }, true},
        {"removed", [](const QString& file) { QFile::remove(file); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = TestTempDir() + "/a.gen";
        WriteBytes(file, "<A> 1 </A>\n");
        KelFileStamp stamp;
        EXPECT_FALSE(stamp.ChangedSince(file));
        stamp.Take(file);
        c.change(file);
        EXPECT_EQ(stamp.ChangedSince(file), c.changed);
        EXPECT_FALSE(stamp.ChangedSince(file + ".other"));
        stamp.Take(file);
        EXPECT_FALSE(stamp.ChangedSince(file));
    }
}
