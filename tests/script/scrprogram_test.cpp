/*
 * Tests ScrProgram's reading and writing of token records, its handling of legacy, damaged and
 * refused records, readiness checks in Initialize, one-pass Run, the deletion of functions and
 * variables behind confirmation boxes, and the context menu. The helpers in the anonymous
 * namespace turn a program into token text and back, count captured console lines, and drive popup
 * menus from a timer. All tests share the ScriptTest fixture's mProgram, mVariables and
 * mFunctions. A UserDriver gets its answers queued with Press before the action that opens the
 * boxes, and is checked with AllAnswered afterwards.
 */
#include "script/scrprogram.h"

#include "scriptfixture.h"
#include "userdriver.h"

#include "workspace/wsppoolview.h"
#include "mokrel/mokstyle.h"
#include "orvane/base/exception.h"
#include "orvane/base/tokenreader.h"
#include "orvane/base/tokenwriter.h"
#include "userdriver.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QMenu>
#include <QTimer>
#include <QtTest/QTest>

#include <algorithm>

using ScrProgramTest = ScriptTest;

namespace {

// Writes the whole program through a string-mode TokenWriter and returns the text, so round trips
// can be compared as plain strings.
std::string Written(ScrProgram& program)
{
    orvane::TokenWriter writer(orvane::TokenWriter::String);
    program.Write(writer);
    return writer.Str();
}

// Reads the text through a string-mode TokenReader; exceptions from Read are not caught here, so
// they reach the test, which relies on this when it reads a broken section.
void ReadText(ScrProgram& program, const std::string& text)
{
    orvane::TokenReader reader(orvane::TokenReader::String, text);
    program.Read(reader);
}

// Matches by substring, so a short fragment such as "ignoring invalid operation" counts each full
// warning line that contains it.
int WarningLines(const ConsoleCapture& console, const std::string& text)
{
    return int(std::count_if(console.mLines.begin(), console.mLines.end(),
                             [&text](const std::string& line) { return line.find(text) != std::string::npos; }));
}

// Picks the entry at the end of the path of menu titles and texts from the menu that
// pops up next (other than the one given), with the keyboard as a user would, once that
// menu has the keyboard.
void ChooseLater(QStringList path, QMenu* previous = nullptr)
{
    // Polls because the menu only appears once RunContextMenu runs, after this call has returned;
    // the timer has no parent and removes itself with deleteLater, either after acting or when the
    // time bound runs out.
    auto* poll = new QTimer;
    poll->setInterval(10);
    QElapsedTimer clock;
    clock.start();
    // Mutable because takeFirst shortens the lambda's own copy of path; clock and previous are
    // captured by value so each poll sees its own start time.
    QObject::connect(poll, &QTimer::timeout, [poll, clock, path, previous]() mutable {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        // The previous menu stays the active popup until its submenu takes over, so it is skipped
        // to avoid choosing from the parent twice.
        if (menu == previous || !UserDriver::IsActive(menu)) {
            // Gives up after UserDriver::Bound(5000) so a menu that never appears cannot leave the
            // timer running forever.
            if (clock.elapsed() > UserDriver::Bound(5000))
                poll->deleteLater();
            return;
        }
        poll->stop();
        poll->deleteLater();
        const QString wanted = path.takeFirst();
        for (QAction* action : menu->actions()) {
            // A submenu entry is known by its menu's title, a plain entry by its text; '&'
            // mnemonic markers are stripped before comparing.
            QString text = action->menu() ? action->menu()->title() : action->text();
            if (text.remove('&') != wanted)
                continue;
            menu->setActiveAction(action);
            // Return on a submenu entry opens that submenu, and the next path element is chosen
            // from it by a new poll that treats this menu as the previous one.
            QTest::keyClick(menu, Qt::Key_Return);
            if (!path.isEmpty())
                ChooseLater(path, menu);
            return;
        }
        // No entry matched: closing the menu lets the blocking menu call return instead of hanging
        // the test.
        menu->close();
    });
    poll->start();
}

} // namespace

