/*
 * Drives the dialog shown before a project save, which offers to write the modified variables the
 * project does not hold into their own files. The fixture builds a pool with one persistent
 * variable P and three non-persistent ones: G is modified and has no file, H is modified and
 * linked to data/H.mok, and L is linked but unmodified. Each test ticks or unticks list items,
 * then presses a button through the scripted prompt or calls Save directly. It checks the return
 * value, the Modified flags and which files exist afterwards.
 */
#include "scriptedprompt.h"
#include "variablefixture.h"
#include "testmain.h"

#include "workspace/wspexternalsavedialog.h"

#include <QDialogButtonBox>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

class WspExternalSaveDialogTest : public VariableTest {
protected:
    void SetUp() override
    {
        VariableTest::SetUp();
        // The project directory. Files in the list are shown relative to it, and a variable
        // without a file is offered a file in it.
        mDir = TestTempDir();
        QDir(mDir).mkpath("data");
        mPool.FileDir(mDir);
        mKept = Add("P", true);
        mUnlinked = Add("G", false);
        mLinked = Add("H", false);
        mLinked->Filename(mDir + "/data/H.mok");
        mUnchanged = Add("L", false);
        mUnchanged->Filename(mDir + "/data/L.mok");
        // Clears the flags set while adding, then marks only G and H modified. L stays unmodified
        // and P is persistent, so neither is listed.
        mPool.Modified(false);
        mLinked->Modified(true);
        mUnlinked->Modified(true);
    }

    WspVariable* Add(const QString& name, bool persistent)
    {
        WspVariable* variable = mPool.At(mPool.InsertType(mPool.Size(), "Generator"));
        variable->Name(name);
        variable->Persistent(persistent);
        return variable;
    }

    // Runs the dialog through the prompt, which presses the button.
    int Press(WspExternalSaveDialog& dialog, QDialogButtonBox::StandardButton button)
    {
        // Queued before Run. When the prompt shows the dialog it calls this handler, which clicks
        // the button and returns the result that click set, so Run returns 1 or 0 without a user.
        mPrompt.mDialogs << [button](QDialog& shown) {
            static_cast<WspExternalSaveDialog&>(shown).ButtonBox()->button(button)->click();
            return shown.result();
        };
        return dialog.Run();
    }

    ScriptedPrompt mPrompt;
    QString mDir;
    WspVariablePool mPool;
    WspVariable* mKept;
    WspVariable* mUnlinked;
    WspVariable* mLinked;
    WspVariable* mUnchanged;
};

TEST_F(WspExternalSaveDialogTest, ListsWhatTheProjectWillNotHold)
{
    WspExternalSaveDialog dialog(&mPool);
    QListWidget* list = dialog.VariableList();
    // G has no file, so it is listed unticked under a proposed name. H has a file, so it is listed
    // ticked.
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->item(0)->text(), "G \t(file \"G.mok\")");
    EXPECT_EQ(list->item(0)->checkState(), Qt::Unchecked);
    EXPECT_EQ(list->item(1)->text(), "H \t(file \"data/H.mok\")");
    EXPECT_EQ(list->item(1)->checkState(), Qt::Checked);
    EXPECT_EQ(list->item(1)->data(Qt::UserRole).toString(), "H");
    // Items are checkable and enabled only, not selectable or editable.
    EXPECT_EQ(list->item(0)->flags(), Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);

    // With G persistent and H unmodified nothing qualifies, and Run then returns 1 even though no
    // answer is queued on the prompt.
    mUnlinked->Persistent(true);
    mLinked->Modified(false);
    WspExternalSaveDialog empty(&mPool);
    EXPECT_EQ(empty.VariableList()->count(), 0);
    EXPECT_EQ(empty.Run(), 1);
}

TEST_F(WspExternalSaveDialogTest, SaveWritesTheTickedVariables)
{
    WspExternalSaveDialog dialog(&mPool);
    // Ticking G makes Save give it the proposed file mDir/G.mok, write it and clear its flag. L is
    // not listed, so its file is never written.
    dialog.VariableList()->item(0)->setCheckState(Qt::Checked);
    EXPECT_EQ(Press(dialog, QDialogButtonBox::Save), 1);
    EXPECT_EQ(mUnlinked->Filename(), mDir + "/G.mok");
    EXPECT_TRUE(QFileInfo::exists(mDir + "/G.mok"));
    EXPECT_TRUE(QFileInfo::exists(mDir + "/data/H.mok"));
    EXPECT_FALSE(mUnlinked->Modified());
    EXPECT_FALSE(mLinked->Modified());
    EXPECT_FALSE(QFileInfo::exists(mDir + "/data/L.mok"));
}

TEST_F(WspExternalSaveDialogTest, NothingTickedWritesNothing)
{
    WspExternalSaveDialog dialog(&mPool);
    // With every item unticked, Save still returns 1 but writes nothing, and H stays modified.
    dialog.VariableList()->item(1)->setCheckState(Qt::Unchecked);
    EXPECT_EQ(Press(dialog, QDialogButtonBox::Save), 1);
    EXPECT_FALSE(QFileInfo::exists(mDir + "/data/H.mok"));
    EXPECT_TRUE(mLinked->Modified());
}

