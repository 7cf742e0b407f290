/*
 * Exercises WspVariable, an item holding one ORVANE value of a named type, with a model for an
 * editor when it is visual. The tests cover type changes that carry the value across, fall-backs
 * for unknown types and failed carries, and switching the model off and on. They also cover
 * handing over an object and committing it (also from a worker thread), the name-and-value text of
 * the table, assignment, clearing, script state, the context menu, and a window following a type
 * change. The size checks show that NewGenerator's value holds two states.
 */
#include "variablefixture.h"
#include "signalrecorder.h"
#include "testitem.h"

#include "workspace/wspitemview.h"
#include "workspace/wspitemwindow.h"

#include "mokrel/mokmodel.h"
#include "mokrel/mokview.h"
#include "orvane/base/exception.h"
#include "orvane/base/registry.h"
#include "orvane/base/type.h"

#include <QMenu>
#include <QPointer>
#include <QThread>

#include <atomic>
#include <thread>

namespace {

// A core type whose assignment always fails, to drive the failure of a type change.
class FailingAssign : public orvane::Type {
public:
    // New and Copy yield fresh objects, so a holder of this type can be built; only assignment
    // into it throws.
    Type* New() const override { return new FailingAssign; }
    Type* Copy() const override { return new FailingAssign; }

protected:
    void DoAssign(const Type&) override { throw orvane::Exception("FailingAssign", "cannot assign"); }
};
orvane::AutoRegisterType<FailingAssign> gRegisterFailingAssign("TestFailingAssign");

void RegisterFailingModel()
{
    // Registers a text model, so a visual variable of this type can get a model. The check stops
    // repeated calls from registering the name twice.
    if (!MokTypeRegistry::Exists("TestFailingAssign"))
        MokTypeRegistry::RegisterModel("TestFailingAssign",
                                       [] { return static_cast<MokModel*>(new MokTextModel("TestFailingAssign")); });
}

} // namespace

using WspVariableTest = VariableTest;

TEST_F(WspVariableTest, NewVariableHoldsNothing)
{
    WspVariable variable;
    EXPECT_TRUE(variable.OrvaneType().isEmpty());
    EXPECT_EQ(variable.OrvaneObject(), nullptr);
    EXPECT_EQ(variable.Model(), nullptr);
    EXPECT_TRUE(variable.Persistent());
    EXPECT_TRUE(variable.Visual());
    EXPECT_EQ(variable.ScriptState(), WspVariable::ScriptDefined);
    EXPECT_FALSE(variable.ScriptReady());
    EXPECT_EQ(variable.type(), int(TypeWspVariable));
}

