// The operations that call a Lua function follow what the function's window does to its
// signature and its name, and what Undo there takes back: no binding is lost, and a
// rename and its Undo leave code, name and operations in step, also in the saved file.
#include "editorfixture.h"

#include "userdriver.h"

#include "workspace/wspitemview.h"
#include "workspace/wspitemwindow.h"

#include "mokrel/mokview.h"
#include "luaorvane/luafunctiondefinition.h"
#include "orvane/base/tokenreader.h"
#include "orvane/base/tokenwriter.h"

#include <Qsci/qsciscintilla.h>

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTest>
#include <QTreeWidget>
#include <QUndoStack>

#include <memory>

namespace {

// Fixture helpers that build Lua functions with their operations, open a function's window, find
// its actions by text, and read a saved workspace back. Each test then drives the window as a user
// would and compares code, signature and bindings.
class FunctionEditTest : public EditorTest {
protected:
    // F (n Integer In, G Generator Out) called by one operation with "Cap; G1".
    WspFunction* AddBuffer()
    {
        // Parameters are appended in order, so n is index 0 and G is index 1; the operation's
        // bindings follow that order, Cap to n and G1 to G.
        orvane::Signature signature("Variant_1");
        signature.Append("n", "Integer", orvane::Parameter::In);
        signature.Append("G", "Generator", orvane::Parameter::Out);
        WspFunction* function = AddLuaFunction(QStringLiteral("F"),
                                               QStringLiteral("function F(n)\n  return orvane.Generator()\nend"),
                                               {signature});
        // Only Cap is declared as a variable; G1 is just the name the operation gives to the Out
        // parameter G.
        AddVariable(QStringLiteral("Cap"), QStringLiteral("Integer"));
        Append(QStringLiteral("F"), {QStringLiteral("Cap"), QStringLiteral("G1")});
        return function;
    }

    // Dbl (p Integer In, r Integer Out), returning 2 * p, called by operations with N = 21
    // and the results R1, R2, ...
    WspFunction* AddDouble(const QString& p, int operations)
    {
        orvane::Signature signature("Variant_1");
        // p names the In parameter in both the signature and the code, so they agree; p = "a"
        // gives the code "function Dbl(a)\n  return 2 * a\nend".
        signature.Append(p.toStdString(), "Integer", orvane::Parameter::In);
        signature.Append("r", "Integer", orvane::Parameter::Out);
        WspFunction* function = AddLuaFunction(
            QStringLiteral("Dbl"), QStringLiteral("function Dbl(%1)\n  return 2 * %1\nend").arg(p), {signature});
        // With N = 21, every run of Dbl yields 2 * 21 = 42, the value the rename test reads from
        // R3.
        AddVariable(QStringLiteral("N"), QStringLiteral("Integer"), new orvane::Integer(21));
        // There is one operation per k, each with its own result: operations = 3 appends Dbl(N,
        // R1), Dbl(N, R2) and Dbl(N, R3).
        for (int k = 1; k <= operations; ++k)
            Append(QStringLiteral("Dbl"), {QStringLiteral("N"), QStringLiteral("R%1").arg(k)});
        return function;
    }

    // The function's window, shown and active, with the keyboard on its signature table.
    std::unique_ptr<WspItemWindow> OpenWindow(WspFunction* function)
    {
        auto window = std::make_unique<WspItemWindow>(function);
        window->show();
        // Waiting until the window is active lets later clicks and key presses land in it rather
        // than in the editor behind it.
        EXPECT_TRUE(UserDriver::WaitFor([&window] { return UserDriver::IsActive(window.get()); }));
        return window;
    }

    // The text is compared with its '&' mnemonic markers removed, so "&Insert Parameter" matches
    // "Insert Parameter". The first match in findChildren order wins, and no match gives nullptr.
    static QAction* Action(QWidget* window, const QString& text)
    {
        for (QAction* action : window->findChildren<QAction*>())
            if (action->text().remove('&') == text)
                return action;
        return nullptr;
    }

    // Clicks the row of the signature table as a user selects it.
    static void ClickRow(QTreeWidget* table, QTreeWidgetItem* row)
    {
        // Scrolling first keeps visualItemRect inside the viewport; for a row out of view, the
        // centre would fall outside it and the click would miss.
        table->scrollToItem(row);
        // The click goes to the viewport, where the tree's rows are drawn and where its mouse
        // handling receives events.
        QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, table->visualItemRect(row).center());
    }

