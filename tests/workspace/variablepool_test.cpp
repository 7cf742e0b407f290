/*
 * Exercises WspVariablePool through the VariableTest fixture: inserting variables by row, name or
 * type, retyping them, resetting script states, passing highlights and mouse clicks between the
 * pool and each variable's model, writing and reading the pool section, and the context menu and
 * properties that a browser shows. Each test builds its own pool. ChooseLater registers the menu
 * choice before RunContextMenu or ContextMenu is called, because the choice is made while that
 * call is still running. PoolRoundTrip, Words and NoteTexts write text to a file, read it into a
 * pool and write it back, then compare the two as token words and read notes.
 */
#include "variablefixture.h"
#include "signalrecorder.h"
#include "testitem.h"
#include "testmain.h"
#include "userdriver.h"

#include "workspace/wsppoolview.h"
#include "workspace/wspvariablepoolbrowser.h"
#include "workspace/wspvariableproperties.h"

#include "mokrel/mokmodel.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QTimer>

using WspVariablePoolTest = VariableTest;

// The int-only Insert(0) creates a typed variable: type "System", a numbered name "System_1" and a
// model. The QString forms create untyped variables.
TEST_F(WspVariablePoolTest, InsertByTypeAndByName)
{
    WspVariablePool pool;
    EXPECT_EQ(pool.Title(), "Variables");
    EXPECT_EQ(pool.Label(), "VariablePool");
    EXPECT_EQ(pool.Insert(0), 0);
    ASSERT_NE(pool.At(0), nullptr);
    EXPECT_EQ(pool.At(0)->Name(), "System_1");
    EXPECT_EQ(pool.At(0)->OrvaneType(), "System");
    EXPECT_NE(pool.At(0)->Model(), nullptr);

    // The generic (row, name) form stays what it is.
    EXPECT_EQ(pool.Append("x"), 1);
    EXPECT_EQ(pool.At(1)->Name(), "x");
    // The explicit QString selects the name overload. A bare int, as in Insert(0) above, creates a
    // System variable instead.
    EXPECT_EQ(pool.Insert(0, QString("y")), 0);
    EXPECT_EQ(pool.At("y")->OrvaneType(), "");

    // InsertType puts a row below 0 at the top and a row past the end at the bottom. Here -3 lands
    // at row 0 and 99 at Size() - 1.
    EXPECT_EQ(pool.InsertType(-3, "Integer"), 0);
    EXPECT_EQ(pool.At(0)->OrvaneType(), "Integer");
    EXPECT_TRUE(pool.At(0)->Name().startsWith("Integer_"));
    const int last = pool.InsertType(99, "Alphabet");
    EXPECT_EQ(last, pool.Size() - 1);

    auto* other = new TestItem("t");
    // A TestItem is refused by this pool. The call returns -1 and leaves Pool() null, so the test
    // still owns the item and deletes it itself.
    EXPECT_EQ(pool.InsertItem(0, other), -1);
    EXPECT_EQ(other->Pool(), nullptr);
    delete other;
    EXPECT_EQ(pool.At("t"), nullptr);
    // A row past the end gives null rather than an error.
    EXPECT_EQ(pool.At(99), nullptr);
}

// Retyping by name fails for an unknown name. Naming the current type keeps the model and marks
// nothing modified. A different type replaces it.
TEST_F(WspVariablePoolTest, OrvaneTypeByName)
{
    WspVariablePool pool;
    pool.InsertType(0, "Generator");
    WspVariable* variable = pool.At(0);
    EXPECT_FALSE(pool.OrvaneType("nobody", "Integer"));
    MokModel* model = variable->Model();
    // Modified is cleared first, so the next checks prove that a same-type call sets nothing.
    variable->Modified(false);
    EXPECT_TRUE(pool.OrvaneType(variable->Name(), "Generator"));
    EXPECT_EQ(variable->Model(), model);
    EXPECT_FALSE(variable->Modified());
    EXPECT_TRUE(pool.OrvaneType(variable->Name(), "Integer"));
    EXPECT_EQ(variable->OrvaneType(), "Integer");
}

