/*
 * Tests the alphabet model and its view. Edits run through the model's undo stack, and refused
 * edits push nothing onto it. An exported file imports into another model's alphabet, while that
 * model keeps its own name. The view's table lists events and renames them in place.
 */
#include "testmain.h"

#include "mokrel/mokalphabetmodel.h"
#include "mokrel/mokelementtable.h"

#include "orvane/sets/nameset.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QUndoStack>

#include <memory>

namespace {

// The names are sorted so that comparisons don't depend on the set's iteration order.
QStringList Names(const orvane::NameSet& set)
{
    QStringList names;
    for (auto it = set.Begin(); it != set.End(); ++it)
        names << QString::fromStdString(set.SymbolicName(*it));
    names.sort();
    return names;
}

} // namespace

TEST(MokAlphabetModel, EditsUndoAndRedo)
{
    MokAlphabetModel model;
    ASSERT_TRUE(model.AddEvent("start"));
    ASSERT_TRUE(model.AddEvent("stop"));
    ASSERT_TRUE(model.RenameEvent(model.Alphabet().Index("stop"), "halt"));
    EXPECT_EQ(Names(model.Alphabet()), QStringList({"halt", "start"}));
    ASSERT_TRUE(model.DeleteEvents({model.Alphabet().Index("start")}));
    EXPECT_EQ(Names(model.Alphabet()), QStringList({"halt"}));

    // Each entry is the alphabet after one more undo: the first undoes the delete, then the
    // rename, then each add.
    const QStringList back[] = {{"halt", "start"}, {"start", "stop"}, {"start"}, {}};
    for (const QStringList& names : back) {
        model.UndoStack()->undo();
        EXPECT_EQ(Names(model.Alphabet()), names);
    }
    // Four redos replay every command, so the alphabet is back at its state after the delete.
    for (int i = 0; i < 4; ++i)
        model.UndoStack()->redo();
    EXPECT_EQ(Names(model.Alphabet()), QStringList({"halt"}));

    // Refused: taken, invalid; a plain alphabet has no flags.
    EXPECT_FALSE(model.AddEvent("halt"));
    EXPECT_FALSE(model.AddEvent("two words"));
    EXPECT_FALSE(model.EventFlags());
    EXPECT_FALSE(model.EventFlag(model.Alphabet().Index("halt"), 0, true));
    // The count is still 4, so none of the refused calls pushed a command.
    EXPECT_EQ(model.UndoStack()->count(), 4);
}

TEST(MokAlphabetModel, ExportAndImportOfAlphRoundTrip)
{
    MokAlphabetModel model;
    model.OrvaneName("sigma");
    model.AddEvent("alpha");
    model.AddEvent("beta");
    QString file = TestTempDir() + "/sigma.alph";
    model.ExportFile(file);

    MokAlphabetModel back;
    back.OrvaneName("events");
    back.ImportFile(file);
    EXPECT_TRUE(back.Alphabet().Equal(model.Alphabet()));
    // Importing replaces the events but not the model's name.
    EXPECT_EQ(back.OrvaneName(), "events");
}

TEST(MokAlphabetView, ListsEventsAndRenamesInPlace)
{
    MokAlphabetModel model;
    model.AddEvent("a");
    std::unique_ptr<MokView> base(model.NewView());
    auto* view = qobject_cast<MokAlphabetView*>(base.get());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->Table()->RowCount(), 1);
    EXPECT_TRUE(view->Table()->isColumnHidden(1));
    view->UserAddEvent();
    EXPECT_EQ(view->Table()->RowCount(), 2);

    QList<MokElement> clicks;
    QObject::connect(&model, &MokModel::MouseClick, [&](const MokElement& e) { clicks << e; });
    // The row is looked up from the event itself, since after UserAddEvent the test does not fix
    // the row order.
    int row = view->Table()->RowOf(MokElement::FromEvent(model.Alphabet().Index("a")));
    view->Table()->model()->setData(view->Table()->model()->index(row, 0), "b");
    QApplication::processEvents();
    EXPECT_TRUE(model.Alphabet().Exists("b"));
    EXPECT_FALSE(model.Alphabet().Exists("a"));
    // Emitting clicked acts as a user click on row 0, which must reach the model's MouseClick
    // once, as an event element.
    emit view->Table()->clicked(view->Table()->model()->index(0, 0));
    ASSERT_EQ(clicks.size(), 1);
    EXPECT_EQ(clicks[0].Type(), MokElement::EEvent);
}