    // The workspace as its save reads back into a fresh one, as a project is read.
    struct Saved {
        WspVariablePool mVariables;
        WspFunctionPool mFunctions;
        // The pools are declared before the program, so they are constructed first; mProgram is
        // given their addresses and reads its variable and function references into them.
        ScrProgram mProgram{&mVariables, &mFunctions};
    };
    std::unique_ptr<Saved> ReadBack()
    {
        // Variables, functions and program are written into one string and read back in the same
        // order, since the reader consumes the tokens in sequence.
        orvane::TokenWriter writer(orvane::TokenWriter::String);
        mVariables.Write(writer);
        mFunctions.Write(writer);
        Program()->Write(writer);
        auto saved = std::make_unique<Saved>();
        orvane::TokenReader reader(orvane::TokenReader::String, writer.Str());
        saved->mVariables.Read(reader);
        saved->mFunctions.Read(reader);
        saved->mProgram.Read(reader);
        return saved;
    }

    QString Parameters() const { return ParametersOf(Program()); }

    static QString ParametersOf(ScrProgram* program)
    {
        orvane::TokenWriter writer(orvane::TokenWriter::String);
        program->Write(writer);
        const std::string text = writer.Str();
        const std::size_t begin = text.find("<Parameters>");
        // The cut runs from "<Parameters>" through the whole closing tag, 13 being the length of
        // "</Parameters>"; simplified() collapses whitespace, giving e.g. "<Parameters> Cap G1
        // </Parameters>". Only the first Parameters block is taken.
        return QString::fromStdString(text.substr(begin, text.find("</Parameters>") - begin + 13)).simplified();
    }
};

TEST_F(FunctionEditTest, UndoOfASignatureEditGivesTheBindingBack)
{
    WspFunction* function = AddBuffer();
    ScrOperation* operation = Program()->At(0);
    ASSERT_EQ(Parameters(), QStringLiteral("<Parameters> Cap G1 </Parameters>"));
    // The spy keeps every TextMessage in order, so last() is the latest one and at(0) is its text.
    QSignalSpy messages(mEditor.get(), &ScrProgWidget::TextMessage);
    auto window = OpenWindow(function);
    auto* table = window->findChild<QTreeWidget*>();
    ASSERT_NE(table, nullptr);
    // Child 1 of top-level item 0 is the second parameter of the first variant, G.
    ClickRow(table, table->topLevelItem(0)->child(1));
    QAction* remove = Action(window.get(), QStringLiteral("Remove Variant/Parameter"));
    ASSERT_NE(remove, nullptr);
    remove->trigger();

    // Removing G also drops the operation's binding for it, so only Cap is left.
    ASSERT_EQ(operation->ParametersSize(), 1);
    EXPECT_EQ(Parameters(), QStringLiteral("<Parameters> Cap </Parameters>"));
    ASSERT_FALSE(messages.isEmpty());
    // The operation says what went: G1, bound to the parameter G that is no more.
    const QString said = messages.last().at(0).toString();
    EXPECT_TRUE(said.contains(QStringLiteral("G1 (parameter G, Generator)"))) << qPrintable(said);
    // Also in the function's window, where the edit was made.
    auto* bar = window->findChild<QStatusBar*>();
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(UserDriver::WaitFor([bar] { return bar->currentMessage().contains("G1"); }))
        << qPrintable(bar->currentMessage());

    // Focus goes back to the table so that Ctrl+Z reaches the window's undo for the signature
    // edit.
    table->setFocus();
    ASSERT_TRUE(UserDriver::Type(QStringLiteral("<Ctrl+Z>")));
    // Undo restores both the parameter and the operation's binding of it to G1, not an empty slot.
    ASSERT_EQ(operation->ParametersSize(), 2);
    EXPECT_EQ(operation->ParameterVar(1, 0), QStringLiteral("G1"));
    // What said that G1 went is untrue now: both places say that it is back.
    const QString back = messages.last().at(0).toString();
    EXPECT_TRUE(back.contains(QStringLiteral("again: bound"))) << qPrintable(back);
    EXPECT_FALSE(back.contains(QStringLiteral("unbound"))) << qPrintable(back);
    EXPECT_TRUE(UserDriver::WaitFor([bar] { return bar->currentMessage().contains("again: bound"); }))
        << qPrintable(bar->currentMessage());
    EXPECT_EQ(Parameters(), QStringLiteral("<Parameters> Cap G1 </Parameters>"));
    // Initializing the editor checks that the restored binding is usable, not only present.
    mEditor->Initialize();
    EXPECT_EQ(operation->State(), ScrOperation::Ready) << qPrintable(operation->StateMessage());

    // Redo takes the parameter away again, and the next Undo brings the binding back again.
    ASSERT_TRUE(UserDriver::Type(QStringLiteral("<Ctrl+Y>")));
    EXPECT_EQ(operation->ParametersSize(), 1);
    ASSERT_TRUE(UserDriver::Type(QStringLiteral("<Ctrl+Z>")));
    EXPECT_EQ(operation->ParameterVar(1, 0), QStringLiteral("G1"));
}