// Each case appends a Generator variable, sets the listed flags and gives it ScriptFromOperation,
// or ScriptKept for the kept case. ResetScriptStates must then give: ScriptDefined when persistent
// (linked or not) or when only shown, ScriptFromFile when linked but not persistent, ScriptKept
// unchanged, and ScriptUnknown otherwise.
TEST_F(WspVariablePoolTest, ResetScriptStates)
{
    struct Case {
        const char* what;
        bool persistent;
        bool linked;
        bool shown;
        bool kept;
        int state;
        bool ready;
    };
    const Case cases[] = {
        {"persistent", true, false, false, false, WspVariable::ScriptDefined, true},
        {"persistent and linked", true, true, false, false, WspVariable::ScriptDefined, true},
        {"linked", false, true, false, false, WspVariable::ScriptFromFile, false},
        {"linked and shown", false, true, true, false, WspVariable::ScriptFromFile, false},
        {"shown", false, false, true, false, WspVariable::ScriptDefined, true},
        {"nothing", false, false, false, false, WspVariable::ScriptUnknown, false},
        {"kept", false, false, false, true, WspVariable::ScriptKept, true},
    };
    WspVariablePool pool;
    for (const Case& c : cases) {
        WspVariable* variable = pool.At(pool.InsertType(pool.Size(), "Generator"));
        variable->Persistent(c.persistent);
        if (c.linked)
            variable->Filename("G.mok");
        variable->Shown(c.shown);
        variable->ScriptState(c.kept ? WspVariable::ScriptKept : WspVariable::ScriptFromOperation);
        // Readiness starts as the opposite of the expected value, so a passing check proves the
        // reset wrote it.
        variable->ScriptReady(!c.ready);
    }
    pool.ResetScriptStates();
    // Rows match the cases because each variable was appended at Size() in order.
    for (int row = 0; row < pool.Size(); ++row) {
        const Case& c = cases[row];
        EXPECT_EQ(pool.At(row)->ScriptState(), c.state) << c.what;
        EXPECT_EQ(pool.At(row)->ScriptReady(), c.ready) << c.what;
    }
}

// New Generator variables are visual here. Only the third is made non-visual, and an unknown name
// is ignored without failing.
TEST_F(WspVariablePoolTest, HighlitesReachVisualVariablesOnly)
{
    WspVariablePool pool;
    WspVariable* visual = pool.At(pool.InsertType(0, "Generator"));
    WspVariable* other = pool.At(pool.InsertType(1, "Generator"));
    WspVariable* plain = pool.At(pool.InsertType(2, "Generator"));
    plain->Visual(false);
    const MokElement state = MokElement::FromState(1);
    pool.Highlite(visual->Name(), state);
    pool.Highlite(other->Name(), state);
    pool.Highlite(plain->Name(), state);
    pool.Highlite("nobody", state);
    EXPECT_TRUE(visual->Model()->Highlites().contains(state));
    // A false third argument removes that one highlight again, which leaves the set empty.
    pool.Highlite(visual->Name(), state, false);
    EXPECT_TRUE(visual->Model()->Highlites().isEmpty());
    pool.Highlite(visual->Name(), state);
    // Clearing a named variable, even a non-visual one, touches only that variable's highlights.
    pool.HighliteClear(plain->Name());
    EXPECT_FALSE(visual->Model()->Highlites().isEmpty());
    pool.HighliteClear(other->Name());
    EXPECT_TRUE(other->Model()->Highlites().isEmpty());
    EXPECT_FALSE(visual->Model()->Highlites().isEmpty());
    // With no name, every variable's highlights are cleared.
    pool.HighliteClear();
    EXPECT_TRUE(visual->Model()->Highlites().isEmpty());
}

