// What an open keeps and what a save writes, through the main window on copies of the
// example project: a name held by a kept record stays taken, a save of an unchanged project
// writes nothing, and an undo back to the saved content clears the modified marks.
#include "script/scroperation.h"
#include "script/scrprogram.h"
#include "workspace/wspitemwindow.h"
#include "workspace/wspvariable.h"
#include "workspace/wspvariablepool.h"

#include "mokrel/mokmodel.h"
#include "orvane/base/type.h"

#include "browserfixture.h"
#include "userdriver.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStatusBar>
#include <QUndoStack>

namespace {

const QString kExample = QStringLiteral(KEL_SOURCE_DIR "/examples/small-factory/small-factory.pro");

class KelKeptRecordsTest : public BrowserTest {
protected:
    // The example in the test's directory, with its device file; replace changes its text.
    QString Example(const QByteArray& from = QByteArray(), const QByteArray& to = QByteArray())
    {
        QFile::copy(QFileInfo(kExample).absolutePath() + "/small-factory.dev", mDir + "/small-factory.dev");
        QByteArray text = FileBytes(kExample);
        if (!from.isEmpty()) {
            EXPECT_TRUE(text.contains(from));
            text.replace(from, to);
        }
        const QString file = mDir + "/factory.pro";
        QFile out(file);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(text);
        return file;
    }
};

} // namespace

// A variable of a type this program does not know is kept as read: its name stays taken,
// so neither the operations that name it nor the user make a second variable of it, and
// the operation says why it cannot run.
TEST_F(KelKeptRecordsTest, NameOfAKeptRecordIsTaken)
{
    mpBrowser->LoadProject(Example("Machine2 System", "Machine2 Bogus"));
    WspVariablePool* pool = mpBrowser->VariablePool();
    EXPECT_EQ(pool->At("Machine2"), nullptr);
    EXPECT_LT(pool->Append(QStringLiteral("Machine2")), 0);
    EXPECT_FALSE(pool->Rename("BufferSpec", "Machine2"));
    EXPECT_EQ(pool->NameRefusal("Machine2"), "the variable \"Machine2\" of line 30 is kept as read and holds that name");
    ScrOperation* parallel = mpBrowser->ScriptProgram()->At(QStringLiteral("Parallel_1"));
    ASSERT_NE(parallel, nullptr);
    EXPECT_EQ(parallel->Initialize(), ScrOperation::Error);
    EXPECT_EQ(parallel->StateMessage(), "cannot read Machine2: unknown type \"Bogus\" (" + mDir + "/factory.pro, line 31)");
    EXPECT_TRUE(parallel->StateDetail().startsWith("unknown type \"Bogus\"")) << qPrintable(parallel->StateDetail());

    ASSERT_EQ(mpBrowser->SaveProject(mDir + "/saved.pro"), 1);
    const QByteArray saved = FileBytes(mDir + "/saved.pro");
    EXPECT_EQ(saved.count("Machine2 Bogus"), 1);
    EXPECT_EQ(saved.count("Machine2 System"), 0);
}

// Save on a project with nothing changed writes nothing, and says so; after an edit it
// writes again.
TEST_F(KelKeptRecordsTest, SaveOfAnUnchangedProjectWritesNothing)
{
    const QString file = Example();
    mpBrowser->LoadProject(file);
    QFile::remove(file);
    QFile marker(file);
    ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
    marker.write("untouched");
    marker.close();
    mpBrowser->Modified(false);
    Trigger("&Save");
    EXPECT_EQ(FileBytes(file), "untouched");
    EXPECT_EQ(mpBrowser->statusBar()->currentMessage(), "Nothing to save: the project is unchanged");
}

// An undo back to what was saved clears the marks of the item window and of the main
// window; a redo sets them again.
TEST_F(KelKeptRecordsTest, UndoBackToTheSavedContentClearsTheModifiedMarks)
{
    ShowActive();
    mpBrowser->LoadProject(Example());
    WspVariable* machine = mpBrowser->VariablePool()->At("Machine1");
    ASSERT_NE(machine, nullptr);
    mpBrowser->ShowVariable("Machine1", true);
    WspItemWindow* window = KelProjectBrowser::FindItemWindow(machine->Id());
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    ASSERT_TRUE(machine->Model()->Edit("rename", [](orvane::Type& object) { object.Name("Changed"); }));
    ASSERT_TRUE(UserDriver::WaitFor([&] { return window->isWindowModified() && mpBrowser->isWindowModified(); }));
    machine->Model()->UndoStack()->undo();
    EXPECT_TRUE(UserDriver::WaitFor([&] { return !window->isWindowModified() && !mpBrowser->isWindowModified(); }));
    EXPECT_FALSE(machine->Modified());
    machine->Model()->UndoStack()->redo();
    EXPECT_TRUE(UserDriver::WaitFor([&] { return window->isWindowModified() && mpBrowser->isWindowModified(); }));

    // A change of the pool's own (a new variable) keeps the main window's mark.
    machine->Model()->UndoStack()->undo();
    mpBrowser->VariablePool()->Append(QStringLiteral("Extra"));
    ASSERT_TRUE(mpBrowser->isWindowModified());
    machine->Model()->UndoStack()->redo();
    machine->Model()->UndoStack()->undo();
    EXPECT_TRUE(mpBrowser->isWindowModified());
}
