/*
 * Tests WspPool, the list model that owns named workspace items, through TestPool. Names must be
 * valid and unique, and the pool keeps its item list, its name index and its model rows in step
 * through insertion, erasure, renaming, moving, sorting, drag and drop and row removal. Changes
 * set the pool's modified flag and emit NotifyModified and NotifyProperties, while items pass
 * their own flag, show requests, status messages and tips through the pool. Selection lives in one
 * shared QItemSelectionModel. SignalRecorder counts emitted signals, and the last tests compare
 * the pool with a plain QStringList over thousands of random changes under
 * QAbstractItemModelTester.
 */
#include "testitem.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QAction>
#include <QMenu>
#include <QPersistentModelIndex>
#include <QMimeData>
#include <QThread>
#include "signalrecorder.h"
#include "userdriver.h"

#include <functional>
#include <random>
#include <thread>
#include <utility>
#include <vector>

namespace {

// Appends each name and then clears the flag so a test starts from an unmodified pool; the caller
// owns the result.
TestPool* NewPool(const QStringList& names)
{
    auto* pool = new TestPool;
    for (const QString& name : names)
        pool->Append(name);
    pool->Modified(false);
    return pool;
}

// A pool that accepts no name at all: the unique-name search must give up.
class FullPool : public TestPool {
public:
    // Every name is refused, so Append and InsertItem fail.
    bool ValidNewName(const QString&) const override { return false; }
};

// A pool that takes nothing but TestItem objects.
class NarrowPool : public TestPool {
public:
    // ItemCast gives null for any object that is not a TestItem, and InsertItem then refuses it.
    WspItem* ItemCast(QObject* object) override { return dynamic_cast<TestItem*>(object); }
};

} // namespace

TEST(WspPool, NamesMustBeValidAndUnique)
{
    TestPool pool;
    // Each case gives the row Append returns: accepted names take the next row, and a duplicate,
    // an empty name, a leading digit, a space or a hyphen gives -1.
    struct Case {
        const char* name;
        int row;
    };
    // A Lua keyword names an item: only its Lua accessor cannot be made.
    for (const Case& c : {Case{"a", 0}, Case{"b_2", 1}, Case{"_x", 2}, Case{"a", -1}, Case{"", -1},
                          Case{"1a", -1}, Case{"a b", -1}, Case{"end", 3}, Case{"x-y", -1}})
        EXPECT_EQ(pool.Append(c.name), c.row) << c.name;
    // Only the accepted names are rows, in the order appended.
    EXPECT_EQ(pool.Names(), (QStringList{"a", "b_2", "_x", "end"}));
    // Appending makes the pool the item's owner.
    EXPECT_EQ(pool.At(1)->Pool(), &pool);
}

// Every refused rename says why, once; a rename to the item's own name is no change.
TEST(WspPool, RefusedRenamesSayWhy)
{
    std::unique_ptr<TestPool> pool(NewPool({"Conveyor", "Machine"}));
    QStringList messages;
    QObject::connect(pool.get(), &WspPool::ErrorMessage, [&](const QString& text) { messages << text; });
    const QString rule = "a name consists of letters, digits and \"_\" and begins with a letter or \"_\"";
    struct Case {
        const char* name;
        QString message;
    };
    // Each refused rename emits exactly one ErrorMessage; a name in use and an invalid name get
    // different texts.
    for (const Case& c : {Case{"Conveyor", "an item \"Conveyor\" exists already"},
                          Case{"Mach ine", "\"Mach ine\" is no valid name: " + rule},
                          Case{"", "\"\" is no valid name: " + rule},
                          Case{"2nd", "\"2nd\" is no valid name: " + rule}}) {
        messages.clear();
        EXPECT_FALSE(pool->Rename("Machine", c.name));
        EXPECT_EQ(messages, QStringList{c.message});
    }
    messages.clear();
    // Renaming to the item's own name returns true and says nothing.
    EXPECT_TRUE(pool->Rename("Machine", "Machine"));
    EXPECT_TRUE(pool->Rename("Machine", "then"));
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_EQ(pool->Names(), (QStringList{"Conveyor", "then"}));
}