// A parameter that an edit moves keeps its binding; one whose type changes keeps it and
// says that it does not fit.
TEST_F(FunctionEditTest, AMovedParameterKeepsItsBinding)
{
    WspFunction* function = AddBuffer();
    ScrOperation* operation = Program()->At(0);
    // The model is edited directly, without the window; Signatures replaces the whole signature
    // list in one call.
    auto* model = qobject_cast<MokLuaModel*>(function->Model());
    orvane::Signature swapped("Variant_1");
    swapped.Append("G", "Generator", orvane::Parameter::Out);
    swapped.Append("n", "Integer", orvane::Parameter::In);
    ASSERT_TRUE(model->Signatures({swapped}));
    // After the swap, G sits at index 0 and n at index 1, and each binding moves with its
    // parameter.
    EXPECT_EQ(operation->ParameterVar(0, 0), QStringLiteral("G1"));
    EXPECT_EQ(operation->ParameterVar(1, 0), QStringLiteral("Cap"));
    // Undoing on the model's own stack puts the old order back, and the bindings follow again.
    model->UndoStack()->undo();
    EXPECT_EQ(operation->ParameterVar(0, 0), QStringLiteral("Cap"));
    EXPECT_EQ(operation->ParameterVar(1, 0), QStringLiteral("G1"));
}