// Every change of type builds the new holder and carries the value as far as the classes
// allow; elementary variables are persistent and never visual.
TEST_F(WspVariableTest, TypeChanges)
{
    struct Case {
        const char* from;
        bool visual;
        const char* to;
        bool visualAfter;
        bool generatorKept;  // the two states of the generator value survive
    };
    // Only Generator and System carry the two states across. Elementary targets end non-visual
    // whatever the start, and a visual Generator stays visual as System.
    const Case cases[] = {
        {"Generator", true, "System", true, true},   {"Generator", false, "System", false, true},
        {"System", true, "Generator", true, true},   {"Generator", true, "Integer", false, false},
        {"Generator", false, "Boolean", false, false}, {"Integer", false, "Generator", false, false},
        {"String", false, "System", false, false},   {"Integer", false, "String", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.from) + " -> " + c.to + (c.visual ? " visual" : " plain"));
        WspVariable variable;
        variable.Name("G");
        variable.Visual(c.visual);
        variable.OrvaneType(c.from);
        // Elementary types begin with a value of their own. Only the others get the two-state
        // generator, committed so the model holds it.
        if (!WspVariable::Elementary(c.from)) {
            variable.OrvaneObject(NewGenerator());
            variable.Commit();
        }
        // Created after the setup, so it records only requests emitted by the type change.
        SignalRecorder shows(&variable, &WspItem::ShowItemRequest);
        // Cleared so the check below proves that the type change sets it.
        variable.Modified(false);
        variable.OrvaneType(c.to);

        EXPECT_EQ(variable.OrvaneType(), c.to);
        EXPECT_EQ(variable.Visual(), c.visualAfter);
        EXPECT_EQ(variable.Model() != nullptr, c.visualAfter);
        EXPECT_TRUE(variable.Modified());
        ASSERT_NE(variable.OrvaneObject(), nullptr);
        EXPECT_EQ(orvane::OrvaneTypeName(*variable.OrvaneObject()), c.to);
        if (!WspVariable::Elementary(c.to)) {
            EXPECT_EQ(variable.OrvaneObject()->Name(), "G");
        }
        if (c.visualAfter) {
            EXPECT_EQ(variable.Model()->OrvaneObject(), variable.OrvaneObject());
        }
        if (WspVariable::Elementary(c.to)) {
            EXPECT_TRUE(variable.Persistent());
            // A visual variable asks for its window to close before its model goes.
            EXPECT_EQ(shows.size(), c.visual ? 1 : 0);
        }
        // For example, Generator to System keeps a generator of size 2, while Integer to Generator
        // fails the size check.
        auto* generator = GeneratorOf(&variable);
        EXPECT_EQ(generator && generator->Size() == 2, c.generatorKept);
    }
}

TEST_F(WspVariableTest, SameTypeChangesNothingAndUnknownTypeKeepsTheObject)
{
    ConsoleCapture console;
    WspVariable variable;
    variable.Name("G");
    variable.OrvaneType("Generator");
    MokModel* model = variable.Model();
    variable.Modified(false);
    // Setting the same type again keeps the model, leaves Modified false and prints nothing.
    variable.OrvaneType("Generator");
    EXPECT_EQ(variable.Model(), model);
    EXPECT_FALSE(variable.Modified());
    EXPECT_TRUE(console.mLines.empty());

    // The unknown name is stored and warned about once, but the old object and model stay.
    variable.OrvaneType("NoSuchType");
    EXPECT_EQ(variable.Model(), model);
    EXPECT_EQ(variable.OrvaneType(), "NoSuchType");
    EXPECT_EQ(variable.HelpPage(), "reference/");
    ASSERT_EQ(console.mLines.size(), 1u);
    EXPECT_EQ(console.mLines[0], "ORVANE_WARNING:   WspVariable::Allocate(): invalid type \"NoSuchType\"\n");

    WspVariable fresh;
    fresh.OrvaneType("NoSuchType");
    EXPECT_EQ(fresh.OrvaneObject(), nullptr);
}

// A value that cannot be carried into the new type is dropped with a warning; the
// variable ends with a fresh value of the new type, with and without a model.
TEST_F(WspVariableTest, FailedCarryDropsTheValue)
{
    RegisterFailingModel();
    for (bool visual : {false, true}) {
        SCOPED_TRACE(visual ? "visual" : "plain");
        ConsoleCapture console;
        WspVariable variable;
        variable.Name("G");
        variable.Visual(visual);
        variable.OrvaneType("TestFailingAssign");
        // Clears the setup's output, so the one line checked below comes from the last change.
        console.mLines.clear();
        // The new holder's own type fails to take any value.
        variable.OrvaneType("Generator");
        variable.OrvaneObject(NewGenerator());
        variable.Commit();
        // The generator cannot be assigned into the new FailingAssign holder. The exception must
        // not escape: the value is dropped with one warning, and the variable ends with a fresh
        // FailingAssign, with a model only when visual.
        EXPECT_NO_THROW(variable.OrvaneType("TestFailingAssign"));
        ASSERT_NE(variable.OrvaneObject(), nullptr);
        EXPECT_NE(dynamic_cast<FailingAssign*>(variable.OrvaneObject()), nullptr);
        EXPECT_EQ(variable.Model() != nullptr, visual);
        ASSERT_EQ(console.mLines.size(), 1u);
        EXPECT_NE(console.mLines[0].find("dropping the value of \"G\""), std::string::npos);
    }
}