TEST(WspPool, InsertionResults)
{
    std::unique_ptr<TestPool> pool(NewPool({"a", "b", "c"}));
    // Out-of-range rows are clamped: -5 inserts at 0 and 1000 at the end, row 4 of five.
    EXPECT_EQ(pool->Insert(-5, QString("first")), 0);
    EXPECT_EQ(pool->Insert(1000, QString("last")), 4);
    EXPECT_EQ(pool->Names(), (QStringList{"first", "a", "b", "c", "last"}));

    // An item of a name in use is not inserted; the row of the name's item comes back.
    auto* twin = new TestItem("b");
    // A new item named "b" gives back the existing b's row 2 and stays outside the pool; the test
    // still owns it and deletes it.
    EXPECT_EQ(pool->InsertItem(0, twin), 2);
    EXPECT_EQ(twin->Pool(), nullptr);
    delete twin;
    // An item already in the pool gives its current row and is not added again.
    EXPECT_EQ(pool->InsertItem(0, pool->At(3)), 3);
    // An invalid name gives -1.
    EXPECT_EQ(pool->InsertItem(0, new TestItem("no way")), -1);

    NarrowPool narrow;
    WspItem plain;
    plain.Name("plain");
    // A plain WspItem fails NarrowPool's ItemCast and is refused.
    EXPECT_EQ(narrow.InsertItem(0, &plain), -1);
    EXPECT_EQ(narrow.InsertItem(0, new TestItem("t")), 0);

    // Both forms of Insert stay callable beside the subclass's own (row, type) form.
    EXPECT_EQ(pool->Insert(0, int(TypeWspItem)), 0);
    EXPECT_EQ(pool->Insert(0, QString("named")), 0);
    EXPECT_EQ(pool->Insert(0, int(TypeWspVariable)), -1);

    // The name index and the item list keep up with insertions at the front, in the middle
    // and at the end, without being rebuilt.
    pool->Insert(3, QString("middle"));
    pool->Append(QString("end"));
    // Each row's name must lead back to that row, and Items must hold the same item at the same
    // place.
    for (int row = 0; row < pool->Size(); ++row) {
        EXPECT_EQ(pool->Index(pool->At(row)->Name()), row) << row;
        EXPECT_EQ(pool->Items().value(row), pool->At(row)) << row;
    }
    EXPECT_EQ(pool->Items().size(), pool->Size());
}

TEST(WspPool, InsertionMarksModifiedAndAnnounces)
{
    TestPool pool;
    SignalRecorder modified(&pool, &WspPool::NotifyModified);
    SignalRecorder properties(&pool, &WspPool::NotifyProperties);
    pool.Append("a");
    EXPECT_TRUE(pool.Modified());
    EXPECT_EQ(modified.count(), 1);
    // At least one properties signal, since one insertion may emit more than one.
    EXPECT_GE(properties.count(), 1);
    // The item's own changes reach the pool.
    pool.Modified(false);
    // An item's flag change reaches the pool.
    pool.At(0)->Modified(true);
    EXPECT_TRUE(pool.Modified());
}

TEST(WspPool, UniqueNames)
{
    std::unique_ptr<TestPool> pool(NewPool({"b_3", "b_4"}));
    // The search starts at the pool's size plus one: two items make "b_3" the first try; b_3 and
    // b_4 are taken, so "b_5".
    EXPECT_EQ(pool->UniqueName("b"), "b_5");
    std::unique_ptr<TestPool> other(NewPool({"x", "y"}));
    // Two items again give "b_3" first, and here it is free.
    EXPECT_EQ(other->UniqueName("b"), "b_3");
    std::unique_ptr<TestPool> taken(NewPool({"c_2", "c_3", "c_4"}));
    taken->Erase("c_3");
    // After the erase two items remain, so "c_3" is tried first and is free again.
    EXPECT_EQ(taken->UniqueName("c"), "c_3");

    FullPool full;
    TestItem refused("Item_1");
    // FullPool refuses the name, so insertion gives -1 and the item gets no pool.
    EXPECT_EQ(full.InsertItem(0, &refused), -1);
    EXPECT_EQ(refused.Pool(), nullptr);
    EXPECT_EQ(full.Append(QString("z")), -1);
    EXPECT_EQ(full.Size(), 0);
    // The first candidate is taken from the name index, the others must pass the check.
    EXPECT_EQ(full.UniqueName("Item"), "Item_1");
    auto* blocker = new TestItem("Item_1");
    TestPool plain;
    plain.InsertItem(0, blocker);
    // With one item the first try is Item_2, which is free.
    EXPECT_EQ(plain.UniqueName("Item"), "Item_2");
}

