/*
 * Checks how a pool is written to and read back from its token section and how it loads and saves
 * its items in bulk. Tests fill a TestPool, write it with a TokenWriter to a string or a file, and
 * read it into a pool with a TokenReader, then compare names, values, emitted signals and the
 * signal-blocked state. Helpers put text into a file so that a reader works on a file, and read an
 * item's value by row.
 */
#include "testitem.h"
#include "testmain.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include "signalrecorder.h"

namespace {

// Replaces the file's contents with the given bytes; the QFile closes them out when it leaves
// scope.
void WriteText(const QString& file, const QByteArray& text)
{
    QFile f(file);
    f.open(QIODevice::WriteOnly);
    f.write(text);
}

// Writes the text first, so the reader returned is backed by a real file rather than a string.
orvane::TokenReader ReaderOn(const QString& file, const QByteArray& text)
{
    WriteText(file, text);
    return orvane::TokenReader(MokStyle::LfnFromQStr(file));
}

// Assumes the item at the row is a TestItem.
QString Value(WspPool& pool, int row)
{
    return static_cast<TestItem*>(pool.At(row))->mValue;
}

} // namespace

// A pool with no items written under an explicit label gives exactly one begin and one end token
// of that label and nothing after them.
TEST(WspPoolSection, EmptyPoolIsBeginAndEnd)
{
    TestPool pool;
    orvane::TokenWriter writer(orvane::TokenWriter::String);
    pool.Write(writer, "VariablePool");
    orvane::TokenReader reader(orvane::TokenReader::String, writer.Str());
    orvane::Token token;
    ASSERT_TRUE(reader.Get(token));
    EXPECT_TRUE(token.IsBegin("VariablePool"));
    ASSERT_TRUE(reader.Get(token));
    EXPECT_TRUE(token.IsEnd("VariablePool"));
    EXPECT_FALSE(reader.Get(token));
}

TEST(WspPoolSection, WrittenAndReadBack)
{
    const QString dir = TestTempDir();
    const QString file = dir + "/project.pro";
    TestPool pool;
    pool.InsertItem(0, new TestItem("a", "one"));
    pool.InsertItem(1, new TestItem("b", "two words"));
    pool.InsertItem(2, new TestItem("c", ""));
    auto* shown = static_cast<TestItem*>(pool.At(1));
    shown->SetVisual(true);
    shown->ShowItem(true);
    {
        orvane::TokenWriter writer(MokStyle::LfnFromQStr(file));
        pool.Write(writer);
        writer.Close();
    }
    // Writing to a file sets the pool's directory to that file's directory.
    EXPECT_EQ(pool.FileDir(), dir);

    TestPool copy;
    SignalRecorder requests(&copy, &WspPool::ShowItemRequest);
    SignalRecorder properties(&copy, &WspPool::NotifyProperties);
    int rowsAtReset = -1;
    // Records the size at the moment of the reset, so the check below proves the rows are in place
    // before the views are told to reload.
    QObject::connect(&copy, &QAbstractItemModel::modelReset, [&] { rowsAtReset = copy.Size(); });
    orvane::TokenReader reader(MokStyle::LfnFromQStr(file));
    copy.Read(reader);
    EXPECT_EQ(copy.Names(), (QStringList{"a", "b", "c"}));
    EXPECT_EQ(Value(copy, 1), "two words");
    EXPECT_EQ(copy.FileDir(), dir);
    EXPECT_EQ(rowsAtReset, 3);  // the views reload the rows read
    EXPECT_GE(properties.count(), 1);
    EXPECT_FALSE(copy.signalsBlocked());
    // Only the item that was shown asks for its window again (it is not visual in the
    // copy, so the request is the shown flag read back: the item keeps it).
    EXPECT_TRUE(copy.At(1)->Shown());
    EXPECT_FALSE(copy.At(0)->Shown());
    EXPECT_EQ(requests.count(), 0);
}

// The override makes every item the pool creates while reading visual, which is what lets a
// read-back "+Shown+" flag turn into a show request.
TEST(WspPoolSection, ShownVisualItemsAreShownAgain)
{
    class VisualPool : public TestPool {
    public:
        WspItem* NewItem() override
        {
            auto* item = new TestItem;
            item->SetVisual(true);
            return item;
        }
    };
    VisualPool pool;
    SignalRecorder requests(&pool, &WspPool::ShowItemRequest);
    orvane::TokenReader reader(orvane::TokenReader::String,
                               "<TestPool> <TestItem> a one </TestItem> <TestItem> b two +Shown+ </TestItem> </TestPool>");
    pool.Read(reader);
    // Only "b" carries the flag, so one request, with its name and true.
    ASSERT_EQ(requests.count(), 1);
    EXPECT_EQ(requests.at(0).at(0).toString(), "b");
    EXPECT_TRUE(requests.at(0).at(1).toBool());
}