TEST_F(WspVariableTest, VisualSwitchKeepsTheValue)
{
    WspVariable variable;
    variable.Name("G");
    variable.OrvaneType("Generator");
    variable.OrvaneObject(NewGenerator());
    variable.Commit();
    // Turning the model off keeps the two states; turning it on again builds a model over the same
    // object.
    variable.Visual(false);
    EXPECT_EQ(variable.Model(), nullptr);
    ASSERT_NE(GeneratorOf(&variable), nullptr);
    EXPECT_EQ(GeneratorOf(&variable)->Size(), 2u);
    variable.Visual(true);
    ASSERT_NE(variable.Model(), nullptr);
    EXPECT_EQ(variable.Model()->OrvaneObject(), variable.OrvaneObject());
    EXPECT_EQ(GeneratorOf(&variable)->Size(), 2u);

    // Elementary values never get a model, so the request is ignored.
    WspVariable number;
    number.OrvaneType("Integer");
    number.Visual(true);
    EXPECT_FALSE(number.Visual());
}

TEST_F(WspVariableTest, HandingOverWhatItHoldsDoesNothing)
{
    for (bool visual : {false, true}) {
        WspVariable variable;
        variable.Name("G");
        variable.Visual(visual);
        variable.OrvaneType("Generator");
        variable.OrvaneObject(NewGenerator());
        orvane::Type* held = variable.OrvaneObject();
        // Handing back the object already held, before and after the commit, must neither free nor
        // replace it.
        variable.OrvaneObject(held);
        variable.Commit();
        variable.OrvaneObject(variable.OrvaneObject());
        ASSERT_NE(GeneratorOf(&variable), nullptr);
        EXPECT_EQ(GeneratorOf(&variable)->Size(), 2u);
    }
}

TEST_F(WspVariableTest, HandOverAndCommitIntoTheModel)
{
    WspVariable variable;
    variable.Name("G");
    variable.OrvaneType("Generator");
    orvane::vGenerator* value = NewGenerator("other");
    // The handed-over object takes the variable's name and is served to readers until Commit moves
    // it into the model.
    variable.OrvaneObject(value);
    // Until the commit readers get the handed-over object.
    EXPECT_EQ(variable.OrvaneObject(), value);
    EXPECT_EQ(value->Name(), "G");
    variable.Modified(false);
    variable.Commit();
    EXPECT_TRUE(variable.Modified());
    EXPECT_EQ(variable.OrvaneObject(), variable.Model()->OrvaneObject());
    EXPECT_EQ(GeneratorOf(&variable)->Size(), 2u);
}

// A value replaced in a worker stays readable by the GUI until the commit, and tool-tip
// and commit requests made there run in the GUI thread.
TEST_F(WspVariableTest, WorkerHandOverWaitsForTheGuiThread)
{
    WspVariable variable;
    variable.Name("n");
    variable.OrvaneType("Integer");
    variable.Value(1);
    orvane::Type* first = variable.OrvaneObject();
    std::atomic<bool> tipInGui{false};
    // The variable is the receiver, so an emission from the worker is queued and runs in the GUI
    // thread during ProcessEvents.
    QObject::connect(&variable, &WspItem::NotifyModified, &variable, [&] {
        tipInGui = QThread::currentThread() == QCoreApplication::instance()->thread();
    });
    std::thread worker([&] {
        // The hand-over, tool tip and commit all run in the worker. The old Integer stays alive
        // afterwards, so it still reads 1.
        variable.OrvaneObject(new orvane::Integer(2));
        variable.ToolTip();
        variable.Commit();
    });
    worker.join();
    // The GUI thread may still read the value it saw before the hand-over.
    EXPECT_EQ(dynamic_cast<orvane::Integer*>(first)->CValue(), 1);
    EXPECT_EQ(variable.IntegerValue(), 2);
    // The new value is readable at once, but the flag is set only when the GUI thread processes
    // the queued commit.
    variable.Modified(false);
    ProcessEvents();
    EXPECT_TRUE(variable.Modified());
    EXPECT_TRUE(tipInGui);
    EXPECT_EQ(variable.data(Qt::ToolTipRole).toString(), "Integer [=2]");
}