TEST(WspPool, UniqueNameSearchGivesUp)
{
    class Closing : public TestPool {
    public:
        bool mClosed = false;
        bool ValidNewName(const QString& name) const override
        {
            return !mClosed && TestPool::ValidNewName(name);
        }
    };
    Closing pool;
    // One item makes Item_2 the first try, and it is taken; the closed pool then refuses every
    // later name, so the search returns an empty string and Append with no name fails.
    ASSERT_EQ(pool.Append(QString("Item_2")), 0);
    pool.mClosed = true;
    EXPECT_EQ(pool.UniqueName("Item"), QString());
    EXPECT_EQ(pool.Append(), -1);
    EXPECT_EQ(pool.Size(), 1);
}

TEST(WspPool, RenameRules)
{
    std::unique_ptr<TestPool> pool(NewPool({"a", "b"}));
    SignalRecorder properties(pool.get(), &WspPool::NotifyProperties);
    // The renamed item keeps its row, and the old name is gone from the index.
    EXPECT_TRUE(pool->Rename("a", "c"));
    EXPECT_EQ(pool->Index("c"), 0);
    EXPECT_FALSE(pool->Exists("a"));
    EXPECT_TRUE(pool->Modified());
    EXPECT_GE(properties.count(), 1);

    // Whoever hears of the rename while the item takes its name finds it by that name.
    WspItem* renamed = pool->At(0);
    int seenAt = -2;
    WspItem* found = nullptr;
    // The listener reads the index while NotifyProperties is being emitted.
    const QMetaObject::Connection listener = QObject::connect(renamed, &WspItem::NotifyProperties, [&] {
        seenAt = pool->Index("d");
        found = pool->Find("d");
    });
    EXPECT_TRUE(pool->Rename("c", "d"));
    EXPECT_EQ(seenAt, 0);
    EXPECT_EQ(found, renamed);
    EXPECT_FALSE(pool->Exists("c"));
    QObject::disconnect(listener);
    // The name goes back to "c" for the cases below.
    ASSERT_TRUE(pool->Rename("d", "c"));

    properties.clear();
    // A taken name, an invalid name, an unknown item and a row out of range are each refused
    // without a properties signal.
    EXPECT_FALSE(pool->Rename("c", "b"));
    EXPECT_FALSE(pool->Rename("c", "not valid"));
    EXPECT_FALSE(pool->Rename("zz", "d"));
    EXPECT_FALSE(pool->RenameAt(7, "d"));
    EXPECT_EQ(properties.count(), 0);

    // An item in a pool renames through it; an edit in a view goes the same way.
    WspItem* item = pool->At(1);
    // Name on a pooled item renames through the pool and returns the name it ends up with: "c" is
    // taken, so "b" stays.
    EXPECT_EQ(item->Name("c"), "b");
    EXPECT_EQ(item->Name("e"), "e");
    EXPECT_EQ(pool->Index("e"), 1);
    // An empty, unchanged, taken or digit-led edit leaves the name and emits nothing.
    for (const char* edit : {"", "e", "c", "9"}) {
        properties.clear();
        pool->setData(pool->index(1, 0), QString(edit));
        EXPECT_EQ(item->Name(), "e") << edit;
        EXPECT_EQ(properties.count(), 0) << edit;
    }
    pool->setData(pool->index(1, 0), QString("f"));
    EXPECT_EQ(pool->At(1)->Name(), "f");
}

TEST(WspPool, RemoveClosesTheWindowFirst)
{
    std::unique_ptr<TestPool> pool(NewPool({"a", "b", "c"}));
    QStringList events;
    QObject::connect(pool.get(), &WspPool::ShowItemRequest, [&](const QString& name, bool show) {
        // The pool's size is recorded at each event to show their order.
        events << QString("show %1 %2 %3").arg(name).arg(show).arg(pool->Size());
    });
    QObject::connect(pool.get(), &WspPool::NotifyProperties,
                     [&] { events << QString("properties %1").arg(pool->Size()); });
    EXPECT_TRUE(pool->Erase("b"));
    // The close request comes while b is still a row, and the properties signal after it is gone.
    EXPECT_EQ(events, (QStringList{"show b 0 3", "properties 2"}));
    EXPECT_EQ(pool->Names(), (QStringList{"a", "c"}));
    EXPECT_EQ(pool->Index("c"), 1);
    // An unknown name and rows outside 0..1 are refused.
    EXPECT_FALSE(pool->Erase("b"));
    EXPECT_FALSE(pool->RemoveAt(2));
    EXPECT_FALSE(pool->RemoveAt(-1));
}

