// One package file: its test, its flags and the colour of its row.
#include "lua/extension.h"
#include "lua/wspextensionmanager.h"

#include "extensionfixture.h"

#include "mokrel/mokstyle.h"

#include <QMenu>
#include <QWidgetAction>

using ExtensionTest = ExtensionFixture;

// An Extension built on its own, outside any pool, has the default name "Extension", cannot be
// edited, is not persistent and is visual. Setting its file fails and leaves it invalid with no
// file, and it writes no progress lines.
TEST_F(ExtensionTest, OutsideAPoolTheTestOnlyMakesItInvalid)
{
    Extension extension;
    EXPECT_EQ(extension.Name(), "Extension");
    EXPECT_EQ(extension.type(), int(TypeExtension));
    EXPECT_FALSE(extension.Flags() & Qt::ItemIsEditable);
    EXPECT_FALSE(extension.Persistent());
    EXPECT_TRUE(extension.Visual());
    // The package exists on disk, so the refusal at the next line comes from there being no pool,
    // not from a missing file.
    Package("foo.olx", "foo");
    EXPECT_FALSE(extension.ExtensionFile(mDir + "/foo.olx"));
    EXPECT_FALSE(extension.Valid());
    EXPECT_TRUE(extension.ExtensionFile().isEmpty());
    // Lines() also empties the capture, so this checks that nothing at all was written since
    // SetUp.
    EXPECT_TRUE(Lines().isEmpty());
}

// In each case a name comes from the LuaExtension tag when the pool can take it, and from the base
// name otherwise. A suffix other than ".olx" leaves the package disabled: "foo.olx_disabled" and
// "foo.txt" both give enabled false.
TEST_F(ExtensionTest, PackageTestNamesAndColoursTheRow)
{
    const struct {
        const char* file;
        QByteArray text;
        const char* name;
        bool valid;
        bool enabled;
        QStringList lines;
    } cases[] = {
        {"foo.olx", PackageText("foo"), "foo", true, true, {}},
        {"foo.olx_disabled", PackageText("foo"), "foo", true, false, {}},
        {"foo.new.olx", PackageText("bar"), "bar", true, true, {}},
        {"foo.olx", PackageText(QByteArray()), "foo", false, true, {"Test Extension: extension name not provided"}},
        {"foo.olx", "% no tag\n", "foo", false, true,
         {"Test Extension: could not read LuaExtension tag", "Test Extension: extension name not provided"}},
        // A name the pool cannot take leaves the base name, silently.
        {"foo.olx", PackageText("not-a-symbol"), "foo", true, true, {}},
        {"foo.txt", PackageText("foo"), "foo", true, false, {}},
    };
    // A fresh pool in each case, so a name taken in an earlier case cannot clash with this one.
    for (const auto& c : cases) {
        ExtensionPool pool;
        pool.FileDir(mDir);
        WriteFile(mDir + "/" + c.file, c.text);
        int properties = 0;
        QObject::connect(&pool, &WspPool::NotifyProperties, [&properties] { ++properties; });
        // The pool starts empty, so the first appended file must land in row 0.
        const int row = pool.AppendFile(c.file);
        ASSERT_EQ(row, 0) << c.file;
        Extension* extension = pool.At(row);
        EXPECT_EQ(extension->Name(), c.name) << c.file;
        EXPECT_EQ(extension->ExtensionFile(), mDir + "/" + c.file);
        EXPECT_EQ(extension->Valid(), c.valid) << c.file;
        EXPECT_EQ(extension->Enabled(), c.enabled) << c.file;
        EXPECT_EQ(Lines(), c.lines) << c.file;
        EXPECT_GE(properties, 2) << "the insertion and the test announce themselves";
        const QVariant colour = extension->data(Qt::ForegroundRole);
        // The branch order matters: an invalid package gets MokStyle::Color(5) before its enabled
        // state is looked at. A disabled valid one gets Color(3), and an enabled valid one has no
        // foreground value at all.
        if (!c.valid)
            EXPECT_EQ(colour.value<QColor>(), MokStyle::Color(5)) << c.file;
        else if (!c.enabled)
            EXPECT_EQ(colour.value<QColor>(), MokStyle::Color(3)) << c.file;
        else
            EXPECT_FALSE(colour.isValid()) << c.file;
        // Removes this case's file, so the next case sees only the file it writes itself.
        QFile::remove(mDir + "/" + c.file);
    }
}

// A second file naming "bar" falls back to its base name "two", becomes invalid and writes one
// line. A file whose base name "bar" is already taken is refused with -1. An empty name is refused
// too, and the pool keeps its two rows.
TEST_F(ExtensionTest, DoubletNameKeepsTheBaseNameAndMakesItInvalid)
{
    ExtensionPool pool;
    pool.FileDir(mDir);
    Package("one.olx", "bar");
    Package("two.olx", "bar");
    Package("bar.olx", "other");
    EXPECT_EQ(pool.AppendFile("one.olx"), 0);
    EXPECT_EQ(pool.AppendFile("two.olx"), 1);
    // Names come in row order: "bar" from one.olx, then the base name of two.olx.
    EXPECT_EQ(pool.Names(), QStringList({"bar", "two"}));
    EXPECT_FALSE(pool.At(1)->Valid());
    EXPECT_EQ(Lines(), QStringList("Test Extension: doublet extension name"));
    // "bar" is taken: a file of that base name is refused, and nothing is added.
    EXPECT_EQ(pool.AppendFile("bar.olx"), -1);
    EXPECT_EQ(pool.AppendFile(QString()), -1);
    EXPECT_EQ(pool.Size(), 2);
}

// Setting the value it already has emits nothing and leaves the pool unmodified. A real change
// emits once, marks the pool modified and turns the row to the disabled colour.
TEST_F(ExtensionTest, EnabledSignalsOnlyAChange)
{
    ExtensionPool pool;
    pool.FileDir(mDir);
    Package("foo.olx", "foo");
    Extension* extension = pool.At(pool.AppendFile("foo.olx"));
    // Clears the flag that AppendFile left, so only the Enabled calls below can set it.
    pool.Modified(false);
    int properties = 0;
    QObject::connect(extension, &WspItem::NotifyProperties, [&properties] { ++properties; });
    extension->Enabled(true);
    EXPECT_EQ(properties, 0);
    EXPECT_FALSE(pool.Modified());
    extension->Enabled(false);
    EXPECT_EQ(properties, 1);
    EXPECT_TRUE(pool.Modified());
    EXPECT_EQ(extension->data(Qt::ForegroundRole).value<QColor>(), MokStyle::Color(3));
}

TEST_F(ExtensionTest, ContextMenuHoldsThePropertiesPanel)
{
    ExtensionPool pool;
    pool.FileDir(mDir);
    Package("foo.olx_disabled", "foo");
    Extension* extension = pool.At(pool.AppendFile("foo.olx_disabled"));
    pool.Select("foo");
    // The test owns the returned menu and deletes it through the unique_ptr.
    std::unique_ptr<QMenu> menu(extension->NewContextMenu());
    EXPECT_EQ(menu->title(), "foo");
    ASSERT_EQ(menu->actions().size(), 1);
    auto* action = qobject_cast<QWidgetAction*>(menu->actions().first());
    ASSERT_TRUE(action);
    auto* panel = qobject_cast<ExtensionProperties*>(action->defaultWidget());
    ASSERT_TRUE(panel);
    // The panel shows the file as "foo.olx", without the "_disabled" suffix that the file on disk
    // has.
    EXPECT_EQ(panel->FileText(), "foo.olx");
}