TEST_F(WspExternalSaveDialogTest, OneFailedSaveRejectsButTheOthersAreSaved)
{
    // The directory does not exist, so writing G fails while the ticked H is still written. The
    // dialog returns 0 and G stays modified.
    mUnlinked->Filename(mDir + "/missing/dir/G.mok");
    mUnlinked->Modified(true);
    WspExternalSaveDialog dialog(&mPool);
    ASSERT_EQ(dialog.VariableList()->count(), 2);
    EXPECT_EQ(Press(dialog, QDialogButtonBox::Save), 0);
    EXPECT_TRUE(QFileInfo::exists(mDir + "/data/H.mok"));
    EXPECT_TRUE(mUnlinked->Modified());
    // The box names the file that was not written, and why.
    ASSERT_EQ(mPrompt.mMessages.size(), 1);
    EXPECT_TRUE(mPrompt.mMessages.first().mInformative.contains(mDir + "/missing/dir/G.mok"));
    EXPECT_FALSE(mPrompt.mMessages.first().mInformative.contains("H.mok"));
}

// A linked file that failed to load is kept; an edit then cannot be saved over it, and the
// box says so.
TEST_F(WspExternalSaveDialogTest, AnUnreadLinkedFileIsNotOverwrittenAndTheBoxSaysWhy)
{
    const QString file = mDir + "/data/H.mok";
    {
        QFile broken(file);
        ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
        broken.write("<Generator> unterminated");
    }
    // The unterminated record makes Load return 1. The dialog must then refuse to write H over the
    // broken file, which keeps its bytes.
    EXPECT_EQ(mLinked->Load(), 1);
    mLinked->Modified(true);
    WspExternalSaveDialog dialog(&mPool);
    EXPECT_EQ(Press(dialog, QDialogButtonBox::Save), 0);
    ASSERT_EQ(mPrompt.mMessages.size(), 1);
    const QString& why = mPrompt.mMessages.first().mInformative;
    EXPECT_TRUE(why.contains(file)) << why.toStdString();
    EXPECT_TRUE(why.contains("failed to load")) << why.toStdString();
    QFile kept(file);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "<Generator> unterminated");
}

TEST_F(WspExternalSaveDialogTest, DiscardAndCancel)
{
    {
        WspExternalSaveDialog dialog(&mPool);
        EXPECT_EQ(Press(dialog, QDialogButtonBox::Cancel), 0);
        EXPECT_TRUE(mUnlinked->Modified());
        EXPECT_TRUE(mLinked->Modified());
        EXPECT_FALSE(mUnlinked->HasFile());
    }
    {
        // Escape, or a run without anyone to answer.
        WspExternalSaveDialog dialog(&mPool);
        EXPECT_EQ(dialog.Run(), 0);
        // This run had no answer queued and was rejected; the counter also includes the run
        // answered by Press above.
        EXPECT_EQ(mPrompt.mDialogsRun, 2);
    }
    WspExternalSaveDialog dialog(&mPool);
    // Removing Discard and adding it twice must leave exactly one Discard button beside the other
    // two.
    dialog.DiscardButton(false);
    EXPECT_EQ(dialog.ButtonBox()->button(QDialogButtonBox::Discard), nullptr);
    dialog.DiscardButton(true);
    dialog.DiscardButton(true);
    EXPECT_EQ(dialog.ButtonBox()->buttons().size(), 3);
    // Discard accepts and clears both flags without writing either file.
    EXPECT_EQ(Press(dialog, QDialogButtonBox::Discard), 1);
    EXPECT_FALSE(mUnlinked->Modified());
    EXPECT_FALSE(mLinked->Modified());
    EXPECT_FALSE(QFileInfo::exists(mDir + "/data/H.mok"));
    EXPECT_FALSE(QFileInfo::exists(mDir + "/G.mok"));
}

TEST_F(WspExternalSaveDialogTest, MessageLabel)
{
    WspExternalSaveDialog dialog(&mPool);
    // The message label is the dialog's second label. value() yields null if it is missing, which
    // the assertion below catches.
    auto* label = dialog.findChildren<QLabel*>().value(1);
    dialog.Message("Saving project /p/proj.pro");
    dialog.show();
    ASSERT_NE(label, nullptr);
    EXPECT_TRUE(label->isVisible());
    dialog.Message("");
    EXPECT_FALSE(label->isVisible());
}

// A project never saved has no directory: the proposed files go to the current directory.
TEST_F(WspExternalSaveDialogTest, WithoutProjectDirectoryFilesGoToTheCurrentDirectory)
{
    const QString previous = QDir::currentPath();
    // The working directory is restored right after Save, before any check runs.
    QDir::setCurrent(mDir);
    mPool.FileDir(QString());
    WspExternalSaveDialog dialog(&mPool);
    dialog.VariableList()->item(0)->setCheckState(Qt::Checked);
    // Save is called without Run and sets the dialog result itself.
    dialog.Save();
    QDir::setCurrent(previous);
    EXPECT_EQ(dialog.result(), 1);
    EXPECT_EQ(mUnlinked->Filename(), mDir + "/G.mok");
    EXPECT_TRUE(QFileInfo::exists(mDir + "/G.mok"));
}