TEST_F(FunctionEditTest, ARenameAndItsUndoAreOneStepForNameCodeAndOperations)
{
    // Three operations call Dbl, so the rename has to reach more than the one whose menu is used.
    WspFunction* function = AddDouble(QStringLiteral("n"), 3);
    ShowEditor();

    // Renamed from the first operation's menu, in its name editor.
    UserDriver driver;
    // The handler is set before the right click so that it is ready when the menu appears;
    // AllAnswered then waits for it to have run, and Missed names what did not.
    driver.InMenu([](QWidget* menu) {
        auto* edit = menu->findChild<QLineEdit*>();
        ASSERT_NE(edit, nullptr);
        edit->setFocus();
        // Selecting all lets the typed name replace "Dbl" rather than being inserted into it.
        edit->selectAll();
        QTest::keyClicks(edit, QStringLiteral("Twice"));
        QTest::keyClick(edit, Qt::Key_Return);
        qobject_cast<QMenu*>(menu)->close();
    });
    UserDriver::RightClick(mEditor->ListWidget(), RowCentre(0));
    ASSERT_TRUE(UserDriver::WaitFor([&driver] { return driver.AllAnswered(); })) << qPrintable(driver.Missed());
    // One rename changes the function's name, the first line of its code and every operation
    // calling it.
    ASSERT_EQ(function->Name(), QStringLiteral("Twice"));
    auto* model = qobject_cast<MokLuaModel*>(function->Model());
    EXPECT_TRUE(model->Code().startsWith(QStringLiteral("function Twice(n)")));
    for (int row = 0; row < 3; ++row)
        EXPECT_EQ(Program()->At(row)->FunctionName(), QStringLiteral("Twice")) << row;

    auto window = OpenWindow(function);
    auto* editor = qobject_cast<MokView*>(window->View()->MainWidget());
    ASSERT_NE(editor, nullptr);
    // The Undo action's text names the rename, so the rename is a single step at the top of the
    // model's stack.
    EXPECT_EQ(editor->UndoAction()->text(), QStringLiteral("&Undo Rename Dbl to Twice"));
    // With the keyboard in the code editor, as Edit > Undo: the editor has nothing of its
    // own to take back.
    QPointer<QsciScintilla> code = window->findChild<QsciScintilla*>();
    ASSERT_TRUE(code);
    code->setFocus();
    // The code editor has no typing of its own to undo, so Ctrl+Z there reaches the rename.
    ASSERT_TRUE(UserDriver::Type(QStringLiteral("<Ctrl+Z>")));
    EXPECT_EQ(function->Name(), QStringLiteral("Dbl"));
    // The window keeps its editor, and the keyboard in it; typing there is undone first.
    ASSERT_TRUE(code);
    ASSERT_EQ(QApplication::focusWidget(), code);
    ASSERT_TRUE(UserDriver::Type(QStringLiteral("<Ctrl+Y>")));
    EXPECT_EQ(function->Name(), QStringLiteral("Twice"));
    // Line lines() - 1 is the last line, and its text length puts the cursor at its end.
    code->setCursorPosition(code->lines() - 1, code->text(code->lines() - 1).size());
    // The typed "-" is the newest step, so this Ctrl+Z takes back only the dash; the name stays
    // Twice and the editor matches the model's code.
    ASSERT_TRUE(UserDriver::Type(QStringLiteral("-<Ctrl+Z>")));
    EXPECT_EQ(code->text(), model->Code());
    EXPECT_EQ(function->Name(), QStringLiteral("Twice"));
    // The next Ctrl+Z reaches the rename and undoes name, code and all three operations together.
    ASSERT_TRUE(UserDriver::Type(QStringLiteral("<Ctrl+Z>")));
    EXPECT_EQ(function->Name(), QStringLiteral("Dbl"));
    EXPECT_EQ(model->OrvaneName(), QStringLiteral("Dbl"));
    EXPECT_TRUE(model->Code().startsWith(QStringLiteral("function Dbl(n)")));
    for (int row = 0; row < 3; ++row)
        EXPECT_EQ(Program()->At(row)->FunctionName(), QStringLiteral("Dbl")) << row;
    window.reset();

    // The saved functions and script, read into a fresh workspace, run.
    const std::unique_ptr<Saved> saved = ReadBack();
    ASSERT_EQ(saved->mProgram.Initialize(), ProgramReady);
    ASSERT_EQ(saved->mProgram.Run(), ProgramDone) << qPrintable(saved->mProgram.At(0)->StateMessage());
    // R3 belongs to the third operation; dynamic_cast gives null if the read-back object is not an
    // Integer.
    auto* result = dynamic_cast<orvane::Integer*>(saved->mVariables.At(QStringLiteral("R3"))->OrvaneObject());
    ASSERT_NE(result, nullptr);
    // 2 * N = 2 * 21 = 42 shows that the restored name Dbl resolves to the saved code.
    EXPECT_EQ(result->CValue(), 42);
}

// What a function holds at one point of its history: its code and its parameters.
struct FunctionState {
    QString mCode;
    QStringList mParameters;
};

// The code is passed in separately so it can come from the window's editor or from a model's Code;
// the parameter names come from variant 0 only.
FunctionState StateOf(const QString& code, const MokLuaModel* model)
{
    QStringList parameters;
    const orvane::Signature& signature = model->Definition()->Variant(0);
    for (int i = 0; i < signature.Size(); ++i)
        parameters << QString::fromStdString(signature.At(i).mName);
    return {code, parameters};
}

// mUndos Ctrl+Z presses followed by mRedos presses of mRedoKey; the key is "" when there are no
// redos.
struct UndoCase {
    int mUndos;
    int mRedos;
    const char* mRedoKey;
};

// Google Test uses this PrintTo to show the parameter in failure messages.
void PrintTo(const UndoCase& c, std::ostream* os)
{
    *os << c.mUndos << " undos, " << c.mRedos << " redos " << c.mRedoKey;
}

class UndoHistoryTest : public FunctionEditTest, public ::testing::WithParamInterface<UndoCase> {};

