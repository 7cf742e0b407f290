/*
 * Tests MokModel's shared behaviour through MokTextModel, its text view, MokView's edit actions
 * and MokWidget. The model is built from a core type name, lends its object, can take a new one or
 * hand its own back, and records changes on its undo stack. The two helpers read and set an
 * Integer model's value. SetInteger goes through Edit, so each call adds one undoable step that
 * the undo and redo tests count on.
 */
#include "testmain.h"

#include "mokrel/mokmodel.h"
#include "mokrel/moktextmodel.h"
#include "mokrel/mokwidget.h"

#include "orvane/base/exception.h"
#include "orvane/base/tokenreader.h"
#include "orvane/base/tokenwriter.h"
#include "orvane/base/type.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QPlainTextEdit>
#include <QUndoStack>

#include <memory>

namespace {

// The reference dynamic_cast throws std::bad_cast when the model holds no Integer, so a wrong type
// stops the test instead of reading a wrong value.
long long IntegerOf(const MokModel& model)
{
    return dynamic_cast<const orvane::Integer&>(*model.OrvaneObject()).CValue();
}

void SetInteger(MokModel& model, long long value)
{
    // The value is captured by copy. Each call is one named Edit, and so one undo step: two calls
    // followed by two undos go from 2 back to 0.
    model.Edit("set", [value](orvane::Type& o) { dynamic_cast<orvane::Integer&>(o).CValue(value); });
}

} // namespace

// The lent pointer stays valid through edits and undo. An inserted object of the same class
// becomes the model's own object at its given address. Taking the object returns that pointer, and
// the model goes on with a fresh default one.
TEST(MokModel, LendsTakesOverAndHandsOverItsObject)
{
    MokTextModel model("Integer");
    orvane::Type* lent = model.OrvaneObject();
    ASSERT_NE(lent, nullptr);

    // Edits and undo keep the lent object's address.
    SetInteger(model, 7);
    model.UndoStack()->undo();
    EXPECT_EQ(model.OrvaneObject(), lent);

    // Ownership passes to the model at the insert and comes back through the unique_ptr below,
    // which deletes the object when the test ends.
    auto* given = new orvane::Integer(42);
    model.InsertOrvaneObject(given);
    EXPECT_EQ(model.OrvaneObject(), given);
    EXPECT_EQ(IntegerOf(model), 42);
    // The insert itself is not an undoable step.
    EXPECT_FALSE(model.UndoStack()->canUndo());

    std::unique_ptr<orvane::Type> taken(model.TakeOrvaneObject());
    EXPECT_EQ(taken.get(), given);
    ASSERT_NE(model.OrvaneObject(), nullptr);
    EXPECT_NE(model.OrvaneObject(), given);
    // The replacement is a new default Integer, so it reads 0.
    EXPECT_EQ(IntegerOf(model), 0);
}

// An Integer cannot be inserted into a String model. It is deleted, and the model ends up with a
// String at an address other than its first one.
TEST(MokModel, InsertOfAnotherClassAssignsAndDeletes)
{
    MokTextModel model("String");
    orvane::Type* own = model.OrvaneObject();
    // The integer has no string to give; it is deleted, the model keeps a string.
    model.InsertOrvaneObject(new orvane::Integer(3));
    EXPECT_NE(dynamic_cast<orvane::String*>(model.OrvaneObject()), nullptr);
    EXPECT_NE(model.OrvaneObject(), own);
}

TEST(MokModel, UnknownTypeThrows)
{
    // A type name missing from the registry fails at construction with an exception; no model is
    // built.
    EXPECT_THROW(MokTextModel("NoSuchType"), orvane::Exception);
}

// Setting the same name twice emits one NotifyNameChange, because only a real change signals.
// Assign copies the value and marks the target modified. Clear resets the value to its default and
// drops highlites.
TEST(MokModel, NameAssignAndClear)
{
    MokTextModel named("Alphabet");
    int names = 0;
    QObject::connect(&named, &MokModel::NotifyNameChange, [&] { ++names; });
    named.OrvaneName("x");
    named.OrvaneName("x");
    EXPECT_EQ(names, 1);
    EXPECT_EQ(named.OrvaneName(), "x");

    MokTextModel a("Integer");

    MokTextModel b("Integer");
    SetInteger(b, 5);
    a.Assign(b);
    EXPECT_EQ(IntegerOf(a), 5);
    EXPECT_TRUE(a.Modified());

    a.Highlite(MokElement::FromLine(1));
    a.Clear();
    EXPECT_EQ(IntegerOf(a), 0);
    EXPECT_TRUE(a.Highlites().isEmpty());
}

