// The Lua model and its editor: records with and without their own section, compiling
// marks the error line, imported files name the object, commits are undoable edits, and a
// signature table that names an unknown type is refused.
#include "testmain.h"

#include "mokrel/mokluamodel.h"
#include "mokrel/mokluaview.h"
#include "mokrel/mokstyle.h"

#include "luaorvane/luafunctiondefinition.h"
#include "orvane/base/tokenreader.h"
#include "orvane/base/tokenwriter.h"

#include <Qsci/qsciscintilla.h>

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QPlainTextEdit>
#include <QTest>
#include <QTreeWidget>
#include <QUndoStack>

namespace {

// Writes the bytes unchanged; the ASSERT only leaves this function on failure, and the file is
// closed when it goes out of scope, so the content is on disk once the call returns.
void WriteFile(const QString& name, const QByteArray& text)
{
    QFile file(name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
}

// Serialises the model through its own Write into a string writer and hands back the text, so
// tests can inspect or re-read exactly what a project file would hold.
std::string Record(const MokModel& model)
{
    orvane::TokenWriter tw(orvane::TokenWriter::String);
    model.Write(tw);
    return tw.Str();
}

} // namespace

TEST(MokLuaModel, RecordsReadWithAndWithoutTheirOwnSection)
{
    for (const char* type : {"LuaFunctionDefinition", "LuaPlainScript"}) {
        MokLuaModel model(type);
        model.OrvaneName("f");
        model.Code("function f() return 1 end");
        const std::string record = Record(model);
        // rfind at position 0 succeeds only at the very start, so this checks that the record
        // opens with the model's own section, for example "<MokLuaPlainScript>".
        EXPECT_EQ(record.rfind("<Mok" + std::string(type) + ">", 0), 0u) << record;

        MokLuaModel copy(type);
        orvane::TokenReader wrapped(orvane::TokenReader::String, record);
        // Reading the wrapped record back must restore both the code and the name.
        copy.Read(wrapped);
        EXPECT_EQ(copy.Code(), "function f() return 1 end");
        EXPECT_EQ(copy.OrvaneName(), "f");

        // A variable of this type wrote the object's section alone.
        MokLuaModel bare(type);
        // ToString of the object gives its section without the model's wrapper, and Read has to
        // accept that form as well.
        orvane::TokenReader plain(orvane::TokenReader::String, model.OrvaneObject()->ToString());
        bare.Read(plain);
        EXPECT_EQ(bare.Code(), "function f() return 1 end");
    }
}

TEST(MokLuaModel, SyntaxErrorMarksItsLineAndIsReported)
{
    MokLuaModel model("LuaFunctionDefinition");
    model.OrvaneName("Broken");
    std::unique_ptr<MokLuaView> view(static_cast<MokLuaView*>(model.NewView()));
    QStringList errors;
    QObject::connect(&model, &MokModel::ErrorMessage, [&errors](const QString& text) { errors << text; });
    model.Code("x = 1\nif then\n");
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors.at(0).startsWith("error in Lua script: Broken: line 2: ")) << qPrintable(errors.at(0));
    EXPECT_TRUE(model.Highlites().contains(MokElement::FromLine(2)));
    EXPECT_EQ(view->MarkedLines(), QList<int>{2});

    // A mark set by hand adds to the error mark, and the view lists the marks in line order.
    model.Highlite(MokElement::FromLine(1));
    EXPECT_EQ(view->MarkedLines(), (QList<int>{1, 2}));
    // Code that compiles clears every mark, the one set by hand included, and raises no further
    // error.
    model.Code("x = 1\nif x then end\n");
    EXPECT_TRUE(view->MarkedLines().isEmpty());
    EXPECT_EQ(errors.size(), 1);
}