// Covers three record shapes: variant 0 with option 1 set, variant 1 with a three-element vector,
// and variant 1 with an empty vector.
TEST_F(ScrProgramTest, RecordsReadBack)
{
    AddFactory();
    ScrOperation* pair = AddOperation("Parallel");
    pair->ParameterVar("Machine1", 0);
    pair->ParameterVar("Machine2", 1);
    pair->ParameterVar("Plant", 2);
    pair->OptionVal(true, 1);
    ScrOperation* three = AddOperation("Parallel");
    three->Variant(1);
    // The third argument picks the element: here parameter 0 is a vector and Machine1 becomes its
    // element 0.
    three->ParameterVar("Machine1", 0, 0);
    three->ParameterVar("Machine2", 0, 1);
    three->ParameterVar("BufferSpec", 0, 2);
    three->ParameterVar("All", 1);
    ScrOperation* none = AddOperation("Parallel");
    none->Variant(1);
    // Sets the vector of parameter 0 to zero elements; that count of 0 has to survive the round
    // trip too.
    none->VectorCount(0, 0);
    const std::string text = Written(mProgram);

    // A fresh program on the same pools, so the read records bind the same variables and
    // functions.
    ScrProgram read(&mVariables, &mFunctions);
    ReadText(read, text);
    ASSERT_EQ(read.Size(), 3);
    for (int row = 0; row < 3; ++row) {
        ScrOperation* original = mProgram.At(row);
        ScrOperation* copy = read.At(row);
        EXPECT_EQ(copy->Name(), original->Name());
        EXPECT_EQ(copy->FunctionName(), "Parallel");
        EXPECT_EQ(copy->Variant(), original->Variant());
        ASSERT_EQ(copy->ParametersSize(), original->ParametersSize());
        for (int i = 0; i < copy->ParametersSize(); ++i) {
            ASSERT_EQ(copy->VectorCount(i), original->VectorCount(i)) << row << " " << i;
            for (int j = 0; j < copy->VectorCount(i); ++j)
                EXPECT_EQ(copy->ParameterVar(i, j), original->ParameterVar(i, j));
        }
        for (int k = 0; k < copy->OptionsSize(); ++k)
            EXPECT_EQ(copy->OptionVal(k), original->OptionVal(k));
    }
    EXPECT_EQ(read.At(1)->VectorCount(0), 3);
    EXPECT_EQ(read.At(2)->VectorCount(0), 0);
    EXPECT_TRUE(read.At(0)->OptionVal(1));
    // Writing what was read gives back the same text, so a second save changes nothing.
    EXPECT_EQ(Written(read), text);
}

TEST_F(ScrProgramTest, LegacyLabelsWrapperAndBadRecords)
{
    ConsoleCapture console;
    // SupCon and SupConComplete are legacy labels; the NoSuchFunction record in between is dropped
    // with a single warning, and the <Operations> wrapper is accepted.
    ReadText(mProgram, "<Script> <Operations>"
                       "<SupCon> \"S1\" 0 <Parameters> P Spec Sup </Parameters> <Options> </Options> </SupCon>"
                       "<NoSuchFunction> \"X\" 0 <Parameters> </Parameters> <Options> </Options> </NoSuchFunction>"
                       "<SupConComplete> \"S2\" 0 <Parameters> \"\" </Parameters> <Options> </Options> </SupConComplete>"
                       "</Operations> </Script>");
    ASSERT_EQ(mProgram.Size(), 2);
    EXPECT_EQ(mProgram.At(0)->FunctionName(), "SupConClosed");
    EXPECT_EQ(mProgram.At(0)->Name(), "S1");
    EXPECT_EQ(mProgram.At(1)->FunctionName(), "SupConCmplClosed");
    EXPECT_EQ(mProgram.At(1)->ParameterVar(0, 0), "");
    EXPECT_EQ(WarningLines(console, "ORVANE_WARNING:   ScrProgram::Read(): ignoring invalid operation"), 1);
    // Names bound in the record are made with the parameter's type.
    ASSERT_TRUE(mVariables.At("Spec"));
    EXPECT_EQ(mVariables.At("Spec")->OrvaneType(), "Generator");
    EXPECT_EQ(mVariables.At("Sup")->OrvaneType(), "System");
    // No variant is written as 0 and read back as 0.
    EXPECT_NE(Written(mProgram).find("S1 0"), std::string::npos) << Written(mProgram);

    // A section that breaks off reaches the caller and leaves the signals unblocked.
    EXPECT_THROW(ReadText(mProgram, "<Script> <Parallel> \"P\" 0 <Parameters>"), orvane::Exception);
    EXPECT_FALSE(mProgram.signalsBlocked());
}