// NotifyModified fires only on a change of the flag: the edit gives true, Modified(true) repeats
// it silently and Modified(false) gives false, hence {true, false}.
TEST(MokModel, ModifiedFlagAndSignal)
{
    MokTextModel model("Boolean");
    QList<bool> flags;
    QObject::connect(&model, &MokModel::NotifyModified, [&](bool on) { flags << on; });
    model.Edit("set", [](orvane::Type& o) { dynamic_cast<orvane::Boolean&>(o).CValue(true); });
    EXPECT_TRUE(model.Modified());
    model.Modified(true);
    model.Modified(false);
    EXPECT_EQ(flags, QList<bool>({true, false}));
}

// Each edit undoes on its own, 2 to 1 to 0, and two redos replay both back to 2.
TEST(MokModel, UndoAndRedoOfAnEdit)
{
    MokTextModel model("Integer");
    SetInteger(model, 1);
    SetInteger(model, 2);
    model.UndoStack()->undo();
    EXPECT_EQ(IntegerOf(model), 1);
    model.UndoStack()->undo();
    EXPECT_EQ(IntegerOf(model), 0);
    model.UndoStack()->redo();
    model.UndoStack()->redo();
    EXPECT_EQ(IntegerOf(model), 2);
}

// The lambda changes the value to 99 and then throws. Edit rolls back to 4, returns false, sends
// the exception's message through ErrorMessage and pushes no step.
TEST(MokModel, FailedEditRestoresAndReports)
{
    MokTextModel model("Integer");
    SetInteger(model, 4);
    QStringList errors;
    QObject::connect(&model, &MokModel::ErrorMessage, [&](const QString& text) { errors << text; });
    bool taken = model.Edit("fail", [](orvane::Type& o) {
        dynamic_cast<orvane::Integer&>(o).CValue(99);
        throw orvane::Exception("test", "refused", 1);
    });
    EXPECT_FALSE(taken);
    EXPECT_EQ(IntegerOf(model), 4);
    EXPECT_EQ(errors, QStringList({"refused"}));
    // The one remaining step is SetInteger(model, 4).
    EXPECT_EQ(model.UndoStack()->count(), 1);
}

// The model writes and reads only its own part inside a section the caller opens and closes. A
// string with escaped quotes survives the trip, and reading does not mark the target modified.
TEST(MokModel, ReadsAndWritesItsOwnSection)
{
    MokTextModel model("String");
    model.OrvaneName("s");
    model.Edit("set", [](orvane::Type& o) { dynamic_cast<orvane::String&>(o).CValue("a \"quoted\" text"); });
    orvane::TokenWriter tw(orvane::TokenWriter::String);
    tw.WriteBegin("Value");
    model.Write(tw);
    tw.WriteEnd("Value");

    MokTextModel back("String");
    orvane::TokenReader tr(orvane::TokenReader::String, tw.Str());
    tr.ReadBegin("Value");
    back.Read(tr);
    tr.ReadEnd("Value");
    EXPECT_EQ(dynamic_cast<orvane::String&>(*back.OrvaneObject()).CValue(), "a \"quoted\" text");
    EXPECT_FALSE(back.Modified());
}

// Export then import carries the value across. An empty file name throws for both calls.
TEST(MokModel, ExportAndImportRoundTripAndEmptyNameThrows)
{
    MokTextModel model("Integer");
    SetInteger(model, -12);
    QString file = TestTempDir() + "/count.otx";
    model.ExportFile(file);

    MokTextModel back("Integer");
    back.ImportFile(file);
    EXPECT_EQ(IntegerOf(back), -12);
    // The import is an undoable edit.
    back.UndoStack()->undo();
    EXPECT_EQ(IntegerOf(back), 0);

    EXPECT_THROW(model.ExportFile(""), orvane::Exception);
    EXPECT_THROW(model.ImportFile(""), orvane::Exception);
    // A file that does not read leaves the value as it was.
    SetInteger(back, 3);
    EXPECT_THROW(back.ImportFile(TestTempDir() + "/missing.otx"), orvane::Exception);
    EXPECT_EQ(IntegerOf(back), 3);
}

TEST(MokModel, HighlitesShowAndClear)
{
    MokTextModel model("Integer");
    int changes = 0;
    QObject::connect(&model, &MokModel::NotifyHighliteChanged, [&] { ++changes; });
    model.Highlite(MokElement::FromLine(1));
    model.Highlite(MokElement::FromLine(1));
    model.Highlite(MokElement::FromState(2), true);
    EXPECT_EQ(model.Highlites().size(), 2);
    model.Highlite(MokElement::FromState(2), false);
    EXPECT_EQ(model.Highlites().size(), 1);
    model.HighliteClear();
    EXPECT_TRUE(model.Highlites().isEmpty());
    EXPECT_EQ(changes, 4);
}

