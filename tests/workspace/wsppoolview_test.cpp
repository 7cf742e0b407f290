/*
 * Checks the table view over a pool: its selection model is the pool's, so every view on a pool
 * shares one selection, and keys, the context menu and tooltips act on the pool. Fixture fills a
 * TestPool, attaches a TestView and shows it, and Key sends a key press to the view synchronously
 * so its effect can be checked on the next line.
 */
#include "testitem.h"

#include "workspace/wsppoolview.h"

#include <gtest/gtest.h>

#include <QHelpEvent>
#include <QKeyEvent>
#include <QToolTip>
#include "signalrecorder.h"
#include <QApplication>

namespace {

// state() is protected in QAbstractItemView; this exposes whether an editor is open.
class TestView : public WspPoolView {
public:
    bool Editing() const { return state() == EditingState; }
};

// The view is declared after the pool, so it is destroyed first and never outlives the pool it
// shows.
struct Fixture {
    explicit Fixture(const QStringList& names)
    {
        for (const QString& name : names)
            pool.Append(name);
        view.SetPool(&pool);
        view.show();
    }
    void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QKeyEvent press(QEvent::KeyPress, key, modifiers);
        QApplication::sendEvent(&view, &press);
    }
    bool Editing() const { return view.Editing(); }
    int CurrentRow() const { return view.currentIndex().row(); }

    TestPool pool;
    TestView view;
};

} // namespace

TEST(WspPoolView, SharesThePoolsSelection)
{
    Fixture f({"a", "b"});
    WspPoolView other;
    other.SetPool(&f.pool);
    EXPECT_EQ(f.view.selectionModel(), f.pool.SelectionModel());
    EXPECT_EQ(other.selectionModel(), f.pool.SelectionModel());
    // Selecting by name also makes that row current; deselecting keeps it current, and an unknown
    // name selects nothing.
    f.view.UserSelect("b", true);
    EXPECT_TRUE(other.selectionModel()->isRowSelected(1, QModelIndex()));
    EXPECT_EQ(f.CurrentRow(), 1);
    f.view.UserSelect("b", false);
    EXPECT_FALSE(f.pool.SelectionModel()->hasSelection());
    EXPECT_EQ(f.CurrentRow(), 1);
    f.view.UserSelect("zz", true);
    EXPECT_FALSE(f.pool.SelectionModel()->hasSelection());
}

// On an empty pool, Insert adds one item, makes it current and opens its name editor.
TEST(WspPoolView, InsertOpensTheNewNamesEditor)
{
    Fixture f({});
    f.Key(Qt::Key_Insert);
    ASSERT_EQ(f.pool.Size(), 1);
    EXPECT_EQ(f.CurrentRow(), 0);
    EXPECT_TRUE(f.Editing());
}

TEST(WspPoolView, ReturnInInsertModeInsertsBelowTheCurrentRow)
{
    Fixture f({"a", "b", "c"});
    f.view.setCurrentIndex(f.pool.index(1, 0));
    f.Key(Qt::Key_Return);
    ASSERT_EQ(f.pool.Size(), 4);
    // New names follow the pool's size after insertion: four rows give Item_4, as two give Item_2
    // and three Item_3 below.
    EXPECT_EQ(f.pool.At(2)->Name(), "Item_4");
    EXPECT_EQ(f.CurrentRow(), 2);
    EXPECT_TRUE(f.Editing());
}

TEST(WspPoolView, ReturnWithoutCurrentIndexOpensNoEditor)
{
    Fixture f({"a"});
    f.view.setCurrentIndex(QModelIndex());
    // With no current row the item goes to row 0 and no editor opens.
    f.Key(Qt::Key_Return);
    EXPECT_EQ(f.pool.Size(), 2);
    EXPECT_EQ(f.pool.At(0)->Name(), "Item_2");
    EXPECT_FALSE(f.Editing());
}

