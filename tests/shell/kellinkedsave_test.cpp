// What saving a project does to the file a variable is linked to, through the real dialogs:
// the external-save dialog answered with Save, Discard, Cancel or with the variable
// unticked, the item window's close box, a file changed on disk by another program, a
// linked file that cannot be written and one that is missing. Each case checks the bytes
// and the modification time of every file afterwards.
#include "workspace/wspexternalsavedialog.h"
#include "workspace/wspitemwindow.h"
#include "workspace/wsppoolview.h"
#include "workspace/wspvariable.h"
#include "workspace/wspvariablepool.h"
#include "workspace/wspvariablepoolbrowser.h"
#include "workspace/wspvariableproperties.h"

#include "mokrel/mokcheckbox.h"
#include "mokrel/mokgeneratormodel.h"
#include "orvane/gen/vgenerator.h"

#include "browserfixture.h"
#include "userdriver.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QPointer>
#include <QProcess>
#include <QStatusBar>
#include <QTest>

#include <sys/stat.h>

namespace {

const QByteArray kGenerator = "<Generator> <Alphabet> a </Alphabet> <States> s </States> <TransRel> s a s "
                              "</TransRel> <InitStates> s </InitStates> <MarkedStates> </MarkedStates> </Generator>\n";
// The same generator as another program saved it, with a state more.
const QByteArray kOutside = "<Generator> <Alphabet> a </Alphabet> <States> s outside </States> <TransRel> s a s "
                            "</TransRel> <InitStates> s </InitStates> <MarkedStates> </MarkedStates> </Generator>\n";

void WriteBytes(const QString& fileName, const QByteArray& bytes)
{
    QFile file(fileName);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << qPrintable(fileName);
    file.write(bytes);
}

// A file's bytes and modification time; a missing file has neither.
struct FileState {
    bool mExists = false;
    QByteArray mBytes;
    qint64 mModified = 0;
    bool operator==(const FileState& other) const
    {
        return mExists == other.mExists && mBytes == other.mBytes && mModified == other.mModified;
    }
};

// A window that lacks the button is closed, so that no test waits on it.
void Press(QWidget* window, const QString& button)
{
    if (UserDriver::Click(window, button))
        return;
    ADD_FAILURE() << "no button " << qPrintable(button) << " in " << qPrintable(UserDriver::Texts(window).join('|'));
    window->close();
}

FileState StateOf(const QString& fileName)
{
    FileState state;
    struct stat info;
    if (::stat(QFile::encodeName(fileName).constData(), &info) != 0)
        return state;
    state.mExists = true;
    state.mModified = qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    QFile file(fileName);
    if (file.open(QIODevice::ReadOnly))
        state.mBytes = file.readAll();
    return state;
}

class KelLinkedSaveTest : public BrowserTest {
protected:
    // p.pro in the test's directory: G, a generator linked to the given file (g.gen beside
    // the project by default, written unless missing is asked for), and P, a generator
    // kept in the project. Opened in a shown main window.
    void OpenProject(const QString& linked = QString(), bool missing = false)
    {
        mProject = mDir + "/p.pro";
        mLinked = linked.isEmpty() ? mDir + "/g.gen" : linked;
        if (!missing && !QFile::exists(mLinked))
            WriteBytes(mLinked, kGenerator);
        WriteBytes(mProject, "<Project application=\"Kelnora\" version=\"0.76\">\n<VariablePool>\n"
                             "<Variable> G Generator +Visual+ <File> \"" + QDir(mDir).relativeFilePath(mLinked).toUtf8() +
                                 "\" </File> </Variable>\n"
                                 "<Variable> P Generator +Visual+ <Value> " + kGenerator + " </Value> </Variable>\n"
                                 "</VariablePool>\n</Project>\n");
        mpBrowser->LoadProject(mProject);
        ASSERT_EQ(mpBrowser->CurrentFile(), QFileInfo(mProject).canonicalFilePath());
        ShowActive();
    }

    WspVariable* Variable(const QString& name) const { return mpBrowser->VariablePool()->At(name); }
    MokGeneratorModel* Model(const QString& name) const
    {
        return qobject_cast<MokGeneratorModel*>(Variable(name)->Model());
    }
    bool HasState(const QString& variable, const char* state) const
    {
        return Model(variable)->Generator().ExistsState(state);
    }
    // An edit as the generator editor makes it.
    void AddState(const QString& variable, const QString& state)
    {
        Model(variable)->AddState(state);
        ASSERT_TRUE(Variable(variable)->Modified());
    }

    // Ctrl+S on the main window, made the active one again after the boxes before.
    void SaveByKey()
    {
        mpBrowser->activateWindow();
        QApplication::setActiveWindow(mpBrowser.get());
        QTest::keyClick(mpBrowser.get(), Qt::Key_S, Qt::ControlModifier);
    }