// The pool re-emits a model's clicks with the variable's name at emit time. After the rename the
// clicks carry "Plant", not the generated name.
TEST_F(WspVariablePoolTest, MouseClicksCarryTheCurrentName)
{
    WspVariablePool pool;
    WspVariable* variable = pool.At(pool.InsertType(0, "Generator"));
    SignalRecorder clicks(&pool, &WspVariablePool::MouseClick);
    SignalRecorder doubles(&pool, &WspVariablePool::MouseDoubleClick);
    ASSERT_TRUE(pool.Rename(variable->Name(), "Plant"));
    emit variable->Model()->MouseClick(MokElement::FromEvent(3));
    emit variable->Model()->MouseDoubleClick(MokElement::FromEvent(4));
    ASSERT_EQ(clicks.size(), 1);
    EXPECT_EQ(clicks[0][0].toString(), "Plant");
    EXPECT_EQ(clicks[0][1].value<MokElement>(), MokElement::FromEvent(3));
    ASSERT_EQ(doubles.size(), 1);
    EXPECT_EQ(doubles[0][1].value<MokElement>(), MokElement::FromEvent(4));
}

// The pool section holds one record a variable; reading replaces the pool's variables.
TEST_F(WspVariablePoolTest, PoolSectionRoundTrip)
{
    // The first scope writes a Generator "G" with committed content and an Integer "n" = 4, then
    // closes the writer so the file is complete before it is read.
    const QString file = TestTempDir() + "/proj.pro";
    {
        WspVariablePool pool;
        pool.InsertType(0, "Generator");
        pool.At(0)->Name("G");
        pool.At(0)->OrvaneObject(NewGenerator());
        pool.At(0)->Commit();
        pool.InsertType(1, "Integer");
        pool.At(1)->Name("n");
        pool.At(1)->Value(4);
        orvane::TokenWriter writer(MokStyle::LfnFromQStr(file));
        pool.Write(writer);
        writer.Close();
    }
    WspVariablePool pool;
    // "old" is present before the read, so the exact name list proves that Read replaces the
    // variables rather than adding to them.
    pool.Append("old");
    orvane::TokenReader reader(MokStyle::LfnFromQStr(file));
    pool.Read(reader);
    ASSERT_EQ(pool.Names(), (QStringList{"G", "n"}));
    EXPECT_EQ(GeneratorOf(pool.At("G"))->Size(), 2u);
    EXPECT_EQ(pool.At("n")->IntegerValue(), 4);
    // The display text shows the value after the name, as "n    [=4]".
    EXPECT_EQ(pool.At("n")->DisplayText(), "n    [=4]");
}