TEST(WspPool, EraseSlotFindsTheItemBySender)
{
    std::unique_ptr<TestPool> pool(NewPool({"a", "b"}));
    QAction action;
    // qOverload picks the Erase with no arguments, which takes the item's name from the sender's
    // "Item" property.
    QObject::connect(&action, &QAction::triggered, pool.get(), qOverload<>(&WspPool::Erase));
    // Without that property nothing is erased.
    action.trigger();
    EXPECT_EQ(pool->Size(), 2);
    action.setProperty("Item", "b");
    action.trigger();
    EXPECT_EQ(pool->Names(), QStringList{"a"});
    // Called directly there is no sender, so Erase returns false.
    EXPECT_FALSE(pool->Erase());
}

TEST(WspPool, MoveRules)
{
    std::unique_ptr<TestPool> pool(NewPool({"a", "b", "c", "d"}));
    SignalRecorder properties(pool.get(), &WspPool::NotifyProperties);
    // a leaves row 0 and lands at row 2: b, c, a, d.
    EXPECT_TRUE(pool->Move(0, 2));
    EXPECT_EQ(pool->Names(), (QStringList{"b", "c", "a", "d"}));
    EXPECT_EQ(pool->Index("a"), 2);
    EXPECT_TRUE(pool->Move(3, 0));
    EXPECT_EQ(pool->Names(), (QStringList{"d", "b", "c", "a"}));
    EXPECT_EQ(properties.count(), 2);
    EXPECT_TRUE(pool->Modified());

    pool->Modified(false);
    // Same row, a target or source of 4 in a pool of four, and a negative row are refused without
    // signals or flag.
    for (auto move : {std::pair<int, int>{1, 1}, {0, 4}, {4, 0}, {-1, 0}})
        EXPECT_FALSE(pool->Move(move.first, move.second));
    EXPECT_EQ(properties.count(), 2);
    EXPECT_FALSE(pool->Modified());
}

TEST(WspPool, SortingByNameClearsTheSelection)
{
    std::unique_ptr<TestPool> pool(NewPool({"c", "a", "b"}));
    pool->Select("a");
    EXPECT_EQ(pool->SelectedName(), "a");
    // Sorting reorders the rows, keeps the name index right and clears the selection.
    pool->sort(0, Qt::AscendingOrder);
    EXPECT_EQ(pool->Names(), (QStringList{"a", "b", "c"}));
    EXPECT_EQ(pool->Index("c"), 2);
    EXPECT_EQ(pool->SelectedName(), "");
    EXPECT_TRUE(pool->SelectedNames().isEmpty());
    pool->sort(0, Qt::DescendingOrder);
    EXPECT_EQ(pool->Names(), (QStringList{"c", "b", "a"}));
}

TEST(WspPool, SharedSelection)
{
    std::unique_ptr<TestPool> pool(NewPool({"a", "b", "c"}));
    SignalRecorder selection(pool.get(), &WspPool::NotifySelection);
    pool->Select("b");
    EXPECT_EQ(pool->SelectedName(), "b");
    const int count = selection.count();
    EXPECT_GE(count, 1);
    // Selecting the selected name again emits nothing.
    pool->Select("b");
    EXPECT_EQ(selection.count(), count);

    QItemSelectionModel* shared = pool->SelectionModel();
    shared->select(pool->index(2, 0), QItemSelectionModel::Select);
    shared->select(pool->index(0, 0), QItemSelectionModel::Select);
    // With three rows selected there is no single selected name; SelectedNames lists them in row
    // order.
    EXPECT_EQ(pool->SelectedName(), "");
    EXPECT_EQ(pool->SelectedNames(), (QStringList{"a", "b", "c"}));

    // An unknown name clears the selection.
    pool->Select("nothing");
    EXPECT_TRUE(pool->SelectedNames().isEmpty());
    pool->Select("c");
    pool->Clear();
    EXPECT_EQ(pool->SelectedName(), "");
}