TEST_F(WspVariableTest, ElementaryValuesInTheTable)
{
    WspVariablePool pool;
    ASSERT_EQ(pool.InsertType(0, "Integer"), 0);
    WspVariable& n = *pool.At(0);
    n.Name("n");
    n.Value(7);
    // Elementary variables show as name, four spaces and [=value], in both roles.
    EXPECT_EQ(n.DisplayText(), "n    [=7]");
    EXPECT_EQ(n.data(Qt::EditRole).toString(), "n    [=7]");
    // Edited text is parsed as name [=value]. A number is taken; a non-number is refused.
    n.setData("n [=12]", Qt::EditRole);
    EXPECT_EQ(n.IntegerValue(), 12);
    // Not a number: refused, the value stays.
    n.setData("n [=abc]", Qt::EditRole);
    EXPECT_EQ(n.IntegerValue(), 12);
    n.Value(3);
    // A missing bracket, no bracket at all or an empty value changes neither the value nor the
    // name.
    for (const char* text : {"n [=5", "n 5", "n [=]"}) {
        n.setData(text, Qt::EditRole);
        EXPECT_EQ(n.IntegerValue(), 3) << text;
        EXPECT_EQ(n.Name(), "n") << text;
    }
    // One valid edit can rename the variable and set its value.
    n.setData("m [=5]", Qt::EditRole);
    EXPECT_EQ(n.IntegerValue(), 5);
    EXPECT_EQ(n.Name(), "m");
    // An Integer variable ignores values of other kinds.
    n.Value(true);
    n.Value("text");
    EXPECT_EQ(n.IntegerValue(), 5);

    WspVariable b;
    b.Name("b");
    b.OrvaneType("Boolean");
    b.Value(true);
    EXPECT_EQ(b.DisplayText(), "b    [=True]");
    // Only True or False, in any case, are accepted; other words leave the value unchanged.
    b.setData("b [=maybe]", Qt::EditRole);
    EXPECT_TRUE(b.BooleanValue());
    b.setData("b [=FALSE]", Qt::EditRole);
    EXPECT_EQ(b.DisplayText(), "b    [=False]");
    EXPECT_EQ(b.ToolTip(), "Boolean [=False]");

    WspVariable s;
    s.Name("s");
    s.OrvaneType("String");
    // Spaces are trimmed and runs of them collapsed, so "  a   b  " becomes "a b".
    s.setData("s [=  a   b  ]", Qt::EditRole);
    EXPECT_EQ(s.StringValue(), "a b");
    s.Value("abc");
    EXPECT_EQ(s.DisplayText(), "s    [=abc]");
    EXPECT_TRUE(s.ValueFromText("x"));

    WspVariable g;
    g.Name("G");
    g.OrvaneType("Generator");
    // Non-elementary variables show only their name, take no value from text and have an HTML tool
    // tip.
    EXPECT_EQ(g.DisplayText(), "G");
    EXPECT_FALSE(g.ValueFromText("1"));
    EXPECT_TRUE(g.ToolTip().startsWith("<p>Generator: "));
}