// A bad record costs itself and one warning: the records around it, and the section, stay.
TEST_F(ScrProgramTest, DamagedSectionsKeepTheirGoodRecords)
{
    // Each case gives a section body, the names that must remain, and how many warnings it may
    // cost.
    const std::string one = "<Parallel> \"One\" 0 <Parameters> </Parameters> <Options> </Options> </Parallel>";
    const std::string two = "<Parallel> \"Two\" 0 <Parameters> </Parameters> <Options> </Options> </Parallel>";
    struct Case {
        std::string body;
        QStringList kept;
        int warnings;
    };
    // For example, "junk One" costs one warning and keeps One, and junk inside an <Operations>
    // wrapper still leaves One before it and Two after the wrapper.
    const Case cases[] = {
        {"junk " + one, {"One"}, 1},
        {one + " 7", {"One"}, 1},
        {one + " junk " + two, {"One", "Two"}, 1},
        {"<Operations> </Operations>", {}, 0},
        {"<Operations> </Operations> " + one, {"One"}, 0},
        {"<Operations> " + one + " junk </Operations> " + two, {"One", "Two"}, 1},
        {"<Parallel> </Parallel> " + one, {"One"}, 1},
        {"<NoSuchFunction> \"X\" 0 </NoSuchFunction> " + one, {"One"}, 1},
        {"<Parallel> \"Bad\" 0 <Parameters> <Vector> 5 </Vector> </Parameters> </Parallel> " + one, {"One"}, 1},
    };
    for (const Case& c : cases) {
        ConsoleCapture console;
        // Each case reads into the same mProgram, and Names must equal just that case's records,
        // so a read replaces what the program held before.
        ASSERT_NO_THROW(ReadText(mProgram, "<Script> " + c.body + " </Script>")) << c.body;
        EXPECT_EQ(mProgram.Names(), c.kept) << c.body;
        EXPECT_EQ(WarningLines(console, "ignoring invalid operation"), c.warnings) << c.body;
    }
}

// A vector holds every element its record names, however many.
TEST_F(ScrProgramTest, LongVectorsReadWhole)
{
    // Builds 1200 empty quoted elements for the vector of parameter 0; one more scalar "" follows
    // it for parameter 1.
    std::string elements;
    for (int k = 0; k < 1200; ++k)
        elements += "\"\" ";
    ReadText(mProgram, "<Script> <Parallel> \"Many\" 1 <Parameters> <Vector> " + elements +
                           "</Vector> \"\" </Parameters> <Options> </Options> </Parallel> </Script>");
    ASSERT_EQ(mProgram.Size(), 1);
    EXPECT_EQ(mProgram.At(0)->VectorCount(0), 1200);
}

// A duplicate name and a name with a space are both refused with a warning each; the operation
// stays and keeps its generated "Operation_" name.
TEST_F(ScrProgramTest, RefusedNameKeepsTheGeneratedOne)
{
    ConsoleCapture console;
    ReadText(mProgram, "<Script>"
                       "<Parallel> \"Same\" 0 <Parameters> </Parameters> <Options> </Options> </Parallel>"
                       "<Parallel> \"Same\" 0 <Parameters> </Parameters> <Options> </Options> </Parallel>"
                       "<Parallel> \"bad name\" 0 <Parameters> </Parameters> <Options> </Options> </Parallel>"
                       "</Script>");
    ASSERT_EQ(mProgram.Size(), 3);
    EXPECT_EQ(mProgram.At(0)->Name(), "Same");
    EXPECT_TRUE(mProgram.At(1)->Name().startsWith("Operation_"));
    EXPECT_TRUE(mProgram.At(2)->Name().startsWith("Operation_"));
    EXPECT_EQ(WarningLines(console, "cannot name an operation"), 2);
}

