/*
 * Exercises WspItem on its own, outside any pool: ids, default flags, unchecked renames, the
 * modified signal, show requests, what a persistent switch does to a file link, the what's-this
 * text, the default context menu and the close request on deletion. SignalRecorder counts each
 * signal's emissions and keeps their arguments.
 */
#include "testitem.h"
#include "testmain.h"

#include <gtest/gtest.h>

#include <QMenu>
#include "signalrecorder.h"

// Ids rise by one per construction. A new item is persistent and every other flag is false.
TEST(WspItem, ConstructionDefaults)
{
    WspItem first;
    WspItem second;
    EXPECT_EQ(second.Id(), first.Id() + 1);
    EXPECT_EQ(first.type(), TypeWspItem);
    EXPECT_TRUE(first.Persistent());
    EXPECT_FALSE(first.Visual() || first.Shown() || first.Locked() || first.HasSatelite() || first.Modified());
    EXPECT_FALSE(first.HasFile());
    EXPECT_EQ(first.property("Item").toString(), QString());
    EXPECT_EQ(first.Pool(), nullptr);
}

// Destroying an item does not free its id for the next one.
TEST(WspItem, IdsAreNeverReused)
{
    int id;
    {
        WspItem gone;
        id = gone.Id();
    }
    WspItem next;
    EXPECT_GT(next.Id(), id);
}

// Outside a pool, any text is taken as the name. It is mirrored into the "Item" property and the
// display role, and NotifyProperties fires once. Setting the same name again fires nothing.
TEST(WspItem, RenameOutsideAPoolIsUnchecked)
{
    WspItem item;
    SignalRecorder properties(&item, &WspItem::NotifyProperties);
    EXPECT_EQ(item.Name("1 not a symbol"), "1 not a symbol");
    EXPECT_EQ(item.property("Item").toString(), "1 not a symbol");
    EXPECT_EQ(item.data(Qt::DisplayRole).toString(), "1 not a symbol");
    EXPECT_EQ(properties.count(), 1);
    EXPECT_TRUE(item.Modified());
    item.Name("1 not a symbol");
    EXPECT_EQ(properties.count(), 1);
}

// Only changes emit NotifyModified. ChildModified(false) does not clear the flag, but
// ChildModified(true) sets it.
TEST(WspItem, ModifiedSignalsChangesOnly)
{
    WspItem item;
    SignalRecorder spy(&item, &WspItem::NotifyModified);
    item.Modified(true);
    item.Modified(true);
    item.ChildModified(false);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_TRUE(spy.at(0).at(0).toBool());
    item.Modified(false);
    item.Modified(false);
    EXPECT_EQ(spy.count(), 2);
    item.ChildModified(true);
    EXPECT_TRUE(item.Modified());
}

// A non-visual item ignores ShowItem. A visual one becomes shown and requests (name, true).
TEST(WspItem, ShowRequestsComeFromVisualItemsOnly)
{
    TestItem item("G");
    SignalRecorder spy(&item, &WspItem::ShowItemRequest);
    item.ShowItem(true);
    EXPECT_FALSE(item.Shown());
    EXPECT_EQ(spy.count(), 0);

    item.Visual(true);
    item.ShowItem();
    EXPECT_TRUE(item.Shown());
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toString(), "G");
    EXPECT_TRUE(spy.at(0).at(1).toBool());

    // Switching the visual flag off closes the window first.
    SignalRecorder properties(&item, &WspItem::NotifyProperties);
    // Switching Visual off first requests the close (name, false), then clears both flags and
    // emits NotifyProperties once.
    item.Visual(false);
    ASSERT_EQ(spy.count(), 2);
    EXPECT_FALSE(spy.at(1).at(1).toBool());
    EXPECT_FALSE(item.Shown());
    EXPECT_FALSE(item.Visual());
    EXPECT_EQ(properties.count(), 1);
}

// UserPersistent(true) on a linked item drops its file link and marks it modified. Repeating the
// call emits nothing.
TEST(WspItem, MakingALinkedItemPersistentDropsTheLink)
{
    TestItem item("G");
    item.Filename(TestTempDir() + "/g.test");
    item.Persistent(false);
    SignalRecorder properties(&item, &WspItem::NotifyProperties);
    item.UserPersistent(true);
    EXPECT_TRUE(item.Persistent());
    EXPECT_FALSE(item.HasFile());
    EXPECT_TRUE(item.Modified());
    EXPECT_EQ(properties.count(), 1);
    item.UserPersistent(true);
    EXPECT_EQ(properties.count(), 1);
}

// WhatsThis is the tool tip followed by a help link. The href stays empty until a help page is
// set.
TEST(WspItem, WhatsThisIsToolTipAndHelpLink)
{
    WspItem item;
    item.ToolTip("A generator");
    EXPECT_EQ(item.WhatsThis(), "A generator<a href=\"\">[Help]</a>");
    item.HelpPage("reference/gen.html");
    EXPECT_EQ(item.WhatsThis(), "A generator<a href=\"reference/gen.html\">[Help]</a>");
    EXPECT_EQ(item.data(Qt::ToolTipRole).toString(), "A generator");
    EXPECT_EQ(item.data(Qt::WhatsThisRole).toString(), item.WhatsThis());
    // A row holds no data of other roles: nothing is kept there as a copy.
    item.setData(42, Qt::UserRole);
    EXPECT_FALSE(item.data(Qt::UserRole).isValid());
}

// The same item is reused across cases. The six entries never change. Show is enabled only when
// the item is visual, both file entries only when it is visual and linked, and Online Help always.
TEST(WspItem, DefaultContextMenu)
{
    TestItem item("G");
    struct Case {
        bool visual;
        bool linked;
        bool show;
        bool files;
    };
    for (const Case& c : {Case{false, false, false, false}, Case{true, false, true, false},
                          Case{true, true, true, true}, Case{false, true, false, false}}) {
        item.SetVisual(c.visual);
        item.Filename(c.linked ? TestTempDir() + "/g.test" : QString());
        std::unique_ptr<QMenu> menu(item.NewContextMenu());
        QStringList texts;
        for (QAction* action : menu->actions())
            texts << (action->isSeparator() ? "-" : action->text());
        EXPECT_EQ(texts, (QStringList{"Show \"G\"", "-", "Online Help", "-", "Load from File", "Save to File"}));
        const QList<QAction*> actions = menu->actions();
        EXPECT_EQ(actions.at(0)->isEnabled(), c.show);
        EXPECT_TRUE(actions.at(2)->isEnabled());
        EXPECT_EQ(actions.at(4)->isEnabled(), c.files);
        EXPECT_EQ(actions.at(5)->isEnabled(), c.files);
        EXPECT_EQ(menu->title(), "G");
    }
}

// Deleting a visual item requests its window's close with its name.
TEST(WspItem, DeletionClosesTheWindow)
{
    auto* item = new TestItem("G");
    item->SetVisual(true);
    QString closed;
    QObject::connect(item, &WspItem::ShowItemRequest, [&](const QString& name, bool show) {
        if (!show)
            closed = name;
    });
    delete item;
    EXPECT_EQ(closed, "G");
}