// NewView gives a MokTextView bound to the model, and its editor follows edits. Editor text
// reaches the model only through FlushViews, UserApply or the view's undo action.
TEST(MokTextModel, ViewShowsEditsAndChecksTheTokenForm)
{
    MokTextModel model("Integer");
    std::unique_ptr<MokView> view(model.NewView());
    auto* text = qobject_cast<MokTextView*>(view.get());
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->Model(), &model);
    SetInteger(model, 8);
    EXPECT_TRUE(text->Editor()->toPlainText().contains("8"));

    // A flush commits what the editor holds.
    text->Editor()->setPlainText("<Integer> 17 </Integer>");
    model.FlushViews();
    EXPECT_EQ(IntegerOf(model), 17);

    // Text that does not read stays in the editor and is reported.
    int errors = 0;
    QObject::connect(&model, &MokModel::ErrorMessage, [&] { ++errors; });
    text->Editor()->setPlainText("<Integer> seventeen");
    // UserApply returns false on unreadable text and leaves both the model and the editor text
    // unchanged.
    EXPECT_FALSE(text->UserApply());
    EXPECT_EQ(errors, 1);
    EXPECT_EQ(IntegerOf(model), 17);
    EXPECT_EQ(text->Editor()->toPlainText(), "<Integer> seventeen");

    // The view's Undo first takes what the editor holds, then steps back over it.
    text->Editor()->setPlainText("<Integer> 20 </Integer>");
    // 20 is first committed as an edit and then undone to 17; redo brings 20 back.
    text->UndoAction()->trigger();
    EXPECT_EQ(IntegerOf(model), 17);
    text->RedoAction()->trigger();
    EXPECT_EQ(IntegerOf(model), 20);
}

TEST(MokTextModel, LineHighlitesShowAndClear)
{
    MokTextModel model("String");
    MokTextView view;
    view.Model(&model);
    model.Highlite(MokElement::FromLine(1));
    model.Highlite(MokElement::FromLine(40));
    EXPECT_EQ(view.Editor()->extraSelections().size(), 1);
    model.HighliteClear();
    EXPECT_TRUE(view.Editor()->extraSelections().isEmpty());
}

TEST(MokTextModel, TextTypesRoundTrip)
{
    struct Case {
        QString type;
        QString text;
    };
    // 123456789012 is beyond 32 bits, so it checks the full long long range. The string holds an
    // escaped line break.
    const Case cases[] = {{"Boolean", "<Boolean> true </Boolean>"},
                          {"Integer", "<Integer> 123456789012 </Integer>"},
                          {"String", "<String> \"line\\nbreak\" </String>"}};
    for (const Case& c : cases) {
        MokTextModel model(c.type);
        model.ApplyText(c.text);
        // Every case reuses one file name and overwrites the file.
        QString file = TestTempDir() + "/v.otx";
        model.ExportFile(file);
        MokTextModel back(c.type);
        back.ImportFile(file);
        // The type name is streamed after a failure to say which case failed.
        EXPECT_TRUE(back.OrvaneObject()->Equal(*model.OrvaneObject())) << c.type.toStdString();
    }
}

// The actions are disabled while there is no model, follow canUndo and canRedo once one is
// attached, and are disabled again when the model is removed.
TEST(MokView, EditActionsFollowTheUndoStack)
{
    MokTextModel model("Integer");
    MokTextView view;
    EXPECT_FALSE(view.UndoAction()->isEnabled());
    view.Model(&model);
    SetInteger(model, 1);
    EXPECT_TRUE(view.UndoAction()->isEnabled());
    EXPECT_FALSE(view.RedoAction()->isEnabled());
    view.UndoAction()->trigger();
    EXPECT_TRUE(view.RedoAction()->isEnabled());
    EXPECT_EQ(view.EditActions().size(), 2);
    view.Model(nullptr);
    EXPECT_FALSE(view.RedoAction()->isEnabled());
}

// The widget edits a caller-owned object. TakeOrvaneObject first commits the editor's text and
// returns that same object. After that the model no longer refers to it, so later edits leave it
// at 6.
TEST(MokWidget, EditsTheGivenObjectInPlace)
{
    orvane::Integer value(5);
    MokWidget widget(new MokTextModel("Integer"));
    widget.InsertOrvaneObject(&value);
    EXPECT_EQ(IntegerOf(*widget.Model()), 5);
    auto* text = qobject_cast<MokTextView*>(widget.View());
    ASSERT_NE(text, nullptr);
    text->Editor()->setPlainText("<Integer> 6 </Integer>");
    EXPECT_EQ(widget.TakeOrvaneObject(), &value);
    EXPECT_EQ(value.CValue(), 6);
    // Detached: further edits leave the object alone.
    SetInteger(*widget.Model(), 9);
    EXPECT_EQ(value.CValue(), 6);
}