// Typing, a step of the function, typing: each Ctrl+Z in the code editor goes one state back
// and each Redo one forward, whichever Redo key; the save holds the state reached.
TEST_P(UndoHistoryTest, UndoAndRedoWalkTheStatesThatWere)
{
    const UndoCase& c = GetParam();
    orvane::Signature signature("Variant_1");
    signature.Append("a", "Integer", orvane::Parameter::In);
    signature.Append("r", "Integer", orvane::Parameter::Out);
    WspFunction* function =
        AddLuaFunction(QStringLiteral("Dbl"), QStringLiteral("function Dbl(a)\n  return 2 * a\nend"), {signature});
    auto* model = qobject_cast<MokLuaModel*>(function->Model());
    auto window = OpenWindow(function);
    auto* code = window->findChild<QsciScintilla*>();
    ASSERT_NE(code, nullptr);
    code->setFocus();
    ASSERT_TRUE(UserDriver::WaitFor([code] { return QApplication::focusWidget() == code; }));

    // states[0] is the start; 1 follows " + 0", 2 the inserted parameter, and 3 " + 1".
    QList<FunctionState> states{StateOf(code->text(), model)};
    // QScintilla's line text includes its line end, so size() - 1 sits just before it. "  return 2
    // * a\n" has 15 characters, so column 14 falls right after "a".
    code->setCursorPosition(1, code->text(1).size() - 1);
    ASSERT_TRUE(UserDriver::Type(QStringLiteral(" + 0")));
    states << StateOf(code->text(), model);
    // Inserting a parameter leaves the code as it is and only appends Arg3, as the checks below
    // show.
    Action(window.get(), QStringLiteral("Insert Parameter"))->trigger();
    states << StateOf(code->text(), model);
    // Focus is set again before typing, since the action may have taken it from the code editor.
    code->setFocus();
    code->setCursorPosition(1, code->text(1).size() - 1);
    ASSERT_TRUE(UserDriver::Type(QStringLiteral(" + 1")));
    states << StateOf(code->text(), model);
    ASSERT_EQ(states.last().mCode, QStringLiteral("function Dbl(a)\n  return 2 * a + 0 + 1\nend"));
    ASSERT_EQ(states.last().mParameters, QStringList({"a", "r", "Arg3"}));

    // at indexes states; each press moves it, and expectAt compares the editor's code and the
    // model's parameter names with states[at].
    int at = states.size() - 1;
    const auto expectAt = [&](const QString& after) {
        SCOPED_TRACE(after.toStdString());
        EXPECT_EQ(code->text(), states.at(at).mCode);
        EXPECT_EQ(StateOf(code->text(), model).mParameters, states.at(at).mParameters);
    };
    // No case asks for more than 3 undos from index 3, so at never goes below 0.
    for (int k = 0; k < c.mUndos; ++k) {
        ASSERT_TRUE(UserDriver::Type(QStringLiteral("<Ctrl+Z>")));
        --at;
        expectAt(QStringLiteral("undo %1").arg(k + 1));
    }
    // No case has more redos than undos, so at never passes the last state.
    for (int k = 0; k < c.mRedos; ++k) {
        ASSERT_TRUE(UserDriver::Type(QString::fromLatin1(c.mRedoKey)));
        ++at;
        expectAt(QStringLiteral("redo %1").arg(k + 1));
    }

    // Saved, and read back as a project would be.
    orvane::TokenWriter writer(orvane::TokenWriter::String);
    // Only the functions are saved, read into a fresh pool and compared with the state reached.
    mFunctions.Write(writer);
    WspFunctionPool read;
    orvane::TokenReader reader(orvane::TokenReader::String, writer.Str());
    read.Read(reader);
    auto* saved = qobject_cast<MokLuaModel*>(read.At(QStringLiteral("Dbl"))->Model());
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(saved->Code(), states.at(at).mCode);
    EXPECT_EQ(StateOf(saved->Code(), saved).mParameters, states.at(at).mParameters);
}

// Each undo count from 1 to 3 is paired with every redo count up to it, once per redo key, plus
// cases with no redo.
const UndoCase kUndoCases[] = {
    {1, 0, ""}, {2, 0, ""}, {3, 0, ""},
    {1, 1, "<Ctrl+Shift+Z>"}, {2, 1, "<Ctrl+Shift+Z>"}, {2, 2, "<Ctrl+Shift+Z>"},
    {3, 1, "<Ctrl+Shift+Z>"}, {3, 2, "<Ctrl+Shift+Z>"}, {3, 3, "<Ctrl+Shift+Z>"},
    {1, 1, "<Ctrl+Y>"}, {2, 1, "<Ctrl+Y>"}, {2, 2, "<Ctrl+Y>"},
    {3, 1, "<Ctrl+Y>"}, {3, 2, "<Ctrl+Y>"}, {3, 3, "<Ctrl+Y>"},
};