TEST(WspPool, ClearingTheFlagReachesEveryItem)
{
    std::unique_ptr<TestPool> pool(NewPool({"a", "b"}));
    SignalRecorder modified(pool.get(), &WspPool::NotifyModified);
    // The item's flag sets the pool's and emits once.
    pool->At(0)->Modified(true);
    ASSERT_EQ(modified.count(), 1);
    // Clearing the pool emits again and clears each item's flag.
    pool->Modified(false);
    EXPECT_EQ(modified.count(), 2);
    EXPECT_FALSE(pool->At(0)->Modified());

    // A pool that is not modified emits nothing of its own, yet clears every item.
    pool->At(1)->blockSignals(true);
    pool->At(1)->Modified(true);
    pool->At(1)->blockSignals(false);
    ASSERT_FALSE(pool->Modified());
    pool->Modified(false);
    EXPECT_EQ(modified.count(), 2);
    EXPECT_FALSE(pool->At(1)->Modified());
    // An item whose flag is cleared leaves the pool alone.
    pool->Modified(true);
    pool->At(0)->Modified(true);
    pool->At(0)->Modified(false);
    EXPECT_TRUE(pool->Modified());
}

TEST(WspPool, ShowRequests)
{
    std::unique_ptr<TestPool> pool(NewPool({"plain", "visual"}));
    static_cast<TestItem*>(pool->At(1))->SetVisual(true);
    SignalRecorder requests(pool.get(), &WspPool::ShowItemRequest);
    // The pool emits a request for a plain item, but the item is not marked as shown.
    pool->ShowItem("plain", true);
    ASSERT_EQ(requests.count(), 1);
    EXPECT_FALSE(pool->At(0)->Shown());

    requests.clear();
    pool->ShowItem("visual", false);
    ASSERT_EQ(requests.count(), 2);  // the item's, forwarded, and the pool's own
    for (const QList<QVariant>& request : requests) {
        EXPECT_EQ(request.at(0).toString(), "visual");
        EXPECT_FALSE(request.at(1).toBool());
    }
    requests.clear();
    // An unknown name gives no request.
    pool->ShowItem("nobody", true);
    EXPECT_EQ(requests.count(), 0);
}

TEST(WspPool, StatusMessagesGoToTheNamedItem)
{
    std::unique_ptr<TestPool> pool(NewPool({"a"}));
    SignalRecorder spy(pool->At(0), &WspItem::StatusMessage);
    // Only an existing name gets the message; "b" is dropped without a signal.
    pool->StatusMessage("a", "hello");
    pool->StatusMessage("b", "lost");
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toString(), "hello");
}

TEST(WspPool, ContextMenus)
{
    std::unique_ptr<TestPool> pool(NewPool({"a", "b"}));
    // With no item named the menu has only Insert, which appends Item_3 (two items plus one).
    std::unique_ptr<QMenu> empty(pool->NewContextMenu(""));
    ASSERT_EQ(empty->actions().size(), 1);
    EXPECT_EQ(empty->actions().at(0)->text(), "Insert");
    empty->actions().at(0)->trigger();
    EXPECT_EQ(pool->Names(), (QStringList{"a", "b", "Item_3"}));

    // An item's menu ends with a separator, Delete and Insert.
    std::unique_ptr<QMenu> menu(pool->NewContextMenu("a"));
    const QList<QAction*> actions = menu->actions();
    ASSERT_GE(actions.size(), 3);
    EXPECT_TRUE(actions.at(actions.size() - 3)->isSeparator());
    QAction* erase = actions.at(actions.size() - 2);
    QAction* insert = actions.at(actions.size() - 1);
    EXPECT_EQ(erase->text(), "Delete");
    EXPECT_EQ(insert->text(), "Insert");
    // Insert from a's menu puts Item_4 at row 1, after a; Delete then erases a.
    insert->trigger();
    EXPECT_EQ(pool->Index("Item_4"), 1);
    erase->trigger();
    EXPECT_EQ(pool->Names(), (QStringList{"Item_4", "b", "Item_3"}));
}