TEST(MokLuaModel, ImportedFilesNameTheObject)
{
    const QString dir = TestTempDir();
    // The stored name carries an "Ext::" part that the import is expected to drop, leaving
    // "Stored".
    orvane::LuaFunctionDefinition stored("Ext::Stored");
    stored.LuaCode("function Stored() end");
    stored.Write(MokStyle::LfnFromQStr(dir + "/stored.rti"));
    // With no name of its own, the object is expected to take the file's base name, "unnamed".
    orvane::LuaFunctionDefinition unnamed;
    unnamed.LuaCode("function unnamed() end");
    unnamed.Write(MokStyle::LfnFromQStr(dir + "/unnamed.rti"));
    orvane::LuaPlainScript script("Tokens");
    script.LuaCode("print(1)");
    script.Write(MokStyle::LfnFromQStr(dir + "/tokens.lua"));
    // A plain Lua file with no token format is taken as code verbatim, its name being the base
    // name "source".
    WriteFile(dir + "/source.lua", "-- plain Lua\nprint(\"a \" .. 'b')\n");

    const struct {
        const char* mType;
        const char* mFile;
        const char* mName;
        const char* mCode;
    } cases[] = {
        {"LuaFunctionDefinition", "stored.rti", "Stored", "function Stored() end"},
        {"LuaFunctionDefinition", "unnamed.rti", "unnamed", "function unnamed() end"},
        {"LuaPlainScript", "tokens.lua", "Tokens", "print(1)"},
        {"LuaPlainScript", "source.lua", "source", "-- plain Lua\nprint(\"a \" .. 'b')\n"},
    };
    for (const auto& c : cases) {
        MokLuaModel model(c.mType);
        model.OrvaneName("before");
        // Each import replaces the name "before" and leaves an undoable step on the stack.
        model.ImportFile(dir + "/" + c.mFile);
        EXPECT_EQ(model.OrvaneName(), c.mName) << c.mFile;
        EXPECT_EQ(model.Code(), c.mCode) << c.mFile;
        EXPECT_TRUE(model.UndoStack()->canUndo()) << c.mFile;
    }
    MokLuaModel model("LuaPlainScript");
    // A file that cannot be read throws instead of leaving the code half set.
    EXPECT_THROW(model.ImportFile(dir + "/missing.lua"), orvane::Exception);

    // Lua would run source only up to a 0 byte, and no project could hold it.
    const char zero[] = "print(1)\nre\0turn 2\n";
    // Subtracting one drops only the terminating null, so the 0 byte inside the text reaches the
    // file.
    WriteFile(dir + "/zero.lua", QByteArray(zero, sizeof zero - 1));
    try {
        model.ImportFile(dir + "/zero.lua");
        ADD_FAILURE() << "a 0 byte was imported";
    } catch (const orvane::Exception& exception) {
        EXPECT_NE(std::string(exception.MessageText()).find("unexpected character 0x00 (" + MokStyle::LfnFromQStr(dir) +
                                               "/zero.lua, line 2)"),
                  std::string::npos)
            << exception.MessageText();
    }
    // Both failed imports leave the fresh model's code as it was, empty.
    EXPECT_TRUE(model.Code().isEmpty());
}