TEST_F(ScrProgramTest, Readiness)
{
    AddFactory();
    ScrOperation* parallel = AddOperation("Parallel");
    parallel->ParameterVar("Machine1", 0);
    parallel->ParameterVar("Machine2", 1);
    ScrOperation* mismatch = AddOperation("TestLoop");
    mismatch->ParameterVar("Machine1", 0);
    mismatch->ParameterVar("Count", 1);

    // An unbound parameter cannot be allocated; a generator is no integer.
    EXPECT_EQ(mProgram.Initialize(), ProgramError);
    EXPECT_EQ(parallel->StateMessage(), "no variable bound to parameter GRes");
    EXPECT_EQ(mismatch->StateMessage(), "type mismatch Machine1");
    // Fixed, the program stays in error until it is initialised again.
    parallel->ParameterVar("Plant", 2);
    // After removing the mismatched operation, State stays ProgramError; only the next Initialize
    // clears it.
    mProgram.RemoveAt(1);
    EXPECT_EQ(mProgram.State(), ProgramError);
    EXPECT_EQ(mProgram.Initialize(), ProgramReady);
    EXPECT_EQ(parallel->State(), ScrOperation::Ready);

    // An input without a source, and one linked to a file that is not loaded yet.
    WspVariable* machine = mVariables.At("Machine2");
    // A variable that is neither persistent nor visual and has no file has no source; giving it a
    // file name that does not yet exist is enough for Ready.
    machine->Persistent(false);
    machine->Visual(false);
    mProgram.Initialize();
    EXPECT_EQ(parallel->StateMessage(), "unknown source Machine2");
    machine->Filename(TestTempDir() + "/machine2.gen");
    mProgram.Initialize();
    EXPECT_EQ(parallel->State(), ScrOperation::Ready);

    // An empty program is Done at once, and NextPosition(-1) gives -1; for mProgram, with one
    // operation, it gives 0 and then -1 after position 0.
    ScrProgram empty(&mVariables, &mFunctions);
    EXPECT_EQ(empty.State(), ProgramDone);
    EXPECT_EQ(empty.Initialize(), ProgramDone);
    EXPECT_EQ(empty.NextPosition(-1), -1);
    EXPECT_EQ(mProgram.NextPosition(-1), 0);
    EXPECT_EQ(mProgram.NextPosition(0), -1);
}

TEST_F(ScrProgramTest, RunIsOnePassAtMost)
{
    // Three TestLoop operations share N = 2, each writing its own result variable R0, R1 and R2.
    AddVariable("N", "Integer", new orvane::Integer(2));
    for (int k = 0; k < 3; ++k) {
        ScrOperation* op = AddOperation("TestLoop");
        op->ParameterVar("N", 0);
        op->ParameterVar("R" + QString::number(k), 1);
    }
    ConsoleCapture console;
    ASSERT_EQ(mProgram.Initialize(), ProgramReady);
    EXPECT_EQ(mProgram.Run(), ProgramDone);
    // One progress line per operation: three in all, with "2/3" appearing once, so Run goes
    // through the program a single time.
    EXPECT_EQ(WarningLines(console, "ORVANE_PROGRESS:  Executing step "), 3);
    EXPECT_EQ(WarningLines(console, "Executing step 2/3"), 1);
    EXPECT_EQ(mVariables.At("R2")->IntegerValue(), 2);
    // Running again once the program is finished still reports ProgramDone.
    EXPECT_EQ(mProgram.Run(), ProgramDone);
}