TEST(WspPool, ClearEmptiesAndClosesEverything)
{
    std::unique_ptr<TestPool> pool(NewPool({"a", "b"}));
    static_cast<TestItem*>(pool->At(0))->SetVisual(true);
    pool->FileDir("/p/q");
    pool->At(0)->Modified(true);
    QStringList closed;
    QObject::connect(pool.get(), &WspPool::ShowItemRequest, [&](const QString& name, bool show) {
        if (!show)
            closed << name;
    });
    SignalRecorder properties(pool.get(), &WspPool::NotifyProperties);
    // Clear asks only the visual item to close, empties every list, resets FileDir and the flag
    // and emits one properties signal; the pool stays usable.
    pool->Clear();
    EXPECT_EQ(closed, QStringList{"a"});
    EXPECT_EQ(pool->Size(), 0);
    EXPECT_TRUE(pool->Items().isEmpty());
    EXPECT_FALSE(pool->Exists("a"));
    EXPECT_EQ(pool->FileDir(), "");
    EXPECT_FALSE(pool->Modified());
    EXPECT_EQ(static_cast<const QAbstractItemModel*>(pool.get())->columnCount(), 1);
    EXPECT_EQ(pool->headerData(0, Qt::Horizontal).toString(), "Items");
    EXPECT_EQ(properties.count(), 1);
    EXPECT_EQ(pool->Append("a"), 0);
}

TEST(WspPool, DragAndDropMovesNames)
{
    std::unique_ptr<TestPool> pool(NewPool({"a", "b", "c", "d"}));
    EXPECT_EQ(pool->mimeTypes(), QStringList{"application/vnd.text.list"});
    EXPECT_EQ(pool->supportedDropActions(), Qt::MoveAction);

    // What a view does: drag the selected row, drop it, then remove the moved rows from
    // the selection. The pool has moved the item already and has cleared the selection.
    pool->Select("d");
    std::unique_ptr<QMimeData> data(pool->mimeData({pool->index(3, 0)}));
    // A copy and a drop into column 1 are refused; an ignore is accepted and changes nothing.
    EXPECT_FALSE(pool->dropMimeData(data.get(), Qt::CopyAction, 0, 0, QModelIndex()));
    EXPECT_TRUE(pool->dropMimeData(data.get(), Qt::IgnoreAction, 0, 0, QModelIndex()));
    EXPECT_FALSE(pool->dropMimeData(data.get(), Qt::MoveAction, 0, 1, QModelIndex()));
    EXPECT_FALSE(pool->Modified());

    // d moves to row 0.
    ASSERT_TRUE(pool->dropMimeData(data.get(), Qt::MoveAction, 0, 0, QModelIndex()));
    EXPECT_EQ(pool->Names(), (QStringList{"d", "a", "b", "c"}));
    EXPECT_TRUE(pool->Modified());
    EXPECT_TRUE(pool->SelectionModel()->selection().isEmpty());
    // The selection is empty, so this removes nothing and all four rows remain.
    for (const QItemSelectionRange& range : pool->SelectionModel()->selection())
        pool->removeRows(range.top(), range.height());
    EXPECT_EQ(pool->Size(), 4);

    // Onto its own row: nothing changes.
    pool->Modified(false);
    std::unique_ptr<QMimeData> own(pool->mimeData({pool->index(1, 0)}));
    // Dropping a row on itself returns true and leaves the flag clear.
    EXPECT_TRUE(pool->dropMimeData(own.get(), Qt::MoveAction, 1, 0, QModelIndex()));
    EXPECT_FALSE(pool->Modified());

    // Two names dropped at the end keep their order; -1 with no parent means the end.
    std::unique_ptr<QMimeData> two(pool->mimeData({pool->index(0, 0), pool->index(1, 0)}));
    // From d, a, b, c the first two rows, d and a, go to the end: b, c, d, a.
    EXPECT_TRUE(pool->dropMimeData(two.get(), Qt::MoveAction, -1, -1, QModelIndex()));
    EXPECT_EQ(pool->Names(), (QStringList{"b", "c", "d", "a"}));
    EXPECT_EQ(pool->Index("a"), 3);
}

TEST(WspPool, MalformedDropDataStopsReading)
{
    std::unique_ptr<TestPool> pool(NewPool({"a", "b"}));
    QMimeData data;
    data.setData("application/vnd.text.list", QByteArray("\x7f\xff\xff\xff junk", 9));
    // The data cannot be read as names; the drop still returns true and moves nothing.
    EXPECT_TRUE(pool->dropMimeData(&data, Qt::MoveAction, 0, 0, QModelIndex()));
    EXPECT_EQ(pool->Names(), (QStringList{"a", "b"}));
}