TEST_F(WspVariableTest, ClearValueAndAssign)
{
    WspVariable none;
    none.ClearValue();
    EXPECT_EQ(none.OrvaneObject(), nullptr);

    WspVariable visual;
    visual.Name("G");
    visual.OrvaneType("Generator");
    visual.OrvaneObject(NewGenerator());
    visual.Commit();

    WspVariable plain;
    plain.Name("H");
    plain.Visual(false);
    plain.OrvaneType("Generator");
    plain.Modified(false);
    // Assign copies the two states but keeps the target's name H. Assigning into the plain H
    // leaves Modified unset, while assigning into the visual K sets it.
    plain.Assign(&visual);
    EXPECT_EQ(GeneratorOf(&plain)->Size(), 2u);
    EXPECT_EQ(plain.OrvaneObject()->Name(), "H");
    EXPECT_FALSE(plain.Modified());

    WspVariable target;
    target.Name("K");
    target.OrvaneType("Generator");
    target.Modified(false);
    target.Assign(&plain);
    EXPECT_EQ(GeneratorOf(&target)->Size(), 2u);
    EXPECT_TRUE(target.Modified());

    // ClearValue empties the generator but keeps the object and its name.
    visual.ClearValue();
    ASSERT_NE(GeneratorOf(&visual), nullptr);
    EXPECT_EQ(GeneratorOf(&visual)->Size(), 0u);
    EXPECT_EQ(visual.OrvaneObject()->Name(), "G");
}

TEST_F(WspVariableTest, ScriptKeptMakesPersistent)
{
    WspVariable variable;
    variable.OrvaneType("Generator");
    variable.Persistent(false);
    // Being kept by a script forces the variable persistent. Clear then sets the script state to
    // ScriptUnknown and drops the object.
    variable.ScriptState(WspVariable::ScriptKept);
    EXPECT_TRUE(variable.Persistent());
    variable.Clear();
    EXPECT_EQ(variable.ScriptState(), WspVariable::ScriptUnknown);
    EXPECT_EQ(variable.OrvaneObject(), nullptr);
}

TEST_F(WspVariableTest, ContextMenuEntries)
{
    WspVariable g;
    g.Name("G");
    g.OrvaneType("Generator");
    std::unique_ptr<QMenu> menu(g.NewContextMenu());
    QStringList texts;
    // Separators and untitled actions are skipped before the texts are compared.
    for (QAction* action : menu->actions())
        if (!action->isSeparator() && !action->text().isEmpty())
            texts << action->text();
    EXPECT_EQ(texts, (QStringList{"Show \"G\"", "Show Statistics", "Help on Generator", "Load from File ...",
                                  "Save to File ...", "Import ORVANE File ...", "Export ORVANE File ..."}));

    WspVariable n;
    n.Name("n");
    n.OrvaneType("Integer");
    std::unique_ptr<QMenu> elementary(n.NewContextMenu());
    // An elementary variable's menu opens with its display text as a disabled entry.
    EXPECT_EQ(elementary->actions().first()->text(), n.DisplayText());
    EXPECT_FALSE(elementary->actions().first()->isEnabled());
}

// An open window follows a change of type onto the new model; none shows the old one.
TEST_F(WspVariableTest, OpenWindowFollowsTheNewModel)
{
    WspVariablePool pool;
    WspVariable* variable = pool.At(pool.InsertType(0, "Generator"));
    // QPointer tracks the window, so the final delete is harmless if the window has already gone.
    QPointer<WspItemWindow> window = new WspItemWindow(variable);
    auto* editor = qobject_cast<MokView*>(window->View()->MainWidget());
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->Model(), variable->Model());
    // A type change replaces the model, and the open editor must show the new one.
    variable->OrvaneType("System");
    editor = qobject_cast<MokView*>(window->View()->MainWidget());
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->Model(), variable->Model());
    SignalRecorder closes(&pool, &WspPool::ShowItemRequest);
    pool.Erase(variable->Name());
    ASSERT_GE(closes.size(), 1);
    // Erasing the variable makes the pool emit a request whose second argument is false.
    EXPECT_FALSE(closes[0][1].toBool());
    delete window;
}