TEST(WspPoolSection, MalformedRecordsAreSkippedOneByOne)
{
    ConsoleCapture console;
    TestPool pool;
    // A record with a bad value, stray tokens that the item's reader refuses without
    // consuming them, a nested stray section, and two records of one name.
    orvane::TokenReader reader(orvane::TokenReader::String,
                               "<TestPool>"
                               " <TestItem> a one </TestItem>"
                               " <TestItem> b <Inner> x </Inner> </TestItem>"
                               " stray 17 +Opt+"
                               " <Other> <TestItem> z zero </TestItem> </Other>"
                               " <TestItem> c three </TestItem>"
                               " <TestItem> c four </TestItem>"
                               " <TestItem> \"not valid\" five </TestItem>"
                               "</TestPool>");
    // Five warnings: record b, the run of stray tokens, the Other section, the second c and the
    // quoted name; the stray run therefore counts as one. Only the first c is kept.
    pool.Read(reader);
    EXPECT_EQ(pool.Names(), (QStringList{"a", "c"}));
    EXPECT_EQ(Value(pool, 1), "three");
    ASSERT_EQ(console.mLines.size(), 5u);
    for (const std::string& line : console.mLines)
        EXPECT_EQ(line, "ORVANE_WARNING:   WspPool::Read(): ignoring invalid variable\n");

    console.mLines.clear();
    orvane::ConsoleOut::G()->Mute(true);
    // With the console muted the same recovery prints nothing, and the read replaces all earlier
    // items.
    orvane::TokenReader again(orvane::TokenReader::String, "<TestPool> stray <TestItem> d one </TestItem> </TestPool>");
    pool.Read(again);
    EXPECT_EQ(pool.Names(), QStringList{"d"});
    EXPECT_TRUE(console.mLines.empty());
}

TEST(WspPoolSection, ARecordRefusedAfterReadingKeepsTheNextOne)
{
    ConsoleCapture console;
    TestPool pool;
    orvane::TokenReader reader(orvane::TokenReader::String,
                               "<TestPool> <TestItem> a late </TestItem> <TestItem> b two </TestItem> </TestPool>");
    // The item refuses "a" only after reading its whole record, and the reader still lands on the
    // next record, so b is kept with one warning.
    pool.Read(reader);
    EXPECT_EQ(pool.Names(), QStringList{"b"});
    EXPECT_EQ(console.mLines.size(), 1u);
}

TEST(WspPoolSection, BrokenSectionsPassTheErrorOn)
{
    const QString dir = TestTempDir();
    TestPool pool;
    pool.Append("old");

    // A wrong section label throws, and the earlier item is gone already.
    orvane::TokenReader wrongLabel = ReaderOn(dir + "/a.pro", "<Functions> </Functions>");
    EXPECT_THROW(pool.Read(wrongLabel), orvane::Exception);
    EXPECT_EQ(pool.Size(), 0);
    EXPECT_FALSE(pool.signalsBlocked());

    // Truncated inside a record: recovery runs out of input.
    orvane::TokenReader truncated = ReaderOn(dir + "/b.pro", "<TestPool> <TestItem> a one </TestItem> <TestItem> b");
    // Items read before the input ran out stay in the pool.
    EXPECT_THROW(pool.Read(truncated), orvane::Exception);
    EXPECT_EQ(pool.Names(), QStringList{"a"});
    EXPECT_FALSE(pool.signalsBlocked());

    // Truncated between records.
    orvane::TokenReader open = ReaderOn(dir + "/c.pro", "<TestPool> <TestItem> a one </TestItem> stray");
    EXPECT_THROW(pool.Read(open), orvane::Exception);
    EXPECT_FALSE(pool.signalsBlocked());

    // Read restores the blocked state it found instead of always unblocking.
    pool.blockSignals(true);
    orvane::TokenReader fine(orvane::TokenReader::String, "<TestPool> </TestPool>");
    pool.Read(fine);
    EXPECT_TRUE(pool.signalsBlocked());
}

TEST(WspPoolSection, BulkLoadAndSave)
{
    const QString dir = TestTempDir();
    TestPool pool;
    pool.FileDir(dir);
    pool.InsertItem(0, new TestItem("a", "A"));
    pool.InsertItem(1, new TestItem("b", "B"));
    pool.InsertItem(2, new TestItem("c", "C"));
    pool.At(0)->Filename("a.test");
    pool.At(1)->Filename("b.test");
    pool.Modified(false);
    pool.At(1)->Modified(true);
    // Saves only modified items that have a file name: b, not a.
    pool.SaveChanges();
    EXPECT_FALSE(QFile::exists(dir + "/a.test"));
    EXPECT_TRUE(QFile::exists(dir + "/b.test"));
    pool.SaveAll();
    EXPECT_TRUE(QFile::exists(dir + "/a.test"));
    // c has no file name; across both saves it is flushed once.
    EXPECT_EQ(static_cast<TestItem*>(pool.At(2))->mFlushes, 1);

    static_cast<TestItem*>(pool.At(0))->mValue = "changed";
    // Rereads a from a.test, undoing the change in memory.
    pool.LoadAll();
    EXPECT_EQ(Value(pool, 0), "A");
}
