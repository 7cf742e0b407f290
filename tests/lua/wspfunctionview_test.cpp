// The function's window: its menus' lists, and the name editor of the properties.
#include "functionfixture.h"

#include "lua/wspfunctionview.h"
#include "workspace/wspitemwindow.h"

#include "mokrel/mokview.h"

#include <QAction>
#include <QLineEdit>

TEST_F(FunctionTest, ViewListsTheEditorsActionsWithLoadAndSave)
{
    WspFunction* function = Add("Viewed", "function Viewed() end");
    WspItemWindow window(function);
    auto* view = qobject_cast<WspFunctionView*>(window.View());
    ASSERT_TRUE(view);
    auto* editor = qobject_cast<MokView*>(view->MainWidget());
    ASSERT_TRUE(editor);
    const QList<QAction*> edit = view->EditActions();
    // The view's list begins with seven entries of its own, undo and redo, a separator, cut and
    // the entries up to the separator at index 6, and is as long as those seven plus the editor's
    // own edit list.
    ASSERT_EQ(edit.size(), 7 + editor->EditActions().size());
    EXPECT_EQ(edit.at(0), editor->UndoAction());
    EXPECT_EQ(edit.at(1), editor->RedoAction());
    EXPECT_TRUE(edit.at(2)->isSeparator());
    EXPECT_EQ(edit.at(3), editor->CutAction());
    EXPECT_TRUE(edit.at(6)->isSeparator());

    // The file action texts carry the item's name when they are asked for, so after the rename the
    // save entry reads "Renamed" without the view being made again.
    EXPECT_EQ(view->FileActions().at(0)->text(), "&Load Viewed from file ...");
    function->Name("Renamed");
    EXPECT_EQ(view->FileActions().at(1)->text(), "Save Renamed &to file ...");
}

TEST_F(FunctionTest, PropertiesRenameAndRestoreARefusedName)
{
    WspFunction* function = Add("Named", "");
    Add("Other", "");
    WspFunctionProperties properties(&mPool);
    // Until Connect names an item, the editor shows a placeholder and is read-only.
    EXPECT_EQ(properties.NameEdit()->text(), "< no item >");
    EXPECT_TRUE(properties.NameEdit()->isReadOnly());
    properties.Connect("Named");
    EXPECT_FALSE(properties.NameEdit()->isReadOnly());

    const struct {
        const char* mTyped;
        const char* mName;
    } cases[] = {{"Other", "Named"}, {"Registered", "Named"}, {"Fresh", "Fresh"}};
    for (const auto& c : cases) {
        properties.NameEdit()->setText(c.mTyped);
        emit properties.NameEdit()->editingFinished();
        EXPECT_EQ(function->Name(), c.mName) << c.mTyped;
        EXPECT_EQ(properties.NameEdit()->text(), c.mName) << c.mTyped;
    }
    // Once the connected item is erased, Update returns the editor to the unconnected placeholder.
    mPool.Erase("Fresh");
    properties.Update();
    EXPECT_EQ(properties.NameEdit()->text(), "< no item >");
    EXPECT_TRUE(properties.NameEdit()->isReadOnly());
}