INSTANTIATE_TEST_SUITE_P(Histories, UndoHistoryTest, ::testing::ValuesIn(kUndoCases),
                         [](const ::testing::TestParamInfo<UndoCase>& info) {
                             const UndoCase& c = info.param;
                             QString name = QStringLiteral("Undo%1Redo%2").arg(c.mUndos).arg(c.mRedos);
                             // Some counts appear with both redo keys, so a key suffix keeps the
                             // test names distinct; 'Y' marks Ctrl+Y.
                             if (c.mRedos > 0)
                                 name += QString::fromLatin1(c.mRedoKey).contains('Y') ? "CtrlY" : "CtrlShiftZ";
                             return name.toStdString();
                         });

// One step of a user in the function's window and, for a step, the state it leaves:
// "function|line 2 of the code|documentation|parameters|the operation's bindings".
struct Step {
    // Code, Documentation, Cell and Remove first place the focus or click a cell; Insert, Remove
    // and RenameFunction then run an action, and every other kind types mKeys into the focused
    // widget.
    enum Kind { Code, Documentation, Keys, Cell, Insert, Remove, RenameFunction, Undo, Redo, RedoShift } mKind;
    const char* mKeys;
    // This is null for Undo and Redo, whose state is taken from the history list instead.
    const char* mState;
    int mRow = 0;
    int mColumn = 0;
};

// Only Cell and Remove set mRow and mColumn; Remove clicks column 0 of its row.
Step Code(const char* keys, const char* state) { return {Step::Code, keys, state}; }
Step Documentation(const char* keys, const char* state) { return {Step::Documentation, keys, state}; }
Step Keys(const char* keys, const char* state) { return {Step::Keys, keys, state}; }
Step Cell(int row, int column, const char* keys, const char* state) { return {Step::Cell, keys, state, row, column}; }
Step Insert(const char* state) { return {Step::Insert, "", state}; }
Step Remove(int row, const char* state) { return {Step::Remove, "", state, row}; }
Step RenameFunction(const char* name, const char* state) { return {Step::RenameFunction, name, state}; }
const Step kUndo{Step::Undo, "<Ctrl+Z>", nullptr};
const Step kRedo{Step::Redo, "<Ctrl+Y>", nullptr};
const Step kRedoShift{Step::RedoShift, "<Ctrl+Shift+Z>", nullptr};

struct History {
    const char* mName;
    std::vector<Step> mSteps;
};

void PrintTo(const History& h, std::ostream* os)
{
    *os << h.mName;
}

class LinearHistoryTest : public FunctionEditTest, public ::testing::WithParamInterface<History> {
protected:
    static QString StateOf(const QString& name, const QString& code, const QString& documentation,
                           const orvane::Signature& signature, const QString& parameters)
    {
        QStringList cells;
        for (int i = 0; i < signature.Size(); ++i)
            cells << QString::fromStdString(signature.At(i).mName + " " + signature.At(i).mType + " " +
                                            orvane::Parameter::AStr(signature.At(i).mAttr));
        return QStringList{name, code.section('\n', 1, 1).trimmed(), documentation, cells.join(", "), parameters}
            .join('|');
    }

    // What the window shows: its editors, its table, and the operation's bindings.
    QString WindowState(QWidget* window, WspFunction* function) const
    {
        // A Signature is rebuilt from the rows of variant 0, with columns 0 to 2 as name, type and
        // attribute. The attribute text passes through AttrFromStr and back through AStr, so the
        // table and the model print alike.
        auto* table = window->findChild<QTreeWidget*>();
        orvane::Signature shown("Variant_1");
        for (int i = 0; i < table->topLevelItem(0)->childCount(); ++i) {
            const QTreeWidgetItem* row = table->topLevelItem(0)->child(i);
            shown.Append(row->text(0).toStdString(), row->text(1).toStdString(),
                         orvane::Parameter::AttrFromStr(row->text(2).toStdString()));
        }
        return StateOf(function->Name(), window->findChild<QsciScintilla*>()->text(),
                       window->findChild<QPlainTextEdit*>()->toPlainText(), shown, Bindings(Program()));
    }