TEST(WspPool, RowsAreRemovedThroughThePool)
{
    std::unique_ptr<TestPool> pool(NewPool({"a", "b", "c", "d"}));
    QStringList closed;
    QObject::connect(pool.get(), &WspPool::ShowItemRequest, [&](const QString& name, bool show) {
        if (!show)
            closed << name;
    });
    // Rows 1 and 2, b and c, go; the close requests come last row first.
    EXPECT_TRUE(pool->removeRows(1, 2));
    EXPECT_EQ(closed, (QStringList{"c", "b"}));
    EXPECT_EQ(pool->Names(), (QStringList{"a", "d"}));
    EXPECT_EQ(pool->Index("d"), 1);
    // A range past the end and a child parent are refused.
    EXPECT_FALSE(pool->removeRows(1, 5));
    EXPECT_FALSE(pool->removeRows(0, 1, pool->index(0, 0)));
    EXPECT_EQ(pool->Size(), 2);
}

// An item tells its pool of a change in the pool's thread: from another thread the pool
// hears of it once its own thread runs again.
TEST(WspPool, AChangeInAnotherThreadReachesThePoolInItsOwn)
{
    std::unique_ptr<TestPool> pool(NewPool({"a"}));
    QThread* heard = nullptr;
    QObject::connect(pool.get(), &WspPool::NotifyModified, [&heard] { heard = QThread::currentThread(); });
    // A std::thread is not the pool's thread, so the item's change is queued to the pool.
    std::thread([&pool] { pool->At(0)->Modified(true); }).join();
    // Right after the join the pool has not heard yet; it becomes modified while WaitFor waits,
    // and the slot runs in the pool's thread.
    EXPECT_FALSE(pool->Modified());
    EXPECT_TRUE(UserDriver::WaitFor([&pool] { return pool->Modified(); }));
    EXPECT_EQ(heard, pool->thread());
}

// The row's tips are the item's own texts: a new one changes the row, so that views show it.
TEST(WspPool, ANewTipChangesTheRow)
{
    std::unique_ptr<TestPool> pool(NewPool({"a"}));
    const QModelIndex row = pool->index(0, 0);
    // With no tip the role gives an invalid value.
    EXPECT_FALSE(pool->data(row, Qt::ToolTipRole).isValid());
    int changes = 0;
    QObject::connect(pool.get(), &QAbstractItemModel::dataChanged, [&changes] { ++changes; });
    // Each new text emits dataChanged once for the row.
    pool->At(0)->ToolTip("belt");
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(pool->data(row, Qt::ToolTipRole).toString(), "belt");
    pool->At(0)->HelpPage("belt.html");
    EXPECT_EQ(changes, 2);
    // The What's This text is the tip followed by a link to the help page.
    EXPECT_EQ(pool->data(row, Qt::WhatsThisRole).toString(), "belt<a href=\"belt.html\">[Help]</a>");
}

// The item list and the names follow every change of the rows, at any place: each row's
// name gives that row back, and the list holds the rows' items in order.
TEST(WspPool, EveryChangeKeepsRowsAndNamesInStep)
{
    std::unique_ptr<TestPool> pool(NewPool({"a", "b", "c", "d", "e"}));
    // The changes build on each other: a b c d e becomes a b m c d e, then t a b m c d e, a b m c
    // d e, a m c d e, a m r d e, m r d a e, r m e d a, r m e d and finally r m e d z.
    const std::vector<std::pair<const char*, std::function<void()>>> changes{
        {"insert in the middle", [&] { pool->Insert(2, QString("m")); }},
        {"insert at the top", [&] { pool->Insert(0, QString("t")); }},
        {"remove the top", [&] { pool->RemoveAt(0); }},
        {"remove in the middle", [&] { pool->Erase("b"); }},
        {"rename", [&] { pool->Rename("c", "r"); }},
        {"move", [&] { pool->Move(0, 3); }},
        {"sort", [&] { pool->sort(0, Qt::DescendingOrder); }},
        {"remove the last", [&] { pool->RemoveAt(pool->Size() - 1); }},
        {"append", [&] { pool->Append(QString("z")); }},
    };
    for (const auto& change : changes) {
        SCOPED_TRACE(change.first);
        change.second();
        ASSERT_EQ(pool->Items().size(), pool->Size());
        for (int row = 0; row < pool->Size(); ++row) {
            EXPECT_EQ(pool->Items().at(row), pool->At(row));
            EXPECT_EQ(pool->Index(pool->At(row)->Name()), row);
            EXPECT_EQ(pool->Find(pool->At(row)->Name()), pool->At(row));
        }
    }
    EXPECT_EQ(pool->Names(), (QStringList{"r", "m", "e", "d", "z"}));
    EXPECT_EQ(pool->Index("b"), -1);
    EXPECT_EQ(pool->Index("c"), -1);
}