// The function, its code and its operations go for good: the box names what goes, and
// only "Delete" lets it go.
TEST_F(ScrProgramTest, EraseFunctionFromProgramAndProject)
{
    AddLuaFunction("Lua1", "function Lua1() end", {});
    AddOperation("Lua1");
    AddOperation("Parallel");
    AddOperation("Lua1");
    // Removes both Lua1 operations from the program but leaves the function in the pool: three
    // operations down to one.
    mProgram.EraseFunctionFromProgram("Lua1");
    ASSERT_EQ(mProgram.Size(), 1);
    EXPECT_TRUE(mFunctions.At("Lua1"));
    const QString caller = AddOperation("Lua1")->Name();

    UserDriver user;
    // The first box is cancelled, so nothing changes; the second is answered Delete, removing the
    // function and its one operation (2 down to 1).
    user.Press("Cancel").Press("Delete");
    mProgram.EraseFunctionFromProject("Lua1");
    EXPECT_EQ(mProgram.Size(), 2);
    EXPECT_TRUE(mFunctions.At("Lua1"));
    mProgram.EraseFunctionFromProject("Lua1");
    ASSERT_TRUE(user.AllAnswered()) << user.Missed().toStdString();
    EXPECT_EQ(mProgram.Size(), 1);
    EXPECT_FALSE(mFunctions.At("Lua1"));
    const QString box = user.SeenText(0);
    EXPECT_TRUE(box.contains("Delete the Lua function \"Lua1\" from the project?")) << box.toStdString();
    // Only the operation added after EraseFunctionFromProgram is named, since it is the only one
    // left that calls Lua1.
    EXPECT_TRUE(box.contains("With it go its code, and the operations that call it: " + caller +
                             ". This cannot be undone."))
        << box.toStdString();

    // Nothing to lose: no question.
    AddLuaFunction("Empty", "", {});
    UserDriver quiet;
    quiet.NoDialog();
    mProgram.EraseFunctionFromProject("Empty");
    EXPECT_FALSE(mFunctions.At("Empty"));
    EXPECT_TRUE(UserDriver::WaitFor([&quiet] { return quiet.AllAnswered(); })) << quiet.Missed().toStdString();
}

// Delete in the variables table asks first for a variable that operations use, naming
// them; deleted, it is bound no more and Init. makes no empty one of its name.
TEST_F(ScrProgramTest, DeletingAUsedVariableAsksAndUnbindsIt)
{
    AddFactory();
    ScrOperation* operation = AddOperation("Parallel");
    operation->ParameterVar("Machine1", 0);
    operation->ParameterVar("Machine2", 1);
    operation->ParameterVar("Line", 2);
    // A real pool view so the deletion goes through the Del key, as a user would delete it.
    WspPoolView view;
    view.SetPool(&mVariables);
    view.show();
    ASSERT_TRUE(UserDriver::WaitFor([&view] { return UserDriver::IsActive(&view); }));
    // Clears the selection, makes the named row current and gives the view focus before typing,
    // since Del only reaches a focused view.
    const auto deleteRow = [&view, this](const QString& name) {
        view.selectionModel()->clearSelection();
        view.setCurrentIndex(mVariables.index(mVariables.Index(name), 0));
        view.activateWindow();
        view.setFocus();
        return UserDriver::WaitFor([&view] { return view.hasFocus(); }) && UserDriver::Type("<Del>");
    };

    UserDriver user;
    user.Press("Cancel").Press("Delete");
    ASSERT_TRUE(deleteRow("Machine2"));
    // Waits for the first box, the one that is cancelled, before checking that the variable is
    // still there.
    ASSERT_TRUE(UserDriver::WaitFor([&user] { return user.Seen().size() == 1; }));
    EXPECT_TRUE(mVariables.Exists("Machine2"));
    ASSERT_TRUE(deleteRow("Machine2"));
    ASSERT_TRUE(UserDriver::WaitFor([&user] { return user.AllAnswered(); })) << user.Missed().toStdString();
    EXPECT_FALSE(mVariables.Exists("Machine2"));
    const QString box = user.SeenText(0);
    EXPECT_TRUE(box.contains("Delete the variable \"Machine2\" from the project?")) << box.toStdString();
    // The box names the operation and the parameter that uses the variable, G2, which is parameter
    // 1.
    EXPECT_TRUE(box.contains("Operations use it: " + operation->Name() + " (G2).")) << box.toStdString();

    // Deleting unbinds parameter 1, so Initialize reports it as unbound instead of creating a new
    // Machine2.
    EXPECT_EQ(operation->ParameterVar(1, 0), QString());
    mProgram.Initialize();
    EXPECT_FALSE(mVariables.Exists("Machine2"));
    EXPECT_EQ(operation->StateMessage(), "no variable bound to parameter G2");

    // A variable nothing uses goes without a question.
    UserDriver quiet;
    quiet.NoDialog();
    ASSERT_TRUE(deleteRow("BufferSpec"));
    EXPECT_TRUE(UserDriver::WaitFor([&quiet] { return quiet.AllAnswered(); })) << quiet.Missed().toStdString();
    EXPECT_FALSE(mVariables.Exists("BufferSpec"));
}