    // What the saved project holds, read back as a project is.
    QString SavedState()
    {
        const std::unique_ptr<Saved> saved = ReadBack();
        // The fresh pool holds only the one function written, so index 0 is Dbl or its renamed
        // self.
        WspFunction* function = saved->mFunctions.At(0);
        auto* model = qobject_cast<MokLuaModel*>(function->Model());
        return StateOf(function->Name(), model->Code(), model->Documentation(), model->Definition()->Variant(0),
                       Bindings(&saved->mProgram));
    }

    static QString Bindings(ScrProgram* program)
    {
        // "<Parameters> N R1 </Parameters>" becomes "N R1".
        return ParametersOf(program).remove("<Parameters>").remove("</Parameters>").trimmed();
    }

    static QPoint CellCentre(QTreeWidget* table, int row, int column)
    {
        // The parameter rows are children of the variant row 0; visualRect gives viewport
        // coordinates, so the click goes to the viewport.
        const QModelIndex variant = table->model()->index(0, 0);
        return table->visualRect(table->model()->index(row, column, variant)).center();
    }

    static void Click(QWidget* widget, const QPoint& at)
    {
        QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, at);
    }
};

// A history of the window is one list of states: each step adds its own and drops those
// undone before it, Undo and Redo go one state back and forth, bindings included, and the
// save holds the state reached.
TEST_P(LinearHistoryTest, EndsInTheStateItsStepsGive)
{
    WspFunction* function = AddDouble(QStringLiteral("a"), 1);
    auto window = OpenWindow(function);
    auto* code = window->findChild<QsciScintilla*>();
    auto* documentation = window->findChild<QPlainTextEdit*>();
    auto* table = window->findChild<QTreeWidget*>();
    ASSERT_TRUE(code && documentation && table);

    QStringList states{WindowState(window.get(), function)};
    ASSERT_EQ(states.first().toStdString(), "Dbl|return 2 * a||a Integer In, r Integer Out|N R1");
    int at = 0;
    // Each step takes two stages: the first switch places focus or clicks, and the second runs the
    // action or types the keys.
    for (const Step& action : GetParam().mSteps) {
        // The trace names the step by its Kind number and keys.
        SCOPED_TRACE(QStringLiteral("%1 %2").arg(int(action.mKind)).arg(action.mKeys).toStdString());
        switch (action.mKind) {
        case Step::Code:
            code->setFocus();
            ASSERT_TRUE(UserDriver::WaitFor([code] { return QApplication::focusWidget() == code; }));
            // This puts the cursor at the end of the code's second line, as in UndoHistoryTest.
            code->setCursorPosition(1, code->text(1).size() - 1);
            break;
        case Step::Documentation:
            documentation->setFocus();
            ASSERT_TRUE(UserDriver::WaitFor([documentation] { return QApplication::focusWidget() == documentation; }));
            documentation->moveCursor(QTextCursor::End);
            break;
        case Step::Cell:
        case Step::Remove:
            // The click selects the cell to edit for Cell, or the row to remove for Remove.
            Click(table->viewport(), CellCentre(table, action.mRow, action.mColumn));
            break;
        default:
            break;
        }
        switch (action.mKind) {
        case Step::Insert:
            Action(window.get(), QStringLiteral("Insert Parameter"))->trigger();
            break;
        case Step::Remove:
            Action(window.get(), QStringLiteral("Remove Variant/Parameter"))->trigger();
            break;
        case Step::RenameFunction:
            // The rename goes through the pool, not the window; mKeys holds the new name.
            ASSERT_TRUE(mFunctions.Rename(function->Name(), QString::fromLatin1(action.mKeys)));
            break;
        default:
            // This covers the Undo and Redo keys as well as edits such as "<F2>x<Return>", which
            // opens the cell's editor, types and commits.
            ASSERT_TRUE(UserDriver::Type(QString::fromLatin1(action.mKeys)));
        }
        if (action.mKind == Step::Undo) {
            // Undo stops at state 0 and Redo at the last state. EveryKindBackAndForth has 8 steps,
            // so 8 undos reach 0 and the ninth redo stays at 8.
            at = qMax(at - 1, 0);
        } else if (action.mKind == Step::Redo || action.mKind == Step::RedoShift) {
            at = qMin(at + 1, int(states.size()) - 1);
        } else {
            // A new step drops the states after at. In TypingUndoneBeforeAnInsert, the Insert
            // after an Undo erases the typed state, so the Redos that follow stay on the Insert.
            states.erase(states.begin() + at + 1, states.end());
            states << QString::fromLatin1(action.mState);
            ++at;
        }
        EXPECT_EQ(WindowState(window.get(), function).toStdString(), states.at(at).toStdString());
    }
    EXPECT_EQ(SavedState().toStdString(), states.at(at).toStdString());
}