TEST(WspPoolView, DeleteErasesTheSelection)
{
    Fixture f({"a", "b", "c", "d", "e", "f", "g"});
    f.view.UserSelect("f", true);
    f.Key(Qt::Key_Delete);
    EXPECT_FALSE(f.pool.Exists("f"));
    // Deleting f at row 5 of seven leaves e, row 4, current; deleting a at row 0 leaves row 0
    // current.
    EXPECT_EQ(f.CurrentRow(), 4);

    f.view.UserSelect("a", true);
    f.Key(Qt::Key_Delete);
    EXPECT_EQ(f.pool.Names(), (QStringList{"b", "c", "d", "e", "g"}));
    EXPECT_EQ(f.CurrentRow(), 0);
}

TEST(WspPoolView, InsertPlacesAfterTheCurrentRowAndShows)
{
    Fixture f({"a", "b"});
    static_cast<TestItem*>(f.pool.At(0))->SetVisual(true);
    SignalRecorder requests(&f.pool, &WspPool::ShowItemRequest);
    f.view.setCurrentIndex(f.pool.index(0, 0));
    f.view.UserInsert();
    EXPECT_EQ(f.pool.Names(), (QStringList{"a", "Item_3", "b"}));
    EXPECT_EQ(f.CurrentRow(), 1);
    // One show request, for the inserted item.
    ASSERT_EQ(requests.count(), 1);
    EXPECT_EQ(requests.at(0).at(0).toString(), "Item_3");
}

TEST(WspPoolView, SpaceEditsTheCurrentName)
{
    Fixture f({"a", "b"});
    f.view.setCurrentIndex(f.pool.index(1, 0));
    // Space only opens the editor: no item is added.
    f.Key(Qt::Key_Space);
    EXPECT_TRUE(f.Editing());
    EXPECT_EQ(f.CurrentRow(), 1);
    EXPECT_EQ(f.pool.Size(), 2);
}

TEST(WspPoolView, ContextMenuLeavesNoRowSelected)
{
    class MenuPool : public TestPool {
    public:
        QString mAskedFor = "none";
        // Records the name the view passes instead of showing a menu.
        void RunContextMenu(const QPoint&, const QString& name) override { mAskedFor = name; }
    };
    MenuPool pool;
    pool.Append("a");
    pool.Append("b");
    TestView view;
    TestView other;
    view.SetPool(&pool);
    other.SetPool(&pool);
    view.UserSelect("b", true);
    view.ContextMenu(QPoint(10, 10), pool.index(1, 0));
    EXPECT_EQ(pool.mAskedFor, "b");
    // The selection is cleared in the shared model, so the other view sees none either.
    EXPECT_FALSE(other.selectionModel()->hasSelection());
    view.ContextMenu(QPoint(10, 10), QModelIndex());
    // A click on no row passes an empty name.
    EXPECT_EQ(pool.mAskedFor, "");
}

TEST(WspPoolView, TabLeavesTheTable)
{
    Fixture f({"a", "b"});
    f.view.setCurrentIndex(f.pool.index(0, 0));
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    QApplication::sendEvent(&f.view, &tab);
    // The view leaves Tab unaccepted, so focus can move on, and the current row stays.
    EXPECT_FALSE(tab.isAccepted());
    EXPECT_EQ(f.CurrentRow(), 0);
}

TEST(WspPoolView, ToolTipsOfTheRows)
{
    // An item whose tip is rebuilt on request, as a variable's is.
    class LiveItem : public TestItem {
    public:
        using TestItem::TestItem;
        using WspItem::ToolTip;
        // Rebuilds the stored tip from a counter on each call, then returns it through the base
        // class.
        QString ToolTip() override
        {
            ToolTip(QString("value %1").arg(++mAsked));
            return WspItem::ToolTip();
        }
        int mAsked = 0;
    };
    Fixture f({"a"});
    f.pool.InsertItem(1, new LiveItem("b"));
    // The point is in viewport coordinates; the event also gets it mapped to global ones.
    const QPoint over = f.view.visualRect(f.pool.index(1, 0)).center();
    QHelpEvent help(QEvent::ToolTip, over, f.view.viewport()->mapToGlobal(over));
    QApplication::sendEvent(f.view.viewport(), &help);
    // "value 1" shows the tip was asked for once, for this one event.
    EXPECT_EQ(QToolTip::text(), "value 1");
}