TEST(MokLuaView, CommitsAreUndoableEditsAndBadSignaturesAreRefused)
{
    MokLuaModel model("LuaFunctionDefinition");
    std::unique_ptr<MokLuaView> view(static_cast<MokLuaView*>(model.NewView()));
    view->Editor()->setText("function f(a) return a end");
    view->DocumentationEdit()->setPlainText("identity");
    // Text typed into the widgets reaches the model only when the views are flushed.
    model.FlushViews();
    EXPECT_EQ(model.Code(), "function f(a) return a end");
    EXPECT_EQ(model.Documentation(), "identity");
    EXPECT_TRUE(model.Modified());
    // Code and documentation are committed as two separate undo steps, the documentation's last,
    // so the first Undo empties only the documentation.
    view->Undo();
    EXPECT_EQ(view->DocumentationEdit()->toPlainText(), "");
    EXPECT_EQ(view->Editor()->text(), "function f(a) return a end");
    view->Undo();
    EXPECT_EQ(view->Editor()->text(), "");

    int signatures = 0;
    QObject::connect(&model, &MokModel::NotifySignatureChange, [&signatures] { ++signatures; });
    // A new parameter is expected with type "Generator", and the model signals one signature
    // change.
    view->InsertParameter();
    ASSERT_EQ(model.Definition()->VariantsSize(), 1);
    EXPECT_EQ(model.Definition()->Variant(0).At(0).mType, "Generator");
    EXPECT_EQ(signatures, 1);
    QTreeWidgetItem* parameter = view->SignatureTable()->topLevelItem(0)->child(0);
    // An unknown type is refused: the definition keeps "Generator" and the cell shows it again.
    parameter->setText(1, "NoSuchType");
    EXPECT_EQ(model.Definition()->Variant(0).At(0).mType, "Generator");
    EXPECT_EQ(view->SignatureTable()->topLevelItem(0)->child(0)->text(1), "Generator");
    // Column 2 holds the parameter's attribute, and a valid text there is applied to the
    // definition.
    view->SignatureTable()->topLevelItem(0)->child(0)->setText(2, "InOut");
    EXPECT_EQ(model.Definition()->Variant(0).At(0).mAttr, orvane::Parameter::InOut);

    // A script has no signatures to edit.
    MokLuaModel script("LuaPlainScript");
    std::unique_ptr<MokLuaView> scriptView(static_cast<MokLuaView*>(script.NewView()));
    // isVisibleTo checks visibility relative to the unshown view, so the test needs no window.
    EXPECT_FALSE(scriptView->SignatureTable()->isVisibleTo(scriptView.get()));
}

// Tab leaves the documentation as it leaves any form's field, and changes nothing; Ctrl+Tab
// types a tab character there.
TEST(MokLuaView, TabLeavesTheDocumentationAndCtrlTabTypesATab)
{
    MokLuaModel model("LuaFunctionDefinition");
    model.Documentation("doubles");
    // Clearing the flag after setting the documentation lets the later check see only what Tab
    // changed.
    model.Modified(false);
    std::unique_ptr<MokLuaView> view(static_cast<MokLuaView*>(model.NewView()));
    view->show();
    QApplication::setActiveWindow(view.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    QPlainTextEdit* documentation = view->DocumentationEdit();
    documentation->setFocus();
    documentation->moveCursor(QTextCursor::End);
    // With the cursor at the end, Tab moves the focus on and leaves the text as it was; flushing
    // afterwards must not mark the model modified.
    QTest::keyClick(documentation, Qt::Key_Tab);
    EXPECT_FALSE(documentation->hasFocus());
    EXPECT_EQ(documentation->toPlainText(), "doubles");
    model.FlushViews();
    EXPECT_FALSE(model.Modified());

    documentation->setFocus();
    documentation->moveCursor(QTextCursor::End);
    // Ctrl+Tab keeps the focus in the field and appends a tab character.
    QTest::keyClick(documentation, Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_TRUE(documentation->hasFocus());
    EXPECT_EQ(documentation->toPlainText(), "doubles\t");
}

// Documentation of one very long line froze the program for minutes while it was wrapped:
// it shows whole and unwrapped; ordinary text wraps as before.
TEST(MokLuaView, VeryLongDocumentationLinesShowUnwrapped)
{
    MokLuaModel model("LuaFunctionDefinition");
    std::unique_ptr<MokLuaView> view(static_cast<MokLuaView*>(model.NewView()));
    // One character more than msLongLine is the shortest line that must switch wrapping off.
    const QString longLine(MokLuaView::msLongLine + 1, 'x');
    model.Documentation("first line\n" + longLine);
    EXPECT_EQ(view->DocumentationEdit()->toPlainText(), "first line\n" + longLine);
    EXPECT_EQ(view->DocumentationEdit()->lineWrapMode(), QPlainTextEdit::NoWrap);
    model.Documentation("short words wrap");
    // Text without a long line brings back wrapping at the widget's width.
    EXPECT_EQ(view->DocumentationEdit()->lineWrapMode(), QPlainTextEdit::WidgetWidth);
}