// An inserted parameter appears as "Arg3 Generator In" with an empty binding "". In
// TabThroughARowThenANewStep, typing after three undos drops the table edits, so "a Integer In" is
// back and the Redos change nothing.
const History kHistories[] = {
    {"EveryKindBackAndForth",
     {Code(" + 1", "Dbl|return 2 * a + 1||a Integer In, r Integer Out|N R1"),
      Insert(R"(Dbl|return 2 * a + 1||a Integer In, r Integer Out, Arg3 Generator In|N R1 "")"),
      Cell(0, 0, "<F2>x<Return>", R"(Dbl|return 2 * a + 1||x Integer In, r Integer Out, Arg3 Generator In|N R1 "")"),
      Cell(1, 2, "<Return>InOut<Return>",
           R"(Dbl|return 2 * a + 1||x Integer In, r Integer InOut, Arg3 Generator In|N R1 "")"),
      Cell(2, 1, "Integer<Return>", R"(Dbl|return 2 * a + 1||x Integer In, r Integer InOut, Arg3 Integer In|N R1 "")"),
      Documentation("twice<Tab>",
                    R"(Dbl|return 2 * a + 1|twice|x Integer In, r Integer InOut, Arg3 Integer In|N R1 "")"),
      Remove(2, "Dbl|return 2 * a + 1|twice|x Integer In, r Integer InOut|N R1"),
      RenameFunction("Twice", "Twice|return 2 * a + 1|twice|x Integer In, r Integer InOut|N R1"),
      kUndo, kUndo, kUndo, kUndo, kUndo, kUndo, kUndo, kUndo,
      kRedo, kRedoShift, kRedo, kRedoShift, kRedo, kRedoShift, kRedo, kRedoShift, kRedo}},
    {"TypingUndoneBeforeAnInsert",
     {Code(" + 1", "Dbl|return 2 * a + 1||a Integer In, r Integer Out|N R1"), kUndo,
      Insert(R"(Dbl|return 2 * a||a Integer In, r Integer Out, Arg3 Generator In|N R1 "")"), kRedo, kRedoShift}},
    {"RenameUndoneAndRedone",
     {Cell(0, 0, "<F2>x<Return>", "Dbl|return 2 * a||x Integer In, r Integer Out|N R1"), kUndo, kRedo,
      Code(" + 0", "Dbl|return 2 * a + 0||x Integer In, r Integer Out|N R1"), kUndo, kUndo, kRedo, kRedo}},
    {"TabThroughARowThenANewStep",
     {Documentation("twice<Tab>", "Dbl|return 2 * a|twice|a Integer In, r Integer Out|N R1"),
      Cell(0, 0, "<F2>x<Tab>", "Dbl|return 2 * a|twice|x Integer In, r Integer Out|N R1"),
      Keys("Generator<Tab>", "Dbl|return 2 * a|twice|x Generator In, r Integer Out|N R1"),
      Keys("Out<Return>", "Dbl|return 2 * a|twice|x Generator Out, r Integer Out|N R1"), kUndo, kUndo, kUndo,
      Code(" + 2", "Dbl|return 2 * a + 2|twice|a Integer In, r Integer Out|N R1"), kRedo, kRedoShift}},
    {"FunctionRenameBetweenTyping",
     {Insert(R"(Dbl|return 2 * a||a Integer In, r Integer Out, Arg3 Generator In|N R1 "")"),
      RenameFunction("Twice", R"(Twice|return 2 * a||a Integer In, r Integer Out, Arg3 Generator In|N R1 "")"),
      Code(" + 1", R"(Twice|return 2 * a + 1||a Integer In, r Integer Out, Arg3 Generator In|N R1 "")"), kUndo,
      kUndo, kUndo, kRedo, kRedo, kRedoShift}},
};

// Each test takes its name from mName, so the names must be unique and usable as identifiers.
INSTANTIATE_TEST_SUITE_P(Histories, LinearHistoryTest, ::testing::ValuesIn(kHistories),
                         [](const ::testing::TestParamInfo<History>& info) { return std::string(info.param.mName); });

} // namespace