    static void Finish(UserDriver& user)
    {
        ASSERT_TRUE(UserDriver::WaitFor([&] { return user.AllAnswered(); }, 10000)) << qPrintable(user.Missed());
        EXPECT_TRUE(user.Missed().isEmpty()) << qPrintable(user.Missed());
    }

    // Answers the external-save dialog: checks that G is listed ticked, unticks it when asked
    // to, and presses the button.
    static void AnswerExternalSave(UserDriver& user, const QString& button, bool untick = false)
    {
        user.Then([button, untick](QWidget* modal) {
            auto* dialog = qobject_cast<WspExternalSaveDialog*>(modal);
            if (!dialog) {
                ADD_FAILURE() << "not the external-save dialog: " << qPrintable(UserDriver::Texts(modal).join('|'));
                modal->close();
                return;
            }
            QListWidget* list = dialog->VariableList();
            EXPECT_EQ(list->count(), 1);
            EXPECT_EQ(list->item(0)->text(), "G \t(file \"g.gen\")");
            EXPECT_EQ(list->item(0)->checkState(), Qt::Checked);
            if (untick)
                list->item(0)->setCheckState(Qt::Unchecked);
            Press(dialog, button);
        });
    }

    QString mProject;
    QString mLinked;
};

// Only the dialog's Save writes the linked file; Discard returns G to the file, unticking
// keeps G's change for the next save, which asks again; Cancel writes nothing. Saving what
// was saved already asks nothing.
TEST_F(KelLinkedSaveTest, TheExternalSaveAnswersWriteOnlyWhatWasKept)
{
    const struct {
        const char* name;
        const char* button;
        bool untick;
        bool quit;  // through the question about unsaved changes on closing
    } cases[] = {{"Save", "Save", false, false},    {"unticked", "Save", true, false},
                 {"Discard", "Discard", false, false}, {"Cancel", "Cancel", false, false},
                 {"closing, Discard", "Discard", false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        mDir = TestTempDir();
        mpBrowser = NewBrowser();
        OpenProject();
        AddState("G", "extra");
        const FileState linked = StateOf(mLinked);
        const FileState project = StateOf(mProject);

        UserDriver user;
        if (c.quit)
            user.Press("Save");
        AnswerExternalSave(user, c.button, c.untick);
        user.NoDialog(200);
        if (c.quit)
            mpBrowser->close();
        else
            SaveByKey();
        Finish(user);

        const bool written = QString(c.name) == "Save";
        const bool kept = QString(c.button) != "Discard";
        const bool saved = QString(c.button) != "Cancel";
        EXPECT_EQ(StateOf(mLinked) == linked, !written);
        EXPECT_EQ(StateOf(mLinked).mBytes.contains("extra"), written);
        EXPECT_EQ(StateOf(mProject) == project, !saved);
        EXPECT_FALSE(StateOf(mProject).mBytes.contains("extra"));
        EXPECT_EQ(HasState("G", "extra"), kept);
        EXPECT_EQ(Variable("G")->Modified(), kept && !written);
        EXPECT_EQ(mpBrowser->Modified(), !saved || (kept && !written));
        EXPECT_EQ(mpBrowser->isVisible(), !(c.quit && saved));

        // The next save asks again only for a change that is still unsaved, and writes the
        // linked file no more.
        mpBrowser->show();
        const FileState after = StateOf(mLinked);
        UserDriver again;
        if (kept && !written)
            AnswerExternalSave(again, "Cancel");
        again.NoDialog(200);
        SaveByKey();
        Finish(again);
        EXPECT_EQ(StateOf(mLinked), after);
    }
}

// The close box's Discard returns the variable to its file: reopened it shows the file's
// value, and the next save writes nothing into the file. Its Save writes the file.
TEST_F(KelLinkedSaveTest, TheCloseBoxDiscardReturnsToTheFile)
{
    for (const QString answer : {"Discard", "Save"}) {
        SCOPED_TRACE(answer.toStdString());
        mDir = TestTempDir();
        mpBrowser = NewBrowser();
        OpenProject();
        mpBrowser->ShowVariable("G", true);
        QPointer<WspItemWindow> window = KelProjectBrowser::FindItemWindow(Variable("G")->Id());
        ASSERT_FALSE(window.isNull());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        AddState("G", "extra");
        const FileState linked = StateOf(mLinked);

        UserDriver user;
        user.Then([answer](QWidget* box) {
            EXPECT_TRUE(UserDriver::Texts(box).contains("Variable \"G\" has been modified."))
                << qPrintable(UserDriver::Texts(box).join('|'));
            Press(box, answer);
        });
        window->close();
        Finish(user);
        ASSERT_TRUE(UserDriver::WaitFor([&] { return window.isNull() || !window->isVisible(); }));

        const bool saved = answer == "Save";
        EXPECT_FALSE(Variable("G")->Modified());
        EXPECT_EQ(HasState("G", "extra"), saved);
        EXPECT_EQ(StateOf(mLinked) == linked, !saved);
        EXPECT_EQ(StateOf(mLinked).mBytes.contains("extra"), saved);

        const FileState closed = StateOf(mLinked);
        UserDriver next;
        next.NoDialog(200);
        SaveByKey();
        Finish(next);
        EXPECT_FALSE(mpBrowser->Modified());
        EXPECT_EQ(StateOf(mLinked), closed);
    }
}

// Another program changes a file between the open and the save. The linked file is left
// alone when G is unchanged; with G changed, and for the project file, a box names the
// file and offers to overwrite it or to keep it (G is then read again; the project's save
// is cancelled). A file only touched asks nothing.
TEST_F(KelLinkedSaveTest, AFileChangedOnDiskIsNotOverwrittenUnasked)
{
    const struct {
        const char* name;
        bool changeLinked;  // else the project file
        bool editG;         // else P
        const char* answer; // of the box; none when no box is to come
        bool touchOnly = false;
    } cases[] = {
        {"linked file, G unchanged", true, false, nullptr},
        {"linked file, overwritten", true, true, "Overwrite"},
        {"linked file, kept", true, true, "Keep File"},
        {"project file, kept", false, false, "Keep File"},
        {"project file, overwritten", false, false, "Overwrite"},
        {"project file, touched", false, false, nullptr, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        mDir = TestTempDir();
        mpBrowser = NewBrowser();
        OpenProject();
        const QString changed = c.changeLinked ? mLinked : mProject;
        const QByteArray outside = c.changeLinked ? kOutside : StateOf(mProject).mBytes + "\n";
        WriteBytes(changed, c.touchOnly ? StateOf(changed).mBytes : outside);
        const FileState linked = StateOf(mLinked);
        const FileState project = StateOf(mProject);
        AddState(c.editG ? "G" : "P", "extra");

        UserDriver user;
        if (c.editG)
            AnswerExternalSave(user, "Save");
        if (c.answer)
            user.Then([&](QWidget* box) {
                const QString texts = UserDriver::Texts(box).join('|');
                EXPECT_TRUE(texts.contains("The file \"" + changed + "\" was changed on disk")) << qPrintable(texts);
                Press(box, c.answer);
            });
        user.NoDialog(200);
        SaveByKey();
        Finish(user);

        const bool overwritten = c.answer && QString(c.answer) == "Overwrite";
        const bool projectKept = !c.changeLinked && !overwritten && !c.touchOnly;
        EXPECT_EQ(StateOf(mLinked) == linked, !(c.changeLinked && overwritten));
        EXPECT_EQ(StateOf(mLinked).mBytes.contains("extra"), c.changeLinked && overwritten);
        EXPECT_EQ(StateOf(mProject) == project, projectKept);
        EXPECT_EQ(mpBrowser->Modified(), projectKept);
        if (projectKept) {
            EXPECT_EQ(mpBrowser->statusBar()->currentMessage(), "Saving project ... canceled/failed.");
        }
        if (c.editG) {
            // Kept: G was read again from what the other program wrote.
            EXPECT_EQ(HasState("G", "outside"), !overwritten);
            EXPECT_EQ(HasState("G", "extra"), overwritten);
            EXPECT_FALSE(Variable("G")->Modified());
        }

        // Saved once, saved again: nothing to ask.
        if (!projectKept) {
            AddState("P", "more");
            UserDriver again;
            again.NoDialog(200);
            SaveByKey();
            Finish(again);
            EXPECT_FALSE(mpBrowser->Modified());
        }
    }
}

// A linked file that cannot be written, unchanged, blocks neither Save nor Save As into a
// writable directory, and stays as it is; an edit of its variable cannot be saved, and the
// box gives the system's reason.
TEST_F(KelLinkedSaveTest, AnUnwritableUnchangedLinkedFileBlocksNoSave)
{
    const struct {
        const char* name;
        const char* reason;
        bool mount;
    } cases[] = {{"mode 0444", "Permission denied", false}, {"read-only file system", "Read-only file system", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        mDir = TestTempDir();
        mpBrowser = NewBrowser();
        QString linked = mDir + "/g.gen";
        const QString mounted = mDir + "/ro";
        if (c.mount) {
            QDir(mDir).mkpath("ro");
            if (QProcess::execute("mount", {"-t", "tmpfs", "-o", "size=64k", "tmpfs", mounted}) != 0) {
                std::printf("no file system can be mounted here: case skipped\n");
                continue;
            }
            linked = mounted + "/g.gen";
            WriteBytes(linked, kGenerator);
            ASSERT_EQ(QProcess::execute("mount", {"-o", "remount,ro", mounted}), 0);
        } else {
            WriteBytes(linked, kGenerator);
            ASSERT_EQ(::chmod(QFile::encodeName(linked).constData(), 0444), 0);
        }
        OpenProject(linked);
        const FileState before = StateOf(linked);
        ASSERT_TRUE(before.mExists);

        AddState("P", "extra");
        UserDriver user;
        user.NoDialog(200);
        SaveByKey();
        Finish(user);
        EXPECT_FALSE(mpBrowser->Modified());
        EXPECT_TRUE(StateOf(mProject).mBytes.contains("extra"));

        QDir(mDir).mkpath("other");
        const QString elsewhere = mDir + "/other/q.pro";
        AddState("P", "more");
        UserDriver saveAs;
        saveAs.ChooseFile(elsewhere).NoDialog(200);
        Trigger("Save &As...");
        Finish(saveAs);
        EXPECT_EQ(mpBrowser->CurrentFile(), elsewhere);
        EXPECT_TRUE(StateOf(elsewhere).mBytes.contains("more"));

        AddState("G", "extra");
        UserDriver edited;
        edited.Then([](QWidget* dialog) { Press(dialog, "Save"); });
        edited.Then([&](QWidget* box) {
            const QString texts = UserDriver::Texts(box).join('|');
            EXPECT_TRUE(texts.contains("Not every variable was saved.")) << qPrintable(texts);
            EXPECT_TRUE(texts.contains(c.reason)) << qPrintable(texts);
            Press(box, "Ok");
        });
        edited.NoDialog(200);
        SaveByKey();
        Finish(edited);
        EXPECT_TRUE(mpBrowser->Modified());

        const FileState after = StateOf(linked);
        if (c.mount)
            QProcess::execute("umount", {mounted});
        EXPECT_EQ(after, before);
    }
}

// A linked file missing at open is not made anew by a save, with G unchanged or edited;
// the project keeps the link.
TEST_F(KelLinkedSaveTest, AMissingLinkedFileIsNotMadeAnew)
{
    OpenProject(QString(), true);
    AddState("P", "extra");
    UserDriver user;
    user.NoDialog(200);
    SaveByKey();
    Finish(user);
    EXPECT_FALSE(mpBrowser->Modified());
    EXPECT_TRUE(StateOf(mProject).mBytes.contains("g.gen"));

    AddState("G", "extra");
    UserDriver edited;
    AnswerExternalSave(edited, "Save");
    edited.Then([](QWidget* box) {
        const QString texts = UserDriver::Texts(box).join('|');
        EXPECT_TRUE(texts.contains("the file was missing when it was to be loaded")) << qPrintable(texts);
        Press(box, "Ok");
    });
    edited.NoDialog(200);
    SaveByKey();
    Finish(edited);
    EXPECT_FALSE(QFileInfo::exists(mLinked));
    EXPECT_EQ(QDir(mDir).entryList(QDir::Files), QStringList{"p.pro"});
}

// Linking a variable to a new file (its properties' file box, then Accept) writes the file
// and leaves the variable unchanged: the next save asks nothing and leaves the file alone.
TEST_F(KelLinkedSaveTest, ALinkJustMadeIsNoUnsavedChange)
{
    OpenProject();
    WspPoolView* view = mpBrowser->VariablePoolBrowser()->PoolView();
    const QModelIndex index = view->model()->index(mpBrowser->VariablePool()->Index("P"), 0);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, view->visualRect(index).center());
    const QString file = mDir + "/P.mok";
    UserDriver user;
    user.ChooseFile(file).NoDialog(200);
    MokCheckBox* box = mpBrowser->VariablePoolBrowser()->Properties()->FileBox();
    QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, QPoint(6, box->height() / 2));
    Finish(user);
    ASSERT_EQ(Variable("P")->Filename(), file);
    EXPECT_FALSE(Variable("P")->Modified());
    EXPECT_TRUE(mpBrowser->Modified());
    const FileState written = StateOf(file);
    EXPECT_TRUE(written.mBytes.contains("<States>"));

    UserDriver next;
    next.NoDialog(200);
    SaveByKey();
    Finish(next);
    EXPECT_FALSE(mpBrowser->Modified());
    EXPECT_EQ(StateOf(file), written);
    EXPECT_TRUE(StateOf(mProject).mBytes.contains("P.mok"));
}

} // namespace