// A pool of thousands of rows through thousands of changes anywhere: every row keeps its
// place against a plain list doing the same, the model stays sound for its views, and a
// view's reference to a row follows its item.
TEST(WspPool, ManyRowsKeepTheirOrderThroughEveryChange)
{
    QStringList names;
    for (int i = 0; i < 3000; ++i)
        names.append(QString("n%1").arg(i));
    std::unique_ptr<TestPool> pool(NewPool(names));
    // Fatal mode stops the test at the first inconsistency in the model.
    QAbstractItemModelTester tester(pool.get(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    // n1500 is never removed or renamed, so this persistent index must keep pointing at it.
    const QPersistentModelIndex followed = pool->index(pool->Index("n1500"));
    // A fixed seed makes the same sequence of changes each run.
    std::mt19937 random(74);
    auto anyRow = [&random, &names] { return int(random() % unsigned(names.size())); };
    for (int step = 0; step < 2000; ++step) {
        const int row = anyRow();
        // Insert, remove, move and rename are picked with equal weight.
        switch (random() % 4) {
        case 0:
            ASSERT_EQ(pool->Insert(row, QString("x%1").arg(step)), row);
            names.insert(row, QString("x%1").arg(step));
            break;
        case 1:
            if (names.at(row) != "n1500") {
                ASSERT_TRUE(pool->RemoveAt(row));
                names.removeAt(row);
            }
            break;
        case 2: {
            const int to = anyRow();
            // A move onto the same row is skipped, since Move refuses it.
            if (to != row) {
                ASSERT_TRUE(pool->Move(row, to));
                names.move(row, to);
            }
            break;
        }
        default:
            if (names.at(row) != "n1500") {
                ASSERT_TRUE(pool->RenameAt(row, QString("r%1").arg(step)));
                names[row] = QString("r%1").arg(step);
            }
        }
        ASSERT_EQ(pool->Size(), names.size());
        // One random row is compared with the list after every step.
        const int probe = anyRow();
        ASSERT_EQ(pool->At(probe)->Name(), names.at(probe)) << "step " << step;
        ASSERT_EQ(pool->Index(names.at(probe)), probe) << "step " << step;
    }
    // Most rows of the middle go, emptying some runs of rows and leaving others short.
    for (int i = 0; i < 2000; ++i) {
        // Row 100 unless it holds n1500, then the next row.
        const int row = names.at(100) == "n1500" ? 101 : 100;
        ASSERT_TRUE(pool->RemoveAt(row));
        names.removeAt(row);
    }
    EXPECT_EQ(pool->Names(), names);
    EXPECT_EQ(followed.row(), pool->Index("n1500"));
    // Both sides are sorted ascending, and the persistent index must follow n1500 to its new row.
    pool->sort(0);
    names.sort();
    EXPECT_EQ(pool->Names(), names);
    EXPECT_EQ(followed.row(), names.indexOf("n1500"));
    for (int row = 0; row < names.size(); ++row)
        ASSERT_EQ(pool->Index(names.at(row)), row);
}

// An item deleted while it is a row (by an object that owned it) takes its row and its
// name with it.
TEST(WspPool, AnItemDeletedWhileARowLeavesThePool)
{
    std::unique_ptr<TestPool> pool(NewPool({"a", "b", "c"}));
    // Deleting a pooled item removes its row and its name, so "b" can be appended again at row 2.
    delete pool->At("b");
    EXPECT_EQ(pool->Names(), (QStringList{"a", "c"}));
    EXPECT_FALSE(pool->Exists("b"));
    EXPECT_EQ(pool->Index("c"), 1);
    EXPECT_EQ(pool->Append("b"), 2);
}