// The menu's entries are told apart by the function they carry and by identity.
TEST_F(ScrProgramTest, ContextMenuInsertsAtTheClickedRow)
{
    AddOperation("Parallel");
    AddOperation("Parallel");
    auto choose = [](const QString& path) { ChooseLater(path.split('/')); };
    // The submenu is titled by the function's section from the registry, so the path is built from
    // that title rather than a fixed string.
    const QString section = MokStyle::QStrFromStr(MokFunctionRegistry::Definition("SupConClosed")->Section());
    choose("Insert Operation/" + section + "/SupConClosed");
    // Clicking row 1 inserts before it: the new operation takes row 1 and the old second Parallel
    // moves to row 2.
    mProgram.RunContextMenu(QPoint(10, 10), 1);
    ASSERT_EQ(mProgram.Size(), 3);
    EXPECT_EQ(mProgram.At(1)->FunctionName(), "SupConClosed");
    EXPECT_TRUE(mProgram.At(1)->Name().startsWith("SupConClosed_"));
    EXPECT_EQ(mProgram.At(2)->FunctionName(), "Parallel");

    // A new script or function opens its editor.
    QStringList shown;
    // A ShowItemRequest with on true counts as the function's editor being opened.
    QObject::connect(&mFunctions, &WspPool::ShowItemRequest,
                     [&shown](const QString& name, bool on) { if (on) shown.append(name); });
    choose("Insert Lua Code/New Lua Script");
    mProgram.RunContextMenu(QPoint(10, 10), 0);
    ASSERT_EQ(mFunctions.Size(), 1);
    EXPECT_TRUE(mFunctions.At(0)->IsPlainScript());
    EXPECT_TRUE(mFunctions.At(0)->Name().startsWith("LuaScript"));
    EXPECT_EQ(mProgram.At(0)->FunctionName(), mFunctions.At(0)->Name());
    EXPECT_TRUE(shown.contains(mFunctions.At(0)->Name())) << shown.join(' ').toStdString();
    choose("Insert Lua Code/New Lua Function");
    mProgram.RunContextMenu(QPoint(10, 10), 0);
    ASSERT_EQ(mFunctions.Size(), 2);
    EXPECT_FALSE(mFunctions.At(1)->IsPlainScript());
    EXPECT_TRUE(shown.contains(mFunctions.At(1)->Name())) << shown.join(' ').toStdString();
    // The operation's menu names the function as it is called now, also while it is open.
    std::unique_ptr<QMenu> menu(mProgram.At(0)->NewContextMenu());
    mFunctions.At(1)->Name("Twice");
    EXPECT_EQ(menu->actions().at(0)->text(), "Show \"Twice\"");
    menu.reset();
    // Removes the operation that calls "Twice" before erasing the function, leaving four
    // operations.
    mProgram.RemoveAt(0);
    mFunctions.Erase("Twice");

    // The new script has no code, but an operation calls it.
    UserDriver user;
    // The script has no code, but an operation still calls it, so a box appears and is answered
    // Delete; its operation goes too, leaving three.
    user.Press("Delete");
    choose("Delete from Project");
    mProgram.RunContextMenu(QPoint(10, 10), 0);
    // Waits because the deletion finishes only after the menu and the box have closed.
    EXPECT_TRUE(UserDriver::WaitFor([this] { return mFunctions.Size() == 0; }));
    EXPECT_TRUE(user.AllAnswered()) << user.Missed().toStdString();
    EXPECT_TRUE(user.SeenText(0).contains("Delete the Lua script")) << user.SeenText(0).toStdString();
    EXPECT_EQ(mProgram.Size(), 3);

    choose("Delete Operation");
    // Removes only the operation at row 2: three down to two.
    mProgram.RunContextMenu(QPoint(10, 10), 2);
    EXPECT_EQ(mProgram.Size(), 2);
}