namespace {

// Chooses an entry of the context menu once it runs: path names the entries, the ones
// before the last being submenus.
void ChooseLater(const QStringList& path)
{
    // For a submenu path, the next step is registered before the submenu pops up, so the hook is
    // ready when it opens. The last entry is made active and triggered with a Return key press. If
    // no entry matches, the menu is closed and the missing text is reported as a failure.
    UserDriver::WhenMenuOpens([path](QWidget*) {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        for (QAction* action : menu->actions()) {
            if (action->text() != path.first())
                continue;
            if (path.size() > 1) {
                ChooseLater(path.mid(1));
                menu->setActiveAction(action);
                action->menu()->popup(menu->pos());
                return;
            }
            menu->setActiveAction(action);
            QKeyEvent key(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            QApplication::sendEvent(menu, &key);
            return;
        }
        menu->close();
        ADD_FAILURE() << "no entry " << path.first().toStdString();
    });
}

} // namespace

// Size trace: three variables, then Boolean appended with no name (4), Alphabet inserted at the
// third variable's row so that variable moves to row 3 (5), G duplicated into row 1 just after it
// (6), and G deleted (5).
TEST_F(WspVariablePoolTest, ContextMenu)
{
    WspVariablePool pool;
    WspVariable* g = pool.At(pool.InsertType(0, "Generator"));
    g->Name("G");
    g->OrvaneObject(NewGenerator());
    g->Commit();
    // G is made a plant so that the duplicate can show the flag is not copied. The copy stays
    // visual and carries the generator's two entries.
    g->Plant(true);
    pool.InsertType(1, "Integer");
    pool.InsertType(2, "Integer");

    ChooseLater({"Insert Variable", "Boolean"});
    pool.RunContextMenu(QPoint(10, 10));
    ASSERT_EQ(pool.Size(), 4);
    EXPECT_EQ(pool.At(3)->OrvaneType(), "Boolean");

    const QString third = pool.At(2)->Name();
    ChooseLater({"Insert Variable", "Alphabet"});
    pool.RunContextMenu(QPoint(10, 10), third);
    EXPECT_EQ(pool.At(2)->OrvaneType(), "Alphabet");
    EXPECT_EQ(pool.At(3)->Name(), third);

    ChooseLater({"Duplicate Variable"});
    pool.RunContextMenu(QPoint(10, 10), "G");
    WspVariable* copy = pool.At(1);
    ASSERT_EQ(copy->OrvaneType(), "Generator");
    EXPECT_NE(copy->Name(), "G");
    EXPECT_TRUE(copy->Visual());
    EXPECT_FALSE(copy->Plant());
    EXPECT_EQ(GeneratorOf(copy)->Size(), 2u);

    ChooseLater({"Delete Variable"});
    pool.RunContextMenu(QPoint(10, 10), "G");
    EXPECT_EQ(pool.At("G"), nullptr);
    EXPECT_EQ(pool.Size(), 5);
}

// What looks selected in the table (the selected rows and the current one) is what the
// properties show: after the context menu, which clears the selection, and after an item
// window of a variable becomes active.
TEST_F(WspVariablePoolTest, PropertiesShowWhatLooksSelected)
{
    // The check lambda joins the selected names with the current row's name, drops a repeat, and
    // compares the result with both the expected text and the properties name edit. The name edit
    // shows "< no item >" when nothing looks selected.
    WspVariablePool pool;
    for (const char* name : {"A", "B"})
        pool.At(pool.InsertType(pool.Size(), "Generator"))->Name(name);
    WspVariablePoolBrowser browser(&pool);
    browser.show();
    WspPoolView* view = browser.PoolView();
    auto check = [&](const QString& name, WspPoolView* table = nullptr) {
        table = table ? table : browser.PoolView();
        QStringList looks = pool.SelectedNames();
        if (table->currentIndex().isValid())
            looks << pool.At(table->currentIndex().row())->Name();
        looks.removeDuplicates();
        EXPECT_EQ(looks.join(','), name);
        EXPECT_EQ(browser.Properties()->NameEdit()->text(), name.isEmpty() ? "< no item >" : name);
    };
    view->setCurrentIndex(pool.index(1, 0));
    check("B");
    ChooseLater({"Duplicate Variable"});
    // The menu is opened on row 1. After Duplicate the pool has three variables and the selection
    // is cleared, so nothing looks selected.
    view->ContextMenu(view->viewport()->mapToGlobal(QPoint(5, 5)), pool.index(1, 0));
    ASSERT_EQ(pool.Size(), 3);
    check("");
    // A table that gets the focus from a menu makes no row current by itself.
    WspPoolView other;
    other.SetPool(&pool);
    other.show();
    QApplication::setActiveWindow(&other);
    other.setFocus(Qt::PopupFocusReason);
    ASSERT_TRUE(other.hasFocus());
    check("", &other);
    // Row 2 is made current first, so the "A" result shows that ActiveItem replaces what the table
    // had. An unknown name then clears it.
    view->setCurrentIndex(pool.index(2, 0));
    browser.ActiveItem("A");
    check("A");
    browser.ActiveItem("nobody");
    check("");
}

namespace {

// Writes the raw text to a file, reads it into the pool, writes the pool to file + ".saved" and
// returns those bytes. The read notes stay in the pool for the caller to inspect.
QByteArray PoolRoundTrip(WspVariablePool& pool, const QString& file, const QByteArray& text)
{
    QFile in(file);
    EXPECT_TRUE(in.open(QIODevice::WriteOnly));
    in.write(text);
    in.close();
    orvane::TokenReader reader(MokStyle::LfnFromQStr(file));
    pool.Read(reader);
    const QString saved = file + ".saved";
    {
        orvane::TokenWriter writer(MokStyle::LfnFromQStr(saved));
        pool.Write(writer);
        writer.Close();
    }
    QFile out(saved);
    EXPECT_TRUE(out.open(QIODevice::ReadOnly));
    return out.readAll();
}

// The tokens of a text in their own words.
QStringList Words(const QByteArray& text)
{
    QStringList words;
    orvane::TokenReader reader(orvane::TokenReader::String, text.toStdString());
    for (orvane::Token token; reader.Get(token);)
        words << QString::fromStdString(std::string(reader.Text()));
    return words;
}

QStringList NoteTexts(const WspPool& pool)
{
    QStringList texts;
    for (const WspReadNote& note : pool.ReadNotes())
        texts << note.Text();
    return texts;
}

} // namespace

// A record that its write gives back reads whole, its flags before or after its value; one
// that it does not give back is written back as read until the variable is changed, and
// the box names it with its first differing token, its stray tokens and a section given twice.
TEST_F(WspVariablePoolTest, ARecordIsReadWholeOrWrittenBackAsReadAndNamed)
{
    // The first record is exactly what a save writes, with its flag after the value. It reads with
    // no notes. The cases then cover stray tokens, a Value section given twice (the later value 5
    // wins over 4), and an integer larger than any 64-bit value.
    const QString file = TestTempDir() + "/pool.pro";
    const QByteArray value = "<Value> <Integer> 5 </Integer> </Value>";
    {
        WspVariablePool pool;
        PoolRoundTrip(pool, file, "<VariablePool> <Variable> n Integer " + value + " +Plant+ </Variable> </VariablePool>");
        EXPECT_EQ(pool.At("n")->IntegerValue(), 5);
        EXPECT_TRUE(pool.At("n")->Plant());
        EXPECT_TRUE(pool.ReadNotes().isEmpty());
    }
    struct Case {
        QByteArray mRecord;
        QStringList mNotes;
        int mValue;
    };
    const QList<Case> cases = {
        {"<Variable> n Integer\n zz 42 \"str\" +Odd+\n" + value + " </Variable>",
         {"line 1: variable \"n\": differs from what a save writes, first at line 2: token \"zz\"; a save writes it back "
          "as it was read until it is changed",
          "line 2: tokens \"zz 42 str +Odd+\": not read as it stands into variable \"n\"; a save writes it back with the record until "
          "that is changed"},
         5},
        {"<Variable> n Integer\n<Value> <Integer> 4 </Integer> </Value>\n" + value + " </Variable>",
         {"line 1: variable \"n\": differs from what a save writes, first at line 2: section \"Value\"; a save writes it "
          "back as it was read until it is changed",
          "line 2: section \"Value\": given twice in variable \"n\", the one at line 3 is read; a save writes both back "
          "with the record until it is changed"},
         5},
        {"<Variable> n Integer <Value> <Integer>\n 18446744073709551617 </Integer> </Value> </Variable>", {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mRecord.constData());
        WspVariablePool pool;
        const QByteArray text = "<VariablePool> " + c.mRecord + " </VariablePool>";
        const QByteArray saved = PoolRoundTrip(pool, file, text);
        // The overflowing integer makes the reader refuse the record. No variable "n" exists, and
        // a single kept note stands for the record, which is saved with the file's own words.
        if (!pool.Exists("n")) {
            // Refused by its reader: kept as read, with the file's own words.
            ASSERT_EQ(pool.ReadNotes().size(), 1);
            EXPECT_TRUE(pool.ReadNotes().first().Kept());
            EXPECT_EQ(Words(saved), Words(text));
            continue;
        }
        EXPECT_EQ(NoteTexts(pool).join('\n').toStdString(), c.mNotes.join('\n').toStdString());
        EXPECT_EQ(pool.At("n")->IntegerValue(), c.mValue);
        // Until the variable changes, the save repeats the record as read, including stray tokens
        // and the doubled section.
        EXPECT_EQ(Words(saved), Words(text));
        // Once the variable is changed, its own write.
        pool.At("n")->Value(6);
        pool.At("n")->Commit();
        orvane::TokenWriter writer(orvane::TokenWriter::String);
        pool.Write(writer);
        EXPECT_EQ(Words(QByteArray::fromStdString(writer.Str())),
                  Words("<VariablePool> <Variable> n Integer <Value> <Integer> 6 </Integer> </Value> </Variable> "
                        "</VariablePool>"));
    }
}
